#include "gridtest.h"

#include "platform/grid/excel.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

using grid::Column;
using grid::FieldKind;

namespace {

// Expected bytes, written out independently of the exporter.
struct Bytes {
    QByteArray b;
    Bytes &u16(int v)
    {
        b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        return *this;
    }
    Bytes &u32(quint32 v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
    Bytes &bof() { return u16(0x0809).u16(8).u16(0).u16(0x10).u16(0).u16(0); }
    Bytes &eof() { return u16(0x000A).u16(0); }
    Bytes &label(int r, int c, const QString &t)
    {
        const QByteArray g = sys::toGbk(t);
        u16(0x0204).u16(8 + int(g.size())).u16(r).u16(c).u16(0).u16(int(g.size()));
        b.append(g);
        return *this;
    }
    Bytes &number(int r, int c, double v)
    {
        u16(0x0203).u16(14).u16(r).u16(c).u16(0);
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        return u32(quint32(bits)).u32(quint32(bits >> 32));
    }
    Bytes &rk(int r, int c, quint32 raw) { return u16(0x027E).u16(10).u16(r).u16(c).u16(0).u32(raw); }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString python()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

} // namespace

class ExportTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        ds->setRows({{"material_id", FieldKind::String},
                     {"material_name", FieldKind::String},
                     {"price", FieldKind::Currency},
                     {"amount", FieldKind::Integer},
                     {"input_date", FieldKind::Date}},
                    {{"001", "镜片", 12.5, 7, QDate(2024, 1, 5)}});
        grid->setColumns({{.fieldName = "material_name", .title = "名称"},
                          {.fieldName = "material_id", .title = "编号", .visible = false},
                          {.fieldName = "price", .title = "单价"},
                          {.fieldName = "amount", .title = "数量"},
                          {.fieldName = "input_date", .title = "日期"}});
    }
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ExportTest, BytesOfASmallGrid)
{
    script.file(file("a.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    Bytes want;
    want.bof()
        .label(0, 0, "名称").label(0, 1, "单价").label(0, 2, "数量").label(0, 3, "日期")
        .label(1, 0, "镜片").number(1, 1, 12.5).rk(1, 2, 30).label(1, 3, "2024-01-05")
        .eof();
    EXPECT_EQ(readAll(file("a.xls")).toHex(' '), want.b.toHex(' '));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0].kind, "save");
    EXPECT_EQ(script.messages()[0].caption, "输入导出数据的Excel电子表格文件名称");

    // Mode "0": every column, the hidden one too, in grid order.
    const BiffSheet all = readBiff(grid::gridToBiff(grid, "0"));
    ASSERT_TRUE(all.valid);
    ASSERT_NE(all.at(0, 1), nullptr);
    EXPECT_EQ(all.at(0, 1)->text, "编号");
    EXPECT_EQ(all.at(1, 1)->text, "001");
    EXPECT_EQ(all.at(1, 2)->number, 12.5);
}

TEST_F(ExportTest, ASpreadsheetReaderOpensTheFile)
{
    script.file(file("b.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    QProcess p;
    p.start(python(), {"-c",
                       "import sys, json, xlrd\n"
                       "b = xlrd.open_workbook(sys.argv[1], encoding_override='gbk')\n"
                       "s = b.sheet_by_index(0)\n"
                       "print(json.dumps([[s.cell_value(r, c) for c in range(s.ncols)] for r in range(s.nrows)]))\n",
                       file("b.xls")});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << "python3-xlrd is needed (scripts/setup installs it): "
                               << p.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), 2);
    const QJsonArray titles = rows[0].toArray(), values = rows[1].toArray();
    EXPECT_EQ(titles[0].toString(), "名称");
    EXPECT_EQ(titles[3].toString(), "日期");
    EXPECT_EQ(values[0].toString(), "镜片");
    EXPECT_EQ(values[1].toDouble(), 12.5);
    EXPECT_EQ(values[2].toDouble(), 7.0);
    EXPECT_EQ(values[3].toString(), "2024-01-05");
}

