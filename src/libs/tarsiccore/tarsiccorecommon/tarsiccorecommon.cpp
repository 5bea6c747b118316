/*
 * Runs module operations under an exception guard and keeps two process-wide records: the terminal
 * login states and the source of requests. A request first has its callback checked, then
 * RequestGuard calls the handler and turns what it throws into an answer. The state helpers take
 * one mutex for the length of a single call, and the source record is not covered by it.
 */
#include "tarsiccorecommon/tarsiccorecommon.h"

#include "errortext/errortext.h"
#include "requester/requestguard.h"
#include "spdlogger/spdlogger.h"

#include <stdexcept>

namespace {

std::mutex& statesMutex()
{
    static std::mutex mutex;
    return mutex;
}

TarsicCoreCommon::TerminalStates& states()
{
    static TarsicCoreCommon::TerminalStates table;
    return table;
}

ns::Source& source()
{
    static ns::Source record;
    return record;
}

} // namespace

void TarsicCoreCommon::request(
    RequestHandler handler, const std::string& data, ResultCallback callback, bool secretData)
{
    if (!callback) {
        const std::string& text = descriptionWithError(ERR_CALLBACK_IS_NULL);
        TLOG_ERROR("CALLBACK_IS_NULL, err: {}", text);
        throw std::invalid_argument(text);
    }
    // The handler gets this copy by move, while the guard keeps the original to answer with if the
    // handler throws.
    ResultCallback copy = callback;
    RequestGuard::run([&] { handler(data, std::move(copy)); }, callback, data, secretData);
}

bool TarsicCoreCommon::refuseEmptyCallback(const ResultCallback& callback, const char* operation)
{
    if (callback)
        return false;
    TLOG_ERROR("CALLBACK_IS_NULL, err: {} ({})", descriptionWithError(ERR_CALLBACK_IS_NULL),
        operation ? operation : "");
    return true;
}

// Takes no lock itself. The mutex is not recursive, so a caller holding it must not call
// setTerminalStates, terminalState or copyTerminalStates.
TarsicCoreCommon::TerminalStates& TarsicCoreCommon::getTerminalStates()
{
    return states();
}

std::mutex& TarsicCoreCommon::terminalStatesMutex()
{
    return statesMutex();
}

void TarsicCoreCommon::setTerminalStates(
    std::string sn, EnTerminalTcpMode mode, TerminalState state)
{
    std::lock_guard<std::mutex> lock(statesMutex());
    states()[std::move(sn)][mode] = state;
}

TerminalState TarsicCoreCommon::terminalState(const std::string& sn, EnTerminalTcpMode mode)
{
    std::lock_guard<std::mutex> lock(statesMutex());
    // operator[] leaves the absent entry in the table with NotConnected, as lookups do.
    return states()[sn][mode];
}

TarsicCoreCommon::TerminalStates TarsicCoreCommon::copyTerminalStates()
{
    std::lock_guard<std::mutex> lock(statesMutex());
    return states();
}

void TarsicCoreCommon::setSource(EnumType type, EnumPlatFormType platform)
{
    source().type = type;
    source().platform = platform;
}

const ns::Source& TarsicCoreCommon::getSource()
{
    return source();
}
