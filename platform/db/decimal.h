// Fixed-point decimal with 4 decimals: quantities, prices and money as the procedures hold them, exact from the box to
// the database and back. The range is that of the `num` columns, numeric(18,4): at most 99999999999999.9999 either
// way. Leaving it (a sum, a product, a parsed text), dividing by zero, or converting something that is not a number
// throws db::Error; nothing silently becomes 0 or wraps.
#pragma once
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace db {

class Decimal {
public:
    static constexpr int64_t Scale = 10000;
    static constexpr int64_t MaxRaw = 999'999'999'999'999'999; // 99999999999999.9999
    constexpr Decimal() = default;
    static constexpr Decimal fromRaw(int64_t raw) { Decimal d; d.raw_ = raw; return d; }
    static Decimal fromInt(int64_t v); // throws when out of range
    // Rounded half away from zero to 4 decimals; NaN, infinity and magnitudes of 1e14 or more throw (E25).
    static Decimal fromDouble(double v);
    // "12", "-0.5", "+3.", ".25"; more than 4 decimals are rounded half away from zero. nullopt when not a number;
    // a number beyond the range throws (E25).
    static std::optional<Decimal> parse(const QString &text);
    // A database or parameter value: integer, real, or number text (PostgreSQL numerics arrive as text). Null gives
    // 0; anything else (a non-number text, a boolean, a value beyond the range) throws (E25).
    static Decimal fromVariant(const QVariant &v);
    // The same without throwing: nullopt for a non-number or a value beyond the range.
    static std::optional<Decimal> tryFromVariant(const QVariant &v);

    int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / Scale; }
    // The value to bind: its exact decimal text, which both engines store as the number it spells in a `num` column
    // and compare as a number against one. Where the SQL gives the parameter no numeric context (COALESCE(?, 0),
    // ? * 2, CASE WHEN ? > 0), write CAST(? AS NUMERIC).
    QVariant toVariant() const { return QVariant(toString()); }
    // Shortest text: at most 4 decimals, no trailing zeros, no trailing "." ("2", "2.5", "-0.75").
    QString toString() const;

    Decimal round(int decimals) const; // half away from zero, decimals 0..4
    Decimal r2() const { return round(2); }

    // a × b / c rounded once to `decimals` places (0..4), half away from zero, from the exact 128-bit product;
    // nullopt when the result leaves the range. A zero c throws.
    static std::optional<Decimal> mulDiv(Decimal a, Decimal b, Decimal c, int decimals);
    // A line's money R2(quantity × price); nullopt when it leaves the range. Every window that builds a line asks
    // this before posting it, and refuses the line with lineMoneyText.
    static std::optional<Decimal> lineMoney(Decimal qty, Decimal price) { return mulDiv(qty, price, fromRaw(Scale), 2); }
    static QString lineMoneyText(const QString &qty, const QString &price);
    // The message of a result beyond the range, naming the operation ("乘").
    static QString rangeText(const QString &operation);

    // Sums, differences, products and quotients throw when the result leaves the range; products and quotients are
    // computed exactly and rounded once to 4 decimals (half away from zero); a zero divisor throws.
    friend Decimal operator+(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a, Decimal b);
    Decimal operator-() const { return fromRaw(-raw_); }
    Decimal &operator+=(Decimal b) { return *this = *this + b; }
    Decimal &operator-=(Decimal b) { return *this = *this - b; }
    friend Decimal operator*(Decimal a, Decimal b);
    friend Decimal operator/(Decimal a, Decimal b);
    friend auto operator<=>(Decimal a, Decimal b) = default;
    bool isZero() const { return raw_ == 0; }

private:
    int64_t raw_ = 0;
};

} // namespace db
