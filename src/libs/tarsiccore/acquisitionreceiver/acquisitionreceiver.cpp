/*
 * Generates the module's operation bodies by expanding its operation table; nothing is
 * hand-written here.
 */
#include "acquisitionreceiver/acquisitionreceiver.h"

#include "records/collector/collectorrecords.h"
#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE AcquisitionReceiver
#define TARSIC_OPERATIONS "acquisitionreceiver/acquisitionreceiveroperations.def"
#include "operationtable/defineoperations.inc"
