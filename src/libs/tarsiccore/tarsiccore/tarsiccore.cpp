#include "tarsiccore/tarsiccore.h"

#include "datamanager/sqloperation.h"
#include "layouttemplates/layouttemplates.h"
#include "logmask/logtext.h"
#include "ownthreads/ownthreads.h"
#include "playerpath/playerpath.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccore/coremoduleincludes.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "uploaddump/sdksettings.h"
#include "uploaddump/uploaddump.h"

#include <QDebug>
#include <QLoggingCategory>
#include <spdlog/details/console_globals.h>
#include <spdlog/details/registry.h>

#include <chrono>
#include <vector>

namespace {

// What the first successful initialisation opened; never closed again.
std::atomic<bool> g_coreOpen {false};
std::atomic<bool> g_sourceSet {false};
// Set first thing in the core's destructor. Constant-initialised and trivially destructible, so
// it can still be read after every other static is gone.
std::atomic<bool> g_coreEnded {false};

} // namespace

TarsicCore& TarsicCore::getInstance()
{
    // Process-wide objects that the core's threads still use while the core goes are made
    // first, so that they are destroyed after it.
    static const bool dependencies = [] {
        sqloperation::getInstance();
        DataManager::getInstance();
        TarsicCoreCommon::copyTerminalStates();
        TarsicCoreCommon::getSource();
        // What an initialisation reads, so that one on another thread while the process exits
        // (it finishes before the core's end goes on) never meets it destroyed.
        LayoutTemplates::defaultDocument();
        SdkSettings::instance();
        // The log's registry and console lock, and Qt's debug output (its category and message
        // pattern are made on first use): a start-up thread still writing its lines while the
        // process exits must not meet them destroyed.
        spdlog::details::registry::instance();
        spdlog::details::console_mutex::mutex();
        QLoggingCategory::defaultCategory();
        qFormatLogMessage(QtDebugMsg, QMessageLogContext(), QString());
        return true;
    }();
    (void)dependencies;
    static TarsicCore core;
    return core;
}

TarsicCore* TarsicCore::live()
{
    return g_coreEnded ? nullptr : &getInstance();
}

bool TarsicCore::isUp()
{
    TarsicCore* core = live();
    return core && core->isInitialised();
}

TarsicError TarsicCore::initLive(
    const std::string& rootDir, const std::string& credentials, EnumType source)
{
    TarsicCore* core = live();
    return core ? core->init(rootDir, credentials, source) : ERR_COMMON;
}

namespace {

// A search object on its way out: its sockets close now, under the init lock, so that the next
// one can bind the fixed ports; the object itself (its worker) ends once the lock is let go.
template <class Search> std::shared_ptr<void> closedSearch(std::shared_ptr<Search> search)
{
    if (search)
        search->closeSockets();
    return search;
}

} // namespace

TarsicCore::TarsicCore() = default;

TarsicCore::~TarsicCore()
{
    g_coreEnded = true;
    // The modules' threads are waited for only a while now: one the host holds in an answer
    // may never come back while the process exits.
    OwnThreads::processEnds();
    m_stopping = true;
    // An initialisation that passed live() on another thread before the flag was set finishes
    // here; a later one sees the flag under the lock and makes nothing (no module, no start-up
    // thread) that this end would no longer reach.
    {
        std::lock_guard<std::mutex> lock(m_initMutex);
    }
    // The start-up thread's posts end within the grace: a silent collector never holds the
    // process's end for the post's own bound.
    m_startupPosts.endTransfers(httptTools::endingGrace);
    m_buryPoint.stop();
    std::list<StartupThread> threads;
    {
        std::lock_guard<std::mutex> lock(m_startupMutex);
        threads.swap(m_startupThreads);
    }
    for (StartupThread& t : threads) {
        if (t.thread.joinable())
            t.thread.join();
    }
}

