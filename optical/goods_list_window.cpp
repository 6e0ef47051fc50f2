#include "optical/goods_list_window.h"
#include "optical/lens_grid.h"
#include "optical/lens_rules.h"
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
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TForm_plrk_jj> Form_plrk_jj;
QPointer<TForm_pljjth> Form_pljjth;
QPointer<TForm_cjzf_jj> Form_cjzf_jj;

TForm_plrk_jj::TForm_plrk_jj(QWidget *parent) : Window(Form_plrk_jj, parent)
{
    setupList(optical::GoodsListMember::receipt());
}
TForm_pljjth::TForm_pljjth(QWidget *parent) : Window(Form_pljjth, parent)
{
    setupList(optical::GoodsListMember::returns());
}
TForm_cjzf_jj::TForm_cjzf_jj(QWidget *parent) : Window(Form_cjzf_jj, parent)
{
    setupList(optical::GoodsListMember::order());
}

namespace optical {

GoodsListWindow::GoodsListWindow(QWidget *parent, bool enterAsTab) : ui::DialogWindow(parent, enterAsTab) {}

GoodsListMember GoodsListMember::receipt()
{
    GoodsListMember m;
    m.className = "TForm_plrk_jj";
    m.title = QStringLiteral("镜架批量入库");
    m.config = GoodsListConfig::receipt();
    m.internalReturnBox = true;
    m.printTitle = QStringLiteral("入库单");
    m.printDateLabel = QStringLiteral("入库日期");
    m.printPersonLabel = QStringLiteral("入库人");
    return m;
}

GoodsListMember GoodsListMember::returns()
{
    GoodsListMember m;
    m.className = "TForm_pljjth";
    m.title = QStringLiteral("镜架批量退货");
    m.config = GoodsListConfig::returns();
    m.columns = Columns::Return;
    m.clearMessagesOnClose = true;
    m.templateName = QStringLiteral("jj_plrk.frf");
    m.print = Print::Simple;
    m.printTitle = QStringLiteral("商品退货单");
    m.printDateLabel = QStringLiteral("退货日期");
    return m;
}

GoodsListMember GoodsListMember::order()
{
    GoodsListMember m;
    m.className = "TForm_cjzf_jj";
    m.title = QStringLiteral("其它商品从厂家直发");
    m.config = GoodsListConfig::order();
    m.roomLabel = QStringLiteral("订货库房");
    m.importBox = false;
    m.columns = Columns::Order;
    m.printTitle = QStringLiteral("省公司订货单");
    m.printDateLabel = QStringLiteral("订货日期");
    m.printPersonLabel = QStringLiteral("订货人");
    return m;
}

void GoodsListWindow::setupList(const GoodsListMember &m)
{
    m_ = m;
    const bool order = m.columns == GoodsListMember::Columns::Order;
    const bool ret = m.columns == GoodsListMember::Columns::Return;
    setWindowTitle(m.title);
    resize(1100, 680);

    auto *top = new QGridLayout;
    top->setObjectName(QStringLiteral("Panel3"));
    Edit_djbh = box<QLineEdit>(this, "Edit_djbh");
    Edit_djbh->setEnabled(false);
    DateTimePicker_billdate = new ui::DateTimePicker(this);
    DateTimePicker_billdate->setObjectName(QStringLiteral("DateTimePicker_billdate"));
    DateTimePicker_billdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Edit_jsr = box<QLineEdit>(this, "Edit_jsr");
    Edit_jsr->setMaxLength(20);
    Edit_kfname = box<QLineEdit>(this, "Edit_kfname");
    Edit_kfbh = box<QLineEdit>(this, "Edit_kfbh");
    Edit_dwname = box<QLineEdit>(this, "Edit_dwname");
    Edit_dwbh = box<QLineEdit>(this, "Edit_dwbh");
    for (QLineEdit *e : {Edit_kfname, Edit_kfbh, Edit_dwname, Edit_dwbh})
        e->setEnabled(false);
    Edit_bz = box<QLineEdit>(this, "Edit_bz");
    SetColumnLimits(QStringLiteral("store_bill"), {{Edit_bz, QStringLiteral("note")}});
    ComboBox_dl = box<QComboBox>(this, "ComboBox_dl");
    ComboBox_cp = box<QComboBox>(this, "ComboBox_cp");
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
    add(QStringLiteral("单据时间"), DateTimePicker_billdate);
    add(QStringLiteral("经手人"), Edit_jsr);
    add(QStringLiteral("备注"), Edit_bz);
    Label_room = add(m.roomLabel, Edit_kfname);
    add(QStringLiteral("库房编号"), Edit_kfbh);
    add(QStringLiteral("供货单位"), Edit_dwname);
    add(QStringLiteral("单位编号"), Edit_dwbh);
    add(QStringLiteral("大类"), ComboBox_dl);
    add(QStringLiteral("产品"), ComboBox_cp);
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
    if (m.importBox) {
        add(QStringLiteral("被导入定单号"), Edit_drddbh);
        top->addWidget(BitBtn_dr, row, col * 2 + 1);
        ++col;
        if (m.internalReturnBox) {
            top->addWidget(CheckBox1, row + 1, 1);
            auto *l = new QLabel(QStringLiteral("退货库房"), this);
            top->addWidget(l, row + 1, 2);
            top->addWidget(ComboBox_thkf, row + 1, 3);
            top->addWidget(Edit1, row + 1, 5, 1, 3);
        }
    }
    Edit_drddbh->setVisible(m.importBox);
    BitBtn_dr->setVisible(m.importBox);
    CheckBox1->setVisible(m.importBox && m.internalReturnBox);
    ComboBox_thkf->setVisible(m.importBox && m.internalReturnBox);
    Edit1->setVisible(m.importBox && m.internalReturnBox);

    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    DBGridEh4 = new grid::DataGrid(this);
    DBGridEh4->setObjectName(QStringLiteral("DBGridEh4"));
    DBGridEh4->setDataset(ADOQ1);
    DBGridEh4->setAutoPost(true);
    QList<grid::Column> cols;
    auto c = [&cols](const char *f, const QString &t, bool visible = true, bool readOnly = false) {
        grid::Column x;
        x.fieldName = QLatin1String(f);
        x.title = t;
        x.visible = visible;
        x.readOnly = readOnly;
        cols << x;
    };
    c("pinpaibh", QStringLiteral("品牌编号"), false);
    c("pinpaimc", QStringLiteral("品牌名称"), false);
    c("jjxh", QStringLiteral("型号"));
    if (!ret)
        c("gg", QStringLiteral("规格"));
    c("dushu", QStringLiteral("度数"), false);
    c("chpbh", QStringLiteral("产品编码"), false);
    c("chpmc", QStringLiteral("产品名称"), false);
    c("qiu", QStringLiteral("球镜"), ret);
    c("zhu", QStringLiteral("柱镜"), ret);
    c("kuangjia", QStringLiteral("框架"));
    cols.last().footer.kind = grid::FooterKind::Count;
    c("yanse", QStringLiteral("颜色"));
    c("sehao", QStringLiteral("色号"));
    c("caizhi", QStringLiteral("材质"));
    if (order)
        c("danwei", QStringLiteral("单位"));
    c("shuliang", QStringLiteral("数量"));
    c("danjia", order ? QStringLiteral("进价") : QStringLiteral("价格"));
    if (order)
        c("dj", QStringLiteral("底价"), false);
    if (ret) {
        c("dj", QStringLiteral("底价"));
        c("jylsj", QStringLiteral("建议零售价"));
        c("note", QStringLiteral("备注"));
        c("danwei", QStringLiteral("单位"));
    } else {
        c("xjjg", QStringLiteral("出库价格"));
        c("phjg", QStringLiteral("发货价格"));
        c("jylsj", QStringLiteral("建议零售价"));
        if (!order)
            c("danwei", QStringLiteral("单位"));
        c("note", QStringLiteral("备注"));
    }
    c("kuangjiabh", QStringLiteral("框架编号"), true, true);
    DBGridEh4->setColumns(cols);
    DBGridEh4->setFrozenCols(1);
    DBGridEh4->setFooterRowCount(1);

    Button1 = button(this, "Button1", QStringLiteral("关闭"));
    Button2 = button(this, "Button2", QStringLiteral("提交"));
    Button3 = button(this, "Button3", QStringLiteral("导入"));
    Button3->setVisible(m.fileImport);
    Button4 = button(this, "Button4", QStringLiteral("校验"));
    Button5 = button(this, "Button5", QStringLiteral("新生成表"));
    Button7 = button(this, "Button7", QStringLiteral("删一行"));
    Button8 = button(this, "Button8", QStringLiteral("打印"));
    Button9 = button(this, "Button9", QStringLiteral("调整表样"));
    Button8->setVisible(m.printButtons);
    Button9->setVisible(m.printButtons);
    Button_add = button(this, "Button_add", QStringLiteral("增一行"));
    ProgressBar1 = box<QProgressBar>(this, "ProgressBar1");
    ProgressBar1->setVisible(false);
    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("Panel2"));
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    for (QPushButton *b : {Button5, Button_add, Button7, Button3, Button4, Button2, Button8, Button9, Button1})
        bottom->addWidget(b);
    Panel4 = new MessagePanel(this, QStringLiteral("Button6"));

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    if (m.supplierPicker != SupplierSearch::None) {
        auto *picker = new SupplierPicker(this, Edit_dwname, Edit_dwbh, m.supplierPicker, "Button10", "ADOQ5");
        picker->place(top, main, 1);
        Button10 = picker->button;
        Panel6 = picker->panel;
        ADOQ5 = picker->dataset;
        connect(picker, &SupplierPicker::picked, this, [this] {
            if (ComboBox_dl->currentIndex() >= 0)
                ComboBox_dlChange();
            ComboBox_dl->setFocus();
        });
    }
    main->addWidget(DBGridEh4, 3);
    main->addWidget(Panel4, 1);
    main->addLayout(bottom);

