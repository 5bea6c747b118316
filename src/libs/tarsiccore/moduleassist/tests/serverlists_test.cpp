// The stored time-server and node-server lists: edits of the custom lists against a real store,
// the cloud's entries by language in front of them, the two lists kept apart, answers before the
// call returns, refused requests that change nothing, and lists that outlive the SDK's process.

#include "moduleassist/moduleassist.h"

#include "callbackrecorder.h"
#include "sdktestenvironment.h"

#include "datamanager/datamanager.h"
#include "errortext/errortext.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using testsupport::CallbackRecorder;
using Field = TarsicFieldName;

namespace {

[[maybe_unused]] auto& g_environment = testsupport::SdkTestEnvironment::install("serverlists.log");

constexpr Field kCloud = Field::TIMING_SERVERS_CUMORA;
constexpr Field kCustom = Field::TIMING_SERVERS_CUSTOM;
constexpr ModuleAssist::Lists kLists {kCloud, kCustom};

using Step = void (*)(IDataManager&, ModuleAssist::Lists, const std::string&, ResultCallback);

// Runs one list operation and returns its one answer, which must come before the call returns.
testsupport::RecordedAnswer runNow(const std::function<void(ResultCallback)>& call)
{
    CallbackRecorder rec;
    call(rec.callback());
    EXPECT_EQ(rec.count(), 1u) << "answered before returning, once";
    return rec.count() ? rec.at(0) : testsupport::RecordedAnswer {};
}

testsupport::RecordedAnswer edit(Step step, const std::string& request)
{
    IDataManager& store = DataManager::getInstance();
    return runNow([&](ResultCallback cb) { step(store, kLists, request, std::move(cb)); });
}

nlohmann::json listed(const std::string& lang)
{
    IDataManager& store = DataManager::getInstance();
    const auto answer = runNow([&](ResultCallback cb) {
        ModuleAssist::getServerListInfo(store, kLists, lang, std::move(cb));
    });
    EXPECT_EQ(answer.code, 0);
    return nlohmann::json::parse(answer.text)["serverInfo"];
}

class ServerLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataManager& store = DataManager::getInstance();
        store.setString(kCloud,
            R"({"en":[{"label":"Cloud EN","node":"ntp.en.invalid"}],)"
            R"("zh-cn":[{"label":"云","node":"ntp.cn.invalid"},{"label":"b","node":"b.invalid"}]})");
        store.setString(kCustom, "");
    }
};

