// Online packages against a scripted HTTP server on loopback: the lookup of the newest and the
// stable description, and the download of a package with its digest check, resume, stop and
// the ".temp" rules.
#include "updatehelper/updatehelper.h"

#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "ftp/ftpclient.h"
#include "http/httphelper.h"
#include "httptestserver.h"
#include "ownthreads/faultpoint.h"
#include "sdktestenvironment.h"
#include "sidefile/sidefile.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/tcphelper.h"
#include "testfiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::HttpTestServer;
using testsupport::RecordedAnswer;
namespace fs = std::filesystem;

namespace {

auto& environment = testsupport::SdkTestEnvironment::install("onlinepackages.log");

const std::string kPrefix = "/cn/cumora_system/product_upgrade/upgrade_description/";

nlohmann::json response(const std::string& path, int status, const std::string& body)
{
    return {{"path", path}, {"status", status}, {"body", body}};
}

std::string description(const std::string& version, const std::string& url)
{
    return nlohmann::json {{"downloadAddress", url}, {"productVersion", version}, {"size", "1234"},
        {"md5", "abc"}, {"productType", "T"}}
        .dump();
}

// Waits for the answer that ends a download (the first that is no progress report).
bool waitForEnd(const CallbackRecorder& rec, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        for (const RecordedAnswer& a : rec.all())
            if (a.code != ERR_ONLINE_PACKAGE_DOWNLOADING)
                return true;
        rec.waitFor(rec.count() + 1, 50ms);
    }
    return false;
}

class OnlinePackagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TARSIC_INTERNET_PROBE_HOST", "localhost", 1);
        ASSERT_TRUE(m_server.start());
        setenv("TARSIC_STATIC_FILE_HOST", m_server.baseUrl().c_str(), 1);
        m_requester = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>());
        m_helper = std::make_unique<UpdateHelper>(
            *m_requester, DataManager::getInstance(), m_ftp, m_http);
    }
    void TearDown() override
    {
        m_helper.reset();
        m_requester.reset();
    }

    CallbackRecorder lookUp(const std::string& product)
    {
        CallbackRecorder rec;
        m_helper->getOnlineUpgradeFile(
            nlohmann::json {{"productName", product}}.dump(), rec.callback());
        return rec;
    }

    CallbackRecorder download(
        const std::string& url, const std::string& address, const std::string& md5)
    {
        CallbackRecorder rec;
        m_helper->downloadUpgradeFile(
            nlohmann::json {{"url", url}, {"address", address}, {"md5", md5}}.dump(),
            rec.callback());
        return rec;
    }

    testsupport::TempDir m_dir;
    HttpTestServer m_server;
    FtpClient m_ftp;
    HttpHelper m_http;
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<UpdateHelper> m_helper;
};

