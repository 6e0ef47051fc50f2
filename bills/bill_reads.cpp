/*
 * Reads bills of one kind for the bill screens and print reports. BillStore is built over a
 * connection and a BillKind it points to without owning. It composes SQL from the kind's table,
 * view and column names, and binds the bill number and every typed filter value as a parameter.
 * Most header reads select by the kind's identity, pairing identity().where with identity().key.
 * Line reads select by bill_id, and lines() and totals() also add an EXISTS test that the header
 * belongs to the kind. Results go positionally into BillHeader, into a grid::Dataset, into picker
 * texts, or into report datasets and variables.
 */
#include "bills/bill_date.h"
#include "bills/bill_store.h"
#include "bills/bill_writes.h"
#include "bills/take_over.h"
#include "database/schema/schema.h"
#include "platform/db/engine_amounts.h"
#include "platform/db/db.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/money.h"

// The bill store's reads: the kind's list of bills, a bill's header, lines, state, totals and print figures.
namespace bills {

using db::dialect::containsPattern;
using db::dialect::likeCI;

namespace {

// A bill counts as audited when its auditor code, trimmed, is not empty: the list and LoadBill use this one test.
const QString kAudited = QStringLiteral("COALESCE(TRIM(%1sh_czybh), '') <> ''");

// Fills the prefix with the alias plus a dot. audited("a") tests a.sh_czybh; audited() tests the
// bare column, for the list view, which has no alias.
QString audited(const QString &alias = QString())
{
    return kAudited.arg(alias.isEmpty() ? QString() : alias + QLatin1Char('.'));
}

// Null becomes an empty string and anything else its trimmed text. Codes and names go through
// here, while zhaiyao and note keep their spaces.
QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

} // namespace

// Only a pointer to kind is kept, so the BillKind must outlive the store.
BillStore::BillStore(const QSqlDatabase &db, const BillKind &kind) : db_(db), kind_(&kind) {}

// Condition for line queries aliased a. It holds only when a header row with the same bill_id also
// matches the kind's identity, so lines of another kind that shares the number are not read. Its
// identity placeholders come after the bill_id placeholder, which is why callers append
// identity().key after the trimmed number.
QString BillStore::lineOfBill() const
{
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 h WHERE h.bill_id = a.bill_id AND %2)")
        .arg(kind_->headerTable, kind_->identity().where(QStringLiteral("h")));
}

// The combo's two specific texts give Audited or Unaudited. Any other text, the empty one
// included, gives All.
AuditFilter auditFilterOf(const QString &comboText)
{
    if (comboText == QStringLiteral("已审核"))
        return AuditFilter::Audited;
    if (comboText == QStringLiteral("未审核"))
        return AuditFilter::Unaudited;
    return AuditFilter::All;
}

// Opens the kind's list view for input dates from begin to end, both inclusive. The rows can be
// narrowed by audit state and by a bill-number substring.
void BillStore::listBills(grid::Dataset *into, const QString &begin, const QString &end, AuditFilter audit,
                          const QString &numberFilter) const
{
    const BillKind &kind = *kind_;
    // The view's name comes from the kind's description, never from a typed text.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE input_date >= :b AND input_date <= :e")
                      .arg(kind.entry.listColumns, kind.entry.listView);
    QVariantMap params{{QStringLiteral(":b"), begin}, {QStringLiteral(":e"), end}};
    // Unaudited wraps the test in NOT (...). This is exact because COALESCE keeps the test from
    // ever being NULL, so a NULL auditor code counts as unaudited instead of dropping out of both
    // filters.
    if (audit == AuditFilter::Audited)
        sql += QStringLiteral(" AND ") + audited();
    else if (audit == AuditFilter::Unaudited)
        sql += QStringLiteral(" AND NOT (") + audited() + QLatin1Char(')');
    // A blank or all-space filter adds nothing. Otherwise containsPattern turns the trimmed text
    // into the LIKE pattern, with backslash as the escape character.
    if (!numberFilter.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND bill_id LIKE :n ESCAPE '\\'");
        params.insert(QStringLiteral(":n"), containsPattern(numberFilter.trimmed()));
    }
    sql += QStringLiteral(" ORDER BY input_date, bill_id");
    // The list's own order, unique (a bill number is): a long list is read as it is scrolled, on either engine. The
    // number, last, names the bill: one another workstation re-dates while the list is open keeps its place in it.
    into->setPageKey(QStringLiteral("input_date, bill_id"));
    into->openNamed(db_, sql, params);
}

