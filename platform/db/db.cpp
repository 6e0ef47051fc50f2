/*
 * Shared database helpers for two engines, SQLite and PostgreSQL. Connection strings are parsed
 * into ConnectionSpec, which can also be read back from an open QSqlDatabase and written out again
 * as text. A failed QSqlError goes through classify to get an ErrorKind, then through makeError to
 * get a user-facing Error, and raise logs that Error's cause before throwing it. The dialect
 * functions give each engine's SQL for time stamps, identity columns, case-insensitive LIKE, row
 * locks and column checks. fmtNum turns doubles and QVariants into number text.
 */
#include "platform/db/db.h"
#include "platform/db/connection_state.h"
#include "platform/db/decimal.h"
#include "platform/sys/logging.h"
#include "platform/sys/sys.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <cmath>

namespace db {

using namespace detail;

// Short form: only the text and code are set, and kind, statement, driver text and native code
// keep their member defaults.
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

// Lengths are counted in Unicode code points through toUcs4, so a character outside the BMP counts
// as one, not as two UTF-16 units. A limit of zero or less means no limit.
void checkTextLength(const QString &caption, int limit, const QString &value)
{
    const qsizetype length = value.toUcs4().size();
    if (limit > 0 && length > limit)
        throw Refusal(QString(), QStringLiteral("%1最多%2个字符,现有%3个,请重新填写！").arg(caption).arg(limit).arg(length));
}

namespace {
// Process-wide hook, unset until setTextLimitLookup is called. While it is null, textLimit gives
// 0, which checkTextLength takes as unlimited.
TextLimitLookup textLimits = nullptr;
} // namespace

void setTextLimitLookup(TextLimitLookup lookup) { textLimits = lookup; }

int textLimit(const QString &table, const QString &column) { return textLimits ? textLimits(table, column) : 0; }

// Builds the log line. For example, code "E21", text "X", statement "SELECT 1" and driver text
// "boom" give "E21 X [SELECT 1: boom]". The bracket is added when either part is present.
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

// Keys are trimmed and lowercased, while values are only trimmed. Parts with no '=' or with an
// empty key are dropped, and a repeated key keeps its last value. For example, "Driver=QPSQL; Port
// = 5433" gives driver→"QPSQL" and port→"5433".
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
    // The driver value is uppercased before the check, so "qsqlite" is accepted.
    s.driver = pairs.value("driver").toUpper();
    if (s.driver != "QSQLITE" && s.driver != "QPSQL")
        throw Error(QStringLiteral("连接字符串无效：未知的数据库驱动“%1”").arg(pairs.value("driver")));
    s.database = pairs.value("database");
    if (s.database.isEmpty())
        throw Error(QStringLiteral("连接字符串无效：缺少 Database"));
    if (s.driver == "QPSQL") {
        s.host = pairs.value("host", QStringLiteral("localhost"));
        bool ok = true;
        // ok stays true when no port is given, so the default 5432 passes the range check. A value
        // such as "abc" sets ok to false and throws.
        s.port = pairs.contains("port") ? pairs.value("port").toInt(&ok) : 5432;
        if (!ok || s.port <= 0 || s.port > 65535)
            throw Error(QStringLiteral("连接字符串无效：端口“%1”").arg(pairs.value("port")));
        s.user = pairs.value("user");
        // Catalog is read only for PostgreSQL and only when it is non-empty. Otherwise the member
        // keeps its default.
        if (pairs.contains("catalog") && !pairs.value("catalog").isEmpty())
            s.catalog = pairs.value("catalog");
    }
    return s;
}

ConnectionSpec ConnectionSpec::of(const QSqlDatabase &db)
{
    ConnectionSpec s;
    s.driver = db.driverName();
    s.database = db.databaseName();
    if (s.engine() == Engine::PostgreSQL) {
        s.host = db.hostName();
        // A non-positive port from the connection, which means none was set, keeps the spec's
        // default port.
        s.port = db.port() > 0 ? db.port() : s.port;
        s.user = db.userName();
    }
    return s;
}

