// The two package-file statics that call the update module directly,
// TarsicCoreAsync::zlEeadFileContentFromZipFileAsync and zlQueryUpdateFileByTypeAsync: with the
// SDK started under a temporary root, each writes its own debug and Qt lines and none of the
// dispatcher's, and answers what the module answers; the rules every export keeps (an empty
// callback, a call before initialisation, a request nested too deep) hold for them too. Each
// test runs in a process and network namespace of its own: the started SDK also looks up its
// (placeholder) cloud hosts, and the SDK starts once per process.

#include "callbackrecorder.h"
#include "netns.h"
#include "tempdir.h"

#include "errortext/errortext.h"
#include "filehelper/filehelper.h"
#include "jsondepth/jsondepth.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccoreasync/tarsiccoreasync.h"
#include "updatehelper/updatehelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spdlog/sinks/base_sink.h>

#include <QString>
#include <QtGlobal>

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::CallbackRecorder;

std::size_t threadId()
{
    return static_cast<std::size_t>(::syscall(SYS_gettid));
}

// The log lines and the Qt debug messages of the test's own thread, in the order written
// ("log: " or "qt: " before each); the SDK's other threads log at the same time.
class CallLines {
public:
    // Never destroyed: the SDK still logs while the process's statics go.
    static CallLines& instance()
    {
        static CallLines* const lines = new CallLines;
        return *lines;
    }

    void add(std::size_t thread, std::string line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (thread == m_thread)
            m_lines.push_back(std::move(line));
    }
    // Starts over, keeping the lines of the calling thread.
    void start()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_thread = threadId();
        m_lines.clear();
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::size_t m_thread = 0;
    std::vector<std::string> m_lines;
};

class LineSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        CallLines::instance().add(
            msg.thread_id, "log: " + std::string(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override { }
};

void onQtMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    CallLines::instance().add(threadId(), "qt: " + text.toStdString());
}

