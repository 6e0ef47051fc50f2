#include "optical/lens_grid_window.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "platform/ui/period.h"
#include "shell/common/context.h"
#include "shell/common/routines.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

QPointer<TForm_plrk> Form_plrk;
QPointer<TForm_pljpth> Form_pljpth;
QPointer<TForm_cjzf_jp> Form_cjzf_jp;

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

LensGridWindow::LensGridWindow(QWidget *parent, bool enterAsTab) : ui::DialogWindow(parent, enterAsTab) {}

LensGridMember LensGridMember::receipt()
{
    LensGridMember m;
    m.className = "TForm_plrk";
    m.title = QStringLiteral("镜片批量入库");
    m.config = LensGridConfig::receipt();
    m.internalReturnBox = true;
    m.printTitle = QStringLiteral("省公司批量入库单");
    m.printDateLabel = QStringLiteral("入库时间");
    m.printPersonLabel = QStringLiteral("入库人");
    return m;
}

LensGridMember LensGridMember::returns()
{
    LensGridMember m;
    m.className = "TForm_pljpth";
    m.title = QStringLiteral("批量镜片退货");
    m.config = LensGridConfig::returns();
    m.noteBox = false;
    m.returnRanges = true;
    m.templateName = QStringLiteral("jp_plthd.frf");
    m.printTitle = QStringLiteral("采购商品退货单");
    m.printDateLabel = QStringLiteral("退货日期");
    m.printPersonLabel = QStringLiteral("退货人");
    m.printVarietyItem = true;
    return m;
}

LensGridMember LensGridMember::order()
{
    LensGridMember m;
    m.className = "TForm_cjzf_jp";
    m.title = QStringLiteral("镜片从厂家直发");
    m.config = LensGridConfig::order();
    m.roomLabel = QStringLiteral("订货库房");
    m.importBox = false;
    m.providerRanges = true;
    m.printTitle = QStringLiteral("省公司订货单");
    m.printDateLabel = QStringLiteral("订货时间");
    m.printPersonLabel = QStringLiteral("订货人");
    return m;
}

