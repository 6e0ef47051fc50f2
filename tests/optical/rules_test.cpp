// The rules of the lens grid and the goods list that need no database: codes, rows, cells, file items, field rules.
#include "optical/goods_rules.h"
#include "optical/lens_rules.h"
#include "optical/text_file.h"
#include "tests/support/gbk.h"

#include <gtest/gtest.h>

// Google Test looks for a PrintTo overload when it prints a failing value, so QString results show
// up as quoted UTF-8 text instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace optical;

TEST(LensRules, CodesForVarietiesSignsAndPowers)
{
    // Each row gives the inputs, then the expected full code and the signed sphere (qj) and
    // cylinder (zj). A myopia value of 0 puts "-" before both powers and 1 puts "+".
    struct Case {
        const char *cls, *supplier, *variety;
        int myopia;
        const char *sphere, *cylinder, *code, *qj, *zj;
    } cases[] = {
        {"01", "100000007", "a1", 0, "2.00", "0.50", "01_100000007_A1-2.00-0.50", "-2.00", "-0.50"},
        {"03", "200000012", "k9", 0, "10.00", "2.00", "03_200000012_K9-10.00-2.00", "-10.00", "-2.00"},
        {"03", "200000012", "k9", 1, "10.00", "2.00", "03_200000012_K9+10.00+2.00", "+10.00", "+2.00"},
        {"01", " 100000007 ", "ab", 1, "0.00", "0.25", "01_100000007_AB+0.00+0.25", "+0.00", "+0.25"},
        // Only ASCII letters change: a Chinese variety code stays as it is.
        {"01", "1", "超薄x", 0, "1.00", "0.00", "01_1_超薄X-1.00-0.00", "-1.00", "-0.00"},
    };
    for (const Case &c : cases) {
        // Trace of the third row: "03", "200000012", "k9", 1, "10.00", "2.00" becomes
        // 03_200000012_K9+10.00+2.00. The supplier is trimmed (see the fourth row) and the variety
        // is upper-cased.
        const LensCode r = BuildLensMaterialId(c.cls, c.supplier, QString::fromUtf8(c.variety), c.myopia, c.sphere,
                                               c.cylinder);
        EXPECT_EQ(r.materialId, QString::fromUtf8(c.code));
        EXPECT_EQ(r.qj, QLatin1String(c.qj));
        EXPECT_EQ(r.zj, QLatin1String(c.zj));
    }
}

TEST(LensRules, SphereRowsColumnsAndCells)
{
    // There are 40 sphere rows from 0.00 to 10.00, and 0.25 is not among them. Cylinder columns
    // are named "s" plus four digits, so s0125 is 1.25. The flag extends the last column from
    // s0200 to s0400.
    const QStringList rows = sphereRows();
    ASSERT_EQ(rows.size(), 40);
    EXPECT_EQ(rows.mid(0, 3), (QStringList{"0.00", "0.50", "0.75"}));
    EXPECT_EQ(rows.last(), QStringLiteral("10.00"));
    EXPECT_FALSE(rows.contains(QStringLiteral("0.25")));
    EXPECT_EQ(cellColumns(false).last(), QStringLiteral("s0200"));
    EXPECT_EQ(cellColumns(true).last(), QStringLiteral("s0400"));
    EXPECT_EQ(cylinderText(QStringLiteral("s0125")), QStringLiteral("1.25"));
    EXPECT_EQ(cylinderValue(QStringLiteral("s0125")).toString(), QStringLiteral("1.25"));

    struct C {
        const char *text, *qty, *price;
        bool empty;
    } cells[] = {{"3", "3", "", false}, {"3/", "3", "", false}, {" 3 / 40 ", "3", "40", false},
                 {"4/35.5", "4", "35.5", false}, {"  ", "", "", true}};
    for (const C &c : cells) {
        // A cell reads as qty/price with spaces trimmed. A trailing slash leaves the price empty,
        // and a blank cell is marked empty with no quantity.
        const Cell r = parseCell(c.text);
        EXPECT_EQ(r.qty, QLatin1String(c.qty)) << c.text;
        EXPECT_EQ(r.price, QLatin1String(c.price)) << c.text;
        EXPECT_EQ(r.empty, c.empty) << c.text;
    }
    // withPrice keeps the quantity and replaces the price, so 5/28 becomes 5/30. An empty cell
    // stays empty and gets no price.
    EXPECT_EQ(withPrice(QStringLiteral("5/28"), QStringLiteral("30")), QStringLiteral("5/30"));
    EXPECT_EQ(withPrice(QString(), QStringLiteral("30")), QString());
}

