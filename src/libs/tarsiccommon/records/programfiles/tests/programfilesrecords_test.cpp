/*
 * Checks the local program documents in JSON: the plan, the play solution, the play lists and the
 * relation document. Sample values are built from the innermost element outwards and feed a table
 * of checks common to all records, while the tests after it pin single rules. These are media
 * types kept as text, the range of 32-bit and 64-bit numbers, absent keys that change nothing, and
 * the exact text of nested documents.
 */
#include "records/programfiles/programfilesrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;
using testsupport::written;

namespace {

// These samples are used by the table and by later samples, so each must be defined before the
// first one that uses it.
const json solutionFile = {{"fileName", "a.json"}, {"md5", "00"}};
const json resource
    = {{"type", "VIDEO"}, {"id", 3}, {"size", 2048}, {"fileName", "v.mp4"}, {"md5", "ff"}};
const std::set<std::string> planKeys = {"source", "id", "name", "playRelations", "playSolutions",
    "playlists", "scheduleConstraints", "resources"};
const std::set<std::string> solutionKeys
    = {"version", "source", "name", "uuid", "target", "pickType", "itemCount", "items"};
const std::set<std::string> playlistKeys = {"id", "name", "uuid", "pickPolicy", "sceneItems"};
const std::set<std::string> programKeys = {"name", "programID", "height", "width", "page"};
const json relationPlaylist = {{"playlistId", 1}, {"playlistSource", "p.json"}};
// The braces around relationPlaylist make an array with one element, since the library turns
// braces into an object only when every entry is a pair that starts with a string.
const json constraint
    = {{"constraintId", 2}, {"constraintSource", "c.json"}, {"playlists", {relationPlaylist}}};
const json relation
    = {{"taskId", 3}, {"playSolutionSource", "s.json"}, {"scheduleConstraints", {constraint}}};

// The second set of each row, the keys that must be present, is empty throughout because all these
// records read their keys as optional. Rows with lists get at least one element for them, so that
// the element's own reader and writer run too.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::LocalProgram>(
        "LocalProgram", programKeys, {}, programKeys, {{"page", {written(ns::ScenePage {})}}}),
    sampledCase<ns::ProgramList>("ProgramList", {"programList"}, {}, {"programList"},
        {{"programList", {written(ns::LocalProgram {})}}}),
    sampledCase<ns::ResourceFileInfo>("ResourceFileInfo", {"type", "id", "size", "fileName", "md5"},
        {}, {"type", "id", "size", "fileName", "md5"}),
    sampledCase<ns::PlanFileInfo>("PlanFileInfo", planKeys, {}, planKeys,
        {{"playRelations", {solutionFile}}, {"playSolutions", {solutionFile}},
            {"playlists", {solutionFile}}, {"scheduleConstraints", {solutionFile}},
            {"resources", {resource}}}),
    sampledCase<ns::PlaySolutionFileInfo>("PlaySolutionFileInfo", solutionKeys, {}, solutionKeys,
        {{"target", {1, 2}}, {"items", {written(ns::TaskItem {})}}}),
    sampledCase<ns::Playlist>(
        "Playlist", playlistKeys, {}, playlistKeys, {{"sceneItems", {written(ns::SceneItems {})}}}),
    sampledCase<ns::PlaylistForJson>("PlaylistForJson", playlistKeys, {}, playlistKeys,
        {{"sceneItems", {written(ns::SceneItemsForJson {})}}}),
    sampledCase<ns::RelationPlaylist>(
        "RelationPlaylist", {"playlistId", "playlistSource"}, {}, {"playlistId", "playlistSource"}),
    sampledCase<ns::RelationScheduleConstraint>("RelationScheduleConstraint",
        {"constraintId", "constraintSource", "playlists"}, {},
        {"constraintId", "constraintSource", "playlists"}, {{"playlists", {relationPlaylist}}}),
    sampledCase<ns::Relation>("Relation", {"taskId", "playSolutionSource", "scheduleConstraints"},
        {}, {"taskId", "playSolutionSource", "scheduleConstraints"},
        {{"scheduleConstraints", {constraint}}}),
    sampledCase<ns::RelationFileInfo>("RelationFileInfo", {"id", "name", "relations"}, {},
        {"id", "name", "relations"}, {{"relations", {relation}}}),
};

} // namespace

TEST(ProgramFilesRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::PlanFileInfo>("PlanFileInfo");
}

