// The TarsicCoreAsync statics of the log-in and the terminal search whose shape is their own:
// the log-in chain and its blocking loop, the terminal records called directly, the searches
// with their per-answer lines and the blocking search's collecting window.

#include "tarsiccoreasync/tarsiccoreasync.h"

#include "errortext/errortext.h"
#include "login/login.h"
#include "logmask/logtext.h"
#include "records/search/searchrecords.h"
#include "requester/requestguard.h"
#include "serchterminal/serchterminal.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccore/tarsiccore.h"

#include <QDebug>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// The limited broadcast address, which reaches hosts on the local network segment and is not
// forwarded by routers. Both terminal searches without an address in their request send to it,
// while the searches by address or range use the same port with the host's own addresses.
constexpr const char* kBroadcast = "255.255.255.255";
constexpr unsigned int kDiscoveryPort = 16601;

// noquote() stops qDebug from wrapping the string in quotation marks and escaping it, so the line
// appears exactly as passed.
void qtLine(const std::string& text)
{
    qDebug().noquote() << QString::fromStdString(text);
}

// The module of a static, or the answer of a call before initialisation (or without its
// module); an empty callback runs nothing.
template <class M>
std::shared_ptr<M> moduleFor(
    const char* funcName, std::shared_ptr<M> (*getter)(), const ResultCallback& callback)
{
    // The empty callback has to be caught before anything else, because later refusals are
    // answered through it. A null return means the refusal has been dealt with, so a caller
    // returns without answering again.
    if (!callback) {
        ExportFrame::rejectEmptyCallback(funcName);
        return nullptr;
    }
    // The callback is taken by const reference and not consumed here, which is why callers can
    // still move it into the operation once they hold the module.
    return ExportFrame::initialisedModule(funcName, getter, callback);
}

// A terminal-record operation called directly: the Qt text "Login::<op>" and the logger line
// "SerchTerminal <op>", then the operation on the caller's thread.
void recordCall(const char* funcName, const char* operation,
    void (Login::*op)(const std::string&, ResultCallback), const char* data,
    ResultCallback callback)
{
    // Both checks use the callback, so they must run before it is moved into the operation at the
    // end. The module test comes first and short-circuits: with no module the request depth is not
    // examined, and the host is not answered twice.
    auto login = moduleFor(funcName, &TarsicCore::getLogin, callback);
    if (!login || ExportFrame::refuseDeepRequest(data, callback))
        return;
    qtLine(std::string("Login::") + operation);
    TLOG_DEBUG("SerchTerminal {}", operation);
    ((*login).*op)(ExportFrame::text(data), std::move(callback));
}

// Shared by the asynchronous and the direct range search, so an unreadable request is treated
// alike in both.
ns::SerchRangeIpRequest readRange(const char* data)
{
    // A text that cannot be read leaves what was not read empty; the search decides.
    ns::SerchRangeIpRequest request;
    // Covers two failures: text that is not JSON, thrown by parse, and JSON of an unsuitable
    // shape, thrown by from_json. Fields filled before the throw keep their values.
    try {
        ns::from_json(nlohmann::json::parse(ExportFrame::text(data)), request);
    } catch (const std::exception& e) {
        TLOG_WARN("search range request not readable: {}", LogText::parseError(e.what()));
    }
    return request;
}

} // namespace

void TarsicCoreAsync::zlLoginAsync(const char* data, ResultCallback callback)
{
    auto login = moduleFor("zlLoginAsync", &TarsicCore::getLogin, callback);
    if (!login || ExportFrame::refuseDeepRequest(data, callback))
        return;
    const std::string json = ExportFrame::text(data);
    // The host's callback is moved into the wrapper here, so from this point every answer must go
    // through chain. The serial number is taken from the request now because the wrapper needs it
    // later for the firmware read.
    ResultCallback chain = loginWrapper(
        std::move(callback), getSNFromData(json), &TarsicCoreAsync::zlGetFirmwareInfosAsync);
    // The guard is given chain rather than the host's callback, so an answer made from an
    // exception gets the same code translation as an ordinary log-in reply. The lambda borrows
    // login, json and chain by reference and must not be kept beyond this call.
    RequestGuard::run([&] { login->loginTerminal(json, chain); }, chain, json);
}

void TarsicCoreAsync::zlLogOutAsync(ResultCallback callback)
{
    auto login = moduleFor("zlLogOutAsync", &TarsicCore::getLogin, callback);
    if (login)
        login->logOut(std::move(callback));
}

