// What every grid and list writes when it submits: the batch header (store_bill or buhuo_bill), the settlement
// columns of a store bill, and the stock recount of the goods it touched. All of it runs inside the caller's
// transaction.
#pragma once
#include "optical/work_key.h"
#include "platform/db/decimal.h"
#include "platform/db/record_stamp.h"

#include <QStringList>
#include <optional>

namespace optical {

// The batch marks of a header.
struct BatchMarks {
    QString classCode;   // plclass_id
    QString variety;     // plpzflag
    QString myopia;      // pljsysflag ("0"/"1"; empty for goods lists)
    bool batch = true;   // false: a plain header (no plbz, plclass_id, plpzflag, pljsysflag), as the older transfers write
};

// Inserts the batch header of a store bill (kind = flag, kclx = movement type) unless one with that number and kind
// exists. A number held by another bill is refused with "可能有重复单号已经存在，主单保存失败,请重新操作!".
void ensureStoreHeader(const QSqlDatabase &db, const QString &billNo, const QString &kind, const QString &kclx,
                       const BillHeader &h, const BatchMarks &m);
// The same for an order to a manufacturer (buhuo_bill, kind "1").
void ensureOrderHeader(const QSqlDatabase &db, const QString &billNo, const QString &kind, const BillHeader &h,
                       const BatchMarks &m);
// A submit over a stored batch bill, inside its transaction: the rows of rowTable that where picks carry the bill's
// change counter from when they were read from it or last written to it (bill_version). The bill is claimed for
// this submit, or db::RecordChanged names who submitted it since; returns the bill's new stamp.
db::RowStamp claimStoredBill(const QSqlDatabase &db, const QString &billNo, const QString &rowTable,
                             const QString &where, const QVariantList &params);
// The start of a submit over a store-side batch bill, inside its transaction: a bill that another bill took over is
// refused, naming that bill; a stored bill being overwritten is claimed for the key's rows of rowTable as
// claimStoredBill does. Returns the claimed stamp (none when nothing is overwritten).
db::RowStamp openStoredBill(const QSqlDatabase &db, const QString &billNo, const QString &rowTable, const WorkKey &key,
                            bool overwrite);
// After the submit: the rows belong to billNo at its stamp (claimed, or the stamp of a header written now).
void markRowsWritten(const QSqlDatabase &db, const QString &billNo, db::RowStamp stamp, const QString &rowTable,
                     const QString &where, const QVariantList &params);
// Paid (part payments), total (lines) and outstanding of a store bill written into its header.
void updateSettlement(const QSqlDatabase &db, const QString &billNo);
// yj_tmpkc for every goods, in ascending code order.
void recountGoods(const QSqlDatabase &db, const QString &roomId, QStringList goods, const QString &year);
// The line of a goods on a bill: updated in place when the bill has one (a line the recount already posted keeps its
// costs), inserted otherwise.
struct LineValues {
    QString qj, zj, unit, note;
    db::Decimal qty, price;
};
void writeLine(const QSqlDatabase &db, const QString &lineTable, const QString &billNo, const QString &materialId,
               const LineValues &v);
// Deletes the lines of a bill whose goods are not in keep; returns the goods deleted.
QStringList dropOtherLines(const QSqlDatabase &db, const QString &lineTable, const QString &billNo,
                           const QStringList &keep);
// Stock on hand of a goods in a room (all batches).
db::Decimal roomStock(const QSqlDatabase &db, const QString &roomId, const QString &materialId);

// A stored batch list of the order side (buhuo_bill) that a grid or list takes over: whether it carries the
// internal-return mark, and then its return room as "id|name". nullopt when no batch list of this number, kind and
// class exists (lens: classes "01" and "03"; otherwise the other classes).
struct StoredBatchList {
    bool internalMark = false;
    QString returnRoom;
};
std::optional<StoredBatchList> storedBatchList(const QSqlDatabase &db, const QString &listNo, const QString &flag,
                                               const QString &classCode, bool lens);

} // namespace optical
