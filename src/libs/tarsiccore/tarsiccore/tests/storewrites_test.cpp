// Every operation that writes the local store, on a store that cannot take the write: a full
// disk (a small tmpfs filled to its last byte) and a read-only store (a read-only view of its
// folder). Each answers a non-zero code and leaves what was stored as it was; what a process
// holds as stored is what a fresh process reads back. The store lives in a mount namespace of
// the test's own: one child holds the mounts and runs a writer and then a reader, each a process
// of its own.

#include "callbackrecorder.h"
#include "childrun.h"
#include "fulldisk.h"
#include "tempdir.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "layouttemplates/layouttemplates.h"
#include "ledsplicer/ledsplicer.h"
#include "login/login.h"
#include "moduleassist/moduleassist.h"
#include "programeditor/programeditor.h"
#include "programeditor/programfolderwriter.h"
#include "requester/itarsicrequester.h"
#include "spdlogger/spdlogger.h"
#include "tcp/encswhat.h"
#include "usermanager/usermanager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using F = TarsicFieldName;
using json = nlohmann::json;

// A terminal that takes every command: the connection stands, a log-in proves the remembered
// password wrong, a read gives its record, everything else is answered 0.
class TakingTerminal : public ITarsicRequester {
public:
    // Each answer is given on the caller's thread before request returns. The order of the tests
    // matters: the disconnection of kLoggedIn is picked out first, and the last test then leaves
    // the disconnection of any other terminal without a callback.
    void request(const TarsicRequestData& record, ResultCallback callback) override
    {
        // An established connection is reported by ERR_CONNECTION_SUCCESS, not by 0 as the other
        // answers are.
        if (record.what == WHAT_CONNECT)
            callback(ERR_CONNECTION_SUCCESS, "");
        else if (record.what == WHAT_LOGIN)
            callback(0, R"({"validition":false,"logined":false})");
        else if (record.what == WHAT_FIRMWARE_INFO)
            callback(0, R"({"mainVersion":"9.9.9"})");
        else if (record.what == WHAT_DISCONNECT && record.sn == kLoggedIn)
            callback(0, "");
        else if (record.what != WHAT_DISCONNECT)
            callback(0, "{}");
    }
    // The terminal whose disconnection is answered (the log-out's).
    static constexpr const char* kLoggedIn = "S3";
};

// The modules whose operations write the store, over the store of the process.
struct Modules {
    // Members are built in the order they are declared, and the modules below take references to
    // requester, store and ftp, so these three must stay above them.
    TakingTerminal requester;
    FtpClient ftp;
    // A reference to the process-wide store, not a store of its own: two Modules in one process
    // work on the same data.
    DataManager& store = DataManager::getInstance();
    ProgramEditor editor {requester, store, ftp};
    Login login {requester, store};
    UserManager users {requester, store};
    LEDSplicer splicer {requester, store, ftp};
};

using Call = std::function<void(Modules&, ResultCallback)>;

// The request becomes text when the table is built and is kept by value inside the call, so the
// call can run later, in a child process, after the json is gone.
Call editorCall(void (ProgramEditor::*op)(const std::string&, ResultCallback), json request)
{
    return [op, text = request.dump()](Modules& m, ResultCallback cb) { (m.editor.*op)(text, cb); };
}

// The same wrapping for Login; a pointer to member is tied to its class, so editorCall cannot take
// these.
Call loginCall(void (Login::*op)(const std::string&, ResultCallback), json request)
{
    return [op, text = request.dump()](Modules& m, ResultCallback cb) { (m.login.*op)(text, cb); };
}

// The addServerInfo case passes both lists, while its stored text is read from the second,
// TIMING_SERVERS_CUSTOM.
constexpr ModuleAssist::Lists kServerLists {F::TIMING_SERVERS_CUMORA, F::TIMING_SERVERS_CUSTOM};

