// The daily, monthly and yearly product reports and the raw-material daily report over the fixture's month.
#include "tests/support/source_folder.h"
#include "warehouse_fixture.h"

#include "platform/report/report.h"
#include "reports/daily_reports.h"
#include "tests/support/seeding.h"

#include <QLineEdit>
#include <QStandardPaths>

using namespace reporttest;

namespace {

QStringList shown(grid::Dataset *q, const QStringList &fields)
{
    QStringList out;
    if (!q->isOpen())
        return out;
    for (int r = 0; r < q->recordCount(); ++r) {
        QStringList cells;
        for (const QString &f : fields)
            cells << q->displayText(r, q->fieldIndex(f));
        out << cells.join('|');
    }
    return out;
}

const QStringList kFigures = {"material_id", "room_nametmp", "nckc", "bnrk", "tuichang", "bnxs", "lstuihuo", "bnck",
                              "bnxh", "bnpd", "store_dbc", "nmkc"};

} // namespace

class PeriodReportsTest : public WarehouseReportsTest {
protected:
    void SetUp() override
    {
        WarehouseReportsTest::SetUp();
        vextest::seed(db(), "UPDATE factory_info SET curryear = '2026'");
    }
};

TEST_F(PeriodReportsTest, EachPeriodShowsTheRoomsMovementsAndItsClosingStock)
{
    // 4 March in K1: 108 at the start of the day, the sale X1 of 3, 105 at its end.
    auto day = std::make_unique<TForm_rbb>();
    day->show();
    chooseCode(day->ComboBox_kf, "K1");
    day->DateTimePicker1->setDate(QDate(2026, 3, 4));
    vextest::click(day->Button_cx);
    EXPECT_EQ(shown(day->ADOQ1, kFigures), QStringList{"A1|总仓|108|0|0|3|0|0|0|0|0|105"});

    // March in K1: P1 in, R1 back to the supplier, X1 and X2 sold, T1 returned, L1 used, N1 returned, the stocktake
    // loss and the transfer to K2: 100 + 10 − 2 − 5 + 1 + 1 − 4 − 2 − 5 = 94.
    auto month = std::make_unique<TForm_ybb>();
    month->show();
    EXPECT_EQ(month->Edit_year->text(), "2026");
    chooseCode(month->ComboBox_kf, "K1");
    vextest::choose(month.get(), "ComboBox_month", "03");
    vextest::click(month->Button_cx);
    EXPECT_EQ(shown(month->ADOQ1, kFigures), QStringList{"A1|总仓|100|10|2|5|1|1|4|-2|5|94"});

    // The year takes April's purchase P9 (7) and sale X9 (1) as well.
    auto year = std::make_unique<TForm_nbb>();
    year->show();
    chooseCode(year->ComboBox_kf, "K2");
    vextest::choose(year.get(), "ComboBox_nf", "2026");
    vextest::click(year->Button_cx);
    EXPECT_EQ(shown(year->ADOQ1, {"material_id", "bnrk", "bnxs", "nmkc"}), (QStringList{"A1|6|0|11", "B1|4|1|3"}));
    EXPECT_EQ(script().texts(), QStringList());
}

TEST_F(PeriodReportsTest, GoodsAndCategoryNarrowTheRowsByTrimmedCodes)
{
    auto w = std::make_unique<TForm_nbb>();
    w->show();
    chooseCode(w->ComboBox_kf, "K2");
    vextest::choose(w.get(), "ComboBox_nf", "2026");
    vextest::type(w->Edit_yclbh, " B1 ");
    vextest::click(w->Button_cx);
    EXPECT_EQ(shown(w->ADOQ1, {"material_id"}), QStringList{"B1"});
    vextest::type(w->Edit_yclbh, "");
    chooseCode(w->ComboBox_ycl, "01");
    vextest::click(w->Button_cx);
    EXPECT_EQ(shown(w->ADOQ1, {"material_id"}), QStringList{"B1"});
    // The picker copies the goods' name and code.
    vextest::type(w->Edit_yclmc, "布");
    vextest::click(w->Button2);
    ASSERT_EQ(w->ADOQ3->recordCount(), 1);
    w->Panel3->choose();
    EXPECT_EQ(w->Edit_yclmc->text(), "镜布");
    EXPECT_EQ(w->Edit_yclbh->text(), "A1");
}

