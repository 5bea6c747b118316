// The exported C functions of the export list: asynchronous functions, wide twins, blocking
// functions and the initialisation family. No exception leaves any of them.

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"

#include "exportframe/exportmacros.h"
#include "tarsiccore/coremoduleincludes.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccoreasync/tarsiccoreasync.h"

#define TARSIC_EXPORT_OP(...) TARSIC_DEFINE_EXPORT_C(TarsicCoreAsync, __VA_ARGS__)
#define TARSIC_EXPORT_FN(...) TARSIC_DEFINE_EXPORT_FN(__VA_ARGS__)
#define TARSIC_EXPORT_MULTI(...) TARSIC_DEFINE_EXPORT_MULTI(__VA_ARGS__)
#include "exportlist.def"
#undef TARSIC_EXPORT_OP
#undef TARSIC_EXPORT_FN
#undef TARSIC_EXPORT_MULTI
