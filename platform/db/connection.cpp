#include "platform/db/db.h"
#include "platform/db/connection_state.h"
#include "platform/db/engine_amounts.h"
#include "platform/db/line_settings.h"
#include "platform/db/pg_direct.h"
#include "platform/db/sqlite_direct.h"
#include "platform/db/sqlite_memory.h"
#include "platform/sys/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <cerrno>
#include <libpq-fe.h>
#include <mutex>
#include <sqlite3.h>

// Connections and reconnection: opening and closing either engine, the state kept per connection, a lost
// connection marked and opened again before its next use.
namespace db {

namespace detail {

QMutex stateMutex;
std::map<QString, ConnState> &states()
{
    static std::map<QString, ConnState> s;
    return s;
}


int epochOf(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    return it == states().end() ? 0 : it->second.epoch;
}

// What the server says beside its answers (a warning such as a ROLLBACK with no transaction open) goes to the log:
// the client library would print it on the program's console.
void logServerNotice(void *, const char *message)
{
    qCInfo(lcDb).noquote() << "server:" << QString::fromUtf8(message).trimmed();
}

// Session settings of a freshly opened connection.
void configure(const QSqlDatabase &db)
{
    if (engineOf(db) == Engine::SQLite) {
        // Room for the connection's small allocations (its kept statements hold much of the default), so running a
        // statement rarely goes to the heap, where the library keeps such memory (the system's does not: its small
        // allocations go to the block cache, sqlite_memory.h). Set first: the connection must hold none of it yet.
        if (sqlite3 *h = sqlite::handleOf(db)) {
            sqlite3_db_config(h, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 1200, 1000);
            // Failures carry their extended result codes (which constraint refused a row), so they are judged by
            // code (classify), never by SQLite's words.
            sqlite3_extended_result_codes(h, 1);
            if (!sqlite::installExactSum(h))
                throw Error(QStringLiteral("无法打开数据库：SQLite 没有接受程序的求和函数"));
        }
        execRaw(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        execRaw(db, QStringLiteral("PRAGMA busy_timeout=10000"));
        execRaw(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
        installTableWall(db);
    } else {
        if (pg_conn *h = pg::handleOf(db))
            PQsetNoticeProcessor(h, logServerNotice, nullptr);
        // Transactions are read-only unless a Write or an exemption opens them otherwise (write_wall.h). A statement
        // outside a transaction of the layer (a list's read) waits for a lock at most as long as a write does: a table
        // another session holds whole (a restore, an upgrade) ends the read as busy, told in words, instead of keeping
        // the window waiting without limit. Only lock waits are limited, never a statement's own time.
        // A session opened while an exemption lasts allows writes from its start, with its share of the set
        // (set_exclusion.h): none while a restore holds the set whole, and the connection is refused.
        const bool exempt = exemptionOpenOn(db);
        QVariant readOnly;
        runOwn(db,
               QStringLiteral("SELECT %1, set_config('client_min_messages', 'warning', false), "
                              "set_config('lock_timeout', '%2ms', false)")
                   .arg(exempt ? kSharedOnOpen : QStringLiteral("set_config('default_transaction_read_only', 'on', false)"))
                   .arg(lockTimeout()),
               nullptr, &readOnly);
        if (exempt && readOnly.toString() != QLatin1String("off"))
            throw restoreUnderWay(QStringLiteral("session settings"));
    }
}

Error lostError(const QString &statement, const QString &driverText, const QString &nativeCode)
{
    // The server ended a session whose transaction waited between two statements past its limit (the minute of
    // line_settings.cpp): it rolled the transaction back then, so nothing of it is stored, a COMMIT sent after it
    // included; the line itself may be well.
    if (nativeCode == QLatin1String(kIdleTransactionEnded))
        return Error(QStringLiteral("数据库服务器结束了一个等待超过一分钟的事务，本次操作没有完成，也没有保存任何数据；"
                                    "再次操作时将重新连接。"),
                     QString(), ErrorKind::ConnectionLost, statement, driverText, nativeCode);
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
    try {
        configure(handle);
    } catch (const Error &) {
        // A session whose settings failed (a set a restore holds whole) is opened anew at the next use.
        markLost(handle);
        throw;
    }
    qCInfo(lcDb) << "reconnected" << name;
}

bool isLost(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    return it != states().end() && it->second.lost;
}


void markLost(const QSqlDatabase &db)
{
    QMutexLocker l(&stateMutex);
    auto it = states().find(db.connectionName());
    if (it == states().end())
        return;
    it->second.lost = true;
    // What was held for the dead session's transaction goes with it: sent later, it would run on the next session,
    // outside any transaction or ahead of the next one, after its write was told as not saved.
    heldCount.fetchAndSubRelaxed(int(it->second.held.size()));
    it->second.held.clear();
}

} // namespace detail

using namespace detail;

namespace {
QAtomicInt connectionCounter;
QAtomicInt lockTimeoutMs = 10000;

QString uniqueName()
{
    return QStringLiteral("vex_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
}

// A PostgreSQL line's settings in the driver's connection options (line_settings.h): the client library's own, and
// the server's for the session, which the server takes at the connection's start. The driver keeps its options, so
// a connection opened again after a loss has them too.
QString lineOptions()
{
    QStringList options;
    for (const LineSetting &s : clientLineSettings())
        options << s.name + QLatin1Char('=') + s.value;
    options << QStringLiteral("options='%1'").arg(serverLineOptions());
    return options.join(QLatin1Char(';'));
}

// Before SQLite's first connection: SQLite counts its memory use under a global lock on every allocation unless told
// not to (nothing here reads those counts), keeps a savepoint's journal in memory up to sqlite::kJournalInMemory, and
// takes its memory from the block cache.
void configureSqlite()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, sqlite::kJournalInMemory);
        sqlite::installBlockCache();
    });
}

// A connection the driver could not open: removed, and its failure thrown (and logged) as text. nativeCode: the
// cause's SQLSTATE where the driver gave none.
[[noreturn]] void refuseOpen(QSqlDatabase &db, const QString &text, ErrorKind kind, const QString &statement,
                             const QString &nativeCode = QString())
{
    const QSqlError e = db.lastError();
    const QString name = db.connectionName();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    const Error err(text, QString(), kind, statement, e.text(),
                    e.nativeErrorCode().isEmpty() ? nativeCode : e.nativeErrorCode());
    qCWarning(lcDb).noquote() << err.cause();
    throw err;
}

} // namespace

