// The stock recount of one goods (yj_tmpkc's work), also used by `vexdb check --repair`.
#pragma once
#include "database/procedures/stock_ledger.h"

namespace procedures {

// Reconciles the ledger of a locked goods with its stored lines and rebuilds its derived values.
void recountGoods(ledger::StockLedger &led, const QString &goods);
// Whether recountGoods would change anything of the goods (read by readGoods or lockGoods): a ledger row out of step
// with its stored line, or a derived value out of step with the ledger. Reads only, and fails as the recount would on
// a line it cannot count.
bool recountChanges(ledger::StockLedger &led, const QString &goods);

} // namespace procedures
