/*
 * Checks the cloud and usage records in the directions they support. Records that can only be read
 * have no writer to compare against, so the view functions rebuild a JSON object from their
 * members for the shared null checks. The later tests pin down the exact usage-record line, the
 * order in which keys are read, the failure texts of incomplete replies and the body of the link
 * request.
 */
#include "records/cloud/cloudrecords.h"
#include "records/ossusage/ossusagerecords.h"

#include "recordonesided.h"
#include "recordroundtrip.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::readerCase;
using testsupport::readJson;

namespace {

// What the reader-only records hold, under the keys they are read from.
json view(const ns::GetTokenResponseInfo& r)
{
    return {{"token", r.token}, {"expire", r.expire}};
}
// The nested data goes through the overload above, which therefore has to be declared first.
json view(const ns::GetTokenResponse& r)
{
    return {{"logid", r.logid}, {"status", r.status}, {"errmsg", r.errmsg}, {"data", view(r.data)}};
}
json view(const ns::GetOssUploadAuthInfoResponseData& r)
{
    return {{"accessid", r.accessid}, {"host", r.host}, {"policy", r.policy},
        {"signature", r.signature}, {"expire", r.expire}, {"callback", r.callback}, {"dir", r.dir}};
}
json view(const ns::GetOssUploadAuthInfoResponse& r)
{
    return {{"logid", r.logid}, {"status", r.status}, {"errmsg", r.errmsg}, {"data", view(r.data)}};
}
json view(const ns::BurtPointossAuthorizationData& r)
{
    return {{"accessId", r.accessId}, {"signature", r.signature}, {"expire", r.expire},
        {"host", r.host}, {"dir", r.dir}, {"policy", r.policy}};
}
json view(const ns::BurtPointossAuthorization& r)
{
    return {{"status", r.status}, {"data", view(r.data)}};
}

// Gives the overloads one name that can be passed with its type spelled out. It must stay below
// them: the records live in ns, so lookup through the argument type would not find functions of
// this unnamed namespace declared later.
template <class T> json viewOf(const T& r)
{
    return view(r);
}

const std::set<std::string> apiContentKeys
    = {"APIName", "callTime", "code", "credentials", "data", "devLang", "productType",
        "productVersion", "responseTime", "result", "sdkVersion", "sn", "terminalInfo"};

// Each case lists all keys, the required ones and the optional ones. A reader case also takes the
// view that shows what was read. BurtPointossAuthorization adds a sample because its status is a
// list of integers.
const testsupport::NullCase cases[] = {
    readerCase<ns::GetTokenResponseInfo>("GetTokenResponseInfo", viewOf<ns::GetTokenResponseInfo>,
        {"token", "expire"}, {"token", "expire"}, {}),
    readerCase<ns::GetTokenResponse>("GetTokenResponse", viewOf<ns::GetTokenResponse>,
        {"logid", "status", "errmsg", "data"}, {"logid", "status", "data"}, {"errmsg"}),
    readerCase<ns::GetOssUploadAuthInfoResponseData>("GetOssUploadAuthInfoResponseData",
        viewOf<ns::GetOssUploadAuthInfoResponseData>,
        {"accessid", "host", "policy", "signature", "expire", "callback", "dir"}, {},
        {"accessid", "host", "policy", "signature", "expire", "callback", "dir"}),
    readerCase<ns::GetOssUploadAuthInfoResponse>("GetOssUploadAuthInfoResponse",
        viewOf<ns::GetOssUploadAuthInfoResponse>, {"logid", "status", "errmsg", "data"}, {"status"},
        {"logid", "errmsg", "data"}),
    nullCase<ns::GetOssLinkInfoData>(
        "GetOssLinkInfoData", {"ossKey", "expireTime"}, {"ossKey", "expireTime"}, {}),
    readerCase<ns::BurtPointossAuthorizationData>("BurtPointossAuthorizationData",
        viewOf<ns::BurtPointossAuthorizationData>,
        {"accessId", "signature", "expire", "host", "dir", "policy"},
        {"signature", "expire", "host", "dir", "policy"}, {"accessId"}),
    readerCase<ns::BurtPointossAuthorization>("BurtPointossAuthorization",
        viewOf<ns::BurtPointossAuthorization>, {"status", "data"}, {}, {"status", "data"}, {},
        {{"status", {0, 3}}}),
    nullCase<ns::APIContent>("APIContent", apiContentKeys, apiContentKeys, {}),
};

// This record is checked in the writing direction only.
const testsupport::WriterCase writers[] = {
    testsupport::writerCase<ns::GetTokenHeader>("GetTokenHeader", {"appid", "sn"}),
};

} // namespace

