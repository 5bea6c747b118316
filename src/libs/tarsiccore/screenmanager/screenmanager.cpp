/*
 * Handles a terminal's clock, net timing and screenshots. Net timing has two wire forms:
 * takesTimingCommand picks one from the stored firmware version, and the helpers convert between
 * the timing record and the keyed shape, so the host deals with the keyed shape alone. A
 * screenshot takes two stages: the terminal's reply names the picture, then a run of m_fetches
 * fetches it by FTP off the reply's thread. Replies that have to be parsed are handled under a
 * request guard, so an unreadable one still reaches the host as an answer.
 */
#include "screenmanager/screenmanager.h"

#include "errortext/errortext.h"
#include "logmask/logtext.h"
#include "records/display/displayrecords.h"
#include "records/keyedcommand/keyedcommandrecords.h"
#include "records/login/loginrecords.h"
#include "records/screen/screenrecords.h"
#include "records/terminalcontrol/terminalcontrolrecords.h"
#include "records/timezone/timezonerecords.h"
#include "records/vocabulary/enumnames.h"
#include "requester/requestguard.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"
#include "terminalfiles/terminalfiles.h"
#include "versioncompute/versioncompute.h"

#include <utility>

namespace {

// The request's zone with the host's current time ("yyyy-MM-dd hh:mm:ss", UTC) as the
// terminal's time value, converted as the utility facade converts it.
std::string zoneWithCurrentTime(const ns::TimeAndZone& request, const std::string&)
{
    // Works on a copy: the other zone settings go out as the host gave them, and only the time
    // value is replaced.
    ns::TimeZoneInfo zone = request.timeZoneInfo;
    zone.utcTimeMillis = TarsicCommon().timeToUTCMill(request.currentTime);
    return oprow::compactJson(zone);
}

// The firmware from which the timing settings travel as keyed settings.
constexpr char kKeyedTimingFirmware[] = "1.4.1";

// The timing reply of command 50 in the keyed shape: an NTP and a LoRa task, both with the
// terminal's code (status 2, no data) when it refused, otherwise status 1 with the settings.
ns::GetTimingVertify timingAsKeyedReply(unsigned short code, const ns::TimingInfo& timing)
{
    // Code 0 gives both tasks status 1 and error code -1; a refusal with code 1234 gives both
    // status 2 and error code 1234. Each task is filled with the NTP and the LoRa data alike, and
    // its type tells which part counts.
    ns::GetTimingVertify reply;
    reply.source = TarsicCoreCommon::getSource();
    for (const char* type : {ns::NTP_CONFIG, ns::LORA_SYNC}) {
        ns::GetTaskArray task;
        task.type = type;
        task.action = ACTION_GET;
        task.status = code == 0 ? 1 : 2;
        task.errorCode = code == 0 ? -1 : code;
        task.ntpData.enable = timing.ntp.enable;
        task.ntpData.server = timing.ntp.server;
        task.loraData.address = timing.lora.address;
        task.loraData.channel = timing.lora.channel;
        task.loraData.enable = timing.lora.enable;
        task.loraData.groupId = timing.lora.groupId;
        task.loraData.mode = timing.lora.mode;
        reply.taskArray.push_back(std::move(task));
    }
    return reply;
}

// The keyed-shape settings as the timing record of command 50; timing is on when either
// source is.
ns::TimingInfo keyedTimingAsRecord(const ns::TimingVertify& settings)
{
    // Tasks of any other type are skipped. A source without a task keeps the record's defaults,
    // and when a type occurs twice the later task wins.
    ns::TimingInfo timing;
    timing.source = settings.source;
    for (const ns::TaskArrays& task : settings.taskArray) {
        if (task.type == ns::NTP_CONFIG) {
            timing.ntp.enable = task.ntpData.enable;
            timing.ntp.server = task.ntpData.server;
        } else if (task.type == ns::LORA_SYNC) {
            timing.lora.address = task.loraData.address;
            timing.lora.channel = task.loraData.channel;
            timing.lora.enable = task.loraData.enable;
            timing.lora.groupId = task.loraData.groupId;
            timing.lora.mode = task.loraData.mode;
        }
    }
    // Computed after the loop, when both sources have been read: with NTP off and LoRa on, timing
    // is on.
    timing.enable = timing.ntp.enable || timing.lora.enable;
    return timing;
}

// Both timing keys read in one keyed request.
std::string timingKeysQuery()
{
    // Asks for both keys at once, so the host gets NTP and LoRa settings in one answer, as it does
    // from the reshaped reply of command 50.
    ns::GetFuncDataFor0x99 query;
    query.source = TarsicCoreCommon::getSource();
    for (const char* type : {ns::NTP_CONFIG, ns::LORA_SYNC}) {
        ns::TaskArrayFor0x99 task;
        task.type = type;
        task.orderId = -1;
        task.action = ACTION_GET;
        query.taskArray.push_back(std::move(task));
    }
    return oprow::compactJson(query);
}

// Turns the reply of command 50 into the keyed shape and reports it with the terminal's code. It
// may throw, so it is called under a guard.
void answerTimingReply(unsigned short code, const char* text, const ResultCallback& callback)
{
    ns::TimingInfo timing;
    // The text is parsed only on success; a refusal need not carry JSON, and its tasks are then
    // built from the default timing. On success a null or empty text makes parse throw before the
    // callback is reached, which leaves the one answer to the guard.
    if (code == 0) {
        using ns::from_json;
        from_json(nlohmann::json::parse(text ? text : ""), timing);
    }
    // The string is kept in a local because the callback gets a pointer into it.
    const std::string reply = oprow::compactJson(timingAsKeyedReply(code, timing));
    callback(code, reply.c_str());
}

} // namespace

