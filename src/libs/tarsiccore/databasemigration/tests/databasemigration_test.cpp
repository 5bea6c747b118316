// Migration of programs and templates of an older store into the real store file of the test
// program.

#include "callbackrecorder.h"
#include "sdktestenvironment.h"

#include "databasemigration/databasemigration.h"
#include "layouttemplates/layouttemplates.h"
#include "records/widget/widgetrecords.h"
#include "requester/itarsicrequester.h"
#include "tarsiccommon/tarsiccommon.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// Binding this namespace-scope reference runs install() during static initialisation, so the
// environment is set up before main starts the tests.
testsupport::SdkTestEnvironment& g_env = testsupport::SdkTestEnvironment::install("migration.log");

// Replaces the terminal connection, which the migration must not use: a request fails the running
// test and its callback is left uncalled.
class NoTerminal : public ITarsicRequester {
public:
    void request(const TarsicRequestData&, ResultCallback) override { ADD_FAILURE(); }
};

// Starts from the record ns::to_json writes for a widget with only its type set, then lays members
// over it. update() replaces equal keys and adds new ones, so a value in members wins over the
// record's default.
json widgetOf(const std::string& type, json members)
{
    ns::Widget widget;
    widget.type = type;
    json j;
    ns::to_json(j, widget);
    j.update(members);
    return j;
}

// A play list of the older layout: media widgets on the page itself and in a container.
json oldPlayList(const std::string& mediaFile)
{
    // Widget 1 names a file that does not exist, widget 3 the ten-byte file of the fixture, and
    // widget 2 has a type for which no resource is expected.
    const json pageWidgets = {
        widgetOf("VIDEO",
            {{"id", 1}, {"dataSource", "3f2a.mp4"}, {"originalDataSource", "/no/such.mp4"}}),
        widgetOf("DIGITAL_CLOCK", {{"id", 2}}),
        widgetOf(
            "PICTURE", {{"id", 3}, {"dataSource", "ab12.png"}, {"originalDataSource", mediaFile}}),
    };
    // The GIF has a dataSource without a dot and is given no originalDataSource, which covers a
    // digest taken from the whole name and the size 0.
    const json containerWidgets = {
        widgetOf("GIF", {{"id", 4}, {"dataSource", "noext"}}),
        widgetOf("ARCH_TEXT", {{"id", 5}}),
    };
    json container = {{"id", 1}};
    container["contents"]["widgets"] = containerWidgets;
    json scene = {{"id", 1}};
    scene["page"] = {{"id", 1}, {"widgets", pageWidgets}};
    scene["page"]["widgetContainers"] = json::array({container});
    return {{"id", 1}, {"name", "old"}, {"uuid", ""}, {"pickPolicy", "ORDER_MODE"},
        {"sceneItems", json::array({scene})}};
}

// The store is a process-wide singleton, so rows and templates outlive a test and SetUp has to
// reset both. m_migration is built from m_requester and therefore stays declared after it.
class DatabaseMigrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (std::int64_t id = store().getMaxProgramID(); id > 0; --id)
            store().deleteDataFromProgramID(id);
        LayoutTemplates::setSystemTplInfo(store(), LayoutTemplates::defaultDocument());
        m_media = m_dir.file("pic.png");
        std::FILE* f = std::fopen(m_media.c_str(), "wb");
        // fputs leaves out the terminating zero, so the file has exactly the 10 bytes expected as
        // the picture's size.
        std::fputs("0123456789", f);
        std::fclose(f);
    }

    static DataManager& store() { return DataManager::getInstance(); }

    testsupport::RecordedAnswer migrate(const std::string& request)
    {
        // The recorder dies with this call, so the answer has to come before dataBaseMigration
        // returns. Without one the count check fails and a default answer is returned.
        testsupport::CallbackRecorder recorder;
        m_migration.dataBaseMigration(request, recorder.callback());
        EXPECT_EQ(recorder.count(), 1u);
        return recorder.count() ? recorder.at(0) : testsupport::RecordedAnswer {};
    }

    // A row is a flat map of texts: the play list is dumped into a string, and the sizes are
    // strings too.
    json row(const std::string& id)
    {
        return {{"ID", id}, {"PLAYLIST", oldPlayList(m_media).dump()}, {"Width", "1920"},
            {"Height", "1080"}, {"Other", "ignored"}};
    }

    std::string cell(std::int64_t id, TarsicFieldName f)
    {
        return store().getStringFromProgramID(id, f);
    }

    testsupport::TempDir m_dir;
    std::string m_media;
    NoTerminal m_requester;
    DatabaseMigration m_migration {m_requester, store()};
};

