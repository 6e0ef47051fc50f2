// The master-data windows of the back office.
#pragma once

namespace masterdata {

// Registers the master-data windows with the form registry (start-up instances where the program creates them).
void registerForms();

} // namespace masterdata
