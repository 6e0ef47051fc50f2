#include "distribution/head_store.h"
#include "bills/bill_date.h"
#include "bills/bill_store.h"
#include "bills/stored_bill.h"
#include "bills/take_over.h"
#include "platform/db/db.h"
#include "platform/report/report.h"
#include "platform/ui/ui.h"

namespace distribution {

namespace {

using ui::kInfo;
const QString kDuplicate = QStringLiteral("可能有重复单号已经存在，主单保存失败,请重新操作!");

} // namespace

bool HeadTakeOver::requestQualifies(const QString &requestNo) const
{
    if (k_.store.requestFlag.isEmpty())
        return false;
    return db::scalar(db_,
                      QStringLiteral("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ? AND flag = ? AND (plbz <> '1' OR "
                                     "plbz IS NULL)"),
                      {requestNo.trimmed(), k_.store.requestFlag})
               .toInt() > 0;
}

// An outgoing kind never copies more than the room holds: every goods of the copied lines against all its stock rows.
void HeadTakeOver::checkStock(const QString &roomId, const QString &roomName, const QString &lineTable,
                              const QString &billNo)
{
    if (!k_.stockCheck)
        return;
    db::Result r = db::exec(db_,
                            QStringLiteral("SELECT material_id, SUM(amount) FROM %1 WHERE bill_id = ? GROUP BY material_id "
                                           "ORDER BY material_id")
                                .arg(lineTable),
                            {billNo});
    while (r.next()) {
        const QString goods = r.value(0).toString();
        const db::Decimal qty = db::Decimal::fromVariant(r.value(1));
        const db::Decimal stock = bills::roomStock(db_, roomId, goods);
        if (qty > stock)
            throw db::Refusal(QString(), QStringLiteral("*") + roomName + QStringLiteral("*库房现有产品") + goods +
                                         QStringLiteral("库存只剩") + stock.toString() +
                                         QStringLiteral(",出库数量过大，操作中止！"));
    }
}

void HeadTakeOver::takeOverBill(const bills::BillHeader &h, const QString &sourceNo)
{
    if (!k_.store.takeOver)
        return;
    const bills::TakeOverRule &rule = *k_.store.takeOver;
    const QString no = h.billNo.trimmed(), room = h.roomId.trimmed(), other = h.otherRoomId.trimmed();
    if (no.isEmpty() || room.isEmpty() || other.isEmpty() || room == other)
        throw db::Refusal(kInfo, QStringLiteral("不能从相同单位调拨,请重新选择"));
    bills::BillCopy c;
    c.sourceFlag = rule.flag;
    c.sourceKclx = rule.kclx;
    c.taker = k_.identity();
    c.head = h;
    c.roomsFit = [&](const QString &srcRoom, const QString &srcOut) {
        if (rule.returnOf)
            return srcRoom == room && srcOut == other;
        if (srcRoom != other)
            return false;
        if (!rule.matchDestination || srcOut == room)
            return true;
        return rule.customerIssues &&
               db::scalar(db_, QStringLiteral("SELECT COUNT(*) FROM storeroom WHERE room_id = ?"), {srcOut}).toInt() == 0;
    };
    if (k_.stockCheck)
        c.shortage = [roomName = h.roomName.trimmed()](const QString &goods, const db::Decimal &stock) {
            return QStringLiteral("*") + roomName + QStringLiteral("*库房现有产品") + goods + QStringLiteral("库存只剩") +
                   stock.toString() + QStringLiteral(",出库数量过大，操作中止！");
        };
    c.msgMissing = rule.msgMissingHead + QStringLiteral("%1") + rule.msgMissingTail;
    c.msgOtherRooms = rule.msgRoomHead + QStringLiteral("%1") + rule.msgRoomTail;
    c.msgTaken = rule.msgMissingHead + QStringLiteral("%1已经由单据%2导入,不能重复导入!");
    c.missingFocus = QStringLiteral("Edit_ck_billno");
    bills::copyTakenBill(db_, c, sourceNo);
}

void HeadTakeOver::takeOverRequest(const bills::BillHeader &h, const QString &requestNo)
{
    bills::checkHeadTexts(QStringLiteral("store_bill"), h.handler, h.note);
    bills::checkBillDate(h.date);
    const QString req = requestNo.trimmed(), no = h.billNo.trimmed();
    if (!requestQualifies(req))
        throw db::Refusal(kInfo, QStringLiteral("你提供的定单:") + req + QStringLiteral("不符条件,无法完成导入操作!"));
    db::Transaction t(db_);
    bills::claimSource(db_, bills::TakeOverSource::document(req), no, QStringLiteral("定单:%1已经由单据%2导入,不能重复导入!"));
    // Only this kind's bill of the number is replaced; a number held by another kind is never touched.
    bills::BillStore own(db_, k_);
    QStringList goods;
    if (own.stored(no)) {
        own.requireNotTakenOver(no);
        goods = own.lineGoods(no);
        db::exec(db_, QStringLiteral("DELETE FROM store_bill WHERE bill_id = ? AND flag = ? AND kclx = ?"),
                 {no, k_.flag, k_.kclx});
        db::exec(db_, QStringLiteral("DELETE FROM store_bill_list WHERE bill_id = ?"), {no});
        db::exec(db_, QStringLiteral("DELETE FROM jpjgb WHERE bill_id = ?"), {no});
    } else if (own.numberTaken(no)) {
        throw db::Refusal(kInfo, kDuplicate);
    }
    db::Result r = db::exec(db_, QStringLiteral("SELECT room_id, roomout_id, provide_id, handle_man, note, roomout_bill_id "
                                                "FROM buhuo_bill WHERE bill_id = ?"),
                            {req});
    r.next();
    const QString room = r.value(0).toString().trimmed(), other = r.value(1).toString().trimmed();
    if (room.isEmpty())
        throw db::Refusal(QString(), QStringLiteral("原始定单没有库房编号,导入失败!"));
    // A room-partner kind names the other room as its partner too.
    const QString partner = k_.partnerIsRoom ? other : r.value(2).toString().trimmed();
    db::exec(
        db_,
        QStringLiteral("INSERT INTO store_bill (bill_id, import_bill_id, input_date, provide_id, room_id, roomout_id, "
                       "handle_man, note, roomout_bill_id, flag, kclx, jzflag, jzbfje, wjzbfje, total_money, user_id) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '0', 0, 0, 0, ?)"),
        {no, req, bills::dayText(h.date), partner, room, other, r.value(3).toString(), r.value(4).toString(),
         r.value(5).toString(), k_.flag, k_.kclx, h.userId});
    db::exec(db_,
             QStringLiteral("INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, discount, "
                            "total_money, fact_money, note, qj, zj) SELECT ?, material_id, amount, unit_price, unit, "
                            "discount, total_money, fact_money, note, qj, zj FROM buhuo_bill_list WHERE bill_id = ? "
                            "ORDER BY id"),
             {no, req});
    // Only goods of the catalogue are stored.
    db::Result bad = db::exec(db_,
                              QStringLiteral("SELECT l.material_id FROM store_bill_list l LEFT JOIN material_list m ON "
                                             "m.material_id = l.material_id WHERE l.bill_id = ? AND m.material_id IS "
                                             "NULL ORDER BY l.id"),
                              {no});
    if (bad.next())
        throw db::Refusal(QString(), QStringLiteral("产品编号") + bad.value(0).toString() + QStringLiteral("不存在,导入失败!"));
    db::Result roomName = db::exec(db_, QStringLiteral("SELECT room_name FROM storeroom WHERE room_id = ?"), {room});
    checkStock(room, roomName.next() ? roomName.value(0).toString() : room, QStringLiteral("store_bill_list"), no);
    bills::updateSettlement(db_, k_.identity(), no);
    // The replaced bill's goods with the new lines' (the recount takes each goods once).
    bills::recountGoods(db_, goods + bills::lineGoods(db_, QStringLiteral("store_bill_list"), no));
    t.commit();
}

void bindPrintHeader(report::Report &r, const QString &name, const QSqlDatabase &db, const QString &billNo,
                     bool partner)
{
    r.bindQuery(name, db,
                partner ? QStringLiteral("SELECT a.*, b.room_name, c.room_name AS room_outname, p.provider_name FROM "
                                         "store_bill a JOIN storeroom b ON b.room_id = a.room_id LEFT JOIN storeroom c "
                                         "ON c.room_id = a.roomout_id LEFT JOIN provider p ON p.provider_id = "
                                         "a.provide_id WHERE a.bill_id = ?")
                        : QStringLiteral("SELECT a.*, b.room_name, c.room_name AS room_outname FROM store_bill a JOIN "
                                         "storeroom b ON b.room_id = a.room_id LEFT JOIN storeroom c ON c.room_id = "
                                         "a.roomout_id WHERE a.bill_id = ?"),
                {billNo.trimmed()});
}

void bindPrintLines(report::Report &r, const QString &name, const QSqlDatabase &db, const QString &billNo)
{
    r.bindQuery(name, db,
                QStringLiteral("SELECT a.*, b.material_name, b.material_no, b.material_unit FROM store_bill_list a "
                               "JOIN material_list b ON b.material_id = a.material_id WHERE a.bill_id = ? ORDER BY a.id"),
                {billNo.trimmed()});
}

} // namespace distribution
