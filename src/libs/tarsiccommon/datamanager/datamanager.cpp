#include "datamanager/datamanager.h"

#include "datamanager/finetimerslack.h"
#include "datamanager/sqloperation.h"
#include "datamanager/storeschema.h"
#include "spdlogger/spdlogger.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Field = TarsicFieldName;

std::string nameOf(Field field)
{
    return storeschema::columnName(field);
}

// ---- the connections ----

// The store's connections: each operation borrows one for itself and gives it back, so no
// operation waits for another's statements, only for SQLite's own locks. A few stay open
// between operations; more are opened while more threads use the store at once.
struct Connections {
    std::mutex mutex;
    std::condition_variable returned;
    std::string path; // the opened file; empty while the store is closed
    std::vector<std::unique_ptr<sqloperation>> idle;
    // The connection of the changes: one change at a time holds the turn and uses it, so its
    // cache of the file's pages stays warm from one change to the next.
    std::unique_ptr<sqloperation> writer;
    std::chrono::milliseconds busyLimit {sqloperation::busyTimeoutDefaultMs};
    std::size_t lent = 0;
    std::uint64_t generation = 0; // a close ends every connection of the generation before
};

constexpr std::size_t keptIdle = 8;

// The pool and the write turn below live to the very end of the process (never destroyed), as
// the names of the fields do: a thread that still changes the store while the process exits
// must not meet them gone. Their connections end with the process, their data committed.
Connections& connections()
{
    static auto* const pool = new Connections;
    return *pool;
}

// Held by the change that holds the file's write lock, so that this process's changes take
// the lock one after another instead of polling for it. (A flag under a plain mutex, not a
// timed mutex: ThreadSanitizer does not see the timed mutex's timed lock.)
//
// While another program writes too, this process's changes would keep the lock among
// themselves: each next one takes it the moment the last lets it go, and the other program's
// waiter rarely finds it free. So the lock passes at the instants of sqloperation (every
// passSlot): a change let go after such an instant by a process that has held the lock across
// it makes the turn rest for passRest, while the other program's waiter looks. Only then: a
// pass costs both programs a new read of the pages the other changed, so the lock stays with
// one for a whole slot. The thread whose change began the rest takes the turn first after it,
// as it would have had there been none (a rest that let a waiting thread of this process in
// instead would leave the writer before it waiting for a slot or more).
// Waiters are woken in the order they came; a thread that comes while the turn is free takes
// it at once (no wake-up in between) unless the first waiter has waited for waiterPatience, which
// then takes it next. (Taking it before a woken waiter every time left that one waiting until
// its bound passed while many threads wrote. A short patience costs the many instead: at 10 ms,
// 96 writing threads in one program wrote 40% slower, each change waiting for a wake-up.) A
// waiter whose bound is near takes it next sooner, once half its bound has passed: under a bound
// shorter than the patience ("storeBusyTimeoutMs" 50) four writing threads left one change in a
// thousand waiting until its bound passed.
struct TurnWaiter {
    std::condition_variable woken;
    std::chrono::steady_clock::time_point firstFrom; // as the first, it takes the turn next
};

constexpr auto waiterPatience = std::chrono::milliseconds(100);

struct WriteTurn {
    std::mutex mutex;
    std::deque<TurnWaiter*> waiters; // the first takes the turn next
    bool taken = false;
    std::chrono::steady_clock::time_point contended; // another program last held the lock
    // Since when this process has held the lock (taken from another program, or after a rest).
    std::chrono::steady_clock::time_point heldSince;
    std::chrono::steady_clock::time_point restUntil;
    std::thread::id rested; // the thread whose change began the rest
};

// Beyond it another program is taken to have stopped writing: no more rests.
constexpr auto contentionKept = std::chrono::milliseconds(20);

WriteTurn& writeTurn()
{
    static auto* const turn = new WriteTurn;
    return *turn;
}

