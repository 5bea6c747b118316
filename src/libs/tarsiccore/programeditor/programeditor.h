#pragma once

#include "ftp/ftphelper.h"
#include "ftp/iftpclient.h"
#include "imodule/imodule.h"
#include "programeditor/operationreply.h"
#include "programeditor/pageeditor.h"
#include "programeditor/programeditorprivate.h"
#include "programeditor/programfolderwriter.h"
#include "programeditor/programstore.h"
#include "programeditor/templatestore.h"
#include "records/programtransfer/programtransferrecords.h"
#include "tarsiccore_global.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class PlayFont;

// The display programs built on the PC: the program store (create, list, delete), pages and
// widgets of a program's play list, the program folder a terminal plays, and the layout
// templates. Every such operation works on the local store and the PC's files, runs on the
// calling thread inside the request guard and calls back exactly once before it returns: a
// request that is not JSON or misses a required key answers 16 with the JSON library's text.
// The transfer of a program folder to a terminal is the exception: it answers from its worker.
class TARSIC_EXPORT ProgramEditor : public IModule {
public:
    // The FTP client is not kept: transfers take their clients from the editor's own pool.
    ProgramEditor(ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient);
    ~ProgramEditor() override;
    ProgramEditor(const ProgramEditor&) = delete;
    ProgramEditor& operator=(const ProgramEditor&) = delete;

    // Program store.
    void createProgram(const std::string& json, ResultCallback callback);
    void deleteProgram(const std::string& json, ResultCallback callback);
    void getProgram(const std::string& json, ResultCallback callback);

    // Pages and widgets.
    void addPage(const std::string& json, ResultCallback callback);
    void deletePage(const std::string& json, ResultCallback callback);
    void getPageParam(const std::string& json, ResultCallback callback);
    void setPageParam(const std::string& json, ResultCallback callback);
    void setPageParams(const std::string& json, ResultCallback callback);
    void addWidget(const std::string& json, ResultCallback callback);
    void getWidgetParam(const std::string& json, ResultCallback callback);
    void setWidgetParam(const std::string& json, ResultCallback callback);
    void deleteWidget(const std::string& json, ResultCallback callback);
    void moveMedia(const std::string& json, ResultCallback callback);

    // Program files.
    void makeProgram(const std::string& json, ResultCallback callback);
    void setAudioMedioProgram(const std::string& json, ResultCallback callback);
    void getFileMD5(const std::string& json, ResultCallback callback);

    // Layout templates.
    void addTpl(const std::string& json, ResultCallback callback);
    void editTpl(const std::string& json, ResultCallback callback);
    void deleteTpl(const std::string& json, ResultCallback callback);
    void getCustomerTpl(const std::string& json, ResultCallback callback);
    void setSystemTplInfo(const std::string& json, ResultCallback callback);
    // The start-up repair of templates 4 and 5; never throws.
    void adaptSystemTpl();

    // Program transfer (programtransfer.h): progress reports, then one final answer.
    void startTransferProgram(const std::string& json, ResultCallback callback);
    // Ends the terminal's running transfer and answers 0 on the calling thread before it
    // returns; the stopped transfer then answers ERR_CURL_ABORTED_BY_CALLBACK. A start made on
    // that answer, or while the stopped run winds down, is taken and waits for it.
    void stopProgramTransfer(const std::string& json, ResultCallback callback);
    // The two terminal commands of a transfer on their own (30/3/9 with the "transferProgram"
    // of an ns::TransferProgramInfo, 30/3/13 with the "endTransferProgramInfo" of an
    // ns::EndTransferProgram); the terminal's reply reaches the callback unchanged.
    void getTransferProgramUrl(const std::string& json, ResultCallback callback);
    void finishTransferProgram(const std::string& json, ResultCallback callback);

    // The fonts of a transfer request ("fonts", "localFontPath"): nothing to do (0) without
    // fonts or when the terminal lists no fonts (51/1/5); otherwise installs them with font
    // (PlayFont::updateFont), whose answers reach callback. A transfer does not call it: fonts
    // named in a transfer request reach the terminal only when a host calls this.
    void fontManger(const ns::StartTransferProgram& request, ResultCallback callback,
        std::shared_ptr<PlayFont> font);

    // The transfer state of a terminal, made on first use with the terminal's pooled FTP client
    // (a new client is pooled when it has none). For a start, the state's font module is also
    // given that client.
    std::shared_ptr<ProgramEditorPrivate> transferState(
        const std::string& sn, bool forStart = false);

private:
    // Runs step inside the request guard and answers its reply once.
    void run(const std::string& json, ResultCallback callback,
        std::function<OperationReply(const std::string&)> step);
    OperationReply createProgramStep(const std::string& json);
    OperationReply deleteProgramStep(const std::string& json);
    OperationReply getProgramStep();

    FtpHelper m_ftphelper;
    // Held while getProgram reads the stored programs (not while it answers).
    std::mutex m_programMutex;
    std::map<std::string, std::shared_ptr<ProgramEditorPrivate>> m_transferRecords;
    std::mutex m_transferMutex;
    // The threads of every terminal's transfers, shared with the records.
    std::shared_ptr<OwnThreads> m_threads = std::make_shared<OwnThreads>();

    ProgramStore m_programs;
    TemplateStore m_templates;
    PageEditor m_pages;
    ProgramFolderWriter m_files;
};
