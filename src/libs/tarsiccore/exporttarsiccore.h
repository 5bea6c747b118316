/* Written by the build from exportlist.def (exportlist.cmake); edit the list, not this file. */
#ifndef TARSIC_EXPORTTARSICCORE_H
#define TARSIC_EXPORTTARSICCORE_H

/* The blocking exported functions: each calls the host back once on the caller's thread, after
   the result or the time-out, before it returns. */

#include "exportframe/exportcallback.h"
#include "tarsiccore_global.h"

#ifdef __cplusplus
extern "C" {
#endif

TARSIC_EXPORT int init(const char* rootDir, const char* credentials);
TARSIC_EXPORT int initTarsicCore(const char* rootDir, const char* credentials);
TARSIC_EXPORT void setPlatform(const char* platform);
TARSIC_EXPORT void ping(ExportCallback callback);
TARSIC_EXPORT void loginTerminal(const char* data, ExportCallback callback);
TARSIC_EXPORT void disconnectFromTerminal(const char* data, ExportCallback callback);
TARSIC_EXPORT void changePassWord(const char* data, ExportCallback callback);
TARSIC_EXPORT void getFirmwareInfos(const char* data, ExportCallback callback);
TARSIC_EXPORT void getProductInfo(const char* data, ExportCallback callback);
TARSIC_EXPORT void getconfiguration(const char* data, ExportCallback callback);
TARSIC_EXPORT void getInstalledPackageVersions(const char* data, ExportCallback callback);
TARSIC_EXPORT void getTerminalInfo(const char* data, ExportCallback callback);
TARSIC_EXPORT void setTerminalInfo(const char* data, ExportCallback callback);
TARSIC_EXPORT void delTerminalInfo(const char* data, ExportCallback callback);
TARSIC_EXPORT void setScreenInfo(const char* data, ExportCallback callback);
TARSIC_EXPORT void setSystemInfo(const char* data, ExportCallback callback);
TARSIC_EXPORT void serchTerminal(ExportCallback callback);
TARSIC_EXPORT void serchTerminalW(ExportCallbackW callback);
TARSIC_EXPORT void SerchAppointIp(const char* ip, ExportCallback callback);
TARSIC_EXPORT void SerchRangeIp(const char* data, ExportCallback callback);
TARSIC_EXPORT void findAllTerminals(ExportCallback callback);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
/* Forms that take C++ types: for hosts built with the same compiler and run-time library. */
#include "exportframe/exportframe.h"

extern "C" {
TARSIC_EXPORT void exportFuncFeedBackAPI(BoundOperation op, const char* data, ResultCallback callback, long long timeoutMs);
TARSIC_EXPORT void exportCollectorCallBack(BoundOperation op, const char* data, ResultCallback callback, long long timeoutMs);
TARSIC_EXPORT void getVerifyCode(const char* data, ResultCallback callback);
TARSIC_EXPORT void loginCumora(const char* data, ResultCallback callback);
TARSIC_EXPORT void registerCumora(const char* data, ResultCallback callback);
}
#endif

#endif
