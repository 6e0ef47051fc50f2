#include "bills/bill_date.h"
#include "bills/bill_store.h"
#include "bills/bill_writes.h"
#include "bills/lookup_store.h"
#include "bills/take_over.h"
#include "database/records/header_row.h"
#include "database/procedures/goods_locks.h"
#include "database/procedures/stock_ledger.h"
#include "database/schema/schema.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/ui/money.h"
#include "platform/ui/ui.h"

// The half of the bill store for the kinds whose lines are written by SQL and whose goods are then recounted (or,
// for orders and requests, whose lines are only written): the header, the lines, the totals and the settlement
// columns change in one transaction with the recount; and the take-over of a replenishment document.
namespace bills {

using ui::kInfo;

namespace {

// A trimmed text, bound as an empty text (never NULL) when it is empty.
QString txt(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QString(QLatin1String("")) : t;
}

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

// The line's own checks, whoever built it: a quantity above 0, a price not below 0, and money within the range of a
// number (refused in the words every window refuses it with before posting).
void checkLine(const BillKind &k, const BillLine &l)
{
    if (l.amount <= db::Decimal())
        throw amountRefusal(k);
    if (l.unitPrice < db::Decimal())
        throw priceRefusal(k);
    if (!db::Decimal::lineMoney(l.amount, l.unitPrice))
        throw db::Refusal(kInfo, db::Decimal::lineMoneyText(l.amount.toString(), l.unitPrice.toString()),
                          QStringLiteral("Edit_cl_amount"));
}

// The cost a stored line carries (cb_price, cb_money; NULL until its goods are recounted), by goods and batch (one
// line each).
struct LineCost {
    QString goods, batch;
    QVariant price, money;
};

QList<LineCost> lineCosts(const QSqlDatabase &db, const QString &billNo)
{
    QList<LineCost> out;
    db::Result r = db::exec(db,
                            QStringLiteral("SELECT material_id, pcbh, cb_price, cb_money FROM store_bill_list WHERE "
                                           "bill_id = ? AND cb_money IS NOT NULL"),
                            {billNo});
    while (r.next())
        out << LineCost{r.value(0).toString(), r.value(1).toString(), r.value(2), r.value(3)};
    return out;
}

// The lines of billNo that replace lines of the same goods and batch take their costs. The recount leaves the ledger
// rows of a line that moves as it moved before as they are and writes no cost onto the line: a copied line would keep
// none. A line that moves otherwise is given its cost by the recount.
void keepLineCosts(const QSqlDatabase &db, const QString &billNo, const QList<LineCost> &costs)
{
    for (const LineCost &c : costs)
        db::exec(db,
                 QStringLiteral("UPDATE store_bill_list SET cb_price = ?, cb_money = ? WHERE bill_id = ? AND "
                                "material_id = ? AND pcbh = ?"),
                 {db::Decimal::fromVariant(c.price).toVariant(), db::Decimal::fromVariant(c.money).toVariant(), billNo,
                  c.goods, c.batch});
}

// Whether a new header of the kind keeps the bill it names as its source (roomout_bill_id): a stored bill of the
// room-partner kinds, whose source a taking kind takes over.
bool namesSource(const BillKind &k) { return k.partnerIsRoom && k.movesStock(); }

// Whether a stored bill of the kind takes the number its window's 出库单号 names: a kind that takes stored bills over
// and shows the box.
bool takesNamedSource(const BillKind &k)
{
    return namesSource(k) && k.store.sourceBillBox && !takingsOf(k.flag, k.kclx).isEmpty();
}

} // namespace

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

void BillStore::requireNotTakenOver(const QString &billNo, bool deleting) const
{
    if (!kind_->movesStock()) {
        requireDocumentNotTaken(db_, billNo, deleting);
        return;
    }
    if (const QString by = takenOverBy(db_, billNo); !by.isEmpty())
        throw db::Refusal(kInfo, takenOverText(billNo, by));
}

void BillStore::requireOpen(const QString &billNo) const
{
    if (state(billNo) == Outcome::Audited)
        throw db::Refusal(kInfo, auditedChangeText());
}

void BillStore::lockBill(const QString &billNo) const
{
    if (db::engineOf(db_) == db::Engine::PostgreSQL)
        db::exec(db_, QStringLiteral("SELECT 1 FROM %1 WHERE bill_id = ? FOR UPDATE").arg(kind_->headerTable),
                 {billNo.trimmed()});
}

namespace {
// Claims the source `h` names for its bill, as a bill of `kind` between the rooms of `rooms`.
QString claimSourceOf(const QSqlDatabase &db, const BillKind &kind, const BillHeader &h, const BillHeader &rooms)
{
    BillHeader named;
    named.billNo = h.billNo;
    named.flag = kind.flag;
    named.kclx = kind.kclx;
    named.sourceBill = h.sourceBill;
    named.roomId = rooms.roomId;
    named.otherRoomId = rooms.otherRoomId;
    return claimNamedSource(db, named);
}
} // namespace

QString BillStore::claimNewBillSource(const BillHeader &h) const
{
    if (!namesSource(*kind_) || billState(db_, kind_->headerTable, kind_->identity(), h.billNo) != Outcome::NoBill)
        return QString();
    return claimSourceOf(db_, *kind_, h, h);
}

QString BillStore::claimHeldSource(const BillHeader &h, const BillHeader &rooms, bool lines) const
{
    if (!takesNamedSource(*kind_) || h.sourceBill.trimmed().isEmpty())
        return QString();
    const auto held = header(h.billNo);
    if (!held || !held->sourceBill.trimmed().isEmpty())
        return QString();
    if (!lines && lineGoods(h.billNo).isEmpty())
        return QString();
    return claimSourceOf(db_, *kind_, h, rooms);
}

bool BillStore::keepHeldSource(const BillHeader &h, const BillHeader &held, const QString &claimed) const
{
    if (!takesNamedSource(*kind_))
        return false;
    const QString holds = held.sourceBill.trimmed(), box = h.sourceBill.trimmed();
    if (box == holds)
        return false;
    if (!holds.isEmpty())
        throw db::Refusal(kInfo, sourceChangeText(h.billNo, holds), QStringLiteral("Edit_ck_billno"));
    // Claimed before the bill was locked, from the header as it stood then: a header that holds no source has none
    // written into it but by a write of its own, which the lock now waits for.
    if (claimed.isEmpty())
        return false;
    db::exec(db_,
             QStringLiteral("UPDATE store_bill SET roomout_bill_id = ?, taken_bill_id = ? WHERE %1")
                 .arg(kind_->identity().where()),
             QVariantList{box, claimed} + kind_->identity().key(h.billNo));
    return true;
}

void BillStore::ensureHeader(const BillHeader &h, bool *inserted, const QString &claimedSource) const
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
    if (namesSource(*kind_)) {
        row.otherRoomId = h.otherRoomId;
        row.sourceBill = h.sourceBill;
        row.takenBill = claimedSource;
    }
    // A written kind keeps the day of its bill, as its header save does.
    row.date = h.date;
    insertNewHeader(db_, kind_->headerTable, row);
    *inserted = true;
}

