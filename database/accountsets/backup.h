// The backup and restore of an account set's database by each engine's own means: a consistent copy of a SQLite set
// (VACUUM INTO) or a pg_dump archive of a PostgreSQL one, and a restore that replaces the set as a whole or not at all.
#pragma once
#include <QSqlDatabase>
#include <QString>

namespace accountsets {

// Writes a backup of the connection's database to a file on this workstation, replacing the file when it exists
// (an existing file stays as it was when the backup fails). SQLite: a consistent copy of the database (VACUUM
// INTO); PostgreSQL: pg_dump -Fc of the database, which waits at most 30 s for a table another session holds (the
// failure names the tables and the sessions); a table the set's user may not read stops it at once, named. The backup is written beside the file first; what backups to the same
// file left there when they ended with their program is removed. A file the backup may not go to (a live
// database's), or a transaction still open, is refused (db::Refusal); failures throw db::Error.
void backupDatabase(const QSqlDatabase &db, const QString &file);

// Restores the connection's database from a backup file. All or nothing: when the restore fails the database is
// left exactly as it was. SQLite: the file's rows replace every table's rows in one transaction (the file must be
// an account set of this schema version); PostgreSQL: pg_restore --clean in a single transaction. A file that is not
// a whole backup of a set this program restores (cut short, the other engine's, of another kind, one a newer pg_dump
// wrote: the engine reads all of it first, before anything of the set is touched), other workstations still
// connected or a transaction still open are refused (db::Refusal); failures throw db::Error. From the check that no
// other workstation is on the set to the restore's end the set is held whole (db::SetToItself): a workstation that
// connects or writes meanwhile is refused, nothing of it stored. A PostgreSQL restore whose client program failed is
// judged by what the server holds afterwards, never by the program's words: restored (it returns), not restored, or,
// where the server could not tell it (out of reach, the run's session not gone), ErrorKind::CommitUnknown, whose text
// says how to tell.
void restoreDatabase(const QSqlDatabase &db, const QString &file);

} // namespace accountsets
