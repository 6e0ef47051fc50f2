// The gross-profit, salesperson, warehouse-document, goods-location and book-stock windows over the fixture's month.
#include "tests/support/source_folder.h"
#include "warehouse_fixture.h"

#include "platform/report/report.h"
#include "reports/gross_profit.h"
#include "common/menumodel.h"
#include "tests/support/seeding.h"

#include <QLineEdit>
#include <QStandardPaths>
#include <QTableView>
#include <functional>
#include <QAbstractItemView>

using namespace reporttest;

namespace {

struct ShownCase {
    const char *window;
    const char *room; // "" leaves none chosen
    int kind;         // the document kind, -1 when the window has none or leaves it unchosen
    QStringList fields;
    QStringList expected;
};

void PrintTo(const ShownCase &c, std::ostream *os) { *os << c.window << " " << c.room << " " << c.kind; }

// Worked out by hand. A1 costs 5 until the price adjustment of 12 March (to 6). K1 sales: X1 3×15 = 45 (cost 15),
// the return T1 −1×15 (cost −5), X2 2×16 = 32 (cost 10); K2: X3 1 B1 for 30 (cost 20). Margin rates in percent.
const ShownCase kShown[] = {
    {"TForm_cx_xsmlmx", "K1", -1,
     {"bill_id", "flag", "amount", "unit_price", "cb_price", "fact_money", "xs_cbmoney", "xs_mlmoney", "xs_mlv"},
     {"X1|4|3|15|5|45|15|30|66.67", "T1|9|-1|15|5|-15|-5|-10|66.67", "X2|4|2|16|5|32|10|22|68.75"}},
    {"TForm_cx_xsadmljs", "K2", -1, {"bill_id", "fact_money", "xs_cbmoney", "xs_mlmoney", "xs_mlv"},
     {"X3|30|20|10|33.33"}},
    // Over all rooms, sales less returns.
    {"TForm_cx_ywyyjb", "", -1, {"ywy_id", "ywy_name", "xs_money", "xsth_money", "xs_jinge"},
     {"E1|张三|107|15|92"}},
    // Internal use L1 (4 out, cost 20) and return N1 (1 back, cost 5); the stocktake PD1 lost 2 (cost 10).
    {"TForm_cx_ckkdmx", "K1", -1, {"bill_id", "flag", "bill_type", "user_name", "amount", "unit_price", "fact_money"},
     {"L1|C|内部领用单|E1|4|5|20", "N1|3|内部退料单|E1|-1|5|-5"}},
    {"TForm_cx_ckkdmx", "K1", 1, {"bill_id", "flag", "bill_type", "amount", "unit_price", "fact_money"},
     {"PD1|5|盘点单|-2|5|-10"}},
    {"TForm_cx_ckkdhz", "K1", 0, {"material_id", "amount", "money"}, {"A1|3|15"}},
    {"TForm_cx_ckkdhz", "K1", 1, {"material_id", "amount", "money"}, {"A1|-2|-10"}},
    {"TForm_cx_ckkdhz", "K2", 0, {"material_id", "amount", "money"}, {}},
    // Stock rows today (April's bills included): K1 A1 94 + 7 − 1, K2 A1 11, K2 B1 3.
    {"TForm_cx_ckhphw", "", -1, {"room_id", "room_name", "material_id", "current_num"},
     {"K1|总仓|A1|100", "K2|东门店|A1|11", "K2|东门店|B1|3"}},
    // Book stock over all rooms (the transfer inside one bill moves nothing): A1 opens at 100 (500), takes in P1 10,
    // P2 6, T1 1, N1 1 (90) and the revaluation of the 111 held when it was posted (111, no quantity), gives out
    // R1 2, X1 3, X2 2, L1 4, PD1 2 (65).
    {"TForm_cx_zmkchz", "", -1,
     {"material_id", "sq_amount", "sq_money", "bqr_amount", "bqr_money", "bqc_amount", "bqc_money", "qm_amount",
      "qm_money"},
     {"A1|100|500|18|201|13|65|105|636", "B1|0|0|4|80|1|20|3|60"}},
    // In quantities for one room, the transfer counted: K1 gives 5 to K2.
    {"TForm_cx_zmkcslhz", "K1", -1, {"material_id", "room_id", "sq_amount", "bqr_amount", "bqc_amount", "qm_amount"},
     {"A1|K1|100|12|18|94"}},
    {"TForm_cx_zmkcslhz", "K2", -1, {"material_id", "sq_amount", "bqr_amount", "bqc_amount", "qm_amount"},
     {"A1|0|11|0|11", "B1|0|4|1|3"}},
    // No room: every room, movement by movement, with the running balance of each goods; the transfer inside one
    // bill moves nothing for the company.
    {"TForm_cx_zmkcslmx", "", -1, {"bill_id", "room_id", "bqr_amount", "bqc_amount", "qm_amount"},
     {"||0|0|100", "P1|K1|10|0|110", "P2|K2|6|0|116", "R1|K1|0|2|114", "X1|K1|0|3|111", "T1|K1|1|0|112",
      "X2|K1|0|2|110", "L1|K1|0|4|106", "N1|K1|1|0|107", "PD1|K1|0|2|105", "||0|0|0", "P2|K2|4|0|4",
      "X3|K2|0|1|3"}},
};

class StockAndProfitQueryShown : public WarehouseReportsTest, public ::testing::WithParamInterface<ShownCase> {};

INSTANTIATE_TEST_SUITE_P(Reports, StockAndProfitQueryShown, ::testing::ValuesIn(kShown));

} // namespace

