/*
 * Defines lcOptical as "vex.optical", with messages below info level off by default.
 */
#include "optical/logging.h"

Q_LOGGING_CATEGORY(lcOptical, "vex.optical", QtInfoMsg)
