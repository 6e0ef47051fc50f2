// The SQL of the transfer-in viewer (TForm_dbrmx): the stored transfer bill with its two rooms, and its lines.
#pragma once
#include "database/records/bill.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace grid {
class Dataset;
}

namespace transfers {

// The store bill of the number whose two rooms both exist, as the viewer shows it: its room and the other room with
// their names, handler, money (total, outstanding wjzbfje, paid jzbfje), settlement and note; nullopt when there is
// none.
std::optional<bills::BillHeader> viewedTransfer(const QSqlDatabase &db, const QString &billNo);
// The bill's lines with the goods' names and models, in line order.
void openTransferLines(grid::Dataset *into, const QSqlDatabase &db, const QString &billNo);

} // namespace transfers
