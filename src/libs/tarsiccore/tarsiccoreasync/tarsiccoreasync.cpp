/*
 * Runs the host's asynchronous calls and keeps the texts that usage records need.
 * exportFuncAPIAsync is installed as the dispatcher during static initialisation; it logs the
 * masked request and runs the bound operation with the host's callback. initInternal starts the
 * core and stores the root folder and the disk number, from which usageRecordPath later builds its
 * file name. A login passes through loginWrapper, which asks for the firmware before the host
 * hears of the success and keeps that reply as terminal info. One static mutex guards the kept
 * texts, and no host callback is called here while it is held.
 */
#include "tarsiccoreasync/tarsiccoreasync.h"

#include "errortext/errortext.h"
#include "exportframe/exportmacros.h"
#include "logmask/logmask.h"
#include "playerpath/playerpath.h"
#include "quiltime/quiltime.h"
#include "records/search/searchrecords.h"
#include "requester/requestguard.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccore/coremoduleincludes.h"
#include "tarsiccore/tarsiccore.h"
#include "updatehelper/updatehelper.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// Stands until setDevLang replaces it.
std::string TarsicCoreAsync::m_devLang = "CPP";
std::string TarsicCoreAsync::m_credentials;
std::string TarsicCoreAsync::m_sdkRootDir;
std::string TarsicCoreAsync::m_diskSN;
std::string TarsicCoreAsync::m_terminalInfo;
// Held for each access to the texts above and while a usage line is appended. It is not recursive,
// so code that holds it must not call devLang, sdkRootDir, usageRecordPath or the other readers.
std::mutex TarsicCoreAsync::m_mutex;

namespace {

// The export frame runs every asynchronous export through this dispatcher.
[[maybe_unused]] const bool g_dispatcherInstalled
    = (ExportFrame::setDispatcher(&TarsicCoreAsync::exportFuncAPIAsync), true);

// A package-file query of the update module called directly: the module's pointer is held
// until the operation returns, and the operation gets the host's callback itself.
void callUpdateHelper(const char* funcName,
    void (UpdateHelper::*operation)(const std::string&, ResultCallback), const char* data,
    ResultCallback callback)
{
    // The callback is passed on but not moved yet, because the refusal on the next line still
    // needs it; only the operation itself takes it over.
    const std::shared_ptr<UpdateHelper> helper
        = ExportFrame::initialisedModule(funcName, &TarsicCore::getUpdateHelper, callback);
    if (!helper || ExportFrame::refuseDeepRequest(data, callback))
        return;
    ((*helper).*operation)(ExportFrame::text(data), std::move(callback));
}

} // namespace

void TarsicCoreAsync::exportFuncAPIAsync(
    BoundOperation op, const char* data, ResultCallback callback, const char* funcName)
{
    // A null name or text becomes an empty string here, so the log lines and the operation work
    // with valid pointers.
    const char* name = funcName ? funcName : "";
    const char* text = data ? data : "";
    // Masking parses the request: only when the line is written.
    if (auto logger = SpdLogger::getSpdLog(); logger && logger->should_log(spdlog::level::info)) {
        const std::string shown = ExportFrame::requestIsSecret(name) ? LogMask::lengthOnly(text)
                                                                     : LogMask::maskRequest(text);
        TLOG_INFO("exportFuncAPIAsync  begin funcName:{},data:{}", name, shown);
    }
    // The operation gets its own copy of the host's callback: a forwarding wrapper around it
    // would add nothing but an allocation. Only an empty host callback is replaced, by one that
    // drops the answers. An exception that escapes the operation is answered the same way.
    const ResultCallback forward
        = callback ? std::move(callback) : ResultCallback([](unsigned short, const char*) {});
    if (op)
        RequestGuard::guard(
            [&] { op(text, forward); }, forward, text, ExportFrame::requestIsSecret(name));
    TLOG_INFO("exportFuncAPIAsync  end funcName:{}", name);
}

int TarsicCoreAsync::zlInit(const char* rootDir, const char* credentials)
{
    return initInternal(rootDir, credentials, ENUM_TYPE_SDK);
}

