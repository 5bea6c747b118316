/*
 * One mutex guards both progress records, and readers get copies, so a thread polling during a
 * transfer never pairs one update's byte count with another's total.
 */
#include "http/httptransfercontext.h"

ns::Progress HttpTransferContext::uploadProgress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_upload;
}

ns::Progress HttpTransferContext::downloadProgress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_download;
}

void HttpTransferContext::setUploadProgress(const ns::Progress& progress)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_upload = progress;
}

void HttpTransferContext::setDownloadProgress(const ns::Progress& progress)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_download = progress;
}
