// Two host processes on one root. One opens and closes its store again and again (the C++
// host's DataManager calls, or zlInit in fresh processes) while the other changes the store from
// eight threads: every change answered as stored is read back by a fresh process, no statement
// finds the file malformed, and the write-ahead log stays under its bound. And one process
// edits a program's widgets and pages while the other makes the program's folder again and
// again: every folder made is of one version of the program.

#include "callbackrecorder.h"
#include "childprocess.h"
#include "childrun.h"
#include "tempdir.h"

#include "datamanager/datamanager.h"
#include "datamanager/sqloperation.h"
#include "exporttarsiccoreasync.h"
#include "ftp/ftpclient.h"
#include "layouttemplates/layouttemplates.h"
#include "programeditor/programeditor.h"
#include "silentrequester.h"
#include "spdlogger/spdlogger.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using F = TarsicFieldName;
using json = nlohmann::json;
using Result = IDataManager::StoreResult;

constexpr int kRounds = 20;
constexpr int kThreads = 8;
constexpr int kChanges = 40;
constexpr int kFolders = 300;

std::string dbDir(const std::string& root)
{
    return root + "/db/";
}

void openStore(const std::string& root, const std::string& logName)
{
    SpdLogger::init(root + "/" + logName + ".log", 10, 2, LogLevel::Warn, nullptr, false);
    ASSERT_TRUE(DataManager::getInstance().init(dbDir(root), "tarsiccore.db"));
}

std::string terminalOf(int thread)
{
    return "T" + std::to_string(thread);
}

std::string readText(const std::string& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& file)
{
    std::vector<std::string> lines;
    std::istringstream in(readText(file));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

long long sizeOf(const std::string& file)
{
    struct stat st { };
    return ::stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// Every log line of the root's processes that tells of a malformed file.
std::vector<std::string> malformedLines(const std::string& root)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".log")
            continue;
        for (const std::string& line : linesOf(entry.path().string()))
            if (line.find("malformed") != std::string::npos)
                found.push_back(line);
    }
    return found;
}

// Leaves doneFile behind when it goes, so that the other process of a pair stops even when this
// one failed half-way.
struct Done {
    const std::string& file;
    ~Done() { std::ofstream(file, std::ios::trunc) << "done"; }
};

