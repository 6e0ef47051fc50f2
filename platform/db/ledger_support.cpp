/*
 * Normalizes the date texts the ledgers store to "yyyy-MM-dd HH:mm:ss", places them against a
 * period's bounds, and builds the per-engine row locks of a write. normTsOpt is the one parser:
 * NormTs throws E20 where it gives nothing. inPeriod and beforePeriod compare its output as plain
 * text, which orders like time because every field is zero-padded to a fixed width. On SQLite,
 * lockRow only reads the row and advisoryLock does nothing.
 */
#include "platform/db/ledger_support.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace db {

namespace {
const QRegularExpression &tsPattern()
{
    // Group 2 captures the separator and \2 must repeat it, so a date mixing "-" and "/" does not
    // match. The time is optional, and so are its seconds.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    return re;
}
} // namespace

std::optional<QString> normTsOpt(const QString &text)
{
    const auto m = tsPattern().match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // QDate rejects impossible days such as month 13 or day 30 of February, so a text that matches
    // the pattern can still give nullopt.
    const QDate d(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!d.isValid())
        return std::nullopt;
    QTime t(0, 0, 0);
    if (!m.captured(5).isEmpty()) {
        // A short time is padded when formatted: "9:5" comes out as "09:05:00".
        t = QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).isEmpty() ? 0 : m.captured(7).toInt());
        if (!t.isValid())
            return std::nullopt;
    }
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
}

QString NormTs(const QString &text)
{
    if (auto ts = normTsOpt(text))
        return *ts;
    throw Error(QStringLiteral("日期“%1”无效").arg(text), QStringLiteral("E20"));
}

bool isDateOnly(const QString &text)
{
    const auto m = tsPattern().match(text.trimmed());
    return m.hasMatch() && m.captured(5).isEmpty();
}

bool inPeriod(const QString &storedDate, const QString &begin, const QString &end)
{
    const auto t = normTsOpt(storedDate);
    if (!t)
        return false;
    const QString b = dialect::normalizePeriodStart(begin);
    // A stored value without a time is compared by its day only. It is in the period whenever its
    // day lies between the first 10 characters of both bounds, whatever time those bounds carry.
    if (isDateOnly(storedDate))
        return t->left(10) >= b.left(10) && t->left(10) <= end.left(10);
    return *t >= b && *t <= end;
}

bool beforePeriod(const QString &storedDate, const QString &begin)
{
    const auto t = normTsOpt(storedDate);
    if (!t)
        return false;
    const QString b = dialect::normalizePeriodStart(begin);
    if (isDateOnly(storedDate))
        return t->left(10) < b.left(10);
    return *t < b;
}

QString forUpdate(Engine engine)
{
    return engine == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
}

bool lockRow(const QSqlDatabase &db, const QString &table, const QString &keyColumn, const QString &key)
{
    // On PostgreSQL, FOR UPDATE holds the row until the transaction ends. On both engines the
    // result tells whether the key exists.
    Query q(db, QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(keyColumn, table) + forUpdate(engineOf(db)));
    q.add(key);
    q.exec();
    return q.next();
}

void advisoryLock(const QSqlDatabase &db, const QString &key)
{
    if (engineOf(db) != Engine::PostgreSQL)
        return;
    // hashtext turns the key text into the lock's number. The xact lock is released when the
    // transaction ends, so nothing here unlocks it.
    exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {key});
}

} // namespace db
