/*
 * Runs the goods catalogue window: a category tree beside an entry panel for one goods record, and
 * a read-only browse list filled only by 查询. ADOQ1 holds the record the panel edits, and the boxes
 * are bound to its fields. 保存 checks those fields, gathers them into a Goods value and hands it to
 * GoodsStore, because the dataset itself refuses every post. MasterEditor owns the tree and the
 * 新增, 保存 and 删除 buttons: it reports a chosen goods or category and runs the save and the delete,
 * after which setIdle reopens an empty record and the tree is rebuilt. ADOQ3 feeds the browse
 * grid.
 */
#include "masterdata/goods_catalogue.h"
#include "common/forms.h"
#include "masterdata/categories.h"
#include "masterdata/combo_fills.h"
#include "masterdata/goods_store.h"
#include "masterdata/logging.h"
#include "masterdata/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "common/context.h"
#include "common/routines.h"
#include "platform/ui/ui.h"
#include "platform/ui/money.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeWidget>

using namespace masterdata;

QPointer<TForm_xlpjmxb> Form_xlpjmxb;

namespace {
using ui::kInfo;
}

TForm_xlpjmxb::TForm_xlpjmxb(QWidget *parent) : Window(Form_xlpjmxb, parent)
{
    setupUi(this);
    // 属性 and 成本核算方式 are bound by currentIndex, so an entry's position is the value stored in the
    // record; reordering these lists changes what saved records mean.
    ComboBox_spsx->addItems({"0.库存商品", "1.服务、劳务", "2.其它收入", "3.其它支出", "4.折扣"});
    // Index -1 leaves no entry chosen, which matches the "-1" a new record starts with.
    ComboBox_spsx->setCurrentIndex(-1);
    ComboBox_cbhsfs->addItems({"0.移动平均", "1.先进先出", "2.全月一次"});
    ComboBox_cbhsfs->setCurrentIndex(-1);
    ComboBox_jxfs->addItems({"普通销售", "代销"});
    ComboBox_dl->setMaxVisibleItems(10);
    ADOQ3 = new grid::Dataset(this);
    ADOQ3->setObjectName(QStringLiteral("ADOQ3"));
    ADOQ3->setPageKey(QStringLiteral("material_id")); // the browse lists the goods by their code
    QList<grid::Column> cols{grid::column("material_id", "商品编码", 80).footerText("合计："),
                             grid::column("material_name", "商品名称", 140), grid::column("class_id", "大类编码", 60),
                             grid::column("class_name", "大类名称", 80),
                             grid::column("tmcode", "条码", 110).footerCount(),
                             grid::column("material_no", "商品型号", 80), grid::column("material_unit", "单位", 50),
                             grid::column("gg", "规格", 80), grid::column("pp", "品牌", 80),
                             grid::column("warn_num_top", "库存上限", 80), grid::column("warn_num", "库存下限", 80),
                             grid::column("jj", "进价", 80), grid::column("sj", "售价", 80),
                             grid::column("bzpfj", "批发价", 80), grid::column("avg_price", "成本均价", 80),
                             grid::column("zzs", "制造商", 80), grid::column("cd", "产地", 80),
                             grid::column("jxfs", "经销方式", 80), grid::column("date1", "操作日期", 80),
                             grid::column("bz", "备注", 80)};
    // Column 4 is the barcode, whose footer shows the row count aligned right.
    cols[4].footer.alignment = grid::FooterAlign::Right;
    DBGridEh1->setColumns(cols);
    // The first four columns (code, name, category code and name) stay in view while the rest
    // scroll.
    DBGridEh1->setFrozenCols(4);
    DBGridEh1->setFooterRowCount(1);
    // The browse list is read-only: a goods is changed only through 保存 and its checks.
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setDataset(ADOQ3);
    // The entry panel's boxes and the fields of the goods record they show and edit; a text box takes no more
    // characters than its column holds. 属性 and 成本核算方式 hold the position of their entry. The category list
    // shows two fields in one entry ("01|镜片"): openRecord() chooses it, 保存 reads it.
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    ADOQ1->setTable(QStringLiteral("material_list"), {QStringLiteral("material_id")});
    ADOQ1->setBeforePost([](int) { return false; }); // the goods store writes the goods
    // A new record starts with -1 in both index fields, so both boxes show nothing until the clerk
    // picks an entry or 新增 sets them to 0; 保存 refuses an spsx below 0.
    ADOQ1->setOnNewRecord([this](int) {
        ADOQ1->setValue(QStringLiteral("spsx"), QStringLiteral("-1"));
        ADOQ1->setValue(QStringLiteral("cbhsfs"), QStringLiteral("-1"));
        ADOQ1->setValue(QStringLiteral("jxfs"), QStringLiteral("普通销售"));
    });
    boxes_ = new grid::FieldMapper(ADOQ1, this);
    const struct {
        QWidget *box;
        const char *field;
        const char *property;
    } bindings[] = {
        {Edit_yclbm, "material_id", ""},     {Edit_yclmc, "material_name", ""},
        {Edit_tmcode, "tmcode", ""},         {ComboBox_spsx, "spsx", "currentIndex"},
        {Edit_gg, "gg", ""},                 {ComboBox_cbhsfs, "cbhsfs", "currentIndex"},
        {Edit_pp, "pp", ""},                 {Edit_ys, "ys", ""},
        {Edit_xh, "material_no", ""},        {Edit_zzs, "zzs", ""},
        {Edit_clpz, "pz", ""},               {Edit_dw, "material_unit", ""},
        {Edit_cd, "cd", ""},                 {Edit_kcsx, "warn_num_top", ""},
        {Edit_yjkc, "warn_num", ""},         {ComboBox_jxfs, "jxfs", ""},
        {Edit_jj, "jj", ""},                 {Edit_sj, "sj", ""},
        {Edit_bzpfj, "bzpfj", ""},           {Edit_dqpjj, "avg_price", ""},
        {Edit_czrq, "date1", ""},            {Edit_bz, "bz", ""},
    };
    for (const auto &b : bindings)
        boxes_->bind(b.box, QLatin1String(b.field), QByteArray(b.property));
    // MasterEditor drives the tree and the three buttons; a reload rebuilds the tree first and
    // then resets the panel to an empty record.
    editor_ = new MasterEditor(this, TreeView1, BitBtn_add, BitBtn_save, BitBtn_del);
    editor_->setReload([this] { LoadCategoryTree(); setIdle(); });
    // A category's goods are fetched by its class id when the editor asks for them.
    editor_->setItemSource(
        [](const QString &classId) { return GoodsStore::categoryGoods(DM->ADOConnection, classId); });
    connect(editor_, &MasterEditor::itemChosen, this, &TForm_xlpjmxb::GoodsChosen);
    connect(editor_, &MasterEditor::groupChosen, this, &TForm_xlpjmxb::CategoryChosen);
    connect(editor_, &MasterEditor::emptyTreeClicked, this, [] { ui::plain(QStringLiteral("请先选择分类信息")); });
    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_xlpjmxb::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_xlpjmxb::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_xlpjmxb::BitBtn_delClick);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_xlpjmxb::Button1Click);
    ui::on(BitBtn_query, &QPushButton::clicked, this, &TForm_xlpjmxb::BitBtn_queryClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // Watching the category box lets ComboBox_sslxExit run when the focus leaves it.
    ComboBox_sslx->installEventFilter(this);
    // Coming back to the first tab puts the focus on 新增, but only while it can be pressed.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0 && BitBtn_add->isEnabled())
            BitBtn_add->setFocus();
    });
}

