/*
 * Checks how online update records are read and written. A table of key sets goes through the
 * shared record checks, and the remaining tests cover what a key set cannot express: sizes given
 * as text, product types of the wrong kind, start values and the exact written form. Most
 * description tests go through the local read helper, which returns the filled record.
 */
#include "records/onlineupdate/onlineupdaterecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;

namespace {

const std::set<std::string> descriptionKeys
    = {"productTypeUnique", "productType", "productUnique", "productModel", "productVersion",
        "upgradeDescription", "md5", "size", "downloadAddress", "annexesDescription"};
const std::set<std::string> infoKeys = {"type", "url", "version", "size", "md5"};

// Each case lists all keys, then the required ones, then the optional ones, so the empty set says
// that no key has to be present. The last case adds a sample value, because its key holds a list
// of objects.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::OnlineFileDescription>(
        "OnlineFileDescription", descriptionKeys, {}, descriptionKeys),
    sampledCase<ns::OnlineUpdatePackageInfo>("OnlineUpdatePackageInfo", infoKeys, {}, infoKeys),
    sampledCase<ns::OnlineUpdatePackageData>("OnlineUpdatePackageData",
        {"onlineUpdatePackageInfos"}, {}, {"onlineUpdatePackageInfos"},
        {{"onlineUpdatePackageInfos",
            {{{"type", "STABLE"}, {"url", "https://update.tarsic.invalid/p.zip"},
                {"version", "1.2"}, {"size", 10}, {"md5", "ab"}}}}}),
};

// The start value is taken by copy, so a test can pass a partly filled description and see which
// members a read leaves alone.
ns::OnlineFileDescription read(const json& j, ns::OnlineFileDescription start = {})
{
    ns::from_json(j, start);
    return start;
}

} // namespace

TEST(OnlineUpdateRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::OnlineFileDescription>("OnlineFileDescription");
}

TEST(OnlineUpdateRecords, SizeAsNumberOrText)
{
    EXPECT_EQ(read({{"size", 1048576}}).size, 1048576);
    EXPECT_EQ(read({{"size", "1048576"}}).size, 1048576);
    // Leading blanks are skipped and whatever follows the digits is ignored, which leaves 512.
    EXPECT_EQ(read({{"size", " \t 512 bytes"}}).size, 512);
    EXPECT_EQ(read({{"size", -3}}).size, -3);
    // A fraction is not a JSON integer, so it is treated as a text and refused as one. That is why
    // the message asks for a string.
    EXPECT_EQ(jsonFailure([] {
        read({{"size", 2.5}});
    }),
        "[json.exception.type_error.302] type must be string, but is number");
    EXPECT_EQ(jsonFailure([] {
        read({{"size", true}});
    }),
        "[json.exception.type_error.302] type must be string, but is boolean");
    // The text form is not kept: a size read from "77" is written as the number 77.
    json written;
    ns::to_json(written, read({{"size", "77"}}));
    EXPECT_TRUE(written["size"].is_number_integer());
    EXPECT_EQ(written["size"], 77);
}

TEST(OnlineUpdateRecords, ProductTypesThatAreNoTextReadAsNull)
{
    // The empty array and the empty object are present values, so they give "null" as well instead
    // of leaving the member alone.
    for (const json& value : {json(nullptr), json(7), json(true), json::array(), json::object()}) {
        const auto d = read({{"productType", value}, {"productTypeUnique", value}});
        EXPECT_EQ(d.productType, "null") << value.dump();
        EXPECT_EQ(d.productTypeUnique, "null") << value.dump();
        json j;
        ns::to_json(j, d);
        EXPECT_EQ(j["productType"], "null");
        EXPECT_TRUE(j["productType"].is_string());
    }
    EXPECT_EQ(read({{"productType", "T3"}}).productType, "T3");
    // An absent product type is different from a null one: the preset "T1" stays.
    ns::OnlineFileDescription kept;
    kept.productType = "T1";
    EXPECT_EQ(read(json::object(), kept).productType, "T1");
    // The model goes through the field list, where a number fails instead of turning into "null".
    EXPECT_EQ(jsonFailure([] {
        read({{"productModel", 7}});
    }),
        "[json.exception.type_error.302] type must be string, but is number");
}

TEST(OnlineUpdateRecords, FreshDescriptionAndItsWrittenForm)
{
    const auto d = read(json::object());
    EXPECT_EQ(d.downloadAddress, "");
    EXPECT_EQ(d.size, 0);
    EXPECT_TRUE(d.annexesDescription.packages.supportedProducts.empty());
    json j;
    ns::to_json(j, d);
    // All ten keys are written even when none was read, including the three that the field list
    // skips on reading.
    EXPECT_EQ(j.size(), 10u);
    EXPECT_TRUE(j["upgradeDescription"].is_object());
    EXPECT_TRUE(j["annexesDescription"].is_object());
    EXPECT_TRUE(j["annexesDescription"]["packages"].is_object());

    // The annex's package takes its size as text too.
    const auto withPackage
        = read({{"annexesDescription", {{"packages", {{"size", "2048"}, {"name", "player"}}}}}});
    EXPECT_EQ(withPackage.annexesDescription.packages.size, 2048);
    EXPECT_EQ(withPackage.annexesDescription.packages.name, "player");
}

TEST(OnlineUpdateRecords, PackageInfoSizeTakesNumbersOnly)
{
    ns::OnlineUpdatePackageInfo info;
    // Converting to an integer drops the fraction, so 10.9 gives 10.
    ns::from_json(json {{"size", 10.9}}, info);
    EXPECT_EQ(info.size, 10);
    // Unlike the size of a file description, a text is refused here even when it holds a number.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"size", "10"}}, info);
    }),
        "[json.exception.type_error.302] type must be number, but is string");
}

TEST(OnlineUpdateRecords, ListElementsStartDefined)
{
    ns::OnlineUpdatePackageData data;
    // The element names its type only, so the other four members show the struct's own start
    // values.
    ns::from_json(json::parse(R"({"onlineUpdatePackageInfos":[{"type":"STABLE"}]})"), data);
    json j;
    ns::to_json(j, data);
    // The JSON library sorts object keys, so md5 comes first although type is the first field in
    // the list.
    EXPECT_EQ(j.dump(),
        R"({"onlineUpdatePackageInfos":[{"md5":"","size":0,"type":"STABLE",)"
        R"("url":"","version":""}]})");
}
