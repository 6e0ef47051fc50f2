// The demo account set's trading history: purchases, transfers, sales, returns, internal use, a direct delivery, a
// stocktake and a price adjustment over the last six months in every room, posted through the line procedures.
#pragma once
#include <QSqlDatabase>

namespace accountsets {

// Posts the history into a set filled by fillDemo, in one transaction (throws db::Error and leaves nothing).
void fillDemoHistory(const QSqlDatabase &db);

} // namespace accountsets
