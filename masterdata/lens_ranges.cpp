/*
 * The lens range window: a supplier tree on the left, entry fields for one range, and a grid of
 * the chosen supplier's rows of provider_jpfwb. Clicking a supplier sets supplier_, reopens the
 * grid for it and fills the category combo; a change of category then refills the variety combo
 * from that supplier's varieties. Adding checks the entries and writes a new range through view_.
 * An edited grid row is checked and written in ADOQ2BeforePost, and deleting removes the current
 * row. After each of these the grid is read again through openRanges with supplier_.
 */
#include "masterdata/lens_ranges.h"

#include "masterdata/combo_fills.h"
#include "masterdata/lens_store.h"
#include "masterdata/logging.h"
#include "masterdata/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "common/context.h"
#include "platform/ui/money.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace masterdata;

QPointer<TForm_jpfwfl> Form_jpfwfl;

namespace {
using ui::kInfo;
// Shown as the variety combo's placeholder and tooltip when a chosen category has no varieties for
// the supplier.
const QString kNoVarieties = QStringLiteral("无品种，见帮助");
const QString kNoVarietiesTip =
    QStringLiteral("该供货商在这一大类下还没有镜片品种。镜片品种不在窗口中录入：由系统管理员用帐套工具命令"
                   "vexdb lenses 从表格文件写入品种和按度数的镜片商品，见使用说明（帮助）“镜片品种”一节。");

} // namespace

