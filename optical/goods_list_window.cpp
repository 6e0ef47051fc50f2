/*
 * Builds the three goods list windows from one design, each given its member description: the
 * work-row fields, the grid columns of its Columns kind, and the check, submit, import and print
 * actions. Every action goes through a fresh GoodsList made from the member's config and the
 * current work key. The grid dataset ADOQ1 reads the key's rows from the configured work table,
 * and each typed row is stamped with the key before it is posted. A normal submit first reruns the
 * check and stops unless it stored its codes; members with plainSubmit skip the check and write
 * straight to a bill number chosen by plainTarget.
 */
#include "optical/goods_list_window.h"
#include "optical/goods_rules.h"
#include "optical/lens_rules.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "common/context.h"
#include "common/routines.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Each pointer is handed to its window's constructor through Window; as a QPointer it becomes null
// once that window is destroyed.
QPointer<TForm_plrk_jj> Form_plrk_jj;
QPointer<TForm_pljjth> Form_pljjth;
QPointer<TForm_cjzf_jj> Form_cjzf_jj;

// The constructors differ only in the member description they pass; the rest of the window's
// behaviour follows from those fields.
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

GoodsListWindow::GoodsListWindow(QWidget *parent, bool enterAsTab) : BatchWindow(parent, enterAsTab) {}

// A goods list prints on jj_plrk1.frf unless its member names another template.
GoodsListMember::GoodsListMember() { templateName = QStringLiteral("jj_plrk1.frf"); }

// Only this member sets internalReturnBox, so only it can lay out Edit1, and only while importBox
// is also set.
GoodsListMember GoodsListMember::receipt()
{
    GoodsListMember m;
    m.className = "TForm_plrk_jj";
    m.title = QStringLiteral("镜架批量入库");
    m.config = GoodsListConfig::receipt();
    m.internalReturnBox = true;
    m.prints(QStringLiteral("入库单"), QStringLiteral("入库日期"), QStringLiteral("入库人"));
    return m;
}

// Columns::Return shows the sphere and cylinder columns, leaves out the specification column and
// shows the floor price. Print::Simple with the jj_plrk.frf template replaces the constructor's
// default template.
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
    m.prints(QStringLiteral("商品退货单"), QStringLiteral("退货日期"));
    return m;
}

// importBox is off here, so Edit1 is hidden. Columns::Order adds the unit before the quantity,
// titles danjia 进价 and keeps dj hidden.
GoodsListMember GoodsListMember::order()
{
    GoodsListMember m;
    m.className = "TForm_cjzf_jj";
    m.title = QStringLiteral("其它商品从厂家直发");
    m.config = GoodsListConfig::order();
    m.roomLabel = QStringLiteral("订货库房");
    m.importBox = false;
    m.columns = Columns::Order;
    m.prints(QStringLiteral("省公司订货单"), QStringLiteral("订货日期"), QStringLiteral("订货人"));
    return m;
}

