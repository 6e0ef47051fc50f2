// Rendering: a two-page bill and a label sheet to PDF, barcodes read back, printing copies, datasets from queries.
#include "report_fixture.h"

#include "platform/report/barcode.h"
#include "platform/report/engine.h"
#include "platform/report/report_p.h"
#include "tests/support/painted_texts.h"

#include <QPainter>
#include <QPrinter>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace report;
using namespace reporttest;

namespace {

// Every value here is text. The totals match what the 40-line bill sums to: amounts 1..40 add to
// 820, and fact_money at 2.5 each adds to 2.5 × 820 = 2050. So the second page's "820" and
// "2,050.00" read the same whether the template prints these variables or sums the data.
void setBillVariables(Report &r)
{
    r.setVariable(QStringLiteral("factory_name"), QStringLiteral("明视眼镜公司"));
    r.setVariable(QStringLiteral("var_bt"), QStringLiteral("入库单"));
    r.setVariable(QStringLiteral("var_year"), QStringLiteral("2024"));
    r.setVariable(QStringLiteral("var_month"), QStringLiteral("3"));
    r.setVariable(QStringLiteral("var_day"), QStringLiteral("5"));
    r.setVariable(QStringLiteral("var_rq"), QStringLiteral("入库日期"));
    r.setVariable(QStringLiteral("var_dw"), QStringLiteral("供应商"));
    r.setVariable(QStringLiteral("var_dwmd"), QStringLiteral("远大光学"));
    r.setVariable(QStringLiteral("var_djbh"), QStringLiteral("RK20240305001"));
    r.setVariable(QStringLiteral("var_ry"), QStringLiteral("入库人"));
    r.setVariable(QStringLiteral("var_jsr"), QStringLiteral("张三"));
    r.setVariable(QStringLiteral("var_shr"), QStringLiteral("李四"));
    r.setVariable(QStringLiteral("zhibiaoren"), QStringLiteral("王五"));
    r.setVariable(QStringLiteral("var_sl1"), QStringLiteral("820"));
    r.setVariable(QStringLiteral("var_je1"), QStringLiteral("2050"));
}

// pdftotext puts line breaks and spaces between words and runs, so every substring check strips
// all whitespace first. For example, "供应商：远大光学" may come out as "供应商： 远大光学".
QString squeeze(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\s+")));
}

} // namespace

