/*
 * Generates the module's method definitions from the same operation list its header declares them
 * from.
 */
#include "monitorconfigurator/monitorconfigurator.h"

#include "records/screen/screenrecords.h"
#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE MonitorConfigurator
#define TARSIC_OPERATIONS "monitorconfigurator/monitorconfiguratoroperations.def"
#include "operationtable/defineoperations.inc"