// A plan goes from JSON to the struct and back to show that no media type is lost or changed on
// the way, not even a name that no list of types would know.
TEST(ProgramFilesRecords, StoredPlanKeepsItsMediaTypes)
{
    // Writing an empty plan gives a document with every key, so only "resources" has to be filled
    // in.
    json plan = written(ns::PlanFileInfo {});
    plan["resources"] = json::array();
    for (const char* type : {"PICTURE", "VIDEO", "AUDIO", "GIF", "COUNT_TIMER", "UNKNOWN_KIND"}) {
        // Each entry is a copy of the shared sample with another type, which leaves the sample
        // itself unchanged for the other tests.
        json r = resource;
        r["type"] = type;
        plan["resources"].push_back(r);
    }
    ns::PlanFileInfo read;
    ns::from_json(plan, read);
    ASSERT_EQ(read.resources.size(), 6u);
    EXPECT_EQ(read.resources[1].type, "VIDEO");
    // A plan that is read, added to and written again keeps every media type by name.
    read.resources.push_back({"AUDIO", 9, 10, "a.mp3", "aa"});
    json again = written(read);
    ASSERT_EQ(again["resources"].size(), 7u);
    // The first six entries must match the document that was read; the seventh is the one added in
    // between.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(again["resources"][i]["type"], plan["resources"][i]["type"]);
    EXPECT_EQ(again["resources"][6]["type"], "AUDIO");

    // The type is text only, so a number is refused instead of being taken as a position in a
    // table.
    ns::ResourceFileInfo bad;
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"type", 1}}, bad);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
}

TEST(ProgramFilesRecords, ResourceSizeIs32Bits)
{
    ns::ResourceFileInfo info;
    // The value is above the 32-bit maximum of 2147483647 and wraps: 3221225472 - 4294967296 =
    // -1073741824. No error is raised, and the negative number is also what is written back.
    ns::from_json(json {{"size", 3221225472LL}}, info); // 3 GiB
    EXPECT_EQ(info.size, -1073741824);
    EXPECT_EQ(written(info)["size"], -1073741824);
}

TEST(ProgramFilesRecords, PlaylistNumbers)
{
    ns::Playlist list;
    // An empty object leaves the initial -1 in place, which tells a play list without a number
    // from one numbered 0.
    ns::from_json(json::object(), list);
    EXPECT_EQ(list.id, -1);
    // A number with a fraction is cut to 12, but a text is refused even when it holds only digits,
    // and so is a boolean.
    ns::from_json(json {{"id", 12.7}}, list);
    EXPECT_EQ(list.id, 12);
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"id", "12"}}, list);
    }),
        "[json.exception.type_error.302] type must be number, but is string");
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"id", true}}, list);
    }),
        "[json.exception.type_error.302] type must be number, but is boolean");

    ns::PlaylistForJson forJson;
    // The number -1 is written like any other, so a file can hold it.
    EXPECT_EQ(written(forJson)["id"], -1);

    ns::LocalProgram program;
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"programID", true}}, program);
    }),
        "[json.exception.type_error.302] type must be number, but is boolean");

    // A plan with only a name is accepted, and the nested source then keeps its zeros although its
    // key is absent.
    ns::PlanFileInfo plan;
    ns::from_json(json {{"name", "p"}}, plan);
    EXPECT_EQ(plan.id, 0);
    EXPECT_EQ(plan.source.type, 0);
}

TEST(ProgramFilesRecords, RelationDocumentRoundTrip)
{
    // One relation with one constraint and one play list is enough to pass through all the nested
    // readers and writers.
    const json document = {{"id", 5}, {"name", "relation"}, {"relations", {relation}}};
    ns::RelationFileInfo info;
    ns::from_json(document, info);
    json out = written(info);
    EXPECT_EQ(out, document);
    // The library's objects sort their keys, so the text follows the alphabet and not the order of
    // the fields: "taskId" comes last although it is declared first.
    EXPECT_EQ(out.dump(),
        R"({"id":5,"name":"relation","relations":[{"playSolutionSource":"s.json",)"
        R"("scheduleConstraints":[{"constraintId":2,"constraintSource":"c.json",)"
        R"("playlists":[{"playlistId":1,"playlistSource":"p.json"}]}],"taskId":3}]})");

    ns::Relation element;
    ns::from_json(json {{"taskId", 1}}, element);
    EXPECT_TRUE(element.scheduleConstraints.empty());
    // A key that is present with an empty array clears the list read from the document above,
    // whereas an absent key would have kept it.
    ns::from_json(json {{"relations", json::array()}}, info);
    EXPECT_TRUE(info.relations.empty());
}

TEST(ProgramFilesRecords, ElementsWithoutNumbersStartAtZero)
{
    ns::PlanFileInfo plan;
    // The element of the list is new, so the keys it lacks get the struct's initial values: zeros
    // and empty texts.
    ns::from_json(json::parse(R"({"resources":[{"fileName":"a.png"}]})"), plan);
    ASSERT_EQ(plan.resources.size(), 1u);
    EXPECT_EQ(written(plan.resources[0]).dump(),
        R"({"fileName":"a.png","id":0,"md5":"","size":0,"type":""})");

    ns::RelationFileInfo info;
    // Every level is given only its list, down to an empty play list object, to show that the
    // initial values are filled in at each depth.
    ns::from_json(
        json::parse(R"({"relations":[{"scheduleConstraints":[{"playlists":[{}]}]}]})"), info);
    EXPECT_EQ(written(info).dump(),
        R"({"id":0,"name":"","relations":[{"playSolutionSource":"","scheduleConstraints":)"
        R"([{"constraintId":0,"constraintSource":"","playlists":[{"playlistId":0,)"
        R"("playlistSource":""}]}],"taskId":0}]})");
}
