#include "replenishment/documents.h"
#include "optical/bill_head.h"
#include "platform/db/db.h"
#include "shell/common/routines.h"

#include <QMap>

namespace replenishment {

namespace {

QVariant orNull(const QString &s)
{
    return s.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s.trimmed());
}

const QString kHeaderColumns = QStringLiteral(
    "bill_id, flag, room_id, roomout_id, roomout_bill_id, provide_id, handle_man, note, user_id, input_date, plbz, "
    "plclass_id, plpzflag, pljsysflag, zxjgbz, total_money, jzdj");

DocumentHeader readHeader(db::Result &r)
{
    DocumentHeader h;
    h.billNo = r.value(0).toString();
    h.kind = r.value(1).toString();
    h.roomId = r.value(2).toString();
    h.roomOutId = r.value(3).toString();
    h.roomOutBillId = r.value(4).toString();
    h.providerId = r.value(5).toString();
    h.handler = r.value(6).toString();
    h.note = r.value(7).toString();
    h.userId = r.value(8).toString();
    h.date = dateOf(r.value(9).toString());
    h.batch = r.value(10).toString().trimmed() == QLatin1String("1");
    h.classCode = r.value(11).toString();
    h.variety = r.value(12).toString();
    h.myopia = r.value(13).toString();
    h.priceBasis = r.value(14).toString();
    return h;
}

} // namespace

QString dateText(const QDate &d) { return (d.isValid() ? d : QDate::currentDate()).toString(Qt::ISODate); }

