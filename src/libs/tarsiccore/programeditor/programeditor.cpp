/*
 * Serves the host's program operations, each taking a JSON text and a callback that receives a
 * code and a text. Most go through run, which executes a step and passes on its OperationReply;
 * page, template and file steps belong to member objects, while creating, deleting and listing
 * programs work on the data manager here. Transfers instead hand the callback on, because their
 * answer comes from the transfer or from the requester. Each terminal has one transfer state, kept
 * with its FTP client under m_transferMutex, and all states share m_threads, which the destructor
 * ends.
 */
#include "programeditor/programeditor.h"

#include "ftp/ftpclient.h"
#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "playfont/playfont.h"
#include "programeditor/programfoldercleaner.h"
#include "programeditor/programtransfer.h"
#include "records/font/fontrecords.h"
#include "records/search/searchrecords.h"
#include "recordtext/recordtext.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

namespace {

// The leading decimal integer of a stored size; 0 (logged) when there is none.
std::int32_t leadingInteger(const std::string& text)
{
    // Text after the digits is ignored, so "1920px" gives 1920. An empty text or a number too
    // large for int throws and ends up as 0.
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        TLOG_WARN("EditProgram::getProgram size {} is not a number", text);
        return 0;
    }
}

// The containers of a new program's first page: the windows of its template, or with tplID 0
// the one window of the request.
std::optional<std::vector<ns::WidgetContainers>> firstPageContainers(
    const ns::CreateProgram& request, StoreRead& store)
{
    // An unknown template gives no containers, which makes the caller refuse the program. The
    // false below asks for two decimals, so 0.5 becomes "50.00%", where addPage writes "50%".
    if (request.tplID != 0) {
        std::optional<std::vector<ns::TemplateData>> windows
            = TemplateStore::windowsOf(store, request.tplID);
        if (!windows)
            return std::nullopt;
        return PageEditor::containersOf(*windows, false);
    }
    // Even without a template the store must exist (and be readable).
    if (!TemplateStore::parseStore(store.setting(TarsicFieldName::PROGRAMTEMPLATE)))
        return std::nullopt;
    // The request's window is dressed up as a template with one window, so both ways share one
    // layout routine and this one yields container 1.
    ns::TemplateData window;
    window.left = request.winInfo.left;
    window.top = request.winInfo.top;
    window.width = request.winInfo.width;
    window.height = request.winInfo.height;
    window.zindex = request.winInfo.zindex;
    return PageEditor::containersOf({window}, false);
}

} // namespace

// The page and file parts are built on m_programs and use the same program store. The FTP client
// passed in is not used; transferState supplies one for each terminal.
ProgramEditor::ProgramEditor(ITarsicRequester& requester, IDataManager& dataManager, IFtpClient&)
    : IModule(requester, dataManager)
    , m_programs(dataManager)
    , m_templates(dataManager)
    , m_pages(m_programs)
    , m_files(m_programs)
{
}

ProgramEditor::~ProgramEditor()
{
    // Every run of every terminal is stopped and ends with its own answer; their threads are
    // joined, or all let go when this runs on one of them (a host answer of any terminal's run).
    m_threads->end([this] {
        // The records are copied under the lock and ended outside it. An answer given while a run
        // ends may lead back into transferState, which takes the same mutex and would otherwise
        // block. The copied shared pointers keep the states alive meanwhile.
        std::map<std::string, std::shared_ptr<ProgramEditorPrivate>> records;
        {
            std::lock_guard<std::mutex> lock(m_transferMutex);
            records = m_transferRecords;
        }
        for (auto& entry : records)
            entry.second->endRuns();
    });
}

void ProgramEditor::run(const std::string& json, ResultCallback callback,
    std::function<OperationReply(const std::string&)> step)
{
    // With no callback the step is not run at all, so such a call changes nothing.
    if (!callback) {
        TLOG_ERROR("CALLBACK_IS_NULL, err: {}", descriptionWithError(ERR_CALLBACK_IS_NULL));
        return;
    }
    // The step is captured by reference, so it must be called before run returns.
    TarsicCoreCommon::request(
        [&step](const std::string& data, ResultCallback answer) {
            // The reply is made before the host is called, so an exception from the step
            // reaches the guard and the host hears of it once.
            const OperationReply reply = step(data);
            answer(reply.code, reply.text.c_str());
        },
        json, std::move(callback));
}

// ---- program store ----

