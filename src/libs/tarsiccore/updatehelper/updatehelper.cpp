#include "updatehelper/updatehelper.h"

#include "datamanager/tarsicfieldname.h"
#include "errortext/errortext.h"
#include "filehelper/filehelper.h"
#include "ftp/ftpclient.h"
#include "logmask/logtext.h"
#include "operationtable/terminaloperation.h"
#include "ownthreads/faultpoint.h"
#include "quiltime/quiltime.h"
#include "records/ftp/ftprecords.h"
#include "records/login/loginrecords.h"
#include "records/terminalcontrol/terminalcontrolrecords.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"
#include "updatehelper/remotecleanup.h"
#include "updatehelper/updatehelperanswers.h"
#include "updatehelper/uploadsession.h"
#include "utf8text/utf8text.h"
#include "versioncompute/versioncompute.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <utility>

using namespace std::chrono_literals;
using updateanswers::answer;
using updateanswers::answerCode;

namespace {

constexpr const char* kKaplorProduct = "Kaplor";
constexpr const char* kKaplorCache = "/sdcard/quil/tarsic_terminal/cache/";
constexpr const char* kVerifyingFirmware = "1.4.0";
constexpr const char* kDescriptionEntry = "package_description.json";
constexpr unsigned char kActionVerify = 19;
constexpr unsigned char kActionInstall = 8;
constexpr int kPollsPerReport = 20;
constexpr int kUnchangedPollsBeforeCheck = 60;

// The six regions of the cloud's management service, each host a setting.
const std::pair<const char*, const char*> kRegionHosts[] = {
    {"cn", "updateHostCn"},
    {"us", "updateHostUs"},
    {"au", "updateHostAu"},
    {"eu", "updateHostEu"},
    {"jp", "updateHostJp"},
    {"in", "updateHostIn"},
};

std::string progressText(ns::UpdatePackageStatus status, std::int64_t sent, std::int64_t total)
{
    ns::UpdatePackageUploadProgress progress;
    progress.status = status;
    progress.bytesSent = sent;
    progress.bytesTotal = total;
    return oprow::compactJson(progress);
}

} // namespace

UpdateHelper::UpdateHelper(ITarsicRequester& requester, IDataManager& dataManager,
    IFtpClient& ftpClient, IHttpHelper& httpHelper)
    : IModule(requester, dataManager)
    , m_ftpWrapper(ftpClient)
    , m_httpHelper(httpHelper)
{
    for (const auto& [region, key] : kRegionHosts) {
        const std::string fallback = std::string("update-") + region + ".tarsic.invalid";
        m_hostRegions[Settings::text(key, fallback)] = region;
    }
}

UpdateHelper::~UpdateHelper()
{
    // Every run is stopped; each ends with its stop's answer on its own thread, which is joined,
    // or let go when this runs on one of the module's threads.
    m_threads.end([this] {
        std::vector<std::shared_ptr<UploadSession>> sessions;
        std::vector<std::shared_ptr<Download>> downloads;
        {
            std::lock_guard<std::mutex> lock(m_sessionsMutex);
            for (auto& entry : m_sessions)
                sessions.push_back(entry.second);
            m_sessions.clear();
        }
        {
            std::lock_guard<std::mutex> lock(m_downloadMutex);
            downloads.swap(m_downloads);
        }
        for (const auto& session : sessions)
            session->stop();
        stopDownloads(downloads);
    });
}

void UpdateHelper::updateApp(const std::string& json, ResultCallback callback)
{
    startUpdate(json, std::move(callback), FTP_FILE_APP);
}

void UpdateHelper::updateOS(const std::string& json, ResultCallback callback)
{
    startUpdate(json, std::move(callback), FTP_FILE_SYSTEM);
}

void UpdateHelper::startUploadApk(const std::string& json, ResultCallback callback)
{
    update3rdApp(json, std::move(callback));
}

