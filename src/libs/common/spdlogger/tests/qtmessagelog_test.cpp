// Qt's message output once the logger is built: every message is masked and escaped before it
// reaches the log, the handler that was in place before (a host's own) or Qt's default handler
// on standard error.
#include "spdlogger/lineformatter.h"
#include "spdlogger/qtmessagelog.h"

#include "childprocess.h"
#include "forgedpeertext.h"
#include "qtoutput.h"
#include "spdlogger/spdlogger.h"
#include "stdoutcapture.h"
#include "tempdir.h"
#include "waituntil.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <QDebug>
#include <QString>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Message {
    const char* name;
    std::string text;
    std::string shown; // as every output shows it
    std::string secret;
};

const std::vector<Message>& messages()
{
    static const std::vector<Message> table = {
        {"a forged line", testsupport::forgedPeerText(), testsupport::forgedPeerTextEscaped(), ""},
        {"a separator and an override", "a\xe2\x80\xa8[2026-01-01 00:00:00.000] x\xe2\x80\xae",
            R"(a\xe2\x80\xa8[2026-01-01 00:00:00.000] x\xe2\x80\xae)", ""},
        {"a JSON text with a password", R"({"sn":"S1","password":"PW-QT-6611"})",
            R"({"password":"******","sn":"S1"})", "PW-QT-6611"},
        {"a signed link", "QNetworkReply: https://h.example.test/p?sig=SIG-QT-6612 failed",
            "QNetworkReply: https://h.example.test/p?****** failed", "SIG-QT-6612"},
        {"a secret in text", "token=TOK-QT-6613\n[2026-01-01 00:00:00.000] [error] forged",
            "******", "TOK-QT-6613"},
    };
    return table;
}

void sayAll()
{
    for (const Message& m : messages())
        qWarning().noquote() << QString::fromStdString(m.text);
}

void expectShown(const std::string& where, const std::string& text)
{
    for (const Message& m : messages()) {
        EXPECT_NE(text.find(m.shown), std::string::npos) << m.name << " in " << where << ":\n"
                                                         << text;
        if (!m.secret.empty()) {
            EXPECT_EQ(text.find(m.secret), std::string::npos) << m.name << " in " << where;
        }
    }
    for (const char* raw :
        {"\x1b", "\x07", "\xc2\x9b", "\xe2\x80\xa8", "\xe2\x80\xae", "\n[2026-01-01 00:00:00.000]"})
        EXPECT_EQ(text.find(raw), std::string::npos) << "raw bytes in " << where << ":\n" << text;
}

// Without a handler of the host's, Qt's default one still writes each message to standard error,
// masked and escaped, one line each (in a child: the handler is the process's).
TEST(QtMessageLog, QtsDefaultHandlerWritesEachMessageOnOneLine)
{
    testsupport::TempDir dir;
    const std::string err = dir.file("err");
    const std::string log = dir.file("d.log");
    testsupport::ChildProcess child;
    ASSERT_TRUE(child.startForked([&] {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        if (SpdLogger::init(log, 1, 1, LogLevel::Debug, {}, false)) {
            sayAll();
            SpdLogger::getSpdLog()->flush();
        }
    }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !child.running(); }, 20s));
    const std::string text = readAll(err);
    expectShown("standard error", text);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), long(messages().size())) << text;
    expectShown("the log file", readAll(log));
}