OperationReply ProgramEditor::createProgramStep(const std::string& json)
{
    TLOG_INFO("EditProgram::createProgram start createProgram");
    TLOG_INFO("ProgramEditor::createProgram data {}", LogMask::maskRequest(json));
    ns::CreateProgram request;
    jsonToStruct(json, request);
    // The ID is chosen inside the store's change, so that two processes on one store never
    // take the same one; the first page is laid out there too, from the templates as stored
    // then. A program whose page cannot be made is refused whole.
    std::int64_t id = 0;
    // Tells apart the two reasons the change can return false: no page could be laid out, or a
    // page was ready but no ID or row could be made.
    bool paged = false;
    const IDataManager::StoreResult created
        = m_dataManager.change("createProgram", [&](StoreChange& change) {
              std::optional<std::vector<ns::WidgetContainers>> containers
                  = firstPageContainers(request, change);
              if (!containers)
                  return false;
              paged = true;
              ns::Playlist playlist = ProgramStore::emptyPlayList(request.name);
              ns::SceneItems item = ProgramStore::newSceneItem();
              item.page.widgetContainers = std::move(*containers);
              playlist.sceneItems.push_back(std::move(item));
              const std::int64_t greatest = change.largestProgramID();
              // A negative greatest ID is refused, and the upper bound keeps the new ID within 32
              // bits. A greatest ID of 7 gives 8; one of INT32_MAX leaves no room for another.
              if (greatest < 0 || greatest >= INT32_MAX)
                  return false;
              id = greatest + 1;
              return change.createProgram(
                  id, m_programs.newProgramCells(id, playlist, request.width, request.height));
          });
    // A refused change comes back as missing, and paged then selects the code. A store failure has
    // its own code below.
    if (created == IDataManager::StoreResult::missing)
        return OperationReply::of(paged ? ERR_CREATE_PROGRAM : ERR_CALLBACK_IS_NULL);
    if (created == IDataManager::StoreResult::failed)
        return OperationReply::of(ERR_INSERT_DATA_FAIL);
    ns::CreateProgramOnSuccess reply;
    reply.onSuccess.programID = id;
    return OperationReply::data(structToJson(reply));
}

OperationReply ProgramEditor::deleteProgramStep(const std::string& json)
{
    ns::ProgramID request;
    jsonToStruct(json, request);
    // Each program is deleted in a change of its own. When one fails the loop stops, and those
    // before it stay deleted.
    for (std::int64_t id : request.programID) {
        // Held to the end of this iteration, so it covers the removal of the folder as well as the
        // row.
        const auto programLock = ProgramStore::lockProgram(id);
        // The output folder is read with the deletion: a program folder made in any process
        // before the deletion is under the folder it reads, and none is made after it.
        std::string outPutPath;
        if (!m_dataManager.write("deleteProgram", [id, &outPutPath](StoreChange& change) {
                outPutPath = change.setting(TarsicFieldName::FILEPATH);
                return change.deleteProgram(id);
            }))
            return OperationReply::of(ERR_INSERT_DATA_FAIL);
        // The folder goes only once the row is gone: a program the store keeps keeps its files.
        // Without an output folder no program folder was ever written.
        if (outPutPath.empty())
            continue;
        ProgramFolderCleaner::clear(ProgramFolderWriter::programFolder(outPutPath, id));
    }
    return OperationReply::success();
}

OperationReply ProgramEditor::getProgramStep()
{
    TLOG_INFO("EditProgram::getProgram start getProgram");
    ns::ProgramList list;
    {
        // Released before the list is turned into JSON, which needs only local data.
        std::lock_guard<std::mutex> lock(m_programMutex);
        // One version of every program: a program changed or deleted meanwhile is listed
        // wholly as it was or as it is.
        m_dataManager.read("getProgram", [&list](StoreRead& store) {
            // Starts from an empty list, so the result stays right even if the body is run again.
            list.programList.clear();
            const std::int64_t greatest = store.largestProgramID();
            // IDs can have gaps after deletions, so every number up to the greatest is tried and
            // one without a play list is skipped.
            for (std::int64_t id = 1; id <= greatest; ++id) {
                const std::string text = store.program(id, TarsicFieldName::PLAYLIST);
                TLOG_INFO("EditProgram::getProgram get playlist data from database");
                if (text.empty())
                    continue;
                ns::Playlist playlist;
                try {
                    TLOG_INFO("EditProgram::getProgram get playlist start from_string");
                    jsonToStruct(text, playlist);
                    TLOG_INFO("EditProgram::getProgram get playlist end from_string");
                } catch (const std::exception& e) {
                    TLOG_ERROR("EditProgram::getProgram play list of {} unreadable: {}", id,
                        LogText::parseError(e.what()));
                    // One unreadable play list costs only its own entry; the other programs are
                    // still listed.
                    continue;
                }
                // A program without scene items has no page to show and is left out of the answer.
                if (playlist.sceneItems.empty())
                    continue;
                ns::LocalProgram program;
                program.name = playlist.name;
                program.programID = id;
                program.height = leadingInteger(store.program(id, TarsicFieldName::height));
                program.width = leadingInteger(store.program(id, TarsicFieldName::width));
                // The pages can be moved out because this play list is a local copy read from the
                // text.
                for (ns::SceneItems& item : playlist.sceneItems)
                    program.page.push_back(std::move(item.page));
                list.programList.push_back(std::move(program));
            }
        });
    }
    TLOG_INFO("EditProgram::getProgram end getProgram");
    return OperationReply::data(structToJson(list));
}

