// The exports that read a stored record, change it and write it back, run by two writers at
// once on one root: two host threads of one process, and two host processes. Whatever was
// answered 0 is what a fresh process reads back; no ID is given twice; a deleted record does not
// come back. Also: replies that come after their terminal was deleted, and a write that waits
// for another process's lock while a read of the same process goes on.

#include "callbackrecorder.h"
#include "childrun.h"
#include "tempdir.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "layouttemplates/layouttemplates.h"
#include "login/login.h"
#include "moduleassist/moduleassist.h"
#include "programeditor/programeditor.h"
#include "requester/itarsicrequester.h"
#include "silentrequester.h"
#include "spdlogger/spdlogger.h"
#include "tcp/encswhat.h"
#include "usermanager/usermanager.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using F = TarsicFieldName;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Also the number of terminals prepareStore stores and the number of deletes the clearPassWord row
// expects, so that row must run exactly this many rounds.
constexpr int kRounds = 150;

// The modules of one host over the store of its process.
struct Host {
    // Declared before editor and login, which are built from it: members are constructed in this
    // order and destroyed in reverse.
    testsupport::SilentRequester requester;
    FtpClient ftp;
    // The store is one per process, so two hosts of one process would share it; startProcess has
    // to open it before a host is used.
    DataManager& store = DataManager::getInstance();
    ProgramEditor editor {requester, store, ftp};
    Login login {requester, store};
};

// An answer given on the calling thread.
testsupport::RecordedAnswer answerOf(const std::function<void(ResultCallback)>& call)
{
    // The recorder lives only for this call, so this suits exports that answer before they return.
    // An answer that comes later counts as none: the expectation fails and an empty answer is
    // returned.
    testsupport::CallbackRecorder recorder;
    call(recorder.callback());
    EXPECT_EQ(recorder.count(), 1u);
    return recorder.count() == 0 ? testsupport::RecordedAnswer {} : recorder.at(0);
}

// Called in child processes only. The test's own process never opens the store, so a forked child
// inherits no open database and begins with nothing in memory.
void startProcess(const std::string& root)
{
    SpdLogger::init(root + "/store.log", 10, 2, LogLevel::Warn, nullptr, false);
    ASSERT_TRUE(DataManager::getInstance().init(root + "/", "tarsiccore.db"));
}

// Left and width are fractions of the layout: window(0, 1) fills it, while window(0, 0.5) and
// window(0.5, 0.5) split it into two halves side by side.
json window(double left, double width)
{
    return {
        {"width", width}, {"height", 1}, {"left", left}, {"top", 0}, {"zindex", 0}, {"index", 0}};
}

// prepareStore and the clearPassWord row both name terminals through this, so round 7 of either
// worker meets the stored terminal T7.
std::string terminalName(int round)
{
    return "T" + std::to_string(round);
}

// A list that was never written reads as empty text, which json::parse would reject with an
// exception; it counts as no servers.
std::set<std::string> labels(const std::string& text)
{
    std::set<std::string> found;
    if (text.empty())
        return found;
    const json list = json::parse(text);
    for (const json& server : list["serverInfo"])
        found.insert(server["label"].get<std::string>());
    return found;
}

// Needs a stored template document; prepareStore writes the default one before any writer runs.
std::set<std::string> templateIds(DataManager& store)
{
    std::set<std::string> ids;
    const json list = json::parse(store.getString(F::PROGRAMTEMPLATE));
    for (const json& t : list["templates"])
        ids.insert(std::to_string(t["tplID"].get<int>()));
    return ids;
}

// The IDs (or names) of program 1's widgets.
std::set<std::string> widgets(DataManager& store, bool byName = false)
{
    std::set<std::string> found;
    // Held in a local because the loop below walks references into it; a temporary document would
    // be gone before the first widget is read.
    const json playlist = json::parse(store.getStringFromProgramID(1, F::PLAYLIST));
    for (const json& w :
        playlist["sceneItems"][0]["page"]["widgetContainers"][0]["contents"]["widgets"])
        found.insert(byName ? w["name"].get<std::string>() : std::to_string(w["id"].get<int>()));
    return found;
}

