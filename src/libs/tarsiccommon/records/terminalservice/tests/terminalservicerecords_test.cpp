/*
 * Checks the service and file records: a table for their key sets, then single reads for the rules
 * that a table row does not show. Enable is kept in a table of its own because its missing key is
 * reported in a different way from the others.
 */
#include "records/terminalservice/terminalservicerecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::sampledCase;

TEST(TerminalServiceRecords, Table)
{
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::ServiceName>("ServiceName", {"serviceName"}, {}, {"serviceName"}),
        sampledCase<ns::SerciveData>("SerciveData", {"sn", "taskInfo"}, {}, {"sn", "taskInfo"}),
        sampledCase<ns::UninstalllAppInfo>(
            "UninstalllAppInfo", {"sn", "packageName"}, {"sn", "packageName"}, {}),
        sampledCase<ns::USBAuthenticData>(
            "USBAuthenticData", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::USBAuthenticInfo>(
            "USBAuthenticInfo", {"enable", "orderId"}, {}, {"enable", "orderId"}),
        sampledCase<ns::UnzipJsonContentData>("UnzipJsonContentData",
            {"zipFilePaths", "dFileNames"}, {}, {"zipFilePaths", "dFileNames"},
            {{"zipFilePaths", {"/a.tupak", "/b.tupak"}},
                {"dFileNames", {"package_description.json"}}}),
        sampledCase<ns::UpLoadUserInfo>("UpLoadUserInfo",
            {"platform", "title", "content", "file", "emailOrphone"},
            {"platform", "title", "content", "file", "emailOrphone"}, {}),
        sampledCase<ns::UploadTerminalLogData>("UploadTerminalLogData",
            {"sn", "fileName", "filePath"}, {"sn", "fileName", "filePath"}, {}),
    };
    testsupport::checkTable(rows);

    // Enable's key is still listed as required; only the expected failure differs, so checkTable
    // is told that absence reads as null.
    const testsupport::RecordCase nullRows[] = {
        sampledCase<ns::Enable>("Enable", {"enable"}, {"enable"}, {}),
    };
    testsupport::checkTable(nullRows, testsupport::Absent::readsNull);
}

TEST(TerminalServiceRecords, ReadingRules)
{
    ns::USBAuthenticData usb;
    // "taskInfo" is present but empty, so the failure comes from Enable inside it and names null,
    // not a missing key.
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"sn":"S","taskInfo":{}})"), usb); }),
        "[json.exception.type_error.302] type must be boolean, but is null");
    // The same object can be read again after the failure.
    ns::from_json(json::parse(R"({"sn":"S","taskInfo":{"enable":true}})"), usb);
    EXPECT_TRUE(usb.taskInfo.enable);
    EXPECT_EQ(testsupport::writtenText(usb.taskInfo), R"({"enable":true})");

    ns::UnzipJsonContentData unzip;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        // A single path has to be wrapped in a list too.
        ns::from_json(json {{"zipFilePaths", "/a.tupak"}}, unzip);
    }),
        "[json.exception.type_error.302] type must be array, but is string");

    ns::UpLoadUserInfo feedback;
    json source = json(feedback);
    // Only the spelling of one key changes, from a small p to a capital one. Keys are matched
    // exactly, so the usual spelling does not stand in for the required one.
    source.erase("emailOrphone");
    source["emailOrPhone"] = "a@b.invalid";
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, feedback); }),
        testsupport::missingKeyText("emailOrphone"));

    ns::SerciveData service;
    service.taskInfo.serviceName = "kept";
    // With "taskInfo" absent the nested record is not reset, so a reused object carries its
    // earlier service name over.
    ns::from_json(json::parse(R"({"sn":"S"})"), service);
    EXPECT_EQ(service.taskInfo.serviceName, "kept");
}