    ui::on(ComboBox_dl, &QComboBox::activated, this, &GoodsListWindow::ComboBox_dlChange);
    ui::on(Button4, &QPushButton::clicked, this, &GoodsListWindow::Button4Click);
    ui::on(Button2, &QPushButton::clicked, this, &GoodsListWindow::Button2Click);
    ui::on(Button5, &QPushButton::clicked, this, &GoodsListWindow::Button5Click);
    ui::on(Button7, &QPushButton::clicked, this, &GoodsListWindow::Button7Click);
    ui::on(BitBtn_dr, &QPushButton::clicked, this, &GoodsListWindow::BitBtn_drClick);
    ui::on(CheckBox1, &QCheckBox::clicked, this, &GoodsListWindow::CheckBox1Click);
    ui::on(Button3, &QPushButton::clicked, this, &GoodsListWindow::Button3Click);
    ui::on(Button8, &QPushButton::clicked, this, &GoodsListWindow::Button8Click);
    ui::on(Button9, &QPushButton::clicked, this, &GoodsListWindow::Button9Click);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    ui::on(Panel4->closeButton, &QPushButton::clicked, this, &GoodsListWindow::Button6Click);
    connect(Button_add, &QPushButton::clicked, this, [this] { ui::guarded([this] {
        if (!ADOQ1->isOpen())
            openList();
        ADOQ1->postAll();
        DBGridEh4->setCurrentRow(ADOQ1->appendRow());
    }); });
    // A typed row carries the list's key.
    ADOQ1->setBeforePost([this](int row) {
        const QVariantMap m = list().stamp();
        for (auto it = m.begin(); it != m.end(); ++it)
            ADOQ1->setValue(row, it.key(), it.value());
        return true;
    });
}

