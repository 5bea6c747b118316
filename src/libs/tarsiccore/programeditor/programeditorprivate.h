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
// The flags are read and written by the host's stop call and the transfer's worker; each run
// keeps its own progress and outcome.
class TARSIC_EXPORT ProgramEditorPrivate {
public:
    ProgramEditorPrivate(ITarsicRequester& requester, IDataManager& store, IFtpClient& ftpClient);
    ~ProgramEditorPrivate();
    ProgramEditorPrivate(const ProgramEditorPrivate&) = delete;
    ProgramEditorPrivate& operator=(const ProgramEditorPrivate&) = delete;

    ITarsicRequester& requester() { return m_requester; }
    IDataManager& store() { return m_store; }
    IFtpClient& ftpClient() { return m_ftpClient; }

    // Joins every thread that has ended its part of a transfer, never the calling one. Called by
    // a start before it makes a new worker.
    void joinSpentWorkers();
    // Reaches every run the record holds or has waiting, as a stop does.
    void stopRuns();
    // stopRuns for the editor's end: a stopped run no longer waits for a stop's answer.
    void endRuns();

    // A claimed run, from its start to its final answer. The first claim holds the record once it
    // has taken it (m_busy); the later ones wait for it, which only a start made while every run
    // before it is stopped does.
    struct Claim {
        bool stopped = false; // under m_mutex
        bool taken = false; // under m_mutex: the run holds the record's flags
    };

    // The terminal's serial number, set right after construction.
    std::string m_sn;
    // The font module bound to this terminal: made with the record, it uploads with the
    // terminal's pooled FTP client once a start has handed it over (PlayFont::setFtpClient).
    std::shared_ptr<PlayFont> m_playFont;
    // Set by the stop operation; the running upload sees it and ends the transfer.
    std::atomic<bool> m_stopRequested {false};
    // From a start that took the record until its final answer. Taken and let go under m_mutex
    // (m_wake is signalled when it is let go).
    std::atomic<bool> m_busy {false};
    // The runs claimed and not yet answered, in order (under m_mutex); a start is refused while
    // one of them is not stopped.
    std::vector<std::shared_ptr<Claim>> m_claims;

    // Guards the claims, the runs' progress states, the reply slots of the worker and the
    // thread handles; m_wake is signalled when a reply arrives, a stop is requested, a claim
    // goes or a progress loop should end or has ended.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // The client of the program files while they upload (under m_mutex), for the stop.
    std::shared_ptr<IFtpClient> m_fileClient;
    // Stops that reached the record, the editor's end included: a clean-up that sees one come
    // while it waits gives up its wait.
    std::atomic<std::uint64_t> m_stops {0};
    // Stops of this record whose answer to the host is being made (under m_mutex): a run they
    // stopped holds its final answer until they have answered, so the stop's answer comes first.
    int m_stopsAnswering = 0;
    // The editor is ending (under m_mutex): nothing waits for a stop's answer any more.
    bool m_ending = false;

    // The pooled client m_ftpClient refers to, kept as long as the record (a run's thread let go
    // at the editor's end may still close it).
    std::shared_ptr<IFtpClient> m_pooledClient;
    // The worker and the progress thread of each transfer: the editor's, shared by all its
    // records, so that its end joins them all, or lets them all go on one of them.
    std::shared_ptr<OwnThreads> m_threads = std::make_shared<OwnThreads>();

private:
    ITarsicRequester& m_requester;
    IDataManager& m_store;
    IFtpClient& m_ftpClient;
};
