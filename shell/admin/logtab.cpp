/*
 * Shows the login-log window: a period selector above a read-only, multi-select grid over logtab.
 * A query turns the begin and end pickers into text and reopens ADOQ1 through admin::openLogins.
 * Delete takes the ids of the selected rows, or of the current row when none are selected, asks
 * for confirmation, and removes them in one write through view_. The grid is then requeried.
 * Export sends the grid to Excel. Delete needs a query to have opened ADOQ1 first.
 */
#include "shell/admin/logtab.h"
#include "shell/admin/admin_store.h"
#include "common/context.h"
#include "common/routines.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/excel.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

QPointer<TForm_logtab> Form_logtab;

namespace {
using ui::kInfo;
} // namespace

TForm_logtab::TForm_logtab(QWidget *parent)
    : Window(Form_logtab, parent)
{
    setWindowTitle(QStringLiteral("登录日志管理"));
    resize(747, 479);

    // The period selector's box and pickers are stored in the older member names so that the rest
    // of the code can keep using them.
    Period = child<ui::PeriodSelector>(QStringLiteral("Period"));
    ComboBox_sjd = Period->presetBox();
    ComboBox_sjd->setEditable(true); // a typed text that is no preset counts as "今天"
    DateTimePicker_b = Period->beginDate();
    DateTimePicker1 = Period->beginTime();
    DateTimePicker_e = Period->endDate();
    DateTimePicker2 = Period->endTime();
    BitBtn_query = child<QPushButton>(QStringLiteral("BitBtn_query"), QStringLiteral("查询日志"));
    Button1 = child<QPushButton>(QStringLiteral("Button1"), QStringLiteral("删除"));
    Button2 = child<QPushButton>(QStringLiteral("Button2"), QStringLiteral("导出Excel"));
    BitBtn2 = child<QPushButton>(QStringLiteral("BitBtn2"), QStringLiteral("关闭"));

    DBGridEh1 = child<grid::DataGrid>(QStringLiteral("DBGridEh1"));
    // The grid is read-only, selects whole rows and has one footer row.
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setFooterRowCount(1);
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    // In the footer, the first column shows the text 合计 and the second counts the rows.
    DBGridEh1->setColumns({
        {.fieldName = QStringLiteral("user_id"), .title = QStringLiteral("用户编号"), .width = 70,
         .footer = {.kind = grid::FooterKind::StaticText, .valueText = QStringLiteral("合计")}},
        {.fieldName = QStringLiteral("user_name"), .title = QStringLiteral("用户名称"), .width = 90,
         .footer = {.kind = grid::FooterKind::Count}},
        {.fieldName = QStringLiteral("pos_id"), .title = QStringLiteral("POS编号"), .width = 60},
        {.fieldName = QStringLiteral("pos_name"), .title = QStringLiteral("POS名称"), .width = 80},
        {.fieldName = QStringLiteral("login_ip"), .title = QStringLiteral("日志IP"), .width = 100},
        {.fieldName = QStringLiteral("login_mac"), .title = QStringLiteral("网卡地址"), .width = 120},
        {.fieldName = QStringLiteral("login_time"), .title = QStringLiteral("登录时间"), .width = 130},
        {.fieldName = QStringLiteral("out_time"), .title = QStringLiteral("退出时间"), .width = 130},
    });
    DBGridEh1->setDataset(ADOQ1);
    // Extended selection lets several rows be chosen, and Button1Click deletes all of them.
    DBGridEh1->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto *bar = new QHBoxLayout;
    bar->addWidget(Period);
    for (QPushButton *b : {BitBtn_query, Button1, Button2, BitBtn2})
        bar->addWidget(b);
    auto *l = new QVBoxLayout(this);
    l->addLayout(bar);
    l->addWidget(DBGridEh1, 1);

    ui::on(BitBtn_query, &QPushButton::clicked, this, &TForm_logtab::BitBtn_queryClick);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_logtab::Button1Click);
    ui::on(Button2, &QPushButton::clicked, this, &TForm_logtab::Button2Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Until a preset is chosen the period starts and ends at the moment the window was shown.
void TForm_logtab::shown() { Period->setMoment(QDateTime::currentDateTime()); }

void TForm_logtab::BitBtn_queryClick()
{
    // Each bound is built from its date picker together with its time picker.
    const QString begin = PickerDateTimeText(DateTimePicker_b, DateTimePicker1);
    const QString end = PickerDateTimeText(DateTimePicker_e, DateTimePicker2);
    // The dataset is closed first so that it reopens with the new bounds instead of the old ones.
    ADOQ1->close();
    admin::openLogins(ADOQ1, DM->ADOConnection, begin, end);
}

void TForm_logtab::Button1Click()
{
    if (!view_.readIfDue())
        return;
    // Without a query nothing is shown to delete, so the user is pointed to the query button.
    if (!ADOQ1->isOpen()) {
        info(kInfo, QStringLiteral("请首先执行查询！"), BitBtn_query);
        return;
    }
    // The records chosen in the grid: the selected rows, else the current one.
    QList<qlonglong> ids;
    // The selection model is checked for null before use, and a null model gives an empty list.
    const QModelIndexList selected = DBGridEh1->view()->selectionModel()
                                         ? DBGridEh1->view()->selectionModel()->selectedRows()
                                         : QModelIndexList();
    for (const QModelIndex &i : selected)
        if (i.row() >= 0 && i.row() < ADOQ1->recordCount())
            ids << ADOQ1->value(i.row(), QStringLiteral("id")).toLongLong();
    // When no rows are selected, the current row is used; with no current row, the click does
    // nothing.
    if (ids.isEmpty() && ADOQ1->currentRow() >= 0)
        ids << ADOQ1->value(QStringLiteral("id")).toLongLong();
    if (ids.isEmpty())
        return;
    if (!ask(ui::kInfo, QStringLiteral("确定要删除本条记录吗?")))
        return;
    // The ids are deleted through view_, and requery() is passed along so the grid is read again
    // afterwards.
    view_.write([&] { admin::deleteLogins(DM->ADOConnection, ids); }, {.failed = QStringLiteral("删除失败！")},
                [this] { requery(); });
}

void TForm_logtab::requery()
{
    // A closed dataset is left closed, so requerying before any query does nothing.
    if (ADOQ1->isOpen())
        ADOQ1->requery();
}

void TForm_logtab::Button2Click()
{
    // The success message appears only when the export call returns true.
    if (grid::ExportGridToExcelAsk(DBGridEh1, QStringLiteral("1")))
        info(kInfo, QStringLiteral("导出成功！"));
}
