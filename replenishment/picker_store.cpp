/*
 * Keeps the picker's two scratch lists, material_query for search results and material_selectmid
 * for chosen goods, and turns the chosen rows into document lines. Every statement filters by the
 * key through where(), which appends the key's three values to the caller's parameter list, so
 * parameters placed before the call must match earlier placeholders. Search, mark and addChosen
 * rewrite the lists inside db::Write runs. commit reads all chosen rows, then writes each one
 * together with its deletion, choosing the document kind in commitRow from the target table.
 */
#include "replenishment/picker_store.h"
#include "bills/bill_store.h"
#include "bills/stored_bill.h"
#include "database/records/goods_search.h"
#include "optical/bill_head.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/grid/dataset.h"
#include "replenishment/documents.h"

namespace replenishment {

namespace {

// The 19 goods columns, in the order that the search select and the addChosen select both fill
// positionally.
const QString kGoodsColumns = QStringLiteral(
    "material_id, material_name, material_no, class_id, class_name, material_unit, sehao, pp, pz, gg, ys, p_qjds, "
    "p_zjds, current_num, jj, xjjg, phjg, jylsj, note");

// The text before the first '|', trimmed; an item without '|' yields the whole trimmed text, so "
// 12 |x" gives "12" and "abc" gives "abc".
QString codeOf(const QString &item) { return item.section(QLatin1Char('|'), 0, 0).trimmed(); }

} // namespace

// Returns the class code of an item. An empty or blank item returns the empty code without
// refusal; "abc" is refused because its code does not convert to an int.
QString classCodeOf(const QString &item)
{
    const QString code = codeOf(item);
    bool numeric = false;
    code.toInt(&numeric);
    if (!item.trimmed().isEmpty() && !numeric)
        throw db::Refusal(QString(), QStringLiteral("产品大类\"%1\"不是数字编码,请从列表中选择!").arg(item.trimmed()),
                          QStringLiteral("ComboBox_dl"));
    return code;
}

// The key's factory value is matched against the room_id column.
QString PickerStore::where(QVariantList &params) const
{
    params << k_.factory << k_.user << k_.window;
    return QStringLiteral("room_id = ? AND userid = ? AND winid = ?");
}

// Both tables are emptied in one write, so neither list is left half cleared.
void PickerStore::clear()
{
    db::Write(db_).run([&] {
        for (const char *table : {"material_selectmid", "material_query"}) {
            QVariantList p;
            const QString w = where(p);
            db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(table), w), p);
        }
    });
}