TEST(OssUsageRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
    for (const auto& c : writers)
        testsupport::checkWriterCase(c);
}

TEST(OssUsageRecords, UsageRecordLineListsKeysInByteOrderAndReadsBack)
{
    ns::APIContent record;
    record.devLang = "CSharp";
    record.sdkVersion = "2.1.0";
    record.sn = "SN-01";
    // This member is a plain text that happens to hold JSON, so its quotes come out escaped in the
    // line below instead of forming a nested object.
    record.terminalInfo = "{\"model\":\"T3\"}";
    record.productType = "T3";
    record.productVersion = "6.4";
    record.credentials = "cred";
    record.APIName = "zlGetVolumeAsync";
    record.data = "{\"sn\":\"SN-01\"}";
    record.result = "音量";
    record.callTime = 1700000000123;
    record.responseTime = 1700000000456;
    // The largest value a 16-bit code can hold.
    record.code = 65535;

    json j;
    ns::to_json(j, record);
    // A dump without indentation contains no line break, and breaks inside texts are escaped, so
    // the one added here ends the record.
    const std::string line = j.dump() + "\n";
    // Keys are sorted by byte value: the capital A of APIName comes before every lower-case
    // letter, and sdkVersion comes before sn because d sorts below n. Characters outside ASCII are
    // written as they are, not as escapes.
    EXPECT_EQ(line,
        "{\"APIName\":\"zlGetVolumeAsync\",\"callTime\":1700000000123,\"code\":65535,"
        "\"credentials\":\"cred\",\"data\":\"{\\\"sn\\\":\\\"SN-01\\\"}\",\"devLang\":\"CSharp\","
        "\"productType\":\"T3\",\"productVersion\":\"6.4\",\"responseTime\":1700000000456,"
        "\"result\":\"音量\",\"sdkVersion\":\"2.1.0\",\"sn\":\"SN-01\","
        "\"terminalInfo\":\"{\\\"model\\\":\\\"T3\\\"}\"}\n");
    EXPECT_TRUE(j["code"].is_number_unsigned());

    // The parser skips the trailing line break as white space, so the whole line can be passed in.
    const auto back = readJson<ns::APIContent>(json::parse(line));
    json again;
    ns::to_json(again, back);
    EXPECT_EQ(again, j);
    EXPECT_EQ(back.devLang, "CSharp");
    EXPECT_EQ(back.code, 65535);

    json wide = j;
    // 65536 is 1 followed by sixteen zero bits, so nothing is left of it in 16 bits and the read
    // succeeds with 0. A code that is too large does not fail.
    wide["code"] = 65536;
    EXPECT_EQ(readJson<ns::APIContent>(wide).code, 0) << "the code keeps its low 16 bits";
    // A boolean is refused here and not taken as 1.
    wide["code"] = true;
    EXPECT_EQ(jsonFailure([&] { readJson<ns::APIContent>(wide); }),
        "[json.exception.type_error.302] type must be number, but is boolean");
}

TEST(OssUsageRecords, UsageRecordReadStopsAtTheFirstMissingKeyInReadOrder)
{
    // callTime is read before data: with both absent the failure names the number.
    json j;
    // Writing a default record gives all thirteen keys, so after the two erasures exactly callTime
    // and data are absent.
    ns::to_json(j, ns::APIContent {});
    j.erase("callTime");
    j.erase("data");
    ns::APIContent record;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(j, record); }),
        "[json.exception.type_error.302] type must be number, but is null");
    // With callTime back in place the read gets past the numbers and stops at data, so the failure
    // now names a string.
    j["callTime"] = 5;
    j["APIName"] = "zlPing";
    EXPECT_EQ(jsonFailure([&] { ns::from_json(j, record); }),
        "[json.exception.type_error.302] type must be string, but is null");
    // Members are filled one by one in the caller's record and are not rolled back, so whoever
    // catches the failure holds a partly read record.
    EXPECT_EQ(record.APIName, "zlPing");
    EXPECT_EQ(record.callTime, 5) << "keys read before the failure keep their values";
}

