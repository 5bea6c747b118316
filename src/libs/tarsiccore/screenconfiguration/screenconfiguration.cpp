#include "screenconfiguration/screenconfiguration.h"

#include "records/screenattribute/screenattributerecords.h"
#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE ScreenConfiguration
#define TARSIC_OPERATIONS "screenconfiguration/screenconfigurationoperations.def"
#include "operationtable/defineoperations.inc"
