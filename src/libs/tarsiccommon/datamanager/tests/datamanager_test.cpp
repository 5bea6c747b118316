#include "datamanager/datamanager.h"
#include "datamanager/finetimerslack.h"
#include "datamanager/sqloperation.h"
#include "settings/settings.h"

#include "childprocess.h"
#include "childrun.h"
#include "fulldisk.h"
#include "storetesthelpers.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using F = TarsicFieldName;
using storetest::columnsOf;
using storetest::countContaining;
using storetest::logLines;
using storetest::rowCount;
using storetest::tableNames;
using Strings = std::vector<std::string>;

// Column names by field value, as the stored files have them.
const char* const kColumns[] = {
    "TIMING_SERVERS_CUMORA",
    "TIMING_SERVERS_CUSTOM",
    "NODE_SERVERS_CUMORA",
    "NODE_SERVERS_CUSTOM",
    "LANGUAGE",
    "PLAN",
    "PLAYSOLUTION",
    "PLAYLIST",
    "PLAYSOLUTIONRELATION",
    "SCHEDULECONSTRAINT",
    "RESOLUTIONRATIO",
    "PROGRAMTEMPLATE",
    "FILEPATH",
    "NODE_LIST_CUMORA",
    "AUDIOLIST",
    "sn",
    "productName",
    "width",
    "height",
    "rotation",
    "aliasName",
    "loginedbyothers",
    "username",
    "tcpPort",
    "ftpPort",
    "syssetFtpPort",
    "syssetTcpPort",
    "key",
    "platform",
    "privacy",
    "ip",
    "password",
    "validition",
    "logined",
    "loginedUsernames",
    "encrypt",
    "ignoreTime",
    "rememberPwd",
    "ftpLocalPath",
    "configInfo",
    "installedPackageVersions",
    "firmwareInfo",
    "productInfo",
    "version",
    "screenMosaicInfo",
    "mosaicSize",
    "SDKRootDir",
    "MEDIA_PATH",
    "MEDIA_MD5",
    "screenLogUrl",
    "screenLogTime",
    "screenLogFileName",
    "screenLogFileSize",
    "CloudUserName",
    "CloudPassWord",
    "CloudPhone",
    "CloudEmail",
    "CloudToken",
};

class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logLines();
        m_file = m_dir.file("tarsiccore.db");
        ASSERT_TRUE(store().init(m_dir.path() + "/", "tarsiccore.db"));
        logLines().take();
    }
    void TearDown() override { store().close(); }

    static DataManager& store() { return DataManager::getInstance(); }
    bool fileExists() const { return ::access(m_file.c_str(), F_OK) == 0; }

    testsupport::TempDir m_dir;
    std::string m_file;
};

TEST_F(DataManagerTest, EveryObjectIsTheOneStore)
{
    DataManager other;
    IDataManager& viaInterface = other;
    viaInterface.write("test", [](StoreChange& change) {
        return change.storeTerminal("SN1", {{F::ip, "10.1.1.1"}});
    });
    EXPECT_EQ(store().getStringFromSN("SN1", F::ip), "10.1.1.1");
    EXPECT_EQ(&DataManager::getInstance(), &store());
}

TEST_F(DataManagerTest, FieldNamesAreTheStoredColumnNames)
{
    ASSERT_EQ(std::size(kColumns), 58u);
    for (int value = 0; value < 58; ++value)
        EXPECT_EQ(DataManager::getField(static_cast<F>(value)), kColumns[value]) << value;
    EXPECT_EQ(DataManager::getField(static_cast<F>(58)), "");
    EXPECT_EQ(DataManager::getField(static_cast<F>(-1)), "");
    EXPECT_EQ(DataManager::bool2string(true), "1");
    EXPECT_EQ(DataManager::bool2string(false), "0");
}

TEST_F(DataManagerTest, ReadsOnAFreshFileFindNothingAndCreateNothing)
{
    EXPECT_EQ(store().getString(F::SDKRootDir), "");
    const auto lines = logLines().take();
    EXPECT_EQ(lines.size(), 2u); // begin and end only
    EXPECT_EQ(countContaining(lines, "DataManager::getString begin"), 1u);
    EXPECT_EQ(countContaining(lines, "DataManager::getString end"), 1u);

    EXPECT_EQ(store().clouldGetString(F::CloudToken), "");
    EXPECT_EQ(store().getStringFromSN("S", F::ip), "");
    EXPECT_FALSE(store().getBoolFromSN("S", F::logined));
    EXPECT_EQ(store().getIntFromSN("S", F::tcpPort), 0);
    EXPECT_EQ(store().getStringFromProgramID(1, F::PLAN), "");
    EXPECT_EQ(store().getMaxProgramID(), 0);
    EXPECT_EQ(store().getMD5FromMediaPath("/m.png"), "");
    EXPECT_TRUE(store().getAllDataFromSNTable().empty());
    EXPECT_TRUE(tableNames(m_file).empty());
}

TEST_F(DataManagerTest, SettingsGrowOneRowColumnByColumn)
{
    store().setString(F::SDKRootDir, "/opt/sdk");
    EXPECT_EQ(columnsOf(m_file, "commonconfig"), (Strings {"ID", "SDKRootDir"}));
    EXPECT_EQ(rowCount(m_file, "commonconfig"), 1);
    store().setString(F::PROGRAMTEMPLATE, "{\"t\":1}");
    store().setString(F::SDKRootDir, "/srv/sdk");
    EXPECT_EQ(columnsOf(m_file, "commonconfig"), (Strings {"ID", "SDKRootDir", "PROGRAMTEMPLATE"}));
    EXPECT_EQ(rowCount(m_file, "commonconfig"), 1);
    EXPECT_EQ(store().getString(F::SDKRootDir), "/srv/sdk");
    EXPECT_EQ(store().getString(F::PROGRAMTEMPLATE), "{\"t\":1}");
    EXPECT_EQ(store().getString(F::FILEPATH), "");
    // Settings and the cloud account never share a table.
    EXPECT_EQ(store().clouldGetString(F::SDKRootDir), "");
}