// Pins the three fixed texts by digest. The plan expected in the next test carries the same
// values, so changing one character of a text breaks both.
TEST_F(DatabaseMigrationTest, TheFixedTextsGiveThePlansDigests)
{
    TarsicCommon common;
    EXPECT_EQ(common.getStringMD5(DatabaseMigration::playSolutionTemplate()),
        "c8917d73082c548548e9b77bc9aa76a6");
    EXPECT_EQ(common.getStringMD5(DatabaseMigration::relationTemplate()),
        "e2de2844612a4d1bead3b951a2a77b33");
    EXPECT_EQ(common.getStringMD5(DatabaseMigration::scheduleTemplate()),
        "cd7c1b8240a591c059f97c083ea6b7fd");
}

TEST_F(DatabaseMigrationTest, ProgramsAndTemplatesOfAnOlderStoreAreTakenOver)
{
    json second = row("12abc");
    second.erase("Width");
    second.erase("Height");
    second["PLAYLIST"] = json {{"id", 1}, {"sceneItems", json::array()}}.dump();
    // IDs are read as std::stoi reads them: leading blanks are skipped and reading stops at the
    // first non-digit, so "13abc" gives 13 and " 12" below gives 12.
    second["ID"] = "13abc";
    const json request = {{"program", {row(" 12"), second}},
        {"templates",
            {{{"data",
                 {{{"data", {{{"width", 0.5}, {"height", 1}, {"left", 0}, {"top", 0}}}}},
                     {{"data", json::array()}}}}},
                {{"data", {{{"data", json::array()}}}},
                    {"size", {{"width", 10}, {"height", 20}}}}}}};
    const testsupport::RecordedAnswer answer = migrate(request.dump());
    ASSERT_EQ(answer.code, 0) << answer.text;
    EXPECT_EQ(answer.text, "Success");

    EXPECT_EQ(cell(12, TarsicFieldName::PLAYLIST), oldPlayList(m_media).dump());
    EXPECT_EQ(cell(12, TarsicFieldName::width), "1920");
    EXPECT_EQ(cell(12, TarsicFieldName::height), "1080");
    EXPECT_TRUE(cell(13, TarsicFieldName::width).empty());
    EXPECT_EQ(json::parse(cell(12, TarsicFieldName::SCHEDULECONSTRAINT))["constraints"][0]["cron"],
        json::array({""}));
    EXPECT_EQ(json::parse(cell(12, TarsicFieldName::PLAYSOLUTION))["name"], "play_solution12.json");

    const json plan = json::parse(cell(12, TarsicFieldName::PLAN));
    // The file names carry the program ID 12, while the md5 values are those of the fixed texts.
    EXPECT_EQ(plan["playRelations"],
        json::parse(
            R"([{"fileName":"playSolutionRelation12.json","md5":"e2de2844612a4d1bead3b951a2a77b33"}])"));
    EXPECT_EQ(plan["playSolutions"],
        json::parse(
            R"([{"fileName":"play_solution12.json","md5":"c8917d73082c548548e9b77bc9aa76a6"}])"));
    EXPECT_EQ(plan["scheduleConstraints"],
        json::parse(
            R"([{"fileName":"schedule_constraint12.json","md5":"cd7c1b8240a591c059f97c083ea6b7fd"}])"));
    EXPECT_EQ(plan["playlists"], json::array());
    // Page widgets first, then the containers' widgets.
    EXPECT_EQ(plan["resources"],
        json::parse(R"([{"fileName":"3f2a.mp4","id":1,"md5":"3f2a","size":0,"type":"VIDEO"},)"
                    R"({"fileName":"ab12.png","id":3,"md5":"ab12","size":10,"type":"PICTURE"},)"
                    R"({"fileName":"noext","id":4,"md5":"noext","size":0,"type":"GIF"}])"));
    EXPECT_EQ(json::parse(cell(13, TarsicFieldName::PLAN))["resources"], json::array());

    const json templates
        = json::parse(store().getString(TarsicFieldName::PROGRAMTEMPLATE))["templates"];
    // The default document brings six templates; the two taken over follow at indexes 6 and 7 and
    // get tplID 7 and 8.
    ASSERT_EQ(templates.size(), 8u);
    EXPECT_EQ(templates[6]["tplID"], 7);
    EXPECT_EQ(templates[6]["isSystemTpl"], false);
    EXPECT_EQ(templates[6]["data"].size(), 1u);
    EXPECT_EQ(templates[7]["tplID"], 8);
    EXPECT_EQ(templates[7]["size"], (json {{"height", 20}, {"width", 10}}));
}

