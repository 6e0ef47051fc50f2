// The replenishment windows and their registration with the form registry.
#pragma once

namespace replenishment {
// Registers the windows of this folder (the request lens grids and goods lists) with the form registry.
void registerForms();
} // namespace replenishment
