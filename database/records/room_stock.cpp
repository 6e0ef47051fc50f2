/*
 * Reads every material_list_room row of the room and goods and adds their current_num exactly; no
 * row gives nullopt, while rows that sum to zero give zero.
 */
#include "database/records/room_stock.h"
#include "platform/db/db.h"

namespace records {

std::optional<db::Decimal> roomStock(const QSqlDatabase &db, const QString &roomId, const QString &materialId)
{
    db::Result q = db::exec(db,
                            QStringLiteral("SELECT current_num FROM material_list_room WHERE room_id = ? AND "
                                           "material_id = ?"),
                            {roomId.trimmed(), materialId.trimmed()});
    std::optional<db::Decimal> sum;
    while (q.next())
        sum = sum.value_or(db::Decimal()) + db::Decimal::fromVariant(q.value(0));
    return sum;
}

} // namespace records