TEST(OssUsageRecords, TokenAndAuthorisationReplies)
{
    // The reply carries no errmsg; the key is optional, so the member keeps its empty start value.
    const json token = {{"logid", "L1"}, {"status", 0}, {"data", {{"token", "t"}, {"expire", 60}}}};
    const auto reply = readJson<ns::GetTokenResponse>(token);
    EXPECT_EQ(reply.data.token, "t");
    EXPECT_EQ(reply.data.expire, 60);
    EXPECT_EQ(reply.errmsg, "");

    // Each failing case works on its own copy, so just one key is missing at a time.
    json noLogid = token;
    noLogid.erase("logid");
    EXPECT_EQ(jsonFailure([&] { readJson<ns::GetTokenResponse>(noLogid); }),
        "[json.exception.type_error.302] type must be string, but is null");
    json noExpire = token;
    // A failure inside the nested data comes out with the same kind of message, which does not say
    // at which level the key was missing.
    noExpire["data"].erase("expire");
    EXPECT_EQ(jsonFailure([&] { readJson<ns::GetTokenResponse>(noExpire); }),
        "[json.exception.type_error.302] type must be number, but is null");

    // The object-storage authorisation: only status is required; expire is 64-bit.
    const auto onlyStatus = readJson<ns::GetOssUploadAuthInfoResponse>({{"status", 3}});
    // With data absent as a whole, its members keep their start values.
    EXPECT_EQ(onlyStatus.status, 3);
    EXPECT_EQ(onlyStatus.data.expire, 0);
    EXPECT_EQ(onlyStatus.data.dir, "");
    // A floating-point 3600.0 is a number too and converts to the integer 3600.
    EXPECT_EQ(
        readJson<ns::GetOssUploadAuthInfoResponse>({{"status", 0}, {"data", {{"expire", 3600.0}}}})
            .data.expire,
        3600);
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::GetOssUploadAuthInfoResponse>({{"status", 0}, {"data", {{"expire", true}}}});
    }),
        "[json.exception.type_error.302] type must be number, but is boolean");

    // The usage-record authorisation: expire is a text here, accessId optional.
    const json auth = {{"status", {0}},
        {"data",
            {{"signature", "s"}, {"expire", "3600"}, {"host", "h"}, {"dir", "d/"},
                {"policy", "p"}}}};
    // The inner braces make status the array [0], since this record holds a list where the token
    // reply holds a single number.
    const auto burt = readJson<ns::BurtPointossAuthorization>(auth);
    EXPECT_EQ(burt.data.accessId, "");
    EXPECT_EQ(burt.data.expire, "3600");
    EXPECT_EQ(burt.status, std::vector<std::int32_t> {0});
    json noPolicy = auth;
    // The data object is optional, but once present it has to be complete.
    noPolicy["data"].erase("policy");
    EXPECT_EQ(jsonFailure([&] { readJson<ns::BurtPointossAuthorization>(noPolicy); }),
        "[json.exception.type_error.302] type must be string, but is null");
    json numberExpire = auth;
    // A number is not turned into text, so 3600 fails where "3600" is read.
    numberExpire["data"]["expire"] = 3600;
    EXPECT_EQ(jsonFailure([&] { readJson<ns::BurtPointossAuthorization>(numberExpire); }),
        "[json.exception.type_error.302] type must be string, but is number");
}

TEST(OssUsageRecords, LinkRequestBody)
{
    ns::GetOssLinkInfoData body;
    body.ossKey = "logs/SN-01/a.zip";
    body.expireTime = 86400;
    // The keys come out sorted, so expireTime precedes ossKey although the field list has them the
    // other way round.
    EXPECT_EQ(
        testsupport::writtenText(body), "{\"expireTime\":86400,\"ossKey\":\"logs/SN-01/a.zip\"}");
}
