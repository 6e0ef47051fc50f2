/*
 * SQL for storerooms: codes from nextNumberedCode, a tree of store types with their rooms, loading
 * one room with its type name and row stamp, saving through insertNewRecord or updateLoaded, and a
 * guarded cascade delete. Each function that takes a code trims it before binding, so spaces
 * around a box's text are not sent to the database.
 */
#include "masterdata/room_store.h"
#include "masterdata/codes.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"

#include <QHash>

namespace masterdata::RoomStore {

namespace {
const QString kPrefix = QStringLiteral("K");
}

std::optional<QString> nextCode(const QSqlDatabase &db)
{
    return nextNumberedCode(db, QStringLiteral("storeroom"), QStringLiteral("room_id"), kPrefix, 2, 99);
}

db::Refusal limitRefusal() { return db::Refusal{ui::kInfo, QStringLiteral("系统最多设置99个仓库，增加失败！")}; }

QList<RoomTypeNode> typeTree(const QSqlDatabase &db)
{
    QList<RoomTypeNode> out;
    // byId maps each type id to its index in out, so each room joins its node in one pass. For
    // example, types 01 and 02 get indexes 0 and 1, and room K03 with lxbh 02 is appended to
    // out[1].rooms. A room whose lxbh has no storetype row finds no entry and is dropped.
    QHash<QString, int> byId;
    db::Query t(db, QStringLiteral("SELECT lxbh, lxmc FROM storetype ORDER BY lxbh"));
    t.exec();
    while (t.next()) {
        byId.insert(t.value(0).toString(), int(out.size()));
        out << RoomTypeNode{t.value(0).toString(), t.value(1).toString(), {}};
    }
    db::Query r(db, QStringLiteral("SELECT room_id, room_name, lxbh FROM storeroom ORDER BY room_id"));
    r.exec();
    while (r.next()) {
        const auto it = byId.constFind(r.value(2).toString());
        if (it != byId.constEnd())
            out[*it].rooms << TreeItem{r.value(0).toString(), r.value(1).toString()};
    }
    return out;
}

std::optional<Room> load(const QSqlDatabase &db, const QString &code)
{
    // stampColumns for alias a adds the stamp columns after manager; they are read back as values
    // 5 and 6. The LEFT JOIN still returns a room whose type row is missing, and its typeName then
    // comes back empty.
    db::Query q(db, QStringLiteral("SELECT a.room_id, a.room_name, a.lxbh, b.lxmc, a.manager, %1 "
                                   "FROM storeroom a LEFT JOIN storetype b ON a.lxbh = b.lxbh WHERE a.room_id = ?")
                        .arg(db::stampColumns(QStringLiteral("a"))));
    q.add(code.trimmed());
    q.exec();
    if (!q.next())
        return std::nullopt;
    return Room{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                q.value(4).toString(), db::stampOf(q.value(5), q.value(6))};
}

SaveResult save(const QSqlDatabase &db, const Room &room, bool isNew)
{
    if (isNew) {
        NewRecord kind;
        // These callbacks let insertNewRecord check a code, fetch the next free one and insert,
        // all inside its transaction. A code taken meanwhile is replaced by the next free code,
        // and limitRefusal is thrown once none is left.
        kind.exists = [](const QSqlDatabase &d, const QString &c) {
            return anyRow(d, QStringLiteral("SELECT 1 FROM storeroom WHERE room_id = ?"), {c});
        };
        kind.nextCode = [](const QSqlDatabase &d) { return nextCode(d); };
        kind.insert = [&room](const QSqlDatabase &d, const QString &c) {
            db::exec(d, QStringLiteral("INSERT INTO storeroom (room_id, room_name, lxbh, manager) VALUES (?, ?, ?, ?)"),
                     {c, room.name.trimmed(), room.typeId.trimmed(), room.manager.trimmed()});
        };
        kind.limitRefusal = limitRefusal();
        return insertNewRecord(db, room.code.trimmed(), kind);
    }
    // A change runs updateLoaded inside one writeAnswering transaction. The WHERE matches the room
    // code, which the SET list leaves alone. room.stamp makes the save refused when another
    // workstation saved the room after it was loaded.
    return writeAnswering(db, [&] {
        return updateLoaded(db, QStringLiteral("storeroom"), QStringLiteral("room_name = ?, manager = ?, lxbh = ?"),
                            {room.name.trimmed(), room.manager.trimmed(), room.typeId.trimmed()},
                            QStringLiteral("room_id = ?"), {room.code.trimmed()}, room.stamp, room.code.trimmed());
    });
}

bool remove(const QSqlDatabase &db, const QString &code)
{
    const QString c = code.trimmed();
    const QVariantList p{c};
    // pp binds the code twice for the guards that test both room_id and roomout_id.
    const QVariantList pp{c, c};
    const db::Refusal bills{QStringLiteral("错误提示："), QStringLiteral("本库房在出入库或调拨时有记录，删除失败！")};
    const db::Refusal stock{QStringLiteral("错误提示："), QStringLiteral("本库房有库存记录，删除失败！")};
    // Guards run in this order, and the first one that finds a row decides the message. The three
    // bill tables share one refusal, and ledger rows and nonzero stock rows share another. Stock
    // rows with current_num 0 do not block; the second delete step removes them.
    const QList<DeleteGuard> guards{
        {QStringLiteral("SELECT 1 FROM store_bill WHERE room_id = ? OR roomout_id = ? LIMIT 1"), pp, bills},
        {QStringLiteral("SELECT 1 FROM pd_bill WHERE room_id = ? LIMIT 1"), p, bills},
        {QStringLiteral("SELECT 1 FROM buhuo_bill WHERE room_id = ? OR roomout_id = ? LIMIT 1"), pp, bills},
        {QStringLiteral("SELECT 1 FROM product_finish WHERE room_id = ? OR roomout_id = ? LIMIT 1"), pp,
         db::Refusal(QStringLiteral("错误提示："), QStringLiteral("产成品信息中已经有本库房的记录，删除失败！"))},
        {QStringLiteral("SELECT 1 FROM sell_bill_list WHERE room_id = ? LIMIT 1"), p,
         db::Refusal(QStringLiteral("错误提示："), QStringLiteral("产品销售信息中已经有本库房的记录，删除失败！"))},
        // Cashiers of a till belong to the room they sell from.
        {QStringLiteral("SELECT 1 FROM sys_user WHERE factory_id = ? LIMIT 1"), p,
         db::Refusal(QStringLiteral("错误提示："), QStringLiteral("本库房已经有操作员，删除失败！"))},
        {QStringLiteral("SELECT 1 FROM store_move WHERE room_id = ? LIMIT 1"), p, stock},
        {QStringLiteral("SELECT 1 FROM material_list_room WHERE room_id = ? AND current_num <> 0 LIMIT 1"), p, stock},
    };
    // The room's own row is deleted first, so a room already gone stops the cascade before stock
    // and product rows are touched.
    return deleteGuarded(db, guards,
                         {{QStringLiteral("DELETE FROM storeroom WHERE room_id = ?"), p},
                          {QStringLiteral("DELETE FROM material_list_room WHERE room_id = ?"), p},
                          {QStringLiteral("DELETE FROM product_room WHERE room_id = ?"), p}});
}

} // namespace masterdata::RoomStore
