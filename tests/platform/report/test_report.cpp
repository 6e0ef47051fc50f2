// Template format, expressions, formats and pagination.
#include "report_fixture.h"

#include "platform/report/engine.h"
#include "platform/report/expr.h"
#include "platform/report/template.h"

#include <QDate>
#include <deque>

using namespace report;
using namespace reporttest;

// ---- Template format -------------------------------------------------------------------------------------------------

namespace {

// A template that uses every element and attribute of the format.
const char *kEverything = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page width="60" height="35" orientation="landscape" left="2" top="2.5" right="3" bottom="1">
    <sheet size="A4" columns="3" rows="8" left="9" top="8.5" columnGap="3" rowGap="1"/>
  </page>
  <band type="reportTitle" height="12.5">
    <text name="title" x="1" y="2" width="50" height="8" font="黑体" size="14" bold="true" italic="true"
          underline="true" align="center" valign="top" frame="left,bottom" frameWidth="0.5" color="#ff0000"
          wrap="true" shrink="true" format="#,##0.00">标题 [var_bt] &amp; [frDBDataSet1."a b"]</text>
    <line x="0" y="11" width="50" height="0" lineWidth="0.4" color="#0000ff"/>
    <rect x="0" y="0" width="55" height="12" lineWidth="0" fill="#eeeeee"/>
    <image x="0" y="0" width="10" height="10" file="form.png" keepAspect="false" print="false"/>
  </band>
  <band type="pageHeader" height="5"/>
  <band type="masterHeader" height="5"/>
  <band type="masterData" height="6" dataset="frDBDataSet1">
    <barcode x="1" y="1" width="40" height="15" type="ean13" data="[frDBDataSet1.&quot;tmcode&quot;]" showText="false"/>
  </band>
  <band type="detailData" height="6" dataset="frDBDataSet2" masterKey="id" detailKey="master_id">
    <barcode x="1" y="1" width="40" height="15" type="code39" data="ABC"/>
  </band>
  <band type="masterFooter" height="5"/>
  <band type="reportSummary" height="5"/>
  <band type="pageFooter" height="5"/>
</report>
)";

} // namespace

// Parses kEverything, checks a sample of what was read, then serializes and parses again. The
// rebuilt template must compare equal through Template's operator==. A second serialize must also
// give the same bytes, so writing an unchanged template back out always produces identical text.
TEST(ReportTemplate, EveryAttributeSurvivesARoundTrip)
{
    Template t;
    QString error;
    ASSERT_TRUE(t.parse(kEverything, &error)) << error.toStdString();

    // What was read
    EXPECT_EQ(t.page.paper.sizeMm(), QSizeF(60, 35)); // landscape of an already wide page stays as it is
    // The sheet element's presence alone turns sheet layout on; kEverything gives it no separate
    // switch.
    EXPECT_TRUE(t.page.sheet.enabled);
    EXPECT_EQ(t.page.sheet.columns, 3);
    EXPECT_DOUBLE_EQ(t.page.sheet.top, 8.5);
    // The eight band elements keep document order, so index 0 is reportTitle, 3 is masterData and
    // 4 is detailData. The indices used below depend on that order.
    ASSERT_EQ(t.bands.size(), 8);
    const Object &title = t.bands[0].objects[0];
    // The &amp; entity comes back as a plain ampersand. The bracketed expressions are stored
    // exactly as written and are not evaluated at parse time.
    EXPECT_EQ(title.text, QStringLiteral("标题 [var_bt] & [frDBDataSet1.\"a b\"]"));
    // The comma list "left,bottom" becomes the bitwise OR of the two frame flags.
    EXPECT_EQ(title.frame, FrameLeft | FrameBottom);
    EXPECT_EQ(title.align, HAlign::Center);
    EXPECT_EQ(title.valign, VAlign::Top);
    EXPECT_EQ(title.color, QColor(255, 0, 0));
    EXPECT_TRUE(title.wrap && title.shrink && title.bold && title.italic && title.underline);
    EXPECT_EQ(t.bands[0].objects[3].kind, ObjectKind::Image);
    EXPECT_FALSE(t.bands[0].objects[3].print);
    // The &quot; entities inside the data attribute decode to real quotes around the field name.
    EXPECT_EQ(t.bands[3].objects[0].data, QStringLiteral("[frDBDataSet1.\"tmcode\"]"));
    EXPECT_FALSE(t.bands[3].objects[0].showText);
    EXPECT_EQ(t.bands[4].detailKey, QStringLiteral("master_id"));
    EXPECT_EQ(t.bands[4].objects[0].barcode, BarcodeType::Code39);

    // Written and read again: the same template, and the same text when written twice.
    const QByteArray once = t.serialize();
    Template again;
    // The serialized text is streamed with the error so a failing parse shows what was written.
    ASSERT_TRUE(again.parse(once, &error)) << error.toStdString() << once.toStdString();
    EXPECT_EQ(again, t);
    EXPECT_EQ(again.serialize(), once);
}

