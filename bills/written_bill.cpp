/*
 * Checks, writes and reads the bills whose lines go into a line table by plain SQL: line checks,
 * money and settlement columns, pick lists, print bindings, and BillStore's add, delete and save
 * paths. Each change path runs in one db::Transaction, in a fixed order: the bill's state checks
 * (stored, open, not batch, not taken over), then the header is made or changed, then the line is
 * written or removed, then updateMoney and a recount of only the goods it touched. Kinds that move
 * no stock are buhuo_bill documents: no stock check, no recount, and take-over is checked through
 * requireDocumentNotTaken. Kinds posted by a line procedure hand addLine and deleteLine to
 * callLine. The free functions at the end take the caller's db and write inside whatever
 * transaction the caller holds.
 */
#include "bills/bill_store.h"
#include "bills/bill_writes.h"
#include "bills/take_over.h"
#include "database/records/header_row.h"
#include "bills/bill_date.h"
#include "database/records/goods_search.h"
#include "database/schema/schema.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/money.h"
#include "platform/ui/ui.h"

// The part of the bill store for the kinds whose lines are written by SQL and whose goods are then recounted (or,
// for orders and requests, whose lines are only written): the header, the lines, the totals and the settlement
// columns change in one transaction with the recount.
namespace bills {

namespace {

using ui::kInfo;

// A trimmed text, bound as an empty text (never NULL) when it is empty.
QString txt(const QString &s)
{
    // QLatin1String("") gives a non-null empty QString, so a blank box such as "  " is bound as ''
    // and the column gets an empty text, not NULL.
    const QString t = s.trimmed();
    return t.isEmpty() ? QString(QLatin1String("")) : t;
}

} // namespace

// The text follows the sign of outstanding(): above zero is unpaid (未结清), below zero is overpaid
// (超额付款), and exactly zero is settled.
QString BillMoney::status() const
{
    const db::Decimal open = outstanding();
    if (open > db::Decimal())
        return QStringLiteral("未结清");
    if (open < db::Decimal())
        return QStringLiteral("超额付款");
    return QStringLiteral("已结清");
}

namespace {

// The message is built from the kind's own amountLabel and names Edit_cl_amount, so the refusal
// points at the quantity box.
db::Refusal amountRefusal(const BillKind &k)
{
    return db::Refusal(kInfo, k.amountLabel + QStringLiteral("必须是大于0的数字,请重新填写"),
                   QStringLiteral("Edit_cl_amount"));
}

db::Refusal priceRefusal(const BillKind &k)
{
    return db::Refusal(kInfo, k.priceLabel + QStringLiteral("必须是不小于0的数字,请重新填写"),
                   QStringLiteral("Edit_cl_dj"));
}

// The line's own checks, whoever built it: a quantity above 0 and a price not below 0.
void checkLine(const BillKind &k, const BillLine &l)
{
    // A quantity of exactly 0 is refused along with negatives, but a price of 0 passes: e.g.
    // amount 0 fails, while amount 1 at price 0 is a valid line.
    if (l.amount <= db::Decimal())
        throw amountRefusal(k);
    if (l.unitPrice < db::Decimal())
        throw priceRefusal(k);
}

} // namespace

// A box text that ui::boxNumber cannot read gets the same refusal as a bad value. checkLine then
// catches a readable but out-of-range value: "0" parses but is refused, and so is a price of "-1".
// The goods and unit are trimmed here, but the note is kept as typed and is only trimmed when
// addLine binds it.
BillLine typedLine(const BillKind &kind, const QString &materialId, const QString &unit, const QString &note,
                          const QString &amount, const QString &price)
{
    const auto qty = ui::boxNumber(amount);
    if (!qty)
        throw amountRefusal(kind);
    const auto unitPrice = ui::boxNumber(price);
    if (!unitPrice)
        throw priceRefusal(kind);
    BillLine l;
    l.materialId = materialId.trimmed();
    l.amount = *qty;
    l.unitPrice = *unitPrice;
    l.unit = unit.trimmed();
    l.note = note;
    checkLine(kind, l);
    return l;
}

// Any state other than NoBill counts as taken, so a number held by a bill of another kind is taken
// too.
bool BillStore::numberTaken(const QString &billNo) const { return state(billNo) != Outcome::NoBill; }

// Returns the oldest bill (lowest id) whose roomout_bill_id names billNo. The bill itself is left
// out, so a bill that names its own number does not block itself. An empty text means no bill
// names it.
QString takenOverBy(const QSqlDatabase &db, const QString &billNo)
{
    return db::scalar(db,
                      QStringLiteral("SELECT bill_id FROM store_bill WHERE roomout_bill_id = ? AND bill_id <> ? "
                                     "ORDER BY id LIMIT 1"),
                      {billNo.trimmed(), billNo.trimmed()})
        .toString();
}

QString takenOverText(const QString &billNo, const QString &by)
{
    return QStringLiteral("单据") + billNo.trimmed() + QStringLiteral("已经由单据") + by +
           QStringLiteral("导入,不能删除或修改!");
}

// Documents are checked through their import_bill_id takers, with the deleting flag choosing the
// wording. Stock kinds look for a store bill that names the number in roomout_bill_id, and use one
// message for both change and deletion.
void BillStore::requireNotTakenOver(const QString &billNo, bool deleting) const
{
    if (!kind_->movesStock()) {
        requireDocumentNotTaken(db_, billNo, deleting);
        return;
    }
    if (const QString by = takenOverBy(db_, billNo); !by.isEmpty())
        throw db::Refusal(kInfo, takenOverText(billNo, by));
}

// Only an audited bill is refused; a number with no bill passes here and is checked by the caller
// where needed.
void BillStore::requireOpen(const QString &billNo) const
{
    if (state(billNo) == Outcome::Audited)
        throw db::Refusal(kInfo, auditedChangeText());
}

// A bill counts as stored when it is done or audited; NoBill and a number held by another kind do
// not.
bool BillStore::stored(const QString &billNo) const
{
    const Outcome s = state(billNo);
    return s == Outcome::Done || s == Outcome::Audited;
}

// plbz = '1' is looked for only on headers of this kind's identity, so a batch mark on a header of
// another kind does not count.
bool BillStore::isBatch(const QString &billNo) const
{
    return db::scalar(db_,
                      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND plbz = '1'")
                          .arg(kind_->headerTable, kind_->identity().where()),
                      kind_->identity().key(billNo))
               .toInt()
           > 0;
}

// Room-partner kinds use their own list. For the others each item is "number|room/date", or with a
// partner "number|room-partner/date" or "number|partner-room/date" by roomBeforePartner. Bills
// some store bill imported (only checked when listImported) come first with "|已导入" added, then the
// rest, each group in id order. The inner joins leave out a header whose room, or whose partner
// for partner kinds, no longer exists.
QStringList BillStore::list() const
{
    if (kind_->partnerIsRoom)
        return roomPartnerList();
    const QString partnerJoin =
        kind_->head.partner ? QStringLiteral("JOIN provider p ON p.provider_id = h.provide_id") : QString();
    QString sql = QStringLiteral("SELECT h.bill_id, r.room_name, %1, h.input_date, %2 FROM %3 h JOIN storeroom r ON "
                                 "r.room_id = h.room_id %4 WHERE h.flag = ?")
                      .arg(kind_->head.partner ? QStringLiteral("p.provider_name") : QStringLiteral("''"),
                           kind_->head.listImported ? QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM store_bill s WHERE "
                                                            "s.import_bill_id = h.bill_id) THEN 1 ELSE 0 END")
                                           : QStringLiteral("0"),
                           kind_->headerTable, partnerJoin);
    // Only stock kinds share store_bill across movement types, so only they filter on kclx as well
    // as flag.
    QVariantList p{kind_->flag};
    if (kind_->movesStock()) {
        sql += QStringLiteral(" AND h.kclx = ?");
        p << kind_->kclx;
    }
    sql += QStringLiteral(" ORDER BY h.id");
    QStringList imported, others;
    db::Result r = db::exec(db_, sql, p);
    while (r.next()) {
        const QString no = r.value(0).toString(), room = r.value(1).toString(), partner = r.value(2).toString(),
                      date = r.value(3).toString();
        QString item;
        if (!kind_->head.partner)
            item = no + QLatin1Char('|') + room + QLatin1Char('/') + date;
        else if (kind_->head.roomBeforePartner)
            item = no + QLatin1Char('|') + room + QLatin1Char('-') + partner + QLatin1Char('/') + date;
        else
            item = no + QLatin1Char('|') + partner + QLatin1Char('-') + room + QLatin1Char('/') + date;
        // Column 4 is 1 only when the kind lists imports and a store bill's import_bill_id names
        // this bill; otherwise the SQL yields the constant 0.
        if (r.value(4).toInt() == 1)
            imported << item + QStringLiteral("|已导入");
        else
            others << item;
    }
    return imported + others;
}