void BillStore::updateMoney(const QString &billNo) const
{
    if (kind_->movesStock())
        requireNamedSourceCovers(db_, billNo);
    if (kind_->head.money == MoneyBox::None)
        return;
    if (kind_->head.money == MoneyBox::Settlement) {
        updateSettlement(db_, kind_->identity(), billNo);
        return;
    }
    const db::Decimal total = money(billNo).total;
    requireKept(db_, QStringLiteral("保存后本单总金额"), total, QString());
    db::exec(db_, QStringLiteral("UPDATE store_bill SET total_money = ? WHERE ") + kind_->identity().where(),
             QVariantList{total.toVariant()} + kind_->identity().key(billNo));
}

// The bill stores' one recount: every room of each goods follows its stored lines, so a room a bill left gives its
// stock back as the room it moved to takes it.
void BillStore::recount(const QStringList &goods) const
{
    if (kind_->movesStock())
        recountGoods(db_, goods);
}

bool BillStore::addLine(const BillHeader &h, const BillLine &l, const ExtraParams &extra, bool storedBill) const
{
    if (kind_->posting == Posting::LineProcedure) {
        callLine(h, l, LineAction::Post, extra, storedBill);
        return false;
    }
    checkHeadTexts(kind_->headerTable, h.handler, h.note);
    schema::checkTextLengths(kind_->lineTable, {{QStringLiteral("note"), QStringLiteral("备注"), txt(l.note)}});
    checkLine(*kind_, l);
    const QString goods = l.materialId.trimmed();
    bool inserted = false;
    db::Write(db_).run([&] {
        // A new bill claims the source it names before anything else is locked, as a take-over claims its source
        // before it writes its bill and locks its goods: two workstations taking one source meet on the source alone,
        // and the second, refused once the first commits, holds nothing the first waits for.
        // A stored bill whose 出库单号 names a number it does not hold yet claims it with its line, in the rooms it
        // keeps.
        const QString claimed = claimNewBillSource(h);
        const auto stored = claimed.isEmpty() ? header(h.billNo) : std::nullopt;
        const QString held = stored ? claimHeldSource(h, *stored, true) : QString();
        // The bill and then the goods are locked, as the line procedures lock them, before they are checked: an
        // audit or a line of another workstation is waited for and read, never decided on as it stood before.
        lockBill(h.billNo);
        const auto before = header(h.billNo);
        if (!before && storedBill)
            throw db::Refusal(kInfo, deletedBillLineText(h.billNo));
        // A bill that takes its source now moves the lines it holds already at the source's cost.
        QStringList moved{goods};
        if (before) {
            requireOpen(h.billNo);
            requireNotTakenOver(h.billNo);
            if (keepHeldSource(h, *before, held))
                moved += lineGoods(h.billNo);
        }
        // Every goods the line moves (with those of a source taken now) is locked at once, in the one order.
        ledger::StockLedger goodsLock(db_);
        if (kind_->movesStock()) {
            ledger::lockGoodsInOrder(db_, moved);
            goodsLock.lockGoods(goods);
        }
        // A stored bill keeps its room: the stock is checked there.
        const QString room = before ? before->roomId : h.roomId.trimmed();
        const QString roomName = before ? before->roomName : h.roomName;
        if (kind_->stockCheck) {
            const db::Decimal stock = bills::roomStock(db_, room, goods);
            if (l.amount > stock)
                throw Shortage(roomName, stock);
        }
        const BillMoney was = before ? money(h.billNo) : BillMoney();
        requireFiguresInRange(db_, *kind_,
                              {goods, room, before ? before->otherRoomId : h.otherRoomId, before ? before->date : h.date,
                               was.total, was.paid, l.amount, l.money(),
                               kind_->movesStock() ? goodsLock.curryear() : QString()});
        ensureHeader(h, &inserted, claimed);
        if (!inserted && isBatch(h.billNo))
            throw batchLineRefusal();
        if (db::scalar(db_,
                       QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = ? AND material_id = ?").arg(kind_->lineTable),
                       {h.billNo.trimmed(), goods})
                .toInt()
            > 0)
            throw goodsOnBillRefusal();
        const db::Decimal money = l.money();
        db::exec(db_,
                 QStringLiteral("INSERT INTO %1 (bill_id, material_id, amount, unit_price, unit, note, fact_money, "
                                "total_money) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                     .arg(kind_->lineTable),
                 {h.billNo.trimmed(), goods, l.amount.toVariant(), l.unitPrice.toVariant(), txt(l.unit), txt(l.note),
                  money.toVariant(), money.toVariant()});
        updateMoney(h.billNo);
        recount(moved);
    });
    return inserted;
}

void BillStore::deleteLine(const BillHeader &head, const BillLine &line, const ExtraParams &extra) const
{
    if (kind_->posting == Posting::LineProcedure) {
        callLine(head, line, LineAction::Reverse, extra);
        return;
    }
    const QString &billNo = head.billNo;
    const QString materialId = line.materialId.trimmed();
    db::Write(db_).run([&] {
        // The bill is locked before it is checked: an audit of another workstation is waited for and read.
        lockBill(billNo);
        if (isBatch(billNo))
            throw batchLineDeleteRefusal();
        if (!stored(billNo))
            throw notStoredRefusal();
        requireOpen(billNo);
        requireNotTakenOver(billNo);
        const int n =
            db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ? AND material_id = ?").arg(kind_->lineTable),
                     {billNo.trimmed(), materialId})
                .numRowsAffected();
        if (n == 0)
            return;
        updateMoney(billNo);
        recount({materialId});
    });
}

