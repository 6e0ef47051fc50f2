/*
 * Every helper runs plain statements on the connection it is given and reports a refusal by
 * throwing db::Refusal, so the caller's transaction can stop at the first one. A header is checked
 * for text lengths and its date's year before insert, and a duplicate number is turned into one
 * shared refusal. Lines are written as an update, then an insert when no row matched. Settlement
 * sums payments and line money into the store_bill header, and a buhuo_bill document is marked or
 * deleted together with its side tables.
 */
#include "bills/bill_writes.h"
#include "bills/bill_date.h"
#include "bills/take_over.h"
#include "database/records/header_row.h"
#include "database/schema/schema.h"
#include "platform/db/db.h"
#include "platform/db/engine_amounts.h"
#include "platform/ui/ui.h"

// The bill store's own write steps (bill_writes.h), each inside the caller's transaction, and the checks of a header
// before it is written.
namespace bills {

using ui::kInfo;

namespace {

// An empty text becomes a typed NULL; a text of spaces is kept as it is, unlike trimmedOrNull.
QVariant orNull(const QString &s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }

QVariant trimmedOrNull(const QString &s)
{
    return s.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s.trimmed());
}

// A text as a new header stores it (HeaderRow): trimmed, an empty one an empty text, never NULL.
QVariant trimmedText(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant(QString(QLatin1String(""))) : QVariant(t);
}

} // namespace

void checkHeadTexts(const QString &headerTable, const QString &handler, const QString &note, const QString &zhaiyao)
{
    // Each entry gives the column, its caption for the message and the trimmed value to measure.
    schema::checkTextLengths(headerTable, {{QStringLiteral("zhaiyao"), QStringLiteral("摘要"), zhaiyao.trimmed()},
                                           {QStringLiteral("handle_man"), QStringLiteral("经手人"), handler.trimmed()},
                                           {QStringLiteral("note"), QStringLiteral("备注"), note.trimmed()}});
}

void checkBillDate(const QDate &date)
{
    // An invalid date passes; only a valid date whose year lies outside kFirstBillYear to
    // kLastBillYear is refused, with focus sent to the date picker.
    if (date.isValid() && (date.year() < kFirstBillYear || date.year() > kLastBillYear))
        throw db::Refusal(kInfo, QString::fromUtf8(kBillDateRange), QStringLiteral("DateTimePicker_billdate"));
}

// Built in one place so that a clash found before insert and a unique-key failure during insert
// refuse alike.
db::Refusal duplicateNumberRefusal() { return db::Refusal(kInfo, kDuplicateNumber).keepingItsBox(); }

bool headerOfIdentity(const QSqlDatabase &db, const QString &headerTable, const BillIdentity &id,
                      const QString &billNo)
{
    // A number stored under another kind throws instead of returning, so no caller treats it as
    // free or as its own; any state but NoBill counts as stored.
    const Outcome s = billState(db, headerTable, id, billNo);
    if (s == Outcome::OtherKind)
        throw duplicateNumberRefusal();
    return s != Outcome::NoBill;
}

void insertNewHeader(const QSqlDatabase &db, const QString &headerTable, const BillHeader &h)
{
    // A receipt that names the stored bill it receives takes it over as its 导入 would, whichever door wrote it.
    BillHeader head = h;
    // Only a store_bill header without a named taken bill has one claimed; a takenBill already
    // named is kept.
    if (headerTable == QLatin1String("store_bill") && head.takenBill.trimmed().isEmpty())
        head.takenBill = claimNamedSource(db, head);
    const HeaderRow row = HeaderRow::of(headerTable, head);
    try {
        db::exec(db, row.insertSql(), row.values);
    } catch (const db::Error &e) {
        // A number that another workstation took in the meantime.
        if (e.kind() == db::ErrorKind::Unique)
            throw duplicateNumberRefusal();
        throw;
    }
}

void requireKept(const QSqlDatabase &db, const QString &what, db::Decimal figure, const QString &focus)
{
    try {
        // Keeps only the refusal's text and re-raises it as an information box focused on the
        // given box.
        db::refuseUnkept(db, what, figure);
    } catch (const db::Refusal &r) {
        // In the box the bill windows refuse a line's figures in, on the box to correct.
        throw db::Refusal(kInfo, r.text(), focus);
    }
}

void requireSettlementKept(const QSqlDatabase &db, const BillMoney &m, const QString &focus)
{
    // The total is checked before the payments, so an out-of-range total is the refusal reported
    // even when the paid sum would also fail.
    requireKept(db, QStringLiteral("保存后本单总金额"), m.total, focus);
    // Without payments, what is paid is nothing and what is outstanding the total.
    if (m.paid.isZero())
        return;
    requireKept(db, QStringLiteral("保存后本单已还金额"), m.paid, focus);
    requireKept(db, QStringLiteral("保存后本单未还金额"), m.outstanding(), focus);
}

