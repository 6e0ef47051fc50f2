/*
 * Holds the database side of internal-distribution batch bills: lookups on buhuo_bill and
 * store_bill, header preparation, grid and list submission, and the loading of range prices and
 * supplier ranges into a lens grid's tables. submitLens and submitGoods first refuse a header
 * without an other room, then inside one db::Write run refuse an empty grid or list, stamp the
 * batch marks, pass the marked header to prepareHeader and only then call the component's own
 * submit. loadBasisPrices and loadVarietyRanges also do all their reads and writes inside a single
 * db::Write run.
 */
#include "distribution/batch_posting.h"
#include "bills/bill_store.h"
#include "bills/stored_bill.h"
#include "optical/lens_rules.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/ui/money.h"

#include <QMap>

namespace distribution {

using bills::BillHeader;
using optical::LensGrid;
using optical::LensRange;

namespace {

// Whitespace counts as empty, so an other room of "  " is refused; both submits call this before
// their transaction starts.
void refuseWithoutOtherRoom(const BillHeader &h)
{
    if (h.otherRoomId.trimmed().isEmpty())
        throw db::Refusal(QString(), QStringLiteral("入库库房编号不能为空!"));
}

} // namespace

QString kindOf(Member m) { return memberKind(m).flag; }

QString kclxOf(Member m) { return memberKind(m).kclx; }

QStringList priceBases()
{
    return {QStringLiteral("0.自定义价格"), QStringLiteral("1.进价"), QStringLiteral("2.出库价格"),
            QStringLiteral("3.发货价格")};
}

// Any code other than "1", "2" or "3" gives nullopt, including "0", an empty string and a padded "
// 1", since the code is compared untrimmed.
std::optional<db::Decimal> basisPrice(const LensRange &r, const QString &basis)
{
    if (basis == QLatin1String("1"))
        return r.jj;
    if (basis == QLatin1String("2"))
        return r.xjjg;
    if (basis == QLatin1String("3"))
        return r.phjg;
    return std::nullopt;
}

// The class must match classCode and also fall in the lens or non-lens set, so a call with lenses
// true and classCode "02" always answers false; an issue alone may take over a request without a
// roomout_id.
bool requestFits(const QSqlDatabase &db, Member m, const QString &requestNo, const QString &classCode, bool lenses)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ? AND flag = ? AND plbz = '1' AND "
                                 "plclass_id = ?");
    sql += lenses ? QStringLiteral(" AND plclass_id IN ('01', '03')")
                  : QStringLiteral(" AND plclass_id <> '01' AND plclass_id <> '03'");
    if (m != Member::Issue)
        sql += QStringLiteral(" AND roomout_id IS NOT NULL");
    return db::scalar(db, sql, {requestNo.trimmed(), kindOf(m), classCode}).toInt() > 0;
}

QString requestBasis(const QSqlDatabase &db, const QString &requestNo)
{
    return db::scalar(db, QStringLiteral("SELECT zxjgbz FROM buhuo_bill WHERE bill_id = ?"), {requestNo.trimmed()})
        .toString()
        .trimmed();
}

QString billBasis(const QSqlDatabase &db, const QString &billNo)
{
    return db::scalar(db, QStringLiteral("SELECT zxjgbz FROM store_bill WHERE bill_id = ?"), {billNo.trimmed()})
        .toString()
        .trimmed();
}

// No flag is tested, so a bill of any kind counts.
bool billStored(const QSqlDatabase &db, const QString &billNo)
{
    return db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?"), {billNo.trimmed()}).toInt() >
           0;
}

// Only the first matching row is read.
std::optional<BillSettlement> billSettlement(const QSqlDatabase &db, const QString &billNo)
{
    db::Result h = db::exec(db, QStringLiteral("SELECT total_money, jzbfje, wjzbfje FROM store_bill WHERE bill_id = ?"),
                            {billNo.trimmed()});
    if (!h.next())
        return std::nullopt;
    return BillSettlement{db::Decimal::fromVariant(h.value(0)), db::Decimal::fromVariant(h.value(1)),
                          db::Decimal::fromVariant(h.value(2))};
}

