/*
 * Turns stored codes into numbers and derives the next free numbered code from the largest number
 * already used in a column.
 */
#include "masterdata/codes.h"
#include "platform/db/db.h"

namespace masterdata {

// Trims the code, then requires the prefix followed by 1 to 18 ASCII digits. Eighteen digits
// always fit in a qint64, so toLongLong cannot overflow. With prefix "K", "K0012" gives 12, while
// "K12A" and "K" give nullopt.
std::optional<qint64> codeNumber(const QString &code, const QString &prefix)
{
    const QString c = code.trimmed();
    if (!c.startsWith(prefix))
        return std::nullopt;
    const QString digits = c.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    for (QChar ch : digits)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
    return digits.toLongLong();
}

std::optional<QString> nextNumberedCode(const QSqlDatabase &db, const QString &table, const QString &column,
                                        const QString &prefix, int width, qint64 limit)
{
    // Codes are compared as numbers, not as texts: "K100" is above "K99" and "0000010" above "000009".
    db::Query q(db, QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE ? ESCAPE '\\'").arg(column, table));
    // escapeLike makes a "%" or "_" in the prefix match literally. The LIKE only narrows the rows;
    // codeNumber still drops codes that have more than digits after the prefix.
    q.add(db::dialect::escapeLike(prefix) + QLatin1Char('%'));
    q.raw().setForwardOnly(true);
    q.exec();
    qint64 largest = 0;
    while (q.next())
        if (const auto n = codeNumber(q.value(0).toString(), prefix); n && *n > largest)
            largest = *n;
    // With codes "K009" and "K010" and width 3, largest is 10 and the result is "K011". With no
    // matching codes, largest stays 0 and the result is "K001".
    const qint64 next = largest + 1;
    // With limit 99 and "99" in use, next is 100, so nullopt is returned.
    if (limit > 0 && next > limit)
        return std::nullopt;
    return prefix + QString::number(next).rightJustified(width, QLatin1Char('0'));
}

} // namespace masterdata
