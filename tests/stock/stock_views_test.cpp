// The stock views: which goods each list shows, the export read back, and the printed lists.
#include "tests/support/source_folder.h"
#include "tests/stock/stock_windows_fixture.h"
#include "platform/grid/excel.h"
#include "platform/report/report.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QTabWidget>

using namespace stockwin;

namespace {

// Reads the field from every row in row order, trimmed. A closed dataset gives an empty list
// because isOpen is checked before recordCount.
QStringList ids(grid::Dataset *d, const char *field = "material_id")
{
    QStringList out;
    for (int r = 0; d->isOpen() && r < d->recordCount(); ++r)
        out << d->value(r, field).toString().trimmed();
    return out;
}

// The rows of an exported sheet as xlrd reads them: number cells as numbers, text cells as texts.
QList<QVariantList> sheetRows(const QString &path)
{
    // Runs an inline python3 script that uses xlrd, preferring /usr/bin/python3 and otherwise
    // taking python3 from the PATH. The sheet's path is passed as sys.argv[1].
    QProcess p;
    p.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
            {"-c",
             "import sys, json, xlrd\n"
             "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
             "print(json.dumps([s.row_values(r) for r in range(s.nrows)], ensure_ascii=False))\n",
             path});
    // Waits up to 60 seconds. If python3 or xlrd is missing, or the file cannot be read, stdout is
    // empty and fromJson yields no array, so the result is an empty list.
    p.waitForFinished(60000);
    QList<QVariantList> out;
    // JSON numbers come back as doubles, so a number cell reads as 300.0 and never as an integer
    // or a string.
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        out << row.toArray().toVariantList();
    return out;
}

// The first column of every row of an exported sheet.
QStringList firstColumn(const QString &path)
{
    QStringList out;
    // A row with no cells gives an invalid value(0), which adds an empty string.
    for (const QVariantList &row : sheetRows(path))
        out << row.value(0).toString();
    return out;
}

// A column of an exported sheet by its title: each goods' value, as the cell holds it.
QMap<QString, QVariant> sheetColumn(const QList<QVariantList> &rows, const QString &title)
{
    QMap<QString, QVariant> out;
    // Row 0 is the title row. The column is -1 when the sheet is empty or lacks the title, and
    // then the loop adds nothing. For rows [["商品编号","售价金额"],["A1",300.0]] and title 售价金额, c is 1
    // and the map is {A1: 300.0}.
    const int c = rows.isEmpty() ? -1 : int(rows[0].indexOf(title));
    for (int r = 1; c >= 0 && r < rows.size(); ++r)
        out.insert(rows[r].value(0).toString(), rows[r].value(c));
    return out;
}

} // namespace

// Adds goods G3 to the bills fixture's stock and sets warning limits on A1, B1 and G3.
class StockViewsTest : public StockWindowsTest {
protected:
    void SetUp() override
    {
        StockWindowsTest::SetUp();
        // G3 is the only goods given class 01 镜片, so the category filters below single it out. Its
        // sj of 4 makes its retail value 20 for a stock of 5.
        vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, material_no, material_unit, cbhsfs, jj, "
                            "sj, bzpfj, avg_price, current_num, tmcode, class_id, class_name) VALUES ('G3', '镜盒', 'JH', '个', "
                            "'0', 2, 4, 3, 2, 0, '690003', '01', '镜片')");
        // Gives G3 a stock of 5, the quantity the export test expects in 当前库存.
        stock("OPEN3", "G3", "5", "2", "");
        // A1 at its lower limit (short), B1 above its upper limit (excess), G3 without limits (neither).
        vextest::seed(db(), "UPDATE material_list SET warn_num = 20, warn_num_top = 30 WHERE material_id = 'A1'");
        vextest::seed(db(), "UPDATE material_list SET warn_num = 2, warn_num_top = 8 WHERE material_id = 'B1'");
        // NULL limits keep G3 off both the short list and the excess list.
        vextest::seed(db(), "UPDATE material_list SET warn_num = NULL, warn_num_top = NULL WHERE material_id = 'G3'");
    }
};

