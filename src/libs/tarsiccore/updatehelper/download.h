#pragma once

#include "sidefile/sidefile.h"
#include "updatehelper/updatehelper.h"
#include "updatehelper/uploadsession.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

// One download of an online package into a side file of its own and, once its digest matches,
// to its address.
struct UpdateHelper::Download {
    std::string url;
    std::string address;
    std::string md5;
    // Made by the download thread beside the address; no other download writes into it.
    std::unique_ptr<SideFile> temporary;
    ResultCallback callback;
    // The download's own HTTP helper: a stop and the progress reach this download only.
    std::shared_ptr<IHttpHelper> http;
    ModuleLine::Handle line; // the module's: gone once it is being destroyed

    std::atomic<bool> finished {false}; // the progress thread is to end
    std::atomic<bool> done {false}; // the download thread has ended
    std::atomic<bool> answered {false}; // the final answer was given

    std::mutex mutex;
    std::condition_variable wake;
    bool progressStarted = false; // the download thread's own
    bool progressEnded = false; // under mutex: the progress thread made its last report
    StopAnswers stops;

    bool waitForEnd(std::chrono::milliseconds time)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return wake.wait_for(lock, time, [this] { return finished.load(); });
    }
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        wake.notify_all();
    }
    // The progress thread's last act: no report of it follows.
    void progressEnds()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            progressEnded = true;
        }
        wake.notify_all();
    }
    // Ends the progress reports: once this returns, none follows. It waits through the
    // download's own state, never by a join: the progress thread may be the one destroying the
    // module from inside a report.
    void endProgress()
    {
        finish();
        if (!progressStarted)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return progressEnded; });
    }
};
