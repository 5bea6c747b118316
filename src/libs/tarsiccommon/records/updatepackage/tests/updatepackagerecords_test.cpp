/*
 * Checks how the update-package records are read from JSON and written back. One table puts every
 * record through the shared checks of keys and samples. The tests after it cover what a table row
 * does not show: sizes and start flags that arrive as text, statuses that arrive as fractions,
 * lists that are kept or cleared, and the language keys. Where a read must fail, the exact
 * nlohmann message is compared, so the expected type is pinned as well.
 */
#include "records/updatepackage/updatepackagerecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

const std::set<std::string> kPackageKeys = {"type", "version", "name", "identifier", "size",
    "startupAfterInstalled", "isUpgradeAppAfterOS", "supportedProducts", "supportedPlatforms"};
// The same keys as kPackageKeys without "isUpgradeAppAfterOS", for which KaplorTarsicPackage has
// no field.
const std::set<std::string> kKaplorPackageKeys = {"type", "version", "name", "identifier", "size",
    "startupAfterInstalled", "supportedProducts", "supportedPlatforms"};
// Shared by VerifyInfo and KaplorVerifyInfo, which differ in the kind of package they list and not
// in their keys.
const std::set<std::string> kVerifyKeys = {"version", "totalSize", "description", "packetType",
    "executionType", "createdDate", "packages"};
const std::set<std::string> kTaskKeys = {"packageType", "version", "executionType", "size", "md5",
    "updateType", "startupAfterInstalled", "startupAfterBoot", "source", "checkFeasibility"};
const json kLists = {{"supportedProducts", {"T3", "T6"}}, {"supportedPlatforms", {"ANDROID"}}};

} // namespace

TEST(UpdatePackageRecords, Table)
{
    // The three key lists of a row are the record's keys, the required ones and the optional ones.
    // TarsicUpdateDataInfo is the one row with required keys; in the others each key may be
    // absent. The optional last argument supplies values for list members, such as one package
    // with filled lists and one without.
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::TarsicPackage>("TarsicPackage", kPackageKeys, {}, kPackageKeys, kLists),
        sampledCase<ns::VerifyInfo>("VerifyInfo", kVerifyKeys, {}, kVerifyKeys,
            {{"packages", {sampleOf<ns::TarsicPackage>(kLists), sampleOf<ns::TarsicPackage>()}}}),
        sampledCase<ns::UpdateVerifyData>(
            "UpdateVerifyData", {"sn", "verifyInfo"}, {}, {"sn", "verifyInfo"}),
        sampledCase<ns::KaplorTarsicPackage>(
            "KaplorTarsicPackage", kKaplorPackageKeys, {}, kKaplorPackageKeys, kLists),
        sampledCase<ns::KaplorVerifyInfo>("KaplorVerifyInfo", kVerifyKeys, {}, kVerifyKeys,
            {{"packages", {sampleOf<ns::KaplorTarsicPackage>(kLists)}}}),
        sampledCase<ns::KaplorUpdateVerifyData>(
            "KaplorUpdateVerifyData", {"sn", "verifyInfo"}, {}, {"sn", "verifyInfo"}),
        sampledCase<ns::UpdatePackageDescription>("UpdatePackageDescription",
            {"description", "version", "versionCode"}, {},
            {"description", "version", "versionCode"}),
        sampledCase<ns::UpdatePackageUploadProgress>("UpdatePackageUploadProgress",
            {"status", "bytesSent", "bytesTotal"}, {}, {"status", "bytesSent", "bytesTotal"}),
        sampledCase<ns::UpdateStatus>("UpdateStatus",
            {"status", "packageType", "packageName", "version", "time"}, {},
            {"status", "packageType", "packageName", "version", "time"}),
        sampledCase<ns::UpgradeDescription>("UpgradeDescription", {"es", "fr", "jp", "kp", "zh-cn"},
            {}, {"es", "fr", "jp", "kp", "zh-cn"}),
        sampledCase<ns::TarsicUpdateConditions>("TarsicUpdateConditions", {"start", "corn", "end"},
            {}, {"start", "corn", "end"}, {{"corn", {"0 0 2 * * ?"}}}),
        sampledCase<ns::TarsicUpdateTask>("TarsicUpdateTask", kTaskKeys, {}, kTaskKeys),
        sampledCase<ns::TarsicUpdateData>("TarsicUpdateData",
            {"type", "isLocal", "source", "tasks"}, {}, {"type", "isLocal", "source", "tasks"},
            {{"tasks", {sampleOf<ns::TarsicUpdateTask>()}}}),
        sampledCase<ns::TarsicUpdateDataInfo>(
            "TarsicUpdateDataInfo", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::TarsicUpdateInfo>(
            "TarsicUpdateInfo", {"sn", "filePath"}, {}, {"sn", "filePath"}),
        sampledCase<ns::VersionInfo>("VersionInfo", {"packageName"}, {}, {"packageName"}),
    };
    testsupport::checkTable(rows);
}

