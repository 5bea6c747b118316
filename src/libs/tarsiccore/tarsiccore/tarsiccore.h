#pragma once

#include "burypoint/burypoint.h"
#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "http/httphelper.h"
#include "http/httpttools.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccore_global.h"
#include "tarsiccorecommon/tarsiccoretypes.h"
#include "tarsicrequester/tarsicrequester.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The classes of the module table, declared for the members and getters.
#define TARSIC_CORE_SEARCH(Class, getter, header, args) class Class;
#define TARSIC_CORE_MODULE(Class, getter, header, args) class Class;
#define TARSIC_CORE_UNBUILT(Class, getter, header) class Class;
#include "tarsiccore/coremodules.def"
#undef TARSIC_CORE_SEARCH
#undef TARSIC_CORE_MODULE
#undef TARSIC_CORE_UNBUILT

// The process-wide object of the SDK: the terminal requester and its transport, the local
// store, the cloud and file-transfer clients and one object of every module of the module table
// (coremodules.def). init brings the SDK up; every exported function reaches its module here.
//
// Threads: each initialisation starts one start-up thread (server-list fetches, the posting of
// earlier crash dumps, the usage-record upload). The destructor stops and joins them; modules
// and clients join their own.
class TARSIC_EXPORT TarsicCore {
public:
    static TarsicCore& getInstance();
    // The process's core, or null once it is destroyed at the process's exit. A host may still
    // call an export then (from an exit handler or a static destructor of its own, or inside an
    // answer that an SDK thread gives meanwhile): what reaches the core through this (the
    // getters, isUp, initLive) answers as before initialisation instead of touching it.
    static TarsicCore* live();
    // True once an initialisation has succeeded, false before and after the core's end.
    static bool isUp();
    // init on the live core; ERR_COMMON once it is gone.
    static TarsicError initLive(
        const std::string& rootDir, const std::string& credentials, EnumType source);
    ~TarsicCore();
    TarsicCore(const TarsicCore&) = delete;
    TarsicCore& operator=(const TarsicCore&) = delete;

    // Brings the SDK up under rootDir: the first successful call opens the log
    // (ERR_LOG_START_FAILED when it cannot) and the store (ERR_DATABASE_OPEN_FAILED), the log
    // and db folders being the user's alone (a link, another user's folder or one that others
    // may write is refused with that code, as is a link or another user's file under the
    // store's name or its side files' names; a root that its group or others may write and
    // that is not sticky, or another user's root, is refused with the code of the first of the
    // two still to open, so that no folder of another user can take db/'s place after the
    // check); every call
    // then installs the crash handler, rebuilds the modules, stores the root folder, installs the
    // default layout templates into an empty store and starts a start-up thread. An empty root is
    // refused with ERR_LOG_START_FAILED before anything is created. The credentials are never
    // logged.
    TarsicError init(const std::string& rootDir, const std::string& credentials, EnumType source);
    // The once-per-process part: log and store (see init). Opens again what a failed earlier
    // call could not open; once both are open it only does the "ios" replacement of the
    // terminal search object (the one replaced goes to replaced).
    TarsicError initCore(
        const std::string& rootDir, EnumType source, std::vector<std::shared_ptr<void>>& replaced);

    // (0, "pong") on the calling thread once an initialisation has succeeded; no answer before;
    // an empty callback is only logged.
    void ping(ResultCallback callback);
    void setPlatform(const std::string& platform);
    bool isInitialised() const { return m_isInit.load(); }

    // The store's text of the three server-list documents: "https://" + setting "downloadHost"
    // (a value that names its scheme, "http://" or "https://", is used as it is) + path. The
    // node list decides where cloud passwords go, so it is not fetched over plain HTTP unless
    // the setting asks for it.
    static std::string serverListUrl(const char* path);
    static constexpr const char* downloadHostKey = "downloadHost";
    static constexpr const char* downloadHostDefault = "download.tarsic.invalid";
    static constexpr const char* timeServerPath = "/cumora_api_host/timehost.json";
    static constexpr const char* nodeServerPath = "/cumora_api_host/host.json";
    static constexpr const char* cumoraNodePath = "/cumora_api_host/nodes.json";
    static constexpr const char* databaseFileName = "tarsiccore.db";

    // The getters of the module table: copies of the members (empty before initialisation and
    // after the core's end).
#define TARSIC_CORE_SEARCH(Class, getter, header, args) static std::shared_ptr<Class> getter();
#define TARSIC_CORE_MODULE(Class, getter, header, args) static std::shared_ptr<Class> getter();
#define TARSIC_CORE_UNBUILT(Class, getter, header) static std::shared_ptr<Class> getter();
#include "tarsiccore/coremodules.def"
#undef TARSIC_CORE_SEARCH
#undef TARSIC_CORE_MODULE
#undef TARSIC_CORE_UNBUILT

    // The clients the modules are given.
    ITarsicRequester& requester()
    {
        return m_requester;
    }
    IDataManager& dataManager()
    {
        return m_dataManager;
    }
    IHttpHelper& httpHelper()
    {
        return m_httpHelper;
    }
    IFtpClient& ftpClient()
    {
        return m_ftpClient;
    }

private:
    TarsicCore();
    // Builds the modules anew; the ones they replace go to replaced, for the caller to release.
    void initTarsiccore(std::vector<std::shared_ptr<void>>& replaced);
    // Closes the search objects' sockets first (their ports are fixed), then builds them anew;
    // with pause, waits 300 ms in between. The closed ones go to replaced: their workers may be
    // in a host answer that waits for the init lock, so they end once it is let go.
    void replaceSearchObjects(bool pause, std::vector<std::shared_ptr<void>>& replaced);
    void installLayoutTemplates();
    void startStartupThread();
    void runStartup(std::shared_ptr<HttpHelper> http);

    std::unique_ptr<TarsicCommon> m_common;
    // Created once: a fetch of an earlier start-up thread keeps running on it after a later
    // initialisation.
    std::shared_ptr<HttpHelper> m_startupHttp;
    std::unique_ptr<FtpClient> m_ftpOwned;
    TarsicRequester m_requester;
    DataManager m_dataManager;
    // The usage-record uploader; its passes run on the start-up threads.
    BuryPoint m_buryPoint {m_dataManager};
    // The crash dumps' posts of the start-up threads, which the core's end ends.
    httptTools m_startupPosts;
    HttpHelper m_httpHelper;
    FtpClient m_ftpClient;
    std::string m_platform;
    std::mutex m_platformMutex;

    // The module table's members, read and replaced atomically.
#define TARSIC_CORE_SEARCH(Class, getter, header, args) std::shared_ptr<Class> m_##getter;
#define TARSIC_CORE_MODULE(Class, getter, header, args) std::shared_ptr<Class> m_##getter;
#define TARSIC_CORE_UNBUILT(Class, getter, header) std::shared_ptr<Class> m_##getter;
#include "tarsiccore/coremodules.def"
#undef TARSIC_CORE_SEARCH
#undef TARSIC_CORE_MODULE
#undef TARSIC_CORE_UNBUILT

    std::atomic<bool> m_isInit {false};
    std::mutex m_initMutex; // one initialisation at a time

    struct StartupThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_startupMutex;
    std::list<StartupThread> m_startupThreads;
    std::atomic<bool> m_stopping {false};
};
