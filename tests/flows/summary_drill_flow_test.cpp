// The summary windows of purchases and sales opened from the menu: a double-click on an empty result (or a row
// without a key) opens the detail window on the operator's rows without a key, without running the detail's query.
#include "reports/query_window.h"
#include "platform/ui/period.h"
#include "reports/report_catalogue.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/seeding.h"

#include <QDialog>

namespace {

// Each case pairs the menu path that opens a summary window with its class name, which both
// reports::describe and the main menu's items are matched against.
struct SummaryCase {
    QStringList menu;
    const char *summary;
};

// Prints only the class name, so each parameterised run and its failures are named by the summary
// under test.
void PrintTo(const SummaryCase &c, std::ostream *os) { *os << c.summary; }

const SummaryCase kSummaries[] = {
    {{"业务报表", "采购报表", "商品采购汇总表"}, "TForm_cg_cx"},
    {{"业务报表", "采购报表", "供应商供货汇总表"}, "TForm_cx_gysghhz"},
    {{"业务报表", "销售报表", "商品销售汇总表"}, "TForm_cx_spxshz"},
    {{"业务报表", "销售报表", "客户销售汇总表"}, "TForm_cx_khxshz"},
    {{"业务报表", "销售报表", "业务员销售汇总表"}, "TForm_cx_ywyxshz"},
};

class SummaryDrill : public flowtest::FlowTest, public ::testing::WithParamInterface<SummaryCase> {};

INSTANTIATE_TEST_SUITE_P(Summaries, SummaryDrill, ::testing::ValuesIn(kSummaries));

// The bill numbers a query window shows.
QStringList billNumbers(reports::QueryWindow *w)
{
    QStringList out;
    // A closed detail query gives an empty list rather than failing, so a detail that never opened
    // its rows fails the comparison with {"BLANK"}.
    if (w->ADOQ1->isOpen())
        for (int r = 0; r < w->ADOQ1->recordCount(); ++r)
            out << w->ADOQ1->value(r, QStringLiteral("bill_id")).toString();
    return out;
}

} // namespace

TEST_P(SummaryDrill, EmptyResultOpensTheDetailOfRowsWithoutAKey)
{
    const SummaryCase &c = GetParam();
    const reports::QueryDesc *summary = reports::describe(QLatin1String(c.summary));
    ASSERT_NE(summary, nullptr);
    const reports::QueryDesc *detail = reports::describe(summary->drillClass);
    ASSERT_NE(detail, nullptr);
    // Rows the operator's detail table holds: one without a key, one of a key.
    const QString insert = QStringLiteral("INSERT INTO %1 (czybh, %2, bill_id) VALUES ('admin', ?, ?)")
                               .arg(detail->table, summary->drillKey);
    vextest::seed(db(), insert, {QStringLiteral(""), QStringLiteral("BLANK")});
    vextest::seed(db(), insert, {QStringLiteral("X9"), QStringLiteral("KEYED")});

    QStringList shown;
    bool opened = false;
    auto drill = [&](reports::QueryWindow *w) {
        // A month without bills.
        w->PeriodBox->setPeriod({QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QDateTime(QDate(2001, 1, 31), QTime(23, 59))});
        // Picks the first room when none is chosen; an empty room box is left as it is.
        if (w->ComboBox_room->currentIndex() < 0 && w->ComboBox_room->count() > 0)
            w->ComboBox_room->setCurrentIndex(0);
        vextest::click(w->QueryButton);
        ASSERT_TRUE(w->ADOQ1->isOpen());
        ASSERT_EQ(w->ADOQ1->recordCount(), 0);
        // The modal handler is registered before the double-click, because the detail's exec
        // blocks until the handler rejects it.
        if (summary->drillModal)
            script().modal([&](QDialog *d) {
                auto *dw = dynamic_cast<reports::QueryWindow *>(d);
                ASSERT_NE(dw, nullptr);
                opened = true;
                shown = billNumbers(dw);
                d->reject();
            });
        // The grid has no rows here, so this is the drill from an empty result.
        emit w->Grid->doubleClicked();
        if (!summary->drillModal) {
            auto *dw = forms::newest<reports::QueryWindow>(summary->drillClass);
            ASSERT_NE(dw, nullptr);
            // It counts as opened only when the newest detail window is shown and parented by this
            // summary.
            opened = dw->isVisible() && dw->parent() == w;
            shown = billNumbers(dw);
            dw->close();
        }
    };
    bool modal = false;
    // The last main-menu item with this class decides; with no match the summary is treated as
    // modeless.
    for (const menus::Item &i : menus::mainMenu())
        if (i.formClass == QLatin1String(c.summary))
            modal = i.show == menus::Show::Modal;
    if (modal) {
        within<reports::QueryWindow>(c.menu, [&](reports::QueryWindow *w) {
            drill(w);
            w->reject();
        });
    } else {
        auto *w = dynamic_cast<reports::QueryWindow *>(vextest::chooseMenu(main_, c.menu));
        ASSERT_NE(w, nullptr);
        drill(w);
        w->close();
    }
    EXPECT_TRUE(opened) << "no detail window opened";
    // KEYED must be absent: the drill from an empty result shows only rows without a key.
    EXPECT_EQ(shown, QStringList{"BLANK"});
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().texts().join('\n').toStdString();
}