// A settings table whose first insert failed has no row 1; later values must not vanish.
TEST_F(DataManagerTest, SettingsTableWithoutItsRowStillTakesValues)
{
    {
        SQLite::Database db(m_file, SQLite::OPEN_READWRITE);
        db.exec("CREATE TABLE commonconfig ( ID INTEGER PRIMARY KEY AUTOINCREMENT, SDKRootDir "
                "VARCHAR(1000))");
    }
    store().setString(F::SDKRootDir, "/a");
    EXPECT_EQ(store().getString(F::SDKRootDir), "/a");
    store().setString(F::mosaicSize, "2x2");
    store().setString(F::SDKRootDir, "/b");
    EXPECT_EQ(rowCount(m_file, "commonconfig"), 1);
    EXPECT_EQ(store().getString(F::SDKRootDir), "/b");
    EXPECT_EQ(store().getString(F::mosaicSize), "2x2");
}

// Files from before the key index get it when opened; the tables stay as they were.
TEST_F(DataManagerTest, OpeningAnOlderFileAddsTheKeyIndex)
{
    store().close();
    {
        SQLite::Database db(m_file, SQLite::OPEN_READWRITE);
        db.exec("CREATE TABLE terminalinfo ( ID INTEGER PRIMARY KEY AUTOINCREMENT, sn "
                "VARCHAR(1000), ip VARCHAR(1000))");
        db.exec("INSERT INTO terminalinfo(sn, ip) VALUES('OLD', '10.0.0.3')");
    }
    ASSERT_TRUE(store().init(m_dir.path() + "/", "tarsiccore.db"));
    SQLite::Database db(m_file, SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("select count(*) from sqlite_master where type='index' and "
                            "tbl_name='terminalinfo'")
                  .getInt(),
        1);
    EXPECT_EQ(columnsOf(m_file, "terminalinfo"), (Strings {"ID", "sn", "ip"}));
    EXPECT_EQ(store().getStringFromSN("OLD", F::ip), "10.0.0.3");
}

TEST_F(DataManagerTest, TerminalRowsAreKeyedBySerialNumber)
{
    store().setStringWithSN("S1", F::ip, "10.0.0.1");
    EXPECT_EQ(columnsOf(m_file, "terminalinfo"), (Strings {"ID", "sn", "ip"}));
    store().setStringWithSN("S1", F::ip, "10.0.0.9");
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), 1);
    store().setStringWithSN("S2", F::ip, "10.0.0.2");
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), 2);
    store().setStringWithSN("S2", F::productName, "Player");
    EXPECT_EQ(store().getStringFromSN("S1", F::ip), "10.0.0.9");
    EXPECT_EQ(store().getStringFromSN("S2", F::ip), "10.0.0.2");
    EXPECT_EQ(store().getStringFromSN("S2", F::productName), "Player");
    EXPECT_EQ(store().getStringFromSN("S1", F::productName), "");
    EXPECT_EQ(store().getStringFromSN("S3", F::ip), "");
    EXPECT_EQ(columnsOf(m_file, "terminalinfo"), (Strings {"ID", "sn", "ip", "productName"}));

    // A column every row holds NULL in still takes a new terminal's first value.
    store().setStringWithSN("S3", F::key, "");
    store().setStringWithSN("S4", F::width, "1920");
    EXPECT_EQ(store().getIntFromSN("S4", F::width), 1920);
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), 4);

    const auto rows = store().getAllDataFromSNTable();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.front().at("sn"), "S1");
    EXPECT_EQ(rows.front().at("ip"), "10.0.0.9");
    EXPECT_EQ(rows.front().at("width"), "");
    EXPECT_EQ(rows.front().count("ID"), 0u);
    EXPECT_EQ(rows.back().at(DataManager::getField(F::width)), "1920");

    store().deleteDataFromSN("S2");
    EXPECT_EQ(store().getStringFromSN("S2", F::ip), "");
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), 3);
    store().deleteDataFromSN("");
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), 0);
}

TEST_F(DataManagerTest, MapWriteAppendsMissingColumnsInFieldOrder)
{
    store().setStringWithSN("S1", F::ip, "10.0.0.1");
    store().setMapValueFromSN("S1",
        {{F::syssetTcpPort, "16605"}, {F::sn, "S1"}, {F::tcpPort, "16603"}, {F::productName, "P"},
            {F::ip, "10.0.0.7"}});
    EXPECT_EQ(columnsOf(m_file, "terminalinfo"),
        (Strings {"ID", "sn", "ip", "productName", "tcpPort", "syssetTcpPort"}));
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), 1);
    EXPECT_EQ(store().getStringFromSN("S1", F::ip), "10.0.0.7");
    EXPECT_EQ(store().getIntFromSN("S1", F::tcpPort), 16603);
    EXPECT_EQ(store().getIntFromSN("S1", F::syssetTcpPort), 16605);

    // A terminal without a row gets one from the map; its serial number goes in even when the
    // caller left it out of the map.
    store().setMapValueFromSN("S2", {{F::ftpPort, "21"}, {F::privacy, "1"}});
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), 2);
    EXPECT_EQ(store().getIntFromSN("S2", F::ftpPort), 21);
    EXPECT_TRUE(store().getBoolFromSN("S2", F::privacy));

    // Unknown fields are left out, the rest is written.
    store().setMapValueFromSN("S2", {{static_cast<F>(99), "x"}, {F::width, "64"}});
    EXPECT_EQ(store().getIntFromSN("S2", F::width), 64);

    // An empty map changes nothing.
    const auto before = columnsOf(m_file, "terminalinfo");
    store().setMapValueFromSN("S1", {});
    EXPECT_EQ(columnsOf(m_file, "terminalinfo"), before);
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), 2);
}