QString ConnectionSpec::toString() const
{
    // The SQLite form carries only driver and database. Host, port, user and catalog are left out.
    if (driver == "QSQLITE")
        return QStringLiteral("Driver=QSQLITE;Database=%1").arg(database);
    QString s = QStringLiteral("Driver=QPSQL;Host=%1;Port=%2;Database=%3;User=%4").arg(host).arg(port).arg(database, user);
    // Catalog is appended only when it differs from "msdb".
    if (catalog != QLatin1String("msdb"))
        s += QStringLiteral(";Catalog=%1").arg(catalog);
    return s;
}

Engine ConnectionSpec::engine() const { return driver == "QPSQL" ? Engine::PostgreSQL : Engine::SQLite; }

// For SQLite the new name becomes a ".sqlite" file in the same folder as the current file. For
// example, "data/a.sqlite" with name "b" gives <program folder>/data/b.sqlite. For PostgreSQL only
// the name is swapped.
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
    // Relative SQLite paths are resolved against sys::programFolder(), not the working directory,
    // so the result does not depend on where the program was started.
    if (QDir::isAbsolutePath(database))
        return QDir::cleanPath(database);
    return QDir::cleanPath(QDir(sys::programFolder()).filePath(database));
}

QString replaceFirstGzjxc(const QString &connection, const QString &dbName)
{
    // Only the first match is replaced, and case is ignored. For example, "Database=GZJXC2" with
    // "shop" gives "Database=shop2".
    const int at = connection.indexOf(QStringLiteral("gzjxc"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return connection;
    QString out = connection;
    out.replace(at, 5, dbName);
    return out;
}

// ---- Errors --------------------------------------------------------------------------------------------------------

ErrorKind classify(const QSqlError &error)
{
    // By the engine's code alone: its words are in the workstation's language (libpq's), and only the log reads them.
    if (error.type() == QSqlError::NoError)
        return ErrorKind::None;
    const QString native = error.nativeErrorCode();
    // A five-character native code is taken as a PostgreSQL SQLSTATE. Numeric SQLite codes of five
    // or more digits never reach the checks below.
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
        // The line or the session went: a connection failure (the client library's own on a broken connection is
        // 08006, pg::withConnectionState), the server stopping or refusing connections, or the server ending a
        // session left idle inside its transaction too long (25P03).
        if (native.startsWith(QLatin1String("08")) || native == QLatin1String("57P01")
            || native == QLatin1String("57P02") || native == QLatin1String("57P03")
            || native == QLatin1String("25P03"))
            return ErrorKind::ConnectionLost;
        // Any other SQLSTATE, such as a syntax or type error, is left for makeError's default
        // branch.
        return ErrorKind::Other;
    }
    // A failure its maker gives as the connection's own without an engine's code (a PostgreSQL client program's lost
    // line, known by what that program tells in a known message language) is a lost connection.
    if (native.isEmpty() && error.type() == QSqlError::ConnectionError)
        return ErrorKind::ConnectionLost;
    // SQLite extended codes are first matched exactly for the constraint kinds.
    bool numeric = false;
    const int code = native.toInt(&numeric);
    if (numeric) { // SQLite result code, extended (every connection asks for them, configure)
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
        // The low byte is the primary result code, so every extended BUSY or LOCKED code matches.
        // For example, 517 & 0xff = 5.
        switch (code & 0xff) {
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return ErrorKind::Busy;
        default:
            break;
        }
    }
    return ErrorKind::Other;
}

namespace detail {


// The user reads the system's own Chinese text; the engine's text stays in driverText() for the log.
Error makeError(const QSqlError &error, const QString &what, ErrorKind kind, bool diskFull)
{
    // One line, as the log keeps it.
    const QString driverText = (error.databaseText().isEmpty() ? error.text() : error.databaseText()).simplified();
    // The native code is passed into every Error so the log can show the engine's own number.
    const QString native = error.nativeErrorCode();
    switch (kind) {
    case ErrorKind::Busy:
    case ErrorKind::Deadlock:
        return Error(QStringLiteral("数据正被其他工作站使用，请稍后重试"), QStringLiteral("E21"), kind, what, driverText,
                     native);
    case ErrorKind::ConnectionLost:
        // An empty driver text is replaced by a fixed phrase so the log line still says what
        // happened.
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
        if (diskFull || native == QLatin1String("53100") || (native.toInt() % 256 == 13 && native.size() < 5))
            return Error(QStringLiteral("数据库错误：磁盘空间已满"), QString(), kind, what, driverText, native);
        // size() < 5 keeps SQLSTATEs out, and non-numeric text converts to 0, which never matches.
        // For example, 776 % 256 = 8.
        if (native.toInt() % 256 == 8 && native.size() < 5) // SQLite: SQLITE_READONLY and its extended codes
            return Error(QStringLiteral("数据库错误：数据库文件是只读的，不能写入"), QString(), kind, what, driverText,
                         native);
        // Fallback for every other kind: the user gets a general message, and the detail stays in
        // driverText for the log.
        return Error(QStringLiteral("数据库错误：数据库没有执行这项操作（原因已记入日志）"), QString(), kind, what,
                     driverText, native);
    }
}


} // namespace detail

// The full cause, with statement and driver text, is logged before the throw, so a caller that
// only shows the user text still leaves the detail in the log.
void raise(const QSqlError &error, const QString &what)
{
    const Error e = makeError(error, what, classify(error));
    qCWarning(lcDb).noquote() << e.cause();
    throw e;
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

// Asks the server rather than the workstation clock, so every client stamps with the same time
// source.
QString serverNowText(const QSqlDatabase &db)
{
    return scalar(db, QStringLiteral("SELECT ") + serverNow(engineOf(db))).toString();
}

QString identityColumn(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                    : QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
}

// Only a 19-character stamp ending in " 00:00:01" is changed. left(11) keeps the date and the
// space, and the time becomes 00:00:00. Any other text is returned unchanged.
QString normalizePeriodStart(const QString &begin)
{
    if (begin.size() == 19 && begin.endsWith(QLatin1String(" 00:00:01")))
        return begin.left(11) + QStringLiteral("00:00:00");
    return begin;
}

// Both sides are lowercased so the match ignores case on both engines. The backslash escape pairs
// with escapeLike.
QString likeCI(const QString &column, const QString &placeholder)
{
    return QStringLiteral("lower(%1) LIKE lower(%2) ESCAPE '\\'").arg(column, placeholder);
}

// For example, "50%_a" becomes "50\%\_a", so the wildcards match only themselves.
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

// For example, "ab" gives "%ab%", which matches the text anywhere in the value.
QString containsPattern(const QString &text) { return '%' + escapeLike(text) + '%'; }

QString forUpdate(Engine engine)
{
    // SQLite gets an empty string, so the same SELECT text works on both engines.
    return engine == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
}

void advisoryLock(const QSqlDatabase &db, const QString &key)
{
    if (engineOf(db) != Engine::PostgreSQL)
        return;
    // hashtext turns the key into the lock's integer. The lock is held until the current
    // transaction ends, and on SQLite the call does nothing.
    exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {key});
}

bool hasColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    // On PostgreSQL only the current schema is searched, so a table of the same name in another
    // schema is not counted.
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
    // NaN and infinities give empty text rather than "nan" or "inf".
    if (!std::isfinite(value))
        return QString();
    // Values this large are written as whole numbers instead of going through Decimal.
    if (std::fabs(value) >= 1e14) // beyond the fixed-point range: whole number text
        return QString::number(value, 'f', 0);
    return Decimal::fromDouble(value).toString();
}

QString fmtNum(const QVariant &value)
{
    // Null and invalid variants both give empty text, just as non-finite doubles do.
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Integer types are printed exactly, with no fraction part.
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fmtNum(value.toDouble());
    default: {
        // Number texts (PostgreSQL numerics) are formatted exactly.
        if (const auto exact = Decimal::tryFromVariant(value))
            return exact->toString();
        // Last resort: the text is parsed as a double. Text that does not parse is returned as it
        // was.
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok ? fmtNum(d) : value.toString();
    }
    }
}

} // namespace db
