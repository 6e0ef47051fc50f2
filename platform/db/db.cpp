#include "platform/db/db.h"
#include "platform/db/bound_texts.h"
#include "platform/db/decimal.h"
#include "platform/db/pg_direct.h"
#include "platform/db/sqlite_direct.h"
#include "platform/db/sqlite_memory.h"
#include "platform/sys/logging.h"
#include "platform/sys/sys.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSysInfo>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <sqlite3.h>

namespace db {

Error::Error(const QString &text, const QString &code)
    : std::runtime_error(text.toStdString()), text_(text), code_(code)
{
}

Error::Error(const QString &text, const QString &code, ErrorKind kind, const QString &statement,
             const QString &driverText, const QString &nativeCode)
    : std::runtime_error(text.toStdString()), text_(text), code_(code), kind_(kind), statement_(statement),
      driverText_(driverText), nativeCode_(nativeCode)
{
}

void checkTextLength(const QString &caption, int limit, const QString &value)
{
    const qsizetype length = value.toUcs4().size();
    if (limit > 0 && length > limit)
        throw Error(QStringLiteral("%1最多%2个字符,现有%3个,请重新填写！").arg(caption).arg(limit).arg(length));
}

namespace {
TextLimitLookup textLimits = nullptr;
} // namespace

void setTextLimitLookup(TextLimitLookup lookup) { textLimits = lookup; }

int textLimit(const QString &table, const QString &column) { return textLimits ? textLimits(table, column) : 0; }

QString Error::cause() const
{
    QString s = text_;
    if (!code_.isEmpty())
        s = code_ + QStringLiteral(" ") + s;
    if (!statement_.isEmpty() || !driverText_.isEmpty())
        s += QStringLiteral(" [%1: %2]").arg(statement_.simplified(), driverText_.simplified());
    return s;
}

// ---- Connection strings --------------------------------------------------------------------------------------------

namespace {

QHash<QString, QString> splitPairs(const QString &text)
{
    QHash<QString, QString> pairs;
    for (const QString &part : text.split(';', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf('=');
        if (eq <= 0)
            continue;
        pairs.insert(part.left(eq).trimmed().toLower(), part.mid(eq + 1).trimmed());
    }
    return pairs;
}

} // namespace

ConnectionSpec ConnectionSpec::parse(const QString &text)
{
    const auto pairs = splitPairs(text);
    ConnectionSpec s;
    s.driver = pairs.value("driver").toUpper();
    if (s.driver != "QSQLITE" && s.driver != "QPSQL")
        throw Error(QStringLiteral("连接字符串无效：未知的数据库驱动“%1”").arg(pairs.value("driver")));
    s.database = pairs.value("database");
    if (s.database.isEmpty())
        throw Error(QStringLiteral("连接字符串无效：缺少 Database"));
    if (s.driver == "QPSQL") {
        s.host = pairs.value("host", QStringLiteral("localhost"));
        bool ok = true;
        s.port = pairs.contains("port") ? pairs.value("port").toInt(&ok) : 5432;
        if (!ok || s.port <= 0 || s.port > 65535)
            throw Error(QStringLiteral("连接字符串无效：端口“%1”").arg(pairs.value("port")));
        s.user = pairs.value("user");
        if (pairs.contains("catalog") && !pairs.value("catalog").isEmpty())
            s.catalog = pairs.value("catalog");
    }
    return s;
}

QString ConnectionSpec::toString() const
{
    if (driver == "QSQLITE")
        return QStringLiteral("Driver=QSQLITE;Database=%1").arg(database);
    QString s = QStringLiteral("Driver=QPSQL;Host=%1;Port=%2;Database=%3;User=%4").arg(host).arg(port).arg(database, user);
    if (catalog != QLatin1String("msdb"))
        s += QStringLiteral(";Catalog=%1").arg(catalog);
    return s;
}

Engine ConnectionSpec::engine() const { return driver == "QPSQL" ? Engine::PostgreSQL : Engine::SQLite; }

ConnectionSpec ConnectionSpec::withDatabase(const QString &name) const
{
    ConnectionSpec s = *this;
    if (isSqlite())
        s.database = QFileInfo(sqlitePath()).dir().filePath(name + QStringLiteral(".sqlite"));
    else
        s.database = name;
    return s;
}

QString ConnectionSpec::sqlitePath() const
{
    if (QDir::isAbsolutePath(database))
        return QDir::cleanPath(database);
    return QDir::cleanPath(QDir(sys::programFolder()).filePath(database));
}

QString replaceFirstGzjxc(const QString &connection, const QString &dbName)
{
    const int at = connection.indexOf(QStringLiteral("gzjxc"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return connection;
    QString out = connection;
    out.replace(at, 5, dbName);
    return out;
}

// ---- Connection state ----------------------------------------------------------------------------------------------

namespace {
QAtomicInt connectionCounter;
QAtomicInt lockTimeoutMs = 10000;

// Idle prepared statements kept per connection; beyond this many, further statements are not kept.
constexpr std::size_t kMaxStatements = 256;

QString uniqueName()
{
    return QStringLiteral("vex_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
}

// A hash of an SQL text from its length and about 40 of its characters: texts differ in their length or spread over
// their whole length, so this spreads them well at a fraction of the cost of hashing every character.
struct SqlTextHash {
    std::size_t operator()(const QString &sql) const noexcept
    {
        const qsizetype n = sql.size();
        const QChar *d = sql.constData();
        std::size_t h = std::size_t(n);
        const qsizetype step = n / 32 + 1;
        for (qsizetype i = 0; i < n; i += step)
            h = h * 31 + d[i].unicode();
        for (qsizetype i = qMax<qsizetype>(0, n - 8); i < n; ++i)
            h = h * 31 + d[i].unicode();
        return h;
    }
};

// What this layer knows of each open connection, by connection name.
struct ConnState {
    int depth = 0;     // transactions begun through this layer (1 = the transaction, more = savepoints)
    // PostgreSQL: the depth at which the newest savepoint is a finished procedure call's, kept for its release to
    // travel with the next savepoint (0: none).
    int heldCall = 0;
    bool lost = false; // the server went away: reconnect before the next use
    int epoch = 0;     // incremented by every reconnection
    // SQLite: the path of the file the connection opened; a write transaction refuses to begin when the path names
    // another file or none, since the writes would go into a file nobody reads any more.
    QString path;
    // The identity tag the set carries (SQLite's application_id, 0: none), and whether the file's own header holds
    // it yet (a tag just given waits in the WAL until a checkpoint copies it into the file).
    quint32 tag = 0;
    bool tagOnDisk = false;
    // Prepared statements by SQL text. An entry stays while its statement is in use (idle false), so taking and
    // giving back a statement only moves it, and the text is hashed once each way.
    struct Kept {
        QSqlQuery q{static_cast<QSqlResult *>(nullptr)};
        sqlite3_stmt *stmt = nullptr; // SQLite: q's prepared statement
        // SQLite, run directly (db::Query): the room for its values, and the texts its parameters are bound to,
        // which stay with the statement until they are bound anew.
        QVariantList values;
        QByteArray texts;
        bool idle = false;
    };
    std::unordered_map<QString, Kept, SqlTextHash> statements;
    // Entries of `statements` last found, by the address of their key's characters. A caller passing the key's own
    // characters (a literal, or a copy of the text the statement was kept under) finds its entry here without
    // hashing or comparing the text: the key holds those characters, so no other text can have their address.
    struct Recent {
        const QChar *text = nullptr;
        qsizetype size = 0;
        Kept *kept = nullptr;
    };
    std::array<Recent, 256> recent{};
    std::map<const void *, std::function<void()>> readers; // statements kept open between calls (holdReader)
    // PostgreSQL: the names of the statements prepared on the server for runTogether, by SQL text (they live as long
    // as the session), and the statements held for the transaction's next statement or its commit: BEGIN and its
    // settings, call savepoints (holdStatements) and writes (holdWrite).
    std::unordered_map<QString, QByteArray, SqlTextHash> piped;
    pg_conn *pipedConn = nullptr; // the session they were prepared on
    int pipedCount = 0;
    QList<Statement> held;
    bool commitWord = false;    // commitFollowsCall
    bool commitFollows = false; // the running call's
};

// The number of statements held on all connections: a statement checks its connection's only when there are any.
QAtomicInt heldCount = 0;

QMutex stateMutex;
std::map<QString, ConnState> &states()
{
    static std::map<QString, ConnState> s;
    return s;
}

// The kept entry for sql, if any (under stateMutex).
ConnState::Kept *findKept(ConnState &st, const QString &sql)
{
    // An entry is looked for in four slots from the one its address hashes to; a new one takes the first free of
    // them, or that first slot.
    const auto at = quint64(reinterpret_cast<quintptr>(sql.constData()));
    const std::size_t home = (at * 0x9E3779B97F4A7C15ULL) >> 56;
    ConnState::Recent *free = nullptr;
    for (std::size_t i = 0; i < 4; ++i) {
        ConnState::Recent &slot = st.recent[(home + i) % st.recent.size()];
        if (slot.text == sql.constData() && slot.size == sql.size())
            return slot.kept;
        if (!slot.text && !free)
            free = &slot;
    }
    auto it = st.statements.find(sql);
    if (it == st.statements.end())
        return nullptr;
    if (it->first.constData() == sql.constData())
        *(free ? free : &st.recent[home]) = {sql.constData(), sql.size(), &it->second};
    return &it->second;
}

int depth(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    return it == states().end() ? 0 : it->second.depth;
}

void setDepth(const QSqlDatabase &db, int d)
{
    QMutexLocker l(&stateMutex);
    ConnState &st = states()[db.connectionName()];
    st.depth = qMax(d, 0);
    // A transaction level that ends or begins releases, or nests over, a call savepoint held at the old depth.
    st.heldCall = 0;
}

// Whether a finished call's savepoint is held at depth d (the newest savepoint of the connection); it is no longer
// held afterwards: the caller releases or nests over it.
bool takeHeldCall(const QSqlDatabase &db, int d)
{
    QMutexLocker l(&stateMutex);
    ConnState &st = states()[db.connectionName()];
    const bool held = d > 0 && st.heldCall == d;
    st.heldCall = 0;
    return held;
}

void holdCall(const QSqlDatabase &db, int d)
{
    QMutexLocker l(&stateMutex);
    states()[db.connectionName()].heldCall = d;
}

// Finishes every reader held on the connection (outside the mutex: a reader's finish reads through the driver).
void finishReaders(const QString &name)
{
    std::map<const void *, std::function<void()>> readers;
    {
        QMutexLocker l(&stateMutex);
        auto it = states().find(name);
        if (it == states().end() || it->second.readers.empty())
            return;
        readers.swap(it->second.readers);
    }
    for (auto &[reader, finish] : readers)
        finish();
}

// Before a statement runs outside a transaction: one that may write finishes the connection's readers first.
void beforeStatement(const QSqlDatabase &db, const QString &sql)
{
    {
        QMutexLocker l(&stateMutex);
        auto it = states().find(db.connectionName());
        if (it == states().end() || it->second.readers.empty() || it->second.depth > 0)
            return;
    }
    static const QRegularExpression read(QStringLiteral("^\\s*SELECT\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!read.match(sql).hasMatch())
        finishReaders(db.connectionName());
}

int epochOf(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    return it == states().end() ? 0 : it->second.epoch;
}

// Drops a connection's kept statements (outside the mutex: a statement's destructor talks to the driver).
void dropStatements(const QString &name)
{
    std::unordered_map<QString, ConnState::Kept, SqlTextHash> dropped;
    {
        QMutexLocker l(&stateMutex);
        auto it = states().find(name);
        if (it != states().end()) {
            dropped.swap(it->second.statements);
            it->second.recent.fill({});
            it->second.piped.clear();
        }
    }
}

// The writes held on a connection, taken off it.
QList<Statement> takeHeld(const QSqlDatabase &db)
{
    if (heldCount.loadRelaxed() == 0)
        return {};
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    if (it == states().end() || it->second.held.isEmpty())
        return {};
    heldCount.fetchAndSubRelaxed(int(it->second.held.size()));
    return std::exchange(it->second.held, {});
}

const QString kBegin = QStringLiteral("BEGIN");
const QString kCallSavepoint = QStringLiteral("SAVEPOINT proc_call");
const QString kCallRelease = QStringLiteral("RELEASE SAVEPOINT proc_call");
const QString kCallRollback = QStringLiteral("ROLLBACK TO SAVEPOINT proc_call");

// PostgreSQL: statements of the layer's own (BEGIN and its settings, a call's savepoint) held to go to the server
// with the next statement, as held writes do.
void holdStatements(const QSqlDatabase &db, const QList<Statement> &statements)
{
    QMutexLocker l(&stateMutex);
    states()[db.connectionName()].held << statements;
    heldCount.fetchAndAddRelaxed(int(statements.size()));
}

// Drops everything held; true when the transaction's BEGIN was among it (nothing of the transaction reached the
// server).
bool dropHeldTransaction(const QSqlDatabase &db)
{
    const QList<Statement> held = takeHeld(db);
    return !held.isEmpty() && held.first().sql == kBegin;
}

// Undoes the newest `levels` call savepoints as far as they are still held: when all of them are, drops them with
// everything held after them and returns `levels` (nothing to send); else drops everything held (it all came after
// the oldest savepoint undone, which reached the server) and returns how many of them were held.
int dropHeldSavepoints(const QSqlDatabase &db, int levels)
{
    if (heldCount.loadRelaxed() == 0)
        return 0;
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    if (it == states().end())
        return 0;
    QList<Statement> &held = it->second.held;
    int found = 0;
    qsizetype cut = -1;
    for (qsizetype i = held.size() - 1; i >= 0 && found < levels; --i)
        if (held.at(i).sql == kCallSavepoint) {
            ++found;
            cut = i;
        }
    const qsizetype from = found == levels ? cut : 0;
    heldCount.fetchAndSubRelaxed(int(held.size() - from));
    held.resize(from);
    return found == levels ? levels : found;
}

QSqlQuery newQuery(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // PostgreSQL numerics arrive as their exact decimal text instead of a double.
    if (engineOf(db) == Engine::PostgreSQL)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    else
        // Rows are read front to back. A scrollable SQLite result sets up a cache of 128 rows on every run, which
        // costs a posted line about a sixth of its instructions; PostgreSQL keeps scrollable results, as its
        // forward-only mode reads row by row from the server and gives up the rest when another query runs.
        q.setForwardOnly(true);
    return q;
}

void sendHeld(const QSqlDatabase &db);

void execRaw(const QSqlDatabase &db, const QString &sql)
{
    sendHeld(db);
    QSqlQuery q(db);
    if (!q.exec(sql))
        raise(db, q.lastError(), sql);
}

// Session settings of a freshly opened connection.
void configure(const QSqlDatabase &db)
{
    if (engineOf(db) == Engine::SQLite) {
        // Room for the connection's small allocations (its kept statements hold much of the default), so running a
        // statement rarely goes to the heap, where the library keeps such memory (the system's does not: its small
        // allocations go to the block cache, sqlite_memory.h). Set first: the connection must hold none of it yet.
        if (sqlite3 *h = sqlite::handleOf(db))
            sqlite3_db_config(h, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 1200, 1000);
        execRaw(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        execRaw(db, QStringLiteral("PRAGMA busy_timeout=10000"));
        execRaw(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
    } else {
        execRaw(db, QStringLiteral("SET client_min_messages = warning"));
    }
}

Error lostError(const QString &statement, const QString &driverText, const QString &nativeCode = QString())
{
    return Error(QStringLiteral("与数据库服务器的连接已断开，本次操作没有完成，也没有保存任何数据；再次操作时将重新连接。"),
                 QString(), ErrorKind::ConnectionLost, statement, driverText, nativeCode);
}

// Reconnects a connection whose server went away, before it is used again. A transaction that was open when the
// connection went is dead: nothing more runs on the connection until it has been rolled back (the transaction's
// owner does so while the error unwinds), so no statement of it can land outside it on the new session.
void ensureUsable(const QSqlDatabase &db)
{
    const QString name = db.connectionName();
    {
        QMutexLocker l(&stateMutex);
        auto it = states().find(name);
        if (it == states().end() || !it->second.lost)
            return;
        if (it->second.depth > 0)
            throw lostError(QStringLiteral("statement in a transaction of a lost connection"), QString());
    }
    dropStatements(name);
    QSqlDatabase handle = db;
    handle.close();
    if (!handle.open()) {
        const QSqlError e = handle.lastError();
        qCWarning(lcDb).noquote() << "reconnection failed:" << e.text();
        throw Error(QStringLiteral("与数据库服务器的连接已断开，重新连接没有成功；请检查服务器和网络后再试。"), QString(),
                    ErrorKind::ConnectionLost, QStringLiteral("reconnect"), e.text(), e.nativeErrorCode());
    }
    {
        QMutexLocker l(&stateMutex);
        ConnState &st = states()[name];
        st.lost = false;
        st.depth = 0;
        ++st.epoch;
        heldCount.fetchAndSubRelaxed(int(st.held.size()));
        st.held.clear(); // they were the dead transaction's
    }
    configure(handle);
    qCInfo(lcDb) << "reconnected" << name;
}

bool isLost(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    return it != states().end() && it->second.lost;
}

// A direct run's room kept with its statement (ConnState::Kept::values and texts).
struct DirectRoom {
    QVariantList values;
    QByteArray texts;
};

// A prepared statement for sql: an idle kept one, or a new one. stmt (when asked for): SQLite's prepared statement
// of a kept one, null when not known; room (when asked for): what a direct run kept with it.
QSqlQuery takeStatement(const QSqlDatabase &db, const QString &sql, sqlite3_stmt **stmt = nullptr,
                        DirectRoom *room = nullptr)
{
    if (stmt)
        *stmt = nullptr;
    if (db.isOpen()) {
        QMutexLocker l(&stateMutex);
        auto st = states().find(db.connectionName());
        if (st != states().end() && !st->second.lost) {
            ConnState::Kept *kept = findKept(st->second, sql);
            if (kept && kept->idle) {
                kept->idle = false;
                if (stmt)
                    *stmt = kept->stmt;
                if (room) {
                    room->values = std::move(kept->values);
                    room->texts = std::move(kept->texts);
                }
                return std::move(kept->q); // the entry keeps an empty query until the statement comes back
            }
        }
    }
    ensureUsable(db);
    if (!db.isOpen())
        dropStatements(db.connectionName()); // closed behind the layer's back: what was kept is gone
    QSqlQuery q = newQuery(db);
    if (!q.prepare(sql))
        raise(db, q.lastError(), sql);
    return q;
}

// Keeps a statement for the next use of the same SQL (when none is kept yet and the connection is well). stmt:
// SQLite's prepared statement of q, or null; room: what a direct run keeps with it. Returns whether it was kept.
bool giveBack(const QSqlDatabase &db, const QString &sql, QSqlQuery &&q, sqlite3_stmt *stmt = nullptr,
              DirectRoom *room = nullptr)
{
    q.finish(); // SQLite: ends the statement's read, so no snapshot stays open
    QMutexLocker l(&stateMutex);
    auto st = states().find(db.connectionName());
    if (st == states().end() || st->second.lost)
        return false; // not kept: the caller's object drops it, after the lock is released
    ConnState::Kept *kept = findKept(st->second, sql);
    if (!kept) {
        auto &all = st->second.statements;
        if (all.size() >= kMaxStatements)
            return false;
        kept = &all.try_emplace(sql).first->second;
    } else if (kept->idle) {
        return false; // one is kept already
    }
    // What it replaces is the empty query left when the statement was taken.
    kept->q = std::move(q);
    kept->stmt = stmt;
    if (room) {
        kept->values = std::move(room->values);
        kept->texts = std::move(room->texts);
    }
    kept->idle = true;
    return true;
}

// The error Qt's SQLite driver reports for a failed step; SQLITE_ERROR is generic, and the reset gives the cause.
QSqlError stepError(sqlite3_stmt *stmt, int rc)
{
    sqlite3 *h = sqlite3_db_handle(stmt);
    if (rc == SQLITE_ERROR)
        rc = sqlite3_reset(stmt);
    const QSqlError e(QStringLiteral("Unable to fetch row"),
                      QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(h))), QSqlError::ConnectionError,
                      QString::number(rc));
    sqlite3_reset(stmt);
    return e;
}

// A column's name as Qt's driver gives it (without double quotes).
QString columnName(sqlite3_stmt *stmt, int column)
{
    return QString::fromUtf8(sqlite3_column_name(stmt, column)).remove(QLatin1Char('"'));
}

// Runs a statement without parameters on a kept prepared statement: on SQLite the savepoints of procedure calls,
// which are otherwise prepared anew for every call, stepped directly. raiseErrors false: a failure is left for the
// caller to notice.
void execKept(const QSqlDatabase &db, const QString &sql, bool raiseErrors = true)
{
    sendHeld(db);
    sqlite3_stmt *st = nullptr;
    QSqlQuery q = takeStatement(db, sql, &st);
    if (!st && engineOf(db) == Engine::SQLite)
        st = sqlite::statementOf(q);
    if (st) {
        sqlite3_reset(st);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
            sqlite3_reset(st);
            giveBack(db, sql, std::move(q), st);
            return;
        }
        const QSqlError e = stepError(st, rc);
        sqlite3_reset(st);
        giveBack(db, sql, std::move(q), st);
        if (raiseErrors)
            raise(db, e, sql);
        return;
    }
    const bool ok = q.exec();
    const QSqlError e = q.lastError();
    giveBack(db, sql, std::move(q));
    if (!ok && raiseErrors)
        raise(db, e, sql);
}

// How the server names this connection to others (a restore names the workstations still connected): the program
// and the workstation, in the characters a connection option takes without quoting.
QString applicationName()
{
    QString name = (QCoreApplication::instance() ? QCoreApplication::applicationName() : QString())
                   + QLatin1Char('@') + QSysInfo::machineHostName();
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9@._-]"));
    name.replace(unsafe, QStringLiteral("_"));
    return name.left(63);
}

// Where a SQLite file's header keeps the application_id, the set's identity tag (4 bytes, big-endian).
constexpr sqlite3_int64 kTagOffset = 68;
constexpr sqlite3_int64 kHeaderSize = 100;

// SQLite's own open file of the connection's database. The set file is read only through it: closing any descriptor
// of a file drops every POSIX lock the process holds on it, SQLite's included, and another program would then take
// itself for the file's last user and remove the write-ahead log this one still writes into.
sqlite3_file *setFileOf(sqlite3 *h)
{
    sqlite3_file *f = nullptr;
    if (!h || sqlite3_file_control(h, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
        return nullptr;
    return f;
}

// Whether the path no longer names the file the connection has open (moved, deleted, or another file put in its
// place); SQLite compares the path's file with its open one. False when it cannot tell.
bool fileMoved(sqlite3 *h)
{
    int moved = 0;
    return h && sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

// The identity tag in the open file's own header, read through SQLite's descriptor; 0 for a file too short to have
// a header. False when it is unreadable.
bool fileTag(sqlite3 *h, quint32 &tag)
{
    sqlite3_file *f = setFileOf(h);
    if (!f)
        return false;
    tag = 0;
    sqlite3_int64 size = 0;
    if (f->pMethods->xFileSize(f, &size) != SQLITE_OK)
        return false;
    if (size < kHeaderSize)
        return true;
    unsigned char b[4] = {};
    if (f->pMethods->xRead(f, b, 4, kTagOffset) != SQLITE_OK)
        return false;
    tag = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    return true;
}

quint32 randomTag() { return QRandomGenerator::global()->bounded(1u, 0x7fffffffu); }

// A set file without an identity tag gets one, in a write transaction of its own so that two programs opening it
// at once agree on one; a file that cannot be written now (read-only, or busy) stays without, and only whether it
// was moved is checked. Records the tag and whether the file's header holds it.
void adoptFileTag(const QSqlDatabase &db, ConnState &st)
{
    QSqlQuery q(db);
    auto tagNow = [&]() -> quint32 {
        return q.exec(QStringLiteral("PRAGMA application_id")) && q.next() ? quint32(q.value(0).toLongLong()) : 0;
    };
    st.tag = tagNow();
    q.finish();
    if (st.tag == 0) {
        q.exec(QStringLiteral("PRAGMA busy_timeout=0"));
        if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            st.tag = tagNow();
            q.finish();
            bool ok = true;
            if (st.tag == 0) {
                const quint32 tag = randomTag();
                // A number made here, not a value from outside: PRAGMA takes no parameters.
                ok = q.exec(QStringLiteral("PRAGMA application_id = %1").arg(tag));
                st.tag = ok ? tag : 0;
            }
            if (!ok || !q.exec(QStringLiteral("COMMIT"))) {
                q.exec(QStringLiteral("ROLLBACK"));
                st.tag = 0;
            } else {
                q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            }
            q.finish();
        }
        q.exec(QStringLiteral("PRAGMA busy_timeout=10000"));
    }
    quint32 onDisk = 0;
    st.tagOnDisk = st.tag != 0 && fileTag(sqlite::handleOf(db), onDisk) && onDisk == st.tag;
}

// Refuses a write on a SQLite connection whose file was moved, deleted or replaced under it, in place or not.
void checkSameFile(const QSqlDatabase &db, const QString &statement)
{
    QString path;
    quint32 tag = 0;
    bool tagOnDisk = false;
    {
        QMutexLocker l(&stateMutex);
        auto it = states().find(db.connectionName());
        if (it == states().end() || it->second.path.isEmpty())
            return;
        path = it->second.path;
        tag = it->second.tag;
        tagOnDisk = it->second.tagOnDisk;
    }
    sqlite3 *const h = sqlite::handleOf(db);
    QString why;
    quint32 nowTag = 0;
    if (!h || fileMoved(h)) {
        why = QStringLiteral("database file moved, deleted or replaced");
    } else if (!fileTag(h, nowTag)) {
        why = QStringLiteral("database file unreadable");
    } else if (nowTag != tag) {
        if (tag == 0 || (nowTag == 0 && !tagOnDisk)) {
            // A tag given after this connection opened, or ours not yet copied into the file: nothing replaced.
            if (tag == 0) {
                QMutexLocker l(&stateMutex);
                auto it = states().find(db.connectionName());
                if (it != states().end()) {
                    it->second.tag = nowTag;
                    it->second.tagOnDisk = nowTag != 0;
                }
            }
        } else {
            why = QStringLiteral("database file overwritten in place (identity %1, opened as %2)").arg(nowTag).arg(tag);
        }
    } else if (!tagOnDisk && tag != 0) {
        QMutexLocker l(&stateMutex);
        auto it = states().find(db.connectionName());
        if (it != states().end())
            it->second.tagOnDisk = true;
    }
    if (why.isEmpty())
        return;
    const Error e(QStringLiteral("帐套数据文件 %1 已被移动、删除或替换，本次操作没有保存；请退出程序后重新登录。").arg(path),
                  QString(), ErrorKind::Other, statement, why);
    qCWarning(lcDb).noquote() << e.cause();
    throw e;
}

// Whether a statement changes the database (what a check of the file must precede outside a transaction).
bool writes(const QString &sql)
{
    static const QRegularExpression first(QStringLiteral("^\\s*(\\w+)"));
    static const QRegularExpression dml(QStringLiteral("\\b(INSERT|UPDATE|DELETE|REPLACE)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString word = first.match(sql).captured(1).toUpper();
    if (word == QLatin1String("SELECT") || word == QLatin1String("PRAGMA"))
        return false;
    if (word == QLatin1String("WITH"))
        return dml.match(sql).hasMatch();
    return word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")
           || word == QLatin1String("REPLACE") || word == QLatin1String("CREATE") || word == QLatin1String("DROP")
           || word == QLatin1String("ALTER");
}

// Whether a statement about to run on db needs beforeStatement's or checkWriteTarget's work: only outside a
// transaction, with readers held open or a file to check.
bool needsOutsideChecks(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    return it != states().end() && it->second.depth == 0
           && (!it->second.readers.empty() || !it->second.path.isEmpty());
}

// A write outside a transaction on SQLite checks the file first (a transaction checked it at its begin).
void checkWriteTarget(const QSqlDatabase &db, const QString &sql)
{
    {
        QMutexLocker l(&stateMutex);
        auto it = states().find(db.connectionName());
        if (it == states().end() || it->second.path.isEmpty() || it->second.depth > 0)
            return;
    }
    if (writes(sql))
        checkSameFile(db, sql);
}

Error refusedMix(const QString &statement)
{
    return Error(QStringLiteral("数据库事务被混用：连接上的事务不是由本程序的事务管理开始或结束的"), QString(), ErrorKind::None,
                 statement, QString());
}

} // namespace

void setLockTimeout(int milliseconds) { lockTimeoutMs.storeRelaxed(qMax(milliseconds, 1)); }
int lockTimeout() { return lockTimeoutMs.loadRelaxed(); }

// ---- Opening -------------------------------------------------------------------------------------------------------

QSqlDatabase open(const ConnectionSpec &spec, const QString &connectionName)
{
    const QString name = connectionName.isEmpty() ? uniqueName() : connectionName;
    if (QSqlDatabase::contains(name))
        close(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(spec.driver, name);
    if (spec.isSqlite()) {
        // Before SQLite's first connection: SQLite counts its memory use under a global lock on every allocation
        // unless told not to (nothing here reads those counts), keeps a savepoint's journal in memory up to
        // sqlite::kJournalInMemory, and takes its memory from the block cache.
        static std::once_flag once;
        std::call_once(once, [] {
            sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
            sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, sqlite::kJournalInMemory);
            sqlite::installBlockCache();
        });
        const QString path = spec.sqlitePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db.setHostName(spec.host);
        db.setPort(spec.port);
        db.setDatabaseName(spec.database);
        db.setUserName(spec.user);
        const QByteArray pw = qgetenv("PGPASSWORD");
        if (!pw.isEmpty())
            db.setPassword(QString::fromLocal8Bit(pw));
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=") + applicationName());
    }
    const QString where = spec.isSqlite() ? spec.sqlitePath() : spec.toString();
    if (!db.open()) {
        // The driver's text may name the host and database, never the password (it is not in the options).
        const QSqlError e = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        const Error err(QStringLiteral("无法连接数据库 %1：请检查服务器是否运行、连接设置和访问权限是否正确。")
                            .arg(spec.isSqlite() ? spec.sqlitePath() : spec.database),
                        QString(), ErrorKind::ConnectionLost, QStringLiteral("open ") + where, e.text(),
                        e.nativeErrorCode());
        qCWarning(lcDb).noquote() << err.cause();
        throw err;
    }
    ConnState fresh;
    {
        QMutexLocker l(&stateMutex);
        states()[name] = ConnState();
    }
    configure(db);
    if (spec.isSqlite() && setFileOf(sqlite::handleOf(db))) {
        fresh.path = spec.sqlitePath();
        adoptFileTag(db, fresh);
    }
    {
        QMutexLocker l(&stateMutex);
        states()[name] = std::move(fresh);
    }
    qCDebug(lcDb).noquote() << "opened" << name << where;
    return db;
}

QSqlDatabase open(const QString &connectionString, const QString &connectionName)
{
    return open(ConnectionSpec::parse(connectionString), connectionName);
}

void close(const QString &connectionName)
{
    finishReaders(connectionName);
    dropStatements(connectionName);
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen()) {
            if (engineOf(db) == Engine::SQLite) {
                // Refreshes the planner's statistics of tables whose size changed much since they were gathered.
                QSqlQuery q(db);
                q.exec(QStringLiteral("PRAGMA optimize"));
            }
            db.close();
        }
    }
    {
        QMutexLocker l(&stateMutex);
        states().erase(connectionName);
    }
    QSqlDatabase::removeDatabase(connectionName);
}

Engine engineOf(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite;
}

// ---- Errors --------------------------------------------------------------------------------------------------------

ErrorKind classify(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return ErrorKind::None;
    const QString native = error.nativeErrorCode();
    const QString text = (error.databaseText() + QLatin1Char(' ') + error.driverText()).toLower();
    if (native.size() == 5) { // PostgreSQL SQLSTATE
        if (native == QLatin1String("23505"))
            return ErrorKind::Unique;
        if (native == QLatin1String("23502"))
            return ErrorKind::NotNull;
        if (native == QLatin1String("23514"))
            return ErrorKind::Check;
        if (native == QLatin1String("55P03"))
            return ErrorKind::Busy;
        if (native == QLatin1String("40P01") || native == QLatin1String("40001"))
            return ErrorKind::Deadlock;
        if (native.startsWith(QLatin1String("08")) || native == QLatin1String("57P01")
            || native == QLatin1String("57P02") || native == QLatin1String("57P03"))
            return ErrorKind::ConnectionLost;
        return ErrorKind::Other;
    }
    bool numeric = false;
    const int code = native.toInt(&numeric);
    if (numeric) { // SQLite result code, primary or extended
        switch (code) {
        case 2067: // SQLITE_CONSTRAINT_UNIQUE
        case 1555: // SQLITE_CONSTRAINT_PRIMARYKEY
            return ErrorKind::Unique;
        case 1299: // SQLITE_CONSTRAINT_NOTNULL
            return ErrorKind::NotNull;
        case 275: // SQLITE_CONSTRAINT_CHECK
            return ErrorKind::Check;
        default:
            break;
        }
        switch (code & 0xff) {
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return ErrorKind::Busy;
        case 19: // SQLITE_CONSTRAINT: the message names the constraint
            if (text.contains(QLatin1String("unique constraint failed")))
                return ErrorKind::Unique;
            if (text.contains(QLatin1String("not null constraint failed")))
                return ErrorKind::NotNull;
            if (text.contains(QLatin1String("check constraint failed")))
                return ErrorKind::Check;
            return ErrorKind::Other;
        default:
            break;
        }
    }
    if (text.contains(QLatin1String("database is locked")))
        return ErrorKind::Busy;
    if (text.contains(QLatin1String("database not open")))
        return ErrorKind::ConnectionLost;
    // libpq's own messages when the server went away (no SQLSTATE).
    for (const char *gone : {"server closed the connection", "no connection to the server", "terminating connection",
                             "could not receive data from server", "could not send data to server",
                             "connection to server was lost"})
        if (text.contains(QLatin1String(gone)))
            return ErrorKind::ConnectionLost;
    return ErrorKind::Other;
}

namespace {

// The user reads the system's own Chinese text; the engine's text stays in driverText() for the log.
Error makeError(const QSqlError &error, const QString &what, ErrorKind kind)
{
    // One line, as the log keeps it.
    const QString driverText = (error.databaseText().isEmpty() ? error.text() : error.databaseText()).simplified();
    const QString native = error.nativeErrorCode();
    switch (kind) {
    case ErrorKind::Busy:
    case ErrorKind::Deadlock:
        return Error(QStringLiteral("数据正被其他工作站使用，请稍后重试"), QStringLiteral("E21"), kind, what, driverText,
                     native);
    case ErrorKind::ConnectionLost:
        return lostError(what, driverText.isEmpty() ? QStringLiteral("database not open") : driverText, native);
    case ErrorKind::Unique:
        return Error(QStringLiteral("数据库错误：要保存的编号或键值已经存在"), QString(), kind, what, driverText, native);
    case ErrorKind::NotNull:
        return Error(QStringLiteral("数据库错误：必须填写的数据项是空的"), QString(), kind, what, driverText, native);
    case ErrorKind::Check:
        return Error(QStringLiteral("数据库错误：数据超出了允许的取值范围"), QString(), kind, what, driverText, native);
    default:
        if (native == QLatin1String("42501")) // PostgreSQL: insufficient privilege
            return Error(QStringLiteral("数据库错误：数据库用户没有这项操作的权限"), QString(), kind, what, driverText,
                         native);
        // PostgreSQL: disk_full; SQLite: SQLITE_FULL and its extended codes.
        if (native == QLatin1String("53100") || (native.toInt() % 256 == 13 && native.size() < 5))
            return Error(QStringLiteral("数据库错误：磁盘空间已满"), QString(), kind, what, driverText, native);
        if (native.toInt() % 256 == 8 && native.size() < 5) // SQLite: SQLITE_READONLY and its extended codes
            return Error(QStringLiteral("数据库错误：数据库文件是只读的，不能写入"), QString(), kind, what, driverText,
                         native);
        return Error(QStringLiteral("数据库错误：数据库没有执行这项操作（原因已记入日志）"), QString(), kind, what,
                     driverText, native);
    }
}

} // namespace

void raise(const QSqlError &error, const QString &what)
{
    const Error e = makeError(error, what, classify(error));
    qCWarning(lcDb).noquote() << e.cause();
    throw e;
}

void raise(const QSqlDatabase &db, const QSqlError &error, const QString &what)
{
    // A statement refused because the connection is closed carries no driver error at all.
    const ErrorKind kind = db.isOpen() ? classify(error) : ErrorKind::ConnectionLost;
    const Error e = makeError(error, what, kind);
    qCWarning(lcDb).noquote() << e.cause();
    if (kind == ErrorKind::ConnectionLost) {
        // The open transaction died with the session (its owner still rolls it back, which then runs nothing);
        // the next use of the connection outside it reconnects.
        QMutexLocker l(&stateMutex);
        auto it = states().find(db.connectionName());
        if (it != states().end())
            it->second.lost = true;
    }
    throw e;
}

void reconnectIfLost(const QSqlDatabase &db)
{
    ensureUsable(db);
    sendHeld(db);
}

void checkBoundTexts(const QSqlDatabase &db, const QVariantList &values)
{
    if (engineOf(db) != Engine::PostgreSQL)
        return;
    for (const QVariant &v : values)
        if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(u'\0'))) {
            qCInfo(lcDb, "a text with a NUL character refused before it reached PostgreSQL");
            throw Refusal(QStringLiteral("信息提示"), QString::fromUtf8(kNulInText));
        }
}

// ---- Queries -------------------------------------------------------------------------------------------------------

Query::Query(const QSqlDatabase &db) : db_(db), q_(newQuery(db)) {}

Query::Taken Query::take(const QSqlDatabase &db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    DirectRoom room;
    QSqlQuery q = takeStatement(db, sql, &stmt, &room);
    return Taken{std::move(q), stmt, std::move(room.values), std::move(room.texts)};
}

Query::Query(const QSqlDatabase &db, const QString &sql) : Query(db, sql, take(db, sql)) {}

Query::Query(const QSqlDatabase &db, const QString &sql, Taken &&taken)
    : db_(db), q_(std::move(taken.q)), sql_(sql), cached_(true), stmt_(taken.stmt), values_(std::move(taken.values)),
      texts_(std::move(taken.texts))
{
    findDirect();
}

void Query::findDirect()
{
    if (!stmt_ && engineOf(db_) == Engine::SQLite)
        stmt_ = sqlite::statementOf(q_);
    if (stmt_)
        values_.reserve(sqlite3_bind_parameter_count(stmt_));
}

Query::~Query() { release(); }

Query::Query(Query &&other) noexcept
    : db_(std::move(other.db_)), q_(std::move(other.q_)), sql_(std::move(other.sql_)), cached_(other.cached_),
      stmt_(other.stmt_), values_(std::move(other.values_)), named_(std::move(other.named_)),
      texts_(std::move(other.texts_)), viaQt_(other.viaQt_),
      row_(other.row_)
{
    other.cached_ = false;
    other.stmt_ = nullptr;
}

void Query::release()
{
    sqlite3_stmt *const kept = stmt_;
    if (stmt_)
        sqlite3_reset(stmt_); // ends the statement's read, so no snapshot stays open
    stmt_ = nullptr;
    values_.clear();
    if (cached_) {
        cached_ = false;
        // The bound texts go back with the statement, which still points into them.
        DirectRoom room{std::move(values_), std::move(texts_)};
        if (giveBack(db_, sql_, std::move(q_), kept, &room))
            return;
        texts_ = std::move(room.texts);
    }
    if (kept && !texts_.isEmpty())
        sqlite3_clear_bindings(kept); // they point into texts_, which the statement does not keep
    texts_.clear();
}

void Query::prepare(const QString &sql)
{
    release();
    sql_ = sql;
    DirectRoom room;
    q_ = takeStatement(db_, sql, &stmt_, &room);
    values_ = std::move(room.values);
    texts_ = std::move(room.texts);
    cached_ = true;
    values_.clear();
    named_.clear();
    findDirect();
    row_ = Row::None;
}

Query &Query::bind(const QString &placeholder, const QVariant &value)
{
    if (stmt_)
        named_.append({placeholder, value});
    else
        q_.bindValue(placeholder, value);
    return *this;
}

Query &Query::add(const QVariant &value)
{
    if (stmt_)
        values_.append(value);
    else
        q_.addBindValue(value);
    return *this;
}

bool Query::execDirect(const QVariantList &values, const QList<std::pair<QString, QVariant>> &named)
{
    sqlite3_reset(stmt_);
    // Positional values replace every parameter; named ones may leave some, which then bind as NULL.
    if (!named.isEmpty())
        sqlite3_clear_bindings(stmt_);
    const int wanted = sqlite3_bind_parameter_count(stmt_);
    bool bound = named.isEmpty() ? values.size() == wanted : values.isEmpty();
    // The texts are written over the last run's, which the statement reads no more once reset: every parameter is
    // bound anew before it runs. Room for all of them is reserved at once, so none moves once bound.
    qsizetype room = 0;
    for (const QVariant &v : values)
        room += sqlite::textRoom(v);
    for (const auto &[placeholder, v] : named)
        room += sqlite::textRoom(v);
    texts_.resize(0);
    texts_.reserve(room);
    for (qsizetype i = 0; bound && i < values.size(); ++i)
        bound = sqlite::bindValue(stmt_, int(i) + 1, values.at(i), &texts_);
    for (qsizetype i = 0; bound && i < named.size(); ++i) {
        const int at = sqlite3_bind_parameter_index(stmt_, named.at(i).first.toUtf8().constData());
        bound = at > 0 && sqlite::bindValue(stmt_, at, named.at(i).second, &texts_);
    }
    if (!bound) {
        sqlite3_clear_bindings(stmt_); // Qt binds afresh
        texts_.clear();
        return false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        row_ = Row::First;
    } else if (rc == SQLITE_DONE) {
        row_ = Row::End;
    } else {
        row_ = Row::End;
        raise(db_, stepError(stmt_, rc), sql_);
    }
    return true;
}

void Query::exec()
{
    sendHeld(db_);
    if (needsOutsideChecks(db_)) {
        beforeStatement(db_, sql_);
        checkWriteTarget(db_, sql_);
    }
    viaQt_ = false;
    row_ = Row::None;
    if (stmt_) {
        // The values are used up by this run, whatever its end; the lists keep their room for the next.
        const auto useUp = qScopeGuard([this] {
            values_.clear();
            named_.clear();
        });
        if (execDirect(values_, named_))
            return;
        // A value Qt's driver binds in its own way: the statement runs through Qt, with every value bound.
        viaQt_ = true;
        for (const QVariant &v : std::as_const(values_))
            q_.addBindValue(v);
        for (const auto &[placeholder, v] : std::as_const(named_))
            q_.bindValue(placeholder, v);
    }
    checkBoundTexts(db_, q_.boundValues());
    if (!q_.exec())
        raise(db_, q_.lastError(), sql_);
}

bool Query::next()
{
    if (!direct())
        return q_.next();
    switch (row_) {
    case Row::First:
        row_ = Row::Current;
        return true;
    case Row::Current: {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        row_ = Row::End;
        if (rc != SQLITE_DONE)
            raise(db_, stepError(stmt_, rc), sql_);
        return false;
    }
    default:
        return false;
    }
}

QVariant Query::value(int index) const
{
    if (!direct())
        return q_.value(index);
    if (row_ != Row::Current || index < 0 || index >= sqlite3_column_count(stmt_))
        return QVariant();
    return sqlite::columnValue(stmt_, index);
}

QVariant Query::value(const QString &field) const
{
    if (!direct())
        return q_.value(field);
    for (int i = 0, n = sqlite3_column_count(stmt_); i < n; ++i)
        if (field.compare(columnName(stmt_, i), Qt::CaseInsensitive) == 0)
            return value(i);
    return QVariant();
}

QSqlRecord Query::record() const
{
    if (!direct())
        return q_.record();
    QSqlRecord r;
    for (int i = 0, n = sqlite3_column_count(stmt_); i < n; ++i)
        r.append(QSqlField(columnName(stmt_, i)));
    return r;
}

int Query::rowsAffected() const
{
    if (!direct())
        return q_.numRowsAffected();
    return sqlite3_changes(sqlite3_db_handle(stmt_));
}

Result::Result(QSqlDatabase db, QSqlQuery q, const QString &sql, bool cached)
    : db_(std::move(db)), q_(std::move(q)), sql_(sql), cached_(cached)
{
}

Result::~Result()
{
    if (cached_)
        giveBack(db_, sql_, std::move(q_));
}

Result::Result(Result &&other) noexcept
    : db_(std::move(other.db_)), q_(std::move(other.q_)), sql_(std::move(other.sql_)), cached_(other.cached_)
{
    other.cached_ = false;
}

Result::operator QSqlQuery() &&
{
    cached_ = false;
    return std::move(q_);
}

Result exec(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    sendHeld(db);
    beforeStatement(db, sql);
    if (params.isEmpty()) {
        ensureUsable(db);
        checkWriteTarget(db, sql);
        QSqlQuery q = newQuery(db);
        if (!q.exec(sql))
            raise(db, q.lastError(), sql);
        return Result(db, std::move(q), sql, false);
    }
    checkBoundTexts(db, params);
    QSqlQuery q = takeStatement(db, sql);
    checkWriteTarget(db, sql);
    for (const QVariant &v : params)
        q.addBindValue(v);
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        giveBack(db, sql, std::move(q));
        raise(db, e, sql);
    }
    return Result(db, std::move(q), sql, true);
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    if (params.isEmpty()) {
        Result r = exec(db, sql, params);
        return r.next() ? r.value(0) : QVariant();
    }
    Query q(db, sql);
    for (const QVariant &v : params)
        q.add(v);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

// ---- Statements sent together (PostgreSQL) -------------------------------------------------------------------------

namespace {

// The statements one by one, as exec and Query run them, with their rows.
QList<QList<QVariantList>> runOneByOne(const QSqlDatabase &db, const QList<Statement> &statements)
{
    QList<QList<QVariantList>> out;
    out.reserve(statements.size());
    const auto rowsOf = [](auto &r) {
        QList<QVariantList> rows;
        const int cols = r.record().count();
        while (r.next()) {
            QVariantList row;
            row.reserve(cols);
            for (int c = 0; c < cols; ++c)
                row << r.value(c);
            rows << row;
        }
        return rows;
    };
    for (const Statement &s : statements) {
        if (s.params.isEmpty()) {
            Result r = exec(db, s.sql);
            out << rowsOf(r);
            continue;
        }
        // A kept statement, run directly on SQLite.
        Query q(db, s.sql);
        for (const QVariant &v : s.params)
            q.add(v);
        q.exec();
        out << rowsOf(q);
    }
    return out;
}

// Runs the statements in one pipeline, each on a statement prepared on the server under a name of its own the first
// time its text comes (beyond the connection's limit of kept statements, unnamed). std::nullopt, with nothing sent,
// when the connection cannot take a pipeline: a value Qt binds its own way, or a result of Qt's still being read.
std::optional<pg::PipeOutcome> pipe(const QSqlDatabase &db, const QList<Statement> &all)
{
    pg_conn *conn = pg::handleOf(db);
    if (!conn)
        return std::nullopt;
    for (const Statement &s : all)
        if (!pg::bindsAsText(s.params))
            return std::nullopt;
    QList<pg::Piped> piped;
    piped.reserve(all.size());
    {
        QMutexLocker l(&stateMutex);
        ConnState &st = states()[db.connectionName()];
        if (st.pipedConn != conn) {
            st.piped.clear();
            st.pipedConn = conn;
        }
        std::unordered_map<QString, QByteArray, SqlTextHash> fresh; // prepared by this pipeline
        for (const Statement &s : all) {
            pg::Piped p;
            p.params = s.params;
            if (auto it = st.piped.find(s.sql); it != st.piped.end()) {
                p.name = it->second;
            } else if (auto f = fresh.find(s.sql); f != fresh.end()) {
                p.name = f->second;
            } else {
                p.text = pg::numbered(s.sql, &p.paramCount);
                if (st.piped.size() + fresh.size() < kMaxStatements) {
                    p.name = QByteArrayLiteral("vex_piped_") + QByteArray::number(++st.pipedCount);
                    p.prepare = true;
                    fresh.emplace(s.sql, p.name);
                }
            }
            piped << p;
        }
    }
    pg::PipeOutcome o = pg::runPipeline(conn, piped);
    if (!o.entered)
        return std::nullopt;
    QMutexLocker l(&stateMutex);
    ConnState &st = states()[db.connectionName()];
    // A statement the session no longer knows (its server-side statements went with a session opened anew behind
    // the layer's back): all are prepared afresh from the next use on.
    if (o.error.nativeErrorCode() == QLatin1String("26000")) {
        st.piped.clear();
        return o;
    }
    for (qsizetype i = 0; i < piped.size(); ++i)
        if (piped.at(i).prepare && o.prepared.at(i))
            st.piped.emplace(all.at(i).sql, piped.at(i).name);
    return o;
}

const QString kGuardSavepoint = QStringLiteral("SAVEPOINT vex_guard");

// Where the statements `all`, sent together, failed at `failed` inside a guarded block (holdGuarded) for a reason
// short of a lost connection or a lock that could not be had: takes the server back to the block's savepoint, runs
// the block's alternative in its place and returns the index just past the block. -1, with nothing done, otherwise.
qsizetype recoverGuarded(const QSqlDatabase &db, const QList<Statement> &all, int failed, const QSqlError &error)
{
    if (failed < 0 || failed >= all.size() || !all.at(failed).otherwise)
        return -1;
    const ErrorKind kind = classify(error);
    if (kind == ErrorKind::ConnectionLost || kind == ErrorKind::Busy || kind == ErrorKind::Deadlock)
        return -1;
    const std::shared_ptr<std::function<void()>> otherwise = all.at(failed).otherwise;
    qsizetype begin = failed, end = failed;
    while (begin > 0 && all.at(begin - 1).otherwise == otherwise)
        --begin;
    while (end < all.size() && all.at(end).otherwise == otherwise)
        ++end;
    if (failed == begin) // the savepoint itself
        return -1;
    execRaw(db, QStringLiteral("ROLLBACK TO SAVEPOINT vex_guard"));
    execRaw(db, QStringLiteral("RELEASE SAVEPOINT vex_guard"));
    (*otherwise)();
    return end;
}

QList<QList<QVariantList>> runStatements(const QSqlDatabase &db, const QList<Statement> &all);

// After a guarded block of `all` was replaced by its alternative: what the alternative holds and the statements of
// `all` from `end` on go to the server together; returns the rows of the latter.
QList<QList<QVariantList>> runAfterGuarded(const QSqlDatabase &db, const QList<Statement> &all, qsizetype end)
{
    const QList<Statement> later = takeHeld(db) + all.mid(end);
    return runStatements(db, later).mid(later.size() - (all.size() - end));
}

// The statements in one round trip where the connection takes a pipeline, else one by one; throws the first failure.
// A guarded block that fails is replaced by its alternative, and the statements after it go to the server after
// what the alternative holds.
QList<QList<QVariantList>> runStatements(const QSqlDatabase &db, const QList<Statement> &all)
{
    std::optional<pg::PipeOutcome> o = pipe(db, all);
    if (!o) {
        // One by one (a value Qt binds its own way, or a result of Qt's being read): a guarded block goes to the
        // server first, on its own, where its failure can be taken back.
        const auto guarded = std::find_if(all.cbegin(), all.cend(), [](const Statement &s) { return bool(s.otherwise); });
        if (guarded == all.cend())
            return runOneByOne(db, all);
        const qsizetype at = guarded - all.cbegin();
        QList<QList<QVariantList>> rows = at > 0 ? runOneByOne(db, all.mid(0, at)) : QList<QList<QVariantList>>();
        qsizetype end = at;
        while (end < all.size() && all.at(end).otherwise == guarded->otherwise)
            ++end;
        std::optional<pg::PipeOutcome> block = pipe(db, all.mid(at, end - at));
        if (!block)
            throw Error(QStringLiteral("连接正忙，无法发送语句"));
        QList<Statement> shifted = all.mid(at, end - at);
        if (block->error.type() != QSqlError::NoError) {
            if (recoverGuarded(db, shifted, block->failed, block->error) < 0)
                raise(db, block->error, block->failed >= 0 ? shifted.at(block->failed).sql : QStringLiteral("pipeline"));
            block->rows = QList<QList<QVariantList>>(end - at);
        }
        rows << block->rows;
        return rows + runAfterGuarded(db, all, end);
    }
    if (o->error.type() != QSqlError::NoError) {
        const qsizetype end = recoverGuarded(db, all, o->failed, o->error);
        if (end < 0)
            raise(db, o->error, o->failed >= 0 ? all.at(o->failed).sql : QStringLiteral("pipeline"));
        QList<QList<QVariantList>> rows = o->rows.mid(0, end);
        for (qsizetype i = o->failed; i < end; ++i)
            rows[i].clear();
        return rows + runAfterGuarded(db, all, end);
    }
    return o->rows;
}

void sendHeld(const QSqlDatabase &db)
{
    const QList<Statement> held = takeHeld(db);
    if (!held.isEmpty())
        runStatements(db, held);
}

} // namespace

QList<QList<QVariantList>> runTogether(const QSqlDatabase &db, const QList<Statement> &statements)
{
    if (engineOf(db) != Engine::PostgreSQL)
        return runOneByOne(db, statements);
    ensureUsable(db);
    for (const Statement &s : statements)
        checkBoundTexts(db, s.params);
    QList<Statement> all = takeHeld(db);
    const qsizetype first = all.size();
    all << statements;
    return runStatements(db, all).mid(first);
}

void commitFollowsCall(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    states()[db.connectionName()].commitWord = true;
}

bool takeCommitWord(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    return std::exchange(states()[db.connectionName()].commitWord, false);
}

void setCommitFollows(const QSqlDatabase &db, bool follows)
{
    QMutexLocker l(&stateMutex);
    states()[db.connectionName()].commitFollows = follows;
}

bool commitFollows(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    return it != states().end() && it->second.commitFollows;
}

void holdGuarded(const QSqlDatabase &db, const QList<Statement> &statements, std::function<void()> otherwise)
{
    if (engineOf(db) != Engine::PostgreSQL || !inTransaction(db)) {
        otherwise();
        return;
    }
    const auto shared = std::make_shared<std::function<void()>>(std::move(otherwise));
    QList<Statement> block{Statement{kGuardSavepoint, {}, shared}};
    for (Statement s : statements) {
        checkBoundTexts(db, s.params);
        s.otherwise = shared;
        block << s;
    }
    holdStatements(db, block);
}

void holdWrite(const QSqlDatabase &db, const Statement &write)
{
    if (engineOf(db) != Engine::PostgreSQL || !inTransaction(db)) {
        exec(db, write.sql, write.params);
        return;
    }
    checkBoundTexts(db, write.params);
    QMutexLocker l(&stateMutex);
    states()[db.connectionName()].held << write;
    heldCount.fetchAndAddRelaxed(1);
}

// ---- Transactions --------------------------------------------------------------------------------------------------

void begin(const QSqlDatabase &db)
{
    ensureUsable(db);
    const int d = depth(db);
    if (d == 0)
        finishReaders(db.connectionName());
    if (d > 0) {
        const QString savepoint = QStringLiteral("SAVEPOINT tx_%1").arg(d);
        execRaw(db, takeHeldCall(db, d) ? kCallRelease + QStringLiteral("; ") + savepoint : savepoint);
        setDepth(db, d + 1);
        return;
    }
    if (engineOf(db) == Engine::SQLite) {
        checkSameFile(db, QStringLiteral("BEGIN"));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            if (q.lastError().databaseText().contains(QLatin1String("within a transaction")))
                throw refusedMix(QStringLiteral("BEGIN IMMEDIATE"));
            raise(db, q.lastError(), QStringLiteral("BEGIN IMMEDIATE"));
        }
    } else {
        // A transaction already open on the connection (one begun by QSqlDatabase::transaction()) is refused instead
        // of nested silently. The client library knows, unless a result of Qt's is still being read: then a
        // transaction-local marker set before BEGIN tells, as it survives only in a transaction that was open.
        const pg::TxState state = pg::transactionState(pg::handleOf(db));
        if (state == pg::TxState::Open)
            throw refusedMix(QStringLiteral("BEGIN"));
        // Every write transaction waits at most the lock timeout for a row another workstation holds (E21).
        // Its kept statements run on their generic plans: they look rows up by key, and where one goods holds far
        // more rows than the others (a lens goods' emptied batches) the server would otherwise plan such a
        // statement anew on every run, which costs more than the run. A statement over many rows that needs
        // plans for its values sets plan_cache_mode back (the report procedures do). The marker set "open" tells
        // the commit that the transaction is still this one.
        const QString settings = QStringLiteral("SELECT current_setting('vex.tx', true), set_config('vex.tx', 'open', true), "
                                                "set_config('lock_timeout', '%1ms', true), "
                                                "set_config('plan_cache_mode', 'force_generic_plan', true)")
                                     .arg(lockTimeout());
        if (state == pg::TxState::None) {
            // BEGIN and the settings go to the server with the transaction's first statement.
            holdStatements(db, {{kBegin, {}}, {settings, {}}});
        } else {
            execRaw(db, QStringLiteral("SELECT set_config('vex.tx', 'probe', true)"));
            execRaw(db, QStringLiteral("BEGIN"));
            QSqlQuery q(db);
            if (!q.exec(settings) || !q.next())
                raise(db, q.lastError(), settings);
            if (q.value(0).toString() == QLatin1String("probe"))
                throw refusedMix(QStringLiteral("BEGIN"));
        }
    }
    setDepth(db, 1);
}

void commit(const QSqlDatabase &db)
{
    const int d = depth(db);
    if (d <= 0)
        throw Error(QStringLiteral("没有进行中的事务"));
    if (isLost(db)) {
        // The work went with the session: nothing of it was saved.
        setDepth(db, d - 1);
        const Error e = lostError(QStringLiteral("COMMIT"), QStringLiteral("connection lost before the commit"));
        qCWarning(lcDb).noquote() << e.cause();
        throw e;
    }
    if (d > 1) {
        execRaw(db, QStringLiteral("RELEASE SAVEPOINT tx_%1").arg(d - 1));
        setDepth(db, d - 1);
        return;
    }
    const bool pg = engineOf(db) == Engine::PostgreSQL;
    if (!pg) {
        // The work goes into the file only if the file is still the set's.
        try {
            checkSameFile(db, QStringLiteral("COMMIT"));
        } catch (const Error &) {
            rollback(db);
            throw;
        }
    }
    // PostgreSQL: a QSqlDatabase::commit() in between has ended this transaction already: its later statements ran
    // outside it, so the work is not one unit any more. The marker check goes with the COMMIT in one round trip (a
    // division by zero when the marker is gone stops it before the COMMIT), so a posting holds its locks no longer;
    // the writes held for the commit go in the same round trip, before them. Every statement's answer is read, the
    // COMMIT's own included: a COMMIT the server refuses (a deferred check) saved nothing.
    static const QString marker = QStringLiteral("SELECT 1 / (COALESCE(current_setting('vex.tx', true), '') = 'open')::int");
    bool ok = false;
    QSqlError failure;
    if (pg) {
        const QList<Statement> held = takeHeld(db);
        std::optional<pg::PipeOutcome> piped = pipe(db, held + QList<Statement>{{marker, {}}, {QStringLiteral("COMMIT"), {}}});
        if (piped) {
            // A held write refused: the transaction is aborted and the COMMIT did not run. (A connection lost on the
            // way leaves the outcome unknown, whichever answer it took with it.)
            if (piped->failed >= 0 && piped->failed < held.size()
                && classify(piped->error) != ErrorKind::ConnectionLost) {
                // A guarded block refused: its alternative runs in its place, and the commit goes on with what that
                // holds and what was held after the block.
                qsizetype end = -1;
                try {
                    end = recoverGuarded(db, held, piped->failed, piped->error);
                } catch (const Error &) {
                    rollback(db);
                    throw;
                }
                if (end >= 0) {
                    holdStatements(db, held.mid(end));
                    commit(db);
                    return;
                }
                rollback(db);
                raise(db, piped->error, held.at(piped->failed).sql);
            }
            ok = piped->error.type() == QSqlError::NoError;
            failure = piped->error;
        } else {
            // The connection takes no pipeline now: the held writes, the marker and the COMMIT one by one.
            try {
                runOneByOne(db, held);
            } catch (const Error &) {
                rollback(db);
                throw;
            }
            QSqlQuery q(db);
            ok = q.exec(marker);
            if (ok) {
                q.finish();
                ok = q.exec(QStringLiteral("COMMIT"));
            }
            failure = q.lastError();
        }
    } else {
        QSqlQuery q(db);
        ok = q.exec(QStringLiteral("COMMIT"));
        failure = q.lastError();
    }
    if (!ok) {
        const QSqlError e = failure;
        if (pg && e.nativeErrorCode() == QLatin1String("22012")) {
            setDepth(db, 0);
            throw refusedMix(QStringLiteral("COMMIT"));
        }
        if (e.databaseText().contains(QLatin1String("no transaction is active"))) {
            setDepth(db, 0);
            throw refusedMix(QStringLiteral("COMMIT"));
        }
        if (engineOf(db) == Engine::PostgreSQL && (!db.isOpen() || classify(e) == ErrorKind::ConnectionLost)) {
            // The COMMIT may have reached the server and been carried out before the line went: nobody can say
            // whether the work was saved. The session is gone with its transaction; the next use reconnects.
            {
                QMutexLocker l(&stateMutex);
                auto it = states().find(db.connectionName());
                if (it != states().end())
                    it->second.lost = true;
            }
            setDepth(db, 0);
            const Error unknown(QStringLiteral("提交时与服务器的连接断开，无法确定是否已经保存，请重新查询单据后再操作"),
                                QString(), ErrorKind::CommitUnknown, QStringLiteral("COMMIT"),
                                (e.databaseText().isEmpty() ? e.text() : e.databaseText()).simplified(),
                                e.nativeErrorCode());
            qCWarning(lcDb).noquote() << unknown.cause();
            throw unknown;
        }
        rollback(db);
        raise(db, e, QStringLiteral("COMMIT"));
    }
    setDepth(db, 0);
}

void rollback(const QSqlDatabase &db)
{
    // What is held belongs to the level rolled back (sending a savepoint sends what was held before it).
    const bool neverBegun = dropHeldTransaction(db);
    const int d = depth(db);
    if (isLost(db)) {
        setDepth(db, d - 1); // the server ended the transaction with the session
        return;
    }
    QSqlQuery q(db);
    if (d > 1) {
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT tx_%1").arg(d - 1));
        q.exec(QStringLiteral("RELEASE SAVEPOINT tx_%1").arg(d - 1));
        setDepth(db, d - 1);
        return;
    }
    if (d == 1 && !neverBegun)
        q.exec(QStringLiteral("ROLLBACK"));
    setDepth(db, 0);
}

bool inTransaction(const QSqlDatabase &db) { return depth(db) > 0; }

void holdReader(const QSqlDatabase &db, const void *reader, std::function<void()> finish)
{
    QMutexLocker l(&stateMutex);
    states()[db.connectionName()].readers[reader] = std::move(finish);
}

void dropReader(const QSqlDatabase &db, const void *reader)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    if (it != states().end())
        it->second.readers.erase(reader);
}

void openCallSavepoint(const QSqlDatabase &db)
{
    ensureUsable(db);
    if (engineOf(db) != Engine::PostgreSQL) {
        execKept(db, kCallSavepoint);
        return;
    }
    // The savepoint (after the release of a finished call's, held at this level) goes with the next statement.
    if (takeHeldCall(db, depth(db)))
        holdStatements(db, {{kCallRelease, {}}, {kCallSavepoint, {}}});
    else
        holdStatements(db, {{kCallSavepoint, {}}});
}

void releaseCallSavepoint(const QSqlDatabase &db)
{
    const int d = depth(db);
    if (engineOf(db) != Engine::PostgreSQL) {
        execKept(db, kCallRelease);
        return;
    }
    // A call made inside this one left its savepoint held above ours: release that one now.
    if (takeHeldCall(db, d))
        execRaw(db, kCallRelease);
    holdCall(db, d);
}

void undoCallSavepoint(const QSqlDatabase &db)
{
    // A finished inner call's savepoint held above this call's: back to it, release it into this call's, and only
    // then back to this call's own (RELEASE is refused while the failed statement holds the transaction aborted).
    // A savepoint that has not reached the server yet is undone by dropping it with what was held after it.
    const int levels = takeHeldCall(db, depth(db)) ? 2 : 1;
    const bool pg = engineOf(db) == Engine::PostgreSQL;
    const int sent = pg ? levels - dropHeldSavepoints(db, levels) : levels;
    QStringList statements;
    for (int i = 0; i < sent; ++i)
        statements << kCallRollback << kCallRelease;
    if (pg) {
        if (!statements.isEmpty()) {
            QSqlQuery q(db);
            q.exec(statements.join(QStringLiteral("; ")));
        }
        return;
    }
    try {
        for (const QString &s : statements)
            execKept(db, s, false);
    } catch (const Error &) {
        // The failure the caller is unwinding from is the one to report.
    }
}

Transaction::Transaction(const QSqlDatabase &db) : db_(db)
{
    begin(db_);
    open_ = true;
    epoch_ = epochOf(db_);
}

Transaction::~Transaction()
{
    // After a reconnection the transaction died with the old session; nothing of it is left to roll back.
    if (open_ && epoch_ == epochOf(db_))
        db::rollback(db_);
}

void Transaction::commit()
{
    if (!open_)
        throw Error(QStringLiteral("没有进行中的事务"));
    open_ = false;
    db::commit(db_);
}

void Transaction::rollback()
{
    if (open_) {
        open_ = false;
        if (epoch_ == epochOf(db_))
            db::rollback(db_);
    }
}

bool renewFileIdentity(const QString &path)
{
    // Through SQLite, never a descriptor of our own: SQLite keeps the locks of any connection of this process that
    // has the file open, where closing a descriptor of ours would drop them.
    if (QFileInfo(path).size() < kHeaderSize)
        return false;
    sqlite3 *h = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(h, 10000);
        // A number made here, not a value from outside: PRAGMA takes no parameters.
        const QByteArray sql = "PRAGMA application_id = " + QByteArray::number(randomTag());
        ok = sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    return sqlite3_close(h) == SQLITE_OK && ok;
}

// ---- Dialect -------------------------------------------------------------------------------------------------------

namespace dialect {

QString serverNow(Engine engine)
{
    // Both engines cut the fraction of the second off: a time stamp never lies ahead of the moment it was taken.
    return engine == Engine::SQLite
               ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%S','now','localtime')")
               : QStringLiteral("to_char(date_trunc('second', LOCALTIMESTAMP),'YYYY-MM-DD HH24:MI:SS')");
}

QString serverNowText(const QSqlDatabase &db)
{
    return scalar(db, QStringLiteral("SELECT ") + serverNow(engineOf(db))).toString();
}

QString identityColumn(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                    : QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
}

QString normalizePeriodStart(const QString &begin)
{
    if (begin.size() == 19 && begin.endsWith(QLatin1String(" 00:00:01")))
        return begin.left(11) + QStringLiteral("00:00:00");
    return begin;
}

QString likeCI(const QString &column, const QString &placeholder)
{
    return QStringLiteral("lower(%1) LIKE lower(%2) ESCAPE '\\'").arg(column, placeholder);
}

QString escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}

QString containsPattern(const QString &text) { return '%' + escapeLike(text) + '%'; }

QString forUpdate(Engine engine)
{
    return engine == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
}

void advisoryLock(const QSqlDatabase &db, const QString &key)
{
    if (engineOf(db) != Engine::PostgreSQL)
        return;
    exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {key});
}

bool hasColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    const QString sql = engineOf(db) == Engine::PostgreSQL
        ? QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = current_schema() AND "
                         "table_name = ? AND column_name = ?")
        : QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?");
    return scalar(db, sql, {table, column}).toInt() > 0;
}

} // namespace dialect

// ---- Number text ---------------------------------------------------------------------------------------------------

QString fmtNum(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (std::fabs(value) >= 1e14) // beyond the fixed-point range: whole number text
        return QString::number(value, 'f', 0);
    return Decimal::fromDouble(value).toString();
}

QString fmtNum(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fmtNum(value.toDouble());
    default: {
        // Number texts (PostgreSQL numerics) are formatted exactly.
        if (const auto exact = Decimal::tryFromVariant(value))
            return exact->toString();
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok ? fmtNum(d) : value.toString();
    }
    }
}

} // namespace db
