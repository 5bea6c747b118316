/*
 * Pins how the program-building records, and some records of other topics, are read from and
 * written to JSON, down to the exact error texts. One table drives a shared null check, and the
 * separate tests cover what needs its own set-up: strict look-up, read order, 64-bit numbers,
 * start values and skipped nulls. Many tests put a marker value into the target first, then look
 * whether reading replaced it. Since messages are compared whole, a changed field order or look-up
 * kind shows up as a different text.
 */
#include "records/cloudbinding/cloudbindingrecords.h"
#include "records/programbuild/programbuildrecords.h"
#include "records/scene/scenerecords.h"
#include "records/terminalservice/terminalservicerecords.h"

#include "recordnullcheck.h"
#include "recordroundtrip.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::readJson;
using testsupport::sampleOf;

namespace {

// The conversion error for a null where a number is expected; it can arise only once the key
// itself has been found.
const std::string numberButNull
    = "[json.exception.type_error.302] type must be number, but is null";

// Every record of program building, with its nested records from other topics that the same
// rules govern. ns::CreateProgram reads strictly and has its own test below.
const testsupport::NullCase cases[] = {
    nullCase<ns::CreateProgramOnSuccessData>(
        "CreateProgramOnSuccessData", {"programID"}, {}, {"programID"}),
    nullCase<ns::CreateProgramOnSuccess>(
        "CreateProgramOnSuccess", {"onSuccess"}, {}, {"onSuccess"}),
    nullCase<ns::AddPage>("AddPage", {"programID", "tplID"}, {"programID", "tplID"}, {}),
    nullCase<ns::AddPageBackInfo>("AddPageBackInfo", {"pageID", "widgetContainers"},
        {"pageID", "widgetContainers"}, {}, {},
        {{"widgetContainers", {sampleOf<ns::WidgetContainers>()}}}),
    nullCase<ns::GetPageParam>(
        "GetPageParam", {"programID", "pageID"}, {"programID", "pageID"}, {}),
    // The widget's own reader refuses a null widget with its strict "type"; see WidgetOfAnAdd.
    nullCase<ns::AddWidgetList>(
        "AddWidgetList", {"widgetMediaType", "widget"}, {"widgetMediaType"}, {}),
    nullCase<ns::AddWidget>("AddWidget", {"programID", "pageID", "widgetContainerID", "taskInfo"},
        {"programID", "pageID", "widgetContainerID", "taskInfo"}, {}, {},
        {{"taskInfo", {sampleOf<ns::AddWidgetList>()}}}),
    nullCase<ns::AddWidgetBackInfo>(
        "AddWidgetBackInfo", {"widgetID"}, {"widgetID"}, {}, {}, {{"widgetID", {4, 5}}}),
    nullCase<ns::GetWidgetParamInfo>("GetWidgetParamInfo",
        {"programID", "pageID", "widgetContainerID", "widgetID"},
        {"programID", "pageID", "widgetContainerID", "widgetID"}, {}),
    nullCase<ns::DeleteWidgetParamInfo>("DeleteWidgetParamInfo",
        {"programID", "pageID", "widgetContainerID", "widgetID"},
        {"programID", "pageID", "widgetContainerID", "widgetID"}, {}, {}, {{"widgetID", {9}}}),
    nullCase<ns::Contents>("Contents", {"widgets", "widgetGroups"}, {}, {"widgets", "widgetGroups"},
        {},
        {{"widgets", {sampleOf<ns::Widget>()}}, {"widgetGroups", {sampleOf<ns::WidgetGroups>()}}}),
    nullCase<ns::ContentsForJson>("ContentsForJson", {"widgets", "widgetGroups"}, {},
        {"widgets", "widgetGroups"}, {}, {{"widgets", {sampleOf<ns::WidgetForJson>()}}}),
    nullCase<ns::EndTransferProgramInfo>("EndTransferProgramInfo",
        {"playImmediately", "confirmedInfos"}, {}, {"playImmediately", "confirmedInfos"}),
    nullCase<ns::EndTransferProgram>("EndTransferProgram", {"sn", "endTransferProgramInfo"}, {},
        {"sn", "endTransferProgramInfo"}),
    nullCase<ns::DeleteProgramListDatas>(
        "DeleteProgramListDatas", {"identifier", "name"}, {"identifier", "name"}, {}),
    nullCase<ns::DeleteProgramListData>("DeleteProgramListData", {"solutions"}, {"solutions"}, {},
        {}, {{"solutions", {sampleOf<ns::DeleteProgramListDatas>()}}}),
    nullCase<ns::DeleteProgramList>(
        "DeleteProgramList", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
    nullCase<ns::DBData>("DBData", {"program", "templates"}, {"program", "templates"}, {}, {},
        {{"program", {{{"ID", "3"}, {"name", "p"}}, json::object()}},
            {"templates", {sampleOf<ns::TemplateInfo>()}}}),
    nullCase<ns::GetProgramInfos>("GetProgramInfos", {"programInfos"}, {"programInfos"}, {}, {},
        {{"programInfos", {sampleOf<ns::ProgramInfos>()}}}),
    nullCase<ns::Enable>("Enable", {"enable"}, {"enable"}, {}),
    nullCase<ns::Advanced>("Advanced", {"networkType", "APN"}, {"networkType", "APN"}, {}),
    nullCase<ns::GetPlayerListResponseplayerList>("GetPlayerListResponseplayerList",
        {"name", "identifier", "isUsed", "playerIdentifier", "litePlayerRegister"},
        {"name", "identifier", "isUsed"}, {"playerIdentifier", "litePlayerRegister"}),
    nullCase<ns::GetPlayerListResponseData>("GetPlayerListResponseData", {"token", "playerList"},
        {"token", "playerList"}, {}, {},
        {{"playerList", {sampleOf<ns::GetPlayerListResponseplayerList>()}}}),
};

// Builds a complete, valid request afresh on each call, so a test can erase or overwrite one key
// without touching the next case.
json createRequest()
{
    return {{"name", "p1"}, {"width", 1920}, {"height", 1080}, {"tplID", 2},
        {"winInfo", {{"width", 1920.0}, {"height", 1080.0}, {"left", 0}, {"top", 0}}}};
}

} // namespace

// A further record is covered by adding a row to cases; nothing changes here.
TEST(ProgramBuildRecords, Table)
{
    testsupport::checkNullTable(cases);
}

// A strict read can fail in three ways, each with its own message: the key is missing (403), the
// key is there but null (302), or the body is no object (304).
TEST(ProgramBuildRecords, CreateProgramReadsEveryKeyStrictly)
{
    const auto created = readJson<ns::CreateProgram>(createRequest());
    EXPECT_EQ(created.name, "p1");
    EXPECT_EQ(created.width, 1920);
    EXPECT_EQ(created.height, 1080);
    EXPECT_EQ(created.tplID, 2);
    EXPECT_EQ(created.winInfo.width, 1920.0f);
    json out;
    // Writes the record and reads it back; if writing dropped or renamed a strict key, this second
    // read would throw.
    ns::to_json(out, created);
    EXPECT_EQ(readJson<ns::CreateProgram>(out).winInfo.height, 1080.0f);

    // Removes one key at a time while the other four stay valid, so the message must name exactly
    // the removed one, such as key 'tplID' not found.
    for (const char* key : {"name", "width", "height", "tplID", "winInfo"}) {
        SCOPED_TRACE(key);
        json without = createRequest();
        without.erase(key);
        EXPECT_EQ(jsonFailure([&] { readJson<ns::CreateProgram>(without); }),
            std::string("[json.exception.out_of_range.403] key '") + key + "' not found");
    }
    // The key exists, so at() succeeds and the error comes from converting the value.
    json nullWidth = createRequest();
    nullWidth["width"] = nullptr;
    EXPECT_EQ(jsonFailure([&] { readJson<ns::CreateProgram>(nullWidth); }), numberButNull);
    EXPECT_EQ(jsonFailure([&] { readJson<ns::CreateProgram>(json::array({1})); }),
        "[json.exception.type_error.304] cannot use at() with array");
    // A default-constructed json is null, not an empty object, so at() refuses it before looking
    // for any key.
    EXPECT_EQ(jsonFailure([&] { readJson<ns::CreateProgram>(json()); }),
        "[json.exception.type_error.304] cannot use at() with null");

    // The window is read into a fresh record: keys it lacks take the start values.
    ns::CreateProgram program;
    // The request has no zindex, so this 9 would survive if the reader filled the existing window
    // in place.
    program.winInfo.zindex = 9;
    ns::from_json(createRequest(), program);
    EXPECT_EQ(program.winInfo.zindex, 0);
}

TEST(ProgramBuildRecords, CreatedProgramNumberIs64Bit)
{
    ns::CreateProgramOnSuccess reply;
    // This is 2 to the power of 32, one more than 32 unsigned bits can hold; a field narrowed to
    // 32 bits would turn it into 0.
    reply.onSuccess.programID = 4294967296LL;
    const std::string text = testsupport::writtenText(reply);
    EXPECT_EQ(text, "{\"onSuccess\":{\"programID\":4294967296}}");
    EXPECT_EQ(
        readJson<ns::CreateProgramOnSuccess>(json::parse(text)).onSuccess.programID, 4294967296LL);
    // The library refuses a boolean for std::int64_t, its own integer type, though it accepts one
    // for narrower integers.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::CreateProgramOnSuccessData>({{"programID", true}});
    }),
        "[json.exception.type_error.302] type must be number, but is boolean");
}

