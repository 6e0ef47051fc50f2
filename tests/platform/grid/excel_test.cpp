/*
 * Exports a grid to an Excel sheet and reads the file back with two independent readers: xlrd, run
 * in a Python child process, and readWithGnumeric. ExportTest gives each test a dataset with one
 * record of five fields and a grid of five columns in another order, with the id column hidden. A
 * test either keeps that grid or replaces the rows, the columns or both; `setColumns({})` shows
 * every field in dataset order. script.file names what the save dialog returns, script.answer
 * answers the question, and script.messages records every dialog and message the export raised.
 * Mode "1" leaves hidden columns out, and mode "0" keeps them in grid order.
 */
#include "gridtest.h"

#include "platform/grid/excel.h"
#include "tests/support/seeding.h"

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTableView>
#include <csignal>
#include <sys/resource.h>

using grid::Column;
using grid::FieldKind;

namespace {

// A cell as xlrd reads it: its kind (text or number) and its value.
struct ReadCell {
    // True when xlrd reports cell type 1, its text kind; otherwise the cell holds a number.
    bool isText = false;
    QString text;
    double number = 0;
};
using ReadSheet = QList<QList<ReadCell>>;

// The inline script prints the first sheet as a JSON array of rows, with each cell as a [type,
// value] pair. If the output is not valid JSON, fromJson gives an empty array and the sheet comes
// back empty, so the callers' size assertions fail rather than index out of range.
ReadSheet readWithXlrd(const QString &path)
{
    // The distribution's interpreter, which has the distribution's xlrd.
    const QString python =
        QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    // ensure_ascii=False prints non-ASCII characters as they are, so texts with characters outside
    // the basic plane compare directly with the QString expected.
    const QByteArray out = run(python,
                               {"-c",
                                "import sys, json, xlrd\n"
                                "b = xlrd.open_workbook(sys.argv[1])\n"
                                "s = b.sheet_by_index(0)\n"
                                "print(json.dumps([[[s.cell_type(r, c), s.cell_value(r, c)] for c in range(s.ncols)]"
                                " for r in range(s.nrows)], ensure_ascii=False))\n",
                                path});
    ReadSheet sheet;
    for (const QJsonValue &row : QJsonDocument::fromJson(out).array()) {
        QList<ReadCell> cells;
        for (const QJsonValue &cell : row.toArray()) {
            const QJsonArray c = cell.toArray();
            cells.append({c[0].toInt() == 1, c[1].toString(), c[1].toDouble()});
        }
        sheet.append(cells);
    }
    return sheet;
}

// Record i (counting from 1) gets n = i, name 镜片i and price 0.25 × (i − 1); record 16384, for
// example, gets 4095.75. n must be at least 1 because the last row is rewritten.
void fillRows(grid::Dataset *ds, int n)
{
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        rows.push_back({i + 1, QStringLiteral("镜片%1").arg(i + 1), 0.25 * i});
    // The last record's name mixes a CJK extension character and an emoji, so the final row of a
    // large export checks surrogate pairs.
    rows.back()[1] = QStringLiteral("末行𠀀😀");
    ds->setRows({{"n", FieldKind::Integer}, {"name", FieldKind::String}, {"price", FieldKind::Currency}},
                std::move(rows));
}

} // namespace

class ExportTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // material_id is a String holding "001", so the mode "0" export must keep the leading
        // zeros.
        ds->setRows({{"material_id", FieldKind::String},
                     {"material_name", FieldKind::String},
                     {"price", FieldKind::Currency},
                     {"amount", FieldKind::Integer},
                     {"input_date", FieldKind::Date}},
                    {{"001", QStringLiteral("镜片𠀀😀é"), 12.5, 7, QDate(2024, 1, 5)}});
        // The column order differs from the field order, and material_id is hidden, so an export
        // that followed the dataset instead of the grid would show up in the titles.
        grid->setColumns({{.fieldName = "material_name", .title = "名称"},
                          {.fieldName = "material_id", .title = "编号", .visible = false},
                          {.fieldName = "price", .title = "单价"},
                          {.fieldName = "amount", .title = "数量"},
                          {.fieldName = "input_date", .title = "日期"}});
    }
    QString file(const QString &name) const { return dir.filePath(name); }
    // Removed with the fixture, along with every file the test wrote through file().
    QTemporaryDir dir;
};

