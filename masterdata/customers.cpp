/*
 * Edits customer records. A MasterEditor drives the customer tree, the code box Edit_xssbm and the
 * Add/Save/Delete buttons, and columns_ maps every other box to its column. A record reaches the
 * boxes either by choosing it in the tree (CustomerChosen) or by double-clicking a search result
 * (DBGridEh1DblClick). Either way the boxes are filled and the editor gets the record's stamp,
 * which Save passes back to PartnerStore::saveCustomer. Save and delete emit recordsChanged and
 * rebuild the tree.
 */
#include "masterdata/customers.h"
#include "masterdata/partner_store.h"
#include "masterdata/logging.h"
#include "masterdata/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "common/context.h"
#include "common/routines.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace masterdata;

// QPointer becomes null once the window is destroyed.
QPointer<TForm_yxprovider> Form_yxprovider;

namespace {
using ui::kInfo;
}

TForm_yxprovider::TForm_yxprovider(QWidget *parent) : Window(Form_yxprovider, parent)
{
    setupUi(this);
    // The window keeps the size it has after setupUi.
    setFixedSize(size());
    ComboBox_sslx->addItem(QStringLiteral("客户"));
    ComboBox_xb->addItems({QStringLiteral("男"), QStringLiteral("女")});
    ComboBox_xb->setCurrentIndex(-1);
    columns_ = {{Edit_xssmc, "provider_name"}, {ComboBox_xb, "xb"},   {Edit_dq, "dq"},      {Edit_dqbm, "area_code"},
                {Edit_cs, "cs"},               {Edit_dz, "provider_addr"}, {Edit_yccd, "distance"},
                {Edit_zycd, "zycd"},           {Edit_sj, "sj"},       {Edit_xlt, "xlt"},    {Edit_dh, "tel"},
                {Edit_tel2, "tel2"},           {Edit_tel3, "tel3"},   {Edit_cz, "cz"},      {Edit_dzyj, "email"},
                {Edit_lxr, "linkman"},         {Memo1, "bz"}};

    ADOQuery1 = new grid::Dataset(this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    DBGridEh1->setColumns({grid::column("provider_id", "客户编号", 90).footerText("合计"),
                           grid::column("provider_name", "客户名称", 140), grid::column("xb", "性别", 40),
                           grid::column("provider_addr", "地址", 160), grid::column("linkman", "联系人", 80)});
    DBGridEh1->setFooterRowCount(1);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setDataset(ADOQuery1);
    editor_ = new MasterEditor(this, TreeView1, BitBtn_add, BitBtn_save, BitBtn_del);
    // After the editor reloads, the tree is rebuilt and the boxes are cleared with the buttons
    // reset.
    editor_->setReload([this] {
        LoadTree();
        setIdle();
    });
    // The code box joins the mapped boxes so the editor handles all of them together.
    QList<QWidget *> boxes{Edit_xssbm};
    for (const auto &c : columns_)
        boxes << c.first;
    editor_->addBoxes(boxes);
    connect(editor_, &MasterEditor::itemChosen, this, &TForm_yxprovider::CustomerChosen);
    connect(editor_, &MasterEditor::groupChosen, this, [this] { ui::guarded([this] { setIdle(); }); });
    connect(editor_, &MasterEditor::emptyTreeClicked, this, [] { ui::plain(QStringLiteral("请选择分类信息")); });
    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_yxprovider::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_yxprovider::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_yxprovider::BitBtn_delClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_yxprovider::Button1Click);
    ui::on(DBGridEh1, &grid::DataGrid::doubleClicked, this, &TForm_yxprovider::DBGridEh1DblClick);
    // Returning to the first tab puts focus on 增加 only when that button is active.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0 && BitBtn_add->isEnabled())
            BitBtn_add->setFocus();
    });
}

void TForm_yxprovider::shown()
{
    // What an opener put into the boxes stays until 增加.
    for (QWidget *w : QList<QWidget *>{Edit_xssmc, Edit_dq, Edit_cs, Edit_dz, Edit_yccd, Edit_zycd, Edit_lxr, Memo1})
        ui::applyInputMethod(w, Form_Main->ImeIndex);
    // Only 增加 is enabled until a record is chosen.
    LoadTree();
    editor_->setNew(false);
    editor_->setButtons(MasterEditor::On, MasterEditor::Off, MasterEditor::Off);
}

void TForm_yxprovider::LoadTree()
{
    const QList<TreeItem> all = PartnerStore::customers(DM->ADOConnection);
    // All customers sit under one group "顾客". With no customers there is no group at all, and a
    // click on the empty tree brings the "请选择分类信息" message.
    editor_->setTree(all.isEmpty() ? QList<TreeGroup>{} : QList<TreeGroup>{{QString(), QStringLiteral("顾客"), all}},
                     true);
}