// Each template found through shipped() must parse and also survive a serialize and parse round
// trip unchanged. The loop covers both files.
TEST(ReportTemplate, ShippedTemplatesParse)
{
    for (const char *name : {"jp_rk1.frf", "tmprint.frf"}) {
        QFile f(shipped(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        Template t;
        QString error;
        // EXPECT rather than ASSERT, so a failure in the first file still lets the loop report on
        // the second.
        EXPECT_TRUE(t.parse(f.readAll(), &error)) << name << ": " << error.toStdString();
        Template again;
        ASSERT_TRUE(again.parse(t.serialize(), &error));
        EXPECT_EQ(again, t) << name;
    }
}

// Every case must be refused, and the error text must contain the case's needle. The needle is a
// line number, an attribute or element name, or a word of the message.
TEST(ReportTemplate, MalformedTemplatesAreRefusedWithTheLine)
{
    struct Case {
        const char *xml;
        const char *needle; // part of the error text
    };
    const Case cases[] = {
        {"", "report"},
        {"<html/>", "report"},
        {"<report><band type=\"masterData\" dataset=\"d\" height=\"6\"><text>x</band></report>", "第 1 行"},
        {"<report>\n<band type=\"middle\" height=\"5\"/></report>", "第 2 行"},
        {"<report><band type=\"pageHeader\" height=\"five\"/></report>", "height"},
        {"<report><band type=\"masterData\" height=\"5\"/></report>", "dataset"},
        {"<report><band type=\"pageHeader\" height=\"5\"><circle/></band></report>", "circle"},
        {"<report><band type=\"pageHeader\" height=\"5\"><text align=\"middle\">a</text></band></report>", "对齐"},
        {"<report><band type=\"pageHeader\" height=\"5\"><text bold=\"maybe\">a</text></band></report>", "bold"},
        {"<report><band type=\"pageHeader\" height=\"5\"><barcode type=\"qr\"/></band></report>", "qr"},
        {"<report><page size=\"A9\"/></report>", "A9"},
        {"<report><page size=\"custom\"/></report>", "自定义"},
        {"<report><page><sheet columns=\"0\"/></page></report>", "columns"},
        {"<report><bands/></report>", "bands"},
    };
    for (const Case &c : cases) {
        Template t;
        QString error;
        // For the first case QByteArray("") is an empty array, so parse sees no input at all.
        EXPECT_FALSE(t.parse(QByteArray(c.xml), &error)) << c.xml;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.needle))) << c.xml << " -> " << error.toStdString();
    }
}

// ---- Expressions and formats -----------------------------------------------------------------------------------------

