/*
 * Drives the SQLite table layer through its process-wide instance and checks the outcome either
 * through that instance or on a separate connection to the same file. The fixture opens a new
 * store in a temporary folder for each test, and most tests then create terminalinfo and read,
 * change or delete its rows. Log lines gathered by the shared sink are part of several expected
 * results, so those tests empty the sink before the calls whose logging they count. Because the
 * instance and the sink outlive a single test, the fixture closes the one and drains the other
 * around every test.
 */
#include "datamanager/sqloperation.h"

#include "storetesthelpers.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

using storetest::columnsOf;
using storetest::countContaining;
using storetest::logLines;
using storetest::rowCount;

// Has to be a name the store accepts, since others are refused. The raw SQL in this fixture spells
// the same name out, so changing it here alone would split the two.
const std::string T = "terminalinfo";

class SqlOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first call in the program starts the logger and attaches the sink, so it comes
        // before open() to catch lines written from then on.
        logLines();
        m_file = m_dir.file("store.db");
        ASSERT_TRUE(sql().open(QString::fromStdString(m_file)));
        // Drops whatever opening the store logged, so a test that expects an empty log starts from
        // zero.
        logLines().take();
    }
    // Runs before the fixture's members are destroyed, so the instance lets go of the file before
    // the temporary folder object goes away.
    void TearDown() override { sql().close(); }

    static sqloperation& sql() { return sqloperation::getInstance(); }

    // terminalinfo (ID, sn, ip) holding the given (sn, ip) rows; an empty optional text is NULL.
    void makeRows(const std::vector<std::pair<const char*, const char*>>& rows)
    {
        // A failed ASSERT here leaves only makeRows, not the calling test, which would then carry
        // on without its rows.
        ASSERT_TRUE(sql().creatTable(T, {"sn", "ip"}));
        // Rows go in through a connection of their own rather than through Insert, so the reader
        // and update tests do not depend on the method that other tests examine.
        SQLite::Database db(m_file, SQLite::OPEN_READWRITE);
        for (const auto& [sn, ip] : rows) {
            SQLite::Statement insert(db, "insert into terminalinfo(sn, ip) values(?, ?)");
            // A parameter that is never bound is NULL in SQLite, so skipping the bind is what
            // stores NULL. The statement is new for each row, hence no binding carries over from
            // the row before.
            if (sn)
                insert.bind(1, sn);
            if (ip)
                insert.bind(2, ip);
            insert.exec();
        }
    }

    std::vector<std::string> ipsInRowOrder()
    {
        SQLite::Database db(m_file, SQLite::OPEN_READONLY);
        // Without the order clause SQLite promises no row order. NULL comes back as "<null>" to
        // keep it apart from an empty text.
        SQLite::Statement query(db, "select ip from terminalinfo order by ID");
        std::vector<std::string> ips;
        while (query.executeStep())
            ips.push_back(query.getColumn(0).isNull() ? "<null>" : query.getColumn(0).getString());
        return ips;
    }

    testsupport::TempDir m_dir;
    std::string m_file;
};

TEST_F(SqlOperationTest, CreatesTablesWithTheirColumnsAndRefusesASecondCreate)
{
    EXPECT_FALSE(sql().isTableExist(T));
    ASSERT_TRUE(sql().creatTable(T, {"sn", "ip"}, {1000, 20}));
    EXPECT_TRUE(sql().isTableExist(T));
    EXPECT_FALSE(sql().isTableExist("TerminalInfo")); // exact name only
    EXPECT_EQ(columnsOf(m_file, T), (std::vector<std::string> {"ID", "sn", "ip"}));
    EXPECT_EQ(sql().getFieldList(T), (std::list<std::string> {"sn", "ip"}));

    // The refusal must also leave the existing table alone: the shorter column list given here may
    // not replace the old one.
    EXPECT_FALSE(sql().creatTable(T, {"sn"}));
    EXPECT_FALSE(sql().insertNewField(T, "ip"));
    EXPECT_EQ(columnsOf(m_file, T), (std::vector<std::string> {"ID", "sn", "ip"}));
    EXPECT_TRUE(sql().insertNewField(T, "key"));
    // One existing field does not fail the list call: "key" is skipped and only "width" is added.
    // The single-field call above answers false for a column already there.
    EXPECT_TRUE(sql().insertNewFields(T, {"key", "width"}));
    EXPECT_EQ(columnsOf(m_file, T), (std::vector<std::string> {"ID", "sn", "ip", "key", "width"}));
    // SQLite's own refusals are answered by the result alone.
    EXPECT_TRUE(logLines().take().empty());

    EXPECT_TRUE(sql().creatTable("mediainfo", {}));
    EXPECT_EQ(columnsOf(m_file, "mediainfo"), (std::vector<std::string> {"ID"}));
    EXPECT_TRUE(sql().deleteTable(QString("mediainfo")));
    EXPECT_FALSE(sql().isTableExist("mediainfo"));
    EXPECT_FALSE(sql().deleteTable(std::string("mediainfo")));
}