// Takes the terminal's slot of the kind; refuses with ERR_UPDATE_RUNNING while an update of that
// kind runs for the terminal (not with the progress code, which keeps a blocking caller
// waiting); the refusal is answered once the lock is let go, so that the host may call the
// module from it.
std::shared_ptr<UpdateHelper::UploadSession> UpdateHelper::claimSlot(
    const std::string& sn, FtpFileTag kind, ResultCallback& callback)
{
    std::shared_ptr<UploadSession> session;
    // Made before the lock; a stop reaches the run from its claim on, through its client too.
    std::shared_ptr<IFtpClient> ftp = std::make_shared<FtpClient>();
    {
        std::lock_guard<std::mutex> lock(m_sessionsMutex);
        const SessionKey key {sn, kind};
        const auto found = m_sessions.find(key);
        if (found == m_sessions.end() || !found->second->active) {
            session = std::make_shared<UploadSession>();
            session->sn = sn;
            session->kind = kind;
            session->callback = std::move(callback);
            session->line = m_threads.line();
            session->ftp = std::move(ftp);
            session->stops.open();
            const auto description = m_descriptions.find(key);
            if (description != m_descriptions.end())
                session->description = description->second;
            m_sessions[key] = session;
        }
    }
    if (!session) {
        TLOG_WARN(
            "UpdateHelper: an update of kind {} already runs for {}", static_cast<int>(kind), sn);
        answerCode(callback, ERR_UPDATE_RUNNING);
    }
    return session;
}

void UpdateHelper::startUpdate(const std::string& json, ResultCallback callback, FtpFileTag kind)
{
    if (!callback) {
        TLOG_ERROR("UpdateHelper: {}", descriptionWithError(ERR_CALLBACK_IS_NULL));
        return;
    }
    // Bad requests, stored firmware texts and package descriptions are answered as the request
    // guard answers them (16 for JSON errors), and nothing is sent.
    TarsicCoreCommon::request(
        [this, kind](const std::string& data, ResultCallback answerTo) {
            ns::TarsicUpdateInfo request;
            oprow::readRequest(data, request);
            const bool direct = takesDirectRoad(
                m_dataManager.getStringFromSN(request.sn, TarsicFieldName::firmwareInfo));
            ns::VerifyInfo description;
            if (!direct) {
                const PackageContents::Entry read
                    = m_contents.entry(request.filePath, kDescriptionEntry);
                if (read.error != PackageContents::READ_OK) {
                    answerCode(answerTo, updateanswers::codeOfReadError(read.error));
                    return;
                }
                oprow::readRequest(read.text, description);
            }
            std::shared_ptr<UploadSession> session = claimSlot(request.sn, kind, answerTo);
            if (!session)
                return;
            session->requestText = data;
            session->localPath = request.filePath;
            if (!direct) {
                session->description = description;
                {
                    std::lock_guard<std::mutex> lock(m_sessionsMutex);
                    m_descriptions[{request.sn, kind}] = description;
                }
                ns::UpdateVerifyData verify;
                verify.sn = request.sn;
                verify.verifyInfo = description;
                session->verifyText = oprow::compactJson(verify);
            }
            startRun(session);
        },
        json, std::move(callback));
}

void UpdateHelper::update3rdApp(const std::string& json, ResultCallback callback)
{
    if (!callback) {
        TLOG_ERROR("UpdateHelper: {}", descriptionWithError(ERR_CALLBACK_IS_NULL));
        return;
    }
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answerTo) {
            ns::InstalllAppInfo request;
            oprow::readRequest(data, request);
            std::shared_ptr<UploadSession> session = claimSlot(request.sn, FTP_FILE_APP, answerTo);
            if (!session)
                return;
            session->extraApp = true;
            session->requestText = data;
            session->localPath = request.apkFile;
            startRun(session);
        },
        json, std::move(callback));
}

