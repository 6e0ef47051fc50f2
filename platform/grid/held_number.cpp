#include "platform/grid/held_number.h"
#include "platform/grid/dataset_internal.h"

#include <cmath>
#include <limits>

namespace grid {

std::optional<HeldNumber> heldNumber(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    HeldNumber n;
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
        n.whole = v.toLongLong();
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (v.toULongLong() > uint64_t(std::numeric_limits<qint64>::max())) {
            n.approx = v.toDouble();
            return n;
        }
        n.whole = v.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = v.toDouble();
        if (!std::isfinite(x))
            return std::nullopt;
        n.approx = x;
        if (const auto raw = tenThousandths(x))
            n.exact = db::Decimal::fromRaw(*raw);
        if (x == std::trunc(x) && std::fabs(x) < 0x1p63)
            n.whole = qint64(x);
        break;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString t = v.toString().trimmed();
        bool ok = false;
        if (const qlonglong w = t.toLongLong(&ok); ok) {
            n.whole = w;
            break;
        }
        // The exact text of a fraction; a text of more decimals than a decimal keeps is read as a double.
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        if (dot >= 0 && t.size() - dot - 1 <= 4)
            n.exact = db::Decimal::tryFromVariant(t);
        if (n.exact) {
            if (n.exact->raw() % db::Decimal::Scale == 0)
                n.whole = n.exact->raw() / db::Decimal::Scale;
            n.approx = n.exact->toDouble();
            return n;
        }
        n.approx = t.toDouble(&ok);
        if (!ok || !std::isfinite(n.approx))
            return std::nullopt;
        if (n.approx == std::trunc(n.approx) && std::fabs(n.approx) < 0x1p63)
            n.whole = qint64(n.approx);
        return n;
    }
    default:
        return std::nullopt;
    }
    if (n.whole) {
        n.approx = double(*n.whole);
        if (!n.exact && *n.whole <= db::Decimal::MaxRaw / db::Decimal::Scale
            && *n.whole >= -db::Decimal::MaxRaw / db::Decimal::Scale)
            n.exact = db::Decimal::fromRaw(*n.whole * db::Decimal::Scale);
    }
    return n;
}

} // namespace grid
