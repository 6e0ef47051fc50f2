/*
 * Keeps a lens order grid in two work tables, selected by the work key: cell rows (one per sphere
 * power, one column per cylinder, each cell holding "quantity/price") and price ranges, each
 * covering a box of sphere and cylinder powers. LensGridConfig picks the tables, the posting, the
 * line note and the copied range columns for a receipt, a return or an order. The grid is seeded
 * by generate, a file, a stored order or a stored bill. Range prices are written into cells, range
 * totals are summed, and check reports faults without writing. submit turns each filled cell into
 * a bill line and posts them inside one database write.
 */
#include "optical/lens_grid.h"
#include "optical/bill_head.h"
#include "optical/text_file.h"
#include "platform/db/db.h"
#include "platform/db/engine_amounts.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/report/report.h"
#include "platform/ui/money.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace optical {

namespace {

// Parses a stored column through its text with ui::boxNumber, so stored range bounds and prices
// are read the same way as numbers typed into the grid.
std::optional<db::Decimal> dec(const QVariant &v) { return ui::boxNumber(v.toString()); }

// Builds the cell label used in messages from the sphere text, the cylinder text and the lens
// goods code.
QString cellLabel(const QString &sphere, const QString &cylinder, const QString &code)
{
    return QStringLiteral("球镜%1柱镜%2的编码%3").arg(sphere, cylinder, code);
}

// The range's price of the configured column (jj unless a price basis picks xjjg or phjg).
const std::optional<db::Decimal> &rangePrice(const LensRange &g, const QString &column)
{
    // Any column name other than xjjg, phjg or dj gives jj. The returned reference points into g,
    // so it is valid only while g is.
    if (column == QLatin1String("xjjg"))
        return g.xjjg;
    if (column == QLatin1String("phjg"))
        return g.phjg;
    if (column == QLatin1String("dj"))
        return g.dj;
    return g.jj;
}

} // namespace

// The parser shared by sphere texts, quantities and prices, so all of them accept the same number
// forms.
std::optional<db::Decimal> number(const QString &text) { return ui::boxNumber(text); }

// A range with no price in the configured column has no money, so only its quantity is tested.
void refuseUnkeptRangeSums(const QSqlDatabase &db, db::Decimal quantity, const std::optional<db::Decimal> &money)
{
    db::refuseUnkept(db, QStringLiteral("价格范围的数量"), quantity);
    if (money)
        db::refuseUnkept(db, QStringLiteral("价格范围的金额"), *money);
}

// Names a line's money in messages by its typed quantity and price, trimmed.
QString lineMoneyName(const QString &qty, const QString &price)
{
    return QStringLiteral("数量“%1”乘单价“%2”的金额").arg(qty.trimmed(), price.trimmed());
}

// Reports instead of throwing, so check can gather every fault. It returns an empty string when
// the product exists and the database engine can keep it. Otherwise it returns the lineMoney text
// when no product is given, or the unkept text naming the amount.
QString lineMoneyFault(const QSqlDatabase &db, db::Decimal qty, db::Decimal price, const QString &qtyText,
                       const QString &priceText)
{
    const auto money = db::Decimal::lineMoney(qty, price);
    if (!money)
        return db::Decimal::lineMoneyText(qtyText.trimmed(), priceText.trimmed());
    if (!db::keepsAmount(db::engineOf(db), *money))
        return db::unkeptText(lineMoneyName(qtyText, priceText), money->toString());
    return QString();
}

// The throwing form of lineMoneyFault, used at submit. It refuses with the cell label in front and
// returns the money when the money is accepted.
db::Decimal requireLineMoney(const QSqlDatabase &db, const QString &label, db::Decimal qty, db::Decimal price,
                             const QString &qtyText, const QString &priceText)
{
    const auto money = db::Decimal::lineMoney(qty, price);
    if (!money)
        throw db::Refusal(QString(), label + QStringLiteral("：") +
                                         db::Decimal::lineMoneyText(qtyText.trimmed(), priceText.trimmed()) +
                                         QStringLiteral(",提交失败!"));
    db::refuseUnkept(db, label + QStringLiteral("：") + lineMoneyName(qtyText, priceText), *money);
    return *money;
}

bool LensRange::covers(const db::Decimal &sphere, const db::Decimal &cylinder) const
{
    return qBegin && qEnd && zBegin && zEnd && *qBegin <= sphere && sphere <= *qEnd && *zBegin <= cylinder &&
           cylinder <= *zEnd;
}