ns::FtpParam UpdateHelper::ftpParam(UploadSession& session) const
{
    auto stored = m_dataManager.terminalFields(session.sn,
        {TarsicFieldName::productName, TarsicFieldName::ip, TarsicFieldName::ftpPort,
            TarsicFieldName::syssetFtpPort});
    session.playerProduct = stored[TarsicFieldName::productName] == kKaplorProduct;
    const bool kaplor = !session.extraApp && session.playerProduct;
    const std::string fileName = FileHelper::getFileNameFromPath(session.localPath);
    ns::FtpParam parameters;
    parameters.hostIp = stored[TarsicFieldName::ip];
    parameters.port = static_cast<std::int32_t>(IDataManager::integerOf(
        stored[kaplor ? TarsicFieldName::ftpPort : TarsicFieldName::syssetFtpPort]));
    parameters.username = kaplor ? "admin" : "supervisor";
    parameters.sn = session.sn;
    parameters.localPath = session.localPath;
    parameters.remotePath = (kaplor ? std::string(kKaplorCache) : std::string("/")) + fileName;
    parameters.fileInfo.fileName = fileName;
    parameters.fileInfo.tag = session.kind;
    return parameters;
}

// An app and a system update of one terminal may run at once: each run has an FTP client of its
// own, so that neither's close, stop or progress reaches the other. A run whose thread cannot be
// made lets go of its slot and answers the stops that reached it, then its failure.
void UpdateHelper::startRun(const std::shared_ptr<UploadSession>& session)
{
    if (m_threads.start("tsc-upd-upload", [this, session] { runUpdate(this, session); }))
        return;
    if (m_threads.gone())
        endStopped(*session);
    else
        endRun(*session, ERR_COMMON, descriptionWithError(ERR_COMMON));
}

// The run's thread. What it needs of the module it reaches through the run's line; once the
// module is gone (also destroyed from inside one of this run's answers) the run ends as a stop
// ends it.
void UpdateHelper::runUpdate(UpdateHelper* self, const std::shared_ptr<UploadSession>& session)
{
    bool goOn = true;
    bool threw = false;
    std::string failure;
    try {
        if (!session->verifyText.empty()) {
            faultpoint::reach("UpdateHelper verification");
            goOn = verified(self, *session);
        }
    } catch (const std::exception& e) {
        failure = Utf8Text::wellFormed(e.what());
        threw = true;
    } catch (...) {
        failure = "unknown exception";
        threw = true;
    }
    if (!threw) {
        if (goOn)
            runUpload(self, session);
        return;
    }
    // A throw of any kind ends the run with its failure, unless it had ended already.
    if (session->active) {
        TLOG_ERROR("UpdateHelper verification of {} failed: {}", session->sn,
            LogText::parseError(failure));
        endRun(*session, ERR_COMMON, failure);
    }
}

// The verification: sent unless a stop came first, and awaited until the terminal's reply or a
// stop. A stop (or the module's end) ends the update before anything of the package is sent.
bool UpdateHelper::verified(UpdateHelper* self, UploadSession& s)
{
    if (!s.stopped())
        s.line.enter([self, &s] {
            self->updateVerify(s.verifyText, s.replyInto(&UploadSession::verifyReply));
            return ModuleLine::After();
        });
    const bool replied = s.awaitReply(s.verifyReply, true);
    if (!replied || s.stopped() || s.line.gone()) {
        endStopped(s);
        return false;
    }
    unsigned short code = 0;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        code = s.verifyReply.code;
        text = s.verifyReply.text;
    }
    if (code != 0) {
        endRun(s, code, text);
        return false;
    }
    return true;
}