TEST_F(SqlOperationTest, GetNewFieldsComparesExactly)
{
    // "IP" counts as new beside "ip", although SQLite itself treats column names without regard to
    // case. The result keeps the order of the second list, with "ip" and "sn" dropped.
    EXPECT_EQ(sql().getNewFields({"sn", "ip"}, {"IP", "ip", "width", "sn"}),
        (std::list<std::string> {"IP", "width"}));
    EXPECT_TRUE(sql().getNewFields({"sn"}, {}).empty());
}

TEST_F(SqlOperationTest, InsertChecksItsListsBeforeAnyStatement)
{
    makeRows({});
    // Two fields against one value, then both lists empty, then one field against none: each is
    // refused with no row added and nothing logged.
    EXPECT_FALSE(sql().Insert(T, {"sn", "ip"}, {"only one"}));
    EXPECT_FALSE(sql().Insert(T, {}, {}));
    EXPECT_FALSE(sql().Insert(T, {"sn"}, {}));
    EXPECT_FALSE(sql().Insert(QString::fromStdString(T), QStringList {"sn"}, QVariantList {}));
    EXPECT_EQ(rowCount(m_file, T), 0);
    EXPECT_TRUE(logLines().take().empty());

    EXPECT_TRUE(sql().Insert(QString::fromStdString(T), QStringList {"sn", "ip"},
        QVariantList {QString("A1"), QString("10.0.0.1")}));
    EXPECT_TRUE(sql().Insert(T, {"sn", "ip"}, {"A2", "10.0.0.2"}, "ignored"));
    EXPECT_EQ(ipsInRowOrder(), (std::vector<std::string> {"10.0.0.1", "10.0.0.2"}));
}

TEST_F(SqlOperationTest, FieldExistsOnlyWhenSomeRowHoldsAValue)
{
    makeRows({});
    EXPECT_FALSE(sql().isFieldExist(T, "ip")); // empty table
    SQLite::Database db(m_file, SQLite::OPEN_READWRITE);
    // No transaction is open on this second connection, so the row is committed at once and the
    // store's connection sees it in the next check.
    db.exec("insert into terminalinfo(sn) values('A')");
    EXPECT_FALSE(sql().isFieldExist(QString::fromStdString(T), QString("ip"))); // all NULL
    db.exec("insert into terminalinfo(sn, ip) values('B', 'x')");
    EXPECT_TRUE(sql().isFieldExist(T, "ip"));
    logLines().take();

    // "width" passes the name check, so the statement reaches SQLite and fails there. That is why
    // the log holds the SQL text, unlike a refused name.
    EXPECT_FALSE(sql().isFieldExist(T, "width")); // no such column
    const auto lines = logLines().take();
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(countContaining(lines, "error"), 1u);
    EXPECT_EQ(countContaining(lines, "isFieldExist :"), 1u);
    EXPECT_EQ(countContaining(lines, "strSql=SELECT width FROM terminalinfo"), 1u);
}

