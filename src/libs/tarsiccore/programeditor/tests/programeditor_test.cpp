// The program store, pages and widgets and the layout templates of the program editor, on the
// real store file of the test program.

#include "programeditorfixture.h"

#include "childprocess.h"

#include "programeditor/percenttext.h"
#include "programeditor/programeditorprivate.h"
#include "tarsiccommon/tarsiccommon.h"

#include <QFile>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

using json = nlohmann::json;
using programtest::ProgramEditorFixture;

// A write to a locked store file gives up after 100 ms instead of two seconds.
const bool g_shortBusyWait = setenv("TARSIC_STORE_BUSY_TIMEOUT_MS", "100", 1) == 0;
// Objects at namespace scope in one source file are initialised in order of definition, so the
// busy time-out above is already in the environment when install runs. Keep the two in this order.
testsupport::SdkTestEnvironment& g_env = testsupport::SdkTestEnvironment::install("programs.log");

// Both helpers work on the first page of a program: widgetIds reads the stored play list directly,
// and addWidgets goes through the editor's own operation, so a test can compare what was requested
// with what was stored.
class ProgramEditorTest : public ProgramEditorFixture {
protected:
    // The widget IDs of container 1 of the program's page.
    std::vector<int> widgetIds(std::int64_t id, int container = 0)
    {
        // The IDs keep their stored order, which the move and replace tests rely on; sorting them
        // here would hide a widget in the wrong place.
        std::vector<int> ids;
        // The play list needs a name of its own because page below refers into it.
        const json playlist = storedPlayList(id);
        const json& page = playlist["sceneItems"][0]["page"];
        // container is an index from 0, not a container ID. Indexing a const json with a missing
        // key or position is undefined, so the caller must name a container the page has.
        for (const json& w : page["widgetContainers"][container]["contents"]["widgets"])
            ids.push_back(w["id"].get<int>());
        return ids;
    }

    // Sends one request with count tasks for page 1, container 1. The new IDs continue after the
    // greatest in that container: with 1 and 2 stored, a count of 1 adds 3.
    void addWidgets(std::int64_t id, int count, const char* type = "PICTURE")
    {
        json tasks = json::array();
        for (int i = 0; i < count; ++i)
            tasks.push_back({{"widgetMediaType", type}, {"widget", widgetOf(type)}});
        replyOf(&ProgramEditor::addWidget,
            json {{"programID", id}, {"pageID", 1}, {"widgetContainerID", 1}, {"taskInfo", tasks}}
                .dump());
    }
};

// The numbers are read the way std::stod reads them: leading blanks are skipped and text after the
// number is ignored, so "0.5abc" counts as 0.5. Two decimals are always written, and 0.123450 must
// give 12.34%, not 12.35%.
TEST(PercentText, MakesTheLayoutTexts)
{
    struct Case {
        const char* number;
        const char* percent;
    };
    // 0.29 guards against cutting off digits: in double precision 0.29 * 100 is
    // 28.999999999999996, which would become 28.99% if it were truncated instead of 29.00%.
    for (const Case& c : std::vector<Case> {{"0.500000", "50.00%"}, {"0.333333", "33.33%"},
             {"0.123450", "12.34%"}, {"1.000000", "100.00%"}, {"0.000000", "0.00%"},
             {"  0.25", "25.00%"}, {"0.29", "29.00%"}, {"0.5abc", "50.00%"}}) {
        EXPECT_EQ(PercentText::calculateAccuracy(c.number), c.percent) << c.number;
    }
    EXPECT_EQ(PercentText::fromFraction(0.25f), "25.00%");
    // The form without decimals is the one addPage uses in its answer ("50%"), while the stored
    // play list has two decimals ("50.00%").
    EXPECT_EQ(PercentText::wholePercent(0.333333), "33%");
    EXPECT_EQ(PercentText::wholePercent(1), "100%");
    // ADD_FAILURE is reached only when nothing is thrown; an exception of another type leaves the
    // test body and fails the test as well.
    try {
        PercentText::calculateAccuracy("half");
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        // The exact wording matters because it reaches the host: a page layout with x "left" is
        // answered with this text and code 1.
        EXPECT_STREQ(e.what(), "invalid stod argument");
    }
    try {
        // 1e999 has the form of a number but is beyond the range of a double, so it must be told
        // apart from text that is no number.
        PercentText::calculateAccuracy("1e999");
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stod argument out of range");
    }
}

