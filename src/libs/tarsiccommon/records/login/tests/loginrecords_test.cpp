/*
 * Checks how the log-in records are read from JSON and written back, and how a reply is turned
 * into an outcome. The table test hands each record with its key lists to a shared checker. The
 * later tests pin what key lists can't express: keys that are read but not written, lists that
 * grow or are replaced, and values that are converted or refused. Each test builds its own
 * records, so none depends on another having run. Where a record must already hold values,
 * from_json is called on it directly, because readText takes no target and returns a record of its
 * own.
 */
#include "records/login/loginrecords.h"

#include "recordcheck.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using json = nlohmann::json;
using testsupport::readText;
using testsupport::recordCase;
using testsupport::written;

TEST(LoginRecords, Table)
{
    // The lists hold the keys that the writer gives out. LoginData therefore has six keys without
    // "rememberPwd", and RegisterAddressData has just "address", although both readers take more;
    // separate tests below cover those extra keys.
    const testsupport::RecordCase cases[] = {
        recordCase<ns::LoginData>("LoginData",
            {"ip", "sn", "username", "password", "loginType", "source"}, {},
            {"ip", "sn", "username", "password", "loginType", "source"}),
        recordCase<ns::LoginReplyData>("LoginReplyData",
            {"sn", "username", "password", "validation", "validition", "logined",
                "loginedUsernames", "encrypt"},
            {},
            {"sn", "username", "password", "validation", "validition", "logined",
                "loginedUsernames", "encrypt"}),
        recordCase<ns::LoginReplySuccessData>("LoginReplySuccessData",
            {"sn", "username", "password", "validation", "validition", "logined"}, {},
            {"sn", "username", "password", "validation", "validition", "logined"}),
        recordCase<ns::LoginErrorData>(
            "LoginErrorData", {"errorDiscription"}, {}, {"errorDiscription"}),
        recordCase<ns::ContinuousLoginErrorData>("ContinuousLoginErrorData",
            {"errorDiscription", "mRemainTime"}, {}, {"errorDiscription", "mRemainTime"}),
        recordCase<ns::DissConnectData>(
            "DissConnectData", {"sn", "loginType"}, {}, {"sn", "loginType"}),
        recordCase<ns::ChangePasswordWithSN>(
            "ChangePasswordWithSN", {"sn", "reSetInfo"}, {}, {"sn", "reSetInfo"}),
        recordCase<ns::ChangePassword>("ChangePassword", {"username", "password", "newPassword"},
            {}, {"username", "password", "newPassword"}),
        recordCase<ns::ChangeKaplorName>("ChangeKaplorName", {"aliasName", "registerAddress"}, {},
            {"aliasName", "registerAddress"}),
        recordCase<ns::RegisterAddressData>("RegisterAddressData", {"address"}, {}, {"address"}),
        recordCase<ns::Version4CS>("Version4CS",
            {"fpga", "model", "mainVersion", "productName", "aliasName", "mac", "registerAddress"},
            {},
            {"fpga", "model", "mainVersion", "productName", "aliasName", "mac", "registerAddress"}),
        recordCase<ns::InstalledPackageVersions>(
            "InstalledPackageVersions", {"result"}, {}, {"result"}),
        recordCase<ns::Version4CSResult>("Version4CSResult",
            {"packageName", "versionName", "versionCode"}, {},
            {"packageName", "versionName", "versionCode"}),
        recordCase<ns::ConfigInfo>(
            "ConfigInfo", {"productInfo", "configInfo"}, {}, {"productInfo", "configInfo"}),
        recordCase<ns::ConfigInfo_productInfo>(
            "ConfigInfo_productInfo", {"productName", "modelId"}, {}, {"productName", "modelId"}),
        recordCase<ns::ConfigInfo_configInfo>("ConfigInfo_configInfo",
            {"videoSwitch", "displayDevice", "portConfig"}, {},
            {"videoSwitch", "displayDevice", "portConfig"}),
        recordCase<ns::ConfigInfo_portConfig>("ConfigInfo_portConfig",
            {"isMainPort", "portNO", "belongMainPort"}, {},
            {"isMainPort", "portNO", "belongMainPort"}),
        recordCase<ns::ScreenMosaicInfo>(
            "ScreenMosaicInfo", {"order", "videoSource"}, {}, {"order", "videoSource"}),
        recordCase<ns::PlayerFunctions>(
            "PlayerFunctions", {"version", "config_info"}, {}, {"version", "config_info"}),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

// An absent key leaves a plain member as it was, so a number or flag without an initialiser in its
// struct would hold an indeterminate value after such a read. The list is kept by hand beside the
// table above: a new record type needs an entry in both.
TEST(LoginRecords, StartStatesAreDefined)
{
    using widgetgolden::expectDefinedStart;
    expectDefinedStart<ns::LoginData>("LoginData");
    expectDefinedStart<ns::LoginReplyData>("LoginReplyData");
    expectDefinedStart<ns::LoginReplySuccessData>("LoginReplySuccessData");
    expectDefinedStart<ns::LoginErrorData>("LoginErrorData");
    expectDefinedStart<ns::ContinuousLoginErrorData>("ContinuousLoginErrorData");
    expectDefinedStart<ns::DissConnectData>("DissConnectData");
    expectDefinedStart<ns::ChangePasswordWithSN>("ChangePasswordWithSN");
    expectDefinedStart<ns::ChangePassword>("ChangePassword");
    expectDefinedStart<ns::ChangeKaplorName>("ChangeKaplorName");
    expectDefinedStart<ns::RegisterAddressData>("RegisterAddressData");
    expectDefinedStart<ns::Version4CS>("Version4CS");
    expectDefinedStart<ns::InstalledPackageVersions>("InstalledPackageVersions");
    expectDefinedStart<ns::Version4CSResult>("Version4CSResult");
    expectDefinedStart<ns::ConfigInfo>("ConfigInfo");
    expectDefinedStart<ns::ConfigInfo_productInfo>("ConfigInfo_productInfo");
    expectDefinedStart<ns::ConfigInfo_configInfo>("ConfigInfo_configInfo");
    expectDefinedStart<ns::ConfigInfo_portConfig>("ConfigInfo_portConfig");
    expectDefinedStart<ns::ScreenMosaicInfo>("ScreenMosaicInfo");
    expectDefinedStart<ns::PlayerFunctions>("PlayerFunctions");
}

// Two flags decide, and "validition" comes first: false gives WrongPassword whatever "logined"
// says. Once it is true, "logined" chooses between LoggedIn and LoggedInElsewhere. The rows cover
// each outcome with a fuller reply, then replies where the flags contradict each other.
TEST(LoginRecords, ReplyGivesTheThreeOutcomes)
{
    struct Case {
        const char* reply;
        ns::LoginOutcome outcome;
    };
    const Case cases[] = {
        {R"({"sn":"T1","username":"admin","validation":true,"validition":true,"logined":true,
            "loginedUsernames":["admin"],"encrypt":""})",
            ns::LoginOutcome::LoggedIn},
        {R"({"sn":"T1","username":"admin","validation":true,"validition":true,"logined":false,
            "loginedUsernames":["operator"]})",
            ns::LoginOutcome::LoggedInElsewhere},
        {R"({"sn":"T1","username":"admin","validation":false,"validition":false,"logined":false})",
            ns::LoginOutcome::WrongPassword},
        // A refused password stays refused whatever the other flags say; "validation" decides
        // nothing.
        {R"({"validition":false,"logined":true,"validation":true})",
            ns::LoginOutcome::WrongPassword},
        {R"({"validition":true,"logined":true,"validation":false})", ns::LoginOutcome::LoggedIn},
        // A reply that says nothing is no log-in.
        {R"({})", ns::LoginOutcome::WrongPassword},
    };
    // The reply text is printed with a failure, since the rows have no other name to tell them
    // apart.
    for (const auto& c : cases)
        EXPECT_EQ(ns::loginOutcome(readText<ns::LoginReplyData>(c.reply)), c.outcome) << c.reply;
    // The outcomes carry the numbers of the channel's login state.
    EXPECT_EQ(static_cast<int>(ns::LoginOutcome::LoggedInElsewhere), 2);
    EXPECT_EQ(static_cast<int>(ns::LoginOutcome::LoggedIn), 3);
    EXPECT_EQ(static_cast<int>(ns::LoginOutcome::WrongPassword), 4);
}