// This thread's hold of the turn, let go when it ends.
class Turn {
public:
    Turn() = default;
    ~Turn() { release(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    bool take(std::chrono::steady_clock::time_point deadline)
    {
        WriteTurn& turn = writeTurn();
        std::unique_lock<std::mutex> lock(turn.mutex);
        TurnWaiter me;
        const auto since = std::chrono::steady_clock::now();
        me.firstFrom = since
            + std::min<std::chrono::steady_clock::duration>(waiterPatience, (deadline - since) / 2);
        // The waits below end at a rest's end (60 us) or at the bound: not at the host thread's
        // timer slack later.
        std::optional<FineTimerSlack> fine;
        // The thread whose change began a rest comes first after it.
        if (since < turn.restUntil && turn.rested == std::this_thread::get_id())
            turn.waiters.push_front(&me);
        else
            turn.waiters.push_back(&me);
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            const bool resting = now < turn.restUntil;
            TurnWaiter* const first = turn.waiters.front();
            const bool itsTurn = first == &me || first->firstFrom > now;
            if (!turn.taken && !resting && itsTurn)
                break;
            if (now >= deadline) {
                turn.waiters.erase(std::find(turn.waiters.begin(), turn.waiters.end(), &me));
                if (first == &me && !turn.taken && !turn.waiters.empty())
                    turn.waiters.front()->woken.notify_one();
                return false;
            }
            if (!fine)
                fine.emplace();
            me.woken.wait_until(
                lock, turn.taken || first != &me ? deadline : std::min(deadline, turn.restUntil));
        }
        turn.waiters.erase(std::find(turn.waiters.begin(), turn.waiters.end(), &me));
        turn.rested = std::thread::id();
        turn.taken = true;
        m_held = true;
        return true;
    }
    // The change holding the turn found another program holding the file's lock.
    void contended()
    {
        WriteTurn& turn = writeTurn();
        std::lock_guard<std::mutex> lock(turn.mutex);
        turn.contended = std::chrono::steady_clock::now();
        turn.heldSince = turn.contended;
    }
    void release()
    {
        if (!m_held)
            return;
        WriteTurn& turn = writeTurn();
        {
            std::lock_guard<std::mutex> lock(turn.mutex);
            turn.taken = false;
            const auto now = std::chrono::steady_clock::now();
            if (now - turn.contended < contentionKept
                && turn.heldSince < sqloperation::lastPass(now)) {
                turn.restUntil = now + sqloperation::passRest;
                turn.heldSince = turn.restUntil;
                turn.rested = std::this_thread::get_id();
            }
            if (!turn.waiters.empty())
                turn.waiters.front()->woken.notify_one();
        }
        m_held = false;
    }

private:
    bool m_held = false;
};

// Set while this thread runs a change's step: a change inside it would wait for its own turn.
thread_local bool t_inChange = false;
// Set while this thread runs a read step: a change inside it would make the log's copy-back
// wait for the step's own snapshot.
thread_local bool t_inRead = false;

class Lease {
public:
    Lease() = default;
    Lease(std::unique_ptr<sqloperation> connection, std::uint64_t generation, bool writer)
        : m_connection(std::move(connection))
        , m_generation(generation)
        , m_writer(writer)
    {
    }
    ~Lease() { giveBack(); }
    Lease(Lease&& other) noexcept
        : m_connection(std::move(other.m_connection))
        , m_generation(other.m_generation)
        , m_writer(other.m_writer)
    {
    }
    Lease& operator=(Lease&&) = delete;

    explicit operator bool() const { return m_connection != nullptr; }
    sqloperation& operator*() const { return *m_connection; }
    sqloperation* operator->() const { return m_connection.get(); }

private:
    void giveBack()
    {
        if (!m_connection)
            return;
        Connections& pool = connections();
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            // A connection still inside a transaction (its ROLLBACK was refused) would hand
            // the next operation the old one's reads and writes: it goes instead.
            const bool kept = m_generation == pool.generation && !pool.path.empty()
                && !m_connection->inTransaction();
            if (kept && m_writer && !pool.writer) {
                pool.writer = std::move(m_connection);
                --pool.lent;
                pool.returned.notify_all();
                return;
            }
            if (kept && pool.idle.size() < keptIdle) {
                pool.idle.push_back(std::move(m_connection));
                --pool.lent;
                pool.returned.notify_all();
                return;
            }
        }
        // Closed before the count goes down, so that a close waiting for it finds it gone.
        m_connection->close();
        m_connection.reset();
        std::lock_guard<std::mutex> lock(pool.mutex);
        --pool.lent;
        pool.returned.notify_all();
    }

    std::unique_ptr<sqloperation> m_connection;
    std::uint64_t m_generation = 0;
    bool m_writer = false;
};

// A connection for one operation; none while the store is closed or no more can be opened.
// The holder of the turn gets the changes' connection.
Lease lend(bool forChange = false)
{
    Connections& pool = connections();
    std::unique_lock<std::mutex> lock(pool.mutex);
    if (pool.path.empty())
        return {};
    const std::uint64_t generation = pool.generation;
    ++pool.lent;
    if (forChange && pool.writer)
        return Lease(std::move(pool.writer), generation, true);
    if (!pool.idle.empty()) {
        std::unique_ptr<sqloperation> connection = std::move(pool.idle.back());
        pool.idle.pop_back();
        return Lease(std::move(connection), generation, forChange);
    }
    const std::string path = pool.path;
    lock.unlock();
    auto connection = std::make_unique<sqloperation>();
    if (connection->openBeside(QString::fromStdString(path)))
        return Lease(std::move(connection), generation, forChange);
    lock.lock();
    --pool.lent;
    pool.returned.notify_all();
    return {};
}

