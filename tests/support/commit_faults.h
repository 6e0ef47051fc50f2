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
// data again. NeverReached: the line drops as the COMMIT is sent, so the server never carries it out: the program
// cannot tell it from a lost answer, and nothing is stored. The last three need a server's line: on SQLite only
// Refused is run.
#pragma once
#include "tests/support/line_cutter.h"
#include "platform/ui/ui.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vextest {

class AccountSet;

enum class CommitFault { Refused, AnswerLost, DroppedAfter, NeverReached };
const char *faultName(CommitFault f);
// The faults this run's engine can show.
std::vector<CommitFault> commitFaults();

// What the user was told of a write, by class.
enum class Told {
    NotSaved, // a failure or refusal: nothing saved
    Unknown,  // "无法确定是否已经保存"
    Saved,    // a text saying it is saved (a success text, db::kSavedNotShown), or nothing at all
    Unclear,  // a text saying none of these: the user cannot tell what happened
};
const char *toldName(Told t);
// The class of the messages a window showed for one write. Each text counts for what it says: a failure ("失败",
// "没有保存", "不成功", the database's own refusal "没有执行") makes it NotSaved; "无法确定是否已经保存" Unknown; a text
// is saved only when it says so ("成功", "完成", "已修改", "已保存", "已删除", db::kSavedNotShown). The note that
// the data was read again, and a check's "校验…通过" before the write, say nothing of it. Any other text leaves the
// class Unclear, as do two texts that tell different outcomes (a success and a failure, in either order).
Told toldAs(const QStringList &messages);
// A script's boxes, its questions left out (asked before the write, they say nothing of it).
QStringList toldTexts(const ui::Script &script);
// toldAs over a script's boxes.
Told toldAs(const ui::Script &script);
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
    // The relay the office's line runs through (PostgreSQL; null on SQLite): to keep the server away after a fault.
    LineCutter *line() const { return cutter_.get(); }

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
