// The log category of what every window shares: data module, login context, routines, form registry
// ("vex.common"). A window shows the system's message and the cause goes here: a failure at warning, a refusal
// (the user is told no, nothing failed) at info.
#pragma once
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCommon)
