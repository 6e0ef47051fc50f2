#include "bills/bill_writes.h"
#include "database/procedures/movement_types.h"
#include "database/procedures/stock_ledger.h"
#include "platform/db/engine_amounts.h"
#include "platform/ui/ui.h"

#include <QMap>
#include <algorithm>

// The range check of the figures a line moves: the bill's total, and the goods' stock, year columns and month-end
// book stock in each room the line reaches and in every room together.
namespace bills {

namespace {

using db::Decimal;

// Whether a figure with what a line adds to it stays within the range of a number (both are within it, so their raw
// sum cannot overflow).
bool staysInRange(Decimal figure, Decimal added)
{
    const int64_t sum = figure.raw() + added.raw();
    return sum >= -Decimal::MaxRaw && sum <= Decimal::MaxRaw;
}

db::Refusal pastRange(const QString &text, const QString &focus)
{
    return db::Refusal(ui::kInfo, text, focus);
}

// The stock row columns a line changes, with their names in the refusal. Year columns take their captions.
const QString kQty = QStringLiteral("current_num"), kValue = QStringLiteral("kc_money");
const QString kOpening = QStringLiteral("nckc"), kClosing = QStringLiteral("nmkc"), kClosingValue = QStringLiteral("nmkcje");

QString figureName(const QString &column)
{
    if (column == kQty)
        return QStringLiteral("库存");
    if (column == kValue)
        return QStringLiteral("库存金额");
    if (column == kOpening)
        return QStringLiteral("年初库存");
    if (column == kClosing)
        return QStringLiteral("年末库存");
    if (column == kClosingValue)
        return QStringLiteral("年末库存金额");
    for (const movement::YearColumnInfo &c : movement::yearColumns())
        if (column == QLatin1String(c.name))
            return QString::fromUtf8(c.caption);
    return column;
}

// What the line adds to one figure, and the word of the movement that adds it ("入库", "出库").
struct Change {
    Decimal added;
    QString verb;
};
// Changes by column, in the order they are checked.
using Changes = QList<std::pair<QString, Change>>;

void add(Changes &to, const QString &column, Decimal added, const QString &verb)
{
    for (auto &[c, ch] : to)
        if (c == column) {
            ch.added += added;
            return;
        }
    to.append({column, Change{added, verb}});
}

QString refusalText(const QString &place, const QString &figure, Decimal now, const QString &verb)
{
    return place + QStringLiteral("现有产品") + figure + now.toString() + QLatin1Char(',') + verb +
           QStringLiteral("后") + figure + QStringLiteral("超出范围，绝对值不能超过 99999999999999.9999，操作中止！");
}

} // namespace

std::pair<Decimal, Decimal> goodsOnBill(const QSqlDatabase &db, const QString &lineTable, const QString &billNo,
                                        const QString &goods, const std::optional<QString> &batch)
{
    QString sql = QStringLiteral("SELECT amount, fact_money FROM %1 WHERE bill_id = ? AND material_id = ?").arg(lineTable);
    QVariantList params{billNo.trimmed(), goods.trimmed()};
    if (batch) {
        sql += QStringLiteral(" AND pcbh = ?");
        params << batch->trimmed();
    }
    Decimal qty, money;
    db::Result r = db::exec(db, sql, params);
    while (r.next()) {
        qty += Decimal::fromVariant(r.value(0));
        money += Decimal::fromVariant(r.value(1));
    }
    return {qty, money};
}

namespace {

// requireFiguresInRange's check of one line of a bill of the movement type kclx; total: the bill keeps a total.
// A refusal focuses the box named focus.
void requireLineInRange(const QSqlDatabase &db, bool total, const QString &kclx, const LineChange &c,
                        const QString &focus)
{
    const auto refuse = [&focus](const QString &text) { return pastRange(text, focus); };
    if (total && !staysInRange(c.total, c.money))
        throw refuse(QStringLiteral("本单总金额%1,增加本条明细后超出范围，总金额的绝对值不能超过 "
                                    "99999999999999.99，操作中止！")
                         .arg(c.total.toString()));
    const movement::Type *type = movement::find(kclx);
    if (!type)
        return;
    // The sides of the movement: the goods going into (+1) or out of (−1) a room, with the value they carry where
    // the line's own price costs them (goods leaving, or coming in at a stock cost, lower or carry a value the
    // line does not name).
    struct Side {
        QString room;
        int sign;
    };
    QList<Side> sides;
    switch (type->direction) {
    case movement::Direction::In:
        sides = {{c.roomId, 1}};
        break;
    case movement::Direction::Out:
        sides = {{c.roomId, -1}};
        break;
    case movement::Direction::PassThrough:
        sides = {{c.roomId, 1}, {c.roomId, -1}};
        break;
    case movement::Direction::Transfer:
        sides = {{c.roomId, -1}, {c.otherRoomId.trimmed(), 1}};
        break;
    case movement::Direction::Counted:
    case movement::Direction::Value:
        return;
    }
    const QString &curryear = c.curryear;
    // A bill without a day (a till's sale, dated when it is written) is of today.
    const QDate day = c.date.isValid() ? c.date : QDate::currentDate();
    const QString year = day.toString(QStringLiteral("yyyy"));
    const QString month = day.toString(QStringLiteral("yyyy-MM"));
    const QString in = QStringLiteral("入库"), out = QStringLiteral("出库");

    // What the line adds to each room's stock and year figures, to every room's stock, and to the month-end stock
    // of each room and of every room ("").
    QMap<QString, Changes> rooms;
    QStringList roomOrder;
    Changes all;
    QMap<QString, std::pair<Change, Change>> months; // by room: quantity, value
    for (const Side &s : sides) {
        const Decimal qty = s.sign > 0 ? c.qty : -c.qty;
        const bool valued = type->fixedCost();
        const Decimal value = valued ? (s.sign > 0 ? c.money : -c.money) : Decimal();
        const QString &verb = s.sign > 0 ? in : out;
        if (!roomOrder.contains(s.room))
            roomOrder << s.room;
        Changes &room = rooms[s.room];
        add(room, kQty, qty, verb);
        add(all, kQty, qty, verb);
        if (valued) {
            add(room, kValue, value, verb);
            add(all, kValue, value, verb);
        }
        if (!curryear.isEmpty() && year <= curryear) {
            if (year < curryear) {
                add(room, kOpening, qty, verb);
            } else if (const auto col = movement::yearColumnOf(kclx, s.sign); col != movement::YearColumn::None) {
                const movement::YearColumnInfo &info = movement::yearColumn(col);
                add(room, QString::fromLatin1(info.name), info.factor > 0 ? qty : -qty, verb);
            }
            add(room, kClosing, qty, verb);
            if (valued)
                add(room, kClosingValue, value, verb);
        }
        for (const QString &r : {s.room, QString(QLatin1String(""))}) {
            auto &[q, v] = months[r];
            q.added += qty;
            q.verb = verb;
            if (valued) {
                v.added += value;
                v.verb = verb;
            }
        }
    }

    // The figures as they stand: each room's stock rows summed, every room's stock.
    QStringList columns{kQty, kValue, kOpening};
    for (const movement::YearColumnInfo &i : movement::yearColumns())
        columns << QString::fromLatin1(i.name);
    columns << kClosing << kClosingValue;
    QStringList sums;
    for (const QString &col : std::as_const(columns))
        sums << QStringLiteral("SUM(%1)").arg(col);
    QMap<QString, QMap<QString, Decimal>> stored;
    QMap<QString, Decimal> everyRoom;
    db::Result r = db::exec(db,
                            QStringLiteral("SELECT room_id, %1 FROM material_list_room WHERE material_id = ? GROUP BY "
                                           "room_id")
                                .arg(sums.join(QStringLiteral(", "))),
                            {c.goods.trimmed()});
    while (r.next()) {
        const QString room = r.value(0).toString().trimmed();
        for (int i = 0; i < columns.size(); ++i) {
            const Decimal v = Decimal::fromVariant(r.value(i + 1));
            if (roomOrder.contains(room))
                stored[room][columns.at(i)] = v;
            if (columns.at(i) == kQty || columns.at(i) == kValue)
                everyRoom[columns.at(i)] += v;
        }
    }

    const auto roomPlace = [&](const QString &room) {
        if (room.isEmpty())
            return QStringLiteral("各库房");
        const QString name =
            db::scalar(db, QStringLiteral("SELECT room_name FROM storeroom WHERE room_id = ?"), {room}).toString();
        return QStringLiteral("*") + name.trimmed() + QStringLiteral("*库房");
    };
    const auto check = [&](const QString &room, const QString &column, Decimal now, const Change &ch) {
        if (!staysInRange(now, ch.added))
            throw refuse(refusalText(roomPlace(room), figureName(column), now, ch.verb));
    };
    const auto checkStock = [&](const QString &room, const Changes &changes, const QMap<QString, Decimal> &now,
                                bool stockOnly) {
        for (const auto &[column, ch] : changes)
            if (!ch.added.isZero() && ((column == kQty || column == kValue) == stockOnly))
                check(room, column, now.value(column), ch);
    };
    for (const QString &room : std::as_const(roomOrder))
        checkStock(room, rooms.value(room), stored.value(room), true);
    checkStock(QString(), all, everyRoom, true);
    for (const QString &room : std::as_const(roomOrder))
        checkStock(room, rooms.value(room), stored.value(room), false);

    // The month-end rows from the line's month on, each room's before every room's; a month without its row takes
    // the latest earlier one's balance, so the latest row up to the line's month counts too (as that month).
    QStringList marks;
    QVariantList params{c.goods.trimmed()};
    for (auto it = months.constBegin(); it != months.constEnd(); ++it) {
        marks << QStringLiteral("?");
        params << it.key();
    }
    params << month;
    db::Result m = db::exec(db,
                            QStringLiteral("SELECT e.room_id, e.month, e.qty, e.cb_money FROM store_month_end e WHERE "
                                           "e.material_id = ? AND e.room_id IN (%1) AND e.month >= COALESCE((SELECT "
                                           "MAX(x.month) FROM store_month_end x WHERE x.material_id = e.material_id "
                                           "AND x.room_id = e.room_id AND x.month <= ?), '') ORDER BY CASE WHEN "
                                           "e.room_id = '' THEN 1 ELSE 0 END, e.room_id, e.month")
                                .arg(marks.join(QStringLiteral(", "))),
                            params);
    while (m.next()) {
        const QString room = m.value(0).toString().trimmed();
        const QString at = std::max(m.value(1).toString().trimmed(), month);
        const auto &[qty, value] = months.value(room);
        const Decimal nowQty = Decimal::fromVariant(m.value(2)), nowValue = Decimal::fromVariant(m.value(3));
        if (!qty.added.isZero() && !staysInRange(nowQty, qty.added))
            throw refuse(refusalText(roomPlace(room), at + QStringLiteral("月末库存"), nowQty, qty.verb));
        if (!value.added.isZero() && !staysInRange(nowValue, value.added))
            throw refuse(refusalText(roomPlace(room), at + QStringLiteral("月末库存金额"), nowValue, value.verb));
    }
}

} // namespace

void requireFiguresInRange(const QSqlDatabase &db, const BillKind &k, const LineChange &c)
{
    const bool total = k.head.money != MoneyBox::None;
    requireLineInRange(db, total, k.kclx, c, QStringLiteral("Edit_cl_amount"));
    if (total)
        requireSettlementKept(db, BillMoney{c.total + c.money, c.paid}, QStringLiteral("Edit_cl_amount"));
}

void requireBillLinesInRange(const QSqlDatabase &db, const BillIdentity &id, const BillHeader &h,
                             const QList<GoodsMove> &lines, const QString &focus)
{
    const QString no = h.billNo.trimmed();
    LineChange bill{QString(), h.roomId.trimmed(), h.otherRoomId.trimmed(), h.date, {}, {}, {}, {}, {}};
    // A stored bill keeps its room, other room and day; its total is that of the lines it holds now.
    db::Result r = db::exec(db,
                            QStringLiteral("SELECT room_id, roomout_id, input_date FROM store_bill WHERE %1")
                                .arg(id.where()),
                            id.key(no));
    if (r.next()) {
        BillHeader stored;
        stored.setDateText(r.value(2).toString().trimmed());
        bill.roomId = r.value(0).toString().trimmed();
        bill.otherRoomId = r.value(1).toString().trimmed();
        bill.date = stored.date;
        bill.total = db::exactSum(db, QStringLiteral("SELECT fact_money FROM store_bill_list WHERE bill_id = ?"), {no});
        bill.paid = db::exactSum(db, QStringLiteral("SELECT givepart_money FROM owe_money_list WHERE bill_no = ?"), {no});
    }
    bill.curryear = ledger::StockLedger(db).curryear();
    // Each goods once, its lines summed, in the order first named.
    QList<GoodsMove> goods;
    for (const GoodsMove &l : lines) {
        const QString g = l.goods.trimmed();
        auto it = std::find_if(goods.begin(), goods.end(), [&g](const GoodsMove &m) { return m.goods == g; });
        if (it == goods.end())
            goods.append({g, l.qty, l.money});
        else {
            it->qty += l.qty;
            it->money += l.money;
        }
    }
    for (const GoodsMove &g : std::as_const(goods)) {
        // What the goods' lines on the bill hold now is what its new lines replace.
        const auto [heldQty, heldMoney] = goodsOnBill(db, QStringLiteral("store_bill_list"), no, g.goods);
        LineChange c = bill;
        c.goods = g.goods;
        c.qty = g.qty - heldQty;
        c.money = g.money - heldMoney;
        requireLineInRange(db, true, id.kclx, c, focus);
        bill.total += c.money;
    }
    // What the bill's total and settlement come to once every line is written.
    requireSettlementKept(db, BillMoney{bill.total, bill.paid}, focus);
}

} // namespace bills
