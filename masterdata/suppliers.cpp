/*
 * Supplier settings window with two halves. Supplier records are edited through MasterEditor over
 * a single-group tree. The goods this supplier provides are listed in DBGridEh1 over ADOQ2 and
 * edited with boxes and three buttons (add, change, delete) through goodsView_. A picker panel
 * over ADOQ3 searches goods by the typed name and fills the goods boxes; its add button opens the
 * goods catalogue modally, and catalogue changes requery the lookup. columns_ pairs each supplier
 * box with its provider column, so loading and saving walk the same list.
 */
#include "masterdata/suppliers.h"
#include "common/forms.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/partner_store.h"
#include "masterdata/logging.h"
#include "masterdata/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "common/context.h"
#include "common/routines.h"
#include "platform/ui/ui.h"
#include "platform/ui/money.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace masterdata;

QPointer<TForm_ghsxx> Form_ghsxx;

namespace {
using ui::kInfo;
const QString kAddFirst = QStringLiteral("增加供应商，请先点“增加”按钮，修改请从树节点上选择供应商。");

} // namespace

TForm_ghsxx::TForm_ghsxx(QWidget *parent) : Window(Form_ghsxx, parent)
{
    setupUi(this);
    setFixedSize(size());
    // provider_id is not in columns_, because the code box is set on its own when a supplier is
    // loaded and passed on its own when one is saved.
    columns_ = {{Edit_xssmc, "provider_name"}, {Edit_dz, "provider_addr"}, {Edit_dh, "tel"},
                {Edit_dzyj, "email"},          {Edit_lxr, "linkman"},       {Edit_xycd, "credit_level"},
                {Edit_yccd, "distance"},       {Edit_dqbm, "area_code"},    {Edit_sj, "sj"},
                {Edit_cz, "cz"},               {Edit_jsfs, "jsfs"}};

    ADOQ2 = new grid::Dataset(this);
    ADOQ2->setObjectName(QStringLiteral("ADOQ2"));
    QList<grid::Column> goodsCols{grid::column("material_id", "产品编号", 80),
                                  grid::column("material_name", "产品名称", 140),
                                  grid::column("material_no", "型号", 80),     grid::column("pp", "品牌", 80),
                                  grid::column("gg", "规格", 80),              grid::column("ys", "颜色", 80),
                                  grid::column("material_unit", "单位", 50), grid::column("price", "单价", 80),
                                  grid::column("phjg", "建议零售价", 80)};
    // The name column's footer counts the listed goods. It is shown in the single footer row set
    // below.
    goodsCols[1].footer = {grid::FooterKind::Count, {}, {}, grid::FooterAlign::Right};
    DBGridEh1->setColumns(goodsCols);
    DBGridEh1->setFooterRowCount(1);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setDataset(ADOQ2);
    // The panel builds its own ok, cancel and add buttons; the window keeps pointers to them under
    // these names. The panel starts hidden and sits in the right-hand layout with stretch 1.
    Panel3 = new ui::PickerPanel({.panel = QStringLiteral("Panel3"), .list = QStringLiteral("DBGridEh3"),
                                  .ok = QStringLiteral("BitBtn7"), .cancel = QStringLiteral("BitBtn8"),
                                  .add = QStringLiteral("BitBtn5"), .addCaption = QStringLiteral("增加产品")},
                                 this);
    DBGridEh3 = new grid::DataGrid;
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    ADOQ3 = new grid::Dataset(this);
    ADOQ3->setObjectName(QStringLiteral("ADOQ3"));
    DBGridEh3->setColumns({grid::column("material_id", "编号", 80), grid::column("material_name", "商品名称", 160),
                           grid::column("material_no", "商品型号", 80)});
    DBGridEh3->setReadOnly(true);
    // Whole-row selection lets a click choose a goods row; GoodsPicked receives that row's index.
    DBGridEh3->setRowSelect(true);
    DBGridEh3->setDataset(ADOQ3);
    Panel3->setList(DBGridEh3, DBGridEh3->view());
    BitBtn7 = Panel3->okButton();
    BitBtn8 = Panel3->cancelButton();
    BitBtn5 = Panel3->addButton();
    Panel3->hide();

    Layout_right->addWidget(Panel3, 1);

    editor_ = new MasterEditor(this, TreeView1, BitBtn_add, BitBtn_save, BitBtn_del);
    // Reloading closes the goods list, rebuilds the tree and returns to the root state, where all
    // three buttons are on.
    editor_->setReload([this] {
        ADOQ2->close();
        LoadTree();
        RootChosen();
    });
    editor_->addBoxes({Edit_xssbm, Edit_xssmc, Edit_dz, Edit_lxr, Edit_dh, Edit_dzyj, Edit_sj, Edit_cz, Edit_dqbm,
                       Edit_xycd, Edit_yccd, Edit_jsfs});
    connect(editor_, &MasterEditor::itemChosen, this, &TForm_ghsxx::SupplierChosen);
    connect(editor_, &MasterEditor::groupChosen, this, &TForm_ghsxx::RootChosen);
    connect(editor_, &MasterEditor::emptyTreeClicked, this, [] { ui::plain(QStringLiteral("请选择分类信息")); });
    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_ghsxx::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_ghsxx::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_ghsxx::BitBtn_delClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // A name typed while the code box is empty means add was not pressed. The user is told to
    // press add first, since only add or a chosen supplier fills the code.
    connect(Edit_xssmc, &QLineEdit::editingFinished, this, [this] {
        if (Edit_xssbm->text().trimmed().isEmpty() && !Edit_xssmc->text().isEmpty()) {
            ui::info(kInfo, kAddFirst);
            BitBtn_add->setFocus();
        }
    });
    ui::on(Button4, &QPushButton::clicked, this, &TForm_ghsxx::Button4Click);
    // Each search reopens ADOQ3 with goodsLookup's SQL and parameters for the text typed in the
    // panel.
    connect(Panel3, &ui::PickerPanel::searchRequested, this, [this](const QString &text) {
        const Select s = PartnerStore::goodsLookup(text);
        ADOQ3->open(DM->ADOConnection, s.sql, s.params);
    });
    connect(Panel3, &ui::PickerPanel::chosen, this, &TForm_ghsxx::GoodsPicked);
    connect(Panel3, &ui::PickerPanel::addRequested, this, [this] { ui::guarded([this] { BitBtn5Click(); }); });
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_ghsxx::BitBtn1Click);
    ui::on(DBGridEh1, &grid::DataGrid::doubleClicked, this, &TForm_ghsxx::DBGridEh1DblClick);
    ui::on(BitBtn4, &QPushButton::clicked, this, &TForm_ghsxx::BitBtn4Click);
    ui::on(BitBtn2, &QPushButton::clicked, this, &TForm_ghsxx::BitBtn2Click);
}

