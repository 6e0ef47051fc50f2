/*
 * Defines lcTransfers; info messages and above show, debug messages are off by default.
 */
#include "transfers/logging.h"

Q_LOGGING_CATEGORY(lcTransfers, "vex.transfers", QtInfoMsg)
