// Every output the SDK writes to, against texts a host hands it: the log file, its copy on
// standard output, standard error and Qt's message output (read through a handler the test
// installs before the SDK starts, as a host installs its own). Each text carries a forged log
// line, a terminal escape sequence, a C1 control, the line and paragraph separators, a direction
// override and secrets in spellings the mask knows. No output holds a forged line, a raw control
// or a secret. The texts a peer sends are the LogOneLine tests', which check the same outputs.
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "callbackrecorder.h"
#include "forgedpeertext.h"
#include "hostcallbacks.h"
#include "sdklogcopies.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDebug>
#include <QString>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::CallbackRecorder;

namespace {

// The forged text with the characters that end or turn a line in a viewer.
const std::string& forgedText()
{
    static const std::string text = testsupport::forgedPeerText()
        + "\xe2\x80\xa8[2026-01-01 00:00:00.000] [error] separated\xe2\x80\xa9\xe2\x80\xae"
          "desrever\xe2\x81\xa6";
    return text;
}

// What no output may hold raw: the forged text's control bytes, C1 control and viewer
// characters, a line that starts as a forged record.
const std::vector<std::string>& rawPieces()
{
    static const std::vector<std::string> pieces = {"\x1b", "\x07", "\xc2\x9b", "\xe2\x80\xa8",
        "\xe2\x80\xa9", "\xe2\x80\xae", "\xe2\x81\xa6", "\n[2026-01-01 00:00:00.000] [error]"};
    return pieces;
}

struct HostText {
    const char* name;
    // Hands the text to the SDK and returns once it has answered.
    std::function<void()> call;
    std::vector<std::string> secrets;
};

void expectClean(const testsupport::WrittenLog& w, const HostText& c)
{
    for (const auto& [where, text] : {std::pair {"log file", &w.log}, {"standard output", &w.out},
             {"standard error", &w.err}, {"Qt's message output", &w.qt}}) {
        for (const std::string& raw : rawPieces())
            EXPECT_EQ(text->find(raw), std::string::npos)
                << c.name << ": raw bytes in " << where << ":\n"
                << *text;
        for (const std::string& secret : c.secrets)
            EXPECT_EQ(text->find(secret), std::string::npos)
                << c.name << ": " << secret << " in " << where << ":\n"
                << *text;
    }
}

void answered(const std::function<void(ExportCallback)>& call)
{
    CallbackRecorder host;
    testsupport::hostTarget() = &host;
    call(&testsupport::recordingCallback);
    EXPECT_TRUE(host.waitFor(1, 20s));
    testsupport::hostTarget() = nullptr;
}

const std::vector<HostText>& hostTexts()
{
    static const std::vector<HostText> texts = {
        {"a flight-mode request (once printed whole to standard error)",
            [] {
                const std::string request = json {{"sn", forgedText()},
                    {"password", "PW-FLIGHT-8841"}, {"token", "TOK-FLIGHT-8842"},
                    {"url", "https://cloud.example.test/f?sig=SIG-FLIGHT-8843"}}
                                                .dump();
                answered([&](ExportCallback cb) { zlGetFlightModeAsync(request.c_str(), cb); });
            },
            {"PW-FLIGHT-8841", "TOK-FLIGHT-8842", "SIG-FLIGHT-8843"}},
        {"a search range that is none (its ends once printed raw)",
            [] {
                const std::string request = json {
                    {"ipStart", forgedText() + " password=PW-IP-8851"},
                    {"ipEnd",
                        "https://h.example.test/p?sig=SIG-IP-8852 "
                            + forgedText()}}.dump();
                SerchRangeIp(request.c_str(), &testsupport::recordingCallback);
            },
            {"PW-IP-8851", "SIG-IP-8852"}},
        {"a log-in with a forged serial number",
            [] {
                const std::string request = json {{"sn", forgedText()}, {"loginType", 0},
                    {"username", "admin"},
                    {"password",
                        "PW-LOGIN-8861"}}.dump();
                answered([&](ExportCallback cb) { zlLoginAsync(request.c_str(), cb); });
            },
            {"PW-LOGIN-8861"}},
        {"a password change",
            [] {
                const std::string request = json {{"sn", forgedText()},
                    {"reSetInfo",
                        {{"username", forgedText()}, {"password", "PW-OLD-8871"},
                            {"newPassword", "PW-NEW-8872"}}}}
                                                .dump();
                answered([&](ExportCallback cb) { zlChangePassWordAsync(request.c_str(), cb); });
            },
            {"PW-OLD-8871", "PW-NEW-8872"}},
        {"Qt's own warning quoting a host's text (a file name, an object's name)",
            [] {
                qWarning().noquote()
                    << QString::fromStdString(forgedText() + " {\"password\":\"PW-QT-8881\"}");
                qDebug().noquote() << QString::fromStdString("token=TOK-QT-8882 " + forgedText());
                qCritical().noquote() << QString::fromStdString(
                    "https://cloud.example.test/q?sig=SIG-QT-8883#frag " + forgedText());
            },
            {"PW-QT-8881", "TOK-QT-8882", "SIG-QT-8883"}},
    };
    return texts;
}

TEST(SdkOutputs, NoHostTextForgesALineOrShowsASecretInAnyOutput)
{
    ASSERT_FALSE(testsupport::sdkLogCopies().root().empty());
    for (const HostText& c : hostTexts()) {
        SCOPED_TRACE(c.name);
        const testsupport::WrittenLog w = testsupport::sdkLogCopies().written("host", c.call);
        expectClean(w, c);
    }
}

// Qt's messages still reach the host's handler (masked and escaped, one line each) and the log,
// where the line writer keeps them on one line.
TEST(SdkOutputs, QtMessagesReachTheHostsHandlerAndTheLog)
{
    ASSERT_FALSE(testsupport::sdkLogCopies().root().empty());
    const testsupport::WrittenLog w = testsupport::sdkLogCopies().written("qt", [] {
        qWarning().noquote() << QString::fromStdString("QFile: " + testsupport::forgedPeerText());
    });
    const std::string shown = "QFile: " + testsupport::forgedPeerTextEscaped();
    // The SDK's own constant debug lines (a start-up thread's) may land in the same window.
    std::vector<std::string> lines;
    std::istringstream qt(w.qt);
    for (std::string line; std::getline(qt, line);)
        lines.push_back(line);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), shown), 1) << w.qt;
    EXPECT_EQ(w.qt.find('\x1b'), std::string::npos) << w.qt;
    EXPECT_TRUE(!w.qt.empty() && w.qt.back() == '\n') << w.qt;
    EXPECT_NE(w.log.find("warning [Qt:default] " + shown + "\r\n"), std::string::npos) << w.log;
    EXPECT_NE(w.out.find("warning [Qt:default] " + shown + "\r\n"), std::string::npos) << w.out;
    EXPECT_EQ(w.err, "");
}

} // namespace
