/*
 * Implements the till's sale store over one connection. Goods search, barcode lookup, stock, the
 * receipt head and the cashier's list query tables directly, while lines, header, line posting,
 * deletion and the settlement's stamps go through the bill store built for the till's sale kind.
 * Line posting and deletion pass the poster's room, cashier and workstation to the bill store.
 * Settlement runs in one db::Write transaction: it locks the header row through settledMark, sums
 * the stored lines, and only then stamps the sale.
 */
#include "till/sale_store.h"
#include "database/records/goods_search.h"
#include "database/records/room_stock.h"
#include "platform/db/write.h"
#include "platform/grid/dataset.h"
#include "platform/ui/ui.h"

namespace till {

using db::Decimal;
using db::dialect::containsPattern;

namespace {

// A sale paid at the till or audited in the back office.
const QString kSettled = QStringLiteral("(COALESCE(TRIM(jzflag), '') = '1' OR COALESCE(TRIM(sh_czybh), '') <> '')");

using ui::kInfo;

} // namespace

SaleStore::SaleStore(const QSqlDatabase &db) : db_(db), bills_(db, bills::tillSale()) {}

bills::ExtraParams SaleStore::workstation(const Poster &p)
{
    // These procedure parameter names carry the terminal and MAC into both line posting and
    // deletion.
    return {{QStringLiteral("@pos_id"), p.posId}, {QStringLiteral("@pos_mac"), p.mac}};
}

ShortTender::ShortTender(const Decimal &due)
    : db::Refusal(kInfo, QStringLiteral("收银金额有错误，请检查！"), QStringLiteral("Edit_sk")), due_(due)
{
}

void SaleStore::searchGoods(grid::Dataset *into, const QString &roomId, const QString &t) const
{
    // Only goods with positive stock in the room come back; the column list is split on single
    // spaces, so no entry may contain one.
    records::openGoodsSearch(
        into, db_,
        {.text = t,
         .match = records::GoodsSearch::Match::NameCodeOrBarcode,
         .stock = records::GoodsSearch::Stock::Positive,
         .roomId = roomId,
         .columns = QStringLiteral("a.material_id a.material_name a.material_no a.material_unit a.jj a.bzpfj a.sj "
                                   "a.tmcode a.cbhsfs s.current_num")
                        .split(QLatin1Char(' '))});
}

std::optional<QString> SaleStore::goodsByBarcode(const QString &roomId, const QString &barcode) const
{
    // A blank scan is answered before any query, so it never matches goods stored with an empty
    // barcode.
    if (barcode.trimmed().isEmpty())
        return std::nullopt;
    // The ORDER BY gives the lowest material_id first when several goods share a barcode, which
    // the header's "first by code" rests on.
    const QVariant v = db::scalar(db_,
                                  QStringLiteral("SELECT a.material_id FROM material_list a WHERE a.tmcode = ? AND "
                                                 "EXISTS (SELECT 1 FROM material_list_room r WHERE r.room_id = ? AND "
                                                 "r.material_id = a.material_id) ORDER BY a.material_id"),
                                  {barcode.trimmed(), roomId.trimmed()});
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

QString SaleStore::roomStock(const QString &roomId, const QString &materialId) const
{
    const auto stock = records::roomStock(db_, roomId, materialId);
    // A room with no stock row yields "" rather than "0", so the caller can tell unheld goods from
    // zero stock.
    return stock ? stock->toString() : QString();
}

void SaleStore::lines(grid::Dataset *into, const QString &billNo) const { bills_.lines(into, billNo, true); }

std::optional<bills::BillHeader> SaleStore::header(const QString &billNo) const { return bills_.header(billNo); }

ReceiptHead SaleStore::receiptHead(const QString &billNo) const
{
    // The identity's where clause and key limit the lookup to the till's sale kind, so a number of
    // another kind returns an empty head.
    const bills::BillIdentity id = bills_.kind().identity();
    db::Result q = db::exec(db_,
                            QStringLiteral("SELECT b.room_name, a.input_date FROM store_bill a LEFT JOIN storeroom b ON "
                                           "b.room_id = a.room_id WHERE %1")
                                .arg(id.where(QStringLiteral("a"))),
                            id.key(billNo));
    ReceiptHead h;
    if (q.next()) {
        // A room row gone from the LEFT JOIN leaves roomName nullopt; a missing sale leaves both
        // fields empty.
        if (!q.value(0).isNull())
            h.roomName = q.value(0).toString();
        h.inputDate = q.value(1).toString();
    }
    return h;
}

QVariant SaleStore::settledMark(const QString &billNo, bool lock) const
{
    const bills::BillIdentity id = bills_.kind().identity();
    // With lock, the dialect's FOR UPDATE suffix holds the header row until the caller's
    // transaction ends.
    return db::scalar(
        db_,
        QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END FROM store_bill WHERE %2").arg(kSettled, id.where())
            + (lock ? db::dialect::forUpdate(db::engineOf(db_)) : QString()),
        id.key(billNo));
}

SaleState SaleStore::state(const QString &billNo) const
{
    const QVariant v = settledMark(billNo, false);
    if (!v.isValid())
        return SaleState::Missing;
    // Any mark other than 1 counts as open.
    return v.toInt() == 1 ? SaleState::Settled : SaleState::Open;
}

void SaleStore::callLine(const Poster &p, const bills::BillHeader &head, const bills::BillLine &line,
                         bills::LineAction action) const
{
    // A copy is edited, so the caller's header keeps its values; room, handler and user always
    // come from the poster.
    bills::BillHeader h = head;
    h.roomId = p.roomId;
    h.handler = h.userId = p.userId;
    bills_.callLine(h, line, action, workstation(p));
}

void SaleStore::deleteSale(const Poster &p, const QString &billNo) const
{
    bills::BillHeader h;
    h.billNo = billNo.trimmed();
    h.roomId = p.roomId;
    h.handler = h.userId = p.userId;
    bills_.deleteBill(h, workstation(p));
}

Settled SaleStore::settle(const QString &billNo, const Decimal &tendered, const QString &userId,
                          const QString &userName) const
{
    const QString b = billNo.trimmed();
    Settled out;
    // The sale's header row is held from the check to the stamps, so the due settled is that of the lines stored.
    db::Write(db_).run([&] {
        const QVariant st = settledMark(b, true);
        if (!st.isValid()) {
            // For a number with no sale row, the bill store tells a bill of another kind apart, so
            // the refusal names it.
            if (bills_.state(b) == bills::Outcome::OtherKind)
                throw db::Refusal(kInfo, bills::otherKindText(b));
            throw db::Refusal(kInfo, QStringLiteral("单据不存在,无法收银！"));
        }
        {
            db::Result q =
                db::exec(db_, QStringLiteral("SELECT fact_money FROM store_bill_list WHERE bill_id = ?"), {b});
            // Each stored fact_money is added as a Decimal: lines of 3.50 and 6.50 give a due of
            // 10.00.
            while (q.next())
                out.due += Decimal::fromVariant(q.value(0));
        }
        // An already settled sale returns with before set and the due filled, without checking the
        // tendered amount or touching its stamps.
        if (st.toInt() == 1) {
            out.before = true;
            return;
        }
        // Tendered 9.99 against a due of 10.00 throws ShortTender carrying 10.00 before anything
        // is stamped.
        if (tendered < out.due)
            throw ShortTender(out.due);
        bills_.settlePaid(b, out.due, userId, userName);
    });
    return out;
}

void SaleStore::ownSales(grid::Dataset *into, const Poster &p, const QString &begin, const QString &end,
                         const QString &audit, const QString &number) const
{
    QString sql = QStringLiteral("SELECT bill_id, room_id, total_money, sfsh, provider_name, user_id, handle_man, "
                                 "input_date, sh_czymc FROM view_sp_xsck WHERE input_date >= :b AND input_date <= :e");
    QVariantMap params{{QStringLiteral(":b"), begin}, {QStringLiteral(":e"), end}};
    // Any other audit text adds no filter, so audited and unaudited sales both list.
    if (audit == QStringLiteral("已审核"))
        sql += QStringLiteral(" AND COALESCE(TRIM(sh_czybh), '') <> ''");
    else if (audit == QStringLiteral("未审核"))
        sql += QStringLiteral(" AND COALESCE(TRIM(sh_czybh), '') = ''");
    if (!number.trimmed().isEmpty()) {
        // The ESCAPE clause names the backslash that containsPattern's escaping must use for typed
        // % or _ to match literally.
        sql += QStringLiteral(" AND bill_id LIKE :n ESCAPE '\\'");
        params.insert(QStringLiteral(":n"), containsPattern(number.trimmed()));
    }
    // Room, cashier, MAC and terminal are always filtered, so other cashiers' or terminals' sales
    // never appear.
    sql += QStringLiteral(" AND room_id = :r AND user_id = :u AND pos_mac = :m AND pos_id = :p "
                          "ORDER BY input_date, bill_id");
    params.insert(QStringLiteral(":r"), p.roomId);
    params.insert(QStringLiteral(":u"), p.userId);
    params.insert(QStringLiteral(":m"), p.mac);
    params.insert(QStringLiteral(":p"), p.posId);
    into->openNamed(db_, sql, params);
}

} // namespace till