TEST_F(DataManagerTest, MapWriteOnAFreshFileCreatesTheTableInFieldOrder)
{
    store().setMapValueFromSN("S9", {{F::ip, "1.2.3.4"}, {F::sn, "S9"}, {F::height, "1080"}});
    EXPECT_EQ(columnsOf(m_file, "terminalinfo"), (Strings {"ID", "sn", "height", "ip"}));
    EXPECT_EQ(store().getIntFromSN("S9", F::height), 1080);
}

TEST_F(DataManagerTest, EmptyMapOnAFreshFileLeavesATableThatLaterWritesStillFill)
{
    store().setMapValueFromSN("S1", {});
    EXPECT_EQ(columnsOf(m_file, "terminalinfo"), (Strings {"ID"}));
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), 0);
    store().setStringWithSN("S1", F::ip, "10.0.0.1");
    store().setStringWithSN("S2", F::ip, "10.0.0.2");
    EXPECT_EQ(store().getStringFromSN("S1", F::ip), "10.0.0.1");
    EXPECT_EQ(store().getStringFromSN("S2", F::ip), "10.0.0.2");
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), 2);
}

TEST_F(DataManagerTest, OnlyTheTextOneReadsAsTrue)
{
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"true", false},
        {"01", false}, {" 1", false}, {"1 ", false}, {"", false}, {"yes", false}};
    for (const auto& [text, expected] : cases) {
        store().setStringWithSN("S", F::logined, text);
        EXPECT_EQ(store().getBoolFromSN("S", F::logined), expected) << '"' << text << '"';
    }
    store().setBoolWithSN("S", F::logined, true);
    EXPECT_EQ(store().getStringFromSN("S", F::logined), "1");
    store().setBoolWithSN("S", F::logined, false);
    EXPECT_EQ(store().getStringFromSN("S", F::logined), "0");
}

TEST_F(DataManagerTest, IntegersReadAsDecimalOrZero)
{
    const std::pair<const char*, std::int64_t> cases[] = {{"16603", 16603}, {"-5", -5}, {"0", 0},
        {"", 0}, {"abc", 0}, {"12abc", 0}, {"1.5", 0}, {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", 0}};
    for (const auto& [text, expected] : cases) {
        store().setStringWithSN("S", F::ignoreTime, text);
        EXPECT_EQ(store().getIntFromSN("S", F::ignoreTime), expected) << '"' << text << '"';
    }
    store().setIntWithSN("S", F::rememberPwd, -1);
    EXPECT_EQ(store().getStringFromSN("S", F::rememberPwd), "-1");
    EXPECT_EQ(store().getIntFromSN("S", F::rememberPwd), -1);
    EXPECT_EQ(store().getIntFromSN("nobody", F::rememberPwd), 0);
}

TEST_F(DataManagerTest, ProgramsAreKeyedByTheirDecimalID)
{
    store().setStringWithProgramID(7, F::PLAN, "{\"plan\":7}");
    store().setStringWithProgramID(12, F::PLAN, "{\"plan\":12}");
    store().setStringWithProgramID(12, F::PLAYLIST, "[12]");
    EXPECT_EQ(columnsOf(m_file, "programinfo"), (Strings {"ID", "sn", "PLAN", "PLAYLIST"}));
    SQLite::Database db(m_file, SQLite::OPEN_READONLY);
    SQLite::Statement keys(db, "select sn from programinfo order by ID");
    Strings sns;
    while (keys.executeStep())
        sns.push_back(keys.getColumn(0).getString());
    EXPECT_EQ(sns, (Strings {"7", "12"}));
    EXPECT_EQ(store().getMaxProgramID(), 12);
    EXPECT_EQ(store().getStringFromProgramID(12, F::PLAYLIST), "[12]");
    EXPECT_EQ(store().getStringFromProgramID(7, F::PLAYLIST), "");
    store().deleteDataFromProgramID(12);
    EXPECT_EQ(store().getMaxProgramID(), 7);
    store().deleteDataFromProgramID(7);
    EXPECT_EQ(store().getMaxProgramID(), 0);

    store().setStringWithProgramID(42, F::PLAN, "p");
    store().setStringWithProgramID(-3, F::PLAN, "n");
    EXPECT_EQ(store().getMaxProgramID(), 42);
    EXPECT_EQ(store().getStringFromProgramID(-3, F::PLAN), "n");
}

TEST_F(DataManagerTest, MediaDigestsAreKeyedByPath)
{
    const std::string digest = "0123456789abcdef0123456789abcdef";
    store().setMD5WithMediaPath("/media/a.mp4", digest);
    EXPECT_EQ(columnsOf(m_file, "mediainfo"), (Strings {"ID", "sn", "MEDIA_MD5"}));
    EXPECT_EQ(store().getMD5FromMediaPath("/media/a.mp4"), digest);
    EXPECT_EQ(store().getMD5FromMediaPath("/media/A.mp4"), "");
    store().deleteDataFromMediaPath("/media/a.mp4");
    EXPECT_EQ(store().getMD5FromMediaPath("/media/a.mp4"), "");
}

TEST_F(DataManagerTest, CloudAccountIsEmptiedNotDropped)
{
    store().deleteRegistrationLoginForm();
    EXPECT_EQ(columnsOf(m_file, "RegistrationLoginForm"),
        (Strings {
            "ID", "CloudUserName", "CloudPassWord", "CloudPhone", "CloudEmail", "CloudToken"}));
    EXPECT_EQ(rowCount(m_file, "RegistrationLoginForm"), 1);
    EXPECT_EQ(store().clouldGetString(F::CloudToken), "");

    store().clouldSetString(F::CloudToken, "tok");
    store().clouldSetString(F::CloudUserName, "user");
    EXPECT_EQ(store().clouldGetString(F::CloudToken), "tok");
    store().deleteRegistrationLoginForm();
    EXPECT_EQ(store().clouldGetString(F::CloudToken), "");
    EXPECT_EQ(store().clouldGetString(F::CloudUserName), "");
    EXPECT_EQ(rowCount(m_file, "RegistrationLoginForm"), 1);
}

TEST_F(DataManagerTest, FieldsOutsideTheVocabularyStoreNothing)
{
    const F bad = static_cast<F>(58);
    store().setString(bad, "x");
    store().setStringWithSN("S", bad, "x");
    store().setStringWithProgramID(1, bad, "x");
    store().clouldSetString(bad, "x");
    EXPECT_EQ(store().getString(bad), "");
    EXPECT_EQ(store().getStringFromSN("S", bad), "");
    EXPECT_EQ(countContaining(logLines().take(), "strFieldname is empty"), 6u);
    EXPECT_TRUE(tableNames(m_file).empty());
}

TEST_F(DataManagerTest, EmptyKeysNeverWriteIntoAnotherRow)
{
    store().setStringWithSN("FIRST", F::ip, "10.0.0.1");
    store().setStringWithSN("", F::ip, "overwritten?");
    store().setMapValueFromSN("", {{F::ip, "overwritten?"}});
    store().setMD5WithMediaPath("/a", "d1");
    store().setMD5WithMediaPath("", "d2");
    EXPECT_EQ(store().getStringFromSN("FIRST", F::ip), "10.0.0.1");
    EXPECT_EQ(store().getMD5FromMediaPath("/a"), "d1");
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), 1);
    EXPECT_EQ(rowCount(m_file, "mediainfo"), 1);
}

