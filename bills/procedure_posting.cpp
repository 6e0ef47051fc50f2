#include "bills/bill_date.h"
#include "bills/bill_store.h"
#include "bills/bill_writes.h"
#include "bills/line_refusals.h"
#include "database/procedures/goods_locks.h"
#include "database/procedures/stock_ledger.h"
#include "platform/db/engine_amounts.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/ui/ui.h"

// The half of the bill store for the kinds that post through their line procedure: a line posted or reversed by the
// procedure, the bill deleted line by line, the header saved and audited under its stamp.
namespace bills {

namespace {

// Refuses (db::Refusal) a change changeOpenBill did not make: no bill (noBill), an audited one (audited), or a bill of
// another kind under the number.
void refuseUnchanged(Outcome now, const QString &billNo, const QString &noBill, const QString &audited)
{
    const QString info = ui::kInfo;
    switch (now) {
    case Outcome::NoBill:
        throw db::Refusal(info, noBill);
    case Outcome::Audited:
        throw db::Refusal(info, audited);
    case Outcome::OtherKind:
        throw db::Refusal(info, otherKindText(billNo));
    case Outcome::Done:
        return;
    }
}

void callProcedure(const QSqlDatabase &db, const BillKind &kind, const BillHeader &h, const BillLine &l,
                   LineAction action, const ExtraParams &extra)
{
    // The call is built from the procedure's declaration; a value it does not declare is not passed.
    db::ProcCall call = db::ProcCall::of(kind.entry.procedure);
    auto set = [&](const QString &name, const QVariant &value) {
        if (call.params().indexOf(name) >= 0)
            call.set(name, value);
    };
    set(QStringLiteral("@bill_id"), h.billNo.trimmed());
    set(QStringLiteral("@kfbm"), h.roomId.trimmed());
    set(QStringLiteral("@dwbh"), h.partnerId.trimmed());
    set(QStringLiteral("@jsr"), h.handler.trimmed());
    set(QStringLiteral("@user_id"), h.userId.trimmed());
    set(QStringLiteral("@note"), h.note.trimmed());
    set(QStringLiteral("@zhaiyao"), h.zhaiyao.trimmed());
    set(QStringLiteral("@input_date"), h.dateText());
    set(QStringLiteral("@ycl"), l.materialId.trimmed());
    set(QStringLiteral("@shuliang"), l.amount.toString());
    set(QStringLiteral("@jj"), l.unitPrice.toString());
    set(QStringLiteral("@unit"), l.unit.trimmed());
    set(QStringLiteral("@pcbh"), l.pcbh.trimmed());
    set(QStringLiteral("@cbhsfs"), l.cbhsfs.trimmed());
    set(QStringLiteral("@flag1"), action == LineAction::Reverse ? QStringLiteral("1") : QStringLiteral("0"));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        call.set(it.key(), it.value());
    call.run(db);
}

} // namespace

void BillStore::callLine(const BillHeader &head, const BillLine &line, LineAction action, const ExtraParams &extra,
                         bool storedBill) const
try {
    const BillKind &kind = *kind_;
    checkHeadTexts(kind.headerTable, head.handler, head.note, head.zhaiyao);
    checkBillDate(head.date);
    const bool posting = action != LineAction::Reverse;
    BillLine posted = line;
    const auto checks = [&] {
        // The bill is locked before it is read, as the procedure locks it: another workstation's deletion, audit or
        // line of the bill is waited for and read, and none comes between this read and the call.
        const Outcome before = lockBillState(db_, kind.headerTable, kind.identity(), head.billNo);
        if (before == Outcome::OtherKind)
            throw db::Refusal(ui::kInfo, otherKindText(head.billNo));
        if (storedBill && posting && before == Outcome::NoBill)
            throw db::Refusal(ui::kInfo, deletedBillLineText(head.billNo));
        // A line of a bill deleted meanwhile has nothing left to reverse.
        if (action == LineAction::Reverse && before == Outcome::NoBill)
            throw db::Refusal(ui::kInfo, kind.entry.msgDeleteMissing);
        // The procedure replaces the goods' line with what it is given: the quantity stored now, under the lock, is
        // added, so two workstations adding to one line both count.
        bool addedTo = false;
        if (action == LineAction::AddToLine && before != Outcome::NoBill) {
            const db::Decimal held = db::exactSum(
                db_, QStringLiteral("SELECT amount FROM %1 WHERE bill_id = ? AND material_id = ?").arg(kind.lineTable),
                {head.billNo.trimmed(), line.materialId.trimmed()});
            addedTo = !held.isZero();
            posted.amount += held;
        }
        // What the procedure refuses in its own words (an audited bill, a quantity not above 0, a negative price)
        // is left to it.
        if (posting && before != Outcome::Audited && posted.amount > db::Decimal() && posted.unitPrice >= db::Decimal())
            requirePostedFiguresInRange(head, posted, extra, before != Outcome::NoBill, addedTo);
        // A reversed line leaves the bill's total, and what is outstanding of it, without its money: the line of its
        // batch where one is named, else every line of the goods.
        if (action == LineAction::Reverse && before == Outcome::Done && kind.head.money != MoneyBox::None) {
            const BillMoney held = money(head.billNo);
            const auto removed = goodsOnBill(db_, kind.lineTable, head.billNo, line.materialId,
                                             line.pcbh.trimmed().isEmpty() ? std::nullopt
                                                                           : std::optional<QString>(line.pcbh));
            requireSettlementKept(db_, BillMoney{held.total - removed.second, held.paid}, QString());
        }
    };
    const auto call = [&] { callProcedure(db_, kind, head, posted, action, extra); };
    if (posting && kind.entry.employeeHandler) {
        db::Write(db_).run([&] {
            checks();
            call();
            adoptHandler(head.billNo, head.handler);
        });
        return;
    }
    // Only the commit follows the call: it may send its last writes, and its refusals, with the COMMIT.
    db::Write(db_).run(checks, call);
}
catch (const db::Error &e) {
    // The procedure's refusals in the window's words: its stock and audit messages where the kind has them.
    refuseLine(e, kind_->entry.msgStockShort,
               action != LineAction::Reverse ? auditedChangeText() : kind_->entry.msgDeleteAudited);
    throw;
}

void BillStore::requirePostedFiguresInRange(const BillHeader &head, const BillLine &posted, const ExtraParams &extra,
                                            bool stored, bool addedTo) const
{
    const BillKind &kind = *kind_;
    const QString goods = posted.materialId.trimmed();
    // The goods' figures are read without its lock, so the lock is held no longer than the procedure holds it and
    // tills selling one goods do not queue behind this check. A line of another workstation that lands between the
    // read and the procedure and takes a figure to the edge of the range is still refused by the server, with nothing
    // written; SQLite's write lock holds already.
    ledger::StockLedger goodsLock(db_);
    goodsLock.readGoods(goods);
    // The procedure replaces the goods' lines on the bill with the one posted: every line of the goods, or the line
    // of its batch where the batch is chosen. A stored bill keeps its room, day and receiving room; a new one takes
    // the receiving room the call names.
    const auto h = stored ? header(head.billNo) : std::nullopt;
    const QString receiving = h ? h->otherRoomId : extra.value(QStringLiteral("@roomout_id"), head.otherRoomId).toString();
    const auto [replacedQty, replacedMoney] =
        h ? goodsOnBill(db_, kind.lineTable, head.billNo, goods,
                        kind.entry.batch == BatchRule::Chosen ? std::optional<QString>(posted.pcbh) : std::nullopt)
          : std::pair<db::Decimal, db::Decimal>();
    const auto money = db::Decimal::lineMoney(posted.amount, posted.unitPrice);
    if (!money)
        throw db::Refusal(ui::kInfo, db::Decimal::lineMoneyText(posted.amount.toString(), posted.unitPrice.toString()),
                          QStringLiteral("Edit_cl_amount"));
    // The line as the procedure stores it: a goods entered again holds its quantity with what the bill had of it.
    const QString stated = addedTo ? QStringLiteral("本条明细加上已有数量后的") : QStringLiteral("本条明细的");
    requireKept(db_, stated + QStringLiteral("数量"), posted.amount, QStringLiteral("Edit_cl_amount"));
    requireKept(db_, stated + QStringLiteral("总金额"), *money, QStringLiteral("Edit_cl_amount"));
    const BillMoney held = h ? this->money(head.billNo) : BillMoney();
    requireFiguresInRange(db_, kind,
                          {goods, h ? h->roomId : head.roomId.trimmed(), receiving.trimmed(), h ? h->date : head.date,
                           held.total, held.paid, posted.amount - replacedQty, *money - replacedMoney,
                           goodsLock.curryear()});
}

void BillStore::deleteBill(const BillHeader &head, const ExtraParams &extra) const
{
    const BillKind &kind = *kind_;
    if (kind.posting != Posting::LineProcedure) {
        deleteWrittenBill(head.billNo);
        return;
    }
    const QString b = head.billNo.trimmed();
    db::Write(db_).run([&] {
        // The header is claimed first: a bill another workstation saved since is left whole.
        db::RowStamp read = head.stamp;
        refuseUnchanged(changeOpenBill(db_, kind.headerTable, kind.lineTable, kind.identity(), b, QString(), {}, &read,
                                       false),
                        b, kind.entry.msgDeleteMissing, kind.entry.msgDeleteAudited);
        // The lines are read once, then reversed one by one: the procedure undoes each one's stock movement. Their
        // goods are locked first, all of them in the one order (goods_locks.h), not in the order of the lines.
        QList<std::pair<BillLine, ExtraParams>> rows;
        QStringList goods;
        {
            QSqlQuery q = db::exec(db_,
                                   QStringLiteral("SELECT a.material_id, %1 FROM %2 a WHERE a.bill_id = ? ORDER BY a.id")
                                       .arg(kind.entry.lineColumns, kind.lineTable),
                                   {b});
            while (q.next()) {
                const QSqlRecord r = q.record();
                ExtraParams fromRow = extra;
                for (const auto &[param, column] : kind.entry.reverseColumns)
                    fromRow.insert(param, db::fmtNum(r.value(column)));
                rows.append({lineOfRow(r), fromRow});
                goods << rows.last().first.materialId;
            }
        }
        ledger::lockGoodsInOrder(db_, goods);
        for (const auto &[l, params] : rows)
            callProcedure(db_, kind, head, l, LineAction::Reverse, params);
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(kind.headerTable, kind.identity().where()),
                 kind.identity().key(b));
        for (const QString &table : {kind.lineTable, kind.summaryTable})
            if (!table.isEmpty())
                db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ?").arg(table), {b});
    });
}