// The caller's extraColumns follow the five base columns. A roomGoods kind also gets current_num
// for roomId, so a grid can show what the room holds.
void BillStore::headGoods(grid::Dataset *into, const QString &roomId, const QString &text,
                          const QStringList &extraColumns) const
{
    records::GoodsSearch search{.text = text,
                                .columns = QStringList{QStringLiteral("a.material_id, a.material_name, a.material_no, "
                                                                      "a.material_unit, a.jj")}
                                           + extraColumns};
    if (kind_->head.roomGoods) {
        // The room's goods with their stock summed over its batches.
        search.stock = records::GoodsSearch::Stock::Held;
        search.roomId = roomId;
        search.columns << QStringLiteral("s.current_num");
    }
    records::openGoodsSearch(into, db_, search);
}

// Binds nine datasets, frDBDataSet_prn1 to frDBDataSet_prn9, each to the lines of class "01" to
// "09" ("0%1" with n = 3 gives "03"). Classes 05 and 06 also get kj, the frame kind from kuangjia
// ('0' 全框, '1' 半框, '2' 无框, anything else empty).
void BillStore::bindClassPrint(report::Report &r, const QString &billNo) const
{
    const QString b = billNo.trimmed();
    for (int n = 1; n <= 9; ++n) {
        const QString cls = QStringLiteral("0%1").arg(n);
        const QString kj = (n == 5 || n == 6)
                               ? QStringLiteral(", CASE b.kuangjia WHEN '0' THEN '全框' WHEN '1' THEN '半框' WHEN '2' "
                                                "THEN '无框' ELSE '' END AS kj")
                               : QString();
        r.bindQuery(QStringLiteral("frDBDataSet_prn%1").arg(n), db_,
                    QStringLiteral("SELECT a.*, b.material_name, b.material_no, b.p_qjds, b.p_zjds%1 FROM %2 a JOIN "
                                   "material_list b ON b.material_id = a.material_id WHERE a.bill_id = ? AND "
                                   "b.class_id = ? ORDER BY a.id")
                        .arg(kj, kind_->lineTable),
                    {b, cls});
    }
    bindClassSums(r, b);
}