// Every call adds to the same container of the same page of program 1, so both writers rewrite one
// record. Gives the new widget's ID, or "" when the add was refused.
std::string addedWidget(Host& host, const std::string& name = "text")
{
    const auto answer = answerOf([&](ResultCallback cb) {
        host.editor.addWidget(json {{"programID", 1}, {"pageID", 1}, {"widgetContainerID", 1},
                                  {"taskInfo",
                                      {{{"widgetMediaType", "TEXT"},
                                          {"widget", {{"type", "TEXT"}, {"name", name}}}}}}}
                                  .dump(),
            cb);
    });
    if (answer.code != 0)
        return {};
    return std::to_string(json::parse(answer.text)["widgetID"][0].get<int>());
}

// One export run by two writers: what worker w's round gives when it was answered 0 ("" when
// it was not), and the check of a fresh process over everything answered 0.
struct Row {
    // Also picks the row out in runWorker and becomes part of the test's name, so it has to stay
    // unique among the rows.
    const char* name;
    // An empty string means refused and is counted as such by runWorker; any other value goes to
    // the worker's file as one line, so it must hold no line break.
    std::function<std::string(Host&, int worker, int round)> round;
    // Gets the values of both workers in one list, worker 0's first, after both have ended.
    std::function<void(DataManager&, const std::vector<std::string>& answered)> check;
    // Fewer where each change rewrites a record that grows with every round.
    int rounds = kRounds;
};

// Looks one way only: the store may hold more than was answered, such as the default templates or
// program 1 from prepareStore. If both workers report ID 7, the second insert fails and shows the
// ID was given twice.
void expectAllIn(const std::vector<std::string>& answered, const std::set<std::string>& stored)
{
    std::set<std::string> seen;
    for (const std::string& value : answered) {
        EXPECT_TRUE(seen.insert(value).second) << value << " was given twice";
        EXPECT_TRUE(stored.count(value)) << value << " was answered 0 but is not stored";
    }
}