TEST_F(ExportTest, CellKindsNullsAndLargeIntegers)
{
    ds->setRows({{"i", FieldKind::Integer}, {"f", FieldKind::Float}, {"t", FieldKind::String},
                 {"big", FieldKind::LargeInt}, {"b", FieldKind::Boolean}},
                {{600000000, QVariant(), QVariant(), qlonglong(12345678901), true},
                 {-536870912, 0.5, "x", QVariant(), false},
                 {QVariant(), -2.25, "", 1, QVariant()}});
    grid->setColumns({});
    const BiffSheet s = readBiff(grid::gridToBiff(grid, "1"));
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.at(1, 0)->type, 0x0203); // outside the 30-bit cell: a number cell
    EXPECT_EQ(s.at(1, 0)->number, 600000000.0);
    EXPECT_EQ(s.at(2, 0)->type, 0x027E);
    EXPECT_EQ(s.at(2, 0)->number, -536870912.0);
    EXPECT_EQ(s.at(3, 0)->type, 0x027E); // null integer: 0
    EXPECT_EQ(s.at(3, 0)->raw, 2);
    EXPECT_EQ(s.at(1, 1)->type, 0x0203); // null float: 0
    EXPECT_EQ(s.at(1, 1)->number, 0.0);
    EXPECT_EQ(s.at(3, 1)->number, -2.25);
    EXPECT_EQ(s.at(1, 2)->type, 0x0204); // null text: an empty text cell
    EXPECT_EQ(s.at(1, 2)->text, "");
    EXPECT_EQ(s.at(1, 3)->type, 0x0204); // large integers are text
    EXPECT_EQ(s.at(1, 3)->text, "12345678901");
    EXPECT_EQ(s.at(1, 4)->text, "True");
    EXPECT_EQ(s.cells.size(), 5 * 4);
}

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
    old.write(QByteArray(100000, 'x'));
    old.close();
    script.file(file("old.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    EXPECT_EQ(readAll(file("old.xls")), grid::gridToBiff(grid, "1"));

    // A name that does not exist yet, without extension.
    script.file(file("new"));
    ASSERT_TRUE(grid::ExportGridToExcelAsk(grid, "1"));
    EXPECT_EQ(readAll(file("new.XLS")), grid::gridToBiff(grid, "1"));
    EXPECT_TRUE(script.unexpected().isEmpty());
}

TEST_F(ExportTest, AWriteErrorIsReported)
{
    for (auto exporter : {grid::ExportGridToExcel, grid::ExportGridToExcelAsk}) {
        script.clear();
        script.file(file("no/such/folder/x.xls"));
        EXPECT_FALSE(exporter(grid, "1"));
        ASSERT_FALSE(script.messages().isEmpty());
        EXPECT_EQ(script.messages().last().kind, "error");
        EXPECT_TRUE(script.lastText().contains("x.xls"));
    }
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
    auto fill = [&](int n) {
        std::vector<std::vector<QVariant>> rows(size_t(n), std::vector<QVariant>{1});
        ds->setRows({{"n", FieldKind::Integer}}, std::move(rows));
    };
    grid->setColumns({});
    const QString tooMany = "由于数据量太多,Excel电子表格只能容纳最前面的65535条资料,操作失败";
    const QString question = "由于数据量太多,Excel电子表格只能容纳最前面的65535条资料,之后的资料无法导出,确认要导出吗!";

    fill(65535);
    script.file(file("max.xls"));
    ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
    BiffSheet s = readBiff(readAll(file("max.xls")));
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.cells.size(), 65536);
    EXPECT_EQ(s.cells.last().row, 65535);
    EXPECT_TRUE(script.unexpected().isEmpty());

    fill(65536);
    script.clear();
    EXPECT_FALSE(grid::ExportGridToExcel(grid, "1"));
    ASSERT_EQ(script.messages().size(), 1); // the message, and no dialog
    EXPECT_EQ(script.messages()[0].kind, "info");
    EXPECT_EQ(script.messages()[0].caption, "提示");
    EXPECT_EQ(script.messages()[0].text, tooMany);

    script.clear();
    script.answer(false);
    EXPECT_FALSE(grid::ExportGridToExcelAsk(grid, "1"));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0].kind, "ask");
    EXPECT_EQ(script.messages()[0].text, question);

    script.clear();
    script.answer(true).file(file("first.xls"));
    ASSERT_TRUE(grid::ExportGridToExcelAsk(grid, "1"));
    s = readBiff(readAll(file("first.xls")));
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.cells.size(), 65536); // titles and the first 65535 records
    EXPECT_EQ(s.cells.last().row, 65535);
    EXPECT_TRUE(script.unexpected().isEmpty());
}
