#pragma once

#include "datamanager/idatamanager.h"
#include "ftp/iftpclient.h"
#include "records/font/fontrecords.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One terminal's font installation: the folder query, the uploads with their progress and the
// registering command, on a worker thread that this object owns (joined by the next start and
// by the destructor). Every wait for the terminal ends after the transfer reply time-out.
class TARSIC_EXPORT FontUpload : public std::enable_shared_from_this<FontUpload> {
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
    // One installation, from its start to its final answer. The worker and the progress thread
    // hold their own run, so a start made from inside a final answer (the worker is still in
    // that answer) cannot change what the ending run answers with, or to whom.
    struct Run {
        ns::UpdateFont request;
        std::shared_ptr<IFtpClient> client;
        ResultCallback callback;
        std::shared_ptr<Reply> folderReply;
        std::vector<std::string> files;
        std::int64_t total = 0;
        std::atomic<std::int64_t> completed {0};
        bool uploading = false; // guarded by m_mutex
    };
    void work(const std::shared_ptr<Run>& run);
    void progressLoop(Run& run);
    bool awaitReply(Reply& reply);
    ResultCallback filler(const std::shared_ptr<Reply>& reply);
    static void answer(Run& run, unsigned short code, const std::string& text);
    void joinWorker();

    ITarsicRequester& m_requester;
    IDataManager& m_store;
    std::atomic<bool> m_busy {false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_worker;
    std::vector<std::thread> m_spent;
    bool m_stopping = false;
    // The latest run (guarded by m_mutex), whose put the destructor ends.
    std::shared_ptr<Run> m_current;
};
