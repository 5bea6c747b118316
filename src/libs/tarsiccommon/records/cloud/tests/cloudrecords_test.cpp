/*
 * Checks the one-way cloud records: the exact output of the two writers, and for the reader which
 * keys a reply may leave out and which errors it raises.
 */
#include "records/cloud/cloudrecords.h"

#include <gtest/gtest.h>

using nlohmann::json;

TEST(CloudRecords, WritersWriteTheirKeys)
{
    json header;
    ns::to_json(header, ns::GetTokenHeader {"app", "SN1"});
    EXPECT_EQ(header.dump(), "{\"appid\":\"app\",\"sn\":\"SN1\"}");

    json form;
    ns::to_json(form, ns::UploadInfoOSS {"id", "pol", "sig", "cb", "k", "/f"});
    // The keys come out in byte order, capitals first, not in the member order that the braces
    // above fill.
    EXPECT_EQ(form.dump(),
        "{\"OSSAccessKeyId\":\"id\",\"callback\":\"cb\",\"file\":\"/f\",\"key\":\"k\","
        "\"policy\":\"pol\",\"signature\":\"sig\"}");
}

TEST(CloudRecords, AuthorisationReplyReadsOnlyStatusAsRequired)
{
    ns::GetOssUploadAuthInfoResponse only;
    ns::from_json(json {{"status", 3}}, only);
    EXPECT_EQ(only.status, 3);
    EXPECT_EQ(only.data.accessid, "");
    EXPECT_EQ(only.data.expire, 0);

    ns::GetOssUploadAuthInfoResponse full;
    ns::from_json(
        json::parse(R"({"logid":"l","status":0,"errmsg":"e","data":{"accessid":"a","host":"h",
        "policy":"p","signature":"s","expire":3600.0,"callback":"c","dir":"d"}})"),
        full);
    EXPECT_EQ(full.logid, "l");
    EXPECT_EQ(full.data.accessid, "a");
    EXPECT_EQ(full.data.host, "h");
    EXPECT_EQ(full.data.policy, "p");
    EXPECT_EQ(full.data.signature, "s");
    // The text has the floating-point number 3600.0, which is converted to the integer.
    EXPECT_EQ(full.data.expire, 3600);
    EXPECT_EQ(full.data.callback, "c");
    EXPECT_EQ(full.data.dir, "d");

    ns::GetOssUploadAuthInfoResponse bad;
    // A missing status is a type_error here, not the out_of_range error of an absent key.
    EXPECT_THROW(ns::from_json(json {{"logid", "x"}}, bad), json::type_error);
    try {
        // expire is 64-bit and takes no boolean; the error leaves the nested data unchanged.
        ns::from_json(json {{"status", 0}, {"data", {{"expire", true}}}}, bad);
        FAIL() << "a boolean expire was accepted";
    } catch (const json::type_error& e) {
        EXPECT_STREQ(
            e.what(), "[json.exception.type_error.302] type must be number, but is boolean");
    }
}
