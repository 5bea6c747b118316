/*
 * Checks the JSON form of the transfer records. The table runs each record that can be read
 * through the shared checks, and ProgressWithStatus, which is only written, gets a check of its
 * own. The remaining tests pin single rules: 64-bit counts, members kept when their key is absent,
 * and a round trip.
 */
#include "records/transfer/transferrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;

namespace {

// Has to stay above cases: objects of one file are initialised in the order of their definition,
// and cases uses this set while it is built.
const std::set<std::string> queryKeys = {"paths", "types", "pageIndex", "pageSize"};

// Each row gives the record's keys, then those that must be present, then those that may be
// absent.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::QueryFileByType>("QueryFileByType", queryKeys, {}, queryKeys,
        {{"paths", {"/sdcard/a", "/sdcard/b"}}, {"types", {"mp4"}}}),
    sampledCase<ns::ReadZipFileContent>("ReadZipFileContent", {"zipFilePaths", "zipFileContents"},
        {}, {"zipFilePaths", "zipFileContents"},
        {{"zipFilePaths", {"a.json"}}, {"zipFileContents", {"{}"}}}),
    sampledCase<ns::LogLinkData>("LogLinkData", {"url", "status"}, {"url", "status"}, {}),
    sampledCase<ns::RunningLogInfo>(
        "RunningLogInfo", {"generalUrl", "zipUrl"}, {}, {"generalUrl", "zipUrl"}),
};

} // namespace

TEST(TransferRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::ProgressWithStatus>("ProgressWithStatus");
}

TEST(TransferRecords, ProgressWithStatusWrites64BitCounts)
{
    json j;
    ns::to_json(j, ns::ProgressWithStatus {});
    EXPECT_EQ(j.dump(), R"({"m_curBytes":0,"m_totalBytes":0,"status":0})");
    json big;
    // Both counts lie above 4294967295, so a 32-bit step on the way would change the digits.
    ns::to_json(big, ns::ProgressWithStatus {5000000000LL, 6000000000LL, 7});
    EXPECT_EQ(big.dump(), R"({"m_curBytes":5000000000,"m_totalBytes":6000000000,"status":7})");
    EXPECT_TRUE(big["m_curBytes"].is_number_integer());
}

TEST(TransferRecords, QueryKeepsAbsentKeys)
{
    ns::QueryFileByType query {{"/a"}, {"png"}, 2, 50};
    // An empty object names no key, so the values set above must survive.
    ns::from_json(json::object(), query);
    EXPECT_EQ(query.paths, (std::vector<std::string> {"/a"}));
    EXPECT_EQ(query.pageSize, 50);
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"paths", "/a"}}, query);
    }),
        "[json.exception.type_error.302] type must be array, but is string");
}

TEST(TransferRecords, LogLinkRoundTrip)
{
    json j;
    ns::to_json(j, ns::LogLinkData {"https://oss.tarsic.invalid/log.zip", 8});
    ns::LogLinkData back;
    ns::from_json(j, back);
    EXPECT_EQ(back.url, "https://oss.tarsic.invalid/log.zip");
    EXPECT_EQ(back.status, 8);
}
