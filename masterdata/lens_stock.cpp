/*
 * Builds the lens stock statistics window and runs it. The user picks a supplier and a room
 * through two picker panels and a category, variety and myopia choice in the combos. 统计查询 has the
 * procedure fill the user's 'tj' rows of that room, then loads them into the grid. Changing the
 * category or the supplier reloads the variety list for that pair. The print and design buttons
 * bind the same grid dataset to the report file jp_kctj.frf. Print also adds per-column totals,
 * which are read back from the stored rows.
 */
#include "masterdata/lens_stock.h"
#include "common/forms.h"

#include "masterdata/combo_fills.h"
#include "masterdata/lens_layout.h"
#include "masterdata/lens_store.h"
#include "masterdata/query_parts.h"
#include "masterdata/suppliers.h"
#include "masterdata/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "common/context.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace masterdata;

QPointer<TForm_jpkctj> Form_jpkctj;

namespace {
using ui::kInfo;
} // namespace

TForm_jpkctj::TForm_jpkctj(QWidget *parent) : Window(Form_jpkctj, parent), frReport1(new report::Report)
{
    setWindowTitle(QStringLiteral("镜片库存统计"));
    resize(860, 600);
    auto *head = new QWidget(this);
    Edit_dwname = parts::edit(head, QStringLiteral("Edit_dwname"));
    Button9 = parts::button(head, QStringLiteral("Button9"), QStringLiteral("选择"));
    Edit_dwbh = parts::edit(head, QStringLiteral("Edit_dwbh"));
    // Not typed into: the code arrives from the supplier picker, to which this box is handed
    // below.
    Edit_dwbh->setEnabled(false);
    Edit_kfname = parts::edit(head, QStringLiteral("Edit_kfname"));
    Button10 = parts::button(head, QStringLiteral("Button10"), QStringLiteral("选择"));
    Edit_kfbh = parts::edit(head, QStringLiteral("Edit_kfbh"));
    // Filled only by the room picker's chosen handler, so it always pairs with the name shown in
    // Edit_kfname.
    Edit_kfbh->setEnabled(false);
    ComboBox_dl = parts::combo(head, QStringLiteral("ComboBox_dl"));
    ComboBox_xh = parts::combo(head, QStringLiteral("ComboBox_xh"));
    ComboBox_js = parts::combo(head, QStringLiteral("ComboBox_js"), {QStringLiteral("近视"), QStringLiteral("远视")});
    BitBtn_dr = parts::button(head, QStringLiteral("BitBtn_dr"), QStringLiteral("统计查询"));
    Button3 = parts::button(head, QStringLiteral("Button3"), QStringLiteral("打印"));
    Button2 = parts::button(head, QStringLiteral("Button2"), QStringLiteral("表样"));
    Button4 = parts::button(head, QStringLiteral("Button4"), QStringLiteral("关闭"));
    auto *form = new QGridLayout(head);
    auto *dw = new QHBoxLayout;
    dw->addWidget(Edit_dwname);
    dw->addWidget(Button9);
    auto *kf = new QHBoxLayout;
    kf->addWidget(Edit_kfname);
    kf->addWidget(Button10);
    auto *dwBox = new QWidget(head);
    dwBox->setLayout(dw);
    auto *kfBox = new QWidget(head);
    kfBox->setLayout(kf);
    parts::entryRows(form,
                     {{"供货单位", dwBox}, {"单位编号", Edit_dwbh}, {"库房名称", kfBox}, {"库房编号", Edit_kfbh},
                      {"大类", ComboBox_dl}, {"品种", ComboBox_xh}, {"近(远)视", ComboBox_js}},
                     4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {BitBtn_dr, Button3, Button2, Button4})
        buttons->addWidget(b);
    form->addLayout(buttons, 2, 0, 1, 8);

    DBGridEh4 = new grid::DataGrid(this);
    DBGridEh4->setObjectName(QStringLiteral("DBGridEh4"));
    lens::setupLensGrid(DBGridEh4);
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    // The grid edits the statistics table directly, keyed by id; the rows it shows are the ones
    // openStatistics selects.
    ADOQ1->setTable(QStringLiteral("jptypetmp"), {QStringLiteral("id")}, QStringLiteral("id"));
    DBGridEh4->setDataset(ADOQ1);

    // The variety list belongs to the supplier: a supplier chosen after the category refreshes it.
    const parts::SupplierPicker suppliers = parts::supplierPicker(
        this,
        {.panel = QStringLiteral("Panel6"), .list = QStringLiteral("DBGridEh2"), .ok = QStringLiteral("BitBtn5"),
         .cancel = QStringLiteral("BitBtn6"), .add = QStringLiteral("BitBtn1"), .addCaption = QStringLiteral("增加单位")},
        QStringLiteral("ADOQ5"), 110, 110, Button9, Edit_dwname, Edit_dwbh, [this] { fillVarieties(); });
    Panel6 = suppliers.panel;
    ADOQ5 = suppliers.list;
    ADOQ6 = new grid::Dataset(this);
    ADOQ6->setObjectName(QStringLiteral("ADOQ6"));
    Panel7 = new ui::PickerPanel({.panel = QStringLiteral("Panel7"), .list = QStringLiteral("DBGridEh3"),
                                  .ok = QStringLiteral("BitBtn3"), .cancel = QStringLiteral("BitBtn4")},
                                 this);
    auto *g3 = parts::pickerGrid(QStringLiteral("DBGridEh3"), ADOQ6,
                                 {grid::column("room_id", "库房编号", 110), grid::column("room_name", "库房名称", 110),
                                  grid::column("lxmc", "库房类型", 110)});
    Panel7->setList(g3, g3->view());

    auto *main = new QVBoxLayout(this);
    main->addWidget(head);
    main->addWidget(Panel6);
    main->addWidget(Panel7);
    main->addWidget(DBGridEh4, 1);

    // The picker opens with the room name typed so far as its first search text.
    connect(Button10, &QPushButton::clicked, this, [this] { Panel7->open(Edit_kfname->text().trimmed()); });
    // Each search reloads ADOQ6 with rooms whose name or code contains the text.
    connect(Panel7, &ui::PickerPanel::searchRequested, this,
            [this](const QString &t) { lens::openRoomPicker(ADOQ6, DM->ADOConnection, t); });
    // A chosen row sets both the room name and its code; the code box cannot be typed into, so
    // this is its only source.
    connect(Panel7, &ui::PickerPanel::chosen, this, [this](int row) {
        Edit_kfname->setText(ADOQ6->value(row, QStringLiteral("room_name")).toString());
        Edit_kfbh->setText(ADOQ6->value(row, QStringLiteral("room_id")).toString());
    });
    ui::on(ComboBox_dl, &QComboBox::currentTextChanged, this, &TForm_jpkctj::ComboBox_dlChange);
    ui::on(BitBtn_dr, &QPushButton::clicked, this, &TForm_jpkctj::BitBtn_drClick);
    ui::on(Button3, &QPushButton::clicked, this, &TForm_jpkctj::Button3Click);
    ui::on(Button2, &QPushButton::clicked, this, &TForm_jpkctj::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    // Stays hidden until Button10 opens it.
    Panel7->hide();
}

// frReport1 is created with new in the initializer list and has no Qt parent, so it must be
// deleted here.
TForm_jpkctj::~TForm_jpkctj() { delete frReport1; }

void TForm_jpkctj::shown()
{
    {
        // Blocks currentTextChanged while the list is filled, so ComboBox_dlChange does not reload
        // varieties for every item added. The single fillVarieties call below does it once.
        const QSignalBlocker block(ComboBox_dl);
        fillCombo(ComboBox_dl, {QStringLiteral("01|镜片"), QStringLiteral("03|隐型")});
    }
    fillVarieties();
}

void TForm_jpkctj::fillVarieties()
{
    // The variety list depends on both the category code and the supplier code. An empty supplier
    // box still queries, with an empty code.
    fillCombo(ComboBox_xh, lensVarietyEntries(DM->ADOConnection, entryCode(ComboBox_dl->currentText()),
                                              Edit_dwbh->text().trimmed()));
}

void TForm_jpkctj::ComboBox_dlChange() { fillVarieties(); }

void TForm_jpkctj::closeStatistics() { ADOQ1->close(); }

void TForm_jpkctj::BitBtn_drClick()
{
    if (!view_.readIfDue())
        return;
    // The checks stop at the first empty choice and move focus to that box. Codes are trimmed, so
    // a code of only spaces counts as empty.
    if (Edit_dwbh->text().trimmed().isEmpty())
        return info(kInfo, QStringLiteral("供货单位不能为空,请重新输入"), Edit_dwname);
    if (Edit_kfbh->text().trimmed().isEmpty())
        return info(kInfo, QStringLiteral("库房名称不能为空,请重新输入"), Edit_kfname);
    if (ComboBox_dl->currentIndex() < 0)
        return info(kInfo, QStringLiteral("大类不能为空,请重新输入"), ComboBox_dl);
    if (ComboBox_xh->currentIndex() < 0)
        return info(kInfo, QStringLiteral("品种不能为空,请重新输入"), ComboBox_xh);
    if (ComboBox_js->currentIndex() < 0)
        return info(kInfo, QStringLiteral("近(远)视不能为空,请重新输入"), ComboBox_js);
    lens::StatisticsKey k;
    k.supplierId = Edit_dwbh->text().trimmed();
    k.classId = entryCode(ComboBox_dl->currentText());
    k.varietyId = entryCode(ComboBox_xh->currentText());
    // Only the text 近视 counts as myopic. runStatistics turns this into the procedure flag "0", and
    // 远视 into "1".
    k.myopia = ComboBox_js->currentText() == QStringLiteral("近视");
    k.roomId = Edit_kfbh->text().trimmed();
    // The user id keys the stored rows. Two users counting the same room therefore do not
    // overwrite each other's 'tj' rows.
    k.userId = Form_Main->CurrentUserId;
    // The statistics run and the reload of ADOQ1 are passed to view_ as separate steps, together
    // with the text it shows when the run fails.
    view_.write([&] { lens::runStatistics(DM->ADOConnection, k); },
                {.failed = QStringLiteral("过程执行失败1!"), .caption = QString()},
                [&] { lens::openStatistics(ADOQ1, DM->ADOConnection, k.roomId, k.userId); });
}

bool TForm_jpkctj::PrepareReport()
{
    // Caption used for every message below.
    const QString c = ui::kInfo;
    const QList<QPair<QString, QString>> checks = {
        {Edit_dwbh->text(), QStringLiteral("单位编号不能空！")},
        {Edit_kfbh->text(), QStringLiteral("库房编号不能空！")},
        {ComboBox_dl->currentText(), QStringLiteral("大类不能空！")},
        {ComboBox_xh->currentText(), QStringLiteral("品种不能空！")},
        {ComboBox_js->currentText(), QStringLiteral("近（远）视不能空！")}};
    // Unlike 统计查询, these texts are not trimmed, so a box holding only spaces passes here.
    for (const auto &[text, message] : checks) {
        if (text.isEmpty()) {
            info(c, message);
            return false;
        }
    }
    // A report file that cannot be loaded ends preparation with false, and nothing is previewed.
    if (!frReport1->load(sys::programPath(QStringLiteral("printtable/jp_kctj.frf"))))
        return false;
    frReport1->bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1);
    // The totals are read from the stored 'tj' rows of the room and current user, not from what
    // ADOQ1 currently shows.
    const auto totals = lens::statisticsTotals(DM->ADOConnection, Edit_kfbh->text().trimmed(),
                                               Form_Main->CurrentUserId);
    frReport1->setVariable(QStringLiteral("var_bt"), QStringLiteral("库存统计"));
    // The variety's name part: for an entry "code|name", section 1 is "name".
    frReport1->setVariable(QStringLiteral("var_pz"), ComboBox_xh->currentText().section(QLatin1Char('|'), 1));
    // Each cell field becomes a report variable named var_ plus the field, holding its column
    // total.
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        frReport1->setVariable(QStringLiteral("var_") + it.key(), it.value().toString());
    frReport1->setVariable(QStringLiteral("var_q_begin"), QString());
    return true;
}

void TForm_jpkctj::Button3Click()
{
    if (PrepareReport())
        frReport1->preview(this);
}

void TForm_jpkctj::Button2Click()
{
    // The designer opens on the same file and dataset binding as the print, without the variables
    // PrepareReport sets.
    if (!frReport1->load(sys::programPath(QStringLiteral("printtable/jp_kctj.frf"))))
        return;
    frReport1->bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1);
    frReport1->design(this);
}
