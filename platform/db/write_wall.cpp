#include "platform/db/write.h"
#include "platform/db/write_wall.h"
#include "platform/db/bound_texts.h"
#include "platform/db/door.h"
#include "platform/db/connection_state.h"
#include "platform/sys/logging.h"

#include "platform/db/pg_direct.h"
#include "platform/db/sqlite_direct.h"

#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVarLengthArray>
#include <array>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <utility>

// The wall around the write door: a write runs inside a db::Write on its connection, or inside one of the declared
// exemptions below; the engines refuse any other, and the wall records it and throws.
namespace db {

namespace {

using namespace detail;

// The writes that run outside a Write on purpose, and why. Nothing else opens a hole in the wall.
struct ExemptionEntry {
    Exemption entry;
    const char *reason;
};
constexpr ExemptionEntry kExemptions[] = {
    {Exemption::LoginLog,
     "A successful login writes its one login-log row before the main window opens, with no window to answer; a row "
     "that could not be written is logged (the till also says so) and the login goes on without it: nothing writes "
     "it again."},
    {Exemption::Presence,
     "A workstation reports its presence on its own timer, with no user action to answer; the next report "
     "repeats it."},
    {Exemption::NumberDraw,
     "A bill number is drawn from bill_no_seq in a transaction of its own before the write that uses it, so two "
     "workstations never share one; a number drawn and left unused is a gap, never a wrong bill."},
    {Exemption::AccountSetTools,
     "The account-set tools (create with its administrator, demo, backup and restore, the catalogue of sets, check "
     "--repair) build or mend a whole set in transactions of their own, run by an administrator who reads their "
     "report; the lens load makes its connection's work table inside its write."},
    {Exemption::Upgrade,
     "The upgrade changes a set's tables step by step, all or nothing, before any window writes to it."},
    {Exemption::WorkstationFile,
     "The workstation's own settings file (DATABASE/DB1.sqlite, no account set) is given its tables and its one "
     "settings row in one transaction as a program opens it, before any window shows; a file left without them is "
     "given them at its next opening. The cheque program's own file (banck.sqlite) is given its tables the same "
     "way, inside its opening write."},
    {Exemption::TestSeeding,
     "A test's own seeding of its set: the rows and stock a case starts from, and the statements and procedure calls "
     "the tests of the database layer and of the procedures make directly (tests only)."},
};

thread_local QVarLengthArray<const QSqlDriver *, 4> openWrites; // the drivers of the thread's open Writes
// The thread's open exemptions: the driver each is for, and whether it may change the tables themselves.
struct OpenExemption {
    const QSqlDriver *driver;
    bool ddl;
};
thread_local QVarLengthArray<OpenExemption, 4> exemptOn;
// Statements the thread's door is preparing or running now, and of them the layer's own: SQLite's authorizer, which
// runs at a statement's parse (also when SQLite parses a kept statement again as it runs), leaves what they do to
// the door's judgement of the prepared statement, and lets only the layer's own begin or end a transaction.
thread_local int throughDoor = 0;
thread_local int layerOwn = 0;
// What the authorizer last denied on this thread and has not been reported yet (the door reports it as its
// statement's refusal).
enum class Denial { None, Tables, Transaction, Write };
thread_local Denial denied = Denial::None;

QMutex breachMutex;
QStringList breaches;
constexpr qsizetype kMaxBreaches = 200;

bool writeOpenOn(const QSqlDriver *driver)
{
    for (const QSqlDriver *d : openWrites)
        if (d == driver)
            return true;
    return false;
}

bool exemptionOn(const QSqlDriver *driver)
{
    for (const OpenExemption &e : exemptOn)
        if (e.driver == driver)
            return true;
    return false;
}

// Whether the connection's writes pass: a Write or an exemption open on it.
bool passes(const QSqlDriver *driver)
{
    if (openWrites.isEmpty() && exemptOn.isEmpty())
        return false;
    return writeOpenOn(driver) || exemptionOn(driver);
}

// Whether the connection may change its tables: an exemption that builds or mends a set's tables is open on it.
bool ddlPasses(const QSqlDriver *driver)
{
    for (const OpenExemption &e : exemptOn)
        if (e.driver == driver && e.ddl)
            return true;
    return false;
}

bool buildsTables(Exemption entry)
{
    return entry == Exemption::AccountSetTools || entry == Exemption::Upgrade || entry == Exemption::WorkstationFile
           || entry == Exemption::TestSeeding;
}

void record(const QString &what)
{
    QMutexLocker l(&breachMutex);
    if (breaches.size() < kMaxBreaches)
        breaches << what;
}

const QString kWriteRefused = QStringLiteral("程序错误：数据写入没有经过写入通道（%1）");
const QString kTransactionRefused =
    QStringLiteral("程序错误：事务只由写入通道和程序的事务管理开始和结束，语句没有执行（%1）");

[[noreturn]] void breach(const QString &what, const QString &text = kWriteRefused,
                         const QString &driverText = QString())
{
    record(what);
    qCWarning(lcDb).noquote() << "a statement refused at the write wall:" << what;
    throw Error(text.arg(what), QString(), ErrorKind::None, what, driverText);
}

// A text of several statements never runs, inside a Write or not: what follows the first statement would run
// outside what the caller meant (and on PostgreSQL a COMMIT among it would end the caller's transaction).
[[noreturn]] void refuseSeveral(const QString &what, const QString &driverText = QString())
{
    record(what);
    qCWarning(lcDb).noquote() << "a text of several statements refused:" << what;
    throw Error(QStringLiteral("程序错误：一次执行的文本含有多条语句（%1）").arg(what), QString(), ErrorKind::None, what,
                driverText);
}

// ---- Texts, read as PostgreSQL's lexer reads them ----------------------------------------------------------------

// The words of a statement outside quotes and comments, in order: a quoted text ('…', E'…' with its escapes,
// $tag$…$tag$), a quoted name ("…") and a comment (-- …, /* … */, which nest) are skipped. `take` is given each word
// and returns false to stop.
template <class Take>
void forEachWord(const QString &sql, Take take)
{
    const QChar *p = sql.constData();
    const QChar *const end = p + sql.size();
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    while (p < end) {
        const QChar c = *p;
        if (c == u'-' && end - p >= 2 && p[1] == u'-') {
            while (p < end && *p != u'\n')
                ++p;
        } else if (c == u'/' && end - p >= 2 && p[1] == u'*') {
            int depth = 0;
            do {
                if (end - p >= 2 && p[0] == u'/' && p[1] == u'*') {
                    ++depth;
                    p += 2;
                } else if (end - p >= 2 && p[0] == u'*' && p[1] == u'/') {
                    --depth;
                    p += 2;
                } else {
                    ++p;
                }
            } while (depth > 0 && p < end);
        } else if (c == u'\'' || c == u'"') {
            const bool escapes = c == u'\'' && p > sql.constData() && (p[-1] == u'E' || p[-1] == u'e');
            for (++p; p < end; ++p) {
                if (escapes && *p == u'\\') {
                    ++p;
                } else if (*p == c) {
                    if (end - p >= 2 && p[1] == c)
                        ++p; // a doubled quote stays inside
                    else
                        break;
                }
            }
            ++p;
        } else if (c == u'$' && (p == sql.constData() || !wordChar(p[-1]))) {
            // $tag$ … $tag$ (a '$' after a word character is part of a name, and $1 a parameter)
            const QChar *t = p + 1;
            while (t < end && (t->isLetterOrNumber() || *t == u'_') && !t->isDigit())
                ++t;
            if (t < end && *t == u'$') {
                const QStringView tag(p, t - p + 1);
                const qsizetype close = QStringView(t + 1, end - t - 1).indexOf(tag);
                p = close < 0 ? end : t + 1 + close + tag.size();
            } else {
                ++p;
            }
        } else if (c.isLetter() || c == u'_') {
            const QChar *w = p;
            while (p < end && wordChar(*p))
                ++p;
            if (!take(QStringView(w, p - w)))
                return;
        } else {
            ++p;
        }
    }
}

bool is(QStringView word, const char16_t *keyword) { return word.compare(keyword, Qt::CaseInsensitive) == 0; }

// The first three words of a statement.
std::array<QStringView, 3> firstWords(const QString &sql)
{
    std::array<QStringView, 3> words;
    std::size_t n = 0;
    forEachWord(sql, [&](QStringView w) {
        words[n] = w;
        return ++n < words.size();
    });
    return words;
}

// A statement that begins, ends or changes a transaction, or sets what a transaction allows (PostgreSQL's SET
// TRANSACTION, SET transaction_read_only, SET SESSION CHARACTERISTICS AS TRANSACTION …). A statement is one statement
// here (the engine's parse refuses a text of several), so its first words tell.
bool controlsTransactions(const QString &sql)
{
    const auto [first, second, third] = firstWords(sql);
    for (const char16_t *k : {u"BEGIN", u"START", u"COMMIT", u"END", u"ROLLBACK", u"ABORT", u"SAVEPOINT", u"RELEASE"})
        if (is(first, k))
            return true;
    if (is(first, u"PREPARE") && is(second, u"TRANSACTION"))
        return true;
    if (!is(first, u"SET") && !is(first, u"RESET"))
        return false;
    const QStringView setting = is(second, u"SESSION") || is(second, u"LOCAL") ? third : second;
    return setting.startsWith(u"transaction", Qt::CaseInsensitive) || is(setting, u"CHARACTERISTICS");
}

// PostgreSQL: whether a statement is a DO block or a procedure call, which run what they hold (and may end their
// transaction and begin another).
bool runsABody(const QString &sql)
{
    const QStringView first = firstWords(sql)[0];
    return is(first, u"DO") || is(first, u"CALL");
}

// PostgreSQL: whether a statement may change the tables themselves, as its words tell before it runs: a statement of
// the kinds that do (CREATE, ALTER, DROP …, CREATE TABLE … AS and materialized views included; a DO block or a
// procedure call, whatever they hold), an EXPLAIN of a CREATE, or a SELECT … INTO (an INTO not after INSERT or
// MERGE), EXPLAINed or not.
bool mayChangeTables(const QString &sql)
{
    static constexpr const char16_t *kinds[] = {u"CREATE", u"ALTER",  u"DROP",    u"COMMENT", u"GRANT",   u"REVOKE",
                                                u"SECURITY", u"IMPORT", u"REINDEX", u"REFRESH", u"CLUSTER", u"DO",
                                                u"CALL"};
    const QStringView first = firstWords(sql)[0];
    for (const char16_t *k : kinds)
        if (is(first, k))
            return true;
    const bool explain = is(first, u"EXPLAIN");
    const bool into = sql.contains(QLatin1String("into"), Qt::CaseInsensitive);
    if (!into && !(explain && sql.contains(QLatin1String("create"), Qt::CaseInsensitive)))
        return false;
    bool found = false;
    QStringView previous;
    int n = 0;
    forEachWord(sql, [&](QStringView w) {
        if (n++ > 0 && explain && is(w, u"CREATE")) {
            found = true;
            return false;
        }
        if (is(w, u"INTO") && !is(previous, u"INSERT") && !is(previous, u"MERGE")) {
            found = true;
            return false;
        }
        previous = w;
        return true;
    });
    return found;
}

// PostgreSQL: whether a statement names a function that makes, writes or removes a large object, which a read-only
// transaction lets through.
bool writesLargeObjects(const QString &sql)
{
    if (!sql.contains(QLatin1String("lo"), Qt::CaseInsensitive))
        return false;
    static constexpr const char16_t *functions[] = {u"lo_create",   u"lo_creat",     u"lo_import",  u"lo_from_bytea",
                                                    u"lo_put",      u"lowrite",      u"lo_unlink",  u"lo_truncate",
                                                    u"lo_truncate64", u"lo_open",    u"lo_export"};
    bool found = false;
    forEachWord(sql, [&](QStringView w) {
        for (const char16_t *f : functions)
            if (is(w, f)) {
                found = true;
                return false;
            }
        return true;
    });
    return found;
}

// SQLite: whether a prepared statement only reads: SQLite says so, or it is an EXPLAIN (which shows how SQLite would
// run its statement), or a PRAGMA given no value (its reading form; optimize and incremental_vacuum change the file).
bool readsOnly(sqlite3_stmt *stmt)
{
    if (sqlite3_stmt_readonly(stmt) || sqlite3_stmt_isexplain(stmt))
        return true;
    const QString sql = QString::fromUtf8(sqlite3_sql(stmt));
    bool pragma = false, reads = false;
    int n = 0;
    forEachWord(sql, [&](QStringView w) {
        if (n++ == 0) {
            pragma = is(w, u"PRAGMA");
            return pragma;
        }
        if (is(w, u"main") || is(w, u"temp"))
            return true; // a schema's name before the pragma's
        reads = !is(w, u"optimize") && !is(w, u"incremental_vacuum");
        return false;
    });
    return pragma && reads && !sql.contains(QLatin1Char('=')) && !sql.contains(QLatin1Char('('));
}

// ---- PostgreSQL: the session and the server's parse --------------------------------------------------------------

// The session's default for new transactions, as the server last reported it (it reports every change of
// default_transaction_read_only with the answer that made it, so reading it costs no round trip).
bool sessionReadOnly(PGconn *conn)
{
    const char *v = PQparameterStatus(conn, "default_transaction_read_only");
    return !v || qstrcmp(v, "on") == 0;
}

void setSessionReadOnly(const QSqlDatabase &db, bool readOnly)
{
    runOwn(db, readOnly ? QStringLiteral("SET default_transaction_read_only = on")
                        : QStringLiteral("SET default_transaction_read_only = off"));
}

// A connection busy with a result of Qt's still being read (a forward-only read) takes no statement of another: the
// rest of that result is read and dropped first, as Qt's driver drops it before the next statement it runs.
void finishOpenRead(PGconn *conn)
{
    if (PQtransactionStatus(conn) != PQTRANS_ACTIVE || PQpipelineStatus(conn) != PQ_PIPELINE_OFF)
        return;
    while (PGresult *r = PQgetResult(conn))
        PQclear(r);
}

// PostgreSQL texts the server has parsed as one statement (a text stays one statement, whichever session parses
// it): each is parsed once per program.
QMutex parsedMutex;
QSet<QString> parsedTexts;
constexpr qsizetype kMaxParsed = 8192;

// A text with named parameters (":name") in positional form, as Qt's driver hands it to a server that takes no names:
// a ':' outside quotes, not after another ':', before a letter, digit or '_'.
QString positionalForm(const QString &sql)
{
    if (!sql.contains(QLatin1Char(':')))
        return sql;
    const auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    QString out;
    out.reserve(sql.size());
    QChar quote;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = sql.at(i);
        if (quote.isNull() && ch == u':' && (i == 0 || sql.at(i - 1) != u':') && i + 1 < n && nameChar(sql.at(i + 1))) {
            qsizetype end = i + 2;
            while (end < n && nameChar(sql.at(end)))
                ++end;
            out += QLatin1Char('?');
            i = end - 1;
            continue;
        }
        if (quote.isNull() && (ch == u'\'' || ch == u'"'))
            quote = ch;
        else if (ch == quote)
            quote = QChar();
        out += ch;
    }
    return out;
}

// The server's own parse of a text, by the extended protocol's Parse of the unnamed statement, which takes one
// statement: nothing of the text runs. Statements are separated by ';' alone, so a text without one is one statement
// and needs no parse. A connection still reading a result is made free first (finishOpenRead); one that cannot take a
// Parse now (in a pipeline, or lost) refuses the text rather than run it unparsed. A failure for another reason (a
// name the server does not know) is the statement's own, raised as its run would raise it.
void parseOnServer(const QSqlDatabase &db, const QString &sql)
{
    if (!sql.contains(QLatin1Char(';')))
        return;
    {
        QMutexLocker l(&parsedMutex);
        if (parsedTexts.contains(sql))
            return;
    }
    PGconn *conn = pg::handleOf(db);
    if (conn)
        finishOpenRead(conn);
    if (!conn || PQpipelineStatus(conn) != PQ_PIPELINE_OFF || PQisBusy(conn)
        || PQtransactionStatus(conn) == PQTRANS_ACTIVE || detail::isLost(db)) {
        qCWarning(lcDb).noquote() << "a text the server could not parse now, not run:" << sql.simplified();
        throw Error(QStringLiteral("连接正忙，语句没有执行"), QString(), ErrorKind::None, sql.simplified(),
                    QStringLiteral("the server could not parse the text now"));
    }
    PGresult *r = PQprepare(conn, "", pg::numbered(positionalForm(sql), nullptr).constData(), 0, nullptr);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK) {
        PQclear(r);
        QMutexLocker l(&parsedMutex);
        if (parsedTexts.size() >= kMaxParsed)
            parsedTexts.clear();
        parsedTexts.insert(sql);
        return;
    }
    const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    const QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
    // The server words its errors in its own language: a text of several statements is known by its code (a syntax
    // error) raised by the Parse itself, where a syntax error within a statement comes from the grammar.
    const bool several = r && state == QLatin1String("42601")
                         && qstrcmp(PQresultErrorField(r, PG_DIAG_SOURCE_FUNCTION), "exec_parse_message") == 0;
    if (r)
        PQclear(r);
    if (several)
        refuseSeveral(sql.simplified(), message);
    raise(db, QSqlError(QStringLiteral("QPSQL: Unable to prepare statement"), message, QSqlError::StatementError, state),
          sql);
}

