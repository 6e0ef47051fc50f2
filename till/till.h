// The till program: its window classes in the form registry, and its start-up.
#pragma once
class QApplication;
#include <QStringList>

namespace till {

// Registers the till's window classes with the form registry.
void registerForms();
// Runs the till: main window, data module, the sale window inside the frame, the settings (when incomplete) and
// the login; returns the program's exit status. "--demo-terminal" first points a blank workstation at the shop
// K03 西湖店 of the set the back office opens, when that set has it (the newcomer's start on the demo set).
int runTill(QApplication &app, const QStringList &args);

} // namespace till
