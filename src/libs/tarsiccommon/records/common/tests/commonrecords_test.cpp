/*
 * Checks the small shared records one by one: which inputs leave a member alone, which values are
 * converted, which are refused, and the exact text written. Most reads reuse a record that already
 * holds values, so the order of the reads within a test matters.
 */
#include "records/common/commonrecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using json = nlohmann::json;

TEST(SourceRecord, KeysReadOnlyWhenPresent)
{
    ns::Source source;
    EXPECT_EQ(source.type, 0);
    EXPECT_EQ(source.platform, 0);
    source = {1, 2};
    // None of these values holds a key, and the non-objects count as empty too, so the reads must
    // neither fail nor touch the 1 and 2 set above.
    for (const char* text : {"{}", "null", "[1]", "5", "\"x\""}) {
        ns::from_json(json::parse(text), source);
        EXPECT_EQ(source.type, 1) << text;
        EXPECT_EQ(source.platform, 2) << text;
    }
    ns::from_json(json::parse(R"({"platform":7})"), source);
    EXPECT_EQ(source.type, 1);
    EXPECT_EQ(source.platform, 7);
    // Numbers are cut to int32 and a boolean counts as a number: true gives 1 and 2.9 gives 2. A
    // text such as "1" is not converted.
    ns::from_json(json::parse(R"({"type":true,"platform":2.9})"), source);
    EXPECT_EQ(source.type, 1);
    EXPECT_EQ(source.platform, 2);
    EXPECT_THROW(ns::from_json(json::parse(R"({"type":"1"})"), source), json::type_error);

    json j;
    ns::to_json(j, ns::Source {0, 2});
    EXPECT_EQ(j.dump(), R"({"platform":2,"type":0})");
    EXPECT_TRUE(j.at("type").is_number_integer());
}

TEST(NtpDataRecord, OptionalKeysAndWriter)
{
    ns::NtpData ntp;
    EXPECT_FALSE(ntp.enable);
    EXPECT_EQ(ntp.server, "");
    ns::from_json(json::parse(R"({"enable":true,"server":"pool.ntp.invalid"})"), ntp);
    EXPECT_TRUE(ntp.enable);
    EXPECT_EQ(ntp.server, "pool.ntp.invalid");
    // Reading an empty object keeps "enable" at true instead of resetting it to the default.
    ns::from_json(json::object(), ntp);
    EXPECT_TRUE(ntp.enable);
    // The conversion doesn't work the other way round: the number 1 is not accepted as a boolean.
    EXPECT_THROW(ns::from_json(json::parse(R"({"enable":1})"), ntp), json::type_error);
    json j;
    ns::to_json(j, ntp);
    EXPECT_EQ(j.dump(), R"({"enable":true,"server":"pool.ntp.invalid"})");
}

TEST(HostDataRecord, UrlOptionalAndAlwaysWritten)
{
    ns::HostData host;
    ns::from_json(json::array(), host);
    EXPECT_EQ(host.url, "");
    json j;
    ns::to_json(j, host);
    EXPECT_EQ(j.dump(), R"({"url":""})");
    ns::from_json(json::parse(R"({"url":"ftp://127.0.0.1/a.png"})"), host);
    EXPECT_EQ(host.url, "ftp://127.0.0.1/a.png");
}

TEST(IdentifierListRecord, AppendsTheTextsOfTheElements)
{
    using Texts = std::vector<std::string>;
    ns::IdentifierList list;
    list.identifierList = {"a"};
    // Texts are taken as they are, while other elements are added as their JSON text: 1 becomes
    // "1", and the object is written with its keys sorted.
    ns::from_json(json::parse(R"({"identifierList":["x",1,{"b":2,"a":1}]})"), list);
    EXPECT_EQ(list.identifierList, (Texts {"a", "x", "1", R"({"a":1,"b":2})"}));

    // A missing key, a null and a non-object each add nothing, so the count stays at 4.
    ns::from_json(json::object(), list);
    ns::from_json(json::parse(R"({"identifierList":null})"), list);
    ns::from_json(json::parse("[1]"), list);
    EXPECT_EQ(list.identifierList.size(), 4u);

    // A single text is appended as it is; a text that is not JSON is not parsed.
    ns::from_json(json::parse(R"({"identifierList":"not json"})"), list);
    EXPECT_EQ(list.identifierList.back(), "not json");

    try {
        // "y" is valid and comes before the bad element, so a reader that appended while going
        // through the list would leave 6 entries instead of 5.
        ns::from_json(json::parse(R"({"identifierList":["y",true]})"), list);
        FAIL();
    } catch (const json::type_error& e) {
        EXPECT_EQ(std::string(e.what()),
            "[json.exception.type_error.302] type must be string, but is boolean");
    }
    EXPECT_EQ(list.identifierList.size(), 5u) << "a failed read appends nothing";

    json j;
    ns::to_json(j, ns::IdentifierList {{"p", "q"}});
    EXPECT_EQ(j.dump(), R"({"identifierList":["p","q"]})");
}
