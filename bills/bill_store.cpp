/*
 * Reads and writes the bills of one kind, where a BillKind names the header, line and summary
 * tables, the list view, the columns and the posting procedure, and a BillIdentity narrows a bill
 * number to that kind. Pickers fill a grid::Dataset. Posting, deleting, saving and auditing each
 * run inside a write or a transaction. The header is claimed first through changeOpenBill with the
 * row stamp read earlier, and the stamp is handed back only after the commit. SettlementStore
 * records payments in owe_money_list and writes the bill's settlement again after each change. The
 * free functions at the end build refusals and shortage texts and maintain buhuo_bill batch
 * documents.
 */
#include "bills/bill_store.h"
#include "bills/bill_writes.h"
#include "bills/bill_date.h"
#include "bills/line_refusals.h"
#include "database/records/goods_search.h"
#include "database/records/room_stock.h"
#include "common/context.h"
#include "database/schema/schema.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/grid/dataset.h"
#include "platform/ui/ui.h"

#include <QSqlRecord>

namespace bills {

using db::dialect::containsPattern;
using db::dialect::likeCI;

namespace {

// A bill counts as audited when its auditor code, trimmed, is not empty: the list and LoadBill use this one test.
const QString kAudited = QStringLiteral("COALESCE(TRIM(%1sh_czybh), '') <> ''");

// With alias "a" the test reads "COALESCE(TRIM(a.sh_czybh), '') <> ''". With no alias the column
// is unqualified, as the list view needs.
QString audited(const QString &alias = QString())
{
    return kAudited.arg(alias.isEmpty() ? QString() : alias + QLatin1Char('.'));
}

// NULL gives an empty text and any other value its trimmed text, so a NULL column and a blank one
// compare the same.
QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Refuses (db::Refusal) a change changeOpenBill did not make: no bill (noBill), an audited one (audited), or a bill of
// another kind under the number.
void refuseUnchanged(Outcome now, const QString &billNo, const QString &noBill, const QString &audited)
{
    const QString info = ui::kInfo;
    // Done returns without throwing, so the caller goes on to its next step, for example the
    // commit.
    switch (now) {
    case Outcome::NoBill:
        throw db::Refusal(info, noBill);
    case Outcome::Audited:
        throw db::Refusal(info, audited);
    case Outcome::OtherKind:
        throw db::Refusal(info, otherKindText(billNo));
    case Outcome::Done:
        return;
    }
}

} // namespace

// Only the address of kind is kept, so the BillKind must outlive this store.
BillStore::BillStore(const QSqlDatabase &db, const BillKind &kind) : db_(db), kind_(&kind) {}

QString BillStore::lineOfBill() const
{
    // A line row aliased a belongs to this kind only when a header of the kind has the same
    // bill_id. Callers bind the bill number for a.bill_id first and then identity().key for h, in
    // that order.
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 h WHERE h.bill_id = a.bill_id AND %2)")
        .arg(kind_->headerTable, kind_->identity().where(QStringLiteral("h")));
}

// Only the two exact combo texts filter. Any other text, including an empty one, lists all bills.
AuditFilter auditFilterOf(const QString &comboText)
{
    if (comboText == QStringLiteral("已审核"))
        return AuditFilter::Audited;
    if (comboText == QStringLiteral("未审核"))
        return AuditFilter::Unaudited;
    return AuditFilter::All;
}

void BillStore::listBills(grid::Dataset *into, const QString &begin, const QString &end, AuditFilter audit,
                          const QString &numberFilter) const
{
    const BillKind &kind = *kind_;
    // The view's name comes from the kind's description, never from a typed text.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE input_date >= :b AND input_date <= :e")
                      .arg(kind.entry.listColumns, kind.entry.listView);
    QVariantMap params{{QStringLiteral(":b"), begin}, {QStringLiteral(":e"), end}};
    // The unaudited filter negates the audited test as a whole, so both cases rest on the same
    // trimmed-code rule.
    if (audit == AuditFilter::Audited)
        sql += QStringLiteral(" AND ") + audited();
    else if (audit == AuditFilter::Unaudited)
        sql += QStringLiteral(" AND NOT (") + audited() + QLatin1Char(')');
    // A blank or all-space number adds no filter. The ESCAPE clause sets backslash as the escape
    // character for the pattern that containsPattern returns.
    if (!numberFilter.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND bill_id LIKE :n ESCAPE '\\'");
        params.insert(QStringLiteral(":n"), containsPattern(numberFilter.trimmed()));
    }
    sql += QStringLiteral(" ORDER BY input_date, bill_id");
    // The list's own order, unique (a bill number is): a long list is read as it is scrolled, on either engine.
    into->setPageKey(QStringLiteral("input_date, bill_id"));
    into->openNamed(db_, sql, params);
}

