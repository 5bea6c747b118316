/*
 * Logs terminals in and out on two channels, reads and keeps their details, and handles the cloud
 * account. A log-in runs in steps: loginTerminal registers the host's callback under serial number
 * and channel and asks for a connection, the connection event schedules the log-in command, and
 * the reply sets the channel's state and the stored row. The registration then stays for later
 * connection events until it is removed or replaced. Steps that run later hold Shared by pointer,
 * while the requester and the store are plain references that must outlive them. storeTerminal
 * makes a missing row; changeTerminal leaves a deleted terminal deleted.
 */
#include "login/login.h"

#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "http/httphelper.h"
#include "logmask/logtext.h"
#include "records/account/accountrecords.h"
#include "records/cloudaccount/cloudaccountrecords.h"
#include "records/engine/jsonhelpers.h"
#include "records/login/loginrecords.h"
#include "records/screenattribute/screenattributerecords.h"
#include "records/search/searchrecords.h"
#include "records/terminalcontrol/terminalcontrolrecords.h"
#include "recordtext/recordtext.h"
#include "requester/requestguard.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "taskqueue/taskqueue.h"
#include "tcp/encswhat.h"
#include "utf8text/utf8text.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace {

using Field = TarsicFieldName;

// These values choose the branch in cloudCall, where a kind that is neither of the first two is
// treated as a registration.
constexpr int kCloudVerifyCode = 0;
constexpr int kCloudLogin = 1;
constexpr int kCloudRegister = 2;

// Indent -1 keeps the text on one line, and the replace handler turns invalid UTF-8 into the
// replacement character where dump would otherwise throw.
std::string compact(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <class T> std::string written(const T& record)
{
    nlohmann::json j;
    ns::to_json(j, record);
    return compact(j);
}

// Nothing is caught here: a text that is not JSON throws the library's exception to the caller.
template <class T> T readRequest(const std::string& json)
{
    T record;
    ns::from_json(nlohmann::json::parse(json), record);
    return record;
}

std::string readSn(const std::string& json)
{
    std::string sn;
    ns::from_json(nlohmann::json::parse(json), sn);
    return sn;
}

void answer(const ResultCallback& callback, unsigned short code)
{
    callback(code, descriptionWithError(code).c_str());
}

// ERR_UNKNOWN_TYPE has no text of its own in the code list: the answer names the type.
void answerUnknownType(const ResultCallback& callback, const std::string& type)
{
    // The joined text is a temporary that ends with this statement, so a callback has to copy what
    // it wants to keep.
    callback(ERR_UNKNOWN_TYPE, ("unknown type: \"" + type + "\"").c_str());
}

// The terminal columns a host may set through setTerminalInfo (by column name).
const std::map<std::string, Field>& settableTerminalFields()
{
    // Built once, on first use; C++ makes the initialisation of a local static safe between
    // threads, and the map is not changed afterwards.
    static const std::map<std::string, Field> fields = [] {
        std::map<std::string, Field> map;
        // The range follows the order of the enumeration. A field added between productName and
        // mosaicSize becomes settable by hosts unless it is excluded below.
        for (int value = static_cast<int>(Field::productName);
             value <= static_cast<int>(Field::mosaicSize); ++value) {
            const auto field = static_cast<Field>(value);
            // These three are withheld from hosts. mosaicSize, also the end of the range, holds
            // the system settings that setSystemInfo merges, not a value of one terminal.
            if (field == Field::password || field == Field::ftpLocalPath
                || field == Field::mosaicSize)
                continue;
            map.emplace(DataManager::getField(field), field);
        }
        return map;
    }();
    return fields;
}

std::string cloudUrl(const std::string& node, const char* path)
{
    return Settings::withScheme(node) + path;
}

} // namespace

// What the callbacks of the transport and of the task queue share with the module; it lives
// as long as any of them, so that a connection event after a re-initialisation still finds
// its registration.
struct Login::Shared {
    Shared(ITarsicRequester& requester, IDataManager& store)
        : requester(requester)
        , store(store)
        , queue(std::make_shared<TaskQueue>("tarsic-login"))
    {
    }

    // Neither is owned. Shared can outlive the Login object through the callbacks that hold it, so
    // the requester and the store must live on until those callbacks are gone.
    ITarsicRequester& requester;
    IDataManager& store;
    // Runs the delayed steps: the log-in command after the settle time, and the time-outs of
    // log-ins and reads.
    std::shared_ptr<TaskQueue> queue;
    std::chrono::milliseconds replyTimeout {replyTimeoutDefaultMs};

    // The id tells successive log-ins on one channel apart, since they share the same key.
    struct Registration {
        std::uint64_t id = 0;
        ResultCallback callback;
    };
    using Key = std::pair<std::string, int>;
    // Guards registrations and nextId. It is not held while a host callback runs.
    std::mutex mutex;
    // One entry per serial number and channel, so the command and system-settings channels of one
    // terminal are registered independently.
    std::map<Key, Registration> registrations;
    // Starts at 1, so the 0 of a fresh Attempt or Registration matches no registered log-in.
    std::uint64_t nextId = 1;

    // One log-in: its registration, its channel's state before it began and its request.
    struct Attempt {
        std::uint64_t id = 0;
        std::string sn;
        EnTerminalTcpMode mode = TCP_MODE_COMMAND;
        // The state before loginTerminal reset it; onConnectionEvent uses it to decide whether a
        // failed connection is passed on.
        TerminalState previous = NotConnected;
        // True when the request's rememberPwd was not 0; a wrong password then clears the stored
        // one.
        bool remembered = false;
        std::string payload; // the log-in command's data
        std::string username;
        std::string ip;
        // Set by the first success event, so a connection that reports success twice still leads
        // to one log-in command.
        std::atomic<bool> loginSent {false};
    };