// left and width are shares of the whole: window(0, 0.5) and window(0.5, 0.5) stand side by side
// and together fill a width of 1.
json window(double left, double width)
{
    return {
        {"width", width}, {"height", 1}, {"left", left}, {"top", 0}, {"zindex", 0}, {"index", 0}};
}

// A page with one container over its full area. The extra pair of braces around the container
// makes widgetContainers an array of one object; without it the value would become the object
// itself.
json page(const std::string& name)
{
    return {{"id", 1}, {"name", name},
        {"widgetContainers",
            {{{"id", 1}, {"layout", {{"x", "0"}, {"y", "0"}, {"width", "1"}, {"height", "1"}}}}}}};
}

// One write operation and the stored values it touches, as text; success is the code that
// tells the host its change is stored.
struct WriteCase {
    // Labels the case in failure messages and in the snapshot that the two processes compare.
    const char* name;
    Call call;
    // Run before and after the call in the writer, and once more in a fresh process, so it must
    // read through the store it is given and keep no state of its own.
    std::function<std::string(DataManager&)> stored;
    // A case passes when its answer differs from this code. Where a non-zero code is what reports
    // a completed write, as with ERR_PASSWORD_CLEARED, leaving 0 here would let that answer pass
    // as a failure.
    unsigned short success = 0;
};

// The line break after each field keeps neighbouring values apart, so width 19 with height 20 does
// not read the same as 192 with 0.
std::string programRow(DataManager& store, std::int64_t id)
{
    std::string text;
    for (F field : {F::PLAYLIST, F::AUDIOLIST, F::PLAN, F::width, F::height})
        text += store.getStringFromProgramID(id, field) + "\n";
    return text;
}

std::string templates(DataManager& store)
{
    return store.getString(F::PROGRAMTEMPLATE);
}

// Takes in every row, not just S1, because some cases aim at S2 or S3. A row added or removed
// changes the text as well as a changed column does.
std::string terminal(DataManager& store)
{
    std::string text;
    for (const auto& row : store.getAllDataFromSNTable())
        for (const auto& [column, value] : row)
            text += column + "=" + value + ";";
    return text;
}

