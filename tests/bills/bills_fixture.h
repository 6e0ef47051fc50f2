// Fixture of the bill window tests: a room, a supplier, a customer, an employee, an average-cost and a batch-costed
// goods with stock in the room, and helpers that drive a bill window as a clerk does.
#pragma once
#include "bills/bill_windows.h"
#include "database/accountsets/invariants.h"
#include "platform/db/procs.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/ui/money.h"
#include "platform/ui/period.h"
#include "platform/ui/picker.h"
#include "common/context.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QTableView>
#include <QSqlRecord>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace billtest {

// Every row of the stock tables as sorted text (what a bill moves).
inline QStringList stockState(const QSqlDatabase &c)
{
    QStringList out;
    for (const char *t : {"material_list_room", "store_move", "material_list"}) {
        QSqlQuery q = db::exec(c, QStringLiteral("SELECT * FROM ") + QLatin1String(t));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) {
                const auto d = db::Decimal::parse(q.value(i).toString());
                cells << (d ? d->toString() : q.value(i).toString());
            }
            out << QLatin1String(t) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    }
    out.sort();
    return out;
}

class BillsTest : public vextest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Form_Main->FactoryId = QStringLiteral("F1");
        Form_Main->FactoryName = QStringLiteral("明视眼镜公司");
        const QSqlDatabase c = db();
        vextest::seed(c, "UPDATE factory_info SET factory_id = 'F1', factory_name = '明视眼镜公司' WHERE id = 1");
        vextest::seed(c, "INSERT INTO storetype (lxbh, lxmc) VALUES ('01', '仓库')");
        vextest::seed(c, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K1', '总仓', '01')");
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('S1', '1', '明光供应')");
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('C1', '2', '李顾客')");
        vextest::seed(c, "INSERT INTO gz_zgjbxxb (zgh, xm) VALUES ('E1', '张三')");
        vextest::seed(c, "INSERT INTO material_list (material_id, material_name, material_no, material_unit, cbhsfs, jj, sj, "
                         "bzpfj, avg_price, current_num, tmcode) VALUES ('A1', '镜布', 'JB-1', '块', '0', 10, 15, 12, 10, 0, "
                         "'690001')");
        vextest::seed(c, "INSERT INTO material_list (material_id, material_name, material_no, material_unit, cbhsfs, jj, sj, "
                         "bzpfj, avg_price, current_num, tmcode) VALUES ('B1', '镜片', 'JP-2', '片', '1', 5, 8, 6, 5, 0, "
                         "'690002')");
        // Opening stock: 20 of A1 and one batch of 10 of B1 in K1.
        stock("OPEN", "A1", "20", "10", "");
        stock("OPEN", "B1", "10", "5", "20260101000000");
    }
    void stock(const QString &bill, const QString &goods, const QString &qty, const QString &price,
               const QString &pcbh)
    {
        const vextest::Seeding seeding(db());
        db::ProcCall::of("jxc_cgrk1")
            .set("@bill_id", bill)
            .set("@kfbm", "K1")
            .set("@dwbh", "S1")
            .set("@jsr", "op")
            .set("@user_id", "admin")
            .set("@input_date", "2026-01-01 00:00:00")
            .set("@ycl", goods)
            .set("@shuliang", qty)
            .set("@jj", price)
            .set("@pcbh", pcbh)
            .set("@flag1", "0")
            .run(db());
    }

    // Picks the first row the picker lists for a search text.
    static void pick(bills::BillWindow *w, QLineEdit *box, const char *button, ui::PickerPanel *panel,
                     const QString &text)
    {
        vextest::type(box, text);
        vextest::click(w, QString::fromLatin1(button));
        ASSERT_GT(panel->view()->model()->rowCount(), 0) << "nothing listed for " << text.toStdString();
        panel->choose();
    }
    // 新增 and the header as a clerk fills it.
    static void newBill(bills::BillWindow *w)
    {
        vextest::click(w, "BitBtn_new");
        pick(w, w->Edit_kfname, "Button3", w->RoomPanel, "K1");
        pick(w, w->Edit_dwname, "Button7", w->PartnerPanel,
             w->kind().entry.partnerFlag == QLatin1String("1") ? "S1" : "C1");
        if (w->kind().entry.employeeHandler)
            pick(w, w->Edit_jsr, "Button5", w->EmployeePanel, "E1");
    }
    // Picks a goods and posts it with a quantity.
    static void addLine(bills::BillWindow *w, const QString &goods, const QString &qty)
    {
        pick(w, w->Edit_cl_name, "Button4", w->GoodsPanel, goods);
        vextest::type(w->Edit_cl_amount, qty);
        vextest::click(w, "BitBtn_Add");
    }
    // Current row of the line grid on a goods.
    static void selectLine(bills::BillWindow *w, const QString &goods)
    {
        ASSERT_TRUE(w->ADOQ4->locate(QStringLiteral("material_id"), goods)) << goods.toStdString();
        w->DBGridEh4->setCurrentRow(w->ADOQ4->currentRow());
    }
    QVariant value(const QString &sql, const QVariantList &params = {}) const { return db::scalar(db(), sql, params); }
    // A bill of K1 dated 2 January as a store receives it from a window.
    static bills::BillHeader header(const QString &no, const QString &partner, const QString &handler)
    {
        bills::BillHeader h;
        h.billNo = no;
        h.roomId = QStringLiteral("K1");
        h.partnerId = partner;
        h.handler = handler;
        h.userId = QStringLiteral("admin");
        h.date = QDate(2026, 1, 2);
        return h;
    }
    static bills::BillLine line(const QString &goods, const char *qty, const char *price, const QString &unit,
                                const QString &cbhsfs = QString())
    {
        bills::BillLine l;
        l.materialId = goods;
        l.amount = *db::Decimal::parse(QLatin1String(qty));
        l.unitPrice = *db::Decimal::parse(QLatin1String(price));
        l.unit = unit;
        l.cbhsfs = cbhsfs;
        return l;
    }
};

} // namespace billtest