void GoodsListWindow::setHeader(const bills::BillHeader &h)
{
    given_ = h;
    headerGiven_ = true;
}

bills::BillHeader GoodsListWindow::header() const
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
    h.importBill = m_.importBox ? Edit_drddbh->text() : QString();
    h.internalReturn = m_.internalReturnBox && CheckBox1->isChecked();
    h.returnRoomId = codeOf(ComboBox_thkf->currentText().trimmed());
    h.otherRoomName = Edit_rkkfname->text();
    h.otherRoomId = Edit_rkfbh->text();
    h.sourceBill = Edit_ck_billno->text();
    return h;
}

GoodsSelection GoodsListWindow::selection() const
{
    return {codeOf(ComboBox_dl->currentText()), nameOf(ComboBox_dl->currentText()), codeOf(ComboBox_cp->currentText()),
            nameOf(ComboBox_cp->currentText())};
}

WorkKey GoodsListWindow::workKey() const
{
    WorkKey k;
    k.factory = ctx(&TLoginContext::FactoryId);
    k.user = ctx(&TLoginContext::CurrentUserId);
    k.window = windowKey_;
    k.order = Edit_djbh->text().trimmed();
    return k;
}

GoodsList GoodsListWindow::list() const
{
    return GoodsList(conn(), m_.config, workKey());
}