// This and the next four statics differ just in their names and the Login member they pass; the
// checks, log lines and call order live in recordCall. A new record operation fits the same way if
// its member takes (const std::string&, ResultCallback).
void TarsicCoreAsync::zlGetTerminalInfoAsync(const char* data, ResultCallback callback)
{
    recordCall("zlGetTerminalInfoAsync", "getTerminalInfo", &Login::getTerminalInfo, data,
        std::move(callback));
}

void TarsicCoreAsync::zlSetTerminalInfoAsync(const char* data, ResultCallback callback)
{
    recordCall("zlSetTerminalInfoAsync", "setTerminalInfo", &Login::setTerminalInfo, data,
        std::move(callback));
}

void TarsicCoreAsync::zlDelTerminalInfoAsync(const char* data, ResultCallback callback)
{
    recordCall("zlDelTerminalInfoAsync", "delTerminalInfo", &Login::delTerminalInfo, data,
        std::move(callback));
}

void TarsicCoreAsync::zlSetScreenInfoAsync(const char* data, ResultCallback callback)
{
    recordCall(
        "zlSetScreenInfoAsync", "setScreenInfo", &Login::setScreenInfo, data, std::move(callback));
}

void TarsicCoreAsync::zlSetSystemInfoAsync(const char* data, ResultCallback callback)
{
    recordCall(
        "zlSetSystemInfoAsync", "setSystemInfo", &Login::setSystemInfo, data, std::move(callback));
}

void TarsicCoreAsync::zlSearchTerminalAsync(ResultCallback callback)
{
    auto search = moduleFor("zlSearchTerminalAsync", &TarsicCore::getSearchTerminal, callback);
    if (!search)
        return;
    TLOG_DEBUG("zlSearchTerminalAsync serchTerminal begin");
    qtLine("zlSearchTerminalAsync serchTerminal begin");
    // The flag is false together with the broadcast address here, and true where a single address
    // is searched; keep the pairs together when changing either.
    search->serchTerminal(searchWrapper("zlSearchTerminalAsync", std::move(callback)), false,
        kBroadcast, kDiscoveryPort);
}

void TarsicCoreAsync::zlSearchAppointIpAsync(const char* data, ResultCallback callback)
{
    auto search = moduleFor("zlSearchAppointIpAsync", &TarsicCore::getSearchTerminal, callback);
    if (!search)
        return;
    TLOG_DEBUG("zlSearchAppointIpAsync serchAppointIp begin");
    qtLine("zlSearchAppointIpAsync serchAppointIp begin");
    ns::SerchAppointIpRequest request;
    // A request that cannot be read does not stop the call: the search still starts, with whatever
    // address was read, possibly an empty one.
    try {
        ns::from_json(nlohmann::json::parse(ExportFrame::text(data)), request);
    } catch (const std::exception& e) {
        TLOG_WARN("zlSearchAppointIpAsync request not readable: {}", LogText::parseError(e.what()));
    }
    search->serchAppointIp(searchWrapper("zlSearchAppointIpAsync", std::move(callback)), true,
        request.ip.c_str(), kDiscoveryPort);
}

void TarsicCoreAsync::zlSearchRangeIpAsync(const char* data, ResultCallback callback)
{
    auto search = moduleFor("zlSearchRangeIpAsync", &TarsicCore::getSearchTerminal, callback);
    if (!search)
        return;
    TLOG_DEBUG("zlSearchRangeIpAsync serchRangeIp begin");
    qtLine("zlSearchRangeIpAsync serchRangeIp begin");
    const ns::SerchRangeIpRequest request = readRange(data);
    // The two c_str() pointers belong to request, which lives until this function returns; they
    // are not valid for use after that.
    search->serchAppointRangeIp(searchWrapper("zlSearchRangeIpAsync", std::move(callback)),
        request.ipStart.c_str(), request.ipEnd.c_str(), kDiscoveryPort);
}

void TarsicCoreAsync::zlFindAllTerminalsAsync(ResultCallback callback)
{
    auto search = moduleFor("zlFindAllTerminalsAsync", &TarsicCore::getSearchTerminal, callback);
    if (!search)
        return;
    qtLine("zlFindAllTerminalsAsync::findAllTerminals");
    TLOG_DEBUG("zlFindAllTerminalsAsync findAllTerminals");
    // The host's callback is passed without searchWrapper, so answers from the stored terminals
    // carry no begin and end lines.
    search->findAllTerminalsFromDb(std::move(callback));
}

