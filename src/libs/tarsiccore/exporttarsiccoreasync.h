/* Written by the build from exportlist.def (exportlist.cmake); edit the list, not this file. */
#ifndef TARSIC_EXPORTTARSICCOREASYNC_H
#define TARSIC_EXPORTTARSICCOREASYNC_H

/* The asynchronous exported functions: they return at once; results reach the callback on the
   caller's thread (refusals) or later on an SDK thread. */

#include "exportframe/exportcallback.h"
#include "tarsiccore_global.h"

#ifdef __cplusplus
extern "C" {
#endif

TARSIC_EXPORT int zlInit(const char* rootDir, const char* credentials);
TARSIC_EXPORT int zlInitPlenta(const char* rootDir, const char* credentials);
TARSIC_EXPORT void zlSetDevLang(const char* lang);
TARSIC_EXPORT void zlSetPlatform(const char* platform);
TARSIC_EXPORT void zlPing(ExportCallback callback);

#ifdef __cplusplus
}
#endif

#endif
