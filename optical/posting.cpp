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

void ensureStoreHeader(const QSqlDatabase &db, const bills::BillHeader &h)
{
    const QString billNo = h.billNo.trimmed(), kind = h.flag;
    if (db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM store_bill WHERE bill_id = ? AND flag = ?"),
                   {billNo, kind}).toInt() > 0)
        return;
    if (db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?"), {billNo}).toInt() > 0)
        throw db::Error(kDuplicate);
    bills::checkHeadTexts(QStringLiteral("store_bill"), h.handler, h.note);
    const bool internal = h.internalReturn && kind == QLatin1String("1");
    try {
        db::exec(db,
                 QStringLiteral("INSERT INTO store_bill (room_id, thkfbh, thrkbz, import_bill_id, flag, kclx, plbz, "
                                "plclass_id, pljsysflag, plpzflag, bill_id, provide_id, handle_man, note, jzflag, "
                                "jzbfje, wjzbfje, input_date, roomout_id, roomout_bill_id) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                "?, ?, ?, ?, ?, ?, ?, '0', 0, 0, ?, ?, ?)"),
                 {h.roomId, internal ? orNull(h.returnRoomId) : orNull(QString()),
                  internal ? QVariant(QStringLiteral("1")) : orNull(QString()), orNull(h.importBill.trimmed()), kind,
                  h.kclx, h.batch ? QVariant(QStringLiteral("1")) : orNull(QString()),
                  h.batch ? QVariant(h.classCode) : orNull(QString()), h.batch ? orNull(h.myopia) : orNull(QString()),
                  h.batch ? QVariant(h.variety) : orNull(QString()), billNo, h.partnerId, h.handler, h.note,
                  todayText(), orNull(h.otherRoomId.trimmed()), orNull(h.sourceBill.trimmed())});
    } catch (const db::Error &e) {
        if (e.kind() == db::ErrorKind::Unique)
            throw db::Error(kDuplicate);
        throw;
    }
}

void ensureOrderHeader(const QSqlDatabase &db, const bills::BillHeader &h)
{
    const QString billNo = h.billNo.trimmed(), kind = h.flag;
    if (db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ? AND flag = ?"),
                   {billNo, kind}).toInt() > 0)
        return;
    if (db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ?"), {billNo}).toInt() > 0)
        throw db::Error(kDuplicate);
    bills::checkHeadTexts(QStringLiteral("buhuo_bill"), h.handler, h.note);
    db::exec(db,
             QStringLiteral("INSERT INTO buhuo_bill (room_id, flag, plbz, plclass_id, pljsysflag, plpzflag, bill_id, "
                            "provide_id, handle_man, note, jzflag, jzbfje, wjzbfje, input_date) VALUES (?, ?, '1', ?, "
                            "?, ?, ?, ?, ?, ?, '0', 0, 0, ?)"),
             {h.roomId, kind, h.classCode, orNull(h.myopia), h.variety, billNo, h.partnerId, h.handler, h.note,
              todayText()});
}

QString PostingConfig::lineTable() const
{
    return orderSide ? QStringLiteral("buhuo_bill_list") : QStringLiteral("store_bill_list");
}

QString submitNumber(const PostingConfig &c, const QString &billNo)
{
    const QString no = billNo.trimmed();
    if (no.isEmpty())
        throw db::Error(c.orderSide ? QStringLiteral("定单号为空,无法保存定单!")
                                    : QStringLiteral("单据编号为空,无法保存单据!"));
    return no;
}

void requireReturnRoom(const PostingConfig &c, const bills::BillHeader &h)
{
    if (!c.orderSide && c.kind == QLatin1String("1") && h.internalReturn && h.returnRoomId.trimmed().isEmpty())
        throw db::Error(QStringLiteral("退货库房不能为空,请重新选择"));
}

bills::BillHeader withBatchMarks(bills::BillHeader h, const QString &classCode, const QString &variety,
                                 const QString &myopia)
{
    h.batch = true;
    h.classCode = classCode;
    h.variety = variety;
    h.myopia = myopia;
    return h;
}