void LensGridWindow::setupGrid(const LensGridMember &m)
{
    m_ = m;
    setWindowTitle(m.title);
    resize(1100, 720);

    auto *top = new QGridLayout;
    Edit_djbh = box<QLineEdit>(this, "Edit_djbh");
    Edit_djbh->setEnabled(false);
    ComboBox_dl = box<QComboBox>(this, "ComboBox_dl");
    ComboBox_dl->setEditable(true);
    ComboBox_js = box<QComboBox>(this, "ComboBox_js");
    ComboBox_js->addItems({QStringLiteral("近视"), QStringLiteral("远视")});
    ComboBox_js->setCurrentIndex(-1);
    ComboBox_xh = box<QComboBox>(this, "ComboBox_xh");
    Edit_kfname = box<QLineEdit>(this, "Edit_kfname");
    Edit_kfbh = box<QLineEdit>(this, "Edit_kfbh");
    Edit_dwname = box<QLineEdit>(this, "Edit_dwname");
    Edit_dwbh = box<QLineEdit>(this, "Edit_dwbh");
    for (QLineEdit *e : {Edit_kfname, Edit_kfbh, Edit_dwname, Edit_dwbh})
        e->setEnabled(false);
    DateTimePicker_billdate = new ui::DateTimePicker(this);
    DateTimePicker_billdate->setObjectName(QStringLiteral("DateTimePicker_billdate"));
    DateTimePicker_billdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Edit_jsr = box<QLineEdit>(this, "Edit_jsr");
    Edit_jsr->setMaxLength(20);
    Edit_bz = box<QLineEdit>(this, "Edit_bz");
    SetColumnLimits(QStringLiteral("store_bill"), {{Edit_bz, QStringLiteral("note")}});
    Edit_drddbh = box<QLineEdit>(this, "Edit_drddbh");
    connect(Edit_drddbh, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = Edit_drddbh->cursorPosition();
        Edit_drddbh->setText(t.toUpper());
        Edit_drddbh->setCursorPosition(pos);
    });
    BitBtn_dr = button(this, "BitBtn_dr", QStringLiteral("导入"));
    CheckBox1 = box<QCheckBox>(this, "CheckBox1");
    CheckBox1->setText(QStringLiteral("内部退货入库"));
    ComboBox_thkf = box<QComboBox>(this, "ComboBox_thkf");
    ComboBox_thkf->setEditable(true);
    ComboBox_thkf->setEnabled(false);
    Edit1 = box<QLineEdit>(this, "Edit1");
    Edit1->setReadOnly(true);

    int row = 0, col = 0;
    auto add = [&](const QString &label, QWidget *w) {
        auto *l = new QLabel(label, this);
        l->setBuddy(w);
        top->addWidget(l, row, col * 2);
        top->addWidget(w, row, col * 2 + 1);
        if (++col == 4) {
            col = 0;
            ++row;
        }
        return l;
    };
    add(QStringLiteral("单据编号"), Edit_djbh);
    add(QStringLiteral("大类"), ComboBox_dl);
    add(QStringLiteral("近(远)视"), ComboBox_js);
    add(QStringLiteral("品种"), ComboBox_xh);
    Label_room = add(m.roomLabel, Edit_kfname);
    add(QStringLiteral("库房编号"), Edit_kfbh);
    add(QStringLiteral("供货单位"), Edit_dwname);
    add(QStringLiteral("单位编号"), Edit_dwbh);
    add(QStringLiteral("单据时间"), DateTimePicker_billdate);
    add(QStringLiteral("经手人"), Edit_jsr);
    add(QStringLiteral("备注"), Edit_bz);
    add(QString(), Edit1);
    Edit_rkkfname = box<QLineEdit>(this, "Edit_rkkfname");
    Edit_rkfbh = box<QLineEdit>(this, "Edit_rkfbh");
    Edit_ck_billno = box<QLineEdit>(this, "Edit_ck_billno");
    for (QLineEdit *e : {Edit_rkkfname, Edit_rkfbh})
        e->setEnabled(false);
    if (!m.otherRoomLabel.isEmpty()) {
        add(m.otherRoomLabel, Edit_rkkfname);
        add(m.otherRoomIdLabel, Edit_rkfbh);
    } else {
        Edit_rkkfname->setVisible(false);
        Edit_rkfbh->setVisible(false);
    }
    if (!m.sourceBillLabel.isEmpty())
        add(m.sourceBillLabel, Edit_ck_billno);
    else
        Edit_ck_billno->setVisible(false);
    if (m.priceBasisBox) {
        ComboBox_jgbz = box<QComboBox>(this, "ComboBox_jgbz");
        ComboBox_jgbz->addItems({QStringLiteral("0.自定义价格"), QStringLiteral("1.进价"), QStringLiteral("2.出库价格"),
                                 QStringLiteral("3.发货价格")});
        ComboBox_jgbz->setCurrentIndex(-1);
        add(QStringLiteral("价格标准"), ComboBox_jgbz);
    }
    if (m.importBox) {
        add(QStringLiteral("被导入定单号"), Edit_drddbh);
        top->addWidget(BitBtn_dr, row, col * 2 + 1);
        ++col;
        if (m.internalReturnBox) {
            top->addWidget(CheckBox1, row, col * 2 + 1);
            ++col;
            add(QStringLiteral("退货库房"), ComboBox_thkf);
        }
    }
    for (QWidget *w : {static_cast<QWidget *>(Edit_drddbh), static_cast<QWidget *>(BitBtn_dr),
                       static_cast<QWidget *>(CheckBox1), static_cast<QWidget *>(ComboBox_thkf)})
        w->setVisible(m.importBox && (m.internalReturnBox || (w != CheckBox1 && w != ComboBox_thkf)));
    Edit1->setVisible(m.noteBox);

    // The range list.
    ADOQ3 = new grid::Dataset(this);
    ADOQ3->setObjectName(QStringLiteral("ADOQ3"));
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(ADOQ3);
    DBGridEh1->setAutoPost(true);
    QList<grid::Column> rc;
    auto rcol = [&rc](const char *f, const QString &t, bool visible = true) {
        grid::Column c;
        c.fieldName = QLatin1String(f);
        c.title = t;
        c.visible = visible;
        rc << c;
    };
    const bool ret = m.returnRanges;
    rcol("q_begin", QStringLiteral("球镜从"));
    rc.last().footer.kind = grid::FooterKind::Count;
    rcol("q_end", QStringLiteral("球镜至"));
    rcol("z_begin", QStringLiteral("柱镜从"));
    rcol("z_end", QStringLiteral("柱镜至"));
    rcol("sl", QStringLiteral("数量"));
    // A grid priced by the ranges' unit price shows that price in place of the purchase price.
    const bool unitPriced = m.config.priceColumn == QLatin1String("dj");
    rcol("jj", QStringLiteral("进价"), !unitPriced);
    rcol("je", QStringLiteral("金额"));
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
    Button9->setVisible(m.providerRanges);
    auto *rangeButtons = new QVBoxLayout;
    for (QPushButton *b : {Button2, Button5, Button8, Button9})
        rangeButtons->addWidget(b);
    auto *addRange = button(this, "Button_addrange", QStringLiteral("增加"));
    rangeButtons->addWidget(addRange);
    rangeButtons->addStretch();
    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(DBGridEh1, 1);
    rangeRow->addLayout(rangeButtons);

    // The cell grid: the sphere column frozen, the cylinder columns 0.00 … 2.00 (0.25 kept but hidden).
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    DBGridEh4 = new grid::DataGrid(this);
    DBGridEh4->setObjectName(QStringLiteral("DBGridEh4"));
    DBGridEh4->setDataset(ADOQ1);
    DBGridEh4->setAutoPost(true);
    QList<grid::Column> cc;
    grid::Column js;
    js.fieldName = QStringLiteral("jsds");
    js.title = QStringLiteral("近视度数");
    js.readOnly = true;
    js.footer.kind = grid::FooterKind::Count;
    cc << js;
    for (const QString &c : cellColumns(m.wideGrid)) {
        grid::Column x;
        x.fieldName = c;
        x.title = cylinderText(c);
        x.visible = m.wideGrid || c != QLatin1String("s0025");
        x.width = 72;
        cc << x;
    }
    DBGridEh4->setColumns(cc);
    DBGridEh4->setFrozenCols(1);
    DBGridEh4->setFooterRowCount(1);

    Button1 = button(this, "Button1", QStringLiteral("关闭"));
    Button_tj = button(this, "Button_tj", QStringLiteral("提交"));
    Button3 = button(this, "Button3", QStringLiteral("导入"));
    Button3->setVisible(m.fileImport);
    Button4 = button(this, "Button4", QStringLiteral("校验"));
    Button_create = button(this, "Button_create", QStringLiteral("新生成表"));
    Button6 = button(this, "Button6", QStringLiteral("打印"));
    Button7 = button(this, "Button7", QStringLiteral("表样"));
    Button6->setVisible(m.printButtons);
    Button7->setVisible(m.printButtons);
    ProgressBar1 = box<QProgressBar>(this, "ProgressBar1");
    ProgressBar1->setVisible(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    for (QPushButton *b : {Button_create, Button3, Button4, Button_tj, Button6, Button7, Button1})
        bottom->addWidget(b);

    Panel_msg = new MessagePanel(this, QStringLiteral("Button_close"));

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    if (m.supplierPicker != SupplierSearch::None) {
        auto *picker = new SupplierPicker(this, Edit_dwname, Edit_dwbh, m.supplierPicker, "Button_xzdw", "ADOQuery1");
        picker->place(top, main, 1);
        Button_xzdw = picker->button;
        Panel6 = picker->panel;
        ADOQuery1 = picker->dataset;
        connect(picker, &SupplierPicker::picked, this, [this] {
            if (ComboBox_dl->currentIndex() >= 0)
                ComboBox_dlChange();
            ComboBox_dl->setFocus();
        });
    }
    main->addLayout(rangeRow, 1);
    main->addWidget(DBGridEh4, 3);
    main->addWidget(Panel_msg, 1);
    main->addLayout(bottom);

    ui::on(ComboBox_dl, &QComboBox::activated, this, &LensGridWindow::ComboBox_dlChange);
    ui::on(Button5, &QPushButton::clicked, this, &LensGridWindow::Button5Click);
    ui::on(Button_create, &QPushButton::clicked, this, &LensGridWindow::Button_createClick);
    ui::on(Button2, &QPushButton::clicked, this, &LensGridWindow::Button2Click);
    ui::on(Button8, &QPushButton::clicked, this, &LensGridWindow::Button8Click);
    ui::on(Button9, &QPushButton::clicked, this, &LensGridWindow::Button9Click);
    ui::on(Button4, &QPushButton::clicked, this, &LensGridWindow::Button4Click);
    ui::on(Button_tj, &QPushButton::clicked, this, &LensGridWindow::Button_tjClick);
    ui::on(BitBtn_dr, &QPushButton::clicked, this, &LensGridWindow::BitBtn_drClick);
    ui::on(CheckBox1, &QCheckBox::clicked, this, &LensGridWindow::CheckBox1Click);
    ui::on(Button3, &QPushButton::clicked, this, &LensGridWindow::Button3Click);
    ui::on(Button6, &QPushButton::clicked, this, &LensGridWindow::Button6Click);
    ui::on(Button7, &QPushButton::clicked, this, &LensGridWindow::Button7Click);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    ui::on(Panel_msg->closeButton, &QPushButton::clicked, this, &LensGridWindow::Button_closeClick);
    if (m.varietyLoadsRanges)
        ui::on(ComboBox_xh, &QComboBox::activated, this, &LensGridWindow::ComboBox_xhChange);
    connect(addRange, &QPushButton::clicked, this, [this] { ui::guarded([this] {
        if (!ADOQ3->isOpen())
            openGrids();
        ADOQ3->postAll();
        DBGridEh1->setCurrentRow(ADOQ3->appendRow());
    }); });
    // A range row typed into the list carries the grid's key.
    ADOQ3->setBeforePost([this](int row) {
        const WorkKey k = workKey();
        ADOQ3->setValue(row, QStringLiteral("room_id"), k.factory);
        ADOQ3->setValue(row, QStringLiteral("userid"), k.user);
        if (m_.config.orderSide)
            ADOQ3->setValue(row, QStringLiteral("bill_id"), Edit_djbh->text().trimmed());
        else
            ADOQ3->setValue(row, QStringLiteral("winid"), k.window);
        return true;
    });
}

