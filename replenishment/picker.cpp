/*
 * Builds and drives the product picker window: a head of document fields that the caller fills in,
 * a search grid over the scratch search list, and a chosen grid over the scratch chosen list. Both
 * lists are read and written through a PickerStore built afresh from the connection and this
 * window's key. Control runs from a query that refills the search list, through marking rows and
 * copying the marked ones into the chosen list, to a commit that checks the chosen rows and writes
 * each one into the caller's list table. Store writes go through view_, with callbacks that reopen
 * the affected dataset, and shown() empties both lists.
 */
#include "replenishment/picker.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "common/context.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>

// The window's shared instance pointer, handed to the Window base in the constructor; QPointer
// turns null once the window is destroyed.
QPointer<TForm_thcpxz> Form_thcpxz;

// ---- Window -----------------------------------------------------------------------------------------------------------

namespace {

// Goods columns that both grids show after their own leading columns, so the two grids keep the
// same tail of columns in the same order.
QList<grid::Column> goodsColumns()
{
    return {grid::column("class_id", "大类编码", 60),
            grid::column("class_name", "大类名称", 80),
            grid::column("pp", "品牌", 70),
            grid::column("pz", "品种", 70),
            grid::column("gg", "规格", 60),
            grid::column("ys", "颜色", 50),
            grid::column("sehao", "色号", 50),
            grid::column("current_num", "当前库存", 60),
            grid::column("p_qjds", "球镜", 50),
            grid::column("p_zjds", "柱镜", 50),
            grid::column("jj", "进价", 60),
            grid::column("xjjg", "出库价格", 60),
            grid::column("phjg", "发货价格", 60),
            grid::column("jylsj", "建议零售价", 70),
            grid::column("note", "备注", 100)};
}

} // namespace

