/*
 * Reads a variant into the forms of HeldNumber. Integer types are taken as they are. Doubles and
 * floats get an exact decimal when tenThousandths gives one. Texts go through numberOfText. The
 * closing step then fills in approx from any whole number, and an exact decimal when the whole
 * number times the scale stays within the decimal range.
 */
#include "platform/grid/held_number.h"
#include "platform/grid/dataset_internal.h"

#include <cmath>
#include <limits>

namespace grid {

std::optional<qint64> integerOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // An unsigned value above the largest qint64 is no integer here; heldNumber then keeps it
        // as a double only.
        if (v.toULongLong() <= uint64_t(std::numeric_limits<qint64>::max()))
            return v.toLongLong();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

namespace {

// The number of a text: a whole number, the exact text of a fraction (a text of more decimals than a decimal keeps
// is read as a double), or any other number text as a double; heldNumber fills in the rest of a whole one.
std::optional<HeldNumber> numberOfText(const QString &text)
{
    const QString t = text.trimmed();
    HeldNumber n;
    bool ok = false;
    // A plain whole-number text such as "42" is taken first and never becomes a double; heldNumber
    // adds approx and exact later.
    if (const qlonglong w = t.toLongLong(&ok); ok) {
        n.whole = w;
        return n;
    }
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    // Only a text with four decimals or fewer after the dot is tried as an exact decimal:
    // "12.3456" is exact, while "12.34567" falls through to the double reading below.
    if (dot >= 0 && t.size() - dot - 1 <= 4)
        n.exact = db::Decimal::tryFromVariant(t);
    if (n.exact) {
        n.approx = n.exact->toDouble();
        // An exact value with no fraction also counts as whole: "12.0000" gives whole 12.
        if (n.exact->raw() % db::Decimal::Scale == 0)
            n.whole = n.exact->raw() / db::Decimal::Scale;
        return n;
    }
    n.approx = t.toDouble(&ok);
    if (!ok || !std::isfinite(n.approx))
        return std::nullopt;
    // The bound excludes 2^63 itself, so the cast to qint64 cannot overflow.
    if (n.approx == std::trunc(n.approx) && std::fabs(n.approx) < 0x1p63)
        n.whole = qint64(n.approx);
    return n;
}

} // namespace

std::optional<HeldNumber> heldNumber(const QVariant &v)
{
    // Both null and invalid variants hold no number.
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    HeldNumber n;
    n.whole = integerOf(v);
    if (!n.whole) {
        switch (v.typeId()) {
        case QMetaType::ULong:
        case QMetaType::ULongLong: // beyond 64-bit signed
            n.approx = v.toDouble();
            return n;
        case QMetaType::Double:
        case QMetaType::Float:
            n.approx = v.toDouble();
            if (!std::isfinite(n.approx))
                return std::nullopt;
            if (const auto raw = tenThousandths(n.approx))
                n.exact = db::Decimal::fromRaw(*raw);
            if (n.approx == std::trunc(n.approx) && std::fabs(n.approx) < 0x1p63)
                n.whole = qint64(n.approx);
            break;
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            const std::optional<HeldNumber> text = numberOfText(v.toString());
            if (!text)
                return std::nullopt;
            n = *text;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    // For a whole number, approx is recomputed from it. exact is added only when whole times Scale
    // stays within MaxRaw, so the multiplication cannot overflow.
    if (n.whole) {
        n.approx = double(*n.whole);
        if (!n.exact && *n.whole <= db::Decimal::MaxRaw / db::Decimal::Scale
            && *n.whole >= -db::Decimal::MaxRaw / db::Decimal::Scale)
            n.exact = db::Decimal::fromRaw(*n.whole * db::Decimal::Scale);
    }
    return n;
}

} // namespace grid