// SQLite: the text up to the end of its first statement, as SQLite's own parse finds it; what follows may be blanks
// and comments only. A text SQLite cannot parse is left whole to the run, which reports why.
QString firstStatementOnly(const QSqlDatabase &db, const QString &sql)
{
    sqlite3 *h = sqlite::handleOf(db);
    if (!h || !sql.contains(QLatin1Char(';')))
        return sql;
    const auto bytes = int(sql.size() * sizeof(QChar));
    sqlite3_stmt *stmt = nullptr;
    const void *tail = nullptr;
    if (sqlite3_prepare16_v2(h, sql.utf16(), bytes, &stmt, &tail) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return sql;
    }
    sqlite3_finalize(stmt);
    const qsizetype end = tail ? reinterpret_cast<const QChar *>(tail) - sql.constData() : sql.size();
    if (end >= sql.size())
        return sql;
    // The rest holds another statement when SQLite finds one there (or cannot parse it).
    const QString rest = sql.mid(end);
    sqlite3_stmt *next = nullptr;
    const int rc = sqlite3_prepare16_v2(h, rest.utf16(), int(rest.size() * sizeof(QChar)), &next, nullptr);
    const bool another = rc != SQLITE_OK || next;
    sqlite3_finalize(next);
    if (another)
        refuseSeveral(sql.simplified(), QStringLiteral("more than one statement"));
    return sql.left(end);
}