// Builds the table anew on each call without touching the store. Param keeps only a position in
// it, so the order must be the same on every call.
std::vector<Row> rows()
{
    auto serverRow = [](const char* name, ModuleAssist::Lists lists, F field) {
        // The lambdas copy lists and field, since the Row outlives this call of serverRow.
        return Row {name,
            [lists](Host& host, int worker, int round) {
                // Labels such as "w1-7" differ by worker and round, so a label that is absent at
                // the end means one writer's list overwrote the other's.
                const std::string label
                    = "w" + std::to_string(worker) + "-" + std::to_string(round);
                const auto answer = answerOf([&](ResultCallback cb) {
                    ModuleAssist::addServerInfo(host.store, lists,
                        json {{"label", label}, {"node", "10.0.0.1"}}.dump(), cb);
                });
                return answer.code == 0 ? label : std::string();
            },
            [field](DataManager& store, const std::vector<std::string>& answered) {
                expectAllIn(answered, labels(store.getString(field)));
            }};
    };
    return {
        {"setSystemInfo",
            [](Host& host, int worker, int round) {
                // Each writer changes a key of its own; the other's must stay.
                const char* key = worker == 0 ? "mosaicWidth" : "mosaicHeight";
                // Values begin at 1, which keeps a written value apart from the 0 the check reads
                // for an absent key.
                const auto answer = answerOf([&](ResultCallback cb) {
                    host.login.setSystemInfo(json {{key, round + 1}}.dump(), cb);
                });
                return answer.code == 0 ? std::string(key) + "=" + std::to_string(round + 1)
                                        : std::string();
            },
            [](DataManager& store, const std::vector<std::string>& answered) {
                const json stored = json::parse(store.getString(F::mosaicSize));
                for (const char* key : {"mosaicWidth", "mosaicHeight"}) {
                    // A worker's values only rise, so its greatest is its last. For
                    // "mosaicWidth=150" the '=' is at index 11 and the rest parses as 150. With
                    // nothing answered, last stays 0 and matches the default of stored.value.
                    int last = 0;
                    for (const std::string& value : answered)
                        if (value.rfind(std::string(key) + "=", 0) == 0)
                            last = std::max(last, std::stoi(value.substr(value.find('=') + 1)));
                    // Equality is right because one worker alone writes this key: a lower number
                    // means the other worker wrote back a copy it had read earlier.
                    EXPECT_EQ(stored.value(key, 0), last) << key;
                }
            }},
        serverRow("addNetTimingInfo", {F::TIMING_SERVERS_CUMORA, F::TIMING_SERVERS_CUSTOM},
            F::TIMING_SERVERS_CUSTOM),
        serverRow("addNodeServerList", {F::NODE_SERVERS_CUMORA, F::NODE_SERVERS_CUSTOM},
            F::NODE_SERVERS_CUSTOM),
        {"addTpl",
            [](Host& host, int, int) {
                // Two windows side by side. Both workers send the same layout, so the results can
                // be told apart only by the tplID the store gives.
                const json layout = {{"data", {{{"data", {window(0, 0.5), window(0.5, 0.5)}}}}},
                    {"size", {{"width", 100}, {"height", 100}}}};
                const auto answer
                    = answerOf([&](ResultCallback cb) { host.editor.addTpl(layout.dump(), cb); });
                return answer.code == 0
                    ? std::to_string(json::parse(answer.text)["tplID"].get<int>())
                    : std::string();
            },
            [](DataManager& store, const std::vector<std::string>& answered) {
                expectAllIn(answered, templateIds(store));
            },
            100},
        {"createProgram",
            [](Host& host, int, int round) {
                // Both workers use the name "p3" in round 3; only the returned programID tells
                // their programs apart.
                const auto answer = answerOf([&](ResultCallback cb) {
                    host.editor.createProgram(
                        json {{"name", "p" + std::to_string(round)}, {"width", 64}, {"height", 32},
                            {"tplID", 1}, {"winInfo", window(0, 1)}}
                            .dump(),
                        cb);
                });
                return answer.code == 0 ? std::to_string(
                           json::parse(answer.text)["onSuccess"]["programID"].get<std::int64_t>())
                                        : std::string();
            },
            [](DataManager& store, const std::vector<std::string>& answered) {
                std::set<std::string> stored;
                // A program counts as stored when its playlist is not empty. IDs without one are
                // passed over, so gaps in the numbering do no harm.
                for (std::int64_t id = 1; id <= store.getMaxProgramID(); ++id)
                    if (!store.getStringFromProgramID(id, F::PLAYLIST).empty())
                        stored.insert(std::to_string(id));
                expectAllIn(answered, stored);
            }},
        {"addWidget", [](Host& host, int, int) { return addedWidget(host); },
            [](DataManager& store, const std::vector<std::string>& answered) {
                expectAllIn(answered, widgets(store));
            },
            50},
        {"deleteWidget beside addWidget",
            [](Host& host, int worker, int round) {
                // Told apart by name: the ID of a deleted last widget is given again.
                const std::string name = "w" + std::to_string(worker) + "-" + std::to_string(round);
                // Worker 1 deletes the widget it has just added, while worker 0 only adds. The
                // delete thus rewrites a record that the other writer is extending.
                const std::string id = addedWidget(host, name);
                if (id.empty() || worker == 0)
                    return id.empty() ? std::string() : "kept:" + name;
                const auto answer = answerOf([&](ResultCallback cb) {
                    host.editor.deleteWidget(
                        json {{"programID", 1}, {"pageID", 1}, {"widgetContainerID", 1},
                            {"widgetID", {std::stoi(id)}}}
                            .dump(),
                        cb);
                });
                // A refused delete reports "kept": the add before it was answered 0, so the widget
                // must still be there.
                return answer.code == 0 ? "gone:" + name : "kept:" + name;
            },
            [](DataManager& store, const std::vector<std::string>& answered) {
                const std::set<std::string> stored = widgets(store, true);
                for (const std::string& value : answered) {
                    // The name follows the first colon: "gone:w1-7" has it at index 4, which
                    // leaves "w1-7".
                    const std::string name = value.substr(value.find(':') + 1);
                    if (value.rfind("gone:", 0) == 0)
                        EXPECT_FALSE(stored.count(name))
                            << "deleted widget " << name << " came back";
                    else
                        EXPECT_TRUE(stored.count(name)) << "widget " << name << " was lost";
                }
            },
            50},
        {"clearPassWord beside deleteTerminal",
            [](Host& host, int worker, int round) {
                // Both workers take the same terminal in the same round, one changing its row
                // while the other removes it.
                const std::string sn = terminalName(round);
                const char* type = worker == 0 ? "clearPassWord" : "deleteTerminal";
                const auto answer = answerOf([&](ResultCallback cb) {
                    host.login.delTerminalInfo(json {{"sn", sn}, {"type", type}}.dump(), cb);
                });
                // Only deletes are reported. Worker 0 may find the terminal already gone, so its
                // answer proves nothing either way.
                return answer.code == 0 && worker == 1 ? sn : std::string();
            },
            [](DataManager& store, const std::vector<std::string>& answered) {
                // All 150 deletes must have been answered 0; only then does a row left in the
                // table mean that a terminal came back.
                EXPECT_EQ(answered.size(), static_cast<std::size_t>(kRounds));
                for (const auto& row : store.getAllDataFromSNTable())
                    ADD_FAILURE() << "deleted terminal " << row.at("sn") << " came back";
            }},
    };
}