TEST_P(StockAndProfitQueryShown, QueryShowsTheOperatorsRowsOfThePeriodAndRoom)
{
    const ShownCase &c = GetParam();
    // Another operator's rows are neither replaced nor shown, also by the windows that once read every row.
    const QString table = reports::describe(c.window)->table;
    const bool perRoom = db::exec(db(), "SELECT * FROM " + table + " WHERE 1 = 0").record().contains("room_id");
    vextest::seed(db(), perRoom ? "INSERT INTO " + table + " (czybh, room_id) VALUES ('other', 'K1')"
                                : "INSERT INTO " + table + " (czybh) VALUES ('other')");

    std::unique_ptr<reports::QueryWindow> w(make(c.window));
    ASSERT_TRUE(w);
    w->show();
    w->PeriodBox->setPeriod({kBegin, kEnd});
    if (*c.room)
        chooseRoom(w.get(), c.room);
    if (c.kind >= 0)
        w->ComboBox1->setCurrentIndex(c.kind); // choosing a kind runs its query
    else
        query(w.get());
    EXPECT_EQ(script().texts(), QStringList());
    EXPECT_EQ(rows(w.get(), c.fields), c.expected);
    EXPECT_EQ(value("SELECT COUNT(*) FROM " + table + " WHERE czybh = 'other'").toInt(), 1);
}

TEST_F(WarehouseReportsTest, BookStockClosesAsOpeningPlusInLessOutPerGoodsAndRoom)
{
    for (const char *room : {"K1", "K2"}) {
        auto w = open("TForm_cx_zmkcslhz", room);
        query(w.get());
        ASSERT_FALSE(w->ADOQ1->isEmpty());
        for (int r = 0; r < w->ADOQ1->recordCount(); ++r) {
            const auto n = [&](const char *f) { return db::Decimal::fromVariant(w->ADOQ1->value(r, f)); };
            EXPECT_EQ(n("sq_amount") + n("bqr_amount") - n("bqc_amount"), n("qm_amount"));
            // The closing quantity is what the room holds at the period's end (April's bills are later).
            EXPECT_EQ(n("qm_amount"),
                      db::Decimal::fromVariant(value(
                          "SELECT COALESCE(SUM(qty), 0) FROM store_move m WHERE m.room_id = ? AND m.material_id = ? "
                          "AND m.bill_id NOT IN ('P9', 'X9')",
                          {room, w->ADOQ1->value(r, "material_id")})));
        }
    }
}

