// The query windows over a hand-made month of bills: what each shows, the refusals, the drills, printing and export.
#include "tests/support/source_folder.h"
#include "reports_fixture.h"
#include "platform/db/bound_texts.h"

#include "platform/report/report.h"
#include "common/menumodel.h"
#include "tests/support/seeding.h"

#include <QLineEdit>
#include <QTableView>
#include <QSqlRecord>
#include <memory>
#include <functional>
#include <QStandardPaths>

using namespace reporttest;

namespace {

// Runs the registered query windows over the fixture's hand-made month of bills and checks what
// each one shows, refuses, drills into, prints and exports. Most tests follow the same steps: make
// a window, show it, set the period, optionally choose a room, run query(), then compare rows(),
// the texts collected by script() or counts read back from the result tables. An empty
// script().texts() list means the window raised no message, and script().modal() lets a test
// inspect a modal dialog and close it. Other tests check the catalogue against its result tables,
// the period presets, the menu wiring, the goods picker and a NUL typed into a search box.
struct ShownCase {
    const char *window;
    // An empty string makes the test skip chooseRoom; "-1" is passed on as a room code like any
    // other.
    const char *room; // "" when the window has no room to choose
    // Column names read from the window's result, in the order they are joined.
    QStringList fields;
    // One string per result row, in row order, joining the fields with '|'. For the purchase
    // summary over K1, "A1|8|40" is P1 and R1 added together: 10 + (-2) units and 50 + (-10)
    // money.
    QStringList expected;
};

// googletest finds this overload by argument-dependent lookup, so a failing instance names its
// window and room; a window with no room prints a trailing space.
void PrintTo(const ShownCase &c, std::ostream *os) { *os << c.window << " " << c.room; }

// Figures worked out by hand from the fixture's bills (March 2026; the bills of February and April stay out).
const ShownCase kShown[] = {
    // Purchases: K1 has P1 (+10 A1, 50) and the return R1 (-2 A1, -10); K2 has P2 (6 A1 for 30, 4 B1 for 80).
    {"TForm_cx_spcgmx", "K1", {"bill_id", "flag", "material_id", "amount", "fact_money"},
     {"P1|1|A1|10|50", "R1|2|A1|-2|-10"}},
    {"TForm_cg_cx", "K1", {"material_id", "jh_amount", "jh_money"}, {"A1|8|40"}},
    {"TForm_cg_cx", "K2", {"material_id", "jh_amount", "jh_money"}, {"A1|6|30", "B1|4|80"}},
    {"TForm_cx_gysghmx", "K2", {"bill_id", "provide_id", "material_id", "fact_money"},
     {"P2|S2|A1|30", "P2|S2|B1|80"}},
    {"TForm_cx_gysghhz", "", {"provide_id", "provide_name", "jh_money"}, {"S1|明光供应|40", "S2|远景光学|110"}},
    {"TForm_cx_cgnbb", "", {"nd", "y2_money", "y3_money", "y4_money", "heji_money"}, {"2026|0|150|0|150"}},
    // Sales: K1 has X1 (3 A1 to C1 for 45), the return T1 (1 A1 from C1, -15) and X2 (2 A1 to C2 for 32); K2 has
    // X3 (1 B1 to C2 for 30). E1 handled them all.
    {"TForm_cx_spxsmx", "K1", {"bill_id", "flag", "provide_id", "amount", "fact_money"},
     {"X1|4|C1|3|45", "T1|9|C1|-1|-15", "X2|4|C2|2|32"}},
    {"TForm_cx_spxshz", "K1", {"material_id", "xs_amount", "xs_money"}, {"A1|4|62"}},
    {"TForm_cx_spxshz", "K2", {"material_id", "xs_amount", "xs_money"}, {"B1|1|30"}},
    {"TForm_cx_khxsmx", "-1", {"bill_id", "provide_id", "fact_money"},
     {"X1|C1|45", "T1|C1|-15", "X2|C2|32", "X3|C2|30"}},
    {"TForm_cx_khxshz", "-1", {"provide_id", "xs_money", "room_id"}, {"C1|30|", "C2|62|"}},
    {"TForm_cx_khxshz", "K1", {"provide_id", "xs_money", "room_id"}, {"C1|30|K1", "C2|32|K1"}},
    {"TForm_cx_ywyxsmx", "K1", {"bill_id", "flag", "ywy_id", "fact_money"},
     {"X1|4|E1|45", "T1|9|E1|-15", "X2|4|E1|32"}},
    {"TForm_cx_ywyxshz", "K1", {"ywy_id", "ywy_name", "xs_money", "xsth_money", "jiashuihe"}, {"E1|张三|77|15|62"}},
};

// Adds GetParam() access to the fixture, so each kShown entry runs against a fresh fixture.
class Shown : public ReportsTest, public ::testing::WithParamInterface<ShownCase> {};

// Each element of kShown becomes one instance of every TEST_P of Shown, under the prefix Reports.
INSTANTIATE_TEST_SUITE_P(Reports, Shown, ::testing::ValuesIn(kShown));

} // namespace