// Returns nullopt when no header of this kind carries the number. The select list is positional,
// so the q.value indices below must stay in step with the fixed columns and the %1 to %18 markers.
std::optional<BillHeader> BillStore::header(const QString &billNo) const
{
    const BillKind &kind = *kind_;
    // Column and table names come from the kind's description; a column the kind's header table lacks reads as NULL.
    const auto column = [&kind](const QString &name) {
        // hasColumn is checked first, so one query text serves kinds whose header tables lack some
        // columns. A missing column selects NULL, which text() turns into an empty string and
        // toInt into 0.
        return hasColumn(kind.headerTable, name) ? QStringLiteral("a.") + name : QStringLiteral("NULL");
    };
    const QString partner =
        kind.entry.partnerColumn.isEmpty() ? QStringLiteral("NULL") : column(kind.entry.partnerColumn);
    QString partnerJoin;
    QVariantList params;
    // A room partner joins storeroom; any other partner joins provider, optionally narrowed by
    // partnerFlag. That flag's ? comes before the identity placeholders in the SQL, so it is
    // pushed into params first.
    if (kind.partnerIsRoom) {
        partnerJoin = QStringLiteral("LEFT JOIN storeroom c ON c.room_id = %1").arg(partner);
    } else {
        partnerJoin = QStringLiteral("LEFT JOIN provider c ON c.provider_id = %1").arg(partner);
        if (!kind.entry.partnerFlag.isEmpty()) {
            partnerJoin += QStringLiteral(" AND c.flag = ?");
            params << kind.entry.partnerFlag;
        }
    }
    params << kind.identity().key(billNo);
    // otherRoom fills %16 twice: once as a selected column and once as the join key of storeroom
    // o. That is how the other room's name comes back as o.room_name.
    const QString otherRoom = column(QStringLiteral("roomout_id"));
    // A multi-argument QString::arg replaces the lowest remaining markers in order. So the three
    // calls fill %1 to %9, then %10 to %18, then %19 to %21.
    db::Result q = db::exec(
        db_,
        QStringLiteral("SELECT a.bill_id, a.room_id, b.room_name, %1, %2, a.input_date, a.handle_man, "
                       "(SELECT MIN(xm) FROM gz_zgjbxxb WHERE zgh = a.handle_man) AS ywy_name, %3, %4, %5, "
                       "CASE WHEN %6 THEN 1 ELSE 0 END AS is_audited, %7, %8, %9, %10, %11, %12, %13, %14, %15, "
                       "%16, o.room_name, %17, %18 FROM %19 a LEFT JOIN storeroom b ON b.room_id = a.room_id %20 "
                       "LEFT JOIN storeroom o ON o.room_id = %16 WHERE %21")
            .arg(partner, kind.partnerIsRoom ? QStringLiteral("c.room_name") : QStringLiteral("c.provider_name"),
                 column(QStringLiteral("zhaiyao")), column(QStringLiteral("note")), column(QStringLiteral("sh_czymc")),
                 hasColumn(kind.headerTable, QStringLiteral("sh_czybh")) ? audited(QStringLiteral("a"))
                                                                          : QStringLiteral("1 = 0"),
                 column(QStringLiteral("row_version")), column(QStringLiteral("changed_by")),
                 column(QStringLiteral("jzflag")))
            .arg(column(QStringLiteral("total_money")), column(QStringLiteral("jzbfje")),
                 column(QStringLiteral("wjzbfje")), column(QStringLiteral("plbz")), column(QStringLiteral("plclass_id")),
                 column(QStringLiteral("user_id")), otherRoom, column(QStringLiteral("roomout_bill_id")),
                 column(QStringLiteral("import_bill_id")))
            .arg(kind.headerTable, partnerJoin, kind.identity().where(QStringLiteral("a"))),
        params);
    if (!q.next())
        return std::nullopt;
    BillHeader h;
    h.billNo = text(q.value(0));
    h.flag = kind.flag;
    h.kclx = kind.kclx;
    h.roomId = text(q.value(1));
    h.roomName = text(q.value(2));
    h.partnerId = text(q.value(3));
    h.partnerName = text(q.value(4));
    h.setDateText(text(q.value(5)));
    h.handler = text(q.value(6));
    h.handlerName = text(q.value(7));
    h.zhaiyao = q.value(8).toString();
    h.note = q.value(9).toString();
    h.auditorName = text(q.value(10));
    // is_audited is 1 only when the table has sh_czybh and the trimmed code is non-empty. Without
    // that column the CASE tests 1 = 0, and every bill reads as unaudited.
    h.audited = q.value(11).toInt() == 1;
    h.stamp = db::stampOf(q.value(12), q.value(13));
    // jzflag is the settlement mark, and the exchange state of an exchange bill.
    h.settled = text(q.value(14)) == QLatin1String("1");
    // Any jzflag other than '1', NULL included, reads as not settled and gives state '0'.
    h.state = h.settled ? QStringLiteral("1") : QStringLiteral("0");
    h.total = db::Decimal::fromVariant(q.value(15));
    h.paid = db::Decimal::fromVariant(q.value(16));
    h.outstanding = db::Decimal::fromVariant(q.value(17));
    h.batch = text(q.value(18)) == QLatin1String("1");
    h.classCode = text(q.value(19));
    h.userId = text(q.value(20));
    h.otherRoomId = text(q.value(21));
    h.otherRoomName = text(q.value(22));
    h.sourceBill = text(q.value(23));
    h.importBill = text(q.value(24));
    if (kind.partnerIsRoom && h.otherRoomId.isEmpty()) { // the kind's partner is the bill's other room
        h.otherRoomId = h.partnerId;
        h.otherRoomName = h.partnerName;
    }
    return h;
}

