// Capital numerals of amounts and dates, and the initial-letter short codes of payee names.
#include "cheque/numerals.h"

#include <gtest/gtest.h>

using namespace cheque;

namespace {

// One row of the amount table: the input text and the expected capital form, both written as
// UTF-8.
struct AmountCase { const char *input; const char *output; };

class AmountToUpper : public ::testing::TestWithParam<AmountCase> {};

TEST_P(AmountToUpper, WritesTheBankForm)
{
    const AmountCase c = GetParam();
    EXPECT_EQ(AmountToChineseUpper(QString::fromUtf8(c.input)).toStdString(), std::string(c.output)) << c.input;
}

// The table covers the zero rules. One 零 is written for each run of zeros inside the number, as in
// 1001000, which gives 壹佰万零壹仟元整. 整 closes the text only when no 分 digit is written. A zero 角
// before a 分 gives 零, as in 5.09. Digits past the second decimal place are dropped, not rounded:
// 1234.567 gives 陆分. Surrounding spaces are accepted, and 13 nines is the largest integer part.
INSTANTIATE_TEST_SUITE_P(Table, AmountToUpper, ::testing::Values(
    AmountCase{"0.5", "伍角整"},
    AmountCase{"0.05", "零伍分"},
    AmountCase{"0.55", "伍角伍分"},
    AmountCase{"1", "壹元整"},
    AmountCase{"10", "壹拾元整"},
    AmountCase{"101", "壹佰零壹元整"},
    AmountCase{"1010", "壹仟零壹拾元整"},
    AmountCase{"10001", "壹万零壹元整"},
    AmountCase{"100100", "壹拾万零壹佰元整"},
    AmountCase{"110000", "壹拾壹万元整"},
    AmountCase{"1000000", "壹佰万元整"},
    AmountCase{"1001000", "壹佰万零壹仟元整"},
    AmountCase{"1010000", "壹佰零壹万元整"},
    AmountCase{"10000001", "壹仟万零壹元整"},
    AmountCase{"100000000", "壹亿元整"},
    AmountCase{"100010000", "壹亿零壹万元整"},
    AmountCase{"1000100000", "壹拾亿零壹拾万元整"},
    AmountCase{"1010000000", "壹拾亿壹仟万元整"},
    AmountCase{"1000000000000", "壹万亿元整"},
    AmountCase{"1234.5", "壹仟贰佰叁拾肆元伍角整"},
    AmountCase{"1234.56", "壹仟贰佰叁拾肆元伍角陆分"},
    AmountCase{"1234.06", "壹仟贰佰叁拾肆元零陆分"},
    AmountCase{"1234.567", "壹仟贰佰叁拾肆元伍角陆分"},
    AmountCase{"300000.07", "叁拾万元零柒分"},
    // Further cases of the same rules.
    AmountCase{"1234.50", "壹仟贰佰叁拾肆元伍角整"},
    AmountCase{"1000000000", "壹拾亿元整"},
    AmountCase{"1100000", "壹佰壹拾万元整"},
    AmountCase{"1234.0", "壹仟贰佰叁拾肆元整"},
    AmountCase{"1234.00", "壹仟贰佰叁拾肆元整"},
    AmountCase{"5.09", "伍元零玖分"},
    AmountCase{" 88 ", "捌拾捌元整"},
    AmountCase{"9999999999999.99", "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"}));

// Signs, thousands separators, exponents, currency marks and trailing letters all throw
// ConversionError. "1.23x" passes because the x lies beyond the second decimal place, which is
// never read.
TEST(AmountToUpperRefusal, RefusesTextsThatAreNotPlainAmounts)
{
    for (const char *bad : {"-5", "1,000", "1e5", "12a", "1.2x", "￥12"})
        EXPECT_THROW(AmountToChineseUpper(QString::fromUtf8(bad)), ConversionError) << bad;
    // Digits beyond the second decimal place are not read.
    EXPECT_NO_THROW(AmountToChineseUpper(QStringLiteral("1.23x")));
}

// Thirteen integer digits convert, fourteen throw, and the error text must name the limit 13. A
// long amount with a fraction is refused as well.
TEST(AmountToUpperRefusal, RefusesMoreThanThirteenIntegerDigits)
{
    EXPECT_NO_THROW(AmountToChineseUpper(QStringLiteral("9999999999999")));
    try {
        AmountToChineseUpper(QStringLiteral("10000000000000"));
        FAIL() << "a 14-digit amount was converted";
    } catch (const ConversionError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("13"))) << e.text().toStdString();
    }
    EXPECT_THROW(AmountToChineseUpper(QStringLiteral("123456789012345.5")), ConversionError);
}

// AmountText writes the shortest decimal form, with no trailing zeros, and FenText writes the
// amount in hundredths as integer text: 1234.5 gives 123450, and 0.05 gives 5.
TEST(AmountText, ShortestFormAndFen)
{
    const struct {
        const char *amount, *text, *fen;
    } cases[] = {
        {"1234.5", "1234.5", "123450"},   {"100", "100", "10000"},    {"0.05", "0.05", "5"},
        {"1234.56", "1234.56", "123456"}, {"1000", "1000", "100000"}, {"0.1", "0.1", "10"},
        {"9999999999999.99", "9999999999999.99", "999999999999999"},
    };
    for (const auto &c : cases) {
        // The parse result is dereferenced unchecked, so every row in the table must hold a valid
        // amount.
        const db::Decimal d = *db::Decimal::parse(QString::fromLatin1(c.amount));
        EXPECT_EQ(AmountText(d), QString::fromLatin1(c.text)) << c.amount;
        EXPECT_EQ(FenText(d), QString::fromLatin1(c.fen)) << c.amount;
    }
}