TEST_F(WarehouseReportsTest, RefusalsComeBeforeAnyProcedureRuns)
{
    struct Case {
        std::function<void()> act;
        const char *table;
        QString message;
    };
    std::unique_ptr<reports::QueryWindow> slhz(make("TForm_cx_zmkcslhz")), ckkd(make("TForm_cx_ckkdhz"));
    slhz->show();
    ckkd->show();
    auto gross = std::make_unique<TForm_cx_xsmlhz>();
    gross->show();
    const Case cases[] = {
        {[&] { query(slhz.get()); }, "rep_zmkcslhz", "请选择仓库！"},
        {[&] { ckkd->ComboBox1->setCurrentIndex(1); }, "rep_ckkdhz", "请选择仓库！"},
        {[&] { gross->ComboBox1->setCurrentIndex(1); }, "rep_spxshz", "请选择仓库！"},
        {[&] { gross->ComboBox1->setCurrentIndex(2); }, "rep_ywyxshz", "请选择仓库！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        vextest::seed(db(), QString("INSERT INTO %1 (czybh) VALUES ('admin')").arg(c.table));
        script().clear();
        c.act();
        EXPECT_EQ(script().texts(), QStringList{c.message});
        EXPECT_EQ(value(QString("SELECT COUNT(*) FROM %1 WHERE czybh = 'admin'").arg(c.table)).toInt(), 1);
    }
    // The gross-profit grid of the chosen mode shows even when the room check stops the query.
    EXPECT_TRUE(gross->DBGridEh3->isVisibleTo(gross.get()));
    EXPECT_FALSE(gross->DBGridEh1->isVisibleTo(gross.get()));
    // Nothing ran, so there is nothing to print.
    script().clear();
    vextest::click(gross->BitBtn4);
    EXPECT_EQ(script().texts(), QStringList{"请首先执行查询！"});
}

TEST_F(WarehouseReportsTest, GrossProfitSummaryRunsEachModeAndDrillsToItsSalesDetail)
{
    auto w = std::make_unique<TForm_cx_xsmlhz>();
    w->show();
    w->PeriodBox->setPeriod({kBegin, kEnd});
    // No mode and no room: by customer over all rooms.
    vextest::click(w->BitBtn3);
    EXPECT_EQ(script().texts(), QStringList());
    EXPECT_TRUE(w->DBGridEh1->isVisibleTo(w.get()));
    const auto shown = [](grid::Dataset *q, const QStringList &fields) {
        QStringList out;
        for (int r = 0; r < q->recordCount(); ++r) {
            QStringList cells;
            for (const QString &f : fields)
                cells << q->displayText(r, q->fieldIndex(f));
            out << cells.join('|');
        }
        return out;
    };
    const QStringList money = {"xs_money", "xs_cbmoney", "xs_mlmoney", "xs_mlv"};
    EXPECT_EQ(shown(w->ADOQ1, QStringList{"provide_id"} + money), (QStringList{"C1|30|10|20|66.67", "C2|62|30|32|51.61"}));
    w->ComboBox_room->setCurrentIndex(0); // K1
    w->ComboBox1->setCurrentIndex(1);
    EXPECT_EQ(shown(w->ADOQ2, QStringList{"material_id", "xs_amount"} + money), QStringList{"A1|4|62|20|42|67.74"});
    w->ComboBox1->setCurrentIndex(2);
    EXPECT_EQ(shown(w->ADOQ3, QStringList{"ywy_id"} + money), QStringList{"E1|62|20|42|67.74"});
    EXPECT_TRUE(w->DBGridEh3->isVisibleTo(w.get()));
    EXPECT_EQ(script().texts(), QStringList());

    // Each grid drills to its sales detail window, modeless, with this window's period and room.
    struct Drill {
        TForm_cx_xsmlhz::Mode mode;
        const char *key, *value;
        const char *detail;
        QStringList bills;
    };
    const Drill drills[] = {
        {TForm_cx_xsmlhz::ByCustomer, "provide_id", "C1", "TForm_cx_khxsmx", {"X1", "T1"}},
        {TForm_cx_xsmlhz::ByGoods, "material_id", "A1", "TForm_cx_spxsmx", {"X1", "T1", "X2"}},
        {TForm_cx_xsmlhz::BySalesperson, "ywy_id", "E1", "TForm_cx_ywyxsmx", {"X1", "T1", "X2"}},
    };
    for (const Drill &d : drills) {
        SCOPED_TRACE(d.key);
        grid::Dataset *q = w->queryOf(d.mode);
        ASSERT_TRUE(q->locate(d.key, d.value));
        w->gridOf(d.mode)->setCurrentRow(q->currentRow());
        w->GridDblClick(d.mode);
        auto *detail = forms::newest<reports::QueryWindow>(QLatin1String(d.detail));
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->parent(), w.get());
        EXPECT_TRUE(detail->isVisible());
        EXPECT_EQ(rows(detail, {"bill_id"}), d.bills);
        EXPECT_EQ(detail->roomCode(), "K1");
        EXPECT_EQ(detail->PeriodBox->begin(), kBegin);
    }
    EXPECT_TRUE(script().unexpected().isEmpty());
}

