// Database access: connection strings, opening either engine, bound queries, transactions, dialect helpers.
#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3_stmt;

namespace db {

enum class Engine { SQLite, PostgreSQL };

// What kind of failure the driver reported; windows and procedures decide on it (a duplicate bill number is E18,
// a lock that could not be had is E21) without reading the driver's text.
enum class ErrorKind {
    None,           // not a classified driver failure (a procedure error, a value error, a refused call)
    Other,          // any other driver failure
    Unique,         // a unique index or primary key refused the row
    NotNull,        // a NOT NULL column got NULL
    Check,          // a CHECK constraint refused the value
    Busy,           // lock timeout (PostgreSQL) or a busy/locked database (SQLite)
    Deadlock,       // deadlock or serialization failure
    ConnectionLost, // the server went away; the next use of the connection reconnects
    // The server went away while a COMMIT was on its way: it may or may not have committed. The next use of the
    // connection reconnects; whoever shows the data reads it again before acting on it.
    CommitUnknown,
};

// Every database failure. code() is a procedure error code ("E09") or empty for a plain database error; kind()
// classifies a driver failure; statement() and driverText() keep the cause for the log. The text never holds a
// password.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &text, const QString &code = QString());
    Error(const QString &text, const QString &code, ErrorKind kind, const QString &statement,
          const QString &driverText, const QString &nativeCode = QString());
    QString text() const { return text_; }
    QString code() const { return code_; }
    ErrorKind kind() const { return kind_; }
    QString statement() const { return statement_; }   // the failing statement's name or SQL
    QString driverText() const { return driverText_; } // the driver's own message
    QString nativeCode() const { return nativeCode_; } // SQLSTATE (PostgreSQL) or result code (SQLite)
    // "text [statement: driver text]": what the log keeps of a failure.
    QString cause() const;
private:
    QString text_;
    QString code_;
    ErrorKind kind_ = ErrorKind::None;
    QString statement_;
    QString driverText_;
    QString nativeCode_;
};

// A change the store would not make: nothing was written (or it was rolled back). It carries what the window shows
// the user — the box's caption (empty: a plain message box), the text, and the object name of the box to correct
// (empty: none) — and is an Error with no code, so a caller that handles every database failure handles it too.
// A window whose messages are plain boxes shows a store's refusal in one too, unless the refusal keeps its box: one
// that every window shows under its own caption (a header number taken meanwhile, a return room not chosen).
class Refusal : public Error {
public:
    Refusal(const QString &caption, const QString &text, const QString &focus = QString())
        : Error(text), caption_(caption), focus_(focus) {}
    QString caption() const { return caption_; }
    QString focus() const { return focus_; }
    bool keepsItsBox() const { return keepsBox_; }
    Refusal &keepingItsBox()
    {
        keepsBox_ = true;
        return *this;
    }
private:
    QString caption_, focus_;
    bool keepsBox_ = false;
};

// Refuses a text longer than its column holds before the database is asked: a Refusal (a plain message, no box named)
// "<caption>最多<n>个字符,现有<m>个,请重新填写！". Characters are counted as the databases count them (code points); a
// limit of 0 holds any text.
void checkTextLength(const QString &caption, int limit, const QString &value);

// The most characters a text column holds, as the schema defines it (0: no limit, or a column it does not know).
// The schema registers its lookup, so the layers below it (the dataset model, the grids) read the limits too.
using TextLimitLookup = int (*)(const QString &table, const QString &column);
void setTextLimitLookup(TextLimitLookup lookup);
int textLimit(const QString &table, const QString &column);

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
    // What an open connection was opened with: its driver, file or database, and server, port and role.
    static ConnectionSpec of(const QSqlDatabase &db);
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
// PostgreSQL: numerics are read exactly (as text) by the queries of this layer.
// Throws Error naming what failed (never the password); on PostgreSQL its text names the database, the server and the
// role tried and why the server could not be reached (connectFailure), and its nativeCode() is that cause's SQLSTATE.
QSqlDatabase open(const ConnectionSpec &spec, const QString &connectionName = QString());
QSqlDatabase open(const QString &connectionString, const QString &connectionName = QString());