// Every var_slN and var_jeN is set to "0" first, so a class with no lines prints 0. Then each
// class id that parses as 1 to 9 gets its sums: "03" gives 3 and fills var_sl3 and var_je3, while
// "10" or "A1" is skipped.
void BillStore::bindClassSums(report::Report &r, const QString &billNo) const
{
    const QString b = billNo.trimmed();
    for (int n = 1; n <= 9; ++n) {
        r.setVariable(QStringLiteral("var_sl%1").arg(n), QStringLiteral("0"));
        r.setVariable(QStringLiteral("var_je%1").arg(n), QStringLiteral("0"));
    }
    db::Result sums = db::exec(db_,
                               QStringLiteral("SELECT b.class_id, SUM(a.amount), SUM(a.fact_money) FROM %1 a JOIN "
                                              "material_list b ON b.material_id = a.material_id WHERE a.bill_id = ? "
                                              "GROUP BY b.class_id")
                                   .arg(kind_->lineTable),
                               {b});
    while (sums.next()) {
        bool ok = false;
        const int n = sums.value(0).toString().toInt(&ok);
        if (!ok || n < 1 || n > 9)
            continue;
        r.setVariable(QStringLiteral("var_sl%1").arg(n), db::Decimal::fromVariant(sums.value(1)).toString());
        r.setVariable(QStringLiteral("var_je%1").arg(n), db::Decimal::fromVariant(sums.value(2)).toString());
    }
}

