#pragma once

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

// Calls a host callback once, from whichever thread gets there first; the stop request's
// answer is owed by the progress thread or, when that has already ended, by the upload thread.
class OnceAnswer {
public:
    explicit OnceAnswer(ResultCallback callback)
        : m_callback(std::move(callback))
    {
    }
    void answer(unsigned short code, const char* text);

private:
    std::mutex m_mutex;
    ResultCallback m_callback;
};

// One update of one terminal and kind, from its start to the hand-over of the install command.
struct UpdateHelper::UploadSession {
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

    std::shared_ptr<IFtpClient> ftp;
    std::thread uploadThread;
    std::thread progressThread;

    std::atomic<bool> active {true}; // holds the terminal's slot of this kind
    std::atomic<bool> uploading {false};
    std::atomic<bool> stopProgress {false};
    std::atomic<int> transportState {RUNNING};
    std::atomic<bool> uploadDone {false}; // the upload thread has nothing left to do

    std::mutex mutex;
    std::condition_variable wake;
    std::shared_ptr<OnceAnswer> stopAnswer; // under mutex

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
    void answerStop()
    {
        std::shared_ptr<OnceAnswer> stop;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = stopAnswer;
        }
        if (stop)
            stop->answer(0, "Success");
    }
};