// Why a PostgreSQL server refused or could not be reached, read from the client library's message (which carries no
// SQLSTATE of its own when a connection fails): the user's words and the SQLSTATE of the cause. 28P01: the password
// refused; 28000: no password found, or the server's host rules or its roles do not let the role in; 3D000: the
// database missing; 08001: the server not reachable (not running, wrong address or port, a name that does not
// resolve, no answer in time); empty: anything else, told with the library's own words.
struct ConnectFailure {
    QString cause;
    QString sqlState;
};
ConnectFailure connectFailure(const ConnectionSpec &spec, const QString &driverText);
// Where the client library looks for a password when none is in the environment (PGPASSWORD): the file PGPASSFILE
// names, else .pgpass in the home folder.
QString passwordFilePath();
// That file when the client library would pass it over for a connection made now: no password in the environment,
// and the file a plain one on which the group or the others hold a permission. The library then reads no password
// from it. Empty otherwise (no such file, or the owner's alone).
QString passwordFilePassedOver();
// What the user is told of such a file: that PostgreSQL reads no password from it, and "请执行 chmod 600 <file>".
QString passwordFileWords(const QString &file);
// Logs passwordFileWords once in the program's run for each file (open() does so for every connection it makes).
void notePasswordFilePassedOver(const QString &file);
// SQLite: opens a file read-only under the name given (or a unique one), to read it as it stands without writing
// anything beside it (no journal, no write-ahead log, no shared-memory file), so a disk with no room left does not
// stop it. A write-ahead log that holds changes is read through the shared-memory file beside it (SQLite reads the
// log into its own memory when no program has the file open); a log with no such file cannot be read without one,
// and the open throws Error, as it does for a missing file or another engine. No session settings, no checks of the
// file; close it with close().
QSqlDatabase openReadOnly(const ConnectionSpec &spec, const QString &connectionName = QString());
// Closes and removes a connection by name, dropping its kept statements (close connections only through here).
// SQLite: runs PRAGMA optimize first, so the planner's statistics follow the data.
void close(const QString &connectionName);
Engine engineOf(const QSqlDatabase &db);

// How the server names a PostgreSQL session to others (a restore names the workstations still connected): the
// program and the workstation ("vextill@shop-pc"), in the characters a connection option takes without quoting, at
// most the 63 the server keeps.
QString applicationName(const QString &program);

// Lock timeout of PostgreSQL transactions in milliseconds (default 10,000, like SQLite's busy timeout), and of a
// statement outside one (a read). Tests shorten it; every transaction begun afterwards, and every connection opened
// afterwards, uses the new value.
void setLockTimeout(int milliseconds);
int lockTimeout();

// ---- Bound queries -------------------------------------------------------------------------------------------------
// Statements with parameters are prepared once per connection and kept: a Query or exec with the same SQL text on the
// same connection reuses the prepared statement (PostgreSQL then sends only EXECUTE). A statement still in use (an
// outer Query with the same SQL) is never shared: the inner one gets a statement of its own.
//
// Query q(db, "SELECT … WHERE a = :a"); q.bind(":a", x); q.exec(); while (q.next()) q.value("col");
//
// On SQLite a Query runs its kept statement through SQLite's own interface, binding and reading values as Qt's driver
// does: Qt's binding and result handling cost a posted line more than SQLite's own work. A value of a type Qt's
// driver converts in its own way (a date, a byte array) has the statement run through Qt instead.
class Query {
public:
    explicit Query(const QSqlDatabase &db);
    Query(const QSqlDatabase &db, const QString &sql); // prepares (or reuses); throws Error
    ~Query();
    Query(Query &&other) noexcept;
    Query &operator=(Query &&) = delete;
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;
    void prepare(const QString &sql);
    Query &bind(const QString &placeholder, const QVariant &value); // named (":name")
    Query &add(const QVariant &value);                              // positional ("?")
    void exec();                                                    // throws Error
    bool next();                                                    // throws Error
    QVariant value(const QString &field) const;
    QVariant value(int index) const;
    int rowsAffected() const;
    // The result's columns (their names; on SQLite run directly, without types).
    QSqlRecord record() const;
    // The Qt query holding the prepared statement. On SQLite it does not hold the rows of a direct run: read them
    // through next, value and record.
    QSqlQuery &raw() { return q_; }
    QString sql() const { return sql_; }
private:
    // A prepared statement taken for a new Query (SQLite's handle of it, when known).
    struct Taken {
        QSqlQuery q;
        sqlite3_stmt *stmt = nullptr;
        QVariantList values; // the room for its values and its bound texts, kept with the statement
        QByteArray texts;
    };
    static Taken take(const QSqlDatabase &db, const QString &sql);
    Query(const QSqlDatabase &db, const QString &sql, Taken &&taken);
    // SQLite: finds the statement to run directly (when the cache did not give it) and makes room for its values.
    void findDirect();
    void release();
    // Binds and runs the statement directly; false (nothing run) for values it leaves to Qt.
    bool execDirect(const QVariantList &values, const QList<std::pair<QString, QVariant>> &named);
    bool direct() const { return stmt_ && !viaQt_; }
    QSqlDatabase db_;
    QSqlQuery q_;
    QString sql_;
    bool cached_ = false; // q_ goes back to the connection's statement cache
    // SQLite: q_'s prepared statement, run directly, with the values bound to it since the last exec.
    sqlite3_stmt *stmt_ = nullptr;
    QVariantList values_;
    QList<std::pair<QString, QVariant>> named_;
    QByteArray texts_; // the bound texts, one after another: kept with the statement, or its bindings are cleared
    bool viaQt_ = false; // this run went through Qt
    enum class Row { None, First, Current, End } row_ = Row::None;
};