#define TARSIC_CORE_SEARCH(Class, getter, header, args)                                            \
    std::shared_ptr<Class> TarsicCore::getter()                                                    \
    {                                                                                              \
        TarsicCore* core = live();                                                                 \
        return core ? std::atomic_load(&core->m_##getter) : nullptr;                               \
    }
#define TARSIC_CORE_MODULE(Class, getter, header, args)                                            \
    TARSIC_CORE_SEARCH(Class, getter, header, args)
#define TARSIC_CORE_UNBUILT(Class, getter, header) TARSIC_CORE_SEARCH(Class, getter, header, ())
#include "tarsiccore/coremodules.def"
#undef TARSIC_CORE_SEARCH
#undef TARSIC_CORE_MODULE
#undef TARSIC_CORE_UNBUILT

std::string TarsicCore::serverListUrl(const char* path)
{
    const std::string host = Settings::text(downloadHostKey, downloadHostDefault);
    return Settings::withScheme(host) + path;
}

TarsicError TarsicCore::initCore(
    const std::string& rootDir, EnumType source, std::vector<std::shared_ptr<void>>& replaced)
{
    if (g_coreOpen) {
        std::string platform;
        {
            std::lock_guard<std::mutex> lock(m_platformMutex);
            platform = m_platform;
        }
        if (platform == "ios")
            replaceSearchObjects(true, replaced);
        return ERR_SUCCESS;
    }
    if (!g_sourceSet.exchange(true))
        TarsicCoreCommon::setSource(source, PLATFORM_TYPE_SDK);

    // A call that follows a failed one opens what is still missing.
    std::string refusal;
    if (!SpdLogger::getSpdLog()) {
        if (!PlayerPath::createPrivateDir(rootDir + "/log/", &refusal)) {
            // There is no log yet: standard error says why.
            SpdLogger::printWithoutLog("Log folder not used: ", refusal);
            return ERR_LOG_START_FAILED;
        }
        const std::string file = PlayerPath::toLocal8Bit(rootDir + "/log/" + "tarsiccore.log");
        if (!SpdLogger::init(file, 10, 20, LogLevel::Debug, nullptr, true))
            return ERR_LOG_START_FAILED;
    }
    if (!PlayerPath::createPrivateDir(rootDir + "/db/", &refusal)) {
        TLOG_ERROR("tarsiccore db folder not used: {}", refusal);
        return ERR_DATABASE_OPEN_FAILED;
    }
    if (!DataManager::getInstance().init(rootDir + "/db/", databaseFileName)) {
        TLOG_ERROR("tarsiccore db open failed");
        return ERR_DATABASE_OPEN_FAILED;
    }
    g_coreOpen = true;
    TLOG_DEBUG("tarsiccore db & log init ok");
    qDebug() << "qdebug init ok ";
    return ERR_SUCCESS;
}

TarsicError TarsicCore::init(
    const std::string& rootDir, const std::string& credentials, EnumType source)
{
    // An empty root would put the SDK's folders at the top of the file system.
    if (rootDir.empty()) {
        TLOG_ERROR("tarsiccore init refused: the root folder is empty");
        return ERR_LOG_START_FAILED;
    }
    // The modules this initialisation replaces end after the lock is let go: their last answers
    // (a stopped run's) may reach a host that calls zlInit again from inside them.
    std::vector<std::shared_ptr<void>> replaced;
    {
        std::lock_guard<std::mutex> lock(m_initMutex);
        if (g_coreEnded)
            return ERR_COMMON;
        const TarsicError code = initCore(rootDir, source, replaced);
        if (code != 0)
            return code;
        m_isInit = true;
        const std::string version = SdkSettings::instance().version();
        installDumpHandler(rootDir, credentials);
        initTarsiccore(replaced);
        m_dataManager.setString(TarsicFieldName::SDKRootDir, rootDir);
        installLayoutTemplates();
        startStartupThread();
        TLOG_DEBUG("tarsiccore init success, version = {}, rootDir = {}", version, rootDir);
        TLOG_DEBUG("tarsiccore  init ok");
    }
    for (std::shared_ptr<void>& module : replaced)
        module.reset(); // in the order they were replaced
    return ERR_SUCCESS;
}

void TarsicCore::initTarsiccore(std::vector<std::shared_ptr<void>>& replaced)
{
    // Each new object is made before the one it replaces is released.
    m_common = std::make_unique<TarsicCommon>();
    if (!m_startupHttp)
        m_startupHttp = std::make_shared<HttpHelper>();
    m_ftpOwned = std::make_unique<FtpClient>();

    [[maybe_unused]] ITarsicRequester& R = m_requester;
    [[maybe_unused]] IDataManager& D = m_dataManager;
    [[maybe_unused]] IHttpHelper& H = m_httpHelper;
    [[maybe_unused]] IFtpClient& F = m_ftpClient;
#define TARSIC_CORE_SEARCH(Class, getter, header, args)                                            \
    replaced.push_back(closedSearch(std::atomic_exchange(&m_##getter, std::shared_ptr<Class>()))); \
    std::atomic_store(&m_##getter, std::make_shared<Class> args);
#define TARSIC_CORE_MODULE(Class, getter, header, args)                                            \
    replaced.push_back(std::atomic_exchange(&m_##getter, std::make_shared<Class> args));
#define TARSIC_CORE_UNBUILT(Class, getter, header)
#include "tarsiccore/coremodules.def"
#undef TARSIC_CORE_SEARCH
#undef TARSIC_CORE_MODULE
#undef TARSIC_CORE_UNBUILT
}

void TarsicCore::replaceSearchObjects(bool pause, std::vector<std::shared_ptr<void>>& replaced)
{
    [[maybe_unused]] ITarsicRequester& R = m_requester;
    [[maybe_unused]] IDataManager& D = m_dataManager;
    [[maybe_unused]] IHttpHelper& H = m_httpHelper;
    [[maybe_unused]] IFtpClient& F = m_ftpClient;
#define TARSIC_CORE_SEARCH(Class, getter, header, args)                                            \
    replaced.push_back(closedSearch(std::atomic_exchange(&m_##getter, std::shared_ptr<Class>())));
#define TARSIC_CORE_MODULE(Class, getter, header, args)
#define TARSIC_CORE_UNBUILT(Class, getter, header)
#include "tarsiccore/coremodules.def"
#undef TARSIC_CORE_SEARCH
    if (pause)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
#define TARSIC_CORE_SEARCH(Class, getter, header, args)                                            \
    std::atomic_store(&m_##getter, std::make_shared<Class> args);
#include "tarsiccore/coremodules.def"
#undef TARSIC_CORE_SEARCH
#undef TARSIC_CORE_MODULE
#undef TARSIC_CORE_UNBUILT
}

void TarsicCore::installLayoutTemplates()
{
    LayoutTemplates::installDefaults(m_dataManager);
}

void TarsicCore::startStartupThread()
{
    std::lock_guard<std::mutex> lock(m_startupMutex);
    // Threads of earlier initialisations that have ended are joined here.
    for (auto it = m_startupThreads.begin(); it != m_startupThreads.end();) {
        if (*it->done) {
            it->thread.join();
            it = m_startupThreads.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<HttpHelper> http = m_startupHttp;
    StartupThread entry;
    entry.done = done;
    entry.thread = std::thread([this, http, done] {
        try {
            runStartup(http);
        } catch (const std::exception& e) {
            TLOG_ERROR("tarsiccore start-up thread: {}", LogText::thrown(e.what()));
        } catch (...) {
            TLOG_ERROR("tarsiccore start-up thread: unknown exception");
        }
        *done = true;
    });
    m_startupThreads.push_back(std::move(entry));
}

void TarsicCore::runStartup(std::shared_ptr<HttpHelper> http)
{
    // Each fetch runs on a thread of the client and stores the list (or its built-in form).
    http->httpTimeServerRequest(serverListUrl(timeServerPath));
    http->httpNodeServerRequest(serverListUrl(nodeServerPath));
    http->httpCumoraNodeServerRequest(serverListUrl(cumoraNodePath));

    // Dumps left by an earlier crash; never posted from the crash handler itself.
    dumpcallback(m_startupPosts, &m_stopping);

    if (SdkSettings::instance().buryPoint()) {
        TLOG_DEBUG("getBuryPoint() return true");
        qDebug() << "getBuryPoint() return true";
        m_buryPoint.uploadInit();
    } else {
        TLOG_DEBUG("getBuryPoint() return false");
        qDebug() << "getBuryPoint() return false";
    }
}

void TarsicCore::ping(ResultCallback callback)
{
    if (!callback) {
        TLOG_ERROR("ping callbakck is nullptr");
        return;
    }
    if (m_isInit)
        callback(0, "pong");
}

void TarsicCore::setPlatform(const std::string& platform)
{
    std::lock_guard<std::mutex> lock(m_platformMutex);
    m_platform = platform;
}
