/*
 * Turns cheque amounts and dates into the financial capital numerals written on a cheque, and
 * builds letter short codes for payee names. AmountToChineseUpper checks a decimal text and writes
 * its integer digits right to left with position units. It then tidies the zeros and appends the 角
 * and 分 part. The date functions map each digit through the same capital table and add 拾 and 零
 * where a cheque needs them. PayeeShortCode encodes each character in GBK and looks up its initial
 * letter with PinyinInitial.
 */
#include "cheque/numerals.h"

#include "platform/sys/sys.h"

namespace cheque {

// Keeps the message as a QString as well, so callers get the Chinese text back without going
// through the std::string of what().
ConversionError::ConversionError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}

namespace {

// The financial capitals of the digits 0 to 9.
const QString Capitals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

// digit must be 0 to 9, because its digitValue() indexes Capitals directly.
QChar capital(QChar digit) { return Capitals.at(digit.digitValue()); }

QString capitals(const QString &digits)
{
    QString out;
    for (QChar c : digits)
        out += capital(c);
    return out;
}

// Returns true for an empty text, so an amount without integer or fraction digits passes this
// check.
bool allDigits(const QString &text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

const QChar Ling = QChar(0x96F6);   // 零
const QChar Shi = QChar(0x62FE);    // 拾
const QChar Bai = QChar(0x4F70);    // 佰
const QChar Qian = QChar(0x4EDF);   // 仟
const QChar Wan = QChar(0x4E07);    // 万
const QChar Yi = QChar(0x4EBF);     // 亿

} // namespace

QString AmountToChineseUpper(const QString &amount)
{
    QString s = amount.trimmed();
    // Exactly one leading zero is removed: 0.05 becomes .05, which leaves an empty integer part
    // and therefore no 元.
    if (s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    const int dot = s.indexOf(QLatin1Char('.'));
    const QString integer = dot < 0 ? s : s.left(dot);
    // Only the first two fraction digits are kept, cut off rather than rounded, so 1.999 is read
    // as 1.99.
    const QString fraction = (dot < 0 ? QString() : s.mid(dot + 1)).left(2);
    if (!allDigits(integer) || !allDigits(fraction))
        throw ConversionError(QStringLiteral("“%1”不是有效的金额").arg(amount));
    if (integer.size() > MaxAmountDigits)
        throw ConversionError(QStringLiteral("金额过大：整数部分最多%1位，无法写成大写金额").arg(MaxAmountDigits));

    QString r;
    const int n = integer.size();
    // k counts positions from the right, with 1 as the units. For 1234, k=1 gives 肆, k=2 叁拾, k=3
    // 贰佰 and k=4 壹仟, so r becomes 壹仟贰佰叁拾肆.
    for (int k = 1; k <= n; ++k) {
        const QChar d = integer.at(n - k);
        QString unit;
        if (d != QLatin1Char('0')) {
            switch (k) {
            case 2: case 6: case 10: unit = Shi; break;
            case 3: case 7: case 11: unit = Bai; break;
            case 4: case 8: case 12: unit = Qian; break;
            case 5: case 13: unit = Wan; break;
            default: break;
            }
            // A nonzero digit at positions 6 to 8 also carries 万 when no 万 has been written yet.
            // For 1000000 this gives 壹佰万 followed by six 零, which the steps below shorten to 壹佰万.
            if (k >= 6 && k <= 8 && !r.contains(Wan))
                unit += Wan;
        }
        r = capital(d) + unit + r;
        // 亿 goes right after the ninth digit, which was just prepended. When that digit is 零, the
        // 零亿 step below removes it.
        if (k == 9)
            r.insert(1, Yi);
    }
    const QString lingLing = QString(Ling) + Ling;
    // Each pass drops one 零 of a 零零 pair, so a run of zeros shrinks to a single 零; a trailing 零 is
    // then removed.
    while (r.contains(lingLing))
        r.remove(r.indexOf(lingLing), 1);
    if (!r.isEmpty() && r.endsWith(Ling))
        r.chop(1);
    const int lingYi = r.indexOf(QString(Ling) + Yi);
    if (lingYi >= 0)
        r.remove(lingYi, 1);
    if (!r.isEmpty())
        r += QStringLiteral("元");

    const QString zheng = QStringLiteral("整");
    // Fraction examples: .56 gives 伍角陆分, .50 gives 伍角整, .05 gives 零伍分, and .00 or no fraction
    // gives 整.
    if (fraction.isEmpty()) {
        r += zheng;
    } else if (fraction.size() == 1) {
        const QChar j = fraction.at(0);
        r += j == QLatin1Char('0') ? zheng : capital(j) + QStringLiteral("角") + zheng;
    } else {
        const QChar j = fraction.at(0), f = fraction.at(1);
        const bool jz = j == QLatin1Char('0'), fz = f == QLatin1Char('0');
        if (jz && fz)
            r += zheng;
        else if (!jz && !fz)
            r += capital(j) + QStringLiteral("角") + capital(f) + QStringLiteral("分");
        else if (!jz)
            r += capital(j) + QStringLiteral("角") + zheng;
        else
            r += QString(Ling) + capital(f) + QStringLiteral("分");
    }
    return r;
}

QString YearToChineseUpper(const QDate &date)
{
    return capitals(date.toString(QStringLiteral("yyyy")));
}

QString MonthToChineseUpper(const QDate &date)
{
    const int m = date.month();
    // Month 10: capitals gives 壹零, inserting 拾 makes 壹拾零, and the trailing 零 moves to the front as
    // 零壹拾. Month 11 gives 壹拾壹, and month 3 becomes 零叁.
    QString c = capitals(QString::number(m));
    if (c.size() == 2)
        c = c.left(1) + Shi + c.mid(1);
    if (m < 10)
        c = Ling + c;
    if (c.size() >= 3 && c.at(2) == Ling)
        c = Ling + c.left(2);
    return c;
}

QString DayToChineseUpper(const QDate &date)
{
    // Day 5 becomes 零伍; day 20 goes 贰零, then 贰拾零, then 零贰拾.
    QString c = capitals(QString::number(date.day()));
    if (c.size() == 1)
        c = Ling + c;
    else
        c = c.left(1) + Shi + c.mid(1);
    if (c.size() >= 3 && c.at(2) == Ling)
        c = Ling + c.left(2);
    return c;
}

QString DateToChineseUpper(const QDate &date)
{
    return YearToChineseUpper(date) + QStringLiteral(" 年 ") + MonthToChineseUpper(date) + QStringLiteral(" 月 ")
        + DayToChineseUpper(date) + QStringLiteral(" 日");
}

QString AmountText(db::Decimal amount)
{
    return amount.toString();
}

QString FenText(db::Decimal amount)
{
    // Integer fen straight from the fixed-point value: multiplying the largest amount by 100 would overflow.
    return QString::number(amount.r2().raw() / (db::Decimal::Scale / 100));
}

QChar PinyinInitial(int code)
{
    // Upper limits of the letter ranges of the first-level characters, which GB 2312 orders by pronunciation.
    struct Range { int last; char letter; };
    static const Range ranges[] = {
        {45252, 'A'}, {45760, 'B'}, {46317, 'C'}, {46825, 'D'}, {47009, 'E'}, {47296, 'F'}, {47613, 'G'},
        {48118, 'H'}, {49061, 'J'}, {49323, 'K'}, {49895, 'L'}, {50370, 'M'}, {50613, 'N'}, {50621, 'O'},
        {50905, 'P'}, {51386, 'Q'}, {51445, 'R'}, {52217, 'S'}, {52697, 'T'}, {52979, 'W'}, {53688, 'X'},
        {54480, 'Y'}, {55289, 'Z'},
    };
    // Codes outside 45217 to 55289 give a blank. Inside that span, the first range whose upper
    // limit is not below the code wins: 45253 is past 45252 and within 45760, so it gives B.
    if (code < 45217 || code > 55289)
        return QLatin1Char(' ');
    for (const Range &r : ranges)
        if (code <= r.last)
            return QLatin1Char(r.letter);
    return QLatin1Char(' ');
}

QString PayeeShortCode(const QString &name)
{
    QString code;
    for (int i = 0; i < name.size(); ++i) {
        QString ch = name.at(i);
        // A surrogate pair is kept together, so a character outside the BMP is encoded as one
        // unit.
        if (name.at(i).isHighSurrogate() && i + 1 < name.size())
            ch += name.at(++i);
        if (ch.size() == 1 && ch.at(0).unicode() < 0x80) {
            code += ch;
            continue;
        }
        const QByteArray gbk = sys::toGbk(ch);
        // Only a two-byte code that decodes back to the same character is looked up. Any other
        // character gets a blank, as does any code outside the first-level range.
        if (gbk.size() == 2 && sys::fromGbk(gbk) == ch)
            code += PinyinInitial((uchar(gbk.at(0)) << 8) | uchar(gbk.at(1)));
        else
            code += QLatin1Char(' ');
    }
    return code;
}

} // namespace cheque