// The result of exec: reads like a QSqlQuery (next, value, numRowsAffected). Kept as a db::Result, its prepared
// statement returns to the connection's cache when it goes out of scope; assigned to a QSqlQuery, the statement is
// handed over to the caller.
class Result {
public:
    Result(QSqlDatabase db, QSqlQuery q, const QString &sql, bool cached);
    ~Result();
    Result(Result &&other) noexcept;
    Result &operator=(Result &&) = delete;
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    bool next() { return q_.next(); }
    bool first() { return q_.first(); }
    bool last() { return q_.last(); }
    bool previous() { return q_.previous(); }
    bool seek(int row) { return q_.seek(row); }
    int at() const { return q_.at(); }
    int size() const { return q_.size(); }
    bool isValid() const { return q_.isValid(); }
    bool isNull(int index) const { return q_.isNull(index); }
    QVariant value(const QString &field) const { return q_.value(field); }
    QVariant value(int index) const { return q_.value(index); }
    int numRowsAffected() const { return q_.numRowsAffected(); }
    QVariant lastInsertId() const { return q_.lastInsertId(); }
    bool isActive() const { return q_.isActive(); }
    bool isSelect() const { return q_.isSelect(); }
    QSqlRecord record() const { return q_.record(); }
    QSqlQuery &raw() { return q_; }
    operator QSqlQuery() &&; // hands the statement over
private:
    QSqlDatabase db_;
    QSqlQuery q_;
    QString sql_;
    bool cached_ = false;
};

// Whether a lost connection was the server ending a session whose transaction waited idle past the server's limit
// (a minute): the server rolled that transaction back, and the line itself may be well.
bool endedForIdling(const Error &e);

// One statement with positional parameters ("?"), executed at once. Throws Error.
Result exec(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
// Turns a driver error into Error: classified (ErrorKind), E21 for lock, busy, deadlock and serialization failures,
// a Chinese text by kind otherwise (the engine's own text is never shown: it stays in driverText() and the log);
// keeps `what` (the statement's name or SQL), and logs the cause. The form with the connection also marks a lost
// connection (a server that went away, or a connection that is not open), so its next use reconnects.
[[noreturn]] void raise(const QSqlError &error, const QString &what = QString());
[[noreturn]] void raise(const QSqlDatabase &db, const QSqlError &error, const QString &what);
// The classification alone.
ErrorKind classify(const QSqlError &error);
// Reconnects a connection marked lost before a statement runs on it (every statement of this layer does so itself;
// code that runs a QSqlQuery of its own calls it first). Throws Error (ConnectionLost) when the server is still
// away, or when the transaction that was open at the loss has not been rolled back yet.
void reconnectIfLost(const QSqlDatabase &db);

// A statement with its positional values, for runTogether, runGuarded and holdWrite.
struct Statement {
    QString sql;
    QVariantList params;
};
// Runs the statements in order, each as a statement of its own (each sees what those before it did), and returns
// each one's rows. PostgreSQL gets them in one message and answers them together: one round trip for all. The first
// failure stops the rest and throws as the statement would alone. Rows read as Query reads them (exact numbers as
// their text, NULL as a null value).
QList<QList<QVariantList>> runTogether(const QSqlDatabase &db, const QList<Statement> &statements);
// PostgreSQL, inside a transaction: a write whose answer the caller does not need. It goes to the server with the
// next statement run on the connection through this layer, or with the COMMIT, in the same round trip; a rollback
// (of the transaction or of the call savepoint it came after) drops it. A failure of it is raised by the statement
// or the commit it travelled with, and a commit never goes through without it. Elsewhere it runs at once.
void holdWrite(const QSqlDatabase &db, const Statement &write);
// PostgreSQL, inside a transaction: runs the statements under a savepoint of their own, in one round trip with what
// is held, and says whether they went through. Where one of them fails short of a lost connection or a lock that
// could not be had (the last may fail on purpose, by a division by zero, where what it finds calls for the long
// way), the transaction goes back to that savepoint and the answer is false: nothing of them is left, and the caller
// takes the long way in their place. Any other failure throws. Elsewhere nothing runs and the answer is false.
// Where only the transaction's COMMIT follows (commitFollows, the outermost transaction), the COMMIT goes in the same
// round trip; the block's failure stops it on the server. The caller runs nothing more then, and commit decides
// from that COMMIT's answer as from its own.
bool runGuarded(const QSqlDatabase &db, const QList<Statement> &statements);
// Inside a procedure call: whether only the COMMIT follows it — a call in a transaction of its own, or one made
// directly in the final step of a write (db::Write, platform/db/write.h). Such a call may hold its last writes for
// the commit (holdWrite), and a goods it locks is held for no further work of the caller.
bool commitFollows(const QSqlDatabase &db);

// ---- Transactions --------------------------------------------------------------------------------------------------
// SQLite: every write checks that the path still names the file the connection opened (SQLite compares it with its
// open file) and that the file's header, read through that open file, holds the same identity tag (a number each
// set file and each backup gets). Nothing opens or closes a descriptor of the set. A write transaction checks at its
// begin and before its commit, a write alone before it runs; a file moved or replaced refuses it (nothing saved).
//
// begin: SQLite "BEGIN IMMEDIATE" (a write transaction from the start), PostgreSQL "BEGIN" followed by
// SET LOCAL lock_timeout (setLockTimeout) and plan_cache_mode = force_generic_plan. Nested begins are savepoints.
// A transaction opened on the connection by other means (QSqlDatabase::transaction()) is refused: begin throws
// instead of nesting silently, and a commit finds a transaction that was ended behind its back and throws.
void begin(const QSqlDatabase &db);
// A COMMIT whose answer the server's going away took with it throws ErrorKind::CommitUnknown (the text says the
// outcome is unknown and to read the bill again); a commit refused by the server throws as any statement does.
void commit(const QSqlDatabase &db);
void rollback(const QSqlDatabase &db); // never throws
bool inTransaction(const QSqlDatabase &db);

// The savepoint of a procedure called inside the caller's transaction (all named proc_call: the newest is the
// call's own). On PostgreSQL a finished call's savepoint is not released at once: its release travels with the next
// savepoint of the same transaction level in one round trip, and the end of the level (commit, rollback, or the
// release of an enclosing savepoint) releases it with the level. Undo rolls the call back and releases its savepoint
// (never throws).
void openCallSavepoint(const QSqlDatabase &db);
void releaseCallSavepoint(const QSqlDatabase &db);
void undoCallSavepoint(const QSqlDatabase &db);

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
    int epoch_ = 0;
};