void TForm_xlpjmxb::shown()
{
    // Only the free-text boxes follow the main window's input-method choice; the code and number
    // boxes are left out.
    for (QWidget *w : QList<QWidget *>{Edit_yclmc, Edit_gg, Edit_pp, Edit_ys, Edit_xh, Edit_zzs, Edit_dw, Edit_cd,
                                        Edit_clpz, Edit_bz, Edit_cl_name})
        ui::applyInputMethod(w, Form_Main->ImeIndex);
    // The tree and both category lists must be filled before openRecord, which chooses the
    // record's entry in 所属类型.
    LoadCategoryTree();
    openRecord(QString());
    editor_->setButtons(MasterEditor::On, MasterEditor::Off, MasterEditor::Off);
    // The code box stays disabled because a new code comes from the counter in BitBtn_addClick.
    Edit_yclbm->setEnabled(false);
}

void TForm_xlpjmxb::openRecord(const QString &code)
{
    const Select s = GoodsStore::record(code);
    ADOQ1->open(DM->ADOConnection, s.sql, s.params);
    // An empty code, or a code no longer in the table, gives an empty result; one blank row is
    // appended so the bound boxes still have a record, and the dataset then leaves Browse.
    if (ADOQ1->isEmpty())
        ADOQ1->appendRow();
    // The text is built the same way as the entries in LoadCategoryTree so it can match one; a
    // blank record gives just "|".
    chooseEntry(ComboBox_sslx, ADOQ1->value(QStringLiteral("class_id")).toString() + QLatin1Char('|')
                                   + ADOQ1->value(QStringLiteral("class_name")).toString());
}