    // Replaces an earlier log-in on the same channel. If that one had id 7 and this one gets 8,
    // the events of attempt 7 no longer match and its callback is not called through deliver
    // again.
    std::uint64_t registerCallback(const std::string& sn, int mode, ResultCallback callback)
    {
        std::lock_guard<std::mutex> lock(mutex);
        Registration& entry = registrations[{sn, mode}];
        entry.id = nextId++;
        entry.callback = std::move(callback);
        return entry.id;
    }

    // The answer holds for the moment of the check: a new log-in may replace this one as soon as
    // the lock is released. deliver therefore compares the id again under its own lock.
    bool current(const Attempt& attempt)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = registrations.find({attempt.sn, attempt.mode});
        return it != registrations.end() && it->second.id == attempt.id;
    }

    // Calls the attempt's registration, if it is still the channel's; with remove, the
    // registration ends first, so nothing can reach it afterwards.
    void deliver(const Attempt& attempt, unsigned short code, const char* text, bool remove)
    {
        // Copied under the lock and called after it is released, so that a host callback may start
        // a new log-in, which takes the same mutex, without a deadlock.
        ResultCallback callback;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = registrations.find({attempt.sn, attempt.mode});
            if (it == registrations.end() || it->second.id != attempt.id)
                return;
            callback = it->second.callback;
            if (remove)
                registrations.erase(it);
        }
        RequestGuard::call(callback, code, text);
    }
};