TEST_F(OnlinePackagesTest, LookupListsTheDescriptionsFound)
{
    const std::string newest = kPrefix + "P1/ProductUpgradeDescription.json";
    const std::string stable = kPrefix + "P1_STABLE/ProductUpgradeDescription.json";
    const std::string missing = "<Error><Code>NoSuchKey</Code></Error>";
    struct Case {
        const char* name;
        nlohmann::json responses;
        unsigned short code;
        std::vector<std::string> types;
    };
    const std::vector<Case> table = {
        {"both",
            {response(newest, 200, description("3.0", "u1")),
                response(stable, 200, description("2.0", "u2"))},
            0, {"NEWEST", "STABLE"}},
        {"only stable",
            {response(newest, 200, missing), response(stable, 200, description("2.0", "u2"))}, 0,
            {"STABLE"}},
        {"both missing", {response(newest, 200, missing), response(stable, 404, "")},
            ERR_GET_ONLINE_PACKAGE_FAILED, {}},
        {"no JSON and missing", {response(newest, 200, "<html>"), response(stable, 200, missing)},
            ERR_GET_ONLINE_PACKAGE_FAILED, {}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        m_server.setScript({{"responses", c.responses}});
        CallbackRecorder rec = lookUp("P1");
        ASSERT_TRUE(rec.waitFor(1, 30s));
        EXPECT_TRUE(rec.staysAt(1, 100ms));
        EXPECT_EQ(rec.at(0).code, c.code) << rec.at(0).text;
        if (c.code != 0) {
            EXPECT_EQ(rec.at(0).text, "get online package info failed");
            continue;
        }
        const nlohmann::json infos
            = nlohmann::json::parse(rec.at(0).text)["onlineUpdatePackageInfos"];
        ASSERT_EQ(infos.size(), c.types.size());
        for (std::size_t i = 0; i < infos.size(); ++i) {
            EXPECT_EQ(infos[i]["type"], c.types[i]);
            EXPECT_EQ(infos[i]["size"], 1234);
            EXPECT_EQ(infos[i]["md5"], "abc");
        }
    }
}

// A description names the package and the MD5 it is checked against, so it is fetched over
// TLS unless the host setting says "http://": with a bare host the plain loopback server only
// sees TLS hellos and the lookup finds nothing.
TEST_F(OnlinePackagesTest, DescriptionsGoOverTlsUnlessTheHostSettingSaysHttp)
{
    const std::string bare = "127.0.0.1:" + std::to_string(m_server.port());
    m_server.setScript({{"responses",
        {response(kPrefix + "P1/ProductUpgradeDescription.json", 200, description("3.0", "u1")),
            response(kPrefix + "P1_STABLE/ProductUpgradeDescription.json", 200,
                description("2.0", "u2"))}}});
    setenv("TARSIC_STATIC_FILE_HOST", bare.c_str(), 1);
    CallbackRecorder rec = lookUp("P1");
    ASSERT_TRUE(rec.waitFor(1, 60s));
    EXPECT_EQ(rec.at(0).code, ERR_GET_ONLINE_PACKAGE_FAILED) << rec.at(0).text;
    EXPECT_TRUE(m_server.requests().empty()) << "a description was asked for over plain HTTP";
    EXPECT_GE(m_server.tlsHellos(), 2u);

    setenv("TARSIC_STATIC_FILE_HOST", ("http://" + bare).c_str(), 1);
    CallbackRecorder plain = lookUp("P1");
    ASSERT_TRUE(plain.waitFor(1, 30s));
    EXPECT_EQ(plain.at(0).code, 0) << plain.at(0).text;
    EXPECT_EQ(m_server.requests().size(), 2u);
}

TEST_F(OnlinePackagesTest, NoInternetIsAnsweredAtOnce)
{
    setenv("TARSIC_INTERNET_PROBE_HOST", "probe.tarsic.invalid", 1);
    CallbackRecorder rec = lookUp("P1");
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, ERR_NETWORK_CONNECT_FAILED);
    CallbackRecorder fetch = download(m_server.baseUrl() + "/pkg", m_dir.file("a.tupak"), "abc");
    ASSERT_EQ(fetch.count(), 1u);
    EXPECT_EQ(fetch.at(0).code, ERR_NETWORK_CONNECT_FAILED);
    EXPECT_TRUE(m_server.requests().empty());
}

// A throw of any kind on the download's thread (an int here) answers its failure once and
// leaves nothing at the address.
TEST_F(OnlinePackagesTest, ADownloadThatThrowsAnythingAnswersItsFailureOnce)
{
    faultpoint::setHook([](const char* name) {
        if (std::string(name) == "UpdateHelper download")
            throw 7;
    });
    const std::string address = m_dir.file("thrown.tupak");
    CallbackRecorder rec = download(m_server.baseUrl() + "/pkg", address, "abc");
    const bool ended = waitForEnd(rec, 10s);
    faultpoint::setHook({});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, ERR_COMMON);
    EXPECT_EQ(rec.at(0).text, "unknown exception");
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_FALSE(fs::exists(address));
}