// Values and keys are bound parameters: quotes, semicolons, SQL look-alikes and non-ASCII
// text come back byte for byte, through every accessor family.
TEST_F(DataManagerTest, AwkwardTextsRoundTripUnchanged)
{
    const Strings texts = {
        "O'Brien; DROP TABLE terminalinfo; --",
        "\"double\" and 'single' quotes; semicolons;;",
        "x' OR '1'='1",
        "显示屏 – Écran – Дисплей – 🙂",
        "{\"name\":\"节目 'A'\",\"v\":\"a;b\"}",
        "line\nbreak\ttab\\backslash",
    };
    int id = 1;
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        store().setString(F::FILEPATH, text);
        EXPECT_EQ(store().getString(F::FILEPATH), text);
        store().clouldSetString(F::CloudEmail, text);
        EXPECT_EQ(store().clouldGetString(F::CloudEmail), text);
        store().setStringWithSN(text, F::aliasName, text + "!");
        EXPECT_EQ(store().getStringFromSN(text, F::aliasName), text + "!");
        store().setMapValueFromSN(text, {{F::sn, text}, {F::version, text}});
        EXPECT_EQ(store().getStringFromSN(text, F::version), text);
        store().setStringWithProgramID(id, F::SCHEDULECONSTRAINT, text);
        EXPECT_EQ(store().getStringFromProgramID(id++, F::SCHEDULECONSTRAINT), text);
        store().setMD5WithMediaPath("/媒体/" + text, text);
        EXPECT_EQ(store().getMD5FromMediaPath("/媒体/" + text), text);
    }
    EXPECT_EQ(tableNames(m_file),
        (Strings {
            "RegistrationLoginForm", "commonconfig", "mediainfo", "programinfo", "terminalinfo"}));
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), static_cast<int>(texts.size()));
    store().deleteDataFromSN(texts[0]);
    store().deleteDataFromMediaPath("/媒体/" + texts[1]);
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), static_cast<int>(texts.size()) - 1);
    EXPECT_EQ(rowCount(m_file, "mediainfo"), static_cast<int>(texts.size()) - 1);
    EXPECT_EQ(store().getStringFromSN(texts[2], F::aliasName), texts[2] + "!");
}

TEST_F(DataManagerTest, ClosedStoreStoresNothingAndSaysSo)
{
    store().setString(F::SDKRootDir, "/kept");
    store().close();
    logLines().take();
    store().setString(F::SDKRootDir, "/lost");
    EXPECT_EQ(store().getString(F::SDKRootDir), "");
    store().setStringWithSN("S", F::ip, "x");
    EXPECT_EQ(store().getMaxProgramID(), 0);
    const auto lines = logLines().take();
    EXPECT_EQ(countContaining(lines, "DataManager::setString database is not open"), 1u);
    EXPECT_EQ(countContaining(lines, "DataManager::getStringdatabase is not open"), 1u);
    EXPECT_EQ(countContaining(lines, "DataManager::setStringWithSN database is not open"), 1u);
    ASSERT_TRUE(store().init(m_dir.path() + "/", "tarsiccore.db"));
    EXPECT_EQ(store().getString(F::SDKRootDir), "/kept");
}

TEST_F(DataManagerTest, InitFailsWhereNoFileCanBeMade)
{
    store().close();
    EXPECT_FALSE(store().init(m_dir.path() + "/no/such/folder/", "tarsiccore.db"));
    store().setString(F::SDKRootDir, "x");
    EXPECT_EQ(store().getString(F::SDKRootDir), "");
    // The folder text and the file name are joined as they are.
    ASSERT_TRUE(store().init(m_dir.path() + "/pre", "fix.db"));
    EXPECT_EQ(::access(m_dir.file("prefix.db").c_str(), F_OK), 0);
}

