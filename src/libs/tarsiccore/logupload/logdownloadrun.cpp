/*
 * Carries one log download from clearing the old record to the host's final answer. Once prepare
 * has listed the terminal's log folders into the run, a watcher thread reports progress and checks
 * the login while a worker thread copies file by file, feeding a packer thread when an archive is
 * wanted. The threads share the DownloadRun and stop each other through its copying, stop and
 * cancelled flags and its packing queue. They reach the module only through the Line, which
 * refuses once the module is gone. Final answers come from endDownload, which frees the terminal
 * before it reports.
 */
#include "logupload/logdownloadrun.h"

#include "filehelper/filehelper.h"
#include "logmask/logtext.h"
#include "ownthreads/faultpoint.h"
#include "ownthreads/finalanswer.h"
#include "tarsiccommon/tarsiccommon.h"

#include <chrono>

using namespace std::chrono_literals;
using namespace logruns;

// Runs on the host's calling thread when the terminal was free, otherwise on the waiting thread.
// Each early return goes through endDownload because the run already holds the terminal: a plain
// return would leave its entry in m_downloads, and later starts would be refused as busy.
void LogsDownloadAndUpload::prepare(const std::shared_ptr<DownloadRun>& run, const Line& line)
{
    const ns::DownloadTerminalLogData& request = run->request;
    auto refuse = [&line, &run](unsigned short code, const std::string& text) {
        endDownload(run, line, code, text);
    };
    // The screen-log record of an earlier run goes first, once the run before it has let go:
    // one that cannot be cleared would be shown as this run's.
    bool cleared = false;
    // cleared also stays false when the module is gone, since the step is then not run;
    // endDownload turns the refusal below into the cancelled answer.
    line.enter([&](LogsDownloadAndUpload& self) -> After {
        cleared = storeLogFields(self.m_dataManager, request.sn,
            {{TarsicFieldName::screenLogFileName, ""}, {TarsicFieldName::screenLogUrl, ""},
                {TarsicFieldName::screenLogTime, "0"}});
        return {};
    });
    if (!cleared) {
        TLOG_ERROR("LogsDownloadAndUpload::downloadTerminalLog the screen-log record was not "
                   "cleared, sn = {}",
            request.sn);
        refuse(ERR_INSERT_DATA_FAIL, textOf(ERR_INSERT_DATA_FAIL));
        return;
    }
    run->folder = request.filePath + "/" + request.fileName;
    // With an empty filePath and the fileName "a", folder would be "/a" at the root of the file
    // system, so an empty path counts as a folder that cannot be created.
    if (request.filePath.empty() || !FileHelper::mkPath(run->folder)) {
        TLOG_ERROR("LogsDownloadAndUpload::downloadTerminalLog cannot create {}", run->folder);
        refuse(ERR_CREATE_LOG_DIR, textOf(ERR_CREATE_LOG_DIR));
        return;
    }
    if (!loginAllows(request.sn)) {
        TLOG_ERROR("LogsDownloadAndUpload transferProgram error Tcard network error");
        refuse(ERR_NOT_LOGINED, textOf(ERR_NOT_LOGINED));
        return;
    }
    TLOG_INFO("LogsDownloadAndUpload::getFileInfo connect FTP");
    // The sign picks the code: a result below 0 becomes ERR_CURL_FAILED_INIT, one above 0 is
    // translated by curlResultCode.
    const int rc = run->ftp->connect(run->param(run->folder, ""));
    if (rc != 0) {
        refuse(rc < 0 ? ERR_CURL_FAILED_INIT : curlResultCode(rc), "ftp connect failed");
        return;
    }

    for (const LogFolder& logFolder : logFolders()) {
        // A folder the terminal does not list holds no logs; a listing that could not be kept
        // would end the run as downloaded without its files.
        ns::FileInfos listing;
        const TarsicError listed
            = run->ftp->listFiles(run->param(run->folder, logFolder.remote), listing);
        // Only these two results end the run; with any other the loop takes the entries the
        // listing holds, possibly none.
        if (listed == ERR_CURL_WRITE_ERROR || listed == ERR_CURL_OUT_OF_MEMORY) {
            refuse(listed, std::string("the listing could not be kept: ") + logFolder.remote);
            return;
        }
        const std::string localPath = run->folder + "/" + logFolder.local;
        for (const ns::FileInfo& file : listing.fileInfos) {
            // The terminal's names become parts of local paths, so "../x" would land outside the
            // run's folder. One such name ends the whole run before any file is fetched.
            if (!isPlainName(file.name)) {
                TLOG_ERROR("LogsDownloadAndUpload::downloadTerminalLog refused name {} in {}",
                    LogText::network(file.name), logFolder.remote);
                refuse(ERR_UNSAFE_FILE_NAME,
                    std::string("unsafe file name in ") + logFolder.remote + ": " + file.name);
                return;
            }
            ns::DownloadFileInfo entry;
            // For a.log in the last folder, path is
            // "/sdcard/quil/tarsic_terminal/logs/updatelog/a.log", while localPath is only the
            // directory, folder + "/logs/updatelog"; copyFiles joins the name to it.
            entry.path = std::string(logFolder.remote) + "/" + file.name;
            entry.fileName = file.name;
            entry.size = file.size;
            entry.localPath = localPath;
            TLOG_DEBUG("LogsDownloadAndUpload::downloadTerminalLog all files info {} {}",
                entry.path, entry.size);
            run->total += file.size;
            run->files.data.push_back(std::move(entry));
        }
        if (!listing.fileInfos.empty())
            FileHelper::mkPath(localPath);
    }
    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog all logs size{}", run->total);

    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog downloadFiles start");
    // A cancel made inside this report lets go of the terminal before it returns (a start
    // inside the report may wait for it); the run then ends here with the cancel's code.
    run->opening = true;
    run->report(0, progressText(0, 0, DownloadStarted), false);
    run->opening = false;
    // opening is cleared before cancelled is read, while cancelFunction sets cancelled before it
    // reads opening. Read the other way round, a cancel falling between the two would free the
    // terminal while this run went on to start its threads.
    if (run->cancelled) {
        // The worker that otherwise closes the connection does not exist yet.
        run->ftp->closeFtp();
        endDownload(run, line, ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED,
            textOf(ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED));
        return;
    }
    bool started = false;
    line.enter([&](LogsDownloadAndUpload& self) -> After {
        // The worker is started only when the watcher was, so no copy begins without its login
        // check. The lambdas hold run and line by value, since prepare returns while the threads
        // go on.
        started = self.m_threads.start("LogsDownloadAndUpload watcher", [run, line] {
            guarded("watcher", run, line, [&] { watch(run, line); });
        }) && self.m_threads.start("LogsDownloadAndUpload worker", [run, line] {
            guarded("worker", run, line, [&] { copyFiles(run, line); });
        });
        return {};
    });
    if (!started) {
        // The watcher may be running although the worker did not start; halt clears copying, which
        // ends its loop.
        run->halt(false);
        refuse(ERR_COMMON, "cannot start the log download");
    }
}

