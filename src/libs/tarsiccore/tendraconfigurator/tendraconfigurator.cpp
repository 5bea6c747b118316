/*
 * Defines the operations of TendraConfigurator by setting the module and table macros that
 * defineoperations.inc works from.
 */
#include "tendraconfigurator/tendraconfigurator.h"

#include "records/cloudbinding/cloudbindingrecords.h"
#include "records/cloudcare/cloudcarerecords.h"
#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE TendraConfigurator
#define TARSIC_OPERATIONS "tendraconfigurator/tendraconfiguratoroperations.def"
#include "operationtable/defineoperations.inc"
