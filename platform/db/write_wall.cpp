#include "platform/db/write.h"
#include "platform/db/write_wall.h"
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
#include <libpq-fe.h>
#include <sqlite3.h>
#include <utility>

// The wall around the write door: a write runs inside a db::Write on its connection, or inside one of the declared
// exemptions below; the engines refuse any other, and the wall records it and throws.
namespace db {

namespace {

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
bool passes(const QSqlDatabase &db)
{
    if (openWrites.isEmpty() && exemptOn.isEmpty())
        return false;
    const QSqlDriver *driver = db.driver();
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

[[noreturn]] void breach(const QString &what,
                         const QString &text = QStringLiteral("程序错误：数据写入没有经过写入通道（%1）"),
                         const QString &driverText = QString())
{
    record(what);
    qCWarning(lcDb).noquote() << "a write outside a db::Write refused:" << what;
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

// PostgreSQL: the session's default for new transactions, as the server last reported it (it reports every change
// of default_transaction_read_only with the answer that made it, so reading it costs no round trip).
bool sessionReadOnly(PGconn *conn)
{
    const char *v = PQparameterStatus(conn, "default_transaction_read_only");
    return !v || qstrcmp(v, "on") == 0;
}

void setSessionReadOnly(const QSqlDatabase &db, bool readOnly)
{
    detail::execRaw(db, readOnly ? QStringLiteral("SET default_transaction_read_only = on")
                                 : QStringLiteral("SET default_transaction_read_only = off"));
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
// statement: nothing of the text runs. A failure for another reason (a name the server does not know) is the
// statement's own, raised as its run would raise it.
void parseOnServer(const QSqlDatabase &db, const QString &sql)
{
    {
        QMutexLocker l(&parsedMutex);
        if (parsedTexts.contains(sql))
            return;
    }
    PGconn *conn = pg::handleOf(db);
    // A connection busy with a result of Qt's still being read, or in a pipeline, takes no Parse now; the statement
    // then goes to Qt's driver as it is, and the session's read-only default still judges what it does.
    if (!conn || PQpipelineStatus(conn) != PQ_PIPELINE_OFF || PQisBusy(conn)
        || PQtransactionStatus(conn) == PQTRANS_ACTIVE || detail::isLost(db))
        return;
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
    if (r)
        PQclear(r);
    if (state == QLatin1String("42601") && message.contains(QLatin1String("multiple commands")))
        refuseSeveral(sql.simplified(), message);
    const bool lost = PQstatus(conn) == CONNECTION_BAD;
    raise(db,
          QSqlError(QStringLiteral("QPSQL: Unable to prepare statement"), message,
                    lost ? QSqlError::ConnectionError : QSqlError::StatementError,
                    lost && state.isEmpty() ? QStringLiteral("08006") : state),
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

// Whether the thread's last denial by the authorizer below is yet to be reported.
thread_local bool tablesDenied = false;

// SQLite's authorizer: changes of the tables themselves are denied at their parse unless an exemption that builds
// tables is open on the connection for the preparing thread.
int authorize(void *driver, int action, const char *, const char *, const char *, const char *)
{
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
        if (ddlPasses(static_cast<const QSqlDriver *>(driver)))
            return SQLITE_OK;
        tablesDenied = true;
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

// PostgreSQL: whether a statement (one, as the server parses it) is a DO block or a procedure call, the two kinds
// that may end their transaction and begin another, whose read-only default they may have turned off meanwhile. Its
// first word tells, after blanks and comments (which nest).
bool endsItsOwnTransactions(const QString &sql)
{
    const QChar *p = sql.constData();
    const QChar *const end = p + sql.size();
    for (;;) {
        while (p < end && p->isSpace())
            ++p;
        if (end - p >= 2 && p[0] == u'-' && p[1] == u'-') {
            while (p < end && *p != u'\n')
                ++p;
            continue;
        }
        if (end - p >= 2 && p[0] == u'/' && p[1] == u'*') {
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
            continue;
        }
        break;
    }
    const QChar *w = p;
    while (p < end && (p->isLetterOrNumber() || *p == u'_'))
        ++p;
    const QStringView word(w, p - w);
    return word.compare(u"DO", Qt::CaseInsensitive) == 0 || word.compare(u"CALL", Qt::CaseInsensitive) == 0;
}

// PostgreSQL command tags of statements that change the tables themselves, or may (a DO block or a procedure runs
// whatever it holds).
bool changesTables(const char *tag)
{
    static constexpr const char *kinds[] = {"CREATE", "ALTER", "DROP", "COMMENT", "GRANT", "REVOKE", "SECURITY LABEL",
                                            "IMPORT FOREIGN SCHEMA", "REINDEX", "DO", "CALL"};
    for (const char *k : kinds) {
        const std::size_t n = qstrlen(k);
        if (qstrncmp(tag, k, n) == 0 && (tag[n] == '\0' || tag[n] == ' '))
            return true;
    }
    return false;
}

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
    // The session allows writes while an exemption is open on it (its writes may run outside a transaction). A
    // connection lost meanwhile is opened again first (a session opened while the exemption lasts allows writes
    // from its start, configure).
    if (first && engineOf(db_) == Engine::PostgreSQL && db_.isOpen()) {
        try {
            if (detail::isLost(db_))
                detail::ensureUsable(db_);
            else
                setSessionReadOnly(db_, false);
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
        setSessionReadOnly(db_, true);
    } catch (const Error &e) {
        // A session left allowing writes is set back before its next statement outside a Write (guardWrite).
        qCWarning(lcDb).noquote() << "the session's read-only default not set back:" << e.cause();
    }
}

void guardStatement(const QSqlDatabase &db, const QString &sql)
{
    detail::guardWrite(db, sql);
    detail::oneStatement(db, sql);
}

void guardPrepared(const QSqlDatabase &db, const QSqlQuery &prepared, const QString &sql)
{
    if (engineOf(db) == Engine::SQLite)
        detail::guardStatementHandle(db, sqlite::statementOf(prepared), sql);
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

bool writesPass(const QSqlDatabase &db) { return passes(db); }

bool exemptionOpenOn(const QSqlDatabase &db) { return exemptionOn(db.driver()); }

void guardWrite(const QSqlDatabase &db, const QString &sql)
{
    if (engineOf(db) != Engine::PostgreSQL || passes(db))
        return;
    // Outside a Write the session must be read-only for its next transaction: a statement that set the default
    // otherwise (set_config in a SELECT, say) is undone before anything else runs; a transaction already begun with
    // writes allowed is refused, and so is a statement that could end its own transaction and begin another.
    if (endsItsOwnTransactions(sql))
        breach(sql.simplified());
    PGconn *conn = pg::handleOf(db);
    if (!conn || sessionReadOnly(conn))
        return;
    if (pg::transactionState(conn) != pg::TxState::None)
        breach(QStringLiteral("a transaction that allows writes, outside a db::Write: ") + sql.simplified());
    qCWarning(lcDb) << "the session allowed writes outside a db::Write; set back to read-only";
    setSessionReadOnly(db, true);
}

void guardWrites(const QSqlDatabase &db, const QList<Statement> &statements)
{
    for (const Statement &s : statements)
        guardWrite(db, s.sql);
}

void forgetTableDenial() { tablesDenied = false; }

QString oneStatement(const QSqlDatabase &db, const QString &sql)
{
    forgetTableDenial();
    if (engineOf(db) == Engine::PostgreSQL) {
        parseOnServer(db, sql);
        return sql;
    }
    return firstStatementOnly(db, sql);
}

void guardStatementHandle(const QSqlDatabase &db, sqlite3_stmt *stmt, const QString &sql)
{
    // An EXPLAIN only shows how SQLite would run its statement (the engine says which it is).
    if (stmt && !sqlite3_stmt_readonly(stmt) && !sqlite3_stmt_isexplain(stmt) && !passes(db))
        breach(sql.simplified());
}

void throwIfWallRefusal(const QSqlDatabase &db, const QSqlError &error, const QString &what)
{
    const QString code = error.nativeErrorCode();
    if (engineOf(db) == Engine::PostgreSQL) {
        // 25006: a change refused in a read-only transaction, the session's default outside a Write.
        if (code == QLatin1String("25006"))
            breach(what.simplified(), QStringLiteral("程序错误：数据写入没有经过写入通道（%1）"),
                   error.databaseText().trimmed());
        return;
    }
    // SQLITE_AUTH: a change of the tables denied by the authorizer.
    if ((code.toInt() & 0xff) == SQLITE_AUTH && std::exchange(tablesDenied, false))
        breach(what.simplified(), QStringLiteral("程序错误：数据写入没有经过写入通道（%1）"),
               error.databaseText().trimmed());
}

void installTableWall(const QSqlDatabase &db)
{
    if (sqlite3 *h = sqlite::handleOf(db))
        sqlite3_set_authorizer(h, &authorize, const_cast<QSqlDriver *>(db.driver()));
}

void checkCommandTag(const QSqlDatabase &db, const char *tag, const QString &sql)
{
    if (!tag || !changesTables(tag) || ddlPasses(db.driver()))
        return;
    breach(sql.simplified());
}

void checkCommandTag(const QSqlDatabase &db, const QSqlQuery &q, const QString &sql)
{
    if (engineOf(db) != Engine::PostgreSQL || ddlPasses(db.driver()) || !q.result())
        return;
    const QVariant h = q.result()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0))
        return;
    if (const PGresult *r = *static_cast<PGresult *const *>(h.constData()))
        checkCommandTag(db, PQcmdStatus(const_cast<PGresult *>(r)), sql);
}

void guardCall(const QSqlDatabase &db, const QString &procedure)
{
    if (passes(db))
        return;
    breach(QStringLiteral("call ") + procedure);
}

} // namespace detail

} // namespace db
