/*
 * Checks the remote-care and cloud-account records, first through a table that gives the written,
 * required and optional keys of each, then through tests for key order, strict value types and
 * partial input. The request records show how an absent key turns into null and where that null
 * fails. The reply records show that absent keys keep the start values.
 */
#include "records/cloudcare/cloudcarerecords.h"

#include "recordnullcheck.h"
#include "recordroundtrip.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::readJson;
using testsupport::sampleOf;

namespace {

// Both key sets must stay above the cases table: objects at namespace scope in one file are
// initialized in order of definition, and the table copies from these sets while it is being
// built.
const std::set<std::string> userDataKeys
    = {"uid", "default_approve", "isAdmin", "firstName", "familyName", "mail", "phoneCountryCode",
        "phoneNumber", "userLang", "role", "uName", "workgroup"};
const std::set<std::string> workGroupKeys
    = {"wid", "oid", "is_system", "parentID", "workGroupName", "remark", "user", "checked"};

// Every cloud-account and remote-care record.
const testsupport::NullCase cases[] = {
    nullCase<ns::GetTendraRequestInfo>("GetTendraRequestInfo", {"language"}, {"language"}, {}),
    nullCase<ns::GetTendraConfigInfo>(
        "GetTendraConfigInfo", {"sn", "requestInfo"}, {"sn", "requestInfo"}, {}),
    nullCase<ns::GetTendraConfigReturnInfo>("GetTendraConfigReturnInfo",
        {"state", "serverNodes", "url", "username", "isOnline"}, {},
        {"state", "serverNodes", "url", "username", "isOnline"}, {},
        {{"serverNodes", {{{"label", "eu"}, {"node", "https://eu.invalid"}}}}}),
    nullCase<ns::GetCumoraUserInfoUser>("GetCumoraUserInfoUser", {"uid"}, {}, {"uid"}),
    nullCase<ns::GetCumoraUserInfoWorkGroup>("GetCumoraUserInfoWorkGroup", workGroupKeys, {},
        workGroupKeys, {}, {{"user", {sampleOf<ns::GetCumoraUserInfoUser>()}}}),
    nullCase<ns::GetCumoraUserInfoRole>(
        "GetCumoraUserInfoRole", {"rid", "name", "uid"}, {}, {"rid", "name", "uid"}),
    nullCase<ns::GetCumoraUserInfoData>("GetCumoraUserInfoData", userDataKeys, {}, userDataKeys, {},
        {{"role", {sampleOf<ns::GetCumoraUserInfoRole>()}},
            {"workgroup", {sampleOf<ns::GetCumoraUserInfoWorkGroup>()}}}),
    nullCase<ns::GetCumoraUserInfo>("GetCumoraUserInfo", {"http_code", "status", "data"}, {},
        {"http_code", "status", "data"}, {},
        {{"status", {0}}, {"data", {sampleOf<ns::GetCumoraUserInfoData>()}}}),
};

} // namespace

TEST(CloudCareRecords, Table)
{
    testsupport::checkNullTable(cases);
}

TEST(CloudCareRecords, UserEntryKeyOrder)
{
    ns::GetCumoraUserInfoData entry;
    entry.uid = "7";
    entry.isAdmin = "1";
    json j;
    ns::to_json(j, entry);
    // A json object keeps its keys sorted by byte value, so the order of the field list does not
    // show. Capitals sort before small letters, which puts "uName" ahead of "uid".
    EXPECT_EQ(testsupport::keyList(j),
        (std::vector<std::string> {"default_approve", "familyName", "firstName", "isAdmin", "mail",
            "phoneCountryCode", "phoneNumber", "role", "uName", "uid", "userLang", "workgroup"}));
    // An empty list is written as [], neither as null nor left out.
    EXPECT_EQ(j["role"], json::array());
    EXPECT_EQ(j["workgroup"], json::array());
    EXPECT_EQ(j["isAdmin"], "1");
}

TEST(CloudCareRecords, UserInformationReply)
{
    // These braces build data as the single object {"uid":"1"}. A lone object is not taken as a
    // list with one entry.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::GetCumoraUserInfo>({{"data", {{"uid", "1"}}}});
    }),
        "[json.exception.type_error.302] type must be array, but is object");

    // One more brace level than above makes data an array of two objects. The 200.0 shows that a
    // floating-point number is accepted for the integer http_code.
    const auto info = readJson<ns::GetCumoraUserInfo>({{"http_code", 200.0},
        {"data", {{{"uid", "1"}, {"mail", "a@b.invalid"}}, {{"uid", "2"}}}}});
    EXPECT_EQ(info.http_code, 200);
    ASSERT_EQ(info.data.size(), 2u);
    EXPECT_EQ(info.data[0].mail, "a@b.invalid");
    EXPECT_EQ(info.data[1].mail, "") << "each entry is read into a fresh record";

    // With only wid present, the absent checked flag keeps its false start value.
    const auto group = readJson<ns::GetCumoraUserInfoWorkGroup>({{"wid", "w"}});
    EXPECT_FALSE(group.checked);
    // is_system is held as a text, so a JSON boolean is rejected and not turned into "true";
    // isAdmin below behaves the same.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::GetCumoraUserInfoWorkGroup>({{"is_system", true}});
    }),
        "[json.exception.type_error.302] type must be string, but is boolean");
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::GetCumoraUserInfoData>({{"isAdmin", true}});
    }),
        "[json.exception.type_error.302] type must be string, but is boolean");
    // The reverse case: checked is a real flag, and the text "true" does not count as one.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::GetCumoraUserInfoWorkGroup>({{"checked", "true"}});
    }),
        "[json.exception.type_error.302] type must be boolean, but is string");
}

TEST(CloudCareRecords, RemoteCareRequest)
{
    // The absent requestInfo becomes null, and looking up language in null gives error 305.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::GetTendraConfigInfo>({{"sn", "SN1"}});
    }),
        "[json.exception.type_error.305] cannot use operator[] with a string argument with null");
    // An empty object allows the lookup, so the failure moves one step on: language itself is read
    // as null and gives error 302.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::GetTendraConfigInfo>({{"sn", "SN1"}, {"requestInfo", json::object()}});
    }),
        "[json.exception.type_error.302] type must be string, but is null");
    const auto request
        = readJson<ns::GetTendraConfigInfo>({{"sn", "SN1"}, {"requestInfo", {{"language", "en"}}}});
    // The keys come out sorted, requestInfo before sn, although the record lists sn first.
    EXPECT_EQ(testsupport::writtenText(request),
        "{\"requestInfo\":{\"language\":\"en\"},\"sn\":\"SN1\"}");
    EXPECT_EQ(testsupport::writtenText(request.requestInfo), "{\"language\":\"en\"}");

    // The configuration shape keeps its start values for sources that are no object.
    for (const json& source : {json::object(), json::array(), json()}) {
        // Declared inside the loop so that each source meets untouched start values, not what an
        // earlier pass left behind.
        ns::GetTendraConfigReturnInfo config;
        ns::from_json(source, config);
        EXPECT_EQ(testsupport::writtenText(config),
            "{\"isOnline\":false,\"serverNodes\":[],\"state\":false,\"url\":\"\",\"username\":"
            "\"\"}");
    }
}