TEST_F(SqlOperationTest, UpdatesAddressTheKeysRowsOrRowOne)
{
    makeRows({{"A", "a"}, {"B", "b"}, {"A", "c"}});
    // An empty key means row one only: "a" becomes "one" while the other two rows stay.
    EXPECT_TRUE(sql().updateData(T, "ip", "one", ""));
    EXPECT_EQ(sql().changes(), 1);
    EXPECT_EQ(ipsInRowOrder(), (std::vector<std::string> {"one", "b", "c"}));

    // Rows one and three both carry "A", so one call changes two rows.
    EXPECT_TRUE(sql().updateData(T, "ip", "x", "A"));
    EXPECT_EQ(sql().changes(), 2);
    EXPECT_EQ(ipsInRowOrder(), (std::vector<std::string> {"x", "b", "x"}));

    // True says that the statement ran, not that a row matched; changes() is what tells the two
    // apart.
    EXPECT_TRUE(sql().updateData(T, "ip", "none", "Z")); // no row, nothing created
    EXPECT_EQ(sql().changes(), 0);
    EXPECT_EQ(rowCount(m_file, T), 3);

    EXPECT_FALSE(sql().updateDataList(T, {}, {}, "A"));
    EXPECT_FALSE(sql().updateDataList(T, {"sn", "ip"}, {"only"}, "A"));
    // This update rewrites the key column itself, so the row found as "B" answers to "C"
    // afterwards and "B" no longer finds anything.
    EXPECT_TRUE(sql().updateDataList(T, {"sn", "ip"}, {"C", "y"}, "B"));
    EXPECT_EQ(sql().getFiledDataFromValue(T, "ip", "C"), "y");
    EXPECT_FALSE(sql().isFieldValueExist(T, "ip", "B"));
}

TEST_F(SqlOperationTest, AddFieldAndSetAddsTheColumnThenUpdatesOrInserts)
{
    makeRows({{"A", "a"}});
    sql().addFieldAndSet(T, "key", "k1", "A"); // existing key: update
    EXPECT_EQ(sql().getFiledDataFromValue(T, "key", "A"), "k1");
    sql().addFieldAndSet(T, "key", "k2", "B"); // new key: insert
    EXPECT_EQ(sql().getFiledDataFromValue(T, "key", "B"), "k2");
    EXPECT_EQ(rowCount(m_file, T), 2);
    // Row one is "A", so only that row gets "w". The new column is NULL for "B" and reads back as
    // empty text.
    sql().addFieldAndSet(T, "width", "w", ""); // no key: row 1
    EXPECT_EQ(sql().getFiledDataFromValue(T, "width", "A"), "w");
    EXPECT_EQ(sql().getFiledDataFromValue(T, "width", "B"), "");
}

TEST_F(SqlOperationTest, DeleteRowDataRemovesTheKeysRowsOrAll)
{
    makeRows({{"A", "a"}, {"B", "b"}, {"A", "c"}});
    EXPECT_TRUE(sql().deleteRowData(T, "A"));
    EXPECT_EQ(ipsInRowOrder(), (std::vector<std::string> {"b"}));
    // Deleting an unknown key succeeds and removes nothing. An empty key, used below, clears every
    // row but keeps the table, so callers must not pass one by accident.
    EXPECT_TRUE(sql().deleteRowData(T, "nobody"));
    EXPECT_EQ(rowCount(m_file, T), 1);
    EXPECT_TRUE(sql().deleteRowData(T, ""));
    EXPECT_EQ(rowCount(m_file, T), 0);
    EXPECT_TRUE(sql().isTableExist(T));
}

TEST_F(SqlOperationTest, SingleValueReadersFollowTheirRowRules)
{
    // Row three has no ip and row four no sn, which lets the checks below tell a skipped NULL from
    // a missing row.
    makeRows({{"A", "first"}, {"A", "second"}, {"B", nullptr}, {nullptr, "a"}});
    EXPECT_EQ(sql().getFiledDataFromValue(T, "ip", "A"), "second"); // later row wins
    EXPECT_EQ(sql().getFiledDataFromValue(T, "ip", "B"), ""); // NULL
    EXPECT_EQ(sql().getFiledDataFromValue(T, "ip", "none"), "");
    EXPECT_TRUE(sql().isFieldValueExist(T, "ip", "B")); // the row counts, not its value
    EXPECT_FALSE(sql().isFieldValueExist(T, "ip", "none"));
    EXPECT_EQ(sql().getLastRowData(T, "ip"), "a");
    // Row four is last but its sn is NULL, so the search falls back to row three. For ip, row four
    // holds "a" and wins directly.
    EXPECT_EQ(sql().getLastRowData(T, "sn"), "B"); // last non-NULL
    EXPECT_EQ(sql().getValueFromField(T, "ip"), (std::list<std::string> {"first", "second", "a"}));
}

