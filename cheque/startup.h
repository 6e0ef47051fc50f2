// Start-up of the cheque program: its windows and data module, the login, then the register window.
#pragma once
#include <QApplication>

namespace cheque {

// Creates the windows and the data module, asks for the login and runs the register window until the program
// ends. Returns the program's exit code.
int runChequeProgram(QApplication &app);

// The windows and the data module in their start-up order (the register window first). Throws db::Error when the
// data file cannot be opened. createChequeWindows frees what an earlier call created.
void createChequeWindows();
void destroyChequeWindows();

} // namespace cheque
