// The log category of the bill windows (vex.bills): a window shows the system's message, the cause goes here.
#pragma once
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBills)
