/*
 * Runs the database reads behind the warehouse windows on the connection db_. These cover customer
 * search and lookup, the receiving room and approval number of a bill, a stocktake line's book
 * quantity, picker entries, goods search, and three stock listings. Filters are built by appending
 * AND clauses to fixed SQL, each clause with a named parameter bound to its value, so filter text
 * never becomes part of the SQL. Text fields are trimmed, and an empty one adds no clause. Picker
 * entries are "code|name" strings, which codeOf splits again, and single-value lookups return
 * trimmed text.
 */
#include "stock/stock_store.h"
#include "database/records/room_stock.h"
#include "database/records/goods_search.h"
#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/grid/dataset.h"

namespace stock {

using db::dialect::containsPattern;
using db::dialect::likeCI;

// Returns the trimmed part before the first bar. For example, " 01 |Main" gives "01", while text
// with no bar, such as "Main", gives an empty code.
QString codeOf(const QString &boxText)
{
    const int bar = boxText.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : boxText.left(bar).trimmed();
}

void StockStore::customers(grid::Dataset *into, const QString &text) const
{
    // Matches rows whose name or id contains the trimmed text, case-insensitively. One :t value
    // serves both conditions, and only flag '2' rows are searched.
    into->openNamed(db_,
                    QStringLiteral("SELECT provider_id, provider_name FROM provider WHERE flag = '2' AND (%1 OR %2) "
                                   "ORDER BY provider_id")
                        .arg(likeCI(QStringLiteral("provider_name"), QStringLiteral(":t")),
                             likeCI(QStringLiteral("provider_id"), QStringLiteral(":t"))),
                    {{QStringLiteral(":t"), containsPattern(text.trimmed())}});
}

QString StockStore::customerName(const QString &id) const
{
    // A provider of any other flag is not matched by id.
    return db::scalar(db_, QStringLiteral("SELECT provider_name FROM provider WHERE provider_id = ? AND flag = '2'"),
                      {id.trimmed()})
        .toString()
        .trimmed();
}

QString StockStore::roomoutOf(const QString &billId) const
{
    return db::scalar(db_, QStringLiteral("SELECT roomout_id FROM store_bill WHERE bill_id = ?"), {billId.trimmed()})
        .toString()
        .trimmed();
}

QString StockStore::approvalOf(const QString &billId) const
{
    return db::scalar(db_, QStringLiteral("SELECT piwen_id FROM tj_bill WHERE bill_id = ?"), {billId.trimmed()})
        .toString()
        .trimmed();
}

QString StockStore::bookQuantity(const QString &billId, const QString &roomId, const QString &materialId) const
{
    // A missing stock row counts as zero. The result is the stock minus what this bill already
    // counts for the goods: stock 10 with 3 already on the bill gives "7".
    const db::Decimal stock = records::roomStock(db_, roomId, materialId).value_or(db::Decimal());
    const db::Decimal counted = db::Decimal::fromVariant(
        db::scalar(db_, QStringLiteral("SELECT SUM(amount) FROM pd_bill_list WHERE bill_id = ? AND material_id = ?"),
                   {billId.trimmed(), materialId.trimmed()}));
    return (stock - counted).toString();
}

namespace {

// Builds "code|name" from the first two columns, both trimmed, keeping the query's row order.
QStringList entries(const QSqlDatabase &c, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db::exec(c, sql);
    while (q.next())
        out << q.value(0).toString().trimmed() + QLatin1Char('|') + q.value(1).toString().trimmed();
    return out;
}

} // namespace

QStringList StockStore::classEntries() const
{
    return entries(db_, QStringLiteral("SELECT class_id, class_name FROM material_class ORDER BY class_id"));
}

QStringList StockStore::roomEntries() const
{
    return entries(db_, QStringLiteral("SELECT room_id, room_name FROM storeroom ORDER BY room_id"));
}

void StockStore::goods(grid::Dataset *into, const QString &text) const
{
    records::openGoodsSearch(into, db_,
                                {.text = text,
                                 .columns = {QStringLiteral("a.material_id"), QStringLiteral("a.material_name"),
                                             QStringLiteral("a.material_no")}});
}

void StockStore::stockShow(grid::Dataset *into, const StockFilter &f, Warning which) const
{
    // The three value columns are derived per row. With mycurnum 5, sj 12 and cb_price 8,
    // totalmoney is 60, cbje is 40 and yqlr is 20.
    QString sql = QStringLiteral("SELECT room_id, material_id, tmcode, material_name, material_no, class_id, "
                                 "class_name, mycurnum, warn_num, warn_num_top, jj, sj, bzpfj, cb_price, avg_price, "
                                 "mycurnum * sj AS totalmoney, cb_price * mycurnum AS cbje, "
                                 "(sj - cb_price) * mycurnum AS yqlr FROM view_spkc_show WHERE room_id = :r");
    // The room is always a condition, even when roomId is empty.
    QVariantMap params{{QStringLiteral(":r"), f.roomId}};
    // The class is filtered only when hasClass is set, so any classId, including an empty one, can
    // be selected.
    if (f.hasClass) {
        sql += QStringLiteral(" AND class_id = :c");
        params.insert(QStringLiteral(":c"), f.classId);
    }
    if (!f.name.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ") + likeCI(QStringLiteral("material_name"), QStringLiteral(":n"));
        params.insert(QStringLiteral(":n"), containsPattern(f.name.trimmed()));
    }
    if (!f.barcode.trimmed().isEmpty()) {
        // The barcode must match exactly, unlike the name, which matches as a contained pattern.
        sql += QStringLiteral(" AND tmcode = :t");
        params.insert(QStringLiteral(":t"), f.barcode.trimmed());
    }
    // At the lower limit counts as short; only above the upper limit counts as excess. A missing limit never warns.
    if (which == Warning::Short)
        sql += QStringLiteral(" AND mycurnum <= warn_num");
    else if (which == Warning::Excess)
        sql += QStringLiteral(" AND mycurnum > warn_num_top");
    into->openNamed(db_, sql + QStringLiteral(" ORDER BY material_id"), params);
}

void StockStore::currentStock(grid::Dataset *into, const StockFilter &f) const
{
    // The optional clauses are built first so that both queries below share them. Each clause
    // starts with AND, which is why the summed query begins with 1 = 1.
    QString where;
    QVariantMap params;
    if (f.hasClass) {
        where += QStringLiteral(" AND a.class_id = :c");
        params.insert(QStringLiteral(":c"), f.classId);
    }
    if (!f.materialId.trimmed().isEmpty()) {
        where += QStringLiteral(" AND a.material_id = :m");
        params.insert(QStringLiteral(":m"), f.materialId.trimmed());
    }
    if (!f.name.trimmed().isEmpty()) {
        where += QStringLiteral(" AND ") + likeCI(QStringLiteral("a.material_name"), QStringLiteral(":n"));
        params.insert(QStringLiteral(":n"), containsPattern(f.name.trimmed()));
    }
    // With a room, the query returns one row per batch of that room, with the room's name. Without
    // one, quantities are summed over all rooms per goods, with an empty room name and no pcbh
    // column.
    if (!f.roomId.isEmpty()) {
        params.insert(QStringLiteral(":r"), f.roomId);
        into->openNamed(db_,
                        QStringLiteral("SELECT a.material_id, a.material_name, b.room_name AS room_nametmp, "
                                       "a.material_no, a.class_name, a.material_unit, a.current_num, a.pcbh "
                                       "FROM material_list_room a JOIN storeroom b ON b.room_id = a.room_id "
                                       "WHERE b.room_id = :r")
                            + where + QStringLiteral(" ORDER BY a.material_id, a.pcbh"),
                        params);
        return;
    }
    into->openNamed(db_,
                    QStringLiteral("SELECT a.material_id, a.material_name, '' AS room_nametmp, a.material_no, "
                                   "a.class_name, a.material_unit, SUM(a.current_num) AS current_num "
                                   "FROM material_list_room a WHERE 1 = 1")
                        + where
                        + QStringLiteral(" GROUP BY a.material_id, a.material_name, a.class_name, a.material_no, "
                                         "a.material_unit ORDER BY a.material_id"),
                    params);
}

namespace {

// shopStock and shopTotals share this WHERE builder, so the totals cover the same rows as the
// listing for the same filter. The pz and ys conditions read material_list c, which kShopFrom
// joins.
QString shopWhere(const StockFilter &f, QVariantMap &params)
{
    QString where = QStringLiteral("1 = 1");
    if (f.hasClass) {
        where += QStringLiteral(" AND a.class_id = :c");
        params.insert(QStringLiteral(":c"), f.classId);
    }
    if (!f.roomId.isEmpty()) {
        where += QStringLiteral(" AND a.room_id = :r");
        params.insert(QStringLiteral(":r"), f.roomId);
    }
    if (!f.materialId.trimmed().isEmpty()) {
        where += QStringLiteral(" AND a.material_id = :m");
        params.insert(QStringLiteral(":m"), f.materialId.trimmed());
    }
    if (!f.name.trimmed().isEmpty()) {
        where += QStringLiteral(" AND ") + likeCI(QStringLiteral("a.material_name"), QStringLiteral(":n"));
        params.insert(QStringLiteral(":n"), containsPattern(f.name.trimmed()));
    }
    if (!f.pz.trimmed().isEmpty()) {
        where += QStringLiteral(" AND ") + likeCI(QStringLiteral("c.pz"), QStringLiteral(":pz"));
        params.insert(QStringLiteral(":pz"), containsPattern(f.pz.trimmed()));
    }
    if (!f.ys.trimmed().isEmpty()) {
        where += QStringLiteral(" AND ") + likeCI(QStringLiteral("c.ys"), QStringLiteral(":ys"));
        params.insert(QStringLiteral(":ys"), containsPattern(f.ys.trimmed()));
    }
    return where;
}

// Ends with WHERE, so the text from shopWhere follows it directly.
const char *const kShopFrom = "FROM material_list_room a JOIN storeroom b ON b.room_id = a.room_id "
                              "JOIN material_list c ON c.material_id = a.material_id WHERE ";

} // namespace

void StockStore::shopStock(grid::Dataset *into, const StockFilter &f, const QString &category) const
{
    QVariantMap params;
    QString where = shopWhere(f, params);
    // Only the listing takes category. shopTotals builds its WHERE from the filter alone.
    if (!category.isEmpty()) {
        where += QStringLiteral(" AND a.class_id = :cat");
        params.insert(QStringLiteral(":cat"), category);
    }
    into->openNamed(db_,
                    QStringLiteral("SELECT a.room_id, a.material_id, a.material_name, a.class_id, a.class_name, "
                                   "a.material_no, a.material_unit, a.pcbh, a.current_num, a.nckc, a.bnrk, "
                                   "a.tuichang, a.pifa, a.bnck, a.bnxs, a.lstuihuo, a.store_dbr, a.store_dbc, a.bnpd, "
                                   "a.thz, a.bnxh, a.nmkcje, b.room_name AS room_nametmp, c.pz, c.ys, c.tmcode, "
                                   "c.sj, c.jj ")
                        + QLatin1String(kShopFrom) + where + QStringLiteral(" ORDER BY a.room_id, a.material_id, a.pcbh"),
                    params);
}

std::pair<QString, QString> StockStore::shopTotals(const StockFilter &f) const
{
    QVariantMap params;
    const QString where = shopWhere(f, params);
    // This query is run through db::Query, so each named parameter from shopWhere is bound one by
    // one before exec.
    db::Query q(db_, QStringLiteral("SELECT SUM(a.current_num), SUM(a.nmkcje) ") + QLatin1String(kShopFrom) + where);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    // SQL SUM over no rows yields NULL. That case, and the case of no result row at all, both
    // return "0" for each total; otherwise both sums are formatted with fmtNum.
    if (!q.next() || q.value(0).isNull())
        return {QStringLiteral("0"), QStringLiteral("0")};
    return {db::fmtNum(q.value(0)), db::fmtNum(q.value(1))};
}

} // namespace stock