// Read order is observable in two ways: which key the message is about, and which fields of the
// target have changed when the exception arrives.
TEST(ProgramBuildRecords, ReadOrderOfPageAndWidgetRequests)
{
    // The page is read before the program: a bad page is reported although the program is absent.
    EXPECT_EQ(jsonFailure([&] {
        // Were programID read first, its absence would count as null and the message would end in
        // "null" instead of "string".
        readJson<ns::GetPageParam>({{"pageID", "x"}});
    }),
        "[json.exception.type_error.302] type must be number, but is string");

    ns::GetWidgetParamInfo info;
    // 42 differs from the 3 in the request, so it tells whether the container was read.
    info.widgetContainerID = 42;
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(
            json {{"programID", 1}, {"pageID", 2}, {"widgetID", "w"}, {"widgetContainerID", 3}},
            info);
    }),
        "[json.exception.type_error.302] type must be number, but is string");
    // A failed read is not rolled back: the fields before the bad key already hold the new values,
    // so the record is a mix of old and new.
    EXPECT_EQ(info.programID, 1);
    EXPECT_EQ(info.pageID, 2);
    EXPECT_EQ(info.widgetContainerID, 42) << "read after the widget, so never reached";

    ns::DeleteWidgetParamInfo del;
    del.widgetContainerID = 42;
    EXPECT_EQ(jsonFailure([&] {
        // Two things are wrong here, a number for widgetID and no widgetContainerID; the error is
        // about the array because the widget comes first.
        ns::from_json(json {{"programID", 1}, {"pageID", 2}, {"widgetID", 5}}, del);
    }),
        "[json.exception.type_error.302] type must be array, but is number");
    EXPECT_EQ(del.widgetContainerID, 42);

    ns::AddWidget add;
    add.taskInfo.resize(1);
    add.taskInfo[0].widgetMediaType = "PICTURE";
    json j;
    ns::to_json(j, add);
    // nlohmann::json keeps object keys sorted, so this order is alphabetical and says nothing
    // about the order of reading.
    EXPECT_EQ(testsupport::keyList(j),
        (std::vector<std::string> {"pageID", "programID", "taskInfo", "widgetContainerID"}));
    EXPECT_EQ(j["taskInfo"][0]["widgetMediaType"], "PICTURE");
    // An untouched widget is still written as an object; a null would be refused when read back.
    EXPECT_TRUE(j["taskInfo"][0]["widget"].is_object());
}

