/*
 * Implements the goods catalogue's SQL over material_list: numbering new codes, reading a goods
 * into a Goods, saving it, guarding its deletion, and listing the category tree and the browse
 * list. load and record both select kRecordColumns, so goodsOf can read either a query row or a
 * dataset row by column name. save wraps saveChecked in writeAnswering, so the duplicate-code
 * probe, the cost-method lock and the insert or update all run inside one write. Insert and update
 * share kColumns and values(), whose orders must match position for position. remove hands its
 * guards and delete steps to deleteGuarded.
 */
#include "masterdata/goods_store.h"
#include "database/records/goods_search.h"
#include "masterdata/codes.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"

namespace masterdata::GoodsStore {

namespace {

// Existence probe for a code, used by the insert path to tell whether the code it is about to use
// is already taken.
const QString kTaken = QStringLiteral("SELECT 1 FROM material_list WHERE material_id = ?");

// Decimal fields reach the database through their own variant form, so insert and update bind them
// the same way.
QVariant num(const db::Decimal &d) { return d.toVariant(); }

// The values written by both insert and update, in the order of kColumns.
const QStringList kColumns = {"material_name", "material_no", "warn_num", "warn_num_top", "class_id", "class_name",
                              "material_unit", "date1", "pp", "pz", "gg", "ys", "cd", "zzs", "jxfs", "jj", "sj",
                              "bzpfj", "tmcode", "spsx", "cbhsfs", "bz"};

// Must list the Goods fields in exactly the order of kColumns. Both the INSERT column list and the
// UPDATE SET list are built from kColumns and bound by position from this list, so a field added
// to one and not the other shifts every later parameter. The code, avgPrice, currentNum and the
// stamp are left out; each write binds what it needs of them itself.
QVariantList values(const Goods &g)
{
    return {g.name, g.model, num(g.warnNum), num(g.warnNumTop), g.classId, g.className, g.unit, g.date1, g.pp, g.pz,
            g.gg, g.ys, g.cd, g.zzs, g.jxfs, num(g.jj), num(g.sj), num(g.bzpfj), g.tmcode, g.spsx, g.cbhsfs, g.bz};
}

// Shared by load() and record(), so goodsOf finds every column it asks for, including row_version
// and changed_by for the stamp.
const QString kRecordColumns = QStringLiteral(
    "material_id, material_name, material_no, warn_num, warn_num_top, class_id, class_name, material_unit, date1, pp, "
    "pz, gg, ys, cd, zzs, jxfs, jj, sj, bzpfj, tmcode, spsx, cbhsfs, bz, avg_price, current_num, row_version, "
    "changed_by");

} // namespace

// Numbers material_id through nextNumberedCode with a width of 8 and returns the code it yields.
QString nextCode(const QSqlDatabase &db)
{
    return *nextNumberedCode(db, QStringLiteral("material_list"), QStringLiteral("material_id"), QString(), 8);
}

// Builds a Goods from any row source by asking value for one column at a time by name, so the same
// code reads a db::Query row in load() and a dataset row elsewhere. Text columns go through
// toString and numbers through Decimal::fromVariant. The stamp is built from row_version and
// changed_by, which is why kRecordColumns must carry both.
Goods goodsOf(const std::function<QVariant(const QString &column)> &value)
{
    const auto text = [&](const char *column) { return value(QLatin1String(column)).toString(); };
    const auto number = [&](const char *column) { return db::Decimal::fromVariant(value(QLatin1String(column))); };
    Goods g;
    g.code = text("material_id");
    g.name = text("material_name");
    g.model = text("material_no");
    g.warnNum = number("warn_num");
    g.warnNumTop = number("warn_num_top");
    g.classId = text("class_id");
    g.className = text("class_name");
    g.unit = text("material_unit");
    g.date1 = text("date1");
    g.pp = text("pp");
    g.pz = text("pz");
    g.gg = text("gg");
    g.ys = text("ys");
    g.cd = text("cd");
    g.zzs = text("zzs");
    g.jxfs = text("jxfs");
    g.jj = number("jj");
    g.sj = number("sj");
    g.bzpfj = number("bzpfj");
    g.tmcode = text("tmcode");
    g.spsx = text("spsx");
    g.cbhsfs = text("cbhsfs");
    g.bz = text("bz");
    g.avgPrice = number("avg_price");
    g.currentNum = number("current_num");
    g.stamp = db::stampOf(value(QStringLiteral("row_version")), value(QStringLiteral("changed_by")));
    return g;
}

// The code is trimmed before matching. An unknown code gives nullopt; otherwise the first row is
// turned into a Goods.
std::optional<Goods> load(const QSqlDatabase &db, const QString &code)
{
    db::Query q(db, QStringLiteral("SELECT %1 FROM material_list WHERE material_id = ?").arg(kRecordColumns));
    q.add(code.trimmed());
    q.exec();
    if (!q.next())
        return std::nullopt;
    return goodsOf([&q](const QString &column) { return q.value(column); });
}

// The second parameter makes the WHERE false for a code that is empty after trimming, so the
// dataset opens with the columns and no row. That is why the same trimmed code is bound twice.
Select record(const QString &code)
{
    return {QStringLiteral("SELECT %1 FROM material_list WHERE material_id = ? AND ? <> ''").arg(kRecordColumns),
            {code.trimmed(), code.trimmed()}};
}

// Probes each table with LIMIT 1 and stops at the first hit. The order only changes how many
// queries run, not the answer.
bool costMethodLocked(const QSqlDatabase &db, const QString &code)
{
    const QVariantList p{code.trimmed()};
    for (const char *table : {"store_bill_list", "pd_bill_list", "tj_bill_list", "store_move", "material_list_room"})
        if (anyRow(db, QStringLiteral("SELECT 1 FROM %1 WHERE material_id = ? LIMIT 1").arg(QLatin1String(table)), p))
            return true;
    return false;
}

// Runs inside save's write. The code is trimmed and upper-cased first, so the length check, the
// existence probe and the update all use the stored form; for example, " ab12 " is saved as
// "AB12". refuseLongTexts gets the code, the barcode and the unit with their labels before
// anything is written.
static SaveResult saveChecked(const QSqlDatabase &db, const Goods &goods, bool isNew)
{
    const QString code = goods.code.trimmed().toUpper();
    refuseLongTexts(QStringLiteral("material_list"), {{QStringLiteral("material_id"), QStringLiteral("商品编码"), code},
                                                      {QStringLiteral("tmcode"), QStringLiteral("商品条码"), goods.tmcode},
                                                      {QStringLiteral("material_unit"), QStringLiteral("单位"), goods.unit}});
    // New goods go through insertNewRecord, which receives the existence probe, the next-code
    // source and the insert itself.
    if (isNew) {
        NewRecord kind;
        kind.exists = [](const QSqlDatabase &d, const QString &c) { return anyRow(d, kTaken, {c}); };
        kind.nextCode = [](const QSqlDatabase &d) -> std::optional<QString> { return nextCode(d); };
        kind.insert = [&goods](const QSqlDatabase &d, const QString &c) {
            // A new goods has no movements: its average cost is its purchase price and it holds no stock.
            QStringList marks;
            // One marker for each kColumns entry plus three: material_id in front, and avg_price
            // and current_num after.
            for (int i = 0; i < kColumns.size() + 3; ++i)
                marks << QStringLiteral("?");
            db::Query q(d, QStringLiteral("INSERT INTO material_list (material_id, %1, avg_price, current_num) "
                                          "VALUES (%2)")
                               .arg(kColumns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            q.add(c);
            for (const QVariant &v : values(goods))
                q.add(v);
            // Binds avg_price = jj and current_num = 0 after the kColumns values, matching the two
            // trailing columns of the INSERT.
            q.add(num(goods.jj)).add(0);
            q.exec();
        };
        return insertNewRecord(db, code, kind);
    }

    // An update first reads the stored cost method. If no row is found, the goods was deleted
    // after it was loaded, so the result is NoRow and nothing is written.
    db::Query stored(db, QStringLiteral("SELECT cbhsfs FROM material_list WHERE material_id = ?"));
    stored.add(code);
    stored.exec();
    if (!stored.next())
        return {SaveOutcome::NoRow, code};
    // Only a changed cost method (compared after trimming) pays for the movement probes. If the
    // method is unchanged, the update goes ahead even for a goods with movements.
    if (stored.value(0).toString().trimmed() != goods.cbhsfs.trimmed() && costMethodLocked(db, code))
        throw db::Refusal(ui::kInfo, QStringLiteral("本商品已经有出入库记录，不能修改成本核算方式！"));
    // The SET list follows kColumns, so its placeholders line up with values(goods). After those
    // come the code, which binds the EXISTS subquery, and jj, which binds the ELSE branch of the
    // avg_price CASE, in that order.
    QStringList sets;
    for (const QString &c : kColumns)
        sets << c + QStringLiteral(" = ?");
    // The stock routine costs a goods that holds no stock and was never posted at its purchase price: such a goods'
    // average cost follows its 进价, in the same statement.
    sets << QStringLiteral("avg_price = CASE WHEN COALESCE(current_num, 0) > 0 OR EXISTS (SELECT 1 FROM store_move "
                           "WHERE material_id = ? AND src IN ('S', 'P', 'T')) THEN avg_price ELSE ? END");
    // Besides the SET values, updateLoaded receives the WHERE on material_id bound to the code,
    // and goods.stamp, the stamp read when the goods was loaded.
    const SaveResult r = updateLoaded(db, QStringLiteral("material_list"), sets.join(QStringLiteral(", ")),
                                      values(goods) << code << num(goods.jj), QStringLiteral("material_id = ?"),
                                      {code}, goods.stamp, code);
    return r;
}

SaveResult save(const QSqlDatabase &db, const Goods &goods, bool isNew)
{
    // The checks (the code taken, the cost method locked by movements) run inside the write that saves.
    return writeAnswering(db, [&] { return saveChecked(db, goods, isNew); });
}

// Collects one guard per table that may name the goods, each with its refusal, and passes them
// with the delete steps to deleteGuarded. product_conf has its own message, while the seven tables
// in the loop share inBills. The material_list_room guard only blocks while a row has a nonzero
// current_num, so rows holding zero stock are removed by the third delete step.
bool remove(const QSqlDatabase &db, const QString &code)
{
    const QString c = code.trimmed();
    const QVariantList p{c};
    const db::Refusal inConf{QStringLiteral("错误提示："), QStringLiteral("本商品已经包含在产品配额中，删除失败！")};
    const db::Refusal inBills{QStringLiteral("错误提示："), QStringLiteral("本商品已经包含在库信息中，删除失败！")};
    QList<DeleteGuard> guards;
    guards << DeleteGuard{QStringLiteral("SELECT 1 FROM product_conf WHERE material_id = ? LIMIT 1"), p, inConf};
    for (const char *table : {"store_bill_list", "store_bill_list_pchz", "pd_bill_list", "pd_bill_list_pchz",
                              "tj_bill_list", "buhuo_bill_list", "store_move"})
        guards << DeleteGuard{
            QStringLiteral("SELECT 1 FROM %1 WHERE material_id = ? LIMIT 1").arg(QLatin1String(table)), p, inBills};
    guards << DeleteGuard{
        QStringLiteral("SELECT 1 FROM material_list_room WHERE material_id = ? AND current_num <> 0 LIMIT 1"), p,
        db::Refusal(QStringLiteral("错误提示："), QStringLiteral("本商品还有库存，删除失败！"))};
    const QList<DeleteStep> steps{
        {QStringLiteral("DELETE FROM material_list WHERE material_id = ?"), p},
        {QStringLiteral("DELETE FROM provide_list WHERE material_id = ?"), p},
        {QStringLiteral("DELETE FROM material_list_room WHERE material_id = ?"), p},
    };
    return deleteGuarded(db, guards, steps);
}

// One statement: the EXISTS column marks whether any material_list row uses the class, so the tree
// can tell empty categories apart without reading any goods.
QList<CategoryNode> categories(const QSqlDatabase &db)
{
    QList<CategoryNode> out;
    db::Query c(db, QStringLiteral("SELECT c.class_id, c.class_name, CASE WHEN EXISTS (SELECT 1 FROM material_list m "
                                   "WHERE m.class_id = c.class_id) THEN 1 ELSE 0 END FROM material_class c "
                                   "ORDER BY c.class_id"));
    c.exec();
    while (c.next())
        out << CategoryNode{c.value(0).toString(), c.value(1).toString(), c.value(2).toInt() != 0};
    return out;
}

QList<TreeItem> categoryGoods(const QSqlDatabase &db, const QString &classId)
{
    QList<TreeItem> out;
    db::Query g(db, QStringLiteral("SELECT material_id, material_name FROM material_list WHERE class_id = ? "
                                   "ORDER BY material_id"));
    // Forward-only, because the rows are read once, in order.
    g.raw().setForwardOnly(true);
    g.add(classId).exec();
    while (g.next())
        out << TreeItem{g.value(0).toString(), g.value(1).toString()};
    return out;
}

// Only one filter applies. A non-blank name wins, else a non-blank barcode, else the category; for
// example, a name "pen" together with a barcode "123" ignores the barcode. The trimming only
// decides emptiness: the name and barcode are passed on as typed.
Select browse(const QString &name, const QString &barcode, const QString &classId)
{
    records::GoodsSearch search;
    if (!name.trimmed().isEmpty())
        search = {.text = name, .match = records::GoodsSearch::Match::Name};
    else if (!barcode.trimmed().isEmpty())
        search.barcode = barcode;
    else
        search.classId = classId;
    return records::goodsSelect(search);
}

} // namespace masterdata::GoodsStore