void UpdateHelper::runUpload(UpdateHelper* self, const std::shared_ptr<UploadSession>& session)
{
    UploadSession& s = *session;
    try {
        ns::FtpParam parameters;
        const bool here = s.line.enter([&] {
            parameters = self->ftpParam(s);
            s.progressStarted
                = self->m_threads.start("tsc-upd-ulprog", [session] { runProgress(session); });
            return ModuleLine::After();
        });
        if (!here) {
            endStopped(s);
            return;
        }
        s.parameters = parameters;
        // A log-in that failed (a terminal whose data connections time out among them) ends
        // the upload with its code, instead of a put that would wait as long again.
        const int connected = s.ftp->connect(parameters);
        unsigned short code = ERR_COMMON;
        std::string text;
        if (connected != 0) {
            code = connected < 0 ? ERR_CURL_FAILED_INIT : curlResultCode(connected);
            text = descriptionWithError(code);
        } else if (s.transportState != UploadSession::RUNNING || !s.progressStarted) {
            // A stop before the put: the log-in started a new run of the client, which a stop
            // made before it no longer reaches; the put is not made and nothing is sent.
            code = ERR_CURL_ABORTED_BY_CALLBACK;
            text = descriptionWithError(code);
        } else {
            s.ftp->put(parameters, [&code, &text](unsigned short c, const char* t) {
                code = c;
                text = t ? t : "";
            });
            // Only a package the terminal began to write may be removed after a failure.
            s.transferStarted = s.ftp->lastPutBeganWriting();
        }
        s.ftp->closeFtp();
        uploadEnded(self, s, code, text);
    } catch (const nlohmann::json::exception& e) {
        finishUpload(s, ERR_JSON_EXCEPTION, Utf8Text::wellFormed(e.what()).c_str());
    } catch (const std::exception& e) {
        finishUpload(s, ERR_COMMON, Utf8Text::wellFormed(e.what()).c_str());
    } catch (...) {
        finishUpload(s, ERR_COMMON, "unknown exception");
    }
}

bool UpdateHelper::loggedInOnBothChannels(const std::string& sn)
{
    const TarsicCoreCommon::TerminalStates states = TarsicCoreCommon::copyTerminalStates();
    const auto found = states.find(sn);
    if (found == states.end())
        return false;
    auto stateOf = [&found](EnTerminalTcpMode mode) {
        const auto state = found->second.find(mode);
        return state == found->second.end() ? NotConnected : state->second;
    };
    return stateOf(TCP_MODE_COMMAND) == LoginedBySelf && stateOf(TCP_MODE_SYSSET) == LoginedBySelf;
}

void UpdateHelper::runProgress(const std::shared_ptr<UploadSession>& session)
{
    UploadSession& s = *session;
    // However the thread leaves, the upload thread learns that no report of it follows.
    struct Ends {
        UploadSession& s;
        ~Ends() { s.progressEnds(); }
    } ends {s};
    try {
        // An upload that ends within the first wait (a missing file fails at once) wakes the
        // thread early; the size report is owed all the same, and the upload's end, which waits
        // for this thread's last report before it answers, comes after it.
        const bool stopped = s.waitForStop(500ms);
        const std::int64_t total = FileHelper::getFileSize(s.localPath);
        if (total == 0) {
            answerCode(s.callback, ERR_UPDATEPACKAGE_TRANSPORT);
            return;
        }
        if (!stopped) {
            answer(s.callback, ERR_UPDATEPACKAGE_UPLOADING,
                progressText(ns::UPDATE_PACKAGE_TRANSFER_STARTED, 0, total).c_str());
            int polls = 0;
            int unchanged = 0;
            std::int64_t lastSeen = 0;
            while (true) {
                const std::int64_t sent = s.ftp->getUploadProgress().m_curBytes;
                if (sent == total)
                    return; // the end of the upload reports the rest
                if (s.stopProgress)
                    break;
                if (lastSeen != 0) {
                    if (lastSeen > sent) {
                        lastSeen = sent;
                        continue;
                    }
                    if (lastSeen == sent && unchanged++ > kUnchangedPollsBeforeCheck
                        && !loggedInOnBothChannels(s.sn)) {
                        // The judgement is final: a stop that came first keeps its answer, and
                        // otherwise the upload ends as lost however the transfer itself ends.
                        int running = UploadSession::RUNNING;
                        if (!s.transportState.compare_exchange_strong(
                                running, UploadSession::CONNECTION_LOST))
                            break;
                        TLOG_ERROR(
                            "UpdateHelper: upload to {} stalled and the terminal is gone", s.sn);
                        s.ftp->terminatePut();
                        return;
                    }
                }
                if (sent != lastSeen) {
                    lastSeen = sent;
                    unchanged = 0;
                }
                if (polls++ % kPollsPerReport == 0)
                    answer(s.callback, ERR_UPDATEPACKAGE_UPLOADING,
                        progressText(ns::UPDATE_PACKAGE_UPLOADING, sent, total).c_str());
                if (s.waitForStop(100ms))
                    break;
            }
        }
        // A stop is answered by the upload's end, once the run has let go of its slot.
    } catch (const std::exception& e) {
        TLOG_ERROR("UpdateHelper progress of {} failed: {}", s.sn, LogText::parseError(e.what()));
    } catch (...) {
        TLOG_ERROR("UpdateHelper progress of {} failed", s.sn);
    }
}