namespace {

// A dataset holding the values as given (text fields, so nothing is converted), kept for the whole test program
// because documents and scopes only point at their datasets.
grid::Dataset *rowsDataset(const QStringList &fields, const QList<QVariantList> &rows)
{
    // A static deque keeps every dataset alive until the program ends. emplace_back on a deque
    // never moves existing elements, so pointers handed out by earlier calls stay valid as more
    // datasets are added.
    static std::deque<grid::Dataset> pool;
    grid::Dataset &d = pool.emplace_back();
    QList<grid::Field> fs;
    for (const QString &f : fields)
        fs.append({f, grid::FieldKind::String});
    std::vector<std::vector<QVariant>> data;
    // Each QVariantList row becomes one vector of QVariant in the same column order as fields.
    for (const auto &r : rows)
        data.emplace_back(r.begin(), r.end());
    // The row data is moved in, so setRows receives the vectors without a further copy made here.
    d.setRows(fs, std::move(data));
    return &d;
}

class TestScope : public Scope {
public:
    QHash<QString, QVariant> vars;
    QHash<QString, grid::Dataset *> sets;
    QHash<QString, int> rows;
    QString band;
    int pageNo = 2, pages = 5, lineNo = 7;

    // *found is set separately from the value, so a caller can tell an unset name from one that
    // holds a null or empty value.
    QVariant variable(const QString &name, bool *found) const override
    {
        *found = vars.contains(name.toLower());
        return vars.value(name.toLower());
    }
    bool hasDataset(const QString &n) const override { return sets.contains(n.toLower()); }
    // With no current row recorded for the dataset, -1 is passed as the row. An unknown dataset
    // gives an invalid QVariant.
    QVariant field(const QString &ds, const QString &f) const override
    {
        auto d = sets.value(ds.toLower());
        return d ? d->value(rows.value(ds.toLower(), -1), f) : QVariant();
    }
    // An unknown dataset counts zero rows, which is what "[count(nosuch)]" expects.
    int rowCount(const QString &ds) const override
    {
        auto d = sets.value(ds.toLower());
        return d ? d->recordCount() : 0;
    }
    int currentRow(const QString &ds) const override { return rows.value(ds.toLower(), -1); }
    // Aggregates can move the current row through here. The check after the loop confirms SUM
    // leaves it where it was.
    void setCurrentRow(const QString &ds, int r) override { rows[ds.toLower()] = r; }
    // Returned as set, in mixed case, unlike the lowercased lookups. A bare COUNT counts this
    // band's dataset, which gives 3 below.
    QString bandDataset() const override { return band; }
    int page() const override { return pageNo; }
    int totalPages() const override { return pages; }
    int line() const override { return lineNo; }
};

} // namespace

