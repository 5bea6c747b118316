#include "apiwindow/demochildgui.h"
#include "gui/changepassword.h"
#include "gui/demogui.h"
#include "gui/demomessages.h"
#include "gui/logindialog.h"

#include "qtapp.h"
#include "simulatedterminals.h"
#include "tempdir.h"

#include "netns.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <mutex>
#include <set>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Message {
    DemoMessages::Kind kind;
    QString title;
    QString text;
};

// Screenshots land in TARSIC_SCREENSHOT_DIR, else in "screenshots" below the working folder
// (build/demo/screenshots under ctest).
void screenshot(QWidget* widget, const char* name)
{
    const QString dir = qEnvironmentVariable(
        "TARSIC_SCREENSHOT_DIR", QDir::current().absoluteFilePath("screenshots"));
    QDir().mkpath(dir);
    const QString path = dir + "/" + QString::fromLatin1(name) + ".png";
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

QString cell(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// The demo against simulated terminals in namespaces of the test's own: the search lists them,
// a log-in through the dialog marks the row, the API window calls a pass-through, ping and a
// keyed operation and shows their replies.
TEST(DemoGui, FindsLogsInAndCallsOperationsOnSimulatedTerminals)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    SimulatedTerminals terminals(peer, "dg", "10.231.9", 3);
    ASSERT_TRUE(terminals.ok()) << terminals.error();
    testsupport::TempDir dir;
    ::setenv("TARSIC_ADAPTERS", terminals.adapter().c_str(), 1);
    ::setenv("TARSIC_DEMO_ROOT", (dir.path() + "/sdk").c_str(), 1);
    ::setenv("TARSIC_DEMO_SETTINGS", (dir.path() + "/none.json").c_str(), 1);
    qtApp();
    std::vector<Message> messages;
    DemoMessages::setSink([&](DemoMessages::Kind kind, const QString& title, const QString& text) {
        messages.push_back({kind, title, text});
    });

    DemoGUI window(nullptr);
    window.show();
    QTableWidget* table = window.table();
    ASSERT_TRUE(processUntil([&] { return window.terminals().size() >= 3; }, 10s));
    EXPECT_TRUE(messages.empty());
    std::set<QString> names;
    for (int row = 0; row < 3; ++row) {
        names.insert(cell(table, row, 0));
        EXPECT_EQ(cell(table, row, 1), QString::fromUtf8(u8"未登录"));
    }
    EXPECT_EQ(names.size(), 3u);
    EXPECT_TRUE(names.count(QString::fromStdString(SimulatedTerminals::aliasName(0))));
    int first = 0;
    while (window.terminals()[first].sn != SimulatedTerminals::serialNumber(0))
        ++first;
    EXPECT_EQ(cell(table, first, 2), QString::fromStdString(terminals.address(0)));
    EXPECT_EQ(cell(table, first, 3), "1920*1080");
    screenshot(&window, "demo-main-window");

    // Log-in through the dialog: the dialog is modal; a timer fills and confirms it.
    window.chooseRow(first);
    bool dialogSeen = false;
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogSeen = true;
        EXPECT_EQ(dialog->userNameEdit()->text(), "admin");
        dialog->passwordEdit()->setText("secret");
        screenshot(dialog, "demo-login-dialog");
        dialog->loginButton()->click();
    });
    QTimer::singleShot(5000, [] {
        if (QWidget* stuck = QApplication::activeModalWidget())
            stuck->close();
    });
    window.slotsConnect();
    EXPECT_TRUE(dialogSeen);
    ASSERT_TRUE(processUntil(
        [&] { return cell(table, first, 1) == QString::fromUtf8(u8"登录成功!!!"); }, 10s))
        << (messages.empty() ? std::string() : messages.back().text.toStdString());
    screenshot(&window, "demo-logged-in");

    // The API window for that terminal.
    window.slotsGetIndex(first, 0);
    DemoChildGUI* api = window.apiWindow();
    EXPECT_TRUE(api->isVisible());
    const std::string sn = SimulatedTerminals::serialNumber(0);
    EXPECT_EQ(api->snField()->text().toStdString(), sn);
    const std::string request = nlohmann::json {{"sn", sn}}.dump();

    auto call = [&](const char* module, const char* name, const std::string& text) {
        api->moduleList()->setCurrentText(QString::fromUtf8(module));
        api->apiList()->setCurrentText(QString::fromUtf8(name));
        if (!text.empty())
            api->requestArea()->setPlainText(QString::fromStdString(text));
        api->replyArea()->clear();
        api->requestButton()->click();
        processUntil([&] { return !api->replyArea()->toPlainText().isEmpty(); }, 10s);
        return api->replyArea()->toPlainText();
    };

    // A pass-through operation: the terminal's reply, as it sent it.
    const QString volume = call(u8"音量调节（VolumeController）", "getVolume()", request);
    EXPECT_TRUE(volume.startsWith("0\n")) << volume.toStdString();
    // The terminal's answer is the volume record.
    EXPECT_TRUE(volume.contains(R"("ratio":60.0)")) << volume.toStdString();
    screenshot(api, "demo-api-pass-through");

    // ping answers before the button's slot returns.
    EXPECT_EQ(call(u8"播放日志（PlayLogger）", "ping()", ""), "0\npong");

    // A keyed operation: the terminal's answer to the keyed command.
    const QString keyed
        = call(u8"显示屏亮度&环境亮度（LightController）", "setManualBrightnessFor0x99()",
            nlohmann::json {{"sn", sn}, {"data", {{"ratio", 0.5}}}}.dump());
    EXPECT_TRUE(keyed.startsWith("0\n")) << keyed.toStdString();
    screenshot(api, "demo-api-keyed");

    // A row that sends nothing leaves the reply area empty.
    api->moduleList()->setCurrentText(QString::fromUtf8(u8"诊断模块(Diagnosis)"));
    api->requestButton()->click();
    EXPECT_TRUE(api->replyArea()->toPlainText().isEmpty());

    // Log-out: always of the system channel, which this log-in did not open; the SDK's answer
    // is shown either way.
    messages.clear();
    window.slotsQuit();
    ASSERT_TRUE(processUntil([&] { return !messages.empty(); }, 10s));
    EXPECT_EQ(messages[0].title, QString::fromUtf8(u8"提示"));
    EXPECT_FALSE(messages[0].text.isEmpty());
    DemoMessages::setSink(nullptr);
}