// Ends the progress thread's reports: once this returns, no progress report follows. It waits
// through the run's own state, never by a join: the progress thread may be the one destroying
// the module from inside a report.
void UpdateHelper::endProgress(UploadSession& session)
{
    session.requestStop();
    if (!session.progressStarted)
        return;
    std::unique_lock<std::mutex> lock(session.mutex);
    session.wake.wait(lock, [&session] { return session.progressEnded; });
}
void UpdateHelper::uploadEnded(UpdateHelper* self, UploadSession& session, unsigned short code,
    const std::string& incomingText)
{
    std::string text = incomingText;
    // Once the progress thread has judged the terminal gone, the upload ends as its abort ends
    // it, also when the transfer got through or failed otherwise in the meantime: the install
    // command would find the terminal gone, and the host hears the one answer the loss gives.
    if (session.transportState == UploadSession::CONNECTION_LOST
        && code != ERR_CURL_ABORTED_BY_CALLBACK) {
        TLOG_WARN("UpdateHelper: upload to {} ended with {} after the terminal was judged gone",
            session.sn, code);
        code = ERR_CURL_ABORTED_BY_CALLBACK;
        text = descriptionWithError(ERR_CURL_ABORTED_BY_CALLBACK);
    }
    if (code == 0) {
        install(self, session, text);
        return;
    }
    // An extra app's failure, a stop included, reaches the host with the FTP client's own code.
    if (session.extraApp) {
        finishUpload(session, code, text);
        return;
    }
    if (code == ERR_CURL_ABORTED_BY_CALLBACK) {
        const int state = session.transportState;
        if (state == UploadSession::STOPPED) {
            finishUpload(session, 0, "stop update");
            return;
        }
        if (state == UploadSession::CONNECTION_LOST) {
            finishUpload(session, ERR_FTP_SEND_ERROR, descriptionWithError(ERR_FTP_SEND_ERROR));
            return;
        }
    } else if (code == ERR_CURL_SEND_ERROR) {
        finishUpload(session, ERR_FTP_SEND_ERROR, descriptionWithError(ERR_FTP_SEND_ERROR));
        return;
    }
    finishUpload(session, code, text);
}

// Every way an upload ends but success: the progress reports end, the half file goes, then the
// run ends. The removal waits as long as the FTP bounds let it, but a stop that comes meanwhile
// or the module's end (its destructor waits for this thread) leaves it. Touches nothing of the
// module.
void UpdateHelper::finishUpload(
    UploadSession& session, unsigned short code, const std::string& text)
{
    endProgress(session);
    if (session.transferStarted) {
        const unsigned before = session.stopsCome;
        remotecleanup::removeRemoteFile(session.parameters,
            TarsicCommon().getFtpPassword(session.sn),
            [&session, before] { return session.line.gone() || session.stopsCome != before; });
    }
    endRun(session, code, text);
}

