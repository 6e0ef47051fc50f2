/*
 * Fixed-point decimal arithmetic with four decimal places, held as a signed 64-bit raw count.
 * Text, integers, doubles and variants all come in through one parser or a range check. Every
 * operation works in 128 bits and narrows only after inRange passes, so an overflow throws an
 * Error built from rangeText instead of wrapping. Both the parser and divRound round half away
 * from zero. Unreadable or out-of-range input is error E25, while parse and tryFromVariant report
 * a text that is no number as nullopt.
 */
#include "platform/db/decimal.h"
#include "platform/db/db.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace db {

namespace {

// Divides rounding half away from zero.
__int128 divRound(__int128 num, __int128 den)
{
    // The sign is decided before both operands are made positive, so the rounding is symmetric:
    // -7/2 gives 3 with remainder 1, 1×2 ≥ 2 makes it 4, and the result is -4. Every caller checks
    // for a zero divisor before calling.
    const bool neg = (num < 0) != (den < 0);
    if (num < 0)
        num = -num;
    if (den < 0)
        den = -den;
    __int128 q = num / den;
    if ((num % den) * 2 >= den)
        ++q;
    return neg ? -q : q;
}

// The bounds are symmetric, so negating a value that is in range keeps it in range, as parsing and
// toString assume.
bool inRange(__int128 raw) { return raw >= -Decimal::MaxRaw && raw <= Decimal::MaxRaw; }

// The operation names are UTF-8 literals like every text of this system.
[[noreturn]] void overflow(const char *operation) { throw Error(Decimal::rangeText(QString::fromUtf8(operation))); }

[[noreturn]] void invalid(const QString &shown)
{
    throw Error(QStringLiteral("数值“%1”无效").arg(shown), QStringLiteral("E25"));
}

// The narrowing cast comes after the range check, so it never truncates.
Decimal checked(__int128 raw, const char *operation)
{
    if (!inRange(raw))
        overflow(operation);
    return Decimal::fromRaw(int64_t(raw));
}

enum class Parsed { Ok, NotANumber, OutOfRange };

bool isAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The rules of parseText over a text of ASCII characters, read character by character (the numbers of the ledger
// and of every stored value); nullopt for a text with any other character, which the expression then reads.
std::optional<Parsed> parseAscii(QStringView t, Decimal *out)
{
    // Any non-ASCII character sends the text to the regular-expression path in parseText, which
    // trims with QString::trimmed.
    for (const QChar c : t)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    qsizetype b = 0, e = t.size();
    while (b < e && isAsciiSpace(t[b].unicode()))
        ++b;
    while (e > b && isAsciiSpace(t[e - 1].unicode()))
        --e;
    const auto digit = [&](qsizetype i) { return t[i] >= u'0' && t[i] <= u'9'; };
    qsizetype i = b;
    const bool negative = i < e && t[i] == u'-';
    if (i < e && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    const qsizetype intFrom = i;
    while (i < e && digit(i))
        ++i;
    qsizetype intTo = i, fracFrom = i, fracTo = i;
    if (i < e && t[i] == u'.') {
        fracFrom = fracTo = ++i;
        while (i < e && digit(i))
            ++i;
        fracTo = i;
    }
    // Rejects trailing characters and texts without a digit such as "-" or ".", while "5." and
    // ".5" both pass.
    if (i != e || (intTo == intFrom && fracTo == fracFrom))
        return Parsed::NotANumber;
    // Leading zeros are skipped but one digit is kept, so "000123" counts 3 whole digits and "0"
    // stays "0". More than 14 whole digits can never fit.
    qsizetype firstDigit = intFrom;
    while (intTo - firstDigit > 1 && t[firstDigit] == u'0')
        ++firstDigit;
    if (intTo - firstDigit > 14)
        return Parsed::OutOfRange;
    __int128 raw = 0;
    for (qsizetype k = firstDigit; k < intTo; ++k)
        raw = raw * 10 + (t[k].unicode() - u'0');
    raw *= Decimal::Scale;
    // Keep one digit past the scale for rounding.
    __int128 f = 0;
    // Reads exactly five fraction digits, padding with zeros, and ignores the rest. For "1.23456",
    // f is 12345; the fifth digit 5 rounds it up to 1235, giving 1.2346. For "0.99995", f becomes
    // 10000 and carries into the whole part.
    for (qsizetype k = 0; k < 5; ++k)
        f = f * 10 + (fracFrom + k < fracTo ? t[fracFrom + k].unicode() - u'0' : 0);
    const bool roundUp = f % 10 >= 5;
    f /= 10;
    if (roundUp)
        ++f;
    raw += f;
    if (negative)
        raw = -raw;
    // Rounding can still push a 14-digit value past the bound, as with 99999999999999.99995.
    if (!inRange(raw))
        return Parsed::OutOfRange;
    *out = Decimal::fromRaw(int64_t(raw));
    return Parsed::Ok;
}

// The one parser: no exception, so parse, tryFromVariant and fromVariant each decide what a failure means.
Parsed parseText(const QString &text, Decimal *out)
{
    if (const std::optional<Parsed> ascii = parseAscii(text, out))
        return *ascii;
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QString t = text.trimmed();
    const auto m = re.match(t);
    if (!m.hasMatch())
        return Parsed::NotANumber;
    QString intPart = m.captured(2);
    const QString frac = m.captured(3);
    if (intPart.isEmpty() && frac.isEmpty())
        return Parsed::NotANumber;
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    if (intPart.size() > 14)
        return Parsed::OutOfRange;
    // At most 14 digits, so toLongLong cannot overflow here.
    __int128 raw = intPart.isEmpty() ? 0 : intPart.toLongLong();
    raw *= Decimal::Scale;
    // Keep one digit past the scale for rounding.
    QString digits = frac.left(5);
    while (digits.size() < 5)
        digits += QLatin1Char('0');
    __int128 f = digits.toLongLong();
    const bool roundUp = f % 10 >= 5;
    f /= 10;
    if (roundUp)
        ++f;
    raw += f;
    if (m.captured(1) == QLatin1String("-"))
        raw = -raw;
    if (!inRange(raw))
        return Parsed::OutOfRange;
    *out = Decimal::fromRaw(int64_t(raw));
    return Parsed::Ok;
}

bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isReal(const QVariant &v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

bool doubleInRange(double v) { return std::isfinite(v) && std::fabs(v) < 1e14; }

} // namespace

Decimal Decimal::fromInt(int64_t v)
{
    if (v > MaxRaw / Scale || v < -MaxRaw / Scale)
        overflow("整数");
    return fromRaw(v * Scale);
}

Decimal Decimal::fromDouble(double v)
{
    if (!doubleInRange(v))
        invalid(QString::number(v, 'g', 17));
    // Through the decimal text, so 0.1 + 0.2 style binary noise does not shift the rounding.
    Decimal d;
    // 0.30000000000000004 becomes "0.30000000", which reads as exactly 0.3.
    if (parseText(QString::number(v, 'f', 8), &d) != Parsed::Ok)
        invalid(QString::number(v, 'g', 17));
    return d;
}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    Decimal d;
    switch (parseText(text, &d)) {
    case Parsed::Ok:
        return d;
    case Parsed::NotANumber:
        return std::nullopt;
    case Parsed::OutOfRange:
        break;
    }
    // Only a number out of range throws; a text that is no number returns nullopt above.
    invalid(text.trimmed());
}

std::optional<Decimal> Decimal::tryFromVariant(const QVariant &v)
{
    // Null or invalid variants read as a default Decimal rather than failing.
    if (v.isNull() || !v.isValid())
        return Decimal();
    if (isInteger(v)) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        // Range check before the multiplication, so n × Scale cannot overflow. An unsigned value
        // above the signed range fails toLongLong and gives nullopt.
        if (!ok || n > MaxRaw / Scale || n < -MaxRaw / Scale)
            return std::nullopt;
        return fromRaw(n * Scale);
    }
    if (isReal(v)) {
        if (!doubleInRange(v.toDouble()))
            return std::nullopt;
        // A number of whole units of the scale, below ten million: the text of eight decimals below would show the
        // same units with zeros after them, for the double is closer to them than 10⁻⁹.
        const double x = v.toDouble();
        // Shortcut for a double that is an exact number of units: 2.5 gives 25000 raw directly,
        // without formatting text.
        if (const double units = x * Scale; std::fabs(x) < 1e7 && units == std::nearbyint(units))
            return fromRaw(int64_t(units));
        Decimal d;
        // Otherwise eight decimals of text are parsed, so parseText's fifth-digit rounding decides
        // the value.
        if (parseText(QString::number(v.toDouble(), 'f', 8), &d) != Parsed::Ok)
            return std::nullopt;
        return d;
    }
    if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    Decimal d;
    if (parseText(v.toString(), &d) != Parsed::Ok)
        return std::nullopt;
    return d;
}

Decimal Decimal::fromVariant(const QVariant &v)
{
    if (auto d = tryFromVariant(v))
        return *d;
    invalid(v.toString());
}

QString Decimal::toString() const
{
    const bool neg = raw_ < 0;
    const uint64_t a = neg ? uint64_t(-raw_) : uint64_t(raw_);
    // Written from the right: the fraction without its trailing zeros, the whole part, the sign.
    char16_t buf[32];
    char16_t *p = buf + 32;
    uint64_t frac = a % Scale;
    if (frac) {
        // Trailing zeros are dropped from the fraction: raw 12300 leaves 23 with 2 places and
        // gives "1.23". A zero fraction writes no point at all.
        int places = 4;
        while (frac % 10 == 0)
            frac /= 10, --places;
        for (int i = 0; i < places; ++i, frac /= 10)
            *--p = char16_t(u'0' + frac % 10);
        *--p = u'.';
    }
    uint64_t whole = a / Scale;
    do
        *--p = char16_t(u'0' + whole % 10);
    while (whole /= 10);
    if (neg)
        *--p = u'-';
    return QString(reinterpret_cast<const QChar *>(p), buf + 32 - p);
}

Decimal Decimal::round(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    // unit is 10^(4 − decimals). round(2) of raw 12350 gives divRound(12350, 100) = 124, times 100
    // is 1.24.
    int64_t unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    return checked(divRound(raw_, unit) * unit, "舍入");
}

std::optional<Decimal> Decimal::mulDiv(Decimal a, Decimal b, Decimal c, int decimals)
{
    if (c.raw_ == 0)
        throw Error(QStringLiteral("除数为零"));
    // Divides once at the target precision, so a product followed by a quotient is not rounded
    // twice. For 1 × 2 / 3 at 2 decimals: 2e8 / 3e6 rounds to 67, times 100 gives 0.67. Overflow
    // returns nullopt instead of throwing.
    __int128 unit = 1;
    for (int i = std::clamp(decimals, 0, 4); i < 4; ++i)
        unit *= 10;
    // |a × b| < 10^36 and |c × unit| < 10^22 both fit in 128 bits.
    const __int128 raw = divRound(__int128(a.raw_) * b.raw_, __int128(c.raw_) * unit) * unit;
    if (!inRange(raw))
        return std::nullopt;
    return fromRaw(int64_t(raw));
}

QString Decimal::rangeText(const QString &operation)
{
    return QStringLiteral("数值超出范围（%1）：绝对值不能超过 99999999999999.9999").arg(operation);
}

QString Decimal::lineMoneyText(const QString &qty, const QString &price)
{
    return QStringLiteral("数量“%1”乘单价“%2”的金额超出范围，金额的绝对值不能超过 99999999999999.99").arg(qty, price);
}

Decimal operator+(Decimal a, Decimal b) { return checked(__int128(a.raw_) + b.raw_, "加"); }

Decimal operator-(Decimal a, Decimal b) { return checked(__int128(a.raw_) - b.raw_, "减"); }

Decimal operator*(Decimal a, Decimal b)
{
    // The raw product carries eight decimal places; dividing by Scale brings it back to four with
    // rounding.
    return checked(divRound(__int128(a.raw_) * b.raw_, Decimal::Scale), "乘");
}

Decimal operator/(Decimal a, Decimal b)
{
    if (b.raw_ == 0)
        throw Error(QStringLiteral("除数为零"));
    // The numerator is scaled up first so the quotient keeps four places: 1/3 gives 10000 × 10000
    // / 30000, which rounds to 3333, i.e. 0.3333.
    return checked(divRound(__int128(a.raw_) * Decimal::Scale, b.raw_), "除");
}

} // namespace db
