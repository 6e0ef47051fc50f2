/*
 * Builds the one window design behind three forms (batch lens receipt, batch lens return, direct
 * order from the factory); each form's constructor hands setupGrid a LensGridMember that decides
 * the boxes, range columns, template and grid configuration. setupGrid lays out the header, the
 * range list (ADOQ3 in DBGridEh1) and the sphere × cylinder cell grid (ADOQ1 in DBGridEh4), then
 * wires the buttons. Every handler first posts the edits still pending in the datasets, then
 * builds a fresh LensGrid through grid() from the member's configuration, the chosen price basis
 * and the work key. It then runs one grid operation (generate, strip or load prices, check,
 * import, submit) inside the window's write helpers. Typed range rows are stamped with the same
 * key the datasets are opened on, so they come back on the next open.
 */
#include "optical/lens_grid_window.h"
#include "masterdata/lens_layout.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "common/context.h"
#include "common/routines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// One guarded pointer per member window, handed to Window by that member's constructor; QPointer
// reads null once the window object is destroyed.
QPointer<TForm_plrk> Form_plrk;
QPointer<TForm_pljpth> Form_pljpth;
QPointer<TForm_cjzf_jp> Form_cjzf_jp;

// The three constructors differ only in the member description they pass to setupGrid.
TForm_plrk::TForm_plrk(QWidget *parent) : Window(Form_plrk, parent)
{
    setupGrid(optical::LensGridMember::receipt());
}
TForm_pljpth::TForm_pljpth(QWidget *parent) : Window(Form_pljpth, parent)
{
    setupGrid(optical::LensGridMember::returns());
}
TForm_cjzf_jp::TForm_cjzf_jp(QWidget *parent) : Window(Form_cjzf_jp, parent)
{
    setupGrid(optical::LensGridMember::order());
}

