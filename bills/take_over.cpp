#include "bills/take_over.h"
#include "bills/bill_date.h"
#include "bills/bill_store.h"
#include "bills/bill_writes.h"
#include "bills/kind_registry.h"
#include "database/records/takings.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/ui/ui.h"

#include <stdexcept>

namespace bills {

QString sourceTakenBy(const QSqlDatabase &db, const TakeOverSource &s, const QString &exceptBill)
{
    const QString n = s.number.trimmed();
    if (n.isEmpty())
        return QString();
    // Bound as an empty text, never NULL (which no bill_id would differ from).
    const QString except = exceptBill.trimmed().isEmpty() ? QString(QLatin1String("")) : exceptBill.trimmed();
    if (s.kind == TakeOverSource::Kind::Document)
        return db::scalar(db,
                          QStringLiteral("SELECT bill_id FROM store_bill WHERE import_bill_id = ? AND bill_id <> ? "
                                         "ORDER BY id LIMIT 1"),
                          {n, except})
            .toString();
    // A stored bill: the bill that marks it, or a bill of a taking kind that names it.
    QVariantList p{n, except};
    const QString named = namesSourceSql(QStringLiteral("b"), QStringLiteral("s"), &p);
    p << n << except;
    db::Result r = db::exec(
        db,
        QStringLiteral("SELECT bill_id, id FROM store_bill WHERE taken_bill_id = ? AND bill_id <> ? UNION ALL "
                       "SELECT b.bill_id, b.id FROM store_bill s JOIN store_bill b ON %1 WHERE s.bill_id = ? AND "
                       "b.bill_id <> ? ORDER BY 2 LIMIT 1")
            .arg(named),
        p);
    return r.next() ? r.value(0).toString() : QString();
}

void requireDocumentNotTaken(const QSqlDatabase &db, const QString &number, bool deleting)
{
    const QString n = number.trimmed();
    if (sourceTakenBy(db, TakeOverSource::document(n)).isEmpty())
        return;
    throw db::Refusal(QString(), deleting ? QStringLiteral("单据%1已经导入,不能删除!").arg(n)
                                          : QStringLiteral("单据%1已经导入,不能修改!").arg(n));
}

QString sourceTakenText(const QString &source, const QString &by)
{
    return QStringLiteral("定单%1已经被单据%2导入,不能重复导入!").arg(source.trimmed(), by);
}

void claimSource(const QSqlDatabase &db, const TakeOverSource &s, const QString &billNo, const QString &takenText)
{
    const QString n = s.number.trimmed();
    if (n.isEmpty())
        return;
    // An update of the source's row that changes nothing holds the row until this transaction ends: a second claim
    // waits here (on SQLite the write transaction holds the whole file already).
    if (s.kind == TakeOverSource::Kind::Document)
        db::exec(db, QStringLiteral("UPDATE buhuo_bill SET bill_id = bill_id WHERE bill_id = ?"), {n});
    else
        db::exec(db, QStringLiteral("UPDATE store_bill SET bill_id = bill_id WHERE bill_id = ?"), {n});
    const QString by = sourceTakenBy(db, s, billNo);
    if (by.isEmpty())
        return;
    throw db::Refusal(ui::kInfo,
                      takenText.isEmpty() ? sourceTakenText(n, by) : QString(takenText).arg(n, by));
}

namespace {

// The refusal of a second take-over that a bill of the identity meets: that of the kind whose bills it is, else that
// of the rule that writes them (the replenishment heads' 导入); empty (sourceTakenText) when no registered kind takes
// bills of it over.
QString takenTextOf(const QString &flag, const QString &kclx)
{
    const auto same = [&](const BillIdentity &i) { return i.flag == flag && i.kclx == kclx; };
    const TakeOverRule *writer = nullptr;
    for (const RegisteredKind &e : registeredKinds()) {
        const BillKind &k = *e.kind;
        if (!k.takeOver)
            continue;
        if (same(k.identity()))
            return k.takeOver->msgTaken;
        if (!writer && same(k.takeOver->into))
            writer = &*k.takeOver;
    }
    return writer ? writer->msgTaken : QString();
}

} // namespace

QString claimNamedSource(const QSqlDatabase &db, const BillHeader &h)
{
    const QString src = h.sourceBill.trimmed(), no = h.billNo.trimmed();
    const Taking *taking = takingOf(h.flag.trimmed(), h.kclx.trimmed());
    if (!taking || src.isEmpty() || src == no)
        return QString();
    db::Result s = db::exec(db, QStringLiteral("SELECT flag, kclx FROM store_bill WHERE bill_id = ?"), {src});
    if (!s.next() || !taking->takes(s.value(0).toString().trimmed(), s.value(1).toString().trimmed()))
        return QString();
    claimSource(db, TakeOverSource::bill(src), no, takenTextOf(taking->flag, taking->kclx));
    return src;
}

bool sourceRoomsFit(const QSqlDatabase &db, const TakeOverRule &rule, const QString &sourceRoom,
                    const QString &sourceOther, const QString &room, const QString &otherRoom)
{
    const bool sent = rule.rooms == SourceRooms::SentHere;
    const QString from = (sent ? otherRoom : room).trimmed(), to = (sent ? room : otherRoom).trimmed();
    const QString side = sourceOther.trimmed();
    if (sourceRoom.trimmed() != from)
        return false;
    if (side == to)
        return true;
    return rule.side == SourceSide::NamedRoom &&
           (side.isEmpty() ||
            db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM storeroom WHERE room_id = ?"), {side}).toInt() == 0);
}

QString takeOverShortageText(const QString &roomName, const QString &goods, const db::Decimal &stock)
{
    return QStringLiteral("*") + roomName.trimmed() + QStringLiteral("*库房现有产品") + goods + QStringLiteral("库存只剩") +
           stock.toString() + QStringLiteral(",出库数量过大，操作中止！");
}

namespace {

// takeOverBill's work, inside its write.
void copyStoredBill(const QSqlDatabase &db, const BillKind &kind, const BillHeader &h, const QString &sourceNo)
{
    const TakeOverRule &rule = *kind.takeOver;
    const BillIdentity taker = rule.into.flag.isEmpty() ? kind.identity() : rule.into;
    const QString src = sourceNo.trimmed(), no = h.billNo.trimmed(), room = h.roomId.trimmed(),
                  other = h.otherRoomId.trimmed();
    if (no.isEmpty() || room.isEmpty() || other.isEmpty() || room == other)
        throw db::Refusal(ui::kInfo, QStringLiteral("不能从相同单位调拨,请重新选择"));
    checkHeadTexts(QStringLiteral("store_bill"), h.handler, h.note);
    checkBillDate(h.date);
    QStringList marks(rule.kclx.size(), QStringLiteral("?"));
    QVariantList p{src, rule.flag};
    for (const QString &x : rule.kclx)
        p << x;
    db::Result s = db::exec(db,
                            QStringLiteral("SELECT room_id, roomout_id, plbz, plclass_id, plpzflag, pljsysflag FROM "
                                           "store_bill WHERE bill_id = ? AND flag = ? AND kclx IN (%1)")
                                .arg(marks.join(QLatin1Char(','))),
                            p);
    if (!s.next())
        throw db::Refusal(QString(), QString(rule.msgMissing).arg(src), QStringLiteral("Edit_ck_billno"));
    // The copy keeps the source's batch marks.
    BillHeader row;
    row.batch = s.value(2).toString().trimmed() == QLatin1String("1");
    row.classCode = s.value(3).toString();
    row.variety = s.value(4).toString();
    row.myopia = s.value(5).toString();
    if (!sourceRoomsFit(db, rule, s.value(0).toString(), s.value(1).toString(), room, other))
        throw db::Refusal(QString(), QString(rule.msgOtherRooms).arg(src));
    // The copy is a new bill: a bill of its number that took the source is another bill too.
    claimSource(db, TakeOverSource::bill(src), QString(), rule.msgTaken);
    if (db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?"), {no}).toInt() > 0)
        throw duplicateNumberRefusal();

    // The lines to write: the source's per goods, or as stored.
    QList<BillLine> lines;
    QStringList goods;
    db::Result l = db::exec(db,
                            rule.linePerGoods
                                ? QStringLiteral("SELECT material_id, SUM(amount), MAX(unit_price), MAX(unit), MAX(qj), "
                                                 "MAX(zj), MAX(note) FROM store_bill_list WHERE bill_id = ? GROUP BY "
                                                 "material_id ORDER BY material_id")
                                : QStringLiteral("SELECT material_id, amount, unit_price, unit, NULL, NULL, note FROM "
                                                 "store_bill_list WHERE bill_id = ? ORDER BY id"),
                            {src});
    QMap<QString, db::Decimal> wanted;
    while (l.next()) {
        BillLine v;
        v.materialId = l.value(0).toString();
        v.amount = db::Decimal::fromVariant(l.value(1));
        v.unitPrice = db::Decimal::fromVariant(l.value(2));
        v.unit = l.value(3).toString();
        v.qj = l.value(4).toString();
        v.zj = l.value(5).toString();
        v.note = l.value(6).toString();
        lines << v;
        wanted[v.materialId] += v.amount;
        if (!goods.contains(v.materialId))
            goods << v.materialId;
    }
    if (lines.isEmpty() && !rule.msgNoLines.isEmpty())
        throw db::Refusal(QString(), QString(rule.msgNoLines).arg(src));
    // Goods leave the room of an outgoing kind: never more than the room holds of all batches.
    if (kind.stockCheck)
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            const db::Decimal stock = roomStock(db, room, it.key());
            if (it.value() > stock)
                throw db::Refusal(QString(), rule.shortageNamesGoods
                                                 ? takeOverShortageText(h.roomName, it.key(), stock)
                                                 : shortageText(h.roomName, stock));
        }

    row.billNo = no;
    row.flag = taker.flag;
    row.kclx = taker.kclx;
    row.roomId = room;
    row.otherRoomId = other;
    row.sourceBill = src;
    row.takenBill = src;
    row.partnerId = other; // the other room is the bill's partner
    row.handler = h.handler;
    row.note = h.note;
    row.userId = h.userId;
    row.date = h.date;
    insertNewHeader(db, QStringLiteral("store_bill"), row);
    if (rule.linePerGoods) {
        for (const BillLine &v : lines)
            writeLine(db, QStringLiteral("store_bill_list"), no, v);
    } else {
        // The lines as stored, with their money columns.
        db::exec(db,
                 QStringLiteral("INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, note, "
                                "fact_money, total_money) SELECT ?, material_id, amount, unit_price, unit, note, "
                                "fact_money, total_money FROM store_bill_list WHERE bill_id = ? ORDER BY id"),
                 {no, src});
    }
    updateSettlement(db, taker, no);
    recountGoods(db, goods);
}

} // namespace

void takeOverBill(const QSqlDatabase &db, const BillKind &kind, const BillHeader &h, const QString &sourceNo)
{
    if (!kind.takeOver)
        throw std::logic_error("take-overs: the kind " + kind.formClass.toStdString() + " takes no stored bill over");
    db::Write(db).run([&] { copyStoredBill(db, kind, h, sourceNo); });
}

} // namespace bills
