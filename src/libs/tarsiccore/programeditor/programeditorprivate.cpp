#include "programeditor/programeditorprivate.h"

#include "playfont/playfont.h"

ProgramEditorPrivate::ProgramEditorPrivate(
    ITarsicRequester& requester, IDataManager& store, IFtpClient& ftpClient)
    : m_playFont(std::make_shared<PlayFont>(requester, store, ftpClient))
    , m_requester(requester)
    , m_store(store)
    , m_ftpClient(ftpClient)
{
    // In this order, sequentially consistent.
    m_running.store(true);
    m_transferOk.store(true);
    m_stopRequested.store(false);
}

ProgramEditorPrivate::~ProgramEditorPrivate()
{
    if (!m_stoppedByEditor.load())
        stopAndJoin();
}

void ProgramEditorPrivate::joinSpentWorkers()
{
    m_threads.joinEnded();
}

void ProgramEditorPrivate::stopAndJoin()
{
    // From inside one of the run's own answers (the editor released in a progress report) no
    // thread of the run is waited for: they hold this record and end by themselves.
    m_threads.end([this] {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_stops;
            m_stopRequested = true;
            if (m_fileClient)
                m_fileClient->terminatePut();
        }
        m_wake.notify_all();
        m_ftpClient.terminatePut();
    });
    m_stoppedByEditor = true;
}