// Delegates to billState with this kind's header table and identity. numberTaken and stored below
// are built on its Outcome.
Outcome BillStore::state(const QString &billNo) const
{
    return billState(db_, kind_->headerTable, kind_->identity(), billNo);
}

void BillStore::lines(grid::Dataset *into, const QString &billNo, bool summary) const
{
    const QString table = summary ? kind_->summaryTable : kind_->lineTable;
    into->open(db_,
               QStringLiteral("SELECT a.material_id, b.material_name, b.material_no, b.material_unit, %2, "
                              "b.tmcode, b.p_qjds, b.p_zjds, b.class_id, c.class_name, b.jj, b.sj, b.bzpfj, "
                              "b.avg_price FROM %1 a LEFT JOIN material_list b ON b.material_id = a.material_id "
                              "LEFT JOIN material_class c ON c.class_id = b.class_id WHERE a.bill_id = ? AND %3 "
                              "ORDER BY a.id")
                   .arg(table, kind_->entry.lineColumns, lineOfBill()),
               QVariantList{billNo.trimmed()} + kind_->identity().key(billNo));
}

// Reads header-and-line rows of store_bill for the kind's flag and kclx. Each ? is pushed to p in
// the same order its condition is appended, which positional binding depends on.
void BillStore::queryLines(grid::Dataset *into, const LineQuery &q) const
{
    const BillKind &k = *kind_;
    QStringList where{QStringLiteral("h.flag = ?"), QStringLiteral("h.kclx = ?")};
    QVariantList p{k.flag, k.kclx};
    if (!q.materialId.isEmpty()) {
        where << QStringLiteral("l.material_id = ?");
        p << q.materialId;
    }
    // Bill number and handler match case-insensitively as substrings through likeCI and
    // containsPattern. Material, room, partner and state must match exactly.
    if (!q.billNo.isEmpty()) {
        where << likeCI(QStringLiteral("h.bill_id"), QStringLiteral("?"));
        p << containsPattern(q.billNo);
    }
    if (!q.handler.isEmpty()) {
        where << likeCI(QStringLiteral("h.handle_man"), QStringLiteral("?"));
        p << containsPattern(q.handler);
    }
    if (!q.roomId.isEmpty()) {
        where << QStringLiteral("h.room_id = ?");
        p << q.roomId;
    }
    if (!q.partnerId.isEmpty()) {
        where << QStringLiteral("h.provide_id = ?");
        p << q.partnerId;
    }
    if (!q.state.isEmpty()) {
        where << QStringLiteral("h.jzflag = ?");
        p << q.state;
    }
    // The period compares dates (the first ten characters of the stored date), never regional texts.
    where << QStringLiteral("SUBSTR(h.input_date, 1, 10) >= ?") << QStringLiteral("SUBSTR(h.input_date, 1, 10) <= ?");
    // Both bounds are inclusive, so from equal to to selects that single day.
    p << dayText(q.from) << dayText(q.to);
    // With a partner heading, the inner JOIN keeps only rows whose provider exists with flag '1'.
    // provider_name is then selected just before r.room_name; without the heading, neither the
    // join nor the column appears.
    const QString partner =
        k.head.partner ? QStringLiteral("JOIN provider p ON p.provider_id = h.provide_id AND p.flag = '1'") : QString();
    // jzflagtmp maps jzflag '1' to one fixed label and anything else, NULL included, to the other.
    into->open(db_,
               QStringLiteral("SELECT h.bill_id, h.provide_id, h.flag, h.room_id, h.total_money AS total, h.input_date, "
                              "h.handle_man, h.jzflag, CASE WHEN h.jzflag = '1' THEN '调换完成' ELSE '调换中' END AS "
                              "jzflagtmp, l.material_id, l.amount, l.unit_price, l.unit, l.fact_money, l.note, %1 "
                              "r.room_name, m.material_name FROM store_bill h JOIN store_bill_list l ON l.bill_id = "
                              "h.bill_id %2 LEFT JOIN storeroom r ON r.room_id = h.room_id LEFT JOIN material_list m "
                              "ON m.material_id = l.material_id WHERE %3 ORDER BY h.input_date, h.bill_id, l.id")
                   .arg(k.head.partner ? QStringLiteral("p.provider_name,") : QString(), partner,
                        where.join(QStringLiteral(" AND "))),
               p);
}