// Decides which of the two timing forms a terminal understands. Reading and writing both ask here,
// so they always agree for the same stored version.
bool ScreenManager::takesTimingCommand(const std::string& sn)
{
    ns::Version4CS firmware;
    const std::string stored = m_dataManager.getStringFromSN(sn, TarsicFieldName::firmwareInfo);
    // A stored text that does not parse is logged and then treated like a missing one: the version
    // keeps its default, and the timing request still goes out.
    try {
        if (!stored.empty())
            ns::from_json(nlohmann::json::parse(stored), firmware);
    } catch (const nlohmann::json::exception& e) {
        TLOG_ERROR("ScreenManager stored firmware unreadable: {}", LogText::parseError(e.what()));
    }
    // The comparison is strict: 1.4.0 takes the timing command, while 1.4.1 itself already takes
    // the keyed one.
    return VersionCompute::versionCompare(firmware.mainVersion, kKeyedTimingFirmware) < 0;
}

// The host gets the same reply shape from old and new firmware, because only the old form's reply
// is reshaped.
void ScreenManager::getNetTimingInfo(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answer) {
            std::string sn;
            oprow::readRequest(data, sn);
            // Newer firmware answers in the keyed shape already, so its reply goes to the host
            // untouched.
            if (!takesTimingCommand(sn)) {
                m_requester.request(TarsicRequestData(WHAT_KEYED_COMMAND, sn, timingKeysQuery()),
                    std::move(answer));
                return;
            }
            TarsicRequestData record(WHAT_NET_TIMING, ACTION_GET, sn, std::string());
            // The reply handler captures the answer and not this, so it needs nothing of the
            // module when the reply arrives.
            m_requester.request(
                record, [answer = std::move(answer)](unsigned short code, const char* text) {
                    // The reply comes after the request's own guard has finished, so parsing it
                    // needs a second one.
                    RequestGuard::guard(
                        [&] { answerTimingReply(code, text, answer); }, answer, text);
                });
        },
        json, std::move(callback));
}

// Converts only what is sent: the terminal's reply is passed on as it comes in both forms, unlike
// in getNetTimingInfo.
void ScreenManager::setNetTimingInfo(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answer) {
            ns::TimingVertifyInfo request;
            oprow::readRequest(data, request);
            if (!takesTimingCommand(request.sn)) {
                // The host's settings already have the keyed shape, so they are sent on without
                // picking out single tasks.
                m_requester.request(TarsicRequestData(WHAT_KEYED_COMMAND, request.sn,
                                        oprow::compactJson(request.timingInfo)),
                    std::move(answer));
                return;
            }
            // Older firmware takes one flat record, so the tasks are merged first; task types
            // other than NTP and LoRa do not reach it.
            m_requester.request(TarsicRequestData(WHAT_NET_TIMING, ACTION_SET, request.sn,
                                    oprow::compactJson(keyedTimingAsRecord(request.timingInfo))),
                std::move(answer));
        },
        json, std::move(callback));
}