TEST_F(ExportTest, ReadersSeeTitlesValuesAndCellKinds)
{
    script.file(file("a.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    // Exactly one message, the save dialog, so a successful export raises no other prompt.
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0].kind, "save");
    EXPECT_EQ(script.messages()[0].caption, "输入导出数据的Excel电子表格文件名称");

    const ReadSheet s = readWithXlrd(file("a.xls"));
    ASSERT_EQ(s.size(), 2);
    ASSERT_EQ(s[0].size(), 4); // the hidden column is left out
    QStringList titles;
    for (const ReadCell &c : s[0])
        titles << (c.isText ? c.text : QStringLiteral("?"));
    EXPECT_EQ(titles, QStringList({"名称", "单价", "数量", "日期"}));
    EXPECT_TRUE(s[1][0].isText);
    EXPECT_EQ(s[1][0].text, QStringLiteral("镜片𠀀😀é"));
    EXPECT_FALSE(s[1][1].isText);
    EXPECT_EQ(s[1][1].number, 12.5);
    EXPECT_FALSE(s[1][2].isText);
    EXPECT_EQ(s[1][2].number, 7.0);
    // The date is written as the text "2024-01-05", not as a date serial number.
    EXPECT_TRUE(s[1][3].isText);
    EXPECT_EQ(s[1][3].text, "2024-01-05");

    EXPECT_EQ(readWithGnumeric(file("a.xls")),
              QStringList({"名称,单价,数量,日期", QStringLiteral("镜片𠀀😀é,12.5,7,2024-01-05")}));

    // Mode "0": every column, the hidden one too, in grid order.
    QFile all(file("all.xls"));
    ASSERT_TRUE(all.open(QIODevice::WriteOnly));
    // gridToBiff builds the file's bytes without any dialog; here it is written by hand to check
    // mode "0".
    all.write(grid::gridToBiff(grid, "0"));
    all.close();
    EXPECT_EQ(readWithGnumeric(file("all.xls")).value(1), QStringLiteral("镜片𠀀😀é,001,12.5,7,2024-01-05"));
}