TEST(UpdatePackageRecords, PackageSizeFromNumberOrText)
{
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        json value;
        std::int64_t expected;
    };
    // Text is read up to the first character that cannot belong to the number, so " 77abc" gives
    // 77 and "-" gives 0. The twenty nines exceed 9223372036854775807 and end at the limit of
    // their sign. 18446744073709551615 is different: it is a JSON number, held unsigned, and its
    // conversion to 64 signed bits wraps to -1.
    for (const Case& c : {Case {500, 500}, Case {"500", 500}, Case {" 77abc", 77},
             Case {"\t-12 ", -12}, Case {"+9", 9}, Case {"abc", 0}, Case {"", 0}, Case {"-", 0},
             Case {"5000000000", 5000000000LL}, Case {"99999999999999999999", max},
             Case {"-99999999999999999999", min}, Case {json::parse("18446744073709551615"), -1},
             Case {-4, -4}}) {
        SCOPED_TRACE(c.value.dump());
        // The size starts at 3, a value no case expects, so a result of 0 for "abc" shows that the
        // member was overwritten and not just left alone.
        ns::TarsicPackage package;
        package.size = 3;
        ns::from_json(json {{"size", c.value}}, package);
        EXPECT_EQ(package.size, c.expected);
        ns::KaplorTarsicPackage kaplor;
        ns::from_json(json {{"size", c.value}}, kaplor);
        EXPECT_EQ(kaplor.size, c.expected);
        ns::VerifyInfo info;
        ns::from_json(json {{"totalSize", c.value}}, info);
        EXPECT_EQ(info.totalSize, c.expected);
        ns::KaplorVerifyInfo kaplorInfo;
        ns::from_json(json {{"totalSize", c.value}}, kaplorInfo);
        EXPECT_EQ(kaplorInfo.totalSize, c.expected);
    }
    // What is neither an integer nor a text is refused, and the message asks for a string because
    // the reader tries text after the integer check. A null counts as a present value of the wrong
    // type, not as an absent key.
    for (const auto& [value, kind] : {std::pair<json, std::string> {2.5, "number"},
             {true, "boolean"}, {nullptr, "null"}, {json::array(), "array"}}) {
        SCOPED_TRACE(value.dump());
        ns::TarsicPackage package;
        package.size = 3;
        // The init capture makes a copy because C++17 does not let a lambda capture a structured
        // binding by its plain name.
        EXPECT_EQ(testsupport::jsonFailure([&, value = value] {
            ns::from_json(json {{"size", value}}, package);
        }),
            "[json.exception.type_error.302] type must be string, but is " + kind);
        // The text is read before the member is assigned, so a failed read leaves the old size.
        EXPECT_EQ(package.size, 3);
        ns::VerifyInfo info;
        EXPECT_EQ(testsupport::jsonFailure([&, value = value] {
            ns::from_json(json {{"totalSize", value}}, info);
        }),
            "[json.exception.type_error.302] type must be string, but is " + kind);
    }
    // Whatever form a size was read from, it is written as a number, and 5000000000 does not fit
    // into 32 bits.
    ns::TarsicPackage big;
    big.size = 5000000000LL;
    EXPECT_EQ(json(big)["size"].dump(), "5000000000");
    ns::TarsicUpdateTask task;
    task.size = 5000000000LL;
    EXPECT_EQ(json(task)["size"].dump(), "5000000000");
}

TEST(UpdatePackageRecords, StartFlagFromBooleanOrText)
{
    struct Case {
        json value;
        bool expected;
    };
    // Only the boolean true and the exact text "true" switch the flag on; another case, a trailing
    // blank or "1" gives false without an error.
    for (const Case& c :
        {Case {true, true}, Case {"true", true}, Case {false, false}, Case {"True", false},
            Case {"1", false}, Case {"", false}, Case {"yes", false}, Case {"true ", false}}) {
        SCOPED_TRACE(c.value.dump());
        // The flag starts as the opposite of the expected result, so a reader that skipped the key
        // would fail each case.
        ns::TarsicPackage package;
        package.startupAfterInstalled = !c.expected;
        ns::from_json(json {{"startupAfterInstalled", c.value}}, package);
        EXPECT_EQ(package.startupAfterInstalled, c.expected);
        ns::KaplorTarsicPackage kaplor;
        kaplor.startupAfterInstalled = !c.expected;
        ns::from_json(json {{"startupAfterInstalled", c.value}}, kaplor);
        EXPECT_EQ(kaplor.startupAfterInstalled, c.expected);
        EXPECT_TRUE(json(kaplor)["startupAfterInstalled"].is_boolean());
    }
    ns::TarsicPackage package;
    // A number is no start flag, not even 1: it is neither a boolean nor a text.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"startupAfterInstalled", 1}}, package);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
    // This member is a plain text despite its name, so it takes no boolean and is written as a
    // string.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"isUpgradeAppAfterOS", true}}, package);
    }),
        "[json.exception.type_error.302] type must be string, but is boolean");
    package.isUpgradeAppAfterOS = "true";
    EXPECT_TRUE(json(package)["isUpgradeAppAfterOS"].is_string());
    // The task's own flags are plain booleans.
    ns::TarsicUpdateTask task;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"startupAfterInstalled", "true"}}, task);
    }),
        "[json.exception.type_error.302] type must be boolean, but is string");
}

