#include "shell/common/logging.h"

// Logging category for the shared shell code, which reports info and above by default.
Q_LOGGING_CATEGORY(lcShellCommon, "vex.shell.common", QtInfoMsg)