QString applicationName(const QString &program)
{
    QString name = program + QLatin1Char('@') + QSysInfo::machineHostName();
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9@._-]"));
    name.replace(unsafe, QStringLiteral("_"));
    return name.left(63);
}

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
        configureSqlite();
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
        QString options = lineOptions() + QStringLiteral(";application_name=")
                          + applicationName(QCoreApplication::instance() ? QCoreApplication::applicationName() : QString());
        // A password file others may use is one the client library passes over, with a line of its own on standard
        // error: the user's terminal, which shows the programs' own words only. The log says why in those words, and
        // the library is pointed at a path below the plain file, which can name no file, so it reads none in silence
        // (a path with a semicolon, which the driver's options cannot carry, is left to the library).
        if (const QString file = passwordFilePassedOver(); !file.isEmpty() && !file.contains(QLatin1Char(';'))) {
            notePasswordFilePassedOver(file);
            options += QStringLiteral(";passfile='%1/'").arg(
                QString(file).replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'")));
        }
        db.setConnectOptions(options);
    }
    const QString where = spec.isSqlite() ? spec.sqlitePath() : spec.toString();
    if (!db.open()) {
        // The driver's text may name the host and database, never the password (it is not in the options).
        if (spec.isSqlite())
            refuseOpen(db, QStringLiteral("无法连接数据库 %1：请检查服务器是否运行、连接设置和访问权限是否正确。")
                               .arg(spec.sqlitePath()),
                       ErrorKind::ConnectionLost, QStringLiteral("open ") + where);
        const ConnectFailure why = connectFailure(spec, db.lastError().text());
        refuseOpen(db,
                   QStringLiteral("无法连接数据库 %1（服务器 %2:%3，登录用户 %4）：%5")
                       .arg(spec.database, spec.host)
                       .arg(spec.port)
                       .arg(spec.user, why.cause),
                   ErrorKind::ConnectionLost, QStringLiteral("open ") + where, why.sqlState);
    }
    ConnState fresh;
    {
        QMutexLocker l(&stateMutex);
        states()[name] = ConnState();
    }
    try {
        configure(db);
    } catch (const Error &) {
        // A connection whose settings failed (on SQLite, a disk too full for the shared-memory file) is not left
        // open: the caller never gets it to close.
        db = QSqlDatabase();
        close(name);
        throw;
    }
    if (spec.isSqlite())
        adoptFileTag(db, spec.sqlitePath(), fresh);
    {
        QMutexLocker l(&stateMutex);
        states()[name] = std::move(fresh);
    }
    qCDebug(lcDb).noquote() << "opened" << name << where;
    return db;
}

