/*
 * Builds a goods query and its bound values from a GoodsSearch filter. The stock mode picks the
 * FROM clause, and each non-empty filter then appends one condition to `where` and its values to
 * params in the same order, so placeholders and values line up. Conditions are joined with AND.
 * The caller's columns and order text go in as given.
 */
#include "database/records/goods_search.h"

#include "platform/db/db.h"

namespace records {

namespace {

using db::dialect::escapeLike;
using db::dialect::likeCI;

// Each goods's stock summed over its stock rows (batches): of the one room bound, or of every room.
QString roomStock(bool inRoom)
{
    // With inRoom, this placeholder comes before every WHERE placeholder, which is why the room is
    // appended to params ahead of any filter value.
    return QStringLiteral("(SELECT material_id, SUM(current_num) AS current_num FROM material_list_room%1 "
                          "GROUP BY material_id) s ON s.material_id = a.material_id")
        .arg(inRoom ? QStringLiteral(" WHERE room_id = ?") : QString());
}

} // namespace

Select goodsSelect(const GoodsSearch &f)
{
    using Stock = GoodsSearch::Stock;
    QString sql = QStringLiteral("SELECT ") + f.columns.join(QStringLiteral(", "));
    QVariantList params;
    QStringList where;
    switch (f.stock) {
    case Stock::Catalogue:
        sql += QStringLiteral(" FROM material_list a");
        break;
    case Stock::AllRooms:
        // A LEFT JOIN keeps goods that have no stock rows, whose s.current_num is then NULL.
        sql += QStringLiteral(" FROM material_list a LEFT JOIN ") + roomStock(false);
        break;
    case Stock::Held:
    case Stock::Positive:
        // An inner join keeps only goods with a stock row in the room: Held keeps any sum,
        // including zero or below, and Positive keeps only sums above zero.
        sql += QStringLiteral(" FROM material_list a JOIN ") + roomStock(true);
        params << f.roomId.trimmed();
        if (f.stock == Stock::Positive)
            where << QStringLiteral("s.current_num > 0");
        break;
    case Stock::Batches:
        // This gives one result row per stock row of the room, not one per goods.
        sql += QStringLiteral(" FROM material_list_room s JOIN material_list a ON a.material_id = s.material_id");
        where << QStringLiteral("s.room_id = ?");
        params << f.roomId.trimmed();
        break;
    }

    if (const QString c = f.classId.trimmed(); !c.isEmpty()) {
        where << QStringLiteral("a.class_id = ?");
        params << c;
    }
    // The parts of an optical code are separated by "_": here "_" is a character, not a wildcard.
    if (const QString s = f.supplierId.trimmed(); !s.isEmpty()) {
        where << likeCI(QStringLiteral("a.material_id"), QStringLiteral("?"));
        // A supplier "AB" becomes "%\_AB\_%": the code must hold it between two underscores. A
        // variety below needs only the leading underscore.
        params << QStringLiteral("%\\_") + escapeLike(s) + QStringLiteral("\\_%");
    }
    if (const QString v = f.varietyId.trimmed(); !v.isEmpty()) {
        where << likeCI(QStringLiteral("a.material_id"), QStringLiteral("?"));
        params << QStringLiteral("%\\_") + escapeLike(v) + QStringLiteral("%");
    }
    // The name always matches. The code is tried too unless Match is Name, and an exact barcode
    // only for NameCodeOrBarcode. Values are pushed in the same order as the OR terms.
    if (const QString t = f.text.trimmed(); !t.isEmpty()) {
        const QString pattern = db::dialect::containsPattern(t);
        QStringList any{likeCI(QStringLiteral("a.material_name"), QStringLiteral("?"))};
        params << pattern;
        if (f.match != GoodsSearch::Match::Name) {
            any << likeCI(QStringLiteral("a.material_id"), QStringLiteral("?"));
            params << pattern;
        }
        if (f.match == GoodsSearch::Match::NameCodeOrBarcode) {
            any << QStringLiteral("a.tmcode = ?");
            params << t;
        }
        where << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    if (const QString b = f.barcode.trimmed(); !b.isEmpty()) {
        where << QStringLiteral("a.tmcode = ?");
        params << b;
    }
    // This leaves out goods whose cost method is "1"; a NULL cost method counts as another method,
    // so those goods stay in.
    if (!f.batchCosted)
        where << QStringLiteral("COALESCE(a.cbhsfs, '') <> '1'");

    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!f.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + f.order;
    return {sql, params};
}

} // namespace records