namespace {

using Attempt = Login::Shared::Attempt;
using SharedPtr = std::shared_ptr<Login::Shared>;

void onLoginReply(
    const SharedPtr& shared, const Attempt& attempt, unsigned short code, const char* data);

// A terminal the host deleted meanwhile stays deleted. False when the store did not take the
// flag.
bool setLoggedOutFlag(IDataManager& store, const std::string& sn, EnTerminalTcpMode mode)
{
    // The flag describes the command channel; for the other channel there is nothing to store,
    // which counts as success.
    if (mode != TCP_MODE_COMMAND)
        return true;
    // A terminal without a row is no failure here: a result other than failed counts as taken.
    const bool taken = store.change("setLoggedOutFlag", [&sn](StoreChange& change) {
        return change.changeTerminal(sn, {{Field::logined, "0"}});
    }) != IDataManager::StoreResult::failed;
    if (!taken)
        TLOG_ERROR("Login sn={}: the logged-out flag is not stored", sn);
    return taken;
}

// The log-in command, sent once the connection has settled.
void sendLogin(const SharedPtr& shared, const std::shared_ptr<Attempt>& attempt)
{
    // Checked again because the settle time has passed since the event; a newer log-in on the
    // channel sends its own command.
    if (!shared->current(*attempt)) {
        TLOG_INFO("Login sn={} channel={}: replaced before the log-in command", attempt->sn,
            static_cast<int>(attempt->mode));
        return;
    }
    // One answer per log-in command: the reply or the time-out, whichever comes first.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    TarsicRequestData record(WHAT_LOGIN, 0, attempt->sn, attempt->payload);
    record.tcpMode = attempt->mode;
    // The timer is armed before the request goes out. If the reply comes first, even inside
    // request(), it sets answered and the timer then does nothing.
    shared->queue->postAfter(shared->replyTimeout, [shared, attempt, answered] {
        if (answered->exchange(true))
            return;
        TLOG_ERROR("Login sn={} channel={}: no log-in reply", attempt->sn,
            static_cast<int>(attempt->mode));
        // The registration is kept, so a later close or disconnect of this connection still
        // reaches the host.
        shared->deliver(*attempt, ERR_CALLBACK_TIMEOUT,
            descriptionWithError(ERR_CALLBACK_TIMEOUT).c_str(), false);
    });
    shared->requester.request(
        record, [shared, attempt, answered](unsigned short code, const char* data) {
            // exchange returns the old value, so whichever side reads false owns the answer. A
            // late reply changes neither the channel's state nor the stored row.
            if (answered->exchange(true)) {
                TLOG_WARN("Login sn={}: log-in reply after the time-out dropped", attempt->sn);
                return;
            }
            onLoginReply(shared, *attempt, code, data);
        });
}

// Handles what the connect request reports over the connection's life: success, a requested
// disconnect, a close by the terminal, or a failure. The first leads to the log-in command; the
// others mark the channel as not connected.
void onConnectionEvent(const SharedPtr& shared, const std::shared_ptr<Attempt>& attempt,
    unsigned short code, const char* text)
{
    TLOG_INFO("Login connection event sn={} channel={} code={}", attempt->sn,
        static_cast<int>(attempt->mode), code);
    // A channel that was already connected still needs the log-in command, so it goes the same way
    // as a new connection.
    if (code == ERR_CONNECTION_SUCCESS || code == ERR_ALREADY_CONNECTION) {
        // The id is compared first, so an event of a replaced log-in ends here without marking the
        // command as sent.
        if (!shared->current(*attempt) || attempt->loginSent.exchange(true))
            return;
        // The log-in command waits connectSettleMs after the connection is reported; sendLogin
        // then runs from the queue.
        const bool queued
            = shared->queue->postAfter(std::chrono::milliseconds(Login::connectSettleMs),
                [shared, attempt] { sendLogin(shared, attempt); });
        if (!queued)
            TLOG_WARN("Login sn={}: module stopped, no log-in command", attempt->sn);
        return;
    }
    // The state is reset before the host hears of the event. A host that logs in again from its
    // callback would otherwise be refused if the channel still read as LoginedBySelf.
    TarsicCoreCommon::setTerminalStates(attempt->sn, attempt->mode, NotConnected);
    if (code == ERR_DISCONNECT_SUCCESS) {
        // The disconnect is reported whether or not the store takes the flag; setLoggedOutFlag
        // logs a failure itself.
        setLoggedOutFlag(shared->store, attempt->sn, attempt->mode);
        shared->deliver(*attempt, code, text, true);
        return;
    }
    // A close by the terminal keeps the registration, unlike a requested disconnect, so later
    // events of this attempt can still be delivered.
    if (code == ERR_REMOTE_HOST_CLOSED) {
        shared->deliver(*attempt, code, text, false);
        return;
    }
    // A connection that could not be made ends the registration; after a log-in that the
    // terminal had answered (states 1, 2, 4, 6) the failure is not passed on.
    const TerminalState before = attempt->previous;
    // This looks at the state before the attempt, not the present one. After PasswordError a
    // failed connection ends quietly; after NotConnected, as on a first log-in, the host is told.
    const bool silent = before == IsConnectedButUnLogined || before == LoginedByOther
        || before == PasswordError || before == PasswordChanged;
    // Removed by hand because deliver would call the callback. The id check leaves the
    // registration of a newer log-in in place.
    if (silent) {
        std::lock_guard<std::mutex> lock(shared->mutex);
        auto it = shared->registrations.find({attempt->sn, attempt->mode});
        if (it != shared->registrations.end() && it->second.id == attempt->id)
            shared->registrations.erase(it);
        return;
    }
    shared->deliver(*attempt, code, text, true);
}

// Turns the reply into a channel state, then into the terminal's row, and last into the host's
// answer. None of the answers here removes the registration, so the connection's later events can
// follow.
void onLoginReply(
    const SharedPtr& shared, const Attempt& attempt, unsigned short code, const char* data)
{
    // A null reply becomes an empty text, which does not parse and is reported as
    // ERR_JSON_EXCEPTION when the code is 0.
    const std::string text = data ? data : "";
    if (code == ERR_REMOTE_HOST_CLOSED) {
        // The connection went while the reply was awaited: its close event tells the host.
        TarsicCoreCommon::setTerminalStates(attempt.sn, attempt.mode, NotConnected);
        return;
    }
    // No connection was there to carry the command, so the state is NotConnected, not the
    // connected state that other errors leave.
    if (code == ERR_TCP_UNCONNECTED) {
        TarsicCoreCommon::setTerminalStates(attempt.sn, attempt.mode, NotConnected);
        shared->deliver(attempt, code, text.c_str(), false);
        return;
    }
    // Remaining errors keep the channel recorded as connected without a log-in, so loginTerminal
    // accepts another attempt.
    if (code != 0) {
        TarsicCoreCommon::setTerminalStates(attempt.sn, attempt.mode, IsConnectedButUnLogined);
        shared->deliver(attempt, code, text.c_str(), false);
        return;
    }
    ns::LoginReplyData reply;
    try {
        ns::from_json(nlohmann::json::parse(text), reply);
    } catch (const nlohmann::json::exception& e) {
        // The parser's message can quote bytes of the reply, so it goes through a helper both for
        // the log and for the host's text.
        TLOG_ERROR("Login sn={}: log-in reply is no log-in record: {}", attempt.sn,
            LogText::parseError(e.what()));
        TarsicCoreCommon::setTerminalStates(attempt.sn, attempt.mode, IsConnectedButUnLogined);
        shared->deliver(attempt, ERR_JSON_EXCEPTION, Utf8Text::wellFormed(e.what()).c_str(), false);
        return;
    }
    // The outcome is cast directly to TerminalState, so the two enumerations have to keep the same
    // numbers.
    const ns::LoginOutcome outcome = ns::loginOutcome(reply);
    // Set before the store is written: the channel's state holds even when the change below fails.
    TarsicCoreCommon::setTerminalStates(
        attempt.sn, attempt.mode, static_cast<TerminalState>(outcome));
    // The user name comes from the request, the flags and the encryption from the reply; flags are
    // stored as "1" or "0".
    std::map<Field, std::string> fields {
        {Field::sn, attempt.sn},
        {Field::username, attempt.username},
        {Field::validition, reply.validition ? "1" : "0"},
        {Field::logined, reply.logined ? "1" : "0"},
        {Field::encrypt, reply.encrypt},
    };
    // A request without an address leaves the stored one as it is.
    if (!attempt.ip.empty())
        fields[Field::ip] = attempt.ip;
    unsigned short result = code;
    // Three conditions must meet. A wrong password on the system-settings channel, or one the host
    // did not ask to remember, clears nothing and the reply keeps its code 0.
    const bool clear = outcome == ns::LoginOutcome::WrongPassword
        && attempt.mode == TCP_MODE_COMMAND && attempt.remembered;
    if (clear) {
        // The host's remembered password is wrong: it is to forget it, and so does the store.
        fields[Field::rememberPwd] = "0";
        fields[Field::password] = "";
        // The text stays the terminal's reply; the code alone tells the host that the password was
        // cleared.
        result = ERR_PASSWORD_CLEARED;
    }
    // The log-in made the terminal's row; one the host deleted meanwhile stays deleted (and
    // keeps no remembered password either).
    const IDataManager::StoreResult stored = shared->store.change("loginReply",
        [&](StoreChange& change) { return change.changeTerminal(attempt.sn, fields); });
    // What the log-in says of the terminal (and a cleared password) is not stored.
    if (stored == IDataManager::StoreResult::failed)
        result = ERR_INSERT_DATA_FAIL;
    TLOG_INFO("Login sn={} channel={} state={}", attempt.sn, static_cast<int>(attempt.mode),
        static_cast<int>(outcome));
    // A failed store replaces both code and text and overrides ERR_PASSWORD_CLEARED, as the
    // clearing was not stored either.
    shared->deliver(attempt, result,
        result == ERR_INSERT_DATA_FAIL ? descriptionWithError(result).c_str() : text.c_str(),
        false);
}

} // namespace

// Uses the HttpHelper for cloud calls; the other constructor takes any IHttpHelper, which allows
// another implementation to be passed in.
Login::Login(ITarsicRequester& requester, IDataManager& dataManager)
    : Login(requester, dataManager, std::make_shared<HttpHelper>())
{
}