TEST_F(DataManagerTest, ConcurrentWritersAllLand)
{
    constexpr int threads = 8;
    constexpr int perThread = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                const std::string sn = "T" + std::to_string(t) + "-" + std::to_string(i);
                DataManager::getInstance().setStringWithSN(sn, F::ip, sn);
                DataManager::getInstance().setIntWithSN(sn, F::tcpPort, t * 1000 + i);
                DataManager::getInstance().setString(F::NODE_LIST_CUMORA, sn);
            }
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(rowCount(m_file, "terminalinfo"), threads * perThread);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i) {
            const std::string sn = "T" + std::to_string(t) + "-" + std::to_string(i);
            ASSERT_EQ(store().getStringFromSN(sn, F::ip), sn);
            ASSERT_EQ(store().getIntFromSN(sn, F::tcpPort), t * 1000 + i);
        }
    EXPECT_EQ(rowCount(m_file, "commonconfig"), 1);
}

// ---- failed writes keep what is stored ----

void storeSample()
{
    auto& store = DataManager::getInstance();
    store.setString(F::SDKRootDir, "/root");
    store.setStringWithSN("S1", F::ip, "10.0.0.1");
    store.setStringWithProgramID(5, F::PLAN, "plan");
    store.setMD5WithMediaPath("/m", "digest");
    store.clouldSetString(F::CloudToken, "token");
}

void expectSample()
{
    auto& store = DataManager::getInstance();
    EXPECT_EQ(store.getString(F::SDKRootDir), "/root");
    EXPECT_EQ(store.getStringFromSN("S1", F::ip), "10.0.0.1");
    EXPECT_EQ(store.getStringFromProgramID(5, F::PLAN), "plan");
    EXPECT_EQ(store.getMD5FromMediaPath("/m"), "digest");
    EXPECT_EQ(store.clouldGetString(F::CloudToken), "token");
    EXPECT_EQ(store.getMaxProgramID(), 5);
}

// Every kind of write, each of which the locked file must refuse and say so.
void tryToOverwrite()
{
    using Write = IDataManager::StoreWrite;
    auto& store = DataManager::getInstance();
    EXPECT_FALSE(store.setString(F::SDKRootDir, "/other"));
    EXPECT_FALSE(store.setString(F::FILEPATH, "new column"));
    EXPECT_FALSE(store.setStringWithSN("S1", F::ip, "10.9.9.9"));
    EXPECT_FALSE(store.setStringWithSN("S1", F::width, "new column"));
    EXPECT_FALSE(store.setStringWithSN("S2", F::ip, "new row"));
    EXPECT_FALSE(store.setBoolWithSN("S1", F::logined, true));
    EXPECT_FALSE(store.setIntWithSN("S1", F::tcpPort, 7));
    EXPECT_FALSE(
        store.setMapValueFromSN("S1", {{F::sn, "S1"}, {F::ip, "10.8.8.8"}, {F::height, "1"}}));
    EXPECT_FALSE(store.setStringWithProgramID(5, F::PLAN, "other"));
    EXPECT_FALSE(store.setMD5WithMediaPath("/m", "other"));
    EXPECT_FALSE(store.clouldSetString(F::CloudToken, "other"));
    EXPECT_FALSE(store.deleteDataFromSN("S1"));
    EXPECT_FALSE(store.deleteDataFromProgramID(5));
    EXPECT_FALSE(store.deleteDataFromMediaPath("/m"));
    EXPECT_FALSE(store.deleteRegistrationLoginForm());
    EXPECT_FALSE(
        store.writeBatch({{5, F::PLAN, "other"}, {Write::commonSetting, F::LANGUAGE, "x"}}));
    EXPECT_EQ(store.change("test",
                  [](StoreChange& change) {
                      return change.changeProgram(5, {{F::PLAN, "other"}});
                  }),
        IDataManager::StoreResult::failed);
    EXPECT_EQ(
        store.change("test",
            [](StoreChange& change) {
                return change.createProgram(change.largestProgramID() + 1, {{F::PLAN, "new"}});
            }),
        IDataManager::StoreResult::failed);
}

TEST_F(DataManagerTest, WritesRefusedByALockedFileLoseNothing)
{
    // No waiting for the lock: every write meets it at once.
    store().close();
    setenv("TARSIC_STORE_BUSY_TIMEOUT_MS", "0", 1);
    ASSERT_TRUE(store().init(m_dir.path() + "/", "tarsiccore.db"));
    unsetenv("TARSIC_STORE_BUSY_TIMEOUT_MS");
    storeSample();
    SQLite::Database other(m_file, SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE"); // holds the write lock; readers still read
    logLines().take();
    tryToOverwrite();
    EXPECT_GE(countContaining(logLines().take(), "held the store's lock past the busy bound"), 10u);
    expectSample();
    other.exec("ROLLBACK");
    expectSample();
    store().setStringWithSN("S1", F::ip, "10.0.0.2"); // writable again
    EXPECT_EQ(store().getStringFromSN("S1", F::ip), "10.0.0.2");
}

// A read that fails (another program holds the file exclusively past the busy bound) is told
// from a setting that is not stored.
TEST_F(DataManagerTest, AFailedReadIsNotAnAbsentValue)
{
    storeSample();
    EXPECT_EQ(store().tryGetString(F::SDKRootDir), std::optional<std::string>("/root"));
    EXPECT_EQ(store().tryGetString(F::PROGRAMTEMPLATE), std::optional<std::string>(""));
    store().close();
    {
        // A program that uses the file with the rollback journal holds it whole.
        SQLite::Database other(m_file, SQLite::OPEN_READWRITE);
        other.exec("PRAGMA journal_mode=DELETE");
        other.exec("BEGIN EXCLUSIVE");
        other.exec("UPDATE commonconfig SET SDKRootDir = '/held'");
        setenv("TARSIC_STORE_BUSY_TIMEOUT_MS", "0", 1);
        ASSERT_TRUE(store().init(m_dir.path() + "/", "tarsiccore.db"));
        unsetenv("TARSIC_STORE_BUSY_TIMEOUT_MS");
        EXPECT_EQ(store().tryGetString(F::SDKRootDir), std::nullopt);
        EXPECT_EQ(store().tryGetString(F::PROGRAMTEMPLATE), std::nullopt);
        EXPECT_EQ(store().getString(F::PROGRAMTEMPLATE), "");
        other.exec("ROLLBACK");
    }
    EXPECT_EQ(store().tryGetString(F::SDKRootDir), std::optional<std::string>("/root"));
}

// Another program that holds the file for a moment (a reader, a tool) delays a write instead of
// making it fail and lose its value.
TEST_F(DataManagerTest, AWriteWaitsForALockHeldBriefly)
{
    storeSample();
    SQLite::Database other(m_file, SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("ROLLBACK");
    });
    logLines().take();
    store().setStringWithSN("S1", F::ip, "10.0.0.3");
    release.join();
    EXPECT_EQ(countContaining(logLines().take(), "database is locked"), 0u);
    EXPECT_EQ(store().getStringFromSN("S1", F::ip), "10.0.0.3");
}