QString TForm_xlpjmxb::field(const char *name) const
{
    // The value is read as trimmed text, so a null field reads as an empty string.
    return ADOQ1->value(QLatin1String(name)).toString().trimmed();
}

void TForm_xlpjmxb::LoadCategoryTree()
{
    // A category's goods are read when it is opened: a catalogue of many goods opens at once.
    QList<TreeGroup> groups;
    QStringList entries;
    for (const CategoryNode &c : GoodsStore::categories(DM->ADOConnection)) {
        const QString text = c.classId + QLatin1Char('|') + c.className;
        entries << text;
        // Each category goes to the tree with no goods yet and with its hasGoods flag; its goods
        // come later through the editor's item source.
        groups << TreeGroup{c.classId, text, {}, c.hasGoods};
    }
    editor_->setTree(groups);
    // The same "code|name" texts fill the panel's category box and the browse filter, so entryCode
    // can split either one.
    fillCombo(ComboBox_sslx, entries);
    fillCombo(ComboBox_dl, entries);
}

void TForm_xlpjmxb::setIdle()
{
    editor_->setNew(false);
    editor_->setButtons(MasterEditor::On, MasterEditor::Off, MasterEditor::Off);
    ComboBox_cbhsfs->setEnabled(true);
    // Only 新增 stays on, and the panel shows a fresh empty record.
    openRecord(QString());
}

void TForm_xlpjmxb::BitBtn_addClick()
{
    // A new goods takes the next code of the counter; the clerk does not type one. What the panel shows stays.
    ADOQ1->setValue(QStringLiteral("material_id"), GoodsStore::nextCode(DM->ADOConnection));
    // Setting both index fields to 0 shows the first entry of each box (库存商品, 移动平均).
    ADOQ1->setValue(QStringLiteral("spsx"), QStringLiteral("0"));
    ADOQ1->setValue(QStringLiteral("cbhsfs"), QStringLiteral("0"));
    Edit_yclbm->setEnabled(false);
    Edit_yclmc->setFocus();
    editor_->setNew(true);
    // 保存 is turned on and 删除 keeps whatever state it had.
    editor_->setButtons(MasterEditor::Off, MasterEditor::On, MasterEditor::Unchanged);
    ComboBox_cbhsfs->setEnabled(true);
}