std::optional<BillHeader> BillStore::header(const QString &billNo) const
{
    const BillKind &kind = *kind_;
    // Column and table names come from the kind's description; a column the kind's header table lacks reads as NULL.
    const auto column = [&kind](const QString &name) {
        // Tests each column against the kind's header table, so one query text serves kinds whose
        // tables differ.
        return hasColumn(kind.headerTable, name) ? QStringLiteral("a.") + name : QStringLiteral("NULL");
    };
    // When the kind has no partner column the join reads "ON c.room_id = NULL", which matches no
    // row, so the partner id and name come back NULL.
    const QString partner =
        kind.entry.partnerColumn.isEmpty() ? QStringLiteral("NULL") : column(kind.entry.partnerColumn);
    QString partnerJoin;
    QVariantList params;
    if (kind.partnerIsRoom) {
        partnerJoin = QStringLiteral("LEFT JOIN storeroom c ON c.room_id = %1").arg(partner);
    } else {
        partnerJoin = QStringLiteral("LEFT JOIN provider c ON c.provider_id = %1").arg(partner);
        // The partner flag sits in the join, which comes before the WHERE, so its '?' is bound
        // before the identity key.
        if (!kind.entry.partnerFlag.isEmpty()) {
            partnerJoin += QStringLiteral(" AND c.flag = ?");
            params << kind.entry.partnerFlag;
        }
    }
    // The identity key is bound last because its placeholders are in the final WHERE.
    params << kind.identity().key(billNo);
    // This one expression is used twice, as a selected column and as the join key of storeroom o.
    const QString otherRoom = column(QStringLiteral("roomout_id"));
    // Each chained arg() fills the lowest markers left: the first call fills %1–%9, the second
    // %10–%18 (both %16 markers take otherRoom), and the third %19–%21. The value indexes below
    // follow that order: 12 and 13 are row_version and changed_by, and 21–24 are roomout_id,
    // o.room_name, roomout_bill_id and import_bill_id. A header with no sh_czybh column gets "1 =
    // 0", so it never reads as audited. MIN(xm) yields a single handler name even when several
    // employee rows share the code.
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
    // No row means no bill of this kind under that number.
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
    // zhaiyao and note are not trimmed, unlike the other texts; a NULL becomes an empty text.
    h.zhaiyao = q.value(8).toString();
    h.note = q.value(9).toString();
    h.auditorName = text(q.value(10));
    h.audited = q.value(11).toInt() == 1;
    // Both parts of the stamp read NULL when the header table lacks these columns.
    h.stamp = db::stampOf(q.value(12), q.value(13));
    // jzflag is the settlement mark, and the exchange state of an exchange bill.
    h.settled = text(q.value(14)) == QLatin1String("1");
    // state mirrors settled as the text "1" or "0".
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
    // This covers both a header table without roomout_id and a row where it is empty.
    if (kind.partnerIsRoom && h.otherRoomId.isEmpty()) { // the kind's partner is the bill's other room
        h.otherRoomId = h.partnerId;
        h.otherRoomName = h.partnerName;
    }
    return h;
}

void BillStore::lines(grid::Dataset *into, const QString &billNo, bool summary) const
{
    // summary picks the kind's summary table, which has the same columns and the same bill test as
    // the line table.
    const QString table = summary ? kind_->summaryTable : kind_->lineTable;
    // %1 is the table, %2 the kind's line columns and %3 the kind test. The parameters are the
    // trimmed number and then the identity key, and rows come in a.id order.
    into->open(db_,
               QStringLiteral("SELECT a.material_id, b.material_name, b.material_no, b.material_unit, %2, "
                              "b.tmcode, b.p_qjds, b.p_zjds, b.class_id, c.class_name, b.jj, b.sj, b.bzpfj, "
                              "b.avg_price FROM %1 a LEFT JOIN material_list b ON b.material_id = a.material_id "
                              "LEFT JOIN material_class c ON c.class_id = b.class_id WHERE a.bill_id = ? AND %3 "
                              "ORDER BY a.id")
                   .arg(table, kind_->entry.lineColumns, lineOfBill()),
               QVariantList{billNo.trimmed()} + kind_->identity().key(billNo));
}

// rooms and roomPartners return the same storeroom rows. roomPartners names the columns
// provider_id and provider_name, so a room fits where a partner is expected.
void BillStore::rooms(grid::Dataset *into, const QString &t) const
{
    pickRooms(into, t, QStringLiteral("room_id"), QStringLiteral("room_name"));
}

void BillStore::roomPartners(grid::Dataset *into, const QString &t) const
{
    pickRooms(into, t, QStringLiteral("provider_id"), QStringLiteral("provider_name"));
}

