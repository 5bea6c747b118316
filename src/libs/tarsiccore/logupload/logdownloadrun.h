#pragma once

#include "ftp/ftpclient.h"
#include "logupload/logarchive.h"
#include "logupload/logrunsupport.h"
#include "logupload/logsdownloadandupload.h"
#include "records/files/filesrecords.h"
#include "workerthreads/runreports.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

// A download run of the log module: the terminal's listing, then a watcher (progress and the
// terminal's login state), a worker that copies the files one at a time and, for an archive, a
// packer that adds each copied file while the next one is fetched.
struct LogsDownloadAndUpload::DownloadRun : RunReports, logruns::TerminalTurn<DownloadRun> {
    using RunReports::RunReports;

    ns::DownloadTerminalLogData request;
    Ending ending = Ending::Downloaded;
    std::string folder; // filePath + "/" + fileName
    std::string hostIp;
    std::int32_t port = 0;
    std::shared_ptr<FtpClient> ftp = std::make_shared<FtpClient>();
    ns::DownloadFileInfos files;
    std::int64_t total = 0;

    std::atomic<bool> copying {true}; // the watcher runs while it is set
    std::atomic<bool> stop {false}; // the worker copies no further file
    std::atomic<bool> cancelled {false}; // the host cancelled
    // Its first report is inside the host and none of its threads exists yet: a cancel then
    // lets go of the terminal at once, since the run does nothing with it after that report.
    std::atomic<bool> opening {false};
    std::atomic<std::int64_t> doneBytes {0};
    std::atomic<int> stage {0}; // 1 copying, 4 packing

    ns::FtpParam param(const std::string& localPath, const std::string& remotePath) const
    {
        ns::FtpParam p;
        p.hostIp = hostIp;
        p.port = port;
        p.username = "admin";
        p.sn = request.sn;
        p.localPath = localPath;
        p.remotePath = remotePath;
        return p;
    }

    // Packing follows the copy file by file on a thread of its own (downloadTerminalLog).
    std::unique_ptr<LogArchive> archive;
    std::mutex packMutex;
    std::condition_variable packWake;
    std::deque<std::pair<std::string, std::string>> packQueue; // file, entry name
    bool packClosed = false; // no further file comes
    bool packAbort = false; // the packer adds nothing more
    bool packDone = false;
    std::string packError; // the first failure of the packer

    // Stops the copy, the watcher and the packing as soon as possible.
    void halt(bool byHost)
    {
        if (byHost)
            cancelled = true;
        stop = true;
        copying = false;
        ftp->terminatePut();
        wake();
        endPacking(true);
    }

    void toPack(std::string file, std::string entry)
    {
        std::lock_guard<std::mutex> lock(packMutex);
        packQueue.emplace_back(std::move(file), std::move(entry));
        packWake.notify_all();
    }
    void endPacking(bool abort)
    {
        std::lock_guard<std::mutex> lock(packMutex);
        packClosed = true;
        packAbort = packAbort || abort;
        packWake.notify_all();
    }
    // A thread of the run threw: the packing fails, and a packer that threw has ended.
    void failPacking(const std::string& error, bool packerEnded)
    {
        std::lock_guard<std::mutex> lock(packMutex);
        if (packError.empty())
            packError = error;
        packDone = packDone || packerEnded;
        packWake.notify_all();
    }
    // Waits until the packer has ended; its failure, or "" when it had none.
    std::string packerResult()
    {
        std::unique_lock<std::mutex> lock(packMutex);
        packWake.wait(lock, [this] { return packDone; });
        return packError;
    }
    // The packer's loop: adds each copied file, until the copy ends or the run stops.
    void packFiles()
    {
        for (;;) {
            std::pair<std::string, std::string> next;
            {
                std::unique_lock<std::mutex> lock(packMutex);
                packWake.wait(
                    lock, [this] { return packAbort || packClosed || !packQueue.empty(); });
                if (packAbort || (packQueue.empty() && packClosed) || !packError.empty())
                    break;
                next = std::move(packQueue.front());
                packQueue.pop_front();
            }
            std::string error;
            if (!archive->add(next.first, next.second, error)) {
                std::lock_guard<std::mutex> lock(packMutex);
                packError = error;
            }
        }
        std::lock_guard<std::mutex> lock(packMutex);
        packDone = true;
        packWake.notify_all();
    }
};
