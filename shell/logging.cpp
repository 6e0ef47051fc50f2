#include "shell/logging.h"

// Logging category for the shell, which reports info and above by default.
Q_LOGGING_CATEGORY(lcShell, "vex.shell", QtInfoMsg)
