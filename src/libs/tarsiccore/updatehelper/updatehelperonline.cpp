// The online half of the update module: the package descriptions offered for a product and the
// download of a package with its digest check.
#include "updatehelper/updatehelper.h"

#include "errortext/errortext.h"
#include "filehelper/filehelper.h"
#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "operationtable/terminaloperation.h"
#include "ownthreads/faultpoint.h"
#include "ownthreads/finalanswer.h"
#include "records/appupdate/appupdaterecords.h"
#include "records/onlineupdate/onlineupdaterecords.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "updatehelper/download.h"
#include "updatehelper/updatehelperanswers.h"
#include "utf8text/utf8text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using updateanswers::answer;
using updateanswers::answerCode;

namespace {

constexpr const char* kStaticHostKey = "staticFileHost";
constexpr const char* kStaticHostDefault = "static.tarsic.invalid";
constexpr const char* kNotFound = "<Code>NoSuchKey</Code>";
constexpr int kResponseCeilingMs = 10000;
constexpr int kPollsPerReport = 20;

// A description that is missing, unreadable or no JSON object counts as missing.
bool packageInfoOf(const std::string& type, unsigned short code, const std::string& body,
    std::vector<ns::OnlineUpdatePackageInfo>& found)
{
    if (code != 0 || body.find(kNotFound) != std::string::npos)
        return false;
    try {
        ns::OnlineFileDescription description;
        oprow::readRequest(body, description);
        ns::OnlineUpdatePackageInfo info;
        info.type = type;
        info.url = description.downloadAddress;
        info.version = description.productVersion;
        info.size = description.size;
        info.md5 = description.md5;
        TLOG_INFO("{} address =  {}, {} version = {}", type, LogMask::withoutQueries(info.url),
            type, info.version);
        found.push_back(std::move(info));
        return true;
    } catch (const std::exception& e) {
        TLOG_ERROR("UpdateHelper: the {} description cannot be read: {}", type,
            LogText::parseError(e.what()));
        return false;
    }
}

// The time a look-up of the host takes (TarsicCommon::getWebResponseTime), made on a thread of
// its own since a look-up cannot be cut short: the caller stops waiting at the module's end
// (which waits on no network) and takes the ceiling then.
int responseTime(const std::string& host, const ModuleLine::Handle& line)
{
    struct Result {
        std::mutex mutex;
        std::condition_variable done;
        bool ended = false;
        int time = kResponseCeilingMs;
    };
    auto result = std::make_shared<Result>();
    try {
        std::thread([result, host] {
            const int time = TarsicCommon().getWebResponseTime(host);
            std::lock_guard<std::mutex> lock(result->mutex);
            result->time = time;
            result->ended = true;
            result->done.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        TLOG_ERROR("getResponseFastestUrl cannot start a look-up: {}", LogText::thrown(e.what()));
        return kResponseCeilingMs;
    }
    std::unique_lock<std::mutex> lock(result->mutex);
    while (!result->ended && !line.gone())
        result->done.wait_for(lock, 50ms);
    return result->ended ? result->time : kResponseCeilingMs;
}

} // namespace

std::string UpdateHelper::spliceDownloadUrl(
    const std::string& region, const std::string& productCode) const
{
    const std::string host
        = Settings::withScheme(Settings::text(kStaticHostKey, kStaticHostDefault));
    return host + "/" + region + "/cumora_system/product_upgrade/upgrade_description/" + productCode
        + "/ProductUpgradeDescription.json";
}

std::string UpdateHelper::getResponseFastestUrl(
    const std::map<std::string, std::string>& hostRegions, const ModuleLine::Handle& line)
{
    std::string result = "cn";
    int best = kResponseCeilingMs;
    for (const auto& [host, region] : hostRegions) {
        if (line.gone())
            break; // the module's end waits for no further look-up
        const int time = responseTime(host, line);
        TLOG_DEBUG("getResponseFastestUrl response time = {} url = {}", time, host);
        if (time < best) {
            best = time;
            result = region;
        }
    }
    return result;
}

void UpdateHelper::getOnlineUpgradeFile(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answerTo) {
            if (!m_common.hasInternet()) {
                TLOG_ERROR("UpdateHelper::getOnlineUpgradeFile lost net work connect");
                answerCode(answerTo, ERR_NETWORK_CONNECT_FAILED);
                return;
            }
            ns::GetOnlineUpdatePackage request;
            oprow::readRequest(data, request);
            // The region probe resolves several hosts: on the lookup's own thread, so that
            // the call returns at once. The thread reaches the module through its line; a throw
            // there, or the module's end before the requests, answers the lookup's failure.
            auto callback = std::make_shared<ResultCallback>(std::move(answerTo));
            const bool started = m_threads.start("tsc-upd-lookup",
                [this, hosts = m_hostRegions, line = m_threads.line(),
                    product = request.productName, callback] {
                    FinalAnswer::guarded(
                        "UpdateHelper lookup",
                        [&] {
                            TLOG_INFO("getOnlineUpgradeFile getResponseFastestUrl node url = {}",
                                getResponseFastestUrl(hosts, line));
                            const bool reached = line.enter([&] {
                                lookUp(product, *callback);
                                return ModuleLine::After();
                            });
                            if (!reached)
                                answerCode(*callback, ERR_GET_ONLINE_PACKAGE_FAILED);
                        },
                        [&](const std::string&) {
                            answerCode(*callback, ERR_GET_ONLINE_PACKAGE_FAILED);
                        });
                });
            if (!started)
                answerCode(*callback, ERR_GET_ONLINE_PACKAGE_FAILED);
        },
        json, std::move(callback));
}