BatchPosting::BatchPosting(QSqlDatabase db, const PostingConfig &config, WorkKey key, QString rowTable,
                           QString billNo)
    : db_(std::move(db)), cfg_(config), key_(std::move(key)), rowTable_(std::move(rowTable)),
      billNo_(std::move(billNo))
{
}

void BatchPosting::open(bool overwrite)
{
    if (cfg_.requireWritable)
        cfg_.requireWritable(db_, billNo_);
    if (!cfg_.orderSide)
        stamp_ = openStoredBill(db_, billNo_, rowTable_, key_, overwrite);
}

void BatchPosting::checkStock(const QString &roomId, const QList<bills::BillLine> &wanted, bool overwrite) const
{
    if (!cfg_.returnStock)
        return;
    for (const bills::BillLine &l : wanted) {
        db::Decimal have = bills::roomStock(db_, roomId, l.materialId);
        if (overwrite)
            have += db::Decimal::fromVariant(db::scalar(
                db_, QStringLiteral("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ? AND material_id = ?"),
                {billNo_, l.materialId}));
        if (cfg_.heldElsewhere)
            have -= cfg_.heldElsewhere(db_, roomId, l.materialId, billNo_);
        if (have < l.amount)
            throw db::Error(QStringLiteral("库存不足：商品 %1 在库房 %2 现有 %3，需要 %4")
                                .arg(l.materialId, roomId.trimmed(), have.toString(), l.amount.toString()),
                            QStringLiteral("E09"));
    }
}

void BatchPosting::replaceLines(const QStringList &keep, bool overwrite)
{
    if (cfg_.orderSide) {
        touched_ << bills::lineGoods(db_, cfg_.lineTable(), billNo_);
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ?").arg(cfg_.lineTable()), {billNo_});
    } else if (overwrite) {
        touched_ << dropOtherLines(db_, cfg_.lineTable(), billNo_, keep);
    }
}

void BatchPosting::writeHeader(const bills::BillHeader &h)
{
    if (headerWritten_)
        return;
    bills::BillHeader head = h;
    head.billNo = billNo_;
    head.flag = cfg_.kind;
    head.kclx = cfg_.kclx;
    head.batch = cfg_.batchMarks;
    if (cfg_.orderSide && cfg_.writeHeader)
        cfg_.writeHeader(db_, head);
    else if (cfg_.orderSide)
        ensureOrderHeader(db_, head);
    else
        ensureStoreHeader(db_, head);
    headerWritten_ = true;
}

void BatchPosting::writeLine(const bills::BillLine &l)
{
    optical::writeLine(db_, cfg_.lineTable(), billNo_, l);
    touched_ << l.materialId;
    ++saved_;
}

void BatchPosting::finish(const QString &roomId, const QString &year, bool overwrite)
{
    // An order moves no stock; its recount only brings the derived prices of the goods it created or whose catalogue
    // prices it changed in line with their catalogue row.
    if (!cfg_.orderSide && (headerWritten_ || overwrite))
        updateSettlement(db_, billNo_);
    recountGoods(db_, roomId, touched_, year);
    if (!cfg_.orderSide) {
        QVariantList p;
        const QString w = key_.where(p);
        markRowsWritten(db_, billNo_, stamp_, rowTable_, w, p);
    }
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

void writeLine(const QSqlDatabase &db, const QString &lineTable, const QString &billNo, const bills::BillLine &l)
{
    const db::Decimal money = l.money();
    const QString &materialId = l.materialId;
    const QVariantList values{orNull(l.qj),   orNull(l.zj),   l.amount.toVariant(), l.unitPrice.toVariant(),
                              orNull(l.unit), orNull(l.note), money.toVariant(),    money.toVariant()};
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
    if (const QString by = bills::takenOverBy(db, billNo); !by.isEmpty())
        throw db::Error(bills::takenOverText(billNo, by));
    if (!overwrite)
        return {};
    QVariantList p;
    const QString w = key.where(p);
    return claimStoredBill(db, billNo, rowTable, w, p);
}

} // namespace optical