void LogsDownloadAndUpload::guarded(const char* what, const std::shared_ptr<DownloadRun>& run,
    const Line& line, const std::function<void()>& body)
{
    // packFiles sets packDone only at its normal end, so a packer that threw needs failPacking to
    // set it, or a worker waiting in packerResult would never wake. For the other threads packDone
    // is left alone, because a live packer may still be using the archive.
    FinalAnswer::guarded(what, body, [&](const std::string& text) {
        // The run's other threads stop (a packer that threw counts as ended), the terminal is
        // freed and the run answers its failure, unless it had answered already.
        run->failPacking(text, std::string(what) == "packer");
        run->halt(false);
        endDownload(run, line, ERR_COMMON, "the log download failed: " + text);
    });
}

void LogsDownloadAndUpload::watch(const std::shared_ptr<DownloadRun>& run, const Line& line)
{
    std::int64_t last = 0;
    auto nextProgress = std::chrono::steady_clock::now() + 300ms;
    auto nextState = std::chrono::steady_clock::now() + 500ms;
    // The wait is bounded to 100 ms so that both deadlines are looked at in time; progress goes
    // out at most every 300 ms and the login is read at most every 500 ms.
    while (run->waitWhile(run->copying, 100ms)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextProgress) {
            nextProgress = now + 300ms;
            // Finished files count with their listed sizes and the client adds the bytes of the
            // present one: 1000 and 250 give 1250. The two are read separately, so the sum can dip
            // between files; a sum not above last is skipped, and the reported progress only
            // rises.
            const std::int64_t done = run->doneBytes + run->ftp->getDownloadProgress().m_curBytes;
            if (done > last) {
                last = done;
                const std::string text = progressText(done, run->total, DownloadProgress);
                if (run->report(0, text, false))
                    TLOG_DEBUG("LogsDownloadAndUpload::progressCallback{}", text);
            }
        }
        if (now >= nextState) {
            nextState = now + 500ms;
            if (!loginAllows(run->request.sn)) {
                TLOG_ERROR("LogsDownloadAndUpload::downloadFiles error Tcard network error");
                // halt(false) sets stop but not cancelled, which leads copyFiles into the branch
                // that gives no answer of its own.
                run->halt(false);
                endDownload(run, line, ERR_NOT_LOGINED, textOf(ERR_NOT_LOGINED));
                return;
            }
        }
    }
}