void GoodsListWindow::openList()
{
    const GoodsList l = list();
    QVariantList p;
    const QString w = l.key().where(p);
    QStringList cols{QStringLiteral("id"), QStringLiteral("room_id"), QStringLiteral("userid"), QStringLiteral("winid")};
    cols << goodsRowColumns();
    ADOQ1->openTable(conn(), l.config().table, cols, {QStringLiteral("id")}, w, p, QStringLiteral("id"));
    ADOQ1->setTable(l.config().table, {QStringLiteral("id")}, QStringLiteral("id"));
}

void GoodsListWindow::SetGridColumnsForClass(int n)
{
    const QMap<QString, bool> m = columnsForClass(n);
    for (int i = 0; i < DBGridEh4->columnCount(); ++i) {
        const QString f = DBGridEh4->column(i).fieldName;
        if (m.contains(f) && (f != QLatin1String("gg") || m_.columns != GoodsListMember::Columns::Return))
            DBGridEh4->setColumnVisible(i, m[f]);
    }
}

void GoodsListWindow::shown()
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
    const QString headers = m_.config.orderSide ? QStringLiteral("buhuo_bill") : QStringLiteral("store_bill");
    // A stored batch bill names the supplier of its goods.
    if (m_.supplierPicker != SupplierSearch::None && h.partnerId.trimmed().isEmpty())
        showStoredSupplier(db, headers, h.billNo, Edit_dwname, Edit_dwbh);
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
    db::Result b = db::exec(db,
                            QStringLiteral("SELECT plclass_id, plpzflag FROM %1 WHERE bill_id = ? AND plbz = '1' AND "
                                           "plclass_id <> '01' AND plclass_id <> '03'")
                                .arg(headers),
                            {Edit_djbh->text()});
    if (b.next()) {
        fillClasses(ComboBox_dl, db, false, b.value(0).toString());
        SetGridColumnsForClass(classNumber(b.value(0).toString()));
        fillVarieties(ComboBox_cp, db, b.value(0).toString(), Edit_dwbh->text(), b.value(1).toString());
    } else {
        fillClasses(ComboBox_dl, db, false);
        ComboBox_cp->clear();
    }
    if (m_.allClasses) {
        // Every class, the lens classes too; nothing chosen.
        ComboBox_dl->clear();
        db::Result c = db::exec(db, QStringLiteral("SELECT class_id, class_name FROM material_class ORDER BY class_id"));
        while (c.next())
            ComboBox_dl->addItem(c.value(0).toString() + QLatin1Char('|') + c.value(1).toString());
        ComboBox_dl->setCurrentIndex(-1);
        ComboBox_cp->clear();
    }
    if (!m_.config.orderSide)
        adoptUnkeyedRows(db, {m_.config.table}, workKey());
    openList();
}

