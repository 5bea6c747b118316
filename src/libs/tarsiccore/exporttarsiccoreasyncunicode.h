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
TARSIC_EXPORT void zlLoginAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlLogoutAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlChangePassWordAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetFirmwareInfosAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetProductInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetconfigurationAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetInstalledPackageVersionsAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetTerminalInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetTerminalInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlDelTerminalInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetScreenInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetSystemInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSearchTerminalAsyncW(ExportCallbackW callback);
TARSIC_EXPORT void zlSearchAppointIpAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSearchRangeIpAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlFindAllTerminalsAsyncW(ExportCallbackW callback);

#ifdef __cplusplus
}
#endif

#endif
