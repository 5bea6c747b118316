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
TARSIC_EXPORT void zlLoginAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlLogoutAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlChangePassWordAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetFirmwareInfosAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetProductInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetconfigurationAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetInstalledPackageVersionsAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetTerminalInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetTerminalInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDelTerminalInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetScreenInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetSystemInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetVerifyCode(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlLoginCumora(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlRegisterCumora(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSearchTerminalAsync(ExportCallback callback);
TARSIC_EXPORT void zlSearchAppointIpAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSearchRangeIpAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlFindAllTerminalsAsync(ExportCallback callback);

#ifdef __cplusplus
}
#endif

#endif