void GoodsListWindow::setupList(const GoodsListMember &m)
{
    // m_ is stored first because shown, boxesChosen and the print hooks later read it rather than
    // the argument.
    m_ = m;
    const bool order = m.columns == GoodsListMember::Columns::Order;
    const bool ret = m.columns == GoodsListMember::Columns::Return;
    // The variety box is created before setupBatch, which receives it.
    ComboBox_cp = box<QComboBox>(this, "ComboBox_cp");
    setupBatch(m, ComboBox_cp);
    resize(1100, 680);

    addField(QStringLiteral("单据编号"), Edit_djbh);
    addField(QStringLiteral("单据时间"), DateTimePicker_billdate);
    addField(QStringLiteral("经手人"), Edit_jsr);
    addField(QStringLiteral("备注"), Edit_bz);
    Label_room = addField(m.roomLabel, Edit_kfname);
    addField(QStringLiteral("库房编号"), Edit_kfbh);
    addField(QStringLiteral("供货单位"), Edit_dwname);
    addField(QStringLiteral("单位编号"), Edit_dwbh);
    addField(QStringLiteral("大类"), ComboBox_dl);
    addField(QStringLiteral("产品"), ComboBox_cp);
    addOtherSide();
    addImportBox();
    // Edit1 is laid out only when the member has both the import box and the internal-return box;
    // otherwise it stays hidden.
    if (m.importBox && m.internalReturnBox)
        addBox(Edit1);
    else
        Edit1->setVisible(false);

    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    DBGridEh4 = new grid::DataGrid(this);
    DBGridEh4->setObjectName(QStringLiteral("DBGridEh4"));
    DBGridEh4->setDataset(ADOQ1);
    DBGridEh4->setWriteView(&view_);
    DBGridEh4->setAutoPost(true);
    QList<grid::Column> cols;
    // Appends one grid column; columns are visible and editable unless told otherwise. Their order
    // in cols is their order in the grid.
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
    // The sphere and cylinder columns start visible only on the return list;
    // SetGridColumnsForClass later overrides them for classes 2 and 4…9.
    c("qiu", QStringLiteral("球镜"), ret);
    c("zhu", QStringLiteral("柱镜"), ret);
    c("kuangjia", QStringLiteral("框架"));
    // The count footer goes on the rim column, the column just appended.
    cols.last().footer.kind = grid::FooterKind::Count;
    c("yanse", QStringLiteral("颜色"));
    c("sehao", QStringLiteral("色号"));
    c("caizhi", QStringLiteral("材质"));
    if (order)
        c("danwei", QStringLiteral("单位"));
    c("shuliang", QStringLiteral("数量"));
    c("danjia", order ? QStringLiteral("进价") : QStringLiteral("价格"));
    // The order list carries dj as a hidden column, while the return list shows it in its own
    // branch below.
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
    // Read-only, because the check writes the rim type code into this column.
    c("kuangjiabh", QStringLiteral("框架编号"), true, true);
    DBGridEh4->setColumns(cols);
    DBGridEh4->setFrozenCols(1);
    DBGridEh4->setFooterRowCount(1);

    Button2 = button(this, "Button2", QStringLiteral("提交"));
    Button5 = button(this, "Button5", QStringLiteral("新生成表"));
    Button7 = button(this, "Button7", QStringLiteral("删一行"));
    Button8 = button(this, "Button8", QStringLiteral("打印"));
    Button9 = button(this, "Button9", QStringLiteral("调整表样"));
    addPrintButtons(Button8, Button9);
    Button_add = button(this, "Button_add", QStringLiteral("增一行"));

    // Only members with a supplier picker get one; otherwise Button10 and ADOQ5 stay nullptr.
    if (SupplierPicker *picker = addSupplierPicker("Button10", "ADOQ5")) {
        Button10 = picker->button;
        ADOQ5 = picker->dataset;
    }
    mainLayout()->addWidget(DBGridEh4, 3);
    Panel4 = finishLayout(QStringLiteral("Button6"),
                          {Button5, Button_add, Button7, Button3, Button4, Button2, Button8, Button9, Button1});

    ui::on(Button4, &QPushButton::clicked, this, &GoodsListWindow::Button4Click);
    ui::on(Button2, &QPushButton::clicked, this, &GoodsListWindow::Button2Click);
    ui::on(Button5, &QPushButton::clicked, this, &GoodsListWindow::Button5Click);
    ui::on(Button7, &QPushButton::clicked, this, &GoodsListWindow::Button7Click);
    ui::on(BitBtn_dr, &QPushButton::clicked, this, &GoodsListWindow::BitBtn_drClick);
    ui::on(Button3, &QPushButton::clicked, this, &GoodsListWindow::Button3Click);
    ui::on(Button8, &QPushButton::clicked, this, &GoodsListWindow::Button8Click);
    // Opens the dataset if needed and posts pending edits first. If posting fails, no row is
    // appended, so an invalid edit is never left behind a new row.
    connect(Button_add, &QPushButton::clicked, this, [this] { ui::guarded([this] {
        if (!ADOQ1->isOpen())
            openList();
        if (!postRows({ADOQ1}))
            return;
        DBGridEh4->setCurrentRow(ADOQ1->appendRow());
    }); });
    // A typed row carries the list's key.
    ADOQ1->setBeforePost([this](int row) {
        // The stamp is taken at each post from a fresh list, so a row always carries the key as it
        // is at that moment.
        const QVariantMap m = list().stamp();
        for (auto it = m.begin(); it != m.end(); ++it)
            ADOQ1->setValue(row, it.key(), it.value());
        return true;
    });
}

GoodsSelection GoodsListWindow::selection() const
{
    // The values follow GoodsSelection's field order: class code, class name, variety code,
    // variety name.
    return {codeOf(ComboBox_dl->currentText()), nameOf(ComboBox_dl->currentText()), codeOf(ComboBox_cp->currentText()),
            nameOf(ComboBox_cp->currentText())};
}

GoodsList GoodsListWindow::list() const
{
    // A new component on every call, never cached, so a changed connection, key or header is
    // picked up at once.
    return GoodsList(conn(), m_.config, workKey());
}

