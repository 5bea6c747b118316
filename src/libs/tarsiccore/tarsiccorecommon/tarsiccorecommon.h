#pragma once

#include "records/common/commonrecords.h"
#include "tarsiccore_global.h"
#include "tarsiccorecommon/tarsiccoretypes.h"

#include <map>
#include <mutex>
#include <string>

// What every feature module shares: the guarded request runner, the process-wide table of
// terminal login states and the source record copied into keyed requests.
class TARSIC_EXPORT TarsicCoreCommon {
public:
    TarsicCoreCommon& operator=(const TarsicCoreCommon&) { return *this; }
    TarsicCoreCommon& operator=(TarsicCoreCommon&&) { return *this; }

    using TerminalStates = std::map<std::string, std::map<EnTerminalTcpMode, TerminalState>>;

    // Runs handler(data, copy of callback) on the calling thread under the exception guard: a
    // JSON exception or "bad allocation" answers ERR_JSON_EXCEPTION with the text, another standard
    // exception ERR_COMMON with its text, anything else is only logged. An empty callback runs
    // nothing and throws a standard exception carrying the text of ERR_CALLBACK_IS_NULL ("callback
    // is null"). With secretData the guard's log line tells the request's length only.
    static void request(RequestHandler handler, const std::string& data, ResultCallback callback,
        bool secretData = false);

    // True for an empty callback, which the operation named `operation` refuses: it runs nothing
    // and only logs the error line ("CALLBACK_IS_NULL, err: callback is null (operation)").
    static bool refuseEmptyCallback(const ResultCallback& callback, const char* operation);

    // The table itself; use it only while holding terminalStatesMutex().
    static TerminalStates& getTerminalStates();
    static std::mutex& terminalStatesMutex();
    static void setTerminalStates(std::string sn, EnTerminalTcpMode mode, TerminalState state);
    // The state of one channel under the table's lock; an absent entry is created with
    // NotConnected and reads as NotConnected.
    static TerminalState terminalState(const std::string& sn, EnTerminalTcpMode mode);
    // A copy of the whole table, taken under the lock.
    static TerminalStates copyTerminalStates();

    static void setSource(EnumType type, EnumPlatFormType platform);
    static const ns::Source& getSource();
};