TForm_thcpxz::TForm_thcpxz(QWidget *parent) : Window(Form_thcpxz, parent)
{
    using optical::box;
    using optical::button;
    setWindowTitle(QStringLiteral("产品选择"));
    resize(1100, 720);
    auto *main = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    // The bill number field is capped at 15 characters.
    Edit_billno = box<QLineEdit>(this, "Edit_billno");
    Edit_billno->setMaxLength(15);
    Edit_kfbh = box<QLineEdit>(this, "Edit_kfbh");
    Edit_kfname = box<QLineEdit>(this, "Edit_kfname");
    Edit_jsr = box<QLineEdit>(this, "Edit_jsr");
    Edit_bz = box<QLineEdit>(this, "Edit_bz");
    // The document head fields are disabled because the caller fills them in; the checks in
    // callerChecks read them back and refuse the action when any is empty.
    for (QLineEdit *e : {Edit_billno, Edit_kfbh, Edit_kfname, Edit_jsr, Edit_bz})
        e->setEnabled(false);
    Edit_dwname = box<QLineEdit>(this, "Edit_dwname");
    Edit_dwbh = box<QLineEdit>(this, "Edit_dwbh");
    // The supplier is the caller's document's: the picker does not change it.
    Edit_dwname->setReadOnly(true);
    Edit_dwbh->setReadOnly(true);
    ComboBox_dl = box<QComboBox>(this, "ComboBox_dl");
    ComboBox_dl->setEditable(true);
    ComboBox_cppz = box<QComboBox>(this, "ComboBox_cppz");
    ComboBox_cppz->setEditable(true);
    Edit_cl_name = box<QLineEdit>(this, "Edit_cl_name");
    BitBtn_query = button(this, "BitBtn_query", QStringLiteral("查询"));
    CheckBox1 = box<QCheckBox>(this, "CheckBox1");
    CheckBox1->setText(QStringLiteral("全选"));
    auto label = [this](const QString &t) { return new QLabel(t, this); };
    head->addWidget(label(QStringLiteral("单据编号")), 0, 0);
    head->addWidget(Edit_billno, 0, 1);
    head->addWidget(label(QStringLiteral("库房编号")), 0, 2);
    head->addWidget(Edit_kfbh, 0, 3);
    head->addWidget(label(QStringLiteral("库房名称")), 0, 4);
    head->addWidget(Edit_kfname, 0, 5);
    head->addWidget(label(QStringLiteral("经手人")), 0, 6);
    head->addWidget(Edit_jsr, 0, 7);
    head->addWidget(label(QStringLiteral("供应商")), 1, 0);
    head->addWidget(Edit_dwname, 1, 1);
    head->addWidget(label(QStringLiteral("单位编号")), 1, 2);
    head->addWidget(Edit_dwbh, 1, 3);
    head->addWidget(label(QStringLiteral("备注")), 1, 4);
    head->addWidget(Edit_bz, 1, 5, 1, 3);
    head->addWidget(label(QStringLiteral("选择产品大类")), 2, 0);
    head->addWidget(ComboBox_dl, 2, 1);
    head->addWidget(label(QStringLiteral("选择产品品种")), 2, 2);
    head->addWidget(ComboBox_cppz, 2, 3);
    head->addWidget(label(QStringLiteral("产品名称或编码")), 2, 4);
    head->addWidget(Edit_cl_name, 2, 5);
    head->addWidget(BitBtn_query, 2, 6);
    head->addWidget(CheckBox1, 2, 7);
    main->addLayout(head);

    // ADOQ1 holds the search list. It gets no table binding, so it is only filled by reopenSearch.
    ADOQ1 = new grid::Dataset(this);
    DBGridEh1 = ui::make<grid::DataGrid>(this, QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(ADOQ1);
    // The selflag column shows the mark that double-click, CheckBox1 and addChosen all use, where
    // 1 means marked.
    DBGridEh1->setColumns(QList<grid::Column>{grid::column("selflag", "请选择", 50),
                                              grid::column("material_id", "产品编码", 170),
                                              grid::column("material_name", "产品名称", 150),
                                              grid::column("material_no", "产品型号", 80),
                                              grid::column("material_unit", "单位", 40)} +
                          goodsColumns());
    // The search grid is read-only, so a double-click is the only way to mark or unmark a single
    // row from the grid.
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setRowSelect(true);
    main->addWidget(DBGridEh1, 1);

    auto *mid = new QHBoxLayout;
    BitBtn_insert = button(this, "BitBtn_insert", QStringLiteral("↓ 加入已选"));
    BitBtn_del = button(this, "BitBtn_del", QStringLiteral("↑ 移出"));
    BitBtn_delcurrent = button(this, "BitBtn_delcurrent", QStringLiteral("删除当前记录"));
    BitBtn_commit = button(this, "BitBtn_commit", QStringLiteral("提交到单据列表"));
    BitBtn_close = button(this, "BitBtn_close", QStringLiteral("关闭窗口"));
    for (QPushButton *b : {BitBtn_insert, BitBtn_del, BitBtn_delcurrent, BitBtn_commit})
        mid->addWidget(b);
    mid->addStretch();
    mid->addWidget(BitBtn_close);
    main->addLayout(mid);

    ADOQ3 = new grid::Dataset(this);
    // Binding ADOQ3 to material_selectmid with key id lets the chosen grid edit amount and price
    // in place and lets BitBtn_delcurrentClick remove a row.
    ADOQ3->setTable(QStringLiteral("material_selectmid"), {QStringLiteral("id")});
    DBGridEh2 = ui::make<grid::DataGrid>(this, QStringLiteral("DBGridEh2"));
    DBGridEh2->setDataset(ADOQ3);
    // Writes made from the chosen grid go through the same view_ as the window's own store calls.
    DBGridEh2->setWriteView(&view_);
    grid::Column first = grid::column("material_id", "产品编码", 170);
    // The footer of the first column counts the chosen rows.
    first.footer.kind = grid::FooterKind::Count;
    // Only amount and danjia are editable in the chosen grid; the other columns were copied from
    // the search list by addChosen.
    DBGridEh2->setColumns(QList<grid::Column>{first, grid::column("material_name", "产品名称", 150),
                                              grid::column("material_no", "产品型号", 80),
                                              grid::column("material_unit", "单位", 40),
                                              grid::column("amount", "出库数量", 60).editable(),
                                              grid::column("danjia", "单价", 60).editable()} +
                          goodsColumns());
    DBGridEh2->setFooterRowCount(1);
    main->addWidget(DBGridEh2, 1);

    // Holds the goods codes that a commit refused or failed to save; it stays hidden until
    // BitBtn_commitClick fills and shows it.
    Panel6 = new optical::MessagePanel(this, QStringLiteral("SpeedButton2"));
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->hide();
    main->addWidget(Panel6);

    // A new class refills the variety box and sets which search columns are visible.
    connect(ComboBox_dl, &QComboBox::currentTextChanged, this, [this] { ui::guarded([this] { ComboBox_dlChange(); }); });
    ui::on(BitBtn_query, &QPushButton::clicked, this, &TForm_thcpxz::BitBtn_queryClick);
    ui::on(CheckBox1, &QCheckBox::clicked, this, &TForm_thcpxz::CheckBox1Click);
    ui::on(BitBtn_insert, &QPushButton::clicked, this, &TForm_thcpxz::BitBtn_insertClick);
    // The move-out button and the delete-current button run the same handler.
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_thcpxz::BitBtn_delcurrentClick);
    ui::on(BitBtn_delcurrent, &QPushButton::clicked, this, &TForm_thcpxz::BitBtn_delcurrentClick);
    ui::on(BitBtn_commit, &QPushButton::clicked, this, &TForm_thcpxz::BitBtn_commitClick);
    connect(BitBtn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(Panel6->closeButton, &QPushButton::clicked, Panel6, &QWidget::hide);
    connect(DBGridEh1, &grid::DataGrid::doubleClicked, this, [this] {
        ui::guarded([this] {
            if (ADOQ1->currentRow() < 0)
                return;
            // A double-click marks or unmarks one goods.
            const QString goods = ADOQ1->value(QStringLiteral("material_id")).toString();
            // Toggles the mark: a selflag of 0 becomes marked and anything else becomes unmarked.
            const bool chosen = ADOQ1->value(QStringLiteral("selflag")).toInt() == 0;
            const int row = ADOQ1->currentRow();
            // The row index is taken before the write and set again after reopenSearch, so the
            // cursor stays on the goods that was just toggled.
            view_.write([&] { store().mark(goods, chosen); }, {.caption = QString()}, [&] {
                reopenSearch();
                ADOQ1->setCurrentRow(row);
            });
        });
    });
}

// The key scopes every scratch row to the factory, the current user and this window instance, so
// that separate pickers keep separate lists.
replenishment::PickerKey TForm_thcpxz::key() const
{
    return {optical::ctx(&TLoginContext::FactoryId), optical::ctx(&TLoginContext::CurrentUserId),
            optical::windowKey(this, "TForm_thcpxz")};
}

// A fresh store on each call; it holds only the connection and the key, so no state lives between
// calls.
replenishment::PickerStore TForm_thcpxz::store() const { return replenishment::PickerStore(optical::conn(), key()); }

// Starts with no class selected and with both scratch lists of this key emptied, so rows left from
// an earlier session with the same key never show.
void TForm_thcpxz::shown()
{
    optical::fillClasses(ComboBox_dl, optical::conn(), false);
    ComboBox_dl->setCurrentIndex(-1);
    ComboBox_dl->setEditText(QString());
    view_.write([this] { store().clear(); }, {.caption = QString()}, [this] {
        reopenSearch();
        reopenChosen();
    });
}

void TForm_thcpxz::reopenSearch() { store().openSearch(ADOQ1); }

void TForm_thcpxz::reopenChosen() { store().openChosen(ADOQ3); }

// An empty class text leaves the variety box empty and the column visibility as it was. A class
// item whose code is not numeric is refused with the message from classCodeOf.
void TForm_thcpxz::ComboBox_dlChange()
{
    const QString text = ComboBox_dl->currentText().trimmed();
    ComboBox_cppz->clear();
    if (text.isEmpty())
        return;
    QString code;
    try {
        code = replenishment::classCodeOf(text);
    } catch (const db::Refusal &r) {
        ui::refuse(this, r);
        return;
    }
    // The varieties are filtered by the class code and by the document's supplier code.
    optical::fillVarieties(ComboBox_cppz, optical::conn(), code, Edit_dwbh->text().trimmed());
    ComboBox_cppz->setCurrentIndex(-1);
    // The search list shows the columns that mean something for the class (classes 1 to 9).
    const int cls = code.toInt();
    // Codes outside 1 to 9, and a failed toInt that yields 0, leave the visibility from the last
    // class in place.
    if (cls < 1 || cls > 9)
        return;
    // Worked cases: class 2 shows material_no, p_qjds and p_zjds, and hides ys and sehao; class 5
    // shows material_no, ys and sehao, and hides both p_ columns. The class and brand columns are
    // hidden for every class from 1 to 9.
    const QMap<QString, bool> shown{
        {QStringLiteral("material_no"), cls != 1 && cls != 3},
        {QStringLiteral("ys"), cls == 5 || cls == 6 || cls == 8 || cls == 9},
        {QStringLiteral("sehao"), cls == 5 || cls == 6},
        {QStringLiteral("p_qjds"), cls <= 4},
        {QStringLiteral("p_zjds"), cls <= 3},
        {QStringLiteral("class_id"), false},
        {QStringLiteral("class_name"), false},
        {QStringLiteral("pp"), false},
        {QStringLiteral("pz"), false},
        {QStringLiteral("gg"), false}};
    // The columns are matched by field name rather than by position, so the loop does not depend
    // on the column order.
    const QList<grid::Column> cols = DBGridEh1->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (shown.contains(cols[i].fieldName))
            DBGridEh1->setColumnVisible(i, shown.value(cols[i].fieldName));
}

// Checks that the caller filled in the bill number, room, handler and target table, in that order,
// and reports the first one missing. The search flag only changes the wording of the bill number
// message.
bool TForm_thcpxz::callerChecks(bool search)
{
    if (Edit_billno->text().trimmed().isEmpty()) {
        plain(search ? QStringLiteral("\"单据编号\"参数\"不存在,不知道往哪个定单上保存,操作失败!")
                     : QStringLiteral("单据编号不存在,不知道往哪个定单上保存,操作失败!"));
        return false;
    }
    if (Edit_kfbh->text().trimmed().isEmpty()) {
        plain(QStringLiteral("库房编号不存在,不知道往哪个库房保存,操作失败!"));
        return false;
    }
    if (Edit_jsr->text().trimmed().isEmpty()) {
        plain(QStringLiteral("经手人不存在,操作失败!"));
        return false;
    }
    if (TargetListTable.trimmed().isEmpty()) {
        plain(QStringLiteral("提供的\"参数\"表名不存在,请在调用本页面时将参数填写完整,操作失败!"));
        return false;
    }
    return true;
}

void TForm_thcpxz::BitBtn_queryClick()
{
    if (!callerChecks(true))
        return;
    // The search stores the goods found as the picker's list: once stored, a list that cannot be read is said to be
    // stored, not unsearched; one of unknown outcome is read again.
    const db::WriteOutcome searched = db::Write::outcome([&] {
        store().search(Edit_kfbh->text(), Edit_dwbh->text(), ComboBox_dl->currentText(), ComboBox_cppz->currentText(),
                       Edit_cl_name->text());
    });
    const bool shown = view_.show(searched, {.caption = QString()}, [this] {
        // The new list starts with every selflag at 0, so the select-all box is cleared to match.
        CheckBox1->setChecked(false);
        reopenSearch();
    });
    // A search that failed goes back to the class it searched.
    if (!shown && searched.saved() == db::Saved::No && !searched.refusal())
        ComboBox_dl->setFocus();
}

// Sets selflag on every row of this key's search list, then reloads the grid.
void TForm_thcpxz::CheckBox1Click()
{
    const bool chosen = CheckBox1->isChecked();
    view_.write([&] { store().markAll(chosen); }, {.caption = QString()}, [this] { reopenSearch(); });
}

void TForm_thcpxz::BitBtn_insertClick()
{
    // Only the bill number is required here, because addChosen stamps it on each copied row.
    if (Edit_billno->text().trimmed().isEmpty()) {
        plain(QStringLiteral("单据编号不存在,不知道往哪个定单上保存,操作失败!"));
        return;
    }
    // readIfDue comes first, so an earlier write of unknown outcome is settled before rows are
    // copied.
    if (!view_.readIfDue())
        return;
    // Goods that are already in the chosen list are skipped by addChosen, so pressing the button
    // twice adds nothing new.
    view_.write([this] { store().addChosen(Edit_billno->text()); }, {.caption = QString()}, [this] { reopenChosen(); });
}

void TForm_thcpxz::BitBtn_delcurrentClick()
{
    // Nothing happens when the chosen list is closed or has no current row.
    if (!ADOQ3->isOpen() || ADOQ3->currentRow() < 0)
        return;
    ADOQ3->remove();
}

void TForm_thcpxz::BitBtn_commitClick()
{
    // Settles any pending reread, then validates the caller's fields, before anything is posted.
    if (!view_.readIfDue() || !callerChecks(false))
        return;
    bool posted = true;
    // An edit in progress in the chosen grid is posted first, because the checks and the commit
    // below read amount and danjia from the table, not from the grid.
    if (ADOQ3->isEditing() && (!view_.writeTellingUnknown([&] { posted = ADOQ3->post(); }) || !posted))
        return;
    replenishment::PickerStore s = store();
    Panel6->clear();
    // Rows with no quantity are reported before rows above stock. Each check stops the commit
    // before anything is written; for example, amount 5 against a current_num of 3 is listed by
    // aboveStock.
    if (const QStringList none = s.withoutQuantity(); !none.isEmpty()) {
        Panel6->add(none);
        Panel6->add(QStringLiteral("以上这些产品的产品数量不能为空,或为0,入库失败!,请检查!"));
        Panel6->show();
        return;
    }
    if (const QStringList above = s.aboveStock(); !above.isEmpty()) {
        Panel6->add(above);
        Panel6->add(QStringLiteral("以上这些产品的出库数量大于库存数量,入库失败!,请检查!"));
        Panel6->show();
        return;
    }
    // The target carries the caller's document head and the target table, which commitRow uses to
    // choose between the two kinds of document.
    replenishment::PickerTarget t;
    t.listTable = TargetListTable;
    t.billNo = Edit_billno->text();
    t.roomId = Edit_kfbh->text();
    t.roomName = Edit_kfname->text();
    t.supplierId = Edit_dwbh->text();
    t.handler = Edit_jsr->text();
    t.note = Edit_bz->text();
    t.userId = optical::ctx(&TLoginContext::CurrentUserId);
    replenishment::PickerStore::Outcome out;
    // A failed write returns without a message here, since view_ has handled it. The reopen shows
    // only the rows that remain, because saved rows were deleted in the same write that stored
    // them.
    if (!view_.write([&] { out = s.commit(t); }, {.caption = QString()}, [this] { reopenChosen(); }))
        return;
    // Rows that failed are still in the chosen list; the panel lists them as "goods: message".
    if (!out.failed.isEmpty()) {
        Panel6->add(out.failed);
        Panel6->add(QStringLiteral("以上这些产品保存失败,仍留在已选列表中,请检查!"));
        Panel6->show();
        return;
    }
    // Reached only when every chosen row was saved.
    plain(QStringLiteral("提交完成!"));
}
