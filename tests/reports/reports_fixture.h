// Fixture of the query window tests: two rooms, two suppliers, two customers, a salesperson, two goods and a month of
// purchase and sales bills posted through their line procedures, with bills on both sides of the period.
#pragma once
#include "bills/bill_windows.h"
#include "platform/db/procs.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/ui/period.h"
#include "platform/ui/picker.h"
#include "reports/query_window.h"
#include "common/context.h"
#include "common/forms.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace reporttest {

// The period every test queries: March 2026 as the windows give it.
inline const QDateTime kBegin(QDate(2026, 3, 1), QTime(0, 0, 1));
inline const QDateTime kEnd(QDate(2026, 3, 31), QTime(23, 59, 59));

// A query window of a class as the registry makes it, not shown; nullptr when no query window is registered under
// that class.
inline reports::QueryWindow *make(const QString &className)
{
    return dynamic_cast<reports::QueryWindow *>(forms::create(className, nullptr));
}

// Chooses the entry of a code in a list ("K1" of "K1|总仓"); a code the list does not hold is typed into it.
inline void chooseCode(QComboBox *box, const QString &code)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).section('|', 0, 0) == code) {
            box->setCurrentIndex(i);
            return;
        }
    box->setEditText(code);
}

class ReportsTest : public vextest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Form_Main->FactoryId = QStringLiteral("F1");
        Form_Main->FactoryName = QStringLiteral("明视眼镜公司");
        forms::unregisterAll();
        bills::registerForms();
        reports::registerForms();
        const QSqlDatabase c = db();
        vextest::seed(c, "UPDATE factory_info SET factory_id = 'F1', factory_name = '明视眼镜公司' WHERE id = 1");
        vextest::seed(c, "INSERT INTO storetype (lxbh, lxmc) VALUES ('01', '仓库')");
        vextest::seed(c, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K1', '总仓', '01')");
        vextest::seed(c, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K2', '东门店', '01')");
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('S1', '1', '明光供应')");
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('S2', '1', '远景光学')");
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('C1', '2', '李顾客')");
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('C2', '2', '王顾客')");
        vextest::seed(c, "INSERT INTO gz_zgjbxxb (zgh, xm) VALUES ('E1', '张三')");
        vextest::seed(c, "INSERT INTO material_list (material_id, material_name, material_no, material_unit, class_id, "
                         "cbhsfs, jj, sj, avg_price, current_num) VALUES ('A1', '镜布', 'JB-1', '块', '02', '0', 5, 15, 5, 0)");
        vextest::seed(c, "INSERT INTO material_list (material_id, material_name, material_no, material_unit, class_id, "
                         "cbhsfs, jj, sj, avg_price, current_num) VALUES ('B1', '镜片', 'JP-2', '片', '01', '0', 20, 30, 20, "
                         "0)");
        // Purchases: before the period, in it (both rooms), a return in it, and one after it.
        line("jxc_cgrk1", "P0", "K1", "S1", "2026-02-27 09:00:00", "A1", "100", "5");
        line("jxc_cgrk1", "P1", "K1", "S1", "2026-03-01 10:00:00", "A1", "10", "5");
        line("jxc_cgrk1", "P2", "K2", "S2", "2026-03-02 10:00:00", "B1", "4", "20");
        line("jxc_cgrk1", "P2", "K2", "S2", "2026-03-02 10:00:00", "A1", "6", "5");
        line("jxc_cgth1", "R1", "K1", "S1", "2026-03-03 10:00:00", "A1", "2", "5");
        line("jxc_cgrk1", "P9", "K1", "S2", "2026-04-01 00:00:00", "A1", "7", "5");
        // Sales: two sales and a return in K1, one sale in K2, one after the period.
        line("jxc_spls1", "X1", "K1", "C1", "2026-03-04 10:00:00", "A1", "3", "15");
        line("jxc_spls1", "X2", "K1", "C2", "2026-03-06 10:00:00", "A1", "2", "16");
        line("jxc_spxsth1", "T1", "K1", "C1", "2026-03-05 10:00:00", "A1", "1", "15");
        line("jxc_spls1", "X3", "K2", "C2", "2026-03-07 10:00:00", "B1", "1", "30");
        line("jxc_spls1", "X9", "K1", "C1", "2026-04-02 10:00:00", "A1", "1", "15");
    }
    void TearDown() override
    {
        forms::unregisterAll();
        DbTest::TearDown();
    }

    // A line posted by a line procedure, handled by E1 and entered by admin: the bill, its date, the goods and the
    // procedure's own parameters.
    void post(const QString &procedure, const QString &bill, const QString &date, const QString &goods,
              const QList<std::pair<const char *, QString>> &values)
    {
        const vextest::Seeding seeding(db());
        db::ProcCall call = db::ProcCall::of(procedure);
        call.set("@bill_id", bill).set("@jsr", "E1").set("@user_id", "admin").set("@input_date", date);
        call.set("@ycl", goods).set("@flag1", "0");
        for (const auto &[name, value] : values)
            call.set(QLatin1String(name), value);
        call.run(db());
    }

    void line(const QString &procedure, const QString &bill, const QString &room, const QString &partner,
              const QString &date, const QString &goods, const QString &qty, const QString &price)
    {
        post(procedure, bill, date, goods, {{"@kfbm", room}, {"@dwbh", partner}, {"@shuliang", qty}, {"@jj", price}});
    }

    // A query window of a class, shown, with the test's period and a room chosen by code ("" leaves none).
    static std::unique_ptr<reports::QueryWindow> open(const QString &className, const QString &room = QString())
    {
        std::unique_ptr<reports::QueryWindow> w(make(className));
        EXPECT_NE(w, nullptr) << className.toStdString();
        w->show();
        w->PeriodBox->setPeriod({kBegin, kEnd});
        if (!room.isEmpty())
            chooseRoom(w.get(), room);
        return w;
    }
    static void chooseRoom(reports::QueryWindow *w, const QString &code)
    {
        for (int i = 0; i < w->ComboBox_room->count(); ++i)
            if (w->ComboBox_room->itemText(i).section('|', 0, 0) == code) {
                w->ComboBox_room->setCurrentIndex(i);
                return;
            }
        ADD_FAILURE() << "no room " << code.toStdString();
    }
    static void query(reports::QueryWindow *w) { vextest::click(w->QueryButton); }

    // The rows a window shows: the given fields of each row joined by "|", numbers as the grid's dataset shows them.
    static QStringList rows(reports::QueryWindow *w, const QStringList &fields)
    {
        QStringList out;
        if (!w->ADOQ1->isOpen())
            return out;
        for (int r = 0; r < w->ADOQ1->recordCount(); ++r) {
            QStringList cells;
            for (const QString &f : fields)
                cells << w->ADOQ1->displayText(r, w->ADOQ1->fieldIndex(f));
            out << cells.join('|');
        }
        return out;
    }
    // Moves the grid to the row whose field has the value and double-clicks it.
    static void doubleClick(reports::QueryWindow *w, const QString &field, const QString &value)
    {
        ASSERT_TRUE(w->ADOQ1->locate(field, value)) << value.toStdString();
        w->Grid->setCurrentRow(w->ADOQ1->currentRow());
        w->GridDblClick();
    }
    QVariant value(const QString &sql, const QVariantList &params = {}) const { return db::scalar(db(), sql, params); }
};

inline QString toolOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace reporttest