TEST_F(ProgramEditorTest, CreateWritesThePlayPlanAndTheFirstPage)
{
    const std::int64_t id = newProgram("shop");
    EXPECT_EQ(id, 1);
    // Reads the store again on each call, so the checks see what was written and not what the
    // editor holds in memory.
    auto text = [&](TarsicFieldName f) { return store().getStringFromProgramID(id, f); };
    // Compared as raw text, not as parsed JSON, because the plan holds an MD5 of these bytes: a
    // changed key order or an added blank would change the digest.
    EXPECT_EQ(text(TarsicFieldName::PLAYSOLUTION),
        R"({"itemCount":1,"items":[{"id":1,"layout":{"height":"100%","width":"100%","x":"0","y":"0"},)"
        R"("name":"local_net_program_task","zOrder":1}],"name":"play_solution1.json","pickType":"DEFAULT",)"
        R"("source":{"platform":1,"type":1},"target":[1],"uuid":"","version":"1.0.0"})");
    // The three documents refer to each other by name: play_solution1.json and
    // schedule_constraint1.json here must equal the name fields of the play solution and the
    // schedule constraint. A change to one name has to be made in both places.
    EXPECT_EQ(text(TarsicFieldName::PLAYSOLUTIONRELATION),
        R"({"id":1,"name":"playSolutionRelation1.json","relations":[{"playSolutionSource":"play_solution1.json",)"
        R"("scheduleConstraints":[{"constraintId":1,"constraintSource":"schedule_constraint1.json",)"
        R"("playlists":[{"playlistId":1,"playlistSource":"playlist1.json"}]}],"taskId":1}]})");
    EXPECT_EQ(text(TarsicFieldName::SCHEDULECONSTRAINT),
        R"({"constraints":[{"cron":[],"endTime":"4017-12-30T23:59:59Z+8:00","id":1,)"
        R"("name":"schedule_constraint1.json","priority":1000,"startTime":"1970-01-01T00:00:00Z+8:00"}]})");
    EXPECT_EQ(text(TarsicFieldName::width), "1920");
    EXPECT_EQ(text(TarsicFieldName::height), "1080");
    // The plan digests the three texts exactly as stored.
    TarsicCommon common;
    const json plan = json::parse(text(TarsicFieldName::PLAN));
    EXPECT_EQ(plan["playRelations"][0]["md5"],
        common.getStringMD5(text(TarsicFieldName::PLAYSOLUTIONRELATION)));
    EXPECT_EQ(
        plan["playSolutions"][0]["md5"], common.getStringMD5(text(TarsicFieldName::PLAYSOLUTION)));
    EXPECT_EQ(plan["scheduleConstraints"][0]["md5"],
        common.getStringMD5(text(TarsicFieldName::SCHEDULECONSTRAINT)));
    EXPECT_EQ(plan["name"], "local_net_plan1");
    // A new program has empty arrays here, not null or absent keys.
    EXPECT_EQ(plan["playlists"], json::array());
    EXPECT_EQ(plan["resources"], json::array());

    const json playlist = storedPlayList(id);
    EXPECT_EQ(playlist["pickPolicy"], "ORDER_MODE");
    const json& scene = playlist["sceneItems"][0];
    EXPECT_EQ(scene["type"], "PAGE");
    EXPECT_EQ(scene["backgroundColor"], "#00000000");
    EXPECT_EQ(scene["constraints"][0]["cron"], json::array({"0 0 0 ? * 1,2,3,4,5,6,7"}));
    EXPECT_EQ(scene["page"]["name"], "page1");
    const json& containers = scene["page"]["widgetContainers"];
    // Fatal on purpose, since containers[1] below may not be read when there are fewer than two.
    ASSERT_EQ(containers.size(), 2u);
    EXPECT_EQ(containers[1]["name"], "widgetContainers2");
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ(containers[1]["layout"],
        (json {{"x", "50.00%"}, {"y", "0.00%"}, {"width", "50.00%"}, {"height", "100.00%"}}));
    EXPECT_EQ(containers[1]["zOrder"], 1);
    EXPECT_EQ(containers[0]["border"]["foregroundColor"], "#FF008000");

    // The next program takes the next ID; deleting the greatest gives its ID back.
    EXPECT_EQ(newProgram(), 2);
    EXPECT_EQ(call(&ProgramEditor::deleteProgram, R"({"programID":[2]})").text, "Success");
    // IDs follow the greatest one stored. With 1 and 2 stored the next would be 3; once 2 is
    // deleted the greatest is 1, so 2 is given out again.
    EXPECT_EQ(newProgram(), 2);
}