// Receipt setup on the store tables. rangeCopy names the range columns that submit copies to the
// bill, and importFlag "1" is passed to storedBatchList when an order is brought in.
LensGridConfig LensGridConfig::receipt()
{
    LensGridConfig c;
    c.cellTable = QStringLiteral("jptypetmp");
    c.rangeTable = QStringLiteral("jpjgtmp");
    c.postAs(productReceipt());
    c.lineNote = QStringLiteral("批量入库");
    // These are the range columns that keepRanges copies when a receipt is submitted.
    c.rangeCopy = {"q_begin", "q_end", "z_begin", "z_end", "jj", "xjjg", "phjg", "jylsj", "sl", "je", "zk"};
    c.importFlag = QStringLiteral("1");
    return c;
}

// Built from receipt so the tables and the other settings stay the same; only the posting, the
// note, the copied columns and the import flag differ.
LensGridConfig LensGridConfig::returns()
{
    LensGridConfig c = receipt();
    c.postAs(productReturn());
    c.lineNote = QStringLiteral("批量退货");
    // A return copies dj instead of xjjg and phjg.
    c.rangeCopy = {"q_begin", "q_end", "z_begin", "z_end", "dj", "jj", "jylsj", "sl", "je", "zk"};
    c.importFlag = QStringLiteral("2");
    return c;
}

// The order side leaves rangeCopy empty, so submit keeps no range rows for an order bill.
LensGridConfig LensGridConfig::order()
{
    LensGridConfig c;
    c.cellTable = QStringLiteral("buhuo_jptypetmp");
    c.rangeTable = QStringLiteral("buhuo_jpjgtmp");
    c.postAs(directOrder());
    c.lineNote = QStringLiteral("批量定货");
    return c;
}

LensGrid::LensGrid(QSqlDatabase db, LensGridConfig config, WorkKey key)
    : db_(std::move(db)), cfg_(std::move(config)), key_(std::move(key))
{
    // The key takes its side and user scoping from the config, so every where() built from key_
    // matches the tables this config names.
    key_.orderSide = cfg_.orderSide;
    key_.byUser = cfg_.keyByUser;
}

// The set of cylinder columns differs between the store side and the order side.
QStringList LensGrid::columns() const { return cellColumns(!cfg_.orderSide); }

// Cells are read as text. The rows are then sorted by the numeric value of jsds, so "-0.25" comes
// before "+1.00" even though a text sort would not put them that way. The sort is stable, so equal
// spheres keep their id order. A jsds that is not a number counts as 0 here.
QList<LensGrid::Row> LensGrid::rows() const
{
    QVariantList p;
    const QString w = where(p);
    const QStringList cols = columns();
    db::Result r = db::exec(
        db_, QStringLiteral("SELECT id, jsds, bill_id, %1 FROM %2 WHERE %3 ORDER BY id").arg(cols.join(", "), cfg_.cellTable, w),
        p);
    QList<Row> out;
    while (r.next()) {
        Row row;
        row.id = r.value(0).toLongLong();
        row.jsds = r.value(1).toString();
        row.billId = r.value(2).toString();
        for (int i = 0; i < cols.size(); ++i)
            row.cells[cols[i]] = r.value(3 + i).toString();
        out << row;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Row &a, const Row &b) { return a.jsds.toDouble() < b.jsds.toDouble(); });
    return out;
}

// Ranges come back in id order, and every bound and price may be absent. Callers depend on this
// order: loadRangePrices lets a later range win, and updateRangePrices uses the first range that
// covers a cell.
QList<LensRange> LensGrid::ranges() const
{
    QVariantList p;
    const QString w = where(p);
    db::Result r = db::exec(db_,
                            QStringLiteral("SELECT id, q_begin, q_end, z_begin, z_end, jj, xjjg, phjg, jylsj, dj FROM %1 "
                                           "WHERE %2 ORDER BY id")
                                .arg(cfg_.rangeTable, w),
                            p);
    QList<LensRange> out;
    while (r.next()) {
        LensRange g;
        g.id = r.value(0).toLongLong();
        g.qBegin = dec(r.value(1));
        g.qEnd = dec(r.value(2));
        g.zBegin = dec(r.value(3));
        g.zEnd = dec(r.value(4));
        g.jj = dec(r.value(5));
        g.xjjg = dec(r.value(6));
        g.phjg = dec(r.value(7));
        g.jylsj = dec(r.value(8));
        g.dj = dec(r.value(9));
        out << g;
    }
    return out;
}

bool LensGrid::hasRows() const
{
    QVariantList p;
    const QString w = where(p);
    return db::scalar(db_, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(cfg_.cellTable, w), p).toInt() > 0;
}

