#include "shell/admin/logtab.h"
#include "shell/admin/adminutil.h"
#include "shell/common/context.h"
#include "shell/common/routines.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/excel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

QPointer<TForm_logtab> Form_logtab;

namespace {
const QString kInfo = QStringLiteral("信息提示：");
const QStringList kPresets = {QStringLiteral("今天"), QStringLiteral("昨天"), QStringLiteral("一周"),
                              QStringLiteral("半月"), QStringLiteral("本月"), QStringLiteral("半年"),
                              QStringLiteral("一年")};
} // namespace

TForm_logtab::TForm_logtab(QWidget *parent)
    : ui::DialogWindow(parent)
{
    Form_logtab = this;
    setObjectName(QStringLiteral("Form_logtab"));
    setWindowTitle(QStringLiteral("登录日志管理"));
    resize(747, 479);

    ComboBox_sjd = new QComboBox(this);
    ComboBox_sjd->setObjectName(QStringLiteral("ComboBox_sjd"));
    ComboBox_sjd->setEditable(true);
    ComboBox_sjd->addItems(kPresets);
    ComboBox_sjd->setCurrentIndex(-1);
    DateTimePicker_b = new QDateEdit(this);
    DateTimePicker_b->setObjectName(QStringLiteral("DateTimePicker_b"));
    DateTimePicker_b->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker_b->setCalendarPopup(true);
    DateTimePicker1 = new QTimeEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    DateTimePicker_e = new QDateEdit(this);
    DateTimePicker_e->setObjectName(QStringLiteral("DateTimePicker_e"));
    DateTimePicker_e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker_e->setCalendarPopup(true);
    DateTimePicker2 = new QTimeEdit(this);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    BitBtn_query = admin::makeButton(this, QStringLiteral("BitBtn_query"), QStringLiteral("查询日志"));
    Button1 = admin::makeButton(this, QStringLiteral("Button1"), QStringLiteral("删除"));
    Button2 = admin::makeButton(this, QStringLiteral("Button2"), QStringLiteral("导出Excel"));
    BitBtn2 = admin::makeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("关闭"));

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setFooterRowCount(1);
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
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
    DBGridEh1->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto *bar = new QHBoxLayout;
    bar->addWidget(ComboBox_sjd);
    bar->addWidget(new QLabel(QStringLiteral("日期"), this));
    bar->addWidget(DateTimePicker_b);
    bar->addWidget(DateTimePicker1);
    bar->addWidget(new QLabel(QStringLiteral("至"), this));
    bar->addWidget(DateTimePicker_e);
    bar->addWidget(DateTimePicker2);
    for (QPushButton *b : {BitBtn_query, Button1, Button2, BitBtn2})
        bar->addWidget(b);
    auto *l = new QVBoxLayout(this);
    l->addLayout(bar);
    l->addWidget(DBGridEh1, 1);

    ui::on(ComboBox_sjd, &QComboBox::currentTextChanged, this, &TForm_logtab::ComboBox_sjdChange);
    ui::on(BitBtn_query, &QPushButton::clicked, this, &TForm_logtab::BitBtn_queryClick);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_logtab::Button1Click);
    ui::on(Button2, &QPushButton::clicked, this, &TForm_logtab::Button2Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_logtab::showEvent(QShowEvent *event)
{
    ui::DialogWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm_logtab::FormShow()
{
    const QDateTime now = QDateTime::currentDateTime();
    DateTimePicker_b->setDate(now.date());
    DateTimePicker1->setTime(now.time());
    DateTimePicker_e->setDate(now.date());
    DateTimePicker2->setTime(now.time());
}

int TForm_logtab::PresetDays(const QString &preset)
{
    static const int days[] = {0, 1, 7, 15, 30, 180, 365};
    const int i = kPresets.indexOf(preset);
    return i < 0 ? 0 : days[i];
}

void TForm_logtab::ComboBox_sjdChange()
{
    const QDateTime now = QDateTime::currentDateTime();
    DateTimePicker_b->setDate(now.date().addDays(-PresetDays(ComboBox_sjd->currentText())));
    DateTimePicker1->setTime(QTime(0, 0, 1));
    DateTimePicker_e->setDate(now.date());
    DateTimePicker2->setTime(now.time());
}

void TForm_logtab::BitBtn_queryClick()
{
    const QString begin = PickerDateTimeText(DateTimePicker_b, DateTimePicker1);
    const QString end = PickerDateTimeText(DateTimePicker_e, DateTimePicker2);
    ADOQ1->close();
    ADOQ1->open(DM->ADOConnection,
                QStringLiteral("SELECT id, user_id, user_name, pos_id, pos_name, login_ip, login_mac, login_time, "
                               "out_time FROM logtab WHERE login_time >= ? AND login_time <= ? "
                               "ORDER BY login_time, id"),
                {begin, end});
}

void TForm_logtab::Button1Click()
{
    if (!ADOQ1->isOpen()) {
        ui::info(kInfo, QStringLiteral("请首先执行查询！"));
        BitBtn_query->setFocus();
        return;
    }
    // The records chosen in the grid: the selected rows, else the current one.
    QList<qlonglong> ids;
    const QModelIndexList selected = DBGridEh1->view()->selectionModel()
                                         ? DBGridEh1->view()->selectionModel()->selectedRows()
                                         : QModelIndexList();
    for (const QModelIndex &i : selected)
        if (i.row() >= 0 && i.row() < ADOQ1->recordCount())
            ids << ADOQ1->value(i.row(), QStringLiteral("id")).toLongLong();
    if (ids.isEmpty() && ADOQ1->currentRow() >= 0)
        ids << ADOQ1->value(QStringLiteral("id")).toLongLong();
    if (ids.isEmpty())
        return;
    if (!ui::ask(QStringLiteral("信息提示:"), QStringLiteral("确定要删除本条记录吗?")))
        return;
    try {
        db::Transaction tx(DM->ADOConnection);
        for (qlonglong id : std::as_const(ids))
            db::exec(DM->ADOConnection, QStringLiteral("DELETE FROM logtab WHERE id = ?"), {id});
        tx.commit();
    } catch (const db::Error &) {
        ui::info(kInfo, QStringLiteral("删除失败！"));
        return;
    }
    // The list shows what is left of the last query.
    ADOQ1->requery();
}

void TForm_logtab::Button2Click()
{
    if (grid::ExportGridToExcelAsk(DBGridEh1, QStringLiteral("1")))
        ui::info(kInfo, QStringLiteral("导出成功！"));
}
