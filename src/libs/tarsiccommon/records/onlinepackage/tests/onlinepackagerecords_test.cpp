/*
 * Checks the online package record. The table covers keys and failure texts, and the tests after
 * it concentrate on "size", which has a reader of its own taking integers and texts, and on
 * members whose JSON type must match exactly.
 */
#include "records/onlinepackage/onlinepackagerecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

#include <limits>

using json = nlohmann::json;
using testsupport::sampledCase;

namespace {

const std::set<std::string> packageKeys = {"supportedPlatforms", "name", "supportedProducts",
    "isUpgradeAppAfterOS", "version", "identifier", "type", "startupAfterInstalled", "size"};

const testsupport::RecordCase cases[] = {
    sampledCase<ns::OnlinePackage>("OnlinePackage", packageKeys, {}, packageKeys,
        {{"supportedPlatforms", {"ANDROID"}}, {"supportedProducts", {"T1", "T2"}}}),
};

// Reads one "size" value into a package that starts at 99, so an expected 0 proves that the reader
// stored it and did not just leave the member alone.
std::int64_t sizeOf(const json& value)
{
    ns::OnlinePackage package;
    package.size = 99;
    ns::from_json(json {{"size", value}}, package);
    return package.size;
}

} // namespace

TEST(OnlinePackageRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::OnlinePackage>("OnlinePackage");
}

TEST(OnlinePackageRecords, SizeAsNumberOrText)
{
    EXPECT_EQ(sizeOf(1048576), 1048576);
    EXPECT_EQ(sizeOf("1048576"), 1048576);
    // The blanks are skipped and reading stops at "M"; the unit is dropped, not applied.
    EXPECT_EQ(sizeOf("  42MB"), 42);
    EXPECT_EQ(sizeOf("-7"), -7);
    EXPECT_EQ(sizeOf(-5), -5);
    // 18446744073709551615 is 2^64 - 1, all 64 bits set, which is -1 as a signed value.
    EXPECT_EQ(sizeOf(json::parse("18446744073709551615")), -1) << "unsigned keeps its bits";
    // A text without a number, or beyond the 64-bit range, gives a defined value.
    EXPECT_EQ(sizeOf("abc"), 0);
    EXPECT_EQ(sizeOf(""), 0);
    EXPECT_EQ(sizeOf("99999999999999999999"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(sizeOf("-99999999999999999999"), std::numeric_limits<std::int64_t>::min());

    ns::OnlinePackage package;
    // 2.5 is a number but not an integer, so it is refused like the other kinds and not cut to 2.
    for (const json& bad : {json(2.5), json(true), json(nullptr), json::object(), json::array()}) {
        EXPECT_EQ(testsupport::jsonFailure([&] {
            ns::from_json(json {{"size", bad}}, package);
        }),
            "[json.exception.type_error.302] type must be string, but is "
                + testsupport::kindName(bad))
            << bad.dump();
    }

    json written;
    package.size = 1LL << 40;
    // The size is written as an integer; 2^40 would not fit into 32 bits.
    ns::to_json(written, package);
    EXPECT_TRUE(written["size"].is_number_integer());
    EXPECT_EQ(written["size"].get<std::int64_t>(), 1LL << 40);
}

TEST(OnlinePackageRecords, TextAndFlagKinds)
{
    ns::OnlinePackage package;
    // Despite its name this member is a text, so a JSON true is refused; the real flag below
    // refuses the text "true" in turn.
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"isUpgradeAppAfterOS":true})"), package); }),
        "[json.exception.type_error.302] type must be string, but is boolean");
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"startupAfterInstalled":"true"})"), package);
    }),
        "[json.exception.type_error.302] type must be boolean, but is string");

    ns::OnlinePackage fresh;
    ns::from_json(json::parse(R"({"name":"player"})"), fresh);
    EXPECT_EQ(fresh.size, 0);
    EXPECT_FALSE(fresh.startupAfterInstalled);
}