// For a stock-in or a return the basis passed on is always empty; only an issue carries the user's
// basis.
void prepareHeader(const QSqlDatabase &db, Member m, const BillHeader &h)
{
    const bills::BillIdentity id = memberKind(m).identity();
    const QString billNo = h.billNo.trimmed();
    const QString basis = m == Member::Issue ? h.priceBasis : QString();
    // NoBill writes the new header and returns without the room check below; Done and Audited both
    // fall through to it, so an audited bill is not refused here.
    switch (bills::billState(db, QStringLiteral("store_bill"), id, billNo)) {
    case bills::Outcome::OtherKind:
        // Only a bill of this window's own kind is ever changed here.
        throw db::Refusal(QString(), QStringLiteral("单据%1不是本类单据,不能在这里修改!").arg(billNo));
    case bills::Outcome::NoBill: {
        // A new bill: the other room, the bill the goods came with (never on an issue), the price basis and the
        // window's date (today when unset).
        BillHeader head = h;
        head.flag = id.flag;
        head.kclx = id.kclx;
        head.sourceBill = m == Member::Issue ? QString() : h.sourceBill;
        head.priceBasis = basis;
        optical::ensureStoreHeader(db, head);
        return;
    }
    case bills::Outcome::Done:
    case bills::Outcome::Audited:
        break;
    }
    // The stock was checked in the grid's room: the bill must move that room's stock.
    const QString room =
        db::scalar(db, QStringLiteral("SELECT room_id FROM store_bill WHERE bill_id = ?"), {billNo}).toString().trimmed();
    // Both sides are trimmed, so a stored room "01" and a header room " 01 " match.
    if (room != h.roomId.trimmed())
        throw db::Refusal(QString(), QStringLiteral("单据%1的库房是%2,与当前库房%3不同,不能提交!")
                                         .arg(billNo, room, h.roomId.trimmed()));
    // An existing stock-in or return keeps whatever basis it already stores.
    if (m == Member::Issue)
        bills::BillWriter(db, id).setPriceBasis(billNo, basis);
}

// The billNo argument, not h.billNo, decides the bill number: it is trimmed and copied into the
// marked header that goes to prepareHeader.
LensGrid::SubmitResult submitLens(const QSqlDatabase &db, LensGrid &g, Member m, const BillHeader &h,
                                  const optical::LensSelection &s, const QString &billNo, bool overwrite)
{
    const QString no = billNo.trimmed();
    refuseWithoutOtherRoom(h);
    LensGrid::SubmitResult r;
    db::Write(db).run([&] {
        // A cell counts as filled when parseCell does not report it empty, whatever its quantity
        // or price holds.
        int filled = 0;
        for (const LensGrid::Row &row : g.rows())
            for (const QString &col : g.columns())
                if (!optical::parseCell(row.cells.value(col)).empty)
                    ++filled;
        // A grid without a filled cell never replaces a stored bill's lines.
        if (filled == 0)
            throw db::Refusal(QString(), overwrite ? QStringLiteral("表格中没有数据,单据%1的明细没有被覆盖!").arg(no)
                                                   : QStringLiteral("表格中没有数据,没有生成单据!"));
        BillHeader head = optical::withBatchMarks(h, s.classCode, s.variety, QString::number(s.myopia));
        head.billNo = no;
        prepareHeader(db, m, head);
        // The zero-saved refusal is thrown inside the same run, after the component's submit has
        // written.
        r = g.submit(h, s, no, overwrite);
        if (r.saved == 0)
            throw db::Refusal(QString(), QStringLiteral("没有数量和价格都填写完整的数据,单据%1没有保存!").arg(no));
    });
    return r;
}

optical::GoodsList::SubmitResult submitGoods(const QSqlDatabase &db, optical::GoodsList &l, Member m,
                                             const BillHeader &h, const optical::GoodsSelection &s,
                                             const QString &billNo, bool overwrite)
{
    const QString no = billNo.trimmed();
    refuseWithoutOtherRoom(h);
    optical::GoodsList::SubmitResult r;
    db::Write(db).run([&] {
        // Emptiness here is the row count, not filled cells as in submitLens.
        if (l.rows().isEmpty())
            throw db::Refusal(QString(), overwrite ? QStringLiteral("列表中没有数据,单据%1的明细没有被覆盖!").arg(no)
                                                   : QStringLiteral("列表中没有数据,没有生成单据!"));
        BillHeader head = optical::withBatchMarks(h, s.classCode, s.variety);
        head.billNo = no;
        prepareHeader(db, m, head);
        r = l.submit(h, s, no, overwrite);
        if (r.saved == 0)
            throw db::Refusal(QString(), QStringLiteral("没有可以保存的记录,单据%1没有保存!").arg(no));
    });
    return r;
}

