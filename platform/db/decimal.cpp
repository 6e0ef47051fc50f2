#include "platform/db/decimal.h"

#include <QRegularExpression>
#include <cmath>

namespace db {

namespace {
// Divides rounding half away from zero.
__int128 divRound(__int128 num, __int128 den)
{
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
} // namespace

Decimal Decimal::fromDouble(double v)
{
    // Through the shortest decimal text, so 0.1 + 0.2 style binary noise does not shift the rounding.
    if (auto d = parse(QString::number(v, 'f', 8)))
        return *d;
    return Decimal();
}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QString t = text.trimmed();
    const auto m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QString intPart = m.captured(2);
    QString frac = m.captured(3);
    if (intPart.isEmpty() && frac.isEmpty())
        return std::nullopt;
    if (intPart.size() > 14)
        return std::nullopt;
    __int128 raw = intPart.isEmpty() ? 0 : intPart.toLongLong();
    raw *= Scale;
    // Keep one digit past the scale for rounding.
    QString digits = frac.left(5);
    while (digits.size() < 5)
        digits += '0';
    __int128 f = digits.toLongLong();
    bool roundUp = f % 10 >= 5;
    f /= 10;
    if (roundUp)
        ++f;
    raw += f;
    if (m.captured(1) == QLatin1String("-"))
        raw = -raw;
    return fromRaw(int64_t(raw));
}

Decimal Decimal::fromVariant(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return Decimal();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    default:
        if (auto d = parse(v.toString()))
            return *d;
        return Decimal();
    }
}

QString Decimal::toString() const
{
    const bool neg = raw_ < 0;
    const uint64_t a = neg ? uint64_t(-raw_) : uint64_t(raw_);
    QString s = QString::number(a / Scale);
    uint64_t frac = a % Scale;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, '0');
        while (f.endsWith('0'))
            f.chop(1);
        s += '.' + f;
    }
    return (neg && raw_ != 0 ? QStringLiteral("-") : QString()) + s;
}

Decimal Decimal::round(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    int64_t unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    return fromRaw(int64_t(divRound(raw_, unit) * unit));
}

Decimal operator*(Decimal a, Decimal b)
{
    return Decimal::fromRaw(int64_t(divRound(__int128(a.raw_) * b.raw_, Decimal::Scale)));
}

Decimal operator/(Decimal a, Decimal b)
{
    if (b.raw_ == 0)
        return Decimal();
    return Decimal::fromRaw(int64_t(divRound(__int128(a.raw_) * Decimal::Scale, b.raw_)));
}

} // namespace db
