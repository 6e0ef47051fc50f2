#include "database/records/takings.h"

namespace bills {

const QList<Taking> &takings()
{
    // Internal purchase stock-in of an issue, internal batch return of that stock-in, transfer-in of a transfer-out,
    // older transfer-in of any bill of kind "6" sent out of a room; and both transfer-ins of a shop's internal batch
    // return, at the room it was returned to.
    static const QList<Taking> list = {
        {QStringLiteral("1"), QStringLiteral("NR"), QStringLiteral("6"), {QStringLiteral("FH")}},
        {QStringLiteral("3"), QStringLiteral("NT"), QStringLiteral("1"), {QStringLiteral("NR")}, true},
        {QStringLiteral("A"), QStringLiteral("DR"), QStringLiteral("B"), {QStringLiteral("DC")}, false, true},
        {QStringLiteral("3"), QStringLiteral("DR"), QStringLiteral("6"),
         {QStringLiteral("DC"), QStringLiteral("FH"), QStringLiteral("PF")}},
        {QStringLiteral("A"), QStringLiteral("DR"), QStringLiteral("3"), {QStringLiteral("NT")}, false, true, true},
        {QStringLiteral("3"), QStringLiteral("DR"), QStringLiteral("3"), {QStringLiteral("NT")}, false, true, true},
    };
    return list;
}

QList<const Taking *> takingsOf(const QString &flag, const QString &kclx)
{
    QList<const Taking *> out;
    for (const Taking &t : takings())
        if (t.flag == flag && t.kclx == kclx)
            out << &t;
    return out;
}

const Taking *takingOf(const QString &flag, const QString &kclx, const QString &storedFlag, const QString &storedKclx)
{
    for (const Taking *t : takingsOf(flag, kclx))
        if (t->takes(storedFlag, storedKclx))
            return t;
    return nullptr;
}

QString namesSourceSql(const QString &b, const QString &s, QVariantList *values, Takings which)
{
    QStringList kinds;
    for (const Taking &t : takings()) {
        if ((which == Takings::Sent && t.returned) || (which == Takings::Returns && !t.returned))
            continue;
        const QStringList marks(t.sourceKclx.size(), QStringLiteral("?"));
        kinds << QStringLiteral("(%1.flag = ? AND %1.kclx = ? AND %2.flag = ? AND %2.kclx IN (%3))")
                     .arg(b, s, marks.join(QStringLiteral(", ")));
        *values << t.flag << t.kclx << t.sourceFlag;
        for (const QString &k : t.sourceKclx)
            *values << k;
    }
    return QStringLiteral("%1.roomout_bill_id = %2.bill_id AND %1.bill_id <> %2.bill_id AND (%3)")
        .arg(b, s, kinds.join(QStringLiteral(" OR ")));
}

} // namespace bills
