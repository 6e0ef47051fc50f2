#include "database/records/bill.h"

#include <QRegularExpression>

namespace bills {

QString dayText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QDate dayOf(const QString &stored)
{
    static const QRegularExpression day(QStringLiteral(R"(^\s*(\d{4})[-/](\d{1,2})[-/](\d{1,2}))"));
    const auto m = day.match(stored);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString BillHeader::dateText() const
{
    if (!time.isValid())
        return dayText(date);
    return dayText(date) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

void BillHeader::setDateText(const QString &stored)
{
    static const QRegularExpression clock(QStringLiteral(R"(\s(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*$)"));
    date = dayOf(stored);
    const auto m = clock.match(stored);
    time = m.hasMatch() ? QTime(m.captured(1).toInt(), m.captured(2).toInt(),
                                m.captured(3).isEmpty() ? 0 : m.captured(3).toInt())
                        : QTime();
}

} // namespace bills
