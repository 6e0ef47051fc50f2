// A set held whole: while a restore replaces an account set, no other workstation stores anything in it.
//
// A restore first finds the set free of other workstations, then replaces it; between the two no other workstation
// may store anything, or the restore would replace what it was told was stored (a sale, with its bill number drawn
// again afterwards). So the check and the replacement are one exclusion, taken before the check and held to the end:
// - PostgreSQL: the set's database has one advisory lock. Every session that may write takes it shared: a write
//   transaction as it begins (the lock lasts the transaction), a session while an exemption lets it write outside a
//   Write (the lock lasts the exemption). A restore takes it exclusively on its own session for as long as it runs;
//   its client program works on a session of its own, which takes no such lock. A write that cannot have its share
//   is refused at once, nothing of it stored.
// - SQLite: the restoring connection leaves WAL mode in SQLite's exclusive locking mode, which succeeds only while no
//   other connection has the file open, and keeps the file locked from then to its end: no other connection reads or
//   writes it meanwhile. A file beside the set ("<set>-restore", locked while the restore holds the set) tells others
//   why the set is busy.
// Whoever connects or writes meanwhile is told so in words (restoreUnderWayText), and nothing of it is stored;
// afterwards it works on the restored set.
#pragma once
#include "platform/db/db.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace db {

// What a workstation is told when it connects to, or stores into, a set that a restore holds whole.
QString restoreUnderWayText();
// Whether a failure is that: a set a restore holds whole, nothing done.
bool metRestore(const Error &e);

// Whether a restore of another session holds the set of the connection whole now (PostgreSQL; on SQLite the
// connection's file, as heldWhole(path)). Throws db::Error as a read does.
bool heldWhole(const QSqlDatabase &db);
// SQLite: whether a restore holds the set file at path whole now. Reads only the file beside it.
bool heldWhole(const QString &sqlitePath);

// RAII: holds the connection's set whole, from its construction to its end. The connection must be outside a
// transaction. Throws db::Refusal (restoreUnderWayText) when another restore holds it, and db::Refusal with
// othersText's words when other workstations keep it from being held: on SQLite any other connection with the file
// open, on PostgreSQL a session that holds a share (writing, or allowed to write). Other sessions merely connected to
// a PostgreSQL set are the caller's to judge once it holds the set.
class SetToItself {
public:
    SetToItself(const QSqlDatabase &db, const std::function<QString()> &othersText);
    ~SetToItself();
    SetToItself(const SetToItself &) = delete;
    SetToItself &operator=(const SetToItself &) = delete;

    // For tests: called on the holding thread each time a set has just been taken whole, before its holder's work.
    static void onHeld(std::function<void(const QSqlDatabase &)> observer);

private:
    // Lets go of what the constructor took (never throws: what fails is logged).
    void letGo();
    QSqlDatabase db_;
    int lockFile_ = -1; // SQLite: the file beside the set, locked while it is held
    QString lockPath_;
};

} // namespace db
