#pragma once

#include "http/ihttphelper.h"
#include "logupload/logrunsupport.h"
#include "logupload/logsdownloadandupload.h"
#include "records/ossusage/ossusagerecords.h"
#include "records/terminalservice/terminalservicerecords.h"
#include "workerthreads/runreports.h"

#include <atomic>
#include <memory>
#include <string>

// An upload run of the log module: the token, the storage authorisation, the storage post with
// its watcher and the link, each step on the answer of the one before.
struct LogsDownloadAndUpload::UploadRun : RunReports, logruns::TerminalTurn<UploadRun> {
    using RunReports::RunReports;

    ns::UploadTerminalLogData request;
    std::string appId;
    std::string token;
    ns::GetOssUploadAuthInfoResponse auth;
    // The run's own HTTP helper: a cancel and the progress reach this upload only.
    std::shared_ptr<IHttpHelper> http;
    std::atomic<bool> sending {false}; // the storage form is being posted
    std::atomic<bool> cancelled {false};

    std::string storageKey() const { return auth.data.dir + "/" + request.fileName; }

    // Stops the storage post, running or still to come, and the watcher.
    void halt()
    {
        cancelled = true;
        sending = false;
        wake();
        if (http)
            http->terminateHttp();
    }
};
