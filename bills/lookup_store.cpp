/*
 * Runs the read-only lookups behind the bill windows' pickers and boxes. Picker methods fill a
 * dataset the caller passes in. The typed text is trimmed, made into a contains pattern and bound
 * once as :t, and likeCI matches that pattern against both a name column and a code column.
 * Single-value lookups go through db::scalar or db::exec with every value bound by position. Goods
 * lists are handed to records::openGoodsSearch, with the stock mode and column list chosen for
 * each list kind.
 */
#include "bills/lookup_store.h"
#include "database/records/goods_search.h"
#include "database/records/room_stock.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"

// The master data the bill windows' pickers and boxes look up: rooms, partners, staff and goods.
namespace bills {

using db::dialect::containsPattern;
using db::dialect::likeCI;

void LookupStore::rooms(grid::Dataset *into, const QString &t) const
{
    pickRooms(into, t, QStringLiteral("room_id"), QStringLiteral("room_name"));
}

void LookupStore::roomPartners(grid::Dataset *into, const QString &t) const
{
    pickRooms(into, t, QStringLiteral("provider_id"), QStringLiteral("provider_name"));
}

// Rooms and room partners share this query and differ only in the aliases of the code and name
// columns, so a room can fill a picker that expects provider_id and provider_name. %1 and %2 are
// the two likeCI conditions, and %3 and %4 are the aliases.
void LookupStore::pickRooms(grid::Dataset *into, const QString &t, const QString &idName,
                            const QString &nameName) const
{
    // The column names are the callers' constants, never a typed text.
    into->openNamed(db_,
                    QStringLiteral("SELECT a.room_id AS %3, a.room_name AS %4, b.lxmc FROM storeroom a "
                                   "LEFT JOIN storetype b ON b.lxbh = a.lxbh WHERE (%1 OR %2) ORDER BY a.room_id")
                        .arg(likeCI(QStringLiteral("a.room_name"), QStringLiteral(":t")),
                             likeCI(QStringLiteral("a.room_id"), QStringLiteral(":t")), idName, nameName),
                    {{QStringLiteral(":t"), containsPattern(t.trimmed())}});
}

QString LookupStore::roomName(const QString &roomId) const
{
    return db::scalar(db_, QStringLiteral("SELECT room_name FROM storeroom WHERE room_id = ?"), {roomId.trimmed()})
        .toString();
}

QString LookupStore::partnerName(const QString &partnerId) const
{
    return db::scalar(db_, QStringLiteral("SELECT provider_name FROM provider WHERE provider_id = ?"),
                      {partnerId.trimmed()})
        .toString();
}

void LookupStore::partners(grid::Dataset *into, const QString &flag, const QString &t) const
{
    // The side is bound as :f and matched exactly, so every row of one call carries the same
    // caption: flag '1' gives one caption and any other value gives the other.
    into->openNamed(db_,
                    QStringLiteral("SELECT provider_id, provider_name, CASE flag WHEN '1' THEN '采购客户' ELSE "
                                   "'销售客户' END AS flag FROM provider WHERE (%1 OR %2) AND flag = :f ORDER BY "
                                   "provider_id")
                        .arg(likeCI(QStringLiteral("provider_name"), QStringLiteral(":t")),
                             likeCI(QStringLiteral("provider_id"), QStringLiteral(":t"))),
                    {{QStringLiteral(":t"), containsPattern(t.trimmed())}, {QStringLiteral(":f"), flag}});
}

void LookupStore::employees(grid::Dataset *into, const QString &t) const
{
    into->openNamed(db_,
                    QStringLiteral("SELECT zgh, xm FROM gz_zgjbxxb WHERE (%1 OR %2) ORDER BY zgh")
                        .arg(likeCI(QStringLiteral("zgh"), QStringLiteral(":t")),
                             likeCI(QStringLiteral("xm"), QStringLiteral(":t"))),
                    {{QStringLiteral(":t"), containsPattern(t.trimmed())}});
}

bool LookupStore::hasEmployees() const
{
    return db::scalar(db_, QStringLiteral("SELECT COUNT(*) FROM gz_zgjbxxb")).toInt() > 0;
}

void LookupStore::goods(grid::Dataset *into, GoodsList list, const QString &roomId, const QString &t) const
{
    using Stock = records::GoodsSearch::Stock;
    records::GoodsSearch search{.text = t, .match = records::GoodsSearch::Match::NameCodeOrBarcode, .roomId = roomId};
    const QString own = QStringLiteral("a.material_no, a.material_unit");
    const QString prices = QStringLiteral("a.jj, a.sj, a.bzpfj, a.avg_price, a.tmcode");
    // Every list yields the same column names in the same order, ending in cbhsfs, pcbh and
    // current_num. The lists without batches fill pcbh with '', so a picker can read that column
    // either way.
    search.columns = {QStringLiteral("a.material_id, a.material_name"), own, prices,
                      QStringLiteral("a.cbhsfs, '' AS pcbh, s.current_num")};
    switch (list) {
    case GoodsList::Catalogue:
        search.stock = Stock::AllRooms;
        break;
    case GoodsList::AverageCatalogue:
        search.stock = Stock::AllRooms;
        // Differs from Catalogue only by clearing batchCosted on the search.
        search.batchCosted = false;
        break;
    case GoodsList::RoomGoods:
        search.stock = Stock::Held;
        break;
    case GoodsList::RoomStock:
        search.stock = Stock::Positive;
        break;
    case GoodsList::RoomBatches:
        // One row per stock row: the batch's own model, unit, cost rule and batch number.
        search.stock = Stock::Batches;
        // The catalogue's model, unit and cost-rule columns are swapped for the stock row's, while
        // the prices still come from the catalogue row a.
        search.columns = {QStringLiteral("a.material_id, a.material_name, s.material_no, s.material_unit"), prices,
                          QStringLiteral("s.cbhsfs, s.pcbh, s.current_num")};
        search.order = QStringLiteral("s.material_id, s.pcbh");
        break;
    }
    records::openGoodsSearch(into, db_, search);
}

QString LookupStore::catalogueValue(const QString &materialId, const QString &column) const
{
    // The column name is formatted into the SQL text rather than bound, so only these three names
    // are accepted; any other name returns "" without running a query.
    static const QStringList allowed = {QStringLiteral("jj"), QStringLiteral("sj"), QStringLiteral("bzpfj")};
    if (!allowed.contains(column))
        return QString();
    return db::fmtNum(db::scalar(db_, QStringLiteral("SELECT %1 FROM material_list WHERE material_id = ?").arg(column),
                                 {materialId.trimmed()}));
}

QString LookupStore::stockOf(const QString &roomId, const QString &materialId, const QString &cbhsfs,
                             const QString &pcbh) const
{
    // The single batch row is read only for cost rule "1" with a batch named. Cost rule "1" with
    // an empty pcbh, or any other rule, falls through to records::roomStock, and an empty result
    // from it gives "".
    if (cbhsfs.trimmed() == QLatin1String("1") && !pcbh.trimmed().isEmpty())
        return db::fmtNum(db::scalar(db_,
                                     QStringLiteral("SELECT current_num FROM material_list_room WHERE room_id = ? AND "
                                                    "material_id = ? AND pcbh = ?"),
                                     {roomId.trimmed(), materialId.trimmed(), pcbh.trimmed()}));
    const auto stock = records::roomStock(db_, roomId, materialId);
    return stock ? stock->toString() : QString();
}

QString LookupStore::employeeCode(const QString &typed) const
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return QString();
    // The typed text is tried as a code and as a name at once, and DISTINCT folds one employee
    // matched both ways into one code. If "007" is one employee's code and another employee's
    // name, two codes come back and the result is "".
    QSqlQuery q = db::exec(db_, QStringLiteral("SELECT DISTINCT zgh FROM gz_zgjbxxb WHERE zgh = ? OR xm = ?"), {t, t});
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString().trimmed();
    return codes.size() == 1 ? codes.first() : QString();
}

void LookupStore::headGoods(grid::Dataset *into, const BillKind &kind, const QString &roomId, const QString &text,
                            const QStringList &extraColumns) const
{
    // No match mode is set here, so the search's default applies; the extra columns follow the
    // five catalogue columns.
    records::GoodsSearch search{.text = text,
                                .columns = QStringList{QStringLiteral("a.material_id, a.material_name, a.material_no, "
                                                                      "a.material_unit, a.jj")}
                                           + extraColumns};
    if (kind.head.roomGoods) {
        // The room's goods with their stock summed over its batches.
        search.stock = records::GoodsSearch::Stock::Held;
        search.roomId = roomId;
        // The stock column is appended after the extra columns, and only for kinds whose head
        // picks goods from the room.
        search.columns << QStringLiteral("s.current_num");
    }
    records::openGoodsSearch(into, db_, search);
}

} // namespace bills
