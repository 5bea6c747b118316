/*
 * Generates the IPAudio operations from their .def list; both macros must be defined before the
 * last include.
 */
#include "ipaudio/ipaudio.h"

#include "records/ipaudio/ipaudiorecords.h"

#define TARSIC_OPERATIONS_MODULE IPAudio
#define TARSIC_OPERATIONS "ipaudio/ipaudiooperations.def"
#include "operationtable/defineoperations.inc"
