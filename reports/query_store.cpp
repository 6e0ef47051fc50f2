/*
 * Builds and runs the SQL behind the report windows. The condition lists come back as "code|name"
 * strings, and report procedures run inside a db::Write. Result reads build their WHERE clause by
 * appending one bound placeholder per given condition, so the parameter list always follows the
 * placeholder order. Single-value lookups turn a missing row into an empty string or nullopt. The
 * period report build leaves its write by throwing a local marker when the procedure reports a
 * nonzero return value, and turns that marker into false.
 */
#include "reports/query_store.h"
#include "database/records/goods_search.h"

#include "platform/db/db.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/grid/dataset.h"

namespace reports {

namespace {

// Joins each row's first two columns, trimmed, with '|', in the order the query returns them; a
// query with no rows gives an empty list.
QStringList codeNameEntries(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QStringList out;
    db::Result q = db::exec(db, sql, params);
    while (q.next())
        out << q.value(0).toString().trimmed() + QLatin1Char('|') + q.value(1).toString().trimmed();
    return out;
}

} // namespace

QString movementTypeOf(const QSqlDatabase &db, const QString &billId, const QString &flag)
{
    // Both keys are trimmed before binding, and the answer is trimmed too, so padded codes still
    // match and compare.
    return db::scalar(db, QStringLiteral("SELECT kclx FROM store_bill WHERE bill_id = ? AND flag = ?"),
                      {billId.trimmed(), flag.trimmed()})
        .toString()
        .trimmed();
}

QStringList roomEntries(const QSqlDatabase &db, bool byCode)
{
    // Only the ordering differs between the two queries; without byCode the order is whatever the
    // database returns.
    return codeNameEntries(db,
                           byCode ? QStringLiteral("SELECT room_id, room_name FROM storeroom ORDER BY room_id")
                                  : QStringLiteral("SELECT room_id, room_name FROM storeroom"),
                           {});
}

QStringList supplierEntries(const QSqlDatabase &db, bool byId)
{
    // The supplier flag is bound as the string "1" rather than written into the SQL.
    return codeNameEntries(db,
                           byId ? QStringLiteral("SELECT provider_id, provider_name FROM provider WHERE flag = ? "
                                                 "ORDER BY provider_id")
                                : QStringLiteral("SELECT provider_id, provider_name FROM provider WHERE flag = ?"),
                           {QStringLiteral("1")});
}

void runReport(const QSqlDatabase &db, const ReportRun &run)
{
    // The whole procedure call is the body of one db::Write, so its errors leave through
    // db::Write's handling.
    db::Write(db).run([&] {
        db::ProcCall call = db::ProcCall::of(run.procedure);
        // Room and period parameters are set only when the run's flags say the procedure takes
        // them; @czybh is set on every run.
        if (run.withRoom)
            call.set(QStringLiteral("@kfbm"), run.room);
        if (run.withPeriod)
            call.set(QStringLiteral("@datetime_b"), run.begin.trimmed())
                .set(QStringLiteral("@datetime_e"), run.end.trimmed());
        call.set(QStringLiteral("@czybh"), run.operatorId);
        call.run(db);
    });
}

void readResult(grid::Dataset *rows, const QSqlDatabase &db, const QString &table, const QString &operatorId,
                const ResultFilter &filter)
{
    // The table name is concatenated into the SQL, while every value is bound. The operator
    // condition is always present, so each operator reads only their own rows.
    QString sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE czybh = ?");
    QVariantList params{operatorId};
    // An empty value adds nothing; otherwise "AND column = ?" is appended and its value bound in
    // the same step. For example, room "01" with an empty class gives "WHERE czybh = ? AND room_id
    // = ?" with {operator, "01"}.
    const auto equal = [&](const QString &column, const QString &value) {
        if (value.isEmpty())
            return;
        sql += QStringLiteral(" AND ") + column + QStringLiteral(" = ?");
        params << value;
    };
    equal(QStringLiteral("room_id"), filter.room);
    equal(QStringLiteral("class_id"), filter.classId);
    equal(QStringLiteral("provide_id"), filter.supplier);
    if (!filter.goodsName.isEmpty()) {
        if (filter.goodsContains) {
            // A contains match uses the pattern from db::dialect::containsPattern, with backslash
            // declared as the escape character.
            sql += QStringLiteral(" AND material_name LIKE ? ESCAPE '\\'");
            params << db::dialect::containsPattern(filter.goodsName);
        } else {
            equal(QStringLiteral("material_name"), filter.goodsName);
        }
    }
    // The key condition is added whenever a key column is named, even for an empty key, so a drill
    // on a blank key reads the rows whose key column is blank.
    if (!filter.keyColumn.isEmpty()) {
        sql += QStringLiteral(" AND ") + filter.keyColumn + QStringLiteral(" = ?");
        params << (filter.key.isNull() ? QStringLiteral("") : filter.key); // a blank key is '', never NULL
    }
    sql += QStringLiteral(" ORDER BY id");
    rows->open(db, sql, params);
}

QString billMovementType(const QSqlDatabase &db, const QString &billNo)
{
    // store_bill is asked first; only a number it lacks is looked for in pd_bill. An invalid
    // scalar result is taken to mean there is no row.
    const QVariant kclx =
        db::scalar(db, QStringLiteral("SELECT kclx FROM store_bill WHERE bill_id = ?"), {billNo.trimmed()});
    if (kclx.isValid())
        return kclx.toString().trimmed();
    if (db::scalar(db, QStringLiteral("SELECT 1 FROM pd_bill WHERE bill_id = ?"), {billNo.trimmed()}).isValid())
        return QStringLiteral("PD");
    return {};
}

void findGoods(grid::Dataset *rows, const QSqlDatabase &db, const QString &text)
{
    // The search reads the goods' id, name, code, unit and class name from the search's "a" alias.
    records::openGoodsSearch(rows, db,
                                {.text = text,
                                 .columns = {QStringLiteral("a.material_id"), QStringLiteral("a.material_name"),
                                             QStringLiteral("a.material_no"), QStringLiteral("a.material_unit"),
                                             QStringLiteral("a.class_name")}});
}

std::optional<QString> roomName(const QSqlDatabase &db, const QString &roomId)
{
    // The name is returned untrimmed; callers trim it where they need to.
    const QVariant name =
        db::scalar(db, QStringLiteral("SELECT room_name FROM storeroom WHERE room_id = ?"), {roomId.trimmed()});
    if (!name.isValid())
        return std::nullopt;
    return name.toString();
}

std::optional<QString> companyYear(const QSqlDatabase &db)
{
    // With several company records, the one of lowest id gives the year.
    const QVariant year = db::scalar(db, QStringLiteral("SELECT curryear FROM factory_info ORDER BY id LIMIT 1"));
    if (!year.isValid())
        return std::nullopt;
    return year.toString();
}

namespace {
// The procedure answered that it built nothing: its work is rolled back.
struct NotBuilt {};
} // namespace

// A nonzero @retvalue throws NotBuilt out of the write's body, so the write does not complete; it
// is caught here and becomes false. A db::Error is not caught and reaches the caller.
bool buildPeriodReport(const QSqlDatabase &db, const PeriodReport &p)
{
    try {
        db::Write(db).run([&] {
            db::ProcCall call = db::ProcCall::of(QStringLiteral("yj_reporttmp"));
            call.set(QStringLiteral("@kfbm"), p.room)
                .set(QStringLiteral("@tjshijian"), p.period)
                .set(QStringLiteral("@reportflag"), p.reportFlag);
            call.run(db);
            if (call.out(QStringLiteral("@retvalue")).toInt() != 0)
                throw NotBuilt{};
        });
    } catch (const NotBuilt &) {
        return false;
    }
    return true;
}

void readPeriodReport(grid::Dataset *rows, const QSqlDatabase &db, const PeriodReport &p)
{
    // The table and period column are formatted into the SQL, while the room, class, goods and
    // period are bound. The inner join on storeroom leaves out rows whose room has no storeroom
    // record.
    QString sql = QStringLiteral("SELECT a.*, b.room_name AS room_nametmp FROM %1 a JOIN storeroom b ON a.room_id = "
                                 "b.room_id WHERE a.room_id = ?")
                      .arg(p.table);
    QVariantList params{p.room};
    if (!p.classId.isEmpty()) {
        sql += QStringLiteral(" AND a.class_id = ?");
        params << p.classId;
    }
    if (!p.goods.isEmpty()) {
        sql += QStringLiteral(" AND a.material_id = ?");
        params << p.goods;
    }
    // The period condition comes last, so the parameters run room, class (if any), goods (if any),
    // period. For example, class "03" with no goods gives {room, "03", period}.
    sql += QStringLiteral(" AND a.%1 = ? ORDER BY a.material_id").arg(p.periodColumn);
    params << p.period;
    rows->open(db, sql, params);
}

void readDailyReport(grid::Dataset *rows, const QSqlDatabase &db, const QString &day, const QString &room,
                     const QString &classId)
{
    // Each optional condition ends in "AND ", so the required date1 condition always closes the
    // clause; with neither given, the SQL is "WHERE date1 = ?".
    QString sql = QStringLiteral("SELECT * FROM rbb WHERE ");
    QVariantList params;
    if (!classId.isEmpty()) {
        sql += QStringLiteral("class_id = ? AND ");
        params << classId;
    }
    if (!room.isEmpty()) {
        sql += QStringLiteral("room_id = ? AND ");
        params << room;
    }
    sql += QStringLiteral("date1 = ? ORDER BY id");
    params << day;
    rows->open(db, sql, params);
}

} // namespace reports
