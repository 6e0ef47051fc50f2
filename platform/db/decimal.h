// Fixed-point decimal with 4 decimals: quantities, prices and money as the procedures hold them.
#pragma once
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace db {

class Decimal {
public:
    static constexpr int64_t Scale = 10000;
    constexpr Decimal() = default;
    static constexpr Decimal fromRaw(int64_t raw) { Decimal d; d.raw_ = raw; return d; }
    static Decimal fromInt(int64_t v) { return fromRaw(v * Scale); }
    static Decimal fromDouble(double v); // rounded half away from zero to 4 decimals
    // "12", "-0.5", "+3.", ".25"; more than 4 decimals are rounded half away from zero. nullopt when not a number.
    static std::optional<Decimal> parse(const QString &text);
    // A database value (integer, real, numeric text); null gives 0.
    static Decimal fromVariant(const QVariant &v);

    int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / Scale; }
    QVariant toVariant() const { return raw_ % Scale == 0 ? QVariant(qlonglong(raw_ / Scale)) : QVariant(toDouble()); }
    // Shortest text: at most 4 decimals, no trailing zeros, no trailing "." ("2", "2.5", "-0.75").
    QString toString() const;

    Decimal round(int decimals) const; // half away from zero, decimals 0..4
    Decimal r2() const { return round(2); }

    friend Decimal operator+(Decimal a, Decimal b) { return fromRaw(a.raw_ + b.raw_); }
    friend Decimal operator-(Decimal a, Decimal b) { return fromRaw(a.raw_ - b.raw_); }
    Decimal operator-() const { return fromRaw(-raw_); }
    Decimal &operator+=(Decimal b) { raw_ += b.raw_; return *this; }
    Decimal &operator-=(Decimal b) { raw_ -= b.raw_; return *this; }
    // Product and quotient computed exactly and rounded once to 4 decimals (half away from zero).
    friend Decimal operator*(Decimal a, Decimal b);
    friend Decimal operator/(Decimal a, Decimal b); // b must not be zero
    friend auto operator<=>(Decimal a, Decimal b) = default;
    bool isZero() const { return raw_ == 0; }

private:
    int64_t raw_ = 0;
};

} // namespace db