void TForm_xlpjmxb::BitBtn_saveClick()
{
    if (!editor_->readIfDue())
        return;
    // The message is shown, then the focus moves to the offending box only if it is enabled; the
    // disabled code box never takes it.
    const auto correct = [](QWidget *box, const QString &text) {
        ui::info(kInfo, text);
        if (box->isEnabled())
            box->setFocus();
    };
    if (field("material_id").isEmpty())
        return correct(Edit_yclbm, QStringLiteral("商品编码不能为空，请重新选择输入！"));
    if (field("material_name").isEmpty())
        return correct(Edit_yclmc, QStringLiteral("商品名称不能为空，请重新选择输入！"));
    if (ComboBox_sslx->currentText().trimmed().isEmpty())
        return correct(ComboBox_sslx, QStringLiteral("商品所属类型不能为空，请重新选择输入！"));
    // spsx holds an entry's position as text: an untouched new record still holds "-1" and is
    // refused here.
    if (field("spsx").toInt() < 0 || field("spsx").isEmpty())
        return correct(ComboBox_spsx, QStringLiteral("商品属性不能为空，请重新选择输入！"));
    if (field("material_unit").isEmpty())
        return correct(Edit_dw, QStringLiteral("商品单位不能为空，请重新选择输入！"));
    // Numbers are taken exactly as typed: a box that holds text but no number, an amount the set's database cannot
    // keep to its last decimal, or a negative price or limit, is refused before anything is written. An empty number
    // is 0, and so is an empty barcode.
    const struct {
        QLineEdit *box;
        const char *label;
    } numbers[] = {{Edit_yjkc, "库存下限"}, {Edit_kcsx, "库存上限"}, {Edit_jj, "进价"}, {Edit_sj, "售价"},
                   {Edit_bzpfj, "标准批发价"}};
    // An empty box is skipped here and becomes 0 in the loop below.
    for (const auto &n : numbers) {
        if (n.box->text().trimmed().isEmpty())
            continue;
        const std::optional<db::Decimal> typed = ui::boxNumber(n.box);
        const QString label = QString::fromUtf8(n.label);
        if (!typed)
            return correct(n.box, ui::numberRefusalText(label, n.box->text(),
                                                        QStringLiteral("%1必须是数字，请重新输入！").arg(label)));
        if (*typed < db::Decimal())
            return correct(n.box, QStringLiteral("%1不能为负数，请重新输入！").arg(label));
    }
    // Any of these fields left empty is written as "0"; for example an empty 进价 is stored as 0.
    for (const char *zero : {"warn_num", "warn_num_top", "avg_price", "jj", "tmcode", "bzpfj", "sj"})
        if (field(zero).isEmpty())
            ADOQ1->setValue(QLatin1String(zero), QStringLiteral("0"));
    if (field("date1").isEmpty())
        ADOQ1->setValue(QStringLiteral("date1"), todayText());

    // Texts as the boxes hold them, without the spaces around them.
    Goods g = GoodsStore::goodsOf([this](const QString &column) {
        const QVariant v = ADOQ1->value(column);
        return v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : v;
    });
    // The code is stored in capitals, so a code typed as "ab01" is saved as "AB01".
    g.code = g.code.toUpper();
    // The category comes from the box's text, not from the record's class_id: "01|镜片" gives class
    // id "01" and name "镜片".
    g.classId = entryCode(ComboBox_sslx->currentText());
    g.className = entryName(ComboBox_sslx->currentText()).trimmed();
    // The Goods that is written always carries today's date, whatever the record holds.
    g.date1 = todayText();
    g.spsx = QString::number(field("spsx").toInt());
    // An empty cost method is written as -1.
    g.cbhsfs = QString::number(field("cbhsfs").isEmpty() ? -1 : field("cbhsfs").toInt());

    // The editor's new flag, set by 新增 and cleared by choosing a goods or category, is passed to
    // the store with the goods.
    editor_->save([&] { return GoodsStore::save(DM->ADOConnection, g, editor_->isNew()); },
                  {.failed = QStringLiteral("执行失败!"), .saved = QStringLiteral("保存成功！"), .caption = ui::kInfo},
                  [this](const SaveResult &) {
                      // After a save the panel is reset before the tree is rebuilt, and the opener
                      // is told through recordsChanged.
                      setIdle();
                      BitBtn_add->setFocus();
                      emit recordsChanged();
                      LoadCategoryTree();
                  });
}