TForm_jpfwfl::TForm_jpfwfl(QWidget *parent) : Window(Form_jpfwfl, parent)
{
    setWindowTitle(QStringLiteral("镜片范围分类"));
    resize(980, 600);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setMaximumWidth(220);

    auto *top = new QWidget(this);
    Edit_xssbm = parts::edit(top, QStringLiteral("Edit_xssbm"));
    Edit_xssmc = parts::edit(top, QStringLiteral("Edit_xssmc"));
    ComboBox_dl = parts::combo(top, QStringLiteral("ComboBox_dl"), {}, true);
    ComboBox_xh = parts::combo(top, QStringLiteral("ComboBox_xh"), {}, true);
    Edit_q_begin = parts::edit(top, QStringLiteral("Edit_q_begin"));
    Edit_q_end = parts::edit(top, QStringLiteral("Edit_q_end"));
    Edit_z_begin = parts::edit(top, QStringLiteral("Edit_z_begin"));
    Edit_z_end = parts::edit(top, QStringLiteral("Edit_z_end"));
    Edit_dj = parts::edit(top, QStringLiteral("Edit_dj"));
    Edit_xjjg = parts::edit(top, QStringLiteral("Edit_xjjg"));
    Edit_phjg = parts::edit(top, QStringLiteral("Edit_phjg"));
    Edit_jylsj = parts::edit(top, QStringLiteral("Edit_jylsj"));
    ComboBox_js = parts::combo(top, QStringLiteral("ComboBox_js"), {QString(), QStringLiteral("近视"),
                                                                      QStringLiteral("远视")});
    Edit_note = parts::edit(top, QStringLiteral("Edit_note"));
    auto *form = new QGridLayout(top);
    parts::entryRows(form,
                     {{"供货商编码", Edit_xssbm}, {"供货商名称", Edit_xssmc}, {"大类", ComboBox_dl},
                      {"品种", ComboBox_xh}, {"球镜从", Edit_q_begin}, {"球镜至", Edit_q_end},
                      {"柱镜从", Edit_z_begin}, {"柱镜至", Edit_z_end}, {"进价", Edit_dj}, {"现金价", Edit_xjjg},
                      {"铺货价", Edit_phjg}, {"建议零售价", Edit_jylsj}, {"近(远)视", ComboBox_js},
                      {"注释", Edit_note}},
                     4);
    BitBtn_add = parts::button(top, QStringLiteral("BitBtn_add"), QStringLiteral("增加"));
    BitBtn_save = parts::button(top, QStringLiteral("BitBtn_save"), QStringLiteral("保存"));
    BitBtn_del = parts::button(top, QStringLiteral("BitBtn_del"), QStringLiteral("删除"));
    BitBtn3 = parts::button(top, QStringLiteral("BitBtn3"), QStringLiteral("关闭"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {BitBtn_add, BitBtn_save, BitBtn_del, BitBtn3})
        buttons->addWidget(b);
    form->addLayout(buttons, 4, 0, 1, 8);

    DBGridEh2 = new grid::DataGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    // The supplier and lens-kind columns are read-only; the ranges, prices and note are edited in the grid.
    DBGridEh2->setColumns({grid::column("provider_name", "供应商名称", 120), grid::column("jsys", "近(远)视", 60),
                           grid::column("class_name", "大类名称", 70), grid::column("jppz_name", "镜片品种名称", 100),
                           grid::column("q_begin", "球镜从", 70).editable(),
                           grid::column("q_end", "球镜至", 70).editable(),
                           grid::column("z_begin", "柱镜从", 70).editable(),
                           grid::column("z_end", "柱镜至", 70).editable(),
                           grid::column("jj", "进价", 70).editable(), grid::column("xjjg", "现金价格", 70).editable(),
                           grid::column("phjg", "铺货价格", 70).editable(),
                           grid::column("jylsj", "建议零售价", 70).editable(),
                           grid::column("note", "注释", 120).editable(),
                           grid::column("provider_id", "供应商编码", 70).hidden().editable(),
                           grid::column("class_id", "大类编码", 70).hidden().editable(),
                           grid::column("jppz_id", "品种编码", 70).hidden().editable()});
    // The dataset edits provider_jpfwb keyed by id, and every post of an edited row goes through
    // ADOQ2BeforePost.
    ADOQ2 = new grid::Dataset(this);
    ADOQ2->setObjectName(QStringLiteral("ADOQ2"));
    ADOQ2->setTable(QStringLiteral("provider_jpfwb"), {QStringLiteral("id")}, QStringLiteral("id"));
    ADOQ2->setBeforePost([this](int row) { return ADOQ2BeforePost(row); });
    DBGridEh2->setDataset(ADOQ2);

    auto *right = new QVBoxLayout;
    right->addWidget(top);
    right->addWidget(DBGridEh2, 1);
    auto *main = new QHBoxLayout(this);
    main->addWidget(TreeView1);
    main->addLayout(right, 1);

    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { ui::guarded([&] { TreeView1Click(item); }); });
    ui::on(ComboBox_dl, &QComboBox::currentTextChanged, this, &TForm_jpfwfl::ComboBox_dlChange);
    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_jpfwfl::BitBtn_addClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_jpfwfl::BitBtn_delClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

// Each showing rebuilds the tree from the supplier nodes under one root. It also opens the grid
// with an empty supplier_, since no supplier has been chosen yet.
void TForm_jpfwfl::shown()
{
    TreeView1->clear();
    auto *root = new QTreeWidgetItem(TreeView1, {QStringLiteral("供货商")});
    for (const QString &node : lens::supplierNodes(DM->ADOConnection))
        new QTreeWidgetItem(root, {node});
    root->setExpanded(true);
    supplier_.clear();
    lens::openRanges(ADOQ2, DM->ADOConnection, supplier_);
}

void TForm_jpfwfl::TreeView1Click(QTreeWidgetItem *item)
{
    // With no tree items there is nothing to pick. A click on the root, which has no parent, or a
    // null item does nothing.
    if (TreeView1->topLevelItemCount() == 0) {
        plain(QStringLiteral("请选择分类信息"));
        return;
    }
    if (!item || !item->parent())
        return;
    // When entryCode finds no code in the node text, the whole text is used as the supplier code.
    const QString code = entryCode(item->text(0)).isEmpty() ? item->text(0) : entryCode(item->text(0));
    supplier_ = code;
    lens::openRanges(ADOQ2, DM->ADOConnection, supplier_);
    Edit_xssbm->setText(code);
    Edit_xssmc->setText(lens::supplierName(DM->ADOConnection, code).value_or(QString()));
    {
        const QSignalBlocker block(ComboBox_dl);
        fillCombo(ComboBox_dl, {QStringLiteral("01|镜片"), QStringLiteral("03|隐型")});
        ComboBox_dl->setEditText(QString());
    }
    fillVarieties();
    // After a pick the supplier code can only come from the tree.
    Edit_xssbm->setEnabled(false);
}

// The varieties depend on both the category code and the supplier code, so this runs after either
// one changes. An empty category shows no hint even when the list is empty.
void TForm_jpfwfl::fillVarieties()
{
    const QString classId = entryCode(ComboBox_dl->currentText());
    fillCombo(ComboBox_xh, lensVarietyEntries(DM->ADOConnection, classId, Edit_xssbm->text().trimmed()));
    ComboBox_xh->setEditText(QString());
    // No window writes the varieties: an empty list says where they come from.
    const bool none = !classId.isEmpty() && ComboBox_xh->count() == 0;
    ComboBox_xh->lineEdit()->setPlaceholderText(none ? kNoVarieties : QString());
    ComboBox_xh->setToolTip(none ? kNoVarietiesTip : QString());
}

void TForm_jpfwfl::ComboBox_dlChange() { fillVarieties(); }

void TForm_jpfwfl::BitBtn_addClick()
{
    if (!view_.readIfDue())
        return;
    const QString z = QStringLiteral("柱镜至不能为空，请重新输入！");
    // Each listed field must be filled, checked in order, and the first empty one shows its
    // message and stops the add. Prices are not on this list.
    if (!parts::filled(kInfo, {{Edit_xssbm, QStringLiteral("供货商编码不能为空，请重新选择输入！"), false},
                               {Edit_xssmc, QStringLiteral("供货商名称不能为空，请重新选择输入！"), false},
                               {ComboBox_dl, QStringLiteral("大类不能为空，请重新选择输入！")},
                               {ComboBox_xh, QStringLiteral("型号不能为空，请重新选择输入！")},
                               {Edit_q_begin, QStringLiteral("球镜从不能为空，请重新输入！")},
                               {Edit_q_end, QStringLiteral("球镜至不能为空，请重新输入！")},
                               {Edit_z_begin, QStringLiteral("柱镜从不能为空，请重新输入！")},
                               {Edit_z_end, z}}))
        return;
    // The bounds are numbers: a text that is not one is refused like a missing bound.
    const QList<QPair<QLineEdit *, QString>> bounds = {
        {Edit_q_begin, QStringLiteral("球镜从")}, {Edit_q_end, QStringLiteral("球镜至")},
        {Edit_z_begin, QStringLiteral("柱镜从")}, {Edit_z_end, QStringLiteral("柱镜至")},
        {Edit_dj, QStringLiteral("进价")},        {Edit_xjjg, QStringLiteral("现金价")},
        {Edit_phjg, QStringLiteral("铺货价")},    {Edit_jylsj, QStringLiteral("建议零售价")}};
    // Only non-empty text is checked, so a blank price passes here. The first entry that is not a
    // number shows its refusal on that box and stops the add.
    for (const auto &[box, label] : bounds) {
        const QString t = box->text().trimmed();
        if (!t.isEmpty() && !lens::isNumber(t)) {
            info(kInfo, ui::numberRefusalText(label, t, label + QStringLiteral("必须是数字，请重新输入！")), box);
            return;
        }
    }
    if (ComboBox_js->currentIndex() < 0) {
        plain(QStringLiteral("请选择\"近视还是远视\""), ComboBox_js);
        return;
    }
    // Blank sale prices are written as 0 into the edits themselves before they are read into the
    // range. The purchase price Edit_dj is left as typed.
    for (QLineEdit *e : {Edit_xjjg, Edit_phjg, Edit_jylsj})
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));

    lens::Range r;
    // The combo texts hold a code and a name split by '|': entryCode gives the code, and
    // section(…, 1) gives the name, which is stored as varietyName.
    r.classId = entryCode(ComboBox_dl->currentText().trimmed());
    r.varietyId = entryCode(ComboBox_xh->currentText().trimmed());
    r.varietyName = ComboBox_xh->currentText().trimmed().section(QLatin1Char('|'), 1);
    r.supplierId = Edit_xssbm->text().trimmed();
    r.qBegin = Edit_q_begin->text().trimmed();
    r.qEnd = Edit_q_end->text().trimmed();
    r.zBegin = Edit_z_begin->text().trimmed();
    r.zEnd = Edit_z_end->text().trimmed();
    r.jj = Edit_dj->text().trimmed();
    r.xjjg = Edit_xjjg->text().trimmed();
    r.phjg = Edit_phjg->text().trimmed();
    r.jylsj = Edit_jylsj->text().trimmed();
    r.jsys = ComboBox_js->currentText().trimmed();
    r.note = Edit_note->text().trimmed();
    // On success, supplier_ follows the range's supplier, focus returns to the category and the
    // grid is read again. The entry fields keep their values.
    view_.write([&] { lens::addRange(DM->ADOConnection, r); }, {.failed = QStringLiteral("修改失败！")}, [&] {
        supplier_ = r.supplierId;
        ComboBox_dl->setFocus();
        readRanges();
    });
}