bool LensGrid::hasRanges() const
{
    QVariantList p;
    const QString w = where(p);
    return db::scalar(db_, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(cfg_.rangeTable, w), p).toInt() > 0;
}

// Runs in its own write.
void LensGrid::clearRanges() const
{
    db::Write(db_).run([&] {
        QVariantList p;
        const QString w = where(p);
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(cfg_.rangeTable, w), p);
    });
}

// The chosen price column is exposed to the report under the alias jg, one row per range in id
// order.
void LensGrid::bindRangePrices(report::Report &r, const QString &name, const QString &priceColumn) const
{
    QVariantList p;
    const QString w = where(p);
    r.bindQuery(name, db_, QStringLiteral("SELECT %1 AS jg FROM %2 WHERE %3 ORDER BY id").arg(priceColumn, cfg_.rangeTable, w),
                p);
}

// Clears both tables for this key, cells and ranges, then inserts one empty row per sphere. The
// wide sphere list is used when the config asks for it.
void LensGrid::generate()
{
    db::Write(db_).run([&] {
        QVariantList p;
        const QString w = where(p);
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(cfg_.cellTable, w), p);
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(cfg_.rangeTable, w), p);
        // "99" marks a store-side grid that is not yet tied to a saved bill; writesNewBill and
        // importStoredOrder use the same mark. The order side uses the order number instead.
        const QString bill = cfg_.orderSide ? key_.order.trimmed() : QStringLiteral("99");
        for (const QString &s : cfg_.wideRows ? sphereRowsWide() : sphereRows())
            db::exec(db_,
                     QStringLiteral("INSERT INTO %1 (jsds, bill_id, room_id, userid, winid) VALUES (?, ?, ?, ?, ?)")
                         .arg(cfg_.cellTable),
                     {s, bill, key_.factory, key_.user, cfg_.orderSide ? QString() : key_.window});
    });
}

// Opens no write of its own; callers call it inside one. Only cells that contain "/" are rewritten
// through stripPrice, and every other cell is left as it is.
void LensGrid::stripWithin() const
{
    for (const Row &row : rows())
        for (auto it = row.cells.begin(); it != row.cells.end(); ++it)
            if (it.value().contains(QLatin1Char('/')))
                db::exec(db_, QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(cfg_.cellTable, it.key()),
                         {stripPrice(it.value()), row.id});
}

void LensGrid::stripPrices()
{
    db::Write(db_).run([&] { stripWithin(); });
}

// For each range in id order, every non-empty cell it covers gets that range's price in the
// configured column. The price is empty when the range has none.
void LensGrid::loadRangePrices()
{
    db::Write(db_).run([&] {
        QList<Row> rs = rows();
        const QStringList cols = columns();
        // Records the cells that were touched, so only those are updated. A cell covered by two
        // ranges keeps the later range's price, because the in-memory row is overwritten before
        // anything is written.
        QSet<QPair<qint64, QString>> changed;
        for (const LensRange &g : ranges()) {
            const auto &rp = rangePrice(g, cfg_.priceColumn);
            const QString price = rp ? rp->toString() : QString();
            for (Row &row : rs) {
                // Rows whose sphere is not a number get no prices.
                const auto sphere = number(row.jsds);
                if (!sphere)
                    continue;
                for (const QString &c : cols) {
                    if (!g.covers(*sphere, cylinderValue(c)) || row.cells[c].trimmed().isEmpty())
                        continue;
                    row.cells[c] = withPrice(row.cells[c], price);
                    changed.insert({row.id, c});
                }
            }
        }
        for (const Row &row : rs)
            for (const QString &c : cols)
                if (changed.contains({row.id, c}))
                    db::exec(db_, QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(cfg_.cellTable, c),
                             {row.cells[c], row.id});
    });
}

