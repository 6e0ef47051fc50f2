#include "platform/db/write.h"
#include "platform/db/write_wall.h"
#include "platform/db/connection_state.h"
#include "platform/sys/logging.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QVarLengthArray>
#include <atomic>
#include <utility>

// The wall around the write door: a write runs inside a db::Write on its connection, or inside one of the declared
// exemptions below; any other is recorded, and thrown where the wall throws.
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
     "report."},
    {Exemption::Upgrade,
     "The upgrade changes a set's tables step by step, all or nothing, before any window writes to it."},
    {Exemption::WorkstationFile,
     "The workstation's own settings file (DATABASE/DB1.sqlite, no account set) is given its tables and its one "
     "settings row in one transaction as a program opens it, before any window shows; a file left without them is "
     "given them at its next opening."},
    {Exemption::TestSeeding,
     "A test's own seeding of its set: the rows and stock a case starts from, and the statements and procedure calls "
     "the tests of the database layer and of the procedures make directly (tests only)."},
};

thread_local QVarLengthArray<const QSqlDriver *, 4> openWrites; // the drivers of the thread's open Writes
thread_local QVarLengthArray<const QSqlDriver *, 4> exemptOn;   // the drivers of the thread's open exemptions

std::atomic<WallMode> mode{
#ifdef NDEBUG
    WallMode::Log
#else
    WallMode::Throw
#endif
};

QMutex breachMutex;
QStringList breaches;
constexpr qsizetype kMaxBreaches = 200;

bool listed(const QVarLengthArray<const QSqlDriver *, 4> &drivers, const QSqlDatabase &db)
{
    if (drivers.isEmpty())
        return false;
    const QSqlDriver *driver = db.driver();
    for (const QSqlDriver *d : drivers)
        if (d == driver)
            return true;
    return false;
}

// Whether the connection's writes pass: a Write or an exemption open on it.
bool passes(const QSqlDatabase &db) { return listed(openWrites, db) || listed(exemptOn, db); }

bool sameWord(const QChar *p, qsizetype n, QLatin1String word)
{
    return n == word.size() && QStringView(p, n).compare(word, Qt::CaseInsensitive) == 0;
}

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The first character at or after p that is no blank, comment or (where parens) opening parenthesis.
const QChar *skipBlanks(const QChar *p, const QChar *end, bool parens)
{
    for (;;) {
        while (p < end && (p->isSpace() || (parens && *p == QLatin1Char('('))))
            ++p;
        if (end - p >= 2 && p[0] == QLatin1Char('-') && p[1] == QLatin1Char('-')) {
            while (p < end && *p != QLatin1Char('\n'))
                ++p;
            continue;
        }
        if (end - p >= 2 && p[0] == QLatin1Char('/') && p[1] == QLatin1Char('*')) {
            p += 2;
            while (end - p >= 2 && !(p[0] == QLatin1Char('*') && p[1] == QLatin1Char('/')))
                ++p;
            p = end - p >= 2 ? p + 2 : end;
            continue;
        }
        return p;
    }
}

// The word at p (letters, digits, '_'), its end in `after`.
QStringView wordAt(const QChar *p, const QChar *end, const QChar **after)
{
    const QChar *w = p;
    while (p < end && wordChar(*p))
        ++p;
    *after = p;
    return QStringView(w, p - w);
}

bool isWord(QStringView w, QLatin1String word) { return w.compare(word, Qt::CaseInsensitive) == 0; }

