/*
 * Defines the operations of TemperatureController by setting the module and table macros that
 * defineoperations.inc works from.
 */
#include "temperaturecontroller/temperaturecontroller.h"

#include "records/deviceinfo/deviceinforecords.h"
#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE TemperatureController
#define TARSIC_OPERATIONS "temperaturecontroller/temperaturecontrolleroperations.def"
#include "operationtable/defineoperations.inc"