// Writes each range's total quantity (sl) and money (je) in one write, and the first quantity that
// is not a number refuses the whole write.
void LensGrid::sumRangeQuantities()
{
    db::Write(db_).run([&] {
        // Prices are stripped from the stored cells before the cells are read back for summing.
        stripWithin();
        const QList<Row> rs = rows();
        const QStringList cols = columns();
        for (const LensRange &g : ranges()) {
            bool anyColumn = false;
            db::Decimal sum;
            for (const QString &c : cols) {
                const db::Decimal cyl = cylinderValue(c);
                // Only columns whose cylinder lies within the range's cylinder bounds are counted.
                if (!(g.zBegin && g.zEnd && *g.zBegin <= cyl && cyl <= *g.zEnd))
                    continue;
                anyColumn = true;
                for (const Row &row : rs) {
                    const auto sphere = number(row.jsds);
                    if (!sphere || !g.covers(*sphere, cyl))
                        continue;
                    const Cell cell = parseCell(row.cells[c]);
                    if (cell.empty)
                        continue;
                    const auto q = number(cell.qty);
                    // A malformed quantity refuses, so no range total is written from a partial
                    // sum.
                    if (!q)
                        throw db::Refusal(QString(),
                                          ui::numberRefusalText(
                                              QStringLiteral("球镜%1柱镜%2的数量").arg(row.jsds, cylinderText(c)), cell.qty,
                                              QStringLiteral("球镜%1柱镜%2的数量“%3”不是数字")
                                                  .arg(row.jsds, cylinderText(c), cell.qty)));
                    sum += *q;
                }
            }
            // A range whose cylinder bounds match no column keeps its old sl and je. A range that
            // matches columns but has no filled cells gets sl 0.
            if (!anyColumn)
                continue;
            const auto &price = rangePrice(g, cfg_.priceColumn);
            // For example, price 12.50 with cells of 3 and 4 gives sl 7 and je = (12.50 × 7).r2()
            // = 87.50. Without a price, je is written as a null text value.
            const std::optional<db::Decimal> money = price ? std::optional((*price * sum).r2()) : std::nullopt;
            refuseUnkeptRangeSums(db_, sum, money);
            db::exec(db_, QStringLiteral("UPDATE %1 SET sl = ?, je = ? WHERE id = ?").arg(cfg_.rangeTable),
                     {sum.toVariant(), money ? money->toVariant() : QVariant(QMetaType(QMetaType::QString)), g.id});
        }
    });
}

// Validates without writing and collects one message line per fault; *filled receives the number
// of non-empty cells. A quantity must be above 0, while a price may be 0.
QStringList LensGrid::check(const bills::BillHeader &h, const LensSelection &s, int *filled) const
{
    QStringList lines;
    int count = 0;
    for (const Row &row : rows()) {
        for (const QString &c : columns()) {
            const Cell cell = parseCell(row.cells.value(c));
            if (cell.empty)
                continue;
            ++count;
            const QString z = cylinderText(c);
            const LensCode code = lensCode(h, s, row.jsds, z);
            if (cell.qty.isEmpty())
                lines << code.materialId + QStringLiteral("的位置还没有填写数量信息!");
            else if (const auto q = number(cell.qty); !q || *q <= db::Decimal())
                lines << ui::numberRefusalText(code.materialId + QStringLiteral("的位置数量"), cell.qty,
                                               code.materialId
                                                   + QStringLiteral("的位置数量“%1”不是大于0的数字!").arg(cell.qty));
            if (cell.price.isEmpty())
                lines << code.materialId + QStringLiteral("的位置还没有填写价格信息!");
            else if (const auto p = number(cell.price); !p || *p < db::Decimal())
                lines << ui::numberRefusalText(code.materialId + QStringLiteral("的位置价格"), cell.price,
                                               code.materialId + QStringLiteral("的位置价格“%1”不是数字!").arg(cell.price));
            // The money of the line must fit and be kept, as the submit asks.
            if (const auto q = number(cell.qty), p = number(cell.price); q && p)
                if (const QString fault = lineMoneyFault(db_, *q, *p, cell.qty, cell.price); !fault.isEmpty())
                    lines << cellLabel(row.jsds, z, code.materialId) + QStringLiteral("：") + fault;
            // A missing goods code skips the stock test for that cell, because the stock cannot be
            // judged.
            if (!goodsExists(db_, code.materialId)) {
                lines << cellLabel(row.jsds, z, code.materialId) + QStringLiteral("不存在,请手工添加后再进行校验!");
                continue;
            }
            // The room's stock is reduced by what other bills hold through heldElsewhere, with
            // this bill's number passed to it. any tells apart a room with no record of the goods
            // from one that holds too little.
            if (cfg_.returnStock) {
                const auto q = number(cell.qty);
                if (!q)
                    continue;
                db::Decimal stock = bills::roomStock(db_, h.roomId, code.materialId);
                if (cfg_.heldElsewhere)
                    stock -= cfg_.heldElsewhere(db_, h.roomId, code.materialId, h.billNo.trimmed());
                const bool any = db::scalar(db_,
                                            QStringLiteral("SELECT COUNT(*) FROM material_list_room WHERE room_id = ? "
                                                           "AND material_id = ?"),
                                            {h.roomId.trimmed(), code.materialId})
                                     .toInt() > 0;
                // A config-supplied shortageText replaces both default messages, and it receives a
                // stock of 0 when the room has no record.
                if (cfg_.shortageText) {
                    if (!any || stock < *q)
                        lines << cfg_.shortageText(h.roomId.trimmed(), code.materialId,
                                                   any ? stock : db::Decimal());
                } else if (!any)
                    lines << cellLabel(row.jsds, z, code.materialId) +
                                 QStringLiteral("当前库存为 0 ,要%1的数量为%2 无法完成%1!").arg(cfg_.stockVerb, q->toString());
                else if (stock < *q)
                    lines << QStringLiteral("编码%1当前库存为%2 要%4的数量为%3 无法完成%4!")
                                 .arg(code.materialId, stock.toString(), q->toString(), cfg_.stockVerb);
            }
        }
    }
    if (filled)
        *filled = count;
    return lines;
}