// The LEFT JOIN keeps a line whose goods is gone from material_list, with its name, number and
// unit columns left empty.
void BillStore::openLines(grid::Dataset *into, const QString &billNo) const
{
    into->open(db_,
               QStringLiteral("SELECT a.bill_id, a.material_id, b.material_name, b.material_no, b.p_qjds, b.p_zjds, "
                              "a.unit, b.material_unit, a.amount, a.unit_price, b.xjjg, b.phjg, b.jylsj, a.fact_money, "
                              "a.note, b.class_id FROM %1 a LEFT JOIN material_list b ON b.material_id = a.material_id "
                              "WHERE a.bill_id = ? ORDER BY a.id")
                   .arg(kind_->lineTable),
               {billNo.trimmed()});
}

QStringList BillStore::lineGoods(const QString &billNo) const
{
    return bills::lineGoods(db_, kind_->lineTable, billNo);
}

// The total is the sum of the lines' fact_money. Only Settlement kinds read what was paid, from
// owe_money_list; the others leave paid unset.
BillMoney BillStore::money(const QString &billNo) const
{
    BillMoney m;
    m.total = db::Decimal::fromVariant(
        db::scalar(db_, QStringLiteral("SELECT SUM(fact_money) FROM %1 WHERE bill_id = ?").arg(kind_->lineTable),
                   {billNo.trimmed()}));
    if (kind_->head.money == MoneyBox::Settlement)
        m.paid = db::Decimal::fromVariant(db::scalar(
            db_, QStringLiteral("SELECT SUM(givepart_money) FROM owe_money_list WHERE bill_no = ?"), {billNo.trimmed()}));
    return m;
}

// An existing header of this kind's identity is left as it is, and inserted stays false. A number
// held by another kind is refused through headerOfIdentity. The date is checked only when a header
// is made.
void BillStore::ensureHeader(const BillHeader &h, bool *inserted) const
{
    *inserted = false;
    if (headerOfIdentity(db_, kind_->headerTable, kind_->identity(), h.billNo))
        return;
    checkBillDate(h.date);
    // What a written kind's new header holds: its rooms (a room-partner kind's other room and the bill it came with),
    // partner, handler, remark and user, and the exchange state of an exchange bill.
    BillHeader row;
    row.billNo = h.billNo;
    row.flag = kind_->flag;
    row.kclx = kind_->kclx;
    row.roomId = h.roomId;
    row.partnerId = h.partnerId;
    row.handler = h.handler;
    row.note = h.note;
    row.userId = h.userId;
    row.state = kind_->head.exchangeState ? h.state : QStringLiteral("0");
    // Only stock kinds whose partner is a room carry the other room and the bill they came with;
    // for others these columns stay as BillHeader leaves them.
    if (kind_->partnerIsRoom && kind_->movesStock()) {
        row.otherRoomId = h.otherRoomId;
        row.sourceBill = h.sourceBill;
    }
    // A written kind keeps the day of its bill, as its header save does.
    row.date = h.date;
    insertNewHeader(db_, kind_->headerTable, row);
    *inserted = true;
}

