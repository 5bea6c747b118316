/*
 * Serves a host's JSON requests about one terminal, about local files and about RSA text, each
 * answered through a callback. TarsicCoreCommon::request hands the request text and the answer
 * function to a lambda, which reads the text into a record, does the work and writes a record back
 * as compact JSON. Only getScreenDeviceInfo leaves the calling thread: its worker asks three
 * modules at once, and their replies meet in a shared DeviceInfoRun under the mutex of Control.
 * The destructor uses the same Control to wake a waiting worker before it ends the threads.
 */
#include "tarsiccoreassist/tarsiccoreassist.h"

#include "base64/base64.h"
#include "datamanager/tarsicfieldname.h"
#include "errortext/errortext.h"
#include "logmask/logtext.h"
#include "monitorconfigurator/monitorconfigurator.h"
#include "networkconfigurator/networkconfigurator.h"
#include "operationtable/terminaloperation.h"
#include "radiofrequency/radiofrequency.h"
#include "records/deviceinfo/deviceinforecords.h"
#include "records/files/filesrecords.h"
#include "records/login/loginrecords.h"
#include "records/transfer/transferrecords.h"
#include "requester/requestguard.h"
#include "rsa/rsacodec.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "terminalfiles/terminalfiles.h"
#include "versioncompute/versioncompute.h"

#include <chrono>
#include <stdexcept>
#include <utility>

#include <pthread.h>

namespace {

// Status of a step that was never asked; its record stays empty.
constexpr unsigned short kSkipped = 1;
// In bytes, 2048 / 8 = 256: the length of one cipher block handed to rsa_Decode.
constexpr unsigned int kRsaBlock = 256; // a 2048-bit key

// The stored firmware's main version; "" when none is stored or it cannot be read.
std::string storedMainVersion(IDataManager& store, const std::string& sn)
{
    const std::string text = store.getStringFromSN(sn, TarsicFieldName::firmwareInfo);
    if (text.empty())
        return {};
    // The stored text is a reply kept from earlier, so it may not read. The device information
    // then goes on as if nothing were stored, and every step is asked.
    try {
        ns::Version4CS version;
        oprow::readRequest(text, version);
        return version.mainVersion;
    } catch (const std::exception& e) {
        TLOG_WARN("TarsicCoreAssist stored firmware of {} unreadable: {}", sn,
            LogText::parseError(e.what()));
        return {};
    }
}

// No stored version counts as new.
bool olderThan(const std::string& version, const char* needed)
{
    // The limit itself is not older: "1.4.9" against "1.5.0" compares below zero and gives true,
    // while "1.5.0" gives false.
    return !version.empty() && VersionCompute::versionCompare(version, needed) < 0;
}

// One step's answer, filled from a transport thread.
struct StepAnswer {
    // Set by the first reply or by a skip; from then on the slot no longer changes.
    bool answered = false;
    // The starting value is also the result of a step that never replies: when the wait ends
    // early, this code goes out as the step's status with no further handling.
    unsigned short code = ERR_CALLBACK_TIMEOUT;
    std::string text;
};

// Held by shared_ptr in each step callback, so a reply that comes after the wait has ended still
// finds a slot to write to.
struct DeviceInfoRun {
    StepAnswer cards;
    StepAnswer lora;
    StepAnswer mobile;
};

// A step's data read into its record; a reply that does not read leaves the record empty and
// makes the step's code ERR_JSON_EXCEPTION.
template <class Record> void readStep(const StepAnswer& answer, std::int32_t& status, Record& data)
{
    status = answer.code;
    // A refused or skipped step keeps its own code, and its text is not parsed: it may be a plain
    // message.
    if (answer.code != 0)
        return;
    try {
        oprow::readRequest(answer.text, data);
    } catch (const std::exception& e) {
        TLOG_WARN("TarsicCoreAssist::getScreenDeviceInfo step reply unreadable: {}",
            LogText::parseError(e.what()));
        // A read that throws half way may have filled some fields already; a fresh record keeps
        // them out of the answer.
        data = Record();
        status = ERR_JSON_EXCEPTION;
    }
}

} // namespace

TarsicCoreAssist::~TarsicCoreAssist()
{
    {
        // The flag changes under the mutex of the waiting thread. Otherwise it could be set
        // between that thread's test of the condition and its sleep, and the wake-up would be
        // lost.
        std::lock_guard<std::mutex> lock(m_control->mutex);
        m_control->stopping = true;
    }
    // Has to come before the threads are ended: a worker waiting for its steps then leaves at once
    // instead of sitting out the rest of stepWaitMs.
    m_control->wake.notify_all();
    m_workers.end();
}

std::int64_t TarsicCoreAssist::stepWaitMs()
{
    return Settings::boundMs(stepWaitKey, stepWaitDefaultMs);
}

