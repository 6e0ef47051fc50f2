// The product bill design: one bill per window — a header, a single-line entry, the bill's lines, a settlement (or
// total, or exchange state) box and the list of stored bills of its kind — posted by SQL. Every use of the design is
// one bills::BillKind: which header and line tables, the kind code and movement type, what the window shows and checks,
// its captions, messages and print labels. The window (bill_head_window.h) is written once; the stores below hold its
// SQL.
//
// A line change is one transaction: the header when it is missing, the line, the header's totals and settlement
// columns, and the stock recount (yj_tmpkc) of the goods, so the stock follows the stored lines or nothing changes.
// Orders to manufacturers (buhuo_bill) move no stock and recount nothing.
#pragma once
#include "bills/bill_kind.h"
#include "bills/stored_bill.h"
#include "database/records/bill.h"
#include "platform/db/decimal.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace grid {
class Dataset;
}

namespace optical {

// The start of a kind of the product bill design: its class, caption, kind code, movement type, template and
// quantity caption, with the captions and messages every head shares; its lines are written and the goods recounted.
bills::BillKind headKind(const char *cls, const char *caption, const char *flag, const char *kclx, const char *templ,
                         const QString &amountLabel = QStringLiteral("入库数量"));
// The same for an order or request kept in buhuo_bill: lines only, no movement type, no stock moves, no money box,
// no 保存单据.
bills::BillKind orderKind(const char *cls, const char *caption, const QString &flag, const char *templ,
                          const QString &amountLabel);

const bills::BillKind &productReceipt();  // TForm_store "产品入库单"
const bills::BillKind &shipmentReceipt(); // TForm_cjzf2 "厂家直发2"
const bills::BillKind &directOrder();     // TForm_cjzf "厂家直发"
const bills::BillKind &productReturn();   // TForm_outstore "产品退货出库"
const bills::BillKind &exchangeBill();    // TForm_thh "调换货物单"
const bills::BillKind &damageBill();      // TForm_sunhuai "产品损坏记录"


// Money of a bill computed from its lines and payments.
struct BillMoney {
    db::Decimal total, paid;
    db::Decimal outstanding() const { return total - paid; }
    // "未结清", "已结清", or "超额付款" when the payments exceed the total.
    QString status() const;
};

// The store bill that took a stored bill over (its roomout_bill_id names the bill); empty when none did. A bill
// taken over may not be deleted, lose or change lines or change its rooms: the other room's stock came from it.
QString takenOverBy(const QSqlDatabase &db, const QString &billNo);
// The refusal of a change to a bill taken over, naming the bill that took it over.
QString takenOverText(const QString &billNo, const QString &by);

class BillHeadStore {
public:
    BillHeadStore(QSqlDatabase db, const bills::BillKind &kind) : db_(std::move(db)), k_(kind) {}
    const bills::BillKind &kind() const { return k_; }

    // A header of any kind with this number in the kind's header table.
    bool numberTaken(const QString &billNo) const;
    // The header of this number if it is one of this kind: its room, its partner where the kind has one (the other
    // room's name for a room-partner kind), money and settlement, exchange state and batch marks.
    std::optional<bills::BillHeader> load(const QString &billNo) const;
    // Whether a header of this number and kind is stored.
    bool stored(const QString &billNo) const;
    bool isBatch(const QString &billNo) const;

    // The list items of 查询主单.
    QStringList list() const;
    // The bill's lines (with the goods' columns) into the line grid's dataset.
    void openLines(grid::Dataset *into, const QString &billNo) const;
    QStringList lineGoods(const QString &billNo) const;
    BillMoney money(const QString &billNo) const;

    // 增加明细: header when missing, the line, totals and settlement, recount. Returns true when it inserted the header.
    // Throws db::Refusal (nothing stays written) or db::Error (rolled back).
    bool addLine(const bills::BillHeader &h, const bills::BillLine &l);
    // 删除明细: the goods' line of this bill, totals and settlement, recount.
    void deleteLine(const QString &billNo, const QString &materialId);
    // 删除单据: header, lines, payments (and a batch bill's price ranges, an order's grid work rows), recount of every
    // goods it had. Returns the goods recounted.
    QStringList deleteBill(const QString &billNo);
    // 保存单据: inserts the header, or updates this kind's header of the number (a changed room, date or state of a
    // bill with lines recounts its goods in the same transaction, the room left included). Returns true when it
    // inserted.
    bool saveHeader(const bills::BillHeader &h);
    // 状态保存 (exchange bills): the header with its state, then every goods of the bill recounted. Refuses a number
    // that is not stored.
    void saveState(const bills::BillHeader &h);

    // Refuses (db::Refusal) a change to a stored bill of this kind that another bill took over.
    void requireNotTakenOver(const QString &billNo) const;

    // Stock on hand of a goods in a room: every stock row (all batches).
    db::Decimal roomStock(const QString &roomId, const QString &materialId) const;

private:
    // How the number stands for this kind: no bill, this kind's bill, or another kind's.
    bills::Outcome state(const QString &billNo) const;
    void ensureHeader(const bills::BillHeader &h, bool *inserted);
    void updateMoney(const QString &billNo);
    void recount(const QStringList &goods);
    QString selectHead() const;
    QStringList roomPartnerList() const;

    QSqlDatabase db_;
    const bills::BillKind &k_;
};

// Refuses a handler or note longer than its column of the header table before anything is written: a db::Error
// naming 经手人 or 备注 and the limit.
void checkHeadTexts(const QString &headerTable, const QString &handler, const QString &note);

// The title a printed bill carries: the window's caption, ending in "单".
QString billTitle(const QString &caption);

// Quantity and price texts of a line entry: nullopt when the text is no number.
std::optional<db::Decimal> quantityOf(const QString &text);
// The line of a single-line entry from its typed quantity and price: db::Refusal (naming the box) when either is no
// number, the quantity is not above 0 or the price is below 0.
bills::BillLine typedLine(const bills::BillKind &kind, const QString &materialId, const QString &unit, const QString &note,
                          const QString &amount, const QString &price);

} // namespace optical
