// The wall around the write door (db::Write, write.h): a statement that changes data (INSERT, UPDATE, DELETE,
// REPLACE, MERGE, TRUNCATE, a WITH that does one of these, on any table, work and temporary ones too) and every
// procedure call run on a connection with no Write open on it is a write around the door. The wall records each one;
// where it throws (test runs, debug builds) the statement does not run and a db::Error names it; elsewhere it runs and
// the wall logs it (vex.db). The wall judges whole texts: a text of several statements never runs, and an EXPLAIN
// that runs what it explains (ANALYZE) is judged by that statement.
#pragma once
#include <QSqlDatabase>
#include <QStringList>

class QSqlDriver;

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
// connection keeps its wall.
class ExemptWrites {
public:
    ExemptWrites(const QSqlDatabase &db, Exemption entry);
    ~ExemptWrites();
    ExemptWrites(const ExemptWrites &) = delete;
    ExemptWrites &operator=(const ExemptWrites &) = delete;
    Exemption entry() const { return entry_; }
private:
    const QSqlDriver *driver_;
    Exemption entry_;
};

// The wall before a statement a layer above runs through Qt's driver or SQLite's interface itself (the grid's
// reads): judged as db::exec judges its statement, and refused where exec refuses it.
void guardStatement(const QSqlDatabase &db, const QString &sql);

// Where a window tells what a write did (ui::WriteView): a Write open on the thread decides at its own COMMIT, so an
// outcome told inside one is recorded as a write around the door is, and thrown where the wall throws. `where`
// names the window.
void guardToldOutcome(const QString &where);

enum class WallMode {
    Log,   // release builds: the write runs and is logged
    Throw, // test runs and debug builds: the write throws db::Error and does not run
};
void setWallMode(WallMode mode);
WallMode wallMode();
// The writes the wall found since the last call (statement text, or "call <procedure>"), in order; taken off the
// record.
QStringList takeWallBreaches();

} // namespace db
