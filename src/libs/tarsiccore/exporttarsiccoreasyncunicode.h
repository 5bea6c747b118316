/* Written by the build from exportlist.def (exportlist.cmake); edit the list, not this file. */
#ifndef TARSIC_EXPORTTARSICCOREASYNCUNICODE_H
#define TARSIC_EXPORTTARSICCOREASYNCUNICODE_H

/* The wide-text twins: the same operations, each result text handed to the callback as wide
   text. */

#include "exportframe/exportcallback.h"
#include "tarsiccore_global.h"

#ifdef __cplusplus
extern "C" {
#endif

TARSIC_EXPORT int zlInitW(const char* rootDir, const char* credentials);
TARSIC_EXPORT void zlSetPlatformW(const char* platform);

#ifdef __cplusplus
}
#endif

#endif
