// Opening an account set that already exists: a missing one is refused (never created empty), the engine's own
// integrity check, and the files of a new set made readable by their owner only.
#pragma once
#include "platform/db/db.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace accountsets {

// How messages name a set: "文件 /…/shop1.sqlite" or "数据库 shop1（db.example:5432）".
QString describe(const db::ConnectionSpec &spec);

// True when the set's file (SQLite) or database (PostgreSQL) is there. Throws db::Error when the server cannot be
// reached.
bool setExists(const db::ConnectionSpec &spec);

// Opens an existing set under the given connection name. Throws db::Error naming the file or database when it is
// missing or cannot be opened.
QSqlDatabase openExisting(const db::ConnectionSpec &spec, const QString &connectionName);

// The engine's integrity check: SQLite "PRAGMA integrity_check" (quick: "PRAGMA quick_check", fast enough for every
// login); PostgreSQL keeps its files consistent itself, so every table of the schema is read once (skipped when
// quick). Returns one line per problem, empty when the set is sound. A file too damaged to be read at all is a
// problem too, never an exception; a connection lost to the server is thrown (db::Error, ConnectionLost).
QStringList integrityProblems(const QSqlDatabase &db, bool quick);

// Creates an empty SQLite file readable and writable by its owner only (mode 0600) unless it exists; SQLite gives
// its journal files the same mode. Throws db::Error when it cannot.
void createPrivateFile(const QString &path);

} // namespace accountsets