// The cases run one after another on the same store. Since each is expected to change nothing,
// deleteProgram may stand in the middle and later cases still find the starting data.
std::vector<WriteCase> writeCases(const std::string& output)
{
    auto program1 = [](DataManager& s) { return programRow(s, 1); };
    // The starting point holds program 1, so a second program would show in the highest ID and in
    // row 2.
    auto programs = [](DataManager& s) {
        return std::to_string(s.getMaxProgramID()) + "|" + programRow(s, 2);
    };
    // The row, the stored path, then "1" or "0" for whether the play list is still in the folder
    // under output. makeProgram is sent to output/elsewhere, so files it makes there do not count
    // as a change; a changed row or path does.
    auto programAndFolder = [output](DataManager& s) {
        return programRow(s, 1) + s.getString(F::FILEPATH) + "|"
            + std::to_string(std::filesystem::exists(
                ProgramFolderWriter::programFolder(output, 1) + "/playlist1.json"));
    };
    auto systemInfo = [](DataManager& s) { return s.getString(F::mosaicSize); };
    auto servers = [](DataManager& s) { return s.getString(F::TIMING_SERVERS_CUSTOM); };
    // Both values are read, so losing just one of them shows: the starting text is "host|token".
    auto cloud = [](DataManager& s) {
        return s.clouldGetString(F::CloudUserName) + "|" + s.clouldGetString(F::CloudToken);
    };
    // One template group with two half-width windows. As in page(), the doubled braces make the
    // outer data an array holding a single object.
    const json layout = {{"data", {{{"data", {window(0, 0.5), window(0.5, 0.5)}}}}},
        {"size", {{"width", 100}, {"height", 100}}}};
    // A request has to ask for something other than what is stored, or a write that went through
    // would look like no change: audio2.json against the stored audio1.json, mosaicNum 4 against
    // 2, "renamed" against "first".
    return {
        {"addTpl", editorCall(&ProgramEditor::addTpl, layout), templates},
        {"editTpl",
            editorCall(&ProgramEditor::editTpl,
                {{"tplID", 1}, {"data", {window(0.1, 0.8)}},
                    {"size", {{"width", 5}, {"height", 5}}}}),
            templates},
        {"deleteTpl", editorCall(&ProgramEditor::deleteTpl, {{"tplID", {2}}}), templates},
        {"setSystemTplInfo",
            editorCall(&ProgramEditor::setSystemTplInfo, json::parse(R"({"data":[{"data":[]}]})")),
            templates},
        {"createProgram",
            editorCall(&ProgramEditor::createProgram,
                {{"name", "second"}, {"width", 64}, {"height", 32}, {"tplID", 1},
                    {"winInfo", window(0, 1)}}),
            programs},
        {"addPage", editorCall(&ProgramEditor::addPage, {{"programID", 1}, {"tplID", 2}}),
            program1},
        {"setPageParam",
            editorCall(&ProgramEditor::setPageParam,
                {{"programID", 1}, {"pageID", 1}, {"pageInfo", page("changed")}}),
            program1},
        {"setPageParams",
            editorCall(&ProgramEditor::setPageParams,
                {{"programID", 1}, {"sceneItems", {{{"id", 1}, {"page", page("all")}}}}}),
            program1},
        {"addWidget",
            editorCall(&ProgramEditor::addWidget,
                {{"programID", 1}, {"pageID", 1}, {"widgetContainerID", 1},
                    {"taskInfo", {{{"widgetMediaType", "TEXT"}, {"widget", {{"type", "TEXT"}}}}}}}),
            program1},
        {"deleteWidget",
            editorCall(&ProgramEditor::deleteWidget,
                {{"programID", 1}, {"pageID", 1}, {"widgetContainerID", 1}, {"widgetID", {1}}}),
            program1},
        {"setAudioMedioProgram",
            editorCall(&ProgramEditor::setAudioMedioProgram,
                {{"programID", 1},
                    {"taskInfo",
                        {{{"audioFileName", "audio2.json"},
                            {"data",
                                {{"audioList",
                                    {{{"originalDataSource", output + "/tone.wav"}}}}}}}}}}),
            program1},
        {"makeProgram",
            editorCall(&ProgramEditor::makeProgram,
                {{"outPutPath", output + "/elsewhere"}, {"programID", 1}}),
            programAndFolder},
        {"deleteProgram", editorCall(&ProgramEditor::deleteProgram, {{"programID", {1}}}),
            programAndFolder},
        {"setTerminalInfo",
            loginCall(&Login::setTerminalInfo,
                {{"sn", "S1"}, {"type", "aliasName"}, {"value", "renamed"}}),
            terminal},
        {"delTerminalInfo clearPassWord",
            loginCall(&Login::delTerminalInfo, {{"sn", "S1"}, {"type", "clearPassWord"}}),
            terminal},
        {"delTerminalInfo deleteTerminal",
            loginCall(&Login::delTerminalInfo, {{"sn", "S1"}, {"type", "deleteTerminal"}}),
            terminal},
        {"setScreenInfo",
            loginCall(&Login::setScreenInfo,
                json::array({{{"sn", "S1"}, {"screenMosaicInfo", {{"order", 3}}}}})),
            terminal},
        {"setScreenInfo of two screens",
            loginCall(&Login::setScreenInfo,
                json::array({{{"sn", "S1"}, {"screenMosaicInfo", {{"order", 4}}}},
                    {{"sn", "S2"}, {"screenMosaicInfo", {{"order", 5}}}}})),
            terminal},
        {"loginTerminal clearing the remembered password",
            loginCall(&Login::loginTerminal,
                {{"sn", "S1"}, {"ip", "10.0.0.1"}, {"username", "admin"}, {"password", "wrong"},
                    {"loginType", 0}, {"rememberPwd", 1}}),
            terminal, ERR_PASSWORD_CLEARED},
        {"loginTerminal",
            loginCall(&Login::loginTerminal,
                {{"sn", "S1"}, {"ip", "10.0.0.1"}, {"username", "admin"}, {"password", "x"},
                    {"loginType", 0}, {"rememberPwd", 0}}),
            terminal},
        {"disconnectFromTerminal",
            loginCall(&Login::disconnectFromTerminal, {{"sn", TakingTerminal::kLoggedIn}}),
            terminal},
        {"getFirmwareInfos", loginCall(&Login::getFirmwareInfos, {{"sn", "S1"}}), terminal},
        {"getProductInfo", loginCall(&Login::getProductInfo, {{"sn", "S1"}}), terminal},
        {"getconfiguration", loginCall(&Login::getconfiguration, {{"sn", "S1"}}), terminal},
        {"getInstalledPackageVersions",
            loginCall(&Login::getInstalledPackageVersions, {{"sn", "S1"}}), terminal},
        {"setUserInfo",
            [](Modules& m, ResultCallback cb) {
                // Written out as a lambda because the two helpers wrap members of ProgramEditor
                // and Login only.
                m.users.setUserInfo(
                    R"({"sn":"S1","userInfo":{"aliasName":"Lobby","registerAddress":{"address":"","city":"","country":"","county":"","province":""}}})",
                    cb);
            },
            terminal},
        {"SetSpliceInfo",
            [](Modules& m, ResultCallback cb) {
                m.splicer.SetSpliceInfo(
                    R"({"sn":"S1","SpliceInfo":{"height":1080,"isScale":false,"offsetX":0,"offsetY":0,"order":2,"orderNum":4,"videoSource":1,"width":1920}})",
                    cb);
            },
            terminal},
        {"setSystemInfo", loginCall(&Login::setSystemInfo, {{"mosaicNum", 4}}), systemInfo},
        {"logOut", [](Modules& m, ResultCallback cb) { m.login.logOut(cb); }, cloud},
        {"addServerInfo",
            [](Modules& m, ResultCallback cb) {
                // A static function that works on the store directly, so of the modules only the
                // store is used.
                ModuleAssist::addServerInfo(m.store, kServerLists,
                    json {{"label", "new"}, {"node", "10.9.9.9"}}.dump(), cb);
            },
            servers},
    };
}