TEST(ProgramBuildRecords, WidgetOfAnAdd)
{
    // Absent, the widget is read as null, which the widget's reader refuses.
    EXPECT_THROW(readJson<ns::AddWidgetList>({{"widgetMediaType", "PICTURE"}}), json::exception);
    // Present, it is read into a fresh start-state widget.
    ns::AddWidgetList entry;
    // Differs from the start value 5000, so the check below can tell a fresh widget from a reused
    // one.
    entry.widget.duration = 1;
    ns::from_json(json {{"widgetMediaType", "PICTURE"}, {"widget", {{"type", "PICTURE"}}}}, entry);
    // The request gives neither duration nor id, so 5000 and 1 come from the start state.
    EXPECT_EQ(entry.widget.duration, 5000);
    EXPECT_EQ(entry.widget.id, 1);
    EXPECT_EQ(entry.widget.type, "PICTURE");
}

// Values of a stored program are not converted: the number travels as the text "12", and a bare 12
// or a null throws instead of becoming text.
TEST(ProgramBuildRecords, StoredProgramsAreObjectsOfTexts)
{
    const json good
        = {{"program", {{{"ID", "12"}, {"name", "节目"}}}}, {"templates", json::array()}};
    const auto data = readJson<ns::DBData>(good);
    // ASSERT ends the test here on a wrong size, before program[0] could index an empty vector.
    ASSERT_EQ(data.program.size(), 1u);
    EXPECT_EQ(data.program[0].at("ID"), "12");
    EXPECT_EQ(testsupport::writtenText(data),
        "{\"program\":[{\"ID\":\"12\",\"name\":\"节目\"}],\"templates\":[]}");

    json numberValue = good;
    numberValue["program"][0]["ID"] = 12;
    EXPECT_EQ(jsonFailure([&] { readJson<ns::DBData>(numberValue); }),
        "[json.exception.type_error.302] type must be string, but is number");
    json arrayElement = good;
    // The outer array is valid; its single element is an empty array where an object is needed, so
    // the failure comes from the element.
    arrayElement["program"] = json::array({json::array()});
    EXPECT_EQ(jsonFailure([&] { readJson<ns::DBData>(arrayElement); }),
        "[json.exception.type_error.302] type must be object, but is array");
    json nullValue = good;
    nullValue["program"][0]["name"] = nullptr;
    EXPECT_EQ(jsonFailure([&] { readJson<ns::DBData>(nullValue); }),
        "[json.exception.type_error.302] type must be string, but is null");

    // A template without a size reads as 400 by 400.
    const auto withTemplate = readJson<ns::DBData>(
        {{"program", json::array()}, {"templates", {{{"data", json::array()}}}}});
    ASSERT_EQ(withTemplate.templates.size(), 1u);
    EXPECT_EQ(withTemplate.templates[0].size.width, 400);
    EXPECT_EQ(withTemplate.templates[0].size.height, 400);
}

