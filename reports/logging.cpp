/*
 * Defines the reports logging category, enabled from info messages upward.
 */
#include "reports/logging.h"

Q_LOGGING_CATEGORY(lcReports, "vex.reports", QtInfoMsg)
