/*
 * Defines lcDistribution as category vex.distribution, with info messages and above enabled by
 * default.
 */
#include "distribution/logging.h"

Q_LOGGING_CATEGORY(lcDistribution, "vex.distribution", QtInfoMsg)
