/*
 * Checks the program transfer records in JSON: which keys they need, what they write and how they
 * treat odd input. A table covers every record that can be read, and the signature, which can only
 * be written, is checked on its own. The remaining tests pin the play flags given as numbers,
 * 64-bit byte counts, the replacement of maps and nested records, and exact error texts. Most of
 * them fill a record first, because an old value that stays or goes is what shows the rule.
 */
#include "records/programtransfer/programtransferrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// The order of names in these sets does not matter, since a std::set sorts them; only a missing or
// an extra key counts.
const std::set<std::string> kStartKeys
    = {"sn", "programName", "deviceIdentifier", "sendProgramFilePaths", "startPlayAfterTransferred",
        "insertPlay", "iconPath", "iconName", "localFontPath", "fonts"};
const std::set<std::string> kTransferKeys
    = {"deviceIdentifier", "totalSize", "type", "source", "local", "solutions"};
const std::set<std::string> kDirectoryKeys
    = {"type", "availableSize", "criticalSize", "directoryUrl", "reserveSize", "totalSize"};

} // namespace

TEST(ProgramTransferRecords, Table)
{
    // The map gets two entries, and the same value serves the record itself and the start request
    // that contains it.
    const json paths = {{"mediasPath", {{"a.png", "/m/a.png"}, {"b.mp4", "/m/b.mp4"}}}};
    // Each row lists all keys, then the required ones, then those that may be absent. The JSON at
    // the end replaces sample values only for the keys it names. The sizes in the DirectoryInfos
    // row need 64 bits: cut to 32 bits, 8589934592 would become 0 and 4294967297 would become 1.
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::SendProgramFilePaths>("SendProgramFilePaths", {"programPath", "mediasPath"},
            {"programPath", "mediasPath"}, {}, paths),
        sampledCase<ns::StartTransferProgram>("StartTransferProgram", kStartKeys, {}, kStartKeys,
            {{"sendProgramFilePaths", paths},
                {"fonts", {sampleOf<ns::UpdateFontInfo>({{"style", {"BOLD"}}})}}}),
        sampledCase<ns::StopFunctionData>("StopFunctionData", {"sn", "type"}, {"sn", "type"}, {}),
        sampledCase<ns::StopProgramTransfer>(
            "StopProgramTransfer", {"sn", "programName"}, {}, {"sn", "programName"}),
        sampledCase<ns::StopUpdateInfo>("StopUpdateInfo", {"sn"}, {}, {"sn"}),
        sampledCase<ns::TransferFileInfo>(
            "TransferFileInfo", {"bytesSent", "bytesTotal"}, {}, {"bytesSent", "bytesTotal"}),
        sampledCase<ns::Solutions>("Solutions", {"name", "identifier"}, {}, {"name", "identifier"}),
        sampledCase<ns::TransferProgram>("TransferProgram", kTransferKeys, {}, kTransferKeys),
        sampledCase<ns::TransferProgramInfo>(
            "TransferProgramInfo", {"sn", "transferProgram"}, {}, {"sn", "transferProgram"}),
        sampledCase<ns::AppliedInfos>("AppliedInfos",
            {"name", "identifier", "uploadUrl", "statusCode", "source"}, {},
            {"name", "identifier", "uploadUrl", "statusCode", "source"}),
        sampledCase<ns::DirectoryInfos>("DirectoryInfos", kDirectoryKeys, {}, kDirectoryKeys,
            {{"totalSize", 8589934592LL}, {"availableSize", 4294967297LL}}),
        sampledCase<ns::TransferProgramResponseData>("TransferProgramResponseData",
            {"canTranster", "uploadMediaUrl", "appliedInfos", "directoryInfos"}, {},
            {"canTranster", "uploadMediaUrl", "appliedInfos", "directoryInfos"},
            {{"directoryInfos", {sampleOf<ns::DirectoryInfos>()}}}),
        sampledCase<ns::SolutionFileInfo>(
            "SolutionFileInfo", {"fileName", "md5"}, {}, {"fileName", "md5"}),
        sampledCase<ns::SourceInfo>("SourceInfo", {"type", "platform"}, {}, {"type", "platform"}),
        sampledCase<ns::TaskItem>(
            "TaskItem", {"id", "name", "zOrder", "layout"}, {}, {"id", "name", "zOrder", "layout"}),
        sampledCase<ns::SignalFilePath>("SignalFilePath", {"filePath"}, {"filePath"}, {}),
        sampledCase<ns::Type>("Type", {"type"}, {"type"}, {}),
    };
    testsupport::checkTable(rows);
}

TEST(ProgramTransferRecords, PlayFlagsAreReadFromNumbers)
{
    struct Case {
        json value;
        bool expected;
    };
    // Numbers lose their fraction before they are compared with 0. So 2.5 counts as 2 and gives
    // true, while 0.9 and -0.5 both count as 0 and give false; negative whole numbers are true.
    for (const Case& c : {Case {true, true}, Case {1, true}, Case {-3, true}, Case {2.5, true},
             Case {false, false}, Case {0, false}, Case {0.9, false}, Case {-0.5, false}}) {
        // The trace adds the current value to a failure message, since all cases share the same
        // checks.
        SCOPED_TRACE(c.value.dump());
        ns::StartTransferProgram start;
        // Both flags start at the opposite of the expected result, so a flag that the reader left
        // alone would fail the check.
        start.startPlayAfterTransferred = !c.expected;
        start.insertPlay = !c.expected;
        ns::from_json(
            json {{"startPlayAfterTransferred", c.value}, {"insertPlay", c.value}}, start);
        EXPECT_EQ(start.startPlayAfterTransferred, c.expected);
        EXPECT_EQ(start.insertPlay, c.expected);
        // Whatever kind of value was read, the flag is written back as a boolean.
        EXPECT_TRUE(json(start)["insertPlay"].is_boolean());
    }
    ns::StartTransferProgram start;
    // A text is refused even when it spells a boolean.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"startPlayAfterTransferred", "true"}}, start);
    }),
        "[json.exception.type_error.302] type must be number, but is string");
}