namespace optical {

LensGridWindow::LensGridWindow(QWidget *parent, bool enterAsTab) : BatchWindow(parent, enterAsTab) {}

// A lens grid prints on jp_plrk.frf unless its member names another template; 关闭 of its messages empties them.
LensGridMember::LensGridMember()
{
    templateName = QStringLiteral("jp_plrk.frf");
    clearMessagesOnClose = true;
}

// The receipt keeps the default template jp_plrk.frf and the default boxes, and adds the
// internal-return box.
LensGridMember LensGridMember::receipt()
{
    LensGridMember m;
    m.className = "TForm_plrk";
    m.title = QStringLiteral("镜片批量入库");
    m.config = LensGridConfig::receipt();
    m.internalReturnBox = true;
    m.prints(QStringLiteral("省公司批量入库单"), QStringLiteral("入库时间"), QStringLiteral("入库人"));
    return m;
}

// The return hides the note box Edit1, takes the return range columns (no 出库价格/发货价格) and prints on
// jp_plthd.frf; var_pz prints the whole variety item.
LensGridMember LensGridMember::returns()
{
    LensGridMember m;
    m.className = "TForm_pljpth";
    m.title = QStringLiteral("批量镜片退货");
    m.config = LensGridConfig::returns();
    m.noteBox = false;
    m.returnRanges = true;
    m.templateName = QStringLiteral("jp_plthd.frf");
    m.prints(QStringLiteral("采购商品退货单"), QStringLiteral("退货日期"), QStringLiteral("退货人"));
    m.printVarietyItem = true;
    return m;
}

// The order relabels the room box 订货库房 and shows Button9, which loads the supplier's price ranges.
LensGridMember LensGridMember::order()
{
    LensGridMember m;
    m.className = "TForm_cjzf_jp";
    m.title = QStringLiteral("镜片从厂家直发");
    m.config = LensGridConfig::order();
    m.roomLabel = QStringLiteral("订货库房");
    m.importBox = false;
    m.providerRanges = true;
    m.prints(QStringLiteral("省公司订货单"), QStringLiteral("订货时间"), QStringLiteral("订货人"));
    return m;
}

void LensGridWindow::setupGrid(const LensGridMember &m)
{
    // Stored first: the handlers and the range list's before-post hook read m_ for the rest of the
    // window's life.
    m_ = m;
    ComboBox_js = box<QComboBox>(this, "ComboBox_js");
    ComboBox_js->addItems({QStringLiteral("近视"), QStringLiteral("远视")});
    // Starting at -1 leaves myopia unchosen, so boxesChosen and ComboBox_xhChange refuse until the
    // user picks one; selection() would otherwise pass -1.
    ComboBox_js->setCurrentIndex(-1);
    ComboBox_xh = box<QComboBox>(this, "ComboBox_xh");
    // ComboBox_xh must exist before setupBatch receives it; ComboBox_dl, Edit_djbh and the other
    // header boxes used below are not created in this method.
    setupBatch(m, ComboBox_xh);
    resize(1100, 720);
    ComboBox_dl->setEditable(true);

    addField(QStringLiteral("单据编号"), Edit_djbh);
    addField(QStringLiteral("大类"), ComboBox_dl);
    addField(QStringLiteral("近(远)视"), ComboBox_js);
    addField(QStringLiteral("品种"), ComboBox_xh);
    Label_room = addField(m.roomLabel, Edit_kfname);
    addField(QStringLiteral("库房编号"), Edit_kfbh);
    addField(QStringLiteral("供货单位"), Edit_dwname);
    addField(QStringLiteral("单位编号"), Edit_dwbh);
    addField(QStringLiteral("单据时间"), DateTimePicker_billdate);
    addField(QStringLiteral("经手人"), Edit_jsr);
    addField(QStringLiteral("备注"), Edit_bz);
    addField(QString(), Edit1);
    // The note box has no label and is shown only when the member keeps noteBox.
    Edit1->setVisible(m.noteBox);
    addOtherSide();
    // The item order is what grid() and header() rely on: index 2 picks xjjg and 3 picks phjg for
    // the cells, and header() keeps the first character, so "2.出库价格" gives priceBasis "2".
    if (m.priceBasisBox) {
        ComboBox_jgbz = box<QComboBox>(this, "ComboBox_jgbz");
        ComboBox_jgbz->addItems({QStringLiteral("0.自定义价格"), QStringLiteral("1.进价"), QStringLiteral("2.出库价格"),
                                 QStringLiteral("3.发货价格")});
        ComboBox_jgbz->setCurrentIndex(-1);
        addField(QStringLiteral("价格标准"), ComboBox_jgbz);
    }
    addImportBox();

    // The range list.
    ADOQ3 = new grid::Dataset(this);
    ADOQ3->setObjectName(QStringLiteral("ADOQ3"));
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(ADOQ3);
    DBGridEh1->setWriteView(&view_);
    DBGridEh1->setAutoPost(true);
    QList<grid::Column> rc;
    // Appends one range column; columns are visible unless told otherwise.
    auto rcol = [&rc](const char *f, const QString &t, bool visible = true) {
        grid::Column c;
        c.fieldName = QLatin1String(f);
        c.title = t;
        c.visible = visible;
        rc << c;
    };
    const bool ret = m.returnRanges;
    rcol("q_begin", QStringLiteral("球镜从"));
    // The footer row set below shows a count under the first column.
    rc.last().footer.kind = grid::FooterKind::Count;
    rcol("q_end", QStringLiteral("球镜至"));
    rcol("z_begin", QStringLiteral("柱镜从"));
    rcol("z_end", QStringLiteral("柱镜至"));
    rcol("sl", QStringLiteral("数量"));
    // A grid priced by the ranges' unit price shows that price in place of the purchase price.
    const bool unitPriced = m.config.priceColumn == QLatin1String("dj");
    rcol("jj", QStringLiteral("进价"), !unitPriced);
    rcol("je", QStringLiteral("金额"));
    // Return ranges keep the suggested retail price and discount as hidden columns, so they stay
    // in the dataset without being shown.
    if (ret) {
        rcol("dj", QStringLiteral("单价"), unitPriced);
        rcol("jylsj", QStringLiteral("建议零售价"), false);
        rcol("zk", QStringLiteral("折扣"), false);
    } else {
        rcol("xjjg", QStringLiteral("出库价格"));
        rcol("phjg", QStringLiteral("发货价格"));
        rcol("jylsj", QStringLiteral("建议零售价"));
        rcol("zk", QStringLiteral("折扣"));
    }
    rcol("bz", QStringLiteral("备注"));
    DBGridEh1->setColumns(rc);
    DBGridEh1->setFooterRowCount(1);
    Button2 = button(this, "Button2", QStringLiteral("价格加载"));
    Button5 = button(this, "Button5", QStringLiteral("删除"));
    Button8 = button(this, "Button8", QStringLiteral("去除价格"));
    Button9 = button(this, "Button9", QStringLiteral("定义价格范围"));
    // Only members with providerRanges see 定义价格范围.
    Button9->setVisible(m.providerRanges);
    auto *rangeButtons = new QVBoxLayout;
    for (QPushButton *b : {Button2, Button5, Button8, Button9})
        rangeButtons->addWidget(b);
    // The range list is opened on first use and its pending edit posted before a new row is
    // appended; if that post fails, no row is added.
    auto *addRange = button(this, "Button_addrange", QStringLiteral("增加"));
    rangeButtons->addWidget(addRange);
    rangeButtons->addStretch();
    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(DBGridEh1, 1);
    rangeRow->addLayout(rangeButtons);

    // The cell grid: the sphere column frozen, the cylinder columns 0.00 … 2.00 (0.25 kept but hidden) or, wide,
    // all seventeen to 4.00.
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    DBGridEh4 = new grid::DataGrid(this);
    DBGridEh4->setObjectName(QStringLiteral("DBGridEh4"));
    DBGridEh4->setDataset(ADOQ1);
    DBGridEh4->setWriteView(&view_);
    DBGridEh4->setAutoPost(true);
    masterdata::lens::LensGridOptions layout;
    // The wide grid shows all cylinder columns up to 4.00, the others stop at 2.00.
    layout.range = m.wideGrid ? masterdata::lens::LensCylinders::UpTo400 : masterdata::lens::LensCylinders::UpTo200;
    layout.cellWidth = 72;
    masterdata::lens::setupLensGrid(DBGridEh4, layout);

    Button_tj = button(this, "Button_tj", QStringLiteral("提交"));
    Button_create = button(this, "Button_create", QStringLiteral("新生成表"));
    Button6 = button(this, "Button6", QStringLiteral("打印"));
    Button7 = button(this, "Button7", QStringLiteral("表样"));
    addPrintButtons(Button6, Button7);

    // Members without a supplier picker leave Button_xzdw and ADOQuery1 null.
    if (SupplierPicker *picker = addSupplierPicker("Button_xzdw", "ADOQuery1")) {
        Button_xzdw = picker->button;
        ADOQuery1 = picker->dataset;
    }
    mainLayout()->addLayout(rangeRow, 1);
    mainLayout()->addWidget(DBGridEh4, 3);
    Panel_msg = finishLayout(QStringLiteral("Button_close"),
                             {Button_create, Button3, Button4, Button_tj, Button6, Button7, Button1});

    ui::on(Button5, &QPushButton::clicked, this, &LensGridWindow::Button5Click);
    ui::on(Button_create, &QPushButton::clicked, this, &LensGridWindow::Button_createClick);
    ui::on(Button2, &QPushButton::clicked, this, &LensGridWindow::Button2Click);
    ui::on(Button8, &QPushButton::clicked, this, &LensGridWindow::Button8Click);
    ui::on(Button9, &QPushButton::clicked, this, &LensGridWindow::Button9Click);
    ui::on(Button4, &QPushButton::clicked, this, &LensGridWindow::Button4Click);
    ui::on(Button_tj, &QPushButton::clicked, this, &LensGridWindow::Button_tjClick);
    ui::on(BitBtn_dr, &QPushButton::clicked, this, &LensGridWindow::BitBtn_drClick);
    ui::on(Button3, &QPushButton::clicked, this, &LensGridWindow::Button3Click);
    ui::on(Button6, &QPushButton::clicked, this, &LensGridWindow::Button6Click);
    // QComboBox::activated fires only on a user's choice, so fillVarieties in shown() never
    // triggers a range load.
    if (m.varietyLoadsRanges)
        ui::on(ComboBox_xh, &QComboBox::activated, this, &LensGridWindow::ComboBox_xhChange);
    connect(addRange, &QPushButton::clicked, this, [this] { ui::guarded([this] {
        if (!ADOQ3->isOpen())
            openGrids();
        if (!postRows({ADOQ3}))
            return;
        DBGridEh1->setCurrentRow(ADOQ3->appendRow());
    }); });
    // A range row typed into the list carries the grid's key.
    ADOQ3->setBeforePost([this](int row) {
        // The key is read at post time, so a row takes the room, user and window current when it
        // is stored.
        const WorkKey k = workKey();
        ADOQ3->setValue(row, QStringLiteral("room_id"), k.factory);
        ADOQ3->setValue(row, QStringLiteral("userid"), k.user);
        // The order side keys ranges by the typed bill number, the store side by window; returning
        // true lets the post proceed.
        if (m_.config.orderSide)
            ADOQ3->setValue(row, QStringLiteral("bill_id"), Edit_djbh->text().trimmed());
        else
            ADOQ3->setValue(row, QStringLiteral("winid"), k.window);
        return true;
    });
}

bills::BillHeader LensGridWindow::header() const
{
    bills::BillHeader h = BatchWindow::header();
    // Without a chosen price basis the base header goes out unchanged.
    if (ComboBox_jgbz && ComboBox_jgbz->currentIndex() >= 0)
        h.priceBasis = ComboBox_jgbz->currentText().left(1);
    return h;
}

LensSelection LensGridWindow::selection() const
{
    // Myopia is the combo index: 0 近视, 1 远视, -1 when nothing is chosen.
    return {codeOf(ComboBox_dl->currentText()), codeOf(ComboBox_xh->currentText()), ComboBox_js->currentIndex()};
}

LensGrid LensGridWindow::grid() const
{
    // Built fresh on each call from the member configuration. With the price basis box, index 2
    // gives xjjg, 3 gives phjg, and 0, 1 or none give jj; without it the configured priceColumn
    // stays.
    LensGridConfig c = m_.config;
    if (ComboBox_jgbz) {
        const int i = ComboBox_jgbz->currentIndex();
        c.priceColumn = i == 2 ? QStringLiteral("xjjg") : i == 3 ? QStringLiteral("phjg") : QStringLiteral("jj");
    }
    return LensGrid(conn(), c, workKey());
}

void LensGridWindow::openGrids()
{
    const LensGrid g = grid();
    QVariantList p;
    // One where clause and one parameter list filter both tables, so cells and ranges always show
    // the same key's rows.
    const QString w = g.key().where(p);
    QStringList cols{QStringLiteral("id"), QStringLiteral("jsds"), QStringLiteral("bill_id"), QStringLiteral("room_id"),
                     QStringLiteral("userid"), QStringLiteral("winid")};
    cols << g.columns();
    // Cells come in lens row order with id breaking ties; ranges in id order.
    ADOQ1->openTable(conn(), g.config().cellTable, cols, {QStringLiteral("id")}, w, p,
                     masterdata::lens::lensRowOrder() + QStringLiteral(", id"));
    ADOQ1->setTable(g.config().cellTable, {QStringLiteral("id")}, QStringLiteral("id"));
    ADOQ3->openTable(conn(), g.config().rangeTable,
                     {"id", "bill_id", "room_id", "userid", "winid", "q_begin", "q_end", "z_begin", "z_end", "sl", "jj",
                      "je", "xjjg", "phjg", "jylsj", "dj", "zk", "bz"},
                     {QStringLiteral("id")}, w, p, QStringLiteral("id"));
    ADOQ3->setTable(g.config().rangeTable, {QStringLiteral("id")}, QStringLiteral("id"));
}

void LensGridWindow::shown()
{
    showOpened([this] {
        showHeader(m_.storedHeaders);
        const QSqlDatabase db = conn();
        // A stored batch bill of this number: its class, variety and myopia only.
        if (const auto b = storedBatch(db, m_.storedHeaders, Edit_djbh->text(), true)) {
            ComboBox_js->setCurrentIndex(b->myopia);
            fillClasses(ComboBox_dl, db, true, b->classCode);
            fillVarieties(ComboBox_xh, db, b->classCode, Edit_dwbh->text(), b->variety);
        } else {
            fillClasses(ComboBox_dl, db, true);
            ComboBox_xh->clear();
        }
        // The store side takes over rows not yet keyed in both work tables before opening them;
        // the order side opens its rows directly.
        if (!m_.config.orderSide)
            openTakingOverUnkeyedRows({m_.config.cellTable, m_.config.rangeTable});
        else
            openGrids();
    });
}

void LensGridWindow::Button5Click()
{
    // Nothing happens without a current range row; removal waits for confirmation.
    if (ADOQ3->currentRow() < 0)
        return;
    if (ui::ask(kInfo, QStringLiteral("确认要删除当前数据吗？"), ui::Icon::Information))
        ADOQ3->remove();
}

void LensGridWindow::Button_createClick()
{
    if (!view_.readIfDue())
        return;
    // The order side asks twice when rows already exist; the store side asks once, and declining
    // either way keeps the old rows.
    if (m_.config.orderSide) {
        if (!ui::ask(kInfo, QStringLiteral("要创建新表吗？"))) {
            ui::plain(QStringLiteral("放弃建立新表样!"));
            return;
        }
        if (grid().hasRows() && !ui::ask(kInfo, QStringLiteral("已经存在数据,要覆盖原来的数据吗？")))
            return;
    } else if (!ui::ask(kInfo, QStringLiteral("要手工创建表样吗？"))) {
        ui::plain(QStringLiteral("放弃建立新表样？"));
        return;
    }
    showRowsWrite([this] { grid().generate(); });
}

void LensGridWindow::Button2Click()
{
    // Ranges and cells are posted first so the write reads what was typed.
    if (!view_.readIfDue() || !postRows({ADOQ3, ADOQ1}))
        return;
    LensGrid g = grid();
    // Summing strips the cell prices before summing, so the load that follows puts the prices
    // back; a failed sum stops before the load.
    if (m_.sumRanges && !showRowsWrite([&] { g.sumRangeQuantities(); }))
        return;
    showRowsWrite([&] { g.loadRangePrices(); });
    Panel_msg->show();
}

void LensGridWindow::Button8Click()
{
    // Only the cells are posted, since stripping touches only them.
    if (!view_.readIfDue() || !postRows({ADOQ1}))
        return;
    showRowsWrite([this] { grid().stripPrices(); });
}

void LensGridWindow::Button9Click()
{
    // The supplier ranges depend on the header's supplier and the chosen class, variety and
    // myopia, so all must be chosen first.
    if (!view_.readIfDue() || !boxesChosen())
        return;
    LensGrid g = grid();
    if (g.hasRanges() && !ui::ask(kInfo, QStringLiteral("本单已经存在价格信息确认要覆盖当前数据吗？"), ui::Icon::Information))
        return;
    showRowsWrite([&] { g.loadProviderRanges(header(), selection()); });
}

bool LensGridWindow::boxesChosen()
{
    if (m_.supplierTest && Edit_dwbh->text().trimmed().isEmpty()) {
        ui::plain(QStringLiteral("单位编码不能为空!"));
        Edit_dwname->setFocus();
        return false;
    }
    // The class box is editable, so both an index and a non-empty text are required.
    if (ComboBox_dl->currentIndex() < 0 || ComboBox_dl->currentText().isEmpty()) {
        ui::plain(QStringLiteral("请选择\"大类\""));
        ComboBox_dl->setFocus();
        return false;
    }
    if (ComboBox_xh->currentIndex() < 0) {
        ui::plain(QStringLiteral("请选择\"%1\"").arg(m_.varietyTestLabel));
        ComboBox_xh->setFocus();
        return false;
    }
    if (ComboBox_js->currentIndex() < 0) {
        ui::plain(QStringLiteral("请选择\"近视还是远视\""));
        ComboBox_js->setFocus();
        return false;
    }
    return true;
}

bool LensGridWindow::runCheck()
{
    if (!boxesChosen())
        return false;
    // Read before posting: the post clears the pending changes this tells about.
    const bool typed = ADOQ1->hasChanges() || ADOQ3->hasChanges();
    if (!postRows({ADOQ1, ADOQ3}))
        return false;
    int filled = 0;
    QStringList lines;
    const auto check = [&] { lines = grid().check(header(), selection(), &filled); };
    // Cells just stored: a check that cannot read them says they are stored, never that nothing was saved.
    if (!typed)
        check();
    else if (!view_.showSaved(check))
        return false;
    Panel_msg->clear();
    Panel_msg->add(lines);
    // Example: 120 filled cells with 3 faults shows "共有120个数据,有3条校验未通过!".
    Panel_msg->add(QStringLiteral("共有%1个数据,有%2条校验未通过!").arg(filled).arg(lines.size()));
    Panel_msg->show();
    if (lines.isEmpty())
        ui::plain(QStringLiteral("合法性校验完全通过!"));
    return true;
}

void LensGridWindow::Button4Click() { runCheck(); }

void LensGridWindow::Button_tjClick()
{
    if (!view_.readIfDue())
        return;
    // Members with plainSubmit skip the check and its confirmation entirely.
    if (m_.plainSubmit) {
        submitPlain();
        return;
    }
    // runCheck posts the rows and already tests the boxes; checkConfirmed can still refuse on the
    // shown faults.
    if (!runCheck())
        return;
    if (!checkConfirmed())
        return;
    if (!boxesChosen())
        return;
    LensGrid g = grid();
    // The order side writes the typed number as a new bill; the store side lets storeBillTarget
    // choose a new or overwritten bill, and an empty answer cancels.
    BatchWindow::Target target{Edit_djbh->text().trimmed(), false};
    if (!m_.config.orderSide) {
        const auto t = storeBillTarget(g.writesNewBill(target.billNo), g.config().kind, target.billNo);
        if (!t)
            return;
        target = *t;
    }
    LensGrid::SubmitResult r;
    // The message panel is replaced with the submit's messages in the follow-up callback.
    showSubmit([&] { r = grid().submit(header(), selection(), target.billNo, target.overwrite); }, QString(), [&] {
        Panel_msg->clear();
        Panel_msg->add(r.messages);
    });
    Panel_msg->show();
}

void LensGridWindow::BitBtn_drClick()
{
    // importFlag chooses which stored lists are taken over; the callback returns false when no
    // list of that number exists for the class.
    importStoredList(true, m_.config.importFlag, QStringLiteral("镜片批量入库"),
                     [this](const QString &no, const QString &cls, bool *internal, QString *room) {
                         return grid().importStoredOrder(no, cls, internal, room);
                     });
}

void LensGridWindow::Button3Click()
{
    // importFile reads and checks the whole file before the old rows are replaced, so a faulty
    // file leaves them as they were.
    importTextFile(QStringLiteral("*.*;;.CSV (*.csv);;文本 (*.txt)"),
                   [this](const QString &path, const std::function<void(qint64, qint64)> &progress) {
                       return grid().importFile(path, progress);
                   });
}

void LensGridWindow::bindRows(report::Report &r)
{
    // Cells print as frDBDataSet1, ranges as frDBDataSet2.
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1);
    r.bindDataset(QStringLiteral("frDBDataSet2"), ADOQ3);
}