void GoodsListWindow::ComboBox_dlChange()
{
    const QString c = codeOf(ComboBox_dl->currentText());
    fillVarieties(ComboBox_cp, conn(), c, Edit_dwbh->text());
    SetGridColumnsForClass(classNumber(c));
}

bool GoodsListWindow::boxesChosen()
{
    if (ComboBox_dl->currentIndex() < 0) {
        ui::plain(QStringLiteral("请选择\"大类\""));
        ComboBox_dl->setFocus();
        return false;
    }
    if (ComboBox_cp->currentIndex() < 0) {
        ui::plain(QStringLiteral("请选择\"产品\""));
        ComboBox_cp->setFocus();
        return false;
    }
    if (m_.supplierRequired && Edit_dwbh->text().trimmed().isEmpty()) {
        ui::plain(QStringLiteral("请选择\"供应商\""));
        Edit_dwbh->setFocus();
        return false;
    }
    if (m_.requireOtherRoom && Edit_rkfbh->text().trimmed().isEmpty()) {
        ui::plain(QStringLiteral("入库库房编号不能为空!"));
        Edit_rkkfname->setFocus();
        return false;
    }
    return true;
}

void GoodsListWindow::Button4Click()
{
    Panel4->show();
    if (!boxesChosen())
        return;
    ADOQ1->postAll();
    Panel4->clear();
    GoodsList l = list();
    try {
        Panel4->add(l.check(header(), selection()));
    } catch (const db::Error &e) {
        Panel4->add(e.text());
    }
    openList();
}

void GoodsListWindow::Button2Click()
{
    if (m_.plainSubmit) {
        submitPlain();
        return;
    }
    Button4Click();
    if (!ui::ask(kInfo, QStringLiteral("请确认已经执行了\"检验\"按纽的操作,并且没有错误,否则将产生错误,继续执行吗?")))
        return;
    Panel4->show();
    if (!boxesChosen())
        return;
    GoodsList l = list();
    QString billNo = Edit_djbh->text().trimmed();
    bool overwrite = false;
    if (!m_.config.orderSide) {
        if (l.writesNewBill()) {
            billNo = NewStoreBillNo(l.config().kind);
            if (billNo.isEmpty()) {
                ui::plain(QStringLiteral("单位基本信息表中没有填写单位编号，请先填写完整！"));
                return;
            }
            Edit_djbh->setText(billNo);
            if (!ui::ask(kInfo, QStringLiteral("要创建新定单%1吗？").arg(billNo)))
                return;
        } else {
            billNo = l.submittedBill();
            Edit_djbh->setText(billNo);
            if (!ui::ask(kInfo, QStringLiteral("定单%1的明细表中已经存在数据,要覆盖原来的数据吗？").arg(billNo)))
                return;
            overwrite = true;
        }
    }
    try {
        const GoodsList::SubmitResult r =
            list().submit(header(), selection(), billNo, overwrite, ctx(&TLoginContext::CurrentYear));
        Panel4->add(r.messages);
        ui::plain(QStringLiteral("提交完成!"));
    } catch (const db::Error &e) {
        Panel4->add(e.text());
        if (e.text() == QStringLiteral("退货库房不能为空,请重新选择")) {
            ui::info(kInfo2, e.text());
            ComboBox_thkf->setFocus();
        } else {
            ui::plain(e.text());
        }
    }
    openList();
}

void GoodsListWindow::Button5Click()
{
    list().clear();
    openList();
}

void GoodsListWindow::Button7Click()
{
    if (ADOQ1->currentRow() >= 0)
        ADOQ1->remove();
}

