/*
 * Runs the SQL behind the price definitions. Each user has a working copy of a room's stock rows
 * in material_query, keyed by the WorkKey's factoryId and userId, so users never see or change
 * each other's selection. Callers fill the selection with fillSelection or replaceSelection, open
 * it into a grid and mark rows. Only then does changePrices act, on the rows with selflag = 1. It
 * copies the new prices into material_list and back into the selection. Each change runs inside a
 * db::Write.
 */
#include "masterdata/price_store.h"
#include "database/procedures/goods_locks.h"
#include "database/records/goods_search.h"

#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/db/write.h"
#include "platform/grid/dataset.h"

namespace masterdata::prices {

void clearSelection(const QSqlDatabase &db, const WorkKey &k)
{
    db::Write(db).run([&] {
        db::exec(db, QStringLiteral("DELETE FROM material_query WHERE room_id = ? AND userid = ?"),
                 {k.factoryId, k.userId});
    });
}

void clearWork(const QSqlDatabase &db, const WorkKey &k)
{
    db::Write(db).run([&] {
        // The chosen list is emptied first and then the selection. clearSelection's own write runs
        // nested inside this one.
        db::exec(db, QStringLiteral("DELETE FROM material_selectmid WHERE room_id = ? AND userid = ?"),
                 {k.factoryId, k.userId});
        clearSelection(db, k);
    });
}

QString fillSelection(const QSqlDatabase &db, const WorkKey &k, const GoodsFilter &f)
{
    records::GoodsSearch search{.text = f.name,
                       .classId = f.classId,
                       .supplierId = f.supplierId,
                       .varietyId = f.varietyId,
                       .stock = records::GoodsSearch::Stock::Batches,
                       .roomId = f.roomId,
                       .order = QString()};
    // The two leading "?" columns become room_id and userid. The select list comes before the
    // search's own conditions, so their values must be bound first, which is why the write below
    // prepends k.factoryId and k.userId. The 22 select columns line up by position with the 22
    // insert columns (a.sh goes into sehao, a.bz into note). The trailing 0 lands in selflag, so
    // every new row starts unmarked.
    search.columns = QStringList{QStringLiteral("?"), QStringLiteral("?")}
        + QStringLiteral("a.material_id a.material_name a.material_no a.class_id a.class_name a.material_unit a.sh "
                         "a.pp a.pz a.gg a.ys a.p_qjds a.p_zjds s.current_num a.jj a.xjjg a.phjg a.jylsj a.bz 0")
              .split(QLatin1Char(' '));
    const records::Select select = records::goodsSelect(search);
    const QString sql =
        QStringLiteral("INSERT INTO material_query (room_id, userid, material_id, material_name, material_no, class_id, "
                       "class_name, material_unit, sehao, pp, pz, gg, ys, p_qjds, p_zjds, current_num, jj, xjjg, "
                       "phjg, jylsj, note, selflag) ")
        + select.sql;
    db::Write(db).run([&] { db::exec(db, sql, QVariantList{k.factoryId, k.userId} + select.params); });
    return sql;
}

QString replaceSelection(const QSqlDatabase &db, const WorkKey &k, const GoodsFilter &f,
                         const std::function<void()> &emptied)
{
    QString sql;
    db::Write(db).run([&] {
        clearSelection(db, k);
        // The callback runs after the old rows are deleted and before the new ones go in, still
        // inside the same write.
        emptied();
        sql = fillSelection(db, k, f);
    });
    return sql;
}

void openSelection(grid::Dataset *ds, const QSqlDatabase &db, const WorkKey &k)
{
    ds->open(db,
             QStringLiteral("SELECT * FROM material_query WHERE room_id = ? AND userid = ? ORDER BY material_id, id"),
             {k.factoryId, k.userId});
}

void markAll(const QSqlDatabase &db, const WorkKey &k, bool marked)
{
    db::Write(db).run([&] {
        db::exec(db, QStringLiteral("UPDATE material_query SET selflag = ? WHERE room_id = ? AND userid = ?"),
                 {marked ? 1 : 0, k.factoryId, k.userId});
    });
}

void toggleMark(const QSqlDatabase &db, const WorkKey &k, qlonglong id)
{
    db::Write(db).run([&] {
        // 1 - selflag turns 0 into 1 and 1 into 0. The room and user conditions keep an id from
        // another user's selection from being touched.
        db::exec(db, QStringLiteral("UPDATE material_query SET selflag = 1 - selflag WHERE id = ? AND room_id = ? "
                                    "AND userid = ?"),
                 {id, k.factoryId, k.userId});
    });
}

int changePrices(const QSqlDatabase &db, const WorkKey &k, const std::optional<QString> &issuePrice,
                 const std::optional<QString> &deliveryPrice)
{
    QStringList sets;
    QVariantList params;
    // The delivery price is added first, so params follow the order of sets. With delivery "20"
    // and issue " 12.5" the clause is "phjg = ?, xjjg = ?", bound to 20 and 12.5 and then to the
    // factory and user of the WHERE.
    if (deliveryPrice) {
        sets << QStringLiteral("phjg = ?");
        params << db::Decimal::fromVariant(deliveryPrice->trimmed()).toVariant();
    }
    if (issuePrice) {
        sets << QStringLiteral("xjjg = ?");
        params << db::Decimal::fromVariant(issuePrice->trimmed()).toVariant();
    }
    // With neither price given, nothing is written and 0 goods are reported.
    if (sets.isEmpty())
        return 0;
    params << k.factoryId << k.userId;
    int n = 0;
    db::Write(db).run([&] {
        // The selected goods are locked first, in the one order of the goods locks (goods_locks.h), not in the order
        // the update would meet their rows.
        QStringList goods;
        db::Result r = db::exec(db,
                                QStringLiteral("SELECT material_id FROM material_query WHERE selflag = 1 AND "
                                               "room_id = ? AND userid = ?"),
                                {k.factoryId, k.userId});
        while (r.next())
            goods << r.value(0).toString();
        ledger::lockGoodsInOrder(db, goods);
        db::Query q(db, QStringLiteral("UPDATE material_list SET ") + sets.join(QStringLiteral(", "))
                            + QStringLiteral(" WHERE material_id IN (SELECT material_id FROM material_query "
                                             "WHERE selflag = 1 AND room_id = ? AND userid = ?)"));
        for (const QVariant &v : params)
            q.add(v);
        q.exec();
        // The count is of the material_list rows the update hit, not of the selection rows.
        n = q.rowsAffected();
        // The selection shows the goods' prices as they now are.
        db::Query w(db, QStringLiteral("UPDATE material_query SET ") + sets.join(QStringLiteral(", "))
                            + QStringLiteral(" WHERE selflag = 1 AND room_id = ? AND userid = ?"));
        // The same params fit here because this statement has the same SET placeholders followed
        // by the same two WHERE placeholders.
        for (const QVariant &v : params)
            w.add(v);
        w.exec();
    });
    return n;
}

} // namespace masterdata::prices