TEST(LensRules, FileValuesBecomeRowsAndColumns)
{
    struct C {
        const char *value, *power, *column;
    } cases[] = {{"1.5", "1.50", "s0150"}, {"0.25", "0.25", "s0025"}, {"1", "1.00", "s0100"},
                 {"0", "0.00", "s0000"},   {"2", "2.00", "s0200"},    {"10", "10.00", ""}, {"0.3", "0.30", ""}};
    for (const C &c : cases) {
        // Values are padded to two decimals, so "1" becomes "1.00". A value with no column in the
        // false-flag set gives an empty name: "10" lies past s0200, and "0.3" has no column.
        EXPECT_EQ(normalisePower(c.value), QLatin1String(c.power)) << c.value;
        EXPECT_EQ(columnOfCylinder(c.value, false), QLatin1String(c.column)) << c.value;
    }
    // Sphere text must be digits with exactly two decimals.
    EXPECT_TRUE(isSphereText(QStringLiteral("10.00")));
    EXPECT_FALSE(isSphereText(QStringLiteral("1.5")));
    EXPECT_FALSE(isSphereText(QStringLiteral("x.00")));
}

TEST(TextFile, ItemsOfALine)
{
    struct C {
        const char *line;
        QStringList items;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"a , b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b", ""}},
        {"\"3, 4\",x", {"3, 4", "x"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"", {}},
        {"1.5,2,,3/40", {"1.5", "2", "", "3/40"}},
    };
    // Items split on commas or spaces, and spaces around a comma are dropped. Empty items,
    // including a trailing one, are kept. Double quotes protect a comma, and a doubled quote
    // stands for one quote. An empty line gives no items.
    for (const C &c : cases)
        EXPECT_EQ(splitItems(QString::fromUtf8(c.line)), c.items) << c.line;
    // Slash-separated colour codes are sorted without regard to case.
    EXPECT_EQ(sortColourCodes(QStringLiteral("c3/C1/b2")), QStringLiteral("b2/C1/c3"));
    EXPECT_EQ(decodeGbk(vextest::encodeGbk(QStringLiteral("全框,黑"))), QStringLiteral("全框,黑"));
}

TEST(GoodsRules, CodesPerClass)
{
    GoodsRow r;
    r.jjxh = QStringLiteral("ab");
    struct C {
        int n;
        const char *qiu, *zhu, *sehao, *rim, *code;
    } cases[] = {
        {2, "-1.00", "+0.50", "", "", "02_000000012_3_AB-1.00+0.50"},
        {4, "+1.50", "", "WS", "", "04_000000012_3_AB+1.50_WS"},
        {5, "", "", "c3", "", "05_000000012_3_AB_C3"},
        {6, "", "", "c3", "1", "06_000000012_3_AB_K1_C3"},
        {7, "", "", "", "", "07_000000012_3_AB"},
        {8, "", "", "c3", "", "08_000000012_3_AB_C3"},
        {8, "", "", "", "", "08_000000012_3_AB_"},
        {9, "", "", "", "", "09_000000012_3_AB"},
        {10, "", "", "", "", ""},
        {1, "", "", "", "", ""},
    };
    for (const C &c : cases) {
        r.qiu = c.qiu;
        r.zhu = c.zhu;
        r.sehao = c.sehao;
        r.kuangjiabh = c.rim;
        // The class number is zero-padded to two digits, so 6 becomes "06".
        const QString cls = QStringLiteral("%1").arg(c.n, 2, 10, QLatin1Char('0'));
        // The layout depends on the class. 02 adds the signed sphere and cylinder. 04 adds the
        // power and _colour. 05 and 08 add the upper-cased colour. 06 adds _K, the rim code, then
        // the colour. 07 and 09 add nothing. Class 08 with no colour still ends in "_". Classes 1
        // and 10 give an empty code.
        EXPECT_EQ(BuildGoodsMaterialId(c.n, cls, QStringLiteral("000000012"), QStringLiteral("3"), r),
                  QLatin1String(c.code))
            << c.n;
        // hasCodeRule must agree with the table: true exactly when the expected code is non-empty.
        EXPECT_EQ(hasCodeRule(c.n), *c.code != 0) << c.n;
    }
    // A Chinese model keeps its characters; only a–z change.
    r.jjxh = QStringLiteral("金a");
    EXPECT_EQ(BuildGoodsMaterialId(9, "09", "1", "3", r), QStringLiteral("09_1_3_金A"));
    EXPECT_EQ(rimCode(QStringLiteral("半框")), QStringLiteral("1"));
    // rimCode does not trim, so a trailing space finds no code.
    EXPECT_EQ(rimCode(QStringLiteral("半框 ")), QString());
}