TEST_F(ServerLists, EditsOfTheCustomListAsATable)
{
    struct Row {
        const char* what;
        Step step;
        std::string request;
        std::vector<std::string> nodesAfter; // the custom entries' nodes, in order
    };
    const std::vector<Row> rows = {
        {"add", &ModuleAssist::addServerInfo, R"({"label":"A","node":"a.invalid"})", {"a.invalid"}},
        {"add a list", &ModuleAssist::addNetTimingInfoList,
            R"({"serverInfo":[{"label":"B","node":"b.invalid","islocal":false},)"
            R"({"label":"C","node":"c.invalid"}]})",
            {"a.invalid", "b.invalid", "c.invalid"}},
        {"an empty list adds nothing", &ModuleAssist::addNetTimingInfoList, R"({"serverInfo":[]})",
            {"a.invalid", "b.invalid", "c.invalid"}},
        {"change B", &ModuleAssist::updateServerInfo,
            R"({"oldServer":{"label":"B","node":"b.invalid"},)"
            R"("newServer":{"label":"B2","node":"b2.invalid"}})",
            {"a.invalid", "b2.invalid", "c.invalid"}},
        {"change of a server that is not stored", &ModuleAssist::updateServerInfo,
            R"({"oldServer":{"label":"X","node":"x.invalid"},"newServer":{"label":"Y","node":"y"}})",
            {"a.invalid", "b2.invalid", "c.invalid"}},
        {"delete needs label and node", &ModuleAssist::deleteServerInfo,
            R"({"label":"A","node":"other.invalid"})", {"a.invalid", "b2.invalid", "c.invalid"}},
        {"delete A", &ModuleAssist::deleteServerInfo, R"({"label":"A","node":"a.invalid"})",
            {"b2.invalid", "c.invalid"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto answer = edit(row.step, row.request);
        EXPECT_EQ(answer.code, 0);
        EXPECT_EQ(answer.text, "Success");
        const nlohmann::json all = listed(R"({"lang":"en"})");
        std::vector<std::string> custom;
        for (std::size_t i = 1; i < all.size(); ++i)
            custom.push_back(all[i]["node"]);
        EXPECT_EQ(custom, row.nodesAfter);
    }
    // A server added alone is local unless the request says otherwise.
    const nlohmann::json all = listed(R"({"lang":"en"})");
    EXPECT_EQ(all[1]["islocal"], true);
    EXPECT_EQ(all[2]["islocal"], true);
}

TEST_F(ServerLists, TheCloudEntriesOfTheLanguageComeFirstAndAreNotLocal)
{
    edit(&ModuleAssist::addServerInfo, R"({"label":"Mine","node":"mine.invalid"})");
    const nlohmann::json zh = listed(R"({"lang":"zh-cn"})");
    ASSERT_EQ(zh.size(), 3u);
    EXPECT_EQ(
        zh[0], nlohmann::json({{"label", "云"}, {"node", "ntp.cn.invalid"}, {"islocal", false}}));
    EXPECT_EQ(zh[1]["node"], "b.invalid");
    EXPECT_EQ(zh[2]["node"], "mine.invalid");
    // An empty language means English; one the cloud has no list for gives the custom ones only.
    EXPECT_EQ(listed(R"({"lang":""})")[0]["node"], "ntp.en.invalid");
    EXPECT_EQ(listed(R"({"lang":"de"})").size(), 1u);
}

// The cloud lists are the download's, made again by the next one: unreadable, they list
// nothing. The custom list is the host's own: unreadable, it fails its reads and changes and
// stays as it is.
TEST_F(ServerLists, AnUnreadableCustomListFailsAndIsKept)
{
    IDataManager& store = DataManager::getInstance();
    DataManager::getInstance().setString(kCloud, "not json");
    EXPECT_TRUE(listed(R"({"lang":"en"})").empty());
    DataManager::getInstance().setString(kCustom, "[1,2");
    EXPECT_EQ(edit(&ModuleAssist::addServerInfo, R"({"label":"A","node":"a.invalid"})").code,
        ERR_INSERT_DATA_FAIL);
    EXPECT_EQ(DataManager::getInstance().getString(kCustom), "[1,2");
    const auto answer = runNow([&](ResultCallback cb) {
        ModuleAssist::getServerListInfo(store, kLists, R"({"lang":"en"})", std::move(cb));
    });
    EXPECT_EQ(answer.code, 16);
}

TEST_F(ServerLists, RefusedRequestsAnswerTheReadersErrorAndChangeNothing)
{
    edit(&ModuleAssist::addServerInfo, R"({"label":"A","node":"a.invalid"})");
    const std::string before = DataManager::getInstance().getString(kCustom);
    const struct {
        Step step;
        const char* request;
    } refused[] = {
        {&ModuleAssist::addServerInfo, "not json"},
        {&ModuleAssist::addServerInfo, R"({"label":5})"},
        {&ModuleAssist::addNetTimingInfoList, R"({"serverInfo":{}})"},
        {&ModuleAssist::updateServerInfo, R"({"oldServer":{"label":"A","node":"a.invalid"}})"},
        {&ModuleAssist::deleteServerInfo, R"([)"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.request);
        const auto answer = edit(r.step, r.request);
        EXPECT_EQ(answer.code, 16);
        EXPECT_FALSE(answer.text.empty());
        EXPECT_EQ(DataManager::getInstance().getString(kCustom), before);
    }
    IDataManager& store = DataManager::getInstance();
    const auto answer = runNow([&](ResultCallback cb) {
        ModuleAssist::getServerListInfo(store, kLists, R"({})", std::move(cb));
    });
    EXPECT_EQ(answer.code, 16) << "\"lang\" is required";
}

} // namespace
