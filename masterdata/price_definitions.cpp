/*
 * Sets issue prices (xjjg) and delivery prices (phjg) for goods of a chosen storeroom. The
 * storeroom comes from a picker panel over ADOQ3, the supplier from a supplier picker; category,
 * variety and name narrow the query further. A query builds the user's work selection in the
 * database with prices::replaceSelection under workKey, and ADOQ1 shows it with a computed mark
 * column. A double-click toggles one row's mark, the checkbox marks all or none, and Button2
 * applies the typed prices through prices::changePrices. Each write goes through view_.write after
 * view_.readIfDue, and showing the window clears the work selection.
 */
#include "masterdata/price_definitions.h"
#include "common/forms.h"

#include "masterdata/combo_fills.h"
#include "masterdata/lens_store.h"
#include "masterdata/logging.h"
#include "masterdata/price_store.h"
#include "masterdata/query_parts.h"
#include "masterdata/suppliers.h"
#include "masterdata/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "common/context.h"
#include "platform/ui/money.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace masterdata;

// The window's instance pointer, handed to Window; as a QPointer it becomes null once the window
// is destroyed.
QPointer<TForm_jj_jgdyb> Form_jj_jgdyb;

namespace {
using ui::kInfo;

// A read-only grid column.

prices::WorkKey workKey() { return {Form_Main->FactoryId, Form_Main->CurrentUserId}; }
} // namespace

