/*
 * Defines the till's vex.till logging category, enabled from info messages upward.
 */
#include "till/logging.h"

Q_LOGGING_CATEGORY(lcTill, "vex.till", QtInfoMsg)