// What the host has stored before the faults: a program with a page, a widget, audio and its
// folder, the templates, a terminal with a remembered password, system settings, a server, a
// cloud sign-in.
void storeStartingPoint(const std::string& output)
{
    // The store must already be initialised by the caller. The order below matters: templates
    // before the program that names tplID 2, and the program's contents before its folder is made.
    DataManager& store = DataManager::getInstance();
    ASSERT_TRUE(LayoutTemplates::setSystemTplInfo(store, LayoutTemplates::defaultDocument()));
    Modules m;
    // An assertion that fails in here leaves this lambda, not the function around it: the
    // remaining steps still run, and the failure stays recorded with the test.
    auto ok = [&](const Call& call) {
        testsupport::CallbackRecorder recorder;
        call(m, recorder.callback());
        // Checked without waiting, so ok suits operations that answer before they return; one that
        // answers later would count 0 here.
        ASSERT_EQ(recorder.count(), 1u);
        ASSERT_EQ(recorder.at(0).code, 0) << recorder.at(0).text;
    };
    {
        // The audio requests, here and in the table, name this file as their source. The temporary
        // stream closes it at the end of the statement, before any of them runs.
        std::ofstream(output + "/tone.wav") << "RIFF";
    }
    // The first program of an empty store; the requests that follow, and most of the table,
    // address it as programID 1.
    ok(editorCall(&ProgramEditor::createProgram,
        {{"name", "first"}, {"width", 1920}, {"height", 1080}, {"tplID", 2},
            {"winInfo", window(0, 1)}}));
    // Gives the deleteWidget case its target, widgetID 1.
    ok(editorCall(&ProgramEditor::addWidget,
        {{"programID", 1}, {"pageID", 1}, {"widgetContainerID", 1},
            {"taskInfo", {{{"widgetMediaType", "TEXT"}, {"widget", {{"type", "TEXT"}}}}}}}));
    ok(editorCall(&ProgramEditor::setAudioMedioProgram,
        {{"programID", 1},
            {"taskInfo",
                {{{"audioFileName", "audio1.json"},
                    {"data",
                        {{"audioList", {{{"originalDataSource", output + "/tone.wav"}}}}}}}}}}));
    // Puts playlist1.json into output/program1, the file that programAndFolder and the end of
    // runTable look for.
    ok(editorCall(&ProgramEditor::makeProgram, {{"outPutPath", output}, {"programID", 1}}));
    // The remembered password must be set, or the log-in with a wrong one would have nothing to
    // clear.
    ASSERT_TRUE(store.setMapValueFromSN("S1",
        {{F::sn, "S1"}, {F::aliasName, "first"}, {F::rememberPwd, "1"}, {F::ip, "10.0.0.1"}}));
    // Marked as logged in so that disconnectFromTerminal has a state to change; this is also the
    // one terminal whose disconnection gets an answer.
    ASSERT_TRUE(store.setMapValueFromSN(
        TakingTerminal::kLoggedIn, {{F::sn, TakingTerminal::kLoggedIn}, {F::logined, "1"}}));
    ASSERT_TRUE(store.setString(F::mosaicSize, R"({"mosaicNum":2})"));
    ASSERT_TRUE(store.setString(F::TIMING_SERVERS_CUSTOM,
        R"({"serverInfo":[{"label":"old","node":"10.1.1.1","islocal":true}]})"));
    ASSERT_TRUE(store.clouldSetString(F::CloudUserName, "host"));
    ASSERT_TRUE(store.clouldSetString(F::CloudToken, "token"));
}