TEST(UpdatePackageRecords, ListsStatusAndSources)
{
    ns::VerifyInfo info;
    ns::from_json(json::parse(R"({"packages":[{"name":"a"},{"name":"b"},{"name":"c"}]})"), info);
    ASSERT_EQ(info.packages.size(), 3u);
    const json written = info;
    EXPECT_EQ(written["packages"][0]["name"], "a");
    EXPECT_EQ(written["packages"][2]["name"], "c");
    // An absent "packages" keeps the three entries, while the empty array below is a present value
    // and clears them.
    ns::from_json(json::object(), info);
    EXPECT_EQ(info.packages.size(), 3u);
    ns::from_json(json {{"packages", json::array()}}, info);
    EXPECT_TRUE(info.packages.empty());
    // An empty list is written as [] and not as null.
    EXPECT_EQ(json(info)["packages"], json::array());

    ns::TarsicPackage package;
    package.supportedProducts = {"B", "A", "C"};
    // The entries keep the order of the vector; B, A, C is not sorted.
    EXPECT_EQ(json(package)["supportedProducts"], json({"B", "A", "C"}));

    // A fraction is cut toward zero, not rounded: 2.9 gives 2 and -1.5 gives -1.
    for (const auto& [value, expected] : {std::pair<json, int> {2, 2}, {2.9, 2}, {-1.5, -1}}) {
        ns::UpdateStatus status;
        ns::from_json(json {{"status", value}}, status);
        EXPECT_EQ(status.status, expected);
        ns::UpdatePackageUploadProgress progress;
        ns::from_json(json {{"status", value}}, progress);
        EXPECT_EQ(progress.status, expected);
    }
    ns::UpdateStatus status;
    // Set to a known state so that the check after the refused boolean can show it unchanged.
    status.status = ns::UPDATE_PACKAGE_UPLOADED;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"status", true}}, status);
    }),
        "[json.exception.type_error.302] type must be number, but is boolean");
    EXPECT_EQ(status.status, ns::UPDATE_PACKAGE_UPLOADED);
    ns::UpdatePackageUploadProgress progress {
        ns::UPDATE_PACKAGE_UPLOADING, 5000000000LL, 6000000000LL};
    // The keys come out in alphabetical order, since nlohmann's default object is a sorted map;
    // the order of the field table does not show in the text.
    EXPECT_EQ(testsupport::writtenText(progress),
        R"({"bytesSent":5000000000,"bytesTotal":6000000000,"status":1})");

    ns::TarsicUpdateConditions conditions;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"start", 5}}, conditions);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
    ns::TarsicUpdateTask task;
    // "source" is a text in a task but an object in TarsicUpdateData, so the form accepted by the
    // next read is refused here.
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"source":{"type":1}})"), task); }),
        "[json.exception.type_error.302] type must be string, but is object");
    ns::TarsicUpdateData data;
    // The empty object in "tasks" still makes one task, with its members at their defaults.
    ns::from_json(json::parse(R"({"source":{"type":1,"platform":2},"tasks":[{}]})"), data);
    EXPECT_EQ(data.source.platform, 2);
    ASSERT_EQ(data.tasks.size(), 1u);
    EXPECT_FALSE(data.tasks[0].startupAfterBoot);
    EXPECT_EQ(json(ns::TarsicUpdateData {})["tasks"], json::array());
}

TEST(UpdatePackageRecords, UpgradeDescriptionLanguages)
{
    // The values follow the member order zhCn, jp, es, kp, fr. Each names its own language, so a
    // swapped member or key would show up below.
    ns::UpgradeDescription description {"zh", "jp", "es", "kp", "fr"};
    ns::from_json(json::parse(R"({"es":"ES","fr":"FR"})"), description);
    EXPECT_EQ(description.es, "ES");
    EXPECT_EQ(description.fr, "FR");
    EXPECT_EQ(description.zhCn, "zh");
    EXPECT_EQ(description.jp, "jp");
    EXPECT_EQ(description.kp, "kp");
    // Empty texts are written too, and the member zhCn appears under the key "zh-cn".
    EXPECT_EQ(testsupport::writtenText(ns::UpgradeDescription {}),
        R"({"es":"","fr":"","jp":"","kp":"","zh-cn":""})");
}
