// The administration windows of the back office: company record and options, operators and rights, password change,
// backup, restore, initialisation and about box, room types, departments and staff, bill kinds, login log and the
// till terminal list.
#pragma once
#include <QString>

class QWidget;

namespace admin {

// Registers every administration window with the form registry (start-up instances where the program creates
// them). The start-up code calls it once, before the registry's start-up instances are created.
void registerForms();

// The main window's menu bar and tool bar, switched while the program runs (workstation options). Without a main
// window (tests, the till) nothing happens.
void showMainMenu(bool shown);
void showMainToolbar(bool shown);

// Ends the program: marks the end as requested and closes the main window.
void endProgram();

} // namespace admin