// True only when the bill's handle_man has a matching gz_zgjbxxb row. A missing bill, or a handler
// with no match or a NULL handler, gives no row and so false.
bool BillStore::handlerListed(const QString &billNo) const
{
    return db::scalar(db_,
                      QStringLiteral("SELECT 1 FROM %1 a JOIN gz_zgjbxxb e ON e.zgh = a.handle_man WHERE %2")
                          .arg(kind_->headerTable, kind_->identity().where(QStringLiteral("a"))),
                      kind_->identity().key(billNo))
        .isValid();
}

db::RowStamp BillStore::stamp(const QString &billNo) const
{
    return db::readStamp(db_, kind_->headerTable, kind_->identity().where(), kind_->identity().key(billNo));
}

// Tests the header row by identity alone, without going through billState as numberTaken does.
bool BillStore::billExists(const QString &billNo) const
{
    return db::scalar(db_,
                      QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(kind_->headerTable, kind_->identity().where()),
                      kind_->identity().key(billNo))
        .isValid();
}

// Sums the lines' amount and fact_money with the engine-specific exact expression. A bill with no
// lines gives a NULL sum, so the result is two empty strings rather than zeros.
std::pair<QString, QString> BillStore::totals(const QString &billNo) const
{
    QSqlQuery q =
        db::exec(db_,
                 QStringLiteral("SELECT %3, %4 FROM %1 a WHERE a.bill_id = ? AND %2")
                     .arg(kind_->lineTable, lineOfBill(), db::exactSumOf(db::engineOf(db_), QStringLiteral("a.amount")),
                          db::exactSumOf(db::engineOf(db_), QStringLiteral("a.fact_money"))),
                 QVariantList{billNo.trimmed()} + kind_->identity().key(billNo));
    if (!q.next() || q.value(0).isNull())
        return {QString(), QString()};
    return {db::fmtNum(q.value(0)), db::fmtNum(q.value(1))};
}

// Empty when the bill is missing or sh_czymc is NULL, because the value goes through text().
QString BillStore::auditorName(const QString &billNo) const
{
    return text(db::scalar(
        db_, QStringLiteral("SELECT sh_czymc FROM %1 WHERE %2").arg(kind_->headerTable, kind_->identity().where()),
        kind_->identity().key(billNo)));
}

// Compares outstanding() with a default Decimal. Above it gives the first label, below it the
// second, and equal the third.
QString BillMoney::status() const
{
    const db::Decimal open = outstanding();
    if (open > db::Decimal())
        return QStringLiteral("未结清");
    if (open < db::Decimal())
        return QStringLiteral("超额付款");
    return QStringLiteral("已结清");
}

// Any outcome but NoBill, audited or not, counts the number as taken.
bool BillStore::numberTaken(const QString &billNo) const { return state(billNo) != Outcome::NoBill; }

bool BillStore::stored(const QString &billNo) const
{
    const Outcome s = state(billNo);
    // Only Done and Audited count as stored.
    return s == Outcome::Done || s == Outcome::Audited;
}

// COUNT(*) always returns a row, so a missing bill reads as false.
bool BillStore::isBatch(const QString &billNo) const
{
    return db::scalar(db_,
                      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND plbz = '1'")
                          .arg(kind_->headerTable, kind_->identity().where()),
                      kind_->identity().key(billNo))
               .toInt()
           > 0;
}