// Stores the texts, starts the core and then adds the disk number. The code returned is that of
// the core's start; the disk number is stored whatever that code is, as long as the core is live.
int TarsicCoreAsync::initInternal(const char* rootDir, const char* credentials, EnumType source)
{
    // After the core's end the kept texts below may be destroyed as well (a call from a host's
    // exit handler or from a thread of its own while the process exits).
    if (!TarsicCore::live())
        return ERR_COMMON;
    const std::string credentialsText = ExportFrame::text(credentials);
    std::string root = ExportFrame::text(rootDir);
    for (char& c : root) {
        if (c == '\\')
            c = '/';
    }
    if (!root.empty() && root.back() == '/')
        root.pop_back();
    // A host may call zlInit on two threads at once (one from inside an answer): the texts kept
    // for the usage records are read and written under the lock.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_credentials = credentialsText;
        m_sdkRootDir = root;
    }
    const int code = TarsicCore::initLive(root, credentialsText, source);
    // Tested again because the core may have ended while it was being started; the static texts
    // must not be touched after that.
    if (!TarsicCore::live())
        return code;
    // Read before the lock is taken, so other threads that need the texts do not wait for the
    // hardware query.
    const std::string disk = TarsicCommon().getHardWare();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_diskSN = disk;
    }
    return code;
}

void TarsicCoreAsync::setDevLang(const char* lang)
{
    const std::string text = ExportFrame::text(lang);
    // The static text may already be destroyed once the core has ended, so the call is dropped
    // before the lock is touched.
    if (!TarsicCore::live())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devLang = text;
}

void TarsicCoreAsync::zlSetPlatform(const char* platform)
{
    // live gives null when there is no core, and the setting is then ignored.
    if (TarsicCore* core = TarsicCore::live())
        core->setPlatform(ExportFrame::text(platform));
}

void TarsicCoreAsync::zlPingAsync(ResultCallback callback)
{
    if (TarsicCore* core = TarsicCore::live())
        core->ping(std::move(callback));
}

std::string TarsicCoreAsync::getSNFromData(const std::string& json)
{
    // Parsing without exceptions gives a discarded value for malformed text, which is not an
    // object either. Broken JSON, a list, a missing sn and a number as in {"sn":5} therefore all
    // give the empty string.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object())
        return {};
    auto it = doc.find("sn");
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Wraps the host's login callback. A failed login is passed on at once; a successful one is held
// back until the firmware request has answered, so the host still gets one answer for it. The
// wrapper owns the callback, the serial number and the request function, as it runs after this
// call has returned.
ResultCallback TarsicCoreAsync::loginWrapper(
    ResultCallback host, std::string sn, FirmwareRequest firmwareRequest)
{
    return [host = std::move(host), sn = std::move(sn),
               firmwareRequest = std::move(firmwareRequest)](
               unsigned short code, const char* text) {
        const char* answer = text ? text : "";
        // This code is only logged, and the host gets no answer for it.
        if (code == ERR_DISCONNECT_SUCCESS) {
            TLOG_ERROR("exportFuncAPIAsync loginTerminal callback DisConnectSuccess return");
            return;
        }
        // The internal time-out code is translated: the host sees ERR_SOCKET_TIMEOUT with its
        // description instead.
        if (code == ERR_CALLBACK_TIMEOUT) {
            TLOG_ERROR("exportFuncAPIAsync loginTerminal callback_TIMEOUT callback code:{}", code);
            if (host)
                host(ERR_SOCKET_TIMEOUT, descriptionWithError(ERR_SOCKET_TIMEOUT).c_str());
            return;
        }
        TLOG_DEBUG("zlLoginAsync data callback begin");
        if (code != 0) {
            if (host)
                host(code, answer);
            return;
        }
        nlohmann::json body;
        ns::to_json(body, ns::Sn {sn});
        // Bytes that are not valid UTF-8 are replaced; with the default handler dump would throw
        // inside the callback.
        const std::string request
            = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // The login text is copied into the callback, since the pointer belongs to an answer that
        // may be over when the firmware arrives. The host gets code 0 and this text even if the
        // firmware request fails; code2 only decides whether the terminal info is replaced.
        ResultCallback firmware
            = [host, loginText = std::string(answer)](unsigned short code2, const char* text2) {
                  if (host)
                      host(0, loginText.c_str());
                  if (code2 == 0) {
                      // Taken after the host has been called: a host may call zlInit from inside
                      // the answer, and that needs the same mutex.
                      std::lock_guard<std::mutex> lock(m_mutex);
                      m_terminalInfo = text2 ? text2 : "";
                  }
              };
        if (firmwareRequest)
            firmwareRequest(request.c_str(), std::move(firmware));
        else
            firmware(ERR_COMMON, "");
        TLOG_DEBUG("zlLoginAsync data callback end");
    };
}

// Passes each answer on unchanged, apart from a null text becoming empty, and logs before and
// after it. The name is copied into the wrapper because the reference may not outlive this call.
ResultCallback TarsicCoreAsync::searchWrapper(const std::string& exportName, ResultCallback host)
{
    return [exportName, host = std::move(host)](unsigned short code, const char* text) {
        TLOG_DEBUG("{} data callback begin", exportName);
        qDebug().noquote() << QString::fromStdString(exportName + " data callback begin ");
        if (host)
            host(code, text ? text : "");
        TLOG_DEBUG("{} data callback end", exportName);
        qDebug().noquote() << QString::fromStdString(exportName + " data callback end ");
    };
}

// Records whose times give the same date string share one file. With root /opt/sdk and disk D1 the
// path is /opt/sdk/apicalled/D1_, then the date and .json.
std::string TarsicCoreAsync::usageRecordPath(std::int64_t ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sdkRootDir + "/apicalled/" + m_diskSN + "_" + QuilTime::getDateString(ms) + ".json";
}

void TarsicCoreAsync::appendUsageRecord(const ns::APIContent& content)
{
    // A record is uploaded and lies on disk: its request and result lose their secrets as a
    // log line does.
    ns::APIContent masked = content;
    masked.data = LogMask::maskSecrets(content.data);
    masked.result = LogMask::maskSecrets(content.result);
    nlohmann::json j;
    ns::to_json(j, masked);
    // Dumped without indentation, and line breaks inside strings are escaped, so one record is
    // exactly one line of the file.
    const std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The path and the folder are built before the lock below, because both calls take the same
    // mutex and would block for ever under it.
    const std::string path = usageRecordPath(content.responseTime);
    const std::string folder = sdkRootDir() + "/apicalled/";
    std::lock_guard<std::mutex> lock(m_mutex); // one line at a time
    std::string refusal;
    if (!PlayerPath::createPrivateDir(folder, &refusal)) {
        TLOG_ERROR("usage record not written: the folder is not used: {}", refusal);
        return;
    }
    const int fd = PlayerPath::openPrivateFile(path, O_WRONLY | O_APPEND);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "a");
    if (!file) {
        // A failed fdopen does not take over the descriptor, so it has to be closed here; after a
        // success fclose closes both.
        if (fd >= 0)
            ::close(fd);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

void TarsicCoreAsync::doSomething(
    ResultCallback callback, ns::APIContent& content, unsigned short code, const char* data)
{
    // The host is answered first and without the lock, so it may call back into this class, and
    // writing the record does not delay its answer.
    if (callback)
        callback(code, data ? data : "");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (content.terminalInfo.empty()) {
            content.terminalInfo = m_terminalInfo;
            return;
        }
    }
    // A call without a serial number leaves no record, and neither does an answer with
    // ERR_MEDIA_UPLOADING.
    if (content.sn.empty() || code == ERR_MEDIA_UPLOADING)
        return;
    // Also picks the file: appendUsageRecord derives the date in the path from this time.
    content.responseTime = QuilTime::getCurrentMilliseconds();
    content.code = code;
    content.result = data ? data : "";
    appendUsageRecord(content);
}

// Like the readers below it returns a copy made under the lock, so the caller's text stays the
// same when another thread sets a new one.
std::string TarsicCoreAsync::devLang()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devLang;
}

