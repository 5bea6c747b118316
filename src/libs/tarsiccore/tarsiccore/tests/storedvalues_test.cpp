// What is stored stays what it is, and what the host is told is stored is: a stored list that
// cannot be read is never built on, a log-in or log-out the store did not take is not answered
// 0, a migration never overwrites a stored program, a cached digest answers only for the file
// it was made from, and a run's side file is never taken for a dead run's. Each row runs in a
// process of its own over a real store file in a folder of its own.

#include "callbackrecorder.h"
#include "childrun.h"
#include "heldstore.h"
#include "tempdir.h"
#include "testfiles.h"

#include "databasemigration/databasemigration.h"
#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "ftp/ftpclient.h"
#include "login/login.h"
#include "moduleassist/moduleassist.h"
#include "programeditor/programeditor.h"
#include "requester/itarsicrequester.h"
#include "sidefile/sidefile.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tcp/encswhat.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using F = TarsicFieldName;
using json = nlohmann::json;
namespace fs = std::filesystem;

// Runs a table of store scenarios as one parameterised test. Its body starts a child process,
// opens the store in a temporary folder and hands that folder to the row's function. A row puts a
// value or a held write lock in place, sends a request through answerOf, which turns the callback
// into a value, then compares the answer's code and reads the store back. Log-ins and reads go to
// AnsweringTerminal, whose replies come back inside the call. The store has to be open before a
// row runs, since rows fetch the DataManager singleton without initialising it.
constexpr ModuleAssist::Lists kLists {F::TIMING_SERVERS_CUMORA, F::TIMING_SERVERS_CUSTOM};

// A terminal that answers every command at once: the connection stands, a log-in is taken, a
// read gives its record, a disconnection is done. beforeLogin runs before the log-in's reply.
class AnsweringTerminal : public ITarsicRequester {
public:
    // Calls back on the caller's thread before returning, so a reply may lead straight to the next
    // request. The lock covers just the recording for that reason: held across the callback, a
    // nested request would lock the same non-recursive mutex again.
    void request(const TarsicRequestData& record, ResultCallback callback) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands.push_back(record.what);
        }
        if (record.what == WHAT_CONNECT) {
            callback(ERR_CONNECTION_SUCCESS, "");
        } else if (record.what == WHAT_LOGIN) {
            // An unset std::function throws when called, hence the test. The command is already
            // recorded here, but its reply has not been given, which lets a row change the store's
            // state between the two.
            if (beforeLogin)
                beforeLogin();
            callback(0, R"({"validition":true,"logined":true})");
        } else if (record.what == WHAT_FIRMWARE_INFO) {
            callback(0, R"({"mainVersion":"9.9.9"})");
        } else {
            callback(0, "");
        }
    }
    // Returns a copy made under the lock, so the caller can inspect it while further requests are
    // recorded.
    std::vector<unsigned short> commands()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }
    // Read without m_mutex, so it must be set before the log-in starts, and whatever it captures
    // by reference must outlive that log-in.
    std::function<void()> beforeLogin;

private:
    std::mutex m_mutex;
    std::vector<unsigned short> m_commands;
};

// The store's write lock held by another connection (the busy bound is 100 ms here).
class HeldStore : public testsupport::HeldStore {
public:
    // The path must name the same file the test body opens, or the lock would be held on a store
    // no row uses.
    explicit HeldStore(const std::string& root)
        : testsupport::HeldStore(root + "/tarsiccore.db")
    {
    }
};

// Turns a callback-style call into a returned answer. It uses EXPECT because gtest's ASSERT macros
// work only in functions returning void. With no answer after ten seconds the test has failed
// already, and an empty answer is returned instead of reading at(0) from an empty recorder.
testsupport::RecordedAnswer answerOf(const std::function<void(ResultCallback)>& call)
{
    testsupport::CallbackRecorder recorder;
    call(recorder.callback());
    // The log-in answers once its connection has settled.
    EXPECT_TRUE(recorder.waitFor(1, std::chrono::seconds(10)));
    // A wait of zero checks the count as it stands now: a second answer already given fails the
    // row, and no time is spent waiting for a later one.
    EXPECT_TRUE(recorder.staysAt(1, std::chrono::milliseconds(0)));
    return recorder.count() == 0 ? testsupport::RecordedAnswer {} : recorder.at(0);
}

