/*
 * Pins down how the file, folder and FTP records turn into JSON and back. The table states for
 * each record which keys may be missing and what a missing one does, and one shared check runs
 * through it. The later tests cover what a table can't show: exact text and key order, number
 * conversion at the edges, and whether a list or map is replaced, kept or refused. Expected error
 * texts are compared in full, so they also show which key was read first and what kind it wanted.
 */
#include "records/files/filesrecords.h"
#include "records/ftp/ftprecords.h"
#include "records/programtransfer/programtransferrecords.h"

#include "recordnullcheck.h"
#include "recordroundtrip.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::readJson;
using testsupport::sampleOf;

namespace {

// The FtpParam row passes this set twice, as all keys and as the required ones, so a key added
// here is at once expected to be required. It must stay above the table: both are built at
// start-up in order of definition.
const std::set<std::string> ftpParamKeys
    = {"hostIp", "port", "username", "sn", "remotePath", "localPath", "fileInfo"};

// Every file, folder and FTP record, those of the FTP client included. The map of
// ns::DownLoadFiles is an object the table would take for a nested record; its required read is
// checked in ListsAndMapsReplaceWholeOrFail.
const testsupport::NullCase cases[] = {
    nullCase<ns::FtpFileInfo>("FtpFileInfo", {"fileName", "tag"}, {"fileName", "tag"}, {}),
    nullCase<ns::FtpParam>("FtpParam", ftpParamKeys, ftpParamKeys, {}),
    nullCase<ns::FileInfo>("FileInfo", {"name", "size"}, {}, {"name", "size"}),
    nullCase<ns::FileInfos>("FileInfos", {"fileInfos"}, {}, {"fileInfos"}, {},
        {{"fileInfos", {sampleOf<ns::FileInfo>(), sampleOf<ns::FileInfo>()}}}),
    nullCase<ns::FileName>("FileName", {"fileName"}, {}, {"fileName"}),
    nullCase<ns::FilePath>(
        "FilePath", {"filePath"}, {}, {"filePath"}, {}, {{"filePath", {"/a", "/b"}}}),
    nullCase<ns::FileManagerData>("FileManagerData", {"sn", "data"}, {"sn"}, {}, {"data"}),
    nullCase<ns::AllFiles>("AllFiles", {"files"}, {"files"}, {}, {}, {{"files", {"/m/a.mp4"}}}),
    nullCase<ns::DirectoryInfos>("DirectoryInfos",
        {"type", "availableSize", "criticalSize", "directoryUrl", "reserveSize", "totalSize"}, {},
        {"type", "availableSize", "criticalSize", "directoryUrl", "reserveSize", "totalSize"}),
    nullCase<ns::DownloadFileInfo>("DownloadFileInfo", {"path", "fileName", "size", "localPath"},
        {"path", "fileName", "size", "localPath"}, {}),
    nullCase<ns::DownloadFileInfos>("DownloadFileInfos", {"data"}, {"data"}, {}, {},
        {{"data", {sampleOf<ns::DownloadFileInfo>()}}}),
    nullCase<ns::DownLoadFiles>("DownLoadFiles",
        {"sn", "downLoadDirectoryPath", "remotePathsAndFileNames", "fileType"},
        {"sn", "downLoadDirectoryPath", "fileType"}, {}, {},
        {{"remotePathsAndFileNames", {{"log/a.txt", "a.txt"}, {"log/b.txt", "b.txt"}}}}),
    nullCase<ns::DownLoadFilesResult>(
        "DownLoadFilesResult", {"path", "isDownloadSuccess"}, {"path", "isDownloadSuccess"}, {}),
    nullCase<ns::DownLoadFilesResultData>("DownLoadFilesResultData", {"data"}, {"data"}, {}, {},
        {{"data", {sampleOf<ns::DownLoadFilesResult>()}}}),
    nullCase<ns::GetAvailableStorageDataInfo>("GetAvailableStorageDataInfo", {"sn"}, {"sn"}, {}),
    nullCase<ns::GetPlaylogPathResponse>("GetPlaylogPathResponse", {"logList", "url"},
        {"logList", "url"}, {}, {}, {{"logList", {"play.log"}}}),
};

} // namespace

