/*
 * Defines the stock code's log category "vex.stock", which shows info messages and above by
 * default.
 */
#include "stock/logging.h"

Q_LOGGING_CATEGORY(lcStock, "vex.stock", QtInfoMsg)
