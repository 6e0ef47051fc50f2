// SQLite's own C interface on a connection Qt opened: the connection's handle, a prepared statement's handle, and
// values bound and read exactly as Qt's SQLite driver binds and reads them, so that a statement run directly gives
// the caller the same values as one run through Qt.
#pragma once
#include <QSqlDatabase>
#include <QVariant>

class QSqlError;
class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

namespace db::sqlite {

// The connection's handle; nullptr for a closed connection or another engine.
sqlite3 *handleOf(const QSqlDatabase &db);
// The prepared statement of a query Qt has prepared on an SQLite connection; nullptr otherwise.
sqlite3_stmt *statementOf(const QSqlQuery &q);
// The error Qt's SQLite driver reports for a step that ended in rc (neither a row nor the end): the engine's own
// result code, extended as every connection asks for them, as its native code, which is what db::classify judges (a
// busy or locked set is SQLITE_BUSY or SQLITE_LOCKED in any of their extended forms). Resets the statement.
QSqlError stepError(sqlite3_stmt *stmt, int rc);
// Binds one value (1-based index) as Qt's driver binds it; false for a value of a type the driver converts in a way
// of its own (dates, times, byte arrays and others), which the caller then leaves to Qt. With `keep`, an ASCII text
// is written at its end and bound from there without SQLite copying it: the caller has reserved room for every text
// it binds (textRoom), so nothing there moves, and keeps it until the statement is reset and its bindings cleared.
bool bindValue(sqlite3_stmt *stmt, int index, const QVariant &value, QByteArray *keep = nullptr);
// The room bindValue may take in `keep` for a value: one byte for each character of a text, and its ending zero.
qsizetype textRoom(const QVariant &value);
// The column of the current row as Qt's driver reads it at its default precision: an integer as a 64-bit integer, a
// real as a double, NULL as a null text, a blob as a byte array, anything else as text.
QVariant columnValue(sqlite3_stmt *stmt, int column);

} // namespace db::sqlite