// Looks only at the first row after the sphere sort. An empty grid, the "99" mark, an empty
// bill_id or a bill_id other than the header's bill all mean a new bill.
bool LensGrid::writesNewBill(const QString &headerBillNo) const
{
    const QList<Row> rs = rows();
    if (rs.isEmpty())
        return true;
    const QString b0 = rs.first().billId;
    return b0 == QLatin1String("99") || b0.isEmpty() || b0 != headerBillNo.trimmed();
}

// Copies the prices of the first range in the given order that covers the cell into material_list
// for the goods, setting only the columns that range has. A range with no prices updates nothing,
// and a non-numeric sphere or cylinder also updates nothing. messages receives nothing.
void LensGrid::updateRangePrices(const QList<LensRange> &ranges, const QString &sphere, const QString &cylinder,
                                 const QString &code, QStringList &messages) const
{
    const auto j = number(sphere), z = number(cylinder);
    if (!j || !z)
        return;
    for (const LensRange &g : ranges) {
        if (!g.covers(*j, *z))
            continue;
        QStringList sets;
        QVariantList p;
        const std::pair<const char *, const std::optional<db::Decimal> *> prices[] = {
            {"jj", &g.jj}, {"xjjg", &g.xjjg}, {"phjg", &g.phjg}, {"jylsj", &g.jylsj}};
        for (const auto &[col, v] : prices)
            if (*v) {
                sets << QLatin1String(col) + QStringLiteral(" = ?");
                p << (*v)->toVariant();
            }
        if (!sets.isEmpty()) {
            p << code;
            db::exec(db_, QStringLiteral("UPDATE material_list SET %1 WHERE material_id = ?").arg(sets.join(", ")), p);
        }
        return; // only the first matching range counts
    }
    Q_UNUSED(messages);
}

// Stricter than check. A missing goods code and bad numbers refuse the whole submit, while a cell
// lacking a quantity or a price only adds a message and is skipped. The goods test runs first, so
// an unknown code refuses even when the cell is incomplete.
QList<LensGrid::Line> LensGrid::buildLines(const bills::BillHeader &h, const LensSelection &s, const QString &billNo,
                                          QStringList &messages) const
{
    QList<Line> lines;
    for (const Row &row : rows()) {
        for (const QString &c : columns()) {
            const Cell cell = parseCell(row.cells.value(c));
            if (cell.empty)
                continue;
            const QString z = cylinderText(c);
            const LensCode code = lensCode(h, s, row.jsds, z);
            const QString label = cellLabel(row.jsds, z, code.materialId);
            if (!goodsExists(db_, code.materialId))
                throw db::Refusal(QString(), label + QStringLiteral("不存在,请手工添加后再进行校验,插入失败!"));
            if (cell.qty.isEmpty() || cell.price.isEmpty()) {
                messages << code.materialId + QStringLiteral("的位置还没有填写价格或数量信息,入库失败!");
                continue;
            }
            const auto q = number(cell.qty);
            const auto p = number(cell.price);
            if (!q || *q <= db::Decimal())
                throw db::Refusal(QString(), ui::numberRefusalText(label + QStringLiteral("的数量"), cell.qty,
                                                                   label + QStringLiteral("的数量“%1”不是大于0的数字,提交失败!")
                                                                               .arg(cell.qty)));
            if (!p || *p < db::Decimal())
                throw db::Refusal(QString(), ui::numberRefusalText(label + QStringLiteral("的价格"), cell.price,
                                                                   label + QStringLiteral("的价格“%1”不是数字,提交失败!")
                                                                               .arg(cell.price)));
            requireLineMoney(db_, label, *q, *p, cell.qty, cell.price);
            Line l{row.jsds, z, {}};
            l.line.materialId = code.materialId;
            l.line.amount = *q;
            l.line.unitPrice = *p;
            l.line.unit = cfg_.unit;
            // With the older code form, the lines carry no sphere or cylinder values.
            l.line.qj = cfg_.olderCode ? QString() : code.qj;
            l.line.zj = cfg_.olderCode ? QString() : code.zj;
            // The note is the config's note followed by the bill number, for example "批量入库" then
            // the number.
            l.line.note = cfg_.lineNote + billNo;
            lines << l;
        }
    }
    return lines;
}

