// Internal transfers: registration of the transfer windows with the form registry.
#pragma once

namespace transfers {
void registerForms();
}
