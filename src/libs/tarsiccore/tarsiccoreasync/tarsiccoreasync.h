#pragma once

#include "exportframe/exportframe.h"
#include "exportframe/exportmacros.h"
#include "records/ossusage/ossusagerecords.h"
#include "tarsiccore_global.h"
#include "tarsiccorecommon/tarsiccoretypes.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// The statics behind the exported functions: one per asynchronous operation of the export list
// (exportlist.def), named like its C function, plus the dispatcher, the initialisation statics
// and the result wrappers of the log-in and the terminal searches. No instance data.
class TARSIC_EXPORT TarsicCoreAsync {
public:
    // Runs one asynchronous call on the caller's thread: logs begin and end (the request text
    // with its secrets masked), hands the operation a callback that forwards every answer to
    // `callback` (an empty one drops them; the operation still runs). An exception of the
    // operation is answered as the request guard answers it (ERR_JSON_EXCEPTION or ERR_COMMON).
    static void exportFuncAPIAsync(
        BoundOperation op, const char* data, ResultCallback callback, const char* funcName);

    // initInternal with source kind 0.
    static int zlInit(const char* rootDir, const char* credentials);
    // Keeps the credentials, turns "\" into "/" and drops one trailing "/" of the root (kept as
    // the SDK root), initialises the core, then keeps the system disk's serial number.
    static int initInternal(const char* rootDir, const char* credentials, EnumType source);
    static void setDevLang(const char* lang);
    static void zlSetPlatform(const char* platform);
    // The core's liveness answer: (0, "pong") on the caller's thread once initialised, nothing
    // before.
    static void zlPingAsync(ResultCallback callback);
    // The text of the request's top-level "sn"; "" for anything else.
    static std::string getSNFromData(const std::string& json);

    // The asynchronous operations of the export list.
#define TARSIC_EXPORT_OP(...) TARSIC_DECLARE_EXPORT_OP(__VA_ARGS__)
#define TARSIC_EXPORT_FN(...)
#define TARSIC_EXPORT_MULTI(...)
#include "exportlist.def"
#undef TARSIC_EXPORT_OP
#undef TARSIC_EXPORT_FN
#undef TARSIC_EXPORT_MULTI

    // The request that asks a terminal for its firmware information ({"sn": ...}) and answers
    // once; the log-in exports pass zlGetFirmwareInfosAsync.
    using FirmwareRequest = std::function<void(const char* json, ResultCallback callback)>;

    // The log-in wrapper around the host's callback: ERR_DISCONNECT_SUCCESS (disconnected on
    // request) is only logged; ERR_CALLBACK_TIMEOUT reaches the host as ERR_SOCKET_TIMEOUT; another
    // failure goes to the host unchanged; 0 first asks for the terminal's firmware information and
    // then answers the host (0, log-in text) whatever that answer is, keeping a successful answer
    // as the terminal information.
    static ResultCallback loginWrapper(
        ResultCallback host, std::string sn, FirmwareRequest firmwareRequest);
    // The wrapper of a terminal search (exportName "zlSearchTerminalAsync", ...): logs begin and
    // end around each answer it forwards.
    static ResultCallback searchWrapper(const std::string& exportName, ResultCallback host);

    // The log-in and terminal-search statics of their own shape (tarsiccoreasyncterminal.cpp).
    // Log-in chain: the log-in reply reaches the host after the firmware read; later connection
    // events follow; ERR_CALLBACK_TIMEOUT becomes ERR_SOCKET_TIMEOUT and ERR_DISCONNECT_SUCCESS
    // (the disconnect) is not passed on.
    static void zlLoginAsync(const char* data, ResultCallback callback);
    // The cloud-account log-out (no request text), answered at once.
    static void zlLogOutAsync(ResultCallback callback);
    // The terminal records, called directly on the caller's thread.
    static void zlGetTerminalInfoAsync(const char* data, ResultCallback callback);
    static void zlSetTerminalInfoAsync(const char* data, ResultCallback callback);
    static void zlDelTerminalInfoAsync(const char* data, ResultCallback callback);
    static void zlSetScreenInfoAsync(const char* data, ResultCallback callback);
    static void zlSetSystemInfoAsync(const char* data, ResultCallback callback);
    // Searches: one callback per answering terminal, no end of their own.
    static void zlSearchTerminalAsync(ResultCallback callback);
    static void zlSearchAppointIpAsync(const char* data, ResultCallback callback);
    static void zlSearchRangeIpAsync(const char* data, ResultCallback callback);
    static void zlFindAllTerminalsAsync(ResultCallback callback);
    // The two package-file queries of the update module that call their operation directly, not
    // through exportFuncAPIAsync: each writes its own debug and Qt lines (no begin or end
    // lines) and hands the host's callback, as given, to the operation on the caller's thread.
    // zlEeadFileContentFromZipFileAsync reads archive entries, as zlReadFileContentFromZipFileAsync
    // does through the dispatcher; zlQueryUpdateFileByTypeAsync finds packages by file type.
    static void zlEeadFileContentFromZipFileAsync(const char* data, ResultCallback callback);
    static void zlQueryUpdateFileByTypeAsync(const char* data, ResultCallback callback);
    // The bodies of the blocking forms that have a loop, a window or no wait of their own.
    static void loginTerminalBlocking(const char* data, ResultCallback callback);
    static void disconnectFromTerminalDirect(const char* data, ResultCallback callback);
    static void serchTerminalBlocking(ResultCallback callback);
    static void serchAppointIpDirect(const char* ip, ResultCallback callback);
    static void serchRangeIpDirect(const char* data, ResultCallback callback);
    static void findAllTerminalsDirect(ResultCallback callback);
    // The blocking search's collecting window and the blocking log-in's first wait.
    static constexpr long long searchWindowMs = 4000;
    static constexpr long long loginFirstWaitMs = 20000;

    // The texts kept for usage records.
    static std::string devLang();
    static std::string credentials();
    static std::string sdkRootDir();
    static std::string diskSN();
    static std::string terminalInfo();

    // The usage-record file of the day of `ms` (local time): root + "/apicalled/" + disk serial
    // + "_" + "yyyy-MM-dd" + ".json".
    static std::string usageRecordPath(std::int64_t ms);
    // Appends the record, its request and result masked as in the log, as one compact JSON line
    // to the file of its response time's day (folder 0700 and file 0600, made when missing); a
    // folder or file that is not the user's alone, or cannot be opened, leaves it unwritten.
    static void appendUsageRecord(const ns::APIContent& content);

private:
    // Answers the host, then completes and appends the usage record of the call (no exported
    // call writes one).
    static void doSomething(
        ResultCallback callback, ns::APIContent& content, unsigned short code, const char* data);

    static std::string m_devLang;
    static std::string m_credentials;
    static std::string m_sdkRootDir;
    static std::string m_diskSN;
    static std::string m_terminalInfo;
    static std::mutex m_mutex; // the kept texts above, m_terminalInfo and usage-record appends
};