// ---- table steps (the caller holds a connection) ----

bool writeSingleRow(
    sqloperation& sql, const char* table, const std::string& name, const std::string& value)
{
    if (!sql.isTableExist(table))
        // The insert becomes the row with ID 1.
        return sql.creatTable(table, {name}) && sql.Insert(table, {name}, {value});
    // Without a key, addFieldAndSet is: add the column, then update the row with ID 1.
    if (!sql.hasColumn(table, name) && !sql.insertNewField(table, name))
        return false;
    if (!sql.updateData(table, name, value, std::string()))
        return false;
    // A table left without its row (its first insert failed) would otherwise swallow every
    // later value: the update of row 1 finds nothing.
    return sql.changes() != 0 || sql.Insert(table, {name}, {value});
}

std::string readSingleRow(sqloperation& sql, const char* table, const std::string& name)
{
    if (sql.isTableExist(table) && sql.hasColumn(table, name))
        return sql.getLastRowData(table, name);
    return std::string();
}

std::string readKeyed(
    sqloperation& sql, const char* table, const std::string& name, const std::string& key)
{
    if (sql.isTableExist(table) && sql.hasColumn(table, name))
        return sql.getFiledDataFromValue(table, name, key);
    return std::string();
}

bool hasKey(sqloperation& sql, const char* table, const std::string& key)
{
    return sql.isTableExist(table) && sql.hasColumn(table, storeschema::keyColumn)
        && sql.isFieldValueExist(table, storeschema::keyColumn, key);
}

// The columns and texts of a field map, the key column first and set to key; false when a
// field is unknown.
bool columnsOf(const std::map<Field, std::string>& fields, const std::string& key,
    std::list<std::string>& columns, std::vector<std::string>& texts)
{
    // A row without its key could never be found again.
    columns.push_back(storeschema::keyColumn);
    texts.push_back(key);
    for (const auto& [field, text] : fields) {
        if (field == Field::sn)
            continue;
        const std::string name = nameOf(field);
        if (name.empty()) {
            TLOG_ERROR("DataManager: unknown field {}", static_cast<int>(field));
            return false;
        }
        columns.push_back(name);
        texts.push_back(text);
    }
    return true;
}

// Writes the fields into the key's row, adding missing columns; with create, the row is made
// when there is none, else nothing is written then (answered false through missing).
bool writeColumns(sqloperation& sql, const char* table, const std::string& key,
    std::list<std::string> columns, std::vector<std::string> texts, bool create, bool& missing);

bool writeRow(sqloperation& sql, const char* table, const std::string& key,
    const std::map<Field, std::string>& fields, bool create, bool& missing)
{
    std::list<std::string> columns;
    std::vector<std::string> texts;
    if (!columnsOf(fields, key, columns, texts))
        return false;
    return writeColumns(sql, table, key, std::move(columns), std::move(texts), create, missing);
}

// writeRow of named columns, the key column first.
bool writeColumns(sqloperation& sql, const char* table, const std::string& key,
    std::list<std::string> columns, std::vector<std::string> texts, bool create, bool& missing)
{
    // One look at the table's columns serves the key check and the columns to add.
    const bool exists = sql.isTableExist(table);
    const std::list<std::string> present
        = exists ? sql.getFieldList(table) : std::list<std::string>();
    const bool keyed
        = std::find(present.begin(), present.end(), storeschema::keyColumn) != present.end();
    missing = !keyed || !sql.isFieldValueExist(table, storeschema::keyColumn, key);
    if (missing && !create)
        return true;
    bool written = false;
    if (!exists) {
        written = sql.creatTable(table, columns) && sql.Insert(table, columns, texts);
    } else {
        sql.insertNewFields(table, sql.getNewFields(present, columns));
        if (missing) {
            written = sql.Insert(table, columns, texts);
        } else {
            // The key stays out of the update: it is the row's already, and writing an indexed
            // column costs its index's upkeep.
            columns.pop_front();
            texts.erase(texts.begin());
            written = columns.empty() || sql.updateDataList(table, columns, texts, key);
        }
    }
    sql.ensureKeyIndex(table);
    return written;
}

// A table that was never made holds no row to delete.
bool deleteKeyedRows(sqloperation& sql, const char* table, const std::string& key)
{
    return !sql.isTableExist(table) || sql.deleteRowData(table, key);
}

std::int64_t largestID(sqloperation& sql)
{
    std::int64_t largest = 0;
    if (!sql.isTableExist(storeschema::programinfo))
        return 0;
    for (const auto& text : sql.getValueFromField(storeschema::programinfo, storeschema::keyColumn))
        largest = std::max(largest, DataManager::parseInteger(text));
    return largest;
}

const Field cloudFields[] = {Field::CloudUserName, Field::CloudPassWord, Field::CloudPhone,
    Field::CloudEmail, Field::CloudToken};

