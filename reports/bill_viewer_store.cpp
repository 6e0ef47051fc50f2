/*
 * Builds and runs the bill viewers' SQL: a header query put together from the viewer kind and its
 * movement types, a check for numbers that other bills hold, the lines query and the company row.
 * viewedHeader and openViewedHeader run the same header SQL, one returning the first record and
 * the other filling the print dataset. headerSql and headerParams must stay in step because the
 * placeholders are positional: for an exchange the flag value comes first, then the number, then
 * one value per movement type.
 */
#include "reports/bill_viewer_store.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"

namespace reports {

namespace {

// The header of a bill with its room and partner names: store bills by number and movement type, stocktakes from
// pd_bill. The exchange viewer names only a supplier partner.
QString headerSql(ViewerKind k, const QStringList &kinds)
{
    // A stocktake has no partner, so empty provider columns give its record the same extra field
    // names as a store bill's.
    if (k == ViewerKind::Stocktake)
        return QStringLiteral("SELECT a.*, b.room_name, '' AS provider_id, '' AS provider_name FROM pd_bill a LEFT JOIN "
                              "storeroom b ON a.room_id = b.room_id WHERE a.bill_id = ?");
    QString partner = QStringLiteral("c.provider_id = a.provide_id");
    if (k == ViewerKind::Exchange)
        partner += QStringLiteral(" AND c.flag = ?");
    QStringList marks;
    for (int i = 0; i < kinds.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT a.*, b.room_name, c.provider_id, c.provider_name FROM store_bill a LEFT JOIN storeroom "
                          "b ON a.room_id = b.room_id LEFT JOIN provider c ON %1 WHERE a.bill_id = ? AND a.kclx IN (%2)")
        .arg(partner, marks.join(QStringLiteral(", ")));
}

// Parameters in placeholder order. For example, the exchange viewer with kinds {"HH"} and number
// "7" gives ("1", "7", "HH"), matching c.flag, a.bill_id and IN (?).
QVariantList headerParams(ViewerKind k, const QString &number, const QStringList &kinds)
{
    QVariantList p;
    if (k == ViewerKind::Exchange)
        p << QStringLiteral("1"); // suppliers only
    p << number;
    for (const QString &k : kinds)
        p << k;
    return p;
}

} // namespace

std::optional<QSqlRecord> viewedHeader(const QSqlDatabase &db, ViewerKind k, const QStringList &kinds,
                                       const QString &billNo)
{
    db::Result h = db::exec(db, headerSql(k, kinds), headerParams(k, billNo.trimmed(), kinds));
    if (!h.next())
        return std::nullopt;
    return h.record();
}

void openViewedHeader(grid::Dataset *into, const QSqlDatabase &db, ViewerKind k, const QStringList &kinds,
                      const QString &billNo)
{
    into->open(db, headerSql(k, kinds), headerParams(k, billNo.trimmed(), kinds));
}

// For every viewer, a store bill under the number counts as another kind's bill, because
// viewedHeader found none of this viewer's types. A pd_bill counts only against the viewers that
// are not the stocktake viewer.
bool heldByOtherBill(const QSqlDatabase &db, ViewerKind k, const QString &billNo)
{
    const QString n = billNo.trimmed();
    if (db::scalar(db, QStringLiteral("SELECT 1 FROM store_bill WHERE bill_id = ?"), {n}).isValid())
        return true;
    return k != ViewerKind::Stocktake &&
           db::scalar(db, QStringLiteral("SELECT 1 FROM pd_bill WHERE bill_id = ?"), {n}).isValid();
}

void openViewedLines(grid::Dataset *into, const QSqlDatabase &db, ViewerKind k, const QString &billNo)
{
    // Stocktake lines come from pd_bill_list and all others from store_bill_list, in both cases
    // ordered by line id.
    const QString lines = k == ViewerKind::Stocktake ? QStringLiteral("pd_bill_list") : QStringLiteral("store_bill_list");
    into->open(db,
               QStringLiteral("SELECT a.*, b.material_name, b.material_no FROM %1 a LEFT JOIN material_list b ON "
                              "a.material_id = b.material_id WHERE a.bill_id = ? ORDER BY a.id")
                   .arg(lines),
               {billNo.trimmed()});
}

void openCompany(grid::Dataset *into, const QSqlDatabase &db)
{
    // Only the factory_info row with the lowest id is read.
    into->open(db, QStringLiteral("SELECT * FROM factory_info ORDER BY id LIMIT 1"));
}

} // namespace reports
