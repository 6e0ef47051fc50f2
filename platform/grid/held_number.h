// The number a value of a numeric field holds, in whichever form the dataset keeps it (see Dataset): a whole number,
// the exact decimal text of a fraction, or a double beyond the decimal range. A field's kind does not say which: an
// SQLite expression takes the kind of its first value, so a column whose first values are whole holds a later
// fraction as its exact text. What writes, prints or sums a field's numbers (the spreadsheet export, display formats,
// reports) reads each value here, never by the field's kind.
//
//   if (const auto n = grid::heldNumber(ds->value(r, f)))
//       n->whole ? writeInteger(*n->whole) : writeNumber(n->approx);
#pragma once
#include "platform/db/decimal.h"

#include <QVariant>
#include <optional>

namespace grid {

struct HeldNumber {
    std::optional<db::Decimal> exact; // the value, when it lies within the decimal range
    std::optional<qint64> whole;      // the value, when it is a whole number within 64 bits
    double approx = 0;                // the value as a double (the nearest one to an exact value)
};

// The whole number a value of one of the drivers' integer types is (a boolean as 0 or 1); nullopt for a value of any
// other type, and for an unsigned one beyond 64-bit signed range.
std::optional<qint64> integerOf(const QVariant &value);

// nullopt for null and for a value that is no number. A text of more decimals than a decimal keeps, and a double
// off the ten-thousandths (a report's own arithmetic), are not exact.
std::optional<HeldNumber> heldNumber(const QVariant &value);

} // namespace grid