TEST_F(OnlinePackagesTest, DownloadIsVerifiedBeforeItTakesItsName)
{
    const std::string served = m_dir.file("served.bin");
    testsupport::writeRandomFile(served, 3 * 1024 * 1024 + 5, 3);
    const std::string md5 = testsupport::md5OfFile(served);
    m_server.setScript(
        {{"responses", {{{"path", "/pkg"}, {"status", 200}, {"body_file", served}}}}});
    const std::string url = m_server.baseUrl() + "/pkg";

    // A wrong digest: 65375, and the bad file is gone rather than kept for the next attempt.
    const std::string bad = m_dir.file("bad.tupak");
    CallbackRecorder mismatch = download(url, bad, std::string(32, '0'));
    ASSERT_TRUE(waitForEnd(mismatch, 30s));
    EXPECT_EQ(mismatch.all().back().code, ERR_UPDATE_FILE_MD5_MISMATCH);
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_FALSE(fs::exists(m_dir.file("bad.temp")));

    // No digest to check: refused, nothing fetched.
    m_server.clearRequests();
    CallbackRecorder noMd5 = download(url, m_dir.file("none.tupak"), "");
    ASSERT_EQ(noMd5.count(), 1u);
    EXPECT_NE(noMd5.at(0).code, 0);
    EXPECT_TRUE(m_server.requests().empty());

    // The side file of a download that was killed is not taken for anything: the package is
    // fetched whole into a file of this download, and the dead one's side file goes. An old
    // file at the address is replaced.
    const std::string good = m_dir.file("good.tupak");
    const std::string stale = m_dir.file(".good.tupak.Kx81qa.part");
    std::ofstream(stale) << "stale bytes of another file";
    std::ofstream(good) << "old version";
    CallbackRecorder fetched = download(url, good, md5);
    ASSERT_TRUE(waitForEnd(fetched, 30s));
    EXPECT_EQ(fetched.all().back().code, 0);
    EXPECT_EQ(fetched.all().back().text, "Success");
    EXPECT_EQ(testsupport::md5OfFile(good), md5);
    EXPECT_FALSE(fs::exists(stale));

    // Already in place: answered at once, nothing fetched.
    m_server.clearRequests();
    CallbackRecorder present = download(url, good, md5);
    ASSERT_EQ(present.count(), 1u);
    EXPECT_EQ(present.at(0).code, 0);
    EXPECT_TRUE(m_server.requests().empty());

    // The verified file cannot take its name (a folder stands there): 65372, the folder stays
    // and the download's own file goes.
    const std::string blocked = m_dir.file("blocked.tupak");
    fs::create_directories(blocked + "/inside");
    CallbackRecorder renameFails = download(url, blocked, md5);
    ASSERT_TRUE(waitForEnd(renameFails, 30s));
    EXPECT_EQ(renameFails.all().back().code, ERR_PACKAGE_DOWNLOAD_FAILED);
    EXPECT_EQ(renameFails.all().back().text, "update package download failed");
    EXPECT_TRUE(fs::is_directory(blocked + "/inside"));

    // An address without ".tupak" never holds the partial file under its own name.
    const std::string plain = m_dir.file("plain.bin");
    CallbackRecorder other = download(url, plain, md5);
    ASSERT_TRUE(waitForEnd(other, 30s));
    EXPECT_EQ(other.all().back().code, 0);
    EXPECT_EQ(testsupport::md5OfFile(plain), md5);
    EXPECT_FALSE(fs::exists(plain + ".temp"));
    // Of all these downloads no side file stays.
    for (const std::string& name : testsupport::filesIn(m_dir.path()))
        EXPECT_FALSE(SideFile::isSideName(name)) << name;
}

// A package answered by a redirect (never followed) or without content is a failed download,
// never a file whose digest then fails; an old package at the address stays.
TEST_F(OnlinePackagesTest, ADownloadAnsweredWithoutTheFileIsADownloadFailure)
{
    const std::string address = m_dir.file("pkg.tupak");
    std::ofstream(address) << "old version";
    for (int status : {301, 302, 304, 204}) {
        SCOPED_TRACE(status);
        m_server.setScript({{"responses",
            {{{"path", "/pkg"}, {"status", status}, {"body", status < 304 ? "moved" : ""},
                {"headers", {{"Location", m_server.baseUrl() + "/elsewhere"}}}}}}});
        CallbackRecorder rec = download(m_server.baseUrl() + "/pkg", address, std::string(32, 'a'));
        ASSERT_TRUE(waitForEnd(rec, 30s));
        EXPECT_EQ(rec.all().back().code, ERR_PACKAGE_DOWNLOAD_FAILED);
        EXPECT_EQ(testsupport::readWholeFile(address), "old version");
    }
    for (const std::string& name : testsupport::filesIn(m_dir.path()))
        EXPECT_FALSE(SideFile::isSideName(name)) << name;
}