// A row gives the record's keys, then those that must be present, those that may be missing, those
// whose absence yields the start state, and last sample values for keys that hold lists or maps.
TEST(FilesRecords, Table)
{
    testsupport::checkNullTable(cases);
}

TEST(FilesRecords, FtpParamRoundTripAndKeyOrder)
{
    ns::FtpParam p;
    p.hostIp = "192.168.1.20";
    p.port = 16621;
    p.username = "admin";
    p.sn = "SN-Ω";
    p.remotePath = "/update/app.apk";
    p.localPath = "/home/u/包/app.apk";
    p.fileInfo.fileName = "app.apk";
    p.fileInfo.tag = FTP_FILE_SYSTEM;
    json j;
    ns::to_json(j, p);
    // The JSON object sorts its keys, so the order is alphabetical and owes nothing to the order
    // of the members or of the assignments above.
    EXPECT_EQ(testsupport::keyList(j),
        (std::vector<std::string> {
            "fileInfo", "hostIp", "localPath", "port", "remotePath", "sn", "username"}));
    const std::string text = j.dump();
    // No value set above contains a space, so one found here could only come from formatting
    // between the tokens.
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_NE(text.find("包"), std::string::npos) << "non-ASCII is written as UTF-8, not escaped";

    // Every member is set apart from its start value: what is read back writes the same text.
    EXPECT_EQ(testsupport::writtenText(readJson<ns::FtpParam>(json::parse(text))), text);

    // A report whose fileInfo lacks its tag fails as a missing required key.
    json noTag = j;
    noTag["fileInfo"].erase("tag");
    // The missing tag is read as null, and null is no number; hence a type error rather than an
    // error about a missing key.
    EXPECT_EQ(jsonFailure([&] { readJson<ns::FtpParam>(noTag); }),
        "[json.exception.type_error.302] type must be number, but is null");
    // A fresh copy of j, so that the erased tag of the case before plays no part.
    json noFileInfo = j;
    noFileInfo.erase("fileInfo");
    // The missing fileInfo is itself read as null, and the nested reader then looks up its first
    // key inside that null. This gives error 305 instead of 302.
    EXPECT_EQ(jsonFailure([&] { readJson<ns::FtpParam>(noFileInfo); }),
        "[json.exception.type_error.305] cannot use operator[] with a string argument with null");
}

TEST(FilesRecords, NumberRulesOfTagSizeAndDirectorySizes)
{
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::FtpFileInfo>({{"fileName", "f"}, {"tag", true}});
    }),
        "[json.exception.type_error.302] type must be number, but is boolean");
    // The fraction is cut off, not rounded: 2.9 gives 2, where rounding would give 3.
    EXPECT_EQ(readJson<ns::FtpFileInfo>({{"fileName", "f"}, {"tag", 2.9}}).tag, 2);
    // A listed size is 64-bit and, like the other 64-bit sizes, never read from a boolean.
    EXPECT_THROW(readJson<ns::FileInfo>({{"size", true}}), json::type_error);
    // This size follows the other number rule: a boolean is accepted, and true reads as 1.
    EXPECT_EQ(readJson<ns::DownloadFileInfo>(
                  {{"path", "p"}, {"fileName", "f"}, {"size", true}, {"localPath", "l"}})
                  .size,
        1);

    ns::DirectoryInfos dir;
    // The values don't fit in 32 bits: 8589934593 is 2^33 + 1 and would shrink to 1, its negative
    // to -1, and 4294967296, which is 2^32, to 0. A narrowing anywhere on the way changes the
    // result.
    dir.availableSize = 8589934593LL;
    dir.totalSize = -8589934593LL;
    dir.criticalSize = 4294967296LL;
    dir.reserveSize = INT64_MAX;
    // Going through text and the parser checks the writer and the reader together.
    const auto back = readJson<ns::DirectoryInfos>(json::parse(testsupport::writtenText(dir)));
    EXPECT_EQ(back.availableSize, dir.availableSize);
    EXPECT_EQ(back.totalSize, dir.totalSize);
    EXPECT_EQ(back.criticalSize, dir.criticalSize);
    EXPECT_EQ(back.reserveSize, INT64_MAX);
    // All keys of this record are optional, but that only excuses absence; a key that is present
    // with the wrong kind still fails.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::DirectoryInfos>({{"totalSize", false}});
    }),
        "[json.exception.type_error.302] type must be number, but is boolean");
}

