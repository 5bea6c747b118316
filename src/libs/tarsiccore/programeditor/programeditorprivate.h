#pragma once

#include "datamanager/idatamanager.h"
#include "ftp/iftpclient.h"
#include "ownthreads/ownthreads.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PlayFont;

// The transfer state of one terminal, always held through std::shared_ptr: made the first time
// a transfer is started or stopped for its serial number and kept for the life of the editor.
// The flags and the count are read and written by the host's stop call, the transfer's worker,
// the upload callbacks and the progress thread.
class TARSIC_EXPORT ProgramEditorPrivate {
public:
    ProgramEditorPrivate(ITarsicRequester& requester, IDataManager& store, IFtpClient& ftpClient);
    // Joins the workers (the editor stops them first).
    ~ProgramEditorPrivate();
    ProgramEditorPrivate(const ProgramEditorPrivate&) = delete;
    ProgramEditorPrivate& operator=(const ProgramEditorPrivate&) = delete;

    ITarsicRequester& requester() { return m_requester; }
    IDataManager& store() { return m_store; }
    IFtpClient& ftpClient() { return m_ftpClient; }

    // Joins every thread that has ended its part of a transfer, never the calling one. Called by
    // a start before it makes a new worker.
    void joinSpentWorkers();
    // Asks a running transfer to end (as a stop does) and joins its threads, or lets them go
    // when called on one of them; for the editor's destructor. No thread starts afterwards.
    void stopAndJoin();

    // The terminal's serial number, set right after construction.
    std::string m_sn;
    // The font module bound to this terminal: made with the record, it uploads with the
    // terminal's pooled FTP client once a start has handed it over (PlayFont::setFtpClient).
    std::shared_ptr<PlayFont> m_playFont;
    // Media files of the running transfer whose upload ended without error.
    std::atomic<std::int32_t> m_finishedCount {0};
    // The progress report loops while set.
    std::atomic<bool> m_running;
    // Set when a transfer starts; the end of the upload with it still set finishes the transfer
    // on the terminal. A failure or a stop clears it.
    std::atomic<bool> m_transferOk;
    // Set by the stop operation; the running upload sees it and ends the transfer.
    std::atomic<bool> m_stopRequested;
    // Set once the editor has stopped this record while its FTP client still lived; the
    // record may outlive both in a waiting reply and must not touch the client again.
    std::atomic<bool> m_stoppedByEditor {false};
    // From a start that was taken until its final answer: a second start meanwhile is refused.
    // Taken and let go under m_mutex (m_wake is signalled when it is let go).
    std::atomic<bool> m_busy {false};
    // The first failure of the running transfer (0 while none), written by the worker and the
    // progress thread.
    std::atomic<int> m_resultCode {0};

    // Guards m_finishedSizes, the reply slots of the worker and the thread handles; m_wake is
    // signalled when a reply arrives, a stop is requested or the progress loop should end.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Sizes of the media files uploaded so far in the running transfer, in upload order.
    std::vector<std::int64_t> m_finishedSizes;
    // The client of the program files while they upload (under m_mutex), for the stop.
    IFtpClient* m_fileClient = nullptr;
    // The progress thread of the running transfer has returned (under m_mutex): the worker
    // waits for it through this, never by a join.
    bool m_progressEnded = true;
    // The answers of the stops that reached the running transfer (under m_mutex): the run gives
    // them once it has let go of the record, before its own final answer.
    std::vector<ResultCallback> m_stopAnswers;
    // Stops that reached the record, the editor's end included: a clean-up that sees one come
    // while it waits gives up its wait.
    std::atomic<std::uint64_t> m_stops {0};

    // The worker and the progress thread of each transfer.
    OwnThreads m_threads;

private:
    ITarsicRequester& m_requester;
    IDataManager& m_store;
    IFtpClient& m_ftpClient;
};
