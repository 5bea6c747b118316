/*
 * Tests the JSON form of the FTP transfer records. The table covers required and optional keys;
 * the tests after it fix the exact written text, the number rules for tag and sizes, the order in
 * which missing keys are noticed, and the plain integers of a progress snapshot.
 */
#include "records/ftp/ftprecords.h"

#include "recordcheck.h"

#include <gtest/gtest.h>

using nlohmann::json;
using testsupport::readJson;

namespace {

// FileInfos needs its own sample because its key holds a list of records.
const testsupport::RecordCase cases[] = {
    testsupport::recordCase<ns::FtpFileInfo>(
        "FtpFileInfo", {"fileName", "tag"}, {"fileName", "tag"}, {}),
    testsupport::recordCase<ns::FtpParam>("FtpParam",
        {"fileInfo", "hostIp", "localPath", "port", "remotePath", "sn", "username"},
        {"fileInfo", "hostIp", "localPath", "port", "remotePath", "sn", "username"}, {}),
    testsupport::recordCase<ns::FileInfo>("FileInfo", {"name", "size"}, {}, {"name", "size"}),
    testsupport::recordCase<ns::FileInfos>("FileInfos", {"fileInfos"}, {}, {"fileInfos"})
        .withSample({{"fileInfos", json::array({{{"name", "a"}, {"size", 1}}})}}),
};

} // namespace

TEST(FtpRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

TEST(FtpRecords, ParamWritesSortedCompactTextAndReadsBack)
{
    ns::FtpParam p;
    p.hostIp = "10.0.0.7";
    p.port = 2121;
    p.username = "admin";
    p.sn = "SN-ü";
    // The spaces belong to the file name and must come through unchanged, neither escaped nor
    // encoded as in a URL.
    p.remotePath = "/media/a b.mp4";
    p.localPath = "/tmp/a b.mp4";
    p.fileInfo.fileName = "a b.mp4";
    p.fileInfo.tag = FTP_FILE_APP;
    json j;
    ns::to_json(j, p);
    EXPECT_EQ(j.dump(),
        "{\"fileInfo\":{\"fileName\":\"a b.mp4\",\"tag\":2},\"hostIp\":\"10.0.0.7\","
        "\"localPath\":\"/tmp/a b.mp4\",\"port\":2121,\"remotePath\":\"/media/a b.mp4\","
        "\"sn\":\"SN-ü\",\"username\":\"admin\"}");
    // Every member is set apart from its start value: what is read back writes the same text.
    EXPECT_EQ(testsupport::writtenText(readJson<ns::FtpParam>(json::parse(j.dump()))), j.dump());
}

TEST(FtpRecords, TagIsANumberButNeverABoolean)
{
    EXPECT_EQ(readJson<ns::FtpFileInfo>({{"fileName", "f"}, {"tag", 2.9}}).tag, 2);
    // The JSON library keeps unsigned numbers as a kind of their own, so they are tried separately
    // from signed ones and fractions.
    EXPECT_EQ(readJson<ns::FtpFileInfo>({{"fileName", "f"}, {"tag", 3u}}).tag, 3);
    try {
        readJson<ns::FtpFileInfo>({{"fileName", "f"}, {"tag", true}});
        // Reached only if nothing was thrown; without it the test would pass silently when a
        // boolean is accepted.
        FAIL() << "a boolean tag was accepted";
    } catch (const json::type_error& e) {
        EXPECT_EQ(e.id, 302);
        EXPECT_STREQ(
            e.what(), "[json.exception.type_error.302] type must be number, but is boolean");
    }
    // A FileInfo size is 64-bit (listed media pass 2 GiB) and, like the other 64-bit sizes,
    // never read from a boolean.
    EXPECT_THROW(readJson<ns::FileInfo>({{"size", true}}), json::type_error);
    // This is 5 GiB; cut to 32 bits it would read back as 1073741824.
    EXPECT_EQ(readJson<ns::FileInfo>({{"size", 5368709120LL}}).size, 5368709120LL);
}

TEST(FtpRecords, MissingKeysAndWrongKinds)
{
    // All is in place except the tag inside fileInfo, so the first failure comes from the nested
    // record.
    json j = {{"hostIp", "h"}, {"port", 1}, {"username", "u"}, {"sn", "s"}, {"remotePath", "/r"},
        {"localPath", "/l"}, {"fileInfo", {{"fileName", "f"}}}};
    try {
        readJson<ns::FtpParam>(j);
        FAIL() << "fileInfo without tag was accepted";
    } catch (const json::type_error& e) {
        EXPECT_STREQ(e.what(), "[json.exception.type_error.302] type must be number, but is null");
    }
    // The tag is still missing too, but sn is read before fileInfo, so the error now asks for a
    // string instead of a number.
    j.erase("sn");
    try {
        readJson<ns::FtpParam>(j);
        FAIL() << "a parameter record without sn was accepted";
    } catch (const json::type_error& e) {
        EXPECT_STREQ(e.what(), "[json.exception.type_error.302] type must be string, but is null");
    }
    ns::FileInfos infos;
    infos.fileInfos.push_back({"kept", 5});
    ns::from_json(json::object(), infos);
    ASSERT_EQ(infos.fileInfos.size(), 1u);
    // The key is optional, yet an object in place of the list is refused.
    EXPECT_THROW(ns::from_json(json {{"fileInfos", json::object()}}, infos), json::type_error);
}

TEST(FtpRecords, ProgressIsWrittenAsIntegers)
{
    json j;
    // The first value is beyond 32 bits and the second is negative: both are written as given,
    // with no clamping to zero.
    ns::to_json(j, ns::Progress {5000000000LL, -1});
    EXPECT_EQ(j.dump(), "{\"m_curBytes\":5000000000,\"m_totalBytes\":-1}");
}
