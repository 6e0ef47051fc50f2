// What every bill store does to a stored bill, whichever way its kind posts: how the bill of an identity stands, the
// goods of its lines, the recount that makes the stock follow the stored lines, and the header change with its
// optimistic check that moves the stock when the bill moves to another date or room. All of it runs inside the
// caller's transaction.
#pragma once
#include "bills/bill_kind.h"
#include "platform/db/decimal.h"
#include "platform/db/record_stamp.h"

#include <QSqlDatabase>
#include <QStringList>

namespace bills {

// How a bill stands or a change of it ended. OtherKind: the number is held by a bill of another kind or movement
// type, which is left as it is.
enum class Outcome { Done, NoBill, Audited, OtherKind };

// Whether the schema gives the table this column (a table the schema does not define counts as having it).
bool hasColumn(const QString &table, const QString &column);

// Read by number alone, so that a number held by another kind's bill is told apart from a free one.
Outcome billState(const QSqlDatabase &db, const QString &headerTable, const BillIdentity &id, const QString &billId);
// As billState, with the header locked for the rest of the caller's transaction before it is read (PostgreSQL: the
// row lock, which waits for another workstation's change of the bill; SQLite's write transaction holds the file
// already): a deletion or audit committed meanwhile is read as it stands, and none can follow until the caller ends.
// Every write that reads a bill's state or sums reads it so.
Outcome lockBillState(const QSqlDatabase &db, const QString &headerTable, const BillIdentity &id,
                      const QString &billId);

// The goods of the bill's lines, in code order, each once.
QStringList lineGoods(const QSqlDatabase &db, const QString &lineTable, const QString &billId);

// Stock on hand of a goods in a room: every stock row (all batches).
db::Decimal roomStock(const QSqlDatabase &db, const QString &roomId, const QString &materialId);

// yj_tmpkc for each goods, in code order: the ledger of every room follows the stored lines again (their dates and
// rooms included).
void recountGoods(const QSqlDatabase &db, QStringList goods);

// The header change of a stored bill of the identity. read: the stamp the caller read with the bill (an unread one
// changes without the comparison; db::RecordChanged when another workstation saved it since); it holds the new
// stamp afterwards. moved: the change gives the bill another date or room, so the goods of its lines are recounted
// with it. Returns the rows changed (0: no bill of this identity).
int changeHeader(const QSqlDatabase &db, const QString &headerTable, const QString &lineTable, const BillIdentity &id,
                 const QString &billId, const QString &sets, const QVariantList &values, db::RowStamp *read,
                 bool moved);

// The change of a stored bill that is still open to change, inside the caller's transaction: the bill locked and how
// it stands read first (lockBillState; NoBill, Audited or OtherKind: nothing is touched), then changeHeader with the
// same arguments. Done only when the header was changed; NoBill when no row of the identity was.
Outcome changeOpenBill(const QSqlDatabase &db, const QString &headerTable, const QString &lineTable,
                       const BillIdentity &id, const QString &billNo, const QString &sets, const QVariantList &values,
                       db::RowStamp *read, bool moved);

} // namespace bills