// The array under key, empty when there is none.
const json& listOf(const json& object, const char* key)
{
    static const json none = json::array();
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// ---- a store closed beside a writer ----

enum class Closer { dataManager, zlInit };

// Eight threads, each appending tokens to its own terminal's text by read-change-write steps;
// the tokens answered as stored go to answeredFile, the largest log size seen to logFile.
void changeFromThreads(const std::string& root, int round, const std::string& answeredFile,
    const std::string& logFile, const std::string& doneFile)
{
    const Done done {doneFile};
    openStore(root, "changer");
    DataManager& store = DataManager::getInstance();
    std::atomic<bool> changing {true};
    std::atomic<long long> largestLog {0};
    std::thread sampler([&] {
        const std::string wal = dbDir(root) + "tarsiccore.db-wal";
        while (changing) {
            largestLog = std::max(largestLog.load(), sizeOf(wal));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<std::vector<std::string>> answered(kThreads);
    std::vector<std::thread> threads;
    // Each change also rewrites a text of a few kilobytes, so the log grows as a busy host's does.
    const std::string bulk(3000, 'x');
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int c = 0; c < kChanges; ++c) {
                const std::string token = "r" + std::to_string(round) + "t" + std::to_string(t)
                    + "c" + std::to_string(c);
                const Result result = store.change("append", [&](StoreChange& change) {
                    const std::string text = change.terminal(terminalOf(t), F::aliasName);
                    return change.changeTerminal(terminalOf(t),
                        {{F::aliasName, text + token + ","}, {F::productName, bulk + token}});
                });
                if (result == Result::stored)
                    answered[static_cast<std::size_t>(t)].push_back(token);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    changing = false;
    sampler.join();
    std::ofstream out(answeredFile, std::ios::trunc);
    for (const auto& tokens : answered)
        for (const std::string& token : tokens)
            out << token << "\n";
    out.close();
    std::ofstream(logFile, std::ios::trunc) << largestLog.load();
}

// Opens and closes the store until the writer is done (at least once).
void openAndClose(const std::string& root, Closer closer, const std::string& doneFile)
{
    int opened = 0;
    while (opened == 0 || !std::filesystem::exists(doneFile)) {
        if (closer == Closer::dataManager) {
            if (opened == 0)
                SpdLogger::init(root + "/closer.log", 10, 2, LogLevel::Warn, nullptr, false);
            DataManager& store = DataManager::getInstance();
            ASSERT_TRUE(store.init(dbDir(root), "tarsiccore.db"));
            EXPECT_TRUE(store.setString(F::mosaicSize, std::to_string(opened)));
            store.close();
        } else {
            // A fresh process starts the SDK on the root, writes and ends.
            const testsupport::ChildResult child = testsupport::runChild([&] {
                if (zlInit(root.c_str(), "") != 0)
                    std::_Exit(1);
                std::_Exit(0);
            });
            ASSERT_TRUE(child.exited && child.exitCode == 0) << "zlInit failed";
        }
        ++opened;
    }
}

class StoreBesideAClosingProgram : public ::testing::TestWithParam<Closer> { };

TEST_P(StoreBesideAClosingProgram, LosesNoStoredChangeAndKeepsItsLogBounded)
{
    testsupport::TempDir dir;
    const std::string root = dir.path() + "/sdk";
    // The start-up's downloads go to a port that refuses them.
    const std::string host
        = "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort());
    setenv("TARSIC_DOWNLOAD_HOST", host.c_str(), 1);
    ASSERT_TRUE(testsupport::runInChild([&] {
        ASSERT_EQ(zlInit(root.c_str(), ""), 0);
        for (int t = 0; t < kThreads; ++t)
            ASSERT_TRUE(
                DataManager::getInstance().setStringWithSN(terminalOf(t), F::aliasName, ""));
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }));
    long long largestLog = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string answeredFile = dir.file("answered.txt");
        const std::string logFile = dir.file("log-size.txt");
        const std::string doneFile = dir.file("done");
        std::filesystem::remove(doneFile);
        ASSERT_TRUE(testsupport::runInProcessesTogether({
            [&] { changeFromThreads(root, round, answeredFile, logFile, doneFile); },
            [&] { openAndClose(root, GetParam(), doneFile); },
        }));
        largestLog = std::max(largestLog, std::stoll(readText(logFile)));
        const std::vector<std::string> answered = linesOf(answeredFile);
        EXPECT_FALSE(answered.empty());
        ASSERT_TRUE(testsupport::runInChild([&] {
            openStore(root, "reader");
            DataManager& store = DataManager::getInstance();
            std::set<std::string> stored;
            for (int t = 0; t < kThreads; ++t) {
                std::istringstream tokens(store.getStringFromSN(terminalOf(t), F::aliasName));
                for (std::string token; std::getline(tokens, token, ',');)
                    stored.insert(token);
            }
            int lost = 0;
            for (const std::string& token : answered)
                lost += stored.count(token) == 0 ? 1 : 0;
            EXPECT_EQ(lost, 0) << lost << " of " << answered.size()
                               << " changes answered as stored are missing";
            store.close();
            SQLite::Database db(dbDir(root) + "tarsiccore.db", SQLite::OPEN_READONLY);
            EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
        }));
        const std::vector<std::string> malformed = malformedLines(root);
        ASSERT_TRUE(malformed.empty()) << malformed.front();
    }
    unsetenv("TARSIC_DOWNLOAD_HOST");
    // The log is emptied once it holds walEmptyPages pages (of 4 KiB and a frame header each,
    // about 8.2 MB); it passes that only by what is committed while readers of older values
    // finish (a slow sanitized run saw 8.5 MB). Without a bound two writing programs grew it
    // to tens of megabytes.
    constexpr long long kLogBound = sqloperation::walEmptyPages * (4096LL + 24) * 3 / 2;
    EXPECT_LT(largestLog, kLogBound);
    RecordProperty("largestLogBytes", std::to_string(largestLog));
}

INSTANTIATE_TEST_SUITE_P(Closers, StoreBesideAClosingProgram,
    ::testing::Values(Closer::dataManager, Closer::zlInit),
    [](const ::testing::TestParamInfo<Closer>& info) {
        return info.param == Closer::dataManager ? "DataManager" : "zlInit";
    });

// ---- a program folder made beside edits ----

struct Host {
    testsupport::SilentRequester requester;
    FtpClient ftp;
    ProgramEditor editor {requester, DataManager::getInstance(), ftp};
};

testsupport::RecordedAnswer answerOf(const std::function<void(ResultCallback)>& call)
{
    testsupport::CallbackRecorder recorder;
    call(recorder.callback());
    EXPECT_EQ(recorder.count(), 1u);
    return recorder.count() == 0 ? testsupport::RecordedAnswer {} : recorder.at(0);
}

// The media widgets of every container of every page, as "type id" in play-list order.
std::vector<std::string> mediaWidgets(const json& playlist)
{
    std::vector<std::string> found;
    for (const json& item : listOf(playlist, "sceneItems"))
        for (const json& container : listOf(item.at("page"), "widgetContainers"))
            for (const json& widget : listOf(container.at("contents"), "widgets")) {
                const std::string type = widget["type"].get<std::string>();
                if (type == "PICTURE" || type == "VIDEO" || type == "GIF")
                    found.push_back(type + " " + std::to_string(widget["id"].get<int>()));
            }
    return found;
}

std::vector<std::string> resources(const json& plan)
{
    std::vector<std::string> found;
    for (const json& resource : listOf(plan, "resources"))
        found.push_back(
            resource["type"].get<std::string>() + " " + std::to_string(resource["id"].get<int>()));
    return found;
}

// Adds and deletes picture widgets of program 1 and adds and deletes pages until doneFile is
// there.
void editProgram(const std::string& root, const std::string& picture, const std::string& doneFile)
{
    openStore(root, "editor");
    Host host;
    int edits = 0;
    std::vector<int> added;
    auto call = [&](void (ProgramEditor::*op)(const std::string&, ResultCallback), json request) {
        return answerOf([&](ResultCallback cb) { (host.editor.*op)(request.dump(), cb); });
    };
    while (edits < 4 || !std::filesystem::exists(doneFile)) {
        switch (edits++ % 4) {
        case 0:
        case 1: {
            const auto answer = call(&ProgramEditor::addWidget,
                {{"programID", 1}, {"pageID", 1}, {"widgetContainerID", 1},
                    {"taskInfo",
                        {{{"widgetMediaType", "PICTURE"},
                            {"widget",
                                {{"type", "PICTURE"}, {"originalDataSource", picture},
                                    {"dataSource", "picture.png"}, {"duration", 5000}}}}}}});
            ASSERT_EQ(answer.code, 0) << answer.text;
            added.push_back(json::parse(answer.text)["widgetID"][0].get<int>());
            break;
        }
        case 2: {
            ASSERT_EQ(call(&ProgramEditor::deleteWidget,
                          {{"programID", 1}, {"pageID", 1}, {"widgetContainerID", 1},
                              {"widgetID", {added.front()}}})
                          .code,
                0);
            added.erase(added.begin());
            ASSERT_EQ(call(&ProgramEditor::addPage, {{"programID", 1}, {"tplID", 2}}).code, 0);
            break;
        }
        default: {
            // Every page is page 1: the first goes, with its widgets, and the next one is where
            // widgets are added from now on.
            ASSERT_EQ(call(&ProgramEditor::deletePage, {{"programID", 1}, {"pageID", 1}}).code, 0);
            const json playlist
                = json::parse(DataManager::getInstance().getStringFromProgramID(1, F::PLAYLIST));
            added.clear();
            const json& first = listOf(playlist, "sceneItems").at(0);
            for (const json& widget : listOf(
                     listOf(first.at("page"), "widgetContainers").at(0).at("contents"), "widgets"))
                added.push_back(widget.at("id").get<int>());
            break;
        }
        }
    }
}

// Makes program 1's folder kFolders times; every folder's plan names the media widgets of its
// play list.
void makeFolders(const std::string& root, const std::string& output, const std::string& doneFile)
{
    const Done done {doneFile};
    openStore(root, "maker");
    Host host;
    const std::string folder = output + "/program1";
    int mixed = 0;
    for (int i = 0; i < kFolders; ++i) {
        const auto answer = answerOf([&](ResultCallback cb) {
            host.editor.makeProgram(json {{"outPutPath", output}, {"programID", 1}}.dump(), cb);
        });
        ASSERT_EQ(answer.code, 0) << answer.text;
        const json plan = json::parse(readText(folder + "/planlist.json"));
        const json playlist = json::parse(readText(folder + "/playlist1.json"));
        if (resources(plan) != mediaWidgets(playlist))
            ++mixed;
    }
    EXPECT_EQ(mixed, 0) << mixed << " of " << kFolders << " folders mix two versions";
}

TEST(ProgramFolderBesideEdits, EveryFolderMadeIsOfOneVersion)
{
    testsupport::TempDir dir;
    const std::string root = dir.path();
    const std::string output = dir.file("out");
    const std::string picture = dir.file("picture.png");
    const std::string doneFile = dir.file("done");
    std::filesystem::create_directories(output);
    std::filesystem::create_directories(dbDir(root));
    std::ofstream(picture) << "not really a picture";
    ASSERT_TRUE(testsupport::runInChild([&] {
        openStore(root, "prepare");
        ASSERT_TRUE(LayoutTemplates::setSystemTplInfo(
            DataManager::getInstance(), LayoutTemplates::defaultDocument()));
        Host host;
        const auto created = answerOf([&](ResultCallback cb) {
            host.editor.createProgram(json {{"name", "first"}, {"width", 1920}, {"height", 1080},
                                          {"tplID", 2}, {"winInfo", json::object()}}
                                          .dump(),
                cb);
        });
        ASSERT_EQ(created.code, 0) << created.text;
    }));
    ASSERT_TRUE(testsupport::runInProcessesTogether({
        [&] { editProgram(root, picture, doneFile); },
        [&] { makeFolders(root, output, doneFile); },
    }));
}

} // namespace
