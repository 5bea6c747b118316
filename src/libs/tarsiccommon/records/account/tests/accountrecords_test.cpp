/*
 * Checks how the account records are read from and written to JSON. A table runs the same check
 * over the records, and two further tests pin what it does not spell out: array replacement and
 * order, the exact error text for a missing required key, and how a nested record is replaced.
 */
#include "records/account/accountrecords.h"

#include "recordnullcheck.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::nullCase;

namespace {

// After the record's name, a row lists its keys and then splits them into required and optional,
// matching the NS_RECORD lines, so changing a field's kind there means changing its row here.
const testsupport::NullCase cases[] = {
    nullCase<ns::GetValueWithSN>("GetValueWithSN", {"sn", "type"}, {}, {"sn", "type"}),
    nullCase<ns::DelValueWithSN>("DelValueWithSN", {"sn", "type"}, {}, {"sn", "type"}),
    nullCase<ns::BatchLoginResponse>(
        "BatchLoginResponse", {"sn", "errorCode"}, {"sn", "errorCode"}, {}),
    nullCase<ns::BatchLoginResponseInfo>("BatchLoginResponseInfo", {"data"}, {"data"}, {}, {},
        {{"data", {{{"sn", "SN1"}, {"errorCode", 0}}, {{"sn", "SN2"}, {"errorCode", 65349}}}}}),
    nullCase<ns::DeviceInfo>(
        "DeviceInfo", {"deviceIndex", "deviceType"}, {}, {"deviceIndex", "deviceType"}),
    nullCase<ns::CompanyInfo>(
        "CompanyInfo", {"company", "phone", "email"}, {"company", "phone", "email"}, {}),
    nullCase<ns::GetUserInfoData>("GetUserInfoData",
        {"username", "node", "token", "email", "phone"}, {},
        {"username", "node", "token", "email", "phone"}),
    nullCase<ns::GetUserInfo>("GetUserInfo", {"code", "data"}, {}, {"code", "data"}),
};

} // namespace

TEST(AccountRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
}

TEST(AccountRecords, BatchReplyShape)
{
    ns::BatchLoginResponseInfo info;
    // An element is put in first so that reading an empty array has something to remove; the read
    // replaces the vector instead of appending to it.
    info.data.push_back({"SN1", 0});
    ns::from_json(json {{"data", json::array()}}, info);
    EXPECT_TRUE(info.data.empty());
    json j;
    ns::to_json(j, info);
    EXPECT_EQ(j.dump(), R"({"data":[]})");

    info.data.push_back({"SN2", 65349});
    info.data.push_back({"SN1", 0});
    j = nullptr;
    ns::to_json(j, info);
    EXPECT_EQ(j.dump(), R"({"data":[{"errorCode":65349,"sn":"SN2"},{"errorCode":0,"sn":"SN1"}]})")
        << "elements keep the order of the answers";

    // Fields are read in NS_RECORD order, so sn is stored before the missing errorCode is read as
    // null and throws. Nothing is rolled back.
    ns::BatchLoginResponse element;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"sn", "SN1"}}, element);
    }),
        "[json.exception.type_error.302] type must be number, but is null");
    EXPECT_EQ(element.sn, "SN1") << "keys read before the failure keep their values";
}

TEST(AccountRecords, PresentNestedDataReplacesTheWholeRecord)
{
    ns::GetUserInfo info;
    info.data.token = "old";
    info.data.username = "u";
    // With only code present, the optional data is skipped and the old token survives.
    ns::from_json(json {{"code", 3}}, info);
    EXPECT_EQ(info.data.token, "old");
    EXPECT_EQ(info.code, 3);
    // Here data is present but has no token, so the old token does not survive: the nested record
    // starts from defaults and is not merged.
    ns::from_json(json {{"data", {{"username", "v"}}}}, info);
    EXPECT_EQ(info.data.username, "v");
    EXPECT_EQ(info.data.token, "");

    ns::CompanyInfo company;
    json j;
    ns::to_json(j, company);
    EXPECT_EQ(j.dump(), R"({"company":"","email":"","phone":""})");
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"company", "c"}, {"phone", "p"}}, company);
    }),
        "[json.exception.type_error.302] type must be string, but is null");
}
