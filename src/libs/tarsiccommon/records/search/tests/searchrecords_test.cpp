/*
 * Checks the search records: that a terminal's keys are optional, that "hasPassWord" goes out but
 * is not taken in, and that 16-bit fields wrap. The search requests by address and by range are
 * checked for missing and wrongly typed keys. Several reads go into a record that already holds
 * values, to show what a partial answer leaves alone.
 */
#include "records/search/searchrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;

namespace {

// The 28 keys a search answer may carry. A new field of the record that is read must be added
// here, and the count of written keys below must be raised with it.
const std::set<std::string> kRead = {"sn", "productName", "aliasName", "width", "height", "ftpPort",
    "tcpPort", "syssetFtpPort", "syssetTcpPort", "logined", "username", "loginedUsernames",
    "platform", "key", "privacy", "ip", "terminalState", "password", "ignoreTime", "firmwareInfo",
    "installedPackageVersions", "configInfo", "productInfo", "screenMosaicInfo",
    "screenLogFileName", "screenLogTime", "screenLogUrl", "screenLogFileSize"};

// The keys written are those read plus "hasPassWord", 28 + 1 = 29.
std::set<std::string> written()
{
    std::set<std::string> keys = kRead;
    keys.insert("hasPassWord");
    return keys;
}

} // namespace

TEST(SearchRecords, Table)
{
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::SerchAppointIpRequest>("SerchAppointIpRequest", {"ip"}, {}, {"ip"}),
        sampledCase<ns::SerchRangeIpRequest>(
            "SerchRangeIpRequest", {"ipStart", "ipEnd"}, {"ipStart", "ipEnd"}, {}),
        sampledCase<ns::Sn>("Sn", {"sn"}, {"sn"}, {}),
    };
    testsupport::checkTable(rows);

    // "hasPassWord" is written but never read.
    const auto search = sampledCase<ns::SearchResponseData>("SearchResponseData", written(), {},
        kRead, {{"username", {"admin", "guest"}}, {"loginedUsernames", {"admin"}}});
    EXPECT_EQ(search.writeDefault().size(), 29u);
    testsupport::checkRecord(search);
    testsupport::checkFailureTexts(search);
    // The sample holds true for "hasPassWord". Reading skips that key, so the record keeps its
    // start value and writes false; the round trip must therefore expect a result that differs
    // from its input in this one key.
    json expected = search.sample;
    ASSERT_TRUE(expected["hasPassWord"].get<bool>());
    expected["hasPassWord"] = false;
    testsupport::checkRoundTrip(search, expected);
}

TEST(SearchRecords, OnlyPresentKeysChange)
{
    ns::SearchResponseData terminal;
    // Values that the short answer below does not mention, one of them inside a nested record. The
    // exception is hasPassWord: the answer says false, and the field must still be true.
    terminal.aliasName = "hall";
    terminal.hasPassWord = true;
    terminal.tcpPort = 16605;
    terminal.firmwareInfo.model = "M1";
    ns::from_json(json::parse(R"({"sn":"SN9","ip":"127.0.0.9","hasPassWord":false})"), terminal);
    EXPECT_EQ(terminal.sn, "SN9");
    EXPECT_EQ(terminal.ip, "127.0.0.9");
    EXPECT_EQ(terminal.aliasName, "hall");
    EXPECT_TRUE(terminal.hasPassWord);
    EXPECT_EQ(terminal.tcpPort, 16605);
    EXPECT_EQ(terminal.firmwareInfo.model, "M1");

    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"username":"admin"})"), terminal); }),
        "[json.exception.type_error.302] type must be array, but is string");
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"loginedUsernames":[1]})"), terminal); }),
        "[json.exception.type_error.302] type must be string, but is number");
}

TEST(SearchRecords, SixteenBitPorts)
{
    struct Case {
        json value;
        std::int16_t expected;
    };
    // Values beyond 32767 wrap by 65536: 40000 - 65536 = -25536, and 65536 becomes 0. A fraction
    // is cut off, so 2.9 gives 2, and true counts as 1.
    for (const Case& c : {Case {16603, 16603}, Case {40000, -25536}, Case {65536, 0},
             Case {65535, -1}, Case {true, 1}, Case {2.9, 2}}) {
        SCOPED_TRACE(c.value.dump());
        ns::SearchResponseData terminal;
        ns::from_json(json {{"tcpPort", c.value}, {"terminalState", c.value}}, terminal);
        EXPECT_EQ(terminal.tcpPort, c.expected);
        EXPECT_EQ(terminal.terminalState, c.expected);
    }
    ns::SearchResponseData terminal;
    terminal.tcpPort = 16603;
    // The bits 0xFF46 are 65350 unsigned and 65350 - 65536 = -186 signed; the signed number is the
    // one written. A reader that wants the port or size as unsigned has to convert it back.
    terminal.width = static_cast<std::int16_t>(0xFF46);
    terminal.ftpPort = static_cast<std::int16_t>(0xFFFF);
    const json j = terminal;
    EXPECT_EQ(j["tcpPort"], 16603);
    EXPECT_EQ(j["width"], -186);
    EXPECT_EQ(j["ftpPort"], -1);
    // A list with no entries is written as an empty array, not as null and not left out.
    EXPECT_EQ(j["username"], json::array());
    EXPECT_EQ(j["loginedUsernames"], json::array());
    EXPECT_FALSE(j["hasPassWord"].get<bool>());
}

TEST(SearchRecords, SearchRequests)
{
    ns::SerchAppointIpRequest appoint;
    ns::from_json(json::object(), appoint);
    EXPECT_EQ(appoint.ip, "");
    // The second read starts from a filled record, which shows that a missing "ip" keeps the old
    // address instead of clearing it.
    appoint.ip = "127.0.0.2";
    ns::from_json(json::object(), appoint);
    EXPECT_EQ(appoint.ip, "127.0.0.2");

    ns::SerchRangeIpRequest range;
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"ipStart":"127.0.0.1"})"), range); }),
        testsupport::missingKeyText("ipEnd"));
    // The first address was stored before the missing one stopped the read, so a failed request
    // leaves a half-filled range.
    EXPECT_EQ(range.ipStart, "127.0.0.1");
    EXPECT_EQ(range.ipEnd, "");
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"ipStart":"127.0.0.1","ipEnd":2})"), range);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
}
