// yj_tmpkc: brings the ledger of one goods in line with every stored line of it (store bills and stocktakes, all
// rooms) and refreshes its derived values. It is how bills written by SQL move stock; on a consistent goods it
// changes nothing.
#include "database/procedures/sql_binding.h"
#include "database/procedures/line_common.h"
#include "database/procedures/movement_types.h"
#include "database/procedures/procedures.h"
#include "database/procedures/recount.h"
#include "database/procedures/bill_moments.h"

#include <algorithm>

namespace procedures {

namespace {

using namespace lines;
using db::Decimal;
using ledger::MoveKey;

using movement::Direction;

// These store bill type lists from the movement table tell incoming, outgoing and fixed-price
// lines apart.
const QStringList kIn = movement::codesOf(Direction::In);
const QStringList kOut = movement::codesOf(Direction::Out);
const QStringList kFixedPrice = movement::fixedCostCodes();

// Only store-bill types match, so ledger-only types never count as a transfer or pass-through; an
// unknown code matches nothing.
bool is(const QString &kclx, Direction d)
{
    const movement::Type *t = movement::find(kclx);
    return t && t->source == movement::Source::StoreBill && t->direction == d;
}

// An unknown code gives false here and in movesNothingWhenSettled.
bool returnsToBatch(const QString &kclx)
{
    const movement::Type *t = movement::find(kclx);
    return t && t->returnsToBatch;
}

bool movesNothingWhenSettled(const QString &kclx)
{
    const movement::Type *t = movement::find(kclx);
    return t && t->settledMovesNothing;
}

// One ledger row (store_move) currently held for a move key, with its signed quantity and its cost
// money.
struct Old {
    qint64 id;
    QString room, pcbh, kclx;
    Decimal qty, money;
};

// One move key: what its stored line wants and the ledger rows it has now. exists is false for
// rows whose line is gone, and those keys then want nothing. oldDone and newDone make sure each
// key is reversed and reapplied at most once across the phases.
struct Want {
    MoveKey mk;
    QString kclx, room, roomout, moment, fixedBatch, roomoutBillId;
    Decimal qty;   // signed for stocktake rows; positive for store lines
    Decimal price; // line unit price
    bool exists = false;
    QList<Old> old;
    bool oldDone = false, newDone = false;
};

// Joins source, bill and line batch with a unit separator. The goods is left out because every key
// in one recount belongs to the same goods.
QString mkKey(const MoveKey &k) { return k.src + QChar(0x1f) + k.billId + QChar(0x1f) + k.linePcbh; }

// Σ quantity per (room, sign) a wanted line moves.
QMap<QString, Decimal> wantedShape(const Want &w)
{
    // Keys are room plus sign. A transfer of 5 from room A to room B gives {"A-": -5, "B+": 5},
    // and a pass-through of 5 in A gives {"A+": 5, "A-": -5}. A missing line, a zero quantity or a
    // type of another direction gives an empty shape.
    QMap<QString, Decimal> m;
    if (!w.exists || w.qty.isZero())
        return m;
    auto add = [&](const QString &room, Decimal q) { m[room + (q > Decimal() ? "+" : "-")] += q; };
    if (w.mk.src == "P")
        add(w.room, w.qty);
    else if (kIn.contains(w.kclx))
        add(w.room, w.qty);
    else if (kOut.contains(w.kclx))
        add(w.room, -w.qty);
    else if (is(w.kclx, Direction::Transfer)) {
        add(w.room, -w.qty);
        add(w.roomout, w.qty);
    } else if (is(w.kclx, Direction::PassThrough)) {
        add(w.room, w.qty);
        add(w.room, -w.qty);
    }
    return m;
}

bool unchanged(const Want &w, bool batchGoods)
{
    // A price adjustment moves no quantity, so its key is unchanged exactly when its line still
    // exists; its rows are not compared with anything.
    if (w.mk.src == "T")
        return w.exists;
    QMap<QString, Decimal> have;
    Decimal inMoney;
    for (const Old &o : w.old) {
        // Any row of another type marks the key changed, as does any difference in the sum per
        // room and sign (zero-quantity rows count in neither).
        if (o.kclx != w.kclx)
            return false;
        if (!o.qty.isZero())
            have[o.room + (o.qty > Decimal() ? "+" : "-")] += o.qty;
        if (o.qty > Decimal())
            inMoney += o.money;
        // For batch goods with a line batch, every row must sit in that batch. Fixed-price types
        // may also use batches named after it with a suffix, so line batch "B1" also accepts
        // "B1-2".
        if (batchGoods && !w.fixedBatch.isEmpty() && o.pcbh != w.fixedBatch
            && !(kFixedPrice.contains(w.kclx) && o.pcbh.startsWith(w.fixedBatch + "-")))
            return false;
    }
    if (have != wantedShape(w))
        return false;
    // For a fixed-price line the incoming money must also equal quantity times price as
    // ledger::mulR2 computes it, so a changed price alone marks the key changed.
    if (w.exists && kFixedPrice.contains(w.kclx) && !w.qty.isZero() && inMoney != ledger::mulR2(w.qty, w.price))
        return false;
    return true;
}

bool addsOnly(const Want &w)
{
    // True for moves that only put stock in: a positive stocktake difference or an incoming store
    // type.
    if (!w.exists || w.qty.isZero())
        return false;
    return w.mk.src == "P" ? w.qty > Decimal() : kIn.contains(w.kclx);
}

void applyNew(ledger::StockLedger &led, Want &w)
{
    // This is set before the early return, so a key with nothing to apply still counts as done.
    w.newDone = true;
    if (!w.exists || w.qty.isZero())
        return;
    const QString &g = w.mk.goods;
    const bool batch = led.isBatch(g);
    // Picks the batch for incoming goods on batch goods and recomputes the cost for that batch;
    // non-batch goods get no batch and keep the cost passed in. Store-line returns go back into a
    // batch the goods already has; otherwise the goods go into the line batch, or into one
    // generated from the moment.
    auto inBatch = [&](Decimal &cost) {
        if (!batch)
            return QString();
        if (returnsToBatch(w.kclx) && w.mk.src == "S") {
            const QString b = led.returnBatch(g, w.room, w.fixedBatch);
            cost = led.costIn(g, w.kclx, w.room, b, w.price, w.roomoutBillId);
            return b;
        }
        const QString wanted = w.fixedBatch.isEmpty() ? ledger::StockLedger::generatedBatch(w.moment) : w.fixedBatch;
        cost = led.costIn(g, w.kclx, w.room, wanted, w.price, w.roomoutBillId);
        return led.receiptBatch(g, wanted, cost);
    };
    // Issues from batch goods with a line batch take that batch; otherwise the ledger chooses.
    const std::optional<QString> chosen =
        batch && !w.fixedBatch.isEmpty() ? std::optional<QString>(w.fixedBatch) : std::nullopt;
    if (w.mk.src == "P") {
        if (w.qty > Decimal()) {
            // A positive stocktake difference is costed as the stocktake type with no price.
            Decimal cost = led.costIn(g, movement::codeOf(movement::Source::Stocktake), w.room, QString(), Decimal());
            const QString b = inBatch(cost);
            led.receive(w.mk, w.kclx, w.moment, w.room, b, w.qty, cost);
        } else {
            // A negative difference issues its magnitude.
            led.issue(w.mk, false, w.kclx, w.moment, w.room, -w.qty, chosen);
        }
        return;
    }
    if (kIn.contains(w.kclx)) {
        Decimal cost = led.costIn(g, w.kclx, w.room, QString(), w.price, w.roomoutBillId);
        const QString b = inBatch(cost);
        led.receive(w.mk, w.kclx, w.moment, w.room, b, w.qty, cost);
    } else if (kOut.contains(w.kclx)) {
        led.issue(w.mk, false, w.kclx, w.moment, w.room, w.qty, chosen);
    } else if (is(w.kclx, Direction::Transfer)) {
        led.transfer(w.mk, false, w.kclx, w.moment, w.room, w.roomout, w.qty, chosen);
    } else if (is(w.kclx, Direction::PassThrough)) {
        // The pass-through moves at the line price; inBatch is called for its choice of batch.
        Decimal cost = w.price;
        const QString b = inBatch(cost);
        led.passThrough(w.mk, w.kclx, w.moment, w.room, b, w.qty, w.price);
    }
}

void reverseOld(ledger::StockLedger &led, Want &w)
{
    w.oldDone = true;
    if (w.old.isEmpty())
        return;
    QList<qint64> ids;
    for (const Old &o : w.old)
        ids << o.id;
    // Only this key's recorded row ids are reversed, so rows written for other keys are left
    // alone.
    led.reverse(w.mk, &ids);
}

// What every stored line of the goods wants of the ledger (store bills, stocktakes, price adjustments), with the
// ledger rows it has now; a ledger row of no line is a want of nothing. Reads only.
QMap<QString, Want> wantedMoves(const ledger::StockLedger &led, const QString &goods)
{
    const QSqlDatabase c = led.db();
    const bool batch = led.isBatch(goods);
    QMap<QString, Want> wants;

    sql::Query sq(c, QStringLiteral("SELECT l.bill_id, l.pcbh, l.amount, l.unit_price, b.kclx, b.room_id, b.roomout_id, "
                                   "b.jzflag, b.input_date, b.roomout_bill_id FROM store_bill_list l JOIN store_bill b "
                                   "ON b.bill_id = l.bill_id WHERE l.material_id = ?"));
    sq.add(goods);
    sq.exec();
    // A line with an empty or unknown type stops the recount with E17 instead of being skipped.
    static const QStringList valid = movement::storeBillCodes();
    while (sq.next()) {
        Want w;
        w.mk = MoveKey{QStringLiteral("S"), sq.value(0).toString(), goods, sq.value(1).toString()};
        w.kclx = sq.value(4).toString().trimmed();
        if (!valid.contains(w.kclx))
            fail("E17", QStringLiteral("单据 %1 没有库存类型，无法计算库存").arg(w.mk.billId));
        // The stored value as the driver gives it: SQLite hands a REAL back as a double, whose text may be written
        // with an exponent ("1e-04"); PostgreSQL hands the numeric's text.
        const auto amount = Decimal::tryFromVariant(sq.value(2));
        if (!amount || *amount < Decimal())
            fail("E25", QStringLiteral("单据 %1 中商品 %2 的数量或单价“%3”无效").arg(w.mk.billId, goods, sq.value(2).toString()));
        w.qty = *amount;
        // Prices are validated only for fixed-price types, whose incoming cost is the line price;
        // other types read the price without a check.
        if (kFixedPrice.contains(w.kclx)) {
            const auto price = Decimal::tryFromVariant(sq.value(3));
            if (!price || *price < Decimal())
                fail("E25", QStringLiteral("单据 %1 中商品 %2 的数量或单价“%3”无效").arg(w.mk.billId, goods, sq.value(3).toString()));
            w.price = *price;
        } else {
            w.price = Decimal::fromVariant(sq.value(3));
        }
        w.room = sq.value(5).toString().trimmed();
        w.roomout = sq.value(6).toString().trimmed();
        // A settled exchange keeps exists true but wants a zero quantity, so its old rows are
        // reversed and nothing is reapplied.
        if (movesNothingWhenSettled(w.kclx) && sq.value(7).toString().trimmed() == QLatin1String("1"))
            w.qty = Decimal();
        const auto when = ledger::normTsOpt(sq.value(8).toString());
        if (!when)
            fail("E20", QStringLiteral("日期“%1”无效（单据 %2）").arg(sq.value(8).toString(), w.mk.billId));
        w.moment = *when;
        w.roomoutBillId = sq.value(9).toString().trimmed();
        // On batch goods, the line's pcbh is the batch the move must use.
        w.fixedBatch = batch ? w.mk.linePcbh : QString();
        w.exists = true;
        wants.insert(mkKey(w.mk), w);
    }
    sql::Query pq(c, QStringLiteral("SELECT l.bill_id, l.pcbh, l.amount, b.room_id, b.input_date FROM pd_bill_list l "
                                   "JOIN pd_bill b ON b.bill_id = l.bill_id WHERE l.material_id = ?"));
    pq.add(goods);
    pq.exec();
    while (pq.next()) {
        Want w;
        w.mk = MoveKey{QStringLiteral("P"), pq.value(0).toString(), goods, pq.value(1).toString()};
        w.kclx = movement::codeOf(movement::Source::Stocktake);
        // The stocktake quantity is the signed counted difference, taken as stored without checks.
        w.qty = Decimal::fromVariant(pq.value(2));
        w.room = pq.value(3).toString().trimmed();
        const auto when = ledger::normTsOpt(pq.value(4).toString());
        if (!when)
            fail("E20", QStringLiteral("日期“%1”无效（单据 %2）").arg(pq.value(4).toString(), w.mk.billId));
        w.moment = *when;
        w.fixedBatch = batch ? w.mk.linePcbh : QString();
        w.exists = true;
        wants.insert(mkKey(w.mk), w);
    }
    sql::Query tq(c, QStringLiteral("SELECT bill_id FROM tj_bill_list WHERE material_id = ?"));
    tq.add(goods);
    tq.exec();
    while (tq.next()) {
        Want w;
        // Price adjustments are keyed by bill only, with no line batch.
        w.mk = MoveKey{QStringLiteral("T"), tq.value(0).toString(), goods, QString()};
        w.kclx = movement::codeOf(movement::Source::PriceAdjustment);
        w.exists = true;
        wants.insert(mkKey(w.mk), w);
    }

    // Rows of source A are left out of the comparison and so are never reversed here. Rows are
    // read in id order, so each key's old list keeps insertion order. A row with no matching line
    // opens a want with exists false and the row's own type.
    sql::Query aq(c, QStringLiteral("SELECT id, src, bill_id, line_pcbh, room_id, pcbh, qty, cb_money, kclx FROM store_move "
                                   "WHERE material_id = ? AND src <> 'A' ORDER BY id"));
    aq.add(goods);
    aq.exec();
    while (aq.next()) {
        const MoveKey mk{aq.value(1).toString(), aq.value(2).toString(), goods, aq.value(3).toString()};
        auto it = wants.find(mkKey(mk));
        if (it == wants.end()) {
            Want w;
            w.mk = mk;
            w.kclx = aq.value(8).toString();
            it = wants.insert(mkKey(mk), w);
        }
        it->old << Old{aq.value(0).toLongLong(), aq.value(4).toString(), aq.value(5).toString(), aq.value(8).toString(),
                       Decimal::fromVariant(aq.value(6)), Decimal::fromVariant(aq.value(7))};
    }
    return wants;
}

// The wants whose ledger rows are not what their line wants.
QList<Want *> changedOf(QMap<QString, Want> &wants, bool batch)
{
    // This returns pointers into wants, so wants must not gain or lose entries while the list is
    // in use.
    QList<Want *> changed;
    for (Want &w : wants)
        if (!unchanged(w, batch))
            changed << &w;
    return changed;
}

} // namespace

RecountFinding findRecount(ledger::StockLedger &led, const QString &goods)
{
    QMap<QString, Want> wants = wantedMoves(led, goods);
    // Reports Ledger without writing anything when any key differs.
    if (!changedOf(wants, led.isBatch(goods)).isEmpty())
        return RecountFinding::Ledger;
    // The recount of a goods whose ledger rows stay is the rebuild of its derived values: made once here, its writes
    // held back.
    led.deferWrites();
    // An empty rebuild result means the derived values already matched.
    return led.rebuild(goods, false).isEmpty() ? RecountFinding::Nothing : RecountFinding::Derived;
}

void recountGoods(ledger::StockLedger &led, const QString &goods)
{
    const QSqlDatabase c = led.db();
    const bool batch = led.isBatch(goods);
    QMap<QString, Want> wants = wantedMoves(led, goods);
    QList<Want *> changed = changedOf(wants, batch);
    // A consistent ledger still gets its derived values rebuilt.
    if (changed.isEmpty()) {
        led.rebuild(goods, false);
        return;
    }
    // Reapplied moves meet stock in the order of their moments, with ties broken by bill and line
    // batch so the order is the same on every run.
    std::sort(changed.begin(), changed.end(), [](const Want *a, const Want *b) {
        if (a->moment != b->moment)
            return a->moment < b->moment;
        if (a->mk.billId != b->mk.billId)
            return a->mk.billId < b->mk.billId;
        return a->mk.linePcbh < b->mk.linePcbh;
    });
    // Phase 1: what only raises stock.
    for (Want *w : changed) {
        // Keys whose rows are all issues are reversed first, because undoing an issue only puts
        // stock back.
        bool allOut = !w->old.isEmpty();
        for (const Old &o : w->old)
            allOut = allOut && o.qty < Decimal();
        if (allOut)
            reverseOld(led, *w);
    }
    for (Want *w : changed) {
        if (!addsOnly(*w))
            continue;
        // Before an adding key's old rows are reversed, each (room, batch) they touched must still
        // hold at least what they added. For example, old rows that added 5 to a stock row now at
        // 3 would leave -2, so their reversal waits for phase 2 while the new receipt is still
        // applied now. Rows with no room are not checked.
        bool safe = true;
        if (!w->oldDone) {
            QMap<QString, Decimal> take;
            for (const Old &o : w->old)
                if (!o.room.isEmpty())
                    take[o.room + QChar(0x1f) + o.pcbh] += o.qty;
            for (auto it = take.constBegin(); it != take.constEnd(); ++it) {
                const QStringList parts = it.key().split(QChar(0x1f));
                if (led.rowQty(parts.at(0), goods, parts.at(1)) - it.value() < Decimal())
                    safe = false;
            }
        }
        if (safe && !w->oldDone)
            reverseOld(led, *w);
        applyNew(led, *w);
    }
    // Phase 2: everything else.
    for (Want *w : changed)
        if (!w->oldDone)
            reverseOld(led, *w);
    // A price-adjustment key reaches here only when its line is gone, so it is only reversed and
    // never reapplied.
    for (Want *w : changed)
        if (!w->newDone && w->mk.src != "T")
            applyNew(led, *w);

    // Costs back onto the lines that moved.
    QSet<QString> pdBills;
    for (Want *w : changed) {
        if (!w->exists)
            continue;
        // Store lines get their cost written back with sign +1 for incoming types and -1 for every
        // other type.
        if (w->mk.src == "S") {
            const int sign = kIn.contains(w->kclx) ? 1 : -1;
            led.writeLineCost(w->mk, sign);
        } else if (w->mk.src == "P") {
            // A stocktake line's money comes from its key's rows of the difference's sign, negated
            // for issues. The unit price is |money| ÷ |qty| via ledger::divR4, while fact_money
            // keeps the sign. A zero difference writes nothing to its line, but its bill's summary
            // is still rewritten.
            const Decimal money = w->qty > Decimal() ? led.keyMoney(w->mk, 1) : -led.keyMoney(w->mk, -1);
            const Decimal absQ = w->qty < Decimal() ? -w->qty : w->qty;
            if (!absQ.isZero())
                sql::exec(c, QStringLiteral("UPDATE pd_bill_list SET unit_price = ?, fact_money = ? WHERE bill_id = ? AND "
                                           "material_id = ? AND pcbh = ?"),
                         {ledger::divR4(money < Decimal() ? -money : money, absQ).toVariant(), money.toVariant(),
                          w->mk.billId, goods, w->mk.linePcbh});
            pdBills.insert(w->mk.billId);
        }
    }
    // One summary is written per stocktake bill touched, after all its lines are done.
    for (const QString &b : pdBills)
        writeStocktakeSummary(c, b, goods);
    // The derived values are rebuilt last, from the ledger as it now stands.
    led.rebuild(goods, false);
}

namespace {

void yj_tmpkc(db::ProcCall &call)
{
    requireText(call, QStringLiteral("@ycl"));
    const QString goods = param(call, "@ycl");
    ledger::StockLedger led(call.db());
    // The goods is locked before its lines and ledger rows are read.
    led.lockGoods(goods);
    recountGoods(led, goods);
    call.setOut(QStringLiteral("@current_num"), 0);
}

db::ParamDecl text(const char *name, int size)
{
    return db::ParamDecl{QString::fromLatin1(name), db::ParamKind::Text, db::ParamDir::In, size};
}

} // namespace

void registerRecountProcs()
{
    // @ycl names the goods to recount.
    db::registerProc(QStringLiteral("yj_tmpkc"),
                     {text("@kfbm", 50), text("@ycl", 50), text("@jzsj", 50), text("@nd", 50),
                      db::ParamDecl{QStringLiteral("@current_num"), db::ParamKind::Integer, db::ParamDir::Out, 50}},
                     yj_tmpkc);
}

} // namespace procedures
