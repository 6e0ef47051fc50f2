// Database access: connection strings, opening either engine, bound queries, transactions, dialect helpers.
#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <stdexcept>

namespace db {

enum class Engine { SQLite, PostgreSQL };

// Every database failure. code() is a procedure error code ("E09") or empty for a plain database error.
// The text never holds a password.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &text, const QString &code = QString());
    QString text() const { return text_; }
    QString code() const { return code_; }
private:
    QString text_;
    QString code_;
};

// Our connection strings:
//   Driver=QSQLITE;Database=<path>                       (a relative path is under the program folder)
//   Driver=QPSQL;Host=…;Port=…;Database=…;User=…[;Catalog=msdb]
// The password never stands in the string: it comes from the PostgreSQL password file (~/.pgpass or PGPASSFILE,
// read by libpq itself) or from the environment variable PGPASSWORD.
struct ConnectionSpec {
    QString driver;   // "QSQLITE" or "QPSQL"
    QString database; // file path or database name
    QString host;
    int port = 5432;
    QString user;
    QString catalog = QStringLiteral("msdb"); // PostgreSQL: the database that holds the account-set catalogue

    static ConnectionSpec parse(const QString &text); // throws Error on an unknown driver or a missing key
    QString toString() const;
    Engine engine() const;
    bool isSqlite() const { return engine() == Engine::SQLite; }
    ConnectionSpec withDatabase(const QString &name) const;
    // SQLite: absolute path of the file (relative paths resolved against the program folder).
    QString sqlitePath() const;
};

// The account-set switch of the login: the first "gzjxc" (any case) in a connection string becomes dbName.
QString replaceFirstGzjxc(const QString &connection, const QString &dbName);

// Opens a connection under a unique name (or the one given). SQLite: WAL, busy timeout 10 s, foreign keys off.
// Throws Error naming what failed (never the password).
QSqlDatabase open(const ConnectionSpec &spec, const QString &connectionName = QString());
QSqlDatabase open(const QString &connectionString, const QString &connectionName = QString());
// Closes and removes a connection by name.
void close(const QString &connectionName);
Engine engineOf(const QSqlDatabase &db);

// ---- Bound queries -------------------------------------------------------------------------------------------------
// Query q(db, "SELECT … WHERE a = :a"); q.bind(":a", x); q.exec(); while (q.next()) q.value("col");
class Query {
public:
    explicit Query(const QSqlDatabase &db);
    Query(const QSqlDatabase &db, const QString &sql); // prepares; throws Error
    void prepare(const QString &sql);
    Query &bind(const QString &placeholder, const QVariant &value); // named (":name")
    Query &add(const QVariant &value);                              // positional ("?")
    void exec();                                                    // throws Error
    bool next() { return q_.next(); }
    QVariant value(const QString &field) const { return q_.value(field); }
    QVariant value(int index) const { return q_.value(index); }
    int rowsAffected() const { return q_.numRowsAffected(); }
    QSqlQuery &raw() { return q_; }
    QString sql() const { return sql_; }
private:
    QSqlQuery q_;
    QString sql_;
};

// One statement with positional parameters ("?"), executed at once. Throws Error.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
// Turns a driver error into Error (E21 for lock and busy failures, plain otherwise).
[[noreturn]] void raise(const QSqlError &error, const QString &what = QString());

// ---- Transactions --------------------------------------------------------------------------------------------------
// begin: SQLite "BEGIN IMMEDIATE" (a write transaction from the start), PostgreSQL "BEGIN".
void begin(const QSqlDatabase &db);
void commit(const QSqlDatabase &db);
void rollback(const QSqlDatabase &db); // never throws
bool inTransaction(const QSqlDatabase &db);

// RAII: begins on construction, rolls back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();
private:
    QSqlDatabase db_;
    bool open_ = false;
};

// ---- Dialect -------------------------------------------------------------------------------------------------------
namespace dialect {
// SQL expression giving the server's time as 'yyyy-mm-dd HH:MM:SS'.
QString serverNow(Engine engine);
// The server's time read now, as text.
QString serverNowText(const QSqlDatabase &db);
// DDL of an identity key column.
QString identityColumn(Engine engine);
// Bill-period predicate over a bdate column; placeholders :<p>b1 :<p>e1 :<p>b2 :<p>e2, bound by bindPeriod.
QString periodPredicate(const QString &column, const QString &prefix = QStringLiteral("per_"));
void bindPeriod(Query &q, const QString &begin, const QString &end, const QString &prefix = QStringLiteral("per_"));
// A period start of exactly 00:00:01 counts from 00:00:00.
QString normalizePeriodStart(const QString &begin);
// Case-insensitive pattern match: "lower(col) LIKE lower(:p) ESCAPE '\'".
QString likeCI(const QString &column, const QString &placeholder);
// Escapes %, _ and \ of a typed text; containsPattern gives "%text%".
QString escapeLike(const QString &text);
QString containsPattern(const QString &text);
// INSERT … ON CONFLICT (keys) DO UPDATE SET …: both engines accept this form.
QString upsert(const QString &table, const QStringList &columns, const QStringList &keys);
} // namespace dialect

// Number text as the system shows it: shortest decimal text, at most 4 decimals, no trailing zeros ("30", "2.5").
QString fmtNum(const QVariant &value);
QString fmtNum(double value);

} // namespace db