void LensGridWindow::setHeader(const bills::BillHeader &h)
{
    given_ = h;
    headerGiven_ = true;
}

bills::BillHeader LensGridWindow::header() const
{
    bills::BillHeader h;
    h.billNo = Edit_djbh->text();
    h.date = DateTimePicker_billdate->date();
    h.roomName = Edit_kfname->text();
    h.roomId = Edit_kfbh->text();
    h.partnerName = Edit_dwname->text();
    h.partnerId = Edit_dwbh->text();
    h.handler = Edit_jsr->text();
    h.note = Edit_bz->text();
    h.importBill = Edit_drddbh->text();
    h.internalReturn = m_.internalReturnBox && CheckBox1->isChecked();
    h.returnRoomId = codeOf(ComboBox_thkf->currentText().trimmed());
    h.otherRoomName = Edit_rkkfname->text();
    h.otherRoomId = Edit_rkfbh->text();
    h.sourceBill = Edit_ck_billno->text();
    if (ComboBox_jgbz && ComboBox_jgbz->currentIndex() >= 0)
        h.priceBasis = ComboBox_jgbz->currentText().left(1);
    return h;
}

LensSelection LensGridWindow::selection() const
{
    return {codeOf(ComboBox_dl->currentText()), codeOf(ComboBox_xh->currentText()), ComboBox_js->currentIndex()};
}

