// The log category of the lens grids, goods lists and product bills ("vex.optical"). A window shows the system's
// message and the cause goes here: a failure at warning, a refusal (the user is told no, nothing failed) at info.
#pragma once
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOptical)
