/*
 * Covers the host's feedback request, the upload body, the service reply, the stop switch and the
 * log request. Records that are read and written go through the null-case table, and the two
 * written-only records through a separate writer table. The remaining tests feed in small JSON
 * values or compare whole output texts, which pins the accepted JSON types and the key order.
 */
#include "records/feedback/feedbackrecords.h"
#include "records/feedbacklog/feedbacklogrecords.h"

#include "recordonesided.h"
#include "recordroundtrip.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::readJson;
using testsupport::sampleOf;

namespace {

// Every feedback and terminal-log record, the host's feedback request included.
const testsupport::NullCase cases[] = {
    nullCase<ns::Attacheds>("Attacheds", {"dir"}, {}, {"dir"}),
    nullCase<ns::FeedBackInfo>("FeedBackInfo", {"sn", "contact", "description", "attacheds"},
        {"sn", "description"}, {"contact", "attacheds"}, {},
        {{"attacheds", {sampleOf<ns::Attacheds>(), sampleOf<ns::Attacheds>()}}}),
    nullCase<ns::FeedBackResult>(
        "FeedBackResult", {"logid", "status", "data"}, {}, {"logid", "status", "data"}),
    nullCase<ns::FeedBackState>("FeedBackState", {"state"}, {}, {"state"}),
    nullCase<ns::DownloadTerminalLogData>("DownloadTerminalLogData", {"sn", "fileName", "filePath"},
        {"sn", "fileName", "filePath"}, {}),
};

// These types have no reader, so a row carries just the name and the written keys, with no split
// into required and optional.
const testsupport::WriterCase writers[] = {
    testsupport::writerCase<ns::AttachedsInfo>("AttachedsInfo", {"type", "dir"}),
    testsupport::writerCase<ns::FeedBackUploadInfo>(
        "FeedBackUploadInfo", {"description", "contact", "attacheds"}),
};

} // namespace

TEST(FeedbackLogRecords, Table)
{
    testsupport::checkNullTable(cases);
    for (const auto& c : writers)
        testsupport::checkWriterCase(c);
}

TEST(FeedbackLogRecords, FeedbackRequest)
{
    // sn is present and contact and attacheds are optional, so the null in the message stands for
    // the missing description.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::FeedBackInfo>({{"sn", "SN1"}});
    }),
        "[json.exception.type_error.302] type must be string, but is null");
    // The first attachment is empty and the second holds just an unknown key. Unknown keys are
    // ignored, so both count as entries with an empty dir.
    const auto info = readJson<ns::FeedBackInfo>(
        {{"sn", "SN1"}, {"description", "d"}, {"attacheds", {json::object(), {{"x", 1}}}}});
    EXPECT_EQ(info.contact, "");
    ASSERT_EQ(info.attacheds.size(), 2u);
    EXPECT_EQ(info.attacheds[0].dir, "");
    EXPECT_EQ(info.attacheds[1].dir, "");
    EXPECT_EQ(jsonFailure([&] {
        // These braces build the object {"dir": "/a.png"}, not a list holding it, so a lone
        // attachment outside an array is refused.
        readJson<ns::FeedBackInfo>(
            {{"sn", "SN1"}, {"description", "d"}, {"attacheds", {{"dir", "/a.png"}}}});
    }),
        "[json.exception.type_error.302] type must be array, but is object");
}

TEST(FeedbackLogRecords, UploadInfoIsWrittenInByteOrder)
{
    // Empty members are written too, so the body has all three keys even when nothing was filled
    // in.
    EXPECT_EQ(testsupport::writtenText(ns::FeedBackUploadInfo {}),
        "{\"attacheds\":[],\"contact\":\"\",\"description\":\"\"}");
    ns::FeedBackUploadInfo upload;
    upload.description = "屏幕黑";
    upload.contact = "a@b.invalid";
    // The values fill the struct in member order, type then dir. Both are strings, so swapping the
    // members would still compile and put each text under the wrong key.
    upload.attacheds.push_back({"png", "feedback/x-a.png"});
    upload.attacheds.push_back({"log", "feedback/x-b.log"});
    EXPECT_EQ(testsupport::writtenText(upload),
        "{\"attacheds\":[{\"dir\":\"feedback/x-a.png\",\"type\":\"png\"},"
        "{\"dir\":\"feedback/x-b.log\",\"type\":\"log\"}],\"contact\":\"a@b.invalid\","
        "\"description\":\"屏幕黑\"}");
}

TEST(FeedbackLogRecords, ServiceReplyAndLogRequest)
{
    // A boolean is accepted where an integer is expected, so true becomes 1; text is not parsed,
    // so "0" in the next check fails.
    EXPECT_EQ(readJson<ns::FeedBackResult>({{"status", true}}).status, 1);
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::FeedBackResult>({{"status", "0"}});
    }),
        "[json.exception.type_error.302] type must be number, but is string");
    // data has to be plain text: neither an object holding a link nor an empty array is accepted
    // in its place.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::FeedBackResult>({{"data", {{"url", "u"}}}});
    }),
        "[json.exception.type_error.302] type must be string, but is object");
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::FeedBackResult>({{"data", json::array()}});
    }),
        "[json.exception.type_error.302] type must be string, but is array");
    EXPECT_EQ(readJson<ns::FeedBackResult>({{"data", "https://logs.invalid/a"}}).data,
        "https://logs.invalid/a");

    // Without the key, state stays false, so an empty object does not ask for a stop.
    EXPECT_FALSE(readJson<ns::FeedBackState>(json::object()).state);
    EXPECT_TRUE(readJson<ns::FeedBackState>({{"state", true}}).state);
    // The conversion works one way only: status takes true as 1, but state does not take 1 as
    // true.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::FeedBackState>({{"state", 1}});
    }),
        "[json.exception.type_error.302] type must be boolean, but is number");

    // Sorting is by byte, so fileName comes before filePath ("N" before "P") and sn comes last.
    EXPECT_EQ(testsupport::writtenText(ns::DownloadTerminalLogData {}),
        "{\"fileName\":\"\",\"filePath\":\"\",\"sn\":\"\"}");
}