TEST_F(StockViewsTest, TheWarningPagesListExactlyTheGoodsBeyondTheirLimits)
{
    TForm_material_yjkc w;
    w.show();
    // Querying before a room is chosen is refused with a message.
    vextest::click(&w, "Button_cx");
    EXPECT_EQ(script().lastText(), "仓库名称不能为空，请重新选择输入！");
    vextest::choose(&w, "ComboBox_kf", "K1|总仓");
    struct Case {
        const char *name, *barcode;
        QStringList all, shortOf, excess;
    };
    // The name matches on a part: "镜" lists all three goods. The barcode must match whole:
    // "69000", a prefix of every code, lists nothing.
    for (const Case &c : {Case{"", "", {"A1", "B1", "G3"}, {"A1"}, {"B1"}},
                          Case{"镜", "", {"A1", "B1", "G3"}, {"A1"}, {"B1"}}, Case{"镜盒", "", {"G3"}, {}, {}},
                          Case{"", "690002", {"B1"}, {}, {"B1"}}, Case{"", "69000", {}, {}, {}}}) {
        vextest::type(w.Edit_yclmc, c.name);
        vextest::type(w.Edit_tmcode, c.barcode);
        vextest::click(&w, "Button_cx");
        // ADOQ1 holds every goods in the room, ADOQ2 the short ones and ADOQ3 the excess ones.
        EXPECT_EQ(ids(w.ADOQ1), c.all) << c.name << c.barcode;
        EXPECT_EQ(ids(w.ADOQ2), c.shortOf) << c.name << c.barcode;
        EXPECT_EQ(ids(w.ADOQ3), c.excess) << c.name << c.barcode;
    }
    // Clears the barcode so A1 is back in ADOQ1 before it is located.
    vextest::type(w.Edit_tmcode, "");
    vextest::click(&w, "Button_cx");
    // Values at the room's cost: A1 20 at 10, sold at 15.
    ASSERT_TRUE(w.ADOQ1->locate("material_id", "A1"));
    EXPECT_EQ(db::Decimal::fromVariant(w.ADOQ1->value("cbje")).toString(), "200");
    EXPECT_EQ(db::Decimal::fromVariant(w.ADOQ1->value("totalmoney")).toString(), "300");
    // The expected profit is the retail value less the cost value: 300 − 200 = 100.
    EXPECT_EQ(db::Decimal::fromVariant(w.ADOQ1->value("yqlr")).toString(), "100");

    // A category typed without "|" names no category.
    w.ComboBox_ycl->setEditText("镜片");
    vextest::click(&w, "Button_cx");
    EXPECT_TRUE(ids(w.ADOQ1).isEmpty());
    // The category box reads its code from the part before "|". Only G3 has code 01.
    w.ComboBox_ycl->setEditText("01|镜片");
    vextest::click(&w, "Button_cx");
    EXPECT_EQ(ids(w.ADOQ1), QStringList{"G3"});
}

TEST_F(StockViewsTest, TheVisiblePageIsExportedAndPrintingLeavesTheWindowAsItWas)
{
    vextest::ProgramFolder folder;
    TForm_material_yjkc w;
    w.show();
    // Nothing queried yet: the export says so.
    vextest::click(&w, "Button2");
    EXPECT_EQ(script().lastText(), "没有可导出的数据,请先查询！");

    vextest::choose(&w, "ComboBox_kf", "K1|总仓");
    vextest::click(&w, "Button_cx");
    // Index 2 is the excess page. That page lists only B1, so the export below shows the title row
    // and then B1.
    w.PageControl1->setCurrentIndex(2);
    const QString xls = folder.file("excess.xls");
    // Sets the file path that the next export writes to.
    script().file(xls);
    vextest::click(&w, "Button2");
    EXPECT_EQ(script().lastText(), "导出完成！");
    EXPECT_EQ(firstColumn(xls), (QStringList{"商品编号", "B1"}));

    // An export that cannot be written is reported, never "导出完成！".
    script().file(folder.file("no/such/folder/x.xls"));
    vextest::click(&w, "Button2");
    EXPECT_NE(script().lastText(), "导出完成！");

    // The category count and the query results are recorded before printing. The checks after
    // PrepareReport then show that the print neither refills the combo, nor re-queries, nor
    // switches pages.
    const int categories = w.ComboBox_ycl->count();
    report::Report r;
    ASSERT_TRUE(w.PrepareReport(r));
    EXPECT_EQ(r.variable("var_bt").toString(), "库存预警");
    EXPECT_EQ(w.ComboBox_ycl->count(), categories);
    EXPECT_EQ(ids(w.ADOQ1), (QStringList{"A1", "B1", "G3"}));
    EXPECT_EQ(w.PageControl1->currentIndex(), 2);
}

