#pragma once

#include "records/ftp/ftprecords.h"
#include "tarsiccommon_global.h"

#include <atomic>
#include <mutex>

// What the HTTP transfers of one run share, and nothing else does: the run's transfer switch
// (stopUploadFile), its stop (terminateHttp) and the progress of its latest form upload and
// download to file. Runs overlap (one per terminal, a feedback, an online package download), so
// a stop or a progress record of one run never reaches another.
class TARSICCOMMON_EXPORT HttpTransferContext {
public:
    // The transfer switch: false refuses the run's posts not yet sent and its attachments not
    // yet started; true allows them again.
    void allowUploads(bool allow) { m_allowed = allow; }
    bool uploadsAllowed() const { return m_allowed; }

    // Aborts the run's running form upload or download at its next progress check, and every
    // one the run starts later: it is never cleared, a new run has a context of its own.
    void terminate() { m_terminated = true; }
    bool terminated() const { return m_terminated; }

    ns::Progress uploadProgress() const;
    ns::Progress downloadProgress() const;

    // Written by the run's transfers: a transfer that starts resets its record.
    void setUploadProgress(const ns::Progress& progress);
    void setDownloadProgress(const ns::Progress& progress);

private:
    std::atomic<bool> m_allowed {true};
    std::atomic<bool> m_terminated {false};
    mutable std::mutex m_mutex;
    ns::Progress m_upload;
    ns::Progress m_download;
};