Login::Login(
    ITarsicRequester& requester, IDataManager& dataManager, std::shared_ptr<IHttpHelper> cloud)
    : IModule(requester, dataManager)
    , m_shared(std::make_shared<Shared>(requester, dataManager))
    , m_cloud(std::move(cloud))
{
    // Set before m_shared is handed to a callback, so the later reads from other threads need no
    // lock.
    m_shared->replyTimeout
        = std::chrono::milliseconds(Settings::boundMs(replyTimeoutKey, replyTimeoutDefaultMs));
}

// A transport callback that comes after this still finds Shared alive, but a log-in command can no
// longer be queued from it.
Login::~Login()
{
    // Registrations stay with the transport's callbacks; only the pending steps end here.
    m_shared->queue->stop();
}

// Checks the request, stores the remember flag, registers the callback and asks for the
// connection, then returns before the outcome is known. The callback may be called more than once:
// with the log-in's result and later with events of the same connection.
void Login::loginTerminal(const std::string& json, ResultCallback callback)
{
    // The handlers capture this pointer and not the Login object, which may be destroyed before
    // they run.
    const SharedPtr shared = m_shared;
    TarsicCoreCommon::request(
        [shared](const std::string& data, ResultCallback cb) {
            ns::LoginData request = readRequest<ns::LoginData>(data);
            if (request.sn.empty()) {
                TLOG_ERROR("Login::loginTerminal sn is empty");
                answer(cb, ERR_SN_IS_ILLEGAL);
                return;
            }
            // Checked while still a plain number, before the cast to EnTerminalTcpMode below.
            if (request.loginType != TCP_MODE_COMMAND && request.loginType != TCP_MODE_SYSSET) {
                TLOG_ERROR("Login::loginTerminal unknown channel {}", request.loginType);
                cb(ERR_COMMON, "loginType must be 0 or 1");
                return;
            }
            const auto mode = static_cast<EnTerminalTcpMode>(request.loginType);
            // Has to be read before the state is set to NotConnected further down, or the attempt
            // would lose what onConnectionEvent needs.
            const TerminalState previous = TarsicCoreCommon::terminalState(request.sn, mode);
            // Only LoginedBySelf refuses the request; a channel logged in by another user or with
            // a wrong password may try again.
            if (previous == LoginedBySelf) {
                TLOG_WARN("Login::loginTerminal sn={} channel={} already logged in", request.sn,
                    request.loginType);
                answer(cb, ERR_ALREADY_LOGIN);
                return;
            }
            // Parsed a second time because the record cannot tell a missing "source" from an empty
            // one. A source the host gave, even an empty one, is kept.
            const nlohmann::json document = nlohmann::json::parse(data);
            if (!document.contains("source"))
                request.source = TarsicCoreCommon::getSource();

            auto attempt = std::make_shared<Attempt>();
            attempt->sn = request.sn;
            attempt->mode = mode;
            attempt->previous = previous;
            attempt->remembered = request.rememberPwd != 0;
            attempt->payload = written(request); // without "rememberPwd"
            attempt->username = request.username;
            attempt->ip = request.ip;
            // A log-in makes the terminal's row when it has none; one the store does not take
            // is answered before anything is begun.
            if (!shared->store.write("loginTerminal", [&request](StoreChange& change) {
                    // The row must exist from here on, because onLoginReply writes with
                    // changeTerminal, which makes none.
                    return change.storeTerminal(
                        request.sn, {{Field::rememberPwd, std::to_string(request.rememberPwd)}});
                })) {
                answer(cb, ERR_INSERT_DATA_FAIL);
                return;
            }
            // Registered before the request is sent, since the connection event may arrive during
            // the call. From here cb has been moved away, and answers go through deliver.
            attempt->id = shared->registerCallback(request.sn, mode, std::move(cb));
            TarsicCoreCommon::setTerminalStates(request.sn, mode, NotConnected);
            TLOG_INFO("Login::loginTerminal sn={} channel={} ip={}", request.sn, request.loginType,
                request.ip);

            // Empty data: this request opens the channel, and the credentials follow in the log-in
            // command.
            TarsicRequestData connect(WHAT_CONNECT, 0, request.sn, "");
            connect.ip = request.ip;
            connect.tcpMode = mode;
            shared->requester.request(
                connect, [shared, attempt](unsigned short code, const char* text) {
                    onConnectionEvent(shared, attempt, code, text ? text : "");
                });
        },
        json, std::move(callback));
}

// The host's answer comes from the disconnect command itself. The log-in's registration ends
// separately, when the connection reports ERR_DISCONNECT_SUCCESS to onConnectionEvent.
void Login::disconnectFromTerminal(const std::string& json, ResultCallback callback)
{
    const SharedPtr shared = m_shared;
    TarsicCoreCommon::request(
        [shared](const std::string& data, ResultCallback cb) {
            const auto request = readRequest<ns::DissConnectData>(data);
            TarsicRequestData record(WHAT_DISCONNECT, 0, request.sn, "");
            // A loginType other than the system-settings channel means the command channel here,
            // whereas loginTerminal refuses unknown values.
            record.tcpMode
                = request.loginType == TCP_MODE_SYSSET ? TCP_MODE_SYSSET : TCP_MODE_COMMAND;
            const EnTerminalTcpMode mode = record.tcpMode;
            const std::string sn = request.sn;
            shared->requester.request(record,
                [shared, sn, mode, cb = std::move(cb)](unsigned short code, const char* text) {
                    if (code == 0) {
                        TarsicCoreCommon::setTerminalStates(sn, mode, NotConnected);
                        // The channel is already down and marked so; the error tells the host that
                        // the stored flag may still say logged in.
                        if (!setLoggedOutFlag(shared->store, sn, mode)) {
                            answer(cb, ERR_INSERT_DATA_FAIL);
                            return;
                        }
                    }
                    cb(code, text ? text : "");
                });
        },
        json, std::move(callback));
}