void LogsDownloadAndUpload::copyFiles(const std::shared_ptr<DownloadRun>& run, const Line& line)
{
    run->stage = 1;
    const bool packing = run->ending == Ending::Archive;
    if (packing) {
        std::string error;
        // The archive lies beside the folder: "/d/a" gives "/d/a.zip". It is opened before the
        // packer starts, because packFiles adds to it without asking whether it is open.
        run->archive = std::make_unique<LogArchive>(run->folder + ".zip");
        bool started = false;
        if (run->archive->open(error))
            line.enter([&](LogsDownloadAndUpload& self) -> After {
                started = self.m_threads.start("LogsDownloadAndUpload packer",
                    [run, line] { guarded("packer", run, line, [&] { run->packFiles(); }); });
                return {};
            });
        if (!started) {
            // The watcher is already running and has to be released here. error is empty when the
            // archive opened but its thread did not start, hence the fallback text.
            run->copying = false;
            run->wake();
            endDownload(run, line, ERR_COMPRESS_LOG_FAILED,
                error.empty() ? "cannot start the log archive" : error);
            return;
        }
    }
    unsigned short failure = 0;
    std::string failureText;
    for (const ns::DownloadFileInfo& entry : run->files.data) {
        if (run->stop)
            break;
        faultpoint::reach("LogsDownloadAndUpload worker");
        const std::string target = entry.localPath + "/" + entry.fileName;
        TLOG_DEBUG("LogsDownloadAndUpload::downloadTerminalLog all logs path{}", target);
        // failure is read as soon as get returns; the first code other than 0 ends the loop and
        // becomes the run's answer, and the remaining files are not fetched.
        run->ftp->get(run->param(target, entry.path), [&](unsigned short code, const char* text) {
            failure = code;
            failureText = text ? text : "";
        });
        if (failure != 0)
            break;
        run->doneBytes += entry.size;
        // Queued only after the copy succeeded, so the packer does not read a half-written file.
        // With folder "/d/a" (4 characters) and localPath "/d/a/logs/updatelog", substr(5) gives
        // "logs/updatelog", and the entry is "logs/updatelog/a.log".
        if (packing)
            run->toPack(
                target, entry.localPath.substr(run->folder.size() + 1) + "/" + entry.fileName);
    }
    // Cleared before the wake, or the watcher could find it still set and wait again.
    run->copying = false;
    run->wake();
    run->ftp->closeFtp();
    const bool copied = failure == 0 && !run->stop && !run->cancelled;
    if (packing) {
        // After a full copy the packer works off its queue and then ends; with the abort it drops
        // what is left.
        run->endPacking(!copied);
        if (!copied) {
            // The packer may be inside archive->add, so its end is awaited before the archive is
            // destroyed.
            run->packerResult();
            run->archive.reset(); // nothing of it stays
        }
    }

    // Asked before stop because a host's cancel sets both flags, and the stop branch sends no
    // report.
    if (run->cancelled) {
        endDownload(run, line, ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED,
            textOf(ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED));
    } else if (run->stop) {
        // The watcher found the terminal gone and has answered.
        line.enter([&run](LogsDownloadAndUpload& self) -> After {
            self.finishDownload(run);
            return {};
        });
    } else if (failure != 0) {
        endDownload(run, line, failure, failureText);
    } else if (run->ending == Ending::Downloaded) {
        endDownload(run, line, ERR_TERMINAL_LOG_DOWNLOADED,
            progressText(run->total, run->total, DownloadFinished));
        TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog downloadFiles finish{}",
            static_cast<int>(DownloadFinished));
    } else if (run->ending == Ending::PlayLog) {
        // The other log folders were copied too, as prepare lists them whatever the ending; only
        // the answer differs, its text being the local play_log path.
        endDownload(run, line, ERR_TERMINAL_LOG_DOWNLOAD_FINISHED, run->folder + "/play_log");
    } else {
        pack(run, line);
    }
}

