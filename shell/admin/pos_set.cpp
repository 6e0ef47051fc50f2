/*
 * Keeps the till terminal list editable in a grid and runs this workstation's periodic presence
 * report. A single PresenceTimer, owned by the application object, calls reportPresence with the
 * main form's address and user and then emits reported. Each open terminal list is connected to
 * that signal and writes its pending rows before requerying. Showing the list reads the refresh
 * interval, starts the timer and opens the rows. Each button first calls view_.readIfDue, and each
 * write goes through view_.writeTellingUnknown.
 */
#include "shell/admin/pos_set.h"
#include "shell/admin/admin_store.h"
#include "common/context.h"
#include "common/routines.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

QPointer<TForm_pos_set> Form_pos_set;

namespace admin {

PresenceTimer::PresenceTimer(QObject *parent)
    : QObject(parent)
    , timer_(this)
{
    timer_.setObjectName(QStringLiteral("Timer1"));
    connect(&timer_, &QTimer::timeout, this, [this] { ui::guarded([this] { Timer1Timer(); }); });
}

PresenceTimer *PresenceTimer::instance()
{
    // The QPointer turns null if the application object deletes the timer, so a later call builds
    // a new one instead of returning a dangling pointer.
    static QPointer<PresenceTimer> one;
    if (!one)
        one = new PresenceTimer(QCoreApplication::instance());
    return one;
}

void PresenceTimer::start(int minutes)
{
    // Zero or negative minutes return without touching the timer, so a running timer keeps its old
    // interval.
    if (minutes <= 0)
        return;
    // For example, 5 minutes gives 300000 ms.
    const int ms = minutes * 60000;
    // Calling QTimer::start again restarts the countdown. This check keeps repeated showings of
    // the list at the same interval from postponing the next report.
    if (timer_.isActive() && timer_.interval() == ms)
        return;
    timer_.start(ms);
}

void PresenceTimer::stop() { timer_.stop(); }

void PresenceTimer::Timer1Timer()
{
    // A report needs the data module, the main form and an open connection. If any is missing, the
    // tick is skipped and reported is not emitted, so no list refreshes.
    if (!DM || !Form_Main || !DM->ADOConnection.isOpen())
        return;
    reportPresence(DM->ADOConnection, Form_Main->MacAddress, Form_Main->LocalIp, Form_Main->CurrentUserId,
                   Form_Main->CurrentUserName);
    // Every connected terminal list reacts through RefreshList.
    emit reported();
}

} // namespace admin

TForm_pos_set::TForm_pos_set(QWidget *parent)
    : Window(Form_pos_set, parent)
{
    setupUi(this);
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    DBGridEh1->setColumns({
        {.fieldName = QStringLiteral("pos_id"), .title = QStringLiteral("POS编号"), .width = 60, .readOnly = true},
        {.fieldName = QStringLiteral("pos_name"), .title = QStringLiteral("POS名称"), .width = 100},
        {.fieldName = QStringLiteral("pos_ip"), .title = QStringLiteral("POSIP"), .width = 100},
        {.fieldName = QStringLiteral("pos_mac"), .title = QStringLiteral("POS网卡"), .width = 120},
        {.fieldName = QStringLiteral("pos_connflag"), .title = QStringLiteral("登录状态"), .width = 60, .readOnly = true},
        {.fieldName = QStringLiteral("czybh"), .title = QStringLiteral("操作员编号"), .width = 70, .readOnly = true},
        {.fieldName = QStringLiteral("czyname"), .title = QStringLiteral("操作员名称"), .width = 80, .readOnly = true},
        {.fieldName = QStringLiteral("begin_time"), .title = QStringLiteral("状态时间"), .width = 130, .readOnly = true},
    });
    // The state columns are the presence procedure's own.
    DBGridEh1->setDataset(ADOQ1);
    // The grid is handed the same view_ as the buttons, so its writes are shown in one place.
    DBGridEh1->setWriteView(&view_);
    DBGridEh1->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_pos_set::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_pos_set::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_pos_set::BitBtn_delClick);
    connect(BitBtn_close, &QPushButton::clicked, this, &QDialog::reject);
    // Each form connects to the one shared timer. Because this form is the context object, the
    // connection ends when the form is destroyed.
    connect(admin::PresenceTimer::instance(), &admin::PresenceTimer::reported, this,
            [this] { ui::guarded([this] { RefreshList(); }); });
}

void TForm_pos_set::shown()
{
    // When presenceInterval yields no value, the timer is neither started nor changed, but the
    // rows are still read.
    if (const auto minutes = admin::presenceInterval(DM->ADOConnection))
        admin::PresenceTimer::instance()->start(*minutes);
    readTerminals();
}

void TForm_pos_set::readTerminals() { admin::openWorkstations(ADOQ1, DM->ADOConnection); }

QString TForm_pos_set::NextPosId(const QStringList &existing)
{
    // Ids that are not whole numbers after trimming are skipped. If none is numeric, largest stays
    // 0 and the result is "001". For example, {"001", "7", "abc"} gives 7, so the result is "008".
    qlonglong largest = 0;
    for (const QString &id : existing) {
        bool ok = false;
        const qlonglong n = id.trimmed().toLongLong(&ok);
        if (ok && n > largest)
            largest = n;
    }
    return PadString(3, QString::number(largest + 1), QStringLiteral("0"), QStringLiteral("l"));
}

void TForm_pos_set::BitBtn_addClick()
{
    if (!view_.readIfDue() || !ADOQ1->isOpen())
        return;
    // Taken before postAll, because once the rows are posted hasChanges can no longer tell whether
    // anything was written.
    const bool wrote = ADOQ1->hasChanges();
    if (!view_.writeTellingUnknown([this] { ADOQ1->postAll(); }))
        return;
    QStringList ids;
    // The ids come from the database rather than the grid, so numbers stored by other workstations
    // are counted too.
    const auto readIds = [&] { ids = admin::workstationIds(DM->ADOConnection); };
    // After rows written, the read that follows shows nothing of them: when it fails, they stay told as saved and
    // the list is read again before the next action.
    if (wrote) {
        if (!view_.showSaved(readIds))
            return;
    } else {
        readIds();
    }
    const QString id = NextPosId(ids);
    // The new row carries only its number. It is stored by a later save, add or refresh, each of
    // which posts rows.
    const int row = ADOQ1->appendRow();
    ADOQ1->setValue(row, QStringLiteral("pos_id"), id);
}

void TForm_pos_set::BitBtn_saveClick()
{
    // Only the current row is written, and only when it is modified; other edited rows wait for
    // add or the next refresh.
    if (view_.readIfDue() && ADOQ1->isOpen() && ADOQ1->currentRow() >= 0 && ADOQ1->isModified(ADOQ1->currentRow()))
        view_.writeTellingUnknown([this] { ADOQ1->post(ADOQ1->currentRow()); });
}

void TForm_pos_set::BitBtn_delClick()
{
    if (!view_.readIfDue() || !ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    if (!ask(ui::kInfo, QStringLiteral("确定要删除本行记录吗？")))
        return;
    // The delete goes through the same view as the other writes, so an unknown outcome is told.
    view_.writeTellingUnknown([this] { ADOQ1->deleteRow(ADOQ1->currentRow()); });
}

void TForm_pos_set::RefreshList()
{
    // Pending edits are posted first so the requery does not drop them. When the post does not
    // succeed, the requery is skipped.
    if (!ADOQ1->isOpen() || !view_.writeTellingUnknown([this] { ADOQ1->postAll(); }))
        return;
    ADOQ1->requery();
}
