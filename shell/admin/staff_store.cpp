/*
 * Reads and writes the department and employee tables for the staff windows. Each write runs in
 * one db::Write whose lambda makes its checks before the statement, so a refusal thrown from the
 * lambda leaves nothing written. Reads go straight through db::exec, and the two list reads share
 * codeNames, which turns the first two columns of each row into a CodeName.
 */
#include "shell/admin/staff_store.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/ui/ui.h"

namespace admin {

void addDepartment(const QSqlDatabase &db, const QString &code, const QString &name, const QString &note)
{
    db::Write(db).run([&] {
        // The existence check runs in the same transaction as the insert. Any row found makes
        // scalar return a valid value, and the code is refused with the code box named for
        // correction.
        if (db::scalar(db, QStringLiteral("SELECT 1 FROM gz_bumen WHERE bumenid = ?"), {code}).isValid())
            throw db::Refusal(ui::kInfo, QStringLiteral("部门编号“%1”已经存在，请重新输入！").arg(code),
                              QStringLiteral("Edit_bmbh"));
        db::exec(db,
                 QStringLiteral("INSERT INTO gz_bumen (bumenid, bumenmingcheng, bumenshuoming) VALUES (?, ?, ?)"),
                 {code, name, note});
    });
}

void updateDepartment(const QSqlDatabase &db, const QString &code, const QString &name, const QString &note)
{
    db::Write(db).run([&] {
        db::exec(db, QStringLiteral("UPDATE gz_bumen SET bumenmingcheng = ?, bumenshuoming = ? WHERE bumenid = ?"),
                 {name, note, code});
    });
}

void deleteDepartment(const QSqlDatabase &db, const QString &code)
{
    db::Write(db).run(
        [&] { db::exec(db, QStringLiteral("DELETE FROM gz_bumen WHERE bumenid = ?"), {code}); });
}

namespace {
// Takes the query by value and walks it to its end, with column 0 as the code and column 1 as the
// name. An empty result gives an empty list.
QList<CodeName> codeNames(QSqlQuery q)
{
    QList<CodeName> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString()});
    return rows;
}
} // namespace

QList<CodeName> departments(const QSqlDatabase &db)
{
    return codeNames(db::exec(db, QStringLiteral("SELECT bumenid, bumenmingcheng FROM gz_bumen ORDER BY bumenid")));
}

QList<CodeName> employeesOf(const QSqlDatabase &db, const QString &deptCode)
{
    // Sorted by zgh1, the copy of the number that addEmployee writes beside zgh.
    return codeNames(
        db::exec(db, QStringLiteral("SELECT zgh, xm FROM gz_zgjbxxb WHERE bumenid = ? ORDER BY zgh1"), {deptCode}));
}

std::optional<Employee> employee(const QSqlDatabase &db, const QString &number)
{
    QSqlQuery q = db::exec(db,
                           QStringLiteral("SELECT zgh, xm, xb, shenfenzheng, chusheng, bumenid, bumenmingcheng, "
                                          "gangweiming, gongling, tel FROM gz_zgjbxxb WHERE zgh = ?"),
                           {number});
    // A number with no row gives nullopt rather than an empty record.
    if (!q.next())
        return std::nullopt;
    // gongling (column 8) stays the raw QVariant, so a null stored value stays null; every other
    // column becomes a string.
    return Employee{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                    q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                    q.value(6).toString(), q.value(7).toString(), q.value(8),
                    q.value(9).toString()};
}

void addEmployee(const QSqlDatabase &db, const Employee &e)
{
    db::Write(db).run([&] {
        // The number is stored trimmed, so the look-up compares the trimmed number.
        if (db::scalar(db, QStringLiteral("SELECT 1 FROM gz_zgjbxxb WHERE zgh = ?"), {e.number}).isValid())
            throw db::Refusal(ui::kInfo, QStringLiteral("该职工号已经存在，请重新输入"), QStringLiteral("Edit_zgh"));
        // The number fills both zgh and zgh1; zgh1 is the column employeesOf sorts by.
        db::exec(db,
                 QStringLiteral("INSERT INTO gz_zgjbxxb (zgh, zgh1, xm, xb, chusheng, bumenid, bumenmingcheng, "
                                "gangweiming, gongling, tel, shenfenzheng) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {e.number, e.number, e.name, e.sex, e.birth, e.deptCode, e.deptName, e.post, e.workYears, e.tel,
                  e.idCard});
    });
}

void updateEmployee(const QSqlDatabase &db, const Employee &e)
{
    db::Write(db).run([&] {
        // zgh appears only in the WHERE clause, so an update can never change an employee's
        // number.
        db::exec(db,
                 QStringLiteral("UPDATE gz_zgjbxxb SET xm = ?, xb = ?, shenfenzheng = ?, chusheng = ?, bumenid = ?, "
                                "bumenmingcheng = ?, gangweiming = ?, gongling = ?, tel = ? WHERE zgh = ?"),
                 {e.name, e.sex, e.idCard, e.birth, e.deptCode, e.deptName, e.post, e.workYears, e.tel, e.number});
    });
}

QStringList employeeHandledTypes() { return {QStringLiteral("PF"), QStringLiteral("LS"), QStringLiteral("LT")}; }

void deleteEmployee(const QSqlDatabase &db, const QString &number)
{
    db::Write(db).run([&] {
        // The sale kinds store the handler's employee code; a bill still open would be left without one.
        const QStringList types = employeeHandledTypes();
        // The trimmed number is the first bound value, followed by one value per type, matching
        // the placeholders in order. With the three types PF, LS and LT, the IN list below becomes
        // (?, ?, ?).
        QVariantList params{number.trimmed()};
        for (const QString &type : types)
            params << type;
        // Finds the bill with the lowest id among those kinds that names this handler and whose
        // sh_czybh is null or blank. With no such bill, scalar gives no value, and its toString is
        // the empty string tested next.
        const QString bill =
            db::scalar(db,
                       QStringLiteral("SELECT bill_id FROM store_bill WHERE handle_man = ? AND kclx IN (%1) AND "
                                      "COALESCE(TRIM(sh_czybh), '') = '' ORDER BY id LIMIT 1")
                           .arg(QStringList(types.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                       params)
                .toString();
        if (!bill.isEmpty())
            throw db::Refusal(ui::kInfo,
                              QStringLiteral("该员工是未审核单据") + bill + QStringLiteral("的经手人,不能删除！"));
        // Deletes by the trimmed number, the same value the bill check used.
        db::exec(db, QStringLiteral("DELETE FROM gz_zgjbxxb WHERE zgh = ?"), {number.trimmed()});
    });
}

} // namespace admin