TForm_jj_jgdyb::TForm_jj_jgdyb(QWidget *parent) : Window(Form_jj_jgdyb, parent)
{
    setWindowTitle(QStringLiteral("价格定义表"));
    resize(1000, 620);
    auto *head = new QWidget(this);
    Edit_kfname = parts::edit(head, QStringLiteral("Edit_kfname"));
    Button1 = parts::button(head, QStringLiteral("Button1"), QStringLiteral("选择"));
    Edit_kfbh = parts::edit(head, QStringLiteral("Edit_kfbh"));
    Edit_dwname = parts::edit(head, QStringLiteral("Edit_dwname"));
    Button7 = parts::button(head, QStringLiteral("Button7"), QStringLiteral("选择"));
    Edit_dwbh = parts::edit(head, QStringLiteral("Edit_dwbh"));
    // The supplier code is filled by the supplier picker, not typed; its textChanged refreshes the
    // varieties.
    Edit_dwbh->setEnabled(false);
    ComboBox_dl = parts::combo(head, QStringLiteral("ComboBox_dl"), {}, true);
    ComboBox_cppz = parts::combo(head, QStringLiteral("ComboBox_cppz"), {}, true);
    Edit_cl_name = parts::edit(head, QStringLiteral("Edit_cl_name"));
    BitBtn_query = parts::button(head, QStringLiteral("BitBtn_query"), QStringLiteral("查询"));
    CheckBox1 = new QCheckBox(QStringLiteral("全选"), head);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Edit_ckjg = parts::edit(head, QStringLiteral("Edit_ckjg"));
    Edit_fhjg = parts::edit(head, QStringLiteral("Edit_fhjg"));
    Button2 = parts::button(head, QStringLiteral("Button2"), QStringLiteral("修改价格"));
    Edit1 = parts::edit(head, QStringLiteral("Edit1"));
    // Shows the SQL text that the last query returned.
    Edit1->setReadOnly(true);
    // Puts an edit and its picker button side by side without margins, as one cell of the form.
    auto pair = [head](QLineEdit *e, QPushButton *b) {
        auto *w = new QWidget(head);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(e);
        l->addWidget(b);
        return w;
    };
    auto *form = new QGridLayout(head);
    parts::entryRows(form,
                     {{"库房名称", pair(Edit_kfname, Button1)}, {"库房编号", Edit_kfbh},
                      {"供应商", pair(Edit_dwname, Button7)}, {"单位编号", Edit_dwbh},
                      {"选择产品大类", ComboBox_dl}, {"选择产品品种", ComboBox_cppz},
                      {"产品名称或编码", Edit_cl_name}, {"出库价格", Edit_ckjg}, {"发货价格", Edit_fhjg}},
                     4);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox1);
    buttons->addWidget(Edit1, 1);
    buttons->addWidget(BitBtn_query);
    buttons->addWidget(Button2);
    // The checkbox, SQL box and buttons take row 3 across 8 grid columns.
    form->addLayout(buttons, 3, 0, 1, 8);

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns(
        {grid::column("selmark", "请选择", 50), grid::column("material_id", "产品编码", 120),
         grid::column("material_name", "产品名称", 140),
         grid::column("material_no", "产品型号", 70), grid::column("material_unit", "单位", 40),
         grid::column("class_id", "大类编码", 70),
         grid::column("class_name", "大类名称", 70), grid::column("pp", "品牌", 70),
         grid::column("pz", "品种", 70).hidden(), grid::column("gg", "规格", 70),
         grid::column("ys", "颜色", 70), grid::column("sehao", "色号", 70), grid::column("current_num", "当前库存", 70),
         grid::column("p_qjds", "球镜", 70),
         grid::column("p_zjds", "柱镜", 70), grid::column("jj", "进价", 70), grid::column("xjjg", "出库价格", 70),
         grid::column("phjg", "发货价格", 70),
         grid::column("jylsj", "建议零售价", 70), grid::column("note", "备注", 100)});
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    // The mark shown in the "请选择" column.
    ADOQ1->addCalculatedField(QStringLiteral("selmark"), grid::FieldKind::String,
                              [](const grid::Dataset &ds, int stored) -> QVariant {
                                  const QVariant v = ds.storedValue(stored, ds.fieldIndex(QStringLiteral("selflag")));
                                  return v.toInt() == 1 ? QStringLiteral("√") : QString();
                              });
    DBGridEh1->setDataset(ADOQ1);

    ADOQ3 = new grid::Dataset(this);
    ADOQ3->setObjectName(QStringLiteral("ADOQ3"));
    Panel2 = new ui::PickerPanel({.panel = QStringLiteral("Panel2"), .list = QStringLiteral("DBGridEh2"),
                                  .ok = QStringLiteral("BitBtn5"), .cancel = QStringLiteral("BitBtn2")},
                                 this);
    auto *g2 = parts::pickerGrid(QStringLiteral("DBGridEh2"), ADOQ3,
                                 {grid::column("room_id", "库房编号", 90), grid::column("room_name", "库房名称", 120),
                                  grid::column("lxmc", "库房类型", 70)});
    Panel2->setList(g2, g2->view());
    // The supplier picker fills Edit_dwname and Edit_dwbh and then moves the focus to the category
    // combo.
    const parts::SupplierPicker suppliers = parts::supplierPicker(
        this,
        {.panel = QStringLiteral("Panel5"), .list = QStringLiteral("DBGridEh3"), .ok = QStringLiteral("BitBtn_qd"),
         .cancel = QStringLiteral("BitBtn6"), .add = QStringLiteral("BitBtn1"), .addCaption = QStringLiteral("增加单位")},
        QStringLiteral("ADOQ2"), 90, 160, Button7, Edit_dwname, Edit_dwbh, [this] { ComboBox_dl->setFocus(); });
    Panel5 = suppliers.panel;
    ADOQ2 = suppliers.list;

    auto *main = new QVBoxLayout(this);
    main->addWidget(head);
    main->addWidget(Panel2);
    main->addWidget(Panel5);
    main->addWidget(DBGridEh1, 1);
    // Hidden until Button1 opens it, with the typed storeroom name as the first search.
    Panel2->hide();

    connect(Button1, &QPushButton::clicked, this, [this] { Panel2->open(Edit_kfname->text().trimmed()); });
    connect(Panel2, &ui::PickerPanel::searchRequested, this,
            [this](const QString &t) { lens::openRoomPicker(ADOQ3, DM->ADOConnection, t); });
    // A chosen storeroom fills both its name and its code, and the focus moves on to the supplier
    // button.
    connect(Panel2, &ui::PickerPanel::chosen, this, [this](int row) {
        Edit_kfname->setText(ADOQ3->value(row, QStringLiteral("room_name")).toString());
        Edit_kfbh->setText(ADOQ3->value(row, QStringLiteral("room_id")).toString());
        Button7->setFocus();
    });
    ui::on(Edit_dwbh, &QLineEdit::textChanged, this, &TForm_jj_jgdyb::fillVarieties);
    ui::on(ComboBox_dl, &QComboBox::currentTextChanged, this, &TForm_jj_jgdyb::ComboBox_dlChange);
    ui::on(BitBtn_query, &QPushButton::clicked, this, &TForm_jj_jgdyb::BitBtn_queryClick);
    ui::on(CheckBox1, &QCheckBox::clicked, this, &TForm_jj_jgdyb::CheckBox1Click);
    ui::on(DBGridEh1, &grid::DataGrid::doubleClicked, this, &TForm_jj_jgdyb::DBGridEh1DblClick);
    ui::on(Button2, &QPushButton::clicked, this, &TForm_jj_jgdyb::Button2Click);
}

