/*
 * Reads and writes the replenishment documents in buhuo_bill and buhuo_bill_list for one kind.
 * Reads pick the header through id_.where() and id_.key(), so they match number and kind together.
 * Writes go through a bills::BillWriter that writer() builds afresh on each call, after the checks
 * requireWritable, requireStock and requireSingleLines. addLine, deleteLine and deleteDocument
 * wrap their checks and writes in one db::Write. ensureHeader, replaceLines and setLine run inside
 * the caller's transaction instead. Free functions at the end give stock, supplier names,
 * per-class print bindings and catalogue prices.
 */
#include "replenishment/documents.h"
#include "bills/stored_bill.h"
#include "bills/take_over.h"
#include "optical/bill_head.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/report/report.h"
#include "common/routines.h"

#include <QMap>

namespace replenishment {

namespace {

// Column order is relied on by index: readHeader reads positions 0–20 and readForImport reads jzdj
// at 21, so a column added anywhere but the end shifts those reads.
const QString kHeaderColumns = QStringLiteral(
    "bill_id, flag, room_id, roomout_id, roomout_bill_id, provide_id, handle_man, note, user_id, input_date, plbz, "
    "plclass_id, plpzflag, pljsysflag, zxjgbz, total_money, jzbfje, wjzbfje, jzflag, thrkbz, thkfbh, jzdj");

// Maps one row of kHeaderColumns. plbz, jzflag and thrkbz count as true only when their trimmed
// text is "1", so NULL or "0" gives false. roomName is not filled here, and column 21 is left for
// readForImport.
bills::BillHeader readHeader(db::Result &r)
{
    bills::BillHeader h;
    h.billNo = r.value(0).toString();
    h.flag = r.value(1).toString();
    h.roomId = r.value(2).toString();
    h.otherRoomId = r.value(3).toString();
    h.sourceBill = r.value(4).toString();
    h.partnerId = r.value(5).toString();
    h.handler = r.value(6).toString();
    h.note = r.value(7).toString();
    h.userId = r.value(8).toString();
    h.setDateText(r.value(9).toString());
    h.batch = r.value(10).toString().trimmed() == QLatin1String("1");
    h.classCode = r.value(11).toString();
    h.variety = r.value(12).toString();
    h.myopia = r.value(13).toString();
    h.priceBasis = r.value(14).toString();
    h.total = db::Decimal::fromVariant(r.value(15));
    h.paid = db::Decimal::fromVariant(r.value(16));
    h.outstanding = db::Decimal::fromVariant(r.value(17));
    h.settled = r.value(18).toString().trimmed() == QLatin1String("1");
    h.internalReturn = r.value(19).toString().trimmed() == QLatin1String("1");
    h.returnRoomId = r.value(20).toString();
    return h;
}

} // namespace

// With roomOutName "A", roomName "B" and an imported document this gives "number|A-B/date|已导入".
// Listed by supplier, it gives "number|B-supplier/date" instead.
QString ListedDocument::item() const
{
    const QString sides = !bySupplier ? roomOutName + QLatin1Char('-') + roomName
                                                : roomName + QLatin1Char('-') + supplierName;
    QString s = billNo + QLatin1Char('|') + sides + QLatin1Char('/') + date;
    if (imported)
        s += QStringLiteral("|已导入");
    return s;
}

// buhuo_bill keeps no movement type: a document's identity is its number and kind.
DocumentStore::DocumentStore(QSqlDatabase db, const QString &kind, StockRule stock)
    : db_(std::move(db)), id_{kind.trimmed(), QString(), true}, stock_(stock)
{
}

// The number comes from the bills' shared draw over buhuo_bill with this kind's flag and the "BH"
// prefix.
QString DocumentStore::newNumber() const
{
    return DrawBillNumber(db_, QStringLiteral("buhuo_bill"), id_.flag, QStringLiteral("BH"));
}

// Unlike header(), this counts rows of any flag, so a number used by another kind counts as taken.
bool DocumentStore::numberTaken(const QString &billNo) const
{
    return db::scalar(db_, QStringLiteral("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ?"), {billNo.trimmed()})
               .toInt() > 0;
}

DocumentStore::Held DocumentStore::heldBy(const QString &billNo) const
{
    // Read by number alone, so that a number of another kind is told apart from a free one.
    db::Result r = db::exec(db_, QStringLiteral("SELECT flag FROM buhuo_bill WHERE bill_id = ?"), {billNo.trimmed()});
    if (!r.next())
        return Held::Free;
    // The second argument is empty because buhuo_bill has no movement type; only the first row
    // found under the number is looked at.
    return id_.is(r.value(0).toString(), QString()) ? Held::Own : Held::Other;
}

// A number held only by another kind yields nullopt, as does an unknown one.
std::optional<bills::BillHeader> DocumentStore::header(const QString &billNo) const
{
    db::Result r = db::exec(db_, QStringLiteral("SELECT %1 FROM buhuo_bill WHERE %2").arg(kHeaderColumns, id_.where()),
                            id_.key(billNo));
    if (!r.next())
        return std::nullopt;
    return readHeader(r);
}

// An empty or blank number short-circuits to false without a query.
bool DocumentStore::isImported(const QString &billNo) const
{
    return !billNo.trimmed().isEmpty() &&
           db::scalar(db_,
                      QStringLiteral("SELECT COUNT(*) FROM buhuo_bill h WHERE %1 AND EXISTS (SELECT 1 FROM store_bill s "
                                     "WHERE s.import_bill_id = h.bill_id)")
                          .arg(id_.where(QStringLiteral("h"))),
                      id_.key(billNo))
                   .toInt() > 0;
}

// The join on the header is what lets id_.where filter by kind, since the line table carries no
// flag.
QList<bills::BillLine> DocumentStore::lines(const QString &billNo) const
{
    db::Result r = db::exec(db_,
                            QStringLiteral("SELECT l.material_id, l.qj, l.zj, l.amount, l.unit_price, l.unit, l.note FROM "
                                           "buhuo_bill_list l JOIN buhuo_bill h ON h.bill_id = l.bill_id WHERE %1 ORDER "
                                           "BY l.material_id")
                                .arg(id_.where(QStringLiteral("h"))),
                            id_.key(billNo));
    QList<bills::BillLine> out;
    while (r.next()) {
        bills::BillLine l;
        l.materialId = r.value(0).toString();
        l.qj = r.value(1).toString();
        l.zj = r.value(2).toString();
        l.amount = db::Decimal::fromVariant(r.value(3));
        l.unitPrice = db::Decimal::fromVariant(r.value(4));
        l.unit = r.value(5).toString();
        l.note = r.value(6).toString();
        out << l;
    }
    return out;
}

// settled comes from the stored header (jzbfje). The total is summed from each line's money(), not
// read from total_money. Without a header or lines, both stay default-constructed.
DocumentFigures DocumentStore::figures(const QString &billNo) const
{
    DocumentFigures f;
    if (const auto h = header(billNo))
        f.settled = h->paid;
    for (const bills::BillLine &l : lines(billNo))
        f.total = f.total + l.money();
    return f;
}

namespace {

// The list items of a statement reading number, own room, other side, date and the imported mark.
QList<ListedDocument> listed(db::Result r, bool bySupplier)
{
    // Column 2 goes to supplierName or roomOutName depending on bySupplier. The date keeps its
    // first 10 characters, the day part.
    QList<ListedDocument> out;
    while (r.next()) {
        ListedDocument d;
        d.bySupplier = bySupplier;
        d.billNo = r.value(0).toString();
        d.roomName = r.value(1).toString();
        (bySupplier ? d.supplierName : d.roomOutName) = r.value(2).toString();
        d.date = r.value(3).toString().left(10);
        d.imported = r.value(4).toInt() != 0;
        out << d;
    }
    return out;
}

} // namespace

// The inner joins drop documents whose rooms name no storeroom row. "imported DESC" puts 1 before
// 0, and a.id then keeps insertion order within each group.
QList<ListedDocument> DocumentStore::list() const
{
    return listed(db::exec(db_,
                           QStringLiteral("SELECT a.bill_id, b.room_name, c.room_name, a.input_date, CASE WHEN EXISTS "
                                          "(SELECT 1 FROM store_bill s WHERE s.import_bill_id = a.bill_id) THEN 1 ELSE 0 "
                                          "END AS imported FROM buhuo_bill a JOIN storeroom b ON a.room_id = b.room_id "
                                          "JOIN storeroom c ON a.roomout_id = c.room_id WHERE a.flag = ? AND "
                                          "a.roomout_id IS NOT NULL ORDER BY imported DESC, a.id"),
                           {id_.flag}),
                  false);
}

// Column 1 here is the own room; the provider join does not filter on provider flag, unlike
// supplierName().
QList<ListedDocument> DocumentStore::supplierList() const
{
    return listed(db::exec(db_,
                           QStringLiteral("SELECT a.bill_id, c.room_name, b.provider_name, a.input_date, CASE WHEN "
                                          "EXISTS (SELECT 1 FROM store_bill s WHERE s.import_bill_id = a.bill_id) THEN 1 "
                                          "ELSE 0 END AS imported FROM buhuo_bill a JOIN provider b ON b.provider_id = "
                                          "a.provide_id JOIN storeroom c ON c.room_id = a.room_id WHERE a.flag = ? ORDER "
                                          "BY imported DESC, a.id"),
                           {id_.flag}),
                  true);
}

// Filters on bill_id and flag directly, not through id_.where. A stored NULL comes back as an
// empty string, not nullopt.
std::optional<QString> DocumentStore::priceBasis(const QString &billNo) const
{
    db::Result r = db::exec(db_, QStringLiteral("SELECT zxjgbz FROM buhuo_bill WHERE bill_id = ? AND flag = ?"),
                            {billNo.trimmed(), id_.flag});
    if (!r.next())
        return std::nullopt;
    return r.value(0).toString().trimmed();
}

// For a deletion, another kind's number is reported as not stored, so it looks like a missing
// document. The imported lock is then left to bills::requireDocumentNotTaken with the same
// deleting flag.
void DocumentStore::requireWritable(const QString &billNo, bool deleting) const
{
    const QString n = billNo.trimmed();
    // Another kind's document does not exist for this kind: a deletion finds nothing, a write is refused.
    if (heldBy(n) == Held::Other) {
        if (deleting)
            throw bills::notStoredRefusal();
        throw db::Refusal(QString(), QStringLiteral("单据编号%1已经被另一种单据使用,不能写入本单据!").arg(n));
    }
    bills::requireDocumentNotTaken(db_, n, deleting);
}

// The stock is checked in the stored header's room when it has one, and its name is looked up in
// storeroom (empty when no row matches). Otherwise h's room and name are used. h.billNo is passed
// so the document's own dispatch is not counted against itself. Example: 10 on hand and 4 on other
// open dispatches gives 6, so an amount of 7 throws Shortage(name, 6).
void DocumentStore::requireStock(const bills::BillHeader &h, const bills::BillLine &line) const
{
    if (stock_ == StockRule::None)
        return;
    // The stock of the document's room: a stored document keeps its own room whatever the header asks.
    QString room = h.roomId.trimmed(), name = h.roomName.trimmed();
    if (const auto stored = header(h.billNo); stored && !stored->roomId.trimmed().isEmpty()) {
        room = stored->roomId.trimmed();
        name = db::scalar(db_, QStringLiteral("SELECT room_name FROM storeroom WHERE room_id = ?"), {room}).toString();
    }
    const db::Decimal stock = availableStock(db_, room, line.materialId, h.billNo,
                                             stock_ == StockRule::RoomLessOpenDispatches);
    if (line.amount > stock)
        throw bills::Shortage(name, stock);
}

// A number with no stored header passes, so a first line can still create the document.
void DocumentStore::requireSingleLines(const QString &billNo) const
{
    if (const auto h = header(billNo); h && h->batch)
        throw bills::batchLineRefusal();
}

// Built fresh on each call; the writer is never kept.
bills::BillWriter DocumentStore::writer() const { return bills::BillWriter(db_, id_, QStringLiteral("buhuo_bill")); }

void DocumentStore::writeLine(const QString &billNo, const bills::BillLine &l)
{
    // Texts trimmed: a blank one is stored as NULL.
    bills::BillLine line = l;
    line.materialId = l.materialId.trimmed();
    line.qj = l.qj.trimmed();
    line.zj = l.zj.trimmed();
    line.unit = l.unit.trimmed();
    line.note = l.note.trimmed();
    writer().writeLine(billNo, line);
}

// The order matters: an empty number is refused, then requireWritable throws for another kind or
// an imported document. heldBy can therefore only answer Free or Own here. An existing own
// document gets only its batch marks rewritten and returns false.
bool DocumentStore::ensureHeader(const bills::BillHeader &h)
{
    const QString n = h.billNo.trimmed();
    if (n.isEmpty())
        throw db::Refusal(QString(), QStringLiteral("单据编号不能为空,请重新输入"));
    requireWritable(n);
    if (heldBy(n) == Held::Own) {
        if (h.batch)
            writer().markBatch(h);
        return false;
    }
    writer().insertDocument(h);
    return true;
}

// The map keys the lines by materialId, so a later duplicate replaces an earlier one. Example:
// lines B, D, B' become {B: B', D}. dropOtherLines is told to keep B and D and returns the goods
// it removed.
QStringList DocumentStore::replaceLines(const QString &billNo, const QList<bills::BillLine> &lines)
{
    const QString n = billNo.trimmed();
    requireWritable(n);
    QMap<QString, bills::BillLine> wanted;
    for (const bills::BillLine &l : lines)
        wanted[l.materialId] = l;
    const QStringList gone = writer().dropOtherLines(n, wanted.keys());
    // Goods in ascending code order (the map's), each line updated in place or inserted.
    for (const bills::BillLine &l : wanted)
        writeLine(n, l);
    return gone;
}

// The stock check comes first, so a shortage is reported before the other refusals. The header is
// inserted only when this kind has none; another kind's number was already refused. The
// duplicate-goods count filters by bill_id alone. Everything here runs inside the one
// db::Write::run.
void DocumentStore::addLine(const bills::BillHeader &h, const bills::BillLine &line)
{
    const QString n = h.billNo.trimmed();
    db::Write(db_).run([&] {
        requireStock(h, line);
        requireWritable(n);
        requireSingleLines(n);
        if (!header(n))
            writer().insertDocument(h);
        if (db::scalar(db_,
                       QStringLiteral("SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = ? AND material_id = ?"),
                       {n, line.materialId.trimmed()})
                .toInt() > 0)
            throw bills::goodsOnBillRefusal();
        writeLine(n, line);
    });
}

// No transaction of its own and no stock or duplicate check: writeLine updates an existing line of
// the goods rather than refusing it.
void DocumentStore::setLine(const bills::BillHeader &h, const bills::BillLine &line)
{
    ensureHeader(h);
    requireSingleLines(h.billNo.trimmed());
    writeLine(h.billNo, line);
}

// requireWritable runs before the header is read, so another kind's number and an imported
// document are refused first. A missing header then gives the not-stored refusal.
void DocumentStore::deleteLine(const QString &billNo, const QString &materialId)
{
    const QString n = billNo.trimmed();
    db::Write(db_).run([&] {
        requireWritable(n);
        const auto h = header(n);
        if (!h)
            throw bills::notStoredRefusal();
        if (h->batch)
            throw bills::batchLineDeleteRefusal();
        writer().dropLine(n, materialId);
    });
}

// A number nobody holds is refused as not stored here. Another kind's number gets the same refusal
// from requireWritable(n, true).
void DocumentStore::deleteDocument(const QString &billNo)
{
    const QString n = billNo.trimmed();
    db::Write(db_).run([&] {
        if (heldBy(n) == Held::Free)
            throw bills::notStoredRefusal();
        requireWritable(n, true);
        writer().deleteDocument(n);
    });
}

// Runs the same select as header() but keeps the row, so jzdj at column 21 can be read. Batch
// documents are rejected before the lines are fetched with a second query.
std::optional<ImportSource> DocumentStore::readForImport(const QString &billNo) const
{
    db::Result r = db::exec(db_, QStringLiteral("SELECT %1 FROM buhuo_bill WHERE %2").arg(kHeaderColumns, id_.where()),
                            id_.key(billNo));
    if (!r.next())
        return std::nullopt;
    ImportSource s;
    s.header = readHeader(r);
    if (s.header.batch)
        return std::nullopt;
    s.deposit = db::Decimal::fromVariant(r.value(21));
    s.lines = lines(billNo);
    return s;
}

// Always sums transfer-out dispatches (kTransferOut), whatever the store's kind. It counts only
// the same room and goods, skips the given number, and skips dispatches some store_bill has
// imported.
db::Decimal heldByOtherDispatches(const QSqlDatabase &db, const QString &roomId, const QString &materialId,
                                  const QString &billNo)
{
    return db::Decimal::fromVariant(db::scalar(
        db,
        QStringLiteral("SELECT SUM(l.amount) FROM buhuo_bill_list l JOIN buhuo_bill b ON b.bill_id = l.bill_id WHERE "
                       "b.flag = ? AND b.room_id = ? AND l.material_id = ? AND b.bill_id <> ? AND NOT EXISTS (SELECT 1 "
                       "FROM store_bill s WHERE s.import_bill_id = b.bill_id)"),
        {kTransferOut, roomId.trimmed(), materialId, billNo.trimmed()}));
}

// Without openDispatches the room's stock is returned as is; with it, e.g. 10 − 4 = 6.
db::Decimal availableStock(const QSqlDatabase &db, const QString &roomId, const QString &materialId,
                           const QString &billNo, bool openDispatches)
{
    const db::Decimal stock = bills::roomStock(db, roomId.trimmed(), materialId.trimmed());
    if (!openDispatches)
        return stock;
    return stock - heldByOtherDispatches(db, roomId, materialId.trimmed(), billNo);
}

// Only providers of flag '1' are found; any other code gives an empty string.
QString supplierName(const QSqlDatabase &db, const QString &supplierId)
{
    return db::scalar(db, QStringLiteral("SELECT provider_name FROM provider WHERE provider_id = ? AND flag = '1'"),
                      {supplierId})
        .toString();
}

// Binds nine datasets, one query each. The class code is "0" followed by n, giving "01" to "09"
// for n from 1 to 9.
void bindClassLines(report::Report &r, const QSqlDatabase &db, const QString &billNo)
{
    for (int n = 1; n <= 9; ++n) {
        r.bindQuery(QStringLiteral("frDBDataSet_prn%1").arg(n), db,
                    QStringLiteral("SELECT a.bill_id, a.material_id, a.amount, a.unit_price, a.unit, a.fact_money, "
                                   "a.note, b.material_name, b.material_no, b.p_qjds, b.p_zjds, CASE b.kuangjia WHEN "
                                   "'0' THEN '全框' WHEN '1' THEN '半框' WHEN '2' THEN '无框' ELSE '' END AS kj FROM "
                                   "buhuo_bill_list a JOIN material_list b ON b.material_id = a.material_id WHERE "
                                   "a.bill_id = ? AND b.class_id = ? ORDER BY a.material_id"),
                    {billNo.trimmed(), QStringLiteral("0%1").arg(n)});
    }
}

// The array index is the basis, so 0 and 1 both read jj. The range check guards the array and
// yields a default Decimal for any other basis.
db::Decimal standardPrice(const QSqlDatabase &db, const QString &materialId, int basis)
{
    static const char *const columns[] = {"jj", "jj", "xjjg", "phjg"};
    if (basis < 0 || basis > 3)
        return db::Decimal();
    return db::Decimal::fromVariant(
        db::scalar(db,
                   QStringLiteral("SELECT %1 FROM material_list WHERE material_id = ?").arg(QLatin1String(columns[basis])),
                   {materialId.trimmed()}));
}

} // namespace replenishment
