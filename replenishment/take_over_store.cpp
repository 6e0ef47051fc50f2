#include "replenishment/take_over_store.h"
#include "bills/bill_date.h"
#include "bills/bill_store.h"
#include "bills/stored_bill.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"
#include "replenishment/documents.h"

namespace replenishment {

namespace {

struct TakeOverKind {
    const char *sourceFlag, *sourceKclx, *flag, *kclx;
    bool sourceInOwnRoom; // the source bill is of the own room (a return) or of the other room (an issue to us)
    bool outgoing;        // goods leave the own room: never more than it holds
    QString missing, otherRooms, takenBy; // messages: %1 source, %2 the bill that took it
};

void takeOver(const QSqlDatabase &db, const bills::BillHeader &r, const TakeOverKind &k)
{
    bills::checkHeadTexts(QStringLiteral("store_bill"), r.handler, r.note);
    bills::checkBillDate(r.date);
    const QString src = r.sourceBill.trimmed(), no = r.billNo.trimmed();
    const QString own = r.roomId.trimmed(), other = r.otherRoomId.trimmed();
    db::Transaction t(db);
    db::Result h = db::exec(db,
                            QStringLiteral("SELECT room_id, roomout_id, provide_id, plbz, plclass_id, plpzflag, "
                                           "pljsysflag FROM store_bill WHERE bill_id = ? AND flag = ? AND kclx = ?"),
                            {src, QLatin1String(k.sourceFlag), QLatin1String(k.sourceKclx)});
    if (!h.next())
        throw db::Error(k.missing.arg(src));
    const QString roomId = h.value(0).toString().trimmed(), roomOut = h.value(1).toString().trimmed();
    const QString expectRoom = k.sourceInOwnRoom ? own : other, expectOut = k.sourceInOwnRoom ? other : own;
    if (roomId != expectRoom || (!roomOut.isEmpty() && roomOut != expectOut))
        throw db::Error(k.otherRooms.arg(src));
    const QString takenBy = db::scalar(db,
                                       QStringLiteral("SELECT bill_id FROM store_bill WHERE roomout_bill_id = ? AND "
                                                      "flag = ? AND kclx = ?"),
                                       {src, QLatin1String(k.flag), QLatin1String(k.kclx)})
                                .toString();
    if (!takenBy.isEmpty())
        throw db::Error(k.takenBy.arg(src, takenBy));
    if (db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?"), {no}).toInt() > 0)
        throw db::Error(QStringLiteral("可能有重复单号已经存在，主单保存失败,请重新操作!"));
    try {
        db::exec(db,
                 QStringLiteral("INSERT INTO store_bill (room_id, roomout_id, roomout_bill_id, flag, kclx, jzflag, "
                                "jzbfje, wjzbfje, total_money, bill_id, provide_id, handle_man, note, user_id, plbz, "
                                "plclass_id, plpzflag, pljsysflag, input_date) VALUES (?, ?, ?, ?, ?, '0', 0, 0, 0, "
                                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {own, other, src, QLatin1String(k.flag), QLatin1String(k.kclx), no, other, r.handler.trimmed(),
                  r.note.trimmed(), r.userId, h.value(3), h.value(4), h.value(5), h.value(6),
                  bills::dayText(r.date.isValid() ? r.date : QDate::currentDate())});
    } catch (const db::Error &e) {
        if (e.kind() == db::ErrorKind::Unique)
            throw db::Error(QStringLiteral("可能有重复单号已经存在，主单保存失败,请重新操作!"));
        throw;
    }
    // One line per goods (a source may hold a goods in several batch lines), goods in ascending code order.
    db::Result l = db::exec(db,
                            QStringLiteral("SELECT material_id, SUM(amount), MAX(unit_price), MAX(unit), MAX(qj), "
                                           "MAX(zj), MAX(note) FROM store_bill_list WHERE bill_id = ? GROUP BY "
                                           "material_id ORDER BY material_id"),
                            {src});
    QStringList goods;
    while (l.next()) {
        const QString g = l.value(0).toString();
        bills::BillLine v;
        v.materialId = g;
        v.amount = db::Decimal::fromVariant(l.value(1));
        v.unitPrice = db::Decimal::fromVariant(l.value(2));
        v.unit = l.value(3).toString();
        v.qj = l.value(4).toString();
        v.zj = l.value(5).toString();
        v.note = l.value(6).toString();
        if (k.outgoing) {
            const db::Decimal stock = bills::roomStock(db, own, g);
            if (v.amount > stock)
                throw db::Error(shortageText(r.roomName, stock));
        }
        bills::writeLine(db, QStringLiteral("store_bill_list"), no, v);
        goods << g;
    }
    if (goods.isEmpty())
        throw db::Error(QStringLiteral("单据%1没有明细,导入失败,请检查!").arg(src));
    bills::updateSettlement(db, {QLatin1String(k.flag), QLatin1String(k.kclx)}, no);
    bills::recountGoods(db, goods);
    t.commit();
}

} // namespace

void importReturn(const QSqlDatabase &db, const bills::BillHeader &r)
{
    takeOver(db, r,
             {"1", "NR", "3", "NT", true, true,
              QStringLiteral("内部采购入库单号:%1不存在或本单据不是内部采购入库单,退货失败,请检查!"),
              QStringLiteral("内部采购入库单号:%1不是本库房从源供库房入库的单据,退货失败,请检查单据号码是否正确!"),
              QStringLiteral("内部采购入库单%1已经由退货单%2导入,不能重复导入!")});
}

void importIssue(const QSqlDatabase &db, const bills::BillHeader &r)
{
    takeOver(db, r,
             {"6", "FH", "1", "NR", false, false,
              QStringLiteral("批发出库的单据号:%1不存在或本单据不是出库单,入库失败,请检查!"),
              QStringLiteral("批发出库的单据号:%1不是批发给本库房的单据,入库失败,请检查单据号码是否正确!"),
              QStringLiteral("批发出库单%1已经由入库单%2导入,不能重复导入!")});
}

void openTakenOverLines(grid::Dataset *into, const QSqlDatabase &db, const QString &billNo)
{
    into->open(db,
               QStringLiteral("SELECT a.bill_id, a.material_id, b.material_name, b.material_no, b.p_qjds, b.p_zjds, "
                              "a.unit, b.material_unit, a.amount, a.unit_price, a.fact_money, a.note FROM "
                              "store_bill_list a LEFT JOIN material_list b ON b.material_id = a.material_id WHERE "
                              "a.bill_id = ? ORDER BY a.material_id"),
               {billNo.trimmed()});
}

} // namespace replenishment