// Whether a text holds more than one statement: a ';' outside quotes, comments and PostgreSQL's dollar quotes with
// anything but blanks and comments after it. In SQLite's CREATE TRIGGER, whose body holds statements of its own,
// only a ';' after END ends it (as sqlite3_complete reads it).
bool severalStatements(const QString &sql)
{
    if (!sql.contains(QLatin1Char(';')))
        return false;
    const QChar *p = sql.constData();
    const QChar *const end = p + sql.size();
    bool trigger = false;
    {
        const QChar *after = nullptr;
        const QChar *at = skipBlanks(p, end, false);
        if (isWord(wordAt(at, end, &after), QLatin1String("CREATE"))) {
            at = skipBlanks(after, end, false);
            QStringView w = wordAt(at, end, &after);
            if (isWord(w, QLatin1String("TEMP")) || isWord(w, QLatin1String("TEMPORARY")))
                w = wordAt(skipBlanks(after, end, false), end, &after);
            trigger = isWord(w, QLatin1String("TRIGGER"));
        }
    }
    QStringView lastWord;
    while (p < end) {
        const QChar c = *p;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // A doubled quote inside is the quote itself: the scan leaves the text and enters it again.
            ++p;
            while (p < end && *p != c)
                ++p;
            p = p < end ? p + 1 : end;
        } else if ((c == QLatin1Char('-') && end - p >= 2 && p[1] == QLatin1Char('-'))
                   || (c == QLatin1Char('/') && end - p >= 2 && p[1] == QLatin1Char('*'))) {
            p = skipBlanks(p, end, false);
        } else if (c == QLatin1Char('$') && (p == sql.constData() || !wordChar(p[-1]))) {
            // $tag$ … $tag$ (the tag may be empty; $1 is a parameter).
            const QChar *t = p + 1;
            if (t < end && t->isDigit()) {
                p = t;
                continue;
            }
            while (t < end && wordChar(*t))
                ++t;
            if (t < end && *t == QLatin1Char('$')) {
                const QStringView tag(p, t - p + 1);
                const qsizetype close = sql.indexOf(tag, t + 1 - sql.constData());
                p = close < 0 ? end : sql.constData() + close + tag.size();
            } else {
                p = t;
            }
        } else if (wordChar(c)) {
            const QChar *after = nullptr;
            lastWord = wordAt(p, end, &after);
            p = after;
        } else if (c == QLatin1Char(';')) {
            if (trigger && !isWord(lastWord, QLatin1String("END"))) {
                ++p;
                continue;
            }
            const QChar *next = skipBlanks(p + 1, end, false);
            if (next < end && *next != QLatin1Char(';'))
                return true;
            p = next < end ? next + 1 : end;
        } else {
            ++p;
        }
    }
    return false;
}