// After the region probe: the newest description, then the stable one, one after the other; the
// answer lists what was found, newest first. The requests' callbacks hold only the HTTP helper,
// never the module.
void UpdateHelper::lookUp(const std::string& product, ResultCallback callback)
{
    const std::string newest = spliceDownloadUrl("cn", product);
    const std::string stable = spliceDownloadUrl("cn", product + "_STABLE");
    IHttpHelper* http = &m_httpHelper;
    http->httpGet(newest,
        [http, stable, callback = std::move(callback)](unsigned short code, const char* body) {
            auto found = std::make_shared<std::vector<ns::OnlineUpdatePackageInfo>>();
            if (!packageInfoOf("NEWEST", code, body ? body : "", *found))
                TLOG_INFO("get newest update package info failed");
            http->httpGet(stable, [found, callback](unsigned short code, const char* body) {
                if (!packageInfoOf("STABLE", code, body ? body : "", *found))
                    TLOG_INFO("get stable update package info failed");
                if (found->empty()) {
                    TLOG_ERROR("package info size = 0, callback ERR_GET_ONLINE_PACKAGE_FAILED");
                    answerCode(callback, ERR_GET_ONLINE_PACKAGE_FAILED);
                    return;
                }
                ns::OnlineUpdatePackageData result;
                result.onlineUpdatePackageInfos = *found;
                answer(callback, 0, oprow::compactJson(result).c_str());
            });
        });
}

void UpdateHelper::downloadUpgradeFile(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answerTo) {
            ns::DownloadOnlineFileData request;
            oprow::readRequest(data, request);
            // Without a digest nothing could confirm the file, so nothing is fetched.
            if (request.md5.empty()) {
                TLOG_ERROR("UpdateHelper::downloadUpgradeFile no md5 to check, url = {}",
                    LogMask::withoutQueries(request.url));
                answerCode(answerTo, ERR_PARAM_IS_EXCEPTION);
                return;
            }
            if (!m_common.hasInternet()) {
                TLOG_ERROR("UpdateHelper::downloadUpgradeFile lost net work connect");
                answerCode(answerTo, ERR_NETWORK_CONNECT_FAILED);
                return;
            }
            if (m_contents.digest(request.address) == request.md5) {
                answer(answerTo, 0, "Success");
                return;
            }
            auto download = std::make_shared<Download>();
            download->url = request.url;
            download->address = request.address;
            download->md5 = request.md5;
            // Every answer but a progress report is the final one.
            download->callback = [d = download.get(), answerTo = std::move(answerTo)](
                                     unsigned short code, const char* text) {
                if (code != ERR_ONLINE_PACKAGE_DOWNLOADING)
                    d->answered = true;
                answerTo(code, text);
            };
            download->http = m_httpHelper.newRun();
            download->line = m_threads.line();
            download->stops.open();
            // Every running download stays in the list, so that a stop reaches each of them;
            // those that have ended go on the way.
            {
                std::lock_guard<std::mutex> lock(m_downloadMutex);
                m_downloads.erase(
                    std::remove_if(m_downloads.begin(), m_downloads.end(),
                        [](const std::shared_ptr<Download>& d) -> bool { return d->done; }),
                    m_downloads.end());
                m_downloads.push_back(download);
            }
            if (m_threads.start("tsc-upd-dl", [this, download] { runDownload(this, download); }))
                return;
            // No thread for it: the download has ended, and the stops that reached it hear so.
            download->done = true;
            answerCode(download->callback, ERR_COMMON);
            download->stops.closeAndAnswer();
        },
        json, std::move(callback));
}

void UpdateHelper::stopDownloads(std::vector<std::shared_ptr<Download>>& downloads)
{
    for (const auto& download : downloads) {
        if (!download->done) {
            download->finish();
            download->http->terminateHttp();
        }
    }
}