QSqlDatabase openReadOnly(const ConnectionSpec &spec, const QString &connectionName)
{
    const QString path = spec.isSqlite() ? spec.sqlitePath() : spec.database;
    const QString refused = QStringLiteral("无法只读打开数据库 %1").arg(path);
    if (!spec.isSqlite() || !QFileInfo(path).isFile())
        throw Error(refused);
    // With nothing in a log beside it, the file holds every change: it is read as it stands, with no lock and no
    // file of SQLite's beside it. A log with changes is read through its shared-memory file, read-only.
    const QFileInfo log(path + QStringLiteral("-wal"));
    QString options;
    if ((!log.exists() || log.size() == 0) && !QFileInfo::exists(path + QStringLiteral("-journal")))
        options = QStringLiteral("immutable=1");
    else if (log.exists() && QFileInfo::exists(path + QStringLiteral("-shm")))
        options = QStringLiteral("mode=ro&readonly_shm=1");
    else
        throw Error(refused, QString(), ErrorKind::Other, QStringLiteral("open read-only ") + path,
                    QStringLiteral("changes in a log with no shared-memory file"));
    configureSqlite();
    const QString name = connectionName.isEmpty() ? uniqueName() : connectionName;
    if (QSqlDatabase::contains(name))
        close(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(spec.driver, name);
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QLatin1Char('?') + options);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    if (!db.open())
        refuseOpen(db, refused, ErrorKind::Other, QStringLiteral("open read-only ") + path);
    if (sqlite3 *h = sqlite::handleOf(db); !h || !sqlite::installExactSum(h))
        refuseOpen(db, refused, ErrorKind::Other, QStringLiteral("open read-only ") + path);
    {
        QMutexLocker l(&stateMutex);
        states()[name] = ConnState();
    }
    qCDebug(lcDb).noquote() << "opened read-only" << name << path << options;
    return db;
}

QSqlDatabase open(const QString &connectionString, const QString &connectionName)
{
    return open(ConnectionSpec::parse(connectionString), connectionName);
}

void close(const QString &connectionName)
{
    dropStatements(connectionName);
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen()) {
            if (engineOf(db) == Engine::SQLite) {
                // Refreshes the planner's statistics of tables whose size changed much since they were gathered
                // (the layer's own writes of SQLite's statistics table).
                const OwnStatements own;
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

namespace {

// SQLite reports a disk with no room for its shared-memory file as an I/O error; the system's own error says why.
bool diskFull(const QSqlDatabase &db, const QSqlError &error)
{
    if (engineOf(db) != Engine::SQLite || (error.nativeErrorCode().toInt() & 0xff) != SQLITE_IOERR)
        return false;
    sqlite3 *const h = sqlite::handleOf(db);
    return h && sqlite3_system_errno(h) == ENOSPC;
}

} // namespace

void raise(const QSqlDatabase &db, const QSqlError &failure, const QString &what)
{
    throwIfWallRefusal(db, failure, what);
    // The client library's own failure on a broken connection is the connection's (pg::withConnectionState); a
    // statement refused because the connection is closed carries no driver error at all.
    const QSqlError error = pg::withConnectionState(db, failure);
    const ErrorKind kind = db.isOpen() ? classify(error) : ErrorKind::ConnectionLost;
    if (what == kWriteGuard && kind != ErrorKind::ConnectionLost) {
        // The write transaction could not have its share of the set: a restore holds it whole.
        const Error e = restoreUnderWay(what);
        qCWarning(lcDb).noquote() << e.cause();
        throw e;
    }
    const Error e = makeError(error, what, kind, kind == ErrorKind::Other && diskFull(db, error));
    qCWarning(lcDb).noquote() << e.cause();
    if (kind == ErrorKind::ConnectionLost) {
        // The open transaction died with the session (its owner still rolls it back, which then runs nothing);
        // the next use of the connection outside it reconnects.
        markLost(db);
    }
    throw e;
}

void reconnectIfLost(const QSqlDatabase &db)
{
    ensureUsable(db);
    sendHeld(db);
}

bool endedForIdling(const Error &e)
{
    return e.kind() == ErrorKind::ConnectionLost && e.nativeCode() == QLatin1String(kIdleTransactionEnded);
}

} // namespace db