// With basis "0" the typed cell prices are kept and only the ranges' sl and je are recomputed; any
// other basis strips the prices first, so rows and cols below are read after the strip.
void loadBasisPrices(const QSqlDatabase &db, LensGrid &g, const QString &basis)
{
    const bool own = basis == QLatin1String("0");
    db::Write(db).run([&] {
        if (!own)
            g.stripPrices();
        const QList<LensGrid::Row> rows = g.rows();
        const QStringList cols = g.columns();
        QMap<QPair<qint64, QString>, QString> cells;
        for (const LensRange &range : g.ranges()) {
            const std::optional<db::Decimal> price = basisPrice(range, basis);
            bool anyColumn = false;
            db::Decimal sum, money;
            for (const QString &col : cols) {
                const db::Decimal cyl = optical::cylinderValue(col);
                // The bounds are inclusive, and a range missing either cylinder bound matches no
                // column, so its row in the range table is left as it was.
                if (!(range.zBegin && range.zEnd && *range.zBegin <= cyl && cyl <= *range.zEnd))
                    continue;
                anyColumn = true;
                for (const LensGrid::Row &row : rows) {
                    const auto sphere = optical::number(row.jsds);
                    if (!sphere || !range.covers(*sphere, cyl))
                        continue;
                    const optical::Cell cell = optical::parseCell(row.cells.value(col));
                    if (cell.empty)
                        continue;
                    // One non-numeric quantity in any covered cell refuses the whole load.
                    const auto q = optical::number(cell.qty);
                    if (!q)
                        throw db::Refusal(
                            QString(), ui::numberRefusalText(
                                           QStringLiteral("球镜%1柱镜%2的数量").arg(row.jsds, optical::cylinderText(col)),
                                           cell.qty,
                                           QStringLiteral("球镜%1柱镜%2的数量“%3”不是数字")
                                               .arg(row.jsds, optical::cylinderText(col), cell.qty)));
                    sum += *q;
                    // On basis "0" a cell whose price does not parse adds to sl but not to je:
                    // cells 2 @ 10 and 3 with no price give sl 5, je 20.00.
                    if (own) {
                        if (const auto p = optical::number(cell.price))
                            money += *q * *p;
                    } else if (price) {
                        // The map is keyed by row id and column, so when ranges overlap the last
                        // range to reach a cell sets its price.
                        cells[{row.id, col}] = optical::withPrice(row.cells.value(col), price->toString());
                    }
                }
            }
            if (!anyColumn)
                continue;
            // With basis "1" to "3" and price 12.50 over quantities 2 and 3, sl is 5 and je 62.50;
            // a basis with no price for the range leaves je NULL.
            std::optional<db::Decimal> je;
            if (own)
                je = money.r2();
            else if (price)
                je = (*price * sum).r2();
            optical::refuseUnkeptRangeSums(db, sum, je);
            db::exec(db, QStringLiteral("UPDATE %1 SET sl = ?, je = ? WHERE id = ?").arg(g.config().rangeTable),
                     {sum.toVariant(), je ? je->toVariant() : QVariant(QMetaType(QMetaType::QString)), range.id});
        }
        // Cell prices are written only after every range has been summed, and the column key
        // becomes the column name in the UPDATE.
        for (auto it = cells.begin(); it != cells.end(); ++it)
            db::exec(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(g.config().cellTable, it.key().second),
                     {it.value(), it.key().first});
    });
}

// The grid's ranges are cleared first, so every call replaces them with the supplier's ranges for
// this variety and class, in id order.
int loadVarietyRanges(const QSqlDatabase &db, const LensGrid &g, const bills::BillHeader &h, const optical::LensSelection &s)
{
    int count = 0;
    db::Write(db).run([&] {
        g.clearRanges();
        db::Result r = db::exec(db,
                                QStringLiteral("SELECT q_begin, q_end, z_begin, z_end FROM provider_jpfwb WHERE "
                                               "provider_id = ? AND jppz_id = ? AND class_id = ? ORDER BY id"),
                                {h.partnerId.trimmed(), s.variety, s.classCode});
        // All bounds are read into a list before any catalogue query runs.
        QList<QVariantList> bounds;
        while (r.next())
            bounds << QVariantList{r.value(0), r.value(1), r.value(2), r.value(3)};
        // Numeric bounds are normalised before they build a material id; text that does not parse
        // is used as it stands.
        auto power = [](const QVariant &v) {
            const auto d = optical::number(v.toString());
            return d ? optical::normalisePower(d->toString()) : v.toString();
        };
        for (const QVariantList &b : bounds) {
            // The corner lens is the one at q_begin and z_begin.
            const QString corner = optical::BuildLensMaterialId(s.classCode, h.partnerId.trimmed(), s.variety, s.myopia,
                                                                power(b[0]), power(b[2]))
                                       .materialId;
            // The four prices start as NULL and stay so when the corner is not in material_list;
            // their order matches the SELECT and the INSERT column list.
            QVariantList prices{QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::QString)),
                                QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::QString))};
            db::Result c = db::exec(
                db, QStringLiteral("SELECT jylsj, xjjg, phjg, jj FROM material_list WHERE material_id = ?"), {corner});
            if (c.next())
                for (int i = 0; i < 4; ++i)
                    prices[i] = c.value(i);
            db::exec(db,
                     QStringLiteral("INSERT INTO %1 (bill_id, room_id, userid, winid, q_begin, q_end, z_begin, z_end, "
                                    "jylsj, xjjg, phjg, jj) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                         .arg(g.config().rangeTable),
                     QVariantList{h.billNo.trimmed(), g.key().factory, g.key().user, g.key().window} + b + prices);
        }
        // The count is the number of supplier ranges inserted, priced or not.
        count = int(bounds.size());
    });
    return count;
}

} // namespace distribution
