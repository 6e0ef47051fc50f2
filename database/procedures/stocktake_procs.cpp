// Stocktake and price-adjustment line procedures: jxc_sppd1 (pd_bill) and jxc_sptj (tj_bill).
#include "database/procedures/sql_binding.h"
#include "database/procedures/line_common.h"
#include "database/procedures/movement_types.h"
#include "database/procedures/procedures.h"
#include "database/procedures/bill_moments.h"
#include "platform/db/engine_amounts.h"

namespace procedures {

namespace {

using namespace lines;
using db::Decimal;
using db::ParamDecl;
using db::ParamDir;
using db::ParamKind;
using ledger::MoveKey;

// One stored count line of a goods: its batch, the counted quantity (dspdsl), the book quantity
// (dsdnsl) and the difference booked for that batch (amount).
struct PdRow {
    QString pcbh;
    Decimal sp, dn, amount;
};

// Every count line of the goods on the bill, ordered by batch; an empty list when the bill has
// none.
QList<PdRow> pdRows(const QSqlDatabase &c, const QString &billId, const QString &goods)
{
    sql::Query q(c, QStringLiteral("SELECT pcbh, dspdsl, dsdnsl, amount FROM pd_bill_list WHERE bill_id = ? AND "
                                  "material_id = ? ORDER BY pcbh"));
    q.add(billId).add(goods);
    q.exec();
    QList<PdRow> out;
    while (q.next())
        out << PdRow{q.value(0).toString(), Decimal::fromVariant(q.value(1)), Decimal::fromVariant(q.value(2)),
                     Decimal::fromVariant(q.value(3))};
    return out;
}

// The ledger movement keyed by the line's batch is reversed before the line is deleted, so the
// stock it moved is restored while the line still exists.
void removePdRow(ledger::StockLedger &led, const QString &billId, const QString &goods, const QString &pcbh)
{
    led.reverse(MoveKey{QStringLiteral("P"), billId, goods, pcbh});
    sql::exec(led.db(), QStringLiteral("DELETE FROM pd_bill_list WHERE bill_id = ? AND material_id = ? AND pcbh = ?"),
             {billId, goods, pcbh});
}

// The note is always written empty and the cost method comes from the goods, so the caller
// supplies only the figures.
void insertPdRow(ledger::StockLedger &led, const QString &billId, const QString &goods, const QString &pcbh,
                 Decimal sp, Decimal dn, Decimal amount, Decimal unitPrice, Decimal money, const QString &unit)
{
    sql::exec(led.db(),
             QStringLiteral("INSERT INTO pd_bill_list (bill_id, material_id, pcbh, cbhsfs, dspdsl, dsdnsl, amount, "
                            "unit_price, fact_money, unit, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '')"),
             {billId, goods, pcbh, led.cbhsfs(goods), sp.toVariant(), dn.toVariant(), amount.toVariant(),
              unitPrice.toVariant(), money.toVariant(), unit});
}

// Posts (flag1 "0") or removes one goods' count on a stocktake bill. Posting replaces any earlier
// lines of the goods, books the difference between counted and book stock as a receipt or an
// issue, and writes lines for it. Removing checks the caller's figures against the stored lines
// before reversing them.
void jxc_sppd1(db::ProcCall &call)
{
    const QSqlDatabase c = call.db();
    const QString billId = param(call, "@bill_id");
    const QString room = param(call, "@kfbm");
    const QString goods = param(call, "@ycl");
    QString pcbh = param(call, "@pcbh");
    const bool post = param(call, "@flag1") == QLatin1String("0");
    requireText(call, QStringLiteral("@bill_id"));
    requireText(call, QStringLiteral("@ycl"));
    requireNum(call, QStringLiteral("@sp_shuliang"));
    requireNum(call, QStringLiteral("@dn_shuliang"));
    if (post)
        requireText(call, QStringLiteral("@kfbm"));
    const Decimal sp = call.num(QStringLiteral("@sp_shuliang"));
    const Decimal dn = call.num(QStringLiteral("@dn_shuliang"));

    // The header is read with the engine's locking clause, so two calls on one bill wait for each
    // other instead of both seeing it unaudited.
    sql::Query hq(c, QStringLiteral("SELECT room_id, sh_czybh, input_date FROM pd_bill WHERE bill_id = ?")
                        + db::dialect::forUpdate(db::engineOf(c)));
    hq.add(billId);
    hq.exec();
    const bool exists = hq.next();
    QString headerRoom = exists ? hq.value(0).toString().trimmed() : QString();
    QString inputDate = exists ? hq.value(2).toString() : QString();
    ledger::StockLedger led(c);
    led.lockGoods(goods);
    if (exists) {
        // A non-blank sh_czybh marks the bill as audited, and then no line may change.
        if (!hq.value(1).toString().trimmed().isEmpty())
            fail("E10", QStringLiteral("单据 %1 已审核，不能再修改").arg(billId));
    } else if (!post) {
        fail("E27", QStringLiteral("单据 %1 不存在").arg(billId));
    } else {
        checkRoom(c, room);
        inputDate = ledger::NormTs(param(call, "@input_date"));
        insertHeader(c,
                     QStringLiteral("INSERT INTO pd_bill (bill_id, room_id, input_date, zhaiyao, note, handle_man, "
                                    "user_id, total_money) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                     {billId, room, inputDate, param(call, "@zhaiyao"), param(call, "@note"), param(call, "@jsr"),
                      param(call, "@user_id")},
                     billId);
        headerRoom = room;
    }
    // A goods not kept by batch always has its lines under the empty batch, whatever batch the
    // caller sent.
    const bool batch = led.isBatch(goods);
    if (!batch)
        pcbh.clear();

    if (post) {
        if (room != headerRoom)
            fail("E12", QStringLiteral("单据 %1 的库房是 %2，不能按库房 %3 过账").arg(billId, headerRoom, room));
        if (sp < Decimal())
            fail("E31", QStringLiteral("实盘数量不能为负数"));
        const auto when = ledger::normTsOpt(inputDate);
        if (!when)
            fail("E20", QStringLiteral("日期“%1”无效（单据 %2）").arg(inputDate, billId));
        const QString unit = param(call, "@unit").isEmpty() ? led.unit(goods) : param(call, "@unit");
        // All of the goods' earlier lines on this bill are reversed first, so recounting a goods
        // replaces its count instead of adding a second difference.
        for (const PdRow &r : pdRows(c, billId, goods))
            removePdRow(led, billId, goods, r.pcbh);
        // The book quantity is the room's stock as it stands now without this count's own rows of the goods, never
        // the figure the window showed: a goods counted again, or sold meanwhile, is booked against the real stock.
        const Decimal book = led.roomQty(room, goods);
        const Decimal d = sp - book;
        const QString kclx = movement::codeOf(movement::Source::Stocktake);
        // A surplus is received. For example, sp 12 against book 10 receives 2 at the cost costIn
        // finds, and one line stores sp 12, book 10, amount 2.
        if (d > Decimal()) {
            QString b;
            Decimal cost;
            if (batch) {
                // With no batch given, the batch is the first 14 digits of the bill's moment.
                // receiptBatch keeps that name if the batch is new or was received at the same
                // cost; otherwise it tries "-2", "-3" and so on.
                const QString wanted = pcbh.isEmpty() ? ledger::StockLedger::generatedBatch(*when) : pcbh;
                cost = led.costIn(goods, kclx, room, wanted, Decimal());
                b = led.receiptBatch(goods, wanted, cost);
            } else {
                cost = led.costIn(goods, kclx, room, QString(), Decimal());
            }
            const auto p = led.receive(MoveKey{QStringLiteral("P"), billId, goods, b}, kclx, *when, room, b, d, cost);
            insertPdRow(led, billId, goods, b, sp, book, d, cost, p.cost, unit);
        } else if (d < Decimal()) {
            // A shortage is issued from the room's stock, possibly across several batches, and
            // yields one part per batch taken.
            const auto ps = led.issue(MoveKey{QStringLiteral("P"), billId, goods, QString()}, true, kclx, *when, room, -d);
            bool first = true;
            for (const auto &p : ps) {
                // Only the first line carries the counted and book quantities. For example, sp 3
                // against book 10 issues 7; if batch A gives 5 and batch B gives 2, the lines are
                // (A: 3, 10, -5) and (B: 0, 0, -2). This keeps their sums equal to the count,
                // which is what removal compares.
                insertPdRow(led, billId, goods, p.pcbh, first ? sp : Decimal(), first ? book : Decimal(), -p.qty,
                            p.unitCost(), -p.cost, unit);
                first = false;
            }
        } else {
            // With no difference nothing is moved, but a line still records the count. Its unit
            // price is the goods' average, or the room's own value over quantity for a goods not
            // kept by batch.
            led.refresh(goods);
            Decimal price = led.avgPrice(goods);
            if (!batch && led.hasRow(room, goods, QString())) {
                const Decimal q = led.rowQty(room, goods, QString());
                if (q > Decimal())
                    price = ledger::divR4(led.rowValue(room, goods, QString()), q);
            }
            insertPdRow(led, billId, goods, QString(QLatin1String("")), sp, book, Decimal(), price, Decimal(), unit);
        }
    } else {
        // Removal needs the caller's sp and dn to match what is stored, so a line changed since
        // the window read it is refused with E14.
        const QList<PdRow> rows = pdRows(c, billId, goods);
        if (rows.isEmpty())
            fail("E13", QStringLiteral("单据 %1 中没有商品 %2（批次“%3”）的明细").arg(billId, goods, pcbh));
        const QString changed = QStringLiteral("单据 %1 中商品 %2 的明细已被修改，请重新查询后再操作").arg(billId, goods);
        QStringList take;
        // With a batch named, only that batch's line is removed, and its own figures must match.
        if (!pcbh.isEmpty()) {
            auto it = std::find_if(rows.begin(), rows.end(), [&](const PdRow &r) { return r.pcbh == pcbh; });
            if (it == rows.end())
                fail("E13", QStringLiteral("单据 %1 中没有商品 %2（批次“%3”）的明细").arg(billId, goods, pcbh));
            if (it->sp != sp || it->dn != dn)
                fail("E14", changed);
            take << pcbh;
        } else {
            Decimal ssp, sdn;
            for (const PdRow &r : rows) {
                ssp += r.sp;
                sdn += r.dn;
            }
            // With no batch named, the figures match the whole count when they equal the sums over
            // all lines. This is the shape the shortage branch writes, so every line goes.
            if (ssp == sp && sdn == dn) {
                for (const PdRow &r : rows)
                    take << r.pcbh;
            } else {
                // Otherwise only a single empty-batch line with exactly these figures is taken, as
                // written by a surplus or zero-difference count of a goods not kept by batch.
                auto it = std::find_if(rows.begin(), rows.end(),
                                       [&](const PdRow &r) { return r.pcbh.isEmpty() && r.sp == sp && r.dn == dn; });
                if (it == rows.end())
                    fail("E14", changed);
                take << QString(QLatin1String(""));
            }
        }
        for (const QString &p : take)
            removePdRow(led, billId, goods, p);
    }
    // The bill's summary is rebuilt from the remaining lines on both paths, and the ledger's cache
    // of the goods is reloaded.
    writeStocktakeSummary(c, billId, goods);
    led.refresh(goods);
    call.setOut(QStringLiteral("@current_num"), 0);
}

// Posts or removes one goods' line on a price-adjustment bill, revaluing all its stock to the new
// unit price @jj. Batch-costed goods are refused.
void jxc_sptj(db::ProcCall &call)
{
    const QSqlDatabase c = call.db();
    const QString billId = param(call, "@bill_id");
    const QString goods = param(call, "@ycl");
    const bool post = param(call, "@flag1") == QLatin1String("0");
    requireText(call, QStringLiteral("@bill_id"));
    requireText(call, QStringLiteral("@ycl"));
    requireNum(call, QStringLiteral("@shuliang"));
    if (post)
        requireNum(call, QStringLiteral("@jj"));
    const Decimal qty = call.num(QStringLiteral("@shuliang"));
    const Decimal price = call.num(QStringLiteral("@jj"));

    sql::Query hq(c, QStringLiteral("SELECT sh_czybh, input_date FROM tj_bill WHERE bill_id = ?")
                        + db::dialect::forUpdate(db::engineOf(c)));
    hq.add(billId);
    hq.exec();
    const bool exists = hq.next();
    QString inputDate = exists ? hq.value(1).toString() : QString();
    ledger::StockLedger led(c);
    led.lockGoods(goods);
    if (exists) {
        if (!hq.value(0).toString().trimmed().isEmpty())
            fail("E10", QStringLiteral("单据 %1 已审核，不能再修改").arg(billId));
    } else if (!post) {
        fail("E27", QStringLiteral("单据 %1 不存在").arg(billId));
    } else {
        inputDate = ledger::NormTs(param(call, "@input_date"));
        insertHeader(c,
                     QStringLiteral("INSERT INTO tj_bill (bill_id, piwen_id, input_date, zhaiyao, note, handle_man, "
                                    "user_id, room_id, total_money) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, 0)"),
                     {billId, param(call, "@piwen_id"), inputDate, param(call, "@zhaiyao"), param(call, "@note"),
                      param(call, "@jsr"), param(call, "@user_id")},
                     billId);
    }
    // One line per goods and bill, so the movement key carries an empty batch.
    const MoveKey mk{QStringLiteral("T"), billId, goods, QString(QLatin1String(""))};
    // The stored line's amount, which is the quantity it revalued. The result is invalid when the
    // goods has no line yet.
    const QVariant stored = sql::scalar(c, QStringLiteral("SELECT amount FROM tj_bill_list WHERE bill_id = ? AND material_id = ?"),
                                       {billId, goods});
    if (post) {
        if (price < Decimal())
            fail("E08", QStringLiteral("单价不能为负数"));
        if (led.isBatch(goods))
            fail("E16", QStringLiteral("商品 %1 按批次核算成本，不能调价").arg(goods));
        const auto when = ledger::normTsOpt(inputDate);
        if (!when)
            fail("E20", QStringLiteral("日期“%1”无效（单据 %2）").arg(inputDate, billId));
        // An existing line is reversed and deleted, and the cache refreshed, so the totals below
        // are taken without its revaluation.
        if (stored.isValid()) {
            led.reverse(mk);
            sql::exec(c, QStringLiteral("DELETE FROM tj_bill_list WHERE bill_id = ? AND material_id = ?"), {billId, goods});
            led.refresh(goods);
        }
        // For example, stock of 4 and 6 in two rooms, valued at 50 in all, adjusted to price 6:
        // after = 24 + 36 = 60, before = 5, and the stored difference V - after is -10.
        const Decimal Q = led.totalQty(goods);
        const Decimal V = led.totalValue(goods);
        Decimal after;
        // Per room: the new value of its stock at the new cost.
        sql::Query rq(c, QStringLiteral("SELECT current_num FROM material_list_room WHERE material_id = ? AND current_num > 0"));
        rq.add(goods);
        rq.exec();
        // Each room's quantity times the price is rounded on its own before summing.
        while (rq.next())
            after += ledger::mulR2(Decimal::fromVariant(rq.value(0)), price);
        // With no stock on hand, the "before" price falls back to the goods' average.
        const Decimal before = Q > Decimal() ? ledger::divR4(V, Q) : led.avgPrice(goods);
        // The figures the price gives the line, as stored, or refused before the stock is revalued.
        db::refuseUnkept(c, QStringLiteral("调整后金额"), after);
        db::refuseUnkept(c, QStringLiteral("差价金额"), V - after);
        // Revaluation runs only after both figures pass refuseUnkept.
        led.revalue(mk, *when, price);
        sql::exec(c,
                 QStringLiteral("INSERT INTO tj_bill_list (bill_id, material_id, amount, tjq_unit_price, tjq_money, "
                                "unit_price, tjh_money, fact_money, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '')"),
                 {billId, goods, Q.toVariant(), before.toVariant(), V.toVariant(), price.toVariant(), after.toVariant(),
                  (V - after).toVariant()});
    } else {
        if (!stored.isValid())
            fail("E13", QStringLiteral("单据 %1 中没有商品 %2（批次“%3”）的明细").arg(billId, goods, QString()));
        // Removal compares the stored amount with @shuliang, the quantity the caller saw, and
        // refuses with E14 if it differs.
        if (Decimal::fromVariant(stored) != qty)
            fail("E14", QStringLiteral("单据 %1 中商品 %2 的明细已被修改，请重新查询后再操作").arg(billId, goods));
        led.reverse(mk);
        sql::exec(c, QStringLiteral("DELETE FROM tj_bill_list WHERE bill_id = ? AND material_id = ?"), {billId, goods});
    }
    // The bill total is re-summed from all its lines after either path and checked before the
    // header stores it.
    const Decimal total =
        db::exactSum(c, QStringLiteral("SELECT fact_money FROM tj_bill_list WHERE bill_id = ?"), {billId});
    db::refuseUnkept(c, QStringLiteral("保存后本单总金额"), total);
    sql::exec(c, QStringLiteral("UPDATE tj_bill SET total_money = ? WHERE bill_id = ?"), {total.toVariant(), billId});
    led.refresh(goods);
    call.setOut(QStringLiteral("@current_num"), 0);
}

ParamDecl text(const char *name, int size) { return ParamDecl{QString::fromLatin1(name), ParamKind::Text, ParamDir::In, size}; }
// Numeric parameters are declared as floats of size 50 and are optional unless flagged required.
ParamDecl num(const char *name, bool required = false)
{
    ParamDecl d{QString::fromLatin1(name), ParamKind::Float, ParamDir::In, 50};
    d.required = required;
    return d;
}
ParamDecl out(const char *name) { return ParamDecl{QString::fromLatin1(name), ParamKind::Integer, ParamDir::Out, 50}; }

} // namespace

// Makes both procedures callable by name with their declared parameters. Each ends by setting the
// integer output @current_num to 0.
void registerStocktakeProcs()
{
    db::registerProc(QStringLiteral("jxc_sppd1"),
                     {text("@bill_id", 50), text("@kfbm", 50), text("@dwbh", 30), text("@jsr", 30),
                      text("@user_id", 30), text("@note", 200), text("@zhaiyao", 200), text("@input_date", 30),
                      text("@ycl", 50), num("@sp_shuliang", true), num("@dn_shuliang", true), text("@unit", 30),
                      text("@pcbh", 30), text("@cbhsfs", 30), text("@flag1", 50), out("@current_num")},
                     jxc_sppd1);
    db::registerProc(QStringLiteral("jxc_sptj"),
                     {text("@bill_id", 50), text("@piwen_id", 30), text("@jsr", 30), text("@user_id", 30),
                      text("@note", 200), text("@zhaiyao", 200), text("@input_date", 30), text("@ycl", 50),
                      num("@shuliang", true), num("@jj"), num("@tjq_unit_price"), text("@unit", 30),
                      text("@flag1", 50), out("@current_num")},
                     jxc_sptj);
}

} // namespace procedures
