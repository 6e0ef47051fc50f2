// The product bill design: one bill per window — a header, a single-line entry, the bill's lines, a settlement (or
// total, or exchange state) box and the list of stored bills of its kind — posted by SQL. Every use of the design is
// one BillHeadKind: which header and line tables, the kind code and movement type, what the window shows and checks,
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

// The money box of a kind.
enum class MoneyBox {
    Settlement, // 本单总金额, 待结金额, 已结金额, 结帐状态 and 结账记录 (part payments)
    Total,      // 本单总金额 alone (exchange and damage bills)
    None,       // orders: no money box
};

// What the batch buttons of a kind do.
enum class BatchButtons {
    None,
    Hidden,  // 产品入库单: hidden buttons opening the batch stock-in grid and list
    Receipt, // 厂家直发2: expand a stored batch receipt into the grid or list and open it
    Return,  // 产品退货出库: expand a stored batch return into the return grid or list and open it
    Order,   // 厂家直发: open the manufacturer order grid or list
};

struct BillHeadKind {
    QString formClass;    // "TForm_store"
    QString caption;      // "产品入库单"
    QString flag;         // kind code, also in the bill number
    QString kclx;         // movement type of the store bill; empty for orders
    bool order = false;   // buhuo_bill / buhuo_bill_list instead of store_bill / store_bill_list
    MoneyBox money = MoneyBox::Settlement;
    bool exchangeState = false; // 调换状态 and 状态保存
    bool partner = true;        // the bill names a partner (supplier)
    bool partnerRequired = true; // a line and a header save need the partner; else only a payment does
    bool stockCheck = false;    // an outgoing line may not exceed the room's stock
    bool roomGoods = false;     // the goods picker lists the chosen room's stock rows (a room is required first)
    bool pickerPrice = false;   // the goods picker offers the purchase price jj
    bool saveHeader = true;     // 保存单据
    BatchButtons batch = BatchButtons::None;
    bool classPrint = false;    // prints with the per-class datasets and sums (jp_rk1.frf)
    bool powerColumns = false;  // the line grid shows the goods' sphere and cylinder
    bool orderPrices = false;   // the line grid shows the goods' issue, delivery and suggested retail prices
    bool roomBeforePartner = false; // list items: number|room-partner/date
    bool listImported = false;  // orders taken into stock are listed first, marked "已导入"
    bool keepLineNote = false;  // the line note stays for the next line
    QString templateName;       // printtable/<name>

    // Labels and captions.
    QString roomLabel = QStringLiteral("库房名称");
    QString partnerLabel = QStringLiteral("供货单位");
    QString amountLabel = QStringLiteral("入库数量");
    QString priceLabel = QStringLiteral("单价");
    QString lineGroup = QStringLiteral("入库单明细");
    QString materialNoTitle = QStringLiteral("产品型号");
    // Print labels of the per-class template.
    QString printTitle, printDate, printPerson;

    // Messages that differ between the kinds.
    QString msgNoBillNo = QStringLiteral("单据编号不能为空,请重新输入");
    QString msgNoHandler = QStringLiteral("经手人不能为空,请重新输入");
    QString msgNoRoom = QStringLiteral("库房名称不能为空,请重新输入");
    QString msgNoGoods = QStringLiteral("产品不能为空,请重新填写");
    QString msgNoAmount;
    QString msgNoPrice;
    QString msgSaved = QStringLiteral("单据保存成功!");
    QString msgSaveFailed = QStringLiteral("单据保存失败！,请重新操作!");

    // Object names of the controls that carry other names in some windows (role in the design -> name here).
    QMap<QString, QString> names;
    QString name(const QString &role) const { return names.value(role, role); }

    QString headerTable() const { return order ? QStringLiteral("buhuo_bill") : QStringLiteral("store_bill"); }
    QString lineTable() const { return order ? QStringLiteral("buhuo_bill_list") : QStringLiteral("store_bill_list"); }
    bool recounts() const { return !order; }
    // Orders keep no movement type.
    bills::BillIdentity identity() const { return {flag, order ? QString() : kclx, true}; }

    // Store-side heads (internal stock-in, issue, internal return, transfers).
    bool roomPartner = false;             // the partner is a room: its id goes to roomout_id as well as provide_id
    QString oweSide = QStringLiteral("1"); // partner side of the payments (owe_money_list.flag): "2" for customers
};

const BillHeadKind &productReceipt();  // TForm_store "产品入库单"
const BillHeadKind &shipmentReceipt(); // TForm_cjzf2 "厂家直发2"
const BillHeadKind &directOrder();     // TForm_cjzf "厂家直发"
const BillHeadKind &productReturn();   // TForm_outstore "产品退货出库"
const BillHeadKind &exchangeBill();    // TForm_thh "调换货物单"
const BillHeadKind &damageBill();      // TForm_sunhuai "产品损坏记录"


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
    BillHeadStore(QSqlDatabase db, const BillHeadKind &kind) : db_(std::move(db)), k_(kind) {}
    const BillHeadKind &kind() const { return k_; }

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
    const BillHeadKind &k_;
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
bills::BillLine typedLine(const BillHeadKind &kind, const QString &materialId, const QString &unit, const QString &note,
                          const QString &amount, const QString &price);

} // namespace optical