// A change that waits for another program's lock sleeps with a fine timer slack meanwhile; the
// host thread keeps its own slack after it, also one beyond an int's nanoseconds.
TEST_F(DataManagerTest, AWaitingWriteLeavesTheThreadsTimerSlackAsItWas)
{
    const auto slackOfThisThread
        = [] { return ::syscall(SYS_prctl, PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL); };
    storeSample();
    for (const unsigned long slack : {200000UL, 3000000000UL}) {
        SQLite::Database other(m_file, SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE");
        // Let go by a thread of the default slack (threads take their maker's).
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            other.exec("ROLLBACK");
        });
        const std::string ip = "10.0.1." + std::to_string(slack % 251);
        std::thread host([&] {
            ASSERT_EQ(::prctl(PR_SET_TIMERSLACK, slack), 0);
            EXPECT_TRUE(store().setStringWithSN("S1", F::ip, ip));
            EXPECT_EQ(slackOfThisThread(), static_cast<long>(slack));
        });
        host.join();
        release.join();
        EXPECT_EQ(store().getStringFromSN("S1", F::ip), ip);
    }
}

// Slacks the system keeps but the C library reads back as a failed call (within 4095 of the top
// of the range), and the largest that reads back as a negative number: a writer on such a thread
// that waits for another program's lock, and then for the rests of the lock's passing, ends
// within its bound and keeps its slack. (Waits made with such a slack last indefinitely.)
TEST_F(DataManagerTest, AWriterOfAnyTimerSlackEndsWithinItsBound)
{
    storeSample();
    store().close(); // the child opens the file with connections of its own
    const std::string dir = m_dir.path() + "/";
    for (const unsigned long slack : {0UL - 100, 0UL - 1, 1UL << 63}) {
        EXPECT_TRUE(testsupport::runInChild([&] {
            ::alarm(10); // a wait past every bound ends the child
            ASSERT_TRUE(DataManager::getInstance().init(dir, "tarsiccore.db"));
            SQLite::Database other(m_file, SQLite::OPEN_READWRITE);
            other.exec("BEGIN IMMEDIATE");
            std::thread release([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                other.exec("ROLLBACK");
            });
            std::thread host([&] {
                ASSERT_EQ(::prctl(PR_SET_TIMERSLACK, slack), 0);
                // The first write waits for the other connection; those after it rest for the
                // lock to pass at each instant of passing while the contention is recent.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
                for (int i = 0; std::chrono::steady_clock::now() < until; ++i)
                    ASSERT_TRUE(DataManager::getInstance().setIntWithSN("S1", F::tcpPort, i));
                EXPECT_EQ(FineTimerSlack::current(), slack);
            });
            host.join();
            release.join();
            DataManager::getInstance().close();
        })) << "slack "
            << slack;
    }
    ASSERT_TRUE(store().init(dir, "tarsiccore.db"));
}

// A bound shorter than the patience of the write turn's first waiter: a change does not wait
// for its bound behind a thread that takes the turn again each time it lets it go (each of its
// changes holds the turn for a millisecond, so the waiter is always woken too late).
TEST_F(DataManagerTest, UnderAShortBoundNoChangeWaitsBehindLaterOnes)
{
    store().close();
    const std::string variable = Settings::environmentName(sqloperation::busyTimeoutKey);
    ::setenv(variable.c_str(), "50", 1);
    const bool opened = store().init(m_dir.path() + "/", "tarsiccore.db");
    ::unsetenv(variable.c_str());
    ASSERT_TRUE(opened);
    // Without the begin and end lines of every write, as a host logs: the flood's lines, written
    // between its changes, would leave the waiter a moment to take the turn.
    SpdLogger::setLogLevel(LogLevel::Warn);
    std::atomic<bool> done {false};
    std::atomic<int> flooded {0};
    std::thread flood([&] {
        for (int i = 0; !done; ++i) {
            store().write("flood", [&](StoreChange& change) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return change.storeTerminal("FLOOD", {{F::tcpPort, std::to_string(i)}});
            });
            ++flooded;
        }
    });
    while (flooded < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int failed = 0;
    for (int i = 0; i < 5; ++i)
        if (!store().setIntWithSN("WAITER", F::tcpPort, i))
            ++failed;
    done = true;
    flood.join();
    SpdLogger::setLogLevel(LogLevel::Debug);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(countContaining(logLines().take(), "the busy bound passed"), 0u);
    EXPECT_EQ(store().getIntFromSN("WAITER", F::tcpPort), 4);
}

