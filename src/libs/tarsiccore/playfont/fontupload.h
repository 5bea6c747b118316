#pragma once

#include "datamanager/idatamanager.h"
#include "ftp/iftpclient.h"
#include "ownthreads/finalanswer.h"
#include "ownthreads/ownthreads.h"
#include "records/font/fontrecords.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"
#include "workerthreads/runreports.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One terminal's font installation: the folder query, the uploads with their progress and the
// registering command, on a worker and a progress thread of this object's OwnThreads. Every
// wait for the terminal ends after the transfer reply time-out. The run's threads hold the run
// and reach this object only through its line, so it may be destroyed inside any report (on
// either thread): the run then ends with ERR_CURL_ABORTED_BY_CALLBACK as its one final answer.
class TARSIC_EXPORT FontUpload {
public:
    FontUpload(ITarsicRequester& requester, IDataManager& store);
    ~FontUpload();
    FontUpload(const FontUpload&) = delete;
    FontUpload& operator=(const FontUpload&) = delete;

    // On the caller's thread: checks the local files, sends 51/0/5 and hands the rest to the
    // worker. client may be empty (a client of the installation's own is made).
    void start(
        const ns::UpdateFont& request, std::shared_ptr<IFtpClient> client, ResultCallback callback);

    // The font files to upload, in order, without a name equal to the one just before it.
    static std::vector<std::string> fileList(const ns::UpdateFontDetail& fonts);

private:
    struct Reply {
        bool done = false;
        unsigned short code = 0;
        std::string text;
    };
    // One installation, from its start to its final answer: everything its threads use. A start
    // made from inside a final answer makes a run of its own and leaves this one alone.
    struct Run {
        explicit Run(ResultCallback callback)
            : reports(std::move(callback))
        {
        }
        ns::UpdateFont request;
        std::shared_ptr<IFtpClient> client;
        RunReports reports;
        std::shared_ptr<Reply> folderReply;
        std::vector<std::string> files;
        std::int64_t total = 0;
        std::atomic<std::int64_t> completed {0};
        std::mutex mutex; // guards the replies and the flags below
        std::condition_variable wake;
        bool uploading = false;
        bool progressEnded = false;
        bool stopping = false; // the module is being destroyed
        // Frees the module's slot (while it exists) and gives the final report; a run that ends
        // without it, a throw on its worker included, answers ERR_CURL_ABORTED_BY_CALLBACK.
        std::unique_ptr<FinalAnswer> final;

        void stop();
    };
    static void work(
        const std::shared_ptr<Run>& run, const ModuleLine::Handle& line, FontUpload* self);
    static void progressLoop(Run& run);
    static bool awaitReply(Run& run, Reply& reply);
    static ResultCallback filler(
        const std::shared_ptr<Run>& run, const std::shared_ptr<Reply>& reply);

    ITarsicRequester& m_requester;
    IDataManager& m_store;
    std::atomic<bool> m_busy {false};
    std::mutex m_mutex;
    // The latest run (guarded by m_mutex), which the destructor stops.
    std::shared_ptr<Run> m_current;
    OwnThreads m_threads; // last: its end runs while the rest is whole
};