QDate dateOf(const QString &text)
{
    const QString t = text.trimmed().left(10);
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(text.trimmed().section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy/M/d"));
    if (!d.isValid())
        d = QDate::fromString(text.trimmed().section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
    return d;
}

QString ListedDocument::item() const
{
    QString s = billNo + QLatin1Char('|') + roomOutName + QLatin1Char('-') + roomName + QLatin1Char('/') + date;
    if (imported)
        s += QStringLiteral("|已导入");
    return s;
}

DocumentStore::DocumentStore(QSqlDatabase db) : db_(std::move(db)) {}

QString DocumentStore::newNumber(const QString &factoryId, const QString &kind) const
{
    const QString f = factoryId.trimmed(), k = kind.trimmed();
    if (f.isEmpty() || k.isEmpty())
        return QString();
    return QStringLiteral("BH") + f + QLatin1Char('_') + k + QLatin1Char('_') +
           QString::number(ReserveBillNumber(db_, QStringLiteral("buhuo_bill")));
}

bool DocumentStore::numberTaken(const QString &billNo) const
{
    return db::scalar(db_, QStringLiteral("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ?"), {billNo.trimmed()})
               .toInt() > 0;
}

std::optional<DocumentHeader> DocumentStore::header(const QString &billNo) const
{
    db::Result r = db::exec(db_, QStringLiteral("SELECT %1 FROM buhuo_bill WHERE bill_id = ?").arg(kHeaderColumns),
                            {billNo.trimmed()});
    if (!r.next())
        return std::nullopt;
    return readHeader(r);
}

QString DocumentStore::kindOf(const QString &billNo) const
{
    return db::scalar(db_, QStringLiteral("SELECT flag FROM buhuo_bill WHERE bill_id = ?"), {billNo.trimmed()})
        .toString();
}

bool DocumentStore::isImported(const QString &billNo) const
{
    const QString n = billNo.trimmed();
    return !n.isEmpty() &&
           db::scalar(db_, QStringLiteral("SELECT COUNT(*) FROM store_bill WHERE import_bill_id = ?"), {n}).toInt() > 0;
}

QList<DocumentLine> DocumentStore::lines(const QString &billNo) const
{
    db::Result r = db::exec(db_,
                            QStringLiteral("SELECT material_id, qj, zj, amount, unit_price, unit, note FROM "
                                           "buhuo_bill_list WHERE bill_id = ? ORDER BY material_id"),
                            {billNo.trimmed()});
    QList<DocumentLine> out;
    while (r.next()) {
        DocumentLine l;
        l.materialId = r.value(0).toString();
        l.qj = r.value(1).toString();
        l.zj = r.value(2).toString();
        l.qty = db::Decimal::fromVariant(r.value(3));
        l.price = db::Decimal::fromVariant(r.value(4));
        l.unit = r.value(5).toString();
        l.note = r.value(6).toString();
        out << l;
    }
    return out;
}

QList<ListedDocument> DocumentStore::list(const QString &kind) const
{
    db::Result r = db::exec(
        db_,
        QStringLiteral("SELECT a.bill_id, b.room_name, c.room_name, a.input_date, CASE WHEN EXISTS (SELECT 1 FROM "
                       "store_bill s WHERE s.import_bill_id = a.bill_id) THEN 1 ELSE 0 END AS imported FROM buhuo_bill "
                       "a JOIN storeroom b ON a.room_id = b.room_id JOIN storeroom c ON a.roomout_id = c.room_id WHERE "
                       "a.flag = ? AND a.roomout_id IS NOT NULL ORDER BY imported DESC, a.id"),
        {kind});
    QList<ListedDocument> out;
    while (r.next()) {
        ListedDocument d;
        d.billNo = r.value(0).toString();
        d.roomName = r.value(1).toString();
        d.roomOutName = r.value(2).toString();
        d.date = r.value(3).toString().left(10);
        d.imported = r.value(4).toInt() != 0;
        out << d;
    }
    return out;
}

void DocumentStore::requireWritable(const QString &billNo, const QString &kind, bool deleting) const
{
    const QString n = billNo.trimmed();
    const QString k = kindOf(n);
    if (!k.isEmpty() && k != kind)
        throw db::Error(deleting ? kNoSuchDocument
                                 : QStringLiteral("单据编号%1已经被另一种单据使用,不能写入本单据!").arg(n));
    if (isImported(n))
        throw db::Error(deleting ? QStringLiteral("单据%1已经导入,不能删除!").arg(n)
                                 : QStringLiteral("单据%1已经导入,不能修改!").arg(n));
}

void DocumentStore::writeHeader(const DocumentHeader &h)
{
    optical::checkHeadTexts(QStringLiteral("buhuo_bill"), h.handler, h.note);
    try {
        db::exec(db_,
                 QStringLiteral("INSERT INTO buhuo_bill (bill_id, flag, room_id, roomout_id, roomout_bill_id, provide_id, "
                                "handle_man, note, user_id, input_date, jzflag, jzbfje, wjzbfje, plbz, plclass_id, "
                                "plpzflag, pljsysflag, zxjgbz) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '0', ?, ?, ?, ?, ?, "
                                "?, ?)"),
                 {h.billNo.trimmed(), h.kind, orNull(h.roomId), orNull(h.roomOutId), orNull(h.roomOutBillId),
                  orNull(h.providerId), orNull(h.handler), orNull(h.note), orNull(h.userId), dateText(h.date),
                  h.batch ? QVariant(0) : QVariant(QMetaType(QMetaType::Int)),
                  h.batch ? QVariant(0) : QVariant(QMetaType(QMetaType::Int)),
                  h.batch ? QVariant(QStringLiteral("1")) : QVariant(QMetaType(QMetaType::QString)), orNull(h.classCode),
                  orNull(h.variety), orNull(h.myopia), orNull(h.priceBasis)});
    } catch (const db::Error &e) {
        if (e.kind() == db::ErrorKind::Unique)
            throw db::Error(kDuplicateNumber);
        throw;
    }
}

bool DocumentStore::ensureHeader(const DocumentHeader &h)
{
    const QString n = h.billNo.trimmed();
    if (n.isEmpty())
        throw db::Error(QStringLiteral("单据编号不能为空,请重新输入"));
    requireWritable(n, h.kind);
    if (numberTaken(n)) {
        if (h.batch)
            db::exec(db_,
                     QStringLiteral("UPDATE buhuo_bill SET plbz = '1', provide_id = ?, roomout_bill_id = ?, "
                                    "plclass_id = ?, plpzflag = ?, pljsysflag = ? WHERE bill_id = ? AND flag = ?"),
                     {orNull(h.providerId), orNull(h.roomOutBillId), orNull(h.classCode), orNull(h.variety),
                      orNull(h.myopia), n, h.kind});
        return false;
    }
    writeHeader(h);
    return true;
}

QStringList DocumentStore::replaceLines(const QString &billNo, const QString &kind, const QList<DocumentLine> &lines)
{
    const QString n = billNo.trimmed();
    requireWritable(n, kind);
    QMap<QString, DocumentLine> wanted;
    for (const DocumentLine &l : lines)
        wanted[l.materialId] = l;
    QStringList gone;
    db::Result r = db::exec(db_, QStringLiteral("SELECT material_id FROM buhuo_bill_list WHERE bill_id = ?"), {n});
    while (r.next())
        if (!wanted.contains(r.value(0).toString()))
            gone << r.value(0).toString();
    for (const QString &g : gone)
        db::exec(db_, QStringLiteral("DELETE FROM buhuo_bill_list WHERE bill_id = ? AND material_id = ?"), {n, g});
    // Goods in ascending code order (the map's), each line updated in place or inserted.
    for (const DocumentLine &l : wanted) {
        const QVariantList v{orNull(l.qj),      orNull(l.zj),        l.qty.toVariant(),       l.price.toVariant(),
                             orNull(l.unit),    orNull(l.note),      l.money().toVariant(),   l.money().toVariant()};
        const int changed =
            db::exec(db_,
                     QStringLiteral("UPDATE buhuo_bill_list SET qj = ?, zj = ?, amount = ?, unit_price = ?, unit = ?, "
                                    "note = ?, fact_money = ?, total_money = ? WHERE bill_id = ? AND material_id = ?"),
                     v + QVariantList{n, l.materialId})
                .numRowsAffected();
        if (changed == 0)
            db::exec(db_,
                     QStringLiteral("INSERT INTO buhuo_bill_list (qj, zj, amount, unit_price, unit, note, fact_money, "
                                    "total_money, bill_id, material_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     v + QVariantList{n, l.materialId});
    }
    return gone;
}

void DocumentStore::addLine(const DocumentHeader &h, const DocumentLine &line)
{
    const QString n = h.billNo.trimmed();
    db::Transaction t(db_);
    requireWritable(n, h.kind);
    if (const auto old = header(n)) {
        if (old->batch)
            throw db::Error(QStringLiteral("本单是批量入库单，无法保存"));
    } else {
        writeHeader(h);
    }
    if (db::scalar(db_, QStringLiteral("SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = ? AND material_id = ?"),
                   {n, line.materialId.trimmed()})
            .toInt() > 0)
        throw db::Error(QStringLiteral("本单据已经包括该产品！"));
    db::exec(db_,
             QStringLiteral("INSERT INTO buhuo_bill_list (bill_id, material_id, qj, zj, amount, unit_price, unit, note, "
                            "fact_money, total_money) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {n, line.materialId.trimmed(), orNull(line.qj), orNull(line.zj), line.qty.toVariant(),
              line.price.toVariant(), orNull(line.unit), orNull(line.note), line.money().toVariant(),
              line.money().toVariant()});
    t.commit();
}

void DocumentStore::deleteLine(const QString &billNo, const QString &kind, const QString &materialId)
{
    const QString n = billNo.trimmed();
    db::Transaction t(db_);
    requireWritable(n, kind);
    const auto h = header(n);
    if (!h)
        throw db::Error(kNoSuchDocument);
    if (h->batch)
        throw db::Error(QStringLiteral("本单是批量订购单，请到批量订购单页面删除记录!"));
    db::exec(db_, QStringLiteral("DELETE FROM buhuo_bill_list WHERE bill_id = ? AND material_id = ?"), {n, materialId});
    t.commit();
}

void DocumentStore::deleteDocument(const QString &billNo, const QString &kind)
{
    const QString n = billNo.trimmed();
    db::Transaction t(db_);
    if (kindOf(n) != kind)
        throw db::Error(kNoSuchDocument);
    requireWritable(n, kind, true);
    for (const char *table : {"buhuo_bill_list", "buhuo_jpjgtmp", "buhuo_jptypetmp", "buhuo_jjtypetmp", "buhuo_bill"})
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ?").arg(QLatin1String(table)), {n});
    t.commit();
}

std::optional<ImportSource> DocumentStore::readForImport(const QString &billNo, const QStringList &kinds) const
{
    const QString n = billNo.trimmed();
    db::Result r = db::exec(db_, QStringLiteral("SELECT %1 FROM buhuo_bill WHERE bill_id = ?").arg(kHeaderColumns), {n});
    if (!r.next())
        return std::nullopt;
    ImportSource s;
    s.header = readHeader(r);
    if (!kinds.contains(s.header.kind) || s.header.batch)
        return std::nullopt;
    s.total = db::Decimal::fromVariant(r.value(15));
    s.deposit = db::Decimal::fromVariant(r.value(16));
    s.lines = lines(n);
    return s;
}

} // namespace replenishment