// Builds "number|..." picker items for the kind's bills in h.id order. Room-partner kinds are
// handed to roomPartnerList instead.
QStringList BillStore::list() const
{
    if (kind_->partnerIsRoom)
        return roomPartnerList();
    // The provider join is inner, so with a partner heading a bill without a provider row is left
    // out.
    const QString partnerJoin =
        kind_->head.partner ? QStringLiteral("JOIN provider p ON p.provider_id = h.provide_id") : QString();
    // Column 4 is 1 when some store_bill row names this bill in import_bill_id, and it is computed
    // only when listImported. Otherwise it is the constant 0 and no item is marked.
    QString sql = QStringLiteral("SELECT h.bill_id, r.room_name, %1, h.input_date, %2 FROM %3 h JOIN storeroom r ON "
                                 "r.room_id = h.room_id %4 WHERE h.flag = ?")
                      .arg(kind_->head.partner ? QStringLiteral("p.provider_name") : QStringLiteral("''"),
                           kind_->head.listImported ? QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM store_bill s WHERE "
                                                            "s.import_bill_id = h.bill_id) THEN 1 ELSE 0 END")
                                           : QStringLiteral("0"),
                           kind_->headerTable, partnerJoin);
    QVariantList p{kind_->flag};
    // kclx narrows the list only for kinds that move stock.
    if (kind_->movesStock()) {
        sql += QStringLiteral(" AND h.kclx = ?");
        p << kind_->kclx;
    }
    sql += QStringLiteral(" ORDER BY h.id");
    QStringList imported, others;
    db::Result r = db::exec(db_, sql, p);
    while (r.next()) {
        const QString no = r.value(0).toString(), room = r.value(1).toString(), partner = r.value(2).toString(),
                      date = r.value(3).toString();
        // For example, with room before partner, bill B1 in room R from partner P dated D gives
        // "B1|R-P/D". Partner first gives "B1|P-R/D", and with no partner heading it is "B1|R/D".
        QString item;
        if (!kind_->head.partner)
            item = no + QLatin1Char('|') + room + QLatin1Char('/') + date;
        else if (kind_->head.roomBeforePartner)
            item = no + QLatin1Char('|') + room + QLatin1Char('-') + partner + QLatin1Char('/') + date;
        else
            item = no + QLatin1Char('|') + partner + QLatin1Char('-') + room + QLatin1Char('/') + date;
        if (r.value(4).toInt() == 1)
            imported << item + QStringLiteral("|已导入");
        else
            others << item;
    }
    // Imported items come first, and each group keeps its h.id order.
    return imported + others;
}

// Bills of a room-partner kind whose two rooms exist: number|other room-own room/date.
QStringList BillStore::roomPartnerList() const
{
    QStringList items;
    // The inner joins drop bills whose room_id or roomout_id has no storeroom row. The query reads
    // store_bill directly, whatever the kind's header table is.
    db::Result r = db::exec(db_,
                            QStringLiteral("SELECT h.bill_id, c.room_name, b.room_name, h.input_date FROM store_bill h "
                                           "JOIN storeroom b ON b.room_id = h.room_id JOIN storeroom c ON c.room_id = "
                                           "h.roomout_id WHERE h.flag = ? AND h.kclx = ? ORDER BY h.id"),
                            {kind_->flag, kind_->kclx});
    while (r.next())
        items << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString() + QLatin1Char('-') +
                     r.value(2).toString() + QLatin1Char('/') + r.value(3).toString();
    return items;
}

// Binds nine report datasets, frDBDataSet_prn1 to frDBDataSet_prn9, one per material class, then
// sets the per-class sums.
void BillStore::bindClassPrint(report::Report &r, const QString &billNo) const
{
    const QString b = billNo.trimmed();
    for (int n = 1; n <= 9; ++n) {
        // The class code is '0' followed by n, so n = 3 gives '03'.
        const QString cls = QStringLiteral("0%1").arg(n);
        // Datasets 5 and 6 also get a kj column that maps kuangjia codes '0', '1' and '2' to
        // labels, and anything else to an empty string.
        const QString kj = (n == 5 || n == 6)
                               ? QStringLiteral(", CASE b.kuangjia WHEN '0' THEN '全框' WHEN '1' THEN '半框' WHEN '2' "
                                                "THEN '无框' ELSE '' END AS kj")
                               : QString();
        r.bindQuery(QStringLiteral("frDBDataSet_prn%1").arg(n), db_,
                    QStringLiteral("SELECT a.*, b.material_name, b.material_no, b.p_qjds, b.p_zjds%1 FROM %2 a JOIN "
                                   "material_list b ON b.material_id = a.material_id WHERE a.bill_id = ? AND "
                                   "b.class_id = ? ORDER BY a.id")
                        .arg(kj, kind_->lineTable),
                    {b, cls});
    }
    bindClassSums(r, b);
}