// On SQLite an expression column takes the kind of its first value: after whole amounts, 3 at 12.5 is held as the
// text "37.5" and 2.5 of a goods in stock as "2.5". 导出 writes them as numbers, the footer sums them, the print shows
// them, and the whole sum past 2^31 with them.
TEST_F(StockViewsTest, TheExportWritesTheNumbersTheGridShows)
{
    // The prices give each line's retail value. H4 is 3 × 12.5 = 37.5, J5 is 2.5 × 2 = 5, and K6
    // is 1 × 3000000000, which exceeds 2^31.
    vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, material_no, material_unit, cbhsfs, jj, "
                        "sj, bzpfj, avg_price, current_num, tmcode, class_id, class_name) VALUES "
                        "('H4', '镜链', 'JL', '条', '0', 10, 12.5, 11, 10, 0, '690004', '01', '镜片'), "
                        "('J5', '镜布袋', 'JD', '个', '0', 1, 2, 1.5, 1, 0, '690005', '01', '镜片'), "
                        "('K6', '仓储柜', 'CG', '个', '0', 1, 3000000000, 1, 1, 0, '690006', '01', '镜片')");
    stock("OPEN5", "H4", "3", "10", "");
    stock("OPEN6", "J5", "2.5", "1", "");
    stock("OPEN7", "K6", "1", "1", "");
    vextest::ProgramFolder folder;
    TForm_material_yjkc w;
    w.show();
    vextest::choose(&w, "ComboBox_kf", "K1|总仓");
    vextest::click(&w, "Button_cx");
    const QString xls = folder.file("stock.xls");
    script().file(xls);
    vextest::click(&w, "Button2");
    ASSERT_EQ(script().lastText(), "导出完成！");
    // The sheet's number cells come back as doubles, so the expected maps hold doubles.
    const QList<QVariantList> sheet = sheetRows(xls);
    const QMap<QString, QVariant> money{{"A1", 300.0}, {"B1", 80.0},  {"G3", 20.0},
                                        {"H4", 37.5},  {"J5", 5.0},   {"K6", 3000000000.0}};
    const QMap<QString, QVariant> onHand{{"A1", 20.0}, {"B1", 10.0}, {"G3", 5.0}, {"H4", 3.0}, {"J5", 2.5}, {"K6", 1.0}};
    EXPECT_EQ(sheetColumn(sheet, "售价金额"), money);
    EXPECT_EQ(sheetColumn(sheet, "当前库存"), onHand);

    // The grid, its footer and the print show the same numbers.
    auto shown = [&](const QString &goods, int column) {
        return w.DBGridEh1->cellText(w.ADOQ1->find("material_id", goods), column);
    };
    EXPECT_EQ(shown("H4", 13), "37.5");
    EXPECT_EQ(shown("J5", 5), "2.5");
    // 300 + 80 + 20 + 37.5 + 5 + 3000000000 = 3000000442.5.
    EXPECT_EQ(w.DBGridEh1->footerText(13), "3000000442.5");
    // 20 + 10 + 5 + 3 + 2.5 + 1 = 41.5.
    EXPECT_EQ(w.DBGridEh1->footerText(5), "41.5");
    report::Report r;
    ASSERT_TRUE(r.load(vextest::sourceFolder() + QStringLiteral("/printtable/kcyj.frf")));
    ASSERT_TRUE(w.PrepareReport(r));
    const QStringList printed = r.pageTexts(0);
    // The template prints money with two decimals and thousands separators, such as 37.50 and
    // 3,000,000,000.00. Quantities such as 2.5 and their sum 41.5 print as they are.
    for (const char *s : {"37.50", "2.5", "3,000,000,000.00", "41.5", "3,000,000,442.50"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(s))) << s << "\n" << printed.join('|').toStdString();

    // 当前库存 over every room sums each goods' batches: the sums come in the same way.
    TForm_dqkc all;
    all.show();
    vextest::click(&all, "Button_cx");
    QFile current(folder.file("current.xls"));
    ASSERT_TRUE(current.open(QIODevice::WriteOnly));
    // Writes the all-rooms grid through gridToBiff so that xlrd can read back its 当前数量 column. The
    // expected figures match onHand because each goods lies in K1 alone here.
    current.write(grid::gridToBiff(all.DBGridEh1, "1"));
    current.close();
    EXPECT_EQ(sheetColumn(sheetRows(current.fileName()), "当前数量"), onHand);
}

