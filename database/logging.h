// The log category of the account sets ("vex.database"): a set created, made current or removed, and an upgrade run,
// at info; a set that could not be created and an upgrade step that failed (with its cause), at warning.
#pragma once
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
