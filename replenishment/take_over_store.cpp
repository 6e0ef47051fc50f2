/*
 * Opens a store bill's lines into a grid dataset, each joined with its goods' catalogue columns,
 * ordered by goods code.
 */
#include "replenishment/take_over_store.h"
#include "platform/grid/dataset.h"

namespace replenishment {

void openTakenOverLines(grid::Dataset *into, const QSqlDatabase &db, const QString &billNo)
{
    // The LEFT JOIN keeps a line whose goods are missing from material_list, with those columns
    // empty; the number is trimmed before matching.
    into->open(db,
               QStringLiteral("SELECT a.bill_id, a.material_id, b.material_name, b.material_no, b.p_qjds, b.p_zjds, "
                              "a.unit, b.material_unit, a.amount, a.unit_price, a.fact_money, a.note FROM "
                              "store_bill_list a LEFT JOIN material_list b ON b.material_id = a.material_id WHERE "
                              "a.bill_id = ? ORDER BY a.material_id"),
               {billNo.trimmed()});
}

} // namespace replenishment
