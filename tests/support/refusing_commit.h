// Makes the database refuse, at the COMMIT, a transaction that inserts into or deletes from a table (event "INSERT"
// or "DELETE"): a deferred constraint trigger that raises on PostgreSQL; on SQLite a trigger that leaves a row whose
// deferred foreign key has no parent (foreign keys are switched on for this connection). The statements themselves
// go through; only the COMMIT is refused. stopRefusing takes it away again.
#pragma once
#include <QSqlDatabase>
#include <QString>

namespace db {
class Error;
}

namespace vextest {

void refuseAtCommit(const QSqlDatabase &db, const QString &table, const QString &event);
void stopRefusing(const QSqlDatabase &db, const QString &table, const QString &event);
// Whether a write's failure is the COMMIT refusal refuseAtCommit sets up.
bool refusedByTest(const db::Error &e);

} // namespace vextest
