/*
 * Stops a terminal's runs by marking them under the record's mutex, then waking waiters and
 * terminating uploads, without waiting for the runs to end.
 */
#include "programeditor/programeditorprivate.h"

#include "playfont/playfont.h"

ProgramEditorPrivate::ProgramEditorPrivate(
    ITarsicRequester& requester, IDataManager& store, IFtpClient& ftpClient)
    : m_playFont(std::make_shared<PlayFont>(requester, store, ftpClient))
    , m_requester(requester)
    , m_store(store)
    , m_ftpClient(ftpClient)
{
}

ProgramEditorPrivate::~ProgramEditorPrivate() = default;

void ProgramEditorPrivate::joinSpentWorkers()
{
    m_threads->joinEnded();
}

void ProgramEditorPrivate::endRuns()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    // Called with m_mutex released, since stopRuns locks it again and std::mutex is not recursive.
    stopRuns();
}

void ProgramEditorPrivate::stopRuns()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_stops;
        m_stopRequested = true;
        // A claim added after this loop still starts with stopped false.
        for (const std::shared_ptr<Claim>& claim : m_claims)
            claim->stopped = true;
        if (m_fileClient)
            m_fileClient->terminatePut();
    }
    m_wake.notify_all();
    // Needs no lock, unlike m_fileClient: this reference is fixed at construction.
    m_ftpClient.terminatePut();
}