void UpdateHelper::runDownload(UpdateHelper* self, const std::shared_ptr<Download>& download)
{
    Download& d = *download;
    std::string failure;
    try {
        faultpoint::reach("UpdateHelper download");
        // Through the line: the module may be gone already (destroyed on another of its threads).
        d.line.enter([&] {
            d.progressStarted = self->m_threads.start(
                "tsc-upd-dlprog", [download] { runDownloadProgress(download); });
            return ModuleLine::After();
        });
        unsigned short code = ERR_PACKAGE_DOWNLOAD_FAILED;
        // The package is fetched into a file of this download alone (a partial file never
        // stands under the address, and two downloads to one address never share one).
        d.temporary = std::make_unique<SideFile>(d.address);
        if (!FileHelper::mkPath(FileHelper::getFileParentPath(d.address)))
            code = ERR_DIR_NOT_EXIST;
        else if (!d.temporary->create() || !d.temporary->close())
            code = ERR_LOCAL_FILE_OPEN_FAILED;
        else
            d.http->httpDownloadFile(
                d.url, d.temporary->path(), [&code](unsigned short c, const char*) { code = c; });
        // The download renamed its own file over the side file: that one is held from now on,
        // so that no other run takes it for a dead run's while it is checked.
        if (code == 0 && !d.temporary->holdReplaced())
            code = ERR_PACKAGE_DOWNLOAD_FAILED;
        downloadEnded(d, code);
        d.done = true;
        return;
    } catch (const std::exception& e) {
        failure = Utf8Text::wellFormed(e.what());
    } catch (...) {
        failure = "unknown exception";
    }
    // A throw of any kind ends the download with its failure, answered once, and the stops
    // that reached it hear theirs.
    TLOG_ERROR("UpdateHelper::downloadUpgradeFile failed: {}", LogText::parseError(failure));
    d.endProgress();
    if (d.temporary)
        d.temporary->discard();
    if (!d.answered)
        answer(d.callback, ERR_COMMON, failure.c_str());
    d.stops.closeAndAnswer();
    d.done = true;
}

void UpdateHelper::runDownloadProgress(const std::shared_ptr<Download>& download)
{
    Download& d = *download;
    struct Ends {
        Download& d;
        ~Ends() { d.progressEnds(); }
    } ends {d};
    int polls = 0;
    while (!d.waitForEnd(100ms)) {
        if (++polls % kPollsPerReport != 0)
            continue;
        answer(d.callback, ERR_ONLINE_PACKAGE_DOWNLOADING,
            oprow::compactJson(d.http->getDownloadProgress()).c_str());
    }
}

// Touches nothing of the module: the host may destroy it from any of the answers.
void UpdateHelper::downloadEnded(Download& d, unsigned short code)
{
    d.endProgress();
    if (code != 0)
        d.temporary->discard(); // nothing of a failed download stays
    if (code == ERR_CURL_ABORTED_BY_CALLBACK) {
        TLOG_INFO("downloadUpgradeFile download file stop");
        answerCode(d.callback, ERR_PACKAGE_DOWNLOAD_STOPPED);
    } else if (code == ERR_CURL_SEND_ERROR || code == ERR_CURL_RECV_ERROR) {
        TLOG_ERROR("downloadUpgradeFile network connect error");
        answerCode(d.callback, ERR_NETWORK_CONNECT_FAILED);
    } else if (code != 0) {
        TLOG_ERROR("downloadUpgradeFile download file failed, code = {}", code);
        answerCode(d.callback, ERR_PACKAGE_DOWNLOAD_FAILED);
    } else {
        const std::string md5 = FileHelper::getFileMD5Code(d.temporary->path());
        if (md5 != d.md5) {
            TLOG_ERROR("downloadUpgradeFile file verify failed, original md5 = {}, cur md5 = {}",
                d.md5, md5);
            d.temporary->discard();
            answer(d.callback, ERR_UPDATE_FILE_MD5_MISMATCH, "");
        } else {
            // The verified file replaces one that stood at the address before, in one step.
            const std::string temporary = d.temporary->path();
            if (!d.temporary->commit()) {
                TLOG_ERROR("downloadUpgradeFile cannot rename {} to {}", temporary, d.address);
                answerCode(d.callback, ERR_PACKAGE_DOWNLOAD_FAILED);
            } else {
                answer(d.callback, ERR_ONLINE_PACKAGE_DOWNLOADING,
                    oprow::compactJson(d.http->getDownloadProgress()).c_str());
                answer(d.callback, 0, "Success");
            }
        }
    }
    // Every stop that reached the download, also one that came after the transfer's end, hears
    // its answer once.
    d.stops.closeAndAnswer();
}

void UpdateHelper::stopDownloadUpgradeFile(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string&, ResultCallback answerTo) {
            std::vector<std::shared_ptr<Download>> downloads;
            {
                std::lock_guard<std::mutex> lock(m_downloadMutex);
                downloads = m_downloads;
            }
            // The stop reaches every running download and is answered once, with the end of the
            // last of them (from its thread), or at once when none runs; the call waits for none
            // of them. It lets go of its own part before it stops them, so that the answer is
            // never made here once a download has taken it.
            auto stop = std::make_shared<OnceAnswer>(std::move(answerTo));
            std::vector<std::shared_ptr<Download>> reached;
            for (const auto& download : downloads) {
                if (download->stops.attach(stop))
                    reached.push_back(download);
            }
            stop->answer(0, "Success");
            for (const auto& download : reached) {
                download->finish();
                download->http->terminateHttp();
            }
        },
        json, std::move(callback));
}