// RAII: reads of one moment that take no lock a writer waits for. SQLite "BEGIN" (deferred: the first read fixes what
// the reads see, and in WAL mode writers go on meanwhile), PostgreSQL "BEGIN ISOLATION LEVEL REPEATABLE READ READ
// ONLY"; it ends with the object. A write begun on the connection meanwhile is refused as a mixed transaction. Inside
// a transaction already open on the connection it does nothing: that one's reads are the caller's moment.
class ReadSnapshot {
public:
    explicit ReadSnapshot(const QSqlDatabase &db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;
private:
    QSqlDatabase db_;
    bool open_ = false;
    int epoch_ = 0;
};

// Gives a SQLite file (a backup just written) an identity tag of its own, written through SQLite, so that the file,
// copied over a set in place, is told apart from the set. False when it is no SQLite file or could not be written.
bool renewFileIdentity(const QString &path);

// ---- Dialect -------------------------------------------------------------------------------------------------------
namespace dialect {
// SQL expression giving the server's time as 'yyyy-mm-dd HH:MM:SS'.
QString serverNow(Engine engine);
// The server's time read now, as text.
QString serverNowText(const QSqlDatabase &db);
// DDL of an identity key column.
QString identityColumn(Engine engine);
// A period start of exactly 00:00:01 counts from 00:00:00.
QString normalizePeriodStart(const QString &begin);
// Case-insensitive pattern match: "lower(col) LIKE lower(:p) ESCAPE '\'".
QString likeCI(const QString &column, const QString &placeholder);
// Escapes %, _ and \ of a typed text; containsPattern gives "%text%".
QString escapeLike(const QString &text);
QString containsPattern(const QString &text);
// " FOR UPDATE" on PostgreSQL, "" on SQLite (its write transaction already holds the database).
QString forUpdate(Engine engine);
// Transaction-scoped advisory lock on a text key (PostgreSQL pg_advisory_xact_lock; nothing on SQLite, whose write
// transaction already serialises writers).
void advisoryLock(const QSqlDatabase &db, const QString &key);
// True when the table of the current schema has the column.
bool hasColumn(const QSqlDatabase &db, const QString &table, const QString &column);
} // namespace dialect

// Number text as the system shows it: shortest decimal text, at most 4 decimals, no trailing zeros ("30", "2.5").
QString fmtNum(const QVariant &value);
QString fmtNum(double value);

} // namespace db
