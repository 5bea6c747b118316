/*
 * Checks how update requests, their tasks, conditions and package lists go from JSON to records
 * and back. A table states the keys of the records that have both a reader and a writer. Later
 * tests read twice into the same record, because a second read adds to a list instead of replacing
 * it, and mix list elements given as objects with elements given as JSON text. The last ones
 * settle which wrong kinds throw and which fall back to a fresh value.
 */
#include "records/updatetask/updatetaskrecords.h"

#include "recordcheck.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using json = nlohmann::json;
using testsupport::readText;
using testsupport::recordCase;
using testsupport::written;

namespace {

// Leaves out packageType and executionType, which the reader of ns::UpdateTask does not take. The
// tests use it both as an object and, through dump(), as a text.
const char* kTask = R"({"version":"2.0.1","source":"local","size":1024,"md5":"abc",
    "updateType":"UPDATE","startupAfterInstalled":true,"startupAfterBoot":false,
    "checkFeasibility":true,"conditions":[{"start":"08:00","end":"09:00","corn":["0 0 8 * * ?"]}]})";

} // namespace

TEST(UpdateTaskRecords, Table)
{
    // The first set holds the keys a record writes, the second those it requires and the third
    // those it may lack. packageType and executionType therefore stand in the first set of
    // UpdateTask but not in its third. isLocal is read but not written, and is checked in
    // TasksFromObjectsAndJsonTexts instead.
    const testsupport::RecordCase cases[] = {
        recordCase<ns::CSUpdate>(
            "CSUpdate", {"type", "source", "tasks"}, {}, {"type", "source", "tasks"}),
        recordCase<ns::UpdateTask>("UpdateTask",
            {"packageType", "version", "executionType", "source", "conditions", "size", "md5",
                "updateType", "startupAfterInstalled", "startupAfterBoot", "checkFeasibility"},
            {},
            {"version", "source", "conditions", "size", "md5", "updateType",
                "startupAfterInstalled", "startupAfterBoot", "checkFeasibility"}),
        recordCase<ns::UpdateCondition>(
            "UpdateCondition", {"start", "corn", "end"}, {}, {"start", "corn", "end"}),
        recordCase<ns::UpdateInfo>("UpdateInfo",
            {"upgradeFilePath", "workingDirectory", "version", "isUpdate"}, {},
            {"upgradeFilePath", "workingDirectory", "version", "isUpdate"}),
        recordCase<ns::UpDateSource>(
            "UpDateSource", {"type", "platform"}, {}, {"type", "platform"}),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

TEST(UpdateTaskRecords, StartStatesAreDefined)
{
    using widgetgolden::expectDefinedStart;
    expectDefinedStart<ns::CSUpdate>("CSUpdate");
    expectDefinedStart<ns::UpdateTask>("UpdateTask");
    expectDefinedStart<ns::UpdateCondition>("UpdateCondition");
    expectDefinedStart<ns::UpdateInfo>("UpdateInfo");
    expectDefinedStart<ns::UpDateSource>("UpDateSource");
    // These two records have a reader but no writer, so there is no written form to compare; the
    // fields are checked directly.
    const ns::Description description;
    EXPECT_TRUE(description.packages.empty());
    EXPECT_EQ(ns::Package {}.identifier, "");
}

TEST(UpdateTaskRecords, TasksFromObjectsAndJsonTexts)
{
    const json task = json::parse(kTask);
    // The same task comes once as an object and once as its JSON text, so both ways of reading an
    // element must give equal records.
    const json request = {{"type", "APP"}, {"isLocal", true}, {"source", {{"type", 1}}},
        {"tasks", json::array({task, task.dump()})}};
    ns::CSUpdate update;
    ns::from_json(request, update);
    EXPECT_TRUE(update.isLocal);
    EXPECT_EQ(update.source.type, 1);
    // The request's source names a type but no platform; the missing optional key leaves the start
    // value 0.
    EXPECT_EQ(update.source.platform, 0);
    ASSERT_EQ(update.tasks.size(), 2u);
    EXPECT_EQ(written(update.tasks[0]), written(update.tasks[1]));
    EXPECT_EQ(update.tasks[0].size, 1024);
    ASSERT_EQ(update.tasks[0].conditions.size(), 1u);
    EXPECT_EQ(update.tasks[0].conditions[0].corn, std::vector<std::string> {"0 0 8 * * ?"});

    // Reading into the filled record appends: the two tasks from the first read plus this one make
    // three.
    ns::from_json(json {{"tasks", json::array({task})}}, update);
    EXPECT_EQ(update.tasks.size(), 3u);

    const json out = written(update);
    EXPECT_FALSE(out.contains("isLocal"));
    EXPECT_EQ(out.at("tasks").size(), 3u);
    EXPECT_TRUE(out.at("tasks").at(0).is_object());
}

TEST(UpdateTaskRecords, TaskWritesTwoKeysItDoesNotRead)
{
    // Both keys are present in the input, yet the fields stay empty because the reader passes over
    // them.
    ns::UpdateTask task = readText<ns::UpdateTask>(
        R"({"packageType":"OS","executionType":"IMMEDIATELY","version":"1"})");
    EXPECT_EQ(task.packageType, "");
    EXPECT_EQ(task.executionType, "");
    task.packageType = "APP";
    // Two conditions in their start state show that empty members are still written: corn as []
    // and the two times as empty texts. The JSON object sorts its keys, hence corn, end, start.
    task.conditions.resize(2);
    const json out = written(task);
    EXPECT_EQ(out.at("packageType"), "APP");
    EXPECT_EQ(out.at("executionType"), "");
    ASSERT_EQ(out.at("conditions").size(), 2u);
    EXPECT_EQ(out.at("conditions").at(0).dump(), R"({"corn":[],"end":"","start":""})");
}

TEST(UpdateTaskRecords, ConditionReadsCornOnly)
{
    // The usual spelling "cron" is an unknown key here and is ignored without an error, while
    // start is still read.
    const auto condition = readText<ns::UpdateCondition>(R"({"cron":["x"],"start":"s"})");
    EXPECT_TRUE(condition.corn.empty());
    EXPECT_EQ(condition.start, "s");
    // The texts must come as an array; a single bare text is not taken as a list of one.
    EXPECT_THROW(readText<ns::UpdateCondition>(R"({"corn":"0 0 8 * * ?"})"), json::type_error);
}

TEST(UpdateTaskRecords, DescriptionPackagesAppended)
{
    ns::Description description;
    // The elements are an object, a text holding an object, and an empty object. The last still
    // counts as a package, with an empty identifier, so one read gives three and a second read
    // gives six.
    const json source
        = json::parse(R"({"packages":[{"identifier":"a"},"{\"identifier\":\"b\"}",{}]})");
    ns::from_json(source, description);
    ASSERT_EQ(description.packages.size(), 3u);
    EXPECT_EQ(description.packages[1].identifier, "b");
    EXPECT_EQ(description.packages[2].identifier, "");
    ns::from_json(source, description);
    EXPECT_EQ(description.packages.size(), 6u);
    // A text that is no JSON fails while it is parsed; an object whose identifier is a number
    // parses well and fails at the field, hence the two error types.
    EXPECT_THROW(
        ns::from_json(json::parse(R"({"packages":["nope"]})"), description), json::parse_error);
    EXPECT_THROW(ns::from_json(json::parse(R"({"packages":[{"identifier":1}]})"), description),
        json::type_error);
}

TEST(UpdateTaskRecords, WrongKindsAndSources)
{
    // Texts are not converted to a boolean or a number here, unlike the size of a TarsicPackage,
    // which may come as a text.
    EXPECT_THROW(readText<ns::UpdateInfo>(R"({"isUpdate":"true"})"), json::type_error);
    EXPECT_THROW(readText<ns::UpdateTask>(R"({"size":"1"})"), json::type_error);
    // A task's source is a plain text, whereas the source of the whole request is a record.
    EXPECT_THROW(readText<ns::UpdateTask>(R"({"source":{"type":1}})"), json::type_error);
    // The request's source is a record: a value that is no object gives a fresh one.
    ns::CSUpdate update;
    // Values other than zero make it visible that the read replaces the source rather than leaving
    // it alone.
    update.source = {1, 2};
    ns::from_json(json::parse(R"({"source":"local"})"), update);
    EXPECT_EQ(update.source.type, 0);
    EXPECT_EQ(update.source.platform, 0);
    EXPECT_THROW(readText<ns::CSUpdate>(R"({"tasks":["{"]})"), json::parse_error);
    const auto source = readText<ns::UpDateSource>(R"({"type":1,"platform":2})");
    EXPECT_EQ(written(source).dump(), R"({"platform":2,"type":1})");
}

TEST(UpdateTaskRecords, HostileValuesGiveJsonErrorsOnly)
{
    const json task = json::parse(kTask);
    const json request = {{"type", "APP"}, {"isLocal", true}, {"source", {{"type", 1}}},
        {"tasks", json::array({task, task.dump()})}};
    // The sample nests a source record, a list, and a task in text form, so wrong values are tried
    // on more than flat fields.
    widgetgolden::expectOnlyJsonErrors<ns::CSUpdate>(request, "CSUpdate");
    widgetgolden::expectOnlyJsonErrors<ns::UpdateInfo>(
        json::parse(R"({"upgradeFilePath":"a","workingDirectory":"b","version":"1",)"
                    R"("isUpdate":true})"),
        "UpdateInfo");
}
