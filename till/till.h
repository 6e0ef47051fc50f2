// The till program: its window classes in the form registry, and its start-up.
#pragma once
#include "till/settings.h"

#include <QString>
#include <QStringList>

class QApplication;

namespace till {

// Registers the till's window classes with the form registry.
void registerForms();
// Runs the till: main window, data module, the sale window inside the frame, the settings (when incomplete) and
// the login; returns the program's exit status. "--demo-terminal" first points a blank workstation at the set the
// back office opens: at the shop K03 西湖店 on the demo set, else at the set alone, the settings window saying why
// the room and the terminal are left to choose.
int runTill(QApplication &app, const QStringList &args);
// The first start of a blank workstation on the set the back office's link opens (setUpFirstStart); its why says
// why the settings window opens before the login ("" when the start has nothing to add), and its proposed the
// server to show there when it could not be reached.
FirstStart setUpWorkstation(const QString &link);

} // namespace till