// A room matches when its name or its id contains the typed text, compared without regard to case.
void BillStore::pickRooms(grid::Dataset *into, const QString &t, const QString &idName, const QString &nameName) const
{
    // The column names are the callers' constants, never a typed text.
    into->openNamed(db_,
                    QStringLiteral("SELECT a.room_id AS %3, a.room_name AS %4, b.lxmc FROM storeroom a "
                                   "LEFT JOIN storetype b ON b.lxbh = a.lxbh WHERE (%1 OR %2) ORDER BY a.room_id")
                        .arg(likeCI(QStringLiteral("a.room_name"), QStringLiteral(":t")),
                             likeCI(QStringLiteral("a.room_id"), QStringLiteral(":t")), idName, nameName),
                    {{QStringLiteral(":t"), containsPattern(t.trimmed())}});
}

// The query reads the store_bill tables directly. The kind's flag and kclx keep it to bills of
// this kind, so every filter below narrows further.
void BillStore::queryLines(grid::Dataset *into, const LineQuery &q) const
{
    const BillKind &k = *kind_;
    QStringList where{QStringLiteral("h.flag = ?"), QStringLiteral("h.kclx = ?")};
    QVariantList p{k.flag, k.kclx};
    // Material, room, partner and state must match exactly. Bill number and handler only need to
    // contain the typed text, without regard to case.
    if (!q.materialId.isEmpty()) {
        where << QStringLiteral("l.material_id = ?");
        p << q.materialId;
    }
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
    // Both ends are inclusive days: cutting the stored date to ten characters lets any time part
    // on the last day still fall inside.
    p << dayText(q.from) << dayText(q.to);
    // This is an inner join, so when the kind has a partner, lines of bills with no provider
    // flagged '1' are dropped. %1 brings its own trailing comma, so the column list stays valid
    // when the join is left out.
    const QString partner =
        k.head.partner ? QStringLiteral("JOIN provider p ON p.provider_id = h.provide_id AND p.flag = '1'") : QString();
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

QString BillStore::roomName(const QString &roomId) const
{
    // db::scalar returns an invalid value when no row matches, the same test billExists relies on,
    // so an unknown id gives an empty text.
    return db::scalar(db_, QStringLiteral("SELECT room_name FROM storeroom WHERE room_id = ?"), {roomId.trimmed()})
        .toString();
}

QString BillStore::partnerName(const QString &partnerId) const
{
    return db::scalar(db_, QStringLiteral("SELECT provider_name FROM provider WHERE provider_id = ?"),
                      {partnerId.trimmed()})
        .toString();
}

void BillStore::partners(grid::Dataset *into, const QString &flag, const QString &t) const
{
    // Only providers of the given flag are listed. The output column "flag" is relabelled from '1'
    // (purchase) to a display text.
    into->openNamed(db_,
                    QStringLiteral("SELECT provider_id, provider_name, CASE flag WHEN '1' THEN '采购客户' ELSE "
                                   "'销售客户' END AS flag FROM provider WHERE (%1 OR %2) AND flag = :f ORDER BY "
                                   "provider_id")
                        .arg(likeCI(QStringLiteral("provider_name"), QStringLiteral(":t")),
                             likeCI(QStringLiteral("provider_id"), QStringLiteral(":t"))),
                    {{QStringLiteral(":t"), containsPattern(t.trimmed())}, {QStringLiteral(":f"), flag}});
}

void BillStore::employees(grid::Dataset *into, const QString &t) const
{
    into->openNamed(db_,
                    QStringLiteral("SELECT zgh, xm FROM gz_zgjbxxb WHERE (%1 OR %2) ORDER BY zgh")
                        .arg(likeCI(QStringLiteral("zgh"), QStringLiteral(":t")),
                             likeCI(QStringLiteral("xm"), QStringLiteral(":t"))),
                    {{QStringLiteral(":t"), containsPattern(t.trimmed())}});
}

bool BillStore::hasEmployees() const
{
    // True when the employee table has at least one row.
    return db::scalar(db_, QStringLiteral("SELECT COUNT(*) FROM gz_zgjbxxb")).toInt() > 0;
}

void BillStore::goods(grid::Dataset *into, GoodsList list, const QString &roomId, const QString &t) const
{
    using Stock = records::GoodsSearch::Stock;
    // The four column groups are id and name, the goods' own model and unit, its prices, and the
    // cost rule, an empty batch number and the stock. Every list mode therefore returns the same
    // column layout.
    records::GoodsSearch search{.text = t, .match = records::GoodsSearch::Match::NameCodeOrBarcode, .roomId = roomId};
    const QString own = QStringLiteral("a.material_no, a.material_unit");
    const QString prices = QStringLiteral("a.jj, a.sj, a.bzpfj, a.avg_price, a.tmcode");
    search.columns = {QStringLiteral("a.material_id, a.material_name"), own, prices,
                      QStringLiteral("a.cbhsfs, '' AS pcbh, s.current_num")};
    switch (list) {
    case GoodsList::Catalogue:
        search.stock = Stock::AllRooms;
        break;
    case GoodsList::AverageCatalogue:
        search.stock = Stock::AllRooms;
        // This is the same all-rooms catalogue as Catalogue, with batchCosted turned off.
        search.batchCosted = false;
        break;
    case GoodsList::RoomGoods:
        search.stock = Stock::Held;
        break;
    case GoodsList::RoomStock:
        search.stock = Stock::Positive;
        break;
    // Model, unit, cost rule and batch number come from the stock row s here, not from
    // material_list a.
    case GoodsList::RoomBatches:
        // One row per stock row: the batch's own model, unit, cost rule and batch number.
        search.stock = Stock::Batches;
        search.columns = {QStringLiteral("a.material_id, a.material_name, s.material_no, s.material_unit"), prices,
                          QStringLiteral("s.cbhsfs, s.pcbh, s.current_num")};
        search.order = QStringLiteral("s.material_id, s.pcbh");
        break;
    }
    records::openGoodsSearch(into, db_, search);
}

QString BillStore::catalogueValue(const QString &materialId, const QString &column) const
{
    // The column name goes into the SQL text, so only these three names are accepted. Any other
    // name returns an empty text without a query.
    static const QStringList allowed = {QStringLiteral("jj"), QStringLiteral("sj"), QStringLiteral("bzpfj")};
    if (!allowed.contains(column))
        return QString();
    return db::fmtNum(db::scalar(db_, QStringLiteral("SELECT %1 FROM material_list WHERE material_id = ?").arg(column),
                                 {materialId.trimmed()}));
}

QString BillStore::stockOf(const QString &roomId, const QString &materialId, const QString &cbhsfs,
                           const QString &pcbh) const
{
    // Cost rule "1" with a batch number reads that batch's stock row. Any other case falls back to
    // the room's total stock from records::roomStock.
    if (cbhsfs.trimmed() == QLatin1String("1") && !pcbh.trimmed().isEmpty())
        return db::fmtNum(db::scalar(db_,
                                     QStringLiteral("SELECT current_num FROM material_list_room WHERE room_id = ? AND "
                                                    "material_id = ? AND pcbh = ?"),
                                     {roomId.trimmed(), materialId.trimmed(), pcbh.trimmed()}));
    const auto stock = records::roomStock(db_, roomId, materialId);
    // No stock row for the goods in that room gives an empty text.
    return stock ? stock->toString() : QString();
}

QString BillStore::employeeCode(const QString &typed) const
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return QString();
    // The typed text may be a code or a name. Both are bound to the same value, and DISTINCT
    // merges a row found both ways.
    QSqlQuery q = db::exec(db_, QStringLiteral("SELECT DISTINCT zgh FROM gz_zgjbxxb WHERE zgh = ? OR xm = ?"), {t, t});
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString().trimmed();
    // Only a single distinct code is accepted. Two employees who share a name, or one code that
    // equals another employee's name, give an empty text.
    return codes.size() == 1 ? codes.first() : QString();
}

