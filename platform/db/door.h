// The statement door for a layer above that runs a statement on a handle of its own (the grid's open, its later
// pages, its count and its footer's sums): the door prepares it, judges it and runs it, as every statement of
// platform/db (write_wall.h).
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <functional>

class QSqlQuery;
struct sqlite3_stmt;

namespace db {

// Prepares sql on q (a query of the caller's on db), has `bind` bind its values, and runs it; throws its failure or
// the wall's refusal (db::Error).
void runThroughDoor(const QSqlDatabase &db, QSqlQuery &q, const QString &sql,
                    const std::function<void(QSqlQuery &)> &bind);

namespace sqlite {

// SQLite: prepares sql on SQLite's own interface into *stmt for a reader that steps it itself. `take` looks at the
// prepared statement (and what follows its end in the text) and says whether the reader takes it; when it does not,
// nothing runs and the answer is false (the reader leaves the statement to Qt's driver, runThroughDoor). Otherwise the
// door judges it and `run` binds and takes its first step; a refusal is thrown. *stmt is the caller's to finalize.
bool readThroughDoor(const QSqlDatabase &db, const QString &sql, sqlite3_stmt **stmt,
                     const std::function<bool(sqlite3_stmt *, const QChar *tail)> &take,
                     const std::function<void()> &run);

} // namespace sqlite

} // namespace db
