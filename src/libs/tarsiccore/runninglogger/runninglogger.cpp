/*
 * Defines the RunningLogger operations by expanding their operation table with shared macros.
 */
#include "runninglogger/runninglogger.h"

#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE RunningLogger
#define TARSIC_OPERATIONS "runninglogger/runningloggeroperations.def"
#include "operationtable/defineoperations.inc"