TEST_F(SqlOperationTest, WholeTableReadPairsNamesWithPositions)
{
    // The table does not exist yet: the caller gets an empty list, and the failure shows only in
    // the log.
    EXPECT_TRUE(sql().getAllDataFromTable(T).empty());
    const auto lines = logLines().take();
    EXPECT_EQ(countContaining(lines, "error"), 1u);
    EXPECT_EQ(countContaining(lines, "getFiledDataFromValue :"), 1u);

    makeRows({{"S1", "10.0.0.1"}, {"S2", nullptr}});
    const auto rows = sql().getAllDataFromTable(T);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(
        rows.front(), (std::map<std::string, std::string> {{"sn", "S1"}, {"ip", "10.0.0.1"}}));
    // A NULL cell stays in the map as empty text instead of being left out, so both rows have the
    // same names. ID is not among them.
    EXPECT_EQ(rows.back(), (std::map<std::string, std::string> {{"sn", "S2"}, {"ip", ""}}));
}

// Values and keys are bound: texts that would break or change a statement pasted into SQL are
// stored and found byte for byte.
TEST_F(SqlOperationTest, ValuesAndKeysAreBoundNotPasted)
{
    const std::vector<std::string> texts = {
        "it's",
        "a'b\"c;d",
        "'); DROP TABLE terminalinfo; --",
        "x' OR '1'='1",
        "终端 Ünïcödé ✓ 🙂",
        std::string("nul\0inside", 10),
        "",
    };
    makeRows({});
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        // The prefix keeps the key from being empty for the last text, since updateData takes an
        // empty key as row one.
        const std::string key = "key:" + text;
        sql().insertWithKey(T, "ip", text, key);
        EXPECT_TRUE(sql().isFieldValueExist(T, "ip", key));
        EXPECT_EQ(sql().getFiledDataFromValue(T, "ip", key), text);
        // Doubling the text makes the stored value differ from the inserted one, so the next read
        // proves the update for every text but the empty one.
        EXPECT_TRUE(sql().updateData(T, "ip", text + text, key));
        EXPECT_EQ(sql().getFiledDataFromValue(T, "ip", key), text + text);
    }
    EXPECT_FALSE(sql().isFieldValueExist(T, "ip", "x"));
    // One row per text: the updates added none, and no text acted as SQL to remove or match other
    // rows.
    EXPECT_EQ(rowCount(m_file, T), static_cast<int>(texts.size()));
    EXPECT_TRUE(sql().isTableExist(T));
}