// The table is expanded after the helpers above, so the operations defined from it can use them.
#define TARSIC_OPERATIONS_MODULE ScreenManager
#define TARSIC_OPERATIONS "screenmanager/screenmanageroperations.def"
#include "operationtable/defineoperations.inc"

namespace {

// The terminal's answer to a screenshot request: the picture's place on the terminal, fetched
// into the host's folder under the host's name for it (or the terminal's, when the host gave
// none) by a run of the module. Runs on the reply's thread, which it leaves at once; answers
// once.
void screenShotCallBack(IDataManager& store, const FileRuns::Handle& fetches,
    const ns::ScreenshotInfo& request, const ResultCallback& answer, unsigned short code,
    const char* text)
{
    // A refused screenshot ends here with the terminal's code and text; no fetch is started.
    if (code != 0) {
        answer(code, text);
        return;
    }
    ns::ScreenshotResult result;
    // Throws on a reply that cannot be read, which the guard around this call turns into the
    // answer.
    oprow::readRequest(text ? text : "", result);
    // With no name from the host and the picture at "/shots/p1.png", the file is called "p1.png";
    // with the host name "wall.png" it is called that instead.
    const std::string name
        = request.pictureName.empty() ? TerminalFiles::lastPart(result.path) : request.pictureName;
    std::string target;
    std::string why;
    // This check also covers a name taken from the terminal's path, which the check in
    // downLoadScreenshot could not know yet. Only code 0 lets target be used.
    const unsigned short refused
        = TerminalFiles::targetIn(request.downLoadDirectoryPath, name, target, why);
    if (refused != 0) {
        TLOG_ERROR("ScreenManager::downLoadScreenshot refused, sn = {}: {}", request.sn, why);
        answer(refused, why.c_str());
        return;
    }
    // Read before the run starts, so the fetch thread holds copies of all it needs and does not go
    // back to the store.
    const ns::FtpParam terminal = TerminalFiles::ftpParam(store, request.sn);
    fetches.start("tarsic-shot", answer,
        [terminal, remote = result.path, target](FileRuns::Session& session) {
            std::string fetched;
            const unsigned short fetchedCode = session.fetch(terminal, remote, target, fetched);
            // The fetch's code and text become the run's result, and that result is the host's
            // single answer.
            return FileRuns::Result {fetchedCode, fetched};
        });
}

} // namespace

void ScreenManager::downLoadScreenshot(const std::string& json, ResultCallback callback)
{
    if (TarsicCoreCommon::refuseEmptyCallback(callback, "downLoadScreenshot"))
        return;
    // The lambdas capture these locals rather than this, because the terminal's reply may come
    // long after this method has returned.
    IDataManager& store = m_dataManager;
    ITarsicRequester& requester = m_requester;
    const FileRuns::Handle fetches = m_fetches.handle();
    TarsicCoreCommon::request(
        [&store, &requester, fetches](const std::string& data, ResultCallback answer) {
            ns::ScreenshotInfo request;
            oprow::readRequest(data, request);
            // A host name that leads elsewhere is refused before the terminal is asked.
            if (!request.pictureName.empty() && !TerminalFiles::isPlainName(request.pictureName)) {
                const std::string why
                    = "file name leads outside the target folder: " + request.pictureName;
                answer(ERR_UNSAFE_FILE_NAME, why.c_str());
                return;
            }
            // The terminal takes the request's picture settings as they are.
            TarsicRequestData record(
                WHAT_SCREENSHOT, ACTION_GET, request.sn, oprow::compactJson(request));
            // The answer is copied and not moved, since both the reply handler and its guard need
            // it; the request is copied because the folder and the name are needed again once the
            // terminal has replied.
            requester.request(
                record, [&store, fetches, request, answer](unsigned short code, const char* text) {
                    // Covers the reply's handling up to the start of the fetch; from then on the
                    // run gives the answer.
                    RequestGuard::guard(
                        [&] { screenShotCallBack(store, fetches, request, answer, code, text); },
                        answer, text);
                });
        },
        json, std::move(callback));
}