// What every row starts from: the default templates, program 1 and the terminals with a
// remembered password.
void prepareStore(const std::string& root)
{
    startProcess(root);
    DataManager& store = DataManager::getInstance();
    // Comes before createProgram, which asks for template 1.
    ASSERT_TRUE(LayoutTemplates::setSystemTplInfo(store, LayoutTemplates::defaultDocument()));
    Host host;
    // The first program of an empty store. The widget rows address it as program 1 and add to its
    // first page and container.
    ASSERT_EQ(answerOf([&](ResultCallback cb) {
        host.editor.createProgram(json {{"name", "first"}, {"width", 1920}, {"height", 1080},
                                      {"tplID", 1}, {"winInfo", window(0, 1)}}
                                      .dump(),
            cb);
    }).code,
        0);
    // Stores T0 to T149, one terminal for each round of the clearPassWord row.
    for (int round = 0; round < kRounds; ++round)
        ASSERT_TRUE(store.setMapValueFromSN(terminalName(round), {{F::rememberPwd, "1"}}));
}

// Workers hand their results over in files because memory changed in a child process never reaches
// its parent or the checking process.
void writeLines(const std::string& file, const std::vector<std::string>& lines)
{
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& line : lines)
        out << line << "\n";
}

// A file that cannot be opened gives an empty list; the test then relies on its check that
// something was answered at all.
std::vector<std::string> readLines(const std::string& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Worker w's rounds; what was answered 0 goes to its file.
void runWorker(const Row& row, Host& host, int worker, const std::string& file)
{
    std::vector<std::string> answered;
    int refused = 0;
    // Refused rounds are not tried again, so a refusal shows up in the count below and not as a
    // lost value.
    for (int round = 0; round < row.rounds; ++round) {
        std::string value = row.round(host, worker, round);
        if (value.empty())
            ++refused;
        else
            answered.push_back(std::move(value));
    }
    // Written before the expectation on refusals, so the answers reach the check even when that
    // expectation fails.
    writeLines(file, answered);
    // The bound is seconds and each change a fraction of a millisecond: a refusal here means
    // the writers kept missing each other's moments between changes.
    if (row.name != std::string("clearPassWord beside deleteTerminal"))
        EXPECT_EQ(refused, 0) << "worker " << worker << " was refused " << refused << " times";
}

enum class Writers { threads, processes };

struct Param {
    std::size_t row;
    Writers writers;
};

// Test names may not hold spaces, so "deleteWidget beside addWidget" becomes
// "deleteWidget_beside_addWidget_threads". The suffix keeps the two tests of a row apart.
std::string paramName(const ::testing::TestParamInfo<Param>& info)
{
    std::string name = rows()[info.param.row].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (info.param.writers == Writers::threads ? "_threads" : "_processes");
}

class StoreChanges : public ::testing::TestWithParam<Param> { };

// Runs in three stages, each in processes of its own: prepare the store, let two writers change
// it, then read it back. The stages share only the directory with the database and the answer
// files.
TEST_P(StoreChanges, WhatWasAnsweredZeroIsReadBackByAFreshProcess)
{
    const Row row = rows()[GetParam().row];
    testsupport::TempDir root;
    const std::string dir = root.path();
    ASSERT_TRUE(testsupport::runInChild([&] { prepareStore(dir); }));
    const std::vector<std::string> files {root.file("answered0.txt"), root.file("answered1.txt")};
    if (GetParam().writers == Writers::threads) {
        ASSERT_TRUE(testsupport::runInChild([&] {
            startProcess(dir);
            // Both threads use this one host, so its modules are shared as well as the store.
            Host host;
            // Holds both threads back until both exist; otherwise the first could be through many
            // rounds before the second starts.
            std::promise<void> go;
            std::shared_future<void> started = go.get_future().share();
            std::vector<std::thread> threads;
            for (int worker = 0; worker < 2; ++worker)
                threads.emplace_back([&, worker] {
                    started.wait();
                    runWorker(row, host, worker, files[static_cast<std::size_t>(worker)]);
                });
            go.set_value();
            // Joined inside the body because the threads hold references to host, row and files.
            for (std::thread& t : threads)
                t.join();
        }));
    } else {
        std::vector<std::function<void()>> bodies;
        // The worker number is copied into the body: it runs after this loop has ended, when a
        // reference to the loop variable would be dangling.
        for (int worker = 0; worker < 2; ++worker)
            bodies.push_back([&, worker] {
                // Each process opens the store for itself, so the two writers have no lock or
                // memory in common, just the database file.
                startProcess(dir);
                Host host;
                runWorker(row, host, worker, files[static_cast<std::size_t>(worker)]);
            });
        ASSERT_TRUE(testsupport::runInProcessesTogether(bodies));
    }
    ASSERT_TRUE(testsupport::runInChild([&] {
        startProcess(dir);
        std::vector<std::string> answered = readLines(files[0]);
        const std::vector<std::string> second = readLines(files[1]);
        answered.insert(answered.end(), second.begin(), second.end());
        // With no answers at all, most checks would pass without having compared anything.
        EXPECT_FALSE(answered.empty());
        row.check(DataManager::getInstance(), answered);
    }));
}

std::vector<Param> params()
{
    // Each row is run with both kinds of writers: 8 rows give 16 tests.
    std::vector<Param> all;
    for (std::size_t row = 0; row < rows().size(); ++row)
        for (Writers writers : {Writers::threads, Writers::processes})
            all.push_back({row, writers});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Rows, StoreChanges, ::testing::ValuesIn(params()), paramName);

// A terminal whose replies the test hands over when it chooses.
class HeldTerminal : public ITarsicRequester {
public:
    void request(const TarsicRequestData& record, ResultCallback callback) override
    {
        // The connection succeeds at once on the calling thread, so only the command that follows
        // it is held.
        if (record.what == WHAT_CONNECT) {
            callback(ERR_CONNECTION_SUCCESS, "");
            return;
        }
        // Needed because a request may arrive on a thread of the login module while the test polls
        // holds().
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.push_back({record.what, std::move(callback)});
    }
    // Answers the held request of command what; false when none is held.
    bool answer(unsigned short what, unsigned short code, const std::string& text)
    {
        // Taken out of the list under the lock but called after it is released: the callback may
        // send another request, and request() would then wait for a mutex this thread already
        // holds.
        ResultCallback callback;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_held.begin(); it != m_held.end(); ++it) {
                if (it->first == what) {
                    callback = std::move(it->second);
                    m_held.erase(it);
                    break;
                }
            }
        }
        if (!callback)
            return false;
        callback(code, text.c_str());
        return true;
    }
    // Lets the test wait until a command has really been sent before it deletes the terminal.
    bool holds(unsigned short what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& held : m_held)
            if (held.first == what)
                return true;
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<unsigned short, ResultCallback>> m_held;
};

