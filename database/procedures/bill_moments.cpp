/*
 * Turns a bill's moment text into the stored form "yyyy-MM-dd HH:mm:ss" and applies the report
 * period rule to it. normTsOpt accepts a text already in stored form once its parts are valid;
 * otherwise it matches the shared pattern and rebuilds the text with padded parts. inPeriod and
 * beforePeriod compare these strings as plain text, which orders them by time because every field
 * has a fixed width.
 */
#include "database/procedures/bill_moments.h"
#include "database/records/bill.h"
#include "platform/db/db.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace ledger {

namespace {
const QRegularExpression &tsPattern()
{
    // The \2 backreference makes the second separator repeat the first, so a text mixing '-' and
    // '/' is refused.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    return re;
}
} // namespace

std::optional<QString> normTsOpt(const QString &text)
{
    // A moment written as it is kept needs no pattern: it is its own normal form once its parts are valid.
    {
        int y, mo, dd, h, mi, s;
        if (bills::canonicalMoment(text, y, mo, dd, h, mi, s))
            return QDate(y, mo, dd).isValid() && QTime::isValid(h, mi, s) ? std::optional<QString>(text)
                                                                          : std::nullopt;
    }
    const auto m = tsPattern().match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // QDate refuses impossible days such as month 2, day 30.
    const QDate d(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!d.isValid())
        return std::nullopt;
    QTime t(0, 0, 0);
    if (!m.captured(5).isEmpty()) {
        // Seconds default to 0, and QTime refuses an hour of 24 or a minute of 60.
        t = QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).isEmpty() ? 0 : m.captured(7).toInt());
        if (!t.isValid())
            return std::nullopt;
    }
    // For example, "2024/3/5 9:7" becomes "2024-03-05 09:07:00".
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
}

QString NormTs(const QString &text)
{
    if (auto ts = normTsOpt(text))
        return *ts;
    throw db::Error(QStringLiteral("日期“%1”无效").arg(text), QStringLiteral("E20"));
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
    const QString b = db::dialect::normalizePeriodStart(begin);
    // The raw text is tested because a date alone normalises to 00:00:00, which would look like a
    // moment at midnight.
    if (isDateOnly(storedDate))
        return t->left(10) >= b.left(10) && t->left(10) <= end.left(10);
    return *t >= b && *t <= end;
}

bool beforePeriod(const QString &storedDate, const QString &begin)
{
    const auto t = normTsOpt(storedDate);
    if (!t)
        return false;
    const QString b = db::dialect::normalizePeriodStart(begin);
    if (isDateOnly(storedDate))
        return t->left(10) < b.left(10);
    return *t < b;
}

} // namespace ledger