void PickerStore::search(const QString &roomId, const QString &supplierId, const QString &classItem,
                         const QString &varietyItem, const QString &text)
{
    // Refuses a non-numeric class before the list is touched, so a bad class leaves the old search
    // list as it was.
    const QString classId = classCodeOf(classItem);
    // One row per goods: the stock of every stock row (batch) of the room summed.
    records::GoodsSearch search{.text = text,
                                   .classId = classId,
                                   .supplierId = supplierId,
                                   .varietyId = codeOf(varietyItem),
                                   .stock = records::GoodsSearch::Stock::Held,
                                   .roomId = roomId,
                                   .order = QString()};
    // 23 select items map positionally onto the insert's 23 columns. The three "?" fill room_id,
    // userid and winid, a.sh fills sehao, a.bz fills note, and the trailing 0 starts every selflag
    // unmarked.
    search.columns = QStringList{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")}
        + QStringLiteral("a.material_id a.material_name a.material_no a.class_id").split(QLatin1Char(' '))
        + QStringList{QStringLiteral("(SELECT c.class_name FROM material_class c WHERE c.class_id = a.class_id)")}
        + QStringLiteral("a.material_unit a.sh a.pp a.pz a.gg a.ys a.p_qjds a.p_zjds s.current_num a.jj a.xjjg a.phjg "
                         "a.jylsj a.bz 0")
              .split(QLatin1Char(' '));
    const records::Select select = records::goodsSelect(search);
    QVariantList p;
    const QString w = where(p);
    // The delete and the insert are one write, so the list is either replaced whole or left as it
    // was.
    db::Write(db_).run([&] {
        db::exec(db_, QStringLiteral("DELETE FROM material_query WHERE %1").arg(w), p);
        // The key's three values come first because the three "?" select items precede the
        // search's own placeholders.
        db::exec(db_,
                 QStringLiteral("INSERT INTO material_query (room_id, userid, winid, %1, selflag) ").arg(kGoodsColumns)
                     + select.sql,
                 QVariantList{k_.factory, k_.user, k_.window} + select.params);
    });
}

void PickerStore::markAll(bool chosen)
{
    // The selflag value is placed before where() appends the key, which matches the placeholder
    // order "selflag = ? ... room_id = ? ...".
    QVariantList p{chosen ? 1 : 0};
    const QString w = where(p);
    db::Write(db_).run([&] { db::exec(db_, QStringLiteral("UPDATE material_query SET selflag = ? WHERE %1").arg(w), p); });
}

void PickerStore::mark(const QString &materialId, bool chosen)
{
    // Parameter order follows the statement: selflag, material_id, then the key.
    QVariantList p{chosen ? 1 : 0, materialId};
    const QString w = where(p);
    db::Write(db_).run([&] {
        db::exec(db_, QStringLiteral("UPDATE material_query SET selflag = ? WHERE material_id = ? AND %1").arg(w), p);
    });
}

// Copies each marked search row whose goods is not yet in this key's chosen list. The price starts
// as the purchase price jj, and the return value is the number of inserted rows.
int PickerStore::addChosen(const QString &billNo)
{
    QVariantList p{billNo.trimmed()};
    QVariantList kp;
    const QString w = where(kp);
    p << kp;
    // A goods already chosen is not added twice.
    QString q = w;
    // The same key filter is prefixed once for the search alias q and once for the chosen alias m;
    // "room_id" does not occur inside "userid" or "winid", so each replacement touches only its
    // own name.
    q.replace(QStringLiteral("room_id"), QStringLiteral("q.room_id"))
        .replace(QStringLiteral("userid"), QStringLiteral("q.userid"))
        .replace(QStringLiteral("winid"), QStringLiteral("q.winid"));
    QString m = w;
    m.replace(QStringLiteral("room_id"), QStringLiteral("m.room_id"))
        .replace(QStringLiteral("userid"), QStringLiteral("m.userid"))
        .replace(QStringLiteral("winid"), QStringLiteral("m.winid"));
    // The key is appended a second time for the NOT EXISTS filter. The parameters are therefore
    // billNo, key for q, key for m, matching the three groups of placeholders.
    p << kp;
    int added = 0;
    db::Write(db_).run([&] {
        added = db::exec(db_,
                        QStringLiteral("INSERT INTO material_selectmid (bill_id, room_id, userid, winid, %1, danjia) "
                                       "SELECT ?, q.room_id, q.userid, q.winid, q.material_id, q.material_name, "
                                       "q.material_no, q.class_id, q.class_name, q.material_unit, q.sehao, q.pp, q.pz, "
                                       "q.gg, q.ys, q.p_qjds, q.p_zjds, q.current_num, q.jj, q.xjjg, q.phjg, q.jylsj, "
                                       "q.note, q.jj FROM material_query q WHERE %2 AND q.selflag = 1 AND NOT EXISTS "
                                       "(SELECT 1 FROM material_selectmid m WHERE m.material_id = q.material_id AND %3)")
                            .arg(kGoodsColumns, q, m),
                        p)
            .numRowsAffected();
    });
    return added;
}

QStringList PickerStore::chosenGoodsWhere(const QString &condition) const
{
    QVariantList p;
    const QString w = where(p);
    QStringList out;
    // The condition is inserted into the SQL as text, and its parentheses keep an OR inside it
    // from escaping the key filter.
    db::Result r = db::exec(
        db_, QStringLiteral("SELECT material_id FROM material_selectmid WHERE %1 AND (%2) ORDER BY material_id").arg(w, condition),
        p);
    while (r.next())
        out << r.value(0).toString();
    return out;
}

QStringList PickerStore::withoutQuantity() const
{
    return chosenGoodsWhere(QStringLiteral("amount IS NULL OR amount = 0"));
}

// A row is listed when its amount exceeds current_num or when current_num is 0, with NULL read as
// 0. For example, amount 5 against current_num 3 is listed, and so is any amount against no stock.
// current_num is the value copied at search time.
QStringList PickerStore::aboveStock() const
{
    return chosenGoodsWhere(
        QStringLiteral("COALESCE(amount, 0) > COALESCE(current_num, 0) OR COALESCE(current_num, 0) = 0"));
}

// Writes one goods line into the caller's document, inside the caller's write. The head fields are
// trimmed, the date is today, and the unit is fixed.
void PickerStore::commitRow(const PickerTarget &t, const QString &goods, const db::Decimal &qty,
                            const db::Decimal &price, const QString &note)
{
    bills::BillHeader h;
    h.billNo = t.billNo.trimmed();
    h.roomId = t.roomId.trimmed();
    h.roomName = t.roomName.trimmed();
    h.partnerId = t.supplierId.trimmed();
    h.handler = t.handler.trimmed();
    h.note = t.note.trimmed();
    h.userId = t.userId;
    h.date = QDate::currentDate();
    bills::BillLine l;
    l.materialId = goods;
    l.amount = qty;
    l.unitPrice = price;
    l.unit = QStringLiteral("只");
    l.note = note;
    // Runs inside the caller's write (commit: the line and the chosen row's removal are one write).
    if (t.listTable.trimmed().toLower() == QLatin1String("buhuo_bill_list")) {
        h.flag = kReturnList;
        h.userId.clear(); // a return list keeps no user
        DocumentStore(db_, kReturnList).setLine(h, l);
    } else {
        // A return bill of the room to the supplier, posted by the stock rules.
        const bills::BillKind &kind = optical::productReturn();
        h.flag = kind.flag;
        h.kclx = kind.kclx;
        // Called with the bill number before the stock check and the line write.
        bills::BillWriter(db_, kind.identity(), kind.headerTable).stored(h.billNo);
        // Stock is read now from the room, not from the snapshot current_num, so a return of 5
        // against 3 in stock throws Shortage and the row is not saved.
        const db::Decimal stock = bills::roomStock(db_, h.roomId, goods);
        if (qty > stock)
            throw bills::Shortage(h.roomName, stock);
        bills::BillStore(db_, kind).setLine(h, l);
    }
}

// Rows are processed in goods code order, each in its own write, so an earlier saved row stays
// saved when a later one fails.
PickerStore::Outcome PickerStore::commit(const PickerTarget &t)
{
    QVariantList p;
    const QString w = where(p);
    struct Row {
        qint64 id;
        QString goods, note;
        QVariant qty, price;
    };
    // All rows are read in full before any write deletes them.
    QList<Row> rows;
    {
        db::Result r = db::exec(db_,
                                QStringLiteral("SELECT id, material_id, amount, danjia, note FROM material_selectmid "
                                               "WHERE %1 ORDER BY material_id, id")
                                    .arg(w),
                                p);
        while (r.next())
            rows << Row{r.value(0).toLongLong(), r.value(1).toString().trimmed(), r.value(4).toString(), r.value(2),
                        r.value(3)};
    }
    Outcome out;
    for (const Row &row : rows) {
        try {
            const auto qty = db::Decimal::tryFromVariant(row.qty);
            const auto price = db::Decimal::tryFromVariant(row.price);
            // A row is refused when either value fails to parse or is NULL, when the price is
            // below 0, or when the quantity is 0 or below; a quantity of 0 or an empty price lands
            // here.
            if (!qty || !price || row.qty.isNull() || row.price.isNull() || *price < db::Decimal() ||
                *qty <= db::Decimal())
                throw db::Refusal(QString(), QStringLiteral("数量必须是大于0的数字,单价必须是不小于0的数字"));
            // The line and the chosen row's removal are one write, so a row is never written twice.
            db::Write(db_).run([&] {
                commitRow(t, row.goods, *qty, *price, row.note);
                db::exec(db_, QStringLiteral("DELETE FROM material_selectmid WHERE id = ?"), {row.id});
            });
            // A goods code is listed as saved only after its write completed.
            out.saved << row.goods;
        } catch (const db::Error &e) {
            // A lost answer leaves the row maybe written: the window reads its rows again before anything else.
            if (e.kind() == db::ErrorKind::CommitUnknown)
                throw;
            // Any other error is recorded as "goods: text" and the loop moves on, leaving that row
            // in the chosen list.
            out.failed << row.goods + QStringLiteral(": ") + e.text();
        }
    }
    return out;
}

// Both lists are opened in goods code order, with only this key's rows.
void PickerStore::openSearch(grid::Dataset *into) const
{
    QVariantList p;
    const QString w = where(p);
    into->open(db_, QStringLiteral("SELECT * FROM material_query WHERE %1 ORDER BY material_id").arg(w), p);
}

void PickerStore::openChosen(grid::Dataset *into) const
{
    QVariantList p;
    const QString w = where(p);
    into->open(db_, QStringLiteral("SELECT * FROM material_selectmid WHERE %1 ORDER BY material_id").arg(w), p);
}

} // namespace replenishment