// Ends the cloud account's sign-in, not a terminal's log-in: it clears what loginCumora stored and
// contacts no server.
void Login::logOut(ResultCallback callback)
{
    // Tested here because this method takes no request text and does not go through
    // TarsicCoreCommon::request.
    if (!callback) {
        TLOG_ERROR("Login::logOut callback is null");
        return;
    }
    RequestGuard::guard(
        [&] {
            // The check and the removal are one change: a sign-in made meanwhile is not lost.
            const IDataManager::StoreResult ended
                = m_dataManager.change("logOut", [](StoreChange& change) {
                      // A user name or a token alone already counts as signed in, so a half-filled
                      // sign-in can be cleared too.
                      const bool signedIn = !change.cloud(Field::CloudToken).empty()
                          || !change.cloud(Field::CloudUserName).empty();
                      // With nobody signed in the change returns false and writes nothing; the
                      // result is then neither stored nor failed and gives the last branch below.
                      return signedIn && change.clearCloud();
                  });
            ns::LogOutRespond respond;
            if (ended == IDataManager::StoreResult::failed) {
                respond.code = ERR_DELETE_DATA_FAIL; // still signed in
                respond.data = descriptionWithError(ERR_DELETE_DATA_FAIL);
            } else if (ended == IDataManager::StoreResult::stored) {
                respond.code = 0;
                respond.data = "Success";
            } else {
                respond.code = ERR_EXIT_PARAMETER_ABNORMAL;
                respond.data = descriptionWithError(ERR_EXIT_PARAMETER_ABNORMAL);
            }
            // The code is sent twice, as the callback's argument and inside the JSON text.
            callback(static_cast<unsigned short>(respond.code), written(respond).c_str());
        },
        callback, "");
}

// The serial number addresses the command; the payload is the reSetInfo part alone.
void Login::changePassWord(const std::string& json, ResultCallback callback)
{
    // Taken as a local reference so that the handler does not capture this object.
    ITarsicRequester& requester = m_requester;
    TarsicCoreCommon::request(
        [&requester](const std::string& data, ResultCallback cb) {
            const auto request = readRequest<ns::ChangePasswordWithSN>(data);
            TarsicRequestData record(
                WHAT_CHANGE_PASSWORD, 1, request.sn, written(request.reSetInfo));
            const std::string sn = request.sn;
            requester.request(
                record, [sn, cb = std::move(cb)](unsigned short code, const char* text) {
                    // After the change the command channel no longer reads as LoginedBySelf, so
                    // loginTerminal accepts a log-in with the new password. The system-settings
                    // channel's state is left alone.
                    if (code == 0)
                        TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, PasswordChanged);
                    cb(code, text ? text : "");
                });
        },
        json, std::move(callback));
}

namespace {

// Stores a read's reply when it reads as its record, with what also adds of it, in the
// terminal's row: a terminal deleted before the reply came stays deleted. False when the store
// did not take a reply it was to keep.
template <class T>
bool storeReply(IDataManager& store, const std::string& sn, Field field, const std::string& text,
    const std::function<void(const T&, std::map<Field, std::string>&)>& also = {})
{
    std::map<Field, std::string> fields;
    try {
        T record;
        ns::from_json(nlohmann::json::parse(text), record);
        // The record is written out anew, so the column holds the compact form of what was
        // understood and not the terminal's raw text.
        fields = {{field, written(record)}};
        // Runs inside the try block, so an exception from it also leaves the whole reply unstored.
        if (also)
            also(record, fields);
    } catch (const std::exception& e) {
        TLOG_WARN("Login: reply of sn={} not stored: {}", sn, LogText::parseError(e.what()));
        // An unreadable reply is not a store failure: true lets terminalRead pass the reply to the
        // host with its own code.
        return true;
    }
    if (store.change(
            "storeReply", [&](StoreChange& change) { return change.changeTerminal(sn, fields); })
        == IDataManager::StoreResult::failed) {
        TLOG_ERROR("Login: reply of sn={} is not stored", sn);
        return false;
    }
    return true;
}

} // namespace