void GoodsListWindow::openList()
{
    const GoodsList l = list();
    QVariantList p;
    // The key's where clause fills p with its bound values; the rows of other keys are never read
    // into the grid.
    const QString w = l.key().where(p);
    QStringList cols{QStringLiteral("id"), QStringLiteral("room_id"), QStringLiteral("userid"), QStringLiteral("winid")};
    cols << goodsRowColumns();
    ADOQ1->openTable(conn(), l.config().table, cols, {QStringLiteral("id")}, w, p, QStringLiteral("id"));
    // setTable names the table and its id key so the dataset's edits are written back to the same
    // work table.
    ADOQ1->setTable(l.config().table, {QStringLiteral("id")}, QStringLiteral("id"));
}

// Only fields named in the class's map are changed. A class outside 2 and 4…9 gets an empty map
// and leaves every column as it was.
void GoodsListWindow::SetGridColumnsForClass(int n)
{
    const QMap<QString, bool> m = columnsForClass(n);
    for (int i = 0; i < DBGridEh4->columnCount(); ++i) {
        const QString f = DBGridEh4->column(i).fieldName;
        // The return list never has its specification column touched, whatever the class map says.
        if (m.contains(f) && (f != QLatin1String("gg") || m_.columns != GoodsListMember::Columns::Return))
            DBGridEh4->setColumnVisible(i, m[f]);
    }
}

void GoodsListWindow::shown()
{
    showOpened([this] {
        // Order-side lists keep their headers in buhuo_bill, the others in store_bill.
        const QString headers = m_.config.orderSide ? QStringLiteral("buhuo_bill") : QStringLiteral("store_bill");
        showHeader(headers);
        const QSqlDatabase db = conn();
        // A stored batch under the shown bill number preselects its class and variety and sets the
        // columns to its class; without one, the variety box is emptied.
        if (const auto b = storedBatch(db, headers, Edit_djbh->text(), false)) {
            fillClasses(ComboBox_dl, db, false, b->classCode);
            SetGridColumnsForClass(classNumber(b->classCode));
            fillVarieties(ComboBox_cp, db, b->classCode, Edit_dwbh->text(), b->variety);
        } else {
            fillClasses(ComboBox_dl, db, false);
            ComboBox_cp->clear();
        }
        // This replaces whatever class the stored batch chose, and the variety box is emptied
        // again.
        if (m_.allClasses) {
            // Every class, the lens classes too; nothing chosen.
            fillAllClasses(ComboBox_dl, db);
            ComboBox_cp->clear();
        }
        // Store-side lists also take over work rows that carry no key; the order side opens only
        // its own keyed rows.
        if (!m_.config.orderSide)
            openTakingOverUnkeyedRows({m_.config.table});
        else
            openList();
    });
}

void GoodsListWindow::ComboBox_dlChange()
{
    BatchWindow::ComboBox_dlChange();
    // Runs after the base handler so the columns follow the newly chosen class.
    SetGridColumnsForClass(classNumber(codeOf(ComboBox_dl->currentText())));
}

