#pragma once

#include "datamanager/idatamanager.h"
#include "ftp/iftpclient.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <atomic>
#include <cstdint>
#include <string>

// The transfer state of one terminal, always held through std::shared_ptr: made the first time
// a transfer is started or stopped for its serial number and kept for the life of the editor.
// The flags and the count are read and written by the host's stop call, the transfer's worker,
// the upload callbacks and the progress thread.
class TARSIC_EXPORT ProgramEditorPrivate {
public:
    ProgramEditorPrivate(ITarsicRequester& requester, IDataManager& store, IFtpClient& ftpClient);
    ProgramEditorPrivate(const ProgramEditorPrivate&) = delete;
    ProgramEditorPrivate& operator=(const ProgramEditorPrivate&) = delete;

    ITarsicRequester& requester() { return m_requester; }
    IDataManager& store() { return m_store; }
    IFtpClient& ftpClient() { return m_ftpClient; }

    // The terminal's serial number, set right after construction.
    std::string m_sn;
    // Media files of the running transfer whose upload ended without error.
    std::atomic<std::int32_t> m_finishedCount {0};
    // The progress report loops while set.
    std::atomic<bool> m_running;
    // Set when a transfer starts; the end of the upload with it still set finishes the transfer
    // on the terminal. A failure or a stop clears it.
    std::atomic<bool> m_transferOk;
    // Set by the stop operation; the running upload sees it and ends the transfer.
    std::atomic<bool> m_stopRequested;

private:
    ITarsicRequester& m_requester;
    IDataManager& m_store;
    IFtpClient& m_ftpClient;
};