// The reader takes "rememberPwd" but the writer drops it, so a request that is written and read
// into a new record loses the setting. Code that needs it has to keep the original record.
TEST(LoginRecords, LoginRequestKeepsRememberPasswordOnThePc)
{
    ns::LoginData login = readText<ns::LoginData>(R"({"ip":"127.0.0.1","sn":"T1",
        "username":"admin","password":"pw","loginType":1,"rememberPwd":1,
        "source":{"type":1,"platform":2}})");
    EXPECT_EQ(login.rememberPwd, 1);
    EXPECT_EQ(login.loginType, 1);
    EXPECT_EQ(login.source.platform, 2);
    // The six keys left are ip, sn, username, password, loginType and source. Checking the count
    // as well as the missing key also catches a key added to the writer by mistake.
    const json out = written(login);
    EXPECT_EQ(out.size(), 6u);
    EXPECT_FALSE(out.contains("rememberPwd"));
    // The JSON library keeps object keys sorted, so "platform" comes before "type" although the
    // request had them the other way round. The expected texts in these tests depend on that
    // order.
    EXPECT_EQ(out.at("source").dump(), R"({"platform":2,"type":1})");
    // The written JSON has no "rememberPwd", so reading it over a record that holds 7 must leave
    // the 7 and not reset it to 0.
    login.rememberPwd = 7;
    ns::from_json(out, login);
    EXPECT_EQ(login.rememberPwd, 7);
}