// Every case's stored text under its name, in table order. Writer and reader must use the same
// table, since the texts are compared whole.
std::string snapshot(const std::vector<WriteCase>& cases)
{
    std::string text;
    for (const WriteCase& c : cases)
        text += std::string(c.name) + ":\n" + c.stored(DataManager::getInstance()) + "\n";
    return text;
}

// The stream is a temporary, so the text is flushed and the file closed before this returns and
// another process reads it.
void writeText(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::trunc) << text;
}

// A file that cannot be opened gives an empty text, which no snapshot of the table equals.
std::string readText(const std::string& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

enum class Fault { fullDisk, readOnly };

// Runs the table against one fault. The store's folder is a small tmpfs; the output folder and
// the result files stay on the ordinary disk.
void runTable(Fault fault)
{
    // Everything but the store lies beside storeDir, not in it, so the log, the program folders
    // and the result file can still be written when the store cannot. The folder is created first
    // because it serves as the mount point.
    testsupport::TempDir outside;
    const std::string storeDir = outside.path() + "/db";
    const std::string output = outside.path() + "/programs";
    std::filesystem::create_directories(storeDir);
    std::filesystem::create_directories(output);
    // The processes share no memory; the writer hands its view of the store to the reader through
    // this file.
    const std::string heldFile = outside.file("held.txt");

    auto onTheSmallDisk = [&](testsupport::FullDisk& disk) {
        const std::vector<WriteCase> cases = writeCases(output);
        const std::string logFile = outside.file("store.log");
        // Each process sets up its own logger and opens the store itself, so nothing held in
        // memory passes from one stage to the next.
        auto process = [&](const std::function<void()>& body) {
            return testsupport::runInChild([&] {
                SpdLogger::init(logFile, 10, 2, LogLevel::Info, nullptr, false);
                body();
            });
        };
        // The starting data is written and the store closed while writing still works; the fault
        // comes afterwards.
        ASSERT_TRUE(process([&] {
            ASSERT_TRUE(DataManager::getInstance().init(storeDir + "/", "tarsiccore.db"));
            storeStartingPoint(output);
            DataManager::getInstance().close();
        }));
        // The read-only view is in place before the writer opens the store, so init itself has to
        // cope with it. The full disk is set up later, inside the writer.
        if (fault == Fault::readOnly) {
            ASSERT_TRUE(disk.makeReadOnly());
        }
        ASSERT_TRUE(process([&] {
            DataManager& store = DataManager::getInstance();
            ASSERT_TRUE(store.init(storeDir + "/", "tarsiccore.db"));
            // Opening comes before filling, because SQLite needs room to create its log files.
            if (fault == Fault::fullDisk) {
                // The store holds its log files open from here on.
                ASSERT_FALSE(store.getString(F::PROGRAMTEMPLATE).empty());
                // SQLite maps this file into memory. Touching a page that a full tmpfs cannot back
                // would end the process with SIGBUS instead of returning an error, so its blocks
                // are claimed while there is room.
                ASSERT_TRUE(
                    testsupport::FullDisk::allocateWholeFile(disk.file("tarsiccore.db-shm")));
                // Comes last: whatever was not allocated by now finds no space.
                ASSERT_TRUE(disk.fill());
            }
            Modules m;
            for (const WriteCase& c : cases) {
                // Taken anew for each case, so a write that slips through is blamed on its own
                // case and not on those after it.
                const std::string before = c.stored(store);
                testsupport::CallbackRecorder recorder;
                c.call(m, recorder.callback());
                // The log-in answers once its connection has settled.
                ASSERT_TRUE(recorder.waitFor(1, std::chrono::seconds(10))) << c.name;
                // One answer exactly: an operation that reported the failure and then answered
                // again would be caught here.
                ASSERT_EQ(recorder.count(), 1u) << c.name;
                EXPECT_NE(recorder.at(0).code, c.success)
                    << c.name << " was answered as stored: " << recorder.at(0).text;
                // Read by the process that made the attempt, this catches a change kept in its
                // memory; the reader process below checks what the files hold.
                EXPECT_EQ(c.stored(store), before) << c.name << " changed the store";
            }
            // Reached only when every case has answered: an ASSERT that fails in the loop leaves
            // first, and the file is not written.
            writeText(heldFile, snapshot(cases));
        }));
        // Gives the disk its room back, so that the reader can open the store. The read-only run
        // has no such file.
        if (fault == Fault::fullDisk)
            std::filesystem::remove(disk.file("filler"));
        // A fresh process reads what the writer held as stored.
        ASSERT_TRUE(process([&] {
            ASSERT_TRUE(DataManager::getInstance().init(storeDir + "/", "tarsiccore.db"));
            // Differs if the writer held a value that never reached the files, or if a write
            // answered as failed was in fact stored.
            EXPECT_EQ(snapshot(cases), readText(heldFile));
        }));
        // The program's folder outlived the deletion that failed.
        EXPECT_TRUE(std::filesystem::exists(output + "/program1/playlist1.json"));
    };
    // 4 << 20 is 4,194,304 bytes, 4 MiB: room for the starting data, yet quickly filled.
    const auto holder = testsupport::runOnFullDisk(4 << 20, storeDir, onTheSmallDisk);
    // Looked at before result, since a run that was skipped proves nothing either way. The skip
    // returns from runTable, and the tests do nothing after it.
    if (holder.skipped)
        GTEST_SKIP() << holder.reason;
    EXPECT_TRUE(holder.result);
}

TEST(StoreWrites, OnAFullDiskEveryWriteFailsAndChangesNothing)
{
    runTable(Fault::fullDisk);
}

// Here the writer never has a writable store: it opens, reads and attempts every case on the
// read-only view.
TEST(StoreWrites, OnAReadOnlyStoreEveryWriteFailsAndChangesNothing)
{
    runTable(Fault::readOnly);
}

} // namespace
