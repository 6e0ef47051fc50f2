/*
 * Builds the SQL condition and values that select a work key's rows, lets a store-side window take
 * over its user's rows that have no window yet, and gives the date text and catalogue check.
 */
#include "optical/work_key.h"
#include "platform/db/db.h"
#include "platform/db/write.h"

namespace optical {

QString WorkKey::where(QVariantList &params) const
{
    // Values are appended in placeholder order; the order number is trimmed first, so surrounding
    // blanks still match.
    if (orderSide) {
        params << order.trimmed() << factory;
        if (byUser) {
            params << user;
            return QStringLiteral("bill_id = ? AND room_id = ? AND userid = ?");
        }
        return QStringLiteral("bill_id = ? AND room_id = ?");
    }
    params << factory << user << window;
    return QStringLiteral("room_id = ? AND userid = ? AND winid = ?");
}

void adoptUnkeyedRows(const QSqlDatabase &db, const QStringList &tables, const WorkKey &key)
{
    // Only rows whose winid is NULL are claimed, and all tables in one Write.
    if (key.orderSide || key.window.isEmpty())
        return;
    db::Write(db).run([&] {
        for (const QString &table : tables)
            db::exec(db,
                     QStringLiteral("UPDATE %1 SET winid = ? WHERE room_id = ? AND userid = ? AND winid IS NULL").arg(table),
                     {key.window, key.factory, key.user});
    });
}

QString todayText() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

bool goodsExists(const QSqlDatabase &db, const QString &materialId)
{
    // True for one or more matching rows, so duplicate ids still count as present.
    return db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM material_list WHERE material_id = ?"), {materialId})
               .toInt() > 0;
}

} // namespace optical
