#include "bills/take_over.h"
#include "bills/bill_date.h"
#include "bills/bill_store.h"
#include "bills/bill_writes.h"
#include "bills/kind_registry.h"
#include "database/records/takings.h"
#include "platform/db/engine_amounts.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/ui/ui.h"

#include <optional>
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

namespace {

// Locks the source's row: an update that changes nothing holds it until this transaction ends, so a second claim
// waits here (on SQLite the write transaction holds the whole file already). Whether it touched a row tells whether
// the source is there once a deletion it waited for has ended.
bool lockSource(const QSqlDatabase &db, const TakeOverSource &s)
{
    const QString table = s.kind == TakeOverSource::Kind::Document ? QStringLiteral("buhuo_bill")
                                                                    : QStringLiteral("store_bill");
    return db::exec(db, QStringLiteral("UPDATE %1 SET bill_id = bill_id WHERE bill_id = ?").arg(table),
                    {s.number.trimmed()})
               .numRowsAffected()
           > 0;
}

void refuseTaken(const QSqlDatabase &db, const TakeOverSource &s, const QString &billNo, const QString &takenText)
{
    const QString by = sourceTakenBy(db, s, billNo);
    if (!by.isEmpty())
        throw db::Refusal(ui::kInfo, takenText.isEmpty() ? sourceTakenText(s.number, by)
                                                         : QString(takenText).arg(s.number.trimmed(), by));
}

} // namespace

bool claimSource(const QSqlDatabase &db, const TakeOverSource &s, const QString &billNo, const QString &takenText)
{
    if (s.number.trimmed().isEmpty())
        return false;
    const bool there = lockSource(db, s);
    refuseTaken(db, s, billNo, takenText);
    return there;
}

namespace {

bool sameIdentity(const BillIdentity &i, const QString &flag, const QString &kclx)
{
    return i.flag == flag && i.kclx == kclx;
}

BillIdentity writtenBy(const BillKind &k)
{
    return k.takeOver->into.flag.isEmpty() ? k.identity() : k.takeOver->into;
}

bool reads(const TakeOverRule &r, const Taking &t)
{
    if (r.flag != t.sourceFlag)
        return false;
    for (const QString &x : r.kclx)
        if (t.sourceKclx.contains(x))
            return true;
    return false;
}

// The take-over rule that speaks for bills of the identity: that of the kind whose bills they are, else that of the
// rule that writes them (the replenishment heads' 导入); nullptr when no registered kind takes bills of it over.
const TakeOverRule *takerRule(const QString &flag, const QString &kclx)
{
    const TakeOverRule *writer = nullptr;
    for (const RegisteredKind &e : registeredKinds()) {
        const BillKind &k = *e.kind;
        if (!k.takeOver)
            continue;
        if (sameIdentity(k.identity(), flag, kclx))
            return &*k.takeOver;
        if (!writer && sameIdentity(writtenBy(k), flag, kclx))
            writer = &*k.takeOver;
    }
    return writer;
}

// The refusal of a second take-over that a bill of the identity meets; empty (sourceTakenText) when no registered
// kind takes bills of it over.
QString takenTextOf(const QString &flag, const QString &kclx)
{
    const TakeOverRule *r = takerRule(flag, kclx);
    return r ? r->msgTaken : QString();
}

// The rule by which a bill of a taking kind takes a stored bill of the taking's kind when it names it: the rooms of
// the taking, in the words of the 导入 of such bills by the kind whose bills it writes (or of another kind writing
// them); a shop's return, which no 导入 reads, in the receiving kind's words.
TakeOverRule namedRule(const Taking &t)
{
    const TakeOverRule *own = takerRule(t.flag, t.kclx);
    const TakeOverRule *words = own;
    if (!t.returned && !(own && reads(*own, t)))
        for (const RegisteredKind &e : registeredKinds())
            if (e.kind->takeOver && sameIdentity(writtenBy(*e.kind), t.flag, t.kclx) && reads(*e.kind->takeOver, t))
                words = &*e.kind->takeOver;
    TakeOverRule r = words ? *words : transferTakeOver("", "");
    r.flag = t.sourceFlag;
    r.kclx = t.sourceKclx;
    r.rooms = t.returnOf ? SourceRooms::ReturnOf : SourceRooms::SentHere;
    r.side = t.sideNamed ? SourceSide::Named : SourceSide::NamedRoom;
    if (t.returned) {
        // A return is named as a return, with the receiving head's own name for the room it came from.
        QString from = QStringLiteral("来源库房");
        for (const RegisteredKind &e : registeredKinds())
            if (sameIdentity(e.kind->identity(), t.flag, t.kclx) && !e.kind->partnerLabel.isEmpty())
                from = e.kind->partnerLabel;
        r.msgOtherSource = QStringLiteral("退货单号:%1不是从") + from
                           + QStringLiteral("退回的单据,入库失败,请检查单据号码是否正确!");
        r.msgOtherRooms = QStringLiteral("退货单号:%1不是退回本库房的单据,入库失败,请检查单据号码是否正确!");
    }
    return r;
}

// A stored bill named as a source, read after claimSource locked it.
struct NamedBill {
    QString flag, kclx, room, other;
};

std::optional<NamedBill> readNamed(const QSqlDatabase &db, const QString &src)
{
    db::Result s = db::exec(
        db, QStringLiteral("SELECT flag, kclx, room_id, roomout_id FROM store_bill WHERE bill_id = ?"), {src});
    if (!s.next())
        return std::nullopt;
    return NamedBill{s.value(0).toString().trimmed(), s.value(1).toString().trimmed(), s.value(2).toString(),
                     s.value(3).toString()};
}

} // namespace