void BillStore::saveHeader(BillHeader &head, bool storedBill) const
{
    const BillKind &kind = *kind_;
    if (kind.posting != Posting::LineProcedure) {
        saveWrittenHeader(head, storedBill);
        return;
    }
    checkHeadTexts(kind.headerTable, QString(), head.note, head.zhaiyao);
    if (kind.entry.saveDate)
        checkBillDate(head.date);
    db::RowStamp stamp = head.stamp;
    db::Write(db_).run([&] {
        QString sets = QStringLiteral("zhaiyao = ?, note = ?");
        QVariantList values{head.zhaiyao.trimmed(), head.note.trimmed()};
        bool moved = false;
        if (kind.entry.saveDate) {
            const QString date = head.dateText();
            const QVariant before = db::scalar(
                db_, QStringLiteral("SELECT input_date FROM %1 WHERE %2").arg(kind.headerTable, kind.identity().where()),
                kind.identity().key(head.billNo));
            moved = before.toString() != date;
            sets += QStringLiteral(", input_date = ?");
            values << date;
        }
        // The ledger rows of the bill's lines carry its date into the year columns (brought forward, sold this
        // year …): a bill moved to another date has every goods of its lines recounted in the same transaction.
        // Without a header, a bill on show was deleted meanwhile; any other number has no line posted yet.
        refuseUnchanged(changeOpenBill(db_, kind.headerTable, kind.lineTable, kind.identity(), head.billNo, sets,
                                       values, &stamp, moved),
                        head.billNo,
                        storedBill ? deletedBillSaveText(head.billNo)
                                   : QStringLiteral("单据还没有明细,没有保存任何内容！"),
                        auditedChangeText());
        adoptHandler(head.billNo, head.handler);
    });
    head.stamp = stamp;
}