// Joins the columns of the terminal's record as "column=value;". A serial number with no record
// gives an empty string, which is how a row checks that nothing at all was written for it.
std::string row(DataManager& store, const std::string& sn)
{
    std::string text;
    for (const auto& terminal : store.getAllDataFromSNTable())
        if (terminal.count("sn") && terminal.at("sn") == sn)
            for (const auto& [column, value] : terminal)
                text += column + "=" + value + ";";
    return text;
}

void writeFile(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the bytes are on file before a
    // following setModified. A later flush would overwrite the time set there. Truncating keeps
    // the same file, unlike a rename over it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Sets the file's modification time to seconds after the epoch.
void setModified(const std::string& path, long seconds)
{
    // Both access and modification time are set, with no nanoseconds. A failed ASSERT leaves this
    // helper only, and the calling row goes on.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Builds the size and time pair a digest row is tied to. Seconds are scaled to nanoseconds in 64
// bits: a time of 2000 s with no fraction gives 2000000000000. If stat fails, the zeroed status
// yields 0 and 0 beside the recorded failure.
MediaFile mediaFileOf(const std::string& path)
{
    struct stat status { };
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return {static_cast<std::int64_t>(status.st_size),
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec};
}

// Gives the expected digest from the text itself, independent of any file or stored row.
std::string md5Of(const std::string& text)
{
    return TarsicCommon().getStringMD5(text);
}

// The playlist is JSON dumped to text inside the JSON record, and the ID and sizes are text as
// well. The inner id stays 1 for every program, so the rows vary the outer ID alone.
json oldProgram(int id, const std::string& name)
{
    return {{"ID", std::to_string(id)},
        {"PLAYLIST", json {{"id", 1}, {"name", name}, {"sceneItems", json::array()}}.dump()},
        {"Width", "64"}, {"Height", "32"}};
}

struct Row {
    const char* tag; // the case's name in the test list
    const char* name;
    // Gets the folder's path without a closing slash, so a row adds "/" itself. An ASSERT inside
    // it ends just this function.
    std::function<void(const std::string& root)> run;
};

// The table is built when gtest registers the tests, in the parent process and before any store is
// open. A row must therefore touch the store only inside its function, never while the table is
// being made.
std::vector<Row> rows()
{
    return {
        {"UnreadableServerList",
            "an unreadable stored server list is no change's start and no answer",
            [](const std::string&) {
                DataManager& store = DataManager::getInstance();
                const std::string server = json {{"label", "new"}, {"node", "10.9.9.9"}}.dump();
                // The add has to stay first: changes.front() is used at the end of this row. The
                // functions hold store and server by reference and so are valid only within this
                // row.
                const std::vector<std::function<void(ResultCallback)>> changes {
                    [&](ResultCallback cb) {
                        ModuleAssist::addServerInfo(store, kLists, server, cb);
                    },
                    [&](ResultCallback cb) {
                        ModuleAssist::addNetTimingInfoList(
                            store, kLists, json {{"serverInfo", {json::parse(server)}}}.dump(), cb);
                    },
                    [&](ResultCallback cb) {
                        ModuleAssist::deleteServerInfo(store, kLists, server, cb);
                    },
                    [&](ResultCallback cb) {
                        ModuleAssist::updateServerInfo(store, kLists,
                            json {{"oldServer", json::parse(server)},
                                {"newServer", json::parse(server)}}
                                .dump(),
                            cb);
                    },
                };
                // Cut short, no JSON, or JSON that is no list record (read leniently, each
                // would be a list with nothing in it).
                for (const std::string broken :
                    {R"({"serverInfo":[{"label":"a")", "x", "null", "5", R"("text")", "[1,2]",
                        R"({"serverInfo":5})", R"({"serverInfo":[{"label":7}]})"}) {
                    SCOPED_TRACE(broken);
                    // The text goes in as it is, with no check of its form. The last two samples
                    // parse as objects, one with a number for serverInfo and one whose label is a
                    // number, so refusing them takes a check of types as well as a successful
                    // parse.
                    ASSERT_TRUE(store.setString(F::TIMING_SERVERS_CUSTOM, broken));
                    for (const auto& change : changes) {
                        EXPECT_EQ(answerOf(change).code, ERR_INSERT_DATA_FAIL);
                        // Comparing the whole text shows that a refused change neither repaired
                        // nor emptied the field. It also leaves the same broken start for the next
                        // change in the loop.
                        EXPECT_EQ(store.getString(F::TIMING_SERVERS_CUSTOM), broken);
                    }
                    const auto listed = answerOf([&](ResultCallback cb) {
                        ModuleAssist::getServerListInfo(store, kLists, R"({"lang":"en"})", cb);
                    });
                    // Reading reports a different code from changing: a JSON error here, a failed
                    // insert above. The wording is checked because an empty list with a plausible
                    // code would hide the damage from the host.
                    EXPECT_EQ(listed.code, ERR_JSON_EXCEPTION) << listed.text;
                    EXPECT_NE(listed.text.find("cannot be read"), std::string::npos) << listed.text;
                }
                // An empty field is an empty list: the first add after it is stored.
                ASSERT_TRUE(store.setString(F::TIMING_SERVERS_CUSTOM, ""));
                EXPECT_EQ(answerOf(changes.front()).code, 0);
                EXPECT_EQ(
                    json::parse(store.getString(F::TIMING_SERVERS_CUSTOM))["serverInfo"].size(),
                    1u);
            }},
        {"UnreadableSystemSettings",
            "unreadable stored system settings are no merge's start and no answer",
            [](const std::string&) {
                DataManager& store = DataManager::getInstance();
                AnsweringTerminal terminal;
                Login login(terminal, store);
                for (const std::string broken :
                    {"[1,", "null", "7", "[]", R"("text")", R"({"mosaicNum":"four"})"}) {
                    SCOPED_TRACE(broken);
                    // Besides text that does not parse, the samples cover valid JSON that is no
                    // object, such as 7 or [], and an object whose mosaicNum is text where a
                    // number is expected.
                    ASSERT_TRUE(store.setString(F::mosaicSize, broken));
                    EXPECT_EQ(answerOf([&](ResultCallback cb) {
                        login.setSystemInfo(R"({"mosaicNum":4})", cb);
                    }).code,
                        ERR_INSERT_DATA_FAIL);
                    // Checked before the read below, so a set that had replaced the broken text
                    // would be caught here and not mistaken for a read problem.
                    EXPECT_EQ(store.getString(F::mosaicSize), broken);
                    EXPECT_EQ(answerOf([&](ResultCallback cb) {
                        login.getTerminalInfo(R"({"sn":"","type":"getSystemInfo"})", cb);
                    }).code,
                        ERR_JSON_EXCEPTION);
                }
                // Readable settings are merged as before.
                ASSERT_TRUE(store.setString(F::mosaicSize, R"({"mosaicNum":2})"));
                EXPECT_EQ(answerOf([&](ResultCallback cb) {
                    login.setSystemInfo(R"({"mosaicNum":4})", cb);
                }).code,
                    0);
                // The stored 2 must have become 4. The default of 0 makes a missing key fail the
                // comparison instead of throwing.
                EXPECT_EQ(json::parse(store.getString(F::mosaicSize)).value("mosaicNum", 0), 4);
            }},
        {"UnreadableTemplates", "stored templates that are JSON but no list are no add's start",
            [](const std::string&) {
                DataManager& store = DataManager::getInstance();
                AnsweringTerminal terminal;
                FtpClient ftp;
                ProgramEditor editor(terminal, store, ftp);
                const json window = {{"width", 1}, {"height", 1}, {"left", 0}, {"top", 0},
                    {"zindex", 0}, {"index", 0}};
                // One window of 1 by 1 within a size of 9 by 9. The row asks just for a non-zero
                // code, so the layout must itself be one the editor takes, or its refusal would
                // say nothing about the stored templates.
                const json layout
                    = {{"data", {{{"data", {window}}}}}, {"size", {{"width", 9}, {"height", 9}}}};
                for (const std::string broken : {"null", "5", "[]"}) {
                    SCOPED_TRACE(broken);
                    ASSERT_TRUE(store.setString(F::PROGRAMTEMPLATE, broken));
                    EXPECT_NE(
                        answerOf([&](ResultCallback cb) { editor.addTpl(layout.dump(), cb); }).code,
                        0);
                    EXPECT_EQ(store.getString(F::PROGRAMTEMPLATE), broken);
                }
            }},
        {"DownloadHandedToItsRun",
            "a download renamed over a run's side file is never free for another run's clean-up",
            [](const std::string& root) {
                const std::string target = root + "/pkg.bin";
                // Two side files are chained here. The outer one stands for the target, and the
                // download takes the outer one's path as its own target. Committing the download
                // replaces the outer file, and committing the outer one then moves those bytes to
                // pkg.bin.
                SideFile outer(target);
                ASSERT_TRUE(outer.create());
                // Closing leaves the file in place under its name, ready to be replaced by the
                // download.
                ASSERT_TRUE(outer.close());
                {
                    SideFile download(outer.path());
                    ASSERT_TRUE(download.create());
                    ASSERT_TRUE(download.write("package", 7));
                    ASSERT_TRUE(download.commit());
                }
                // Another run to the same target starts (and cleans up) before this run holds
                // the file it was handed.
                {
                    SideFile other(target);
                    ASSERT_TRUE(other.create());
                }
                // Checked apart from holdReplaced, so a file lost to the other run's clean-up is
                // told apart from a failure to take hold of it. The check has to come after the
                // other run's create, which is where the clean-up happens.
                ASSERT_TRUE(fs::exists(outer.path())) << "the live run's file was removed";
                ASSERT_TRUE(outer.holdReplaced()) << outer.error();
                ASSERT_TRUE(outer.commit());
                // The other run never commits, so the target can hold only what the outer run
                // moved there, and "package" shows it was the download's bytes.
                EXPECT_EQ(testsupport::readWholeFile(target), "package");
            }},
        {"HandOversBesideCleanUps",
            "runs handing files over and runs cleaning up beside them lose no live file",
            [](const std::string& root) {
                const std::string target = root + "/pkg.bin";
                std::atomic<bool> done {false};
                // Counted from both threads, hence atomic.
                std::atomic<int> lost {0};
                std::thread cleaner([&] {
                    while (!done) {
                        // Each pass creates a side file for the same target and drops it
                        // uncommitted, so clean-ups keep falling between the steps of the
                        // hand-over below. A create that fails counts as a loss too.
                        SideFile other(target);
                        if (!other.create())
                            ++lost;
                    }
                });
                for (int round = 0; round < 300; ++round) {
                    SideFile outer(target);
                    ASSERT_TRUE(outer.create());
                    ASSERT_TRUE(outer.close());
                    SideFile download(outer.path());
                    ASSERT_TRUE(download.create());
                    // Each round writes a text of its own. With a fixed text, a target left over
                    // from round 4 would pass for the result of round 5.
                    const std::string text = "round " + std::to_string(round);
                    ASSERT_TRUE(download.write(text.data(), text.size()));
                    ASSERT_TRUE(download.commit());
                    // The steps stop at the first failure, so a round adds at most one to the
                    // count. The target can be compared at once because the cleaner never commits
                    // to it.
                    if (!outer.holdReplaced() || !outer.commit()
                        || testsupport::readWholeFile(target) != text)
                        ++lost;
                }
                // Must be set before the join, or the cleaner would loop on and the join would
                // never return.
                done = true;
                cleaner.join();
                EXPECT_EQ(lost, 0);
                // Looked at only after the join, since a running cleaner could have a side file of
                // its own here. By now each round's objects are destroyed as well, so a remaining
                // side name is a leftover.
                for (const auto& entry : fs::directory_iterator(root))
                    EXPECT_FALSE(SideFile::isSideName(entry.path().filename().string()))
                        << entry.path();
            }},
        {"LogInNotStored",
            "a log-in the store does not take is answered 65347 before anything is sent",
            [](const std::string& root) {
                DataManager& store = DataManager::getInstance();
                AnsweringTerminal terminal;
                Login login(terminal, store);
                {
                    // Held in a scope of its own, so the lock is released before the store is read
                    // back and before the second log-in needs to write.
                    HeldStore held(root);
                    const auto answered = answerOf([&](ResultCallback cb) {
                        login.loginTerminal(json {{"sn", "S1"}, {"ip", "10.0.0.1"},
                                                {"loginType", 0}, {"rememberPwd", 1}}
                                                .dump(),
                            cb);
                    });
                    EXPECT_EQ(answered.code, ERR_INSERT_DATA_FAIL) << answered.text;
                    // An empty command list shows the order: the log-in's record is written first,
                    // and without it not even the connection is asked for.
                    EXPECT_TRUE(terminal.commands().empty());
                }
                EXPECT_EQ(row(store, "S1"), "");
                // The log-in's reply the store does not take.
                std::unique_ptr<HeldStore> held;
                // The lock is taken only once the log-in command has reached the terminal. The
                // write before the connection therefore succeeds, and the one that fails is the
                // write of the reply.
                terminal.beforeLogin = [&] { held = std::make_unique<HeldStore>(root); };
                const auto replied = answerOf([&](ResultCallback cb) {
                    login.loginTerminal(
                        json {{"sn", "S1"}, {"ip", "10.0.0.1"}, {"loginType", 0}}.dump(), cb);
                });
                // Releases the store before it is read. The pointer is declared outside the
                // callback because the lock has to last beyond beforeLogin, until the reply has
                // been handled.
                held.reset();
                EXPECT_EQ(replied.code, ERR_INSERT_DATA_FAIL) << replied.text;
                // Only this field is checked, not the whole record: the write made before the
                // connection went through, so a record for S1 may exist.
                EXPECT_EQ(store.getStringFromSN("S1", F::logined), "");
            }},
        {"LogOutAndReadNotStored",
            "a log-out or a read whose record the store does not take is answered 65347",
            [](const std::string& root) {
                DataManager& store = DataManager::getInstance();
                AnsweringTerminal terminal;
                Login login(terminal, store);
                // Starts from a logged-in terminal, so that a log-out which was not stored can be
                // seen as an unchanged "1".
                ASSERT_TRUE(store.setMapValueFromSN("S1", {{F::logined, "1"}}));
                const std::string request = json {{"sn", "S1"}}.dump();
                {
                    // The terminal answers both commands with code 0, so the failure codes below
                    // come from the store and not from the device.
                    HeldStore held(root);
                    EXPECT_EQ(answerOf([&](ResultCallback cb) {
                        login.disconnectFromTerminal(request, cb);
                    }).code,
                        ERR_INSERT_DATA_FAIL);
                    EXPECT_EQ(answerOf([&](ResultCallback cb) {
                        login.getFirmwareInfos(request, cb);
                    }).code,
                        ERR_INSERT_DATA_FAIL);
                }
                EXPECT_EQ(store.getStringFromSN("S1", F::logined), "1");
                EXPECT_EQ(store.getStringFromSN("S1", F::firmwareInfo), "");
                // Taken, they answer as before.
                EXPECT_EQ(answerOf([&](ResultCallback cb) {
                    login.disconnectFromTerminal(request, cb);
                }).code,
                    0);
                // A stored log-out writes "0" and does not clear the field, which keeps it
                // distinct from a terminal never logged in, whose field reads empty.
                EXPECT_EQ(store.getStringFromSN("S1", F::logined), "0");
                EXPECT_EQ(
                    answerOf([&](ResultCallback cb) { login.getFirmwareInfos(request, cb); }).code,
                    0);
                EXPECT_NE(store.getStringFromSN("S1", F::firmwareInfo), "");
            }},
        {"MigrationOfATakenId",
            "a migration naming a stored program's ID, or one ID twice, writes nothing",
            [](const std::string&) {
                DataManager& store = DataManager::getInstance();
                AnsweringTerminal terminal;
                DatabaseMigration migration(terminal, store);
                // The one program present before any migration. It also makes 3 the highest ID,
                // which the check after the refused migrations relies on.
                ASSERT_TRUE(store.setStringWithProgramID(3, F::PLAYLIST, "stored playlist"));
                auto migrate = [&](const json& programs) {
                    return answerOf([&](ResultCallback cb) {
                        migration.dataBaseMigration(
                            json {{"program", programs}, {"templates", json::array()}}.dump(), cb);
                    });
                };
                // The free ID 7 comes before the taken 3 on purpose. A migration that wrote each
                // program as it met it would have stored 7 by the time it reached the clash.
                const auto taken
                    = migrate(json::array({oldProgram(7, "seven"), oldProgram(3, "three")}));
                EXPECT_EQ(taken.code, ERR_NAME_ALREADY_EXIST);
                EXPECT_NE(taken.text.find("program ID 3"), std::string::npos) << taken.text;
                const auto twice = migrate(json::array({oldProgram(8, "a"), oldProgram(8, "b")}));
                EXPECT_EQ(twice.code, ERR_NAME_ALREADY_EXIST);
                EXPECT_NE(twice.text.find("program ID 8"), std::string::npos) << twice.text;
                // One ID in two spellings; an ID that is no text; one past 32 bits.
                json spelled = oldProgram(9, "b");
                // Both spellings mean 9, so IDs have to be compared as numbers: as text, "9" and "
                // 9 " would differ and the second would overwrite the first.
                spelled["ID"] = " 9 ";
                EXPECT_EQ(migrate(json::array({oldProgram(9, "a"), spelled})).code,
                    ERR_NAME_ALREADY_EXIST);
                json number = oldProgram(10, "n");
                // A JSON number where text is required is a malformed request, so the code differs
                // from the one for a clash. A valid program again comes first.
                number["ID"] = 10;
                EXPECT_EQ(
                    migrate(json::array({oldProgram(11, "a"), number})).code, ERR_JSON_EXCEPTION);
                json huge = oldProgram(12, "h");
                // 99999999999 is above 4294967295, the largest unsigned 32-bit value. It must be
                // refused, since cutting it down to 32 bits would give some other program's
                // number.
                huge["ID"] = "99999999999";
                const auto past = migrate(json::array({oldProgram(12, "a"), huge}));
                EXPECT_EQ(past.code, ERR_COMMON) << past.text;
                EXPECT_EQ(store.getStringFromProgramID(3, F::PLAYLIST), "stored playlist");
                // Still 3, so none of the IDs 7 to 12 from the refused migrations was written, not
                // even the valid programs placed first.
                EXPECT_EQ(store.getMaxProgramID(), 3);
                // Free IDs are taken over under their old numbers.
                const auto free = migrate(json::array({oldProgram(7, "seven")}));
                EXPECT_EQ(free.code, 0) << free.text;
                EXPECT_EQ(
                    json::parse(store.getStringFromProgramID(7, F::PLAYLIST))["name"], "seven");
                EXPECT_EQ(store.getStringFromProgramID(3, F::PLAYLIST), "stored playlist");
            }},
        {"DigestOfAChangedFile", "a cached digest answers only for the file it was made from",
            [](const std::string& root) {
                DataManager& store = DataManager::getInstance();
                TarsicCommon common;
                const std::string media = root + "/clip.mp4";
                writeFile(media, "aaaa");
                // Times are set by hand because two quick writes can receive the same timestamp.
                // "aaaa" and "bbbb" are both 4 bytes long, so the move from 1000 to 2000 is the
                // only outward sign of the change.
                setModified(media, 1000);
                EXPECT_EQ(common.getFileMD5(media), md5Of("aaaa"));
                // Asking for the digest also stores it: nothing else in this row has written one
                // yet.
                EXPECT_EQ(store.getMD5FromMediaPath(media), md5Of("aaaa"));
                // Changed in place, same size.
                writeFile(media, "bbbb");
                setModified(media, 2000);
                EXPECT_EQ(common.getFileMD5(media), md5Of("bbbb"));
                EXPECT_EQ(store.getMD5FromMediaPath(media), md5Of("bbbb"));
                // Replaced by another file under the same name.
                writeFile(root + "/other", "a longer file");
                fs::rename(root + "/other", media);
                // The rename brings the other file's own size and time along: 13 bytes instead of
                // 4, and a time that was not set by hand.
                EXPECT_EQ(common.getFileMD5(media), md5Of("a longer file"));
                // A row of the file as it is answers without a read: the cache still serves.
                const std::string cached(32, 'c');
                ASSERT_TRUE(store.change("cached", [&](StoreChange& change) {
                    return change.setMD5Of(media, mediaFileOf(media), cached);
                }) == IDataManager::StoreResult::stored);
                EXPECT_EQ(common.getFileMD5(media), cached);
                // A cell that is cut short or edited is no cache: the file is read again.
                const std::string file = std::to_string(mediaFileOf(media).size) + ":"
                    + std::to_string(mediaFileOf(media).modifiedNs) + ":";
                // A full cell is size, colon, time, colon and 32 digest characters. The samples
                // keep the correct file part and break the digest: absent, 31 long, 33 long, and
                // 32 long but with z, which is no hexadecimal digit.
                for (const std::string cell : {file, file + std::string(31, 'c'),
                         file + std::string(33, 'c'), file + std::string(32, 'z')}) {
                    SCOPED_TRACE(cell);
                    // Written over a second connection, past the store's own methods, and closed
                    // at the end of the statement so that it holds no lock when the digest is
                    // asked for. The cell holds just digits, colons and letters, so it needs no
                    // quoting.
                    SQLite::Database(root + "/tarsiccore.db", SQLite::OPEN_READWRITE)
                        .exec("UPDATE mediainfo SET MEDIA_FILE = '" + cell + "'");
                    EXPECT_EQ(common.getFileMD5(media), md5Of("a longer file"));
                }
                // A row of an older store (a digest and no file) is made again.
                ASSERT_TRUE(store.setMD5WithMediaPath(media, std::string(32, 'f')));
                EXPECT_EQ(common.getFileMD5(media), md5Of("a longer file"));
                EXPECT_EQ(store.getMD5FromMediaPath(media), md5Of("a longer file"));
            }},
    };
}

class StoredValues : public ::testing::TestWithParam<Row> { };

// Each row gets its own process because the DataManager singleton, the logger and the environment
// are shared by a whole process. The temporary folder belongs to the parent and outlives the
// child's run, and the child's result is what fails the row here.
TEST_P(StoredValues, KeepsWhatIsStoredAndAnswersWhatIsNot)
{
    const Row& r = GetParam();
    SCOPED_TRACE(r.name);
    testsupport::TempDir root;
    const std::string dir = root.path();
    EXPECT_TRUE(testsupport::runInChild([&] {
        // Set before init so that it is in place when the store opens. It keeps the rows that hold
        // the write lock short.
        setenv("TARSIC_STORE_BUSY_TIMEOUT_MS", "100", 1);
        SpdLogger::init(dir + "/store.log", 10, 2, LogLevel::Warn, nullptr, false);
        // An ASSERT, so that no row runs against a store that failed to open.
        ASSERT_TRUE(DataManager::getInstance().init(dir + "/", "tarsiccore.db"));
        r.run(dir);
    })) << r.name;
}

// The tag becomes the last part of the test's name, as in
// Rows/StoredValues.KeepsWhatIsStoredAndAnswersWhatIsNot/LogInNotStored. Tags must be unique, not
// empty and made of letters and digits, as gtest rejects other names.
INSTANTIATE_TEST_SUITE_P(Rows, StoredValues, ::testing::ValuesIn(rows()),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.tag); });

} // namespace