// One player record is reused through all steps, so their order matters: an absent key and a null
// leave "kept" in place, a number throws, and only the text "p" replaces it.
TEST(ProgramBuildRecords, PlayerEntrySkipsANullPlayerIdentifier)
{
    const json entry = {{"name", "n"}, {"identifier", "i"}, {"isUsed", true}};
    ns::GetPlayerListResponseplayerList player;
    player.playerIdentifier = "kept";
    ns::from_json(entry, player);
    EXPECT_EQ(player.playerIdentifier, "kept");
    json withNull = entry;
    withNull["playerIdentifier"] = nullptr;
    ns::from_json(withNull, player);
    EXPECT_EQ(player.playerIdentifier, "kept");
    json withNumber = entry;
    withNumber["playerIdentifier"] = 5;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(withNumber, player); }),
        "[json.exception.type_error.302] type must be string, but is number");
    withNumber["playerIdentifier"] = "p";
    ns::from_json(withNumber, player);
    EXPECT_EQ(player.playerIdentifier, "p");
}

TEST(ProgramBuildRecords, EndOfTransferAndAdvancedSettings)
{
    ns::EndTransferProgram end;
    end.sn = "SN1";
    end.endTransferProgramInfo.playImmediately = true;
    end.endTransferProgramInfo.confirmedInfos.identifier = "id";
    end.endTransferProgramInfo.confirmedInfos.isSupportMd5Checkout = true;
    json j;
    ns::to_json(j, end.endTransferProgramInfo);
    // Fields still at their start values are written too: name, source and both URLs appear
    // although the test never set them.
    EXPECT_EQ(j.dump(),
        "{\"confirmedInfos\":{\"identifier\":\"id\",\"isSupportMd5Checkout\":true,\"name\":\"\","
        "\"planListUrl\":\"\",\"source\":0,\"thumbnailUrl\":\"\"},\"playImmediately\":true}");

    // The APN reader indexes the null it gets for the absent key with operator[], hence error 305
    // instead of a 302 type mismatch.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::Advanced>({{"networkType", "LTE"}});
    }),
        "[json.exception.type_error.305] cannot use operator[] with a string argument with null");
    // providerName alone is enough for the APN reader.
    const auto advanced
        = readJson<ns::Advanced>({{"networkType", "LTE"}, {"APN", {{"providerName", "op"}}}});
    EXPECT_EQ(advanced.APN.providerName, "op");
}