LensGrid::SubmitResult LensGrid::submit(const bills::BillHeader &h, const LensSelection &s, const QString &billNo,
                                        bool overwrite)
{
    SubmitResult res;
    // The bill number and the return room are settled before the write opens.
    res.billNo = submitNumber(cfg_, billNo);
    requireReturnRoom(cfg_, h);
    // The cells are checked inside the write: what they name is read as the bill is written.
    db::Write(db_).run([&] {
        // Cleared at the start of the write body, so the result holds only the messages from this
        // run of it.
        res.messages.clear();
        const QList<Line> lines = buildLines(h, s, res.billNo, res.messages);
        // With keepBillWhenEmpty an empty grid refuses, leaving the stored bill as it was. Without
        // it, the posting steps still run; only the header, the lines and the range copy are
        // skipped.
        if (cfg_.keepBillWhenEmpty && lines.isEmpty())
            throw db::Refusal(QString(), QStringLiteral("表格中没有可以保存的数据,单据%1没有改动!").arg(res.billNo));
        QList<bills::BillLine> posted;
        QStringList keep;
        for (const Line &l : lines) {
            posted << l.line;
            keep << l.line.materialId;
        }
        BatchPosting post(db_, cfg_, key_, cfg_.cellTable, res.billNo);
        post.open(overwrite, h.importBill);
        // A return may take what the room holds, plus what this bill's old lines already took out of it.
        post.checkStock(h.roomId, posted, overwrite);
        post.replaceLines(keep, overwrite);
        post.requireInRange(h, posted);
        // An overwritten store-side bill loses its old range rows, which the range copy further
        // down may write again.
        if (overwrite && !cfg_.orderSide)
            post.writer().dropRanges(res.billNo);
        // The header records the class, the variety and the myopia flag as batch marks.
        if (!lines.isEmpty())
            post.writeHeader(withBatchMarks(h, s.classCode, s.variety, QString::number(s.myopia)));
        // Ranges are read once here and reused by every line's catalogue price update.
        const QList<LensRange> rangeList = ranges();
        for (const Line &l : lines) {
            if (cfg_.pricesToCatalogue)
                updateRangePrices(rangeList, l.sphere, l.cylinder, l.line.materialId, res.messages);
            post.writeLine(l.line);
        }
        // Ranges are copied to the bill only on the store side and only when the config names
        // columns to copy, with the same key condition as the grid.
        if (!lines.isEmpty() && !cfg_.orderSide && !cfg_.rangeCopy.isEmpty()) {
            QVariantList p;
            const QString w = where(p);
            post.writer().keepRanges(res.billNo, cfg_.rangeCopy, cfg_.rangeTable, w, p);
        }
        post.finish(overwrite);
        // Unless the config keeps prices, the saved cells go back to quantities inside the same
        // write.
        if (!cfg_.keepPrices)
            stripWithin();
        res.saved = post.saved();
    });
    // The count message is added after the write, so it also appears when nothing was saved.
    res.messages << QStringLiteral("共有%1个数据保存入库!").arg(res.saved);
    return res;
}