// Worked checks behind kShown: the K1 sales summary gives 3 - 1 + 2 = 4 units and 45 - 15 + 32 =
// 62; the customer summary over all rooms gives C2 32 + 30 = 62; the salesperson summary gives 45
// + 32 = 77 sold, 15 returned, 77 - 15 = 62.
TEST_P(Shown, QueryShowsTheOperatorsRowsOfThePeriodAndRoom)
{
    const ShownCase &c = GetParam();
    // Another operator's rows are neither replaced nor shown.
    const QString table = reports::describe(c.window)->table;
    vextest::seed(db(), "INSERT INTO " + table + " (czybh) VALUES ('other')");

    std::unique_ptr<reports::QueryWindow> w(make(c.window));
    ASSERT_TRUE(w);
    w->show();
    w->PeriodBox->setPeriod({kBegin, kEnd});
    if (*c.room)
        chooseRoom(w.get(), c.room);
    // The period and the room must already be set here, because the query reads them when it runs.
    query(w.get());
    // No message at all, so neither a refusal nor a database error was raised.
    EXPECT_EQ(script().texts(), QStringList());
    EXPECT_EQ(rows(w.get(), c.fields), c.expected);
    EXPECT_EQ(value("SELECT COUNT(*) FROM " + table + " WHERE czybh = 'other'").toInt(), 1);
}

// Each catalogue entry fits its result table (every column and the drill key are columns of it) and drills into a
// window the registry opens; each query window registered has its entry.
TEST_F(ReportsTest, CatalogueEntriesFitTheirTablesAndDrillIntoRegisteredWindows)
{
    QStringList described;
    for (const QString &cls : forms::registeredClasses()) {
        const reports::QueryDesc *d = reports::describe(cls);
        if (!d)
            continue;
        described << cls;
        EXPECT_EQ(d->className, cls);
        EXPECT_FALSE(d->procedure.isEmpty()) << cls.toStdString();
        // "WHERE 1 = 0" returns no rows, but the record still carries the table's column names, so
        // contains() can check fields without reading any data.
        const QSqlRecord table = db::exec(db(), "SELECT * FROM " + d->table + " WHERE 1 = 0").record();
        // An empty record means the table has no columns or the SELECT failed; the checks below
        // would then be meaningless.
        ASSERT_FALSE(table.isEmpty()) << cls.toStdString();
        for (const grid::Column &c : d->columns)
            EXPECT_TRUE(table.contains(c.fieldName)) << cls.toStdString() << " " << c.fieldName.toStdString();
        // The drill key is checked only for entries that name a drill window.
        if (!d->drillClass.isEmpty()) {
            EXPECT_TRUE(forms::isRegistered(d->drillClass)) << cls.toStdString();
            EXPECT_TRUE(table.contains(d->drillKey)) << cls.toStdString() << " " << d->drillKey.toStdString();
        }
        std::unique_ptr<QWidget> w(forms::create(cls, nullptr));
        auto *q = dynamic_cast<reports::QueryWindow *>(w.get());
        ASSERT_NE(q, nullptr) << cls.toStdString();
        // Pointer equality: the created window must hold the very catalogue entry that describe()
        // returned, not a copy.
        EXPECT_EQ(&q->desc(), d);
    }
    // Stops the loop above from passing vacuously. These five windows must have been found among
    // the registered classes with a catalogue entry.
    for (const char *cls : {"TForm_cx_spxsmx", "TForm_cg_cx", "TForm_cx_xsmlmx", "TForm_cx_ckkdmx", "TForm_cx_zmkcslmx"})
        EXPECT_TRUE(described.contains(cls)) << cls;
}

