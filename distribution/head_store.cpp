/*
 * Implements the store-side take-over of a replenishment request and the queries behind the bill
 * print. requestQualifies gates takeOverRequest and is also called on its own by the head window.
 * takeOverRequest checks the header texts and date, confirms the request, then hands the write to
 * BillStore::takeOverDocument with checkStock as the callback per room. checkStock compares each
 * goods' summed line quantity with the room's stock and throws a Refusal at the first shortage.
 */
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

} // namespace

bool HeadTakeOver::requestQualifies(const QString &requestNo) const
{
    // A kind with no request flag accepts no request, and no query is run.
    if (k_.store.requestFlag.isEmpty())
        return false;
    // Counts buhuo_bill rows with this number and flag whose plbz is not '1'; a request with plbz
    // '1' counts 0 and is refused.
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
    // Kinds without stockCheck copy lines with no stock comparison.
    if (!k_.stockCheck)
        return;
    // lineTable is pasted into the SQL text; the lines are summed per goods and ordered by
    // material_id, so the lowest shortage id is the one reported.
    db::Result r = db::exec(db_,
                            QStringLiteral("SELECT material_id, SUM(amount) FROM %1 WHERE bill_id = ? GROUP BY material_id "
                                           "ORDER BY material_id")
                                .arg(lineTable),
                            {billNo});
    while (r.next()) {
        const QString goods = r.value(0).toString();
        const db::Decimal qty = db::Decimal::fromVariant(r.value(1));
        const db::Decimal stock = bills::roomStock(db_, roomId, goods);
        // Only a strict excess is refused: with stock 5, a summed quantity of 5 passes and 6
        // throws.
        if (qty > stock)
            throw db::Refusal(QString(), bills::takeOverShortageText(roomName, goods, stock));
    }
}

void HeadTakeOver::takeOverRequest(const bills::BillHeader &h, const QString &requestNo)
{
    bills::checkHeadTexts(QStringLiteral("store_bill"), h.handler, h.note);
    bills::checkBillDate(h.date);
    const QString req = requestNo.trimmed();
    if (!requestQualifies(req))
        throw db::Refusal(kInfo, QStringLiteral("你提供的定单:") + req + QStringLiteral("不符条件,无法完成导入操作!"));
    // The callback captures the trimmed new bill number, so checkStock sums the lines just copied
    // under it.
    bills::BillStore(db_, k_).takeOverDocument(
        h, req, QStringLiteral("定单:%1已经由单据%2导入,不能重复导入!"),
        [this, no = h.billNo.trimmed()](const QString &roomId, const QString &roomName) {
            checkStock(roomId, roomName, QStringLiteral("store_bill_list"), no);
        });
}

void bindPrintHeader(report::Report &r, const QString &name, const QSqlDatabase &db, const QString &billNo,
                     bool partner)
{
    // The room join is inner, so a bill whose room_id is not in storeroom yields no header row;
    // the source room and partner joins are left joins.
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
    // The inner join to material_list drops lines whose goods are not listed there.
    r.bindQuery(name, db,
                QStringLiteral("SELECT a.*, b.material_name, b.material_no, b.material_unit FROM store_bill_list a "
                               "JOIN material_list b ON b.material_id = a.material_id WHERE a.bill_id = ? ORDER BY a.id"),
                {billNo.trimmed()});
}

} // namespace distribution