QString claimNamedSource(const QSqlDatabase &db, const BillHeader &h)
{
    const QString src = h.sourceBill.trimmed(), no = h.billNo.trimmed();
    const QString flag = h.flag.trimmed(), kclx = h.kclx.trimmed();
    if (takingsOf(flag, kclx).isEmpty() || src.isEmpty() || src == no)
        return QString();
    const TakeOverRule *own = takerRule(flag, kclx);
    const QString missing = own ? own->msgMissing : transferTakeOver("", "").msgMissing;
    // The source is locked before it is read: a deletion or a claim of another workstation is waited for and seen.
    const TakeOverSource source = TakeOverSource::bill(src);
    lockSource(db, source);
    const std::optional<NamedBill> s = readNamed(db, src);
    const Taking *taking = s ? takingOf(flag, kclx, s->flag, s->kclx) : nullptr;
    if (!taking)
        throw db::Refusal(QString(), QString(missing).arg(src), QStringLiteral("Edit_ck_billno"));
    const TakeOverRule rule = namedRule(*taking);
    if (const RoomsFit fit = sourceRoomsFit(db, rule, s->room, s->other, h.roomId, h.otherRoomId);
        fit != RoomsFit::Fits)
        throw db::Refusal(QString(), roomsRefusalText(rule, fit).arg(src), QStringLiteral("Edit_ck_billno"));
    refuseTaken(db, source, no, takenTextOf(flag, kclx));
    return src;
}

void requireTakenSourceFits(const QSqlDatabase &db, const BillHeader &h)
{
    const QString no = h.billNo.trimmed();
    db::Result b = db::exec(
        db, QStringLiteral("SELECT flag, kclx, taken_bill_id, roomout_bill_id FROM store_bill WHERE bill_id = ?"),
        {no});
    if (!b.next())
        return;
    const QString flag = b.value(0).toString().trimmed(), kclx = b.value(1).toString().trimmed();
    const QString taken = b.value(2).toString().trimmed();
    const QString src = taken.isEmpty() ? b.value(3).toString().trimmed() : taken;
    if (src.isEmpty() || src == no)
        return;
    const std::optional<NamedBill> s = readNamed(db, src);
    const Taking *taking = s ? takingOf(flag, kclx, s->flag, s->kclx) : nullptr;
    // A bill naming no source of a kind it takes (a set written before names were checked) took nothing.
    if (!taking)
        return;
    const TakeOverRule rule = namedRule(*taking);
    if (const RoomsFit fit = sourceRoomsFit(db, rule, s->room, s->other, h.roomId, h.otherRoomId);
        fit != RoomsFit::Fits)
        throw db::Refusal(QString(), roomsRefusalText(rule, fit).arg(src));
}

