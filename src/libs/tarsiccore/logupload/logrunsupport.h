#pragma once

#include "errortext/errortext.h"
#include "imodule/imodule.h"
#include "records/cloud/cloudrecords.h"
#include "records/engine/jsonhelpers.h"
#include "records/feedbacklog/feedbacklogrecords.h"
#include "records/files/filesrecords.h"
#include "records/ossusage/ossusagerecords.h"
#include "records/programtransfer/programtransferrecords.h"
#include "records/screen/screenrecords.h"
#include "records/terminalservice/terminalservicerecords.h"
#include "records/transfer/transferrecords.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "utf8text/utf8text.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// What the log module, its download runs and its upload runs share.
namespace logruns {

// The screen-log bookkeeping of a terminal, in its row while it is stored: a terminal deleted
// during a run stays deleted, and that is no failure. False when the store refused the write
// (nothing of it stored): the run then ends with ERR_INSERT_DATA_FAIL, never with its success.
[[nodiscard]] inline bool storeLogFields(IDataManager& store, const std::string& sn,
    const std::map<TarsicFieldName, std::string>& fields)
{
    return store.change("screenLog", [&](StoreChange& change) {
        return change.changeTerminal(sn, fields);
    }) != IDataManager::StoreResult::failed;
}

// The "status" of a progress report.
enum FtpProgressStatus : std::int32_t {
    DownloadStarted = 0,
    DownloadProgress = 1,
    DownloadFinished = 2,
    ArchiveStarted = 3,
    ArchiveMade = 5,
    UploadProgress = 7,
    UploadFinished = 8,
};

inline std::string progressText(std::int64_t current, std::int64_t total, FtpProgressStatus status)
{
    nlohmann::json j;
    ns::to_json(j, ns::ProgressWithStatus {current, total, status});
    return j.dump();
}

inline const std::string& textOf(TarsicError code)
{
    return descriptionWithError(code);
}

// The record of a request, or the JSON library's text in error.
template <class Record> bool readRecord(const std::string& json, Record& record, std::string& error)
{
    try {
        ns::from_json(nlohmann::json::parse(json), record);
        return true;
    } catch (const std::exception& e) {
        error = Utf8Text::wellFormed(e.what());
        return false;
    }
}

constexpr const char* logName = "LogsDownloadAndUpload";

// Whether the terminal passes the log-in check: a serial number the state table does not know
// passes, a known one must be logged in on the command channel.
inline bool loginAllows(const std::string& sn)
{
    std::lock_guard<std::mutex> lock(TarsicCoreCommon::terminalStatesMutex());
    const TarsicCoreCommon::TerminalStates& states = TarsicCoreCommon::getTerminalStates();
    const auto entry = states.find(sn);
    if (entry == states.end())
        return true;
    const auto mode = entry->second.find(TCP_MODE_COMMAND);
    const TerminalState state = mode == entry->second.end() ? NotConnected : mode->second;
    TLOG_DEBUG("LogsDownloadAndUpload Tcard status{}", static_cast<int>(state));
    return state == LoginedBySelf;
}

// A run's hold on its terminal, and the run before it that a start taken behind a cancelled run
// waits for: the host may start again on the cancel's answer, while the cancelled run still winds
// down.
template <class Run> struct TerminalTurn {
    std::atomic<bool> holding {true}; // until the run lets go of its terminal
    std::mutex previousMutex;
    std::shared_ptr<Run> previous; // under previousMutex

    std::shared_ptr<Run> before()
    {
        std::lock_guard<std::mutex> lock(previousMutex);
        return previous;
    }
};

// Lets go of the run's terminal: a start waiting behind it goes on.
template <class Run> void letGo(Run& run)
{
    run.holding = false;
    run.wake();
}

// A start taken behind a cancelled run: waits until that run has let go of the terminal (its
// own steps keep to their bounds), and false when this run is cancelled meanwhile (the module's
// end cancels it too).
template <class Run> bool awaitTurn(Run& run)
{
    const std::shared_ptr<Run> previous = run.before();
    while (previous && previous->holding && !run.cancelled)
        previous->waitWhile(previous->holding, std::chrono::milliseconds(100));
    {
        std::lock_guard<std::mutex> lock(run.previousMutex);
        run.previous.reset();
    }
    return !run.cancelled;
}

} // namespace logruns