// Reading twice into one reply adds to the account list: two names from the first read and three
// entries from the second make five. A caller that wants just the accounts of the latest reply
// must read into a fresh record.
TEST(LoginRecords, LoggedInAccountsAreAppended)
{
    ns::LoginReplyData reply;
    ns::from_json(json::parse(R"({"loginedUsernames":["admin","guest"]})"), reply);
    // Elements that are not texts are kept as their JSON text, so the object becomes {"id":1} and
    // the number becomes "7" instead of failing the read.
    ns::from_json(json::parse(R"({"loginedUsernames":["operator",{"id":1},7]})"), reply);
    EXPECT_EQ(reply.loginedUsernames,
        (std::vector<std::string> {"admin", "guest", "operator", R"({"id":1})", "7"}));
    // Null is the exception among the elements: it is refused, and the list still has its five
    // entries afterwards.
    EXPECT_THROW(
        ns::from_json(json::parse(R"({"loginedUsernames":[null]})"), reply), json::type_error);
    EXPECT_EQ(reply.loginedUsernames.size(), 5u);
}

// All five texts are read, but just "address" goes out. The rename record writes its nested
// address by the same rule, so the country, province, city and county held in memory don't reach
// the output.
TEST(LoginRecords, AddressWritesOnlyTheStreet)
{
    ns::RegisterAddressData address = readText<ns::RegisterAddressData>(
        R"({"country":"CN","province":"P","city":"C","county":"K","address":"Road 1"})");
    EXPECT_EQ(address.county, "K");
    EXPECT_EQ(written(address).dump(), R"({"address":"Road 1"})");
    ns::ChangeKaplorName rename;
    rename.aliasName = "hall";
    rename.registerAddress = address;
    EXPECT_EQ(
        written(rename).dump(), R"({"aliasName":"hall","registerAddress":{"address":"Road 1"}})");
}

// In these records a nested record or list that is present in the JSON replaces the old one as a
// whole. Keys missing inside it fall back to start values, unlike keys missing at the top level,
// which leave the member alone.
TEST(LoginRecords, NestedRecordsAndListsAreReplaced)
{
    ns::ConfigInfo config;
    // The input has "productInfo" but no "modelId", so this 7 must become 0 and not survive the
    // read.
    config.productInfo.modelId = 7;
    // Three ports are set up and one is sent, so a size of 1 shows replacement, where appending
    // would give 4.
    config.configInfo.portConfig.resize(3);
    ns::from_json(json::parse(R"({"productInfo":{"productName":"X1"},
        "configInfo":{"portConfig":[{"portNO":2,"belongMainPort":1}]}})"),
        config);
    EXPECT_EQ(config.productInfo.productName, "X1");
    EXPECT_EQ(config.productInfo.modelId, 0);
    ASSERT_EQ(config.configInfo.portConfig.size(), 1u);
    EXPECT_FALSE(config.configInfo.portConfig[0].isMainPort);
    EXPECT_EQ(config.configInfo.portConfig[0].portNO, 2);

    ns::InstalledPackageVersions versions;
    // Two empty entries must give way to the single package read. Its version code 3.9 loses the
    // fraction and becomes 3, and the absent version name is empty.
    versions.result.resize(2);
    ns::from_json(
        json::parse(R"({"result":[{"packageName":"player","versionCode":3.9}]})"), versions);
    ASSERT_EQ(versions.result.size(), 1u);
    EXPECT_EQ(versions.result[0].versionCode, 3);
    EXPECT_EQ(versions.result[0].versionName, "");

    ns::ChangePasswordWithSN change;
    // The nested account is read without "newPassword", so the earlier value must be cleared;
    // otherwise a password from one request would be carried into the next.
    change.reSetInfo.newPassword = "old";
    ns::from_json(json::parse(R"({"reSetInfo":{"username":"admin"}})"), change);
    EXPECT_EQ(change.reSetInfo.newPassword, "");
    // Members that were never sent are still written, here as empty texts, so the output has the
    // same keys whatever the input left out.
    EXPECT_EQ(written(change).dump(),
        R"({"reSetInfo":{"newPassword":"","password":"","username":"admin"},"sn":""})");
}