// Turns the event-driven log-in into a call that stays on the caller's thread. The registered
// callback just queues results, and the loop below takes them out and calls the host. It ends on
// ERR_DISCONNECT_SUCCESS or when a wait after the first brings nothing.
void TarsicCoreAsync::loginTerminalBlocking(const char* data, ResultCallback callback)
{
    auto login = moduleFor("loginTerminal", &TarsicCore::getLogin, callback);
    if (!login || ExportFrame::refuseDeepRequest(data, callback))
        return;
    // Shared with the registered callback, which may outlive this call; results queue up so
    // that none is lost while the host is being called.
    struct CallState {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::pair<unsigned short, std::string>> results;
    };
    auto state = std::make_shared<CallState>();
    // Captures the shared state by value and no local variable, so an event arriving after the
    // loop has ended still finds valid memory; it is queued but no longer delivered.
    ResultCallback registered = [state](unsigned short code, const char* text) {
        qtLine("exportFuncAPI loginTerminal callback recdata");
        TLOG_DEBUG("exportFuncAPI callback recdata");
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // The text is copied because the loop reads it later, on another thread's schedule; a
            // null text becomes an empty string.
            state->results.emplace_back(code, text ? text : "");
        }
        state->wake.notify_all();
    };
    const std::string json = ExportFrame::text(data);
    // An exception is answered into registered too, so it is queued and reaches the host through
    // the loop like a normal result. A result queued before the first wait is not lost, since the
    // wait tests the queue first.
    RequestGuard::run([&] { login->loginTerminal(json, registered); }, registered, json);
    // The loop can last as long as the connection, so this call gives up its share of the module
    // before entering it.
    login.reset();

    // Every wait lasts at most the first wait's time; a later wait that ends empty ends the call.
    const auto waitFor = std::chrono::milliseconds(ExportFrame::effectiveTimeout(loginFirstWaitMs));
    // Separates the first wait from later ones. If the effective wait is 20000 ms and nothing
    // arrives, the host gets ERR_SOCKET_TIMEOUT after 20 s and the loop waits again; a further 20
    // s of silence ends the call without another answer.
    bool first = true;
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        // Peeks at the queue for the log line alone; ERR_CALLBACK_TIMEOUT stands for an empty
        // queue here and does not affect the wait.
        const unsigned short waiting = state->results.empty()
            ? static_cast<unsigned short>(ERR_CALLBACK_TIMEOUT)
            : state->results.front().first;
        qtLine("exportFuncAPI loginTerminal callback 2 codeTmp " + std::to_string(waiting));
        // The predicate covers spurious wake-ups and results queued while the lock was released
        // for the host, whose notification has already passed.
        const bool got
            = state->wake.wait_for(lock, waitFor, [&] { return !state->results.empty(); });
        if (!got && !first) {
            TLOG_WARN(
                "exportFuncAPI loginTerminal no event within {} ms, call ends", waitFor.count());
            return;
        }
        first = false;
        std::pair<unsigned short, std::string> result {
            ERR_CALLBACK_TIMEOUT, descriptionWithError(ERR_CALLBACK_TIMEOUT)};
        if (got) {
            result = std::move(state->results.front());
            state->results.pop_front();
        }
        // Ends the call without telling the host; results still queued behind this one are
        // dropped.
        if (result.first == ERR_DISCONNECT_SUCCESS) {
            qtLine("exportFuncAPI loginTerminal callback DisConnectSuccess break");
            TLOG_DEBUG("exportFuncAPI callback DisConnectSuccess break");
            return;
        }
        // The host is called without the lock: the registered callback takes it on the
        // channel's callback thread, which a log-out and log-in from inside this answer need.
        lock.unlock();
        // Reached by an expired first wait and equally by a queued ERR_CALLBACK_TIMEOUT from the
        // operation, so the host sees one timeout code for both.
        if (result.first == ERR_CALLBACK_TIMEOUT) {
            qtLine("exportFuncAPI loginTerminal CALLBACK_TIMEOUT callback code:"
                + std::to_string(result.first));
            TLOG_DEBUG(
                "exportFuncAPI loginTerminal CALLBACK_TIMEOUT callback code:{}", result.first);
            RequestGuard::call(
                callback, ERR_SOCKET_TIMEOUT, descriptionWithError(ERR_SOCKET_TIMEOUT).c_str());
        } else {
            qtLine("exportFuncAPI loginTerminal callback code :" + std::to_string(result.first));
            TLOG_DEBUG("exportFuncAPI loginTerminal callback  code :{}", result.first);
            // Failures are passed on like successes and do not end the loop.
            RequestGuard::call(callback, result.first, result.second.c_str());
        }
        // The queue check at the top of the loop and wait_for both require the lock to be held.
        lock.lock();
    }
}

void TarsicCoreAsync::disconnectFromTerminalDirect(const char* data, ResultCallback callback)
{
    auto login = moduleFor("disconnectFromTerminal", &TarsicCore::getLogin, callback);
    if (!login || ExportFrame::refuseDeepRequest(data, callback))
        return;
    qtLine("disconnectFromTerminal begin");
    TLOG_DEBUG("disconnectFromTerminal begin");
    login->disconnectFromTerminal(ExportFrame::text(data), std::move(callback));
}

