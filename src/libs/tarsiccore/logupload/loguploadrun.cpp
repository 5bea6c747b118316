/*
 * Carries one log upload from the token request to the stored link as a chain of HTTP answers,
 * each step sending the next request from the callback of the one before. A step returns an After:
 * empty while the run goes on, otherwise what the host is to hear once the module is let go. The
 * steps that read a reply look for a cancel first, since a cancel may arrive between two requests.
 * A watcher thread reports progress beside the storage post and shares the run's sending flag with
 * it. Ends made here go through endUpload, which frees the terminal before the final report.
 */
#include "logupload/loguploadrun.h"

#include "feedbackservice/feedbackservice.h"
#include "filehelper/filehelper.h"
#include "http/httpttools.h"
#include "ownthreads/faultpoint.h"
#include "ownthreads/finalanswer.h"
#include "quiltime/quiltime.h"
#include "records/cloud/cloudrecords.h"

#include <chrono>

using namespace std::chrono_literals;
using namespace logruns;

ResultCallback LogsDownloadAndUpload::uploadStep(const std::shared_ptr<UploadRun>& run,
    std::function<After(LogsDownloadAndUpload&, unsigned short, const std::string&)> step)
{
    ResultCallback reached = m_lifeline.callback(std::move(step));
    // The returned callback may run after the module is gone, so it captures this handle and the
    // run, never this.
    const Line line = m_lifeline.handle();
    return [run, reached = std::move(reached), line](unsigned short code, const char* text) {
        FinalAnswer::guarded(
            "LogsDownloadAndUpload upload",
            [&] {
                // Sits inside the guarded body, so a throw from here takes the same failure path
                // as one from the step.
                faultpoint::reach("LogsDownloadAndUpload upload");
                reached(code, text);
            },
            [&](const std::string& failure) {
                // Halting comes first and needs only the run: the post and the watcher are stopped
                // before the terminal is freed for another upload.
                run->halt();
                const std::string answer = "the log upload failed: " + failure;
                line.enter([&](LogsDownloadAndUpload& self) {
                    return self.endUpload(run, ERR_COMMON, answer);
                });
                // With the module gone, endUpload is not reached and this report is the end the
                // host hears. With the module present, the After has already made the final
                // report, and a run answers finally only once.
                run->report(ERR_COMMON, answer, true);
            });
    };
}

void LogsDownloadAndUpload::requestToken(const std::shared_ptr<UploadRun>& run)
{
    const FeedbackService service(appIdKey, appIdDefault, appSecretKey, appSecretDefault);
    // Kept on the run because the authorisation and link headers need it in later callbacks, when
    // this local service no longer exists.
    run->appId = service.appId();
    service.requestToken(*run->http, run->request.sn,
        uploadStep(
            run, [run](LogsDownloadAndUpload& self, unsigned short code, const std::string& reply) {
                if (code != 0) {
                    TLOG_ERROR("LogsDownloadAndUpload token request failed, code = {}", code);
                    return self.endUpload(run, ERR_GET_TOKEN, textOf(ERR_GET_TOKEN));
                }
                return self.requestAuthorisation(run, reply);
            }));
}