void writeSettlement(const QSqlDatabase &db, const BillIdentity &id, const QString &billNo, const BillMoney &m,
                     const Auditor *audit)
{
    requireSettlementKept(db, m, QString());
    // jzflag is 0 while outstanding() is above zero and 1 otherwise: an outstanding 60 gives 0, an
    // outstanding 0 gives 1.
    const db::Decimal open = m.outstanding();
    QString sets = QStringLiteral("total_money = ?, jzbfje = ?, wjzbfje = ?, jzflag = ?");
    QVariantList values{m.total.toVariant(), m.paid.toVariant(), open.toVariant(),
                        open > db::Decimal() ? QStringLiteral("0") : QStringLiteral("1")};
    if (audit) {
        // The audit time is the server's clock, written into the SQL rather than bound; id and
        // name are bound after the four sums, in the order of sets.
        sets += QStringLiteral(", sh_czybh = ?, sh_czymc = ?, sh_date = %1").arg(db::dialect::serverNow(db::engineOf(db)));
        values << audit->userId.trimmed() << audit->userName.trimmed();
    }
    // The update always targets store_bill, whatever header table the caller writes.
    db::exec(db, QStringLiteral("UPDATE store_bill SET %1 WHERE %2").arg(sets, id.where()), values + id.key(billNo));
}

void updateSettlement(const QSqlDatabase &db, const BillIdentity &id, const QString &billNo)
{
    const QString no = billNo.trimmed();
    BillMoney m;
    // Payments are matched by bill_no in owe_money_list and line money by bill_id in
    // store_bill_list; no auditor is passed, so the audit columns stay as they are.
    m.paid = db::exactSum(db, QStringLiteral("SELECT givepart_money FROM owe_money_list WHERE bill_no = ?"), {no});
    m.total = db::exactSum(db, QStringLiteral("SELECT fact_money FROM store_bill_list WHERE bill_id = ?"), {no});
    writeSettlement(db, id, no, m);
}

void writeLine(const QSqlDatabase &db, const QString &lineTable, const QString &billNo, const BillLine &l)
{
    // fact_money and total_money both receive the line's money.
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
    // An update that touched no row means the line is new, so it is inserted with the same values
    // and key.
    if (n > 0)
        return;
    db::exec(db,
             QStringLiteral("INSERT INTO %1 (qj, zj, amount, unit_price, unit, note, fact_money, total_money, bill_id, "
                            "material_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                 .arg(lineTable),
             values + key);
}

QStringList dropOtherLines(const QSqlDatabase &db, const QString &lineTable, const QString &billNo,
                           const QStringList &keep)
{
    QStringList dropped;
    // Kept goods are compared exactly, without trimming; each other good is deleted by its own
    // statement and returned.
    for (const QString &g : lineGoods(db, lineTable, billNo))
        if (!keep.contains(g)) {
            db::exec(db, QStringLiteral("DELETE FROM %1 WHERE bill_id = ? AND material_id = ?").arg(lineTable),
                     {billNo, g});
            dropped << g;
        }
    return dropped;
}

void markBatchDocument(const QSqlDatabase &db, const BillIdentity &id, const BillHeader &h)
{
    // plbz is set to 1; the partner is stored as an empty text when blank, never NULL, while the
    // other four become NULL when blank.
    db::exec(db,
             QStringLiteral("UPDATE buhuo_bill SET plbz = '1', provide_id = ?, roomout_bill_id = ?, plclass_id = ?, "
                            "plpzflag = ?, pljsysflag = ? WHERE %1")
                 .arg(id.where()),
             QVariantList{trimmedText(h.partnerId), trimmedOrNull(h.sourceBill), trimmedOrNull(h.classCode),
                          trimmedOrNull(h.variety), trimmedOrNull(h.myopia)}
                 + id.key(h.billNo));
}

void deleteDocumentRows(const QSqlDatabase &db, const BillIdentity &id, const QString &billNo)
{
    const QString n = billNo.trimmed();
    // The side tables are cleared by bill number alone before the header is deleted by its full
    // identity.
    for (const char *table : {"buhuo_bill_list", "buhuo_jpjgtmp", "buhuo_jptypetmp", "buhuo_jjtypetmp"})
        db::exec(db, QStringLiteral("DELETE FROM %1 WHERE bill_id = ?").arg(QLatin1String(table)), {n});
    db::exec(db, QStringLiteral("DELETE FROM buhuo_bill WHERE %1").arg(id.where()), id.key(n));
}

} // namespace bills