// More goods than a list reads at first, whose retail values SQLite would sum as doubles to 99999999999997.4531: the
// footer, summed by the database while rows remain unread, and the print give the exact sum of what the rows hold,
// and the export every row's value, on either engine.
TEST_F(StockViewsTest, TheFooterTheExportAndThePrintSumTheValuesExactly)
{
    {
        const vextest::Seeding seeding(db());
        db::Transaction tx(db());
        // Three goods at 33333333333300 and 297 at 0.33, one of each in K2. The sum is 3 ×
        // 33333333333300 + 297 × 0.33 = 99999999999900 + 98.01 = 99999999999998.01.
        for (int i = 1; i <= 300; ++i) {
            // Zero-padding makes i = 7 read "Z007", so string order follows the number. The check
            // key <= "Z003" below depends on this.
            const QString code = QStringLiteral("Z%1").arg(i, 3, 10, QLatin1Char('0'));
            const QString price = i <= 3 ? QStringLiteral("33333333333300") : QStringLiteral("0.33");
            db::exec(db(), "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, sj, "
                           "bzpfj, avg_price, current_num, class_id, class_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {code, QStringLiteral("陈列品") + code, QStringLiteral("个"), QStringLiteral("0"), 0,
                      db::Decimal::parse(price)->toVariant(), 0, 0, 1, QStringLiteral("01"), QStringLiteral("镜片")});
            db::exec(db(), "INSERT INTO material_list_room (room_id, material_id, cbhsfs, current_num, kc_money) "
                           "VALUES (?, ?, ?, ?, ?)",
                     {QStringLiteral("K2"), code, QStringLiteral("0"), 1, 0});
        }
        tx.commit();
    }
    const QString exact = QStringLiteral("99999999999998.01");
    vextest::ProgramFolder folder;
    TForm_material_yjkc w;
    w.show();
    vextest::choose(&w, "ComboBox_kf", "K2|一号店");
    vextest::click(&w, "Button_cx");
    EXPECT_EQ(w.DBGridEh1->footerText(13), exact);
    // 300 goods, each with a stock of 1.
    EXPECT_EQ(w.DBGridEh1->footerText(5), "300");

    const QString xls = folder.file("values.xls");
    script().file(xls);
    vextest::click(&w, "Button2");
    ASSERT_EQ(script().lastText(), "导出完成！");
    const QMap<QString, QVariant> money = sheetColumn(sheetRows(xls), "售价金额");
    // The export holds all 300 rows, including those the list had not yet read.
    ASSERT_EQ(money.size(), 300);
    // Every row, each cell the value it holds (a sheet's number is a double).
    for (auto it = money.begin(); it != money.end(); ++it)
        EXPECT_EQ(it.value().toDouble(), it.key() <= "Z003" ? 33333333333300.0 : 0.33) << it.key().toStdString();

    report::Report r;
    ASSERT_TRUE(r.load(vextest::sourceFolder() + QStringLiteral("/printtable/kcyj.frf")));
    ASSERT_TRUE(w.PrepareReport(r));
    // The total prints after the last row, so it is looked for on the last page.
    const QStringList printed = r.pageTexts(r.pageCount() - 1);
    EXPECT_TRUE(printed.contains("99,999,999,999,998.01")) << printed.join('|').toStdString();
}

