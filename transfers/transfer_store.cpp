/*
 * Reads a stored transfer bill's header and its lines for the viewer, with bound parameters on
 * store_bill, storeroom and material_list.
 */
#include "transfers/transfer_store.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"

namespace transfers {

std::optional<bills::BillHeader> viewedTransfer(const QSqlDatabase &db, const QString &billNo)
{
    db::Result r = db::exec(db,
                            QStringLiteral("SELECT a.bill_id, b.room_name, a.room_id, d.room_name, a.roomout_id, "
                                           "a.handle_man, a.total_money, a.wjzbfje, a.jzbfje, a.jzflag, a.note FROM "
                                           "store_bill a JOIN storeroom b ON b.room_id = a.room_id JOIN storeroom d ON "
                                           "d.room_id = a.roomout_id WHERE a.bill_id = ?"),
                            {billNo.trimmed()});
    // The inner joins drop a bill whose room or other room is missing, which then gives nullopt.
    // Only the first row is read.
    if (!r.next())
        return std::nullopt;
    bills::BillHeader t;
    t.billNo = r.value(0).toString();
    t.roomName = r.value(1).toString();
    t.roomId = r.value(2).toString();
    t.otherRoomName = r.value(3).toString();
    t.otherRoomId = r.value(4).toString();
    t.handler = r.value(5).toString();
    t.total = db::Decimal::fromVariant(r.value(6));
    t.outstanding = db::Decimal::fromVariant(r.value(7));
    t.paid = db::Decimal::fromVariant(r.value(8));
    // The bill counts as settled only when jzflag trims to "1": "1 " counts, while "0" or NULL
    // does not.
    t.settled = r.value(9).toString().trimmed() == QLatin1String("1");
    t.note = r.value(10).toString();
    return t;
}

void openTransferLines(grid::Dataset *into, const QSqlDatabase &db, const QString &billNo)
{
    // The inner join drops any line whose material_id has no row in material_list.
    into->open(db,
               QStringLiteral("SELECT a.*, b.material_name, b.material_no FROM store_bill_list a JOIN material_list b ON "
                              "b.material_id = a.material_id WHERE a.bill_id = ? ORDER BY a.id"),
               {billNo.trimmed()});
}

} // namespace transfers