namespace {

void callProcedure(const QSqlDatabase &db, const BillKind &kind, const BillHeader &h, const BillLine &l,
                   LineAction action, const ExtraParams &extra)
{
    // The call is built from the procedure's declaration; a value it does not declare is not passed.
    db::ProcCall call = db::ProcCall::of(kind.entry.procedure);
    // Each name is looked up in the procedure's declared parameters, so one list of values serves
    // procedures with different signatures.
    auto set = [&](const QString &name, const QVariant &value) {
        if (call.params().indexOf(name) >= 0)
            call.set(name, value);
    };
    set(QStringLiteral("@bill_id"), h.billNo.trimmed());
    set(QStringLiteral("@kfbm"), h.roomId.trimmed());
    set(QStringLiteral("@dwbh"), h.partnerId.trimmed());
    set(QStringLiteral("@jsr"), h.handler.trimmed());
    set(QStringLiteral("@user_id"), h.userId.trimmed());
    set(QStringLiteral("@note"), h.note.trimmed());
    set(QStringLiteral("@zhaiyao"), h.zhaiyao.trimmed());
    set(QStringLiteral("@input_date"), h.dateText());
    set(QStringLiteral("@ycl"), l.materialId.trimmed());
    set(QStringLiteral("@shuliang"), l.amount.toString());
    set(QStringLiteral("@jj"), l.unitPrice.toString());
    set(QStringLiteral("@unit"), l.unit.trimmed());
    set(QStringLiteral("@pcbh"), l.pcbh.trimmed());
    set(QStringLiteral("@cbhsfs"), l.cbhsfs.trimmed());
    set(QStringLiteral("@flag1"), action == LineAction::Post ? QStringLiteral("0") : QStringLiteral("1"));
    // Extra values are set without the declaration check. They are set last, so they override a
    // value of the same name set above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        call.set(it.key(), it.value());
    call.run(db);
}

} // namespace