bool BillStore::setLine(const BillHeader &h, const BillLine &l) const
{
    const QString goods = l.materialId.trimmed();
    // The bill and then the goods are locked before the figures the line moves are read: the line replaces the
    // goods' line of a stored bill, which keeps its room and day.
    lockBill(h.billNo);
    const auto before = header(h.billNo);
    ledger::StockLedger goodsLock(db_);
    if (kind_->movesStock())
        goodsLock.lockGoods(goods);
    const auto [replacedQty, replacedMoney] =
        before ? goodsOnBill(db_, kind_->lineTable, h.billNo, goods) : std::pair<db::Decimal, db::Decimal>();
    const BillMoney was = before ? money(h.billNo) : BillMoney();
    requireFiguresInRange(db_, *kind_,
                          {goods, before ? before->roomId : h.roomId.trimmed(), before ? before->otherRoomId : h.otherRoomId,
                           before ? before->date : h.date, was.total, was.paid,
                           l.amount - replacedQty, l.money() - replacedMoney,
                           kind_->movesStock() ? goodsLock.curryear() : QString()});
    bool inserted = false;
    ensureHeader(h, &inserted);
    writeLine(db_, kind_->lineTable, h.billNo.trimmed(), l);
    updateMoney(h.billNo);
    recount({l.materialId.trimmed()});
    return inserted;
}