// The reads and writes of one change over its connection. A call the store cannot take (an
// unknown field, an empty serial number) spoils the change like a failed statement.
class SqlChange : public StoreChange {
public:
    // readOnly: the store took no transaction; the step may still read and decline, but any
    // write spoils the change.
    SqlChange(sqloperation& sql, bool readOnly)
        : m_sql(sql)
        , m_readOnly(readOnly)
    {
    }

    bool spoiled() const { return m_spoiled; }

    std::string setting(Field field) override
    {
        const std::string name = known(field);
        return name.empty() ? std::string() : readSingleRow(m_sql, storeschema::commonconfig, name);
    }
    bool setSetting(Field field, const std::string& value) override
    {
        if (m_readOnly)
            return ran(false);
        const std::string name = known(field);
        return !name.empty() && ran(writeSingleRow(m_sql, storeschema::commonconfig, name, value));
    }

    std::string cloud(Field field) override
    {
        const std::string name = known(field);
        return name.empty() ? std::string()
                            : readSingleRow(m_sql, storeschema::registrationLoginForm, name);
    }
    bool setCloud(Field field, const std::string& value) override
    {
        if (m_readOnly)
            return ran(false);
        const std::string name = known(field);
        return !name.empty()
            && ran(writeSingleRow(m_sql, storeschema::registrationLoginForm, name, value));
    }
    bool clearCloud() override
    {
        // The five fields at once: a sign-in is never left half forgotten.
        for (Field field : cloudFields)
            if (!setCloud(field, std::string()))
                return false;
        return true;
    }

    bool hasTerminal(const std::string& sn) override
    {
        return terminalKey(sn) && hasKey(m_sql, storeschema::terminalinfo, sn);
    }
    std::string terminal(const std::string& sn, Field field) override
    {
        const std::string name = known(field);
        return name.empty() || !terminalKey(sn)
            ? std::string()
            : readKeyed(m_sql, storeschema::terminalinfo, name, sn);
    }
    bool changeTerminal(const std::string& sn, const std::map<Field, std::string>& fields) override
    {
        if (m_readOnly)
            return hasTerminal(sn) && ran(false);
        return terminalKey(sn) && keyedWrite(storeschema::terminalinfo, sn, fields, false);
    }
    bool storeTerminal(const std::string& sn, const std::map<Field, std::string>& fields) override
    {
        if (m_readOnly)
            return ran(false);
        return terminalKey(sn) && keyedWrite(storeschema::terminalinfo, sn, fields, true);
    }
    bool deleteTerminal(const std::string& sn) override
    {
        if (m_readOnly)
            return ran(false);
        return terminalKey(sn) && ran(deleteKeyedRows(m_sql, storeschema::terminalinfo, sn));
    }

    bool hasProgram(std::int64_t id) override
    {
        return hasKey(m_sql, storeschema::programinfo, std::to_string(id));
    }
    std::string program(std::int64_t id, Field field) override
    {
        const std::string name = known(field);
        return name.empty() ? std::string()
                            : readKeyed(m_sql, storeschema::programinfo, name, std::to_string(id));
    }
    std::int64_t largestProgramID() override { return largestID(m_sql); }
    bool changeProgram(std::int64_t id, const std::map<Field, std::string>& fields) override
    {
        if (m_readOnly)
            return hasProgram(id) && ran(false);
        return keyedWrite(storeschema::programinfo, std::to_string(id), fields, false);
    }
    bool createProgram(std::int64_t id, const std::map<Field, std::string>& fields) override
    {
        if (m_readOnly)
            return ran(false);
        return keyedWrite(storeschema::programinfo, std::to_string(id), fields, true);
    }
    bool deleteProgram(std::int64_t id) override
    {
        if (m_readOnly)
            return ran(false);
        return ran(deleteKeyedRows(m_sql, storeschema::programinfo, std::to_string(id)));
    }