void TForm_ghsxx::shown()
{
    for (QWidget *w : QList<QWidget *>{Edit_xssmc, Edit_dz, Edit_lxr, Edit_xycd, Edit_yccd, Edit_jsfs, Edit_cl_name,
                                        Edit_childnote})
        ui::applyInputMethod(w, Form_Main->ImeIndex);
    // The code box stays locked; a new code comes only from NewProviderId when add is pressed.
    LoadTree();
    Edit_xssbm->setEnabled(false);
    BitBtn_add->setFocus();
}

void TForm_ghsxx::LoadTree()
{
    // A single group with an empty id holds every supplier PartnerStore::suppliers returns.
    editor_->setTree({TreeGroup{QString(), QStringLiteral("供货商"),
                                PartnerStore::suppliers(DM->ADOConnection)}},
                     true);
}

void TForm_ghsxx::SupplierChosen(const QString &code)
{
    // The picker is hidden so it does not stay open over another supplier's goods.
    Panel3->hide();
    const auto f = PartnerStore::loadSupplier(DM->ADOConnection, code);
    if (f) {
        Edit_xssbm->setText(f->value(QStringLiteral("provider_id")));
        for (const auto &[box, column] : columns_)
            parts::setBoxText(box, f->value(column));
    }
    // The goods list follows the supplier chosen.
    const Select s = PartnerStore::suppliedGoods(code);
    ADOQ2->open(DM->ADOConnection, s.sql, s.params);
    Edit_xssbm->setEnabled(false);
    editor_->setNew(false);
    editor_->setStamp(f ? PartnerStore::stampOf(*f) : db::RowStamp{});
    editor_->setButtons(MasterEditor::Off, MasterEditor::On, MasterEditor::On);
}

void TForm_ghsxx::RootChosen()
{
    editor_->clearBoxes();
    Edit_xssbm->setEnabled(false);
    editor_->setNew(false);
    // With the root chosen and the boxes cleared, add, save and delete are all enabled.
    editor_->setButtons(MasterEditor::On, MasterEditor::On, MasterEditor::On);
}

void TForm_ghsxx::BitBtn_addClick()
{
    editor_->clearBoxes();
    // The proposed code is only shown in the box; saveSupplier receives it together with isNew set
    // to true.
    Edit_xssbm->setText(NewProviderId(QStringLiteral("1")));
    Edit_xssmc->setFocus();
    editor_->setNew(true);
    editor_->setButtons(MasterEditor::Off, MasterEditor::On, MasterEditor::Off);
}