// The dialogs' failures give their messages and send nothing; rows without a terminal send
// nothing; a login failure names its code twice.
TEST(DemoGui, DialogMessagesAndRowsWithoutTerminal)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::TempDir dir;
    ::setenv("TARSIC_ADAPTERS", "lo", 1);
    ::setenv("TARSIC_DEMO_ROOT", (dir.path() + "/sdk").c_str(), 1);
    qtApp();
    std::vector<Message> messages;
    DemoMessages::setSink([&](DemoMessages::Kind kind, const QString& title, const QString& text) {
        messages.push_back({kind, title, text});
    });
    DemoGUI window(nullptr);
    processUntil([] { return false; }, 200ms);
    messages.clear();

    window.ipEdit()->clear();
    window.on_slotsIp_button_start_clicked();
    window.ipStartEdit()->setText(R"({"ip":"10.1.1.20"})");
    window.ipEndEdit()->setText(R"({"ip":"10.1.1.3"})");
    window.on_slotsRange_Ip_button_start_clicked();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8(u8"没有输入ip,请输入ip:"));
    EXPECT_EQ(messages[1].text, QString::fromUtf8(u8"起始IP大于终止IP,请重新输入:"));
    EXPECT_EQ(window.ipEndEdit()->text(), R"({"ip":"10.1.1.3"})");

    // No terminal under the menu row: nothing is sent, nothing is shown.
    window.chooseRow(-1);
    window.slotsQuit();
    window.loginSelectedTerminal("admin", "x", 0);
    window.changeSelectedPassword("a", "b");
    window.slotsGetIndex(42, 0);
    EXPECT_TRUE(window.apiWindow()->isVisible());
    EXPECT_TRUE(window.apiWindow()->snField()->text().isEmpty());
    processUntil([] { return false; }, 100ms);
    EXPECT_EQ(messages.size(), 2u);

    // A search reply that is no JSON lists an empty row; a failed login shows both codes.
    emit window.signalSerch(0, "not json");
    emit window.signalLogin(65304, "timeout text");
    emit window.signalLogin(0, R"({"logined":false})");
    processUntil([&] { return messages.size() >= 4; }, 2s);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(cell(window.table(), 0, 3), "0*0");
    EXPECT_EQ(cell(window.table(), 0, 1), QString::fromUtf8(u8"未登录"));
    EXPECT_EQ(messages[2].text, QString::fromUtf8(u8"登录失败 65304 65304timeout text"));
    EXPECT_EQ(messages[3].text, QString::fromUtf8(u8"请求成功，但登录失败"));

    // From the 101st reply on, rows fall outside the table; their terminals are still kept.
    for (int i = 1; i <= 100; ++i)
        emit window.signalSerch(
            0, QString::fromStdString(R"({"sn":"R)" + std::to_string(i) + R"("})"));
    processUntil([&] { return window.terminals().size() >= 101; }, 2s);
    ASSERT_EQ(window.terminals().size(), 101u);
    EXPECT_EQ(window.table()->rowCount(), 100);
    EXPECT_EQ(window.terminals()[100].sn, "R100");
    window.slotsGetIndex(100, 0);
    EXPECT_EQ(window.apiWindow()->snField()->text(), "R100");

    // The change-password window shows its notice first, then hands both passwords on.
    std::vector<std::string> handed;
    window.changePasswordWindow()->setPasswordChangeHandler(
        [&](std::string oldPassword, std::string newPassword) {
            EXPECT_EQ(messages.size(), 5u); // the notice came first
            handed = {oldPassword, newPassword};
        });
    window.changePasswordWindow()->oldPasswordEdit()->setText(QString::fromUtf8(u8"旧"));
    window.changePasswordWindow()->newPasswordEdit()->setText("new");
    window.changePasswordWindow()->sureButton()->click();
    EXPECT_EQ(handed, (std::vector<std::string> {u8"旧", "new"}));
    EXPECT_EQ(messages.back().text, QString::fromUtf8(u8"修改密码 测试"));
    DemoMessages::setSink(nullptr);
}
