/*
 * Holds the SQL behind the lens windows. Range functions store a supplier's price ranges in
 * provider_jpfwb and push each range into the catalogue through the procedure yj_modifyjgxx,
 * wrapping add and update in one db::Write run. The statistics functions clear and refill the
 * caller's 'tj' rows of jptypetmp through yj_jpkctj, read them back in lens row order, and sum
 * their cell columns. The picker queries match name or code with a contains pattern.
 */
#include "masterdata/lens_store.h"
#include "platform/ui/money.h"
#include "masterdata/lens_layout.h"
#include "masterdata/partner_store.h"

#include "platform/db/db.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/grid/dataset.h"

#include <QRegularExpression>

namespace masterdata::lens {

using db::dialect::containsPattern;
using db::dialect::likeCI;

QStringList supplierNodes(const QSqlDatabase &db)
{
    // Each node is "code|name", the same form the windows' combos split on the bar.
    QStringList out;
    for (const TreeItem &s : PartnerStore::suppliers(db))
        out << s.code + QLatin1Char('|') + s.name;
    return out;
}

std::optional<QString> supplierName(const QSqlDatabase &db, const QString &code)
{
    const auto supplier = PartnerStore::loadSupplier(db, code);
    // No supplier record for the code gives nullopt rather than an empty name.
    if (!supplier)
        return std::nullopt;
    return supplier->value(QStringLiteral("provider_name"));
}

bool isNumber(const QString &text)
{
    // Accepts an optional sign with digits and an optional fraction, or a fraction alone. For
    // example "-2.5", "+3." and ".75" pass, while "1e3", "2,5" and "" fail. ui::boxNumber must
    // also convert the text.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return number.match(text.trimmed()).hasMatch() && ui::boxNumber(text).has_value();
}

void openRanges(grid::Dataset *ds, const QSqlDatabase &db, const QString &supplierId)
{
    QString sql = QStringLiteral("SELECT a.*, b.class_name, c.provider_name FROM provider_jpfwb a "
                                 "JOIN material_class b ON a.class_id = b.class_id "
                                 "JOIN provider c ON a.provider_id = c.provider_id");
    QVariantList params;
    // An empty supplier id adds no WHERE clause, so every supplier's ranges are listed.
    if (!supplierId.isEmpty()) {
        sql += QStringLiteral(" WHERE a.provider_id = ?");
        params << supplierId;
    }
    sql += QStringLiteral(" ORDER BY a.id");
    ds->open(db, sql, params);
}

namespace {

// Empty bounds stay NULL, while empty prices are stored as 0. So a range with no 批货价格 keeps a NULL
// bound but a zero price.
QVariant numberOrNull(const QString &t) { return t.isEmpty() ? QVariant() : db::Decimal::fromVariant(t).toVariant(); }
QVariant priceOrZero(const QString &t) { return t.isEmpty() ? QVariant(QStringLiteral("0")) : numberOrNull(t); }

QVariantList rangeValues(const Range &r)
{
    // The order must match both the INSERT column list and the UPDATE SET list. updateRange
    // appends the id last for its WHERE.
    return {r.varietyId, r.varietyName, r.supplierId, r.classId, numberOrNull(r.qBegin), numberOrNull(r.qEnd),
            numberOrNull(r.zBegin), numberOrNull(r.zEnd), numberOrNull(r.jj), priceOrZero(r.xjjg),
            priceOrZero(r.phjg), priceOrZero(r.jylsj), r.jsys, r.note};
}

} // namespace

void applyRange(const QSqlDatabase &db, const Range &r)
{
    // The procedure receives the range's texts as typed, without the NULL or zero conversion
    // rangeValues applies to the stored row.
    auto call = db::ProcCall::of(QStringLiteral("yj_modifyjgxx"));
    call.set(QStringLiteral("@class_id"), r.classId)
        .set(QStringLiteral("@pz_id"), r.varietyId)
        .set(QStringLiteral("@gysbh"), r.supplierId)
        .set(QStringLiteral("@jsbz"), r.jsys)
        .set(QStringLiteral("@q_b"), r.qBegin)
        .set(QStringLiteral("@q_e"), r.qEnd)
        .set(QStringLiteral("@z_b"), r.zBegin)
        .set(QStringLiteral("@z_e"), r.zEnd)
        .set(QStringLiteral("@xjjg"), r.xjjg)
        .set(QStringLiteral("@phjg"), r.phjg)
        .set(QStringLiteral("@jylsj"), r.jylsj);
    call.run(db);
}

void addRange(const QSqlDatabase &db, const Range &r)
{
    // The row is inserted first and then applied, both inside one Write run.
    db::Write(db).run([&] {
        db::exec(db,
                 QStringLiteral("INSERT INTO provider_jpfwb (jppz_id, jppz_name, provider_id, class_id, q_begin, "
                                "q_end, z_begin, z_end, jj, xjjg, phjg, jylsj, jsys, note) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 rangeValues(r));
        applyRange(db, r);
    });
}

void updateRange(const QSqlDatabase &db, qlonglong id, const Range &r)
{
    QVariantList values = rangeValues(r);
    values << id;
    db::Write(db).run([&] {
        // Here the range is applied before the row is rewritten, again within the same Write run.
        applyRange(db, r);
        db::exec(db,
                 QStringLiteral("UPDATE provider_jpfwb SET jppz_id = ?, jppz_name = ?, provider_id = ?, class_id = ?, "
                                "q_begin = ?, q_end = ?, z_begin = ?, z_end = ?, jj = ?, xjjg = ?, phjg = ?, "
                                "jylsj = ?, jsys = ?, note = ? WHERE id = ?"),
                 values);
    });
}

void deleteRange(const QSqlDatabase &db, qlonglong id)
{
    // Only the range row goes; no procedure is called, so goods priced from it keep their prices.
    db::Write(db).run([&] { db::exec(db, QStringLiteral("DELETE FROM provider_jpfwb WHERE id = ?"), {id}); });
}

void runStatistics(const QSqlDatabase &db, const StatisticsKey &k)
{
    db::Write(db).run([&] {
        // Clears the user's earlier 'tj' rows of this room first, so a rerun replaces them instead
        // of adding duplicates.
        db::exec(db, QStringLiteral("DELETE FROM jptypetmp WHERE bill_id = 'tj' AND room_id = ? AND userid = ?"),
                 {k.roomId, k.userId});
        auto call = db::ProcCall::of(QStringLiteral("yj_jpkctj"));
        call.set(QStringLiteral("@gys_bh"), k.supplierId)
            .set(QStringLiteral("@dlbh"), k.classId)
            .set(QStringLiteral("@pz_id"), k.varietyId)
            .set(QStringLiteral("@pljsysflag"), k.myopia ? QStringLiteral("0") : QStringLiteral("1"))
            .set(QStringLiteral("@room_id"), k.roomId)
            .set(QStringLiteral("@userid"), k.userId);
        call.run(db);
        const QVariant ret = call.out(QStringLiteral("@retvalue"));
        // A NULL or non-zero return throws. For example, a return of 3 gives "过程返回 3", while NULL
        // gives the text with an empty value.
        if (ret.isNull() || ret.toLongLong() != 0)
            throw db::Error(QStringLiteral("过程返回 %1").arg(ret.toString()));
    });
}

void openStatistics(grid::Dataset *ds, const QSqlDatabase &db, const QString &roomId, const QString &userId)
{
    // Uses the same room, user and 'tj' filter as the delete in runStatistics.
    ds->open(db, QStringLiteral("SELECT * FROM jptypetmp WHERE userid = ? AND room_id = ? AND bill_id = 'tj' ORDER BY ")
                     + lensRowOrder(),
             {userId, roomId});
}

QMap<QString, db::Decimal> statisticsTotals(const QSqlDatabase &db, const QString &roomId, const QString &userId)
{
    const QStringList cells = lensCellFields();
    db::Query q(db, QStringLiteral("SELECT ") + cells.join(QStringLiteral(", "))
                        + QStringLiteral(" FROM jptypetmp WHERE userid = ? AND room_id = ? AND bill_id = 'tj'"));
    q.add(userId).add(roomId);
    q.exec();
    QMap<QString, db::Decimal> totals;
    // Every cell field is seeded with a default Decimal, so the map has all fields even when no
    // rows match.
    for (const QString &c : cells)
        totals[c] = db::Decimal();
    while (q.next()) {
        for (int i = 0; i < cells.size(); ++i) {
            // Only the text before the first '/' counts. "12/3" adds 12, while an empty or
            // unparsable cell adds nothing.
            const QString t = q.value(i).toString().section(QLatin1Char('/'), 0, 0).trimmed();
            if (const auto d = db::Decimal::parse(t))
                totals[cells[i]] += *d;
        }
    }
    return totals;
}

void openSupplierPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text)
{
    // One pattern is bound twice, for the name and the code, each compared through likeCI. Only
    // suppliers with flag '1' are listed.
    const QString p = containsPattern(text.trimmed());
    ds->open(db,
             QStringLiteral("SELECT * FROM provider WHERE (%1 OR %2) AND flag = '1' ORDER BY provider_id")
                 .arg(likeCI(QStringLiteral("provider_name"), QStringLiteral("?")),
                      likeCI(QStringLiteral("provider_id"), QStringLiteral("?"))),
             {p, p});
}

void openRoomPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text)
{
    const QString p = containsPattern(text.trimmed());
    // The join on lxbh leaves out rooms whose type has no storetype row.
    ds->open(db,
             QStringLiteral("SELECT a.room_id, a.room_name, b.lxmc FROM storeroom a JOIN storetype b ON a.lxbh = b.lxbh "
                            "WHERE (%1 OR %2) ORDER BY a.room_id")
                 .arg(likeCI(QStringLiteral("a.room_name"), QStringLiteral("?")),
                      likeCI(QStringLiteral("a.room_id"), QStringLiteral("?"))),
             {p, p});
}

} // namespace masterdata::lens
