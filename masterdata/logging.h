// The master-data library's log category ("vex.masterdata") and the one place its windows log a refused statement.
#pragma once
#include <QLoggingCategory>

namespace db {
class Error;
}

Q_DECLARE_LOGGING_CATEGORY(lcMasterdata)

namespace masterdata {
// Logs the cause of a failure whose message the window shows: the statement and the driver's text.
void logFailure(const db::Error &e);
} // namespace masterdata