void TForm_ghsxx::BitBtn_saveClick()
{
    if (!editor_->readIfDue())
        return;
    if (Edit_xssbm->text().trimmed().isEmpty()) {
        ui::info(kInfo, kAddFirst);
        BitBtn_add->setFocus();
        return;
    }
    if (Edit_xssmc->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("供应商名称不能为空，请重新选择输入！"));
        return;
    }
    PartnerStore::Fields fields;
    for (const auto &[box, column] : columns_)
        fields.insert(column, parts::boxText(box));
    // "保存成功！" comes as soon as the supplier is stored, then the tree is read again, then the question about
    // the supplier's goods; a tree that cannot be read says the supplier is saved.
    const std::optional<SaveResult> saved = editor_->save(
        [&] {
            return PartnerStore::saveSupplier(DM->ADOConnection, Edit_xssbm->text(), fields, editor_->isNew(),
                                              editor_->stamp());
        },
        {.failed = QStringLiteral("保存失败！"), .saved = QStringLiteral("保存成功！")},
        [this](const SaveResult &r) {
            // The box takes r.code, the code the supplier has now, which may differ from the one
            // proposed.
            Edit_xssbm->setText(r.code);
            Edit_xssbm->setEnabled(true);
            editor_->setNew(false);
            // After a save only add stays on until a supplier or the root is chosen again.
            editor_->setButtons(MasterEditor::On, MasterEditor::Off, MasterEditor::Off);
            emit recordsChanged();
            LoadTree();
        },
        MasterEditor::SavedTold::BeforeShowing);
    // With no result (a failed or refused save), the question about the supplier's goods is not
    // asked.
    if (!saved)
        return;
    // Yes opens this supplier's goods list and moves to the goods name box. No clears the supplier
    // boxes and returns to add.
    if (ui::ask(kInfo, QStringLiteral("要继续添加明细数据吗？"))) {
        openSuppliedGoods();
        Edit_cl_name->setFocus();
    } else {
        editor_->clearBoxes();
        BitBtn_add->setFocus();
    }
}

void TForm_ghsxx::openSuppliedGoods()
{
    // The list is keyed by the code box's text, which after a save is the stored code.
    const Select s = PartnerStore::suppliedGoods(Edit_xssbm->text());
    ADOQ2->open(DM->ADOConnection, s.sql, s.params);
}

void TForm_ghsxx::BitBtn_delClick()
{
    askAndDeletePartner(
        *editor_,
        [this] { return PartnerStore::removeSupplier(DM->ADOConnection, Edit_xssbm->text()); },
        [this] {
            ADOQ2->close();
            editor_->clearBoxes();
            editor_->setNew(false);
            editor_->setButtons(MasterEditor::On, MasterEditor::Off, MasterEditor::Off);
            emit recordsChanged();
            shown();
        });
}

// The picker opens on the goods name typed so far, trimmed, as its search text.
void TForm_ghsxx::Button4Click() { Panel3->open(Edit_cl_name->text().trimmed()); }

void TForm_ghsxx::GoodsPicked(int row)
{
    // A row outside the open lookup is ignored, so a closed dataset or a row of -1 changes
    // nothing.
    if (!ADOQ3->isOpen() || row < 0 || row >= ADOQ3->recordCount())
        return;
    const auto text = [&](const char *field) { return ADOQ3->displayText(row, ADOQ3->fieldIndex(QLatin1String(field))); };
    Edit_cl_name->setText(text("material_name"));
    Edit_cl_bh->setText(text("material_id"));
    Edit_cl_lx->setText(text("material_no"));
    Edit_cl_unit->setText(text("material_unit"));
    // The price box takes the lookup's jj column here, but the listed row's price column when a
    // row is double-clicked.
    Edit_cl_dj->setText(text("jj"));
    Edit_cl_dj->setFocus();
}

void TForm_ghsxx::BitBtn5Click()
{
    // A goods added there shows up in this window's lookup at once.
    forms::open<TForm_xlpjmxb>(this, forms::ShowMode::Modal, [this](TForm_xlpjmxb *catalogue) {
        // The lookup is requeried only when it is open; one not yet searched stays closed.
        connect(catalogue, &TForm_xlpjmxb::recordsChanged, this, [this] {
            if (ADOQ3->isOpen())
                ADOQ3->requery();
        });
    });
}

void TForm_ghsxx::clearGoodsBoxes()
{
    for (QLineEdit *e : {Edit_cl_name, Edit_cl_bh, Edit_cl_lx, Edit_cl_unit, Edit_cl_dj, Edit_childnote})
        e->clear();
}

// With a listed row chosen, change and delete are on and add is off; otherwise only add is on.
void TForm_ghsxx::setGoodsButtons(bool rowChosen)
{
    BitBtn1->setEnabled(!rowChosen);
    BitBtn4->setEnabled(rowChosen);
    BitBtn2->setEnabled(rowChosen);
}

