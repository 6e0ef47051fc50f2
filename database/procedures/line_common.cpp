/*
 * Helpers shared by the line procedures. fail raises a coded procedure error, param and
 * requireText read call parameters, checkRoom and checkPartner refuse references with no matching
 * row, and insertHeader turns a unique-key failure into E18. The write functions rebuild rows
 * derived from a bill's lines: a goods' batch summary and the header totals of store bills, and
 * the summary and total of stocktake bills. Those that read lines back first flush the ledger's
 * queued writes, so the reads see what a post queued.
 */
#include "database/procedures/sql_binding.h"
#include "database/procedures/line_common.h"
#include "platform/db/engine_amounts.h"

namespace procedures::lines {

void fail(const char *code, const QString &text) { db::procError(QString::fromLatin1(code), text); }

QString param(const db::ProcCall &call, const char *name)
{
    // The names are literals: each is made a text once per thread, found again by its address (and checked).
    thread_local QHash<const char *, QString> names;
    auto it = names.find(name);
    // A cached entry whose text differs from the literal now at that address is replaced, so a
    // reused address never yields a stale name.
    if (it == names.end() || *it != QLatin1String(name))
        it = names.insert(name, QString::fromLatin1(name));
    const QString t = call.text(*it);
    // An absent (null) parameter comes back as an empty, non-null text, so callers treat absent
    // and empty alike.
    return t.isNull() ? QString(QLatin1String("")) : t;
}

void requireText(const db::ProcCall &call, const QString &p)
{
    // isEmpty holds for null as well, so an absent parameter and an empty one both give E02.
    if (call.text(p).isEmpty())
        fail("E02", QStringLiteral("参数 %1 不能为空").arg(p));
}

// Only presence of the text is tested here, not whether it is a number.
void requireNum(const db::ProcCall &call, const QString &p) { requireText(call, p); }

void checkRoom(const QSqlDatabase &db, const QString &room)
{
    // A lookup that returns an invalid value is taken as no such room.
    if (!sql::scalar(db, QStringLiteral("SELECT 1 FROM storeroom WHERE room_id = ?"), {room}).isValid())
        fail("E04", QStringLiteral("库房 %1 不存在").arg(room));
}

void checkPartner(const QSqlDatabase &db, const QString &id, const char *flag)
{
    // The row must exist with the given flag. The store line procedures pass "1" for suppliers and
    // "2" for customers, departments and receivers, so a supplier code where a customer is needed
    // is E06.
    if (!sql::scalar(db, QStringLiteral("SELECT 1 FROM provider WHERE provider_id = ? AND flag = ?"),
                    {id, QString::fromLatin1(flag)})
             .isValid())
        fail("E06", QStringLiteral("往来单位 %1 不存在或类型不符").arg(id));
}

void failDuplicateBill(const QString &billId) { fail("E18", QStringLiteral("单据编号 %1 重复").arg(billId)); }

QVariant insertHeader(const QSqlDatabase &db, const QString &sql, const QVariantList &params, const QString &billId)
{
    return insertHeader([&] { return sql::scalar(db, sql, params); }, billId);
}

void writeStoreSummary(ledger::StockLedger &led, const QString &billId, const QString &goods,
                       const QList<PostedLine> *posted)
{
    const QSqlDatabase db = led.db();
    if (posted && !posted->isEmpty()) {
        // The rows of one post share its price and unit.
        Decimal amount, money, cost;
        // Sums the rows this post just wrote, so nothing is read back. A post that replaced every
        // line of the goods hands over all of them.
        for (const PostedLine &l : *posted) {
            amount += l.amount;
            money += l.money;
            cost += l.cost;
        }
        // The summed money is refused when the engine cannot keep it exactly.
        db::refuseUnkept(db, QStringLiteral("本条明细各批次合计的金额"), money);
        // Cost price is cost over quantity to four decimals, 0 for a zero quantity. For example,
        // batches of 3 and 2 costing 30.00 and 25.00 give 55.00 / 5 = 11.0000.
        const Decimal cbPrice = amount.isZero() ? Decimal() : ledger::divR4(cost, amount);
        // Written through the ledger as an upsert on (bill_id, material_id), so an earlier summary
        // of the goods is replaced in place and this path needs no delete. The pcbh and note
        // columns stay empty.
        led.write(QStringLiteral("INSERT INTO store_bill_list_pchz (bill_id, material_id, amount, unit_price, unit, "
                                 "pcbh, cbhsfs, fact_money, note, p_qjds, p_zjds, cb_price, cb_money) "
                                 "VALUES (?, ?, ?, ?, ?, '', ?, ?, '', ?, ?, ?, ?) "
                                 "ON CONFLICT (bill_id, material_id) DO UPDATE SET amount = excluded.amount, "
                                 "unit_price = excluded.unit_price, unit = excluded.unit, pcbh = excluded.pcbh, "
                                 "cbhsfs = excluded.cbhsfs, fact_money = excluded.fact_money, note = excluded.note, "
                                 "p_qjds = excluded.p_qjds, p_zjds = excluded.p_zjds, cb_price = excluded.cb_price, "
                                 "cb_money = excluded.cb_money"),
                  {billId, goods, amount.toVariant(), posted->first().price.toVariant(), posted->first().unit,
                   led.cbhsfs(goods), money.toVariant(), led.pQj(goods), led.pZj(goods), cbPrice.toVariant(),
                   cost.toVariant()});
        return;
    }
    led.flush(); // the lines are read back
    // The old summary goes first. When the goods has no lines left, the early return below leaves
    // it deleted.
    sql::exec(db, QStringLiteral("DELETE FROM store_bill_list_pchz WHERE bill_id = ? AND material_id = ?"), {billId, goods});
    sql::Query q(db, QStringLiteral("SELECT amount, fact_money, cb_money, unit_price, unit FROM store_bill_list "
                                   "WHERE bill_id = ? AND material_id = ? ORDER BY pcbh"));
    q.add(billId).add(goods);
    q.exec();
    Decimal amount, money, cost, price;
    QString unit;
    bool any = false;
    while (q.next()) {
        amount += Decimal::fromVariant(q.value(0));
        money += Decimal::fromVariant(q.value(1));
        cost += Decimal::fromVariant(q.value(2));
        // Price and unit come from the first batch in pcbh order.
        if (!any) {
            price = Decimal::fromVariant(q.value(3));
            unit = q.value(4).toString();
        }
        any = true;
    }
    if (!any)
        return;
    db::refuseUnkept(db, QStringLiteral("本条明细各批次合计的金额"), money);
    const Decimal cbPrice = amount.isZero() ? Decimal() : ledger::divR4(cost, amount);
    sql::exec(db,
             QStringLiteral("INSERT INTO store_bill_list_pchz (bill_id, material_id, amount, unit_price, unit, pcbh, "
                            "cbhsfs, fact_money, note, p_qjds, p_zjds, cb_price, cb_money) "
                            "VALUES (?, ?, ?, ?, ?, '', ?, ?, '', ?, ?, ?, ?)"),
             {billId, goods, amount.toVariant(), price.toVariant(), unit, led.cbhsfs(goods), money.toVariant(),
              led.pQj(goods), led.pZj(goods), cbPrice.toVariant(), cost.toVariant()});
}

void writeStoreTotals(ledger::StockLedger &led, const QString &billId, const QString &goods,
                      const QList<PostedLine> &posted)
{
    // PostgreSQL may take the posted lines in the same statement, which does not see them: the sum is that of the
    // stored lines but the posted ones (stored already or not), plus the posted ones' money; its numerics add up
    // exactly. SQLite adds REALs as doubles: there every line as stored is summed exactly, and the total and what is
    // outstanding are stored as those exact figures, or refused when SQLite cannot keep them.
    if (db::engineOf(led.db()) == db::Engine::SQLite) {
        const QSqlDatabase &db = led.db();
        led.flush(); // the lines are read back
        // One statement reads the exact sum of every line's money on the bill and the header's
        // jzbfje. With no header row, nothing is written.
        sql::Query q(db, QStringLiteral("SELECT (SELECT %1 FROM store_bill_list WHERE bill_id = ?), jzbfje FROM "
                                       "store_bill WHERE bill_id = ?")
                            .arg(db::exactSumOf(db::Engine::SQLite, QStringLiteral("fact_money"))));
        q.add(billId).add(billId);
        q.exec();
        if (!q.next())
            return;
        const Decimal total = Decimal::fromVariant(q.value(0));
        // What is outstanding is the total less what jzbfje holds: 120.00 less 20.00 leaves
        // 100.00.
        const Decimal open = total - Decimal::fromVariant(q.value(1));
        db::refuseUnkept(db, QStringLiteral("保存后本单总金额"), total);
        db::refuseUnkept(db, QStringLiteral("保存后本单未还金额"), open);
        led.write(QStringLiteral("UPDATE store_bill SET total_money = ?, wjzbfje = ? WHERE bill_id = ?"),
                  {total.toVariant(), open.toVariant(), billId});
        return;
    }
    // Stored lines of this goods whose batch was just posted are left out and their posted money
    // added instead. For example, with batches "A" and "B" posted, the query excludes rows
    // matching material_id = G and pcbh IN ("A", "B"), binding bill, G, A, B.
    QString others = QStringLiteral("bill_id = ?");
    QVariantList otherParams{billId};
    Decimal postedMoney;
    if (!posted.isEmpty()) {
        QStringList marks;
        otherParams << goods;
        for (const PostedLine &l : posted) {
            marks << QStringLiteral("?");
            otherParams << l.pcbh;
            postedMoney += l.money;
        }
        others += QStringLiteral(" AND NOT (material_id = ? AND pcbh IN (%1))").arg(marks.join(QStringLiteral(", ")));
    }
    const QString sum = QStringLiteral("((SELECT COALESCE(SUM(fact_money), 0) FROM store_bill_list WHERE %1) + CAST(? AS "
                                       "NUMERIC))")
                            .arg(others);
    // The sum appears twice, so the bound values are the exclusion ones, the posted money, both
    // again, and last the bill id.
    led.write(QStringLiteral("UPDATE store_bill SET total_money = %1, wjzbfje = %1 - COALESCE(jzbfje, 0) WHERE bill_id = ?")
                  .arg(sum),
              otherParams + QVariantList{postedMoney.toVariant()} + otherParams
                  + QVariantList{postedMoney.toVariant(), billId});
}

void writeStocktakeSummary(const QSqlDatabase &db, const QString &billId, const QString &goods)
{
    // Each call rebuilds the summary of one goods from its stocktake lines.
    sql::exec(db, QStringLiteral("DELETE FROM pd_bill_list_pchz WHERE bill_id = ? AND material_id = ?"), {billId, goods});
    sql::Query q(db, QStringLiteral("SELECT dspdsl, dsdnsl, amount, fact_money, unit_price, unit, cbhsfs FROM pd_bill_list "
                                   "WHERE bill_id = ? AND material_id = ? ORDER BY pcbh"));
    q.add(billId).add(goods);
    q.exec();
    Decimal sp, dn, amount, money, onlyPrice;
    QString unit, cbhsfs;
    int n = 0;
    while (q.next()) {
        sp += Decimal::fromVariant(q.value(0));
        dn += Decimal::fromVariant(q.value(1));
        amount += Decimal::fromVariant(q.value(2));
        money += Decimal::fromVariant(q.value(3));
        // Unit, cbhsfs and the fallback price come from the first line in pcbh order.
        if (n == 0) {
            onlyPrice = Decimal::fromVariant(q.value(4));
            unit = q.value(5).toString();
            cbhsfs = q.value(6).toString();
        }
        ++n;
    }
    if (n > 0) {
        // The summary price is money over quantity to four decimals: 10.00 and 16.00 over 2 and 3
        // give 5.2000. A zero quantity keeps the first line's price.
        const Decimal price = amount.isZero() ? onlyPrice : ledger::divR4(money, amount);
        sql::exec(db,
                 QStringLiteral("INSERT INTO pd_bill_list_pchz (bill_id, material_id, pcbh, cbhsfs, dspdsl, dsdnsl, "
                                "amount, fact_money, unit_price, unit, note) VALUES (?, ?, '', ?, ?, ?, ?, ?, ?, ?, '')"),
                 {billId, goods, cbhsfs, sp.toVariant(), dn.toVariant(), amount.toVariant(), money.toVariant(),
                  price.toVariant(), unit});
    }
    // The header total sums every goods' lines on the bill exactly. It is written even when this
    // goods has no lines left.
    const Decimal total =
        db::exactSum(db, QStringLiteral("SELECT fact_money FROM pd_bill_list WHERE bill_id = ?"), {billId});
    db::refuseUnkept(db, QStringLiteral("保存后本单总金额"), total);
    sql::exec(db, QStringLiteral("UPDATE pd_bill SET total_money = ? WHERE bill_id = ?"), {total.toVariant(), billId});
}

} // namespace procedures::lines