WorkKey LensGridWindow::workKey() const
{
    WorkKey k;
    k.factory = ctx(&TLoginContext::FactoryId);
    k.user = ctx(&TLoginContext::CurrentUserId);
    k.window = windowKey_;
    k.order = Edit_djbh->text().trimmed();
    return k;
}

LensGrid LensGridWindow::grid() const
{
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
    const QString w = g.key().where(p);
    QStringList cols{QStringLiteral("id"), QStringLiteral("jsds"), QStringLiteral("bill_id"), QStringLiteral("room_id"),
                     QStringLiteral("userid"), QStringLiteral("winid")};
    cols << g.columns();
    const QString castSphere = QStringLiteral("CAST(jsds AS NUMERIC)");
    ADOQ1->openTable(conn(), g.config().cellTable, cols, {QStringLiteral("id")}, w, p, castSphere + QStringLiteral(", id"));
    ADOQ1->setTable(g.config().cellTable, {QStringLiteral("id")}, QStringLiteral("id"));
    ADOQ3->openTable(conn(), g.config().rangeTable,
                     {"id", "bill_id", "room_id", "userid", "winid", "q_begin", "q_end", "z_begin", "z_end", "sl", "jj",
                      "je", "xjjg", "phjg", "jylsj", "dj", "zk", "bz"},
                     {QStringLiteral("id")}, w, p, QStringLiteral("id"));
    ADOQ3->setTable(g.config().rangeTable, {QStringLiteral("id")}, QStringLiteral("id"));
}

