// The wall around the write door (db::Write, write.h): outside a Write, and outside a declared exemption on its own
// connection, a connection cannot change data, and the engines themselves refuse it, whatever the statement's text:
// - PostgreSQL sessions are read-only by default; a Write's transaction, and an exemption, open read-write ones.
//   A text is parsed by the server's extended protocol before it runs, which takes one statement.
// - SQLite holds every prepared statement run outside a Write to sqlite3_stmt_readonly, and hands back what follows
//   a statement's end, so a text of several statements never runs.
// - Changes of the tables themselves (CREATE, ALTER, DROP) are refused inside Writes too: only the schema, upgrade,
//   workstation-file and test-seeding exemptions make them (SQLite's authorizer; PostgreSQL's command tag, inside
//   the Write's transaction, which then rolls back).
// A refused write never runs, in every build; the wall records it (takeWallBreaches), logs it (vex.db) and throws a
// db::Error naming the statement.
#pragma once
#include <QSqlDatabase>
#include <QStringList>

class QSqlDriver;
class QSqlQuery;

namespace db {

// The writes that run outside a Write on purpose, each entered through ExemptWrites naming its entry and the
// connection it is for; the list with each entry's reason is in write_wall.cpp.
enum class Exemption {
    LoginLog,        // the login log
    Presence,        // the presence report of a workstation
    NumberDraw,      // a bill number drawn from bill_no_seq
    AccountSetTools, // the account-set tools: create, demo, backup and restore, catalogue, check --repair
    Upgrade,         // the upgrade of a set
    WorkstationFile, // the workstation's own settings file brought to its tables
    TestSeeding,     // a test's own seeding of its set (tests only: scripts/check-layers refuses it elsewhere)
};
// The reason an entry of the list gives.
const char *exemptionReason(Exemption entry);

// While it lives, writes of its thread on the connection it names pass the wall as the entry it names; every other
// connection keeps its wall. On PostgreSQL the connection's session allows writes while the first exemption on it
// lives.
class ExemptWrites {
public:
    ExemptWrites(const QSqlDatabase &db, Exemption entry);
    ~ExemptWrites();
    ExemptWrites(const ExemptWrites &) = delete;
    ExemptWrites &operator=(const ExemptWrites &) = delete;
    Exemption entry() const { return entry_; }
private:
    QSqlDatabase db_;
    const QSqlDriver *driver_;
    Exemption entry_;
};

// The wall before a statement a layer above runs through Qt's driver or SQLite's interface itself (the grid's
// reads): a text of several statements is refused, as db::exec refuses it.
void guardStatement(const QSqlDatabase &db, const QString &sql);
// The wall at a statement Qt has prepared for a layer above, before it runs (SQLite: a statement that would change
// the file outside a Write is refused).
void guardPrepared(const QSqlDatabase &db, const QSqlQuery &prepared, const QString &sql);

// Where a window tells what a write did (ui::WriteView): a Write open on the thread decides at its own COMMIT, so an
// outcome told inside one is refused and recorded as a write around the door is. `where` names the window.
void guardToldOutcome(const QString &where);

// The writes the wall refused since the last call (statement text, or "call <procedure>"), in order; taken off the
// record.
QStringList takeWallBreaches();

} // namespace db