// None writes nothing. Settlement reads paid and total again and rewrites the settlement columns
// and jzflag. The remaining kinds only rewrite store_bill.total_money from the line sum.
void BillStore::updateMoney(const QString &billNo) const
{
    if (kind_->head.money == MoneyBox::None)
        return;
    if (kind_->head.money == MoneyBox::Settlement) {
        updateSettlement(db_, kind_->identity(), billNo);
        return;
    }
    db::exec(db_, QStringLiteral("UPDATE store_bill SET total_money = ? WHERE ") + kind_->identity().where(),
             QVariantList{money(billNo).total.toVariant()} + kind_->identity().key(billNo));
}

// The bill stores' one recount: every room of each goods follows its stored lines, so a room a bill left gives its
// stock back as the room it moved to takes it.
void BillStore::recount(const QStringList &goods) const
{
    if (kind_->movesStock())
        recountGoods(db_, goods);
}

// Procedure kinds return false whether or not a header was made. For the others, text and line
// checks and the stock check run before the transaction. A stored bill's own room is checked, not
// h.roomId: with 5 in that room, an amount of 6 throws Shortage with stock 5. Inside the
// transaction the order is: take-over check for a stored bill, header ensured, batch and
// duplicate-goods refusals, insert, money, recount of this goods. Returns whether this call
// created the header.
bool BillStore::addLine(const BillHeader &h, const BillLine &l, const ExtraParams &extra, bool storedBill) const
{
    if (kind_->posting == Posting::LineProcedure) {
        callLine(h, l, LineAction::Post, extra, storedBill);
        return false;
    }
    checkHeadTexts(kind_->headerTable, h.handler, h.note);
    schema::checkTextLengths(kind_->lineTable, {{QStringLiteral("note"), QStringLiteral("备注"), txt(l.note)}});
    checkLine(*kind_, l);
    // A stored bill keeps its room: the stock is checked there.
    const auto before = header(h.billNo);
    if (before)
        requireOpen(h.billNo);
    const QString room = before ? before->roomId : h.roomId.trimmed();
    const QString goods = l.materialId.trimmed();
    if (kind_->stockCheck) {
        const db::Decimal stock = bills::roomStock(db_, room, goods);
        if (l.amount > stock)
            throw Shortage(before ? before->roomName : h.roomName, stock);
    }
    db::Transaction t(db_);
    if (before)
        requireNotTakenOver(h.billNo);
    bool inserted = false;
    ensureHeader(h, &inserted);
    // A header this call just inserted cannot be a batch, so only an existing one is looked up.
    if (!inserted && isBatch(h.billNo))
        throw batchLineRefusal();
    // A bill holds one line per goods; a second line for the same goods is refused instead of
    // being summed.
    if (db::scalar(db_,
                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = ? AND material_id = ?").arg(kind_->lineTable),
                   {h.billNo.trimmed(), goods})
            .toInt()
        > 0)
        throw goodsOnBillRefusal();
    // fact_money and total_money both get the line's money().
    const db::Decimal money = l.money();
    db::exec(db_,
             QStringLiteral("INSERT INTO %1 (bill_id, material_id, amount, unit_price, unit, note, fact_money, "
                            "total_money) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                 .arg(kind_->lineTable),
             {h.billNo.trimmed(), goods, l.amount.toVariant(), l.unitPrice.toVariant(), txt(l.unit), txt(l.note),
              money.toVariant(), money.toVariant()});
    updateMoney(h.billNo);
    recount({goods});
    t.commit();
    return inserted;
}

// The checks run inside the transaction in this order: batch, stored, open, not taken over. When
// no line of this goods is there, it returns before commit, so the totals and stock are not
// touched.
void BillStore::deleteLine(const BillHeader &head, const BillLine &line, const ExtraParams &extra) const
{
    if (kind_->posting == Posting::LineProcedure) {
        callLine(head, line, LineAction::Reverse, extra);
        return;
    }
    const QString &billNo = head.billNo;
    const QString materialId = line.materialId.trimmed();
    db::Transaction t(db_);
    if (isBatch(billNo))
        throw batchLineDeleteRefusal();
    if (!stored(billNo))
        throw notStoredRefusal();
    requireOpen(billNo);
    requireNotTakenOver(billNo);
    const int n = db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ? AND material_id = ?").arg(kind_->lineTable),
                           {billNo.trimmed(), materialId})
                      .numRowsAffected();
    if (n == 0)
        return;
    updateMoney(billNo);
    recount({materialId});
    t.commit();
}