void LensGridWindow::shown()
{
    windowKey_ = windowKey(this, m_.className);
    // The opener's header; a window opened without one starts on an empty header.
    const bills::BillHeader h = headerGiven_ ? given_ : bills::BillHeader();
    Edit_djbh->setText(h.billNo);
    DateTimePicker_billdate->setDate(h.date.isValid() ? h.date : QDate::currentDate());
    Edit_kfname->setText(h.roomName);
    Edit_kfbh->setText(h.roomId);
    Edit_dwname->setText(h.partnerName);
    Edit_dwbh->setText(h.partnerId);
    Edit_jsr->setText(h.handler);
    Edit_bz->setText(h.note);
    Edit_rkkfname->setText(h.otherRoomName);
    Edit_rkfbh->setText(h.otherRoomId);
    Edit_ck_billno->setText(h.sourceBill);

    const QSqlDatabase db = conn();
    // A stored batch bill names the supplier of its lenses.
    if (m_.supplierPicker != SupplierSearch::None && h.partnerId.trimmed().isEmpty())
        showStoredSupplier(db, m_.storedHeaders, h.billNo, Edit_dwname, Edit_dwbh);
    if (m_.internalReturnBox) {
        fillRooms(ComboBox_thkf, db);
        ComboBox_thkf->setEnabled(false);
        db::Result r = db::exec(db, QStringLiteral("SELECT thkfbh FROM store_bill WHERE bill_id = ? AND thrkbz = '1'"),
                                {h.billNo});
        if (r.next()) {
            const QString item = roomItem(db, r.value(0).toString());
            if (!item.isEmpty())
                ComboBox_thkf->setCurrentText(item);
        }
    }
    // A stored batch bill of this number: its class, variety and myopia only.
    db::Result b = db::exec(db,
                            QStringLiteral("SELECT plclass_id, plpzflag, pljsysflag FROM %1 WHERE bill_id = ? "
                                           "AND plbz = '1' AND plclass_id IN ('01', '03')")
                                .arg(m_.storedHeaders),
                            {Edit_djbh->text()});
    if (b.next()) {
        ComboBox_js->setCurrentIndex(b.value(2).toString().toInt());
        fillClasses(ComboBox_dl, db, true, b.value(0).toString());
        fillVarieties(ComboBox_xh, db, b.value(0).toString(), Edit_dwbh->text(), b.value(1).toString());
    } else {
        fillClasses(ComboBox_dl, db, true);
        ComboBox_xh->clear();
    }
    if (!m_.config.orderSide)
        adoptUnkeyedRows(db, {m_.config.cellTable, m_.config.rangeTable}, workKey());
    openGrids();
}

