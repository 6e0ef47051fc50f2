#include "till/sale_store.h"
#include "database/records/goods_search.h"
#include "database/procedures/bill_moments.h"
#include "platform/db/procs.h"
#include "platform/grid/dataset.h"

namespace till {

using db::Decimal;
using db::dialect::containsPattern;
using db::dialect::likeCI;

namespace {

const QString kSettled = QStringLiteral("(COALESCE(TRIM(%1jzflag), '') = '1' OR COALESCE(TRIM(%1sh_czybh), '') <> '')");

QString settled(const QString &alias = QString())
{
    return kSettled.arg(alias.isEmpty() ? QString() : alias + QLatin1Char('.'));
}

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }

void runLine(const QSqlDatabase &c, const Poster &p, const QString &billNo, const QString &customerId,
             const QString &handler, const bills::BillLine &line, const QString &flag1)
{
    db::ProcCall::of(QStringLiteral("jxc_spls_client"))
        .set(QStringLiteral("@bill_id"), billNo.trimmed())
        .set(QStringLiteral("@kfbm"), p.roomId.trimmed())
        .set(QStringLiteral("@dwbh"), customerId.trimmed())
        .set(QStringLiteral("@jsr"), handler.trimmed())
        .set(QStringLiteral("@user_id"), p.userId.trimmed())
        .set(QStringLiteral("@pos_id"), p.posId)
        .set(QStringLiteral("@pos_mac"), p.mac)
        .set(QStringLiteral("@ycl"), line.materialId.trimmed())
        .set(QStringLiteral("@shuliang"), line.amount.toString())
        .set(QStringLiteral("@jj"), line.unitPrice.toString())
        .set(QStringLiteral("@unit"), line.unit.trimmed())
        .set(QStringLiteral("@pcbh"), line.pcbh)
        .set(QStringLiteral("@cbhsfs"), line.cbhsfs.trimmed())
        .set(QStringLiteral("@flag1"), flag1)
        .run(c);
}

const QString kInfo = QStringLiteral("信息提示");

} // namespace

ShortTender::ShortTender(const Decimal &due)
    : db::Refusal(kInfo, QStringLiteral("收银金额有错误，请检查！"), QStringLiteral("Edit_sk")), due_(due)
{
}

void SaleStore::searchGoods(grid::Dataset *into, const QString &roomId, const QString &t) const
{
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
    if (barcode.trimmed().isEmpty())
        return std::nullopt;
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
    db::Result q = db::exec(db_,
                            QStringLiteral("SELECT current_num FROM material_list_room WHERE room_id = ? AND "
                                           "material_id = ?"),
                            {roomId.trimmed(), materialId.trimmed()});
    bool any = false;
    Decimal sum;
    while (q.next()) {
        any = true;
        sum += Decimal::fromVariant(q.value(0));
    }
    return any ? sum.toString() : QString();
}

void SaleStore::lines(grid::Dataset *into, const QString &billNo) const
{
    into->open(db_,
               QStringLiteral("SELECT a.material_id, b.material_name, b.material_no, b.material_unit, a.amount, "
                              "a.unit_price, a.fact_money, b.tmcode, b.p_qjds, b.p_zjds, a.note, a.unit, a.pcbh, "
                              "a.cbhsfs, b.sj, c.class_name FROM store_bill_list_pchz a "
                              "LEFT JOIN material_list b ON b.material_id = a.material_id "
                              "LEFT JOIN material_class c ON c.class_id = b.class_id "
                              "WHERE a.bill_id = ? ORDER BY a.id"),
               {billNo.trimmed()});
}

std::optional<bills::BillHeader> SaleStore::header(const QString &billNo) const
{
    db::Result q = db::exec(db_,
                            QStringLiteral("SELECT a.bill_id, a.provide_id, c.provider_name, a.jzflag, a.sh_czybh "
                                           "FROM store_bill a LEFT JOIN provider c ON c.provider_id = a.provide_id "
                                           "AND c.flag = '2' WHERE a.bill_id = ? AND a.flag = '4' AND a.kclx = 'LS'"),
                            {billNo.trimmed()});
    if (!q.next())
        return std::nullopt;
    bills::BillHeader h;
    h.billNo = text(q.value(0));
    h.flag = QStringLiteral("4");
    h.kclx = QStringLiteral("LS");
    h.partnerId = text(q.value(1));
    h.partnerName = text(q.value(2));
    h.settled = text(q.value(3)) == QLatin1String("1");
    h.audited = !text(q.value(4)).isEmpty();
    return h;
}

ReceiptHead SaleStore::receiptHead(const QString &billNo) const
{
    db::Result q = db::exec(db_,
                            QStringLiteral("SELECT b.room_name, a.input_date FROM store_bill a LEFT JOIN storeroom b ON "
                                           "b.room_id = a.room_id WHERE a.bill_id = ?"),
                            {billNo});
    ReceiptHead h;
    if (q.next()) {
        if (!q.value(0).isNull())
            h.roomName = q.value(0).toString();
        h.inputDate = q.value(1).toString();
    }
    return h;
}

