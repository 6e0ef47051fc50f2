#include "replenishment/take_over_store.h"
#include "bills/take_over.h"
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
    const QString own = r.roomId.trimmed(), other = r.otherRoomId.trimmed();
    bills::BillCopy c;
    c.sourceFlag = QLatin1String(k.sourceFlag);
    c.sourceKclx = {QLatin1String(k.sourceKclx)};
    c.taker = {QLatin1String(k.flag), QLatin1String(k.kclx)};
    c.head = r;
    c.head.partnerId = other; // the other room is the bill's partner
    const QString expectRoom = k.sourceInOwnRoom ? own : other, expectOut = k.sourceInOwnRoom ? other : own;
    c.roomsFit = [=](const QString &room, const QString &out) {
        return room == expectRoom && (out.isEmpty() || out == expectOut);
    };
    c.linePerGoods = true;
    if (k.outgoing)
        c.shortage = [roomName = r.roomName](const QString &, const db::Decimal &stock) {
            return bills::shortageText(roomName, stock);
        };
    c.msgMissing = k.missing;
    c.msgOtherRooms = k.otherRooms;
    c.msgTaken = k.takenBy;
    c.msgNoLines = QStringLiteral("单据%1没有明细,导入失败,请检查!");
    bills::copyTakenBill(db, c, r.sourceBill);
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