TEST_F(ProgramEditorTest, CreateFromTheRequestsWindowOrRefusedWhole)
{
    // With 0 in place of a template the layout comes from the window in the request, so the page
    // starts with a container that matches that window.
    const std::int64_t id = newProgram("one", 0);
    const json container = storedPlayList(id)["sceneItems"][0]["page"]["widgetContainers"][0];
    EXPECT_EQ(container["layout"],
        (json {{"x", "25.00%"}, {"y", "0.00%"}, {"width", "50.00%"}, {"height", "100.00%"}}));
    EXPECT_EQ(container["zOrder"], 2);

    const std::string request
        = R"({"name":"x","width":1,"height":1,"tplID":99,"winInfo":{"width":1,"height":1,"left":0,"top":0,"zindex":0,"index":0}})";
    // A template that does not exist: one refusal, nothing stored.
    EXPECT_EQ(call(&ProgramEditor::createProgram, request).code, 65285);
    // A program stored in spite of the refusal would have taken the next ID and raised the
    // maximum.
    EXPECT_EQ(store().getMaxProgramID(), id);
    // No template store at all refuses even without a template.
    store().setString(TarsicFieldName::PROGRAMTEMPLATE, "");
    json noTemplate = json::parse(request);
    // With a filled store, template 0 means that the request's own window is used. The refusal
    // below can therefore come only from the emptied template store.
    noTemplate["tplID"] = 0;
    EXPECT_EQ(call(&ProgramEditor::createProgram, noTemplate.dump()).code, 65285);
}

TEST_F(ProgramEditorTest, BadRequestsAnswerOnceWithoutStoring)
{
    // One refused request with the code it must get. The text of the answer is added to the
    // failure message, as several cases share a code.
    struct Case {
        programtest::Operation op;
        const char* json;
        unsigned short code;
    };
    // The literal requests below count on this program having ID 1 and on there being no program
    // 7.
    const std::int64_t id = newProgram();
    const std::string before = store().getStringFromProgramID(id, TarsicFieldName::PLAYLIST);
    // Code 16 covers text that is not JSON as well as missing fields and fields of the wrong type,
    // such as a string where programID needs an array. Code 1 carries the text of an exception met
    // later, when the layout "left" is converted. 65288 answers an unusable list (no scenes, or
    // one widget where a move needs two), and 65285 a program that does not exist.
    const std::vector<Case> cases = {
        {&ProgramEditor::createProgram, "not json", 16},
        {&ProgramEditor::createProgram, R"({"name":"x"})", 16},
        {&ProgramEditor::deleteProgram, R"({"programID":"1"})", 16},
        {&ProgramEditor::addPage, R"({"programID":1})", 16},
        {&ProgramEditor::setPageParam,
            R"({"programID":1,"pageID":1,"pageInfo":{"id":1,"widgetContainers":[{"id":1,"layout":{"x":"left"}}]}})",
            1},
        {&ProgramEditor::setPageParams, R"({"programID":1,"sceneItems":[]})", 65288},
        {&ProgramEditor::setPageParams, R"({"programID":7,"sceneItems":[{"id":1}]})", 65285},
        {&ProgramEditor::moveMedia,
            R"({"programID":1,"pageID":1,"widgetContainerID":1,"widgetID":[1]})", 65288},
        {&ProgramEditor::moveMedia,
            R"({"programID":7,"pageID":1,"widgetContainerID":1,"widgetID":[1,2]})", 65285},
    };
    for (const Case& c : cases) {
        const testsupport::RecordedAnswer answer = call(c.op, c.json);
        EXPECT_EQ(answer.code, c.code) << c.json << " -> " << answer.text;
    }
    // Index 4 is the setPageParam case with the layout "left"; a case inserted before it shifts
    // this index.
    EXPECT_EQ(call(cases[4].op, cases[4].json).text, "invalid stod argument");
    // One comparison after the whole table is enough: a write by any of the refused requests to
    // program 1 would still show here.
    EXPECT_EQ(store().getStringFromProgramID(id, TarsicFieldName::PLAYLIST), before);
    EXPECT_EQ(store().getMaxProgramID(), id);
    // A refused change must not create the program it addressed.
    EXPECT_TRUE(store().getStringFromProgramID(7, TarsicFieldName::PLAYLIST).empty());
}

