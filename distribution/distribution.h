// Internal distribution: registration of its windows with the form registry.
#pragma once

namespace distribution {
void registerForms();
}