// Shared path of the four terminal reads. The command number picks the record that checks the
// reply and the column that keeps it; packagePayload tells whether the request carries data or
// just a serial number.
void Login::terminalRead(
    const std::string& json, ResultCallback callback, unsigned short what, bool packagePayload)
{
    const SharedPtr shared = m_shared;
    TarsicCoreCommon::request(
        [shared, what, packagePayload](const std::string& data, ResultCallback cb) {
            std::string sn;
            std::string payload;
            if (packagePayload) {
                const auto request = readRequest<ns::PackageInfoWithSN>(data);
                sn = request.sn;
                payload = written(request.packageInfo);
            } else {
                sn = readSn(data);
            }
            // One answer: the reply, or ERR_CALLBACK_TIMEOUT when a terminal leaves the read
            // unanswered (the log-in chain waits for this answer).
            auto answered = std::make_shared<std::atomic<bool>>(false);
            IDataManager& store = shared->store;
            // Captures the store by reference and not Shared, so the data manager has to outlive a
            // pending read.
            ResultCallback onReply = [&store, sn, what, cb, answered](
                                         unsigned short code, const char* text) {
                // The timer may have answered already; a reply after that is neither stored nor
                // passed on.
                if (answered->exchange(true))
                    return;
                const std::string reply = text ? text : "";
                bool stored = true;
                // A reply with an error code goes to the host as it came and leaves the stored
                // value alone.
                if (code == 0) {
                    switch (what) {
                    case WHAT_FIRMWARE_INFO:
                        stored = storeReply<ns::Version4CS>(store, sn, Field::firmwareInfo, reply);
                        break;
                    case WHAT_PRODUCT_INFO:
                        stored = storeReply<ns::ConfigInfo>(store, sn, Field::productInfo, reply);
                        break;
                    case WHAT_CONFIGURATION:
                        stored
                            = storeReply<ns::PlayerFunctions>(store, sn, Field::configInfo, reply,
                                [](const ns::PlayerFunctions& functions,
                                    std::map<Field, std::string>& fields) {
                                    // The version also goes into its own column, in the same
                                    // change as the configuration, so the two cannot disagree.
                                    fields[Field::version] = functions.version;
                                });
                        break;
                    // Serves the installed-package read. A new command passed to terminalRead
                    // needs its own case, or its reply is read and stored as package versions.
                    default:
                        stored = storeReply<ns::InstalledPackageVersions>(
                            store, sn, Field::installedPackageVersions, reply);
                        break;
                    }
                }
                // The host gets the error and not the reply, so success means that a readable
                // reply was also stored or had no row to go to.
                if (!stored) {
                    answer(cb, ERR_INSERT_DATA_FAIL);
                    return;
                }
                cb(code, reply.c_str());
            };
            TarsicRequestData record(what, 5, sn, payload);
            shared->requester.request(record, onReply);
            // A request answered inside request() needs no timer. A reply that comes between this
            // check and the timer's run is covered by the exchange inside it.
            if (!answered->load()) {
                shared->queue->postAfter(shared->replyTimeout, [answered, cb, sn, what] {
                    if (answered->exchange(true))
                        return;
                    TLOG_ERROR("Login sn={}: no reply to command {}", sn, what);
                    RequestGuard::call(cb, ERR_CALLBACK_TIMEOUT,
                        descriptionWithError(ERR_CALLBACK_TIMEOUT).c_str());
                });
            }
        },
        json, std::move(callback));
}

void Login::getFirmwareInfos(const std::string& json, ResultCallback callback)
{
    terminalRead(json, std::move(callback), WHAT_FIRMWARE_INFO, false);
}

void Login::getProductInfo(const std::string& json, ResultCallback callback)
{
    terminalRead(json, std::move(callback), WHAT_PRODUCT_INFO, false);
}

void Login::getconfiguration(const std::string& json, ResultCallback callback)
{
    terminalRead(json, std::move(callback), WHAT_CONFIGURATION, false);
}

// The one read with a payload: the request's packageInfo is sent along with the serial number.
void Login::getInstalledPackageVersions(const std::string& json, ResultCallback callback)
{
    terminalRead(json, std::move(callback), WHAT_INSTALLED_PACKAGES, true);
}

namespace {

// Stored system settings that cannot be read: the request fails and they stay as they are (a
// merge into the defaults would overwrite every stored key).
struct UnreadableSettings { };

// The stored system settings; none stored reads as the defaults. A text that cannot be read
// throws UnreadableSettings (logged).
ns::mosaicInfo systemInfoOf(const std::string& text)
{
    // The defaults stay in force when the text is empty, so a store without settings still gives a
    // full record.
    ns::mosaicInfo info;
    if (!text.empty()) {
        try {
            storedToStruct(text, info);
        } catch (const std::exception& e) {
            TLOG_ERROR("stored system settings are unreadable: {}", LogText::parseError(e.what()));
            // UnreadableSettings has no base class, so a handler for std::exception does not take
            // it; the callers catch it by name.
            throw UnreadableSettings {};
        }
    }
    return info;
}

constexpr const char* kUnreadableSettings = "stored system settings cannot be read";

} // namespace

// Despite the serial number in the request, the settings come from one field shared by the whole
// store.
void Login::getTerminalInfo(const std::string& json, ResultCallback callback)
{
    IDataManager& store = m_dataManager;
    TarsicCoreCommon::request(
        [&store](const std::string& data, ResultCallback cb) {
            const auto request = readRequest<ns::GetValueWithSN>(data);
            if (request.type != "getSystemInfo") {
                answerUnknownType(cb, request.type);
                return;
            }
            // An empty optional is a failed read and becomes an error; an empty string means none
            // stored and gives the defaults.
            const std::optional<std::string> stored = store.tryGetString(Field::mosaicSize);
            ns::mosaicInfo info;
            try {
                if (!stored)
                    throw UnreadableSettings {};
                info = systemInfoOf(*stored);
            } catch (const UnreadableSettings&) {
                cb(ERR_JSON_EXCEPTION, kUnreadableSettings);
                return;
            }
            cb(0, written(info).c_str());
        },
        json, std::move(callback));
}

// Writes one named column. The value is stored as the host sent it, without a check against the
// column's meaning.
void Login::setTerminalInfo(const std::string& json, ResultCallback callback)
{
    IDataManager& store = m_dataManager;
    TarsicCoreCommon::request(
        [&store](const std::string& data, ResultCallback cb) {
            const auto request = readRequest<ns::InsertValueWithSN>(data);
            if (request.sn.empty()) {
                answer(cb, ERR_SN_IS_ILLEGAL);
                return;
            }
            // Excluded fields such as password are missing from the map, so they get the same
            // answer as a name that does not exist.
            auto field = settableTerminalFields().find(request.type);
            if (field == settableTerminalFields().end()) {
                answerUnknownType(cb, request.type);
                return;
            }
            // The host's own store of a terminal's value makes its row when it has none.
            if (!store.write("setTerminalInfo", [&](StoreChange& change) {
                    return change.storeTerminal(request.sn, {{field->second, request.value}});
                })) {
                answer(cb, ERR_INSERT_DATA_FAIL);
                return;
            }
            cb(0, "Success");
        },
        json, std::move(callback));
}