    bool setMD5(const std::string& path, const std::string& md5) override
    {
        if (m_readOnly)
            return ran(false);
        if (path.empty())
            return refuse("the media path is empty");
        // A digest no file vouches for: the file column, where the table has one, is emptied
        // with it; a table without one keeps the columns it has.
        if (m_sql.isTableExist(storeschema::mediainfo)
            && m_sql.hasColumn(storeschema::mediainfo, storeschema::mediaFileColumn))
            return mediaWrite(path, md5, std::string());
        return keyedWrite(storeschema::mediainfo, path, {{Field::MEDIA_MD5, md5}}, true);
    }
    bool setMD5Of(const std::string& path, const MediaFile& file, const std::string& md5) override
    {
        if (m_readOnly)
            return ran(false);
        if (path.empty())
            return refuse("the media path is empty");
        return mediaWrite(path, md5, DataManager::mediaFileText(file, md5));
    }
    bool deleteMD5(const std::string& path) override
    {
        if (m_readOnly)
            return ran(false);
        return ran(deleteKeyedRows(m_sql, storeschema::mediainfo, path));
    }

private:
    std::string known(Field field)
    {
        const std::string name = nameOf(field);
        if (name.empty())
            refuse("unknown field");
        return name;
    }
    bool terminalKey(const std::string& sn)
    {
        // Without a key the write would land on another terminal's row, or on every row.
        return !sn.empty() || refuse("the serial number is empty");
    }
    bool refuse(const char* why)
    {
        TLOG_ERROR("DataManager: change refused: {}", why);
        m_spoiled = true;
        return false;
    }
    bool ran(bool done)
    {
        if (!done)
            m_spoiled = true;
        return done;
    }
    // The digest and what it was made from, in one row: a digest without its file answers
    // no cache read.
    bool mediaWrite(const std::string& path, const std::string& md5, const std::string& file)
    {
        bool missing = false;
        return ran(writeColumns(m_sql, storeschema::mediainfo, path,
            {storeschema::keyColumn, nameOf(Field::MEDIA_MD5), storeschema::mediaFileColumn},
            {path, md5, file}, true, missing));
    }
    bool keyedWrite(const char* table, const std::string& key,
        const std::map<Field, std::string>& fields, bool create)
    {
        bool missing = false;
        if (!ran(writeRow(m_sql, table, key, fields, create, missing)))
            return false;
        return create || !missing;
    }

    sqloperation& m_sql;
    const bool m_readOnly;
    bool m_spoiled = false;
};

// The busy bound of the open store ("storeBusyTimeoutMs", read at its opening).
std::chrono::steady_clock::time_point changeDeadline()
{
    Connections& pool = connections();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return std::chrono::steady_clock::now() + pool.busyLimit;
}

// Takes this process's turn and then the file's write lock, both by the deadline (the busy
// bound from the change's start). The thread holding the turn is the one of this process that
// asks SQLite while another program holds the lock; the others wait for the turn and are
// woken one by one as it is let go. Reads take no turn, so the wait holds up none of them.
bool takeTurn(Turn& turn, std::chrono::steady_clock::time_point deadline, const char* what)
{
    if (turn.take(deadline))
        return true;
    TLOG_ERROR("DataManager::{} not stored: the busy bound passed while this program's "
               "other changes ran",
        what);
    return false;
}

bool beginChange(
    sqloperation& sql, Turn& turn, std::chrono::steady_clock::time_point deadline, const char* what)
{
    switch (sql.beginTransactionBy(deadline)) {
    case sqloperation::Begin::begun:
        if (sql.waitedForTheLock())
            turn.contended();
        return true;
    case sqloperation::Begin::refused:
        TLOG_ERROR("DataManager::{} not stored: the store refused the transaction", what);
        return false;
    case sqloperation::Begin::busy:
        break;
    }
    TLOG_ERROR("DataManager::{} not stored: another program held the store's lock past "
               "the busy bound",
        what);
    return false;
}

// A read over a connection of its own: absent when the store is closed.
template <class T, class Steps> T readWith(const char* what, T absent, Steps&& steps)
{
    Lease connection = lend();
    if (!connection) {
        TLOG_ERROR("DataManager::{} database is not open", what);
        return absent;
    }
    return steps(*connection);
}

} // namespace

DataManager::~DataManager() = default;

DataManager& DataManager::getInstance()
{
    static DataManager instance;
    return instance;
}

std::int64_t DataManager::parseInteger(const std::string& text)
{
    bool ok = false;
    const qlonglong value
        = QString::fromUtf8(text.data(), static_cast<int>(text.size())).toLongLong(&ok, 10);
    return ok ? static_cast<std::int64_t>(value) : 0;
}

bool DataManager::init(const std::string& dir, const std::string& file)
{
    TLOG_INFO("DataManager::init begin");
    close();
    const std::string path = dir + file;
    auto first = std::make_unique<sqloperation>();
    if (!first->open(QString::fromStdString(path))) {
        TLOG_INFO("DataManager::init end");
        return false;
    }
    // Files written before the key index existed get it now.
    for (const char* table :
        {storeschema::terminalinfo, storeschema::programinfo, storeschema::mediainfo})
        first->ensureKeyIndex(table);
    Connections& pool = connections();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.path = path;
        pool.busyLimit = first->busyLimit();
        pool.writer = std::move(first);
    }
    TLOG_INFO("DataManager::init end");
    return true;
}