// Reopens the grid for supplier_, which is the supplier last clicked or the one of the range last
// added.
void TForm_jpfwfl::readRanges() { lens::openRanges(ADOQ2, DM->ADOConnection, supplier_); }

void TForm_jpfwfl::clearRange()
{
    for (QLineEdit *e : {Edit_q_begin, Edit_q_end, Edit_z_begin, Edit_z_end, Edit_dj, Edit_xjjg, Edit_phjg, Edit_jylsj,
                         Edit_note})
        e->clear();
}

// Called by the dataset before it posts an edited row. It reads the row's display texts into a
// Range, checks the numeric fields and writes through lens::updateRange itself. It returns false
// in every case, so the dataset never posts the row on its own, and the grid is settled by a
// requery instead.
bool TForm_jpfwfl::ADOQ2BeforePost(int row)
{
    auto text = [&](const char *f) { return ADOQ2->displayText(row, ADOQ2->fieldIndex(QString::fromLatin1(f))).trimmed(); };
    lens::Range r;
    r.classId = text("class_id");
    r.varietyId = text("jppz_id");
    r.varietyName = text("jppz_name");
    r.supplierId = text("provider_id");
    r.qBegin = text("q_begin");
    r.qEnd = text("q_end");
    r.zBegin = text("z_begin");
    r.zEnd = text("z_end");
    r.jj = text("jj");
    r.xjjg = text("xjjg");
    r.phjg = text("phjg");
    r.jylsj = text("jylsj");
    r.jsys = text("jsys");
    r.note = text("note");
    // The row's id selects the stored range that updateRange changes.
    const qlonglong id = ADOQ2->value(row, QStringLiteral("id")).toLongLong();
    const QList<QPair<QString, QString>> bounds = {
        {QStringLiteral("球镜从"), r.qBegin}, {QStringLiteral("球镜至"), r.qEnd},
        {QStringLiteral("柱镜从"), r.zBegin}, {QStringLiteral("柱镜至"), r.zEnd},
        {QStringLiteral("进价"), r.jj},       {QStringLiteral("现金价"), r.xjjg},
        {QStringLiteral("铺货价"), r.phjg},   {QStringLiteral("建议零售价"), r.jylsj}};
    // The first bound or price that is not a number refuses the edit before anything is written,
    // with 修改失败！ placed above the number message.
    for (const auto &[label, b] : bounds) {
        if (!b.isEmpty() && !lens::isNumber(b)) {
            info(kInfo, QStringLiteral("修改失败！") + QLatin1Char('\n')
                            + ui::numberRefusalText(label, b, QStringLiteral("“%1”不是有效数字").arg(b)));
            return false;
        }
    }
    // The outcome is kept rather than shown here; showing it and reading the grid again wait for
    // the timer below.
    const db::WriteOutcome written = db::Write::outcome([&] { lens::updateRange(DM->ADOConnection, id, r); });
    // The grid is read again once its post is over: stored together with the goods' prices, the row is read back;
    // refused, the change is dropped.
    QTimer::singleShot(0, this, [this, written] {
        ui::guarded([&] {
            if (!view_.show(written, {.failed = QStringLiteral("修改失败！")}, [this] { ADOQ2->requery(); }) &&
                written.saved() == db::Saved::No)
                ADOQ2->requery();
        });
    });
    return false;
}

void TForm_jpfwfl::BitBtn_delClick()
{
    // Without a current row there is nothing to delete.
    if (!view_.readIfDue() || ADOQ2->currentRow() < 0)
        return;
    // The id is read from the current row at the moment of the write, and a successful delete
    // reads the grid again. Focus returns to the category whether or not the delete was confirmed.
    if (ask(ui::kInfo, QStringLiteral("确定要删除本条记录吗?")))
        view_.write([&] { lens::deleteRange(DM->ADOConnection, ADOQ2->value(QStringLiteral("id")).toLongLong()); },
                    {.failed = QStringLiteral("删除失败!"), .saved = QString(), .caption = QString()},
                    [this] { readRanges(); });
    ComboBox_dl->setFocus();
}
