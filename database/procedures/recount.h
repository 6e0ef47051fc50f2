// The stock recount of one goods (yj_tmpkc's work), also used by `vexdb check --repair`.
#pragma once
#include "database/procedures/stock_ledger.h"

namespace procedures {

// Reconciles the ledger of a locked goods with its stored lines and rebuilds its derived values.
void recountGoods(ledger::StockLedger &led, const QString &goods);

// What recountGoods would change of a goods.
enum class RecountFinding {
    Nothing, // the recount changes nothing
    Derived, // the ledger rows are what the stored lines want; derived values differ from the ledger
    Ledger,  // a ledger row is out of step with its stored line
};
// Finds what recountGoods would change of the goods (read by readGoods or lockGoods), without writing: fails as the
// recount would on a line it cannot count. On Derived the ledger holds back the writes of the recount, which are all
// it has to change (the ledger rows stay as they are): flush(), in a write that follows, stores them, and they are what
// recountGoods would store as long as nothing has been written since they were read. On Nothing it may hold the
// catalogue's copies in the stock rows, which a goods that differs in nothing else is not written for: the ledger is
// dropped unflushed.
RecountFinding findRecount(ledger::StockLedger &led, const QString &goods);

} // namespace procedures
