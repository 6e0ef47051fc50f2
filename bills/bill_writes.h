// The bill store's own write steps, for the files of bills/ alone: every other library asks the store (BillStore,
// BillWriter, SettlementStore, the take-overs) and names the kind or identity whose bill it writes. Each runs inside
// the caller's transaction.
#pragma once
#include "bills/bill_kind.h"
#include "bills/bill_store.h"
#include "database/records/bill.h"
#include "platform/db/db.h"

#include <QDate>
#include <QSqlDatabase>
#include <optional>
#include <utility>

namespace bills {

// A number held by a bill of another kind or movement type, or taken by another workstation in the meantime.
inline const QString kDuplicateNumber = QStringLiteral("可能有重复单号已经存在，主单保存失败,请重新操作!");
db::Refusal duplicateNumberRefusal(); // caption "信息提示", the text above; it keeps its box in every window

// Whether the header of billNo in headerTable is a bill of the identity (audited or not); false when the number is
// free. A number held by a bill of another kind or movement type is refused (duplicateNumberRefusal), so nothing is
// ever written into it.
bool headerOfIdentity(const QSqlDatabase &db, const QString &headerTable, const BillIdentity &id,
                      const QString &billNo);
// Paid (part payments), total (the lines' money) and outstanding of the store bill of the identity, and its
// settled mark (settled when nothing is outstanding), written into its header.
void updateSettlement(const QSqlDatabase &db, const BillIdentity &id, const QString &billNo);
// The line of a goods on a bill: updated in place when the bill has one (a line the recount already posted keeps its
// costs), inserted otherwise. Empty texts are stored as NULL.
void writeLine(const QSqlDatabase &db, const QString &lineTable, const QString &billNo, const BillLine &l);
// Deletes the lines of a bill whose goods are not in keep; returns the goods deleted.
QStringList dropOtherLines(const QSqlDatabase &db, const QString &lineTable, const QString &billNo,
                           const QStringList &keep);

// The batch marks of the stored buhuo_bill header of the identity rewritten from h (BillWriter::markBatch).
void markBatchDocument(const QSqlDatabase &db, const BillIdentity &id, const BillHeader &h);
// Deletes the buhuo_bill bill of the identity with its lines and grid work rows (buhuo_bill_list, buhuo_jptypetmp,
// buhuo_jpjgtmp, buhuo_jjtypetmp).
void deleteDocumentRows(const QSqlDatabase &db, const BillIdentity &id, const QString &billNo);

// Inserts the header of the new bill h with the one column list and value rule of a header row (HeaderRow, its date
// included); a number that another workstation took in the meantime is refused (db::Refusal
// "可能有重复单号已经存在，主单保存失败,请重新操作!"). A store bill that names a stored bill of a kind it takes over
// claims it first and marks it taken (claimNamedSource; refused when another bill took it). Every new header the
// bill store writes, a document's too, is written here.
void insertNewHeader(const QSqlDatabase &db, const QString &headerTable, const BillHeader &h);

// The one settlement rule of a store bill: the total (total_money), what was paid (jzbfje), what is outstanding
// (wjzbfje: the total less what was paid) and the settled mark (jzflag "1" once nothing is outstanding), written into
// the header of the identity. audit: the user who settled it, stamped as its auditor with the server's time. A figure
// the engine cannot keep is refused (requireSettlementKept), and the write with it.
struct Auditor {
    QString userId, userName;
};
void writeSettlement(const QSqlDatabase &db, const BillIdentity &id, const QString &billNo, const BillMoney &m,
                     const Auditor *audit = nullptr);

// Refuses a figure a write stores, added up from what was typed, when the engine of db cannot keep it to its last
// decimal: db::refuseUnkept's words, `what` naming the figure as the clerk knows it ("保存后本单总金额"), in an
// information box on the box named focus (none: no box). Run inside the write, before the figure is written.
void requireKept(const QSqlDatabase &db, const QString &what, db::Decimal figure, const QString &focus);
// The settlement figures of a store bill as a write leaves them, refused as requireKept refuses them: the bill's total
// (保存后本单总金额), what was paid (保存后本单已还金额) and what is outstanding (保存后本单未还金额).
void requireSettlementKept(const QSqlDatabase &db, const BillMoney &m, const QString &focus);

// A line about to be written into a bill, for requireFiguresInRange: its goods, the bill's room (and a transfer's
// receiving room), the bill's day (none: the day of the writing), its total and what was paid of it before the line,
// and the quantity and money the line adds, less what the lines it replaces on the bill held; curryear: the account
// year as the stock routine reads it (ledger::StockLedger::curryear, known once the goods is locked).
struct LineChange {
    QString goods, roomId, otherRoomId;
    QDate date;
    db::Decimal total, paid, qty, money;
    QString curryear;
};
// Refuses (db::Refusal in an information box on the quantity box, naming the figure and what it holds) a line that
// would take the bill's total, or a figure of the goods' stock it moves, past the range of a number, or leave the
// bill's total, or what is outstanding of it, a figure the engine cannot keep (requireSettlementKept), where neither
// the settlement nor the stock routine could hold it: the stock (quantity, and value where the line's own price costs
// it) of each room it reaches and of every room together, the year columns it counts in (opening, the column of its
// movement, closing quantity and value, by the bill's day and the account year), and the month-end book stock from
// the bill's month on. Run with the bill locked, before the line is written, and with the goods locked where the
// writer holds that lock already (a line procedure takes it itself, so its caller reads the goods without it); the
// figures are read as they stand, so both engines refuse the same lines.
void requireFiguresInRange(const QSqlDatabase &db, const BillKind &k, const LineChange &c);
// What the lines of a goods about to be written together into a bill move: their quantity and money.
struct GoodsMove {
    QString goods;
    db::Decimal qty, money;
};
// The lines of one store bill of the identity written together (a take-over's copy, a grid's or list's submit),
// refused as requireFiguresInRange refuses a line (the refusal focusing the box named focus): each goods as one line,
// its lines summed, less what its lines on the bill hold now, the bill's total counting the goods checked before it;
// then the total and settlement the lines leave, refused where the engine cannot keep them (requireSettlementKept).
// A stored bill h.billNo keeps its room, other room and day; a new one takes h's (no day: the day of the writing).
// Run before the lines are written and after the lines that go are deleted. The goods are read without their lock,
// as a line procedure's caller reads them: the recount that follows takes it.
void requireBillLinesInRange(const QSqlDatabase &db, const BillIdentity &id, const BillHeader &h,
                             const QList<GoodsMove> &lines, const QString &focus = QString());
// The quantity and money of the goods' lines on a bill (of one batch when batch is given): what a line that replaces
// them takes away.
std::pair<db::Decimal, db::Decimal> goodsOnBill(const QSqlDatabase &db, const QString &lineTable,
                                                const QString &billNo, const QString &goods,
                                                const std::optional<QString> &batch = std::nullopt);

} // namespace bills