// The goods are read before the rows go, because recount needs them after the lines are deleted.
// For stock kinds the header of this identity goes, then every line, payment and jpjgb row under
// the number. Returns the recounted goods.
QStringList BillStore::deleteWrittenBill(const QString &billNo) const
{
    const QString no = billNo.trimmed();
    db::Transaction t(db_);
    if (!stored(no))
        throw notStoredRefusal();
    if (state(no) == Outcome::Audited)
        throw db::Refusal(kInfo, auditedDeleteText());
    requireNotTakenOver(no, true);
    const QStringList goods = lineGoods(no);
    if (!kind_->movesStock()) {
        deleteDocumentRows(db_, kind_->identity(), no);
    } else {
        db::exec(db_, QStringLiteral("DELETE FROM store_bill WHERE ") + kind_->identity().where(), kind_->identity().key(no));
        db::exec(db_, QStringLiteral("DELETE FROM store_bill_list WHERE bill_id = ?"), {no});
        db::exec(db_, QStringLiteral("DELETE FROM owe_money_list WHERE bill_no = ?"), {no});
        db::exec(db_, QStringLiteral("DELETE FROM jpjgb WHERE bill_id = ?"), {no});
    }
    recount(goods);
    t.commit();
    return goods;
}

// A number with no header is only created, and the result is whether this call inserted it. An
// existing header returns false. It must be open, and the take-over check runs for every document
// but for a stock bill only when its room or other room changes, so a taken bill's handler or note
// can still be edited.
bool BillStore::saveWrittenHeader(const BillHeader &h) const
{
    checkHeadTexts(kind_->headerTable, h.handler, h.note);
    checkBillDate(h.date);
    db::Transaction t(db_);
    const auto old = header(h.billNo);
    if (!old) {
        bool inserted = false;
        ensureHeader(h, &inserted);
        t.commit();
        return inserted;
    }
    requireOpen(h.billNo);
    // A taken order stays as it was taken; a taken stored bill keeps its rooms.
    if (!kind_->movesStock() || old->roomId != txt(h.roomId) ||
        (kind_->partnerIsRoom && old->otherRoomId.trimmed() != h.otherRoomId.trimmed()))
        requireNotTakenOver(h.billNo);
    QString sets = QStringLiteral("room_id = ?, provide_id = ?, handle_man = ?, note = ?, user_id = ?, input_date = ?");
    // input_date is bound as dayText(h.date), so only the day is stored.
    QVariantList p{txt(h.roomId), txt(h.partnerId), txt(h.handler), txt(h.note), h.userId, dayText(h.date)};
    if (kind_->head.exchangeState) {
        sets += QStringLiteral(", jzflag = ?");
        p << h.state;
    }
    if (!kind_->movesStock()) {
        // Orders move no stock and carry no change counter.
        db::exec(db_, QStringLiteral("UPDATE buhuo_bill SET %1 WHERE %2").arg(sets, kind_->identity().where()),
                 p + kind_->identity().key(h.billNo));
        t.commit();
        return false;
    }
    // roomout_id is written only for room-partner kinds, after the shared columns and before the
    // key values.
    if (kind_->partnerIsRoom) {
        sets += QStringLiteral(", roomout_id = ?");
        p << h.otherRoomId.trimmed();
    }
    // A bill that changes its room, date or exchange state moves its goods.
    db::RowStamp unread;
    // The last argument asks changeHeader to move the goods only when the room, the date or, for
    // exchange kinds, the state changed.
    changeHeader(db_, kind_->headerTable, kind_->lineTable, kind_->identity(), h.billNo, sets, p, &unread,
                        old->roomId != txt(h.roomId) || old->date != h.date
                            || (kind_->head.exchangeState && old->state != h.state));
    t.commit();
    return false;
}

