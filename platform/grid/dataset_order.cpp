// The order a dataset shows its records in: the filter texts kept, then the sort, in memory (see dataset.h).
#include "platform/grid/dataset.h"
#include "platform/grid/dataset_internal.h"

#include "platform/db/decimal.h"
#include "platform/sys/sys.h"

#include <QRegularExpression>
#include <algorithm>
#include <compare>

namespace grid {

namespace {

// A sort key of a number: its exact value in ten-thousandths (a long double holds every 18-digit decimal whole), a
// number beyond the decimal range by its double.
long double numberKey(const QVariant &v)
{
    // A boolean keys as 0 or 1 without scaling, which within one boolean column still orders false
    // before true.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0L : 0.0L;
    if (const auto d = db::Decimal::tryFromVariant(v))
        return static_cast<long double>(d->raw());
    // A value tryFromVariant does not take falls back to its double, multiplied by Decimal::Scale
    // so that it lies on the same scale as raw().
    return static_cast<long double>(v.toDouble()) * db::Decimal::Scale;
}

// One filter resolved to its field's index and kind, built once per rebuild rather than once per
// record.
struct FilterTest {
    int field = -1;
    FieldKind kind = FieldKind::String;
    QString text;
};

// None means the text is not a comparison, and matchesFilter then falls back to a substring match.
enum class Cmp { None, Lt, Le, Gt, Ge, Eq };

Cmp parseComparison(const QString &text, QString *number)
{
    // Static, so the pattern is compiled only once. It is anchored at both ends, so "<5 kg" or ">
    // x" gives None and leaves *number untouched, while " >= 12.5 " gives Ge with number "12.5".
    static const QRegularExpression re(QStringLiteral("^\\s*(>=|<=|>|<|=)\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return Cmp::None;
    *number = m.captured(2);
    const QString op = m.captured(1);
    // ">=" and "<=" are tested before ">" and "<"; the regex alternation also tries the
    // two-character operators first.
    if (op == QLatin1String(">="))
        return Cmp::Ge;
    if (op == QLatin1String("<="))
        return Cmp::Le;
    if (op == QLatin1String(">"))
        return Cmp::Gt;
    if (op == QLatin1String("<"))
        return Cmp::Lt;
    return Cmp::Eq;
}

} // namespace

// An empty filter keeps every record. On a numeric kind, a comparison text compares the value
// itself. Any other text, including "=3" on a string field, matches as a case-insensitive
// substring of the display text.
bool Dataset::matchesFilter(const QString &text, FieldKind kind, const QVariant &value, const QString &display)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    if (isNumericKind(kind)) {
        QString n;
        const Cmp cmp = parseComparison(t, &n);
        if (cmp != Cmp::None) {
            // A record with no value fails every comparison, so "<0" does not keep empty values.
            if (value.isNull() || !value.isValid())
                return false;
            // Exact decimals compare as such (0.1 + 0.2 equals 0.3); a number beyond their range as a double.
            const auto a = db::Decimal::tryFromVariant(value);
            const auto b = db::Decimal::tryFromVariant(n);
            const std::partial_ordering order =
                a && b ? std::partial_ordering(*a <=> *b) : value.toDouble() <=> n.toDouble();
            switch (cmp) {
            case Cmp::Lt: return order < 0;
            case Cmp::Le: return order <= 0;
            case Cmp::Gt: return order > 0;
            case Cmp::Ge: return order >= 0;
            case Cmp::Eq: return order == 0;
            case Cmp::None: break;
            }
        }
    }
    // Reached by non-numeric kinds and by numeric texts not shaped as a comparison; "12" keeps 12,
    // 112 and 120 alike.
    return display.contains(t, Qt::CaseInsensitive);
}

void Dataset::setFilterTexts(const QList<QPair<QString, QString>> &filters)
{
    // The filter runs in memory over rows_, so every row must be loaded first.
    fetchAll();
    beginReset();
    // The current record is kept as its index in rows_, not its visible position, so endReset can
    // find it after the order changes; it is -1 when none is current.
    const int cur = current_ >= 0 ? order_[size_t(current_)] : -1;
    filters_.clear();
    for (const auto &f : filters)
        if (!f.second.trimmed().isEmpty())
            filters_.append(f);
    rebuildOrder();
    endReset(cur);
}

void Dataset::sortBy(int field, Qt::SortOrder order)
{
    fetchAll();
    beginReset();
    const int cur = current_ >= 0 ? order_[size_t(current_)] : -1;
    // A field out of range turns sorting off (-1), which leaves records in row order.
    sortField_ = field >= 0 && field < int(fields_.size()) ? field : -1;
    sortOrder_ = order;
    rebuildOrder();
    endReset(cur);
}

void Dataset::rebuildOrder()
{
    // order_ maps each visible position to an index in rows_.
    order_.clear();
    if (!open_)
        return;
    std::vector<FilterTest> tests;
    for (const auto &[name, text] : filters_) {
        // A filter on a name that is not a field is ignored rather than hiding every record.
        const int f = fieldIndex(name);
        if (f >= 0)
            tests.push_back({f, fields_[size_t(f)].kind, text});
    }
    order_.reserve(rows_.size());
    // A record stays only if every filter matches; the first filter that fails ends its tests.
    for (int r = 0; r < int(rows_.size()); ++r) {
        bool keep = true;
        for (const auto &t : tests) {
            const QVariant v = storedValue(r, t.field);
            if (!matchesFilter(t.text, t.kind, v, displayOf(v, t.kind))) {
                keep = false;
                break;
            }
        }
        if (keep)
            order_.push_back(r);
    }
    if (sortField_ < 0 || sortField_ >= int(fields_.size()))
        return;

    // Sort keys computed once per record: numbers by their exact value (in ten-thousandths), texts by their GBK bytes
    // (the order the system's database gave Chinese names), nulls first.
    const FieldKind kind = fields_[size_t(sortField_)].kind;
    const bool numeric = isNumericKind(kind) || kind == FieldKind::Boolean;
    const size_t n = rows_.size();
    // The key vectors are indexed by row over all of rows_, so the slots of filtered-out rows
    // simply stay unused.
    std::vector<char> isNull(n, 0);
    std::vector<long double> numKey;
    std::vector<QByteArray> textKey;
    if (numeric)
        numKey.assign(n, 0.0L);
    else
        textKey.assign(n, QByteArray());
    for (int r : order_) {
        const QVariant v = storedValue(r, sortField_);
        if (v.isNull() || !v.isValid()) {
            isNull[size_t(r)] = 1;
            continue;
        }
        if (numeric)
            numKey[size_t(r)] = numberKey(v);
        else if (v.typeId() == QMetaType::QByteArray)
            textKey[size_t(r)] = v.toByteArray();
        else
            textKey[size_t(r)] = sys::toGbk(displayOf(v, kind));
    }
    auto less = [&](int a, int b) {
        // If either value is null, a is less only when a alone is null; two nulls compare equal.
        // Descending swaps the arguments, so nulls come last there.
        if (isNull[size_t(a)] || isNull[size_t(b)])
            return isNull[size_t(a)] > isNull[size_t(b)];
        if (numeric)
            return numKey[size_t(a)] < numKey[size_t(b)];
        return textKey[size_t(a)] < textKey[size_t(b)];
    };
    // stable_sort keeps equal keys in row order in both directions, because descending flips the
    // comparator rather than reversing the result.
    if (sortOrder_ == Qt::AscendingOrder)
        std::stable_sort(order_.begin(), order_.end(), less);
    else
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return less(b, a); });
}

} // namespace grid
