// A room's stock of a goods, read in one place: what every stock check, stock box and book quantity shows.
#pragma once
#include "platform/db/decimal.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace records {

// The room's stock of the goods over all its stock rows (every batch), summed exactly; nullopt when the room holds no
// row of the goods. Both codes are trimmed.
std::optional<db::Decimal> roomStock(const QSqlDatabase &db, const QString &roomId, const QString &materialId);

} // namespace records