// Each case puts a good row 2 before the fault, so rows and templates must all be converted before
// the first write, or row 2 would stay behind.
TEST_F(DatabaseMigrationTest, AFailingRowLeavesTheStoreAsItWas)
{
    const std::string templatesBefore = store().getString(TarsicFieldName::PROGRAMTEMPLATE);
    struct Case {
        const char* name;
        json badRow;
        json templates;
        unsigned short code;
        const char* text;
    };
    json noPlaylist = row("3");
    noPlaylist.erase("PLAYLIST");
    json badPlaylist = row("3");
    badPlaylist["PLAYLIST"] = "{not a play list";
    json numberValue = row("3");
    numberValue["Width"] = 1920;
    // Missing keys and bad numbers answer 1 with a fixed text. 99999999999 is above the int limit
    // of 2147483647. In the last case both rows are good and only the template fails, so rows have
    // to wait for the templates too.
    const std::vector<Case> cases = {
        {"row without ID", {{"PLAYLIST", "{}"}}, json::array(), 1, "invalid map<K, T> key"},
        {"ID without a number", row("abc"), json::array(), 1, "invalid stoi argument"},
        {"ID out of range", row("99999999999"), json::array(), 1, "stoi argument out of range"},
        {"row without PLAYLIST", noPlaylist, json::array(), 1, "invalid map<K, T> key"},
        {"unreadable play list", badPlaylist, json::array(), 16, nullptr},
        {"value that is no text", numberValue, json::array(), 16, nullptr},
        {"template without a layout", row("3"), {{{"data", json::array()}}}, 1,
            "invalid vector<T> subscript"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json request = {{"program", {row("2"), c.badRow}}, {"templates", c.templates}};
        const testsupport::RecordedAnswer answer = migrate(request.dump());
        EXPECT_EQ(answer.code, c.code) << answer.text;
        if (c.text) {
            EXPECT_EQ(answer.text, c.text);
        }
        // The good row before the bad one is not half-written.
        EXPECT_TRUE(cell(2, TarsicFieldName::PLAYSOLUTION).empty());
        // The cases share one store without a reset between them, so each relies on the one before
        // having left nothing.
        EXPECT_EQ(store().getMaxProgramID(), 0);
        EXPECT_EQ(store().getString(TarsicFieldName::PROGRAMTEMPLATE), templatesBefore);
    }
    EXPECT_EQ(migrate("not json").code, 16);
    EXPECT_EQ(migrate(R"({"program":[]})").code, 16);
    const testsupport::RecordedAnswer empty = migrate(R"({"program":[],"templates":[]})");
    EXPECT_EQ(empty.code, 65352);
    EXPECT_EQ(empty.text, "OLD_DATABASE_ISEMPTY");

    // Without a template store the templates are dropped and the answer is still Success.
    store().setString(TarsicFieldName::PROGRAMTEMPLATE, "");
    // One template is enough for the request not to count as empty, hence 0 and not 65352.
    EXPECT_EQ(migrate(R"({"program":[],"templates":[{"data":[{"data":[]}]}]})").code, 0);
    EXPECT_EQ(store().getString(TarsicFieldName::PROGRAMTEMPLATE), "");
}

} // namespace