bool holds(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

std::string shown(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line.substr(0, 300);
    return text;
}

using Static = void (*)(const char*, ResultCallback);
using Operation = void (UpdateHelper::*)(const std::string&, ResultCallback);

// What a call answered and wrote, on the calling thread.
struct Heard {
    std::vector<testsupport::RecordedAnswer> answers;
    std::vector<std::string> lines;
};

Heard callStatic(Static function, const char* request, bool withCallback = true)
{
    CallbackRecorder host;
    CallLines::instance().start();
    function(request, withCallback ? host.callback() : ResultCallback());
    // Local operations answer before the call returns.
    return {host.all(), CallLines::instance().lines()};
}

class DirectCallStatics : public ::testing::Test {
protected:
    // Call through ASSERT_NO_FATAL_FAILURE: the SDK with its log at the debug level, the lines
    // captured, and a package beside it.
    void start()
    {
        // The log is opened with the line sink before the SDK starts, which keeps a log that is
        // already open: a sink added later would change the list its threads are writing to.
        static testsupport::TempDir logDir;
        if (!SpdLogger::getSpdLog()) {
            ASSERT_TRUE(SpdLogger::init(
                logDir.file("tarsiccore.log"), 10, 2, LogLevel::Debug, nullptr, false));
            SpdLogger::getSpdLog()->sinks().push_back(std::make_shared<LineSink>());
        }
        ASSERT_EQ(TarsicCoreAsync::zlInit((m_dir.path() + "/sdk").c_str(), "credentials"), 0);
        SpdLogger::setLogLevel(LogLevel::Debug);
        qInstallMessageHandler(&onQtMessage);
        const std::string content = m_dir.file("package");
        ASSERT_TRUE(FileHelper::mkPath(content));
        std::ofstream(content + "/package_description.json") << R"({"version":"2.3.4"})";
        m_package = m_dir.file("update.tupak");
        ASSERT_TRUE(FileHelper::compressFile(content, m_package));
    }

    void TearDown() override { qInstallMessageHandler(nullptr); }

    testsupport::TempDir m_dir;
    std::string m_package;
};

TEST_F(DirectCallStatics, WriteTheirOwnLinesNoFrameLinesAndAnswerAsTheModule)
{
    TARSIC_RUN_IN_NETNS();
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        const char* name;
        Static direct;
        Operation operation;
        std::string request;
        std::vector<std::string> ownLines; // regular expressions, in the order written
        const char* started; // the operation's first line
        Static framed; // the same operation through the dispatcher, where a static has it
    };
    const Case cases[] = {
        {"zlEeadFileContentFromZipFileAsync", &TarsicCoreAsync::zlEeadFileContentFromZipFileAsync,
            &UpdateHelper::readFileContentFromZipFile,
            nlohmann::json {
                {"zipFilePaths", {m_package}}, {"dFileNames", {"package_description.json"}}}
                .dump(),
            {R"(log: \[[^\]:]+:zlEeadFileContentFromZipFileAsync:[0-9]+\] readFileContentFromZipFile)",
                "qt: readFileContentFromZipFile"},
            "UpdateHelper::readFileContentFromZipFile start",
            &TarsicCoreAsync::zlReadFileContentFromZipFileAsync},
        {"zlQueryUpdateFileByTypeAsync", &TarsicCoreAsync::zlQueryUpdateFileByTypeAsync,
            &UpdateHelper::queryFileByType,
            nlohmann::json {{"paths", {m_dir.path()}}, {"types", {"*.tupak"}}}.dump(),
            {"qt: UpdateHelper::queryFileByType",
                R"(log: \[[^\]:]+:zlQueryUpdateFileByTypeAsync:[0-9]+\] queryFileByType)"},
            "UpdateHelper::queryFileByType start", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Heard heard = callStatic(c.direct, c.request.c_str());
        ASSERT_EQ(heard.answers.size(), 1u);
        EXPECT_EQ(heard.answers[0].code, 0) << heard.answers[0].text;
        EXPECT_EQ(heard.answers[0].thread, std::this_thread::get_id());
        EXPECT_NE(heard.answers[0].text.find(m_package), std::string::npos)
            << heard.answers[0].text;
        // Its own two lines first, then the operation's; nothing of the dispatcher.
        ASSERT_GE(heard.lines.size(), c.ownLines.size()) << shown(heard.lines);
        for (std::size_t i = 0; i < c.ownLines.size(); ++i)
            EXPECT_TRUE(std::regex_match(heard.lines[i], std::regex(c.ownLines[i])))
                << "line " << i << ":" << shown(heard.lines);
        EXPECT_FALSE(holds(heard.lines, "exportFuncAPIAsync")) << shown(heard.lines);
        EXPECT_TRUE(holds(heard.lines, c.started)) << shown(heard.lines);

        // The module itself answers the same.
        CallbackRecorder module;
        ((*TarsicCore::getUpdateHelper()).*c.operation)(c.request, module.callback());
        ASSERT_EQ(module.count(), 1u);
        EXPECT_EQ(module.at(0).code, heard.answers[0].code);
        EXPECT_EQ(module.at(0).text, heard.answers[0].text);

        if (!c.framed)
            continue;
        // Through the dispatcher: the same answer, the frame's lines and not the direct call's.
        const Heard framed = callStatic(c.framed, c.request.c_str());
        ASSERT_EQ(framed.answers.size(), 1u);
        EXPECT_EQ(framed.answers[0].code, heard.answers[0].code);
        EXPECT_EQ(framed.answers[0].text, heard.answers[0].text);
        EXPECT_TRUE(holds(
            framed.lines, "exportFuncAPIAsync  begin funcName:zlReadFileContentFromZipFileAsync"))
            << shown(framed.lines);
        EXPECT_TRUE(holds(
            framed.lines, "exportFuncAPIAsync  end funcName:zlReadFileContentFromZipFileAsync"))
            << shown(framed.lines);
        EXPECT_FALSE(holds(framed.lines, "] readFileContentFromZipFile")) << shown(framed.lines);
        EXPECT_FALSE(holds(framed.lines, "qt: readFileContentFromZipFile")) << shown(framed.lines);
    }
}

// An empty callback runs nothing and is logged; a request nested too deep is refused before the
// operation sees it; a null request is the operation's to judge, as an empty text.
TEST_F(DirectCallStatics, KeepTheRulesOfEveryExport)
{
    TARSIC_RUN_IN_NETNS();
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string deep = std::string(1000, '[') + std::string(1000, ']');
    struct DirectStatic {
        const char* name;
        Static function;
        Operation operation;
        const char* started; // the operation's first line
    };
    for (const DirectStatic& s : {DirectStatic {"zlEeadFileContentFromZipFileAsync",
                                      &TarsicCoreAsync::zlEeadFileContentFromZipFileAsync,
                                      &UpdateHelper::readFileContentFromZipFile,
                                      "UpdateHelper::readFileContentFromZipFile start"},
             DirectStatic {"zlQueryUpdateFileByTypeAsync",
                 &TarsicCoreAsync::zlQueryUpdateFileByTypeAsync, &UpdateHelper::queryFileByType,
                 "UpdateHelper::queryFileByType start"}}) {
        SCOPED_TRACE(s.name);
        const Heard withoutCallback = callStatic(s.function, "{}", false);
        EXPECT_TRUE(holds(withoutCallback.lines, "CALLBACK_IS_NULL"))
            << shown(withoutCallback.lines);
        EXPECT_FALSE(holds(withoutCallback.lines, s.started)) << shown(withoutCallback.lines);

        const Heard tooDeep = callStatic(s.function, deep.c_str());
        ASSERT_EQ(tooDeep.answers.size(), 1u);
        EXPECT_EQ(tooDeep.answers[0].code, ERR_JSON_EXCEPTION);
        EXPECT_EQ(tooDeep.answers[0].text, JsonDepth::tooDeepText());
        EXPECT_FALSE(holds(tooDeep.lines, s.started)) << shown(tooDeep.lines);

        const Heard nullRequest = callStatic(s.function, nullptr);
        CallbackRecorder module;
        ((*TarsicCore::getUpdateHelper()).*s.operation)("", module.callback());
        ASSERT_EQ(nullRequest.answers.size(), 1u);
        ASSERT_EQ(module.count(), 1u);
        EXPECT_EQ(nullRequest.answers[0].code, module.at(0).code);
        EXPECT_EQ(nullRequest.answers[0].text, module.at(0).text);
    }
}

// Before initialisation each answers once, on the caller's thread, with ERR_COMMON and "sdk not
// initialised"; without a callback nothing happens.
TEST(DirectCallStaticsBeforeInitialisation, AnswerOnceThatTheSdkIsNotInitialised)
{
    TARSIC_RUN_IN_NETNS();
    ASSERT_FALSE(TarsicCore::getInstance().isInitialised());
    for (Static function : {&TarsicCoreAsync::zlEeadFileContentFromZipFileAsync,
             &TarsicCoreAsync::zlQueryUpdateFileByTypeAsync}) {
        const Heard heard = callStatic(function, "{}");
        ASSERT_EQ(heard.answers.size(), 1u);
        EXPECT_EQ(heard.answers[0].code, ERR_COMMON);
        EXPECT_EQ(heard.answers[0].text, "sdk not initialised");
        EXPECT_EQ(heard.answers[0].thread, std::this_thread::get_id());
        callStatic(function, "{}", false);
    }
}

} // namespace
