#pragma once

#include "datamanager/idatamanager.h"
#include "programeditor/programeditorprivate.h"
#include "records/programbuild/programbuildrecords.h"
#include "records/programtransfer/programtransferrecords.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"
#include "transferpath/transferreplytimeout.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// Sends a program folder and its media to one terminal: the terminal names its upload folders
// (30/3/9), the program files and icon go by FTP to one folder and the media under their MD5
// names to the media folder (media the folder already lists with the same size are skipped),
// then 30/3/13 makes the terminal take the program. Progress is reported as 65362 with
// {"m_curBytes","m_totalBytes"} every 500 ms while media upload; the host's callback gets one
// final answer.
//
// A transfer runs on one worker thread per terminal, one of the editor's threads, with a
// progress thread that the worker starts and waits for. Every wait for the terminal ends
// after the reply time-out; a stop ends the running put and every wait at once.
class TARSIC_EXPORT ProgramTransfer {
public:
    // The two terminal commands: command / sub-command / action 30/3/9 and 30/3/13.
    static constexpr unsigned short command = 30;
    static constexpr unsigned short subCommand = 3;
    static constexpr unsigned char askFolders = 9;
    static constexpr unsigned char confirm = 13;

    // Setting: how long each of the two commands waits for the terminal's reply (ms).
    static constexpr const char* replyTimeoutKey = TransferReplyTimeout::key;
    static constexpr long long replyTimeoutDefaultMs = TransferReplyTimeout::defaultMs;
    // Free space on the first folder up to which no other folder is tried.
    static constexpr std::int64_t smallestUsableFree = 0xA00000;

    // The media folder of a terminal's answer for total media bytes: the answer's
    // "uploadMediaUrl" when the first folder has room, another folder with more than total
    // free, or 65367 / 65368 (code 0 with the folder otherwise).
    struct StorageChoice {
        unsigned short code = 0;
        std::string mediaFolder;
    };
    static StorageChoice chooseMediaFolder(
        std::int64_t total, const ns::TransferProgramResponseData& reply);

    // The description sent with 30/3/9 (64-bit media total, identifier from the stored plan).
    static ns::TransferProgramInfo describe(
        const ns::StartTransferProgram& request, IDataManager& store);
    // The confirmation sent with 30/3/13; uploadFolder is the folder of the program files.
    static ns::EndTransferProgram confirmation(const ns::StartTransferProgram& request,
        const ns::TransferProgramInfo& description, const std::string& uploadFolder);

    // Runs on the caller's thread inside the request guard: checks the request and its local
    // files and claims the terminal's transfer state. While a run holds it the start is refused
    // with ERR_TRANSFER_RUNNING, unless every run before it is stopped: the start is then taken
    // and its worker waits until they have let go. A start taken at once sends 30/3/9 here;
    // the rest runs on the worker. Every claimed run ends with one final answer
    // (ERR_CURL_ABORTED_BY_CALLBACK when it ends without one, a throw included).
    static void start(const std::shared_ptr<ProgramEditorPrivate>& record,
        const ns::StartTransferProgram& request, ResultCallback callback);
    // Ends the running put and every wait of the terminal's transfer, and of the starts waiting
    // behind it, and answers 0 at once on the calling thread; each stopped run then gives its
    // own ERR_CURL_ABORTED_BY_CALLBACK.
    static void stop(
        const std::shared_ptr<ProgramEditorPrivate>& record, const ResultCallback& answer);

    static std::chrono::milliseconds replyTimeout();
};