void DataManager::close()
{
    TLOG_INFO("DataManager::close begin");
    Connections& pool = connections();
    std::vector<std::unique_ptr<sqloperation>> idle;
    {
        std::unique_lock<std::mutex> lock(pool.mutex);
        pool.path.clear();
        ++pool.generation;
        pool.returned.wait(lock, [&pool] { return pool.lent == 0; });
        idle.swap(pool.idle);
        if (pool.writer)
            idle.push_back(std::move(pool.writer));
    }
    // The file's mode stays: another program may have it open (SQLite's last close of it
    // copies the log back into the file).
    for (auto& connection : idle)
        connection->close();
    TLOG_INFO("DataManager::close end");
}

std::string DataManager::getField(TarsicFieldName field)
{
    return nameOf(field);
}

const std::string DataManager::bool2string(bool flag)
{
    return flag ? "1" : "0";
}

namespace {

using Result = IDataManager::StoreResult;

// One change over a connection of its own: step reads and writes through the connection and
// its SqlChange inside one transaction that holds the write lock and this process's turn.
template <class Step> Result runChange(const char* what, Step&& step)
{
    if (t_inChange || t_inRead) {
        TLOG_ERROR("DataManager::{} not stored: a change inside a {}", what,
            t_inChange ? "change" : "read");
        return Result::failed;
    }
    Turn turn;
    const auto deadline = changeDeadline();
    const bool turnTaken = takeTurn(turn, deadline, what);
    Lease connection = lend(turnTaken);
    if (!connection) {
        TLOG_ERROR("DataManager::{} database is not open", what);
        return Result::failed;
    }
    sqloperation& sql = *connection;
    // A store that takes no write (read-only, full, held past the bound) still answers a step
    // that only reads and declines, as it would have answered had it taken one.
    const bool readOnly = !turnTaken || !beginChange(sql, turn, deadline, what);
    if (readOnly && !sql.beginReading())
        return Result::failed;
    // The table steps log their own failures and go on; the count says whether any failed.
    const std::uint64_t failuresBefore = sql.failures();
    SqlChange changes(sql, readOnly);
    bool ran = false;
    t_inChange = true;
    try {
        ran = step(sql, changes);
    } catch (...) {
        t_inChange = false;
        sql.rollbackTransaction(); // what the step threw goes on to the caller
        throw;
    }
    t_inChange = false;
    const bool clean = !changes.spoiled() && sql.failures() == failuresBefore;
    if (!ran || !clean || readOnly) {
        sql.rollbackTransaction();
        if (!clean) {
            TLOG_ERROR("DataManager::{} not stored, rolled back", what);
            return Result::failed;
        }
        return ran ? Result::failed : Result::missing;
    }
    if (!sql.commitTransaction()) {
        sql.rollbackTransaction();
        TLOG_ERROR("DataManager::{} not stored, rolled back", what);
        return Result::failed;
    }
    return Result::stored;
}

// A one-shot write with the store's begin and end lines.
template <class Step> bool oneShot(const char* what, Step&& step)
{
    TLOG_INFO("DataManager::{} begin", what);
    const bool done = runChange(what, std::forward<Step>(step)) == Result::stored;
    TLOG_INFO("DataManager::{} end", what);
    return done;
}

// The name of a field a one-shot write names; empty (logged) when unknown.
std::string namedField(const char* what, Field field)
{
    const std::string name = nameOf(field);
    if (name.empty())
        TLOG_DEBUG("DataManager::{} strFieldname is empty", what);
    return name;
}

} // namespace

IDataManager::StoreResult DataManager::change(const char* what, const ChangeStep& step)
{
    return runChange(what, [&step](sqloperation&, StoreChange& changes) { return step(changes); });
}

bool DataManager::read(const char* what, const ReadStep& step)
{
    if (t_inChange) {
        // It would read another version than the change's own reads.
        TLOG_ERROR("DataManager::{} not read: a read inside a change", what);
        return false;
    }
    Lease connection = lend();
    if (!connection) {
        TLOG_ERROR("DataManager::{} database is not open", what);
        return false;
    }
    sqloperation& sql = *connection;
    // A read inside a read has a connection (and a version) of its own.
    const bool outer = !t_inRead;
    if (!sql.beginReading())
        return false;
    const std::uint64_t failuresBefore = sql.failures();
    SqlChange reads(sql, true);
    t_inRead = true;
    try {
        step(reads);
    } catch (...) {
        t_inRead = !outer;
        sql.rollbackTransaction();
        throw;
    }
    t_inRead = !outer;
    const bool clean = !reads.spoiled() && sql.failures() == failuresBefore;
    // Only read: the end of the transaction lets its snapshot go.
    sql.rollbackTransaction();
    if (!clean)
        TLOG_ERROR("DataManager::{} not read whole", what);
    return clean;
}

// ---- one-shot writes ----

bool DataManager::setString(TarsicFieldName field, const std::string& value)
{
    if (namedField("setString", field).empty())
        return false;
    return oneShot(
        "setString", [&](sqloperation&, StoreChange& c) { return c.setSetting(field, value); });
}

