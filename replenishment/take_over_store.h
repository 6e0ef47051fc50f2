// The take-overs of a stock bill by a replenishment head (导入): the source store bill becomes this room's store bill
// under the window's number, one transaction posted by the stock rules.
#pragma once
#include "database/records/bill.h"

#include <QSqlDatabase>
#include <QString>

namespace grid {
class Dataset;
}

namespace replenishment {

// The take-overs of a stock bill into this room's stock bill under the window's number, each one transaction posted
// by the stock rules (bills::copyTakenBill: header with its movement type and roomout_bill_id = the source, one line
// per goods, totals, recount of every goods). The header h names the new bill (billNo, date, handler, note, userId),
// its room (roomId, roomName), the other room (otherRoomId: 源供库房 / 来源库房) and the source (sourceBill). They
// refuse (db::Refusal with the message) a missing source or one of another kind, a source of other rooms, a source
// already taken over (naming the bill that took it), a number already used by a store bill, and, for a return, a
// line above the room's stock.
// Internal return request (导入): the internal purchase stock-in h.sourceBill (flag "1", movement NR) that the
// returning room received from the source room becomes its return bill (flag "3", movement NT).
void importReturn(const QSqlDatabase &db, const bills::BillHeader &h);
// Purchase request (the hidden 导入): the head company's issue bill h.sourceBill (flag "6", movement FH) from the
// source room to this room becomes this room's internal purchase stock-in (flag "1", movement NR).
void importIssue(const QSqlDatabase &db, const bills::BillHeader &h);
// The lines of the store bill a take-over wrote, with the goods' names, in goods code order.
void openTakenOverLines(grid::Dataset *into, const QSqlDatabase &db, const QString &billNo);

} // namespace replenishment
