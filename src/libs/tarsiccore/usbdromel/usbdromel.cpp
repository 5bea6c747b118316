/*
 * Builds the operations of USBDromel by expanding its .def table through a shared include.
 */
#include "usbdromel/usbdromel.h"

#include "records/terminalservice/terminalservicerecords.h"
#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE USBDromel
#define TARSIC_OPERATIONS "usbdromel/usbdromeloperations.def"
#include "operationtable/defineoperations.inc"
