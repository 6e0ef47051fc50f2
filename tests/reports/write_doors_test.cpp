// The report windows' one write, the run that stores the rows a report shows (a query window's procedure, the
// gross-profit summary's, the period reports' build), each window opened from its menu entry, under each way a COMMIT
// goes wrong: what the clerk is told, what is stored, and that running again once the fault is gone stores the rows
// once.
#include "common/menumodel.h"
#include "reports/daily_reports.h"
#include "reports/gross_profit.h"
#include "tests/support/door_windows.h"
#include "tests/support/write_doors.h"
#include "warehouse_fixture.h"
#include "tests/support/seeding.h"

#include <QPushButton>

using namespace reporttest;

namespace {

// A report window's run: its menu entry, the conditions the clerk sets, the button that runs it and the rows it
// stores.
struct ReportRun {
    QString menuItem;
    std::function<void(QWidget *)> conditions;
    std::function<QAbstractButton *(QWidget *)> button;
    QString rows; // SELECT COUNT(*) … of the stored rows
};

QString operatorsRows(const QString &table)
{
    return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE czybh = 'admin'").arg(table);
}

// The runs of every report window of the main menu: the query windows of the catalogue over March in K1 (all rooms
// where they take none), the gross-profit summary by customer, and the product reports of K1 for 4 March, March and
// 2026.
std::vector<ReportRun> runs()
{
    std::vector<ReportRun> out;
    QStringList seen;
    for (const menus::Item &i : menus::mainMenu()) {
        const reports::QueryDesc *d = reports::describe(i.formClass);
        if (i.action != menus::Action::OpenForm || !d || seen.contains(i.formClass))
            continue;
        seen << i.formClass;
        out.push_back({i.name,
                       [](QWidget *w) {
                           auto *q = dynamic_cast<reports::QueryWindow *>(w);
                           ASSERT_NE(q, nullptr);
                           q->PeriodBox->setPeriod({kBegin, kEnd});
                           if (q->desc().withRoom)
                               chooseCode(q->ComboBox_room, QStringLiteral("K1"));
                       },
                       [](QWidget *w) -> QAbstractButton * { return dynamic_cast<reports::QueryWindow *>(w)->QueryButton; },
                       operatorsRows(d->table)});
    }
    out.push_back({QStringLiteral("N77"),
                   [](QWidget *w) { dynamic_cast<TForm_cx_xsmlhz *>(w)->PeriodBox->setPeriod({kBegin, kEnd}); },
                   [](QWidget *w) -> QAbstractButton * { return dynamic_cast<TForm_cx_xsmlhz *>(w)->BitBtn3; },
                   operatorsRows(QStringLiteral("rep_khxshz"))});
    const auto period = [](std::function<void(reports::PeriodReportWindow *)> when) {
        return [when](QWidget *w) {
            auto *p = dynamic_cast<reports::PeriodReportWindow *>(w);
            ASSERT_NE(p, nullptr);
            chooseCode(p->ComboBox_kf, QStringLiteral("K1"));
            when(p);
        };
    };
    const auto build = [](QWidget *w) -> QAbstractButton * {
        return dynamic_cast<reports::PeriodReportWindow *>(w)->Button_cx;
    };
    out.push_back({QStringLiteral("N121"),
                   period([](reports::PeriodReportWindow *p) { p->DateTimePicker1->setDate(QDate(2026, 3, 4)); }),
                   build, QStringLiteral("SELECT COUNT(*) FROM rbbtmp")});
    out.push_back({QStringLiteral("N122"),
                   period([](reports::PeriodReportWindow *p) { vextest::choose(p, "ComboBox_month", "03"); }), build,
                   QStringLiteral("SELECT COUNT(*) FROM ybbtmp")});
    out.push_back({QStringLiteral("N123"),
                   period([](reports::PeriodReportWindow *p) { vextest::choose(p, "ComboBox_nf", "2026"); }), build,
                   QStringLiteral("SELECT COUNT(*) FROM nbbtmp")});
    return out;
}

class ReportDoors : public WarehouseReportsTest {
protected:
    void SetUp() override
    {
        WarehouseReportsTest::SetUp();
        vextest::seed(db(), "UPDATE factory_info SET curryear = '2026'");
    }
    QString count(const QString &sql) const { return db::scalar(db(), sql).toString(); }
};

} // namespace

TEST_F(ReportDoors, EveryRunFromItsMenu)
{
    vextest::FaultyOffice office(*set_);
    for (const ReportRun &r : runs()) {
        SCOPED_TRACE(r.menuItem.toStdString());
        const QString table = r.rows.section(QLatin1Char(' '), 3, 3);
        const QString clear = QString(r.rows).replace(QStringLiteral("SELECT COUNT(*)"), QStringLiteral("DELETE"));
        vextest::inMenuWindow(r.menuItem, [&](QWidget *w) {
            r.conditions(w);
            // What a run stores, as a run without a fault leaves it.
            vextest::press(r.button(w));
            const QString stored = count(r.rows);
            ASSERT_NE(stored, QStringLiteral("0")) << "the run stores no rows: " << script().texts().join('|').toStdString();
            const vextest::WriteDoor door{QStringLiteral("run"), [&] { vextest::seed(db(), clear); }, table,
                                          QStringLiteral("INSERT"), [&] { vextest::press(r.button(w)); },
                                          [&] { return count(r.rows); }, QStringLiteral("0"), stored};
            for (const vextest::CommitFault f : vextest::commitFaults())
                vextest::runDoor(office, door, f);
        });
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    vextest::expectListedWindowsDriven();
}
