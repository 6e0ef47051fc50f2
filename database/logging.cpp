/*
 * Defines the account sets' log category, enabled from info level by default.
 */
#include "database/logging.h"

Q_LOGGING_CATEGORY(lcDatabase, "vex.database", QtInfoMsg)