TEST_F(ProgramEditorTest, GetProgramListsProgramsWithPages)
{
    // The request text is not parsed: neither an empty text nor the word "ignored" below leads to
    // the code 16 given for bad JSON.
    EXPECT_EQ(call(&ProgramEditor::getProgram, "").text, R"({"programList":[]})");
    const std::int64_t id = newProgram("shop");
    replyOf(&ProgramEditor::addPage, R"({"programID":1,"tplID":1})");
    // A program with an unreadable play list is left out, not an error.
    store().setStringWithProgramID(5, TarsicFieldName::PLAYLIST, "{broken");
    const json list = replyOf(&ProgramEditor::getProgram, "ignored")["programList"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["programID"], id);
    EXPECT_EQ(list[0]["name"], "shop");
    // Width and height are stored as text ("1920") but listed as numbers.
    EXPECT_EQ(list[0]["width"], 1920);
    EXPECT_EQ(list[0]["height"], 1080);
    // One page comes from the creation and one from addPage.
    EXPECT_EQ(list[0]["page"].size(), 2u);
}

TEST_F(ProgramEditorTest, PagesAreAddedReadAndReplaced)
{
    const std::int64_t id = newProgram();
    const json added = replyOf(&ProgramEditor::addPage, R"({"programID":1,"tplID":2})");
    EXPECT_EQ(added["pageID"], 1);
    ASSERT_EQ(added["widgetContainers"].size(), 2u);
    // The answer gives whole percents, unlike the two decimals in the stored layout.
    EXPECT_EQ(added["widgetContainers"][1]["layout"],
        (json {{"x", "50%"}, {"y", "0%"}, {"width", "50%"}, {"height", "100%"}}));
    EXPECT_EQ(storedPlayList(id)["sceneItems"].size(), 2u);
    // createProgram accepts template 0 because its request brings a window; this request has none
    // to fall back on.
    EXPECT_EQ(call(&ProgramEditor::addPage, R"({"programID":1,"tplID":0})").code, 65285);
    EXPECT_EQ(call(&ProgramEditor::addPage, R"({"programID":9,"tplID":1})").code, 65285);

    EXPECT_EQ(call(&ProgramEditor::getPageParam, R"({"programID":1,"pageID":2})").code, 65285);
    EXPECT_EQ(
        replyOf(&ProgramEditor::getPageParam, R"({"programID":1,"pageID":1})")["name"], "page1");

    // A quarter is stored as 25.00%; a short widget is stored and reported.
    const json page = {{"id", 5}, {"name", "new"},
        {"widgetContainers",
            {{{"id", 1}, {"layout", {{"x", "0.25"}, {"y", "0"}, {"width", "0.5"}, {"height", "1"}}},
                {"contents",
                    {{"widgets", {{{"id", 1}, {"duration", 999}, {"type", "VIDEO"}}}}}}}}}};
    EXPECT_EQ(call(&ProgramEditor::setPageParam,
                  json {{"programID", 1}, {"pageID", 1}, {"pageInfo", page}}.dump())
                  .code,
        65288);
    const json stored = replyOf(&ProgramEditor::getPageParam, R"({"programID":1,"pageID":1})");
    EXPECT_EQ(stored["name"], "new");
    // The addressed pageID wins over the ID inside pageInfo: the request carried 5, and the page
    // is still 1.
    EXPECT_EQ(stored["id"], 1);
    EXPECT_EQ(stored["widgetContainers"][0]["layout"]["x"], "25.00%");

    // All pages at once: a short widget stores nothing; constraints get their default.
    const std::string beforeAll = store().getStringFromProgramID(id, TarsicFieldName::PLAYLIST);
    // The outer braces make an array of one scene, which is why the duration is changed through
    // scenes[0] below.
    json scenes = {{{"id", 1}, {"page", page}}};
    EXPECT_EQ(
        call(&ProgramEditor::setPageParams, json {{"programID", 1}, {"sceneItems", scenes}}.dump())
            .code,
        65288);
    EXPECT_EQ(store().getStringFromProgramID(id, TarsicFieldName::PLAYLIST), beforeAll);
    // The only change from the refused request: 999 ms is too short and 1000 ms is accepted.
    scenes[0]["page"]["widgetContainers"][0]["contents"]["widgets"][0]["duration"] = 1000;
    EXPECT_EQ(
        call(&ProgramEditor::setPageParams, json {{"programID", 1}, {"sceneItems", scenes}}.dump())
            .code,
        0);
    const json all = storedPlayList(id)["sceneItems"];
    // The program had two pages before, so a single one now shows that the request's list replaces
    // the stored list and is not merged into it.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["constraints"][0]["startTime"], "1970-01-01T00:00:00Z+8:00");
    EXPECT_EQ(all[0]["page"]["widgetContainers"][0]["layout"]["width"], "50.00%");

    // deletePage removes the addressed page.
    EXPECT_EQ(call(&ProgramEditor::deletePage, R"({"programID":1,"pageID":4})").code, 65285);
    // The page is found by the ID inside it. setPageParams kept the 5 from the request, so 5 is
    // the ID to delete although the scene around the page has ID 1.
    EXPECT_EQ(call(&ProgramEditor::deletePage, R"({"programID":1,"pageID":5})").code, 0);
    // The last page may be deleted too; the program then remains with an empty list.
    EXPECT_TRUE(storedPlayList(id)["sceneItems"].empty());
    EXPECT_EQ(call(&ProgramEditor::deletePage, R"({"programID":1,"pageID":5})").code, 65285);
}