QStringList BillStore::deleteWrittenBill(const QString &billNo) const
{
    const QString no = billNo.trimmed();
    QStringList goods;
    db::Write(db_).run([&] {
        lockBill(no);
        if (!stored(no))
            throw notStoredRefusal();
        if (state(no) == Outcome::Audited)
            throw db::Refusal(kInfo, auditedDeleteText());
        requireNotTakenOver(no, true);
        goods = lineGoods(no);
        if (!kind_->movesStock()) {
            deleteDocumentRows(db_, kind_->identity(), no);
        } else {
            db::exec(db_, QStringLiteral("DELETE FROM store_bill WHERE ") + kind_->identity().where(),
                     kind_->identity().key(no));
            db::exec(db_, QStringLiteral("DELETE FROM store_bill_list WHERE bill_id = ?"), {no});
            db::exec(db_, QStringLiteral("DELETE FROM owe_money_list WHERE bill_no = ?"), {no});
            db::exec(db_, QStringLiteral("DELETE FROM jpjgb WHERE bill_id = ?"), {no});
        }
        recount(goods);
    });
    return goods;
}

bool BillStore::saveWrittenHeader(const BillHeader &h, bool storedBill) const
{
    checkHeadTexts(kind_->headerTable, h.handler, h.note);
    checkBillDate(h.date);
    bool inserted = false;
    db::Write(db_).run([&] {
        // A bill with lines whose 出库单号 names a number it does not hold yet claims it, in the rooms it is saved
        // with, before the bill is locked (as a line claims it).
        const QString claimed = claimHeldSource(h, h, false);
        lockBill(h.billNo);
        const auto old = header(h.billNo);
        // A bill on show that another workstation deleted meanwhile is not stored again as a header alone.
        if (!old && storedBill)
            throw db::Refusal(kInfo, deletedBillSaveText(h.billNo));
        if (!old) {
            // A header saved without lines names no source: a receipt takes its source with its first line or its
            // 导入.
            BillHeader fresh = h;
            fresh.sourceBill.clear();
            ensureHeader(fresh, &inserted);
            return;
        }
        requireOpen(h.billNo);
        // A bill keeps the source it holds; one without lines takes the number its box names with its first line.
        const bool takesSource = keepHeldSource(h, *old, claimed);
        // A taken order stays as it was taken; a taken stored bill keeps its rooms, and so does a bill that took one.
        if (!kind_->movesStock() || old->roomId != txt(h.roomId) ||
            (kind_->partnerIsRoom && old->otherRoomId.trimmed() != h.otherRoomId.trimmed())) {
            requireNotTakenOver(h.billNo);
            if (kind_->movesStock())
                requireTakenSourceFits(db_, h);
        }
        QString sets =
            QStringLiteral("room_id = ?, provide_id = ?, handle_man = ?, note = ?, user_id = ?, input_date = ?");
        QVariantList p{txt(h.roomId), txt(h.partnerId), txt(h.handler), txt(h.note), h.userId, dayText(h.date)};
        if (kind_->head.exchangeState) {
            sets += QStringLiteral(", jzflag = ?");
            p << h.state;
        }
        if (!kind_->movesStock()) {
            // Orders move no stock and carry no change counter.
            db::exec(db_, QStringLiteral("UPDATE buhuo_bill SET %1 WHERE %2").arg(sets, kind_->identity().where()),
                     p + kind_->identity().key(h.billNo));
            return;
        }
        if (kind_->partnerIsRoom) {
            sets += QStringLiteral(", roomout_id = ?");
            p << h.otherRoomId.trimmed();
        }
        // A bill that changes its room, date or exchange state moves its goods.
        db::RowStamp unread;
        changeHeader(db_, kind_->headerTable, kind_->lineTable, kind_->identity(), h.billNo, sets, p, &unread,
                     old->roomId != txt(h.roomId) || old->date != h.date
                         || (kind_->head.exchangeState && old->state != h.state) || takesSource);
        // The lines it holds already are what it received of the source it now takes.
        if (takesSource)
            requireNamedSourceCovers(db_, h.billNo);
    });
    return inserted;
}

