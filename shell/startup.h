// The program block of the back office: creates the main window, the start-up login window, the data module and
// the start-up instance of every registered window class, then runs the message loop; the main window's first show
// logs the user in.
#pragma once

class QApplication;

namespace shell {

// Registers the window classes of every folder with the form registry (shell/common/forms.h). Each folder that
// provides windows adds its registration call here, in the order of the start-up list.
void registerAllForms();

// Runs vexoffice until the main window closes (or the login ends the program); returns the exit status.
int runBackOffice(QApplication &app);

} // namespace shell