void TarsicCoreAsync::serchTerminalBlocking(ResultCallback callback)
{
    auto search = moduleFor("serchTerminal", &TarsicCore::getSearchTerminal, callback);
    if (!search)
        return;
    TLOG_DEBUG("exportFuncAPI serchTerminal begin");
    qtLine("serchTerminal");
    // Results by code, each code's answers in arrival order: every terminal that answers in the
    // window reaches the host. Shared with the collecting callback, which may outlive the call.
    struct CollectState {
        std::mutex mutex;
        std::condition_variable wake;
        std::map<unsigned short, std::deque<std::string>> store;
        // Taken when the state is created, before the search starts, so the collector and the loop
        // measure the same window.
        Clock::time_point start = Clock::now();
        std::chrono::milliseconds window {0};
    };
    auto state = std::make_shared<CollectState>();
    // Must be set before collect is handed over, because the collector reads window without the
    // lock.
    state->window = std::chrono::milliseconds(ExportFrame::effectiveTimeout(searchWindowMs));
    ResultCallback collect = [state](unsigned short code, const char* text) {
        qtLine("search 111111 ");
        TLOG_DEBUG("search 1 ");
        if (Clock::now() - state->start >= state->window) {
            qWarning() << "exportFuncAPI serchTerminal time out,but callback coming return";
            TLOG_ERROR("exportFuncAPI serchTerminal time out,but callback coming return");
            return;
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->store[code].emplace_back(text ? text : "");
        }
        qtLine("search notify_all ");
        state->wake.notify_all();
    };
    search->serchTerminal(collect, false, kBroadcast, kDiscoveryPort);
    search.reset();

    bool passedAny = false;
    // A fixed end, so answers do not extend the window. With 4000 ms and answers at 500 and 3900
    // ms, the host is called soon after each, and the last wait lasts only until 4000 ms.
    const Clock::time_point end = state->start + state->window;
    while (Clock::now() < end) {
        qtLine("search while ");
        std::map<unsigned short, std::deque<std::string>> taken;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->wake.wait_until(lock, end, [&] { return !state->store.empty(); });
            // Swapping empties the store in one step and keeps the lock short. Within one batch
            // the host sees codes in ascending order, as the map sorts them, not in arrival order
            // across codes.
            taken.swap(state->store);
        }
        TLOG_ERROR("search callback");
        if (taken.empty()) {
            qtLine("search break ");
            break;
        }
        // Outside every lock: a host callback may start another search.
        for (const auto& [code, texts] : taken) {
            for (const std::string& text : texts) {
                qtLine("search callback ");
                RequestGuard::call(callback, code, text.c_str());
                passedAny = true;
            }
        }
        qtLine("search for over ");
    }
    // An answer with an error code also counts as passed on, so the timeout is reported just when
    // the host was not called at all.
    if (!passedAny)
        RequestGuard::call(
            callback, ERR_CALLBACK_TIMEOUT, descriptionWithError(ERR_CALLBACK_TIMEOUT).c_str());
}

void TarsicCoreAsync::serchAppointIpDirect(const char* ip, ResultCallback callback)
{
    auto search = moduleFor("SerchAppointIp", &TarsicCore::getSearchTerminal, callback);
    if (!search)
        return;
    TLOG_DEBUG("serchAppointIp begin");
    qtLine("serchAppointIp begin");
    // Here ip is the plain address, not JSON as in zlSearchAppointIpAsync; null is searched as an
    // empty address.
    search->serchAppointIp(
        searchWrapper("SerchAppointIp", std::move(callback)), true, ip ? ip : "", kDiscoveryPort);
}

void TarsicCoreAsync::serchRangeIpDirect(const char* data, ResultCallback callback)
{
    auto search = moduleFor("SerchRangeIp", &TarsicCore::getSearchTerminal, callback);
    if (!search)
        return;
    TLOG_DEBUG("SerchRangeIp begin");
    qtLine("SerchRangeIp begin");
    const ns::SerchRangeIpRequest request = readRange(data);
    search->serchAppointRangeIp(searchWrapper("SerchRangeIp", std::move(callback)),
        request.ipStart.c_str(), request.ipEnd.c_str(), kDiscoveryPort);
}

void TarsicCoreAsync::findAllTerminalsDirect(ResultCallback callback)
{
    auto search = moduleFor("findAllTerminals", &TarsicCore::getSearchTerminal, callback);
    if (!search)
        return;
    qtLine("Login::findAllTerminals");
    TLOG_DEBUG("SerchTerminal findAllTerminals");
    search->findAllTerminalsFromDb(std::move(callback));
}