void LensGridWindow::ComboBox_dlChange()
{
    fillVarieties(ComboBox_xh, conn(), codeOf(ComboBox_dl->currentText()), Edit_dwbh->text());
}

void LensGridWindow::Button5Click()
{
    if (ADOQ3->currentRow() < 0)
        return;
    if (ui::ask(kInfo2, QStringLiteral("确认要删除当前数据吗？"), ui::Icon::Information))
        ADOQ3->remove();
}

void LensGridWindow::Button_createClick()
{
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
    grid().generate();
    openGrids();
}

void LensGridWindow::Button2Click()
{
    ADOQ3->postAll();
    ADOQ1->postAll();
    LensGrid g = grid();
    if (m_.sumRanges)
        g.sumRangeQuantities();
    g.loadRangePrices();
    openGrids();
    Panel_msg->show();
}

void LensGridWindow::Button8Click()
{
    ADOQ1->postAll();
    grid().stripPrices();
    openGrids();
}

void LensGridWindow::Button9Click()
{
    if (!boxesChosen())
        return;
    LensGrid g = grid();
    if (g.hasRanges() && !ui::ask(kInfo2, QStringLiteral("本单已经存在价格信息确认要覆盖当前数据吗？"), ui::Icon::Information))
        return;
    g.loadProviderRanges(header(), selection());
    openGrids();
}

bool LensGridWindow::boxesChosen()
{
    if (m_.supplierTest && Edit_dwbh->text().trimmed().isEmpty()) {
        ui::plain(QStringLiteral("单位编码不能为空!"));
        Edit_dwname->setFocus();
        return false;
    }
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
    ADOQ1->postAll();
    ADOQ3->postAll();
    int filled = 0;
    const QStringList lines = grid().check(header(), selection(), &filled);
    Panel_msg->clear();
    Panel_msg->add(lines);
    Panel_msg->add(QStringLiteral("共有%1个数据,有%2条校验未通过!").arg(filled).arg(lines.size()));
    Panel_msg->show();
    if (lines.isEmpty())
        ui::plain(QStringLiteral("合法性校验完全通过!"));
    return true;
}

void LensGridWindow::Button4Click() { runCheck(); }

