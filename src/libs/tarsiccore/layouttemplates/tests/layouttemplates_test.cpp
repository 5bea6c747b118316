// The layout-template steps of start-up on a real store file.

#include "tempdir.h"

#include "datamanager/datamanager.h"
#include "layouttemplates/layouttemplates.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Runs the tests against a real DataManager on a file in a temporary directory, so reads, changes
// and write-backs go through the same store code as in the program.
class LayoutTemplatesTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so a store that did not open gives
    // one clear failure.
    void SetUp() override { ASSERT_TRUE(m_store.init(m_dir.path() + "/", "templates.db")); }
    void TearDown() override { m_store.close(); }

    // Parsing throws on an empty or broken text, which fails the test; a test that expects such a
    // text reads the string itself.
    nlohmann::json stored()
    {
        return nlohmann::json::parse(m_store.getString(TarsicFieldName::PROGRAMTEMPLATE));
    }

    // Declared before the store so that it is destroyed after it: the directory must outlast the
    // open file.
    testsupport::TempDir m_dir;
    DataManager m_store;
};

TEST_F(LayoutTemplatesTest, DefaultDocumentIsWrittenExactly)
{
    const std::string& doc = LayoutTemplates::defaultDocument();
    EXPECT_EQ(doc.find(' '), std::string::npos);
    // Searching backwards from position 0 can match at index 0 alone, so this checks the prefix.
    EXPECT_EQ(
        doc.rfind(
            R"({"data":[{"data":[{"width":1,"height":1,"left":0,"top":0,"zindex":0,"index":0}]},)",
            0),
        0u);
    EXPECT_NE(
        doc.find(R"({"width":0.3333,"height":1,"left":0.333333,"top":0,"zindex":1,"index":1})"),
        std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(doc)["data"].size(), 6u);
}

TEST_F(LayoutTemplatesTest, SystemTemplatesReplaceTheStoreAndThirdsBecomeExact)
{
    // A non-system template is stored first; the count of 6 below, not 7, shows that the list is
    // replaced and not added to.
    m_store.setString(TarsicFieldName::PROGRAMTEMPLATE,
        R"({"templates":[{"data":[],"isSystemTpl":false,"size":{"height":1,"width":1},"tplID":5}]})");
    LayoutTemplates::setSystemTplInfo(m_store, LayoutTemplates::defaultDocument());
    nlohmann::json list = stored()["templates"];
    ASSERT_EQ(list.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(list[i]["tplID"], i + 1);
        EXPECT_EQ(list[i]["isSystemTpl"], true);
        EXPECT_EQ(list[i]["size"], (nlohmann::json {{"height", 400}, {"width", 400}}));
    }
    // Read through single precision until adapted.
    EXPECT_EQ(list[3]["data"][0]["width"].get<double>(), static_cast<double>(0.3333f));
    LayoutTemplates::adaptSystemTpl(m_store);
    list = stored()["templates"];
    // Indexes 3 and 4 are the fourth and fifth templates; widths are checked in the columns and
    // heights in the rows.
    for (int w = 0; w < 3; ++w) {
        EXPECT_EQ(list[3]["data"][w]["width"].get<double>(), 0.333333);
        EXPECT_EQ(list[4]["data"][w]["height"].get<double>(), 0.333333);
    }
    EXPECT_EQ(list[3]["data"][1]["left"].get<double>(), 0.333333);
    EXPECT_EQ(list[3]["data"][2]["left"].get<double>(), 0.666666);
    EXPECT_EQ(list[4]["data"][1]["top"].get<double>(), 0.333333);
    EXPECT_EQ(list[4]["data"][2]["top"].get<double>(), 0.666666);
    // The sixth layout lies outside the repair, and 0.5 is exact in single precision, so it comes
    // back unchanged.
    EXPECT_EQ(list[5]["data"][3]["left"].get<double>(), 0.5);
}

