// Two host processes creating programs on one root at once: no program ID is answered to both,
// and every creation answered 0 is in the store when a third process reads it.

#include "callbackrecorder.h"
#include "childrun.h"
#include "tempdir.h"
#include "testfiles.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "layouttemplates/layouttemplates.h"
#include "programeditor/programeditor.h"
#include "silentrequester.h"
#include "spdlogger/spdlogger.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

// Runs the set-up, the two creators and the final reading in child processes, so the test process
// itself opens no store. Each creator makes 300 programs and writes one line per answer to its own
// text file. Once both have ended, the parent counts the IDs found in the two files and hands that
// count to a last child, which compares it with the store. The files are the path back from the
// creators, because memory changed in a forked process is not seen by its parent.
TEST(ProgramIdProcesses, TwoProcessesNeverShareAnId)
{
    testsupport::TempDir root;
    const std::string dir = root.path() + "/";
    const std::string log = root.file("programs.log");
    // Called inside each child, so every process opens the log and the store for itself and
    // inherits no open handle through a fork.
    auto start = [&] {
        SpdLogger::init(log, 10, 2, LogLevel::Info, nullptr, false);
        ASSERT_TRUE(DataManager::getInstance().init(dir, "tarsiccore.db"));
    };
    // The creators' request names template 1, so the templates are stored before either of them
    // starts.
    ASSERT_TRUE(testsupport::runInChild([&] {
        start();
        ASSERT_TRUE(LayoutTemplates::setSystemTplInfo(
            DataManager::getInstance(), LayoutTemplates::defaultDocument()));
    }));

    constexpr int creates = 300;
    auto creator = [&](const std::string& answers) {
        return testsupport::runChild([&, answers] {
            start();
            testsupport::SilentRequester requester;
            FtpClient ftp;
            ProgramEditor editor(requester, DataManager::getInstance(), ftp);
            std::ofstream out(answers);
            const std::string request = json {{"name", "p"}, {"width", 64}, {"height", 32},
                {"tplID", 1},
                {"winInfo",
                    {{"width", 1}, {"height", 1}, {"left", 0}, {"top", 0}, {"zindex", 0},
                        {"index", 0}}}}.dump();
            for (int i = 0; i < creates; ++i) {
                testsupport::CallbackRecorder recorder;
                editor.createProgram(request, recorder.callback());
                ASSERT_EQ(recorder.count(), 1u);
                const auto& answer = recorder.at(0);
                // A success is a bare number and a refusal starts with "code ", which is how the
                // reading loop below tells them apart.
                if (answer.code == 0)
                    out << json::parse(answer.text)["onSuccess"]["programID"].get<std::int64_t>()
                        << "\n";
                else
                    out << "code " << answer.code << " " << answer.text << "\n";
                // Written out after every creation, so the answers given before a creator dies can
                // still be counted.
                out.flush();
            }
        });
    };
    // Both at once: each forks its own process, the second while the first runs.
    std::vector<std::string> files {root.file("a.txt"), root.file("b.txt")};
    std::vector<pid_t> pids;
    for (const std::string& file : files) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const testsupport::ChildResult r = creator(file);
            // Leaves at once: by returning, this copy of the test would run the parent's remaining
            // steps a second time. Exit code 2 stands for a creator that did not exit by itself.
            std::_Exit(r.exited ? r.exitCode : 2);
        }
        pids.push_back(pid);
    }
    // Both are awaited before the files are read, otherwise the count could miss lines still to
    // come.
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::map<std::int64_t, int> answered;
    std::vector<std::string> failures;
    for (const std::string& file : files) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("code ", 0) == 0)
                failures.push_back(line);
            else
                ++answered[std::stoll(line)];
        }
    }
    if (!failures.empty()) {
        // What the store said about it is in the log, among the lines that are not "info".
        std::istringstream lines(testsupport::readWholeFile(log));
        std::string said;
        for (std::string line; std::getline(lines, line);)
            if (line.find("info") == std::string::npos)
                said += line + "\n";
        ADD_FAILURE() << failures.size() << " refused, the first: " << failures.front()
                      << "\nthe log:\n"
                      << said;
    }
    // An ID given to both processes stands in both files and is counted 2.
    for (const auto& [id, times] : answered)
        EXPECT_EQ(times, 1) << "program ID " << id << " was answered " << times << " times";

    ASSERT_TRUE(testsupport::runInChild([&] {
        start();
        DataManager& store = DataManager::getInstance();
        // With no refusal and no shared ID there are 600 entries, so the highest ID must be 600:
        // the numbering has no gaps. One shared ID would leave 599 entries.
        EXPECT_EQ(store.getMaxProgramID(), static_cast<std::int64_t>(answered.size()));
        for (const auto& [id, times] : answered) {
            const std::string playlist
                = store.getStringFromProgramID(id, TarsicFieldName::PLAYLIST);
            ASSERT_FALSE(playlist.empty()) << "program " << id << " answered 0 is not stored";
            EXPECT_EQ(store.getStringFromProgramID(id, TarsicFieldName::width), "64");
        }
    }));
}

} // namespace