TEST(GoodsRules, FieldRulesAndTexts)
{
    struct C {
        int n;
        const char *qiu, *zhu, *fault;
    } cases[] = {
        {2, "-1.00", "+0.50", ""},
        {2, "-1.0", "+0.50", "错误:球镜的格式错误,缺少小数点,正确的应该是\"-0.75\"或\"+0.75\",请检查!"},
        {2, "1.00", "+0.50", "错误:球镜的格式错误,正确的应该是\"-0.75\"或\"+0.75\",请检查!"},
        {2, "", "+0.50", "错误:球镜和柱镜都不能为空,请检查!"},
        {2, "-1.00", "0.50", "错误:柱镜的格式错误,正确的应该是\"-0.75\"或\"+0.75\",请检查!"},
        {4, "-2.00", "", "错误:度数的格式错误,正确的应该是\"-0.75\"或\"+0.75\",请检查!!"},
        {4, "+2.0", "", "错误:度数的格式错误,缺少小数点,正确的应该是\"-0.75\"或\"+0.75\",请检查!!"},
        {4, "+2.00", "", ""},
        {8, "", "", ""},
    };
    for (const C &c : cases) {
        GoodsRow r;
        r.qiu = c.qiu;
        r.zhu = c.zhu;
        // Class 2 needs both powers, signed and with two decimals. A missing decimal point gets
        // its own message. For class 4, "-2.00" is refused here while "+2.00" passes. Class 8
        // checks neither field.
        EXPECT_EQ(fieldFault(c.n, r), QString::fromUtf8(c.fault)) << c.n << " " << c.qiu;
    }
    GoodsRow r;
    r.jjxh = QStringLiteral("ab12");
    r.qiu = QStringLiteral("-1.00");
    r.zhu = QStringLiteral("+0.50");
    r.yanse = QStringLiteral("黑");
    r.sehao = QStringLiteral("C1");
    // The class 2 full name leaves out the model but keeps both powers. The class 6 name carries
    // the model and the colour name.
    EXPECT_EQ(goodsFullName(2, QStringLiteral("品"), r), QStringLiteral("品型号-1.00+0.50"));
    EXPECT_EQ(goodsModelText(2, r), QStringLiteral("定制片型号ab12-1.00+0.50"));
    EXPECT_EQ(goodsRowLabel(8, r), QStringLiteral("附件ab12色号C1"));
    EXPECT_EQ(goodsFullName(6, QStringLiteral("品"), r), QStringLiteral("品型号ab12色名黑"));
    // For class 5 the flag decides between refusing a missing colour and making WS.
    EXPECT_EQ(colourRule(5, false), ColourRule::Refuse);
    EXPECT_EQ(colourRule(5, true), ColourRule::MakeWS);
    EXPECT_EQ(columnsForClass(7).value(QStringLiteral("gg")), true);
    EXPECT_EQ(columnsForClass(4).contains(QStringLiteral("dushu")), false);
}
