/*
 * Names the commit faults, picks those the engine can show, sorts what a window told the user into
 * a class, and pairs each fault with the class and stored state it must give. FaultyOffice swaps
 * DM->ADOConnection for a connection through a LineCutter on PostgreSQL, holds at most one armed
 * fault, and restores the connection when it goes.
 */
#include "tests/support/commit_faults.h"
#include "common/context.h"
#include "platform/db/write.h"
#include "tests/support/refusing_commit.h"
#include "tests/support/support.h"

namespace vextest {

namespace {

const QString kOfficeThroughCutter = QStringLiteral("office_through_cutter");

} // namespace

const char *faultName(CommitFault f)
{
    switch (f) {
    case CommitFault::Refused:
        return "COMMIT refused";
    case CommitFault::AnswerLost:
        return "COMMIT's answer lost";
    case CommitFault::DroppedAfter:
        return "line dropped after the COMMIT";
    case CommitFault::NeverReached:
        return "COMMIT never reached the server";
    }
    return "";
}

const char *toldName(Told t)
{
    switch (t) {
    case Told::NotSaved:
        return "not saved";
    case Told::Unknown:
        return "unknown";
    case Told::Saved:
        return "saved";
    case Told::Unclear:
        return "unclear";
    }
    return "";
}

std::vector<CommitFault> commitFaults()
{
    // The three line faults act through the cutter, which only a PostgreSQL office has.
    if (!onPostgres())
        return {CommitFault::Refused};
    return {CommitFault::Refused, CommitFault::AnswerLost, CommitFault::DroppedAfter, CommitFault::NeverReached};
}

Told toldAs(const QStringList &messages)
{
    bool notSaved = false, unknown = false, saved = false, unclear = false;
    for (const QString &m : messages) {
        // The tests run in this order, so one text holding both a failure word and a success word,
        // as "失败" and "成功", counts as NotSaved.
        if (m.contains(QStringLiteral("无法确定是否已经保存")))
            unknown = true;
        else if (m == QString::fromUtf8(db::kSavedNotShown))
            saved = true;
        else if (m.contains(QStringLiteral("失败")) || m.contains(QStringLiteral("没有保存")) || m.contains(QStringLiteral("未能保存")) ||
                 m.contains(QStringLiteral("没有完成")) ||
                 m.contains(QStringLiteral("不成功")) || m.contains(QStringLiteral("没有执行")) ||
                 m.contains(QStringLiteral("refused at commit")))
            notSaved = true;
        else if (m.contains(QStringLiteral("已重新读出")) ||
                 (m.contains(QStringLiteral("校验")) && m.contains(QStringLiteral("通过"))))
            continue;
        else if (m.contains(QStringLiteral("成功")) || m.contains(QStringLiteral("完成")) ||
                 m.contains(QStringLiteral("已修改")) || m.contains(QStringLiteral("已保存")) ||
                 m.contains(QStringLiteral("已删除")))
            saved = true;
        else
            unclear = true;
    }
    // The messages are read as a whole: two of them telling different outcomes leave the user unable to tell.
    if (unclear || int(notSaved) + int(unknown) + int(saved) > 1)
        return Told::Unclear;
    // With no texts every flag stays false and the result is Saved.
    return notSaved ? Told::NotSaved : unknown ? Told::Unknown : Told::Saved;
}

QStringList toldTexts(const ui::Script &script)
{
    QStringList told;
    // Only these four box kinds are kept; any other kind, such as a question, is left out.
    for (const ui::Script::Message &m : script.messages())
        if (m.kind == QLatin1String("info") || m.kind == QLatin1String("plain") || m.kind == QLatin1String("warn") ||
            m.kind == QLatin1String("error"))
            told << m.text;
    return told;
}

Told toldAs(const ui::Script &script) { return toldAs(toldTexts(script)); }

Told toldFor(CommitFault f)
{
    switch (f) {
    case CommitFault::Refused:
        return Told::NotSaved;
    case CommitFault::AnswerLost:
        return Told::Unknown;
    case CommitFault::DroppedAfter:
        return Told::Saved;
    case CommitFault::NeverReached:
        return Told::Unknown;
    }
    return Told::Saved;
}

// Only faults where the server carried out the COMMIT leave it stored.
bool storedAfter(CommitFault f) { return f == CommitFault::AnswerLost || f == CommitFault::DroppedAfter; }

FaultyOffice::FaultyOffice(const AccountSet &set) : set_(set), previous_(DM->ADOConnection)
{
    office_ = set.db();
    if (set.engine() == db::Engine::PostgreSQL) {
        cutter_ = std::make_unique<LineCutter>(set.spec().host, set.spec().port);
        // A cutter that is not listening only records a failure; the office still opens through
        // it.
        if (!cutter_->listening())
            ADD_FAILURE() << cutter_->whyNot().toStdString();
        office_ = db::open(cutter_->through(set.spec()), kOfficeThroughCutter);
    }
    DM->ADOConnection = office_;
}

FaultyOffice::~FaultyOffice()
{
    disarm();
    DM->ADOConnection = previous_;
    if (cutter_) {
        // The handle is dropped first so this object holds none when the named connection is
        // closed.
        office_ = QSqlDatabase();
        db::close(kOfficeThroughCutter);
    }
}

void FaultyOffice::arm(CommitFault fault, const QString &table, const QString &event)
{
    // Lifting the previous refusal first keeps at most one refusal in place.
    disarm();
    fault_ = fault;
    table_ = table;
    event_ = event;
    switch (fault) {
    case CommitFault::Refused:
        // The refusal goes on the set's own connection, not the office line, so it holds whatever
        // the cutter does.
        refuseAtCommit(set_.db(), table, event);
        refusing_ = true;
        break;
    case CommitFault::AnswerLost:
        // Line faults go to the cutter, which exists only on PostgreSQL, the only engine
        // commitFaults offers them on.
        cutter_->cutAfterNextCommit();
        break;
    case CommitFault::DroppedAfter:
        cutter_->cutAfterNextCommitAnswer();
        break;
    case CommitFault::NeverReached:
        cutter_->cutAtNextCommit();
        break;
    }
}

void FaultyOffice::disarm()
{
    // Only a refusal leaves something to undo; table_ and event_ name where it was placed.
    if (!refusing_)
        return;
    stopRefusing(set_.db(), table_, event_);
    refusing_ = false;
}

// Refused counts as struck without a check; a line fault counts once the cutter reports a cut.
bool FaultyOffice::struck() const { return fault_ == CommitFault::Refused || (cutter_ && cutter_->cut()); }

} // namespace vextest
