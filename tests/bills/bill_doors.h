// The writes of a bill window as rows of a door table (tests/support/write_doors.h): a line added and deleted, the
// header saved, the bill audited and the whole bill deleted, each counted in the kind's own tables.
#pragma once
#include "bills/bill_window.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "tests/support/support.h"
#include "tests/support/write_doors.h"

#include <QLineEdit>
#include <memory>

namespace billtest {

struct BillDoorsOf {
    bills::BillWindow *window;
    // A new bill of one line of firstGoods, stored; its number is then in the window's Edit_billno.
    std::function<void()> billWithLine;
    QString firstGoods;
    // The line of secondGoods made ready to be added, and what its rows count and hold once added ("1|2").
    std::function<void()> secondLine;
    QString secondGoods, secondStored;
};

// "count|quantity" of a goods' lines on the bill.
inline QString linesOf(const QSqlDatabase &conn, const bills::BillWindow *w, const QString &no, const QString &goods)
{
    QSqlQuery q = db::exec(conn,
                           QStringLiteral("SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM %1 WHERE bill_id = ? AND "
                                          "material_id = ?")
                               .arg(w->kind().lineTable),
                           {no, goods});
    q.next();
    return q.value(0).toString() + QLatin1Char('|') + db::fmtNum(q.value(1));
}

inline std::vector<vextest::WriteDoor> billDoors(const QSqlDatabase &conn, const BillDoorsOf &b)
{
    bills::BillWindow *w = b.window;
    // The number of the door's bill, kept from its making: a deleted bill leaves the window without it.
    const auto number = std::make_shared<QString>();
    const auto no = [number] { return *number; };
    // The bill's headers with a condition (" AND note = ?") on the values given.
    const auto header = [conn, w, no](const QString &where, const QVariantList &values) {
        return db::scalar(conn,
                          QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = ?%2").arg(w->kind().headerTable, where),
                          QVariantList{no()} + values)
            .toString();
    };
    const std::function<void()> bill = [b, w, number] {
        b.billWithLine();
        *number = w->Edit_billno->text();
        ASSERT_FALSE(number->isEmpty()) << ui::Script::current()->texts().join('|').toStdString();
    };
    std::vector<vextest::WriteDoor> doors = {
        {"line add",
         [bill, b] {
             bill();
             b.secondLine();
         },
         w->kind().lineTable, "INSERT", [w] { vextest::press(w->BitBtn_Add); },
         [conn, w, no, b] { return linesOf(conn, w, no(), b.secondGoods); }, "0|0", b.secondStored},
        {"line delete",
         [bill, w, b] {
             bill();
             ASSERT_TRUE(w->ADOQ4->locate(QStringLiteral("material_id"), b.firstGoods));
             w->DBGridEh4->setCurrentRow(w->ADOQ4->currentRow());
         },
         w->kind().lineTable, "DELETE", [w] { vextest::confirm(w->BitBtn_Del); },
         [conn, w, no, b] { return linesOf(conn, w, no(), b.firstGoods).section(QLatin1Char('|'), 0, 0); }, "1", "0"},
        {"header save",
         [bill, w] {
             bill();
             vextest::type(w->Edit_bz, QStringLiteral("改过的备注"));
         },
         w->kind().headerTable, "UPDATE", [w] { vextest::press(w->BitBtn_save); },
         [header] { return header(QStringLiteral(" AND note = ?"), {QStringLiteral("改过的备注")}); }, "0", "1"},
        {"audit", bill, w->kind().headerTable, "UPDATE", [w] { vextest::press(w->BitBtn_shenhe); },
         [header] { return header(QStringLiteral(" AND sh_czybh IS NOT NULL"), {}); }, "0", "1"},
        {"whole-bill delete", bill, w->kind().headerTable, "DELETE", [w] { vextest::confirm(w->BitBtn_del_all); },
         [header] { return header(QString(), {}); }, "1", "0"},
    };
    // Found not stored, the line is entered again, and the note typed again.
    doors[0].again = b.secondLine;
    doors[2].again = [w] { vextest::type(w->Edit_bz, QStringLiteral("改过的备注")); };
    return doors;
}

} // namespace billtest