void BillStore::bindClassSums(report::Report &r, const QString &billNo) const
{
    const QString b = billNo.trimmed();
    // Every variable starts at "0", so a class with no lines still prints zero.
    for (int n = 1; n <= 9; ++n) {
        r.setVariable(QStringLiteral("var_sl%1").arg(n), QStringLiteral("0"));
        r.setVariable(QStringLiteral("var_je%1").arg(n), QStringLiteral("0"));
    }
    db::Result sums = db::exec(db_,
                               QStringLiteral("SELECT b.class_id, %2, %3 FROM %1 a JOIN "
                                              "material_list b ON b.material_id = a.material_id WHERE a.bill_id = ? "
                                              "GROUP BY b.class_id")
                                   .arg(kind_->lineTable,
                                        db::exactSumOf(db::engineOf(db_), QStringLiteral("a.amount")),
                                        db::exactSumOf(db::engineOf(db_), QStringLiteral("a.fact_money"))),
                               {b});
    while (sums.next()) {
        bool ok = false;
        // class_id is read as an integer, so '03' gives 3. Codes that are not numbers, or that
        // fall outside 1 to 9, have no variable and are skipped.
        const int n = sums.value(0).toString().toInt(&ok);
        if (!ok || n < 1 || n > 9)
            continue;
        r.setVariable(QStringLiteral("var_sl%1").arg(n), db::Decimal::fromVariant(sums.value(1)).toString());
        r.setVariable(QStringLiteral("var_je%1").arg(n), db::Decimal::fromVariant(sums.value(2)).toString());
    }
}

// Unlike lines(), this reads by bill_id alone, without the kind's identity check.
void BillStore::openLines(grid::Dataset *into, const QString &billNo) const
{
    into->open(db_,
               QStringLiteral("SELECT a.bill_id, a.material_id, b.material_name, b.material_no, b.p_qjds, b.p_zjds, "
                              "a.unit, b.material_unit, a.amount, a.unit_price, b.xjjg, b.phjg, b.jylsj, a.fact_money, "
                              "a.note, b.class_id FROM %1 a LEFT JOIN material_list b ON b.material_id = a.material_id "
                              "WHERE a.bill_id = ? ORDER BY a.id")
                   .arg(kind_->lineTable),
               {billNo.trimmed()});
}

QStringList BillStore::lineGoods(const QString &billNo) const
{
    return bills::lineGoods(db_, kind_->lineTable, billNo);
}

// total is the exact sum of the lines' fact_money. paid is summed from owe_money_list only when
// the kind's money box is Settlement; otherwise it keeps its default.
BillMoney BillStore::money(const QString &billNo) const
{
    BillMoney m;
    m.total = db::exactSum(db_, QStringLiteral("SELECT fact_money FROM %1 WHERE bill_id = ?").arg(kind_->lineTable),
                       {billNo.trimmed()});
    if (kind_->head.money == MoneyBox::Settlement)
        m.paid = db::exactSum(db_, QStringLiteral("SELECT givepart_money FROM owe_money_list WHERE bill_no = ?"),
                          {billNo.trimmed()});
    return m;
}

// Finds the lowest-id store_bill row whose roomout_bill_id names this bill, other than the bill
// itself. It returns empty text when there is none.
QString takenOverBy(const QSqlDatabase &db, const QString &billNo)
{
    return db::scalar(db,
                      QStringLiteral("SELECT bill_id FROM store_bill WHERE roomout_bill_id = ? AND bill_id <> ? "
                                     "ORDER BY id LIMIT 1"),
                      {billNo.trimmed(), billNo.trimmed()})
        .toString();
}

// Joins the trimmed number and by into the fixed message text.
QString takenOverText(const QString &billNo, const QString &by)
{
    return QStringLiteral("单据") + billNo.trimmed() + QStringLiteral("已经由单据") + by +
           QStringLiteral("导入,不能删除或修改!");
}

} // namespace bills