// The end of every run: the slot is free again, then the stops that reached the run hear
// (0, "Success") and the host hears the outcome once. Nothing of the module is touched: the host
// may destroy it from the first answer.
void UpdateHelper::endRun(UploadSession& session, unsigned short code, const std::string& text)
{
    session.releaseSlot();
    session.stops.closeAndAnswer();
    answer(session.callback, code, text.c_str());
}

// The final answer of a run that a stop or the module's end ended before its upload began.
void UpdateHelper::endStopped(UploadSession& session)
{
    if (session.extraApp)
        endRun(session, ERR_CURL_ABORTED_BY_CALLBACK,
            descriptionWithError(ERR_CURL_ABORTED_BY_CALLBACK));
    else
        endRun(session, 0, "stop update");
}

std::string UpdateHelper::updateDataText(const ns::VerifyInfo& description,
    const ns::FtpParam& parameters, const std::string& packageType, bool playerProduct)
{
    ns::TarsicUpdateTask task;
    task.packageType = packageType;
    task.version = description.version;
    task.executionType = "IMMEDIATELY";
    task.size = FileHelper::getFileSize(parameters.localPath);
    task.md5 = m_contents.digest(parameters.localPath);
    task.updateType = "UPDATE";
    task.startupAfterInstalled = true;
    task.startupAfterBoot = true;
    task.source = (playerProduct ? std::string(kKaplorCache) : std::string("/cache/"))
        + parameters.fileInfo.fileName;
    task.checkFeasibility = true;
    ns::TarsicUpdateData update;
    update.type = "UPDATE";
    update.isLocal = false;
    update.source = TarsicCoreCommon::getSource();
    update.tasks.push_back(std::move(task));
    return oprow::compactJson(update);
}

// After a finished upload: the final progress, the hand-over report and the install command,
// whose reply ends the update and frees its slot. Until then a second update of the package
// is refused, so that nothing overwrites or removes the file the terminal installs from.
// The command is made before the first answer: the host may destroy the module from there, and
// then nothing more is sent. A stop that comes from here on cannot hold the terminal: it is
// answered with the install's reply.
void UpdateHelper::install(
    UpdateHelper* self, UploadSession& session, const std::string& parameterText)
{
    ns::FtpParam parameters;
    oprow::readRequest(parameterText, parameters);
    endProgress(session);
    // The package stands whole on the terminal: nothing removes it any more.
    session.transferStarted = false;
    std::string data;
    EnTerminalTcpMode channel = TCP_MODE_SYSSET;
    const bool here = session.line.enter([&] {
        data = self->updateDataText(session.description, parameters,
            session.extraApp ? "APP" : "TUPAK", session.playerProduct);
        channel = !session.extraApp && session.playerProduct ? TCP_MODE_COMMAND : TCP_MODE_SYSSET;
        return ModuleLine::After();
    });
    if (!here) {
        endStopped(session);
        return;
    }
    const std::int64_t size = FileHelper::getFileSize(session.localPath);
    answer(session.callback, ERR_UPDATEPACKAGE_UPLOADING,
        progressText(ns::UPDATE_PACKAGE_UPLOADED, size, size).c_str());
    ns::UpdateStatus status;
    status.status = ns::UPDATE_PACKAGE_TRANSFER_STARTED;
    status.version = session.description.version;
    status.packageType = session.kind == FTP_FILE_APP ? "APP" : "OS";
    status.packageName = parameters.fileInfo.fileName;
    status.time = QuilTime::getCurrentSystemTime();
    answer(session.callback, ERR_UPDATEPACKAGE_UPLOAD_FINISHED, oprow::compactJson(status).c_str());
    // The host may have destroyed the module inside an answer above: then nothing is sent.
    const std::string sn = session.sn;
    const bool sent = session.line.enter([&] {
        TarsicCoreCommon::request(
            [self, &data, &sn, channel](const std::string&, ResultCallback reply) {
                TarsicRequestData record(WHAT_UPDATE, kActionInstall, sn, data);
                record.tcpMode = channel;
                self->m_requester.request(record, std::move(reply));
            },
            session.requestText, session.replyInto(&UploadSession::installReply));
        return ModuleLine::After();
    });
    if (!sent || !session.awaitReply(session.installReply, false)) {
        endStopped(session);
        return;
    }
    unsigned short code = 0;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(session.mutex);
        code = session.installReply.code;
        text = session.installReply.text;
    }
    endRun(session, code, text);
}