Outcome BillStore::state(const QString &billNo) const
{
    // The state comes from the header table, looked up under this kind's identity.
    return billState(db_, kind_->headerTable, kind_->identity(), billNo);
}

void BillStore::callLine(const BillHeader &head, const BillLine &line, LineAction action, const ExtraParams &extra,
                         bool storedBill) const
try {
    const BillKind &kind = *kind_;
    checkHeadTexts(kind.headerTable, head.handler, head.note, head.zhaiyao);
    checkBillDate(head.date);
    // The checks run inside the write, so the state they read belongs to the same transaction as
    // the call. A bill that was saved before and has since vanished (NoBill) cannot take a new
    // posted line.
    const auto checks = [&] {
        const Outcome before = state(head.billNo);
        if (before == Outcome::OtherKind)
            throw db::Error(otherKindText(head.billNo));
        if (storedBill && action == LineAction::Post && before == Outcome::NoBill)
            throw db::Error(QStringLiteral("单据“%1”已被删除,不能再增加明细！").arg(head.billNo.trimmed()));
    };
    const auto call = [&] { callProcedure(db_, kind, head, line, action, extra); };
    // With an employee handler, the handler is adopted after the procedure inside the same write,
    // so the header row the procedure may have just made is the one updated.
    if (action == LineAction::Post && kind.entry.employeeHandler) {
        db::Write(db_).run([&] {
            checks();
            call();
            adoptHandler(head.billNo, head.handler);
        });
        return;
    }
    // Only the commit follows the call: it may send its last writes, and its refusals, with the COMMIT.
    db::Write(db_).run(checks, call);
}
catch (const db::Error &e) {
    // refuseLine sees the database error first. If it returns, the original error is thrown on
    // unchanged.
    refuseLine(e);
    throw;
}

void BillStore::deleteBill(const BillHeader &head, const ExtraParams &extra) const
{
    const BillKind &kind = *kind_;
    // Kinds not posted line by line through a procedure are deleted by deleteWrittenBill instead.
    if (kind.posting != Posting::LineProcedure) {
        deleteWrittenBill(head.billNo);
        return;
    }
    const QString b = head.billNo.trimmed();
    db::Write(db_).run([&] {
        // The header is claimed first: a bill another workstation saved since is left whole.
        db::RowStamp read = head.stamp;
        // The number is empty, the sets and values are empty and the recount is false, so the call
        // only claims the header against the read stamp. A missing, audited or other-kind bill is
        // refused with the kind's own messages.
        refuseUnchanged(changeOpenBill(db_, kind.headerTable, kind.lineTable, kind.identity(), b, QString(), {}, &read,
                                       false),
                        b, kind.entry.msgDeleteMissing, kind.entry.msgDeleteAudited);
        // The lines are read once, then reversed one by one: the procedure undoes each one's stock movement.
        QList<std::pair<BillLine, ExtraParams>> rows;
        {
            // The query is scoped to end before any procedure call, so all lines are read before
            // the first reversal runs.
            QSqlQuery q = db::exec(db_,
                                   QStringLiteral("SELECT a.material_id, %1 FROM %2 a WHERE a.bill_id = ? ORDER BY a.id")
                                       .arg(kind.entry.lineColumns, kind.lineTable),
                                   {b});
            while (q.next()) {
                const QSqlRecord r = q.record();
                // Each line starts from the caller's extra values. The kind's reverseColumns then
                // add or replace parameters with that row's formatted column values.
                ExtraParams fromRow = extra;
                for (const auto &[param, column] : kind.entry.reverseColumns)
                    fromRow.insert(param, db::fmtNum(r.value(column)));
                rows.append({lineOfRow(r), fromRow});
            }
        }
        for (const auto &[l, params] : rows)
            callProcedure(db_, kind, head, l, LineAction::Reverse, params);
        // The header is deleted under the kind's identity, but lines and summary rows are deleted
        // by bare bill_id. A kind with no summary table has an empty name and is skipped.
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2").arg(kind.headerTable, kind.identity().where()),
                 kind.identity().key(b));
        for (const QString &table : {kind.lineTable, kind.summaryTable})
            if (!table.isEmpty())
                db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ?").arg(table), {b});
    });
}