// Two downloads of different packages to one address at once: each fetches into a file of its
// own and checks its own digest, and the address ends as one of the two packages whole.
TEST_F(OnlinePackagesTest, TwoDownloadsToOneAddressEachCheckTheirOwnFile)
{
    const std::string served[2] = {m_dir.file("one.bin"), m_dir.file("two.bin")};
    std::string md5[2];
    for (int i = 0; i < 2; ++i) {
        testsupport::writeRandomFile(served[i], 8 * 1024 * 1024, 50 + i);
        md5[i] = testsupport::md5OfFile(served[i]);
    }
    m_server.setScript({{"responses",
        {{{"path", "/one"}, {"status", 200}, {"body_file", served[0]}},
            {{"path", "/two"}, {"status", 200}, {"body_file", served[1]}}}}});
    fs::create_directories(m_dir.file("to"));
    const std::string address = m_dir.file("to/shared.tupak");
    CallbackRecorder one = download(m_server.baseUrl() + "/one", address, md5[0]);
    CallbackRecorder two = download(m_server.baseUrl() + "/two", address, md5[1]);
    ASSERT_TRUE(waitForEnd(one, 60s));
    ASSERT_TRUE(waitForEnd(two, 60s));
    EXPECT_EQ(one.all().back().code, 0) << one.all().back().text;
    EXPECT_EQ(two.all().back().code, 0) << two.all().back().text;
    const std::string got = testsupport::md5OfFile(address);
    EXPECT_TRUE(got == md5[0] || got == md5[1]) << "the address holds neither package whole";
    EXPECT_EQ(testsupport::filesIn(m_dir.file("to")), std::vector<std::string> {"shared.tupak"});
}