TEST_F(ExportTest, CellKindsNullsAndLargeIntegers)
{
    ds->setRows({{"i", FieldKind::Integer}, {"f", FieldKind::Float}, {"t", FieldKind::String},
                 {"big", FieldKind::LargeInt}, {"b", FieldKind::Boolean}},
                {{600000000, QVariant(), QVariant(), qlonglong(12345678901), true},
                 {-536870912, 0.5, "x", QVariant(), false},
                 {QVariant(), -2.25, "", 1, QVariant()}});
    // Empty columns show every field, so each of the five kinds reaches the sheet in field order.
    grid->setColumns({});
    script.file(file("k.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    const ReadSheet s = readWithXlrd(file("k.xls"));
    ASSERT_EQ(s.size(), 4);
    // -536870912 is −2^29, the lowest value of a 30-bit signed integer, so both edges of that
    // range are checked.
    const struct {
        int row, col;
        bool isText;
        QString text;
        double number;
    } cases[] = {
        {1, 0, false, {}, 600000000.0}, // outside the 30-bit integer cell
        {2, 0, false, {}, -536870912.0},
        {3, 0, false, {}, 0.0},          // null integer
        {1, 1, false, {}, 0.0},          // null float
        {3, 1, false, {}, -2.25},
        {1, 2, true, "", 0},             // null text: an empty text cell
        {2, 2, true, "x", 0},
        {1, 3, true, "12345678901", 0},  // large integers are text
        {1, 4, true, "True", 0},
    };
    for (const auto &c : cases) {
        // Guards the indexing below, because a row that ends early gives fewer cells.
        ASSERT_LT(c.col, s[c.row].size());
        const ReadCell &got = s[c.row][c.col];
        EXPECT_EQ(got.isText, c.isText) << c.row << "," << c.col;
        if (c.isText)
            EXPECT_EQ(got.text, c.text) << c.row << "," << c.col;
        else
            EXPECT_EQ(got.number, c.number) << c.row << "," << c.col;
    }
}

TEST_F(ExportTest, ManyLongAndNonBmpTextsSpanTheStringTable)
{
    // Enough distinct texts, some long and some of characters outside the basic plane, that the table of texts runs
    // over many continuation records and splits strings across them.
    std::vector<std::vector<QVariant>> rows;
    QStringList want;
    for (int i = 0; i < 3000; ++i) {
        // For example, i = 0 gives "0:" followed by 5000 'a', and i = 7 gives "7:" followed by
        // seven 𠀀, each of which is two UTF-16 units.
        const QString t = QStringLiteral("%1:").arg(i) + QString(i % 7 == 0 ? QStringLiteral("𠀀") : QStringLiteral("镜")).repeated(i % 50)
                          + (i % 500 == 0 ? QString(5000, QLatin1Char('a')) : QString());
        rows.push_back({t});
        want << t;
    }
    ds->setRows({{"t", FieldKind::String}}, std::move(rows));
    grid->setColumns({});
    script.file(file("long.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    const ReadSheet s = readWithXlrd(file("long.xls"));
    ASSERT_EQ(s.size(), 3001);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(s[i + 1][0].text, want[i]) << i;
}

// Each case fails before any dialog opens: no rows, a closed dataset, a grid without a dataset,
// and a null grid.
TEST_F(ExportTest, NothingToExportGivesFalseWithoutADialog)
{
    ds->setRows({{"a", FieldKind::String}}, {});
    EXPECT_FALSE(grid::ExportGridToExcel(grid, "1"));
    EXPECT_FALSE(grid::ExportGridToExcelAsk(grid, "1"));
    ds->close();
    EXPECT_FALSE(grid::ExportGridToExcel(grid, "1"));
    grid->setDataset(nullptr);
    EXPECT_FALSE(grid::ExportGridToExcel(grid, "1"));
    EXPECT_FALSE(grid::ExportGridToExcel(nullptr, "1"));
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(ExportTest, CancelledDialogAndReplacedFileAndNewName)
{
    EXPECT_FALSE(grid::ExportGridToExcel(grid, "1")); // unscripted dialog: cancelled
    script.clear();

    QFile old(file("old.xls"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old file is far longer than the export, so an equal byte comparison shows it was
    // replaced whole and not overwritten in place with its tail left over.
    old.write(QByteArray(100000, 'x'));
    old.close();
    script.file(file("old.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    EXPECT_EQ(readAll(file("old.xls")), grid::gridToBiff(grid, "1"));

    // A name that does not exist yet, without extension.
    script.file(file("new"));
    // A name given without an extension gets ".XLS" appended, in capitals.
    ASSERT_TRUE(grid::ExportGridToExcelAsk(grid, "1"));
    EXPECT_EQ(readAll(file("new.XLS")), grid::gridToBiff(grid, "1"));
    EXPECT_TRUE(script.unexpected().isEmpty());
}

TEST_F(ExportTest, AWriteErrorIsReported)
{
    for (auto exporter : {grid::ExportGridToExcel, grid::ExportGridToExcelAsk}) {
        script.clear();
        // The folder does not exist, so opening the file fails and the error message must name the
        // file.
        script.file(file("no/such/folder/x.xls"));
        EXPECT_FALSE(exporter(grid, "1"));
        ASSERT_FALSE(script.messages().isEmpty());
        EXPECT_EQ(script.messages().last().kind, "error");
        EXPECT_TRUE(script.lastText().contains("x.xls"));
    }
}

TEST_F(ExportTest, AFailedWriteKeepsThePreviousFile)
{
    const QByteArray previous("the previous export");
    QFile old(file("keep.xls"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(previous);
    old.close();
    // 20000 records give a file well over the 64 KiB limit set below.
    fillRows(ds, 20000);
    grid->setColumns({});

    // A file size limit stands in for a full disk: writes beyond it fail.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of the signal's
    // default action ending the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    script.file(file("keep.xls"));
    const bool ok = grid::ExportGridToExcel(grid, "1");
    // The limit and handler are restored before any assertion, since a failing ASSERT returns
    // early and would leave them in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    ASSERT_FALSE(script.messages().isEmpty());
    EXPECT_EQ(script.messages().last().kind, "error");
    EXPECT_EQ(readAll(file("keep.xls")), previous);
    // Hidden files are listed too, so any temporary file the export left beside the target would
    // show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"keep.xls"}));
}

TEST_F(ExportTest, CurrentRecordIsKept)
{
    ds->setRows({{"n", FieldKind::Integer}}, {{1}, {2}, {3}});
    grid->setColumns({});
    grid->setCurrentRow(2);
    script.file(file("c.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    EXPECT_EQ(grid->currentRow(), 2);
}

TEST_F(ExportTest, RowLimitBoundary)
{
    grid->setColumns({});
    const QString tooMany = "由于数据量太多,Excel电子表格只能容纳最前面的65535条资料,操作失败";
    const QString question = "由于数据量太多,Excel电子表格只能容纳最前面的65535条资料,之后的资料无法导出,确认要导出吗!";

    // Every one of 65535 records reaches both readers, texts included.
    fillRows(ds, 65535);
    script.file(file("max.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    EXPECT_TRUE(script.unexpected().isEmpty());
    const QStringList lines = readWithGnumeric(file("max.xls"));
    // 65536 lines: the title row plus all 65535 records.
    ASSERT_EQ(lines.size(), 65536);
    EXPECT_EQ(lines[0], "n,name,price");
    EXPECT_EQ(lines[1], "1,镜片1,0");
    // Record 16384 has price 0.25 × 16383 = 4095.75.
    EXPECT_EQ(lines[16384], "16384,镜片16384,4095.75");
    EXPECT_EQ(lines[65535], QStringLiteral("65535,末行𠀀😀,16383.5"));
    const ReadSheet s = readWithXlrd(file("max.xls"));
    ASSERT_EQ(s.size(), 65536);
    EXPECT_EQ(s[40000][1].text, "镜片40000");
    EXPECT_EQ(s[65535][0].number, 65535.0);
    EXPECT_EQ(s[65535][1].text, QStringLiteral("末行𠀀😀"));

    fillRows(ds, 65536);
    script.clear();
    // One record past the limit makes the plain exporter refuse with an info message before its
    // save dialog.
    EXPECT_FALSE(grid::ExportGridToExcel(grid, "1"));
    ASSERT_EQ(script.messages().size(), 1); // the message, and no dialog
    EXPECT_EQ(script.messages()[0].kind, "info");
    EXPECT_EQ(script.messages()[0].caption, "提示");
    EXPECT_EQ(script.messages()[0].text, tooMany);

    script.clear();
    // Answering no to ExportGridToExcelAsk's question ends the export with no save dialog.
    script.answer(false);
    EXPECT_FALSE(grid::ExportGridToExcelAsk(grid, "1"));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0].kind, "ask");
    EXPECT_EQ(script.messages()[0].text, question);

    script.clear();
    script.answer(true).file(file("first.xls"));
    ASSERT_TRUE(grid::ExportGridToExcelAsk(grid, "1"));
    EXPECT_TRUE(script.unexpected().isEmpty());
    const QStringList first = readWithGnumeric(file("first.xls"));
    ASSERT_EQ(first.size(), 65536); // titles and the first 65535 records
    // The last line is record 65535, with its ordinary name; the 65536th record, which holds the
    // special name, is the one cut.
    EXPECT_EQ(first.last(), "65535,镜片65535,16383.5");
}

TEST_F(ExportTest, APartlyReadGridExportsEveryRow)
{
    vextest::EmptyDatabase database;
    const int n = 3000;
    {
        db::Transaction tx(database.db());
        vextest::Seeding seeding(database.db());
        vextest::seed(database.db(), "CREATE TABLE goods (material_id VARCHAR(20) PRIMARY KEY, price NUMERIC(18,4))");
        db::Query q(database.db(), "INSERT INTO goods VALUES (?, ?)");
        for (int i = 1; i <= n; ++i) {
            // Codes are padded to five digits, G00001 to G03000, so text order matches number
            // order; price is 0.5 × i, which ends at 1500.
            q.add(QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'))).add(0.5 * i);
            q.exec();
        }
        tx.commit();
    }
    ds->open(database.db(), "SELECT material_id, price FROM goods ORDER BY material_id", {});
    grid->setColumns({{.fieldName = "material_id", .title = "编号"}, {.fieldName = "price", .title = "单价"}});
    if (database.engine() == db::Engine::SQLite) {
        // On SQLite the model holds fewer than n rows before export, so this export must read the
        // rest itself.
        ASSERT_LT(grid->view()->model()->rowCount(), n); // only the first rows are read yet
    }
    script.file(file("all.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    const QStringList lines = readWithGnumeric(file("all.xls"));
    ASSERT_EQ(lines.size(), n + 1);
    EXPECT_EQ(lines[1], "G00001,0.5");
    EXPECT_EQ(lines[n], "G03000,1500");
    // The dataset must close while the database it reads from still exists.
    ds->close(); // before the database goes
}

// On SQLite an expression takes the kind of its first value: a column whose first values are whole holds a later
// fraction as its exact text. The sheet, the cells under a display format and the footer's sum all give the numbers
// the dataset holds, whatever kind the column took, fractions and whole numbers past 2^31 alike, on either engine.
TEST_F(ExportTest, AColumnWhoseFirstValuesAreWholeKeepsItsLaterFractions)
{
    vextest::EmptyDatabase database;
    vextest::seed(database.db(), "CREATE TABLE stock_row (n INTEGER, qty NUMERIC(18,4), price NUMERIC(18,4))");
    vextest::seed(database.db(), "INSERT INTO stock_row VALUES (1, 2, 10), (2, 1, 7), (3, 3, 12.5), (4, 2.5, 1), "
                                 "(5, 3000000000, 1), (6, -2, 1099511627776), (7, -0.25, 1)");
    ds->open(database.db(), "SELECT n, qty * price AS money FROM stock_row ORDER BY n", {});
    if (database.engine() == db::Engine::SQLite) {
        // The first value of the expression is 2 × 10 = 20, a whole number, so SQLite types the
        // column as an integer.
        ASSERT_TRUE(grid::isIntegerKind(ds->field(1).kind)); // the kind of its first value, 20
    }
    grid->setFooterRowCount(1);
    grid->setColumns({{.fieldName = "n", .title = "序号"},
                      {.fieldName = "money", .title = "金额", .footer = {grid::FooterKind::Sum}},
                      {.fieldName = "money", .title = "金额（元）", .displayFormat = "#,##0.00"}});
    // Each value is qty × price; for example, row 6 is −2 × 1099511627776 = −2199023255552.
    const QList<double> held = {20, 7, 37.5, 2.5, 3000000000.0, -2199023255552.0, -0.25};
    const QStringList shown = {"20", "7", "37.5", "2.5", "3000000000", "-2199023255552", "-0.25"};
    const QStringList formatted = {"20.00", "7.00", "37.50", "2.50", "3,000,000,000.00", "-2,199,023,255,552.00",
                                   "-0.25"};

    script.file(file("held.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    const ReadSheet s = readWithXlrd(file("held.xls"));
    ASSERT_EQ(s.size(), held.size() + 1);
    for (int r = 0; r < held.size(); ++r) {
        SCOPED_TRACE(shown[r].toStdString());
        for (int c : {1, 2}) {
            EXPECT_FALSE(s[r + 1][c].isText);
            // Both columns are number cells holding the dataset's value: the display format shapes
            // the grid's text but not the cell in the sheet.
            EXPECT_EQ(s[r + 1][c].number, held[r]);
        }
        EXPECT_EQ(grid->cellText(r, 1), shown[r]);
        EXPECT_EQ(grid->cellText(r, 2), formatted[r]);
    }
    // 20 + 7 + 37.5 + 2.5 − 0.25 = 66.75, and 3000000000 − 2199023255552 = −2196023255552, so the
    // sum is −2196023255485.25.
    EXPECT_EQ(grid->footerText(1), "-2196023255485.25");
    ds->close(); // before the database goes
}