void LensGridWindow::Button_tjClick()
{
    if (m_.plainSubmit) {
        submitPlain();
        return;
    }
    if (!runCheck())
        return;
    if (!ui::ask(kInfo, QStringLiteral("请确认已经执行了\"检验\"按纽的操作,并且没有错误,否则将产生错误,继续执行吗?")))
        return;
    if (!boxesChosen())
        return;
    LensGrid g = grid();
    bool overwrite = false;
    QString billNo = Edit_djbh->text().trimmed();
    if (!m_.config.orderSide) {
        if (g.writesNewBill(billNo)) {
            billNo = NewStoreBillNo(g.config().kind);
            if (billNo.isEmpty()) {
                ui::plain(QStringLiteral("单位基本信息表中没有填写单位编号，请先填写完整！"));
                return;
            }
            Edit_djbh->setText(billNo);
            if (!ui::ask(kInfo, QStringLiteral("要创建新定单%1吗？").arg(billNo)))
                return;
        } else {
            if (!ui::ask(kInfo, QStringLiteral("定单%1的明细表中已经存在数据,要覆盖原来的数据吗？").arg(billNo)))
                return;
            overwrite = true;
        }
    }
    try {
        const LensGrid::SubmitResult r =
            grid().submit(header(), selection(), billNo, overwrite, ctx(&TLoginContext::CurrentYear));
        Panel_msg->clear();
        Panel_msg->add(r.messages);
    } catch (const db::Error &e) {
        if (e.text() == QStringLiteral("退货库房不能为空,请重新选择")) {
            ui::info(kInfo2, e.text());
            ComboBox_thkf->setFocus();
        } else {
            ui::plain(e.text());
        }
        Panel_msg->add(e.text());
    }
    openGrids();
    Panel_msg->show();
}

void LensGridWindow::BitBtn_drClick()
{
    if (ComboBox_dl->currentIndex() < 0) {
        ui::plain(QStringLiteral("大类编码不存在,请选择!"));
        ComboBox_dl->setFocus();
        return;
    }
    const QString n = Edit_drddbh->text().trimmed();
    if (n.isEmpty()) {
        ui::plain(QStringLiteral("被导入的定单号码不存在!"));
        Edit_drddbh->setFocus();
        return;
    }
    const QString c = ComboBox_dl->currentText().left(2);
    const LensGridConfig cfg = grid().config();
    const bool exists =
        db::scalar(conn(),
                   QStringLiteral("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ? AND flag = ? AND plbz = '1' AND "
                                  "plclass_id IN ('01', '03') AND plclass_id = ?"),
                   {n, cfg.importFlag, c})
            .toInt() > 0;
    if (!exists) {
        ui::info(kInfo, QStringLiteral("你提供的定单:%1不符合镜片批量入库的条件,无法完成导入操作!").arg(n));
        return;
    }
    if (!ui::ask(kInfo, QStringLiteral("这种导入操作将直接覆盖当前定单表中原来的数据,继续执行吗?")))
        return;
    bool internal = false;
    QString room;
    LensGrid g = grid();
    if (!g.importStoredOrder(n, c, &internal, &room))
        return;
    if (m_.internalReturnBox) {
        CheckBox1->setChecked(internal);
        ComboBox_thkf->setEnabled(internal);
        if (!room.isEmpty())
            ComboBox_thkf->setCurrentText(room);
    }
    openGrids();
}

void LensGridWindow::CheckBox1Click() { ComboBox_thkf->setEnabled(CheckBox1->isChecked()); }