QString sourceChangeText(const QString &billNo, const QString &source)
{
    return QStringLiteral("单据%1已经导入出库单%2,不能修改出库单号!").arg(billNo.trimmed(), source.trimmed());
}

QString namedReturnShortText(const QString &source, const QString &goods, const db::Decimal &returned)
{
    return QStringLiteral("退货单%1只退回产品%2共%3,入库数量过大，操作中止！")
        .arg(source.trimmed(), goods, returned.toString());
}

QString namedSourceShortText(const Taking &t, const QString &source, const QString &goods, const db::Decimal &moved)
{
    if (t.returned)
        return namedReturnShortText(source, goods, moved);
    if (t.returnOf)
        return QStringLiteral("内部采购入库单%1只入库产品%2共%3,退货数量过大，操作中止！")
            .arg(source.trimmed(), goods, moved.toString());
    return QStringLiteral("出库单%1只发出产品%2共%3,入库数量过大，操作中止！")
        .arg(source.trimmed(), goods, moved.toString());
}

void requireNamedSourceCovers(const QSqlDatabase &db, const QString &billNo, Takings which)
{
    QVariantList p;
    const QString named = namesSourceSql(QStringLiteral("b"), QStringLiteral("s"), &p, which);
    p << billNo.trimmed();
    db::Result s = db::exec(db,
                            QStringLiteral("SELECT s.bill_id, s.flag, s.kclx, b.flag, b.kclx FROM store_bill b JOIN "
                                           "store_bill s ON %1 WHERE b.bill_id = ?")
                                .arg(named),
                            p);
    if (!s.next())
        return;
    const QString src = s.value(0).toString();
    const Taking *taking = takingOf(s.value(3).toString().trimmed(), s.value(4).toString().trimmed(),
                                    s.value(1).toString().trimmed(), s.value(2).toString().trimmed());
    if (!taking)
        return;
    // Per goods: what the bill holds against what the source moved (a goods it never held moved nothing).
    const QString moved =
        QStringLiteral("COALESCE((SELECT SUM(x.amount) FROM store_bill_list x WHERE x.bill_id = ? AND "
                       "x.material_id = r.material_id), 0)");
    db::Result over = db::exec(db,
                               QStringLiteral("SELECT r.material_id, %1 FROM store_bill_list r WHERE r.bill_id = ? "
                                              "GROUP BY r.material_id HAVING SUM(r.amount) > %1 ORDER BY r.material_id")
                                   .arg(moved),
                               {src, billNo.trimmed(), src});
    if (over.next())
        throw db::Refusal(ui::kInfo, namedSourceShortText(*taking, src, over.value(0).toString(),
                                                          db::Decimal::fromVariant(over.value(1))));
}

