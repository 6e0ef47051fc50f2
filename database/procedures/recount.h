// The stock recount of one goods (yj_tmpkc's work), also used by `vexdb check --repair`.
#pragma once
#include "database/procedures/stock_ledger.h"

namespace procedures {

// Reconciles the ledger of a locked goods with its stored lines and rebuilds its derived values.
void recountGoods(ledger::StockLedger &led, const QString &goods);

} // namespace procedures