TEST_F(StockViewsTest, CurrentStockPerRoomOrOverAllRooms)
{
    // B1 in a second batch, and 4 of A1 moved to K2.
    stock("OPEN4", "B1", "2", "6", "20260201000000");
    TForm_dbd move;
    move.show();
    vextest::click(&move, "BitBtn_new");
    pick(&move, move.Edit_kfname, "Button3", move.RoomPanel, "K1");
    pick(&move, move.Edit_dfkfname, "Button7", move.RoomPanel, "K2");
    addLine(&move, "A1", "4");
    // The 4 units reach K2 at A1's cost of 10, which gives 40.
    ASSERT_EQ(roomStock("K2", "A1"), "4/40") << script().texts().join('|').toStdString();

    TForm_dqkc w;
    w.show();
    struct Case {
        const char *room, *code, *name;
        QStringList rows; // goods:quantity
    };
    // With no room, each goods is summed over all rooms and batches: A1 is 16 + 4 and B1 is 10 +
    // 2. One room lists each batch on its own row. The code " A1 " is trimmed. "K2" typed without
    // "|" names no room and lists nothing.
    for (const Case &c : {Case{"", "", "", {"A1:20", "B1:12", "G3:5"}}, Case{"K1|总仓", "", "", {"A1:16", "B1:10", "B1:2", "G3:5"}},
                          Case{"K2|一号店", "", "", {"A1:4"}}, Case{"", " A1 ", "", {"A1:20"}},
                          Case{"", "", "镜片", {"B1:12"}}, Case{"K2", "", "", {}}}) {
        // The room is set with setEditText, not choose, so the text is taken as typed.
        w.ComboBox_kf->setEditText(c.room);
        vextest::type(w.Edit_yclbh, c.code);
        vextest::type(w.Edit_yclmc, c.name);
        vextest::click(&w, "Button_cx");
        QStringList rows;
        for (int r = 0; r < w.ADOQ1->recordCount(); ++r)
            rows << w.ADOQ1->value(r, "material_id").toString() + ":" +
                        db::Decimal::fromVariant(w.ADOQ1->value(r, "current_num")).toString();
        EXPECT_EQ(rows, c.rows) << c.room << "|" << c.code << "|" << c.name;
    }
}

TEST_F(StockViewsTest, ShopStockFiltersAndPrintsItsTotals)
{
    // Only B1 gets these pz and ys values, so the 树脂/蓝 case lists B1 alone.
    vextest::seed(db(), "UPDATE material_list SET pz = '树脂', ys = '蓝' WHERE material_id = 'B1'");
    TForm_mdkc w;
    w.show();
    struct Case {
        const char *code, *name, *pz, *ys;
        QStringList listed;
        const char *sl, *je;
    };
    // sl is the quantity total: 20 + 10 + 5 = 35 for all goods. The value total is checked only
    // for "ZZ", where nothing matches and both totals are 0.
    for (const Case &c : {Case{"", "", "", "", {"A1", "B1", "G3"}, "35", nullptr}, Case{" B1 ", "", "", "", {"B1"}, "10", nullptr},
                          Case{"", "", "树脂", "蓝", {"B1"}, "10", nullptr}, Case{"", "镜盒", "", "", {"G3"}, "5", nullptr},
                          Case{"ZZ", "", "", "", {}, "0", "0"}}) {
        vextest::type(w.Edit_yclbh, c.code);
        vextest::type(w.Edit_yclmc, c.name);
        vextest::type(w.Edit_cz, c.pz);
        vextest::type(w.Edit_ys, c.ys);
        vextest::click(&w, "Button_cx");
        EXPECT_EQ(ids(w.ADOQ1), c.listed) << c.code << c.name << c.pz;
        report::Report r;
        w.PrepareReport(r);
        EXPECT_EQ(r.variable("var_sl1").toString(), c.sl) << c.code << c.name << c.pz;
        if (c.je) {
            EXPECT_EQ(r.variable("var_je1").toString(), c.je);
        }
    }
    // The per-category lists follow 查询: G3 alone is of category 01.
    vextest::type(w.Edit_yclbh, "");
    vextest::type(w.Edit_yclmc, "");
    vextest::type(w.Edit_cz, "");
    vextest::type(w.Edit_ys, "");
    vextest::click(&w, "Button_cx");
    // ADOQ_prn[0] holds the category-01 goods and ADOQ_prn[1] the next category, which is empty
    // here.
    EXPECT_EQ(ids(w.ADOQ_prn[0]), QStringList{"G3"});
    EXPECT_TRUE(ids(w.ADOQ_prn[1]).isEmpty());
}

