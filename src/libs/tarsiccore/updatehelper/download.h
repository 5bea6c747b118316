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
#include <thread>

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

    std::thread downloadThread; // set under the module's download lock
    std::atomic<bool> finished {false}; // the progress thread is to end
    std::atomic<bool> done {false}; // the download thread has nothing left to do

    std::mutex mutex;
    std::condition_variable wake;
    SharedThreadHandle progressThread; // started by the download thread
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
};