void TForm_yxprovider::setIdle()
{
    editor_->clearBoxes();
    editor_->setNew(false);
    editor_->setButtons(MasterEditor::On, MasterEditor::Off, MasterEditor::Off);
}

void TForm_yxprovider::BitBtn_addClick()
{
    editor_->clearBoxes();
    // The code is filled in before any name, so the empty-code test in Save only trips when
    // NewProviderId returns nothing.
    Edit_xssbm->setText(NewProviderId(QStringLiteral("2")));
    Edit_xssmc->setFocus();
    editor_->setNew(true);
    // A new record can only be saved, not deleted.
    editor_->setButtons(MasterEditor::Off, MasterEditor::On, MasterEditor::Off);
}

void TForm_yxprovider::BitBtn_saveClick()
{
    if (!editor_->readIfDue())
        return;
    // The type box is reset to "客户" before saving.
    ComboBox_sslx->setCurrentIndex(0);
    if (Edit_xssbm->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("客户编码不能为空，请重新选择输入！"));
        return;
    }
    if (Edit_xssmc->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("客户名称不能为空，请重新选择输入！"));
        Edit_xssmc->setFocus();
        return;
    }
    PartnerStore::Fields fields;
    // Each mapped column gets its box text. The code is passed to saveCustomer on its own.
    for (const auto &[box, column] : columns_)
        fields.insert(column, parts::boxText(box));
    savePartner(
        *editor_,
        [&] {
            return PartnerStore::saveCustomer(DM->ADOConnection, Edit_xssbm->text(), fields, editor_->isNew(),
                                              PartnerStore::initialPasswordDigest(), editor_->stamp());
        },
        [this](const SaveResult &) {
            // This runs only after a successful save. It clears the boxes first, then tells the
            // opener, then rebuilds the tree.
            setIdle();
            emit recordsChanged();
            LoadTree();
            BitBtn_add->setFocus();
        });
}

void TForm_yxprovider::BitBtn_delClick()
{
    askAndDeletePartner(
        *editor_,
        [this] { return PartnerStore::removeCustomer(DM->ADOConnection, Edit_xssbm->text()); },
        [this] {
            editor_->clearBoxes();
            emit recordsChanged();
            // shown() rebuilds the tree and returns the buttons to the Add-only state.
            shown();
            Edit_xssmc->setFocus();
        });
}

void TForm_yxprovider::CustomerChosen(const QString &code)
{
    const auto f = PartnerStore::loadCustomer(DM->ADOConnection, code);
    // Nothing changes when no record is found for the code.
    if (!f)
        return;
    Edit_xssbm->setText(f->value(QStringLiteral("provider_id")));
    for (const auto &[box, column] : columns_)
        parts::setBoxText(box, f->value(column));
    // A flag of "1" shows "供应商" and any other value shows "客户". Edit text is used because the list
    // holds only "客户".
    ComboBox_sslx->setEditText(f->value(QStringLiteral("flag")) == QLatin1String("1") ? QStringLiteral("供应商")
                                                                                       : QStringLiteral("客户"));
    // The code of a stored record is locked, so save and delete address the row that was loaded.
    Edit_xssbm->setEnabled(false);
    editor_->setNew(false);
    editor_->setStamp(PartnerStore::stampOf(*f));
    editor_->setButtons(MasterEditor::Off, MasterEditor::On, MasterEditor::On);
}

void TForm_yxprovider::Button1Click()
{
    // PartnerStore builds the SQL and its parameters from the number and name boxes.
    const Select s = PartnerStore::searchCustomers(Edit_khbh->text(), Edit_khmc->text());
    ADOQuery1->open(DM->ADOConnection, s.sql, s.params);
}

void TForm_yxprovider::DBGridEh1DblClick()
{
    // Does nothing when no search has been run or no row is current.
    if (!ADOQuery1->isOpen() || ADOQuery1->currentRow() < 0)
        return;
    PageControl1->setCurrentIndex(0);
    Edit_xssbm->setText(ADOQuery1->text(QStringLiteral("provider_id")));
    for (const auto &[box, column] : columns_)
        parts::setBoxText(box, ADOQuery1->text(column));
    Edit_xssbm->setEnabled(false);
    editor_->setNew(false);
    // The stamp is built from the row's row_version and changed_by, so a record opened from the
    // grid is saved with the same kind of stamp as one opened from the tree.
    editor_->setStamp(db::stampOf(ADOQuery1->text(QStringLiteral("row_version")),
                                  ADOQuery1->text(QStringLiteral("changed_by"))));
    editor_->setButtons(MasterEditor::Off, MasterEditor::On, MasterEditor::On);
}
