// Stock invariants of an account set: stock rows equal the movement ledger, goods totals equal the stock rows,
// nothing negative (quantities, and values and costs of stock), bill totals equal their lines.
#pragma once
#include <QSqlDatabase>
#include <QStringList>

namespace accountsets {

// Returns one line per violation; an empty list when every invariant holds.
QStringList checkStock(const QSqlDatabase &db);

} // namespace accountsets