void BillStore::saveState(const BillHeader &h, bool storedBill) const
{
    db::Write(db_).run([&] {
        lockBill(h.billNo);
        if (!stored(h.billNo)) {
            if (storedBill)
                throw db::Refusal(kInfo, deletedBillSaveText(h.billNo));
            throw notStoredRefusal();
        }
        requireOpen(h.billNo);
        db::RowStamp unread;
        changeHeader(db_, kind_->headerTable, kind_->lineTable, kind_->identity(), h.billNo,
                     QStringLiteral("room_id = ?, provide_id = ?, handle_man = ?, jzflag = ?, note = ?, "
                                    "input_date = ?"),
                     {txt(h.roomId), txt(h.partnerId), txt(h.handler), h.state, txt(h.note), dayText(h.date)}, &unread,
                     true);
    });
}

void BillStore::takeOverDocument(const BillHeader &h, const QString &requestNo, const QString &takenText,
                                 const std::function<void(const QString &, const QString &)> &checkCopy) const
{
    checkHeadTexts(QStringLiteral("store_bill"), h.handler, h.note);
    checkBillDate(h.date);
    const QString req = requestNo.trimmed(), no = h.billNo.trimmed();
    db::Write(db_).run([&] {
        claimSource(db_, TakeOverSource::document(req), no, takenText);
        lockBill(no);
        // Only this kind's open bill of the number is replaced; a number held by another kind is never touched.
        QStringList goods;
        QList<LineCost> replaced;
        if (stored(no)) {
            requireOpen(no);
            requireNotTakenOver(no);
            goods = lineGoods(no);
            replaced = lineCosts(db_, no);
            db::exec(db_, QStringLiteral("DELETE FROM store_bill WHERE %1").arg(kind_->identity().where()),
                     kind_->identity().key(no));
            db::exec(db_, QStringLiteral("DELETE FROM store_bill_list WHERE bill_id = ?"), {no});
            db::exec(db_, QStringLiteral("DELETE FROM jpjgb WHERE bill_id = ?"), {no});
        } else if (numberTaken(no)) {
            throw duplicateNumberRefusal();
        }
        db::Result r = db::exec(db_,
                                QStringLiteral("SELECT room_id, roomout_id, provide_id, handle_man, note, "
                                               "roomout_bill_id FROM buhuo_bill WHERE bill_id = ?"),
                                {req});
        r.next();
        BillHeader row;
        row.billNo = no;
        row.flag = kind_->flag;
        row.kclx = kind_->kclx;
        row.roomId = r.value(0).toString().trimmed();
        row.otherRoomId = r.value(1).toString().trimmed();
        if (row.roomId.isEmpty())
            throw db::Refusal(QString(), QStringLiteral("原始定单没有库房编号,导入失败!"));
        // A room-partner kind names the other room as its partner too.
        row.partnerId = kind_->partnerIsRoom ? row.otherRoomId : r.value(2).toString().trimmed();
        row.handler = r.value(3).toString();
        row.note = r.value(4).toString();
        row.sourceBill = r.value(5).toString();
        row.importBill = req;
        row.userId = h.userId;
        row.date = h.date;
        insertNewHeader(db_, QStringLiteral("store_bill"), row);
        // The copy's total and the figures of the goods it moves stay within the range of a number.
        QList<GoodsMove> moves;
        db::Result copied = db::exec(
            db_, QStringLiteral("SELECT material_id, amount, fact_money FROM buhuo_bill_list WHERE bill_id = ? ORDER BY id"),
            {req});
        while (copied.next())
            moves.append({copied.value(0).toString(), db::Decimal::fromVariant(copied.value(1)),
                          db::Decimal::fromVariant(copied.value(2))});
        requireBillLinesInRange(db_, kind_->identity(), row, moves);
        db::exec(db_,
                 QStringLiteral("INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, discount, "
                                "total_money, fact_money, note, qj, zj) SELECT ?, material_id, amount, unit_price, "
                                "unit, discount, total_money, fact_money, note, qj, zj FROM buhuo_bill_list WHERE "
                                "bill_id = ? ORDER BY id"),
                 {no, req});
        // Only goods of the catalogue are stored.
        db::Result bad = db::exec(db_,
                                  QStringLiteral("SELECT l.material_id FROM store_bill_list l LEFT JOIN material_list m "
                                                 "ON m.material_id = l.material_id WHERE l.bill_id = ? AND "
                                                 "m.material_id IS NULL ORDER BY l.id"),
                                  {no});
        if (bad.next())
            throw db::Refusal(QString(), QStringLiteral("产品编号") + bad.value(0).toString()
                                             + QStringLiteral("不存在,导入失败!"));
        if (checkCopy) {
            const QString name = LookupStore(db_).roomName(row.roomId);
            checkCopy(row.roomId, name.isEmpty() ? row.roomId : name);
        }
        updateSettlement(db_, kind_->identity(), no);
        keepLineCosts(db_, no, replaced);
        // The replaced bill's goods with the new lines' (the recount takes each goods once).
        recountGoods(db_, goods + bills::lineGoods(db_, QStringLiteral("store_bill_list"), no));
    });
}

} // namespace bills