void TarsicCoreAssist::getScreenDeviceInfo(const std::string& json, ResultCallback callback)
{
    if (TarsicCoreCommon::refuseEmptyCallback(callback, "getScreenDeviceInfo"))
        return;
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answer) {
            std::string sn;
            // Read on the calling thread, so a malformed request is answered before this method
            // returns and no thread is started for it.
            oprow::readRequest(data, sn);
            ITarsicRequester& requester = m_requester;
            IDataManager& store = m_dataManager;
            // The thread takes the control block and the two references but not this, because the
            // module may be destroyed while the thread still runs. The requester and the data
            // manager have to outlive it.
            std::shared_ptr<Control> control = m_control;
            const bool started = m_workers.start(
                "getScreenDeviceInfo", [&requester, &store, control, sn, answer] {
                    // Linux takes at most 15 characters for a thread name; this one has 14.
                    pthread_setname_np(pthread_self(), "tarsic-devinfo");
                    RequestGuard::guard(
                        [&] {
                            const std::string version = storedMainVersion(store, sn);
                            auto run = std::make_shared<DeviceInfoRun>();
                            // The serial number is dumped as a JSON value, so quotes or
                            // backslashes in it are escaped: AS-1 gives {"sn":"AS-1"}.
                            const std::string request
                                = R"({"sn":)" + nlohmann::json(sn).dump() + "}";
                            // The member pointer names the slot to fill, so one piece of code
                            // makes the callback for all three steps. The callback owns control
                            // and run and refers to nothing on the thread's stack.
                            auto stepCallback = [control, run](StepAnswer DeviceInfoRun::*slot) {
                                return [control, run, slot](unsigned short code, const char* text) {
                                    {
                                        std::lock_guard<std::mutex> lock(control->mutex);
                                        StepAnswer& step = (*run).*slot;
                                        // Only the first reply counts; a second one for the same
                                        // step would otherwise overwrite a result that may already
                                        // be in use.
                                        if (step.answered)
                                            return;
                                        step.answered = true;
                                        step.code = code;
                                        step.text = text ? text : "";
                                    }
                                    // Notified after the lock is released, so the woken thread
                                    // does not run straight into a mutex that is still held.
                                    control->wake.notify_all();
                                };
                            };
                            auto skip = [&](StepAnswer DeviceInfoRun::*slot) {
                                // The lock is needed although no reply comes for this slot: a step
                                // asked earlier may be writing to the same run from another
                                // thread. No notify is needed, as this same thread tests the slots
                                // before it sleeps.
                                std::lock_guard<std::mutex> lock(control->mutex);
                                (*run).*slot = StepAnswer {true, kSkipped, ""};
                            };
                            DeviceInfoRun gathered;
                            {
                                // Each step on a module object of its own; the objects keep nothing
                                // of the calls once they returned, and are gone before the answer
                                // (which may tear the module down).
                                MonitorConfigurator cards(requester, store);
                                RadioFrequency lora(requester, store);
                                NetworkConfigurator mobile(requester, store);
                                // The two limits are independent. With "1.4.9" the cards are
                                // skipped and the other two steps asked; with "1.3.3" all three
                                // are skipped and the wait below ends at once.
                                if (olderThan(version, "1.5.0"))
                                    skip(&DeviceInfoRun::cards);
                                else
                                    cards.getReceiverCountAndInfo(
                                        request, stepCallback(&DeviceInfoRun::cards));
                                if (olderThan(version, "1.3.4")) {
                                    skip(&DeviceInfoRun::lora);
                                    skip(&DeviceInfoRun::mobile);
                                } else {
                                    lora.getLoraInfo(request, stepCallback(&DeviceInfoRun::lora));
                                    mobile.isMobileModuleExisted(
                                        request, stepCallback(&DeviceInfoRun::mobile));
                                }
                                {
                                    std::unique_lock<std::mutex> lock(control->mutex);
                                    // The time limit covers all steps together, not each one.
                                    // Replies that came before this line are not missed, since the
                                    // condition is tested before the first sleep.
                                    control->wake.wait_for(
                                        lock, std::chrono::milliseconds(stepWaitMs()), [&] {
                                            return control->stopping
                                                || (run->cards.answered && run->lora.answered
                                                    && run->mobile.answered);
                                        });
                                    // Copied under the lock because a late reply may still write
                                    // to run; everything below works on this private copy.
                                    gathered = *run;
                                }
                            }
                            ns::GetScreenDeviceInfo info;
                            readStep(gathered.cards, info.receiveCardinfo.status,
                                info.receiveCardinfo.data);
                            readStep(gathered.lora, info.getLoraInfo.status, info.getLoraInfo.data);
                            readStep(gathered.mobile, info.getMobileInfo.status,
                                info.getMobileInfo.data);
                            // These two parts of the record are not asked for at any firmware
                            // version, so they always report as skipped.
                            info.receiveCardMonitorInfo.status = kSkipped;
                            info.getSensorInfo.status = kSkipped;
                            answer(0, oprow::compactJson(info).c_str());
                        },
                        answer, sn.c_str());
                });
            // A thread that cannot start would leave the callback without an answer; the exception
            // takes the same way out as a request that does not read.
            if (!started)
                throw std::runtime_error("getScreenDeviceInfo: no thread could be started");
        },
        json, std::move(callback));
}