TEST_F(ReportsTest, QueryIsRefusedBeforeAnyProcedureRuns)
{
    struct Case {
        const char *window;
        const char *room;
        QDateTime begin, end;
        QString message;
    };
    // later is 2026-03-02 00:00:01 and earlier is 2026-03-01 23:59:59, so the begin lies two
    // seconds after the end.
    const QDateTime later(QDate(2026, 3, 2), QTime(0, 0, 1));
    const QDateTime earlier(QDate(2026, 3, 1), QTime(23, 59, 59));
    const Case cases[] = {
        {"TForm_cx_spxsmx", "", kBegin, kEnd, "请选择仓库！"},
        {"TForm_cg_cx", "", kBegin, kEnd, "请选择仓库！"},
        {"TForm_cx_spxsmx", "K1", later, earlier, "起始日期不能大于终止日期！"},
        {"TForm_cx_khxshz", "-1", later, earlier, "起始日期不能大于终止日期！"},
        {"TForm_cx_gysghhz", "", later, earlier, "起始日期不能大于终止日期！"},
        {"TForm_cx_cgnbb", "", later, earlier, "起始日期不能大于终止日期！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.message.toStdString());
        const QString table = reports::describe(c.window)->table;
        // The table is emptied and then given exactly one 'admin' row. If the procedure ran, that
        // row would be replaced and the count at the end would not be 1.
        vextest::seed(db(), "DELETE FROM " + table);
        vextest::seed(db(), "INSERT INTO " + table + " (czybh) VALUES ('admin')");
        std::unique_ptr<reports::QueryWindow> w(make(c.window));
        w->show();
        w->PeriodBox->setPeriod({c.begin, c.end});
        if (*c.room)
            chooseRoom(w.get(), c.room);
        // Clears what earlier cases left, so the comparison sees only this query's refusal.
        script().clear();
        query(w.get());
        EXPECT_EQ(script().texts(), QStringList{c.message});
        // The result query must stay closed after a refusal.
        EXPECT_FALSE(w->ADOQ1->isOpen());
        // The procedure never ran: the operator's earlier row is still there.
        EXPECT_EQ(value("SELECT COUNT(*) FROM " + table + " WHERE czybh = 'admin'").toInt(), 1);
    }
}

TEST_F(ReportsTest, ReadsApplyTheWindowsConditions)
{
    struct Case {
        const char *window;
        const char *room;
        std::function<void(reports::QueryWindow *)> conditions;
        QStringList fields;
        QStringList expected;
    };
    // Compares only the code before the first '|' of each item text. If several items match, the
    // last one stays current; if none match, the selection is left as it was.
    const auto chooseEntry = [](QComboBox *box, const QString &code) {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).section('|', 0, 0) == code)
                box->setCurrentIndex(i);
    };
    // In K2 the class "01" leaves only B1. A padded whole name still finds A1, but a part of the
    // name finds nothing in the purchase summary, while the supplier detail matches on part of the
    // name.
    const Case cases[] = {
        // The purchase summary: class and whole goods name.
        {"TForm_cg_cx", "K2", [&](auto *w) { chooseEntry(w->ComboBox_class, "01"); }, {"material_id"}, {"B1"}},
        {"TForm_cg_cx", "K2", [](auto *w) { vextest::type(w->Edit_cl_name, " 镜布 "); }, {"material_id"}, {"A1"}},
        {"TForm_cg_cx", "K2", [](auto *w) { vextest::type(w->Edit_cl_name, "镜"); }, {"material_id"}, {}},
        // The supplier detail: any goods name containing the text; a typed "%" is a plain character.
        {"TForm_cx_gysghmx", "K2", [](auto *w) { vextest::type(w->Edit_cl_name, "镜"); }, {"material_id"},
         {"A1", "B1"}},
        {"TForm_cx_gysghmx", "K2", [](auto *w) { vextest::type(w->Edit_cl_name, "片"); }, {"material_id"}, {"B1"}},
        {"TForm_cx_gysghmx", "K2", [](auto *w) { vextest::type(w->Edit_cl_name, "%"); }, {"material_id"}, {}},
        {"TForm_cx_gysghmx", "K2", [](auto *w) { w->ComboBox_provide->setEditText("S1|明光供应"); },
         {"material_id"}, {}},
        // The supplier summary: the chosen supplier.
        {"TForm_cx_gysghhz", "", [&](auto *w) { chooseEntry(w->ComboBox_provide, "S2"); }, {"provide_id"}, {"S2"}},
        // The goods sales summary: whole name only.
        {"TForm_cx_spxshz", "K1", [](auto *w) { vextest::type(w->Edit_cl_name, "镜"); }, {"material_id"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<reports::QueryWindow> w(make(c.window));
        w->show();
        w->PeriodBox->setPeriod({kBegin, kEnd});
        if (*c.room)
            chooseRoom(w.get(), c.room);
        // Conditions are applied after the room is chosen and before the query, so they are read
        // when the procedure runs.
        c.conditions(w.get());
        query(w.get());
        EXPECT_EQ(rows(w.get(), c.fields), c.expected);
    }
}

TEST_F(ReportsTest, PresetsEndTodayAtTheLastSecondAndTheRoomListIsFilledOnce)
{
    std::unique_ptr<reports::QueryWindow> w(make("TForm_cx_khxshz"));
    w->show();
    // The preset runs from 00:00:01 today to 23:59:59 today.
    EXPECT_EQ(w->PeriodBox->begin(), QDateTime(QDate::currentDate(), QTime(0, 0, 1)));
    EXPECT_EQ(w->PeriodBox->end(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
    // Choosing the preset "昨天" moves only the begin back one day; the end stays at today's last
    // second.
    vextest::choose(w.get(), "ComboBox_sjd", "昨天");
    EXPECT_EQ(w->PeriodBox->begin(), QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0, 1)));
    EXPECT_EQ(w->PeriodBox->end(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
    w->hide();
    w->show();
    QStringList entries;
    for (int i = 0; i < w->ComboBox_room->count(); ++i)
        entries << w->ComboBox_room->itemText(i);
    EXPECT_EQ(entries, (QStringList{"-1|所有库房", "K1|总仓", "K2|东门店"}));
}

TEST_F(ReportsTest, TheGoodsSalesDetailShowsItsGoodsColumns)
{
    std::unique_ptr<reports::QueryWindow> w(make("TForm_cx_spxsmx"));
    w->show();
    for (const char *field : {"material_id", "material_name", "material_no"}) {
        // A negative index means the field is missing. The ASSERT ends the test there rather than
        // passing a negative index to column().
        const int c = w->Grid->columnIndex(QString::fromLatin1(field));
        ASSERT_GE(c, 0) << field;
        EXPECT_TRUE(w->Grid->column(c).visible) << field;
        // Checks both the grid's column setting and the view, so a column marked visible but
        // hidden in the view still fails.
        EXPECT_FALSE(w->Grid->view()->isColumnHidden(c)) << field;
    }
}

TEST_F(ReportsTest, DoubleClickBeforeAnyQueryOpensNothing)
{
    for (const char *window : {"TForm_cx_spxshz", "TForm_cx_spxsmx", "TForm_cx_gysghhz", "TForm_cx_ywyxsmx"}) {
        SCOPED_TRACE(window);
        std::unique_ptr<reports::QueryWindow> w(make(window));
        w->show();
        // Nothing has been queried yet, so the double-click has no row to act on and must raise no
        // message.
        w->GridDblClick();
        EXPECT_EQ(script().texts(), QStringList());
    }
}

TEST_F(ReportsTest, SummaryDrillRunsTheDetailProcedureAndReadsTheKeysRowsInOrder)
{
    // Rows another window left behind for the same goods must not show up in the drilled detail.
    vextest::seed(db(), "INSERT INTO rep_spxsmx (czybh, material_id, bill_id) VALUES ('admin', 'A1', 'OLD')");
    auto w = open("TForm_cx_spxshz", "K1");
    query(w.get());
    QStringList shown;
    QString room;
    QDateTime begin, end;
    // The callback runs while the modal detail is open; it copies out what it needs and rejects
    // the dialog so that doubleClick returns.
    script().modal([&](QDialog *d) {
        auto *detail = dynamic_cast<reports::QueryWindow *>(d);
        ASSERT_TRUE(detail);
        // The object name is the class name without its leading T, as in every expectation in this
        // file.
        EXPECT_EQ(detail->objectName(), "Form_cx_spxsmx");
        shown = rows(detail, {"bill_id"});
        room = detail->roomCode();
        begin = detail->PeriodBox->begin();
        end = detail->PeriodBox->end();
        d->reject();
    });
    doubleClick(w.get(), "material_id", "A1");
    EXPECT_EQ(shown, (QStringList{"X1", "T1", "X2"}));
    EXPECT_EQ(room, "K1");
    EXPECT_EQ(begin, kBegin);
    EXPECT_EQ(end, kEnd);
    // No modal dialog or message arrived that the test did not handle.
    EXPECT_TRUE(script().unexpected().isEmpty());
    // The summary keeps its own rows.
    EXPECT_EQ(rows(w.get(), {"material_id", "xs_money"}), QStringList{"A1|62"});
}

TEST_F(ReportsTest, SummaryRowWithAnEmptyKeyOpensTheDetailWithoutItsProcedure)
{
    auto w = open("TForm_cx_ywyxshz", "K1");
    query(w.get());
    // Blanks the key with two spaces, then requeries so the grid shows the changed row.
    vextest::seed(db(), "UPDATE rep_ywyxshz SET ywy_id = '  ' WHERE czybh = 'admin'");
    w->ADOQ1->requery();
    // With the detail table emptied, a count of 0 at the end shows that the detail procedure did
    // not run.
    vextest::seed(db(), "DELETE FROM rep_ywyxsmx");
    QString opened;
    script().modal([&](QDialog *d) {
        opened = d->objectName();
        d->reject();
    });
    // The row is found by its name, because its key is now blank.
    doubleClick(w.get(), "ywy_name", "张三");
    EXPECT_EQ(opened, "Form_cx_ywyxsmx");
    EXPECT_EQ(script().texts(), QStringList());
    EXPECT_EQ(value("SELECT COUNT(*) FROM rep_ywyxsmx").toInt(), 0);
}

TEST_F(ReportsTest, ModelessDrillsCoverWhatTheSummaryCovered)
{
    struct Case {
        const char *summary;
        const char *room;
        const char *key;
        const char *value;
        const char *detail;
        QStringList expected;
        QString detailRoom;
    };
    const Case cases[] = {
        // The supplier summary runs over all rooms; so does its detail (S2 bought only into K2, not the first room).
        {"TForm_cx_gysghhz", "", "provide_id", "S2", "TForm_cx_gysghmx", {"P2|A1", "P2|B1"}, ""},
        // The customer summary over all rooms hands all rooms on as its detail's own all-rooms entry.
        {"TForm_cx_khxshz", "-1", "provide_id", "C2", "TForm_cx_khxsmx", {"X2|A1", "X3|B1"}, "-1"},
        {"TForm_cx_khxshz", "K1", "provide_id", "C2", "TForm_cx_khxsmx", {"X2|A1"}, "K1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.summary) + " " + c.room);
        std::unique_ptr<reports::QueryWindow> w(make(c.summary));
        w->show();
        w->PeriodBox->setPeriod({kBegin, kEnd});
        if (*c.room)
            chooseRoom(w.get(), c.room);
        query(w.get());
        doubleClick(w.get(), c.key, c.value);
        // Finds the most recently created detail of that class. A modeless drill leaves it open
        // rather than running a modal loop.
        auto *detail = forms::newest<reports::QueryWindow>(QLatin1String(c.detail));
        ASSERT_TRUE(detail);
        // Parented to the summary, so Qt deletes it together with the summary when w goes out of
        // scope.
        EXPECT_EQ(detail->parent(), w.get());
        EXPECT_TRUE(detail->isVisible());
        EXPECT_EQ(rows(detail, {"bill_id", "material_id"}), c.expected);
        // The supplier summary has no room, so its detail gets "" and not "-1".
        EXPECT_EQ(detail->roomCode(), c.detailRoom);
        EXPECT_EQ(script().texts(), QStringList());
    }
}

TEST_F(ReportsTest, OpenSourceBillOpensTheRowsBillInItsWindow)
{
    struct Case {
        const char *window;
        const char *bill;
        const char *billWindow;
        const char *caption;
    };
    const Case cases[] = {
        {"TForm_cx_spcgmx", "P1", "Form_plstore", "商品采购入库单"},
        {"TForm_cx_spcgmx", "R1", "Form_pltuihuo", "采购商品退货"},
        {"TForm_cx_spxsmx", "X1", "Form_store_xs1", "商品零售出库"},
        {"TForm_cx_spxsmx", "T1", "Form_lstuihuo1", "商品销售退货"},
        {"TForm_cx_ywyxsmx", "X2", "Form_store_xs1", "商品零售出库"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.bill);
        std::unique_ptr<reports::QueryWindow> w(make(c.window));
        w->show();
        w->PeriodBox->setPeriod({kBegin, kEnd});
        chooseRoom(w.get(), "K1");
        query(w.get());
        QString opened, number;
        script().modal([&](QDialog *d) {
            opened = d->objectName();
            if (auto *b = dynamic_cast<bills::BillWindow *>(d))
                number = b->Edit_billno->text();
            d->reject();
        });
        doubleClick(w.get(), "bill_id", c.bill);
        EXPECT_EQ(opened, c.billWindow);
        EXPECT_EQ(number, c.bill);
        EXPECT_TRUE(script().unexpected().isEmpty());
        // Clears collected texts and dialogs before the next case.
        script().clear();
    }
}

TEST_F(ReportsTest, RowsOfOtherKindsOrWithoutANumberOpenNothing)
{
    auto w = open("TForm_cx_spxsmx", "K1");
    const QList<grid::Field> fields = {{.name = "flag"}, {.name = "bill_id"}};
    // Replaces the result with six rows: five unhandled flags, each with the number X1, and flag
    // 4, which opens Form_store_xs1 elsewhere, with a blank number.
    w->ADOQ1->setRows(fields, {{"7", "X1"}, {"8", "X1"}, {"A", "X1"}, {"", "X1"}, {"c", "X1"}, {"4", "  "}});
    for (int r = 0; r < w->ADOQ1->recordCount(); ++r) {
        w->Grid->setCurrentRow(r);
        w->OpenSourceBill();
    }
    EXPECT_TRUE(script().messages().isEmpty());
    // The global form pointer stays null, so no sale window was created.
    EXPECT_FALSE(Form_store_xs1);
}

TEST_F(ReportsTest, PrintShowsTitlePeriodRoomAndTotals)
{
    auto w = open("TForm_cx_spxshz", "K1");
    // Before any query, print refuses with a message. This is checked before the skip below, so it
    // runs even without pdftotext.
    vextest::click(w->PrintButton);
    EXPECT_EQ(script().lastText(), "请首先执行查询！");
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";

    vextest::ProgramFolder folder;
    // The templates are copied into the program folder's printtable directory, which must exist
    // first.
    QDir().mkpath(folder.file("printtable"));
    const QString source = vextest::sourceFolder() + "/printtable/";
    struct Case {
        const char *window;
        const char *room;
        const char *templateFile;
        QStringList expected;
    };
    const Case cases[] = {
        {"TForm_cx_spxshz", "K1", "spxshzb.frf",
         {"商品销售汇总表", "2026-03-01 00:00:01 至 2026-03-31 23:59:59", "总仓", "镜布", "62.00", "第1页/共1页"}},
        {"TForm_cx_cgnbb", "", "cgnbb.frf", {"采购年报表", "150.00", "所有库房", "第1页/共1页"}},
        {"TForm_cx_spcgmx", "K1", "spcgmx.frf", {"商品采购明细", "P1", "R1", "合计（共 2 行）", "40.00", "8"}},
        {"TForm_cx_gysghhz", "", "ghsghhzb.frf", {"供货商供货汇总表", "150.00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        // QFile::copy fails if the destination already exists, so any earlier copy is removed
        // first.
        QFile::remove(folder.file(QString("printtable/") + c.templateFile));
        ASSERT_TRUE(QFile::copy(source + c.templateFile, folder.file(QString("printtable/") + c.templateFile)));
        std::unique_ptr<reports::QueryWindow> q(make(c.window));
        q->show();
        q->PeriodBox->setPeriod({kBegin, kEnd});
        if (*c.room)
            chooseRoom(q.get(), c.room);
        query(q.get());
        report::Report r;
        // PrepareReport fills the report from the window's current result and must succeed before
        // it can be exported.
        ASSERT_TRUE(q->PrepareReport(r));
        const QString pdf = folder.file("query.pdf");
        ASSERT_TRUE(r.exportPdf(pdf));
        // Passing "-" makes pdftotext write the extracted text to standard output, in UTF-8.
        const QString text = toolOutput(QStandardPaths::findExecutable("pdftotext"), {"-enc", "UTF-8", pdf, "-"});
        // Worked totals: purchase detail 50 - 10 = 40.00 over 10 - 2 = 8 units in 2 rows; the
        // supplier totals 40 + 110 = 150.00.
        for (const QString &e : c.expected)
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << " not in:\n" << text.toStdString();
    }
}

TEST_F(ReportsTest, ExportWritesTheVisibleColumnsAndRows)
{
    auto w = open("TForm_cx_spcgmx", "K1");
    query(w.get());
    vextest::ProgramFolder folder;
    const QString path = folder.file("spcgmx.xls");
    // Queues the path that the export's file dialog will return.
    script().file(path);
    vextest::click(w->ExportButton);
    EXPECT_EQ(script().lastText(), "导出完成！");
    // With a path list given, findExecutable searches only /usr/bin, not PATH.
    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    const QString text = toolOutput(
        python, {"-c",
                 "import sys, xlrd\n"
                 "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                 "for r in range(s.nrows):\n"
                 "    print('|'.join(str(v) for v in s.row_values(r)))\n",
                 path});
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // One header line and the two K1 purchase rows, P1 and R1.
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_TRUE(lines[0].startsWith("单据类型|开单日期|单据编号|开单部门|供应商编号|供应商名称|单位|数量|单价|总金额"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("|P1|总仓|S1|明光供应|")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("|R1|总仓|S1|明光供应|")) << lines[2].toStdString();
}

TEST_F(ReportsTest, MenuEntriesOpenTheirWindowsInTheirMode)
{
    struct Case {
        const char *item, *window, *caption;
        forms::ShowMode mode;
        bool atStartup;
    };
    using forms::ShowMode;
    const Case cases[] = {
        {"N52", "TForm_cx_spcgmx", "商品采购明细", ShowMode::Modeless, true},
        {"N1111", "TForm_cg_cx", "商品采购汇总表", ShowMode::Modal, true},
        {"N64", "TForm_cx_gysghmx", "供应商供货明细", ShowMode::Modeless, false},
        {"N56", "TForm_cx_gysghhz", "供应商供货汇总表", ShowMode::Modal, true},
        {"N65", "TForm_cx_cgnbb", "采购年报表", ShowMode::Modeless, false},
        {"N70", "TForm_cx_khxshz", "客户销售汇总表", ShowMode::Modeless, true},
        {"N71", "TForm_cx_khxsmx", "客户销售明细", ShowMode::Modal, true},
        {"N72", "TForm_cx_spxshz", "商品销售汇总表", ShowMode::Modal, false},
        {"N74", "TForm_cx_spxsmx", "商品销售明细", ShowMode::Modeless, false},
        {"N75", "TForm_cx_ywyxshz", "业务员销售汇总表", ShowMode::Modeless, true},
        {"N76", "TForm_cx_ywyxsmx", "业务员销售明细表", ShowMode::Modal, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        const menus::Item *item = menus::find(c.item);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->formClass, c.window);
        // The menu's Show value and the form's ShowMode are different enums, so they are compared
        // through whether each one is modal.
        EXPECT_EQ(item->show == menus::Show::Modal, c.mode == ShowMode::Modal);
        const forms::FormClass *f = forms::find(c.window);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->showMode, c.mode);
        // Whether the form class is created at startup must match the table for each window.
        EXPECT_EQ(f->createAtStartup, c.atStartup);
        std::unique_ptr<reports::QueryWindow> w(make(c.window));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), c.caption);
    }
}

// A NUL pasted into a search box finds nothing on SQLite; PostgreSQL, which keeps no NUL in a text, is not asked and
// the user reads why, not the database's generic failure.
TEST_F(ReportsTest, ANulInTheSearchBoxIsSaidPlainly)
{
    std::unique_ptr<reports::QueryWindow> w(make("TForm_cg_cx"));
    w->show();
    // Appends U+0000 after a real character, so only the NUL can make the search fail.
    w->Edit_cl_name->setText(QStringLiteral("镜") + QChar(u'\0'));
    vextest::click(w->Button4);
    // On PostgreSQL the message must be exactly the shared text db::kNulInText, decoded from
    // UTF-8.
    if (vextest::onPostgres()) {
        EXPECT_EQ(script().texts(), QStringList{QString::fromUtf8(db::kNulInText)});
    } else {
        EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
        // On SQLite the search runs and lists nothing.
        EXPECT_EQ(w->ADOQ3->recordCount(), 0);
    }
}

TEST_F(ReportsTest, GoodsPickerListsMatchesByNameOrCodeAndCopiesTheName)
{
    struct Case {
        const char *window;
        const char *typed;
        QStringList listed;
    };
    const Case cases[] = {
        {"TForm_cg_cx", "镜", {"A1", "B1"}},
        {"TForm_cg_cx", "b1", {"B1"}},          // the code, in any case
        {"TForm_cg_cx", "JP-", {}},             // the model is not searched
        {"TForm_cx_gysghmx", "%", {}},          // a typed "%" is a plain character
        {"TForm_cx_gysghmx", "布", {"A1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.typed);
        std::unique_ptr<reports::QueryWindow> w(make(c.window));
        w->show();
        vextest::type(w->Edit_cl_name, c.typed);
        vextest::click(w->Button4);
        QStringList listed;
        // ADOQ3 holds the picker's matches; their codes are collected in result order.
        for (int r = 0; r < w->ADOQ3->recordCount(); ++r)
            listed << w->ADOQ3->value(r, "material_id").toString();
        EXPECT_EQ(listed, c.listed);
        // With no match there is nothing to choose, so the panel checks are skipped.
        if (listed.isEmpty())
            continue;
        EXPECT_TRUE(w->Panel3->isVisible());
        // Choosing hides the panel and copies a name into the edit. Since no other row was picked
        // first, it must be the first match's name.
        w->Panel3->choose();
        EXPECT_FALSE(w->Panel3->isVisible());
        EXPECT_EQ(w->Edit_cl_name->text(), w->ADOQ3->value(0, "material_name").toString());
    }
}