void Login::delTerminalInfo(const std::string& json, ResultCallback callback)
{
    IDataManager& store = m_dataManager;
    TarsicCoreCommon::request(
        [&store](const std::string& data, ResultCallback cb) {
            const auto request = readRequest<ns::DelValueWithSN>(data);
            // Both accepted types are checked before the store is touched, so an unknown one
            // cannot fall through to deletion.
            if (request.type != "clearPassWord" && request.type != "deleteTerminal") {
                answerUnknownType(cb, request.type);
                return;
            }
            // An empty serial number would name every terminal row at once.
            if (request.sn.empty()) {
                answer(cb, ERR_SN_IS_ILLEGAL);
                return;
            }
            try {
                // Checked and written in one change: a terminal deleted meanwhile is not
                // brought back by the clearing, and nothing is left of a deleted one.
                const bool clear = request.type == "clearPassWord";
                const IDataManager::StoreResult result = store.change(
                    "delTerminalInfo", [&](StoreChange& change) {
                        if (clear)
                            return change.changeTerminal(
                                request.sn, {{Field::password, ""}, {Field::rememberPwd, "0"}});
                        // Deletion counts when the row is gone afterwards; otherwise the change
                        // returns false and the request fails.
                        return change.deleteTerminal(request.sn) && !change.hasTerminal(request.sn);
                    });
                // A terminal without a row has no password to clear.
                if (result == IDataManager::StoreResult::failed
                    || (!clear && result != IDataManager::StoreResult::stored)) {
                    answer(cb, ERR_DELETE_DATA_FAIL);
                    return;
                }
            } catch (const std::exception& e) {
                TLOG_ERROR("Login::delTerminalInfo failed: {}", LogText::parseError(e.what()));
                answer(cb, ERR_DELETE_DATA_FAIL);
                return;
            }
            cb(0, "Success");
        },
        json, std::move(callback));
}

void Login::setScreenInfo(const std::string& json, ResultCallback callback)
{
    IDataManager& store = m_dataManager;
    TarsicCoreCommon::request(
        [&store](const std::string& data, ResultCallback cb) {
            const nlohmann::json document = nlohmann::json::parse(data);
            std::vector<ns::SearchResponseData> screens;
            // A document that is not an array throws here, before the store is opened for the
            // change.
            for (const auto& element : document.get<std::vector<nlohmann::json>>()) {
                ns::SearchResponseData screen;
                ns::from_json(element, screen);
                screens.push_back(std::move(screen));
            }
            // Everything is read before anything is stored, and every screen is stored in one
            // change: all of them or none.
            const bool stored = store.write("setScreenInfo", [&](StoreChange& change) {
                // A screen without a serial number is skipped and does not fail the request; a
                // screen the store refuses returns false for the whole change.
                for (const auto& screen : screens)
                    if (!screen.sn.empty()
                        && !change.storeTerminal(screen.sn,
                            {{Field::screenMosaicInfo, written(screen.screenMosaicInfo)}}))
                        return false;
                return true;
            });
            if (!stored) {
                answer(cb, ERR_INSERT_DATA_FAIL);
                return;
            }
            cb(0, "Success");
        },
        json, std::move(callback));
}

// Merges the request into the stored settings, so a host may send just the keys it wants to alter.
void Login::setSystemInfo(const std::string& json, ResultCallback callback)
{
    IDataManager& store = m_dataManager;
    TarsicCoreCommon::request(
        [&store](const std::string& data, ResultCallback cb) {
            const nlohmann::json request = nlohmann::json::parse(data);
            // The stored settings are read and merged inside the change: a change of another
            // key made meanwhile is kept.
            bool stored = false;
            try {
                stored = store.write("setSystemInfo", [&](StoreChange& change) {
                    // Unreadable stored settings throw out of the change at this point, before
                    // anything is set.
                    ns::mosaicInfo merged = systemInfoOf(change.setting(Field::mosaicSize));
                    ns::from_json(request, merged); // keys present only
                    return change.setSetting(Field::mosaicSize, written(merged));
                });
            } catch (const UnreadableSettings&) {
                stored = false; // nothing of the change is stored
            }
            // A refused write and unreadable stored settings give the host the same answer; the
            // log tells them apart.
            if (!stored) {
                answer(cb, ERR_INSERT_DATA_FAIL);
                return;
            }
            cb(0, "Success");
        },
        json, std::move(callback));
}

void Login::getVerifyCode(const std::string& json, ResultCallback callback)
{
    cloudCall(json, std::move(callback), kCloudVerifyCode);
}

void Login::loginCumora(const std::string& json, ResultCallback callback)
{
    cloudCall(json, std::move(callback), kCloudLogin);
}

void Login::registerCumora(const std::string& json, ResultCallback callback)
{
    cloudCall(json, std::move(callback), kCloudRegister);
}