TEST_F(WarehouseReportsTest, SummaryDrillsRunTheDetailOfTheirKindAndOpenTheBills)
{
    struct Case {
        const char *summary;
        const char *room;
        int kind;
        const char *key;
        const char *detailName;
        QStringList bills;
        const char *openBill;     // a detail row to open, and the window it opens in
        const char *billWindow;
    };
    const Case cases[] = {
        {"TForm_cx_ckkdhz", "K1", 0, "A1", "Form_cx_ckkdmx", {"L1", "N1"}, "L1", "Form_nbly"},
        {"TForm_cx_ckkdhz", "K1", 1, "A1", "Form_cx_ckkdmx", {"PD1"}, "PD1", "Form_sppd"},
        {"TForm_cx_zmkchz", "", -1, "B1", "Form_cx_zmkcmx", {"", "P2", "X3"}, "X3", "Form_store_xs1"},
        {"TForm_cx_zmkcslhz", "K2", -1, "A1", "Form_cx_zmkcslmx", {"", "P2", "D1"}, "P2", "Form_plstore"},
        {"TForm_cx_xsadmljs", "K1", -1, "X2", "Form_cx_spxsmx", {"X2"}, "X2", "Form_store_xs1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.summary) + " " + c.key);
        std::unique_ptr<reports::QueryWindow> w(make(c.summary));
        w->show();
        w->PeriodBox->setPeriod({kBegin, kEnd});
        if (*c.room)
            chooseRoom(w.get(), c.room);
        if (c.kind >= 0)
            w->ComboBox1->setCurrentIndex(c.kind);
        else
            query(w.get());
        QString detailName, opened;
        QStringList shown;
        script().modal([&](QDialog *d) {
            detailName = d->objectName();
            auto *detail = dynamic_cast<reports::QueryWindow *>(d);
            ASSERT_TRUE(detail);
            shown = rows(detail, {"bill_id"});
            // From the detail, the row's bill opens in its own window.
            script().modal([&](QDialog *bill) {
                opened = bill->objectName();
                bill->reject();
            });
            doubleClick(detail, "bill_id", c.openBill);
            d->reject();
        });
        doubleClick(w.get(), reports::describe(c.summary)->drillKey, c.key);
        EXPECT_EQ(detailName, c.detailName);
        EXPECT_EQ(shown, c.bills);
        EXPECT_EQ(opened, c.billWindow);
        EXPECT_TRUE(script().unexpected().isEmpty());
        script().clear();
    }
}

TEST_F(WarehouseReportsTest, WarehouseDetailTotalsItsFiguresNotItsNames)
{
    auto w = open("TForm_cx_ckkdmx", "K1");
    query(w.get());
    const QList<grid::Column> &columns = reports::describe("TForm_cx_ckkdmx")->columns;
    QStringList footers;
    for (const char *field : {"bill_type", "user_name", "amount", "fact_money"})
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].fieldName == field)
                footers << w->Grid->footerText(i);
    EXPECT_EQ(footers, (QStringList{"合计", "", "3", "15.00"}));
}

TEST_F(WarehouseReportsTest, AnEmptySummaryOpensItsDetailWithoutRunningItsProcedure)
{
    struct Case {
        const char *summary;
        int kind;
        const char *detailTable;
        bool opens;
    };
    const Case cases[] = {
        {"TForm_cx_zmkchz", -1, "rep_zmkcmxb", true},
        {"TForm_cx_ckkdhz", 0, "rep_ckkdmx", true},
        {"TForm_cx_ckkdhz", 1, "rep_ckkdmx", false}, // the stocktake kind opens nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.summary) + " " + std::to_string(c.kind));
        vextest::seed(db(), QString("DELETE FROM %1").arg(c.detailTable));
        vextest::seed(db(), QString("INSERT INTO %1 (czybh, material_id, bill_id) VALUES ('admin', '', 'LEFT')").arg(c.detailTable));
        std::unique_ptr<reports::QueryWindow> w(make(c.summary));
        w->show();
        w->PeriodBox->setPeriod({kBegin, kEnd});
        chooseRoom(w.get(), "K1");
        vextest::type(w->Edit_cl_name, "无此商品");
        if (c.kind >= 0)
            w->ComboBox1->setCurrentIndex(c.kind);
        else
            query(w.get());
        ASSERT_TRUE(w->ADOQ1->isOpen());
        ASSERT_TRUE(w->ADOQ1->isEmpty());
        QStringList shown;
        bool opened = false;
        script().modal([&](QDialog *d) {
            opened = true;
            shown = rows(dynamic_cast<reports::QueryWindow *>(d), {"bill_id"});
            d->reject();
        });
        w->GridDblClick();
        EXPECT_EQ(opened, c.opens);
        if (c.opens) {
            EXPECT_EQ(shown, QStringList{"LEFT"});
        }
        // The detail procedure did not run: the operator's earlier row is still there.
        EXPECT_EQ(value(QString("SELECT COUNT(*) FROM %1 WHERE bill_id = 'LEFT'").arg(c.detailTable)).toInt(), 1);
        script().clear();
    }
}