void GoodsListWindow::BitBtn_drClick()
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
    const bool exists =
        db::scalar(conn(),
                   QStringLiteral("SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ? AND flag = ? AND plbz = '1' AND "
                                  "plclass_id <> '01' AND plclass_id <> '03' AND plclass_id = ?"),
                   {n, list().config().importFlag, c})
            .toInt() > 0;
    if (!exists) {
        ui::info(kInfo, QStringLiteral("你提供的定单:%1不符合批量入库的条件,无法完成导入操作!").arg(n));
        return;
    }
    if (!ui::ask(kInfo, QStringLiteral("这种导入操作将直接覆盖当前定单表中原来的数据,继续执行吗?")))
        return;
    bool internal = false;
    QString room;
    GoodsList l = list();
    if (!l.importStoredOrder(n, c, &internal, &room))
        return;
    if (m_.internalReturnBox) {
        CheckBox1->setChecked(internal);
        ComboBox_thkf->setEnabled(internal);
        if (!room.isEmpty())
            ComboBox_thkf->setCurrentText(room);
    }
    openList();
}

void GoodsListWindow::CheckBox1Click() { ComboBox_thkf->setEnabled(CheckBox1->isChecked()); }

void GoodsListWindow::Button3Click()
{
    Panel4->clear();
    const QString path = ui::getOpenFileName(this, QStringLiteral("打开"));
    if (path.trimmed().isEmpty()) {
        ui::plain(QStringLiteral("请输入被加载的文件名称！"));
        return;
    }
    ProgressBar1->setVisible(true);
    ProgressBar1->setValue(0);
    try {
        const int n = list().importFile(path, [this](qint64 done, qint64 total) {
            ProgressBar1->setMaximum(int(qMax<qint64>(total, 1)));
            ProgressBar1->setValue(int(done));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        ProgressBar1->setVisible(false);
        Panel4->add(QStringLiteral("导入%1行").arg(n));
        ui::plain(QStringLiteral("导入成功"));
    } catch (const db::Error &e) {
        ProgressBar1->setVisible(false);
        Panel4->add(e.text());
        Panel4->show();
        ui::plain(QStringLiteral("事物执行失败！") + QLatin1Char('\n') + e.text());
    }
    openList();
}

void GoodsListWindow::PrepareReport(report::Report &r)
{
    const bool order = m_.config.orderSide;
    const QSqlDatabase db = conn();
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1);
    r.bindQuery(QStringLiteral("ADOQ4"), db, QStringLiteral("SELECT * FROM provider WHERE provider_id = ? AND flag = '1'"),
                {Edit_dwbh->text()});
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
    if (m_.print == GoodsListMember::Print::Simple) {
        r.setVariable(QStringLiteral("var_pp"), ComboBox_cp->currentText());
        r.setVariable(QStringLiteral("var_bt"), m_.printTitle);
        r.setVariable(QStringLiteral("var_rq"), m_.printDateLabel);
        if (!m_.printPersonLabel.isEmpty())
            r.setVariable(QStringLiteral("var_ry"), m_.printPersonLabel);
        reportPrepared(r);
        return;
    }
    r.setVariable(QStringLiteral("var_dw"), QStringLiteral("供应商"));
    r.setVariable(QStringLiteral("var_dwmd"), Edit_dwname->text());
    r.setVariable(QStringLiteral("var_pp"), nameOf(ComboBox_cp->currentText()));
    r.setVariable(QStringLiteral("var_bt"), m_.printTitle);
    r.setVariable(QStringLiteral("var_rq"), m_.printDateLabel);
    r.setVariable(QStringLiteral("var_ry"), m_.printPersonLabel);
    if (order)
        for (const char *v : {"var_yfk", "var_sfk", "var_wfk"})
            r.setVariable(QLatin1String(v), 0);
    const QString lines = order ? QStringLiteral("buhuo_bill_list") : QStringLiteral("store_bill_list");
    const QString bill = Edit_djbh->text().trimmed();
    for (const char *cls : {"02", "04", "05", "06", "07", "08", "09"}) {
        const QString rim = (QLatin1String(cls) == QLatin1String("05") || QLatin1String(cls) == QLatin1String("06"))
                                ? QStringLiteral(", CASE m.kuangjia WHEN '0' THEN '全框' WHEN '1' THEN '半框' WHEN '2' "
                                                 "THEN '无框' ELSE '' END AS kj")
                                : QString();
        r.bindQuery(QStringLiteral("frDBDataSet_prn%1").arg(QLatin1String(cls).mid(1)), db,
                    QStringLiteral("SELECT l.*, m.material_name, m.material_no, m.ys, m.sh, m.p_qjds, m.p_zjds%1 FROM "
                                   "%2 l JOIN material_list m ON m.material_id = l.material_id WHERE l.bill_id = ? AND "
                                   "m.class_id = ? ORDER BY l.id")
                        .arg(rim, lines),
                    {bill, QLatin1String(cls)});
    }
    for (int i = 1; i <= 9; ++i) {
        r.setVariable(QStringLiteral("var_sl%1").arg(i), QStringLiteral("0"));
        r.setVariable(QStringLiteral("var_je%1").arg(i), QStringLiteral("0"));
    }
    db::Result t = db::exec(db,
                            QStringLiteral("SELECT m.class_id, SUM(l.amount), SUM(l.fact_money) FROM %1 l JOIN "
                                           "material_list m ON m.material_id = l.material_id WHERE l.bill_id = ? GROUP "
                                           "BY m.class_id")
                                .arg(lines),
                            {bill});
    db::Decimal all;
    bool any = false;
    while (t.next()) {
        const int n = classNumber(t.value(0).toString());
        const db::Decimal je = db::Decimal::fromVariant(t.value(2));
        all += je;
        any = true;
        if (n >= 1 && n <= 9) {
            r.setVariable(QStringLiteral("var_sl%1").arg(n), db::Decimal::fromVariant(t.value(1)).toString());
            r.setVariable(QStringLiteral("var_je%1").arg(n), je.toString());
        }
    }
    r.setVariable(QStringLiteral("var_zje"), any ? all.toString() : QString());
    reportPrepared(r);
}

void GoodsListWindow::Button8Click()
{
    if (ComboBox_dl->currentText().isEmpty()) {
        ui::info(kInfo, QStringLiteral("大类不能空！"));
        return;
    }
    if (ComboBox_cp->currentText().isEmpty()) {
        ui::info(kInfo, QStringLiteral("产品不能空！"));
        return;
    }
    report::Report r;
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + m_.templateName)))
        return;
    PrepareReport(r);
    r.preview(this);
}