// ---- the file beside the running store and after it ----

// A write that has returned is committed: a process killed right after it (no close, no exit
// handlers) loses none of its values, and the next start reads them all.
TEST_F(DataManagerTest, AProcessKilledRightAfterItsWritesLosesNone)
{
    store().close(); // the child opens the file with a connection of its own
    const std::string dir = m_dir.path() + "/";
    const testsupport::ChildResult child = testsupport::runChild([&] {
        if (!DataManager::getInstance().init(dir, "tarsiccore.db"))
            std::_Exit(1);
        storeSample();
        std::raise(SIGKILL);
    });
    ASSERT_TRUE(child.signalled) << "the child exited with " << child.exitCode;
    ASSERT_EQ(child.signal, SIGKILL);
    // The values are still in the log beside the file: the next opening has to take them from it.
    ASSERT_TRUE(std::filesystem::exists(m_file + "-wal"));
    ASSERT_TRUE(store().init(dir, "tarsiccore.db"));
    expectSample();
}

// What another program (Python's sqlite3) reads from the file: the stored root and the address
// of terminal S1, one per line, or the program's complaint.
std::string readByAnotherProgram(const std::string& file, const std::string& outputFile)
{
    std::remove(outputFile.c_str());
    const char* script = "import sqlite3, sys\n"
                         "db = sqlite3.connect(sys.argv[1])\n"
                         "print(db.execute('select SDKRootDir from commonconfig').fetchone()[0])\n"
                         "print(db.execute(\"select ip from terminalinfo where sn = 'S1'\")"
                         ".fetchone()[0])\n";
    testsupport::ChildProcess reader;
    if (!reader.start({testsupport::systemPython, "-c", script, file}, outputFile))
        return "<reader not started>";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (reader.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (reader.running())
        return "<reader still running>";
    std::ifstream in(outputFile);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(DataManagerTest, AnotherProgramReadsEveryCommitWhileTheStoreIsOpen)
{
    const std::string output = m_dir.file("reader.txt");
    storeSample();
    EXPECT_EQ(readByAnotherProgram(m_file, output), "/root\n10.0.0.1\n");
    store().setString(F::SDKRootDir, "/later");
    store().setStringWithSN("S1", F::ip, "10.0.0.9");
    EXPECT_EQ(readByAnotherProgram(m_file, output), "/later\n10.0.0.9\n");
    // The reader left nothing held: the store goes on writing.
    logLines().take();
    store().setString(F::SDKRootDir, "/after");
    EXPECT_EQ(store().getString(F::SDKRootDir), "/after");
    EXPECT_EQ(countContaining(logLines().take(), "error"), 0u);
}

// Once the store lets the file go, the file alone holds every value: a copy of only the file
// (a backup, a move to another machine) misses nothing.
// ---- one version in every read step ----

// Another thread commits a change of both values while the step is between its two reads: the
// step reads both as they were when it began, and the change is not held up by it.
TEST_F(DataManagerTest, AReadStepReadsOneVersionWhileOthersCommit)
{
    ASSERT_TRUE(store().setStringWithSN("S1", F::ip, "old"));
    ASSERT_TRUE(store().setString(F::SDKRootDir, "old"));
    std::string first;
    std::string second;
    IDataManager::StoreResult between = IDataManager::StoreResult::failed;
    const bool read = store().read("test", [&](StoreRead& stored) {
        first = stored.terminal("S1", F::ip);
        std::thread other([&between] {
            between = DataManager::getInstance().change("both", [](StoreChange& change) {
                return change.changeTerminal("S1", {{F::ip, "new"}})
                    && change.setSetting(F::SDKRootDir, "new");
            });
        });
        other.join();
        second = stored.setting(F::SDKRootDir);
    });
    EXPECT_TRUE(read);
    EXPECT_EQ(between, IDataManager::StoreResult::stored);
    EXPECT_EQ(first, "old");
    EXPECT_EQ(second, "old");
    EXPECT_EQ(store().getStringFromSN("S1", F::ip), "new");
    EXPECT_EQ(store().getString(F::SDKRootDir), "new");
}

// A change inside a read step, or a read step inside a change, would not see the outer step's
// version: refused (logged), and the outer step goes on. A closed store reads nothing.
TEST_F(DataManagerTest, AStepOfTheOtherKindInsideAStepIsRefused)
{
    IDataManager::StoreResult inner = IDataManager::StoreResult::stored;
    EXPECT_TRUE(store().read("outer", [&](StoreRead&) {
        inner = store().change(
            "inner", [](StoreChange& change) { return change.setSetting(F::SDKRootDir, "x"); });
    }));
    EXPECT_EQ(inner, IDataManager::StoreResult::failed);
    EXPECT_EQ(countContaining(logLines().take(), "a change inside a read"), 1u);

    bool innerRead = true;
    EXPECT_EQ(store().change("outer",
                  [&](StoreChange& change) {
                      innerRead = store().read("inner", [](StoreRead&) {});
                      return change.setSetting(F::SDKRootDir, "y");
                  }),
        IDataManager::StoreResult::stored);
    EXPECT_FALSE(innerRead);
    EXPECT_EQ(countContaining(logLines().take(), "a read inside a change"), 1u);
    EXPECT_EQ(store().getString(F::SDKRootDir), "y");

    store().close();
    bool ran = false;
    EXPECT_FALSE(store().read("closed", [&](StoreRead&) { ran = true; }));
    EXPECT_FALSE(ran);
}

// The terminal's fields of one read; "" for what is not stored.
TEST_F(DataManagerTest, TerminalFieldsAreReadTogether)
{
    ASSERT_TRUE(store().setMapValueFromSN("S1", {{F::ip, "10.0.0.7"}, {F::ftpPort, "2121"}}));
    auto fields = store().terminalFields("S1", {F::ip, F::ftpPort, F::tcpPort});
    EXPECT_EQ(fields[F::ip], "10.0.0.7");
    EXPECT_EQ(IDataManager::integerOf(fields[F::ftpPort]), 2121);
    EXPECT_EQ(fields[F::tcpPort], "");
    EXPECT_EQ(store().terminalFields("S2", {F::ip})[F::ip], "");
}

// ---- closing beside another program ----

// The store's closing leaves the file in the log's mode while another program has it open (a
// switch of mode would pull the log from under that program's connection); the other program
// goes on writing, and what it wrote is read by the store opened again.
TEST_F(DataManagerTest, ClosingLeavesTheLogToAnotherProgramUsingTheFile)
{
    storeSample();
    // The other program is forked while this one holds no connection: SQLite's state of open
    // files must not cross a fork.
    store().close();
    int ready[2];
    int gate[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(gate), 0);
    const std::string file = m_file;
    std::fflush(stdout);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(ready[0]);
        ::close(gate[1]);
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        db.exec("PRAGMA busy_timeout=5000");
        const bool read = db.execAndGet("select count(*) from terminalinfo").getInt() == 1;
        char byte = read ? 1 : 0;
        if (::write(ready[1], &byte, 1) != 1)
            std::_Exit(1);
        while (::read(gate[0], &byte, 1) > 0) { }
        db.exec("update terminalinfo set ip = '10.9.9.9' where sn = 'S1'");
        std::_Exit(db.execAndGet("PRAGMA journal_mode").getString() == "wal" ? 0 : 2);
    }
    ::close(ready[1]);
    ::close(gate[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(byte, 1);
    ASSERT_TRUE(store().init(m_dir.path() + "/", "tarsiccore.db"));
    ASSERT_TRUE(store().setString(F::SDKRootDir, "/beside"));
    store().close();
    // Bytes 18 and 19 of the header: 2 and 2 in the log's mode.
    {
        std::ifstream in(m_file, std::ios::binary);
        char header[20] = {};
        in.read(header, sizeof header);
        EXPECT_EQ(header[18], 2);
        EXPECT_EQ(header[19], 2);
    }
    ASSERT_TRUE(store().init(m_dir.path() + "/", "tarsiccore.db"));
    ::close(gate[1]);
    int status = 0;
    while (::waitpid(other, &status, 0) < 0) { }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program failed";
    EXPECT_EQ(store().getStringFromSN("S1", F::ip), "10.9.9.9");
    EXPECT_EQ(store().getString(F::SDKRootDir), "/beside");
}

TEST_F(DataManagerTest, AClosedStoreLeavesEveryValueInTheFileAlone)
{
    storeSample();
    store().close();
    testsupport::TempDir elsewhere;
    std::filesystem::copy_file(m_file, elsewhere.file("tarsiccore.db"));
    ASSERT_TRUE(store().init(elsewhere.path() + "/", "tarsiccore.db"));
    expectSample();
}

// The read-only folder is a read-only view of the store's folder in a child of the test's own
// (a mount namespace of its own; the parent and the other tests keep the folder writable). The
// small disk that comes with it goes unused.
constexpr std::uint64_t kUnusedDisk = 64 * 1024;

TEST_F(DataManagerTest, WritesIntoAReadOnlyFileLoseNothing)
{
    store().close(); // the child opens the file with a connection of its own
    const std::string dir = m_dir.path();
    const auto run = testsupport::runOnFullDisk(kUnusedDisk, [&](testsupport::FullDisk& disk) {
        ASSERT_TRUE(store().init(dir + "/", "tarsiccore.db"));
        storeSample();
        ASSERT_TRUE(disk.makeReadOnly(dir));
        // Reopened while read-only, as after a restart on a read-only medium.
        store().close();
        EXPECT_TRUE(store().init(dir + "/", "tarsiccore.db"));
        logLines().take();
        tryToOverwrite();
        EXPECT_GE(countContaining(logLines().take(), "error"), 10u);
        expectSample();
        store().close();
    });
    if (run.skipped)
        GTEST_SKIP() << run.reason;
    ASSERT_TRUE(run.result);
    ASSERT_TRUE(store().init(dir + "/", "tarsiccore.db"));
    expectSample();
}

// A file closed cleanly and then found on a read-only medium (no log beside it, none can be
// made) is read as before.
TEST_F(DataManagerTest, ACleanlyClosedFileReadsFromAReadOnlyFolder)
{
    storeSample();
    store().close();
    const std::string dir = m_dir.path();
    const auto run = testsupport::runOnFullDisk(kUnusedDisk, [&](testsupport::FullDisk& disk) {
        ASSERT_TRUE(disk.makeReadOnly(dir));
        ASSERT_TRUE(store().init(dir + "/", "tarsiccore.db"));
        expectSample();
        store().close();
    });
    if (run.skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_TRUE(run.result);
}

TEST_F(DataManagerTest, ABrokenFileIsNeitherTrustedNorOverwritten)
{
    store().close();
    const std::string garbage(4096, '\x5a');
    {
        std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
        out << garbage;
    }
    ASSERT_TRUE(store().init(m_dir.path() + "/", "tarsiccore.db")); // SQLite reads lazily
    logLines().take();
    storeSample();
    tryToOverwrite();
    EXPECT_EQ(store().getString(F::SDKRootDir), "");
    EXPECT_EQ(store().getStringFromSN("S1", F::ip), "");
    EXPECT_TRUE(store().getAllDataFromSNTable().empty());
    EXPECT_GE(countContaining(logLines().take(), "file is not a database"), 10u);
    store().close();
    std::ifstream in(m_file, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, garbage);
}

} // namespace
