// The stock invariants of an account set, checked row by row: stock rows equal the movement ledger, the ledger
// equals the bill lines, summaries and totals equal their lines, nothing negative, every derived value equals its
// recomputation from the ledger, no document was taken over by two store bills, no stored bill received for more of
// a goods than it moved, a bill's paid and owing columns follow its part payments and every payment has its bill. And the repair: the recount of every goods.
#pragma once
#include <QSqlDatabase>
#include <QStringList>

namespace accountsets {

// One line per violation, naming the row; empty when every invariant holds. Reads only.
QStringList checkInvariants(const QSqlDatabase &db);

// What the recount of every goods would change in the derived rows (one line per value), without writing.
QStringList plannedRepairs(const QSqlDatabase &db);
// Recounts every goods (ledger reconciled with the lines, derived rows rebuilt) in one transaction.
void repairStock(const QSqlDatabase &db);

} // namespace accountsets
