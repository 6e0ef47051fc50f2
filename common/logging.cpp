/*
 * Defines lcCommon as category vex.common, with info and above enabled by default.
 */
#include "common/logging.h"

Q_LOGGING_CATEGORY(lcCommon, "vex.common", QtInfoMsg)