void TForm_xlpjmxb::BitBtn_delClick()
{
    // Nothing is removed unless the clerk confirms.
    if (!editor_->readIfDue() || !ui::ask(kInfo, QStringLiteral("确认要删除当前数据吗？")))
        return;
    editor_->remove([this] { return GoodsStore::remove(DM->ADOConnection, field("material_id")); },
                    {QStringLiteral("执行不成功！")}, {.failed = QString(), .saved = QStringLiteral("删除成功！")},
                    [this] {
                        emit recordsChanged();
                        // shown() rebuilds the tree and the empty record; the code box, which
                        // shown() disables, is then enabled again and takes the focus.
                        shown();
                        setIdle();
                        Edit_yclbm->setEnabled(true);
                        Edit_yclbm->setFocus();
                    });
}

void TForm_xlpjmxb::GoodsChosen(const QString &code)
{
    openRecord(code);
    // A goods missing from the table leaves the blank row openRecord appended, so the dataset is
    // not in Browse.
    if (ADOQ1->state() != grid::Dataset::Browse)
        return setIdle(); // another workstation deleted it
    // The goods' name and barcode are copied into the browse filter boxes.
    Edit_cl_name->setText(field("material_name"));
    Edit_tmcode1->setText(field("tmcode"));
    // The cost method of a goods that has moved is fixed.
    ComboBox_cbhsfs->setEnabled(!GoodsStore::costMethodLocked(DM->ADOConnection, code));
    Edit_yclbm->setEnabled(false);
    editor_->setNew(false);
    // With a goods loaded only 保存 and 删除 can be pressed.
    editor_->setButtons(MasterEditor::Off, MasterEditor::On, MasterEditor::On);
}

void TForm_xlpjmxb::CategoryChosen(const QString &code)
{
    openRecord(QString());
    Edit_cl_name->clear();
    Edit_tmcode1->clear();
    // The clicked category is chosen in both the panel's box and the browse filter, so a goods
    // added next lands in it.
    for (QComboBox *c : {ComboBox_sslx, ComboBox_dl})
        for (int i = 0; i < c->count(); ++i)
            if (entryCode(c->itemText(i)) == code)
                c->setCurrentIndex(i);
    editor_->setNew(false);
    editor_->setButtons(MasterEditor::On, MasterEditor::Off, MasterEditor::Unchanged);
}

void TForm_xlpjmxb::Button1Click()
{
    // While the modal category window is open, each change it reports rebuilds this window's tree
    // and lists.
    forms::open<TForm_clztb>(this, forms::ShowMode::Modal, [this](TForm_clztb *categories) {
        connect(categories, &TForm_clztb::recordsChanged, this, &TForm_xlpjmxb::LoadCategoryTree);
    });
    LoadCategoryTree(); // the lists as the category window left them
}

bool TForm_xlpjmxb::eventFilter(QObject *watched, QEvent *event)
{
    // The focus moving on inside the window (not the window losing it, nor the list dropping down).
    if (watched == ComboBox_sslx && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, [this] { ui::guarded([this] { ComboBox_sslxExit(); }); },
                                      Qt::QueuedConnection);
    }
    return Window::eventFilter(watched, event);
}

void TForm_xlpjmxb::ComboBox_sslxExit()
{
    // Closing the window, or opening the category window by its own button, is no reason to stay.
    QWidget *now = QApplication::focusWidget();
    if (!isVisible() || now == ComboBox_sslx || now == Button1 || now == BitBtn3)
        return;
    // With no category at all the category window opens so one can be made.
    if (ComboBox_sslx->count() == 0)
        Button1Click();
    // With categories present but none chosen, the focus goes back to the box.
    if (ComboBox_sslx->currentIndex() < 0)
        ComboBox_sslx->setFocus();
}

void TForm_xlpjmxb::BitBtn_queryClick()
{
    // With no category chosen the filter passes an empty code; otherwise the code before "|" is
    // used.
    const Select s = GoodsStore::browse(Edit_cl_name->text(), Edit_tmcode1->text(),
                                        ComboBox_dl->currentIndex() < 0 ? QString()
                                                                        : entryCode(ComboBox_dl->currentText()));
    ADOQ3->open(DM->ADOConnection, s.sql, s.params);
}
