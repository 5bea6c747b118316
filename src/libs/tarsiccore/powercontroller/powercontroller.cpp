/*
 * Generates the PowerController method bodies from its operation list, using the record types of
 * the four headers included first.
 */
#include "powercontroller/powercontroller.h"

#include "records/functionpower/functionpowerrecords.h"
#include "records/power/powerrecords.h"
#include "records/relay/relayrecords.h"
#include "records/solidpower/solidpowerrecords.h"

#define TARSIC_OPERATIONS_MODULE PowerController
#define TARSIC_OPERATIONS "powercontroller/powercontrolleroperations.def"
#include "operationtable/defineoperations.inc"
