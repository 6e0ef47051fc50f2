/*
 * SQL for the department windows. It opens the subordinate-units table as a whole, builds
 * "code|name" lists for the department, material and account combos, and reads and writes the
 * bmlllsb register. The register is read one month at a time and keyed by its number pjh. Each
 * write runs inside db::Write::run.
 */
#include "masterdata/department_store.h"
#include "masterdata/record_save.h"
#include "database/schema/schema.h"

#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/grid/dataset.h"
#include "platform/ui/ui.h"

namespace masterdata::departments {

void openUnits(grid::Dataset *ds, const QSqlDatabase &db)
{
    // The table and the id column are given to the dataset before it is opened.
    ds->setTable(QStringLiteral("sxjglb"), {QStringLiteral("id")}, QStringLiteral("id"));
    ds->open(db, QStringLiteral("SELECT * FROM sxjglb ORDER BY id"));
}

namespace {
// Joins the first two columns of each row with "|". An empty list means no rows.
QStringList entries(const QSqlDatabase &db, const QString &sql)
{
    db::Query q(db, sql);
    q.exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return out;
}
// Writes dates in the same yyyy-MM-dd form that openMonth's prefix match relies on.
QString iso(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

QStringList departmentEntries(const QSqlDatabase &db)
{
    return entries(db, QStringLiteral("SELECT bumenid, bumenmc FROM bumen ORDER BY bumenid"));
}

QStringList materialEntries(const QSqlDatabase &db)
{
    // Only expense items of group '002' count as materials.
    return entries(db, QStringLiteral("SELECT fybh, fymc FROM fymxflb WHERE fyflbh = '002' ORDER BY fybh"));
}

QStringList accountEntries(const QSqlDatabase &db)
{
    return entries(db, QStringLiteral("SELECT ztbh, ztmc FROM ztb ORDER BY ztbh"));
}

// Any day of a month yields the same pattern: the month's "yyyy-MM" followed by "%".
void openMonth(grid::Dataset *ds, const QSqlDatabase &db, const QDate &day)
{
    // Dates are stored as yyyy-mm-dd: the month is a prefix of digits, whatever the workstation shows.
    ds->open(db, QStringLiteral("SELECT * FROM bmlllsb WHERE date1 LIKE ? ORDER BY id DESC"),
             {day.toString(QStringLiteral("yyyy-MM")) + QLatin1Char('%')});
}

bool exists(const QSqlDatabase &db, const QString &number)
{
    // True only when a row came back for the number.
    return db::scalar(db, QStringLiteral("SELECT 1 FROM bmlllsb WHERE pjh = ?"), {number}).isValid();
}

void insert(const QSqlDatabase &db, const Entry &e)
{
    // Refuses an overlong number before any transaction. The refusal names the Edit_bh box.
    refuseLongTexts(QStringLiteral("bmlllsb"), {{QStringLiteral("pjh"), QStringLiteral("领料编号"), e.number}}, QString(),
                    QStringLiteral("Edit_bh"));
    // The duplicate test and the insert run inside the same write.
    db::Write(db).run([&] {
        // The number is stored trimmed, so the duplicate test looks for the trimmed number.
        if (exists(db, e.number))
            throw db::Refusal(ui::kInfo, QStringLiteral("该票据号已经存在，请重新输入"), QStringLiteral("Edit_bh"));
        db::exec(db,
                 QStringLiteral("INSERT INTO bmlllsb (pjh, bumenid, bumenmc, fybh, fymc, je, date1, opername, ztbh, "
                                "ztmc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {e.number, e.departmentId, e.departmentName, e.materialId, e.materialName,
                  db::Decimal::fromVariant(e.amount).toVariant(), iso(e.date), e.oper, e.accountId, e.accountName});
    });
}

void update(const QSqlDatabase &db, const Entry &e)
{
    db::Write(db).run([&] {
        // pjh is only used to find the row and is never changed. The operator is replaced by
        // whoever saves.
        db::exec(db,
                 QStringLiteral("UPDATE bmlllsb SET bumenid = ?, bumenmc = ?, fybh = ?, fymc = ?, je = ?, date1 = ?, "
                                "ztbh = ?, ztmc = ?, opername = ? WHERE pjh = ?"),
                 {e.departmentId, e.departmentName, e.materialId, e.materialName,
                  db::Decimal::fromVariant(e.amount).toVariant(), iso(e.date), e.accountId, e.accountName, e.oper,
                  e.number});
    });
}

void remove(const QSqlDatabase &db, const QString &number)
{
    // Deletes by number. A number with no matching row deletes nothing.
    db::Write(db).run([&] { db::exec(db, QStringLiteral("DELETE FROM bmlllsb WHERE pjh = ?"), {number}); });
}

} // namespace masterdata::departments