void TForm_jj_jgdyb::shown()
{
    {
        // Signals are blocked so that filling the combo does not run ComboBox_dlChange; the
        // cleared edit text leaves no category chosen.
        const QSignalBlocker block(ComboBox_dl);
        fillCombo(ComboBox_dl, categoryEntries(DM->ADOConnection));
        ComboBox_dl->setEditText(QString());
    }
    // Each opening clears this user's work rows for the company, with no failure texts given.
    view_.write([this] { prices::clearWork(DM->ADOConnection, workKey()); }, {});
}

void TForm_jj_jgdyb::fillVarieties()
{
    // Varieties depend on both the category code and the supplier code, so a change of either
    // refills them.
    fillCombo(ComboBox_cppz, lensVarietyEntries(DM->ADOConnection, entryCode(ComboBox_dl->currentText()),
                                                Edit_dwbh->text().trimmed()));
    ComboBox_cppz->setEditText(QString());
}

void TForm_jj_jgdyb::ComboBox_dlChange()
{
    bool ok = false;
    // A code that does not parse as a number returns before anything is changed.
    const int n = entryCode(ComboBox_dl->currentText()).toInt(&ok);
    if (!ok)
        return; // a category code that is not a number changes neither the varieties nor the columns
    fillVarieties();
    // The varieties are refilled for any numeric code, but the columns change only for codes 1 to
    // 9.
    if (n < 1 || n > 9)
        return;
    // Columns shown per category: material_no, ys, sehao, p_qjds, p_zjds.
    static const int shown[9][5] = {{0, 0, 0, 1, 1}, {1, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, {1, 0, 0, 1, 0},
                                    {1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0},
                                    {1, 1, 0, 0, 0}};
    const char *varying[5] = {"material_no", "ys", "sehao", "p_qjds", "p_zjds"};
    // Row n-1 of the table gives the five flags; for example n = 4 uses {1, 0, 0, 1, 0}, which
    // shows material_no and p_qjds and hides ys, sehao and p_zjds.
    for (int i = 0; i < 5; ++i)
        DBGridEh1->setColumnVisible(DBGridEh1->columnIndex(QString::fromLatin1(varying[i])), shown[n - 1][i] == 1);
    // These columns are shown after every category change, whatever their state before.
    for (const char *f : {"material_id", "material_name", "material_unit", "current_num", "jj", "xjjg", "phjg",
                          "jylsj", "note"})
        DBGridEh1->setColumnVisible(DBGridEh1->columnIndex(QString::fromLatin1(f)), true);
    // These are hidden after every category change, pz included.
    for (const char *f : {"class_id", "class_name", "pp", "pz", "gg"})
        DBGridEh1->setColumnVisible(DBGridEh1->columnIndex(QString::fromLatin1(f)), false);
}

void TForm_jj_jgdyb::BitBtn_queryClick()
{
    // The storeroom code is required; the other filters may stay empty.
    if (Edit_kfbh->text().trimmed().isEmpty())
        return info(kInfo, QStringLiteral("库房编号不能为空！"));
    prices::GoodsFilter f;
    f.roomId = Edit_kfbh->text().trimmed();
    f.supplierId = Edit_dwbh->text().trimmed();
    // An empty combo gives an empty filter value; otherwise only the entry's code is passed.
    f.classId = ComboBox_dl->currentText().trimmed().isEmpty() ? QString() : entryCode(ComboBox_dl->currentText());
    f.varietyId =
        ComboBox_cppz->currentText().trimmed().isEmpty() ? QString() : entryCode(ComboBox_cppz->currentText());
    f.name = Edit_cl_name->text().trimmed();
    // Stops when readIfDue returns false, before any write.
    if (!view_.readIfDue())
        return;
    // The earlier selection is emptied and the new one filled in one write: a selection not emptied would be mixed
    // with the new one, so its failure stops the query. The failure is told by the step it stopped at (the texts
    // are read once the write has run).
    ui::WriteTexts texts{.failed = QStringLiteral("清理旧数据失败1！")};
    QString sql;
    if (!view_.write(
            [&] {
                sql = prices::replaceSelection(DM->ADOConnection, workKey(), f,
                                               [&] { texts.failed = QStringLiteral("插入数据失败2！"); });
            },
            texts))
        return;
    // The SQL returned by replaceSelection is shown for reference.
    Edit1->setText(sql);
    // setChecked does not emit clicked, so resetting the box here does not mark or unmark the new
    // selection.
    CheckBox1->setChecked(false);
    // The grid is reread only once the write has been shown as saved.
    view_.showSaved([this] { readSelection(); });
}

void TForm_jj_jgdyb::CheckBox1Click()
{
    if (!view_.readIfDue())
        return;
    // Marks all rows or none, following the box's new state, and then rereads the selection.
    view_.write([this] { prices::markAll(DM->ADOConnection, workKey(), CheckBox1->isChecked()); }, {},
                [this] { readSelection(); });
}

void TForm_jj_jgdyb::DBGridEh1DblClick()
{
    // Nothing happens on a closed dataset or when no row is current.
    if (!ADOQ1->isOpen() || ADOQ1->currentRow() < 0)
        return;
    if (!view_.readIfDue())
        return;
    // The id is taken before the write; afterwards ADOQ1 is requeried so the row's mark shows its
    // new state.
    const qlonglong id = ADOQ1->value(QStringLiteral("id")).toLongLong();
    view_.write([&] { prices::toggleMark(DM->ADOConnection, workKey(), id); }, {}, [this] { ADOQ1->requery(); });
}

// Reopens ADOQ1 with the rows of this user's work selection.
void TForm_jj_jgdyb::readSelection() { prices::openSelection(ADOQ1, DM->ADOConnection, workKey()); }

void TForm_jj_jgdyb::Button2Click()
{
    if (Edit_kfbh->text().trimmed().isEmpty())
        return info(kInfo, QStringLiteral("库房编号不能为空！"));
    const QString issue = Edit_ckjg->text().trimmed(), delivery = Edit_fhjg->text().trimmed();
    // At least one of the two prices is required.
    if (issue.isEmpty() && delivery.isEmpty())
        return plain(QStringLiteral("两个价格不能都为空，请添加价格!"));
    for (const auto &[e, label] :
         {std::pair{Edit_ckjg, QStringLiteral("出库价格")}, std::pair{Edit_fhjg, QStringLiteral("发货价格")}}) {
        const QString t = e->text().trimmed();
        // A non-empty price must pass lens::isNumber and must not start with '-'. For example,
        // "-0" is refused and "0" is accepted, and the focus goes to the box at fault.
        if (!t.isEmpty() && (!lens::isNumber(t) || t.startsWith(QLatin1Char('-'))))
            return info(kInfo,
                        ui::numberRefusalText(label, t, QStringLiteral("价格必须是不小于0的数字，请重新输入！")), e);
    }
    if (!view_.readIfDue())
        return;
    int n = 0;
    if (!view_.write(
            [&] {
                // An empty box is passed as nullopt, and a filled one as its trimmed text.
                n = prices::changePrices(DM->ADOConnection, workKey(),
                                         issue.isEmpty() ? std::nullopt : std::optional<QString>(issue),
                                         delivery.isEmpty() ? std::nullopt : std::optional<QString>(delivery));
            },
            {.failed = QStringLiteral("插入数据失败2！")}))
        return;
    // Reports the count that changePrices returned, then rereads the selection once the save has
    // been shown.
    info(kInfo, QStringLiteral("已修改%1个商品的价格！").arg(n));
    view_.showSaved([this] { readSelection(); });
}