TEST_F(WarehouseReportsTest, ConditionsNarrowTheRead)
{
    const auto chooseEntry = [](QComboBox *box, const QString &code) {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).section('|', 0, 0) == code)
                box->setCurrentIndex(i);
    };
    struct Case {
        const char *window;
        const char *room;
        std::function<void(reports::QueryWindow *)> conditions;
        QStringList expected;
    };
    const Case cases[] = {
        {"TForm_cx_zmkchz", "", [&](auto *w) { chooseEntry(w->ComboBox_class, "01"); }, {"B1"}},
        {"TForm_cx_zmkchz", "", [](auto *w) { vextest::type(w->Edit_cl_name, " 镜布 "); }, {"A1"}},
        {"TForm_cx_zmkchz", "", [](auto *w) { vextest::type(w->Edit_cl_name, "镜"); }, {}},
        {"TForm_cx_zmkcslhz", "K2", [&](auto *w) { chooseEntry(w->ComboBox_class, "01"); }, {"B1"}},
        {"TForm_cx_ckkdhz", "K1", [](auto *w) { vextest::type(w->Edit_cl_name, "镜片"); }, {}},
        {"TForm_cx_zmkcmx", "", [](auto *w) { vextest::type(w->Edit_cl_name, "镜片"); }, {"B1", "B1", "B1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<reports::QueryWindow> w(make(c.window));
        w->show();
        w->PeriodBox->setPeriod({kBegin, kEnd});
        if (*c.room)
            chooseRoom(w.get(), c.room);
        c.conditions(w.get());
        query(w.get());
        EXPECT_EQ(rows(w.get(), {"material_id"}), c.expected);
    }
}

TEST_F(WarehouseReportsTest, PrintedReportsCarryTheirTitles)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    vextest::ProgramFolder folder;
    QDir().mkpath(folder.file("printtable"));
    const QString source = vextest::sourceFolder() + "/printtable/";
    for (const char *t : {"xsmlmx.frf", "xsadmljs.frf", "ywyyjtj.frf", "ckkdmxb.frf", "ckkdhzb.frf", "zmkchzb.frf",
                          "zmkcmxb.frf", "zmkcslhzb.frf", "zmkcslmxb.frf", "xsmlhzb_ankh.frf", "xsmlhzb_ansp.frf",
                          "xsmlhzb_anywy.frf"})
        ASSERT_TRUE(QFile::copy(source + t, folder.file(QString("printtable/") + t))) << t;
    const auto pdfText = [&](report::Report &r) {
        const QString pdf = folder.file("query.pdf");
        EXPECT_TRUE(r.exportPdf(pdf));
        return toolOutput(QStandardPaths::findExecutable("pdftotext"), {"-enc", "UTF-8", pdf, "-"});
    };
    struct Case {
        const char *window;
        const char *room;
        QStringList expected;
    };
    const Case cases[] = {
        {"TForm_cx_xsmlmx", "K1", {"销售毛利明细", "X1", "66.67", "42.00"}},
        {"TForm_cx_xsadmljs", "K1", {"销售毛利按单计算", "X2", "68.75"}},
        {"TForm_cx_ywyyjb", "", {"业务员业绩统计", "张三", "92.00"}},
        {"TForm_cx_ckkdmx", "K1", {"仓库开单明细表", "L1", "15.00"}},
        {"TForm_cx_ckkdhz", "K1", {"仓库开单汇总表", "镜布", "15.00"}},
        {"TForm_cx_zmkchz", "", {"账面库存汇总表", "636.00", "上期结存"}},
        {"TForm_cx_zmkcmx", "", {"账面库存明细表", "上期结存", "商品调价单", "J1"}},
        {"TForm_cx_zmkcslhz", "K1", {"账面库存数量汇总表", "94"}},
        {"TForm_cx_zmkcslmx", "K2", {"账面库存数量表", "D1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<reports::QueryWindow> w(make(c.window));
        w->show();
        w->PeriodBox->setPeriod({kBegin, kEnd});
        if (*c.room)
            chooseRoom(w.get(), c.room);
        query(w.get());
        report::Report r;
        ASSERT_TRUE(w->PrepareReport(r));
        const QString text = pdfText(r);
        for (const QString &e : c.expected)
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << " not in:\n" << text.toStdString();
    }
    // The gross-profit summary prints the chosen mode's rows on that mode's template.
    auto g = std::make_unique<TForm_cx_xsmlhz>();
    g->show();
    g->PeriodBox->setPeriod({kBegin, kEnd});
    g->ComboBox_room->setCurrentIndex(0);
    const QList<QStringList> modes = {{"销售毛利汇总—按客户", "李顾客", "51.61"},
                                      {"销售毛利汇总—按商品", "镜布", "67.74"},
                                      {"销售毛利汇总—按业务员", "张三", "42.00"}};
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        g->ComboBox1->setCurrentIndex(m);
        report::Report r;
        ASSERT_TRUE(g->PrepareReport(r));
        const QString text = pdfText(r);
        for (const QString &e : modes[m])
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << " not in:\n" << text.toStdString();
        // The designer gets the same template over the same rows.
        report::Report d;
        ASSERT_TRUE(g->PrepareReport(d, false));
        EXPECT_TRUE(pdfText(d).contains(modes[m][1]));
    }
}

TEST_F(WarehouseReportsTest, GoodsLocationListIsTitledAndEmptiesWhileItRuns)
{
    vextest::seed(db(), "UPDATE material_list SET material_name = ? WHERE material_id = 'A1'",
                  {QStringLiteral("超薄非球面树脂镜片一点五六折射率加硬加膜防蓝光型")});
    auto w = open("TForm_cx_ckhphw");
    EXPECT_FALSE(w->PrintButton->isVisible());
    EXPECT_FALSE(w->PeriodBox->isVisible());
    query(w.get());
    ASSERT_EQ(w->ADOQ1->recordCount(), 3);
    // The list fits its columns to what it read: the long goods name is shown whole.
    const int name = w->Grid->columnIndex("material_name");
    ASSERT_GE(name, 0);
    EXPECT_GE(w->Grid->column(name).width,
              std::min(400, static_cast<QAbstractItemView *>(w->Grid->view())->sizeHintForColumn(name)));
    QStringList titles;
    for (const grid::Column &c : reports::describe("TForm_cx_ckhphw")->columns)
        if (c.visible)
            titles << c.title;
    EXPECT_EQ(titles, (QStringList{"库房编号", "库房名称", "商品编号", "商品名称", "型号", "单位", "批次", "库存数量"}));
    // A failing run leaves the list empty.
    vextest::seed(db(), "DROP TABLE rep_ckhphw_tmp");
    query(w.get());
    EXPECT_FALSE(w->ADOQ1->isOpen());
    EXPECT_EQ(script().messages().size(), 1);
}

TEST_F(WarehouseReportsTest, MenuEntriesOpenTheirWindowsInTheirMode)
{
    struct Case {
        const char *item, *window, *caption;
        forms::ShowMode mode;
    };
    using forms::ShowMode;
    const Case cases[] = {
        {"N77", "TForm_cx_xsmlhz", "销售毛利汇总表(含税)", ShowMode::Modeless},
        {"N78", "TForm_cx_xsmlmx", "销售毛利明细", ShowMode::Modeless},
        {"N79", "TForm_cx_xsadmljs", "销售按单毛利计算", ShowMode::Modeless},
        {"N80", "TForm_cx_ywyyjb", "业务员业绩统计", ShowMode::Modeless},
        {"N81", "TForm_cx_ckkdhz", "仓库开单汇总表", ShowMode::Modeless},
        {"N82", "TForm_cx_ckkdmx", "仓库开单明细表", ShowMode::Modeless},
        {"N83", "TForm_cx_ckhphw", "仓库货品货位表", ShowMode::Modal},
        {"N85", "TForm_cx_zmkchz", "帐面库存汇总表", ShowMode::Modal},
        {"N86", "TForm_cx_zmkcmx", "帐面库存明细表", ShowMode::Modal},
        {"N87", "TForm_cx_zmkcslhz", "帐面库存数量汇总表", ShowMode::Modal},
        {"N88", "TForm_cx_zmkcslmx", "帐面库存数量明细表", ShowMode::Modal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        const menus::Item *item = menus::find(c.item);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->formClass, c.window);
        EXPECT_EQ(item->show == menus::Show::Modal, c.mode == ShowMode::Modal);
        const forms::FormClass *f = forms::find(c.window);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->showMode, c.mode);
        std::unique_ptr<QWidget> w(forms::create(c.window, nullptr));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), c.caption);
    }
}
