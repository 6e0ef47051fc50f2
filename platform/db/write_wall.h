// The wall around the write door (db::Write, write.h). Every statement of every entry (db::exec, db::scalar,
// db::Query, runTogether, runGuarded, holdWrite, procedure calls, the grid's reads through platform/db/door.h) passes
// one door (detail::door, write_wall.cpp), which judges it before and after it runs:
// - The connection's record (a Write open on it, an exemption, the transaction the layer opened) is checked against
//   the engine's own state (PQtransactionStatus, sqlite3_get_autocommit) before each statement: a transaction the
//   layer did not open, or its own ended behind it, is refused. A text that begins, ends or changes a transaction
//   (BEGIN, START, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE, SET TRANSACTION, PREPARE TRANSACTION …) is refused
//   from every entry, inside a Write too (SQLite's authorizer denies it; on PostgreSQL its first words tell).
// - Outside a Write and a declared exemption on its own connection, a connection cannot change data, whatever the
//   statement's text: PostgreSQL sessions are read-only by default and every transaction the layer opens outside a
//   Write says READ ONLY itself; a default turned off (by a function, say) is set back before the next statement of
//   any entry; a DO block, a procedure call and a large object's change are refused. SQLite's authorizer refuses a
//   data change at its parse in a statement prepared outside the door (Qt's own QSqlQuery), and the door holds every
//   statement it prepares to sqlite3_stmt_readonly (a PRAGMA read is no write); defensive mode is on.
// - A text is one statement, judged by the engine's own parse before anything of it runs (PostgreSQL parses a text
//   holding a ';' once; a busy connection is made free first, and a text it cannot parse is refused, never run).
// - Changes of the tables themselves are refused inside Writes too: only the schema, upgrade, workstation-file and
//   test-seeding exemptions make them (SQLite's authorizer; on PostgreSQL the statement's kind as its words tell
//   before it runs, CREATE TABLE … AS, SELECT … INTO and materialized views included, and the kind the server answers
//   after it, which rolls the Write back).
// A refused statement never runs, in every build; the wall records it (takeWallBreaches), logs it (vex.db) and throws
// a db::Error naming the statement.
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

// Where a window tells what a write did (ui::WriteView): a Write open on the thread decides at its own COMMIT, so an
// outcome told inside one is refused and recorded as a write around the door is. `where` names the window.
void guardToldOutcome(const QString &where);

// The writes the wall refused since the last call (statement text, or "call <procedure>"), in order; taken off the
// record.
QStringList takeWallBreaches();

} // namespace db