void BillStore::saveHeader(BillHeader &head) const
{
    const BillKind &kind = *kind_;
    // Kinds not posted through a procedure are saved by saveWrittenHeader.
    if (kind.posting != Posting::LineProcedure) {
        saveWrittenHeader(head);
        return;
    }
    // The handler is not checked here because it is not among the columns set below. adoptHandler
    // handles it separately.
    checkHeadTexts(kind.headerTable, QString(), head.note, head.zhaiyao);
    if (kind.entry.saveDate)
        checkBillDate(head.date);
    db::Transaction t(db_);
    QString sets = QStringLiteral("zhaiyao = ?, note = ?");
    QVariantList values{head.zhaiyao.trimmed(), head.note.trimmed()};
    bool moved = false;
    if (kind.entry.saveDate) {
        const QString date = head.dateText();
        // moved compares the stored date text with the new text. Any difference, even in format
        // alone, counts as a move and triggers the recount.
        const QVariant before = db::scalar(
            db_, QStringLiteral("SELECT input_date FROM %1 WHERE %2").arg(kind.headerTable, kind.identity().where()),
            kind.identity().key(head.billNo));
        moved = before.toString() != date;
        sets += QStringLiteral(", input_date = ?");
        values << date;
    }
    // The ledger rows of the bill's lines carry its date into the year columns (brought forward, sold this
    // year …): a bill moved to another date has every goods of its lines recounted in the same transaction.
    db::RowStamp stamp = head.stamp;
    // The last argument, moved, asks changeOpenBill to recount the bill's goods when the date
    // changed.
    refuseUnchanged(changeOpenBill(db_, kind.headerTable, kind.lineTable, kind.identity(), head.billNo, sets, values,
                                   &stamp, moved),
                    head.billNo, QStringLiteral("单据还没有明细,没有保存任何内容！"), auditedChangeText());
    adoptHandler(head.billNo, head.handler);
    t.commit();
    // The new stamp is copied back only after the commit, so a save that throws leaves the
    // caller's stamp as it was.
    head.stamp = stamp;
}

bool BillStore::handlerListed(const QString &billNo) const
{
    // True when the stored handler code belongs to a listed employee. A bill with no header row
    // also gives false.
    return db::scalar(db_,
                      QStringLiteral("SELECT 1 FROM %1 a JOIN gz_zgjbxxb e ON e.zgh = a.handle_man WHERE %2")
                          .arg(kind_->headerTable, kind_->identity().where(QStringLiteral("a"))),
                      kind_->identity().key(billNo))
        .isValid();
}

void BillStore::adoptHandler(const QString &billNo, const QString &handler) const
{
    // Nothing changes unless the kind uses employee handlers, a handler was typed and the stored
    // one is not a listed employee.
    if (!kind_->entry.employeeHandler || handler.trimmed().isEmpty() || handlerListed(billNo))
        return;
    // The EXISTS clause stores only a code found in the employee list. The parameter order is
    // handler, identity key, handler, following the placeholders.
    db::exec(db_,
             QStringLiteral("UPDATE %1 SET handle_man = ? WHERE %2 AND EXISTS (SELECT 1 FROM gz_zgjbxxb WHERE zgh = ?)")
                 .arg(kind_->headerTable, kind_->identity().where()),
             QVariantList{handler.trimmed()} + kind_->identity().key(billNo) + QVariantList{handler.trimmed()});
}

db::RowStamp BillStore::stamp(const QString &billNo) const
{
    // Reads the header's row stamp under this kind's identity, for a later changeOpenBill claim.
    return db::readStamp(db_, kind_->headerTable, kind_->identity().where(), kind_->identity().key(billNo));
}

void BillStore::audit(BillHeader &head, const QString &userId, const QString &userName) const
{
    const BillKind &kind = *kind_;
    // The auditor code, auditor name and the server's current time (an expression chosen by the
    // connection's engine) are written in one claim on the header. As in saveHeader, the stamp
    // goes back only after the commit.
    db::Transaction t(db_);
    db::RowStamp stamp = head.stamp;
    refuseUnchanged(
        changeOpenBill(
            db_, kind.headerTable, kind.lineTable, kind.identity(), head.billNo,
            QStringLiteral("sh_czybh = ?, sh_czymc = ?, sh_date = %1").arg(db::dialect::serverNow(db::engineOf(db_))),
            {userId.trimmed(), userName.trimmed()}, &stamp, false),
        head.billNo, QStringLiteral("单据还没有明细,没有审核任何内容！"), auditedChangeText());
    adoptHandler(head.billNo, head.handler);
    t.commit();
    head.stamp = stamp;
}

