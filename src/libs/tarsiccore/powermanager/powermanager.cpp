/*
 * Generates the PowerManager method bodies from the list that its header expands into
 * declarations.
 */
#include "powermanager/powermanager.h"

#include "records/functionpower/functionpowerrecords.h"
#include "records/manualpower/manualpowerrecords.h"
#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE PowerManager
#define TARSIC_OPERATIONS "powermanager/powermanageroperations.def"
#include "operationtable/defineoperations.inc"