// Ends the run in a fixed order: stop the watcher, free the serial number, let the run go, then
// hand back the final report. The report captures its own copies of code and text, and its shared
// pointer keeps the run alive after the map has dropped it.
LogsDownloadAndUpload::After LogsDownloadAndUpload::endUpload(
    const std::shared_ptr<UploadRun>& run, unsigned short code, const std::string& text)
{
    run->sending = false;
    run->wake();
    {
        // The terminal is free before the host hears the end.
        std::lock_guard<std::mutex> lock(m_runsMutex);
        const auto it = m_uploads.find(run->request.sn);
        // The entry is erased only if it is still this run; erasing by serial number alone could
        // drop another run registered for the same terminal.
        if (it != m_uploads.end() && it->second == run)
            m_uploads.erase(it);
    }
    letGo(*run);
    return [run, code, text] { run->report(code, text, true); };
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::endIfCancelled(
    const std::shared_ptr<UploadRun>& run)
{
    if (!run->cancelled)
        return {};
    return endUpload(
        run, ERR_TERMINAL_LOG_UPLOAD_CANCELLED, textOf(ERR_TERMINAL_LOG_UPLOAD_CANCELLED));
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::requestAuthorisation(
    const std::shared_ptr<UploadRun>& run, const std::string& reply)
{
    if (After end = endIfCancelled(run))
        return end;
    if (!FeedbackService::readToken(reply, run->token, logName))
        return endUpload(run, ERR_GET_TOKEN, textOf(ERR_GET_TOKEN));
    nlohmann::json body;
    ns::to_json(body, ns::Type {Settings::text(uploadTypeKey, uploadTypeDefault)});
    FeedbackService::requestAuthorisation(*run->http,
        FeedbackService::tokenHeaders(run->appId, run->token, run->request.sn), body.dump(),
        uploadStep(run,
            [run](LogsDownloadAndUpload& self, unsigned short code, const std::string& answer) {
                if (code != 0) {
                    TLOG_ERROR("LogsDownloadAndUpload authorisation failed, code = {}", code);
                    return self.endUpload(run, ERR_GET_OSSINFO, textOf(ERR_GET_OSSINFO));
                }
                return self.sendArchive(run, answer);
            }));
    // Empty because the host has nothing to hear yet; the callback carries the run on.
    return {};
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::sendArchive(
    const std::shared_ptr<UploadRun>& run, const std::string& reply)
{
    if (After end = endIfCancelled(run))
        return end;
    if (!FeedbackService::readAuthorisation(reply, run->auth, true, logName))
        return endUpload(run, ERR_GET_OSSINFO, textOf(ERR_GET_OSSINFO));
    const std::list<std::string> headers {
        "Accept:application/json", "Content-Type:multipart/form-data", "charsets:utf-8", "Expect:"};
    // Must follow readAuthorisation, because storageKey() takes its folder from auth: dir "logs"
    // and fileName "a.zip" give "logs/a.zip".
    const ns::UploadInfoOSS form
        = httptTools::storageForm(run->auth.data, run->storageKey(), run->request.filePath);
    nlohmann::json formJson;
    ns::to_json(formJson, form);

    // Set before the watcher starts, which would otherwise find it false and return at once. If a
    // cancel lands just before this line, sending is turned back on but cancelled stays set, so
    // the check below still ends the run and endUpload clears sending again.
    run->sending = true;
    if (!m_threads.start("LogsDownloadAndUpload upload watcher", [run] { watchUpload(run); }))
        return endUpload(run, ERR_COMMON, "cannot start the log upload");
    // A cancel that came while the watcher started is seen here; one that comes later stops
    // the run's helper, which sends nothing more.
    if (After end = endIfCancelled(run))
        return end;
    run->http->httpLogsFileUpload(run->auth.data.host, headers, formJson.dump(), form,
        uploadStep(
            run, [run](LogsDownloadAndUpload& self, unsigned short code, const std::string& reply) {
                return self.archiveSent(run, code, reply);
            }));
    return {};
}

void LogsDownloadAndUpload::watchUpload(const std::shared_ptr<UploadRun>& run)
{
    // A post that ends within the first 600 ms shows no progress at all.
    if (!run->waitWhile(run->sending, 600ms))
        return;
    std::int64_t last = 0;
    while (run->waitWhile(run->sending, 300ms)) {
        const ns::Progress progress = run->http->getUploadProgress();
        // Only growth is reported: readings of 0, 4096, 4096 and 9000 bytes give two reports, for
        // 4096 and 9000.
        if (progress.m_curBytes > last) {
            last = progress.m_curBytes;
            // While the total is 0 nothing is reported, but last has already moved, so the next
            // report needs a higher byte count.
            if (progress.m_totalBytes != 0) {
                const std::string text
                    = progressText(progress.m_curBytes, progress.m_totalBytes, UploadProgress);
                if (run->report(0, text, false))
                    TLOG_DEBUG("LogsDownloadAndUpload::logsFileUpload {}", text);
            }
        }
    }
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::archiveSent(
    const std::shared_ptr<UploadRun>& run, unsigned short code, const std::string& text)
{
    run->sending = false;
    run->wake();
    if (code != 0)
        TLOG_ERROR("LogsDownloadAndUpload::logsFileUpload {}", code);
    // Checked before the code, because a post cut short by halt() may come back with an error of
    // its own, and the host should hear the cancel instead.
    if (After end = endIfCancelled(run))
        return end;
    if (code != 0)
        return endUpload(run, code, text);
    const std::int64_t size = FileHelper::getFileSize(run->request.filePath);
    // The file size serves as both current and total, so the finished text shows a complete upload
    // even if the watcher's last reading was lower.
    const std::string sent = progressText(size, size, UploadFinished);
    // The two reports are made with the module let go; a cancel made inside the first one
    // ends the run before the second.
    const Lifeline<LogsDownloadAndUpload>::Handle line = m_lifeline.handle();
    return [run, sent, line] {
        run->report(0, sent, false);
        line.enter([run, sent, line](LogsDownloadAndUpload& self) -> After {
            if (After end = self.endIfCancelled(run))
                return end;
            return [run, sent, line] {
                run->report(0, sent, false);
                // Re-enters the module for the link request, which is not sent if the module went
                // away during the report. A cancel made inside this second report is looked at in
                // linkReceived.
                line.enter([run](LogsDownloadAndUpload& later) { return later.requestLink(run); });
            };
        });
    };
}

// Asks for the link under the same storage key the archive was posted to, since neither auth nor
// request changes after the post.
LogsDownloadAndUpload::After LogsDownloadAndUpload::requestLink(
    const std::shared_ptr<UploadRun>& run)
{
    nlohmann::json body;
    ns::to_json(body, ns::GetOssLinkInfoData {run->storageKey(), linkExpirySeconds});
    const std::list<std::string> headers {
        "sn:" + run->request.sn, "appid:" + run->appId, "token:" + run->token};
    run->http->httpGetOssLinkUrl(FeedbackService::url("/app/getOssLinkInfo"), headers, body.dump(),
        uploadStep(run,
            [run](LogsDownloadAndUpload& self, unsigned short linkCode, const std::string& reply) {
                return self.linkReceived(run, linkCode, reply);
            }));
    return {};
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::linkReceived(
    const std::shared_ptr<UploadRun>& run, unsigned short code, const std::string& text)
{
    // A cancel answered while the link was asked for ends the run: its link is neither stored
    // nor given.
    if (After end = endIfCancelled(run))
        return end;
    // A failed request passes its own code and text to the host, whereas a reply that arrives but
    // is refused below ends with ERR_GET_OSSLINK.
    if (code != 0)
        return endUpload(run, code, text);
    ns::FeedBackResult result;
    // The reply is parsed before its members are tested, and status 0 with empty data still counts
    // as refused.
    if (!FeedbackService::readReply(text, result, logName) || result.status != 0
        || result.data.empty()) {
        TLOG_ERROR("LogsDownloadAndUpload link refused, status = {}", result.status);
        return endUpload(run, ERR_GET_OSSLINK, textOf(ERR_GET_OSSLINK));
    }
    // The link grants access for a day: it goes to the store and the host, never to the log.
    TLOG_INFO("LogsDownloadAndUpload::getOssLinkUrl link received, sn = {}", run->request.sn);
    // A link the store did not take is not given: getScreenLogInfo would not know it.
    if (!storeLogFields(m_dataManager, run->request.sn,
            {{TarsicFieldName::screenLogUrl, result.data},
                {TarsicFieldName::screenLogTime,
                    std::to_string(QuilTime::getCurrentMilliseconds())}})) {
        TLOG_ERROR("LogsDownloadAndUpload the link was not stored, sn = {}", run->request.sn);
        return endUpload(run, ERR_INSERT_DATA_FAIL, textOf(ERR_INSERT_DATA_FAIL));
    }
    nlohmann::json link;
    ns::to_json(link, ns::LogLinkData {result.data, UploadFinished});
    // The terminal stays busy while the host reads the link, and is free before the end.
    const Lifeline<LogsDownloadAndUpload>::Handle line = m_lifeline.handle();
    // The link goes out as a non-final report; the final one comes from endUpload and carries a
    // non-zero code although the upload succeeded. Cancelled is not looked at again here, so a
    // cancel made while the host reads the link leaves the end as finished.
    return [run, linkText = link.dump(), line] {
        run->report(0, linkText, false);
        line.enter([run](LogsDownloadAndUpload& self) {
            return self.endUpload(
                run, ERR_TERMINAL_LOG_UPLOAD_FINISHED, textOf(ERR_TERMINAL_LOG_UPLOAD_FINISHED));
        });
    };
}