// Forty lines do not fit the first page of jp_rk1.frf. The checks below pin which texts land on
// which page: the header on page 1, and repeated column headers, the last lines, the sums and the
// signatures on page 2.
TEST(ReportRender, BillOfFortyLinesIsTwoPagesOfPdf)
{
    ui::Script script;
    Folder dir;
    auto lines = billLines(40);
    Report r;
    ASSERT_TRUE(r.load(shipped(QStringLiteral("jp_rk1.frf"))));
    setBillVariables(r);
    r.bindDataset(QStringLiteral("frDBDataSet1"), lines.get());
    // pageCount is read after the dataset is bound, so it counts pages for the 40 bound rows.
    EXPECT_EQ(r.pageCount(), 2);

    const QString pdf = dir.path(QStringLiteral("bill.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    const QStringList pages = pdfPages(pdf);
    // If the count is wrong, the message carries every page's text, split by a dashed line, so the
    // layout can be seen in the failure output.
    ASSERT_EQ(pages.size(), 2) << pages.join(QStringLiteral("\n----\n")).toStdString();
    const QString p1 = squeeze(pages[0]), p2 = squeeze(pages[1]);
    for (const char *text : {"明视眼镜公司", "入库单", "供应商：远大光学", "入库日期：2024年3月5日", "单号：RK20240305001",
                             "镜架1号", "G0001", "第1页/共2页"})
        EXPECT_TRUE(p1.contains(QString::fromUtf8(text))) << text << "\n" << pages[0].toStdString();
    // Column headers again on the second page, the last lines, then the sums and the signatures.
    for (const char *text : {"商品名称", "镜架40号", "100.00", "合计（共40行）", "820", "2,050.00", "入库人：张三",
                             "审核人：李四", "制表人：王五", "第2页/共2页"})
        EXPECT_TRUE(p2.contains(QString::fromUtf8(text))) << text << "\n" << pages[1].toStdString();
    EXPECT_FALSE(p2.contains(QStringLiteral("明视眼镜公司"))); // the title is printed once
    // Nothing was reported through script while loading, binding, counting or exporting.
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST(ReportRender, LabelSheetToPdf)
{
    ui::Script script;
    Folder dir;
    QList<QVariantList> rows;
    for (int i = 1; i <= 30; ++i)
        rows << QVariantList{QStringLiteral("690123456%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("J%1").arg(i),
                             QStringLiteral("太阳镜%1").arg(i), QStringLiteral("TY-%1").arg(i), 199.0};
    auto m = model({QStringLiteral("tmcode"), QStringLiteral("material_id"), QStringLiteral("material_name"),
                    QStringLiteral("material_no"), QStringLiteral("sj")},
                   rows);
    Report r;
    ASSERT_TRUE(r.load(shipped(QStringLiteral("tmprint.frf"))));
    r.bindDataset(QStringLiteral("frDBDataSet1"), m.get());
    r.setVariable(QStringLiteral("zhibiaoren"), QStringLiteral("王五"));
    // Thirty rows at 24 labels a sheet make two sheets. Labels 1–24 go on the first sheet and
    // 25–30 on the second, which the page checks below confirm.
    EXPECT_EQ(r.pageCount(), 2); // 24 labels a sheet
    // When VEX_REPORT_SHOTS names a folder, the first sheet is also saved as a 150 dpi picture for
    // a person to look at. Nothing is asserted on it.
    if (qEnvironmentVariableIsSet("VEX_REPORT_SHOTS"))
        r.renderPage(0, 150).save(QDir(qEnvironmentVariable("VEX_REPORT_SHOTS")).filePath(QStringLiteral("labels.png")));

    const QString pdf = dir.path(QStringLiteral("labels.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    const QString p1 = squeeze(pages[0]), p2 = squeeze(pages[1]);
    EXPECT_TRUE(p1.contains(QStringLiteral("太阳镜1"))) << pages[0].toStdString();
    EXPECT_TRUE(p1.contains(QStringLiteral("太阳镜24")));
    // This is the boundary check. Label 25 must not spill onto the first sheet; label 24 being
    // there alone would not prove the split.
    EXPECT_FALSE(p1.contains(QStringLiteral("太阳镜25")));
    EXPECT_TRUE(p2.contains(QStringLiteral("太阳镜25")));
    // Every row's sj is 199.0, so each price prints with two decimals after the prefix.
    EXPECT_TRUE(p2.contains(QStringLiteral("零售价￥199.00")));
    EXPECT_TRUE(p2.contains(QStringLiteral("690123456030"))); // the barcode's readable text
}

TEST(ReportRender, LabelPriceIsPrintedWholeInsideItsBox)
{
    ui::Script script;
    Folder dir;
    const QString file = shipped(QStringLiteral("tmprint.frf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The template is parsed here, apart from the Report, only to read the price object's position
    // and size in millimetres, for comparison with where pdftotext finds the words.
    Template t;
    QString error;
    ASSERT_TRUE(t.parse(f.readAll(), &error)) << error.toStdString();
    const Object *price = nullptr;
    // This scans the first band and keeps the last object whose text starts with 零售价.
    for (const Object &o : t.bands[0].objects)
        if (o.text.startsWith(QStringLiteral("零售价")))
            price = &o;
    ASSERT_NE(price, nullptr);

    // There is one price per label of the sheet's first row: 1280, 12800.5 and 9.9. They should
    // print as 1280.00, 12800.50 and 9.90, and the widest must still stay inside the box.
    const double prices[] = {1280, 12800.5, 9.9};
    QList<QVariantList> rows;
    for (double p : prices)
        rows << QVariantList{QStringLiteral("6901234560012"), QStringLiteral("J1"), QStringLiteral("渐进多焦点树脂镜片"),
                             QStringLiteral("PRG-1.67-AS"), p};
    auto m = model({QStringLiteral("tmcode"), QStringLiteral("material_id"), QStringLiteral("material_name"),
                    QStringLiteral("material_no"), QStringLiteral("sj")},
                   rows);
    Report r;
    ASSERT_TRUE(r.load(file));
    r.bindDataset(QStringLiteral("frDBDataSet1"), m.get());
    const QString pdf = dir.path(QStringLiteral("labels.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    if (qEnvironmentVariableIsSet("VEX_REPORT_SHOTS"))
        QFile::copy(pdf, QDir(qEnvironmentVariable("VEX_REPORT_SHOTS")).filePath(QStringLiteral("prices.pdf")));
    QString html;
    // The -bbox output lists every word of page 1 as an element with its box in PDF points.
    ASSERT_TRUE(tool(QStringLiteral("pdftotext"),
                     {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                      QStringLiteral("1"), pdf, QStringLiteral("-")},
                     &html));
    struct Word {
        double left, top, right;
        QString text;
    };
    QList<Word> words;
    // The pattern captures xMin, yMin, xMax and the word's text. yMax is matched but not kept,
    // because only the top is compared with the box.
    const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
    // PDF points are 1/72 inch, so multiplying by 25.4/72 (about 0.353) gives millimetres, the
    // template's unit. For example, 72 pt becomes 25.4 mm.
    const double mm = 25.4 / 72;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto w = it.next();
        words.append({w.captured(1).toDouble() * mm, w.captured(2).toDouble() * mm, w.captured(3).toDouble() * mm,
                      w.captured(4)});
    }
    // Labels fill the sheet's first row left to right; each price line must lie inside its text box.
    const Sheet &sheet = t.page.sheet;
    // The paper size is one label's size. The sheet places labels in columns separated by
    // columnGap, starting at its own left and top margins.
    const QSizeF label = t.page.paper.sizeMm();
    for (int k = 0; k < 3; ++k) {
        // Label k's box left is the sheet margin, plus k label-widths and k gaps, plus the label's
        // page margin, plus the object's x. For k = 2 that is sheet.left + 2 × (width + gap) +
        // page.left + x.
        const double left = sheet.left + k * (label.width() + sheet.columnGap) + t.page.left + price->x;
        const double right = left + price->width;
        const double top = sheet.top + t.page.top + price->y;
        QString line;
        double lineLeft = 1e9, lineRight = -1e9;
        // Words are gathered with 8 mm of slack on each side and within one box height vertically.
        // A word that overruns the box is therefore still collected, and the bounds checks below
        // catch it.
        for (const Word &w : words)
            if (w.left > left - 8 && w.right < right + 8 && std::abs(w.top - top) < price->height) {
                line += w.text;
                lineLeft = std::min(lineLeft, w.left);
                lineRight = std::max(lineRight, w.right);
            }
        // For example, prices[1] = 12800.5 gives the expected line "零售价￥12800.50".
        const QString want = QStringLiteral("零售价￥") + QString::number(prices[k], 'f', 2);
        EXPECT_EQ(line, want) << k;
        // 0.2 mm absorbs the difference between glyph bounds reported by pdftotext and the box
        // edges.
        EXPECT_GE(lineLeft, left - 0.2) << k << ": " << line.toStdString();
        EXPECT_LE(lineRight, right + 0.2) << k << ": " << line.toStdString();
    }
}

TEST(ReportRender, BarcodesDecodeBack)
{
    Folder dir;
    const struct {
        BarcodeType type;
        const char *data;
        const char *decoded;
        const char *symbology;
    } cases[] = {
        {BarcodeType::Ean13, "690123456789", "6901234567892", "EAN-13"},  // check digit added
        {BarcodeType::Ean13, "6901234567892", "6901234567892", "EAN-13"}, // check digit verified
        {BarcodeType::Code128, "TM-2024/0042abc", "TM-2024/0042abc", "CODE-128"},
        {BarcodeType::Code39, "LENS-42", "LENS-42", "CODE-39"},
    };
    int n = 0;
    for (const auto &c : cases) {
        // A 50 x 20 mm barcode at 300 dpi on white, with room around it.
        const double dpm = 300 / 25.4;
        QImage img(int(70 * dpm), int(30 * dpm), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            // After scaling, the rectangle given to drawBarcode is in millimetres.
            p.scale(dpm, dpm);
            EXPECT_TRUE(drawBarcode(p, QRectF(10, 5, 50, 20), c.type, QString::fromLatin1(c.data), true, 1.0))
                << c.data;
        }
        // The painter's scope has already closed, so all drawing is finished before the image is
        // written.
        const QString png = dir.path(QStringLiteral("code%1.png").arg(n++));
        ASSERT_TRUE(img.save(png));
        QString out;
        // When zbarimg is missing, tool has already recorded a failure, so the remaining cases are
        // skipped.
        if (!tool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}, &out))
            return;
        // zbarimg -q prints "SYMBOLOGY:data". The 12-digit EAN case reads back as
        // "EAN-13:6901234567892", with the check digit 2 appended by the encoder.
        EXPECT_EQ(out.trimmed(), QStringLiteral("%1:%2").arg(QLatin1String(c.symbology), QLatin1String(c.decoded)))
            << c.data;
    }
}

TEST(ReportRender, UnencodableBarcodePrintsANoticeNotAFailure)
{
    const struct {
        BarcodeType type;
        const char *data;
    } bad[] = {{BarcodeType::Ean13, "69012345678A"}, {BarcodeType::Ean13, "6901234567890"}, // wrong check digit
               {BarcodeType::Ean13, "12345"},        {BarcodeType::Code39, "lens_42"},
               {BarcodeType::Code128, "镜片"},       {BarcodeType::Code128, " "}};
    // Each bad value must make drawBarcode return false: a letter in EAN-13, a wrong EAN check
    // digit, too few digits, lower case and '_' in Code 39, Chinese in Code 128, and a blank
    // value.
    for (const auto &c : bad) {
        const QString data = QString::fromUtf8(c.data);
        QImage img(400, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        EXPECT_FALSE(drawBarcode(p, QRectF(0, 0, 400, 200), c.type, data, true, 8.0)) << c.data;
    }
    QImage good(400, 200, QImage::Format_RGB32);
    QPainter gp(&good);
    // This is the control case. "LENS 42" uses only Code 39 characters, the space included, so the
    // false results above come from the data, not from the canvas or size.
    EXPECT_TRUE(drawBarcode(gp, QRectF(0, 0, 400, 200), BarcodeType::Code39, QStringLiteral("LENS 42"), true, 8.0));

    // In a report the rest of the label still prints, with the notice in the barcode's place.
    Folder dir;
    // Each data band is 30 mm high on a 40 mm page with 2 mm margins, leaving 36 mm, so only one
    // row fits a page. The two rows below give two pages.
    const QString path = dir.write(QStringLiteral("bad.frf"), R"(<report>
      <page width="60" height="40" left="2" top="2" right="2" bottom="2"/>
      <band type="masterData" height="30" dataset="frDBDataSet1">
        <text x="0" y="0" width="50" height="6">[frDBDataSet1."name"]</text>
        <barcode x="0" y="8" width="50" height="20" type="ean13" data="[frDBDataSet1.&quot;code&quot;]"/>
      </band>
    </report>)");
    // The first row's code cannot be an EAN-13. The second is a valid 12-digit EAN whose check
    // digit is added.
    auto m = model({QStringLiteral("name"), QStringLiteral("code")},
                   {{QStringLiteral("镜布"), QStringLiteral("NOTADIGIT")}, {QStringLiteral("镜盒"),
                                                                            QStringLiteral("690123456789")}});
    Report r;
    ASSERT_TRUE(r.load(path));
    r.bindDataset(QStringLiteral("frDBDataSet1"), m.get());
    const QString pdf = dir.path(QStringLiteral("bad.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(squeeze(pages[0]).contains(QStringLiteral("镜布")));
    // The failing row's name and its raw code value both still print, and the notice text stands
    // where the bars would be.
    EXPECT_TRUE(squeeze(pages[0]).contains(QStringLiteral("NOTADIGIT")));
    EXPECT_TRUE(squeeze(pages[0]).contains(barcodeNotice()));
    // The valid code on page 2 draws bars, so no notice appears there.
    EXPECT_FALSE(squeeze(pages[1]).contains(barcodeNotice()));
}

TEST(ReportRender, PrintingMakesTheCopiesThePrinterCannot)
{
    Folder dir;
    auto lines = billLines(40);
    Report r;
    ui::Script script;
    ASSERT_TRUE(r.load(shipped(QStringLiteral("jp_rk1.frf"))));
    r.bindDataset(QStringLiteral("frDBDataSet1"), lines.get());
    // This goes through the private implementation to call Document::print directly with a copy
    // count.
    auto doc = r.impl()->document();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.path(QStringLiteral("copies.pdf"));
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(doc->print(&printer, 3));
    const QStringList pages = pdfPages(pdf);
    // Three copies of the two-page bill make six PDF pages, each copy whole in turn. pages[2]
    // starts the second copy and pages[5] ends the third.
    ASSERT_EQ(pages.size(), 6);
    EXPECT_TRUE(squeeze(pages[2]).contains(QStringLiteral("第1页/共2页")));
    EXPECT_TRUE(squeeze(pages[5]).contains(QStringLiteral("第2页/共2页")));
}

TEST(ReportRender, PagesAsPicturesAndCjkGlyphs)
{
    // The page picture has the page's proportions and ink on it; Chinese text is drawn with real glyphs (not boxes):
    // two different characters give different pictures.
    Folder dir;
    auto lines = billLines(3);
    Report r;
    ui::Script script;
    ASSERT_TRUE(r.load(shipped(QStringLiteral("jp_rk1.frf"))));
    r.bindDataset(QStringLiteral("frDBDataSet1"), lines.get());
    setBillVariables(r);
    const QImage page = r.renderPage(0, 100);
    // A4 at 100 dpi is 210 / 25.4 × 100 = 826.8, rounded to 827 pixels wide, and 297 / 25.4 × 100
    // = 1169.3, rounded to 1169 pixels high.
    EXPECT_EQ(page.width(), qRound(210 / 25.4 * 100));
    EXPECT_EQ(page.height(), qRound(297 / 25.4 * 100));
    if (qEnvironmentVariableIsSet("VEX_REPORT_SHOTS"))
        page.save(QDir(qEnvironmentVariable("VEX_REPORT_SHOTS")).filePath(QStringLiteral("bill.png")));

    // Each call writes one character into a 20 × 20 mm one-band template, reusing the same file
    // name, and renders it at 200 dpi.
    auto glyph = [&](const QString &ch) {
        const QString path = dir.write(QStringLiteral("g.frf"), QStringLiteral(
            "<report><page width=\"20\" height=\"20\" left=\"0\" top=\"0\" right=\"0\" bottom=\"0\"/>"
            "<band type=\"reportTitle\" height=\"20\"><text width=\"20\" height=\"20\" size=\"30\" "
            "align=\"center\">%1</text></band></report>").arg(ch).toUtf8());
        Report g;
        EXPECT_TRUE(g.load(path));
        return g.renderPage(0, 200);
    };
    // If the font lacked the characters, both would draw the same missing-glyph box and the
    // pictures would compare equal.
    EXPECT_NE(glyph(QStringLiteral("镜")), glyph(QStringLiteral("片")));
}

TEST(ReportRender, DatasetsFromQueriesAndModels)
{
    ui::Script script;
    // A named connection keeps this in-memory database apart from the default connection. It is
    // closed and removed at the end.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("report_test"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table t(class_id text, je numeric, name text)")));
        // Class '02' has a at 10.5 and b at 4.5, summing to 15. Class '04' has only c at 7.
        ASSERT_TRUE(q.exec(QStringLiteral("insert into t values ('02', 10.5, 'a'), ('02', 4.5, 'b'), ('04', 7, 'c')")));
    }
    Folder dir;
    // Fields are written both quoted and unquoted in this template, so both forms must resolve.
    const QString path = dir.write(QStringLiteral("sums.frf"), R"(<report>
      <page width="100" height="200" left="0" top="0" right="0" bottom="0"/>
      <band type="masterData" height="5" dataset="frDBDataSet_prn2"><text width="90" height="5">[frDBDataSet_prn2."name"]</text></band>
      <band type="masterFooter" height="5"><text width="90" height="5">类2合计[SUM(frDBDataSet_prn2."je")|0.00] [var_sl2]</text></band>
      <band type="masterData" height="5" dataset="frDBDataSet_prn4"><text width="90" height="5">[frDBDataSet_prn4.name]</text></band>
      <band type="masterFooter" height="5"><text width="90" height="5">类4合计[SUM(frDBDataSet_prn4.je)|0.00]</text></band>
      <band type="masterData" height="5" dataset="frDBDataSet1"><text width="90" height="5">[frDBDataSet1."货品"]</text></band>
    </report>)");
    Report r;
    ASSERT_TRUE(r.load(path));
    // A bound parameter, not spliced text: a quote in the value is just a value.
    r.bindQuery(QStringLiteral("frDBDataSet_prn2"), db, QStringLiteral("select * from t where class_id = ? order by name"),
                {QStringLiteral("02")});
    // The bound value matches no class_id, so prn4 stays empty and its footer sums nothing. If the
    // text were spliced into the SQL, it would select every row.
    r.bindQuery(QStringLiteral("frDBDataSet_prn4"), db, QStringLiteral("select * from t where class_id = ?"),
                {QStringLiteral("04' or '1'='1")});
    r.setVariable(QStringLiteral("var_sl2"), QStringLiteral("2"));
    grid::Dataset goods;
    // A dataset opened straight on the connection, with name aliased to 货品 and sorted descending,
    // so it yields c, b, a.
    goods.open(db, QStringLiteral("select name as 货品 from t order by name desc"));
    r.bindDataset(QStringLiteral("frDBDataSet1"), &goods);
    // The expected list traces the bands in order: prn2 rows a, b; its footer 10.5 + 4.5 = "15.00"
    // followed by var_sl2; no prn4 rows; its footer "0.00"; then the goods rows c, b, a.
    EXPECT_EQ(r.pageTexts(0), (QStringList{"a", "b", "类2合计15.00 2", "类4合计0.00", "c", "b", "a"}));

    // A query that fails is reported and leaves the dataset empty.
    r.bindQuery(QStringLiteral("frDBDataSet_prn4"), db, QStringLiteral("select * from no_such_table"));
    // Only the failed query was reported. The earlier bindings raised nothing.
    EXPECT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages().value(0).kind, QStringLiteral("error"));
    // Index 3 is still the prn4 footer, now summing an empty dataset after the failed rebind.
    EXPECT_EQ(r.pageTexts(0).value(3), QStringLiteral("类4合计0.00"));
    db.close();
    // The last handle to the connection is dropped before removeDatabase, which Qt warns about if
    // a QSqlDatabase still refers to the connection.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("report_test"));
}

TEST(ReportRender, ABoundDatasetIsReadByFieldNameInTheOrderShownAtEachPrint)
{
    auto m = model({QStringLiteral("material_name")}, {{QStringLiteral("镜片")}, {QStringLiteral("镜架")}});
    Folder dir;
    // The template names the field in upper case while the dataset calls it material_name, so the
    // lookup must ignore case.
    const QString path = dir.write(QStringLiteral("g.frf"), R"(<report>
      <band type="masterData" height="5" dataset="frDBDataSet1">
        <text width="90" height="5">[frDBDataSet1."MATERIAL_NAME"]</text>
      </band></report>)");
    ui::Script script;
    Report r;
    ASSERT_TRUE(r.load(path));
    r.bindDataset(QStringLiteral("frDBDataSet1"), m.get());
    EXPECT_EQ(r.pageTexts(0), (QStringList{QStringLiteral("镜片"), QStringLiteral("镜架")}));
    // Sorted and filtered as the grid shows it, seen at the next print.
    m->sortBy(0, Qt::AscendingOrder);
    EXPECT_EQ(r.pageTexts(0), (QStringList{QStringLiteral("镜架"), QStringLiteral("镜片")}));
    // The filter keeps only rows whose material_name contains 片, leaving 镜片.
    m->setFilterTexts({{QStringLiteral("material_name"), QStringLiteral("片")}});
    EXPECT_EQ(r.pageTexts(0), QStringList{QStringLiteral("镜片")});
    // A dataset the window deleted prints as none.
    m.reset();
    EXPECT_TRUE(r.pageTexts(0).isEmpty());
}

TEST(ReportRender, PageSubtotalsSumTheRowsOfEachPage)
{
    ui::Script script;
    Folder dir;
    // Four rows fit a page above the subtotal and the footer; the summary still sums everything.
    const QString path = dir.write(QStringLiteral("sub.frf"), R"(<report>
      <page width="100" height="60" left="0" top="0" right="0" bottom="0"/>
      <band type="masterData" height="10" dataset="frDBDataSet1">
        <text width="100" height="10">行[frDBDataSet1."amount"]</text></band>
      <band type="reportSummary" height="10"><text width="100" height="10">合计[SUM(frDBDataSet1."fact_money")]</text></band>
      <band type="pageSubtotal" height="10">
        <text width="100" height="10">小计[COUNT]行[SUM(frDBDataSet1."fact_money")|0.00]</text></band>
      <band type="pageFooter" height="10"><text width="100" height="10">页[PAGE#]</text></band>
    </report>)");
    // fact_money on rows 1–4 sums to 2.5 × 10 = 25, rows 5–8 to 2.5 × 26 = 65, and rows 9–10 to
    // 2.5 × 19 = 47.5. All ten sum to 2.5 × 55 = 137.5.
    auto lines = billLines(10); // fact_money = 2.5 × row number
    Report r;
    ASSERT_TRUE(r.load(path));
    r.bindDataset(QStringLiteral("frDBDataSet1"), lines.get());
    const QString pdf = dir.path(QStringLiteral("sub.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    const QStringList pages = pdfPages(pdf);
    // The 60 mm page minus the 10 mm subtotal and 10 mm footer leaves 40 mm, which is four 10 mm
    // rows. Ten rows make pages of 4, 4 and 2, and the summary fits on the third page.
    ASSERT_EQ(pages.size(), 3);
    const struct {
        const char *subtotal, *lastRow;
    } want[] = {{"小计4行25.00", "行4"}, {"小计4行65.00", "行8"}, {"小计2行47.50", "行10"}};
    for (int i = 0; i < 3; ++i) {
        const QString text = squeeze(pages[i]);
        EXPECT_TRUE(text.contains(QString::fromUtf8(want[i].subtotal))) << i << ": " << pages[i].toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(want[i].lastRow))) << i;
        // The subtotal sits between the page's last row and its footer.
        EXPECT_LT(text.indexOf(QString::fromUtf8(want[i].lastRow)), text.indexOf(QStringLiteral("小计")));
        EXPECT_LT(text.indexOf(QStringLiteral("小计")), text.indexOf(QStringLiteral("页%1").arg(i + 1)));
    }
    // The summary has no format, so the plain sum prints as "137.5", against "0.00" in the
    // subtotals.
    EXPECT_TRUE(squeeze(pages[2]).contains(QStringLiteral("合计137.5")));
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST(ReportRender, ADatasetWithoutADataBandIsReadAtItsCurrentRow)
{
    auto head = model({QStringLiteral("bill_id")}, {{QStringLiteral("H1")}, {QStringLiteral("H2")}});
    auto lines = model({QStringLiteral("material_name")}, {{QStringLiteral("镜片")}, {QStringLiteral("镜架")}});
    Folder dir;
    const QString path = dir.write(QStringLiteral("h.frf"), R"(<report>
      <band type="reportTitle" height="5"><text width="90" height="5">单号[head."bill_id"]，首行[lines."material_name"]</text></band>
      <band type="masterData" height="5" dataset="lines">
        <text width="90" height="5">[lines."material_name"][head."bill_id"]</text>
      </band></report>)");
    ui::Script script;
    Report r;
    ASSERT_TRUE(r.load(path));
    r.bindDataset(QStringLiteral("head"), head.get());
    r.bindDataset(QStringLiteral("lines"), lines.get());
    // head has no data band and is read at its current row, row 0, giving H1. lines is read at its
    // first row in the title, and row by row in its own band.
    EXPECT_EQ(r.pageTexts(0), (QStringList{QStringLiteral("单号H1，首行镜片"), QStringLiteral("镜片H1"), QStringLiteral("镜架H1")}));
    // Moving head's current row changes what the next print shows, without rebinding.
    head->setCurrentRow(1);
    EXPECT_EQ(r.pageTexts(0).value(0), QStringLiteral("单号H2，首行镜片"));
}

namespace {

// Every text of the template's first `sheets` sheets as painted on paper at 300 dpi, each with its box (the engine
// draws a text's frame just before its text, so every text is framed here to show its box).
QList<vextest::PaintedText> paintedWithBoxes(Template t, const DatasetMap &datasets, const VariableMap &variables,
                                             int sheets = 2)
{
    // The template is a copy, so removing every non-text object and framing every text on all
    // sides leaves the caller's template as it was.
    for (Band &b : t.bands) {
        b.objects.removeIf([](const Object &o) { return o.kind != ObjectKind::Text; });
        for (Object &o : b.objects)
            o.frame = FrameAll;
    }
    const Document doc(t, datasets, variables, QString());
    const double dpm = 300 / 25.4;
    const QSizeF sheet = doc.sheetSizeMm();
    // The extra pixel on each side keeps truncation from clipping the sheet's right and bottom
    // edges.
    vextest::PaintedTexts paper(QSize(int(sheet.width() * dpm) + 1, int(sheet.height() * dpm) + 1), 300);
    QPainter p(&paper);
    // This paints at most `sheets` sheets, and fewer when the document has fewer.
    for (int s = 0; s < std::min(sheets, doc.sheetCount()); ++s)
        doc.paintSheet(p, s, dpm);
    p.end();
    return paper.painted();
}

// What is drawn in each box, boxes top to bottom and left to right: its text (a text may be drawn in runs, one a font
// or a line) and the size of its type.
struct DrawnBox {
    QString text;
    int pixelSize = 0;
};
QList<DrawnBox> drawnByBox(const QList<vextest::PaintedText> &painted)
{
    // Runs are keyed by their box's top-left corner in whole pixels. QMap orders the keys top
    // first, then left, which gives the box order described above. Two boxes at the same
    // whole-pixel corner would merge.
    QMap<std::pair<int, int>, DrawnBox> boxes;
    for (const vextest::PaintedText &t : painted) {
        DrawnBox &b = boxes[{int(t.box.top()), int(t.box.left())}];
        b.text += t.text;
        // The size kept is the last run's, so a box drawn in runs of different sizes reports only
        // its final one.
        b.pixelSize = t.font.pixelSize();
    }
    return boxes.values();
}

} // namespace

// On paper there is no tool tip: a figure (an amount, a price, a date, a bill number) too wide for its box prints whole
// in smaller type, inside its box, whatever the box's own settings; words too wide are cut with a visible "…", and a
// wrapping box keeps wrapping them. What fits prints as it did.
TEST(ReportRender, AFigureShrinksToItsBoxAndWordsAreCutWithAMark)
{
    const QString name = QStringLiteral("超韧树脂非球面防蓝光近视镜片（加硬加膜）");
    enum How { Fits, Shrunk, Cut };
    struct Case {
        const char *what;
        double width;
        const char *attributes;
        QString text;
        QVariant value;
        QString drawn; // whole, or the start of the words cut
        How how;
    } cases[] = {
        {"合计 in a money box", 20, "align=\"right\" format=\"#,##0.00\"", "[v]", 1281131.64, "1,281,131.64", Shrunk},
        {"the money type's largest", 20, "align=\"right\" format=\"#,##0.00\"", "[v]",
         QStringLiteral("-99999999999999.99"), "-99,999,999,999,999.99", Shrunk},
        {"单价 that fits", 40, "align=\"right\" format=\"0.00\"", "[v]", 1234567.89, "1234567.89", Fits},
        {"a figure in a shrinking box", 12, "shrink=\"true\"", "[v]", 12346279.36, "12346279.36", Shrunk},
        {"a figure in a wrapping box", 12, "wrap=\"true\"", "[v|#,##0.00]", 12346279.36, "12,346,279.36", Shrunk},
        {"words and figures", 30, "", "应付金额：[v|#,##0.00]", 12346279.36, "应付金额：12,346,279.36", Shrunk},
        {"a bill number", 15, "", "[v]", QStringLiteral("RK20240305001"), "RK20240305001", Shrunk},
        {"a date", 12, "", "[v|yyyy年M月d日]", QDate(2024, 12, 25), "2024年12月25日", Shrunk},
        {"a figure written in the template", 5, "shrink=\"true\"", "11051143.58", {}, "11051143.58", Shrunk},
        {"a name", 20, "", "[v]", name, "超韧", Cut},
        {"a name in a shrinking box", 6, "shrink=\"true\"", "[v]", name + name, "超", Cut},
        {"a name that fits", 80, "", "[v]", name, name, Fits},
    };
    // Each case gets an 8 mm title band holding the same text twice: once in a box of the case's
    // width at x = 0, and once in a 95 mm box at x = 100, as a reference.
    QString xml = QStringLiteral("<report><page width=\"200\" height=\"200\" left=\"5\" top=\"5\" right=\"5\" "
                                 "bottom=\"5\"/>");
    VariableMap variables;
    int n = 0;
    for (const Case &c : cases) {
        const QString var = QStringLiteral("v%1").arg(n);
        // Each "[v" in the text becomes "[v<n>", so every case reads its own variable. Case 4's
        // "[v|#,##0.00]" becomes "[v4|#,##0.00]". The template-written figure has no "[v" and uses
        // no variable.
        xml += QStringLiteral("<band type=\"reportTitle\" height=\"8\"><text x=\"0\" width=\"%1\" height=\"6\" %2>%3"
                              "</text><text x=\"100\" width=\"95\" height=\"6\" %2>%3</text></band>")
                   .arg(c.width)
                   .arg(QLatin1String(c.attributes), QString(c.text).replace(QStringLiteral("[v"), "[" + var));
        variables.insert(var, c.value);
        ++n;
    }
    Template t;
    QString error;
    ASSERT_TRUE(t.parse((xml + QStringLiteral("</report>")).toUtf8(), &error)) << error.toStdString();
    const QList<vextest::PaintedText> painted = paintedWithBoxes(t, {}, variables);
    for (const vextest::PaintedText &p : painted)
        EXPECT_TRUE(p.fitsAcross(0.05 * 300 / 25.4)) << p.text.toStdString() << " drawn over its box";
    const auto drawn = drawnByBox(painted);
    // Band tops increase and both boxes of a band share a top, so index 2i is a case's narrow box
    // and 2i + 1 its wide box.
    ASSERT_EQ(drawn.size(), 2 * n);
    for (int i = 0; i < n; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const DrawnBox &inBox = drawn[2 * i];
        const DrawnBox &inWideBox = drawn[2 * i + 1]; // the same text in a box of 95 mm
        if (c.how == Cut) {
            // A cut text must end with U+2026 (…) and begin with the words given in drawn. The
            // wide box's text must begin with the narrow text minus that mark, so the cut keeps
            // the beginning.
            EXPECT_TRUE(inBox.text.endsWith(QChar(0x2026)) && inBox.text.startsWith(c.drawn))
                << inBox.text.toStdString();
            EXPECT_TRUE(inWideBox.text.startsWith(inBox.text.chopped(1))) << inBox.text.toStdString();
        } else {
            EXPECT_EQ(inBox.text, c.drawn);
            EXPECT_EQ(inWideBox.text, c.drawn);
        }
        // Only a figure that does not fit is drawn in smaller type (and anything in a box set to shrink).
        if (!QLatin1String(c.attributes).contains(QLatin1String("shrink"))) {
            if (c.how == Shrunk)
                EXPECT_LT(inBox.pixelSize, inWideBox.pixelSize);
            else
                EXPECT_EQ(inBox.pixelSize, inWideBox.pixelSize);
        }
    }
}

// Every shipped template (bills, lists, reports, the till's receipt, the cheques) prints figures of 10^7 and the
// largest the money type holds in every variable and field whole, each inside its box: nothing is cut but words.
TEST(ReportRender, EveryShippedTemplatePrintsEveryFigureWholeInsideItsBox)
{
    // The first pattern captures what lies inside each [...]. The second matches dataset.field,
    // with or without quotes around the field. The third matches bare identifiers.
    const QRegularExpression expression(QStringLiteral("\\[([^\\]]*)\\]"));
    const QRegularExpression field(QStringLiteral("(\\w+)\\.\"?(\\w+)\"?"));
    const QRegularExpression name(QStringLiteral("\\b([A-Za-z_]\\w*)\\b"));
    const QStringList files = QDir(QDir(sourceDir()).filePath(QStringLiteral("printtable")))
                                  .entryList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name);
    // The floor on the template count stops a wrong or empty folder from passing with nothing
    // checked.
    ASSERT_GT(files.size(), 70);
    struct Magnitude {
        const char *value;
        QStringList whole; // as a box prints it, under the formats the templates give
    } magnitudes[] = {
        {"12346279.36", {"12,346,279.36", "12346279.36", "12346279.4"}},
        {"-99999999999999.99", {"-99,999,999,999,999.99", "-99999999999999.99", "-99999999999999.9"}},
    };
    for (const QString &file : files) {
        Template t;
        QFile f(shipped(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString error;
        ASSERT_TRUE(t.parse(f.readAll(), &error)) << file.toStdString() << ": " << error.toStdString();
        // Every field of every dataset and every variable the template names holds the figure.
        QMap<QString, QStringList> fields;
        QSet<QString> variables;
        for (const Band &b : t.bands) {
            if (!b.dataset.isEmpty())
                fields[b.dataset.toLower()];
            for (const Object &o : b.objects)
                for (auto e = expression.globalMatch(o.text + o.data); e.hasNext();) {
                    // Anything after '|' is a format and is dropped before names are collected.
                    QString inside = e.next().captured(1).section(QLatin1Char('|'), 0, 0);
                    for (auto m = field.globalMatch(inside); m.hasNext();) {
                        const auto fm = m.next();
                        fields[fm.captured(1).toLower()] << fm.captured(2);
                    }
                    // Dataset.field references are removed first, so their parts are not taken for
                    // variables.
                    inside.remove(field);
                    for (auto m = name.globalMatch(inside); m.hasNext();)
                        variables << m.next().captured(1).toLower();
                }
        }
        for (const Magnitude &magnitude : magnitudes) {
            SCOPED_TRACE((file + QStringLiteral(" with ") + magnitude.value).toStdString());
            std::vector<std::unique_ptr<grid::Dataset>> owned;
            DatasetMap datasets;
            for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
                QList<grid::Field> fs;
                std::vector<QVariant> row;
                // Field names are de-duplicated. Each becomes a Currency field holding the
                // magnitude as text, and the two equal rows make data bands repeat.
                for (const QString &fieldName : QSet<QString>(it->begin(), it->end())) {
                    fs.append({fieldName, grid::FieldKind::Currency});
                    row.emplace_back(QString::fromLatin1(magnitude.value));
                }
                owned.push_back(std::make_unique<grid::Dataset>());
                owned.back()->setRows(fs, {row, row});
                datasets.insert(it.key(), owned.back().get());
            }
            VariableMap values;
            for (const QString &v : variables)
                if (!fields.contains(v) && !v.startsWith(QStringLiteral("frdbdataset"))
                    && !QStringList{"sum", "count", "date", "time", "page", "totalpages", "line"}.contains(v))
                    values.insert(v, QString::fromLatin1(magnitude.value));

            // When VEX_REPORT_SHOTS is set, each template and magnitude is also written as
            // "<template>-<value>.pdf" for a person to look at.
            if (qEnvironmentVariableIsSet("VEX_REPORT_SHOTS"))
                Document(t, datasets, values, QString())
                    .writePdf(QDir(qEnvironmentVariable("VEX_REPORT_SHOTS"))
                                  .filePath(QStringLiteral("%1-%2.pdf").arg(file.section('.', 0, 0),
                                                                            QLatin1String(magnitude.value))));
            const QList<vextest::PaintedText> painted = paintedWithBoxes(t, datasets, values);
            ASSERT_FALSE(painted.isEmpty());
            // whole turns true once any painted text holds the magnitude in one of its printed
            // forms. This shows the value reached at least one box of the template.
            bool whole = false;
            for (const vextest::PaintedText &p : painted) {
                EXPECT_TRUE(p.fitsAcross(0.05 * 300 / 25.4)) << p.text.toStdString() << " drawn over its box";
                // A text that has both the … mark and a digit counts as a cut figure.
                EXPECT_FALSE(p.text.contains(QChar(0x2026)) && p.text.contains(QRegularExpression("[0-9]")))
                    << p.text.toStdString() << ": a figure cut";
                for (const QString &w : magnitude.whole)
                    whole = whole || p.text.contains(w);
            }
            EXPECT_TRUE(whole) << "no figure drawn whole";
        }
    }
}
