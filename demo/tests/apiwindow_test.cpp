/*
 * Checks the API window from its data up to its widgets. The first two tests read the catalogue
 * and the sample texts directly, without a widget. The fixture's tests drive a DemoChildGUI of
 * their own: a module choice refills the API list, the API choice fills the request area, and the
 * button hands name and text to the request handler. Replies come back through
 * soltGetResponseData, called directly or by a ResultForwarder.
 */
#include "apiwindow/apicatalogue.h"
#include "apiwindow/demochildgui.h"
#include "apiwindow/samplerequests.h"
#include "dispatch/resultforwarder.h"

#include "qtapp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace {

QStringList items(const QComboBox* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->itemText(i);
    return names;
}

} // namespace

TEST(ApiCatalogue, ModulesListsAndTheAllOrder)
{
    const auto& modules = apiModules();
    ASSERT_EQ(modules.size(), 47u);
    EXPECT_EQ(modules[0].label, u8"ALL(所有接口)");
    std::size_t total = 0;
    std::set<std::string> distinct;
    // Entry 0 is the combined list, so counting starts at 1; with it included the total would be
    // 542 instead of 271.
    for (std::size_t i = 1; i < modules.size(); ++i) {
        std::set<std::string> own(modules[i].apiNames.begin(), modules[i].apiNames.end());
        EXPECT_EQ(own.size(), modules[i].apiNames.size()) << modules[i].label << " repeats a name";
        total += modules[i].apiNames.size();
        distinct.insert(own.begin(), own.end());
    }
    // 271 listings hold 260 distinct names: modules may share a name, though none repeats one
    // within itself. The combined list keeps such repeats, hence 271 there too.
    EXPECT_EQ(total, 271u);
    EXPECT_EQ(modules[0].apiNames.size(), 271u);
    EXPECT_EQ(distinct.size(), 260u);
    // The upgrade module's names stand between the screen module's last and the editor's first.
    const auto& all = modules[0].apiNames;
    const auto at = std::find(all.begin(), all.end(), "updateApp()");
    // Must be fatal, as the offsets below need a found position. Three upgrade names stand at +0
    // to +2, so +3 is the editor's first.
    ASSERT_NE(at, all.end());
    EXPECT_EQ(*(at - 1), "setTimeAndZone()");
    EXPECT_EQ(*(at + 3), "createProgram()");
}

// Sample texts: 243 names have one; JSON samples are one-line objects (serial-number samples
// begin with "sn"), four are plain text, ten are empty.
TEST(SampleRequests, CatalogueShapes)
{
    std::set<std::string> names;
    for (const ApiModule& module : apiModules())
        names.insert(module.apiNames.begin(), module.apiNames.end());
    int withSample = 0, json = 0, plain = 0, empty = 0;
    std::set<std::string> texts;
    for (const std::string& name : names) {
        const auto sample = sampleRequestFor(name);
        if (!sample)
            continue;
        ++withSample;
        texts.insert(*sample);
        EXPECT_EQ(sample->find('\n'), std::string::npos) << name;
        // Counted before parsing: an empty text is no valid JSON and would otherwise be counted as
        // plain.
        if (sample->empty()) {
            ++empty;
            continue;
        }
        // "batchLogin()" shows a bare number: valid JSON, but no request object.
        const nlohmann::json value = nlohmann::json::parse(*sample, nullptr, false);
        // With exceptions off, a failed parse gives a discarded value, which is no object either;
        // plain words and the bare number both end up here.
        if (!value.is_object()) {
            ++plain;
            continue;
        }
        ++json;
    }
    EXPECT_EQ(withSample, 243);
    EXPECT_EQ(json, 229);
    EXPECT_EQ(plain, 4);
    EXPECT_EQ(empty, 10);
    struct Case {
        const char* name;
        const char* text; // nullptr: no sample
    };
    const Case cases[] = {
        {"getScreenBrightness()", R"({"sn":"BZSA07194A0049999716"})"},
        {"getconfiguration()", "getconfiguration data"},
        {"logOut()", ""},
        {"getVolumeFor0x99()", nullptr},
        {u8"待开发", nullptr},
        {"getscreenBrightness()", nullptr},
        {"deleteTpl()", R"({"tplID":[6]})"},
        {"addTpl()",
            R"({"data":[{"data":[{"width":0.4,"height":0.4,"left":0.4,"top":0.4,"zindex":1}]}]})"},
    };
    for (const Case& c : cases) {
        const auto sample = sampleRequestFor(c.name);
        EXPECT_EQ(sample.has_value(), c.text != nullptr) << c.name;
        // An empty sample, as for "logOut()", differs from no sample. The guard keeps a mismatch
        // reported above from dereferencing an empty optional or comparing with a null pointer.
        if (sample && c.text) {
            EXPECT_EQ(*sample, c.text) << c.name;
        }
    }
    EXPECT_EQ(
        sampleRequestFor("downloadTerminalPlayLog()"), sampleRequestFor("downloadTerminalLog()"));
    EXPECT_NE(
        sampleRequestFor(u8"setPageParam()(网页)"), sampleRequestFor(u8"setPageParam()(RSS)"));
}

