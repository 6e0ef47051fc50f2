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
     "The login log records every attempt, refused ones too, before any user is logged in to see a window's answer; "
     "a lost entry is written again at the next login."},
    {Exemption::Presence,
     "A workstation reports its presence on its own timer, with no user action to answer; the next report "
     "repeats it."},
    {Exemption::NumberDraw,
     "A bill number is drawn from bill_no_seq in a transaction of its own before the write that uses it, so two "
     "workstations never share one; a number drawn and left unused is a gap, never a wrong bill."},
    {Exemption::AccountSetTools,
     "The account-set tools (create, demo, lens import, backup and restore, the catalogue, check --repair) build or "
     "mend a whole set in transactions of their own, run by an administrator who reads their report."},
    {Exemption::Upgrade,
     "The upgrade changes a set's tables step by step, all or nothing, before any window writes to it."},
    {Exemption::TestSeeding,
     "A test's own seeding of its set: the rows and stock a case starts from, and the statements and procedure calls "
     "the tests of the database layer and of the procedures make directly (tests only)."},
};

thread_local QVarLengthArray<const QSqlDriver *, 4> openWrites; // the drivers of the thread's open Writes
thread_local int exemptDepth = 0;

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

bool writeOpenOn(const QSqlDatabase &db)
{
    if (openWrites.isEmpty())
        return false;
    const QSqlDriver *driver = db.driver();
    for (const QSqlDriver *d : std::as_const(openWrites))
        if (d == driver)
            return true;
    return false;
}

bool sameWord(const QChar *p, qsizetype n, QLatin1String word)
{
    return n == word.size() && QStringView(p, n).compare(word, Qt::CaseInsensitive) == 0;
}

// Whether a statement changes data: its first word (after blanks, opening parentheses and comments), or for a WITH
// the statement it leads to.
bool changesData(const QString &sql)
{
    const QChar *p = sql.constData();
    const QChar *end = p + sql.size();
    for (;;) {
        while (p < end && (p->isSpace() || *p == QLatin1Char('(')))
            ++p;
        if (end - p >= 2 && p[0] == QLatin1Char('-') && p[1] == QLatin1Char('-')) {
            while (p < end && *p != QLatin1Char('\n'))
                ++p;
            continue;
        }
        if (end - p >= 2 && p[0] == QLatin1Char('/') && p[1] == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), p - sql.constData() + 2);
            p = close < 0 ? end : sql.constData() + close + 2;
            continue;
        }
        break;
    }
    const QChar *w = p;
    while (p < end && (p->isLetter() || *p == QLatin1Char('_')))
        ++p;
    const qsizetype n = p - w;
    static constexpr QLatin1String writes[] = {QLatin1String("INSERT"),  QLatin1String("UPDATE"),
                                               QLatin1String("DELETE"),  QLatin1String("REPLACE"),
                                               QLatin1String("UPSERT"),  QLatin1String("MERGE"),
                                               QLatin1String("TRUNCATE")};
    for (QLatin1String word : writes)
        if (sameWord(w, n, word))
            return true;
    if (!sameWord(w, n, QLatin1String("WITH")))
        return false;
    // A locking read (FOR UPDATE) is no write: an UPDATE counts only with its SET.
    static const QRegularExpression dml(
        QStringLiteral("\\b(INSERT\\s+INTO|DELETE\\s+FROM|MERGE\\s+INTO|UPDATE\\s+[\\w.\"]+(\\s+(AS\\s+)?\\w+)?\\s+SET)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return dml.match(sql).hasMatch();
}

void breach(const QString &what)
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
    throw Error(QStringLiteral("程序错误：数据写入没有经过写入通道（%1）").arg(what), QString(), ErrorKind::None, what,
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

ExemptWrites::ExemptWrites(Exemption entry) : entry_(entry) { ++exemptDepth; }

ExemptWrites::~ExemptWrites() { --exemptDepth; }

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
    if (exemptDepth > 0 || writeOpenOn(db) || !changesData(sql))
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
    if (exemptDepth > 0 || writeOpenOn(db))
        return;
    breach(QStringLiteral("call ") + procedure);
}

} // namespace detail

} // namespace db