// ---- SQLite's authorizer -----------------------------------------------------------------------------------------

// Denies at a statement's parse: changes of the tables themselves unless an exemption that builds tables is open on
// the connection for the preparing thread; and, in a statement prepared outside the door (Qt's own QSqlQuery), a
// transaction begun or ended, and a data change outside a Write or an exemption — recorded here, as no door names
// it. The door judges its own statements' data changes as they run (readsOnly), and their texts by their words.
int authorize(void *driver, int action, const char *table, const char *, const char *, const char *)
{
    const auto *d = static_cast<const QSqlDriver *>(driver);
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        if (ddlPasses(d))
            return SQLITE_OK;
        denied = Denial::Tables;
        break;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        // The door refuses a caller's text that begins or ends a transaction by its words; one it lets through
        // begins its own inside (a VACUUM's).
        if (layerOwn > 0 || throughDoor > 0)
            return SQLITE_OK;
        denied = Denial::Transaction;
        break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (throughDoor > 0 || layerOwn > 0 || passes(d))
            return SQLITE_OK;
        denied = Denial::Write;
        break;
    default:
        return SQLITE_OK;
    }
    if (throughDoor == 0 && layerOwn == 0) {
        const QString what = QStringLiteral("%1 outside the statement door%2")
                                 .arg(denied == Denial::Transaction ? QStringLiteral("a transaction begun or ended")
                                      : denied == Denial::Write    ? QStringLiteral("a data change")
                                                                   : QStringLiteral("a change of the tables"),
                                      table ? QStringLiteral(" (%1)").arg(QString::fromUtf8(table)) : QString());
        record(what);
        qCWarning(lcDb).noquote() << "refused by the write wall:" << what;
        denied = Denial::None;
    }
    return SQLITE_DENY;
}

