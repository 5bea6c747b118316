#pragma once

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
#include <vector>

// One update of one terminal and kind, from its claim to its final answer; it holds the
// terminal's slot of its kind until then. Its run thread goes through the phases in order
// (verification, upload, install command) and a stop reaches it in each: before the upload has
// begun the run ends without sending anything, during the upload the put ends, and once the
// install command is sent the run waits for the terminal's reply all the same.
struct UpdateHelper::UploadSession : std::enable_shared_from_this<UpdateHelper::UploadSession> {
    // What the upload's transfer state says when the upload thread sees 2062.
    enum TransportState { RUNNING = 0, STOPPED = 1, CONNECTION_LOST = 2 };

    // A reply of the terminal the run waits for, filled under mutex (a later one is dropped).
    struct Reply {
        bool done = false;
        unsigned short code = 0;
        std::string text;
    };

    std::string sn;
    FtpFileTag kind = FTP_FILE_APP;
    bool extraApp = false;
    std::string requestText;
    std::string localPath;
    std::string verifyText; // the verification's request; empty on the direct road
    ns::VerifyInfo description; // read on the verify road, else the last verified one
    ResultCallback callback; // the host's
    ns::FtpParam parameters; // of the transfer, once it started
    // The stored product was the player's, read with the transfer's address: where the package
    // goes, the install's source and channel all follow this one version of the row.
    bool playerProduct = false;
    bool transferStarted = false; // the put began writing the package on the terminal
    ModuleLine::Handle line; // the module's: gone once it is being destroyed

    // The run's own FTP client, made with the session: a stop, a close and the progress of
    // this run reach it alone.
    std::shared_ptr<IFtpClient> ftp;

    std::atomic<bool> active {true}; // holds the terminal's slot of this kind
    std::atomic<bool> stopProgress {false};
    std::atomic<int> transportState {RUNNING};
    std::atomic<unsigned> stopsCome {0}; // stops of the host or of the module's end

    std::mutex mutex;
    std::condition_variable wake;
    Reply verifyReply; // under mutex
    Reply installReply; // under mutex
    bool progressStarted = false; // the upload thread's own
    bool progressEnded = false; // under mutex: the progress thread made its last report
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
    // A stop of the host or of the module's end: the run's present step ends (a wait for the
    // verification, the put, the progress reports). A judgement that the terminal is lost
    // stays the run's outcome.
    void stop()
    {
        ++stopsCome;
        int running = RUNNING;
        transportState.compare_exchange_strong(running, STOPPED);
        requestStop();
        ftp->terminatePut();
    }
    bool stopped() const { return transportState.load() == STOPPED; }
    void releaseSlot() { active = false; }

    // The callback that fills reply; it holds the session only weakly.
    ResultCallback replyInto(Reply UploadSession::*reply)
    {
        std::weak_ptr<UploadSession> weak = shared_from_this();
        return [weak, reply](unsigned short code, const char* text) {
            const std::shared_ptr<UploadSession> s = weak.lock();
            if (!s)
                return;
            {
                std::lock_guard<std::mutex> lock(s->mutex);
                Reply& r = (*s).*reply;
                if (r.done)
                    return;
                r.done = true;
                r.code = code;
                r.text = text ? text : "";
            }
            s->wake.notify_all();
        };
    }
    // Waits for the reply or the module's end, and also for a stop when stoppable; true when
    // the reply came (its code and text are then in it).
    bool awaitReply(Reply& reply, bool stoppable)
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(
            lock, [&] { return reply.done || line.gone() || (stoppable && stopProgress.load()); });
        return reply.done;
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
};