bool DataManager::setBoolWithSN(const std::string& sn, TarsicFieldName field, bool value)
{
    return setStringWithSN(sn, field, bool2string(value));
}

bool DataManager::setIntWithSN(const std::string& sn, TarsicFieldName field, int value)
{
    return setStringWithSN(sn, field, std::to_string(value));
}

bool DataManager::setStringWithSN(
    const std::string& sn, TarsicFieldName field, const std::string& value)
{
    if (namedField("setStringWithSN", field).empty())
        return false;
    if (sn.empty()) {
        TLOG_ERROR("DataManager::setStringWithSN sn is empty");
        return false;
    }
    return oneShot("setStringWithSN", [&](sqloperation&, StoreChange& c) {
        return c.storeTerminal(sn, {{field, value}});
    });
}

bool DataManager::setMapValueFromSN(
    const std::string& sn, const std::map<TarsicFieldName, std::string>& fields)
{
    if (sn.empty()) {
        TLOG_ERROR("DataManager::setMapValueFromSN sn is empty");
        return false;
    }
    // Unknown fields are left out (logged, answered false); the rest is written.
    std::map<TarsicFieldName, std::string> known;
    for (const auto& [field, text] : fields) {
        if (nameOf(field).empty())
            TLOG_ERROR("DataManager::setMapValueFromSN unknown field {}", static_cast<int>(field));
        else
            known.emplace(field, text);
    }
    const bool done = oneShot("setMapValueFromSN", [&](sqloperation& sql, StoreChange& c) {
        // An empty map only makes the table.
        if (known.empty())
            return sql.isTableExist(storeschema::terminalinfo)
                || sql.creatTable(storeschema::terminalinfo, {});
        return c.storeTerminal(sn, known);
    });
    return done && known.size() == fields.size();
}

bool DataManager::deleteDataFromSN(const std::string& sn)
{
    return oneShot("deleteDataFromSN", [&](sqloperation& sql, StoreChange&) {
        return deleteKeyedRows(sql, storeschema::terminalinfo, sn);
    });
}

bool DataManager::setStringWithProgramID(
    std::int64_t id, TarsicFieldName field, const std::string& value)
{
    if (namedField("setStringWithProgramID", field).empty())
        return false;
    return oneShot("setStringWithProgramID", [&](sqloperation&, StoreChange& c) {
        return c.createProgram(id, {{field, value}});
    });
}

bool DataManager::deleteDataFromProgramID(std::int64_t id)
{
    return oneShot("deleteDataFromProgramID",
        [&](sqloperation&, StoreChange& c) { return c.deleteProgram(id); });
}

bool DataManager::setMD5WithMediaPath(const std::string& path, const std::string& md5)
{
    if (path.empty()) {
        TLOG_ERROR("DataManager::setMD5WithMediaPath path is empty");
        return false;
    }
    return oneShot(
        "setMD5WithMediaPath", [&](sqloperation&, StoreChange& c) { return c.setMD5(path, md5); });
}

bool DataManager::deleteDataFromMediaPath(const std::string& path)
{
    return oneShot("deleteDataFromMediaPath", [&](sqloperation& sql, StoreChange&) {
        return deleteKeyedRows(sql, storeschema::mediainfo, path);
    });
}

bool DataManager::deleteRegistrationLoginForm()
{
    return runChange("deleteRegistrationLoginForm", [](sqloperation&, StoreChange& c) {
        return c.clearCloud();
    }) == Result::stored;
}

bool DataManager::clouldSetString(TarsicFieldName field, const std::string& value)
{
    if (namedField("clouldSetString", field).empty())
        return false;
    return oneShot(
        "clouldSetString", [&](sqloperation&, StoreChange& c) { return c.setCloud(field, value); });
}

bool DataManager::writeBatch(const std::vector<StoreWrite>& writes)
{
    for (const StoreWrite& w : writes)
        if (namedField("writeBatch", w.field).empty())
            return false;
    return oneShot("writeBatch", [&](sqloperation&, StoreChange& c) {
        // Every cell is read back inside the transaction as well, before it is committed.
        for (const StoreWrite& w : writes) {
            const bool common = w.programId == StoreWrite::commonSetting;
            const bool written = common ? c.setSetting(w.field, w.value)
                                        : c.createProgram(w.programId, {{w.field, w.value}});
            if (!written
                || (common ? c.setting(w.field) : c.program(w.programId, w.field)) != w.value)
                return false;
        }
        return true;
    });
}

bool DataManager::removeTable(const std::string& name)
{
    Turn turn;
    const auto deadline = changeDeadline();
    if (!takeTurn(turn, deadline, "removeTable"))
        return false;
    Lease connection = lend(true);
    if (!connection || !beginChange(*connection, turn, deadline, "removeTable"))
        return false;
    if (!connection->deleteTable(name) || !connection->commitTransaction()) {
        connection->rollbackTransaction();
        return false;
    }
    return true;
}