// ---- PostgreSQL: what a statement was, as the server answered it ---------------------------------------------------

// Command tags of statements that change the tables themselves, or may (a DO block or a procedure runs whatever it
// holds). A command answered "SELECT n" with no rows built a table from a query (CREATE TABLE … AS, SELECT … INTO,
// CREATE MATERIALIZED VIEW).
bool changedTables(const char *tag, bool command)
{
    if (!tag)
        return false;
    static constexpr const char *kinds[] = {"CREATE", "ALTER",  "DROP",    "COMMENT", "GRANT", "REVOKE", "SECURITY LABEL",
                                            "IMPORT FOREIGN SCHEMA", "REINDEX", "REFRESH", "CLUSTER", "DO", "CALL"};
    for (const char *k : kinds) {
        const std::size_t n = qstrlen(k);
        if (qstrncmp(tag, k, n) == 0 && (tag[n] == '\0' || tag[n] == ' '))
            return true;
    }
    return command && qstrncmp(tag, "SELECT ", 7) == 0;
}

// ---- The connection's record against its real state ---------------------------------------------------------------

// What the layer knows of the connection's transaction, against the engine's own answer: a transaction open that the
// layer did not open (begun through Qt, or by a statement the door did not see) or one the layer opened that has
// ended behind it (a COMMIT by hand) is refused before the statement runs. A connection whose server went away is
// opened again first where the entry asks for it (reconnect).
void checkRecord(const QSqlDatabase &db, const QString &sql, bool reconnect)
{
    bool expected = false;
    {
        QMutexLocker l(&stateMutex);
        auto it = states().find(db.connectionName());
        if (it == states().end())
            return;
        const ConnState &st = it->second;
        if (st.lost) {
            l.unlock();
            if (reconnect)
                ensureUsable(db); // a transaction open at the loss is refused until rolled back
            return;
        }
        const bool beginHeld =
            !st.held.isEmpty() && (st.held.first().sql == kBegin || st.held.first().sql == kBeginWrite);
        expected = (st.depth > 0 && !beginHeld) || st.snapshots > 0;
    }
    bool open = false;
    if (engineOf(db) == Engine::PostgreSQL) {
        PGconn *conn = pg::handleOf(db);
        if (!conn || PQstatus(conn) != CONNECTION_OK)
            return;
        finishOpenRead(conn);
        const PGTransactionStatusType status = PQtransactionStatus(conn);
        if (status == PQTRANS_ACTIVE || status == PQTRANS_UNKNOWN)
            return; // a pipeline of the layer's own, or a connection going: its own failure tells
        open = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    } else {
        sqlite3 *h = sqlite::handleOf(db);
        if (!h)
            return;
        open = !sqlite3_get_autocommit(h);
    }
    if (open == expected)
        return;
    breach(sql.simplified(), open ? QStringLiteral("程序错误：连接上有不是由本程序的事务管理开始的事务，语句没有执行（%1）")
                                  : QStringLiteral("程序错误：本程序的事务已在事务管理之外结束，语句没有执行（%1）"));
}