TEST_F(StockViewsTest, TheStockTemplatesPrintTheirRows)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    vextest::ProgramFolder folder;
    // Copies the three templates these prints use into the program folder's printtable directory.
    QDir().mkpath(folder.file("printtable"));
    for (const char *t : {"kcyj.frf", "yj_jj_kcb1.frf", "yj_kcbcx.frf"})
        ASSERT_TRUE(QFile::copy(vextest::sourceFolder() + QStringLiteral("/printtable/") + t, folder.file(QStringLiteral("printtable/") + t)));
    auto printed = [&](const std::function<void()> &print) {
        const QString pdf = folder.file("out.pdf");
        // Removes the previous PDF so a print that writes nothing cannot pass on the last print's
        // output.
        QFile::remove(pdf);
        // The preview dialog is answered by clicking its PdfButton, which writes to the queued
        // path, and then closing it.
        script().file(pdf).modal([](QDialog *preview) {
            vextest::click(preview, "PdfButton");
            preview->reject();
        });
        print();
        QProcess p;
        // pdftotext writes the PDF's text to stdout. A missing PDF gives empty text and fails the
        // contains checks.
        p.start(QStandardPaths::findExecutable("pdftotext"), {"-enc", "UTF-8", pdf, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    TForm_material_yjkc warn;
    warn.show();
    vextest::choose(&warn, "ComboBox_kf", "K1|总仓");
    vextest::click(&warn, "Button_cx");
    const QString a = printed([&] { vextest::click(&warn, "Button_print"); });
    for (const char *s : {"库存预警", "镜布", "镜盒"})
        EXPECT_TRUE(a.contains(QString::fromUtf8(s))) << s << "\n" << a.toStdString();

    TForm_mdkc shop;
    shop.show();
    vextest::click(&shop, "Button_cx");
    // Button3 and Button4 each print the shop list. Each print must show a goods name, the room
    // and the total of 35.
    for (const char *button : {"Button3", "Button4"}) {
        const QString b = printed([&] { vextest::click(&shop, button); });
        for (const char *s : {"镜布", "总仓", "35"})
            EXPECT_TRUE(b.contains(QString::fromUtf8(s))) << button << " " << s << "\n" << b.toStdString();
    }
}

TEST_F(StockViewsTest, TheWarningFilterBoxesKeepRoomToTypeIn)
{
    // The window at its own width, as a 1024-pixel screen shows it.
    TForm_material_yjkc warn;
    // At 1000 × 620 the window fits a 1024-pixel-wide screen.
    warn.resize(1000, 620);
    warn.show();
    // Lets the layout assign the widths before they are measured.
    QApplication::processEvents();
    // Each filter box must be wide enough for thirteen digits, the length of the barcodes seeded
    // here, such as 690003 plus its remaining digits in a full code.
    for (QLineEdit *e : {warn.Edit_tmcode, warn.Edit_yclmc})
        EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")))
            << e->objectName().toStdString();
}