// Whether the statement at p changes data: its first word (after blanks, opening parentheses and comments), for a
// WITH the statement it leads to, and for an EXPLAIN that runs what it explains (ANALYZE) that statement.
bool changesData(const QString &sql, const QChar *p)
{
    const QChar *const end = sql.constData() + sql.size();
    p = skipBlanks(p, end, true);
    const QChar *after = nullptr;
    const QStringView w = wordAt(p, end, &after);
    static constexpr QLatin1String writes[] = {QLatin1String("INSERT"),  QLatin1String("UPDATE"),
                                               QLatin1String("DELETE"),  QLatin1String("REPLACE"),
                                               QLatin1String("UPSERT"),  QLatin1String("MERGE"),
                                               QLatin1String("TRUNCATE")};
    for (QLatin1String word : writes)
        if (sameWord(w.data(), w.size(), word))
            return true;
    if (isWord(w, QLatin1String("EXPLAIN"))) {
        // EXPLAIN [ANALYZE] [VERBOSE] statement, or EXPLAIN (option [value], …) statement: with ANALYZE (not set
        // false) the statement runs.
        bool analyze = false;
        p = skipBlanks(after, end, false);
        if (p < end && *p == QLatin1Char('(')) {
            ++p;
            while (p < end && *p != QLatin1Char(')')) {
                p = skipBlanks(p, end, false);
                const QStringView option = wordAt(p, end, &after);
                p = skipBlanks(after, end, false);
                const QStringView value = wordAt(p, end, &after);
                if (isWord(option, QLatin1String("ANALYZE")) || isWord(option, QLatin1String("ANALYSE")))
                    analyze = !(isWord(value, QLatin1String("FALSE")) || isWord(value, QLatin1String("OFF"))
                                || value == QLatin1String("0"));
                while (p < end && *p != QLatin1Char(',') && *p != QLatin1Char(')'))
                    ++p;
                if (p < end && *p == QLatin1Char(','))
                    ++p;
            }
            if (p < end)
                ++p;
        } else {
            for (;;) {
                const QStringView option = wordAt(p, end, &after);
                if (isWord(option, QLatin1String("ANALYZE")) || isWord(option, QLatin1String("ANALYSE")))
                    analyze = true;
                else if (!isWord(option, QLatin1String("VERBOSE")))
                    break;
                p = skipBlanks(after, end, false);
            }
        }
        return analyze && changesData(sql, p);
    }
    if (!isWord(w, QLatin1String("WITH")))
        return false;
    // A locking read (FOR UPDATE) is no write: an UPDATE counts only with its SET.
    static const QRegularExpression dml(
        QStringLiteral("\\b(INSERT\\s+INTO|DELETE\\s+FROM|MERGE\\s+INTO|UPDATE\\s+[\\w.\"]+(\\s+(AS\\s+)?\\w+)?\\s+SET)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return dml.match(sql).hasMatch();
}

bool changesData(const QString &sql) { return changesData(sql, sql.constData()); }

void breach(const QString &what, const QString &text = QStringLiteral("程序错误：数据写入没有经过写入通道（%1）"))
{
    {
        QMutexLocker l(&breachMutex);
        if (breaches.size() < kMaxBreaches)
            breaches << what;
    }
    if (mode.load(std::memory_order_relaxed) == WallMode::Log) {
        qCWarning(lcDb).noquote() << "a write outside a db::Write:" << what;
        return;
    }
    throw Error(text.arg(what), QString(), ErrorKind::None, what, QString());
}

// A text of several statements never runs, inside a Write or not, where the wall throws or not: what follows the
// first statement would pass unjudged (and on PostgreSQL a COMMIT among it would end the caller's transaction).
[[noreturn]] void refuseSeveral(const QString &what)
{
    {
        QMutexLocker l(&breachMutex);
        if (breaches.size() < kMaxBreaches)
            breaches << what;
    }
    qCWarning(lcDb).noquote() << "a text of several statements refused:" << what;
    throw Error(QStringLiteral("程序错误：一次执行的文本含有多条语句（%1）").arg(what), QString(), ErrorKind::None, what,
                QString());
}

} // namespace

const char *exemptionReason(Exemption entry)
{
    for (const ExemptionEntry &e : kExemptions)
        if (e.entry == entry)
            return e.reason;
    return "";
}

ExemptWrites::ExemptWrites(const QSqlDatabase &db, Exemption entry) : driver_(db.driver()), entry_(entry)
{
    exemptOn.append(driver_);
}

ExemptWrites::~ExemptWrites()
{
    for (qsizetype i = exemptOn.size() - 1; i >= 0; --i)
        if (exemptOn.at(i) == driver_) {
            exemptOn.remove(i);
            break;
        }
}

void guardStatement(const QSqlDatabase &db, const QString &sql) { detail::guardWrite(db, sql); }

void guardToldOutcome(const QString &where)
{
    if (openWrites.isEmpty())
        return;
    breach(QStringLiteral("an outcome told inside an open db::Write: ") + where,
           QStringLiteral("程序错误：外层写入还没有提交，不能说出本次写入的结果（%1）"));
}

void setWallMode(WallMode m) { mode.store(m, std::memory_order_relaxed); }

WallMode wallMode() { return mode.load(std::memory_order_relaxed); }

QStringList takeWallBreaches()
{
    QMutexLocker l(&breachMutex);
    return std::exchange(breaches, QStringList());
}

namespace detail {

OpenWrite::OpenWrite(const QSqlDatabase &db) { openWrites.append(db.driver()); }

OpenWrite::~OpenWrite() { openWrites.removeLast(); }

void guardWrite(const QSqlDatabase &db, const QString &sql)
{
    if (severalStatements(sql))
        refuseSeveral(sql.simplified());
    if (passes(db) || !changesData(sql))
        return;
    breach(sql.simplified());
}

void guardWrites(const QSqlDatabase &db, const QList<Statement> &statements)
{
    for (const Statement &s : statements)
        guardWrite(db, s.sql);
}

void guardCall(const QSqlDatabase &db, const QString &procedure)
{
    if (passes(db))
        return;
    breach(QStringLiteral("call ") + procedure);
}

} // namespace detail

} // namespace db