// Judges a statement's text before anything of it runs (the layer's own pass as they are): a text that begins, ends
// or changes a transaction; on PostgreSQL outside a Write a DO block or procedure call, and a large object's change;
// outside the exemptions that build tables, a change of the tables (inside a Write too).
void judgeText(const QSqlDatabase &db, const QString &sql, bool pg, bool pass)
{
    if (controlsTransactions(sql))
        breach(sql.simplified(), kTransactionRefused);
    if (!pg)
        return; // SQLite's authorizer judges the rest at the parse, and the door the prepared statement
    if (!pass && (runsABody(sql) || writesLargeObjects(sql)))
        breach(sql.simplified());
    if (!ddlPasses(db.driver()) && mayChangeTables(sql))
        breach(sql.simplified());
}

// PostgreSQL, outside a Write: the session must be read-only for what the statement can do. A default turned off by
// a statement (set_config in a SELECT, say) is set back before anything else runs; inside a transaction of the
// layer's (which says READ ONLY itself) the setting is set back within it.
void keepSessionReadOnly(const QSqlDatabase &db)
{
    PGconn *conn = pg::handleOf(db);
    if (!conn || sessionReadOnly(conn) || PQstatus(conn) != CONNECTION_OK)
        return;
    qCWarning(lcDb) << "the session allowed writes outside a db::Write; set back to read-only";
    setSessionReadOnly(db, true);
}