TEST(ProgramTransferRecords, WrittenForms)
{
    ns::StartTransferProgram start;
    // Nothing was set, yet the list is written as an empty array and the paths as an object with
    // both keys, never as null.
    const json written = start;
    EXPECT_EQ(written["fonts"], json::array());
    EXPECT_EQ(
        written["sendProgramFilePaths"], json::parse(R"({"mediasPath":{},"programPath":""})"));

    ns::SendProgramFilePaths paths;
    // The entries go in as b, a and come out as a, b, because the map is ordered by key.
    paths.mediasPath = {{"b", "/b"}, {"a", "/a"}};
    EXPECT_EQ(
        testsupport::writtenText(paths), R"({"mediasPath":{"a":"/a","b":"/b"},"programPath":""})");

    ns::TransferProgram program;
    program.source = 2;
    EXPECT_TRUE(json(program)["source"].is_number_integer());
    EXPECT_EQ(testsupport::writtenText(ns::SourceInfo {1, 3}), R"({"platform":3,"type":1})");
    // Both counts are above 4294967295, so they would not survive in 32 bits.
    ns::TransferFileInfo bytes {5000000000LL, 6000000000LL};
    EXPECT_EQ(
        testsupport::writtenText(bytes), R"({"bytesSent":5000000000,"bytesTotal":6000000000})");
    EXPECT_EQ(testsupport::writtenText(ns::Sign {"abc", "1700000000"}),
        R"({"sign":"abc","time":"1700000000"})");
    // The writer sets its keys on the value it is given and does not replace it. An array cannot
    // be indexed by a text, so the call fails, and the expected text depends on the kind of
    // target.
    json intoArray = json::array();
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::to_json(intoArray, ns::Sign {}); }),
        testsupport::indexOnNonObjectText(intoArray));
}

TEST(ProgramTransferRecords, ReadingRules)
{
    ns::SendProgramFilePaths paths;
    // The old entry shows that a map is replaced and not merged: an empty object in the JSON
    // leaves the map empty.
    paths.mediasPath = {{"old", "/old"}};
    ns::from_json(json::parse(R"({"programPath":"p","mediasPath":{}})"), paths);
    EXPECT_TRUE(paths.mediasPath.empty());
    // The type of every path is checked: the key "a" is fine, but its value 1 is not a text.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"programPath":"p","mediasPath":{"a":1}})"), paths);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
    // An empty array does not pass for an empty map.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"programPath":"p","mediasPath":[]})"), paths);
    }),
        "[json.exception.type_error.302] type must be object, but is array");

    ns::TransferProgram program;
    EXPECT_EQ(
        testsupport::jsonFailure([&] { ns::from_json(json::parse(R"({"source":{}})"), program); }),
        "[json.exception.type_error.302] type must be number, but is object");
    // The media total is 64-bit, read like the other 64-bit sizes.
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"totalSize":true})"), program); }),
        "[json.exception.type_error.302] type must be number, but is boolean");
    // The same record is used again after two failed reads and takes the new total as usual.
    ns::from_json(json::parse(R"({"totalSize":8589934592})"), program);
    EXPECT_EQ(program.totalSize, 8589934592LL);
    ns::TransferFileInfo bytes;
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"bytesSent":true})"), bytes); }),
        "[json.exception.type_error.302] type must be number, but is boolean");

    ns::TaskItem item;
    // All four texts are set beforehand. The JSON gives only x and y, and the width and height
    // then become "400", the values of a new rectangle, so a nested record does not keep its
    // earlier members the way the outer one does.
    item.layout = {"1", "2", "3", "4"};
    ns::from_json(json::parse(R"({"layout":{"x":"10","y":"20"}})"), item);
    EXPECT_EQ(item.layout.x, "10");
    EXPECT_EQ(item.layout.y, "20");
    EXPECT_EQ(item.layout.width, "400");
    EXPECT_EQ(item.layout.height, "400");
    EXPECT_EQ(testsupport::writtenText(ns::TaskItem {}),
        R"({"id":0,"layout":{"height":"400","width":"400","x":"0","y":"0"},"name":"","zOrder":0})");

    ns::TransferProgramResponseData reply;
    // An empty answer changes nothing, since all its keys are optional.
    reply.uploadMediaUrl = "kept";
    ns::from_json(json::object(), reply);
    EXPECT_EQ(reply.uploadMediaUrl, "kept");
    // The nested entry is accepted with a single key.
    ns::from_json(json::parse(R"({"appliedInfos":{"statusCode":3}})"), reply);
    EXPECT_EQ(reply.appliedInfos.statusCode, 3);
}
