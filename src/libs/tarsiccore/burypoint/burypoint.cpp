#include "burypoint/burypoint.h"

#include "logmask/logtext.h"
#include "ownfilesender/ownfilesender.h"
#include "quiltime/quiltime.h"
#include "records/ossusage/ossusagerecords.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>

#include <list>
#include <map>
#include <utility>

namespace {

constexpr const char* usageRecordFolder = "/apicalled/";

// The text after the last "/" (the whole path when it has none).
std::string ownName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

BuryPoint::BuryPoint(IDataManager& dataManager, std::function<std::string()> diskSerial)
    : m_dataManager(dataManager)
    , m_diskSerial(std::move(diskSerial))
{
    if (!m_diskSerial)
        m_diskSerial = [] { return TarsicCommon().getHardWare(); };
}

BuryPoint::~BuryPoint()
{
    stop();
}

void BuryPoint::stop()
{
    m_stop = true;
    // A pass inside a request (the grant, a post) ends it within the grace instead of waiting
    // for the request's own bound (10 s, 30 s) when the service is silent.
    m_http.endTransfers(httptTools::endingGrace);
}

std::string BuryPoint::storageAuthUrl()
{
    const std::string host = Settings::text(storageAuthHostKey, storageAuthHostDefault);
    return Settings::withScheme(host) + storageAuthPath;
}

void BuryPoint::uploadInit()
{
    std::lock_guard<std::recursive_mutex> lock(m_passMutex);
    if (m_stop)
        return;
    TLOG_DEBUG("BuryPoint::uploadInit begin");
    try {
        m_DiskSn = m_diskSerial();
        getOSSUploadBuryPointInfo();
    } catch (const std::exception& e) {
        // A pass runs on the start-up thread: nothing may leave it.
        TLOG_ERROR("BuryPoint::uploadInit ended early: {}", LogText::thrown(e.what()));
    }
}

void BuryPoint::getOSSUploadBuryPointInfo()
{
    std::lock_guard<std::recursive_mutex> lock(m_passMutex);
    TLOG_DEBUG("BuryPoint::getOSSUploadBuryPointInfo begin");
    // The token is a secret: it goes into the header only, never into a log line.
    const std::list<std::string> headers {"token:" + Settings::text(usageRecordTokenKey, "")};
    std::string reply;
    if (!m_http.HttpGet(storageAuthUrl(), headers, "", reply) || reply.empty()) {
        TLOG_DEBUG("BuryPoint::getOSSUploadBuryPointInfo() get ossAuthorization empty!");
        return;
    }
    // A reply that cannot be read leaves the authorisation as it was; the uploads then fail
    // and the files stay.
    try {
        ns::BurtPointossAuthorization auth;
        ns::from_json(nlohmann::json::parse(reply), auth);
        m_status = std::move(auth.status);
        m_accessId = std::move(auth.data.accessId);
        m_signature = std::move(auth.data.signature);
        m_expire = std::move(auth.data.expire);
        m_host = std::move(auth.data.host);
        m_dir = std::move(auth.data.dir);
        m_policy = std::move(auth.data.policy);
    } catch (const nlohmann::json::exception& e) {
        TLOG_DEBUG("BuryPoint::getOSSUploadBuryPointInfo reply not read: {}",
            LogText::parseError(e.what()));
    }
    searchBuryPointFile();
    TLOG_DEBUG("BuryPoint::getOSSUploadBuryPointInfo end");
}

void BuryPoint::searchBuryPointFile()
{
    std::lock_guard<std::recursive_mutex> lock(m_passMutex);
    TLOG_DEBUG("BuryPoint::searchBuryPointFile() begin!");
    const std::string root = m_dataManager.getString(TarsicFieldName::SDKRootDir);
    if (root.empty())
        return;
    const auto wanted = [this](const std::string& name) {
        TLOG_DEBUG("BuryPoint::searchBuryPointFile() filename:{}", name);
        // Only names of the pattern serial_date.json are usage records.
        if (name.find('_') == std::string::npos || name.find('.') == std::string::npos) {
            TLOG_DEBUG("BuryPoint::searchBuryPointFile() not a usage-record file:{}", name);
            return false;
        }
        // Today's file is still being written; other machines' files are not ours to send.
        return !isCurrentDate(getDateTimeFromPath(name)) && isSimpleDiskSn(name);
    };
    const auto send = [this](int fd, const std::string& path) {
        if (uploadFrom(fd, path))
            return true;
        TLOG_DEBUG("BuryPoint::searchBuryPointFile() uploadFile failed");
        return false;
    };
    std::string refusal;
    if (!OwnFileSender::sendEach(
            root + usageRecordFolder, ".json", wanted, send, &m_stop, &refusal))
        TLOG_ERROR("BuryPoint::searchBuryPointFile() usage-record folder not used: {}", refusal);
}

std::string BuryPoint::getDateTimeFromPath(const std::string& fileName)
{
    TLOG_DEBUG("BuryPoint::getDateTimeFromPath begin");
    const std::size_t underscore = fileName.rfind('_');
    const std::size_t dot = fileName.rfind('.');
    if (underscore == std::string::npos || dot == std::string::npos || dot < underscore)
        return {};
    return fileName.substr(underscore + 1, dot - underscore - 1);
}

bool BuryPoint::isCurrentDate(const std::string& date)
{
    TLOG_DEBUG("BuryPoint::isCurrentDate begin");
    const std::int64_t ms = QuilTime::getTimeFromFormat(date + " 00:00:00");
    return QuilTime::IsInToday(ms / 1000);
}

bool BuryPoint::isSimpleDiskSn(const std::string& fileName)
{
    std::lock_guard<std::recursive_mutex> lock(m_passMutex);
    TLOG_DEBUG("BuryPoint::isSimpleDiskS begin,fileName:{},m_DiskSn:{}", fileName, m_DiskSn);
    return fileName.find(m_DiskSn) != std::string::npos;
}

bool BuryPoint::uploadFile(const std::string& filePath)
{
    return OwnFileSender::sendOne(AT_FDCWD, filePath, filePath,
        [this](int fd, const std::string& path) { return uploadFrom(fd, path); });
}

bool BuryPoint::uploadFrom(int fd, const std::string& filePath)
{
    std::lock_guard<std::recursive_mutex> lock(m_passMutex);
    const std::list<std::string> headers {
        "Accept:application/json", "Content-Type:multipart/form-data", "charsets:utf-8", "Expect:"};
    // Text parts go in the order of their names, the file part last.
    std::map<std::string, uploadContent> form;
    form["OSSAccessKeyId"] = uploadContent {m_accessId, false};
    form["callback"] = uploadContent {"", false};
    form["key"] = uploadContent {m_dir + ownName(filePath), false};
    form["policy"] = uploadContent {m_policy, false};
    form["signature"] = uploadContent {m_signature, false};
    form["file"] = uploadContent {filePath, true, fd};
    std::string reply;
    long status = 0;
    // The grant's host is the service's reply: plain http only when the service is set to it.
    if (!m_http.httpGrantUpload(m_host, storageAuthUrl(), headers, form, reply, status))
        return false;
    // A refusal by the storage keeps the file for a later pass.
    if (status < 200 || status > 299) {
        TLOG_DEBUG("BuryPoint::uploadFile refused, http status:{}, filename:{}", status, filePath);
        return false;
    }
    return true;
}
