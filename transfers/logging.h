// The log category of transfers between rooms ("vex.transfers"). A window shows the system's message and the cause goes
// here: a failure at warning, a refusal (the user is told no, nothing failed) at info.
#pragma once
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTransfers)