// A statement of the layer's own on a Qt query.
class OwnPassage : public Passage {
public:
    OwnPassage(const QSqlDatabase &db, const QString &sql) : db_(db), sql_(sql), q_(db) {}
    const QString &text(qsizetype) const override { return sql_; }
    void prepare(const TextJudge &) override {}
    void run() override
    {
        ok_ = q_.exec(sql_);
        if (ok_ && first_)
            *first_ = q_.next() ? q_.value(0) : QVariant();
    }
    void wantFirst(QVariant *first) { first_ = first; }
    bool ok() const { return ok_; }
    QSqlError error() const { return q_.lastError(); }
private:
    const QSqlDatabase &db_;
    const QString &sql_;
    QSqlQuery q_;
    QVariant *first_ = nullptr;
    bool ok_ = false;
};

} // namespace

const char *exemptionReason(Exemption entry)
{
    for (const ExemptionEntry &e : kExemptions)
        if (e.entry == entry)
            return e.reason;
    return "";
}

ExemptWrites::ExemptWrites(const QSqlDatabase &db, Exemption entry) : db_(db), driver_(db.driver()), entry_(entry)
{
    const bool first = !exemptionOn(driver_);
    exemptOn.append({driver_, buildsTables(entry)});
    // The session allows writes while an exemption is open on it (its writes may run outside a transaction), with
    // its share of the set: none while a restore holds the set whole, and the exemption is refused
    // (set_exclusion.h). A connection lost meanwhile is opened again first (a session opened while the exemption
    // lasts allows writes from its start, configure).
    if (first && engineOf(db_) == Engine::PostgreSQL && db_.isOpen()) {
        try {
            if (detail::isLost(db_)) {
                detail::ensureUsable(db_);
            } else {
                QVariant readOnly;
                runOwn(db_, detail::kShareForWrites, nullptr, &readOnly);
                if (readOnly.toString() != QLatin1String("off"))
                    throw detail::restoreUnderWay(QStringLiteral("writes outside a Write"));
            }
        } catch (...) {
            exemptOn.removeLast();
            throw;
        }
    }
}