TEST_F(LayoutTemplatesTest, AdaptLeavesOtherStoresAlone)
{
    struct Case {
        const char* name;
        std::string store;
        bool rewritten; // written back (compact, as read)
    };
    // The fourth template has three windows, enough for the repair, but isSystemTpl is false; its
    // widths must therefore stay 0.25 and not become 0.333333.
    const std::string customerFourth
        = R"({"templates":[)"
          R"({"data":[],"isSystemTpl":true,"size":{"height":400,"width":400},"tplID":1},)"
          R"({"data":[],"isSystemTpl":true,"size":{"height":400,"width":400},"tplID":2},)"
          R"({"data":[],"isSystemTpl":true,"size":{"height":400,"width":400},"tplID":3},)"
          R"({"data":[{"height":1.0,"index":0,"left":0.0,"top":0.0,"width":0.25,"zindex":0},)"
          R"({"height":1.0,"index":1,"left":0.25,"top":0.0,"width":0.25,"zindex":1},)"
          R"({"height":1.0,"index":2,"left":0.5,"top":0.0,"width":0.25,"zindex":2}],)"
          R"("isSystemTpl":false,"size":{"height":400,"width":400},"tplID":4}]})";
    const std::vector<Case> cases = {
        {"empty store", "", false},
        {"unreadable store", "{broken", false},
        {"a customer template in fourth place", customerFourth, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_store.setString(TarsicFieldName::PROGRAMTEMPLATE, c.store);
        LayoutTemplates::adaptSystemTpl(m_store);
        const std::string after = m_store.getString(TarsicFieldName::PROGRAMTEMPLATE);
        if (c.rewritten)
            EXPECT_EQ(nlohmann::json::parse(after)["templates"][3]["data"][0]["width"], 0.25);
        else
            EXPECT_EQ(after, c.store);
    }
    // The text is parsed before the store is touched, and setSystemTplInfo catches nothing, so the
    // parse error reaches the caller.
    EXPECT_THROW(LayoutTemplates::setSystemTplInfo(m_store, "not json"), nlohmann::json::exception);
}

// The store itself, whose template reads fail as they do while another program holds the file
// past the busy bound.
class UnreadableTemplates : public DataManager {
public:
    // An empty optional means a failed read, which differs from an empty string, the sign of a
    // field without a value.
    std::optional<std::string> tryGetString(TarsicFieldName field) override
    {
        if (field == TarsicFieldName::PROGRAMTEMPLATE)
            return std::nullopt;
        return DataManager::tryGetString(field);
    }
    // This form has no way to report a failure, so a failed read looks like an empty field here.
    const std::string getString(TarsicFieldName field) override
    {
        return field == TarsicFieldName::PROGRAMTEMPLATE ? std::string()
                                                         : DataManager::getString(field);
    }
};

// Start-up gives an empty store the defaults, and leaves the host's templates alone when it
// cannot read them: a failed read is not "no templates".
TEST_F(LayoutTemplatesTest, StartUpInstallsTheDefaultsOnlyIntoAStoreWithoutTemplates)
{
    ASSERT_TRUE(m_store.setString(TarsicFieldName::PROGRAMTEMPLATE, ""));
    LayoutTemplates::installDefaults(m_store);
    EXPECT_EQ(stored()["templates"].size(), 6u);

    const std::string host
        = R"({"templates":[{"data":[],"isSystemTpl":false,"size":{"height":5,"width":5},"tplID":9}]})";
    ASSERT_TRUE(m_store.setString(TarsicFieldName::PROGRAMTEMPLATE, host));
    UnreadableTemplates unreadable;
    LayoutTemplates::installDefaults(unreadable);
    EXPECT_EQ(m_store.getString(TarsicFieldName::PROGRAMTEMPLATE), host);
    // One template is too few for the repair to alter anything. The list is still written back,
    // and compares equal because the host text is already compact with its keys in sorted order.
    LayoutTemplates::installDefaults(m_store);
    EXPECT_EQ(m_store.getString(TarsicFieldName::PROGRAMTEMPLATE), host);
}

} // namespace