TEST_F(OnlinePackagesTest, StopEndsTheDownloadAndAnswersBoth)
{
    m_server.setScript({{"responses", {{{"path", "/slow"}, {"silent", true}}}}});
    CallbackRecorder rec = download(m_server.baseUrl() + "/slow", m_dir.file("slow.tupak"), "abc");
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (m_server.requests().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(m_server.requests().empty());
    CallbackRecorder stop;
    m_helper->stopDownloadUpgradeFile("", stop.callback());
    ASSERT_TRUE(waitForEnd(rec, 20s));
    EXPECT_EQ(rec.all().back().code, ERR_PACKAGE_DOWNLOAD_STOPPED);
    ASSERT_TRUE(stop.waitFor(1, 5s));
    EXPECT_EQ(stop.at(0).code, 0);
    EXPECT_EQ(stop.at(0).text, "Success");
    EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
    EXPECT_FALSE(fs::exists(m_dir.file("slow.tupak")));

    CallbackRecorder idle;
    m_helper->stopDownloadUpgradeFile("", idle.callback());
    ASSERT_EQ(idle.count(), 1u);
    EXPECT_EQ(idle.at(0).text, "Success");
}

// A stop reaches every running download, a first one too, and is answered once, after both
// have ended.
TEST_F(OnlinePackagesTest, OneStopEndsEveryRunningDownloadAndIsAnsweredOnce)
{
    m_server.setScript({{"responses",
        {{{"path", "/slow1"}, {"silent", true}}, {{"path", "/slow2"}, {"silent", true}}}}});
    CallbackRecorder first
        = download(m_server.baseUrl() + "/slow1", m_dir.file("one.tupak"), "abc");
    CallbackRecorder second
        = download(m_server.baseUrl() + "/slow2", m_dir.file("two.tupak"), "def");
    ASSERT_TRUE(m_server.waitForRequests(2, 10s));
    std::vector<std::chrono::steady_clock::time_point> stopped;
    CallbackRecorder stop;
    m_helper->stopDownloadUpgradeFile("", stop.callback());
    for (const CallbackRecorder* rec : {&first, &second}) {
        ASSERT_TRUE(waitForEnd(*rec, 20s));
        EXPECT_EQ(rec->all().back().code, ERR_PACKAGE_DOWNLOAD_STOPPED);
        EXPECT_EQ(rec->all().back().text, "update pacakage download stop");
        stopped.push_back(rec->all().back().at);
    }
    ASSERT_TRUE(stop.waitFor(1, 5s));
    EXPECT_TRUE(stop.staysAt(1, 500ms)) << "answered once";
    EXPECT_NE(stop.at(0).thread, std::this_thread::get_id()) << "with a stopped download's end";
    EXPECT_EQ(stop.at(0).code, 0);
    EXPECT_EQ(stop.at(0).text, "Success");
    for (const auto& at : stopped)
        EXPECT_GE(stop.at(0).at, at) << "the stop's answer follows the downloads' ends";
    EXPECT_FALSE(fs::exists(m_dir.file("one.tupak")));
    EXPECT_FALSE(fs::exists(m_dir.file("two.tupak")));
}

// A stop that races a download's end: the download gives one final answer (its success, or its
// stop) and the stop one "Success" after it, whether the stop comes from inside the download's
// last report, from inside its final answer, or from the host's thread around its end.
TEST_F(OnlinePackagesTest, AStopRacingADownloadsEndGetsOneSuccessAfterTheOneFinalAnswer)
{
    const std::string served = m_dir.file("small.bin");
    testsupport::writeRandomFile(served, 256 * 1024, 5);
    const std::string md5 = testsupport::md5OfFile(served);
    m_server.setScript(
        {{"responses", {{{"path", "/small"}, {"status", 200}, {"body_file", served}}}}});
    const std::string url = m_server.baseUrl() + "/small";
    enum class From { LastReport, FinalAnswer, HostThread };
    struct Case {
        std::string name;
        From from;
        std::chrono::microseconds after; // the host's stop, after the server saw the request
    };
    std::vector<Case> table = {{"inside the last report", From::LastReport, {}},
        {"inside the final answer", From::FinalAnswer, {}}};
    for (int us : {0, 200, 500, 1000, 2000, 3000, 5000, 8000})
        table.push_back({"from the host's thread " + std::to_string(us) + " us after the request",
            From::HostThread, std::chrono::microseconds(us)});
    int round = 0;
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const std::string address = m_dir.file("race" + std::to_string(++round) + ".tupak");
        m_server.clearRequests();
        CallbackRecorder rec;
        CallbackRecorder stop;
        const ResultCallback record = rec.callback();
        std::atomic<bool> stopped {false};
        auto stopFromInside = [&](unsigned short code) {
            const bool final = code != ERR_ONLINE_PACKAGE_DOWNLOADING;
            // The last report is the one that comes after the file took its name.
            const bool last = !final && fs::exists(address);
            if (((c.from == From::FinalAnswer && final) || (c.from == From::LastReport && last))
                && !stopped.exchange(true))
                m_helper->stopDownloadUpgradeFile("", stop.callback());
        };
        m_helper->downloadUpgradeFile(
            nlohmann::json {{"url", url}, {"address", address}, {"md5", md5}}.dump(),
            [&, record](unsigned short code, const char* text) {
                record(code, text);
                stopFromInside(code);
            });
        if (c.from == From::HostThread) {
            ASSERT_TRUE(m_server.waitForRequests(1, 10s));
            std::this_thread::sleep_for(c.after);
            m_helper->stopDownloadUpgradeFile("", stop.callback());
        }
        ASSERT_TRUE(waitForEnd(rec, 20s));
        ASSERT_TRUE(stop.waitFor(1, 10s));
        EXPECT_TRUE(stop.staysAt(1, 200ms)) << "the stop is answered once";
        EXPECT_EQ(stop.at(0).code, 0);
        EXPECT_EQ(stop.at(0).text, "Success");
        std::vector<RecordedAnswer> finals;
        for (const RecordedAnswer& a : rec.all())
            if (a.code != ERR_ONLINE_PACKAGE_DOWNLOADING)
                finals.push_back(a);
        ASSERT_EQ(finals.size(), 1u);
        EXPECT_TRUE(finals[0].code == 0 || finals[0].code == ERR_PACKAGE_DOWNLOAD_STOPPED)
            << finals[0].code << " " << finals[0].text;
        EXPECT_LE(finals[0].at, stop.at(0).at) << "the final answer comes first";
        EXPECT_TRUE(rec.staysAt(rec.count(), 0ms));
    }
}

} // namespace
