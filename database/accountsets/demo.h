// Demo data of an account set: a small optical-shop chain with rooms, staff, goods, partners and operators.
#pragma once
#include <QSqlDatabase>

namespace accountsets {

// Fills a freshly created account set (schema::create done) with master data, in one transaction. Creates no stock
// and no bills. Throws db::Error and leaves the set as it was when a row is refused (e.g. filled twice).
void fillDemo(const QSqlDatabase &db);

// Whether the set is the demo set: its company record is the demo company fillDemo writes (unit number and name).
// A set of a chain's own never carries it, whatever its rooms are named.
bool isDemoSet(const QSqlDatabase &db);

} // namespace accountsets
