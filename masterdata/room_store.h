// The rooms' SQL: warehouses and shops with their store types.
#pragma once
#include "masterdata/goods_store.h"
#include "masterdata/record_save.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace masterdata {

struct Room {
    QString code;    // room_id "K01"…"K99"
    QString name;    // room_name
    QString typeId;  // lxbh
    QString typeName; // lxmc (read)
    QString manager;
    db::RowStamp stamp{}; // as loaded; a change is refused when another workstation saved the room since
};

struct RoomTypeNode {
    QString typeId, typeName;
    QList<TreeItem> rooms;
};

namespace RoomStore {

// "K01" … "K99"; std::nullopt once "K99" is in use.
std::optional<QString> nextCode(const QSqlDatabase &db);
db::Refusal limitRefusal(); // "系统最多设置99个仓库，增加失败！"
// Store types in code order, each with its rooms in code order; rooms of an unknown type are not listed.
QList<RoomTypeNode> typeTree(const QSqlDatabase &db);
std::optional<Room> load(const QSqlDatabase &db, const QString &code);
// A new room (a code taken meanwhile gives the next free one) or a change of a stored one.
SaveResult save(const QSqlDatabase &db, const Room &room, bool isNew);
// Refused while a bill of any kind (own or other room), a finished-product record, an operator, ledger rows or stock
// rows name the room; deletes the room with its stock rows and finished-product stock rows in one transaction.
// A database failure throws DeleteStepError (step 0 room, 1 stock rows, 2 product rows, 3 commit).
bool remove(const QSqlDatabase &db, const QString &code);

} // namespace RoomStore

} // namespace masterdata
