// A terminal-log download into a folder on a disk that is full (a small tmpfs in a mount
// namespace of the child's own): the listing needs no disk, so the run learns of the files and
// ends with the write failure of the first one, never as downloaded with nothing.
#include "logupload/logsdownloadandupload.h"

#include "logtestsupport.h"

#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "fulldisk.h"
#include "http/httphelper.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;

namespace {

using Start = void (LogsDownloadAndUpload::*)(const std::string&, ResultCallback);

struct EndingCase {
    const char* name;
    Start start;
};

} // namespace

TEST(LogsFullDisk, EveryKindOfDownloadEndsWithTheWriteFailure)
{
    const EndingCase cases[] = {
        {"downloaded", &LogsDownloadAndUpload::downloadTerminalAllLog},
        {"archive", &LogsDownloadAndUpload::downloadTerminalLog},
        {"play log", &LogsDownloadAndUpload::downloadTerminalPlayLog},
    };
    const logtest::TerminalAndHost sides("FULLSN");
    ASSERT_TRUE(sides.made());
    const std::string& local = sides.local;
    logtest::writeFixture(sides.ftpRoot, 2, 8 * 1024);
    logtest::LogFtpServer server(sides.ftpRoot, logtest::ftpPassword(sides.sn));
    ASSERT_TRUE(server.start());

    const auto run = testsupport::runOnFullDisk(64 * 1024, local, [&](testsupport::FullDisk& disk) {
        ASSERT_TRUE(logtest::makeFolders(local + "/logs-out"));
        ASSERT_TRUE(disk.fill());
        ASSERT_TRUE(sides.startSdk(server.port()));
        DataManager& store = DataManager::getInstance();
        logtest::UnusedRequester requester;
        HttpHelper http;
        LogsDownloadAndUpload module(requester, store, http);
        const std::string request = sides.downloadRequest();
        for (const EndingCase& c : cases) {
            SCOPED_TRACE(c.name);
            CallbackRecorder rec;
            (module.*c.start)(request, rec.callback());
            ASSERT_TRUE(logtest::waitForFinal(rec, 60s));
            EXPECT_TRUE(rec.staysAt(rec.count(), 300ms)) << "an answer after the final one";
            const testsupport::RecordedAnswer last = rec.all().back();
            EXPECT_EQ(last.code, ERR_CURL_WRITE_ERROR) << last.text;
            EXPECT_FALSE(last.text.empty());
            for (const auto& [name, content] : logtest::filesBelow(local)) {
                EXPECT_EQ(name, "filler") << "left on the full disk";
                (void)content;
            }
        }
        store.close();
    });
    if (run.skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_TRUE(run.result);
}