// A host's handler, installed before the logger, gets every message masked and escaped; the log
// and its copy on standard output show them as one record each.
TEST(QtMessageLog, AHostsHandlerAndTheLogGetEachMessageMaskedAndEscaped)
{
    testsupport::QtOutput::install();
    spdlog::drop(SpdLogger::loggerName); // a test before it in this process built one
    testsupport::TempDir dir;
    testsupport::StdoutCapture out(dir.file("out"));
    testsupport::StdoutCapture err(dir.file("err"), STDERR_FILENO);
    ASSERT_TRUE(out.start());
    ASSERT_TRUE(err.start());
    ASSERT_TRUE(SpdLogger::init(dir.file("h.log"), 1, 1, LogLevel::Debug, {}, true));
    const std::size_t from = testsupport::QtOutput::text().size();
    sayAll();
    // A debug line reaches the handler alike; the log keeps warnings and worse only.
    qDebug().noquote() << QString::fromStdString("DEBUG-LINE " + testsupport::forgedPeerText());
    SpdLogger::getSpdLog()->flush();
    const std::string errors = err.stop();
    const std::string copy = out.stop();
    const std::string qt = testsupport::QtOutput::text().substr(from);
    expectShown("the host's handler", qt);
    EXPECT_EQ(std::count(qt.begin(), qt.end(), '\n'), long(messages().size()) + 1) << qt;
    EXPECT_NE(
        qt.find("DEBUG-LINE " + testsupport::forgedPeerTextEscaped() + "\n"), std::string::npos)
        << qt;
    expectShown("the log file", readAll(dir.file("h.log")));
    EXPECT_EQ(readAll(dir.file("h.log")).find("DEBUG-LINE"), std::string::npos);
    expectShown("standard output", copy);
    EXPECT_EQ(errors, "");
}

// Messages from several threads at once: each reaches the host's handler and the log whole, one
// record a message.
TEST(QtMessageLog, MessagesFromSeveralThreadsStayWhole)
{
    testsupport::QtOutput::install();
    spdlog::drop(SpdLogger::loggerName); // a test before it in this process built one
    testsupport::TempDir dir;
    ASSERT_TRUE(SpdLogger::init(dir.file("t.log"), 1, 1, LogLevel::Debug, {}, false));
    const std::size_t from = testsupport::QtOutput::text().size();
    constexpr int kThreads = 4;
    constexpr int kMessages = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kMessages; ++i)
                qWarning().noquote() << QString::fromStdString("THREADED " + std::to_string(t) + " "
                    + std::to_string(i) + " " + testsupport::forgedPeerText());
        });
    }
    for (std::thread& t : threads)
        t.join();
    SpdLogger::getSpdLog()->flush();
    const std::string qt = testsupport::QtOutput::text().substr(from);
    const std::string log = readAll(dir.file("t.log"));
    const std::string shown = " " + testsupport::forgedPeerTextEscaped();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kMessages; ++i) {
            const std::string text
                = "THREADED " + std::to_string(t) + " " + std::to_string(i) + shown;
            EXPECT_NE(qt.find(text + "\n"), std::string::npos) << text;
            EXPECT_NE(log.find("] " + text + "\r\n"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(std::count(qt.begin(), qt.end(), '\n'), long(kThreads * kMessages));
}

} // namespace

namespace {

// A test that runs its body in a fresh process (the message handler is the process's, and this
// one's threads rule out a fork): the body runs again in a child of the test program, which
// finds the folder the test made through the environment.
class QtMessageLogChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* folder = std::getenv(kFolder)) {
            m_folder = folder;
        } else {
            m_dir = std::make_unique<testsupport::TempDir>();
            m_folder = m_dir->path();
            ::setenv(kFolder, m_folder.c_str(), 1);
        }
    }
    void TearDown() override
    {
        if (m_dir)
            ::unsetenv(kFolder);
    }
    std::string file(const std::string& name) const { return m_folder + "/" + name; }

private:
    static constexpr const char* kFolder = "QTMESSAGELOG_TEST_FOLDER";
    std::unique_ptr<testsupport::TempDir> m_dir;
    std::string m_folder;
};

