#include "programeditor/programeditorprivate.h"

ProgramEditorPrivate::ProgramEditorPrivate(
    ITarsicRequester& requester, IDataManager& store, IFtpClient& ftpClient)
    : m_requester(requester)
    , m_store(store)
    , m_ftpClient(ftpClient)
{
    // In this order, sequentially consistent.
    m_running.store(true);
    m_transferOk.store(true);
    m_stopRequested.store(false);
}
