// The one order in which writes lock what they change, whatever area writes and on every engine:
//
//   1. bills first: a write locks the bill headers it reads or changes before any goods, a bill it takes over or
//      claims as its source before its own;
//   2. then goods, in ascending code order (material_id in QString's order, as QStringList::sort gives it), each goods
//      once, and every goods a write will change locked together, before the first of them is read for a change or
//      written.
//
// Two writes that keep this order never wait on each other in a circle: the one that holds the lower goods goes on,
// the other waits for it holding nothing the first needs. A write that locks a goods again later (each line
// procedure and each recount locks its goods) finds it held and waits for nothing.
#pragma once
#include <QSqlDatabase>
#include <QStringList>

namespace ledger {

// Step 2 for a write that changes several goods, inside its transaction: the goods, sorted and each once, locked as
// the stock routine locks a goods (PostgreSQL: the tills' queue lock on the goods, then its row in material_list,
// every goods in one round trip). A code that names no goods locks nothing (what writes it tells); a single goods is
// left to the lock of what changes it. SQLite's write transaction holds the whole file from its start, so there it
// takes nothing.
void lockGoodsInOrder(const QSqlDatabase &db, QStringList goods);

} // namespace ledger