void ProgramEditor::createProgram(const std::string& json, ResultCallback callback)
{
    run(json, std::move(callback), [this](const std::string& d) { return createProgramStep(d); });
}

void ProgramEditor::deleteProgram(const std::string& json, ResultCallback callback)
{
    run(json, std::move(callback), [this](const std::string& d) { return deleteProgramStep(d); });
}

void ProgramEditor::getProgram(const std::string& json, ResultCallback callback)
{
    // The request's content is not looked at; every program is listed.
    run(json, std::move(callback), [this](const std::string&) { return getProgramStep(); });
}

// ---- pages and widgets ----

#define PROGRAM_EDITOR_STEP(operation, part)                                                       \
    void ProgramEditor::operation(const std::string& json, ResultCallback callback)                \
    {                                                                                              \
        run(json, std::move(callback),                                                             \
            [this](const std::string& data) { return part.operation(data); });                     \
    }

// Each of these lines defines a public method that goes through run to the method of the same name
// on the given part. A new operation needs that method on the part and a declaration in the
// header.
PROGRAM_EDITOR_STEP(addPage, m_pages)
PROGRAM_EDITOR_STEP(deletePage, m_pages)
PROGRAM_EDITOR_STEP(getPageParam, m_pages)
PROGRAM_EDITOR_STEP(setPageParam, m_pages)
PROGRAM_EDITOR_STEP(setPageParams, m_pages)
PROGRAM_EDITOR_STEP(addWidget, m_pages)
PROGRAM_EDITOR_STEP(getWidgetParam, m_pages)
PROGRAM_EDITOR_STEP(setWidgetParam, m_pages)
PROGRAM_EDITOR_STEP(deleteWidget, m_pages)
PROGRAM_EDITOR_STEP(moveMedia, m_pages)

// ---- program files ----

PROGRAM_EDITOR_STEP(makeProgram, m_files)
PROGRAM_EDITOR_STEP(setAudioMedioProgram, m_files)
PROGRAM_EDITOR_STEP(getFileMD5, m_files)

// ---- layout templates ----

PROGRAM_EDITOR_STEP(addTpl, m_templates)
PROGRAM_EDITOR_STEP(editTpl, m_templates)
PROGRAM_EDITOR_STEP(deleteTpl, m_templates)
PROGRAM_EDITOR_STEP(setSystemTplInfo, m_templates)

#undef PROGRAM_EDITOR_STEP

void ProgramEditor::getCustomerTpl(const std::string& json, ResultCallback callback)
{
    run(json, std::move(callback),
        [this](const std::string&) { return m_templates.getCustomerTpl(); });
}

void ProgramEditor::adaptSystemTpl()
{
    m_templates.adaptSystemTpl();
}

// ---- transfer state ----

std::shared_ptr<ProgramEditorPrivate> ProgramEditor::transferState(
    const std::string& sn, bool forStart)
{
    // Lookup and creation happen under one lock, so two requests for the same terminal cannot end
    // up with different clients or states.
    std::lock_guard<std::mutex> lock(m_transferMutex);
    std::shared_ptr<IFtpClient> client = m_ftphelper.getClient(sn);
    if (!client) {
        m_ftphelper.insertClient(sn, std::make_shared<FtpClient>());
        // Fetched again after the insertion, so that the state uses the very client the pool hands
        // out.
        client = m_ftphelper.getClient(sn);
    }
    // A reference into the map: for a new terminal it names a fresh empty entry, and assigning to
    // it below stores the state.
    std::shared_ptr<ProgramEditorPrivate>& state = m_transferRecords[sn];
    if (!state) {
        state = std::make_shared<ProgramEditorPrivate>(m_requester, m_dataManager, *client);
        state->m_sn = sn;
        // The state was constructed from *client, so it also holds a share of it to keep the
        // client alive as long as itself.
        state->m_pooledClient = client;
        // Sharing the thread set lets the destructor end the threads of every terminal's runs
        // together.
        state->m_threads = m_threads;
    }
    // One client per terminal: the font module of a transfer uploads with the transfer's.
    if (forStart)
        state->m_playFont->setFtpClient(client);
    return state;
}