RoomsFit sourceRoomsFit(const QSqlDatabase &db, const TakeOverRule &rule, const QString &sourceRoom,
                        const QString &sourceOther, const QString &room, const QString &otherRoom)
{
    const bool sent = rule.rooms == SourceRooms::SentHere;
    const QString from = (sent ? otherRoom : room).trimmed(), to = (sent ? room : otherRoom).trimmed();
    const QString side = sourceOther.trimmed();
    if (sourceRoom.trimmed() != from)
        return RoomsFit::OtherSource;
    if (side == to)
        return RoomsFit::Fits;
    const bool bindsNoRoom =
        rule.side == SourceSide::NamedRoom &&
        (side.isEmpty() ||
         db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM storeroom WHERE room_id = ?"), {side}).toInt() == 0);
    return bindsNoRoom ? RoomsFit::Fits : RoomsFit::OtherRoom;
}

QString roomsRefusalText(const TakeOverRule &rule, RoomsFit fit)
{
    return fit == RoomsFit::OtherSource && !rule.msgOtherSource.isEmpty() ? rule.msgOtherSource : rule.msgOtherRooms;
}

QString takeOverShortageText(const QString &roomName, const QString &goods, const db::Decimal &stock)
{
    return QStringLiteral("*") + roomName.trimmed() + QStringLiteral("*库房现有产品") + goods + QStringLiteral("库存只剩") +
           stock.toString() + QStringLiteral(",出库数量过大，操作中止！");
}

namespace {

// Whether billNo is an open header of the identity stored without lines and naming no source but src (a header its
// window saved before 导入), locked once found.
bool savedEmptyHeader(const QSqlDatabase &db, const BillIdentity &id, const QString &billNo, const QString &src)
{
    if (billState(db, QStringLiteral("store_bill"), id, billNo) != Outcome::Done)
        return false;
    if (db::engineOf(db) == db::Engine::PostgreSQL)
        db::exec(db, QStringLiteral("SELECT 1 FROM store_bill WHERE bill_id = ? FOR UPDATE"), {billNo});
    db::Result r = db::exec(db,
                            QStringLiteral("SELECT COALESCE(taken_bill_id, ''), COALESCE(roomout_bill_id, '') FROM "
                                           "store_bill WHERE %1")
                                .arg(id.where()),
                            id.key(billNo));
    if (!r.next())
        return false;
    for (int i = 0; i < 2; ++i)
        if (const QString named = r.value(i).toString().trimmed(); !named.isEmpty() && named != src)
            return false;
    return db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?"), {billNo}).toInt()
           == 0;
}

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
    // The source is locked before it is checked: a deletion of another workstation is waited for and seen.
    if (!lockSource(db, TakeOverSource::bill(src)))
        throw db::Refusal(QString(), QString(rule.msgMissing).arg(src), QStringLiteral("Edit_ck_billno"));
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
    if (const RoomsFit fit = sourceRoomsFit(db, rule, s.value(0).toString(), s.value(1).toString(), room, other);
        fit != RoomsFit::Fits)
        throw db::Refusal(QString(), roomsRefusalText(rule, fit).arg(src));
    // The copy is a new bill, or the header its window stored without lines under the number, which it fills: any
    // other bill of the number that took the source is another bill too.
    const bool fills = savedEmptyHeader(db, taker, no, src);
    refuseTaken(db, TakeOverSource::bill(src), fills ? no : QString(), rule.msgTaken);
    if (fills)
        db::exec(db, QStringLiteral("DELETE FROM store_bill WHERE %1").arg(taker.where()), taker.key(no));
    else if (db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?"), {no}).toInt() > 0)
        throw duplicateNumberRefusal();

    // The lines to write: the source's per goods, or as stored.
    QList<BillLine> lines;
    QStringList goods;
    db::Result l = db::exec(db,
                            rule.linePerGoods
                                ? QStringLiteral("SELECT material_id, %1, MAX(unit_price), MAX(unit), MAX(qj), "
                                                 "MAX(zj), MAX(note), NULL FROM store_bill_list WHERE bill_id = ? "
                                                 "GROUP BY material_id ORDER BY material_id")
                                      .arg(db::exactSumOf(db::engineOf(db), QStringLiteral("amount")))
                                : QStringLiteral("SELECT material_id, amount, unit_price, unit, NULL, NULL, note, "
                                                 "fact_money FROM store_bill_list WHERE bill_id = ? ORDER BY id"),
                            {src});
    QMap<QString, db::Decimal> wanted;
    QList<GoodsMove> moves; // what the copy's lines move: a line per goods costs its quantity at its price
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
        std::optional<db::Decimal> money = db::Decimal::fromVariant(l.value(7));
        if (rule.linePerGoods)
            money = db::Decimal::lineMoney(v.amount, v.unitPrice);
        if (!money)
            throw db::Refusal(ui::kInfo, db::Decimal::lineMoneyText(v.amount.toString(), v.unitPrice.toString()));
        // The goods' line of the copy stores its money as it was worked out, or the copy is refused.
        if (rule.linePerGoods)
            db::refuseUnkept(db,
                             QStringLiteral("商品“%1”的数量“%2”乘单价“%3”的金额")
                                 .arg(v.materialId, v.amount.toString(), v.unitPrice.toString()),
                             *money);
        moves.append({v.materialId, v.amount, *money});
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

    // The copy's total and the figures of the goods it moves stay within the range of a number.
    BillHeader into;
    into.billNo = no;
    into.roomId = room;
    into.otherRoomId = other;
    into.date = h.date;
    requireBillLinesInRange(db, taker, into, moves);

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
