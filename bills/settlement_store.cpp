/*
 * Keeps a bill's part payments (owe_money_list rows keyed by bill number) and the settlement
 * figures on its store_bill header in step. Add, change and remove each run in one db::Write. The
 * bill is locked and its identity checked first, then the paid sum the change would leave is
 * checked. The row is written last, and settle sums the stored rows again and writes the figures.
 * The owed amount uses the header's stored total_money when the row exists, else the total the
 * caller passes.
 */
#include "bills/bill_store.h"
#include "bills/bill_writes.h"
#include "platform/db/engine_amounts.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/grid/dataset.h"
#include "platform/ui/ui.h"

// Settlement: part payments against a bill with its settlement columns, and a bill paid in full at the till.
namespace bills {

void SettlementStore::payments(grid::Dataset *into, const QString &billNo) const
{
    // Bill numbers are trimmed before binding here and in every query below, so a padded number
    // from a box matches the stored one.
    into->open(db_,
               QStringLiteral("SELECT id, givepart_money, CASE WHEN djflag = '1' THEN '是' ELSE '否' END AS flag1, "
                              "date1, user_id, note FROM owe_money_list WHERE bill_no = ? ORDER BY id"),
               {billNo.trimmed()});
}

SettlementStore::Payable SettlementStore::payable(const QString &billNo, const QString &lineTable) const
{
    Payable p;
    // The total is the exact sum of the line table's fact_money for the bill; paid is the sum of
    // its stored payments.
    p.total = db::exactSum(db_, QStringLiteral("SELECT fact_money FROM %1 WHERE bill_id = ?").arg(lineTable),
                       {billNo.trimmed()});
    p.paid = paid(billNo);
    return p;
}

void SettlementStore::requireBill(const QString &billNo) const
{
    // Locks the header for the rest of the caller's write before any sum is read; an audited bill
    // still takes payments, since Done and Audited both return.
    switch (lockBillState(db_, QStringLiteral("store_bill"), bill_, billNo)) {
    case Outcome::OtherKind:
        throw db::Refusal(ui::kInfo, otherKindText(billNo));
    case Outcome::NoBill:
        throw db::Refusal(ui::kInfo, deletedBillPaymentText(billNo));
    case Outcome::Done:
    case Outcome::Audited:
        return;
    }
}

db::Decimal SettlementStore::paid(const QString &billNo) const
{
    return db::exactSum(db_, QStringLiteral("SELECT givepart_money FROM owe_money_list WHERE bill_no = ?"),
                    {billNo.trimmed()});
}

db::Decimal SettlementStore::payment(qint64 id, const QString &billNo) const
{
    return db::exactSum(db_, QStringLiteral("SELECT givepart_money FROM owe_money_list WHERE id = ? AND bill_no = ?"),
                    {id, billNo.trimmed()});
}

Settlement SettlementStore::settlement(const QString &billNo, db::Decimal total, std::optional<db::Decimal> paid) const
{
    Settlement s;
    // A given paid (a would-be figure) is used as it is; otherwise the stored payments are summed.
    s.paid = paid ? *paid : this->paid(billNo);
    // Settled is decided on the stored figures, never on what a box shows.
    const QVariant stored = db::scalar(
        db_, QStringLiteral("SELECT total_money FROM store_bill WHERE %1").arg(bill_.where()), bill_.key(billNo));
    if (stored.isValid())
        total = db::Decimal::fromVariant(stored);
    s.owed = total - s.paid;
    // A total of 100 and paid of 120 give owed -20, which still counts as settled.
    s.settled = s.owed <= db::Decimal();
    return s;
}

void SettlementStore::requireKeptAfter(const QString &billNo, db::Decimal paid, db::Decimal total) const
{
    const Settlement s = settlement(billNo, total, paid);
    // owed + paid gives back the total chosen in settlement, so the check sees the bill's total
    // with the paid sum the change would leave.
    requireSettlementKept(db_, BillMoney{s.owed + s.paid, s.paid}, QStringLiteral("Edit_bchkje"));
}

Settlement SettlementStore::settle(const QString &billNo, db::Decimal total) const
{
    const Settlement s = settlement(billNo, total);
    writeSettlement(db_, bill_, billNo.trimmed(), BillMoney{s.owed + s.paid, s.paid});
    return s;
}

Settlement SettlementStore::add(const Payment &p, db::Decimal total) const
{
    Settlement s;
    db::Write(db_).run([&] {
        requireBill(p.billNo);
        // Checked before the insert: 300 already paid with 50 added is checked as 350.
        requireKeptAfter(p.billNo, paid(p.billNo) + p.amount, total);
        db::exec(db_,
                 QStringLiteral("INSERT INTO owe_money_list (bill_no, provider_id, note, djflag, date1, "
                                "givepart_money, flag, user_id) VALUES (?, ?, ?, '0', ?, ?, ?, ?)"),
                 {p.billNo.trimmed(), p.partnerId.trimmed(), p.note.trimmed(),
                  QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), p.amount.toVariant(), p.side.trimmed(),
                  p.userId.trimmed()});
        // settle sums the payments again, now including the inserted row, and writes the figures.
        s = settle(p.billNo, total);
    });
    return s;
}

Settlement SettlementStore::change(qint64 id, const Payment &p, db::Decimal total) const
{
    Settlement s;
    db::Write(db_).run([&] {
        requireBill(p.billNo);
        // This row's old amount is swapped for the new one: 300 paid with this row changed from
        // 100 to 150 is checked as 350. An id not on this bill sums to 0.
        requireKeptAfter(p.billNo, paid(p.billNo) - payment(id, p.billNo) + p.amount, total);
        db::exec(db_,
                 QStringLiteral("UPDATE owe_money_list SET note = ?, givepart_money = ?, user_id = ? WHERE id = ? "
                                "AND bill_no = ?"),
                 {p.note.trimmed(), p.amount.toVariant(), p.userId.trimmed(), id, p.billNo.trimmed()});
        s = settle(p.billNo, total);
    });
    return s;
}

Settlement SettlementStore::remove(qint64 id, const QString &billNo, db::Decimal total) const
{
    Settlement s;
    db::Write(db_).run([&] {
        requireBill(billNo);
        // The row's amount leaves the paid sum before the delete runs.
        requireKeptAfter(billNo, paid(billNo) - payment(id, billNo), total);
        db::exec(db_, QStringLiteral("DELETE FROM owe_money_list WHERE id = ? AND bill_no = ?"),
                 {id, billNo.trimmed()});
        s = settle(billNo, total);
    });
    return s;
}

void BillStore::settlePaid(const QString &billNo, const db::Decimal &due, const QString &userId,
                           const QString &userName) const
{
    const Auditor cashier{userId, userName};
    // The due amount is written as both total and paid, so nothing is left owed, with the cashier
    // passed as the Auditor.
    writeSettlement(db_, kind_->identity(), billNo.trimmed(), BillMoney{due, due}, &cashier);
}

} // namespace bills
