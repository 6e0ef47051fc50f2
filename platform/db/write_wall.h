// The wall around the write door (db::Write, write.h): a statement that changes data (INSERT, UPDATE, DELETE,
// REPLACE, MERGE, TRUNCATE, a WITH that does one of these, on any table, work and temporary ones too) and every
// procedure call run on a connection with no Write open on it is a write around the door. The wall records each one;
// where it throws (test runs, debug builds) the statement does not run and a db::Error names it; elsewhere it runs and
// the wall logs it (vex.db).
#pragma once
#include <QStringList>

namespace db {

// The writes that run outside a Write on purpose, each entered through ExemptWrites naming its entry; the list with
// each entry's reason is in write_wall.cpp.
enum class Exemption {
    LoginLog,        // the login log
    Presence,        // the presence report of a workstation
    NumberDraw,      // a bill number drawn from bill_no_seq
    AccountSetTools, // the account-set tools: create, demo, lens import, backup, catalogue, check --repair
    Upgrade,         // the upgrade of a set
    TestSeeding,     // a test's own seeding of its set (tests only)
};
// The reason an entry of the list gives.
const char *exemptionReason(Exemption entry);

// While it lives, writes of its thread pass the wall as the entry it names.
class ExemptWrites {
public:
    explicit ExemptWrites(Exemption entry);
    ~ExemptWrites();
    ExemptWrites(const ExemptWrites &) = delete;
    ExemptWrites &operator=(const ExemptWrites &) = delete;
    Exemption entry() const { return entry_; }
private:
    Exemption entry_;
};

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
