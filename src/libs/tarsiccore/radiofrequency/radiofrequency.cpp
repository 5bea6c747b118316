/*
 * Sets the class and its operation table for the shared definitions.
 */
#include "radiofrequency/radiofrequency.h"

#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE RadioFrequency
#define TARSIC_OPERATIONS "radiofrequency/radiofrequencyoperations.def"
#include "operationtable/defineoperations.inc"
