#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/sys/sys.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <cmath>

namespace db {

Error::Error(const QString &text, const QString &code)
    : std::runtime_error(text.toStdString()), text_(text), code_(code)
{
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

// ---- Opening -------------------------------------------------------------------------------------------------------

namespace {
QAtomicInt connectionCounter;

QString uniqueName()
{
    return QStringLiteral("vex_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
}

// Per-connection transaction depth (transactions begun through this layer).
QMutex depthMutex;
QHash<QString, int> depths;

int depth(const QSqlDatabase &db)
{
    QMutexLocker l(&depthMutex);
    return depths.value(db.connectionName());
}

void setDepth(const QSqlDatabase &db, int d)
{
    QMutexLocker l(&depthMutex);
    if (d <= 0)
        depths.remove(db.connectionName());
    else
        depths.insert(db.connectionName(), d);
}

void execRaw(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        raise(q.lastError(), sql);
}

} // namespace

QSqlDatabase open(const ConnectionSpec &spec, const QString &connectionName)
{
    const QString name = connectionName.isEmpty() ? uniqueName() : connectionName;
    if (QSqlDatabase::contains(name))
        close(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(spec.driver, name);
    if (spec.isSqlite()) {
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
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    if (!db.open()) {
        // The driver's text may name the host and database, never the password (it is not in the options).
        const QString why = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw Error(QStringLiteral("无法连接数据库 %1：%2").arg(spec.isSqlite() ? spec.sqlitePath() : spec.database, why));
    }
    if (spec.isSqlite()) {
        execRaw(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        execRaw(db, QStringLiteral("PRAGMA busy_timeout=10000"));
        execRaw(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
    } else {
        execRaw(db, QStringLiteral("SET client_min_messages = warning"));
    }
    return db;
}

QSqlDatabase open(const QString &connectionString, const QString &connectionName)
{
    return open(ConnectionSpec::parse(connectionString), connectionName);
}

void close(const QString &connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    setDepth(QSqlDatabase::database(connectionName, false), 0);
    QSqlDatabase::removeDatabase(connectionName);
}

Engine engineOf(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite;
}

// ---- Queries -------------------------------------------------------------------------------------------------------

void raise(const QSqlError &error, const QString &what)
{
    const QString native = error.nativeErrorCode();
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    // Lock and busy failures: PostgreSQL lock timeout, deadlock, serialization; SQLite BUSY (5) and LOCKED (6).
    if (native == "55P03" || native == "40P01" || native == "40001" || native == "5" || native == "6"
        || text.contains(QLatin1String("database is locked")))
        throw Error(QStringLiteral("数据正被其他工作站使用，请稍后重试"), QStringLiteral("E21"));
    Q_UNUSED(what);
    throw Error(QStringLiteral("数据库错误：%1").arg(text.trimmed()), QString());
}

Query::Query(const QSqlDatabase &db) : q_(db) {}

Query::Query(const QSqlDatabase &db, const QString &sql) : q_(db) { prepare(sql); }

void Query::prepare(const QString &sql)
{
    sql_ = sql;
    if (!q_.prepare(sql))
        raise(q_.lastError(), sql);
}

Query &Query::bind(const QString &placeholder, const QVariant &value)
{
    q_.bindValue(placeholder, value);
    return *this;
}

Query &Query::add(const QVariant &value)
{
    q_.addBindValue(value);
    return *this;
}

void Query::exec()
{
    if (!q_.exec())
        raise(q_.lastError(), sql_);
}

QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q(db);
    if (params.isEmpty()) {
        if (!q.exec(sql))
            raise(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        raise(q.lastError(), sql);
    for (const QVariant &v : params)
        q.addBindValue(v);
    if (!q.exec())
        raise(q.lastError(), sql);
    return q;
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(db, sql, params);
    if (q.next())
        return q.value(0);
    return QVariant();
}

// ---- Transactions --------------------------------------------------------------------------------------------------

void begin(const QSqlDatabase &db)
{
    const int d = depth(db);
    if (d > 0) {
        execRaw(db, QStringLiteral("SAVEPOINT tx_%1").arg(d));
    } else {
        execRaw(db, engineOf(db) == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    }
    setDepth(db, d + 1);
}

void commit(const QSqlDatabase &db)
{
    const int d = depth(db);
    if (d <= 0)
        throw Error(QStringLiteral("没有进行中的事务"));
    if (d > 1) {
        execRaw(db, QStringLiteral("RELEASE SAVEPOINT tx_%1").arg(d - 1));
        setDepth(db, d - 1);
        return;
    }
    try {
        execRaw(db, QStringLiteral("COMMIT"));
    } catch (...) {
        rollback(db);
        throw;
    }
    setDepth(db, 0);
}

void rollback(const QSqlDatabase &db)
{
    const int d = depth(db);
    QSqlQuery q(db);
    if (d > 1) {
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT tx_%1").arg(d - 1));
        q.exec(QStringLiteral("RELEASE SAVEPOINT tx_%1").arg(d - 1));
        setDepth(db, d - 1);
        return;
    }
    q.exec(QStringLiteral("ROLLBACK"));
    setDepth(db, 0);
}

bool inTransaction(const QSqlDatabase &db) { return depth(db) > 0; }

Transaction::Transaction(const QSqlDatabase &db) : db_(db)
{
    begin(db_);
    open_ = true;
}

Transaction::~Transaction()
{
    if (open_)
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
        db::rollback(db_);
    }
}

// ---- Dialect -------------------------------------------------------------------------------------------------------

namespace dialect {

QString serverNow(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%S','now','localtime')")
                                    : QStringLiteral("to_char(LOCALTIMESTAMP(0),'YYYY-MM-DD HH24:MI:SS')");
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

QString periodPredicate(const QString &column, const QString &p)
{
    return QStringLiteral("((length(%1) = 19 AND %1 >= :%2b1 AND %1 <= :%2e1) OR (length(%1) = 10 AND %1 >= "
                          "substr(:%2b2, 1, 10) AND %1 <= substr(:%2e2, 1, 10)))")
        .arg(column, p);
}

QString normalizePeriodStart(const QString &begin)
{
    if (begin.size() == 19 && begin.endsWith(QLatin1String(" 00:00:01")))
        return begin.left(11) + QStringLiteral("00:00:00");
    return begin;
}

void bindPeriod(Query &q, const QString &begin, const QString &end, const QString &p)
{
    const QString b = normalizePeriodStart(begin);
    q.bind(':' + p + "b1", b).bind(':' + p + "e1", end).bind(':' + p + "b2", b).bind(':' + p + "e2", end);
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

QString upsert(const QString &table, const QStringList &columns, const QStringList &keys)
{
    QStringList marks, sets;
    for (const QString &c : columns) {
        marks << QStringLiteral("?");
        if (!keys.contains(c))
            sets << QStringLiteral("%1 = excluded.%1").arg(c);
    }
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) ")
                      .arg(table, columns.join(", "), marks.join(", "), keys.join(", "));
    sql += sets.isEmpty() ? QStringLiteral("DO NOTHING") : QStringLiteral("DO UPDATE SET ") + sets.join(", ");
    return sql;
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
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok ? fmtNum(d) : value.toString();
    }
    }
}

} // namespace db
