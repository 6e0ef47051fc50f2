/*
 * Defines the vex.replenishment logging category, enabled from info level upward.
 */
#include "replenishment/logging.h"

Q_LOGGING_CATEGORY(lcReplenishment, "vex.replenishment", QtInfoMsg)