bool BillStore::billExists(const QString &billNo) const
{
    // True when a header of this kind exists under the number.
    return db::scalar(db_,
                      QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(kind_->headerTable, kind_->identity().where()),
                      kind_->identity().key(billNo))
        .isValid();
}

std::pair<QString, QString> BillStore::totals(const QString &billNo) const
{
    // Sums only lines whose bill is of this kind, using the same two-part parameter list as
    // lines().
    QSqlQuery q =
        db::exec(db_,
                 QStringLiteral("SELECT SUM(a.amount), SUM(a.fact_money) FROM %1 a WHERE a.bill_id = ? AND %2")
                     .arg(kind_->lineTable, lineOfBill()),
                 QVariantList{billNo.trimmed()} + kind_->identity().key(billNo));
    // SUM over no rows is NULL, so a bill with no lines gives two empty texts rather than zeros.
    if (!q.next() || q.value(0).isNull())
        return {QString(), QString()};
    return {db::fmtNum(q.value(0)), db::fmtNum(q.value(1))};
}

QString BillStore::auditorName(const QString &billNo) const
{
    // Returns the stored auditor name, trimmed, or an empty text when there is none.
    return text(db::scalar(
        db_, QStringLiteral("SELECT sh_czymc FROM %1 WHERE %2").arg(kind_->headerTable, kind_->identity().where()),
        kind_->identity().key(billNo)));
}

} // namespace bills

namespace bills {

void SettlementStore::payments(grid::Dataset *into, const QString &billNo) const
{
    // The paid mark reads as yes only for djflag '1'. Payments come in id order.
    into->open(db_,
               QStringLiteral("SELECT id, givepart_money, CASE WHEN djflag = '1' THEN '是' ELSE '否' END AS flag1, "
                              "date1, user_id, note FROM owe_money_list WHERE bill_no = ? ORDER BY id"),
               {billNo.trimmed()});
}

SettlementStore::Payable SettlementStore::payable(const QString &billNo, const QString &lineTable) const
{
    Payable p;
    // total is the sum of the given line table and paid the sum of this bill's payments. The two
    // are read separately and are not tied to any transaction here.
    p.total = db::Decimal::fromVariant(db::scalar(
        db_, QStringLiteral("SELECT SUM(fact_money) FROM %1 WHERE bill_id = ?").arg(lineTable), {billNo.trimmed()}));
    p.paid = db::Decimal::fromVariant(db::scalar(
        db_, QStringLiteral("SELECT SUM(givepart_money) FROM owe_money_list WHERE bill_no = ?"), {billNo.trimmed()}));
    return p;
}

void SettlementStore::requireBill(const QString &billNo) const
{
    // Only a number held by a bill of another kind is refused. A number with no bill at all
    // passes.
    if (billState(db_, QStringLiteral("store_bill"), bill_, billNo) == Outcome::OtherKind)
        throw db::Error(otherKindText(billNo));
}

Settlement SettlementStore::settle(const QString &billNo, db::Decimal total) const
{
    Settlement s;
    s.paid = db::Decimal::fromVariant(db::scalar(
        db_, QStringLiteral("SELECT SUM(givepart_money) FROM owe_money_list WHERE bill_no = ?"), {billNo.trimmed()}));
    // Settled is decided on the stored figures, never on what a box shows.
    const QVariant stored = db::scalar(
        db_, QStringLiteral("SELECT total_money FROM store_bill WHERE %1").arg(bill_.where()), bill_.key(billNo));
    if (stored.isValid())
        total = db::Decimal::fromVariant(stored);
    s.owed = total - s.paid;
    // The bill is settled when nothing is owed. For example, total 100 and paid 100 give owed 0,
    // settled; paid 120 gives owed -20, still settled; paid 80 gives owed 20, not settled.
    s.settled = s.owed <= db::Decimal();
    writeSettlement(db_, bill_, billNo.trimmed(), BillMoney{total, s.paid});
    return s;
}

Settlement SettlementStore::add(const Payment &p, db::Decimal total) const
{
    db::Transaction t(db_);
    requireBill(p.billNo);
    // A new payment is stored with djflag '0' and today's date as yyyy-MM-dd. Its settlement is
    // written again in the same transaction before the commit.
    db::exec(db_,
             QStringLiteral("INSERT INTO owe_money_list (bill_no, provider_id, note, djflag, date1, givepart_money, "
                            "flag, user_id) VALUES (?, ?, ?, '0', ?, ?, ?, ?)"),
             {p.billNo.trimmed(), p.partnerId.trimmed(), p.note.trimmed(),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), p.amount.toVariant(), p.side.trimmed(),
              p.userId.trimmed()});
    const Settlement s = settle(p.billNo, total);
    t.commit();
    return s;
}