void ProgramEditor::fontManger(const ns::StartTransferProgram& request, ResultCallback callback,
    std::shared_ptr<PlayFont> font)
{
    if (!callback || !font) {
        TLOG_ERROR("CALLBACK_IS_NULL, err: {}", descriptionWithError(ERR_CALLBACK_IS_NULL));
        return;
    }
    // Nothing to upload counts as success, so the caller can carry on without a special case.
    if (request.fonts.empty()) {
        callback(ERR_SUCCESS, descriptionWithError(ERR_SUCCESS).c_str());
        return;
    }
    ns::UpdateFont update;
    update.sn = request.sn;
    update.localFontPath = request.localFontPath;
    update.taskInfo.fonts = request.fonts;
    ns::Sn sn;
    sn.sn = request.sn;
    // Asks the terminal for its fonts first and uploads only from that answer. The lambda holds
    // copies of the request, the callback and the font pointer, because the answer can come after
    // this method has returned.
    font->getTerminalFont(
        structToJson(sn), [update, callback, font](unsigned short code, const char* text) {
            if (code != 0) {
                callback(code, text);
                return;
            }
            ns::TerminalFontResponse fonts;
            try {
                // A null text is replaced by an empty one, since building a string from null is
                // undefined.
                jsonToStruct(text ? text : "", fonts);
            } catch (const std::exception& e) {
                // Caught here because the request guard of the original call does not cover a
                // later answer; the exception would otherwise escape into whoever delivers it.
                callback(ERR_JSON_EXCEPTION, e.what());
                return;
            }
            // A terminal that reports no supported fonts gets no upload, and that too is answered
            // as success.
            if (fonts.supportFonts.empty()) {
                callback(ERR_SUCCESS, descriptionWithError(ERR_SUCCESS).c_str());
                return;
            }
            font->updateFont(structToJson(update), callback);
        });
}

// ---- transfer ----

void ProgramEditor::startTransferProgram(const std::string& json, ResultCallback callback)
{
    if (!callback) {
        TLOG_ERROR("CALLBACK_IS_NULL, err: {}", descriptionWithError(ERR_CALLBACK_IS_NULL));
        return;
    }
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answer) {
            TLOG_INFO("EditProgram::startTransferProgram begin");
            // The request is read and checked before transferState is called, so an unreadable one
            // creates no state for a terminal.
            ns::StartTransferProgram request;
            jsonToStruct(data, request);
            // The record reads an absent "sendProgramFilePaths" as empty; a transfer needs it.
            (void)nlohmann::json::parse(data).at("sendProgramFilePaths");
            // The callback moves on to the transfer, which answers in place of this lambda.
            // Passing true gives the state's font module the terminal's client before the start.
            ProgramTransfer::start(transferState(request.sn, true), request, std::move(answer));
        },
        json, std::move(callback));
}

void ProgramEditor::stopProgramTransfer(const std::string& json, ResultCallback callback)
{
    if (!callback) {
        TLOG_ERROR("CALLBACK_IS_NULL, err: {}", descriptionWithError(ERR_CALLBACK_IS_NULL));
        return;
    }
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answer) {
            ns::StopProgramTransfer request;
            jsonToStruct(data, request);
            TLOG_INFO("EditProgram::stopProgramTransfer sn={}", request.sn);
            // Without the second argument the font module's client is left alone. A terminal that
            // has had no transfer gets a new state here.
            ProgramTransfer::stop(transferState(request.sn), answer);
        },
        json, std::move(callback));
}

void ProgramEditor::getTransferProgramUrl(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answer) {
            ns::TransferProgramInfo request;
            jsonToStruct(data, request);
            // The terminal's sn goes in as the address, and only the inner transferProgram part is
            // sent as data. The requester takes over the callback and delivers the terminal's
            // answer.
            TarsicRequestData record(ProgramTransfer::command, ProgramTransfer::askFolders,
                request.sn, structToJson(request.transferProgram));
            record.type = ProgramTransfer::subCommand;
            m_requester.request(record, std::move(answer));
        },
        json, std::move(callback));
}

void ProgramEditor::finishTransferProgram(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answer) {
            ns::EndTransferProgram request;
            jsonToStruct(data, request);
            // Uses the same command and sub-command as getTransferProgramUrl; the confirm argument
            // tells the two requests apart. Nothing in the terminal's transfer state is touched
            // here.
            TarsicRequestData record(ProgramTransfer::command, ProgramTransfer::confirm, request.sn,
                structToJson(request.endTransferProgramInfo));
            record.type = ProgramTransfer::subCommand;
            m_requester.request(record, std::move(answer));
        },
        json, std::move(callback));
}