// Names are written into statements, so only the store's own names pass.
TEST_F(SqlOperationTest, RefusesNamesOutsideTheStoresLists)
{
    makeRows({{"A", "a"}});
    logLines().take();
    // Starts with an accepted name on purpose, so a check that compared only the beginning would
    // let it through.
    const std::string badTable = "terminalinfo; DROP TABLE terminalinfo";
    const std::string badColumn = "ip FROM terminalinfo; --";
    EXPECT_FALSE(sql().creatTable("other", {"sn"}));
    // One bad column refuses the whole create; the later check on "mediainfo" shows that no
    // partial table is left.
    EXPECT_FALSE(sql().creatTable("mediainfo", {"sn", badColumn}));
    EXPECT_FALSE(sql().insertNewField(T, badColumn));
    EXPECT_FALSE(sql().Insert(badTable, {"sn"}, {"x"}));
    EXPECT_FALSE(sql().updateData(T, badColumn, "x", "A"));
    EXPECT_FALSE(sql().updateDataList(T, {"ip", badColumn}, {"x", "y"}, "A"));
    EXPECT_FALSE(sql().deleteRowData(badTable, ""));
    EXPECT_FALSE(sql().deleteTable(badTable));
    EXPECT_FALSE(sql().isFieldExist(T, badColumn));
    EXPECT_FALSE(sql().isFieldValueExist(T, badColumn, "A"));
    EXPECT_EQ(sql().getFiledDataFromValue(T, badColumn, "A"), "");
    EXPECT_EQ(sql().getLastRowData(badTable, "ip"), "");
    EXPECT_TRUE(sql().getValueFromField(badTable, "ip").empty());
    EXPECT_TRUE(sql().getAllDataFromTable(badTable).empty());
    EXPECT_TRUE(sql().getFieldList(badTable).empty());
    EXPECT_FALSE(sql().isTableExist("mediainfo"));
    EXPECT_FALSE(sql().isTableExist("other"));
    EXPECT_EQ(columnsOf(m_file, T), (std::vector<std::string> {"ID", "sn", "ip"}));
    EXPECT_EQ(ipsInRowOrder(), (std::vector<std::string> {"a"}));
    // The calls from creatTable("other") down to getFieldList(badTable) number fifteen, matching
    // one logged refusal each. A call added to or removed from that run changes this count.
    EXPECT_EQ(countContaining(logLines().take(), "not a "), 15u);
}

TEST_F(SqlOperationTest, ClosedConnectionAnswersFalseAndLogs)
{
    // TearDown closes again after this, so close() has to accept a store that is already closed.
    sql().close();
    EXPECT_FALSE(sql().isOpen());
    EXPECT_FALSE(sql().isTableExist(T));
    EXPECT_FALSE(sql().creatTable(T, {"sn"}));
    EXPECT_FALSE(sql().Insert(T, {"sn"}, {"x"}));
    EXPECT_EQ(sql().getFiledDataFromValue(T, "sn", "x"), "");
    EXPECT_TRUE(sql().getValueFromField(T, "sn").empty());
    // Five calls after isOpen() need the database. The lower bound leaves room for a method that
    // logs more than once.
    EXPECT_GE(countContaining(logLines().take(), "database is not open"), 5u);
}

TEST_F(SqlOperationTest, OpenFailsForAFileThatCannotBeCreated)
{
    // The store opened in SetUp is still open here. The next check shows that a failed open does
    // not leave that earlier connection in use.
    EXPECT_FALSE(sql().open(QString::fromStdString(m_dir.file("missing/folder/x.db"))));
    EXPECT_FALSE(sql().isOpen());
    // A path with non-ASCII characters is handed over as UTF-8.
    const std::string name = m_dir.file("数据库.db");
    ASSERT_TRUE(sql().open(QString::fromStdString(name)));
    EXPECT_TRUE(sql().creatTable(T, {"sn"}));
    EXPECT_EQ(columnsOf(name, T), (std::vector<std::string> {"ID", "sn"}));
}

TEST_F(SqlOperationTest, KeyIndexIsAddedOnceTheKeyColumnExists)
{
    // Both early calls have to pass without effect, so that the index can still be added once the
    // column is there.
    sql().ensureKeyIndex(T); // no table yet
    ASSERT_TRUE(sql().creatTable(T, {}));
    sql().ensureKeyIndex(T); // no sn column yet
    ASSERT_TRUE(sql().insertNewField(T, "sn"));
    sql().ensureKeyIndex(T);
    SQLite::Database db(m_file, SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("select count(*) from sqlite_master where type='index' and "
                            "tbl_name='terminalinfo'")
                  .getInt(),
        1);
    // Explaining a statement does not run it, so the parameter may stay unbound. Column 3 of each
    // plan row is the readable detail, which names an index when the lookup uses one.
    SQLite::Statement plan(db, "explain query plan select sn from terminalinfo where sn = ?");
    std::string detail;
    while (plan.executeStep())
        detail += plan.getColumn(3).getString();
    EXPECT_NE(detail.find("INDEX"), std::string::npos) << detail;
}

} // namespace
