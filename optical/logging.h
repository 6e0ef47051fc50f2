// The log category of the lens grids and goods lists ("vex.optical"): a bill written by a batch submit and a submit
// refused, at info; a submit that failed (with its cause: the statement, the driver's text, a lost connection), at
// warning.
#pragma once
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOptical)
