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
    std::vector<std::thread> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_worker.joinable())
            m_spentWorkers.push_back(std::move(m_worker));
        std::vector<std::thread> keep;
        for (std::thread& t : m_spentWorkers) {
            if (t.get_id() == std::this_thread::get_id())
                keep.push_back(std::move(t));
            else
                done.push_back(std::move(t));
        }
        m_spentWorkers = std::move(keep);
    }
    // Outside the lock: a worker may still be handing its final answer to the host.
    for (std::thread& t : done)
        t.join();
}

void ProgramEditorPrivate::stopAndJoin()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_stops;
        m_stopRequested = true;
        if (m_fileClient)
            m_fileClient->terminatePut();
    }
    m_wake.notify_all();
    m_ftpClient.terminatePut();
    joinSpentWorkers();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::thread& t : m_spentWorkers)
        t.detach(); // only the editor's destruction from inside its own worker gets here
    m_spentWorkers.clear();
    m_stoppedByEditor = true;
}