TEST(ReportExpression, TextsEvaluate)
{
    TestScope s;
    s.vars = {{QStringLiteral("var_bt"), QStringLiteral("入库单")},
              {QStringLiteral("var_sl1"), QStringLiteral("12")},
              {QStringLiteral("var_empty"), QString()},
              {QStringLiteral("factory_name"), QStringLiteral("光明眼镜")}};
    s.sets.insert(QStringLiteral("frdbdataset1"),
                  rowsDataset({QStringLiteral("material_name"), QStringLiteral("amount"),
                                     QStringLiteral("unit_price"), QStringLiteral("bill_date")},
                                    {{QStringLiteral("镜片"), 2, 10.5, QDate(2024, 3, 5)},
                                     {QStringLiteral("镜架"), 3, QStringLiteral("20"), QDate(2024, 3, 6)},
                                     {QStringLiteral("护理液"), QStringLiteral("1"), QVariant(), QVariant()}}));
    s.sets.insert(QStringLiteral("frdbdataset_prn2"), rowsDataset({QStringLiteral("je")}, {{1}, {2}}));
    // Row 1 is current, so field references read the second row. For example, amount 3 times
    // unit_price "20" gives 60, and material_name gives "镜架".
    s.rows[QStringLiteral("frdbdataset1")] = 1;
    s.band = QStringLiteral("frDBDataSet1");

    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"[var_bt]", "入库单"},
        {"[VAR_BT]", "入库单"},                                   // names are not case-sensitive
        {"单据：[factory_name][var_bt]", "单据：光明眼镜入库单"},
        {"[unset_variable]", ""},
        {"[frDBDataSet1.\"material_name\"]", "镜架"},
        {"[frdbdataset1.material_name]", "镜架"},
        {"[frDBDataSet1.\"no_such_field\"]", ""},
        {"[nosuch.\"material_name\"]", ""},
        {"[frDBDataSet1.\"amount\" * frDBDataSet1.\"unit_price\"]", "60"},
        {"[1 + 2 * 3]", "7"},
        {"[(1 + 2) * 3]", "9"},
        {"[-var_sl1 + 2]", "-10"},
        {"[10 / 4]", "2.5"},
        {"[10 / 0]", ""},                                          // no "inf" on paper
        {"[var_sl1 + 1]", "13"},                                   // numeric text adds as a number
        {"[var_empty + 1]", "1"},
        {"[var_bt + '!']", "入库单!"},                            // text joins
        {"['a''b']", "a'b"},
        {"[SUM(frDBDataSet1.\"amount\")]", "6"},                   // text "1" counts as a number
        {"[SUM(frDBDataSet1.\"amount\" * frDBDataSet1.\"unit_price\")]", "81"}, // 21 + 60 + 0
        {"[SUM(frDBDataSet_prn2.je)|0.00]", "3.00"},
        {"[COUNT]", "3"},
        {"[COUNT(frDBDataSet_prn2)]", "2"},
        {"[count(nosuch)]", "0"},
        {"第 [PAGE#] 页 / 共 [TOTALPAGES] 页", "第 2 页 / 共 5 页"},
        {"[LINE#]", "7"},
        {"[frDBDataSet1.\"bill_date\"]", "2024-03-06"},
        {"[frDBDataSet1.\"bill_date\"|yyyy年M月d日]", "2024年3月6日"},
        {"[[不是表达式]", "[不是表达式]"},
        {"[1 +]", "[1 +]"},                                        // a wrong expression shows as written
        {"没有结束 [var_bt", "没有结束 [var_bt"},
        {"[var_bt|0.00]", "入库单"},                              // a number format leaves text alone
    };
    // Every case is evaluated on the same scope. The SUM cases walk the rows, so the row check
    // after the loop guards the later cases that read row 1.
    for (const auto &c : cases)
        EXPECT_EQ(TextTemplate(QString::fromUtf8(c.text)).evaluate(s), QString::fromUtf8(c.expected)) << c.text;

    // SUM puts the current row back.
    EXPECT_EQ(s.rows.value(QStringLiteral("frdbdataset1")), 1);
    // DATE is today
    EXPECT_EQ(TextTemplate(QStringLiteral("[DATE|yyyy-MM-dd]")).evaluate(s),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // The text's own format applies to each expression without one.
    EXPECT_EQ(TextTemplate(QStringLiteral("[10 / 4] / [2|0.0]")).evaluate(s, QStringLiteral("0.00")),
              QStringLiteral("2.50 / 2.0"));
}