std::string TarsicCoreAsync::credentials()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_credentials;
}

std::string TarsicCoreAsync::sdkRootDir()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sdkRootDir;
}

std::string TarsicCoreAsync::diskSN()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_diskSN;
}

std::string TarsicCoreAsync::terminalInfo()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_terminalInfo;
}

void TarsicCoreAsync::zlEeadFileContentFromZipFileAsync(const char* data, ResultCallback callback)
{
    // Refused before anything is logged or looked up, as there is no callback through which a
    // later error could be reported.
    if (!callback) {
        ExportFrame::rejectEmptyCallback(__func__);
        return;
    }
    TLOG_DEBUG("readFileContentFromZipFile");
    qDebug().noquote() << "readFileContentFromZipFile";
    callUpdateHelper(
        __func__, &UpdateHelper::readFileContentFromZipFile, data, std::move(callback));
}

void TarsicCoreAsync::zlQueryUpdateFileByTypeAsync(const char* data, ResultCallback callback)
{
    if (!callback) {
        ExportFrame::rejectEmptyCallback(__func__);
        return;
    }
    qDebug().noquote() << "UpdateHelper::queryFileByType";
    TLOG_DEBUG("queryFileByType");
    callUpdateHelper(__func__, &UpdateHelper::queryFileByType, data, std::move(callback));
}

// The statics of the export list.
#define TARSIC_EXPORT_OP(...) TARSIC_DEFINE_EXPORT_STATIC(TarsicCoreAsync, __VA_ARGS__)
// Empty on purpose for this pass: of the list's entries only those written with TARSIC_EXPORT_OP
// produce a static here, and the other two kinds expand to nothing.
#define TARSIC_EXPORT_FN(...)
#define TARSIC_EXPORT_MULTI(...)
#include "exportlist.def"
#undef TARSIC_EXPORT_OP
#undef TARSIC_EXPORT_FN
#undef TARSIC_EXPORT_MULTI