TEST(LoginRecords, Conversions)
{
    // A number member also accepts a JSON boolean, with true read as 1. The reverse does not hold:
    // further down, a boolean member refuses the number 1.
    EXPECT_EQ(readText<ns::Version4CSResult>(R"({"versionCode":true})").versionCode, 1);
    struct Case {
        const char* text;
        const char* message;
    };
    // The first row fails on a member inside a list element, the second on the list itself, which
    // shows that an error at either depth reaches the caller.
    const Case cases[] = {
        {R"({"result":[{"versionCode":"3"}]})", "type must be number, but is string"},
        {R"({"result":{}})", "type must be array, but is object"},
    };
    for (const auto& c : cases) {
        ns::InstalledPackageVersions versions;
        try {
            ns::from_json(json::parse(c.text), versions);
            // Reached just when nothing was thrown. Without it a reader that accepted the bad text
            // would let the test pass, because the checks stand in the catch block.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const json::type_error& e) {
            // 302 is the JSON library's number for a type mismatch. The message is searched for a
            // part, so text around that part may change.
            EXPECT_EQ(e.id, 302);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(readText<ns::ConfigInfo_configInfo>(R"({"videoSwitch":1})"), json::type_error);
    EXPECT_THROW(readText<ns::LoginReplyData>(R"({"logined":"true"})"), json::type_error);
    // The wrong type sits in the nested source record, and its error must come out through the
    // reader of LoginData.
    EXPECT_THROW(readText<ns::LoginData>(R"({"source":{"type":"0"}})"), json::type_error);
    // A text member does not convert a number, unlike the elements of "loginedUsernames", which
    // do.
    EXPECT_THROW(readText<ns::Version4CS>(R"({"mainVersion":1.2})"), json::type_error);
}

TEST(LoginRecords, FirmwareIdentityAndMosaic)
{
    // The unknown key "extra" is ignored on reading and does not appear in the written text.
    const auto version = readText<ns::Version4CS>(R"({"fpga":"F1","model":"M","mainVersion":
        "QX-1.2.3","productName":"P","aliasName":"A","mac":"00:11:22:33:44:55",
        "registerAddress":"R","extra":1})");
    EXPECT_EQ(written(version).dump(),
        R"({"aliasName":"A","fpga":"F1","mac":"00:11:22:33:44:55","mainVersion":"QX-1.2.3",)"
        R"("model":"M","productName":"P","registerAddress":"R"})");
    // The absent "videoSource" keeps its start value 0 and is written all the same.
    EXPECT_EQ(written(readText<ns::ScreenMosaicInfo>(R"({"order":2})")).dump(),
        R"({"order":2,"videoSource":0})");
    // Not an object: nothing is read and nothing fails.
    EXPECT_EQ(written(readText<ns::Version4CS>("[1,2]")), written(ns::Version4CS {}));
}

// The samples fill nested records and list elements, not just top-level members, so that the
// helper has values at those depths to work from.
TEST(LoginRecords, HostileValuesGiveJsonErrorsOnly)
{
    using widgetgolden::expectOnlyJsonErrors;
    expectOnlyJsonErrors<ns::LoginData>(json::parse(R"({"ip":"127.0.0.1","sn":"T1",
        "username":"u","password":"p","loginType":1,"rememberPwd":1,
        "source":{"type":0,"platform":2}})"),
        "LoginData");
    // The account list mixes a text and an object because the reader accepts both kinds of
    // element.
    expectOnlyJsonErrors<ns::LoginReplyData>(json::parse(R"({"sn":"T1","validation":true,
        "validition":true,"logined":true,"loginedUsernames":["a",{"b":1}],"encrypt":""})"),
        "LoginReplyData");
    expectOnlyJsonErrors<ns::ConfigInfo>(json::parse(R"({"productInfo":{"productName":"P",
        "modelId":1},"configInfo":{"videoSwitch":true,"displayDevice":"d",
        "portConfig":[{"isMainPort":true,"portNO":1,"belongMainPort":0}]}})"),
        "ConfigInfo");
    expectOnlyJsonErrors<ns::InstalledPackageVersions>(
        json::parse(R"({"result":[{"packageName":"p","versionName":"1","versionCode":1}]})"),
        "InstalledPackageVersions");
    expectOnlyJsonErrors<ns::ChangeKaplorName>(
        json::parse(R"({"aliasName":"a","registerAddress":{"city":"c","address":"x"}})"),
        "ChangeKaplorName");
    expectOnlyJsonErrors<ns::ChangePasswordWithSN>(
        json::parse(R"({"sn":"T1","reSetInfo":{"username":"u","newPassword":"n"}})"),
        "ChangePasswordWithSN");
}
