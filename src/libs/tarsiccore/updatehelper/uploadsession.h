#pragma once

#include "updatehelper/sharedthreadhandle.h"
#include "updatehelper/stopanswers.h"
#include "updatehelper/updatehelper.h"

#include "ftp/iftpclient.h"
#include "records/terminalcontrol/terminalcontrolrecords.h"
#include "records/updatepackage/updatepackagerecords.h"
#include "requester/itarsicrequester.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Open until the module's destructor closes it. Whatever comes from outside the module's own
// threads (a terminal's reply) starts a thread only under its lock and only while it is open, so
// that the destructor sees every thread it has to join.
struct UpdateHelper::Gate {
    std::mutex mutex;
    bool open = true;
};

// One update of one terminal and kind, from its start to the terminal's reply to the install
// command; it holds the terminal's slot of its kind until that final answer.
struct UpdateHelper::UploadSession : std::enable_shared_from_this<UpdateHelper::UploadSession> {
    // What the upload's transfer state says when the upload thread sees 2062.
    enum TransportState { RUNNING = 0, STOPPED = 1, CONNECTION_LOST = 2 };

    std::string sn;
    FtpFileTag kind = FTP_FILE_APP;
    bool extraApp = false;
    std::string requestText;
    std::string localPath;
    ns::VerifyInfo description; // read on the verify road, else the last verified one
    ResultCallback callback; // the host's
    ns::FtpParam parameters; // of the transfer, once it started
    bool transferStarted = false; // the put began writing the package on the terminal

    // The run's own FTP client: a stop, a close and the progress of this run reach it alone.
    std::shared_ptr<IFtpClient> ftp;
    std::thread uploadThread; // set under the gate's lock

    std::atomic<bool> active {true}; // holds the terminal's slot of this kind
    std::atomic<bool> stopProgress {false};
    std::atomic<int> transportState {RUNNING};
    std::atomic<bool> uploadDone {false}; // no thread of this run has anything left to do

    std::mutex mutex;
    std::condition_variable wake;
    SharedThreadHandle progressThread; // started by the upload thread
    StopAnswers stops;

    // Waits up to the time; true when the progress thread is to stop.
    bool waitForStop(std::chrono::milliseconds time)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return wake.wait_for(lock, time, [this] { return stopProgress.load(); });
    }
    void requestStop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopProgress = true;
        }
        wake.notify_all();
    }
    void releaseSlot() { active = false; }
};