ExemptWrites::~ExemptWrites()
{
    for (qsizetype i = exemptOn.size() - 1; i >= 0; --i)
        if (exemptOn.at(i).driver == driver_) {
            exemptOn.remove(i);
            break;
        }
    if (exemptionOn(driver_) || engineOf(db_) != Engine::PostgreSQL || !db_.isOpen() || detail::isLost(db_))
        return;
    try {
        runOwn(db_, detail::kEndShareForWrites);
    } catch (const Error &e) {
        // A session left allowing writes is set back before its next statement outside a Write (the door); its share
        // of the set goes with the session at the latest.
        qCWarning(lcDb).noquote() << "the session's read-only default not set back:" << e.cause();
    }
}

void guardToldOutcome(const QString &where)
{
    if (openWrites.isEmpty())
        return;
    breach(QStringLiteral("an outcome told inside an open db::Write: ") + where,
           QStringLiteral("程序错误：外层写入还没有提交，不能说出本次写入的结果（%1）"));
}

QStringList takeWallBreaches()
{
    QMutexLocker l(&breachMutex);
    return std::exchange(breaches, QStringList());
}

namespace detail {

OpenWrite::OpenWrite(const QSqlDatabase &db) { openWrites.append(db.driver()); }

OpenWrite::~OpenWrite() { openWrites.removeLast(); }

bool writesPass(const QSqlDatabase &db) { return passes(db.driver()); }

bool exemptionOpenOn(const QSqlDatabase &db) { return exemptionOn(db.driver()); }

QString TextJudge::operator()(const QString &sql) const
{
    if (sender_ == Sender::Layer)
        return sql;
    const bool pg = engineOf(db_) == Engine::PostgreSQL;
    judgeText(db_, sql, pg, passes(db_.driver()));
    if (pg) {
        parseOnServer(db_, sql);
        return sql;
    }
    return firstStatementOnly(db_, sql);
}

void door(const QSqlDatabase &db, Passage &p, Sender sender)
{
    const bool own = sender == Sender::Layer;
    const bool pg = engineOf(db) == Engine::PostgreSQL;
    const bool pass = passes(db.driver());
    refuseAfterSentCommit(db, p.text(0));
    if (!own) {
        checkRecord(db, p.text(0), p.reconnectsFirst());
        for (qsizetype i = 0, n = p.count(); i < n; ++i)
            judgeText(db, p.text(i), pg, pass);
        if (pg && !pass)
            keepSessionReadOnly(db);
    }
    if (p.sendsHeldFirst())
        sendHeld(db);
    const AtTheDoor at(own);
    p.prepare(TextJudge(db, sender));
    if (!pg && !pass && !own)
        for (qsizetype i = 0, n = p.count(); i < n; ++i)
            if (sqlite3_stmt *stmt = p.statement(i); stmt && !readsOnly(stmt))
                breach(p.text(i).simplified());
    p.run();
    if (!pg || own || ddlPasses(db.driver()))
        return;
    QByteArray tag;
    bool command = false;
    for (qsizetype i = 0, n = p.count(); i < n; ++i)
        if (p.answer(i, &tag, &command) && changedTables(tag.constData(), command))
            breach(p.text(i).simplified());
}

AtTheDoor::AtTheDoor(bool own) : own_(own)
{
    ++throughDoor;
    if (own_)
        ++layerOwn;
    denied = Denial::None;
}

AtTheDoor::~AtTheDoor()
{
    --throughDoor;
    if (own_)
        --layerOwn;
}

bool runOwn(const QSqlDatabase &db, const QString &sql, QSqlError *failure, QVariant *first)
{
    OwnPassage p(db, sql);
    p.wantFirst(first);
    door(db, p, Sender::Layer);
    if (p.ok())
        return true;
    if (!failure)
        raise(db, p.error(), sql);
    *failure = pg::withConnectionState(db, p.error());
    return false;
}

bool answerOf(const QSqlQuery &q, QByteArray *tag, bool *command)
{
    if (!q.result())
        return false;
    const QVariant h = q.result()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0))
        return false;
    auto *r = *static_cast<PGresult *const *>(h.constData());
    if (!r)
        return false;
    *tag = QByteArray(PQcmdStatus(r));
    *command = PQresultStatus(r) == PGRES_COMMAND_OK;
    return true;
}

OwnStatements::OwnStatements() { ++layerOwn; }

OwnStatements::~OwnStatements() { --layerOwn; }