TEST(FilesRecords, ListsAndMapsReplaceWholeOrFail)
{
    ns::FileInfos infos;
    infos.fileInfos.push_back({"kept", 5});
    // The object has no fileInfos key, so the optional list is left alone and the entry put in
    // beforehand survives.
    ns::from_json(json::object(), infos);
    ASSERT_EQ(infos.fileInfos.size(), 1u);
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"fileInfos", json::object()}}, infos);
    }),
        "[json.exception.type_error.302] type must be array, but is object");

    // The z path is listed before the a path on purpose, so that sorted output can be told from
    // input order.
    const json request = {{"sn", "SN1"}, {"downLoadDirectoryPath", "/tmp/d"},
        {"remotePathsAndFileNames", {{"z/log.txt", "z.txt"}, {"a/log.txt", "a.txt"}}},
        {"fileType", "LOG"}};
    ns::DownLoadFiles files;
    // This entry must vanish. If the reader merged into the map, the size below would be 3 instead
    // of 2.
    files.remotePathsAndFileNames["old"] = "gone";
    ns::from_json(request, files);
    ASSERT_EQ(files.remotePathsAndFileNames.size(), 2u);
    EXPECT_EQ(files.remotePathsAndFileNames.begin()->first, "a/log.txt") << "key order";
    // Sorting applies at both levels, to the record's keys and to the paths inside the map.
    EXPECT_EQ(testsupport::writtenText(files),
        "{\"downLoadDirectoryPath\":\"/tmp/d\",\"fileType\":\"LOG\",\"remotePathsAndFileNames\":"
        "{\"a/log.txt\":\"a.txt\",\"z/log.txt\":\"z.txt\"},\"sn\":\"SN1\"}");

    // Each case from here on changes one thing in its own copy of the valid request, so the error
    // can only come from that change.
    json asArray = request;
    asArray["remotePathsAndFileNames"] = json::array({"a"});
    EXPECT_EQ(jsonFailure([&] { readJson<ns::DownLoadFiles>(asArray); }),
        "[json.exception.type_error.302] type must be object, but is array");
    json numberName = request;
    // One bad value is enough to fail the read, although the other entry is still a proper string.
    numberName["remotePathsAndFileNames"]["a/log.txt"] = 1;
    EXPECT_EQ(jsonFailure([&] { readJson<ns::DownLoadFiles>(numberName); }),
        "[json.exception.type_error.302] type must be string, but is number");
    json absent = request;
    absent.erase("remotePathsAndFileNames");
    // Unlike an optional list, a missing map is an error: it is read as null, which is no object.
    EXPECT_EQ(jsonFailure([&] { readJson<ns::DownLoadFiles>(absent); }),
        "[json.exception.type_error.302] type must be object, but is null");
    json empty = request;
    // Required means that the key is present, not that it has entries; an empty object gives an
    // empty map.
    empty["remotePathsAndFileNames"] = json::object();
    EXPECT_TRUE(readJson<ns::DownLoadFiles>(empty).remotePathsAndFileNames.empty());

    // The file manager's request: data holds the file's location; absent, it starts empty.
    const auto manager
        = readJson<ns::FileManagerData>({{"sn", "SN1"}, {"data", {{"url", "/sdcard/a"}}}});
    EXPECT_EQ(manager.data.url, "/sdcard/a");
    EXPECT_EQ(readJson<ns::FileManagerData>({{"sn", "SN1"}}).data.url, "");
}
