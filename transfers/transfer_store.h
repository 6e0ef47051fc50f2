// The SQL of the transfer-in viewer (TForm_dbrmx): the stored transfer bill with its two rooms, and its lines.
#pragma once
#include "platform/db/decimal.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace grid {
class Dataset;
}

namespace transfers {

// A transfer bill as the viewer shows it: its room and the other room with their names, handler, money, settlement
// mark (jzflag) and note. Money is nullopt where the column holds none.
struct ViewedTransfer {
    QString billNo, roomName, roomId, roomOutName, roomOutId, handler, settledFlag, note;
    std::optional<db::Decimal> total, open, paid; // total_money, wjzbfje, jzbfje
};

// The store bill of the number whose two rooms both exist; nullopt when there is none.
std::optional<ViewedTransfer> viewedTransfer(const QSqlDatabase &db, const QString &billNo);
// The bill's lines with the goods' names and models, in line order.
void openTransferLines(grid::Dataset *into, const QSqlDatabase &db, const QString &billNo);

} // namespace transfers