void throwIfWallRefusal(const QSqlDatabase &db, const QSqlError &error, const QString &what)
{
    const QString code = error.nativeErrorCode();
    if (engineOf(db) == Engine::PostgreSQL) {
        // 25006: a change refused in a read-only transaction, the session's default outside a Write.
        if (code == QLatin1String("25006"))
            breach(what.simplified(), kWriteRefused, error.databaseText().trimmed());
        return;
    }
    // SQLITE_AUTH: denied by the authorizer at the statement's parse.
    if ((code.toInt() & 0xff) != SQLITE_AUTH)
        return;
    switch (std::exchange(denied, Denial::None)) {
    case Denial::None:
        return;
    case Denial::Transaction:
        breach(what.simplified(), kTransactionRefused, error.databaseText().trimmed());
    case Denial::Tables:
    case Denial::Write:
        breach(what.simplified(), kWriteRefused, error.databaseText().trimmed());
    }
}

void installTableWall(const QSqlDatabase &db)
{
    if (sqlite3 *h = sqlite::handleOf(db)) {
        // Defensive: no statement may write the schema's own table or the file's raw pages (writable_schema).
        sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_set_authorizer(h, &authorize, const_cast<QSqlDriver *>(db.driver()));
    }
}

void guardCall(const QSqlDatabase &db, const QString &procedure)
{
    if (passes(db.driver()))
        return;
    breach(QStringLiteral("call ") + procedure);
}

} // namespace detail

namespace {

// A statement on a Qt query of the caller's (door.h).
class CallersQuery : public detail::Passage {
public:
    CallersQuery(const QSqlDatabase &db, QSqlQuery &q, const QString &sql,
                 const std::function<void(QSqlQuery &)> &bind)
        : db_(db), q_(q), sql_(sql), bind_(bind)
    {
    }
    const QString &text(qsizetype) const override { return sql_; }
    void prepare(const detail::TextJudge &judge) override
    {
        if (!q_.prepare(judge(sql_)))
            raise(db_, q_.lastError(), sql_);
    }
    sqlite3_stmt *statement(qsizetype) const override { return sqlite::statementOf(q_); }
    void run() override
    {
        bind_(q_);
        checkBoundTexts(db_, q_.boundValues());
        if (!q_.exec())
            raise(db_, q_.lastError(), sql_);
    }
    bool answer(qsizetype, QByteArray *tag, bool *command) const override
    {
        return detail::answerOf(q_, tag, command);
    }
private:
    const QSqlDatabase &db_;
    QSqlQuery &q_;
    const QString &sql_;
    const std::function<void(QSqlQuery &)> &bind_;
};

// A reading statement on SQLite's own interface, stepped by its reader (door.h).
class ReadersStatement : public detail::Passage {
public:
    ReadersStatement(const QSqlDatabase &db, const QString &sql, sqlite3_stmt **stmt,
                     const std::function<bool(sqlite3_stmt *, const QChar *)> &take,
                     const std::function<void()> &run)
        : db_(db), sql_(sql), stmt_(stmt), take_(take), run_(run)
    {
    }
    const QString &text(qsizetype) const override { return sql_; }
    void prepare(const detail::TextJudge &judge) override
    {
        text_ = judge(sql_);
        const void *tail = nullptr;
        if (sqlite3_prepare16_v2(sqlite::handleOf(db_), text_.utf16(), int(text_.size() * sizeof(QChar)), stmt_,
                                 &tail)
                != SQLITE_OK
            || !*stmt_)
            return; // left to Qt's driver, which reports why
        taken_ = take_(*stmt_, static_cast<const QChar *>(tail));
    }
    sqlite3_stmt *statement(qsizetype) const override { return taken_ ? *stmt_ : nullptr; }
    void run() override
    {
        if (taken_)
            run_();
    }
    bool taken() const { return taken_; }
private:
    const QSqlDatabase &db_;
    const QString &sql_;
    QString text_;
    sqlite3_stmt **stmt_;
    const std::function<bool(sqlite3_stmt *, const QChar *)> &take_;
    const std::function<void()> &run_;
    bool taken_ = false;
};

} // namespace

void runThroughDoor(const QSqlDatabase &db, QSqlQuery &q, const QString &sql,
                    const std::function<void(QSqlQuery &)> &bind)
{
    CallersQuery p(db, q, sql, bind);
    detail::door(db, p);
}

bool sqlite::readThroughDoor(const QSqlDatabase &db, const QString &sql, sqlite3_stmt **stmt,
                             const std::function<bool(sqlite3_stmt *, const QChar *)> &take,
                             const std::function<void()> &run)
{
    *stmt = nullptr;
    if (!handleOf(db))
        return false;
    ReadersStatement p(db, sql, stmt, take, run);
    detail::door(db, p);
    return p.taken();
}

} // namespace db