// A host's handler that itself says something through Qt, a message with a NUL, one with bytes
// that are no UTF-8, one of 200 KB and messages from threads that began before the logger was
// built: each reaches the host's handler once, escaped from the logger on, and the log.
TEST_F(QtMessageLogChild, AwkwardMessagesAndAHandlerThatRecursesKeepEveryOutputWhole)
{
    const std::string err = file("err");
    const std::string seen = file("seen");
    const std::string log = file("a.log");
    EXPECT_EXIT(
        {
            const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            static std::atomic<int> depth {0};
            static std::string* kept = new std::string;
            static std::mutex* keptMutex = new std::mutex;
            qInstallMessageHandler(
                [](QtMsgType, const QMessageLogContext&, const QString& message) {
                    const QByteArray utf8 = message.toUtf8();
                    {
                        std::lock_guard<std::mutex> lock(*keptMutex);
                        kept->append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
                        *kept += '\n';
                    }
                    if (message.startsWith("RECURSE") && depth++ == 0)
                        qWarning("inner message of the host");
                });
            std::atomic<bool> stop {false};
            std::atomic<int> said {0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 3; ++t) {
                threads.emplace_back([&] {
                    while (!stop.load()) {
                        qWarning("EARLY \x1b[31m");
                        ++said;
                    }
                });
            }
            while (said.load() < 100)
                std::this_thread::yield();
            spdlog::drop(SpdLogger::loggerName);
            if (!SpdLogger::init(log, 1, 1, LogLevel::Debug, {}, false))
                std::_Exit(1);
            const int before = said.load();
            while (said.load() < before + 100)
                std::this_thread::yield();
            stop = true;
            for (std::thread& t : threads)
                t.join();
            qWarning().noquote() << QString::fromUtf8("NUL a\0b", 7);
            qWarning().noquote() << QString::fromUtf8("BAD \xff\xc0\x80 end");
            qWarning().noquote() << "LARGE " + QString(200 * 1024, QChar('z'));
            qWarning("RECURSE outer");
            SpdLogger::getSpdLog()->flush();
            std::lock_guard<std::mutex> lock(*keptMutex);
            std::ofstream(seen, std::ios::binary) << *kept << "EARLY count " << said.load() << "\n";
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    const std::string text = readAll(seen);
    const std::size_t countAt = text.rfind("EARLY count ");
    ASSERT_NE(countAt, std::string::npos) << text.substr(0, 300) << readAll(err).substr(0, 600);
    const long early = std::stol(text.substr(countAt + 12));
    const auto lines = [&](const std::string& line) {
        long n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos;
             at = text.find(line, at + 1))
            ++n;
        return n;
    };
    // Before the logger the host's handler sees the raw text, after it the escaped one.
    EXPECT_EQ(lines("EARLY \x1b[31m\n") + lines("EARLY \\x1b[31m\n"), early);
    EXPECT_GE(lines("EARLY \\x1b[31m\n"), 100);
    EXPECT_EQ(lines("NUL a\\x00b\n"), 1);
    EXPECT_EQ(lines("BAD \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd end\n"), 1);
    EXPECT_EQ(lines("LARGE " + std::string(200 * 1024, 'z') + "\n"), 1);
    EXPECT_EQ(lines("RECURSE outer\n"), 1);
    const std::string logged = readAll(log);
    EXPECT_NE(logged.find(" [Qt:default] NUL a\\x00b"), std::string::npos);
    EXPECT_EQ(logged.find('\0'), std::string::npos);
    // The record is cut at the line writer's cap, with the size of the whole text.
    const std::string large = "[Qt:default] LARGE ";
    EXPECT_NE(logged.find(" " + large + std::string(LineFormatter::messageCap - large.size(), 'z')
                  + " ... (" + std::to_string(large.size() + 200 * 1024) + " bytes)\r\n"),
        std::string::npos);
    // Qt itself writes a message said inside a handler on standard error as it is: the host's.
    EXPECT_EQ(readAll(err), "inner message of the host\n");
}

// qFatal still ends the process, after its record reached the log.
TEST_F(QtMessageLogChild, AFatalMessageIsLoggedAndAborts)
{
    const std::string log = file("f.log");
    EXPECT_EXIT(
        {
            spdlog::drop(SpdLogger::loggerName);
            if (SpdLogger::init(log, 1, 1, LogLevel::Debug, {}, false))
                qFatal("FATAL %s", "\x1b[2J end");
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGABRT), "FATAL \\\\x1b\\[2J end");
    EXPECT_NE(readAll(log).find("critical [Qt:default] FATAL \\x1b[2J end"), std::string::npos)
        << readAll(log);
}

} // namespace