// Always writes the same six columns including jzflag, and always asks changeHeader to move the
// goods. There is no take-over check here, only stored and open.
void BillStore::saveState(const BillHeader &h) const
{
    db::Transaction t(db_);
    if (!stored(h.billNo))
        throw notStoredRefusal();
    requireOpen(h.billNo);
    db::RowStamp unread;
    changeHeader(db_, kind_->headerTable, kind_->lineTable, kind_->identity(), h.billNo,
                        QStringLiteral("room_id = ?, provide_id = ?, handle_man = ?, jzflag = ?, note = ?, "
                                       "input_date = ?"),
                        {txt(h.roomId), txt(h.partnerId), txt(h.handler), h.state, txt(h.note), dayText(h.date)},
                        &unread, true);
    t.commit();
}

// Bills of a room-partner kind whose two rooms exist: number|other room-own room/date.
QStringList BillStore::roomPartnerList() const
{
    QStringList items;
    db::Result r = db::exec(db_,
                            QStringLiteral("SELECT h.bill_id, c.room_name, b.room_name, h.input_date FROM store_bill h "
                                           "JOIN storeroom b ON b.room_id = h.room_id JOIN storeroom c ON c.room_id = "
                                           "h.roomout_id WHERE h.flag = ? AND h.kclx = ? ORDER BY h.id"),
                            {kind_->flag, kind_->kclx});
    while (r.next())
        items << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString() + QLatin1Char('-') +
                     r.value(2).toString() + QLatin1Char('/') + r.value(3).toString();
    return items;
}

// zhaiyao, handler and note are each trimmed before their lengths are checked against
// headerTable's columns.
void checkHeadTexts(const QString &headerTable, const QString &handler, const QString &note, const QString &zhaiyao)
{
    schema::checkTextLengths(headerTable, {{QStringLiteral("zhaiyao"), QStringLiteral("摘要"), zhaiyao.trimmed()},
                                           {QStringLiteral("handle_man"), QStringLiteral("经手人"), handler.trimmed()},
                                           {QStringLiteral("note"), QStringLiteral("备注"), note.trimmed()}});
}

// A null or invalid date passes; only a valid date whose year is outside kFirstBillYear to
// kLastBillYear is refused, pointing at DateTimePicker_billdate.
void checkBillDate(const QDate &date)
{
    if (date.isValid() && (date.year() < kFirstBillYear || date.year() > kLastBillYear))
        throw db::Refusal(kInfo, QString::fromUtf8(kBillDateRange), QStringLiteral("DateTimePicker_billdate"));
}

db::Refusal duplicateNumberRefusal() { return db::Refusal(kInfo, kDuplicateNumber); }

// True when a header of this identity holds the number and false when none does. A header of
// another kind throws the duplicate-number refusal instead of returning.
bool headerOfIdentity(const QSqlDatabase &db, const QString &headerTable, const BillIdentity &id,
                      const QString &billNo)
{
    const Outcome s = billState(db, headerTable, id, billNo);
    if (s == Outcome::OtherKind)
        throw duplicateNumberRefusal();
    return s != Outcome::NoBill;
}

// A unique-key error means another workstation inserted the same number after the caller's check;
// it gets the same refusal as a number found taken. Any other error is rethrown unchanged.
void insertNewHeader(const QSqlDatabase &db, const QString &headerTable, const BillHeader &h)
{
    const HeaderRow row = HeaderRow::of(headerTable, h);
    try {
        db::exec(db, row.insertSql(), row.values);
    } catch (const db::Error &e) {
        // A number that another workstation took in the meantime.
        if (e.kind() == db::ErrorKind::Unique)
            throw duplicateNumberRefusal();
        throw;
    }
}