namespace {

// The result code of a cloud reply: 0 when it succeeded, else its first status or the
// "http_code" when that is not 200 (their low 16 bits). A reply that did not succeed never
// reads as success: without "http_code" (or not an object at all) it would give 0, and so
// would a number whose low bits are 0; those report ERR_COMMON.
template <class Reply> unsigned short cloudResult(const Reply& reply, std::int32_t success)
{
    // Success needs both: HTTP code 200 and the expected number as the first status.
    if (reply.http_code == 200 && !reply.status.empty() && reply.status.front() == success)
        return 0;
    std::uint32_t code = ERR_COMMON;
    // An HTTP code other than 200 comes first: 401 is reported as 401 whatever the status list
    // holds.
    if (reply.http_code != 200)
        code = static_cast<std::uint32_t>(reply.http_code);
    else if (!reply.status.empty())
        code = static_cast<std::uint32_t>(reply.status.front());
    // The callback's code has 16 bits. A status of 10102002 is reported as 9458, its remainder
    // after 154 times 65536; 65536 itself would leave 0 and so becomes ERR_COMMON.
    const auto result = static_cast<unsigned short>(code & 0xFFFFu);
    return result != 0 ? result : static_cast<unsigned short>(ERR_COMMON);
}

// The success status for both the verification code and the registration; kLoggedOn is that of the
// sign-in.
constexpr std::int32_t kCodeSent = 10102001;
constexpr std::int32_t kLoggedOn = 10106001;

// The answer of a cloud call: a failed transfer passes on as it came; otherwise the reply is read
// as Reply and answers its result code with the reply text or, when it succeeded, whatever
// onSuccess(parsed reply, reply text) answers.
template <class Reply, class OnSuccess>
ResultCallback cloudAnswer(ResultCallback cb, std::int32_t success, OnSuccess onSuccess)
{
    // Captures by value, because the reply may come after cloudCall and its request record are
    // gone.
    return [cb = std::move(cb), success, onSuccess](unsigned short code, const char* text) {
        const std::string reply = text ? text : "";
        if (code != 0) {
            cb(code, reply.c_str());
            return;
        }
        // Reading the reply can throw, and this lambda may run after the request handler has
        // returned, so it needs a guard of its own.
        RequestGuard::guard(
            [&] {
                const auto parsed = readRequest<Reply>(reply);
                const unsigned short result = cloudResult(parsed, success);
                if (result != 0) {
                    // The whole reply goes along with the error code, so the host can read the
                    // details the 16-bit code leaves out.
                    cb(result, reply.c_str());
                    return;
                }
                onSuccess(parsed, reply);
            },
            cb, reply.c_str());
    };
}

} // namespace

// Builds the body for one of three calls from the host's request and sends it. Replies come back
// through cloudAnswer, which sorts out failures, so the lambdas below deal with success alone.
void Login::cloudCall(const std::string& json, ResultCallback callback, int kind)
{
    // The copied pointer keeps the HTTP helper alive for the handler; the store is a reference and
    // must outlive the reply.
    std::shared_ptr<IHttpHelper> cloud = m_cloud;
    IDataManager& store = m_dataManager;
    TarsicCoreCommon::request(
        [cloud, &store, kind](const std::string& data, ResultCallback cb) {
            const std::list<std::string> headers {"Content-Type:application/json"};
            if (kind == kCloudVerifyCode) {
                const auto request = readRequest<ns::GetVerifyCode>(data);
                ns::GetVerifyCodeRequestData body;
                // "email" gives 1 and "phone" 2. Another type is sent as 0 and left to the server
                // to judge.
                body.sendType = request.type == "email" ? 1 : request.type == "phone" ? 2 : 0;
                body.sendTarget = request.username;
                // Any language but "cn" is sent as 2; the registration below sends the same choice
                // as text.
                body.language = request.lang == "cn" ? 1 : 2;
                body.sendTempType = 1;
                cloud->httpGetVerifyCode(cloudUrl(request.node, "/Rest/Code"), headers,
                    written(body),
                    cloudAnswer<ns::LoginCumoraResponse>(cb, kCodeSent,
                        [cb](const ns::LoginCumoraResponse&, const std::string& reply) {
                            cb(0, reply.c_str());
                        }));
                return;
            }
            if (kind == kCloudLogin) {
                const auto request = readRequest<ns::LoginCumora>(data);
                std::string body;
                // "userName" signs in with the password; any other type uses the verification
                // code.
                if (request.type == "userName") {
                    ns::LoginCumoraForPassword login;
                    login.type = "1";
                    login.username = request.username;
                    login.password = request.password;
                    body = written(login);
                } else {
                    ns::LoginCumoraForCode login;
                    login.type = "2";
                    login.username = request.username;
                    login.code = request.verifyCode;
                    body = written(login);
                }
                // Copied because the request record ends with this branch, while the reply may
                // come later.
                const std::string username = request.username;
                cloud->httpLoginCumora(cloudUrl(request.node, "/Rest/Logon"), headers, body,
                    cloudAnswer<ns::LoginCumoraResponse>(cb, kLoggedOn,
                        [cb, &store, username](
                            const ns::LoginCumoraResponse& parsed, const std::string&) {
                            // The sign-in that logOut ends; the password is not kept.
                            if (!store.write("loginCumora", [&](StoreChange& change) {
                                    // Name and token are set in one change, so logOut finds both
                                    // of them or neither.
                                    return change.setCloud(Field::CloudUserName, username)
                                        && change.setCloud(Field::CloudToken, parsed.data.token);
                                })) {
                                answer(cb, ERR_INSERT_DATA_FAIL);
                                return;
                            }
                            // The host gets the token alone and not the reply text, and only after
                            // the sign-in is stored.
                            cb(0, parsed.data.token.c_str());
                        }));
                return;
            }
            const auto request = readRequest<ns::RegisterCumora>(data);
            ns::RegisterCumoraRequestData body;
            // Anything but "phone" registers by e-mail, and the fields of the way not chosen are
            // sent empty.
            const bool phone = request.type == "phone";
            body.registerType = phone ? "phone" : "email";
            body.username = request.name;
            // The request's username carries the e-mail address or the phone number, while its
            // name becomes the account's username.
            body.email = phone ? "" : request.username;
            body.emailCode = phone ? "" : request.verifyCode;
            body.countryCode = phone ? request.countryCode : "";
            body.phone = phone ? request.username : "";
            body.phoneCode = phone ? request.verifyCode : "";
            body.password = request.password;
            body.language = request.lang == "cn" ? "1" : "2";
            cloud->httpRegisterCumora(cloudUrl(request.node, "/Rest/Code"), headers, written(body),
                cloudAnswer<ns::RegisterCumoraResponse>(cb, kCodeSent,
                    [cb](const ns::RegisterCumoraResponse& parsed, const std::string&) {
                        // Answers with the reply's data part, written anew, where the
                        // verification-code call passes on the full reply text.
                        cb(0, written(parsed.data).c_str());
                    }));
        },
        json, std::move(callback));
}