void LensGridWindow::memberVariables(report::Report &r)
{
    r.setVariable(QStringLiteral("var_pz"),
                  m_.printVarietyItem ? ComboBox_xh->currentText() : nameOf(ComboBox_xh->currentText()));
    r.setVariable(QStringLiteral("var_ry"), m_.printPersonLabel);
    r.setVariable(QStringLiteral("var_js"), ComboBox_js->currentText());
}

void LensGridWindow::Button6Click()
{
    // An enabled number box is refused with 请先查询主单 before any other box is checked.
    if (Edit_djbh->isEnabled()) {
        ui::info(kInfo, QStringLiteral("请先查询主单！"));
        return;
    }
    if (ComboBox_dl->currentText().isEmpty()) {
        ui::info(kInfo, QStringLiteral("大类不能空！"));
        return;
    }
    if (ComboBox_xh->currentText().isEmpty()) {
        ui::info(kInfo, QStringLiteral("品种不能空！"));
        return;
    }
    if (ComboBox_js->currentText().isEmpty()) {
        ui::info(kInfo, QStringLiteral("近（远）视不能空！"));
        return;
    }
    printPreview();
}

void LensGridWindow::ComboBox_xhChange()
{
    // Unlike Button9, a variety choice replaces the ranges without asking whether to overwrite
    // them.
    if (ComboBox_js->currentIndex() < 0) {
        ui::plain(QStringLiteral("请选择\"近视还是远视\""));
        ComboBox_js->setFocus();
        return;
    }
    if (!view_.readIfDue() || !postRows({ADOQ3}))
        return;
    LensGrid g = grid();
    showRowsWrite([&] { g.loadProviderRanges(header(), selection()); });
}

// The older grids' submit: no check run and no question; the grid's first submit draws a new number, a later one
// rewrites the bill it wrote.
void LensGridWindow::submitPlain()
{
    if (!boxesChosen() || !sourceBillGiven() || !postRows({ADOQ1, ADOQ3}))
        return;
    LensGrid g = grid();
    // The shown number decides whether writesNewBill sees these rows as already submitted under
    // it.
    const QString stored = Edit_djbh->text().trimmed();
    const auto target = plainTarget(g.writesNewBill(stored), g.config().kind, stored);
    if (!target)
        return;
    // The number is shown before the write: the rows name it once it is stored, so a submit after an outcome the
    // window could not know rewrites that bill rather than writing a second one.
    Edit_djbh->setText(target->billNo);
    Panel_msg->clear();
    LensGrid::SubmitResult r;
    showSubmit([&] { r = g.submit(header(), selection(), target->billNo, target->overwrite); }, QString(), [&] {
        // After the write, the number the submit reports replaces the one shown.
        Edit_djbh->setText(r.billNo);
        Panel_msg->add(r.messages);
    });
    Panel_msg->show();
}

} // namespace optical