void LensGridWindow::Button3Click()
{
    Panel_msg->clear();
    const QString path = ui::getOpenFileName(this, QStringLiteral("打开"), QString(),
                                             QStringLiteral("*.*;;.CSV (*.csv);;文本 (*.txt)"));
    if (path.trimmed().isEmpty()) {
        ui::plain(QStringLiteral("请输入被加载的文件名称！"));
        return;
    }
    ProgressBar1->setVisible(true);
    ProgressBar1->setValue(0);
    try {
        const int n = grid().importFile(path, [this](qint64 done, qint64 total) {
            ProgressBar1->setMaximum(int(qMax<qint64>(total, 1)));
            ProgressBar1->setValue(int(done));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        ProgressBar1->setVisible(false);
        Panel_msg->add(QStringLiteral("导入%1行").arg(n));
        ui::plain(QStringLiteral("导入成功"));
    } catch (const db::Error &e) {
        ProgressBar1->setVisible(false);
        Panel_msg->add(e.text());
        Panel_msg->show();
        ui::plain(QStringLiteral("事物执行失败！") + QLatin1Char('\n') + e.text());
    }
    openGrids();
}

void LensGridWindow::PrepareReport(report::Report &r)
{
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1);
    r.bindDataset(QStringLiteral("frDBDataSet2"), ADOQ3);
    r.bindQuery(QStringLiteral("ADOQ4"), conn(),
                QStringLiteral("SELECT * FROM provider WHERE provider_id = ? AND flag = '1'"), {Edit_dwbh->text()});
    const QDate d = DateTimePicker_billdate->date();
    r.setVariable(QStringLiteral("var_year"), QString::number(d.year()));
    r.setVariable(QStringLiteral("var_month"), QString::number(d.month()));
    r.setVariable(QStringLiteral("var_day"), QString::number(d.day()));
    r.setVariable(QStringLiteral("factory_name"), ctx(&TLoginContext::FactoryName));
    r.setVariable(QStringLiteral("var_djbh"), Edit_djbh->text());
    r.setVariable(QStringLiteral("var_rkf"), Edit_kfname->text());
    r.setVariable(QStringLiteral("var_kfbh"), Edit_kfbh->text());
    r.setVariable(QStringLiteral("var_ghs"), Edit_dwname->text());
    r.setVariable(QStringLiteral("var_lxr"), Edit_jsr->text());
    r.setVariable(QStringLiteral("var_pz"),
                  m_.printVarietyItem ? ComboBox_xh->currentText() : nameOf(ComboBox_xh->currentText()));
    r.setVariable(QStringLiteral("var_bt"), m_.printTitle);
    r.setVariable(QStringLiteral("var_rq"), m_.printDateLabel);
    r.setVariable(QStringLiteral("var_ry"), m_.printPersonLabel);
    r.setVariable(QStringLiteral("var_js"), ComboBox_js->currentText());
    reportPrepared(r);
}

void LensGridWindow::Button6Click()
{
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
    report::Report r;
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + m_.templateName)))
        return;
    PrepareReport(r);
    r.preview(this);
}

void LensGridWindow::Button7Click()
{
    report::Report r;
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + m_.templateName)))
        return;
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1);
    r.bindDataset(QStringLiteral("frDBDataSet2"), ADOQ3);
    r.design(this);
}

void LensGridWindow::Button_closeClick()
{
    Panel_msg->clear();
    Panel_msg->hide();
}

void LensGridWindow::ComboBox_xhChange()
{
    if (ComboBox_js->currentIndex() < 0) {
        ui::plain(QStringLiteral("请选择\"近视还是远视\""));
        ComboBox_js->setFocus();
        return;
    }
    ADOQ3->postAll();
    LensGrid g = grid();
    g.loadProviderRanges(header(), selection());
    openGrids();
}

// The older grids' submit: no check run and no question; the grid's first submit draws a new number, a later one
// rewrites the bill it wrote.
void LensGridWindow::submitPlain()
{
    if (!boxesChosen())
        return;
    if (m_.requireSourceBill && Edit_ck_billno->text().trimmed().isEmpty()) {
        ui::plain(QStringLiteral("出库单编号不能为空!"));
        Edit_ck_billno->setFocus();
        return;
    }
    ADOQ1->postAll();
    ADOQ3->postAll();
    LensGrid g = grid();
    QString billNo = Edit_djbh->text().trimmed();
    const bool overwrite = !g.writesNewBill(billNo);
    if (!overwrite) {
        billNo = NewStoreBillNo(g.config().kind);
        if (billNo.isEmpty()) {
            ui::plain(QStringLiteral("单位基本信息表中没有填写单位编号，请先填写完整！"));
            return;
        }
    }
    Panel_msg->clear();
    try {
        const LensGrid::SubmitResult r = g.submit(header(), selection(), billNo, overwrite, ctx(&TLoginContext::CurrentYear));
        Edit_djbh->setText(r.billNo);
        Panel_msg->add(r.messages);
    } catch (const db::Error &e) {
        ui::plain(e.text());
        Panel_msg->add(e.text());
    }
    openGrids();
    Panel_msg->show();
}

} // namespace optical
