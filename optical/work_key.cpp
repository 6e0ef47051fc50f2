#include "optical/work_key.h"
#include "platform/db/db.h"

namespace optical {

QString WorkKey::where(QVariantList &params) const
{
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

QString todayText() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

bool goodsExists(const QSqlDatabase &db, const QString &materialId)
{
    return db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM material_list WHERE material_id = ?"), {materialId})
               .toInt() > 0;
}

} // namespace optical