// Each year digit is written on its own, and any time of day is ignored.
TEST(DateToUpper, Years)
{
    EXPECT_EQ(YearToChineseUpper(QDate(2024, 3, 9)), QStringLiteral("贰零贰肆"));
    EXPECT_EQ(YearToChineseUpper(QDate(2019, 1, 1)), QStringLiteral("贰零壹玖"));
    EXPECT_EQ(YearToChineseUpper(QDateTime(QDate(2000, 12, 31), QTime(23, 59))), QStringLiteral("贰零零零"));
}

// Months below ten get a leading 零; ten is written 零壹拾, and eleven and twelve are written 壹拾壹 and
// 壹拾贰.
TEST(DateToUpper, EveryMonth)
{
    const QStringList expected = {
        QStringLiteral("零壹"), QStringLiteral("零贰"), QStringLiteral("零叁"), QStringLiteral("零肆"),
        QStringLiteral("零伍"), QStringLiteral("零陆"), QStringLiteral("零柒"), QStringLiteral("零捌"),
        QStringLiteral("零玖"), QStringLiteral("零壹拾"), QStringLiteral("壹拾壹"), QStringLiteral("壹拾贰")};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(MonthToChineseUpper(QDate(2024, m, 1)), expected.at(m - 1)) << m;
}

// The expectation is rebuilt from three rules: a day below ten gets 零 before its digit, a multiple
// of ten gets 零, the tens digit and 拾, and any other day is tens digit, 拾, units digit. For
// example, 29 gives 贰拾玖.
TEST(DateToUpper, EveryDay)
{
    const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    for (int d = 1; d <= 31; ++d) {
        QString want;
        if (d < 10)
            want = QStringLiteral("零") + digits.at(d);
        else if (d % 10 == 0)
            want = QStringLiteral("零") + digits.at(d / 10) + QStringLiteral("拾");
        else
            want = QString(digits.at(d / 10)) + QStringLiteral("拾") + digits.at(d % 10);
        EXPECT_EQ(DayToChineseUpper(QDate(2024, 1, d)), want) << d;
    }
    // The examples as written out.
    EXPECT_EQ(DayToChineseUpper(QDate(2024, 1, 10)), QStringLiteral("零壹拾"));
    EXPECT_EQ(DayToChineseUpper(QDate(2024, 1, 20)), QStringLiteral("零贰拾"));
    EXPECT_EQ(DayToChineseUpper(QDate(2024, 1, 30)), QStringLiteral("零叁拾"));
    EXPECT_EQ(DayToChineseUpper(QDate(2024, 1, 29)), QStringLiteral("贰拾玖"));
    EXPECT_EQ(DayToChineseUpper(QDate(2024, 1, 31)), QStringLiteral("叁拾壹"));
    EXPECT_EQ(DayToChineseUpper(QDate(2024, 1, 15)), QStringLiteral("壹拾伍"));
}

// The register label joins year, month and day with spaces around 年, 月 and 日.
TEST(DateToUpper, RegisterLabel)
{
    EXPECT_EQ(DateToChineseUpper(QDate(2024, 3, 9)), QStringLiteral("贰零贰肆 年 零叁 月 零玖 日"));
}

// The rows test both ends of each letter range; for example, 0xB0C4 still gives A and 0xB0C5 gives
// B. Every other listed code, such as 0xB0A0, 0xD7FA, 0x41 and 0, gives a space.
TEST(PinyinInitial, RangeLimits)
{
    struct { int code; char letter; } cases[] = {
        {0xB0A1, 'A'}, {0xB0C4, 'A'}, {0xB0C5, 'B'}, {0xB2C0, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'},
        {0xB7A2, 'F'}, {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
        {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BD, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
        {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'}, {0xD7F9, 'Z'},
        {0xB0A0, ' '}, {0xD7FA, ' '}, {0xD8A1, ' '}, {0xA3A8, ' '}, {0x41, ' '}, {0, ' '}};
    for (const auto &c : cases)
        EXPECT_EQ(PinyinInitial(c.code), QLatin1Char(c.letter)) << std::hex << c.code;
}

// A Chinese character with an initial becomes that capital letter. ASCII letters, digits, spaces
// and hyphens pass through with their case kept. Full-width brackets and a character with no
// initial become spaces, and an empty name gives an empty code.
TEST(PayeeShortCode, Names)
{
    struct { const char *name; const char *code; } cases[] = {
        {"北京ABC有限公司", "BJABCYXGS"},
        {"学生用品商店", "XSYPSD"},
        {"（北京）", " BJ "},
        {"鑫", " "},
        {"abc 12", "abc 12"},
        {"上海aB-3厂", "SHaB-3C"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PayeeShortCode(QString::fromUtf8(c.name)).toStdString(), std::string(c.code)) << c.name;
}

} // namespace