bool GoodsListWindow::boxesChosen()
{
    // The checks run in this order, and the first that fails shows its message, focuses its box
    // and stops the rest.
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

void GoodsListWindow::Button4Click() { runCheck(); }

bool GoodsListWindow::runCheck()
{
    // Stops before anything else if readIfDue fails.
    if (!view_.readIfDue())
        return false;
    Panel4->show();
    if (!boxesChosen())
        return false;
    // Pending grid edits are posted before the check so it reads what is on screen.
    if (!postRows({ADOQ1}))
        return false;
    // The panel is cleared only once the preconditions pass; a refusal above leaves the earlier
    // messages in place.
    Panel4->clear();
    QStringList findings;
    // The check writes the codes it sets back into the rows; what stopped it goes into the messages.
    return showRowsWrite(
        [&] {
            // A database error is put in the panel and then rethrown, so showRowsWrite still
            // treats the write as failed.
            try {
                findings = checkRows();
            } catch (const db::Error &e) {
                Panel4->add(e.text());
                throw;
            }
        },
        [&] { Panel4->add(findings); });
}

QStringList GoodsListWindow::checkRows() { return list().check(header(), selection()); }

void GoodsListWindow::Button2Click()
{
    if (!view_.readIfDue())
        return;
    if (m_.plainSubmit) {
        submitPlain();
        return;
    }
    // A submit goes on only from a check whose codes are stored: after one refused, failed or of unknown outcome
    // the rows are not what the check made them.
    if (!runCheck())
        return;
    // The confirmation comes after the check, so it is asked only about rows the check has just
    // stored.
    if (!checkConfirmed())
        return;
    Panel4->show();
    if (!boxesChosen())
        return;
    GoodsList l = list();
    // The order side writes under the typed number and never overwrites. Store-side lists ask
    // storeBillTarget, which depends on whether the rows were already submitted and under which
    // bill.
    BatchWindow::Target target{Edit_djbh->text().trimmed(), false};
    if (!m_.config.orderSide) {
        const auto t = storeBillTarget(l.writesNewBill(), l.config().kind, l.submittedBill());
        if (!t)
            return;
        target = *t;
    }
    GoodsList::SubmitResult r;
    // The messages are shown whatever the submit returned, including goods it skipped.
    showSubmit([&] { r = list().submit(header(), selection(), target.billNo, target.overwrite); },
               QStringLiteral("提交完成!"), [&] { Panel4->add(r.messages); });
}

void GoodsListWindow::Button5Click()
{
    if (!view_.readIfDue())
        return;
    // The clear runs inside showRowsWrite, so the grid rereads the emptied rows.
    showRowsWrite([this] { list().clear(); });
}

void GoodsListWindow::Button7Click()
{
    // Nothing happens when no row is current.
    if (ADOQ1->currentRow() >= 0)
        ADOQ1->remove();
}

void GoodsListWindow::BitBtn_drClick()
{
    // Only stored lists whose flag equals the member's importFlag are offered. The callback hands
    // the order number, class, internal flag and return room to the component.
    importStoredList(false, m_.config.importFlag, QStringLiteral("批量入库"),
                     [this](const QString &no, const QString &cls, bool *internal, QString *room) {
                         return list().importStoredOrder(no, cls, internal, room);
                     });
}

void GoodsListWindow::Button3Click()
{
    // The progress callback is passed through so the window can report progress while the file is
    // read.
    importTextFile(QString(), [this](const QString &path, const std::function<void(qint64, qint64)> &progress) {
        return list().importFile(path, progress);
    });
}

void GoodsListWindow::bindRows(report::Report &r) { r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1); }

void GoodsListWindow::memberVariables(report::Report &r)
{
    const bool order = m_.config.orderSide;
    const QSqlDatabase db = conn();
    // The simple print sets the variety box's whole text, and the person label only when one is
    // given.
    if (m_.print == GoodsListMember::Print::Simple) {
        r.setVariable(QStringLiteral("var_pp"), ComboBox_cp->currentText());
        if (!m_.printPersonLabel.isEmpty())
            r.setVariable(QStringLiteral("var_ry"), m_.printPersonLabel);
        return;
    }
    r.setVariable(QStringLiteral("var_dw"), QStringLiteral("供应商"));
    r.setVariable(QStringLiteral("var_dwmd"), Edit_dwname->text());
    r.setVariable(QStringLiteral("var_pp"), nameOf(ComboBox_cp->currentText()));
    r.setVariable(QStringLiteral("var_ry"), m_.printPersonLabel);
    // The order print always shows zero for these three payment amounts.
    if (order)
        for (const char *v : {"var_yfk", "var_sfk", "var_wfk"})
            r.setVariable(QLatin1String(v), 0);
    // The per-class lines come from the order side's or the store side's line table for the bill
    // number in Edit_djbh.
    bindClassPrint(r, db, order ? QStringLiteral("buhuo_bill_list") : QStringLiteral("store_bill_list"),
                   Edit_djbh->text());
}

void GoodsListWindow::Button8Click()
{
    // Printing refuses an empty class or variety, because both are used in the print's variables.
    if (ComboBox_dl->currentText().isEmpty()) {
        ui::info(kInfo, QStringLiteral("大类不能空！"));
        return;
    }
    if (ComboBox_cp->currentText().isEmpty()) {
        ui::info(kInfo, QStringLiteral("产品不能空！"));
        return;
    }
    printPreview();
}

// The older lists' submit: no question; the list's first submit draws a new number, a later one rewrites the bill it
// wrote.
void GoodsListWindow::submitPlain()
{
    Panel4->show();
    // The checks short-circuit, so rows are not posted when a box or the source bill is missing.
    if (!boxesChosen() || !sourceBillGiven() || !postRows({ADOQ1}))
        return;
    GoodsList l = list();
    // Returns nothing when no target can be chosen, and the submit is then dropped.
    const auto target = plainTarget(l.writesNewBill(), l.config().kind, l.submittedBill());
    if (!target)
        return;
    Panel4->clear();
    GoodsList::SubmitResult r;
    showSubmit([&] { r = l.submit(header(), selection(), target->billNo, target->overwrite); },
               QStringLiteral("校验完成!"), [&] {
                   // The returned number is put in Edit_djbh.
                   Edit_djbh->setText(r.billNo);
                   Panel4->add(r.messages);
               });
}

} // namespace optical