// Exercises formatValue directly. "0" rounds 1234.5 up to 1235, and "#" digits drop leading zeros,
// as in ".50". Text that reads as a number or date is formatted like one, other text passes
// through unchanged, and a null value prints nothing. An empty format gives the shortest form, so
// 0.1 + 0.2 prints as 0.3.
TEST(ReportExpression, NumberAndDateFormats)
{
    const struct {
        QVariant value;
        const char *format;
        const char *expected;
    } cases[] = {
        {1234.5, "0", "1235"},
        {1234.5, "0.00", "1234.50"},
        {1234.5, "#,##0.00", "1,234.50"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {1234.5, "0.##", "1234.5"},
        {1234.0, "0.##", "1234"},
        {0.5, "#.00", ".50"},
        {1234.5, "￥0.00", "￥1234.50"},
        {1234.5, "0.00元", "1234.50元"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {-0.001, "0.00", "0.00"}, // no "-0.00"
        {QStringLiteral("12.3"), "0.00", "12.30"},
        {QStringLiteral("abc"), "0.00", "abc"},
        {QVariant(), "0.00", ""},
        {42, "", "42"},
        {2.0, "", "2"},
        {0.1 + 0.2, "", "0.3"},
        {QDate(2024, 1, 9), "yyyy-MM-dd", "2024-01-09"},
        {QDate(2024, 1, 9), "yyyy年M月d日", "2024年1月9日"},
        {QDateTime(QDate(2024, 1, 9), QTime(8, 5, 3)), "yyyy-MM-dd hh:mm:ss", "2024-01-09 08:05:03"},
        {QStringLiteral("2024-01-09"), "yyyy年M月d日", "2024年1月9日"},
        {QStringLiteral("2024-01-09 08:05:03"), "M/d hh:mm", "1/9 08:05"},
    };
    // The value and format are streamed so a failing row can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(formatValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.value.toString().toStdString() << " with " << c.format;
}

// A field whose first values are whole holds a later fraction as its exact text, as an SQLite expression column does:
// the report prints, rounds and sums each value as the dataset holds it.
TEST(ReportExpression, NumbersPrintAndSumAsTheDatasetHoldsThem)
{
    // The first two values are whole numbers, so the field is held with an integer kind; the
    // ASSERT below checks that. The 2000 rows of "0.1" add exactly 200 only if summed from their
    // digits, since repeated binary addition of 0.1 drifts. The total is 20 + 7 + 37.5 +
    // 3000000000 + 2.675 + 200 = 3000000267.175.
    QList<QVariantList> rows{{20}, {7}, {QStringLiteral("37.5")}, {qlonglong(3000000000)}, {QStringLiteral("2.675")}};
    for (int i = 0; i < 2000; ++i)
        rows << QVariantList{QStringLiteral("0.1")};
    const auto held = model({QStringLiteral("v")}, rows);
    // Without an integer kind the fractions would not be held as text, and the later cases would
    // prove nothing.
    ASSERT_TRUE(grid::isIntegerKind(held->field(0).kind));
    TestScope s;
    s.sets.insert(QStringLiteral("d"), held.get());
    s.band = QStringLiteral("d");
    const struct {
        int row;
        const char *text, *expected;
    } cases[] = {
        {2, "[d.v]", "37.5"},
        {2, "[d.v|#,##0.00]", "37.50"},
        {2, "[d.v * 2]", "75"},
        {3, "[d.v]", "3000000000"},
        {3, "[d.v|#,##0]", "3,000,000,000"},
        {4, "[d.v|0.00]", "2.68"}, // from its digits, not from the double just below 2.675
        {0, "[SUM(d.v)]", "3000000267.175"},
        {0, "[SUM(d.v)|#,##0.00]", "3,000,000,267.18"},
    };
    // The current row is set before each case. SUM walks every row whatever row is current.
    for (const auto &c : cases) {
        s.rows[QStringLiteral("d")] = c.row;
        EXPECT_EQ(TextTemplate(QString::fromUtf8(c.text)).evaluate(s), QString::fromUtf8(c.expected)) << c.text;
    }
    // Numbers a report computes itself keep their own digits.
    EXPECT_EQ(formatValue(1.0 / 3, QStringLiteral("0.000000")), QStringLiteral("0.333333"));
    // The text "1.005" rounds up from its digits to 1.01, while the double nearest 1.005 lies
    // below it.
    EXPECT_EQ(formatValue(QStringLiteral("1.005"), QStringLiteral("0.00")), QStringLiteral("1.01"));
}

// ---- Layout ----------------------------------------------------------------------------------------------------------

namespace {

// A 100 mm high page with 10 mm margins: title 20, page header 10, footer 10, rows of 10 — 4 rows on the first
// page (80 - 10 footer - 20 title - 10 header = 40), 6 on the next ones.
const char *kPaged = R"(<report>
  <page width="100" height="100" left="10" top="10" right="10" bottom="10"/>
  <band type="reportTitle" height="20"><text x="0" y="0" width="80" height="10">标题</text></band>
  <band type="pageHeader" height="10"><text x="0" y="0" width="80" height="10">表头</text></band>
  <band type="masterData" height="10" dataset="d">
    <text x="0" y="0" width="80" height="10">行[LINE#]:[d.v]</text>
  </band>
  <band type="reportSummary" height="10"><text x="0" y="0" width="80" height="10">合计[SUM(d.v)]</text></band>
  <band type="pageFooter" height="10"><text x="0" y="0" width="80" height="10">页[PAGE#]/[TOTALPAGES]</text></band>
</report>)";

// Returns the template even when parsing fails. EXPECT records the failure because an ASSERT
// cannot be used in a function that returns a value.
Template parsed(const char *xml)
{
    Template t;
    QString error;
    EXPECT_TRUE(t.parse(QByteArray(xml), &error)) << error.toStdString();
    return t;
}

// Builds one single-field dataset whose v column holds 1 to n. It is keyed by the lowercased name.
DatasetMap rowsOf(const QString &name, int n)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantList{i};
    DatasetMap m;
    m.insert(name.toLower(), rowsDataset({QStringLiteral("v")}, rows));
    return m;
}

} // namespace

// First-page capacity is 4 rows and later pages hold 6, and the summary needs a 10 mm slot of its
// own. For example, 4 rows fill page 1 and push the summary to page 2. With 100 rows, 4 + 16 × 6
// fill 17 pages and the summary takes the 18th. With 0 rows one page still carries the title,
// header, summary and footer.
TEST(ReportLayout, MasterDataPaginates)
{
    const Template t = parsed(kPaged);
    // rows -> pages: the summary needs its own 10 mm after the last row.
    const struct {
        int rows, pages;
    } cases[] = {{0, 1}, {1, 1}, {3, 1}, {4, 2}, {9, 2}, {10, 3}, {15, 3}, {16, 4}, {100, 18}};
    for (const auto &c : cases) {
        Document doc(t, rowsOf(QStringLiteral("d"), c.rows), {}, {});
        EXPECT_EQ(doc.pageCount(), c.pages) << c.rows << " rows";
    }

    Document doc(t, rowsOf(QStringLiteral("d"), 10), {}, {});
    ASSERT_EQ(doc.pageCount(), 3);
    // sheetTexts returns the page's texts in printing order: title, header, rows, then footer.
    // TOTALPAGES is already 3 on the first page.
    EXPECT_EQ(doc.sheetTexts(0), (QStringList{"标题", "表头", "行1:1", "行2:2", "行3:3", "行4:4", "页1/3"}));
    EXPECT_EQ(doc.sheetTexts(1).first(), QStringLiteral("表头"));  // no title after the first page
    // LINE# keeps counting across pages, so the fifth row prints as 5.
    EXPECT_EQ(doc.sheetTexts(1).at(1), QStringLiteral("行5:5"));
    EXPECT_EQ(doc.sheetTexts(1).last(), QStringLiteral("页2/3"));
    // The last page holds only the summary. 55 is 1 + 2 + … + 10.
    EXPECT_EQ(doc.sheetTexts(2), (QStringList{"表头", "合计55", "页3/3"}));
}

// The page is 60 mm with no margins, so six 10 mm bands fit per page. Master row v=1 lists the det
// row with k=1 ("y"), and v=2 lists "x" and "z" in dataset order. LINE# restarts for each master's
// details. Page 2 opens with the A footer and no repeated A header because no A rows remain. B's
// header repeats on page 3 before B5.
TEST(ReportLayout, GroupsHeadersFootersAndDetails)
{
    // Two lists one after the other, each with a header repeated on new pages and a footer with its sum; a child band
    // lists the detail rows of each master row.
    const char *xml = R"(<report>
      <page width="100" height="60" left="0" top="0" right="0" bottom="0"/>
      <band type="masterHeader" height="10"><text width="80" height="10">A表头</text></band>
      <band type="masterData" height="10" dataset="a"><text width="80" height="10">A[a.v]</text></band>
      <band type="detailData" height="10" dataset="det" masterKey="v" detailKey="k">
        <text width="80" height="10">D[det.k]-[det.w]#[LINE#]</text>
      </band>
      <band type="masterFooter" height="10"><text width="80" height="10">A合计[SUM(a.v)] [COUNT]行</text></band>
      <band type="masterHeader" height="10"><text width="80" height="10">B表头</text></band>
      <band type="masterData" height="10" dataset="b"><text width="80" height="10">B[b.v]</text></band>
      <band type="masterFooter" height="10"><text width="80" height="10">B合计[SUM(b.v)]</text></band>
    </report>)";
    DatasetMap m = rowsOf(QStringLiteral("a"), 2);
    // rowsOf builds a fresh map, so the dataset pointer for b is taken out of it and added to m.
    m.insert(QStringLiteral("b"), rowsOf(QStringLiteral("b"), 5).value(QStringLiteral("b")));
    m.insert(QStringLiteral("det"), rowsDataset({QStringLiteral("k"), QStringLiteral("w")},
                                                      {{2, QStringLiteral("x")}, {1, QStringLiteral("y")},
                                                       {2, QStringLiteral("z")}}));
    Document doc(parsed(xml), m, {}, {});
    QStringList all;
    // A "|" after each page's texts makes page breaks visible in the expected list.
    for (int p = 0; p < doc.pageCount(); ++p)
        all << doc.sheetTexts(p) << QStringLiteral("|");
    EXPECT_EQ(all, (QStringList{"A表头", "A1", "D1-y#1", "A2", "D2-x#1", "D2-z#2", "|",
                                "A合计3 2行", "B表头", "B1", "B2", "B3", "B4", "|",
                                "B表头", "B5", "B合计15", "|"}))
        << all.join(QLatin1Char(' ')).toStdString();
}

// Each label row counts as one page, while sheetCount counts the A4 sheets the labels are placed
// on. 24 labels fit on a sheet, so 25 and 48 rows take two sheets.
TEST(ReportLayout, LabelsFillSheets)
{
    // 24 labels on a sheet: 25 rows take two sheets, 24 one.
    QFile f(shipped(QStringLiteral("tmprint.frf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Template t;
    QString error;
    ASSERT_TRUE(t.parse(f.readAll(), &error));
    for (const auto &[rows, sheets] : {std::pair{1, 1}, std::pair{24, 1}, std::pair{25, 2}, std::pair{48, 2}}) {
        QList<QVariantList> data;
        for (int i = 0; i < rows; ++i)
            data << QVariantList{QStringLiteral("商品%1").arg(i)};
        DatasetMap m;
        // The key is written in lower case, as rowsOf writes its keys.
        m.insert(QStringLiteral("frdbdataset1"), rowsDataset({QStringLiteral("material_name")}, data));
        Document doc(t, m, {}, {});
        EXPECT_EQ(doc.pageCount(), rows) << rows;
        EXPECT_EQ(doc.sheetCount(), sheets) << rows;
        EXPECT_EQ(doc.sheetSizeMm(), QSizeF(210, 297));
    }
}

// An 80 mm band never fits a 50 mm page. Each row still gets exactly one page instead of the
// layout retrying forever, so 3 rows give 3 pages.
TEST(ReportLayout, ABandTallerThanThePageDoesNotLoop)
{
    const char *xml = R"(<report>
      <page width="100" height="50" left="0" top="0" right="0" bottom="0"/>
      <band type="masterData" height="80" dataset="d"><text width="80" height="10">[d.v]</text></band>
    </report>)";
    Document doc(parsed(xml), rowsOf(QStringLiteral("d"), 3), {}, {});
    EXPECT_EQ(doc.pageCount(), 3);
}
