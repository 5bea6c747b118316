#pragma once

#include "ftp/iftpclient.h"
#include "http/ihttphelper.h"
#include "imodule/imodule.h"
#include "ownthreads/ownthreads.h"
#include "records/updatepackage/updatepackagerecords.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccore_global.h"
#include "updatehelper/packagecontents.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Updates of a terminal's software from update packages on the PC: the terminal's app
// (updateApp), its system (updateOS) and extra apps (startUploadApk). An update reads the
// package's description and has the terminal verify it (command 12, operation 19) unless the
// terminal's firmware predates verification, uploads the package by FTP with progress reports
// (ERR_UPDATEPACKAGE_UPLOADING; a package of size 0 gets ERR_UPDATEPACKAGE_TRANSPORT once
// instead, before the upload's end), and then asks the terminal to install it
// (ERR_UPDATEPACKAGE_UPLOAD_FINISHED, then command 12, operation 8, whose reply ends the update).
// The module also finds and downloads online packages, lists local packages and reads entries of
// package archives.
//
// State is kept per terminal and kind (app kind: app packages and extra apps; system kind):
// a second update of the same kind for the same terminal while one uploads is refused with
// ERR_UPDATE_RUNNING and its text, and the running one goes on; an update holds its slot until
// its final answer (the terminal's reply to the install command included). Each update runs on
// a thread of its own from its claim (verification, upload, install command) with a progress
// thread and an FTP client of its own, each download on a download thread and a progress
// thread. They are the module's OwnThreads and reach the module only through its line: the
// module stops and joins them, or lets them all go when it is destroyed on one of them (a host
// that re-initialises the SDK from an answer), and each run then ends with its stop's answer.
// A stop reaches an update in every phase and returns at once; its answer comes from the run's
// thread once the run has let go of its slot (an update started on it is taken), and a module
// destroyed meanwhile ends each update with the stop's final answer.
// No host callback runs while one of the module's locks is held.
class TARSIC_EXPORT UpdateHelper : public IModule {
public:
    UpdateHelper(ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient,
        IHttpHelper& httpHelper);
    ~UpdateHelper() override;
    UpdateHelper(const UpdateHelper&) = delete;
    UpdateHelper& operator=(const UpdateHelper&) = delete;

    void updateApp(const std::string& json, ResultCallback callback);
    void updateOS(const std::string& json, ResultCallback callback);
    void startUploadApk(const std::string& json, ResultCallback callback);
    void update3rdApp(const std::string& json, ResultCallback callback);
    // Stops the running uploads: those of the request's "sn" when it names one, else all.
    void stopCurrentUpdateTask(const std::string& json, ResultCallback callback);
    void updateVerify(const std::string& json, ResultCallback callback);

    void getOnlineUpgradeFile(const std::string& json, ResultCallback callback);
    void downloadUpgradeFile(const std::string& json, ResultCallback callback);
    void stopDownloadUpgradeFile(const std::string& json, ResultCallback callback);

    void queryFileByType(const std::string& json, ResultCallback callback);
    void readFileContentFromZipFile(const std::string& json, ResultCallback callback);

    // The package digests and archive entries read so far.
    PackageContents& packageContents() { return m_contents; }

    struct UploadSession;
    struct Download;

private:
    using SessionKey = std::pair<std::string, int>; // serial number, kind

    void startUpdate(const std::string& json, ResultCallback callback, FtpFileTag kind);
    std::shared_ptr<UploadSession> claimSlot(
        const std::string& sn, FtpFileTag kind, ResultCallback& callback);
    void startRun(const std::shared_ptr<UploadSession>& session);
    // What runs on a run's own threads is static: the module may be destroyed on one of them,
    // and then no member may be called. self is reached only inside the run's line, which says
    // whether the module is still there.
    static void runUpdate(UpdateHelper* self, const std::shared_ptr<UploadSession>& session);
    static bool verified(UpdateHelper* self, UploadSession& session);
    static void runUpload(UpdateHelper* self, const std::shared_ptr<UploadSession>& session);
    static void runProgress(const std::shared_ptr<UploadSession>& session);
    static void uploadEnded(
        UpdateHelper* self, UploadSession& session, unsigned short code, const std::string& text);
    static void install(UpdateHelper* self, UploadSession& session, const std::string& parameters);
    static void finishUpload(UploadSession& session, unsigned short code, const std::string& text);
    static void endRun(UploadSession& session, unsigned short code, const std::string& text);
    static void endStopped(UploadSession& session);
    static void endProgress(UploadSession& session);

    // Also keeps the session's playerProduct, from the same read as the address.
    ns::FtpParam ftpParam(UploadSession& session) const;
    std::string updateDataText(const ns::VerifyInfo& description, const ns::FtpParam& parameters,
        const std::string& packageType, bool playerProduct);
    // From the stored firmware text of the terminal.
    static bool takesDirectRoad(const std::string& firmware);
    static bool loggedInOnBothChannels(const std::string& sn);

    std::string spliceDownloadUrl(const std::string& region, const std::string& productCode) const;
    // The region of the host that resolves fastest ("cn" when none does); gives up at the
    // module's end, whatever look-up is under way.
    static std::string getResponseFastestUrl(
        const std::map<std::string, std::string>& hostRegions, const ModuleLine::Handle& line);
    void lookUp(const std::string& product, ResultCallback callback);
    static void runDownload(UpdateHelper* self, const std::shared_ptr<Download>& download);
    static void runDownloadProgress(const std::shared_ptr<Download>& download);
    static void downloadEnded(Download& download, unsigned short code);
    void stopDownloads(std::vector<std::shared_ptr<Download>>& downloads);

    std::map<std::string, std::string> m_hostRegions; // manager host -> region key
    IFtpClient& m_ftpWrapper; // kept for the constructor's shape; each upload has its own client
    IHttpHelper& m_httpHelper;
    TarsicCommon m_common;
    PackageContents m_contents;

    std::mutex m_sessionsMutex;
    std::map<SessionKey, std::shared_ptr<UploadSession>> m_sessions;
    // The description of the last verified package of each terminal and kind: an update on
    // the direct road and an extra app take their "version" from it.
    std::map<SessionKey, ns::VerifyInfo> m_descriptions;

    std::mutex m_downloadMutex;
    // The downloads a stop may reach; ended ones go at the next download.
    std::vector<std::shared_ptr<Download>> m_downloads;

    // Last: the runs' threads, ended first by the destructor.
    OwnThreads m_threads;
};