// Every reply that writes into a terminal's row, arriving after the host deleted the terminal:
// the row stays deleted, and the answer is the terminal's.
TEST(StoreChangesLateReplies, ATerminalDeletedBeforeItsReplyStaysDeleted)
{
    testsupport::TempDir root;
    const std::string dir = root.path();
    EXPECT_TRUE(testsupport::runInChild([&] {
        startProcess(dir);
        HeldTerminal terminal;
        DataManager& store = DataManager::getInstance();
        Login login(terminal, store);
        UserManager users(terminal, store);
        const std::string sn = "LATE1";
        // One export with the command it sends and the reply the terminal gives to it.
        struct Late {
            const char* name;
            unsigned short what;
            std::string reply;
            std::function<void(ResultCallback)> call;
        };
        // The calls below capture this by reference, so it has to outlive the list of cases.
        const std::string request = json {{"sn", sn}}.dump();
        const std::vector<Late> cases {
            {"setUserInfo", WHAT_USER_INFO, "{}",
                [&](ResultCallback cb) {
                    users.setUserInfo(
                        R"({"sn":"LATE1","userInfo":{"aliasName":"Lobby","registerAddress":{"address":"","city":"","country":"","county":"","province":""}}})",
                        cb);
                }},
            {"getFirmwareInfos", WHAT_FIRMWARE_INFO, "{}",
                [&](ResultCallback cb) { login.getFirmwareInfos(request, cb); }},
            {"getconfiguration", WHAT_CONFIGURATION, R"({"version":"9"})",
                [&](ResultCallback cb) { login.getconfiguration(request, cb); }},
            {"loginTerminal", WHAT_LOGIN, R"({"validition":false,"logined":false})",
                [&](ResultCallback cb) {
                    login.loginTerminal(
                        json {{"sn", sn}, {"ip", "10.0.0.1"}, {"loginType", 0}, {"rememberPwd", 1}}
                            .dump(),
                        cb);
                }},
            {"disconnectFromTerminal", WHAT_DISCONNECT, "",
                [&](ResultCallback cb) { login.disconnectFromTerminal(request, cb); }},
        };
        for (const Late& c : cases) {
            SCOPED_TRACE(c.name);
            // Stored again for each case, since the case before has deleted the terminal.
            ASSERT_TRUE(
                store.setMapValueFromSN(sn, {{F::aliasName, "kept"}, {F::rememberPwd, "1"}}));
            testsupport::CallbackRecorder recorder;
            c.call(recorder.callback());
            // The log-in sends its command once its connection has settled.
            const auto until = Clock::now() + std::chrono::seconds(10);
            // Bounded, so a command that is never sent fails the assertion below and does not hang
            // the test.
            while (!terminal.holds(c.what) && Clock::now() < until)
                std::this_thread::yield();
            ASSERT_TRUE(terminal.holds(c.what));
            // The delete falls between the command and its reply: the export has already started
            // from a row that existed, and its write comes when the row is gone.
            ASSERT_EQ(answerOf([&](ResultCallback cb) {
                login.delTerminalInfo(json {{"sn", sn}, {"type", "deleteTerminal"}}.dump(), cb);
            }).code,
                0);
            ASSERT_TRUE(terminal.answer(c.what, 0, c.reply));
            ASSERT_TRUE(recorder.waitFor(1, std::chrono::seconds(5)));
            // Rules out just the store's failure. The terminal's own answer differs by case; the
            // log-in reply, for one, says it is not logged in.
            EXPECT_NE(recorder.at(0).code, ERR_INSERT_DATA_FAIL) << recorder.at(0).text;
            // The whole table can be checked because LATE1 is the only terminal in this store.
            EXPECT_TRUE(store.getAllDataFromSNTable().empty()) << "the terminal came back";
        }
    }));
}