TEST_F(ProgramEditorTest, WidgetsAreAddedReadReplacedAndDeleted)
{
    const std::int64_t id = newProgram();
    const json ids = replyOf(&ProgramEditor::addWidget,
        R"({"programID":1,"pageID":1,"widgetContainerID":1,"taskInfo":[)"
        R"({"widgetMediaType":"VIDEO","widget":{"type":"PICTURE","duration":4000}},)"
        R"({"widgetMediaType":"DIGITAL_CLOCK","widget":)"
            + widgetOf("DIGITAL_CLOCK").dump() + "}]}");
    EXPECT_EQ(ids, json::parse(R"({"widgetID":[1,2]})"));
    const json first = replyOf(&ProgramEditor::getWidgetParam,
        R"({"programID":1,"pageID":1,"widgetContainerID":1,"widgetID":1})");
    // widgetMediaType decides the stored type, so the PICTURE inside the widget gives way to
    // VIDEO, while the other fields, such as the duration, are kept.
    EXPECT_EQ(first["type"], "VIDEO");
    EXPECT_EQ(first["duration"], 4000);
    addWidgets(id, 1);
    EXPECT_EQ(widgetIds(id), (std::vector<int> {1, 2, 3}));

    struct Miss {
        programtest::Operation op;
        const char* json;
    };
    // Each request names one thing that does not exist: a widget, a container, a page, again a
    // container, and a program. The addWidget case has no tasks, which shows that a missing page
    // is refused even when there is nothing to add.
    for (const Miss& m :
        std::vector<Miss> {
            {&ProgramEditor::getWidgetParam,
                R"({"programID":1,"pageID":1,"widgetContainerID":1,"widgetID":9})"},
            {&ProgramEditor::getWidgetParam,
                R"({"programID":1,"pageID":1,"widgetContainerID":3,"widgetID":1})"},
            {&ProgramEditor::addWidget,
                R"({"programID":1,"pageID":2,"widgetContainerID":1,"taskInfo":[]})"},
            {&ProgramEditor::deleteWidget,
                R"({"programID":1,"pageID":1,"widgetContainerID":3,"widgetID":[1]})"},
            {&ProgramEditor::setWidgetParam,
                R"({"programID":4,"pageID":1,"widgetContainerID":1,"widgetID":1,"widget":{"type":"GIF"}})"},
        })
        EXPECT_EQ(call(m.op, m.json).code, 65285) << m.json;

    EXPECT_EQ(
        call(&ProgramEditor::setWidgetParam,
            R"({"programID":1,"pageID":1,"widgetContainerID":1,"widgetID":2,"widget":{"id":40,"type":"GIF","name":"g"}})")
            .code,
        0);
    // Found under ID 2 although the new widget carried 40: a replacement keeps the addressed ID.
    const json replaced = replyOf(&ProgramEditor::getWidgetParam,
        R"({"programID":1,"pageID":1,"widgetContainerID":1,"widgetID":2})");
    EXPECT_EQ(replaced["name"], "g");
    EXPECT_EQ(replaced["type"], "GIF");

    // 77 does not exist and is skipped; it neither fails the request nor keeps 2 from being
    // deleted.
    EXPECT_EQ(call(&ProgramEditor::deleteWidget,
                  R"({"programID":1,"pageID":1,"widgetContainerID":1,"widgetID":[2,77]})")
                  .code,
        0);
    EXPECT_EQ(widgetIds(id), (std::vector<int> {1, 3}));
    // The next widget numbers after the greatest.
    addWidgets(id, 1);
    // The gap left by 2 is not filled: the greatest ID is 3, so the new widget gets 4.
    EXPECT_EQ(widgetIds(id), (std::vector<int> {1, 3, 4}));
}

