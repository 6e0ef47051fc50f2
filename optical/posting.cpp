#include "optical/posting.h"
#include "bills/stored_bill.h"
#include "optical/bill_head.h"
#include "shell/common/context.h"
#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/db/procs.h"

#include <algorithm>

namespace optical {

namespace {

const QString kDuplicate = QStringLiteral("可能有重复单号已经存在，主单保存失败,请重新操作!");

QVariant orNull(const QString &s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }

} // namespace

void ensureStoreHeader(const QSqlDatabase &db, const QString &billNo, const QString &kind, const QString &kclx,
                       const BillHeader &h, const BatchMarks &m)
{
    if (db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM store_bill WHERE bill_id = ? AND flag = ?"),
                   {billNo, kind}).toInt() > 0)
        return;
    if (db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?"), {billNo}).toInt() > 0)
        throw db::Error(kDuplicate);
    checkHeadTexts(QStringLiteral("store_bill"), h.handler, h.note);
    const bool internal = h.internalReturn && kind == QLatin1String("1");
    try {
        db::exec(db,
                 QStringLiteral("INSERT INTO store_bill (room_id, thkfbh, thrkbz, import_bill_id, flag, kclx, plbz, "
                                "plclass_id, pljsysflag, plpzflag, bill_id, provide_id, handle_man, note, jzflag, "
                                "jzbfje, wjzbfje, input_date, roomout_id, roomout_bill_id) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                "?, ?, ?, ?, ?, ?, ?, '0', 0, 0, ?, ?, ?)"),
                 {h.roomId, internal ? orNull(h.returnRoom) : orNull(QString()),
                  internal ? QVariant(QStringLiteral("1")) : orNull(QString()), orNull(h.importNo.trimmed()), kind,
                  kclx, m.batch ? QVariant(QStringLiteral("1")) : orNull(QString()),
                  m.batch ? QVariant(m.classCode) : orNull(QString()), m.batch ? orNull(m.myopia) : orNull(QString()),
                  m.batch ? QVariant(m.variety) : orNull(QString()), billNo, h.supplierId, h.handler, h.note,
                  todayText(), orNull(h.otherRoom.trimmed()), orNull(h.sourceBill.trimmed())});
    } catch (const db::Error &e) {
        if (e.kind() == db::ErrorKind::Unique)
            throw db::Error(kDuplicate);
        throw;
    }
}

void ensureOrderHeader(const QSqlDatabase &db, const QString &billNo, const QString &kind, const BillHeader &h,
                       const BatchMarks &m)
{
    if (db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ? AND flag = ?"),
                   {billNo, kind}).toInt() > 0)
        return;
    if (db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ?"), {billNo}).toInt() > 0)
        throw db::Error(kDuplicate);
    checkHeadTexts(QStringLiteral("buhuo_bill"), h.handler, h.note);
    db::exec(db,
             QStringLiteral("INSERT INTO buhuo_bill (room_id, flag, plbz, plclass_id, pljsysflag, plpzflag, bill_id, "
                            "provide_id, handle_man, note, jzflag, jzbfje, wjzbfje, input_date) VALUES (?, ?, '1', ?, "
                            "?, ?, ?, ?, ?, ?, '0', 0, 0, ?)"),
             {h.roomId, kind, m.classCode, orNull(m.myopia), m.variety, billNo, h.supplierId, h.handler, h.note,
              todayText()});
}

db::RowStamp claimStoredBill(const QSqlDatabase &db, const QString &billNo, const QString &rowTable,
                             const QString &where, const QVariantList &params)
{
    db::RowStamp read = db::stampOf(
        db::scalar(db, QStringLiteral("SELECT MAX(bill_version) FROM %1 WHERE %2").arg(rowTable, where), params),
        QVariant());
    db::updateStamped(db, QStringLiteral("store_bill"), QString(), {}, QStringLiteral("bill_id = ?"), {billNo.trimmed()},
                      &read, ChangeAuthor());
    return read;
}

void markRowsWritten(const QSqlDatabase &db, const QString &billNo, db::RowStamp stamp, const QString &rowTable,
                     const QString &where, const QVariantList &params)
{
    if (!stamp.isRead())
        stamp = db::readStamp(db, QStringLiteral("store_bill"), QStringLiteral("bill_id = ?"), {billNo.trimmed()});
    db::exec(db, QStringLiteral("UPDATE %1 SET bill_id = ?, bill_version = ? WHERE %2").arg(rowTable, where),
             QVariantList{billNo.trimmed(), stamp.isRead() ? QVariant(stamp.version) : QVariant()} + params);
}

void updateSettlement(const QSqlDatabase &db, const QString &billNo)
{
    const db::Decimal paid = db::Decimal::fromVariant(db::scalar(
        db, QStringLiteral("SELECT SUM(givepart_money) FROM owe_money_list WHERE bill_no = ?"), {billNo}));
    const db::Decimal total = db::Decimal::fromVariant(
        db::scalar(db, QStringLiteral("SELECT SUM(fact_money) FROM store_bill_list WHERE bill_id = ?"), {billNo}));
    const db::Decimal open = total - paid;
    db::exec(db,
             QStringLiteral("UPDATE store_bill SET jzbfje = ?, wjzbfje = ?, jzflag = ?, total_money = ? "
                            "WHERE bill_id = ?"),
             {paid.toVariant(), open.toVariant(), open > db::Decimal() ? QStringLiteral("0") : QStringLiteral("1"),
              total.toVariant(), billNo.trimmed()});
}

void recountGoods(const QSqlDatabase &db, const QString &roomId, QStringList goods, const QString &year)
{
    goods.removeDuplicates();
    std::sort(goods.begin(), goods.end());
    for (const QString &g : goods) {
        db::ProcCall::of(QStringLiteral("yj_tmpkc"))
            .set(QStringLiteral("@kfbm"), roomId)
            .set(QStringLiteral("@ycl"), g)
            .set(QStringLiteral("@jzsj"), todayText())
            .set(QStringLiteral("@nd"), year.trimmed())
            .run(db);
    }
}

void writeLine(const QSqlDatabase &db, const QString &lineTable, const QString &billNo, const QString &materialId,
               const LineValues &v)
{
    const db::Decimal money = (v.qty * v.price).r2();
    const QVariantList values{orNull(v.qj),          orNull(v.zj),          v.qty.toVariant(), v.price.toVariant(),
                              orNull(v.unit),        orNull(v.note),        money.toVariant(), money.toVariant()};
    const int n = db::exec(db,
                           QStringLiteral("UPDATE %1 SET qj = ?, zj = ?, amount = ?, unit_price = ?, unit = ?, note = ?, "
                                          "fact_money = ?, total_money = ? WHERE bill_id = ? AND material_id = ?")
                               .arg(lineTable),
                           values + QVariantList{billNo, materialId})
                      .numRowsAffected();
    if (n > 0)
        return;
    db::exec(db,
             QStringLiteral("INSERT INTO %1 (qj, zj, amount, unit_price, unit, note, fact_money, total_money, bill_id, "
                            "material_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                 .arg(lineTable),
             values + QVariantList{billNo, materialId});
}

QStringList dropOtherLines(const QSqlDatabase &db, const QString &lineTable, const QString &billNo,
                           const QStringList &keep)
{
    QStringList dropped;
    for (const QString &g : bills::lineGoods(db, lineTable, billNo))
        if (!keep.contains(g)) {
            db::exec(db, QStringLiteral("DELETE FROM %1 WHERE bill_id = ? AND material_id = ?").arg(lineTable),
                     {billNo, g});
            dropped << g;
        }
    return dropped;
}

db::Decimal roomStock(const QSqlDatabase &db, const QString &roomId, const QString &materialId)
{
    return db::Decimal::fromVariant(db::scalar(
        db, QStringLiteral("SELECT SUM(current_num) FROM material_list_room WHERE room_id = ? AND material_id = ?"),
        {roomId.trimmed(), materialId}));
}

std::optional<StoredBatchList> storedBatchList(const QSqlDatabase &db, const QString &listNo, const QString &flag,
                                               const QString &classCode, bool lens)
{
    db::Result r = db::exec(db,
                            QStringLiteral("SELECT thrkbz, thkfbh FROM buhuo_bill WHERE bill_id = ? AND flag = ? AND "
                                           "plbz = '1' AND %1 AND plclass_id = ?")
                                .arg(lens ? QStringLiteral("plclass_id IN ('01', '03')")
                                          : QStringLiteral("plclass_id <> '01' AND plclass_id <> '03'")),
                            {listNo, flag, classCode});
    if (!r.next())
        return std::nullopt;
    StoredBatchList l;
    const QString mark = r.value(0).toString().trimmed();
    l.internalMark = !mark.isEmpty() && mark != QLatin1String("0");
    if (l.internalMark) {
        db::Result room = db::exec(db, QStringLiteral("SELECT room_id, room_name FROM storeroom WHERE room_id = ?"),
                                   {r.value(1).toString()});
        if (room.next())
            l.returnRoom = room.value(0).toString() + QLatin1Char('|') + room.value(1).toString();
    }
    return l;
}

db::RowStamp openStoredBill(const QSqlDatabase &db, const QString &billNo, const QString &rowTable, const WorkKey &key,
                            bool overwrite)
{
    if (const QString by = takenOverBy(db, billNo); !by.isEmpty())
        throw db::Error(takenOverText(billNo, by));
    if (!overwrite)
        return {};
    QVariantList p;
    const QString w = key.where(p);
    return claimStoredBill(db, billNo, rowTable, w, p);
}

} // namespace optical