// Turns the lines of a text file into grid rows and refuses on the first fault, naming the line
// counted from 1. The first line must start with jsds, and each further header item must map to a
// distinct grid column.
QList<QMap<QString, QString>> LensGrid::parseFile(const QStringList &lines) const
{
    if (lines.isEmpty())
        throw db::Refusal(QString(), QStringLiteral("第1行：文件是空的"));
    const QStringList head = splitItems(lines.first());
    if (head.isEmpty() || head.first().trimmed().compare(QLatin1String("jsds"), Qt::CaseInsensitive) != 0)
        throw db::Refusal(QString(), QStringLiteral("第1行：第一列应为球镜列 jsds"));
    QStringList cols{QStringLiteral("jsds")};
    for (int i = 1; i < head.size(); ++i) {
        const QString c = columnOfCylinder(head[i], !cfg_.orderSide);
        if (c.isEmpty())
            throw db::Refusal(QString(), QStringLiteral("第1行：柱镜“%1”不是表格的列").arg(quotedItem(head[i])));
        if (cols.contains(c))
            throw db::Refusal(QString(), QStringLiteral("第1行：柱镜“%1”重复").arg(quotedItem(head[i])));
        cols << c;
    }
    // A file without rows would leave the grid empty: it is refused and the grid stays as typed.
    if (lines.size() < 2)
        throw db::Refusal(QString(), QStringLiteral("文件只有表头，没有球镜数据行，表格没有改动"));
    QList<QMap<QString, QString>> out;
    QHash<QString, int> sphereLine; // a sphere's first line: a second row of it would overwrite the first's cells
    for (int n = 1; n < lines.size(); ++n) {
        const QStringList items = splitItems(lines[n]);
        const QString where = QStringLiteral("第%1行：").arg(n + 1);
        if (items.size() != cols.size())
            throw db::Refusal(QString(), where + QStringLiteral("有%1项,表头有%2项").arg(items.size()).arg(cols.size()));
        QMap<QString, QString> row;
        // The sphere is stored normalised, while the cells are kept as typed.
        row[QStringLiteral("jsds")] = normalisePower(items[0]);
        if (!isSphereText(row[QStringLiteral("jsds")]))
            throw db::Refusal(QString(), where + QStringLiteral("球镜“%1”不是度数").arg(quotedItem(items[0])));
        if (const auto first = sphereLine.constFind(row[QStringLiteral("jsds")]); first != sphereLine.constEnd())
            throw db::Refusal(QString(), where + QStringLiteral("球镜“%1”与第%2行重复").arg(row[QStringLiteral("jsds")]).arg(*first));
        sphereLine.insert(row[QStringLiteral("jsds")], n + 1);
        for (int i = 1; i < items.size(); ++i) {
            const Cell cell = parseCell(items[i]);
            if (!cell.empty) {
                const auto q = number(cell.qty);
                // A quantity of 0 passes here, although check and submit later refuse it. A price
                // may be left out, and more than one "/" is refused.
                if (!q || *q < db::Decimal() || (!cell.price.isEmpty() && !number(cell.price))
                    || items[i].count(QLatin1Char('/')) > 1)
                    throw db::Refusal(QString(), where + QStringLiteral("“%1”不是“数量/价格”").arg(quotedItem(items[i])));
            }
            row[cols[i]] = items[i];
        }
        out << row;
    }
    return out;
}

// Replaces the grid's cells with the file's rows and returns the row count. The ranges are not
// touched.
int LensGrid::importFile(const QString &path, const std::function<void(qint64, qint64)> &progress)
{
    // The header line and at most one line per sphere row of the grid.
    const int maxLines = 1 + int((cfg_.wideRows ? sphereRowsWide() : sphereRows()).size());
    // Parsing finishes before the write opens, so a refused file leaves the stored grid unchanged.
    const QList<QMap<QString, QString>> parsed = parseFile(readTextLines(path, maxLines, progress));
    db::Write(db_).run([&] {
        QVariantList p;
        const QString w = where(p);
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(cfg_.cellTable, w), p);
        for (const auto &row : parsed) {
            // QMap keys come in sorted order, and names and values are paired by the same loop, so
            // the column order does not matter.
            QStringList cols = row.keys();
            QVariantList vals;
            for (const QString &c : cols)
                vals << row[c];
            cols << QStringLiteral("bill_id") << QStringLiteral("room_id") << QStringLiteral("userid")
                 << QStringLiteral("winid");
            vals << (cfg_.orderSide ? key_.order.trimmed() : QStringLiteral("99")) << key_.factory << key_.user
                 << (cfg_.orderSide ? QString() : key_.window);
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            db::exec(db_,
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(cfg_.cellTable, cols.join(", "), marks.join(", ")),
                     vals);
        }
    });
    return int(parsed.size());
}