// ---- reads ----

namespace {

// A read of one named field with the store's begin and end lines ("database is not open" and
// "strFieldname is empty" with the operation's own spelling).
template <class Steps>
std::string readField(const char* what, const char* sep, Field field, Steps&& steps)
{
    TLOG_INFO("DataManager::{} begin", what);
    Lease connection = lend();
    if (!connection) {
        TLOG_ERROR("DataManager::{}{}database is not open", what, sep);
        return std::string();
    }
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_DEBUG("DataManager::{}{}strFieldname is empty", what, sep);
        return std::string();
    }
    std::string result = steps(*connection, name);
    TLOG_INFO("DataManager::{} end", what);
    return result;
}

} // namespace

const std::string DataManager::getString(TarsicFieldName field)
{
    return readField("getString", "", field, [](sqloperation& sql, const std::string& name) {
        return readSingleRow(sql, storeschema::commonconfig, name);
    });
}

std::optional<std::string> DataManager::tryGetString(TarsicFieldName field)
{
    const std::string name = nameOf(field);
    if (name.empty())
        return std::nullopt;
    return readWith("tryGetString", std::optional<std::string>(), [&](sqloperation& sql) {
        const std::uint64_t failuresBefore = sql.failures();
        std::string text = readSingleRow(sql, storeschema::commonconfig, name);
        return sql.failures() == failuresBefore ? std::optional<std::string>(std::move(text))
                                                : std::nullopt;
    });
}

std::list<std::map<std::string, std::string>> DataManager::getAllDataFromSNTable()
{
    TLOG_INFO("DataManager::getAllDataFromSNTable begin");
    auto rows = readWith("getAllDataFromSNTable", std::list<std::map<std::string, std::string>>(),
        [](sqloperation& sql) { return sql.getAllDataFromTable(storeschema::terminalinfo); });
    TLOG_INFO("DataManager::getAllDataFromSNTable end");
    return rows;
}

bool DataManager::getBoolFromSN(const std::string& sn, TarsicFieldName field)
{
    return getStringFromSN(sn, field) == "1";
}

std::int64_t DataManager::getIntFromSN(const std::string& sn, TarsicFieldName field)
{
    return parseInteger(getStringFromSN(sn, field));
}

const std::string DataManager::getStringFromSN(const std::string& sn, TarsicFieldName field)
{
    return readField(
        "getStringFromSN", " ", field, [&](sqloperation& sql, const std::string& name) {
            return readKeyed(sql, storeschema::terminalinfo, name, sn);
        });
}

const std::string DataManager::getStringFromProgramID(std::int64_t id, TarsicFieldName field)
{
    return readField(
        "getStringFromProgramID", " ", field, [&](sqloperation& sql, const std::string& name) {
            return readKeyed(sql, storeschema::programinfo, name, std::to_string(id));
        });
}

std::int64_t DataManager::getMaxProgramID()
{
    TLOG_INFO("DataManager::getMaxProgramID begin");
    const std::int64_t largest = readWith("getMaxProgramID", std::int64_t(0), largestID);
    TLOG_INFO("DataManager::getMaxProgramID end");
    return largest;
}

const std::string DataManager::getMD5FromMediaPath(const std::string& path)
{
    return readField("getMD5FromMediaPath", " ", Field::MEDIA_MD5,
        [&](sqloperation& sql, const std::string& name) {
            return readKeyed(sql, storeschema::mediainfo, name, path);
        });
}

std::string DataManager::mediaFileText(const MediaFile& file, const std::string& md5)
{
    return std::to_string(file.size) + ":" + std::to_string(file.modifiedNs) + ":" + md5;
}

std::string DataManager::getMD5Of(const std::string& path, const MediaFile& file)
{
    // One cell holds the file and the digest made of it, so one read gives both of one version.
    const std::string stored = readWith("getMD5Of", std::string(), [&](sqloperation& sql) {
        return readKeyed(sql, storeschema::mediainfo, storeschema::mediaFileColumn, path);
    });
    const std::string made = mediaFileText(file, "");
    // A cell of another file, or one whose digest is no MD5 (cut short, edited), answers
    // nothing: the file is read again and the cell made again.
    constexpr std::size_t md5Length = 32;
    if (stored.size() != made.size() + md5Length || stored.compare(0, made.size(), made) != 0
        || !std::all_of(stored.begin() + made.size(), stored.end(),
            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
        return std::string();
    return stored.substr(made.size());
}

const std::string DataManager::clouldGetString(TarsicFieldName field)
{
    return readField("clouldGetString", " ", field, [](sqloperation& sql, const std::string& name) {
        return readSingleRow(sql, storeschema::registrationLoginForm, name);
    });
}