// Another program holds the store's write lock longer than the bound. The waiting write
// answers the store's failure once the bound has passed; meanwhile a read of another host
// thread of the same process is answered.
TEST(StoreChangesHeldStore, AWriteWaitingForAnotherProgramHoldsUpNoReadOfThisOne)
{
    testsupport::TempDir root;
    const std::string dir = root.path();
    // Creates the database in a process that has ended before the lock is taken. The holder opens
    // the file without asking for it to be created, and the reads below expect this 2.
    ASSERT_TRUE(testsupport::runInChild([&] {
        startProcess(dir);
        ASSERT_TRUE(DataManager::getInstance().setString(F::mosaicSize, R"({"mosaicNum":2})"));
    }));
    constexpr int boundMs = 1500;
    EXPECT_TRUE(testsupport::runInChild([&] {
        // The other program: holds the lock until this process lets go of the pipe.
        int held[2];
        // The holder reports through held that it has the lock and learns through release that it
        // may let go.
        int release[2];
        ASSERT_EQ(::pipe(held), 0);
        ASSERT_EQ(::pipe(release), 0);
        // Forked before this process opens the store or starts a thread: an SQLite connection must
        // not be carried across a fork.
        const pid_t holder = ::fork();
        if (holder == 0) {
            ::close(held[0]);
            ::close(release[1]);
            SQLite::Database db(dir + "/tarsiccore.db", SQLite::OPEN_READWRITE);
            // Takes the write lock at once and not at the first write, while other connections can
            // still read.
            db.exec("BEGIN IMMEDIATE");
            char byte = 1;
            (void)!::write(held[1], &byte, 1);
            // Nothing is ever written to this pipe: read returns 0 once its last writing end is
            // closed. The holder therefore closed its own copy first, and the lock also goes if
            // the parent dies.
            while (::read(release[0], &byte, 1) > 0) { }
            db.exec("ROLLBACK");
            ::_exit(0);
        }
        ::close(held[1]);
        ::close(release[0]);
        char byte = 0;
        // Blocks until the lock is held. If the holder ends early, its end of the pipe closes and
        // read gives 0, so the assertion fails and the test does not hang.
        ASSERT_EQ(::read(held[0], &byte, 1), 1);

        // Set before the store is started, and in this child alone, so other tests keep their own
        // bound.
        setenv("TARSIC_STORE_BUSY_TIMEOUT_MS", std::to_string(boundMs).c_str(), 1);
        startProcess(dir);
        Host host;
        std::atomic<bool> writing {true};
        // Taken before the writer thread starts, so the measured time covers the whole wait.
        const auto start = Clock::now();
        // Filled by the writer thread without a lock, so it may be read only after the join.
        testsupport::RecordedAnswer written;
        std::thread writer([&] {
            written = answerOf(
                [&](ResultCallback cb) { host.login.setSystemInfo(R"({"mosaicNum":5})", cb); });
            writing = false;
        });
        // Reads go on while the write waits; the last one answered before the write's end is
        // well inside its wait.
        Clock::duration lastRead {};
        int reads = 0;
        while (writing) {
            const auto answer = answerOf([&](ResultCallback cb) {
                host.login.getTerminalInfo(R"({"sn":"","type":"getSystemInfo"})", cb);
            });
            EXPECT_EQ(answer.code, 0);
            // The write asks for 5 and is still waiting, so a read must see the stored 2.
            EXPECT_EQ(json::parse(answer.text).value("mosaicNum", 0), 2);
            // Looked at again because the write may have ended during the read; such a read does
            // not count as answered during the wait.
            if (writing) {
                lastRead = Clock::now() - start;
                ++reads;
            }
        }
        writer.join();
        const auto waited = Clock::now() - start;
        ::close(release[1]);
        // The release pipe is closed just above, before this wait: the holder ends only then, and
        // the other order would leave both processes waiting for each other.
        int status = 0;
        ::waitpid(holder, &status, 0);
        EXPECT_EQ(written.code, ERR_INSERT_DATA_FAIL) << written.text;
        EXPECT_GE(waited, std::chrono::milliseconds(boundMs));
        EXPECT_GT(reads, 0);
        // At least 750 ms in. A read answered in the first moments could have come before the
        // write began to wait, so a count above 0 alone would not show that reads went on.
        EXPECT_GE(lastRead, std::chrono::milliseconds(boundMs / 2))
            << "no read was answered while the write waited";
    }));
}

} // namespace
