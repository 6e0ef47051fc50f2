/*
 * The three stock windows: a warning view with three tabs of stock rows, a current-stock list and
 * a shop-stock list. Each reads through a StockStore built on DM->ADOConnection into datasets
 * parented to the window. A goods picker panel sits under each filter bar: a search fills its
 * dataset with StockStore::goods, and a chosen row fills the name box, plus the code box in the
 * two query windows. TStockQuery gives TForm_dqkc and TForm_mdkc one picker setup, one box filling
 * and one filter. Printing and designing load a template from printtable under the program path,
 * then bind the window's datasets before previewing or designing.
 */
#include "stock/stock_views.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/grid/excel.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "platform/ui/picker.h"
#include "common/context.h"
#include "common/forms.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Each constructor hands its pointer to Window; as a QPointer it reads null once its window is
// destroyed.
QPointer<TForm_material_yjkc> Form_material_yjkc;
QPointer<TForm_dqkc> Form_dqkc;
QPointer<TForm_mdkc> Form_mdkc;

namespace {

// A click handled by a lambda, guarded as every handler is.
template <typename F>
void onClick(QPushButton *b, QObject *context, F f)
{
    // The context object bounds the connection: once the window is destroyed, clicks no longer
    // reach f, which the lambda holds by copy.
    QObject::connect(b, &QPushButton::clicked, context, [f] { ui::guarded(f); });
}

// A read-only list of stock rows: whole rows selected, the goods' code and name kept in view, a footer of totals.
void setUpGrid(grid::DataGrid *g, grid::Dataset *data, const QList<grid::Column> &cols)
{
    g->setDataset(data);
    g->setColumns(cols);
    g->setReadOnly(true);
    g->setRowSelect(true);
    g->setFrozenCols(2);
    g->setFooterRowCount(1);
}

// The dataset gets the window as parent and takes the object name that the window's field carries.
grid::Dataset *dataset(QObject *parent, const char *name)
{
    auto *d = new grid::Dataset(parent);
    d->setObjectName(QString::fromLatin1(name));
    return d;
}

// Index -1 leaves nothing chosen, so currentText is empty until the user picks or types. The
// filters read that as no room (refused in the warning view, all rooms in the query windows) or no
// category.
void fill(QComboBox *box, const QStringList &entries)
{
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(-1);
    if (box->isEditable())
        box->setEditText(QString());
}

// The grid is returned through the out-parameter because each window keeps it as a member
// (DBGridEh4 or DBGridEh3). The list shows code, name and model under the titles given.
ui::PickerPanel *goodsPicker(QWidget *parent, const QString &list, grid::Dataset *data, grid::DataGrid **grid,
                             const char *idTitle, const char *nameTitle, const char *noTitle)
{
    auto *p = new ui::PickerPanel({.panel = QStringLiteral("Panel3"), .list = list, .ok = QStringLiteral("BitBtn7"),
                                   .cancel = QStringLiteral("BitBtn8")},
                                  parent);
    *grid = ui::make<grid::DataGrid>(p, list);
    (*grid)->setDataset(data);
    (*grid)->setColumns({grid::column("material_id", idTitle, 100), grid::column("material_name", nameTitle, 180),
                         grid::column("material_no", noTitle, 100)});
    (*grid)->setReadOnly(true);
    (*grid)->setRowSelect(true);
    p->setList(*grid, (*grid)->view());
    return p;
}

using ui::kInfo;

// Exports a grid's visible columns; says what came of it.
void exportGrid(grid::DataGrid *g)
{
    // A closed or absent dataset stops before the export with a prompt to query first.
    if (!g->dataset() || !g->dataset()->isOpen())
        return ui::info(kInfo, QStringLiteral("没有可导出的数据,请先查询！"));
    // A file that could not be written is reported by the export itself.
    if (grid::ExportGridToExcel(g, QStringLiteral("1")))
        ui::info(ui::kInfo, QStringLiteral("导出完成！"));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TForm_material_yjkc::TForm_material_yjkc(QWidget *parent) : Window(Form_material_yjkc, parent)
{
    // The .ui widgets must exist before anything below touches them.
    setupUi(this);
    // The text boxes keep room to type in when the window is narrow.
    for (QLineEdit *e : {Edit_tmcode, Edit_yclmc})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14);

    ADOQuery2 = dataset(this, "ADOQuery2");
    Panel3 = goodsPicker(this, QStringLiteral("DBGridEh4"), ADOQuery2, &DBGridEh4, "商品编号", "商品名称", "商品型号");
    // Index 1 of the main layout puts the picker right under the filter bar.
    Layout_main->insertWidget(1, Panel3);

    ADOQ1 = dataset(this, "ADOQ1");
    ADOQ2 = dataset(this, "ADOQ2");
    ADOQ3 = dataset(this, "ADOQ3");
    ADOQ_prn = dataset(this, "ADOQ_prn");
    // Footer: "合计" under the code, a count of rows under the name and the sum of the current
    // stock.
    const QList<grid::Column> head{grid::column("material_id", "商品编号", 90).footerText("合计"),
                                   grid::column("tmcode", "条码", 100),
                                   grid::column("material_name", "商品名称", 150).footerCount(),
                                   grid::column("material_no", "商品型号", 90),
                                   grid::column("class_name", "所属类型", 80),
                                   grid::column("mycurnum", "当前库存", 70).footerSum(),
                                   grid::column("warn_num", "库存下限", 70),
                                   grid::column("warn_num_top", "库存上限", 70),
                                   grid::column("jj", "进价", 60), grid::column("sj", "售价", 60),
                                   grid::column("bzpfj", "批发价", 60)};
    // The short and excess tabs add average cost and retail amount. The all-goods tab instead adds
    // cost price, cost amount, retail amount and expected profit.
    const QList<grid::Column> warn = head + QList<grid::Column>{grid::column("avg_price", "平均成本", 70),
                                                                grid::column("totalmoney", "售价金额", 80).footerSum()};
    setUpGrid(DBGridEh1, ADOQ1,
              head + QList<grid::Column>{grid::column("cb_price", "成本|成本价", 70),
                                         grid::column("cbje", "成本|成本金额", 80),
                                         grid::column("totalmoney", "售价金额", 80).footerSum(),
                                         grid::column("yqlr", "预期利润", 80)});
    setUpGrid(DBGridEh2, ADOQ2, warn);
    setUpGrid(DBGridEh3, ADOQ3, warn);

    ui::on(Button_cx, &QPushButton::clicked, this, &TForm_material_yjkc::Button_cxClick);
    ui::on(Button_print, &QPushButton::clicked, this, &TForm_material_yjkc::Button_printClick);
    ui::on(Button2, &QPushButton::clicked, this, &TForm_material_yjkc::Button2Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    // The picker opens with the trimmed goods name already typed as its search text.
    onClick(Button4, this, [this] { Panel3->open(Edit_yclmc->text().trimmed()); });
    connect(Panel3, &ui::PickerPanel::searchRequested, this, [this](const QString &t) {
        // A StockStore is built per search; the guard wraps the query itself.
        ui::guarded([&] { stock::StockStore(DM->ADOConnection).goods(ADOQuery2, t); });
    });
    connect(Panel3, &ui::PickerPanel::chosen, this, [this](int row) {
        // The row index refers to ADOQuery2, the picker's dataset; only the name goes back, since
        // this window filters by name and barcode.
        Edit_yclmc->setText(ADOQuery2->value(row, QStringLiteral("material_name")).toString());
        Button_cx->setFocus();
    });
}

// Runs on each showing, so both boxes are refilled from the database and any earlier choice is
// cleared.
void TForm_material_yjkc::shown()
{
    const stock::StockStore s(DM->ADOConnection);
    fill(ComboBox_ycl, s.classEntries());
    fill(ComboBox_kf, s.roomEntries());
}

// Fills f from the boxes; false, after a message, when no room is chosen. Example: room "03|主仓"
// gives roomId "03". A category typed as "abc" with no "|" gives hasClass true with classId "".
bool TForm_material_yjkc::filter(stock::StockFilter &f)
{
    if (ComboBox_kf->currentText().isEmpty()) {
        ui::info(kInfo, QStringLiteral("仓库名称不能为空，请重新选择输入！"));
        return false;
    }
    f.roomId = stock::codeOf(ComboBox_kf->currentText());
    f.hasClass = !ComboBox_ycl->currentText().isEmpty();
    f.classId = stock::codeOf(ComboBox_ycl->currentText());
    f.name = Edit_yclmc->text().trimmed();
    f.barcode = Edit_tmcode->text().trimmed();
    return true;
}

// All three tabs are queried with the same filter, one dataset each; nothing runs if the room is
// missing.
void TForm_material_yjkc::Button_cxClick()
{
    stock::StockFilter f;
    if (!filter(f))
        return;
    const stock::StockStore s(DM->ADOConnection);
    s.stockShow(ADOQ1, f, stock::StockStore::Warning::All);
    s.stockShow(ADOQ2, f, stock::StockStore::Warning::Short);
    s.stockShow(ADOQ3, f, stock::StockStore::Warning::Excess);
}

// ADOQ_prn is queried afresh on every print from the current boxes.
bool TForm_material_yjkc::PrepareReport(report::Report &r)
{
    stock::StockFilter f;
    if (!filter(f))
        return false;
    // The print reads its own query: the window's lists and boxes stay as they are.
    stock::StockStore(DM->ADOConnection).stockShow(ADOQ_prn, f, stock::StockStore::Warning::All);
    // Once a 查询 has opened ADOQ1, the first band prints those rows, which can differ from the
    // current boxes; before any query it falls back to ADOQ_prn.
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1->isOpen() ? ADOQ1 : ADOQ_prn);
    r.bindDataset(QStringLiteral("ADOQuery1"), ADOQ_prn);
    r.setVariable(QStringLiteral("var_bt"), QStringLiteral("库存预警"));
    // With no main window the factory name prints empty.
    r.setVariable(QStringLiteral("factory_name"), Form_Main ? Form_Main->FactoryName : QString());
    return true;
}

void TForm_material_yjkc::Button_printClick()
{
    report::Report r;
    // A template that fails to load ends the click with no preview.
    if (!r.load(sys::programPath(QStringLiteral("printtable/kcyj.frf"))))
        return;
    if (PrepareReport(r))
        r.preview(this);
}

void TForm_material_yjkc::Button2Click()
{
    grid::DataGrid *grids[] = {DBGridEh1, DBGridEh2, DBGridEh3};
    // Tab order matches grids[]; any index outside 0..2, such as -1 with no page, exports nothing.
    const int page = PageControl1->currentIndex();
    if (page >= 0 && page < 3)
        exportGrid(grids[page]);
}

// ---------------------------------------------------------------------------------------------------------------

TStockQuery::TStockQuery(QWidget *parent, bool enterAsTab) : ui::DialogWindow(parent, enterAsTab) {}

// Must run after setupUi, since it reads the bar's widgets. bar_ is stored first because the
// handlers below read it later, not the argument.
void TStockQuery::setUpQuery(const Bar &bar, const QList<grid::Column> &columns)
{
    bar_ = bar;
    ADOQ3 = dataset(this, "ADOQ3");
    Panel3 = goodsPicker(this, QStringLiteral("DBGridEh3"), ADOQ3, &DBGridEh3, "产品编号", "产品名称", "产品型号");
    bar.main->insertWidget(1, Panel3);
    ADOQ1 = dataset(this, "ADOQ1");
    setUpGrid(bar.list, ADOQ1, columns);
    // The picker's controls, then the list's table, follow the bar's buttons in the tab order.
    QList<QWidget *> picker;
    // Walks the window's focus chain until it comes back to the window, keeping the picker's
    // tab-focusable widgets in chain order.
    for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
        if (Panel3->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            picker << w;
    // The chain runs close button, then each picker control, then the list; with no picker
    // controls, close leads straight to the list.
    QWidget *last = bar.close;
    for (QWidget *w : picker) {
        setTabOrder(last, w);
        last = w;
    }
    setTabOrder(last, bar.list->focusProxy());
    connect(bar.close, &QPushButton::clicked, this, &QWidget::close);
    onClick(bar.pick, this, [this] { Panel3->open(bar_.name->text().trimmed()); });
    connect(Panel3, &ui::PickerPanel::searchRequested, this, [this](const QString &t) {
        ui::guarded([&] { stock::StockStore(DM->ADOConnection).goods(ADOQ3, t); });
    });
    // Both the name and the code of the chosen goods go back, so the next query filters by code as
    // well as name.
    connect(Panel3, &ui::PickerPanel::chosen, this, [this](int row) {
        bar_.name->setText(ADOQ3->value(row, QStringLiteral("material_name")).toString());
        bar_.code->setText(ADOQ3->value(row, QStringLiteral("material_id")).toString());
        bar_.name->setFocus();
    });
}

// Called from shown() in both query windows, so the boxes are refilled and cleared on each
// showing.
void TStockQuery::fillBoxes()
{
    const stock::StockStore s(DM->ADOConnection);
    fill(bar_.classes, s.classEntries());
    fill(bar_.rooms, s.roomEntries());
}

stock::StockFilter TStockQuery::filter() const
{
    stock::StockFilter f;
    // The category counts as set when its text has more than blanks; the code is still cut from
    // the untrimmed text.
    f.hasClass = !bar_.classes->currentText().trimmed().isEmpty();
    f.classId = stock::codeOf(bar_.classes->currentText());
    // An empty room box leaves roomId empty, which lists the stock over all rooms.
    if (!bar_.rooms->currentText().trimmed().isEmpty()) {
        f.roomId = stock::codeOf(bar_.rooms->currentText());
        // A room typed without "|" names no room: nothing is listed.
        if (f.roomId.isEmpty())
            f.roomId = QStringLiteral("|");
    }
    f.materialId = bar_.code->text().trimmed();
    f.name = bar_.name->text().trimmed();
    // Only the shop window's bar has material and colour boxes; for the current-stock window both
    // stay empty.
    if (bar_.pz)
        f.pz = bar_.pz->text().trimmed();
    if (bar_.ys)
        f.ys = bar_.ys->text().trimmed();
    return f;
}

// ---------------------------------------------------------------------------------------------------------------

TForm_dqkc::TForm_dqkc(QWidget *parent) : Window(Form_dqkc, parent)
{
    setupUi(this);
    // The current-stock bar has no material or colour boxes, so pz and ys stay null.
    setUpQuery({.classes = ComboBox_ycl, .rooms = ComboBox_kf, .name = Edit_yclmc, .code = Edit_yclbh,
                .pick = Button1, .close = BitBtn1, .list = DBGridEh1, .main = Layout_main},
               {grid::column("material_id", "材料编号", 100).footerText("合计"),
                           grid::column("material_name", "材料", 160).footerCount(),
                           grid::column("room_nametmp", "库房", 100), grid::column("material_no", "型号", 90),
                           grid::column("class_name", "类别", 80), grid::column("material_unit", "单位", 50),
                           grid::column("current_num", "当前数量", 80)});
    ui::on(Button_cx, &QPushButton::clicked, this, &TForm_dqkc::Button_cxClick);
}

// Runs with whatever the boxes hold; no field is required here.
void TForm_dqkc::Button_cxClick() { stock::StockStore(DM->ADOConnection).currentStock(ADOQ1, filter()); }

// ---------------------------------------------------------------------------------------------------------------

TForm_mdkc::TForm_mdkc(QWidget *parent) : Window(Form_mdkc, parent)
{
    setupUi(this);
    // The shop window's bar adds the material (Edit_cz) and colour (Edit_ys) boxes.
    setUpQuery({.classes = ComboBox_ycl, .rooms = ComboBox_kf, .name = Edit_yclmc, .code = Edit_yclbh,
                .pick = Button1, .close = BitBtn1, .list = DBGridEh1, .main = Layout_main, .pz = Edit_cz,
                .ys = Edit_ys},
               {grid::column("material_id", "产品编号", 100).footerText("合计"),
                           grid::column("material_name", "产品", 150).footerCount(),
                           grid::column("room_nametmp", "库房", 90), grid::column("pz", "材质", 70),
                           grid::column("ys", "颜色", 60),
                           grid::column("current_num", "当前库存", 70), grid::column("nckc", "年初库存", 70),
                           grid::column("bnrk", "入库", 60),
                           grid::column("tuichang", "退厂家", 60), grid::column("pifa", "批发销售", 70),
                           grid::column("bnck", "内部退货", 70).hidden(),
                           grid::column("bnxs", "零售", 60), grid::column("lstuihuo", "零售退货", 70),
                           grid::column("store_dbr", "调拨入", 60),
                           grid::column("store_dbc", "调拨出", 60), grid::column("bnpd", "盘点", 60),
                           grid::column("thz", "调换中", 60).hidden(),
                           grid::column("bnxh", "损坏", 60)});
    // Names run ADOQ_prn1 … ADOQ_prn9: i = 0 gives "ADOQ_prn1".
    for (int i = 0; i < 9; ++i)
        ADOQ_prn[i] = dataset(this, QStringLiteral("ADOQ_prn%1").arg(i + 1).toLatin1().constData());
    ADOQ_all = dataset(this, "ADOQ_all");
    ui::on(Button_cx, &QPushButton::clicked, this, &TForm_mdkc::Button_cxClick);
    onClick(Button3, this, [this] { print(QStringLiteral("yj_jj_kcb1.frf")); });
    onClick(Button4, this, [this] { print(QStringLiteral("yj_kcbcx.frf")); });
    onClick(Button2, this, [this] { design(QStringLiteral("yj_jj_kcb1.frf")); });
    onClick(Button5, this, [this] { design(QStringLiteral("yj_kcbcx.frf")); });
}

void TForm_mdkc::Button_cxClick()
{
    const stock::StockStore s(DM->ADOConnection);
    const stock::StockFilter f = filter();
    s.shopStock(ADOQ1, f);
    // The category code is "0" plus i + 1: i = 0 gives "01" and i = 8 gives "09". The loop stops
    // before i + 1 = 10, which would give "010".
    for (int i = 0; i < 9; ++i)
        s.shopStock(ADOQ_prn[i], f, QStringLiteral("0%1").arg(i + 1));
}

// The two totals come from their own query over the same filter and are "0" each when no row
// matches.
void TForm_mdkc::PrepareReport(report::Report &r)
{
    const stock::StockStore s(DM->ADOConnection);
    const stock::StockFilter f = filter();
    // Every row of the filter goes to the list of its own; the per-category lists stay those of the last 查询.
    s.shopStock(ADOQ_all, f);
    // As in the warning view, the first band prints ADOQ1 once a 查询 has opened it, else the fresh
    // ADOQ_all.
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1->isOpen() ? ADOQ1 : ADOQ_all);
    r.bindDataset(QStringLiteral("frDBDataSet_all"), ADOQ_all);
    for (int i = 0; i < 9; ++i)
        r.bindDataset(QStringLiteral("frDBDataSet_prn%1").arg(i + 1), ADOQ_prn[i]);
    const auto [sl, je] = s.shopTotals(f);
    r.setVariable(QStringLiteral("var_sl1"), sl);
    r.setVariable(QStringLiteral("var_je1"), je);
    r.setVariable(QStringLiteral("factory_name"), Form_Main ? Form_Main->FactoryName : QString());
}

// print and design prepare the report the same way and differ only in preview versus designer; a
// failed load ends with neither.
void TForm_mdkc::print(const QString &templateName)
{
    report::Report r;
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + templateName)))
        return;
    PrepareReport(r);
    r.preview(this);
}

void TForm_mdkc::design(const QString &templateName)
{
    report::Report r;
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + templateName)))
        return;
    PrepareReport(r);
    r.design(this);
}

namespace stock {

// Registers the three windows with the form registry, each shown modally.
void registerViewForms()
{
    using forms::ShowMode;
    forms::registerForm<TForm_material_yjkc>(false, ShowMode::Modal);
    forms::registerForm<TForm_dqkc>(false, ShowMode::Modal);
    forms::registerForm<TForm_mdkc>(false, ShowMode::Modal);
}

} // namespace stock