void BillStore::audit(BillHeader &head, const QString &userId, const QString &userName, bool storedBill) const
{
    const BillKind &kind = *kind_;
    db::RowStamp stamp = head.stamp;
    db::Write(db_).run([&] {
        refuseUnchanged(changeOpenBill(db_, kind.headerTable, kind.lineTable, kind.identity(), head.billNo,
                                       QStringLiteral("sh_czybh = ?, sh_czymc = ?, sh_date = %1")
                                           .arg(db::dialect::serverNow(db::engineOf(db_))),
                                       {userId.trimmed(), userName.trimmed()}, &stamp, false),
                        head.billNo,
                        storedBill ? deletedBillAuditText(head.billNo)
                                   : QStringLiteral("单据还没有明细,没有审核任何内容！"),
                        auditedChangeText());
        adoptHandler(head.billNo, head.handler);
    });
    head.stamp = stamp;
}

void BillStore::adoptHandler(const QString &billNo, const QString &handler) const
{
    if (!kind_->entry.employeeHandler || handler.trimmed().isEmpty() || handlerListed(billNo))
        return;
    db::exec(db_,
             QStringLiteral("UPDATE %1 SET handle_man = ? WHERE %2 AND EXISTS (SELECT 1 FROM gz_zgjbxxb WHERE zgh = ?)")
                 .arg(kind_->headerTable, kind_->identity().where()),
             QVariantList{handler.trimmed()} + kind_->identity().key(billNo) + QVariantList{handler.trimmed()});
}

} // namespace bills