Settlement SettlementStore::change(qint64 id, const Payment &p, db::Decimal total) const
{
    db::Transaction t(db_);
    requireBill(p.billNo);
    // Matching both id and bill_no changes no payment of another bill. A mismatch changes no row,
    // but the settlement is still written again.
    db::exec(db_,
             QStringLiteral("UPDATE owe_money_list SET note = ?, givepart_money = ?, user_id = ? WHERE id = ? "
                            "AND bill_no = ?"),
             {p.note.trimmed(), p.amount.toVariant(), p.userId.trimmed(), id, p.billNo.trimmed()});
    const Settlement s = settle(p.billNo, total);
    t.commit();
    return s;
}

Settlement SettlementStore::remove(qint64 id, const QString &billNo, db::Decimal total) const
{
    db::Transaction t(db_);
    requireBill(billNo);
    // As in change, the bill_no condition keeps the delete to this bill's payments.
    db::exec(db_, QStringLiteral("DELETE FROM owe_money_list WHERE id = ? AND bill_no = ?"), {id, billNo.trimmed()});
    const Settlement s = settle(billNo, total);
    t.commit();
    return s;
}

} // namespace bills

namespace bills {

bool BillStore::setLine(const BillHeader &h, const BillLine &l) const
{
    // The order is header, line, money, stock: the line needs its header, and the money and the
    // goods' stock are recounted from the written line. The result tells whether the header was
    // newly made.
    bool inserted = false;
    ensureHeader(h, &inserted);
    writeLine(db_, kind_->lineTable, h.billNo.trimmed(), l);
    updateMoney(h.billNo);
    recount({l.materialId.trimmed()});
    return inserted;
}

db::Refusal goodsOnBillRefusal()
{
    return db::Refusal(ui::kInfo, kGoodsOnBill, QStringLiteral("Edit_cl_name"));
}

db::Refusal batchLineRefusal() { return db::Refusal(QString(), kBatchBillLine); }

db::Refusal batchLineDeleteRefusal() { return db::Refusal(QString(), kBatchBillLineDelete); }

db::Refusal notStoredRefusal()
{
    return db::Refusal(ui::kInfo, kNoBillOfNumber, QStringLiteral("Edit_billno"));
}

QString shortageText(const QString &roomName, const db::Decimal &stock)
{
    // The room name is trimmed and set between asterisks, followed by the remaining stock
    // formatted by Decimal::toString.
    return QStringLiteral("*") + roomName.trimmed() + QStringLiteral("*库房现有产品库存只剩") + stock.toString() +
           QStringLiteral(",出库数量过大，操作中止！");
}

// A refusal with no title, the shortage text, and "Edit_cl_amount" as its third value.
Shortage::Shortage(const QString &roomName, const db::Decimal &stock)
    : db::Refusal(QString(), shortageText(roomName, stock), QStringLiteral("Edit_cl_amount"))
{
}

namespace {

QVariant trimmedOrNull(const QString &s)
{
    // An empty or all-space text becomes a NULL of type QString, so the bound value still carries
    // its type. Any other text is trimmed.
    return s.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s.trimmed());
}

// A text as a new header stores it (HeaderRow): trimmed, an empty one an empty text, never NULL.
QVariant trimmedText(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant(QString(QLatin1String(""))) : QVariant(t);
}

} // namespace

void markBatchDocument(const QSqlDatabase &db, const BillIdentity &id, const BillHeader &h)
{
    // The partner is stored as text, empty rather than NULL. Source bill, class, variety and
    // myopia become NULL when blank. The five values are bound before the identity key.
    db::exec(db,
             QStringLiteral("UPDATE buhuo_bill SET plbz = '1', provide_id = ?, roomout_bill_id = ?, plclass_id = ?, "
                            "plpzflag = ?, pljsysflag = ? WHERE %1")
                 .arg(id.where()),
             QVariantList{trimmedText(h.partnerId), trimmedOrNull(h.sourceBill), trimmedOrNull(h.classCode),
                          trimmedOrNull(h.variety), trimmedOrNull(h.myopia)}
                 + id.key(h.billNo));
}

void deleteDocumentRows(const QSqlDatabase &db, const BillIdentity &id, const QString &billNo)
{
    const QString n = billNo.trimmed();
    // The child tables are cleared by bare bill_id before the header row is deleted under the
    // identity, all with the same trimmed number.
    for (const char *table : {"buhuo_bill_list", "buhuo_jpjgtmp", "buhuo_jptypetmp", "buhuo_jjtypetmp"})
        db::exec(db, QStringLiteral("DELETE FROM %1 WHERE bill_id = ?").arg(QLatin1String(table)), {n});
    db::exec(db, QStringLiteral("DELETE FROM buhuo_bill WHERE %1").arg(id.where()), id.key(n));
}

} // namespace bills
