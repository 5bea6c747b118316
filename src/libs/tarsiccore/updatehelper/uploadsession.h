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
#include <vector>

// The answer of a stop that reaches several runs: each run it reached adds a part, the stop
// itself holds one while it reaches them, and the host hears (0, "Success") once, when the last
// part is done. Called from whichever thread gets there last.
class OnceAnswer {
public:
    explicit OnceAnswer(ResultCallback callback)
        : m_callback(std::move(callback))
    {
    }
    void addPart();
    void answer(unsigned short code, const char* text);

private:
    std::mutex m_mutex;
    int m_parts = 1;
    ResultCallback m_callback;
};

// Joins a thread of the module, or lets it go when it is the calling thread: the module can be
// destroyed from a host callback that runs on one of its own threads, which then ends by itself
// without touching the module again.
void joinOrLetGo(std::thread& thread);

// A thread handle that the thread's starter sets while another thread may take it (to join it)
// or let it go.
class SharedThreadHandle {
public:
    void set(std::thread thread)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_thread = std::move(thread);
    }
    std::thread take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::move(m_thread);
    }
    // Lets the thread go when it is the calling one (see joinOrLetGo).
    void letGoIfCalling()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
    }

private:
    std::mutex m_mutex;
    std::thread m_thread;
};

// Open until the module's destructor closes it. Whatever comes from outside the module's own
// threads (a terminal's reply) starts a thread only under its lock and only while it is open, so
// that the destructor sees every thread it has to join.
struct UpdateHelper::Gate {
    std::mutex mutex;
    bool open = true;
};

// The stops a run owes an answer to. A stop reaches the run while it is open; the run closes it
// once it has released what a new run needs, and answers every stop that reached it.
class StopAnswers {
public:
    void open();
    // False when the run no longer takes stops.
    bool attach(const std::shared_ptr<OnceAnswer>& stop);
    // Closes to further stops and answers those that came.
    void closeAndAnswer();

private:
    std::mutex m_mutex;
    bool m_open = false;
    std::vector<std::shared_ptr<OnceAnswer>> m_stops;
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
    bool transferStarted = false;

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