// Terminals whose firmware predates package verification ("QX" products, versions before
// 1.4.0) take the package without it. No stored firmware counts as new.
bool UpdateHelper::takesDirectRoad(const std::string& stored)
{
    if (stored.empty())
        return false;
    ns::Version4CS firmware;
    oprow::readRequest(stored, firmware);
    return firmware.productName.find("QX") != std::string::npos
        || VersionCompute::versionCompare(firmware.mainVersion, kVerifyingFirmware) < 0;
}

void UpdateHelper::updateVerify(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answerTo) {
            ns::UpdateVerifyData request;
            oprow::readRequest(data, request);
            // The product and the firmware of one version of the row.
            auto stored = m_dataManager.terminalFields(
                request.sn, {TarsicFieldName::productName, TarsicFieldName::firmwareInfo});
            const bool kaplor = stored[TarsicFieldName::productName] == kKaplorProduct;
            std::string verifyText;
            if (kaplor) {
                ns::KaplorUpdateVerifyData kaplorRequest;
                oprow::readRequest(data, kaplorRequest);
                verifyText = oprow::compactJson(kaplorRequest.verifyInfo);
            } else {
                verifyText = oprow::compactJson(request.verifyInfo);
            }
            const TarsicCoreCommon::TerminalStates states = TarsicCoreCommon::copyTerminalStates();
            const auto found = states.find(request.sn);
            if (found != states.end()) {
                auto stateOf = [&found](EnTerminalTcpMode mode) {
                    const auto state = found->second.find(mode);
                    return state == found->second.end() ? NotConnected : state->second;
                };
                if (stateOf(TCP_MODE_COMMAND) != LoginedBySelf
                    || (!kaplor && stateOf(TCP_MODE_SYSSET) != LoginedBySelf)) {
                    answerCode(answerTo, ERR_NOT_LOGINED);
                    return;
                }
            }
            if (takesDirectRoad(stored[TarsicFieldName::firmwareInfo])) {
                answerCode(answerTo, ERR_CURRENT_VERSION_ROLLBACK_UNSUPPORTED);
                return;
            }
            TarsicRequestData record(WHAT_UPDATE, kActionVerify, request.sn, verifyText);
            m_requester.request(record, std::move(answerTo));
        },
        json, std::move(callback));
}

void UpdateHelper::stopCurrentUpdateTask(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answerTo) {
            // The request is not required; a text naming a terminal narrows the stop to it.
            std::string sn;
            const nlohmann::json request = nlohmann::json::parse(data, nullptr, false);
            if (request.is_object() && request.contains("sn") && request["sn"].is_string())
                sn = request["sn"].get<std::string>();
            std::vector<std::shared_ptr<UploadSession>> sessions;
            {
                std::lock_guard<std::mutex> lock(m_sessionsMutex);
                for (const auto& [key, session] : m_sessions) {
                    if (sn.empty() || key.first == sn)
                        sessions.push_back(session);
                }
            }
            // Each update the stop reaches, in whichever phase, answers its part once it has let
            // go of its slot; the host hears (0, "Success") when the last has, or at once when
            // none runs. The call itself waits for none of them. The stop lets go of its own part
            // before it wakes the runs: otherwise a run that ends at once would give its final
            // answer first, and the stop's answer would follow it from here.
            auto stop = std::make_shared<OnceAnswer>(std::move(answerTo));
            std::vector<std::shared_ptr<UploadSession>> reached;
            for (const auto& session : sessions) {
                if (session->stops.attach(stop))
                    reached.push_back(session);
            }
            stop->answer(0, "Success");
            for (const auto& session : reached)
                session->stop();
        },
        json, std::move(callback));
}
