// A log download in a host process whose files may grow only up to a size (RLIMIT_FSIZE, with
// SIGXFSZ ignored as such a host must): a full disk met while a log file is fetched or while the
// archive is written. The run ends with one clear answer, the archive and the log files of the
// run before stay whole (no partial file under a final name, no side file left), the run's
// threads end, and once there is room again the next download takes everything. Each case runs
// in a child of its own: the limit is per process, and the SDK starts there.
#include "logupload/logsdownloadandupload.h"

#include "logtestsupport.h"
#include "ziparchive.h"

#include "callbackrecorder.h"
#include "childrun.h"
#include "datamanager/datamanager.h"
#include "http/httphelper.h"
#include "testfiles.h"
#include "waituntil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;

namespace {

struct LimitCase {
    const char* name;
    int perFolder; // files in each log folder
    std::size_t fileSize; // of each of them
    std::size_t bigFile; // one more file of this size in the last folder, 0 for none
    rlim_t limit;
    unsigned short code; // the run's one final answer
};

const std::vector<LimitCase>& limitCases()
{
    static const std::vector<LimitCase> cases = {
        {"the archive outgrows the limit", 2, 128 * 1024, 0, 512 * 1024, ERR_COMPRESS_LOG_FAILED},
        {"a log file outgrows the limit", 1, 4 * 1024, 1024 * 1024, 512 * 1024,
            ERR_CURL_WRITE_ERROR},
    };
    return cases;
}

// The terminal's logs; `seed` tells one version of the same files from another. Local
// relative path -> content.
std::map<std::string, std::string> terminalLogs(
    const std::string& root, const LimitCase& c, unsigned seed)
{
    std::map<std::string, std::string> logs
        = logtest::writeFixture(root, c.perFolder, c.fileSize, seed);
    if (c.bigFile) {
        const auto& last = logtest::folders().back();
        const std::string path = root + "/" + last.first + "/zz_big.log";
        testsupport::writeRandomFile(path, c.bigFile, seed * 7919);
        logs[last.second + "/zz_big.log"] = testsupport::readWholeFile(path);
    }
    return logs;
}

// Starts a download and waits for its end: the answers, of which the last is the only final one.
std::vector<testsupport::RecordedAnswer> download(
    LogsDownloadAndUpload& module, const std::string& request)
{
    CallbackRecorder rec;
    module.downloadTerminalLog(request, rec.callback());
    EXPECT_TRUE(logtest::waitForFinal(rec, 60s));
    EXPECT_TRUE(rec.staysAt(rec.count(), 300ms)) << "an answer after the final one";
    const std::vector<testsupport::RecordedAnswer> answers = rec.all();
    EXPECT_EQ(logtest::finalIndex(answers), static_cast<int>(answers.size()) - 1);
    return answers;
}

TEST(LogsFileSizeLimit, AFullDiskEndsTheRunOnceAndKeepsTheRunBefore)
{
    for (const LimitCase& c : limitCases()) {
        SCOPED_TRACE(c.name);
        const logtest::TerminalAndHost sides("LIMSN");
        ASSERT_TRUE(sides.made());
        const std::string& sn = sides.sn;
        const std::string& ftpRoot = sides.ftpRoot;
        const std::string& local = sides.local;
        const std::map<std::string, std::string> before = terminalLogs(ftpRoot, c, 1);
        logtest::LogFtpServer server(ftpRoot, logtest::ftpPassword(sn));
        ASSERT_TRUE(server.start());
        const std::string request = sides.downloadRequest();
        const std::string folder = local + "/logs-out";
        const std::string archive = folder + ".zip";

        const testsupport::ChildResult child = testsupport::runChild([&] {
            ASSERT_TRUE(sides.startSdk(server.port()));
            DataManager& store = DataManager::getInstance();
            logtest::UnusedRequester requester;
            HttpHelper http;
            LogsDownloadAndUpload module(requester, store, http);
            const std::size_t threads = testsupport::processThreadNames().size();

            // A whole run first: what the failing run must leave as it is.
            ASSERT_EQ(download(module, request).back().code, ERR_TERMINAL_LOG_DOWNLOAD_FINISHED);
            const std::string oldArchive = testsupport::readWholeFile(archive);
            ASSERT_EQ(testsupport::archiveEntries(archive), before);
            // The terminal's logs change: a new file can be told from an old one.
            const std::map<std::string, std::string> after = terminalLogs(ftpRoot, c, 2);

            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            const rlimit original = limit;
            limit.rlim_cur = c.limit;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

            const std::vector<testsupport::RecordedAnswer> full = download(module, request);
            EXPECT_EQ(full.back().code, c.code);
            EXPECT_FALSE(full.back().text.empty()) << "the answer says nothing";
            EXPECT_EQ(testsupport::readWholeFile(archive), oldArchive);
            EXPECT_TRUE(testsupport::sideFilesBelow(local).empty());
            // Each log file is the whole old one or the whole new one.
            for (const auto& [name, content] : logtest::filesBelow(folder)) {
                SCOPED_TRACE(name);
                ASSERT_TRUE(before.count(name));
                EXPECT_TRUE(content == before.at(name) || content == after.at(name))
                    << "a partial file of " << content.size() << " bytes";
            }
            EXPECT_TRUE(testsupport::waitUntil(
                [&] { return testsupport::processThreadNames().size() == threads; }, 10s))
                << "a thread of the run is left";
            EXPECT_EQ(store.getStringFromSN(sn, TarsicFieldName::ip), "127.0.0.1");

            // Room again: the next run takes everything.
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &original), 0);
            EXPECT_EQ(download(module, request).back().code, ERR_TERMINAL_LOG_DOWNLOAD_FINISHED);
            EXPECT_EQ(testsupport::archiveEntries(archive), after);
            EXPECT_EQ(logtest::filesBelow(folder), after);
            EXPECT_TRUE(testsupport::sideFilesBelow(local).empty());
            store.close();
        });
        EXPECT_TRUE(child.exited) << "the child died of signal " << child.signal;
        EXPECT_EQ(child.exitCode, 0);
    }
}

} // namespace
