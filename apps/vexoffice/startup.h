// The back office's composition root: the one place that includes every feature library. It registers their window
// classes and procedures, creates the main window, the start-up login window, the data module and the start-up
// instance of every registered window class, then runs the message loop; the main window's first show logs the
// user in.
#pragma once

class QApplication;

namespace vexoffice {

// Registers the window classes of every folder with the form registry (common/forms.h). Each folder that
// provides windows adds its registration call here, in the order of the start-up list.
void registerAllForms();

// Runs vexoffice until the main window closes (or the login ends the program); returns the exit status.
int run(QApplication &app);

} // namespace vexoffice