class ApiWindow : public ::testing::Test {
protected:
    // Members are constructed in declaration order, and a QWidget needs an existing QApplication,
    // so this line must stay above the window.
    QApplication& app = qtApp(); // before the window
    void choose(const char* module)
    {
        window.moduleList()->setCurrentText(QString::fromUtf8(module));
    }
    DemoChildGUI window;
};

TEST_F(ApiWindow, StartsWithAllAndFollowsTheChoices)
{
    EXPECT_EQ(window.moduleList()->count(), 47);
    EXPECT_EQ(window.moduleList()->currentText(), QString::fromUtf8(u8"ALL(所有接口)"));
    EXPECT_EQ(window.apiList()->count(), 271);
    // This name has no sample, which is why the request area starts empty.
    EXPECT_EQ(window.apiList()->currentText(), QString::fromUtf8(u8"待开发"));
    EXPECT_TRUE(window.requestArea()->toPlainText().isEmpty());
    EXPECT_TRUE(window.replyArea()->toPlainText().isEmpty());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);

    choose(u8"音量调节（VolumeController）");
    EXPECT_EQ(items(window.apiList()),
        QStringList({"getVolume()", "setVolume()", "setTimingVolume()", "getTimingVolume()",
            "getVolumeFor0x99()", "setVolumeFor0x99()", "setTimingVolumeFor0x99()",
            "getTimingVolumeFor0x99()"}));
    EXPECT_EQ(window.requestArea()->toPlainText(), R"({"sn":"BZWA17422J1X20000093"})");

    // A name without a sample keeps the request; the reply area empties on every choice.
    window.apiList()->setCurrentText("setVolume()");
    const QString setVolume = window.requestArea()->toPlainText();
    // Puts a reply in place first, so that the emptying checked below can be seen.
    window.soltGetResponseData(0, "old reply");
    window.apiList()->setCurrentText("getVolumeFor0x99()");
    EXPECT_EQ(window.requestArea()->toPlainText(), setVolume);
    EXPECT_TRUE(window.replyArea()->toPlainText().isEmpty());

    choose(u8"ALL(所有接口)");
    EXPECT_EQ(window.apiList()->count(), 271);
}

TEST_F(ApiWindow, TheButtonSendsNameAndTextAsShownAndRepliesReplaceEachOther)
{
    std::vector<std::pair<std::string, std::string>> sent;
    window.setRequestHandler([&](const std::string& name, const std::string& request) {
        sent.emplace_back(name, request);
    });
    choose(u8"播放日志（PlayLogger）");
    window.apiList()->setCurrentText("ping()");
    // Outer blanks, text that is no JSON and an edited serial-number field: none of them may
    // change what is sent.
    window.requestArea()->setPlainText(QString::fromUtf8(u8"  not json 中 "));
    window.snField()->setText("EDITED");
    window.requestButton()->click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "ping()");
    EXPECT_EQ(sent[0].second, u8"  not json 中 ");

    window.soltGetResponseData(0, "first");
    window.soltGetResponseData(65349, "not connected");
    EXPECT_EQ(window.replyArea()->toPlainText(), "65349\nnot connected");
}

// Ill-formed UTF-8 through the forwarder shows replacement characters; a reply of megabytes is
// shown up to its limit with a note of what is left out.
TEST_F(ApiWindow, BadAndHugeRepliesAreShown)
{
    ResultForwarder forwarder(
        [this](int code, const QString& text) { window.soltGetResponseData(code, text); });
    // 0xff and 0xfe are never valid in UTF-8, and 0xc3 lacks its continuation byte before the
    // blank: three replacement characters.
    forwarder.callback()(0, "ok \xff\xfe\xc3 end");
    EXPECT_EQ(
        window.replyArea()->toPlainText(), QString::fromUtf8(u8"0\nok \uFFFD\uFFFD\uFFFD end"));

    const std::string huge(8 * 1024 * 1024, 'x');
    forwarder.callback()(0, huge.c_str());
    const QString shown = window.replyArea()->toPlainText();
    // 256 KiB of the text is shown; the bound of 300 KiB leaves room for the code line and the
    // note. The note names the rest, 8388608 - 262144 = 8126464.
    EXPECT_LT(shown.size(), 300 * 1024);
    EXPECT_TRUE(shown.contains(QString::number(8 * 1024 * 1024 - 256 * 1024)));

    // Once detached, what the SDK still reports goes nowhere.
    forwarder.detach();
    forwarder.callback()(1, "late");
    EXPECT_TRUE(shown == window.replyArea()->toPlainText());
    forwarder.callback()(0, nullptr);
}