// Goes through the whole list even after a failure and writes one result entry per file, in list
// order. resultJson is therefore complete for a non-zero code too, but stays untouched when the
// request does not read and the exception leaves the method.
unsigned short TarsicCoreAssist::getFile(const std::string& json, std::string& resultJson)
{
    ns::DownLoadFiles request;
    oprow::readRequest(json, request);
    // Looked up once, since all files of a request come from the same terminal.
    const ns::FtpParam terminal = TerminalFiles::ftpParam(m_dataManager, request.sn);
    ns::DownLoadFilesResultData result;
    unsigned short code = 0;
    for (const auto& [remote, name] : request.remotePathsAndFileNames) {
        ns::DownLoadFilesResult entry;
        entry.path = remote;
        std::string target;
        std::string text;
        // Forms the local path from the folder and the file name. A non-zero code means there is
        // no target to use, so the fetch is left out and only this entry fails.
        unsigned short fileCode
            = TerminalFiles::targetIn(request.downLoadDirectoryPath, name, target, text);
        if (fileCode == 0) {
            // Gives the path one leading slash whether or not the request had it: "logs/a.txt" and
            // "/logs/a.txt" both become "/logs/a.txt".
            const std::string remotePath
                = "/" + (remote.rfind('/', 0) == 0 ? remote.substr(1) : remote);
            fileCode = TerminalFiles::fetch(terminal, remotePath, target, text);
        }
        if (fileCode != 0) {
            TLOG_ERROR("TarsicCoreAssist::getFile {} of {} failed: {} {}", remote, request.sn,
                fileCode, LogText::maskedNetwork(text));
            // A later success does not clear it, and a later failure replaces it: file codes 0, 5,
            // 0, 7 give 7.
            code = fileCode;
        }
        entry.isDownloadSuccess = fileCode == 0;
        result.data.push_back(std::move(entry));
    }
    resultJson = oprow::compactJson(result);
    return code;
}

void TarsicCoreAssist::downLoadFiles(const std::string& json, ResultCallback callback)
{
    if (TarsicCoreCommon::refuseEmptyCallback(callback, "downLoadFiles"))
        return;
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answer) {
            std::string result;
            // The record is handed over with a failure code as well, so the host can see which
            // files did arrive.
            const unsigned short code = getFile(data, result);
            answer(code, result.c_str());
        },
        json, std::move(callback));
}

void TarsicCoreAssist::queryFileByType(const std::string& json, ResultCallback callback)
{
    if (TarsicCoreCommon::refuseEmptyCallback(callback, "queryFileByType"))
        return;
    TarsicCoreCommon::request(
        [](const std::string& data, ResultCallback answer) {
            ns::QueryFileByType request;
            oprow::readRequest(data, request);
            // A type is a name pattern ("*.jpg") or a bare extension ("jpg", ".jpg").
            std::vector<std::string> patterns;
            // Empty types are dropped, as they would turn into the pattern "*.". When no pattern
            // is left, no folder is searched and the answer is an empty list with code 0.
            for (const std::string& type : request.types) {
                if (type.find_first_of("*?[") != std::string::npos)
                    patterns.push_back(type);
                else if (!type.empty())
                    patterns.push_back("*." + (type[0] == '.' ? type.substr(1) : type));
            }
            TarsicCommon common;
            ns::AllFiles all;
            for (const std::string& folder : request.paths) {
                std::vector<std::string> found;
                if (!patterns.empty())
                    common.searchFile(folder, patterns, found);
                // Results keep the order of the requested folders and are not compared with each
                // other, so a file found through two listed folders appears twice.
                all.files.insert(all.files.end(), found.begin(), found.end());
            }
            answer(0, oprow::compactJson(all).c_str());
        },
        json, std::move(callback));
}

void TarsicCoreAssist::rsaEncode(const std::string& json, ResultCallback callback)
{
    if (TarsicCoreCommon::refuseEmptyCallback(callback, "rsaEncode"))
        return;
    TarsicCoreCommon::request(
        [](const std::string& data, ResultCallback answer) {
            // The request is taken as it stands, without parsing, so any text can be encrypted.
            // The key setting is asked for on each call and not kept in the module.
            const std::string cipher = rsa_encrypt(data, rsaPublicKeySetting());
            if (cipher.empty()) {
                answer(ERR_COMMON, "rsa encode failed: no usable public key, or text too long");
                return;
            }
            answer(0, encode_base64(cipher, 0).c_str());
        },
        json, std::move(callback), true);
}

void TarsicCoreAssist::rsaDecode(const std::string& json, ResultCallback callback)
{
    if (TarsicCoreCommon::refuseEmptyCallback(callback, "rsaDecode"))
        return;
    TarsicCoreCommon::request(
        [](const std::string& data, ResultCallback answer) {
            const std::string plain
                = rsa_Decode(decode_base64(data, 0), kRsaBlock, rsaPrivateKeySetting());
            // rsa_Decode reports failure through an empty result, so a missing key and a text that
            // is not a cipher give the same answer.
            if (plain.empty()) {
                answer(ERR_COMMON, "rsa decode failed: no usable private key, or not its cipher");
                return;
            }
            answer(0, plain.c_str());
        },
        json, std::move(callback));
}