// jzbfje gets paid and wjzbfje the outstanding amount. jzflag is "0" only while outstanding() is
// above zero: 60 writes "0", and 0 or -5 writes "1", so an overpaid bill counts as settled. With
// an auditor, the auditor's id and name are added, and sh_date is set to the server's own time by
// the engine's dialect.
void writeSettlement(const QSqlDatabase &db, const BillIdentity &id, const QString &billNo, const BillMoney &m,
                     const Auditor *audit)
{
    const db::Decimal open = m.outstanding();
    QString sets = QStringLiteral("total_money = ?, jzbfje = ?, wjzbfje = ?, jzflag = ?");
    QVariantList values{m.total.toVariant(), m.paid.toVariant(), open.toVariant(),
                        open > db::Decimal() ? QStringLiteral("0") : QStringLiteral("1")};
    if (audit) {
        sets += QStringLiteral(", sh_czybh = ?, sh_czymc = ?, sh_date = %1").arg(db::dialect::serverNow(db::engineOf(db)));
        values << audit->userId.trimmed() << audit->userName.trimmed();
    }
    db::exec(db, QStringLiteral("UPDATE store_bill SET %1 WHERE %2").arg(sets, id.where()), values + id.key(billNo));
}

// Both sums are read fresh from the database, the lines always from store_bill_list, so the
// written settlement matches what is stored at this point in the transaction.
void updateSettlement(const QSqlDatabase &db, const BillIdentity &id, const QString &billNo)
{
    const QString no = billNo.trimmed();
    BillMoney m;
    m.paid = db::Decimal::fromVariant(
        db::scalar(db, QStringLiteral("SELECT SUM(givepart_money) FROM owe_money_list WHERE bill_no = ?"), {no}));
    m.total = db::Decimal::fromVariant(
        db::scalar(db, QStringLiteral("SELECT SUM(fact_money) FROM store_bill_list WHERE bill_id = ?"), {no}));
    writeSettlement(db, id, no, m);
}

namespace {

// Unlike txt, an empty text becomes a NULL of string type, and the text is not trimmed.
QVariant orNull(const QString &s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }

} // namespace

// Updates the line of (billNo, l.materialId) and inserts it only when no row matched, so a goods
// keeps a single line. The keys are bound as given, without trimming. Neither totals nor stock are
// touched, so the caller updates money and recounts.
void writeLine(const QSqlDatabase &db, const QString &lineTable, const QString &billNo, const BillLine &l)
{
    const db::Decimal money = l.money();
    const QVariantList values{orNull(l.qj),   orNull(l.zj),   l.amount.toVariant(), l.unitPrice.toVariant(),
                              orNull(l.unit), orNull(l.note), money.toVariant(),    money.toVariant()};
    const QVariantList key{billNo, l.materialId};
    const int n = db::exec(db,
                           QStringLiteral("UPDATE %1 SET qj = ?, zj = ?, amount = ?, unit_price = ?, unit = ?, note = ?, "
                                          "fact_money = ?, total_money = ? WHERE bill_id = ? AND material_id = ?")
                               .arg(lineTable),
                           values + key)
                      .numRowsAffected();
    if (n > 0)
        return;
    db::exec(db,
             QStringLiteral("INSERT INTO %1 (qj, zj, amount, unit_price, unit, note, fact_money, total_money, bill_id, "
                            "material_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                 .arg(lineTable),
             values + key);
}

// Deletes each line whose goods is not in keep, matched exactly with no trimming, and returns the
// dropped goods so the caller can recount them.
QStringList dropOtherLines(const QSqlDatabase &db, const QString &lineTable, const QString &billNo,
                           const QStringList &keep)
{
    QStringList dropped;
    for (const QString &g : lineGoods(db, lineTable, billNo))
        if (!keep.contains(g)) {
            db::exec(db, QStringLiteral("DELETE FROM %1 WHERE bill_id = ? AND material_id = ?").arg(lineTable),
                     {billNo, g});
            dropped << g;
        }
    return dropped;
}

} // namespace bills