TEST_F(ProgramEditorTest, AWidgetOfAnUnknownTypeIsStoredAsTheWidgetReaderTakesIt)
{
    newProgram();
    addWidgets(1, 1);
    // What the widget reader makes of a widget, written back.
    auto readerTake = [](json widget, const std::string& type, int id) {
        // The widget is passed by value, so the type can be set here without changing the request
        // built from the same object. The ID is set after reading because the request has none;
        // the editor assigns it.
        widget["type"] = type;
        ns::Widget read;
        ns::from_json(widget, read);
        read.id = id;
        json j;
        ns::to_json(j, read);
        return j;
    };
    // The type VIDEO must lose to the HOLOGRAM of the task, and metadata must be gone when the
    // widget is read back.
    const json hologram = {{"type", "VIDEO"}, {"name", "h"}, {"duration", 5000},
        {"dataSource", "x.bin"}, {"metadata", {{"beams", 3}}}};
    const json sparkle = {{"type", "SPARKLE"}, {"name", "s"}, {"duration", 3000},
        {"layout", {{"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}}}};
    struct Case {
        const char* name;
        programtest::Operation op;
        json request;
        int widgetID;
        const char* type;
        json expected;
    };
    // The cases run in order on one container that holds widget 1: the first adds widget 2, the
    // second replaces widget 1.
    const std::vector<Case> cases = {
        {"added", &ProgramEditor::addWidget,
            {{"programID", 1}, {"pageID", 1}, {"widgetContainerID", 1},
                {"taskInfo", {{{"widgetMediaType", "HOLOGRAM"}, {"widget", hologram}}}}},
            2, "HOLOGRAM", readerTake(hologram, "HOLOGRAM", 2)},
        {"replaced", &ProgramEditor::setWidgetParam,
            {{"programID", 1}, {"pageID", 1}, {"widgetContainerID", 1}, {"widgetID", 1},
                {"widget", sparkle}},
            1, "SPARKLE", readerTake(sparkle, "SPARKLE", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::RecordedAnswer answer = call(c.op, c.request.dump());
        EXPECT_EQ(answer.code, 0) << answer.text;
        const json read = replyOf(&ProgramEditor::getWidgetParam,
            json {
                {"programID", 1}, {"pageID", 1}, {"widgetContainerID", 1}, {"widgetID", c.widgetID}}
                .dump());
        EXPECT_EQ(read, c.expected);
        EXPECT_EQ(read["type"], c.type);
        EXPECT_FALSE(read.contains("metadata")); // no kind of the table, so no attributes
    }
    // The replacement stays in its place in the list and adds no second entry.
    EXPECT_EQ(widgetIds(1), (std::vector<int> {1, 2}));
}

// The second ID is the widget moved, the first the one whose place it takes. The place is counted
// before the moved widget is taken out: for {4, 1}, widget 4 stands at index 3, and 1 goes to
// index 3 of what is left, giving 2, 3, 4, 1. Counting after the removal would give 2, 3, 1, 4.
TEST_F(ProgramEditorTest, MoveMediaPutsTheMovedWidgetWhereTheOtherStood)
{
    struct Case {
        std::vector<int> widgetID;
        std::vector<int> after;
    };
    const std::vector<Case> cases = {
        {{2, 4}, {1, 4, 2, 3}},
        {{4, 1}, {2, 3, 4, 1}},
        {{1, 2}, {2, 1, 3, 4}},
        {{3, 3}, {1, 2, 3, 4}},
        {{2, 9}, {1, 2, 3, 4}}, // a widget that is not there moves nothing
        {{9, 2}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once before the test body; each case runs it again
        // so that it begins with four unmoved widgets.
        SetUp();
        const std::int64_t id = newProgram();
        addWidgets(id, 4);
        // The program has no page 7, yet the moves take place, so the result does not depend on
        // pageID.
        EXPECT_EQ(call(&ProgramEditor::moveMedia,
                      json {{"programID", id}, {"pageID", 7}, {"widgetContainerID", 1},
                          {"widgetID", c.widgetID}}
                          .dump())
                      .text,
            "Success");
        EXPECT_EQ(widgetIds(id), c.after) << c.widgetID[0] << "," << c.widgetID[1];
    }
    // A container that does not exist leaves the list as it was.
    const std::int64_t id = store().getMaxProgramID();
    EXPECT_EQ(call(&ProgramEditor::moveMedia,
                  R"({"programID":1,"pageID":1,"widgetContainerID":9,"widgetID":[1,2]})")
                  .code,
        0);
    // The order is still 1, 2, 3, 4 from the last case of the table, whose widget 9 does not
    // exist.
    EXPECT_EQ(widgetIds(id), (std::vector<int> {1, 2, 3, 4}));
}

TEST_F(ProgramEditorTest, TemplatesAreAddedEditedDeletedAndRead)
{
    // Parses the stored text anew on each call, so a check after an operation never looks at an
    // older list.
    auto templates = [&] {
        return json::parse(store().getString(TarsicFieldName::PROGRAMTEMPLATE))["templates"];
    };
    EXPECT_EQ(call(&ProgramEditor::getCustomerTpl, "").text, R"({"templates":[]})");
    // Two layouts are sent, but only the first becomes a template; the second has no windows, so a
    // mix-up would show in the window count.
    const std::string layout
        = R"({"data":[{"data":[{"width":0.3,"height":0.333333,"left":0,"top":0,"zindex":0,"index":0}]},{"data":[]}]})";
    // Six system templates are stored at first, so the first customer template is 7.
    EXPECT_EQ(call(&ProgramEditor::addTpl, layout).text, R"({"tplID":7})");
    EXPECT_EQ(call(&ProgramEditor::addTpl, layout).text, R"({"tplID":8})");
    EXPECT_EQ(call(&ProgramEditor::deleteTpl, R"({"tplID":[8]})").text, "Success");
    EXPECT_EQ(call(&ProgramEditor::addTpl, layout).text, R"({"tplID":8})");
    const json stored = templates();
    ASSERT_EQ(stored.size(), 8u);
    // Single-precision reading, written back widened.
    EXPECT_EQ(stored[6]["data"][0]["width"].get<double>(), 0.30000001192092896);
    EXPECT_EQ(stored[6]["data"][0]["height"].get<double>(), 0.33333298563957214);
    EXPECT_EQ(stored[6]["data"].size(), 1u);
    EXPECT_EQ(stored[6]["isSystemTpl"], false);
    // The next write of the store brings the adapted thirds back to single precision.
    EXPECT_EQ(stored[3]["data"][0]["width"].get<double>(), static_cast<double>(0.333333f));

    // The six system templates are filtered out, leaving 7 and 8.
    const json customers = replyOf(&ProgramEditor::getCustomerTpl, "")["templates"];
    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(customers[0]["tplID"], 7);

    EXPECT_EQ(call(&ProgramEditor::editTpl, R"({"tplID":99,"data":[]})").code, 65345);
    // A request without tplID is answered like an unknown ID, not as a malformed request.
    EXPECT_EQ(call(&ProgramEditor::editTpl, R"({"data":[]})").code, 65345);
    EXPECT_EQ(
        call(&ProgramEditor::editTpl,
            R"({"tplID":2,"data":[{"width":1,"height":1,"left":0,"top":0,"zindex":0,"index":0}],"size":{"width":10,"height":20}})")
            .code,
        0);
    EXPECT_EQ(templates()[1]["size"], (json {{"height", 20}, {"width", 10}}));
    EXPECT_EQ(templates()[1]["data"].size(), 1u);
    // Editing replaces windows and size but leaves a system template marked as one.
    EXPECT_EQ(templates()[1]["isSystemTpl"], true);
    EXPECT_EQ(call(&ProgramEditor::editTpl, R"({"tplID":2})").code, 0);
    // A size left out of the request is set to 400 by 400; the 10 by 20 stored just before is not
    // kept.
    EXPECT_EQ(templates()[1]["size"], (json {{"height", 400}, {"width", 400}}));

    const std::string beforeBad = store().getString(TarsicFieldName::PROGRAMTEMPLATE);
    const testsupport::RecordedAnswer empty = call(&ProgramEditor::addTpl, R"({"data":[]})");
    EXPECT_EQ(empty.code, 1);
    EXPECT_EQ(empty.text, "invalid vector<T> subscript");
    EXPECT_EQ(call(&ProgramEditor::deleteTpl, R"({"tplID":[99]})").code, 0);
    EXPECT_EQ(call(&ProgramEditor::addTpl, "{").code, 16);
    // Parsed values are compared, so what counts is the content of the list and not how its text
    // is written.
    EXPECT_EQ(
        json::parse(store().getString(TarsicFieldName::PROGRAMTEMPLATE)), json::parse(beforeBad));

    // The system templates replace the store; adaptSystemTpl repairs layout 4 again.
    EXPECT_EQ(
        call(&ProgramEditor::setSystemTplInfo, LayoutTemplates::defaultDocument()).text, "Success");
    // The customer templates 7 and 8 are gone as well, since the whole list is replaced.
    EXPECT_EQ(templates().size(), 6u);
    m_editor.adaptSystemTpl();
    // Index 3 is template 4. The repair writes 0.333333 in double precision; a value that had
    // passed through single precision would read back as 0.33333298563957214.
    EXPECT_EQ(templates()[3]["data"][0]["width"].get<double>(), 0.333333);
    EXPECT_EQ(templates()[3]["data"][2]["left"].get<double>(), 0.666666);

    store().setString(TarsicFieldName::PROGRAMTEMPLATE, "");
    // An empty store is reported ahead of other faults: addTpl gets this code and not a complaint
    // about its layout, and editTpl gets it instead of 65345 for an unknown ID.
    for (auto [op, request] : std::vector<std::pair<programtest::Operation, const char*>> {
             {&ProgramEditor::addTpl, R"({"data":[{"data":[]}]})"},
             {&ProgramEditor::editTpl, R"({"tplID":1})"},
             {&ProgramEditor::deleteTpl, R"({"tplID":[1]})"},
             {&ProgramEditor::getCustomerTpl, ""}}) {
        const testsupport::RecordedAnswer answer = call(op, request);
        EXPECT_EQ(answer.code, 65342) << request;
        EXPECT_EQ(answer.text, "PROGRAMTEMPLATE_DATABASE_EMPTY");
    }
    m_editor.adaptSystemTpl();
    // The repair does not fill an empty store.
    EXPECT_EQ(store().getString(TarsicFieldName::PROGRAMTEMPLATE), "");
}

TEST_F(ProgramEditorTest, TransferStatesAreMadeOncePerTerminal)
{
    // The pointer is held to the end of the test, so the first state stays alive. Equal pointers
    // below thus mean the same object, and a different one cannot be a new state at a reused
    // address.
    const std::shared_ptr<ProgramEditorPrivate> state = m_editor.transferState("SN1");
    EXPECT_EQ(state->m_sn, "SN1");
    EXPECT_FALSE(state->m_busy);
    EXPECT_TRUE(state->m_claims.empty());
    EXPECT_FALSE(state->m_stopRequested);
    EXPECT_EQ(m_editor.transferState("SN1"), state);
    EXPECT_NE(m_editor.transferState("SN2"), state);
}

TEST_F(ProgramEditorTest, ALockedStoreFileAnswersAClearCode)
{
    // The program must be created before the lock is taken, because creating it writes to the
    // store too.
    const std::int64_t id = newProgram();
    const std::string before = store().getStringFromProgramID(id, TarsicFieldName::PLAYLIST);
    // Another program holds the file's write lock past the store's busy time-out (readers may
    // still read).
    const std::string marker = g_env.dir().file("locked");
    testsupport::ChildProcess holder;
    // With isolation_level None, Python's sqlite3 module opens no transactions of its own, and
    // BEGIN IMMEDIATE takes the write lock at once. The marker file is made after that, so its
    // existence proves that the lock is held. The sleep keeps the connection open well beyond the
    // 100 ms busy time-out.
    ASSERT_TRUE(holder.start({testsupport::systemPython, "-c",
        "import sqlite3, sys, time\n"
        "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
        "c.execute('BEGIN IMMEDIATE')\n"
        "open(sys.argv[2], 'w').close()\n"
        "time.sleep(60)\n",
        g_env.dir().file("tarsiccore.db"), marker}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!QFile::exists(QString::fromStdString(marker))
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Without the lock addPage would simply succeed, so the test ends here if the marker never
    // appeared within ten seconds.
    ASSERT_TRUE(QFile::exists(QString::fromStdString(marker)));
    const testsupport::RecordedAnswer answer
        = call(&ProgramEditor::addPage, R"({"programID":1,"tplID":1})");
    // The lock is needed only for the one request; the child would otherwise sleep on for the rest
    // of its minute.
    holder.stop();
    EXPECT_EQ(answer.code, 65347);
    EXPECT_EQ(answer.text, "insert data fail");
    // The refused page must leave no trace: the play list is the same text as before the lock.
    EXPECT_EQ(store().getStringFromProgramID(id, TarsicFieldName::PLAYLIST), before);
}

} // namespace
