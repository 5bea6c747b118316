#include "uploaddump/uploaddump.h"

#include "http/httpttools.h"
#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "ownfilesender/ownfilesender.h"
#include "playerpath/playerpath.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "uploaddump/sdksettings.h"
#include "uploaddump/zqexceptionhandler.h"

#include <QString>

#include <list>
#include <map>
#include <mutex>

namespace {

// The root folder and credentials of the latest initialisation, read by the posting step on
// the start-up thread.
struct CrashReportState {
    std::mutex mutex;
    std::string rootDir;
    std::string credentials;
};

CrashReportState& state()
{
    // Never destroyed: a start-up thread may read it while the process ends.
    static CrashReportState* s = new CrashReportState();
    return *s;
}

} // namespace

std::string crashCollectorUrl(bool backup)
{
    const std::string host = backup
        ? Settings::text(crashCollectorBackupKey, crashCollectorBackupDefault)
        : Settings::text(crashCollectorHostKey, crashCollectorHostDefault);
    return Settings::withScheme(host) + "/crashreports";
}

bool installDumpHandler(const std::string& rootDir, const std::string& credentials)
{
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().rootDir = rootDir;
        state().credentials = credentials;
    }
    const std::string folder = rootDir + "/dump/";
    // A dump holds the process's memory, secrets among them: none is written into a folder
    // that is not the user's alone.
    std::string refusal;
    if (!PlayerPath::createPrivateDir(folder, &refusal)) {
        TLOG_ERROR("crash dumps are not written: the folder is not used: {}", refusal);
        return false;
    }
    static std::once_flag once;
    std::call_once(once, [&folder] {
        // Kept to the end of the process; going away at exit leaves the handler installed.
        static const ZQExceptionHandler handler(QString::fromStdString(folder),
            QString::fromStdString(SdkSettings::instance().version()),
            ZQExceptionHandler::companyName);
        (void)handler;
    });
    return true;
}

void dumpcallback(httptTools& http, const std::atomic<bool>* stop)
{
    if (!SdkSettings::instance().uploadDumpFile())
        return;
    std::string rootDir;
    std::string credentials;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        rootDir = state().rootDir;
        credentials = state().credentials;
    }
    const std::string folder = rootDir + "/dump/";
    TLOG_ERROR("dumpcallback 1,{}", folder);
    const std::string version = SdkSettings::instance().version();
    const auto send = [&](int fd, const std::string& path) {
        TLOG_ERROR("dumpcallback 2");
        std::map<std::string, uploadContent> form;
        form["hostname"] = uploadContent {"", false};
        form["ip"] = uploadContent {"", false};
        form["prod"] = uploadContent {credentials, false};
        form["ver"] = uploadContent {version, false};
        form["upload_file_minidump"] = uploadContent {path, true, fd};
        const std::list<std::string> headers {"Content-Type:multipart/form-data;"};
        std::string reply;
        std::string url = crashCollectorUrl(false);
        // Only a collector that took the dump (2xx) lets it go: after a refusal or an error
        // page the dump waits for the next start.
        const auto taken = [&] {
            long status = 0;
            reply.clear();
            return http.httpUpload(url, headers, form, reply, status) && status >= 200
                && status <= 299;
        };
        bool sent = taken();
        if (!sent && !(stop && *stop)) {
            url = crashCollectorUrl(true);
            sent = taken();
        }
        TLOG_INFO("upload dump to url: {}", LogMask::withoutQueries(url));
        TLOG_INFO("http upload response = {}", LogText::maskedNetwork(reply));
        return sent;
    };
    // Files in a folder that another user may write are not this process's dumps; a link in
    // ours could name any file this user may read.
    std::string refusal;
    if (!OwnFileSender::sendEach(folder, ".dmp", {}, send, stop, &refusal))
        TLOG_ERROR("dumpcallback: the folder is not used: {}", refusal);
    TLOG_ERROR("dumpcallback");
}
