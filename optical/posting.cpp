/*
 * Runs one batch submit of a lens grid or goods list against store_bill (store side) or buhuo_bill
 * (order side), chosen by PostingConfig::orderSide. BatchPosting holds the connection, the config
 * by reference, the work key, the row table and the bill number. Across its steps it gathers the
 * claimed stamp, the imported document, every goods dropped or written (touched_) and whether the
 * header exists. open claims or checks the bill, checkStock and requireInRange refuse before
 * anything is written, replaceLines drops old lines and locks goods, writeHeader and writeLine
 * write, and finish settles, recounts and stamps the work rows. claimStoredBill, openStoredBill
 * and markRowsWritten tie the work rows to a bill version, so a grid read at an older version
 * cannot overwrite a newer submit.
 */
#include "optical/posting.h"
#include "bills/bill_store.h"
#include "bills/stored_bill.h"
#include "bills/take_over.h"
#include "database/procedures/goods_locks.h"
#include "optical/bill_head.h"
#include "common/context.h"
#include "optical/logging.h"
#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/ui/ui.h"

namespace optical {

void ensureStoreHeader(const QSqlDatabase &db, const bills::BillHeader &h)
{
    bills::BillHeader head = h;
    // Only a stock-in (kind 1) is an internal return's.
    head.internalReturn = h.internalReturn && h.flag == QLatin1String("1");
    bills::BillWriter(db, {h.flag, h.kclx}).ensureHeader(head);
}

void ensureOrderHeader(const QSqlDatabase &db, const bills::BillHeader &h)
{
    // An order header is always a batch list and carries none of the store-side return,
    // other-room, source or price-basis fields.
    bills::BillHeader head = h;
    head.batch = true;
    head.internalReturn = false;
    head.otherRoomId.clear();
    head.sourceBill.clear();
    head.priceBasis.clear();
    bills::BillWriter(db, {h.flag, QString()}, QStringLiteral("buhuo_bill")).ensureHeader(head);
}

QString PostingConfig::lineTable() const
{
    return orderSide ? QStringLiteral("buhuo_bill_list") : QStringLiteral("store_bill_list");
}

QString submitNumber(const PostingConfig &c, const QString &billNo)
{
    const QString no = billNo.trimmed();
    if (no.isEmpty())
        throw db::Refusal(QString(), c.orderSide ? QStringLiteral("定单号为空,无法保存定单!")
                                    : QStringLiteral("单据编号为空,无法保存单据!"));
    return no;
}

void requireReturnRoom(const PostingConfig &c, const bills::BillHeader &h)
{
    // Only a store-side stock-in (kind "1") marked as an internal return needs a return room; a
    // room code of blanks counts as missing.
    if (!c.orderSide && c.kind == QLatin1String("1") && h.internalReturn && h.returnRoomId.trimmed().isEmpty())
        throw MissingReturnRoom();
}

MissingReturnRoom::MissingReturnRoom()
    : db::Refusal(ui::kInfo, QStringLiteral("退货库房不能为空,请重新选择"), QStringLiteral("ComboBox_thkf"))
{
    keepingItsBox();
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

// cfg_ keeps a reference to config, so the config must outlive this object.
BatchPosting::BatchPosting(QSqlDatabase db, const PostingConfig &config, WorkKey key, QString rowTable,
                           QString billNo)
    : db_(std::move(db)), cfg_(config), key_(std::move(key)), rowTable_(std::move(rowTable)),
      billNo_(std::move(billNo))
{
}

void BatchPosting::open(bool overwrite, const QString &importBill)
{
    if (cfg_.requireWritable)
        cfg_.requireWritable(db_, billNo_);
    // The order side neither claims a stored bill nor takes over a document, so stamp_ stays
    // unread and importBill_ stays empty for it.
    if (cfg_.orderSide) {
        bills::requireDocumentNotTaken(db_, billNo_);
        return;
    }
    stamp_ = openStoredBill(db_, billNo_, rowTable_, key_, overwrite);
    // Kept trimmed so writeHeader can mark the header as importing this document.
    importBill_ = importBill.trimmed();
    bills::claimSource(db_, bills::TakeOverSource::document(importBill_), billNo_);
}

void BatchPosting::checkStock(const QString &roomId, const QList<bills::BillLine> &wanted, bool overwrite) const
{
    if (!cfg_.returnStock)
        return;
    for (const bills::BillLine &l : wanted) {
        db::Decimal have = bills::roomStock(db_, roomId, l.materialId);
        // On an overwrite, this bill's own stored lines of the goods are about to be replaced, so
        // their amount counts as available again. Example: stock 3, bill holds 2, other documents
        // hold 1, so have = 3 + 2 − 1 = 4; a wanted 4 passes and a wanted 5 is refused.
        if (overwrite)
            have += db::Decimal::fromVariant(db::scalar(
                db_, QStringLiteral("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ? AND material_id = ?"),
                {billNo_, l.materialId}));
        if (cfg_.heldElsewhere)
            have -= cfg_.heldElsewhere(db_, roomId, l.materialId, billNo_);
        if (have >= l.amount)
            continue;
        // The first short goods ends the check; the lines after it are not looked at.
        throw bills::Shortage::inWords(cfg_.shortageText
                                           ? cfg_.shortageText(roomId.trimmed(), l.materialId, have)
                                           : QStringLiteral("库存不足：商品 %1 在库房 %2 现有 %3，需要 %4")
                                                 .arg(l.materialId, roomId.trimmed(), have.toString(),
                                                      l.amount.toString()));
    }
}

void BatchPosting::replaceLines(const QStringList &keep, bool overwrite)
{
    // The dropped goods join touched_ so that finish recounts their stock.
    if (cfg_.orderSide) {
        touched_ << writer().dropLines(billNo_);
    } else if (overwrite) {
        touched_ << writer().dropOtherLines(billNo_, keep);
    }
    // The goods the bill leaves and those it keeps or writes, whose catalogue rows and stock the rest of the write
    // changes, are locked now, all of them in the one order (goods_locks.h).
    ledger::lockGoodsInOrder(db_, touched_ + keep);
}

void BatchPosting::requireInRange(const bills::BillHeader &h, const QList<bills::BillLine> &lines) const
{
    if (cfg_.orderSide)
        return;
    bills::BillHeader head = h;
    // The copy gets this bill's number and today's date, so the range check sees the bill as it
    // will be written.
    head.billNo = billNo_;
    head.date = QDate::currentDate();
    writer().requireLinesInRange(head, lines);
}

void BatchPosting::writeHeader(const bills::BillHeader &h)
{
    // Repeated calls do nothing, so a caller may call this before every line.
    if (headerWritten_)
        return;
    bills::BillHeader head = h;
    head.billNo = billNo_;
    head.flag = cfg_.kind;
    head.kclx = cfg_.kclx;
    head.batch = cfg_.batchMarks;
    // On the order side, a configured hook replaces ensureOrderHeader and receives h's date and
    // time unchanged.
    if (cfg_.orderSide && cfg_.writeHeader) {
        cfg_.writeHeader(db_, head);
    } else {
        // A grid's or list's bill is dated the day it is submitted; a price basis is written by the head-company
        // issue that prepares its own header.
        head.date = QDate::currentDate();
        head.time = QTime();
        head.priceBasis.clear();
        if (cfg_.orderSide)
            ensureOrderHeader(db_, head);
        else
            ensureStoreHeader(db_, head);
    }
    // A stored header overwritten now names the document it took over as a new one does.
    if (!cfg_.orderSide && !importBill_.isEmpty())
        writer().markImported(billNo_, importBill_);
    headerWritten_ = true;
}

bills::BillWriter BatchPosting::writer() const
{
    // A new writer is built on each call; the order side writes buhuo_bill with no movement type.
    return cfg_.orderSide ? bills::BillWriter(db_, {cfg_.kind, QString()}, QStringLiteral("buhuo_bill"))
                          : bills::BillWriter(db_, {cfg_.kind, cfg_.kclx});
}

void BatchPosting::writeLine(const bills::BillLine &l)
{
    writer().writeLine(billNo_, l);
    // touched_ can list a goods twice (dropped, then written again); it goes to recountGoods as it
    // is.
    touched_ << l.materialId;
    ++saved_;
}

void BatchPosting::finish(bool overwrite)
{
    // An order moves no stock; its recount only brings the derived prices of the goods it created or whose catalogue
    // prices it changed in line with their catalogue row.
    if (!cfg_.orderSide && (headerWritten_ || overwrite))
        writer().settle(billNo_);
    bills::recountGoods(db_, touched_);
    if (!cfg_.orderSide) {
        QVariantList p;
        const QString w = key_.where(p);
        // Without an overwrite, stamp_ is unread, so markRowsWritten reads the stamp of the header
        // written now.
        markRowsWritten(db_, billNo_, stamp_, rowTable_, w, p);
    }
    qCInfo(lcOptical) << "bill" << billNo_ << "written from" << rowTable_;
}

db::RowStamp claimStoredBill(const QSqlDatabase &db, const QString &billNo, const QString &rowTable,
                             const QString &where, const QVariantList &params)
{
    // The rows' highest bill_version is the bill version they were read at or last written to;
    // rows never tied to a bill give no value and an unread stamp.
    db::RowStamp read = db::stampOf(
        db::scalar(db, QStringLiteral("SELECT MAX(bill_version) FROM %1 WHERE %2").arg(rowTable, where), params),
        QVariant());
    const bool fromStored = read.isRead();
    // read is passed by address and returned afterwards as the claimed stamp; a count of zero is
    // refused only when the rows carried a version.
    const int n = bills::claimStoreBill(db, billNo, &read);
    // The rows came from the bill, and the bill is gone: another workstation deleted it.
    if (n == 0 && fromStored)
        throw db::Refusal(ui::kInfo,
                          QStringLiteral("单据“%1”已被删除,不能再提交!").arg(billNo.trimmed()));
    return read;
}

void markRowsWritten(const QSqlDatabase &db, const QString &billNo, db::RowStamp stamp, const QString &rowTable,
                     const QString &where, const QVariantList &params)
{
    // A missing stamp is read from the store_bill header of this number; if that is unread too,
    // bill_version is set to NULL.
    if (!stamp.isRead())
        stamp = db::readStamp(db, QStringLiteral("store_bill"), QStringLiteral("bill_id = ?"), {billNo.trimmed()});
    // The number and version bind to the SET placeholders first, so where's own parameters must
    // follow them in params.
    db::exec(db, QStringLiteral("UPDATE %1 SET bill_id = ?, bill_version = ? WHERE %2").arg(rowTable, where),
             QVariantList{billNo.trimmed(), stamp.isRead() ? QVariant(stamp.version) : QVariant()} + params);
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
    // Only the first matching row is read.
    if (!r.next())
        return std::nullopt;
    StoredBatchList l;
    const QString mark = r.value(0).toString().trimmed();
    // An empty mark or "0" means no internal return; any other value sets it.
    l.internalMark = !mark.isEmpty() && mark != QLatin1String("0");
    if (l.internalMark) {
        db::Result room = db::exec(db, QStringLiteral("SELECT room_id, room_name FROM storeroom WHERE room_id = ?"),
                                   {r.value(1).toString()});
        // If the room row is gone, the mark stays set and returnRoom stays empty.
        if (room.next())
            l.returnRoom = room.value(0).toString() + QLatin1Char('|') + room.value(1).toString();
    }
    return l;
}

db::RowStamp openStoredBill(const QSqlDatabase &db, const QString &billNo, const QString &rowTable, const WorkKey &key,
                            bool overwrite)
{
    // The take-over check runs even when nothing is overwritten.
    if (const QString by = bills::takenOverBy(db, billNo); !by.isEmpty())
        throw db::Refusal(QString(), bills::takenOverText(billNo, by));
    if (!overwrite)
        return {};
    QVariantList p;
    const QString w = key.where(p);
    return claimStoredBill(db, billNo, rowTable, w, p);
}

} // namespace optical
