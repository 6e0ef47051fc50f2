// Which store bills take a stored bill of another room over: the receipts (and the returns) of what a bill of another
// room sent, each with the kind of bill it takes. A bill of a taking kind takes over the bill it marks (taken_bill_id,
// written by a take-over) and the bill of a kind it takes that it names (roomout_bill_id: the number typed into a
// head, or a grid's source number), however it came to name it; a source is taken by one bill. The bill store's
// take-over rule (bills/take_over.h) and `vexdb check` read this one list, and every kind's 导入 of a stored bill is
// registered against it (bills/kind_registry.h).
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace bills {

struct Taking {
    QString flag, kclx;     // the taking bill's kind code and movement type
    QString sourceFlag;     // the kind code of the bill it takes
    QStringList sourceKclx; // and its movement types
    // How the source's rooms stand to the taker's. returnOf: the source brought goods into the taker's room from its
    // other room (a stock-in that the return sends back), else it sent them from the taker's other room to its room.
    // sideNamed: the source's other side (roomout_id) names that room; else it binds a room only when it names one of
    // the chain (an issue to a customer binds none).
    bool returnOf = false, sideNamed = false;
    // A shop's return received at the room it went back to: taken only by the receipt that names it (no 导入 copies
    // it), from the shop that returned it, for no more of each goods than was returned.
    bool returned = false;

    bool takes(const QString &storedFlag, const QString &storedKclx) const
    {
        return storedFlag == sourceFlag && sourceKclx.contains(storedKclx);
    }
};

const QList<Taking> &takings();
// The takings of a bill's kind code and movement type; empty for a kind that takes no stored bill over.
QList<const Taking *> takingsOf(const QString &flag, const QString &kclx);
// The taking by which a bill of the kind code and movement type takes a stored bill of storedFlag and storedKclx;
// nullptr when it takes no such bill.
const Taking *takingOf(const QString &flag, const QString &kclx, const QString &storedFlag, const QString &storedKclx);

// Which takings a condition covers.
enum class Takings { All, Sent, Returns };

// The SQL condition that the store_bill row of alias b takes over the store_bill row of alias s by naming it (its
// roomout_bill_id is s's number, s is another bill and of a kind b's kind takes), by the takings which covers. Its
// bound values are appended to values.
QString namesSourceSql(const QString &b, const QString &s, QVariantList *values, Takings which = Takings::All);

} // namespace bills
