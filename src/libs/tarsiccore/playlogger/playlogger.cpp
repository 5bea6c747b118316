/*
 * Expands the module's operation list into the method bodies of PlayLogger.
 */
#include "playlogger/playlogger.h"

#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE PlayLogger
#define TARSIC_OPERATIONS "playlogger/playloggeroperations.def"
#include "operationtable/defineoperations.inc"