void LogsDownloadAndUpload::pack(const std::shared_ptr<DownloadRun>& run, const Line& line)
{
    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog compressLogFiles start");
    run->report(0, progressText(0, 0, ArchiveStarted), false);
    run->stage = 4;
    // A cancel aborts the packer without setting packError, so error can be empty for an
    // incomplete archive. It is then the keep function given to finish, reading cancelled, that
    // stops it from reaching its final name.
    std::string error = run->packerResult();
    std::int64_t size = 0;
    const TarsicError code = error.empty()
        ? run->archive->finish([&run] { return !run->cancelled; }, size, error)
        : ERR_COMPRESS_LOG_FAILED;
    // Destroyed before any answer, so an unfinished side file is already removed when the host
    // hears of the failure.
    run->archive.reset();
    if (code == ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED) {
        TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog cancel compressLogFiles");
        endDownload(run, line, code, textOf(code));
        return;
    }
    if (code != ERR_SUCCESS) {
        endDownload(run, line, code, error);
        return;
    }
    run->report(0, progressText(size, size, ArchiveMade), false);
    // ArchiveMade above is not yet the end: when the name and size cannot be stored, endDownload
    // answers ERR_INSERT_DATA_FAIL instead of this success.
    endDownload(run, line, ERR_TERMINAL_LOG_DOWNLOAD_FINISHED,
        textOf(ERR_TERMINAL_LOG_DOWNLOAD_FINISHED), [&run, size](LogsDownloadAndUpload& self) {
            return storeLogFields(self.m_dataManager, run->request.sn,
                {{TarsicFieldName::screenLogFileName, run->request.fileName},
                    {TarsicFieldName::screenLogFileSize, std::to_string(size)}});
        });
}

// The entry is erased only while it is still this run's. A start waiting behind a cancelled run
// has already replaced it, and erasing that one would let a third start run beside it. This also
// makes a second call for the same run harmless.
void LogsDownloadAndUpload::finishDownload(const std::shared_ptr<DownloadRun>& run)
{
    {
        std::lock_guard<std::mutex> lock(m_runsMutex);
        const auto it = m_downloads.find(run->request.sn);
        if (it != m_downloads.end() && it->second == run)
            m_downloads.erase(it);
    }
    letGo(*run);
}

// keep runs before the terminal is let go. Afterwards the next run could already have cleared the
// record in prepare, and this run's late write would show up as the next one's. A false from keep
// replaces code and text.
void LogsDownloadAndUpload::endDownload(const std::shared_ptr<DownloadRun>& run, const Line& line,
    unsigned short code, const std::string& text,
    const std::function<bool(LogsDownloadAndUpload&)>& keep)
{
    // The terminal is free before the host hears the end, so that it may start the next run.
    bool kept = true;
    const bool reached = line.enter([&](LogsDownloadAndUpload& self) -> After {
        if (keep)
            kept = keep(self);
        self.finishDownload(run);
        return {};
    });
    if (!reached) {
        // The module was destroyed meanwhile: the run ends with its stop.
        letGo(*run);
        run->report(
            ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED, textOf(ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED), true);
        return;
    }
    if (!kept) {
        TLOG_ERROR("LogsDownloadAndUpload::downloadTerminalLog the screen-log record was not "
                   "stored, sn = {}",
            run->request.sn);
        run->report(ERR_INSERT_DATA_FAIL, textOf(ERR_INSERT_DATA_FAIL), true);
        return;
    }
    run->report(code, text, true);
}
