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
    }
    return "";
}

std::vector<CommitFault> commitFaults()
{
    if (!onPostgres())
        return {CommitFault::Refused};
    return {CommitFault::Refused, CommitFault::AnswerLost, CommitFault::DroppedAfter};
}

Told toldAs(const QStringList &messages)
{
    bool unknown = false;
    for (const QString &m : messages) {
        if (m.contains(QStringLiteral("无法确定是否已经保存")))
            unknown = true;
        else if (m == QString::fromUtf8(db::kSavedNotShown))
            continue;
        else if (m.contains(QStringLiteral("失败")) || m.contains(QStringLiteral("没有保存")) ||
                 m.contains(QStringLiteral("不成功")) || m.contains(QStringLiteral("没有执行")) ||
                 m.contains(QStringLiteral("refused at commit")))
            return Told::NotSaved;
    }
    return unknown ? Told::Unknown : Told::Saved;
}

Told toldFor(CommitFault f)
{
    switch (f) {
    case CommitFault::Refused:
        return Told::NotSaved;
    case CommitFault::AnswerLost:
        return Told::Unknown;
    case CommitFault::DroppedAfter:
        return Told::Saved;
    }
    return Told::Saved;
}

bool storedAfter(CommitFault f) { return f != CommitFault::Refused; }

FaultyOffice::FaultyOffice(const AccountSet &set) : set_(set), previous_(DM->ADOConnection)
{
    office_ = set.db();
    if (set.engine() == db::Engine::PostgreSQL) {
        cutter_ = std::make_unique<LineCutter>(set.spec().host, set.spec().port);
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
        office_ = QSqlDatabase();
        db::close(kOfficeThroughCutter);
    }
}

void FaultyOffice::arm(CommitFault fault, const QString &table, const QString &event)
{
    disarm();
    fault_ = fault;
    table_ = table;
    event_ = event;
    switch (fault) {
    case CommitFault::Refused:
        refuseAtCommit(set_.db(), table, event);
        refusing_ = true;
        break;
    case CommitFault::AnswerLost:
        cutter_->cutAfterNextCommit();
        break;
    case CommitFault::DroppedAfter:
        cutter_->cutAfterNextCommitAnswer();
        break;
    }
}

void FaultyOffice::disarm()
{
    if (!refusing_)
        return;
    stopRefusing(set_.db(), table_, event_);
    refusing_ = false;
}

bool FaultyOffice::struck() const { return fault_ == CommitFault::Refused || (cutter_ && cutter_->cut()); }

} // namespace vextest