void GoodsListWindow::Button9Click()
{
    report::Report r;
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + m_.templateName)))
        return;
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1);
    r.design(this);
}

void GoodsListWindow::Button6Click()
{
    if (m_.clearMessagesOnClose)
        Panel4->clear();
    Panel4->hide();
}

// The older lists' submit: no question; the list's first submit draws a new number, a later one rewrites the bill it
// wrote.
void GoodsListWindow::submitPlain()
{
    Panel4->show();
    if (!boxesChosen())
        return;
    if (m_.requireSourceBill && Edit_ck_billno->text().trimmed().isEmpty()) {
        ui::plain(QStringLiteral("出库单编号不能为空!"));
        Edit_ck_billno->setFocus();
        return;
    }
    ADOQ1->postAll();
    GoodsList l = list();
    QString billNo = l.submittedBill();
    const bool overwrite = !l.writesNewBill();
    if (!overwrite) {
        billNo = NewStoreBillNo(l.config().kind);
        if (billNo.isEmpty()) {
            ui::plain(QStringLiteral("单位基本信息表中没有填写单位编号，请先填写完整！"));
            return;
        }
    }
    Panel4->clear();
    try {
        const GoodsList::SubmitResult r =
            l.submit(header(), selection(), billNo, overwrite, ctx(&TLoginContext::CurrentYear));
        Edit_djbh->setText(r.billNo);
        Panel4->add(r.messages);
        ui::plain(QStringLiteral("校验完成!"));
    } catch (const db::Error &e) {
        Panel4->add(e.text());
        ui::plain(e.text());
    }
    openList();
}

} // namespace optical
