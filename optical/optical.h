// The optical purchasing windows and their registration with the form registry.
#pragma once

namespace optical {
// Registers the windows of this folder (lens grids and goods lists) with the form registry.
void registerForms();
} // namespace optical