// True when the goods code or the supplier code is empty. The user is told, and the buttons fall
// back to add only.
bool TForm_ghsxx::goodsCodesMissing()
{
    if (!Edit_cl_bh->text().trimmed().isEmpty() && !Edit_xssbm->text().trimmed().isEmpty())
        return false;
    ui::plain(QStringLiteral("产品编号和供应商编码不能为空!"));
    setGoodsButtons(false);
    return true;
}

void TForm_ghsxx::BitBtn1Click()
{
    if (!goodsView_.readIfDue())
        return;
    if (Edit_cl_bh->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("产品编码不能为空，请重新选择输入！"));
        Edit_cl_name->setFocus();
        return;
    }
    if (Edit_xssbm->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("供货商编码不能为空，请重新选择输入！"));
        Edit_xssbm->setFocus();
        return;
    }
    // An empty price becomes 0 before parsing, so a goods can be added without a price. Any other
    // text that is not a number is refused with the numberRefusalText message.
    if (Edit_cl_dj->text().trimmed().isEmpty())
        Edit_cl_dj->setText(QStringLiteral("0"));
    const auto price = ui::boxNumber(Edit_cl_dj);
    if (!price) {
        ui::info(kInfo, ui::numberRefusalText(QStringLiteral("单价"), Edit_cl_dj->text(),
                                              QStringLiteral("单价必须是数字，请重新输入！")));
        Edit_cl_dj->setFocus();
        return;
    }
    goodsView_.write(
        [&] {
            PartnerStore::addSuppliedGoods(DM->ADOConnection, Edit_xssbm->text(), Edit_cl_bh->text(), *price,
                                           Edit_childnote->text());
        },
        {.failed = QStringLiteral("插入失败！"), .saved = QStringLiteral("插入成功！")},
        [this] {
            // On success the goods boxes are cleared and this supplier's list is reopened so the
            // new row shows.
            Edit_cl_name->setFocus();
            clearGoodsBoxes();
            openSuppliedGoods();
        });
}

void TForm_ghsxx::DBGridEh1DblClick()
{
    // The current listed row, including its remark bz, is copied into the goods boxes, and the
    // buttons switch to change and delete.
    if (!ADOQ2->isOpen() || ADOQ2->currentRow() < 0)
        return;
    Edit_cl_dj->setText(ADOQ2->text(QStringLiteral("price")));
    Edit_cl_name->setText(ADOQ2->text(QStringLiteral("material_name")));
    Edit_cl_bh->setText(ADOQ2->text(QStringLiteral("material_id")));
    Edit_cl_lx->setText(ADOQ2->text(QStringLiteral("material_no")));
    Edit_cl_unit->setText(ADOQ2->text(QStringLiteral("material_unit")));
    Edit_childnote->setText(ADOQ2->text(QStringLiteral("bz")));
    setGoodsButtons(true);
}

// The row changed is the one whose supplier code and goods code are in the boxes, normally filled
// by a double-click on the list.
void TForm_ghsxx::BitBtn4Click()
{
    if (!goodsView_.readIfDue())
        return;
    if (goodsCodesMissing())
        return;
    if (Edit_cl_dj->text().trimmed().isEmpty())
        Edit_cl_dj->setText(QStringLiteral("0"));
    const auto price = ui::boxNumber(Edit_cl_dj);
    if (!price) {
        ui::plain(ui::numberRefusalText(QStringLiteral("单价"), Edit_cl_dj->text(), QStringLiteral("保存失败!")));
        return;
    }
    goodsView_.write(
        [&] {
            PartnerStore::updateSuppliedGoods(DM->ADOConnection, Edit_xssbm->text(), Edit_cl_bh->text(), *price,
                                              Edit_childnote->text());
        },
        {.failed = QStringLiteral("保存失败!"), .saved = QString(), .caption = QString()},
        [this] {
            clearGoodsBoxes();
            Edit_cl_name->setFocus();
            setGoodsButtons(false);
            // Requerying reruns the current supplier's list, so the changed price and remark show.
            ADOQ2->requery();
        });
}

void TForm_ghsxx::BitBtn2Click()
{
    if (!goodsView_.readIfDue() || goodsCodesMissing())
        return;
    // The focus move and button reset below run after a confirmed delete, a declined one or a
    // failed one.
    if (ui::ask(ui::kInfo, QStringLiteral("确定要删除本条记录吗?")))
        goodsView_.write(
            [&] {
                PartnerStore::removeSuppliedGoods(DM->ADOConnection, Edit_xssbm->text(), Edit_cl_bh->text());
            },
            {.failed = QStringLiteral("删除失败!"), .saved = QString(), .caption = QString()},
            [this] {
                clearGoodsBoxes();
                ADOQ2->requery();
            });
    Edit_cl_name->setFocus();
    setGoodsButtons(false);
}
