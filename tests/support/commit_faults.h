// The ways a write's COMMIT goes wrong as a window meets them, for tests that run every write door under each:
//
//   for (vextest::CommitFault f : vextest::commitFaults()) {
//       vextest::FaultyOffice office(*set_);          // DM->ADOConnection goes through it while it lives
//       office.arm(f, "sys_dept", "UPDATE");
//       … drive the window …
//       EXPECT_TRUE(office.struck());
//       EXPECT_EQ(vextest::toldAs(script().texts()), vextest::toldFor(f));
//   }
//
// Refused: the database refuses the COMMIT (a deferred check), nothing is stored. AnswerLost: the COMMIT is carried
// out, its answer never arrives. DroppedAfter: the answer arrives, then the line drops before the window reads its
// data again. The last two need a server's line: on SQLite only Refused is run.
#pragma once
#include "tests/support/line_cutter.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vextest {

class AccountSet;

enum class CommitFault { Refused, AnswerLost, DroppedAfter };
const char *faultName(CommitFault f);
// The faults this run's engine can show.
std::vector<CommitFault> commitFaults();

// What the user was told of a write, by class.
enum class Told {
    NotSaved, // a failure or refusal: nothing saved
    Unknown,  // "无法确定是否已经保存"
    Saved,    // saved, and nothing said it was not (db::kSavedNotShown, a success text, or nothing)
};
// The class of the messages a window showed for one write; a message saying "失败", "没有保存" or (the database's own
// refusal) "没有执行" after a saved COMMIT is NotSaved here, so the test fails on it.
Told toldAs(const QStringList &messages);
// What each fault must be told as.
Told toldFor(CommitFault f);
// Whether the fault leaves the write stored.
bool storedAfter(CommitFault f);

// The office's connection (DM->ADOConnection) through a line cutter while this lives (PostgreSQL), so a test can
// break the next COMMIT of the windows' writes; on SQLite the set's own connection. Restores DM->ADOConnection.
class FaultyOffice {
public:
    explicit FaultyOffice(const AccountSet &set);
    ~FaultyOffice();
    FaultyOffice(const FaultyOffice &) = delete;
    FaultyOffice &operator=(const FaultyOffice &) = delete;

    // The next COMMIT that writes `event` ("INSERT", "UPDATE", "DELETE") into `table` meets `fault`; the refusal
    // stays until disarm, so a retry after it is refused again (call disarm before the retry).
    void arm(CommitFault fault, const QString &table, const QString &event);
    void disarm();
    // Whether an armed line fault struck (always true for Refused).
    bool struck() const;
    QSqlDatabase connection() const { return office_; }

private:
    const AccountSet &set_;
    std::unique_ptr<LineCutter> cutter_;
    QSqlDatabase office_;
    QSqlDatabase previous_;
    CommitFault fault_ = CommitFault::Refused;
    QString table_, event_;
    bool refusing_ = false;
};

} // namespace vextest