// Loads a stored order into this grid when storedBatchList finds it for this config's import flag
// and class. Otherwise nothing is changed and false is returned. The outputs are optional.
bool LensGrid::importStoredOrder(const QString &orderNo, const QString &classCode, bool *internal,
                                 QString *returnRoom)
{
    const QString n = orderNo.trimmed();
    std::optional<StoredBatchList> stored;
    db::Write(db_).run([&] {
        stored = storedBatchList(db_, n, cfg_.importFlag, classCode, true);
        if (!stored)
            return;
        QVariantList p;
        const QString w = where(p);
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(cfg_.rangeTable, w), p);
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(cfg_.cellTable, w), p);
        const QString cells = cellColumns(false).join(", ");
        // The order's cells are copied in with bill_id "99", so the grid counts as a new
        // store-side bill. The order-side column set is used for the copy.
        db::exec(db_,
                 QStringLiteral("INSERT INTO %1 (%2, jsds, bill_id, room_id, userid, winid) SELECT %2, jsds, '99', ?, ?, "
                                "? FROM buhuo_jptypetmp WHERE bill_id = ? ORDER BY id")
                     .arg(cfg_.cellTable, cells),
                 {key_.factory, key_.user, key_.window, n});
        // The range rows keep the order's bill_id and all of its prices.
        const QString rc =
            QStringLiteral("q_begin, q_end, z_begin, z_end, dj, zk, sl, je, bz, bill_id, jj, jylsj, xjjg, phjg");
        db::exec(db_,
                 QStringLiteral("INSERT INTO %1 (%2, room_id, userid, winid) SELECT %2, ?, ?, ? FROM buhuo_jpjgtmp "
                                "WHERE bill_id = ? ORDER BY id")
                     .arg(cfg_.rangeTable, rc),
                 {key_.factory, key_.user, key_.window, n});
    });
    if (!stored)
        return false;
    if (internal)
        *internal = stored->internalMark;
    if (returnRoom)
        *returnRoom = stored->returnRoom;
    return true;
}

// Replaces the grid's ranges with the partner's stored ranges for the selected variety and class,
// and returns their count.
int LensGrid::loadProviderRanges(const bills::BillHeader &h, const LensSelection &s)
{
    QList<QVariantList> rows;
    db::Write(db_).run([&] {
        // rows is cleared at the start of the body, so the count covers only this run of it.
        rows.clear();
        clearRanges();
        db::Result r = db::exec(db_,
                                QStringLiteral("SELECT q_begin, q_end, z_begin, z_end, jylsj, xjjg, phjg, jj FROM "
                                               "provider_jpfwb WHERE provider_id = ? AND jppz_id = ? AND class_id = ? "
                                               "ORDER BY id"),
                                {h.partnerId.trimmed(), s.variety, s.classCode});
        // The eight values are read in the order of the INSERT's columns from q_begin to jj, so
        // both lists must change together.
        while (r.next()) {
            QVariantList v;
            for (int i = 0; i < 8; ++i)
                v << r.value(i);
            rows << v;
        }
        // On the store side a range row belongs to the window instance too, or the grid would never see it.
        const QVariant winid = cfg_.orderSide ? QVariant(QMetaType(QMetaType::QString)) : QVariant(key_.window);
        for (const QVariantList &v : rows)
            db::exec(db_,
                     QStringLiteral("INSERT INTO %1 (bill_id, room_id, userid, q_begin, q_end, z_begin, z_end, jylsj, "
                                    "xjjg, phjg, jj, winid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                         .arg(cfg_.rangeTable),
                     QVariantList{key_.order.trimmed(), key_.factory, key_.user} + v + QVariantList{winid});
    });
    return int(rows.size());
}

// Both code builders take the class, partner, variety, myopia flag, sphere and cylinder; the
// config picks the older or the current form.
LensCode LensGrid::lensCode(const bills::BillHeader &h, const LensSelection &s, const QString &sphere,
                            const QString &cylinder) const
{
    return cfg_.olderCode ? BuildOlderLensMaterialId(s.classCode, h.partnerId, s.variety, s.myopia, sphere, cylinder)
                          : BuildLensMaterialId(s.classCode, h.partnerId, s.variety, s.myopia, sphere, cylinder);
}

// An empty bill number clears the store-side cell and range tables for the key. Any other number
// is handed to the stored procedure yj_jpbillchange with the key's factory, user and window.
void loadStoredLensBill(const QSqlDatabase &db, const QString &billNo, const WorkKey &key)
{
    if (billNo.trimmed().isEmpty()) {
        db::Write(db).run([&] {
            for (const char *tbl : {"jptypetmp", "jpjgtmp"}) {
                QVariantList p;
                const QString w = key.where(p);
                db::exec(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(tbl), w), p);
            }
        });
        return;
    }
    db::Write(db).run({}, [&] {
        db::ProcCall::of(QStringLiteral("yj_jpbillchange"))
            .set(QStringLiteral("@bill_id"), billNo.trimmed())
            .set(QStringLiteral("@room_id"), key.factory)
            .set(QStringLiteral("@userid"), key.user)
            .set(QStringLiteral("@winid"), key.window)
            .run(db);
    });
}

} // namespace optical
