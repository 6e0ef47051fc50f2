/*
 * Defines the vex.cheque logging category, enabled from info messages upward.
 */
#include "cheque/logging.h"

Q_LOGGING_CATEGORY(lcCheque, "vex.cheque", QtInfoMsg)