TEST_F(PeriodReportsTest, IncompleteConditionsAreRefusedBeforeTheProcedureRuns)
{
    auto month = std::make_unique<TForm_ybb>();
    auto year = std::make_unique<TForm_nbb>();
    auto day = std::make_unique<TForm_rbb>();
    for (QWidget *w : {static_cast<QWidget *>(month.get()), static_cast<QWidget *>(year.get()),
                       static_cast<QWidget *>(day.get())})
        w->show();
    const std::pair<reports::PeriodReportWindow *, QString> cases[] = {
        {day.get(), ""},   // no room
        {day.get(), "K1"}, // a room typed without its name
        {month.get(), "K1|总仓"}, // no month
        {year.get(), "K1|总仓"},  // no year
    };
    const QStringList messages = {"请选择库房！", "请选择库房！", "请选择要查询的月份！", "请选择年份！"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        script().clear();
        cases[i].first->ComboBox_kf->setCurrentIndex(-1);
        cases[i].first->ComboBox_kf->setEditText(cases[i].second);
        vextest::click(cases[i].first->Button_cx);
        EXPECT_EQ(script().texts(), QStringList{messages[i]});
        EXPECT_FALSE(cases[i].first->ADOQ1->isOpen());
    }
    EXPECT_EQ(value("SELECT (SELECT COUNT(*) FROM rbbtmp) + (SELECT COUNT(*) FROM ybbtmp) + "
                    "(SELECT COUNT(*) FROM nbbtmp)")
                  .toInt(),
              0);
}

TEST_F(PeriodReportsTest, YearListSpansThreeYearsEitherSideOfTheAccountYear)
{
    vextest::seed(db(), "UPDATE factory_info SET curryear = '2009'");
    auto w = std::make_unique<TForm_nbb>();
    w->show();
    QStringList years;
    for (int i = 0; i < w->ComboBox_nf->count(); ++i)
        years << w->ComboBox_nf->itemText(i);
    EXPECT_EQ(years, (QStringList{"2006", "2007", "2008", "2009", "2010", "2011", "2012"}));
}

TEST_F(PeriodReportsTest, RawMaterialDailyReportListsAndPrintsTheDaysRows)
{
    vextest::seed(db(), "INSERT INTO rbb (class_id, room_id, material_id, material_name, nyr, date1, nckc, bnrk, nmkc) "
                        "VALUES ('02', 'K1', 'A1', '镜布', '2026-03-04', '2026-03-04', 108, 0, 105), "
                        "('02', 'K2', 'A1', '镜布', '2026-03-04', '2026-03-04', 0, 6, 6), "
                        "('02', 'K1', 'A1', '镜布', '2026-03-05', '2026-03-05', 105, 0, 106)");
    auto w = std::make_unique<TForm_yxrbb>();
    w->show();
    vextest::click(w->Button_print);
    EXPECT_EQ(script().texts(), QStringList{"请先查询主单！"});
    w->DateTimePicker1->setDate(QDate(2026, 3, 4));
    vextest::click(w->Button_cx);
    EXPECT_EQ(shown(w->ADOQ1, {"room_id", "nmkc"}), (QStringList{"K1|105", "K2|6"}));
    chooseCode(w->ComboBox_kf, "K2");
    vextest::click(w->Button_cx);
    EXPECT_EQ(shown(w->ADOQ1, {"room_id", "nmkc"}), QStringList{"K2|6"});

    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    vextest::ProgramFolder folder;
    QDir().mkpath(folder.file("printtable"));
    ASSERT_TRUE(QFile::copy(vextest::sourceFolder() + "/printtable/yj_rbb.frf",
                            folder.file("printtable/yj_rbb.frf")));
    report::Report r;
    ASSERT_TRUE(w->PrepareReport(r));
    const QString pdf = folder.file("rbb.pdf");
    ASSERT_TRUE(r.exportPdf(pdf));
    const QString text = toolOutput(QStandardPaths::findExecutable("pdftotext"), {"-enc", "UTF-8", pdf, "-"});
    for (const char *e : {"原材料日报表", "2026-03-04", "镜布"})
        EXPECT_TRUE(text.contains(e)) << e << " not in:\n" << text.toStdString();
}