SaleState SaleStore::state(const QString &billNo) const
{
    const QVariant v = db::scalar(
        db_, QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END FROM store_bill WHERE bill_id = ?").arg(settled()),
        {billNo.trimmed()});
    if (!v.isValid())
        return SaleState::Missing;
    return v.toInt() == 1 ? SaleState::Settled : SaleState::Open;
}

void SaleStore::callLine(const Poster &p, const bills::BillHeader &head, const bills::BillLine &line,
                         const QString &flag1) const
{
    try {
        db::Transaction t(db_);
        runLine(db_, p, head.billNo, head.partnerId, p.userId, line, flag1);
        t.commit();
    } catch (const db::Refusal &) {
        throw;
    } catch (const db::Error &e) {
        // The room's stock at posting time decides, whatever the figure shown at search time.
        if (e.code() == QLatin1String("E09"))
            throw db::Refusal(QStringLiteral("信息提示:"), QStringLiteral("操作失败：出库数量大于库存数量,请重新填写！"),
                              QStringLiteral("Edit_cl_amount"));
        if (!e.code().isEmpty())
            throw db::Refusal(kInfo, e.text());
        throw;
    }
}

void SaleStore::deleteSale(const Poster &p, const QString &billNo) const
{
    const QString b = billNo.trimmed();
    db::Transaction t(db_);
    const QVariant st = db::scalar(
        db_,
        QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END FROM store_bill WHERE bill_id = ? AND flag = '4'")
                .arg(settled())
            + db::dialect::forUpdate(db::engineOf(db_)),
        {b});
    if (!st.isValid())
        throw db::Refusal(kInfo, QStringLiteral("单据不存在,没有可删除的内容！"));
    if (st.toInt() == 1)
        throw db::Refusal(kInfo, QStringLiteral("本单据已经自动审核，无法删除"));
    QList<bills::BillLine> rows;
    {
        db::Result q = db::exec(db_,
                                QStringLiteral("SELECT material_id, amount, unit_price, unit, pcbh, cbhsfs FROM "
                                               "store_bill_list WHERE bill_id = ? ORDER BY id"),
                                {b});
        while (q.next())
            rows << bills::lineOfRow(q);
    }
    for (const bills::BillLine &l : rows)
        runLine(db_, p, b, QString(), QString(), l, QStringLiteral("1"));
    for (const char *table : {"store_bill", "store_bill_list", "store_bill_list_pchz"})
        db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ?").arg(QLatin1String(table)), {b});
    t.commit();
}

Settled SaleStore::settle(const QString &billNo, const Decimal &tendered, const QString &userId,
                          const QString &userName) const
{
    const QString b = billNo.trimmed();
    db::Transaction t(db_);
    Settled out;
    const QVariant st = db::scalar(
        db_,
        QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END FROM store_bill WHERE bill_id = ? AND flag = '4'")
                .arg(settled())
            + db::dialect::forUpdate(db::engineOf(db_)),
        {b});
    if (!st.isValid())
        throw db::Refusal(kInfo, QStringLiteral("单据不存在,无法收银！"));
    {
        db::Result q = db::exec(db_, QStringLiteral("SELECT fact_money FROM store_bill_list WHERE bill_id = ?"), {b});
        while (q.next())
            out.due += Decimal::fromVariant(q.value(0));
    }
    if (st.toInt() == 1) {
        out.before = true;
        return out;
    }
    if (tendered < out.due)
        throw ShortTender(out.due);
    db::exec(db_,
             QStringLiteral("UPDATE store_bill SET jzflag = '1', jzbfje = ?, sh_czybh = ?, sh_czymc = ?, sh_date = %1 "
                            "WHERE bill_id = ?")
                 .arg(db::dialect::serverNow(db::engineOf(db_))),
             {out.due.toVariant(), userId.trimmed(), userName.trimmed(), b});
    t.commit();
    return out;
}

void SaleStore::ownSales(grid::Dataset *into, const Poster &p, const QString &begin, const QString &end,
                         const QString &audit, const QString &number) const
{
    QString sql = QStringLiteral("SELECT bill_id, room_id, total_money, sfsh, provider_name, user_id, handle_man, "
                                 "input_date, sh_czymc FROM view_sp_xsck WHERE input_date >= :b AND input_date <= :e");
    QVariantMap params{{QStringLiteral(":b"), begin}, {QStringLiteral(":e"), end}};
    if (audit == QStringLiteral("已审核"))
        sql += QStringLiteral(" AND COALESCE(TRIM(sh_czybh), '') <> ''");
    else if (audit == QStringLiteral("未审核"))
        sql += QStringLiteral(" AND COALESCE(TRIM(sh_czybh), '') = ''");
    if (!number.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND bill_id LIKE :n ESCAPE '\\'");
        params.insert(QStringLiteral(":n"), containsPattern(number.trimmed()));
    }
    sql += QStringLiteral(" AND room_id = :r AND user_id = :u AND pos_mac = :m AND pos_id = :p "
                          "ORDER BY input_date, bill_id");
    params.insert(QStringLiteral(":r"), p.roomId);
    params.insert(QStringLiteral(":u"), p.userId);
    params.insert(QStringLiteral(":m"), p.mac);
    params.insert(QStringLiteral(":p"), p.posId);
    into->openNamed(db_, sql, params);
}

} // namespace till
