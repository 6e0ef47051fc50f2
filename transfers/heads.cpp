/*
 * Builds the three transfer bill kinds and gives them to the store-head windows and the form
 * registry, and it also lays out and fills the transfer-in viewer. Each kind accessor returns a
 * reference to a function-local static, built on the first call from distribution::storeHeadKind
 * and then adjusted. The head constructors and registerHeads therefore share one object per kind.
 * The viewer needs ViewBillNo and ViewBillDate set before shown(), which reads the bill and its
 * lines through transfer_store into the boxes and ADOQ3. The print buttons then reuse those boxes
 * and that dataset for cldbr.frf.
 */
#include "transfers/heads.h"
#include "bills/kind_registry.h"
#include "distribution/head_store.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "common/context.h"
#include "common/forms.h"
#include "transfers/transfer_store.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Global handles of the windows; each constructor below hands its own handle to the Window base.
QPointer<TForm_nbdbc> Form_nbdbc;
QPointer<TForm_nbdbr> Form_nbdbr;
QPointer<TForm_dbr> Form_dbr;
QPointer<TForm_dbrmx> Form_dbrmx;

// Each head constructor sets up its store-head window from the shared kind of its bill, so the
// three differ only in kind and handle.
TForm_nbdbc::TForm_nbdbc(QWidget *parent) : Window(Form_nbdbc, parent) { setupStoreHead(transfers::transferOut()); }
TForm_nbdbr::TForm_nbdbr(QWidget *parent) : Window(Form_nbdbr, parent) { setupStoreHead(transfers::transferIn()); }
TForm_dbr::TForm_dbr(QWidget *parent) : Window(Form_dbr, parent) { setupStoreHead(transfers::olderTransferIn()); }

namespace transfers {

const bills::BillKind &transferOut()
{
    // The lambda runs once, on the first call, and the language makes that initialisation
    // thread-safe. Later calls return the same object, so any change to a kind must go inside its
    // lambda.
    static const bills::BillKind k = [] {
        bills::BillKind k = distribution::storeHeadKind("TForm_nbdbc", "调拨出库单", "B", "DC", "dbc.frf");
        bills::nameOtherRoom(k, QStringLiteral("目的"));
        k.stockCheck = true;
        k.head.roomGoods = true;
        k.store.sourceBillBox = false;
        k.store.requestFlag = QStringLiteral("B");
        k.store.requestCaption = QStringLiteral("导入");
        k.store.priceItems = distribution::storePrices();
        // children is assigned whole here, so ownBills below must be set after this line or it
        // would be overwritten.
        k.children = bills::childrenOf(QStringLiteral("TForm_nbdbc"), QStringLiteral("调出"));
        // The older transfer-out grid and list post bills of kind "6" of their own from this head's rooms.
        k.children.ownBills = {
            {QStringLiteral("TForm_pldbck_jp"), QStringLiteral("BitBtn_pldbckjp"), QStringLiteral("镜片批量调拨出"), true},
            {QStringLiteral("TForm_pldbck_jj"), QStringLiteral("BitBtn_pldbckjj"), QStringLiteral("镜架批量调拨出"), false}};
        return k;
    }();
    return k;
}

const bills::BillKind &transferIn()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = distribution::storeHeadKind("TForm_nbdbr", "调拨入库单", "A", "DR", "dbr.frf");
        // A transfer-out is received only into the room it names, from the room that sent it.
        k.takeOver = bills::issueTakeOver("B", "DC");
        k.takeOver->side = bills::SourceSide::Named;
        k.store.importCaption = QStringLiteral("导入");
        k.store.requestFlag = QStringLiteral("A");
        k.store.requestLabel = QStringLiteral("单据编号");
        k.store.requestCaption = QStringLiteral("导入");
        k.store.priceItems = distribution::storePrices();
        k.children = bills::childrenOf(QStringLiteral("TForm_nbdbr"), QStringLiteral("调入"));
        return k;
    }();
    return k;
}

const bills::BillKind &olderTransferIn()
{
    static const bills::BillKind k = [] {
        // Unlike the two newer kinds, this one sets its child window names and captions field by
        // field instead of taking them from childrenOf.
        bills::BillKind k = distribution::storeHeadKind("TForm_dbr", "产品调拨入库单", "3", "DR", "dbr.frf");
        k.partnerLabel = QStringLiteral("出库库房");
        k.head.saveHeader = true;
        k.partnerCodeLabel = QStringLiteral("出库房编号");
        // Any bill of kind "6" from the room that sent it: an older transfer-out (DC) only into the room it was sent
        // to, an issue to a customer (FH, PF) into any room.
        k.takeOver = bills::transferTakeOver("6", "DC");
        k.takeOver->kclx = {QStringLiteral("DC"), QStringLiteral("FH"), QStringLiteral("PF")};
        // The message names the bill number in %1 and tells the user the bill was not sent from
        // the room shown as 出库库房.
        k.takeOver->msgOtherSource =
            QStringLiteral("调拨出库的单据号:%1不是从出库库房调拨出库的单据,入库失败,请检查单据号码是否正确!");
        k.store.importCaption = QStringLiteral("导入");
        k.children.lens = QStringLiteral("TForm_pldbrk_jp");
        k.children.goods = QStringLiteral("TForm_pldbrk_jj");
        k.children.lensCaption = QStringLiteral("镜片批量调拨入");
        k.children.goodsCaption = QStringLiteral("镜架批量掉拨入");
        k.store.print = bills::HeadPrint::Partner;
        return k;
    }();
    return k;
}

// The two transfer-in kinds name TForm_dbrmx as their viewer and the transfer-out kind names none,
// so the viewer must be registered here as well.
void registerHeads()
{
    using forms::ShowMode;
    // A query opens no transfer head's bill; a transfer-in shows in its viewer.
    bills::registerKindWindow<TForm_nbdbc>(transferOut(), true, ShowMode::Modal, QString(), false);
    bills::registerKindWindow<TForm_nbdbr>(transferIn(), true, ShowMode::Modal, QStringLiteral("TForm_dbrmx"), false);
    bills::registerKindWindow<TForm_dbr>(olderTransferIn(), true, ShowMode::Modal, QStringLiteral("TForm_dbrmx"),
                                         false);
    // The viewer has no bill kind, so it goes through the plain registerForm, while the heads go
    // through registerKindWindow with their kind.
    forms::registerForm<TForm_dbrmx>(true, ShowMode::Modal);
}

} // namespace transfers

// ---- Viewer --------------------------------------------------------------------------------------------------------

TForm_dbrmx::TForm_dbrmx(QWidget *parent) : Window(Form_dbrmx, parent)
{
    using optical::box;
    // Builds the header boxes as label and box pairs in a grid, the lines grid over ADOQ3 and the
    // command row. Nothing is loaded until shown().
    setWindowTitle(QStringLiteral("调拨入明细显示"));
    resize(900, 600);
    auto *main = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    auto edit = [this](const char *name) { return box<QLineEdit>(this, name); };
    Edit_billno = edit("Edit_billno");
    Edit_billno->setEnabled(false);
    DateTimePicker_billdate = box<QDateTimeEdit>(this, "DateTimePicker_billdate");
    DateTimePicker_billdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Edit_kfname = edit("Edit_kfname");
    Edit_kfbh = edit("Edit_kfbh");
    Edit_bckfname = edit("Edit_bckfname");
    Edit_bckfbh = edit("Edit_bckfbh");
    // The bill number and both room numbers are disabled. The other boxes stay enabled and
    // PrepareReport prints their current text, so a change typed here reaches the printout even
    // though nothing is stored.
    for (QLineEdit *e : {Edit_kfbh, Edit_bckfbh})
        e->setEnabled(false);
    Edit_jsr = edit("Edit_jsr");
    Edit_zje = edit("Edit_zje");
    Edit_djje = edit("Edit_djje");
    Edit_yjje = edit("Edit_yjje");
    Edit_jzzt = edit("Edit_jzzt");
    Edit_bz = edit("Edit_bz");
    const std::pair<const char *, QWidget *> boxes[] = {
        {"单据编号", Edit_billno}, {"单据时间", DateTimePicker_billdate}, {"拨入库房", Edit_kfname},
        {"拨入库房编号", Edit_kfbh}, {"拨出库房", Edit_bckfname},       {"拨出库房编号", Edit_bckfbh},
        {"经手人", Edit_jsr},      {"总金额", Edit_zje},                 {"未结金额", Edit_djje},
        {"已结金额", Edit_yjje},   {"结账状态", Edit_jzzt},              {"备注", Edit_bz}};
    // Three pairs go on each row: i = 4 (拨出库房) lands on row 1, with its label in column 2 and its
    // box in column 3. The twelve boxes fill rows 0 to 3 and columns 0 to 5.
    int i = 0;
    for (const auto &[label, w] : boxes) {
        g->addWidget(new QLabel(QString::fromUtf8(label), this), i / 3, (i % 3) * 2);
        g->addWidget(w, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    main->addLayout(g);
    auto *lines = new QGroupBox(QStringLiteral("入库单明细"), this);
    auto *ll = new QVBoxLayout(lines);
    ADOQ3 = new grid::Dataset(this);
    DBGridEh1 = ui::make<grid::DataGrid>(lines, QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(ADOQ3);
    // The footer shows 合计 under the product code, the line count under the name and the sum of
    // fact_money under the total.
    DBGridEh1->setColumns({grid::column("material_id", "产品编号", 170).footerText("合计"),
                           grid::column("material_name", "产品名称", 150).footerCount(),
                           grid::column("material_no", "产品型号", 90), grid::column("unit", "单位", 45),
                           grid::column("amount", "数量", 60), grid::column("unit_price", "单价", 70),
                           grid::column("fact_money", "总金额", 80).footerSum()});
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setFooterRowCount(1);
    ll->addWidget(DBGridEh1);
    main->addWidget(lines, 1);
    auto *cmd = new QHBoxLayout;
    BitBtn1 = optical::button(this, "BitBtn1", QStringLiteral("打印"));
    Button1 = optical::button(this, "Button1", QStringLiteral("表样"));
    // The 表样 button, which opens the report designer, is hidden, so only 打印 and 返回 show.
    Button1->hide();
    BitBtn_Close = optical::button(this, "BitBtn_Close", QStringLiteral("返回"));
    cmd->addStretch();
    cmd->addWidget(BitBtn1);
    cmd->addWidget(Button1);
    cmd->addWidget(BitBtn_Close);
    main->addLayout(cmd);
    ui::on(BitBtn1, &QPushButton::clicked, this, &TForm_dbrmx::BitBtn1Click);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_dbrmx::Button1Click);
    connect(BitBtn_Close, &QPushButton::clicked, this, &QWidget::close);
}

void TForm_dbrmx::shown()
{
    // Without both texts the boxes keep whatever they held. The date text is required even though
    // only its day is used.
    if (ViewBillNo.trimmed().isEmpty() || ViewBillDate.trimmed().isEmpty())
        return;
    const QSqlDatabase c = optical::conn();
    const auto t = transfers::viewedTransfer(c, ViewBillNo);
    // With no matching bill every box is cleared except 结账状态, which keeps its previous text.
    Edit_billno->setText(t ? t->billNo : QString());
    Edit_kfname->setText(t ? t->roomName : QString());
    Edit_kfbh->setText(t ? t->roomId : QString());
    Edit_bckfname->setText(t ? t->otherRoomName : QString());
    Edit_bckfbh->setText(t ? t->otherRoomId : QString());
    Edit_jsr->setText(t ? t->handler : QString());
    Edit_zje->setText(t ? t->total.toString() : QString());
    Edit_djje->setText(t ? t->outstanding.toString() : QString());
    Edit_yjje->setText(t ? t->paid.toString() : QString());
    Edit_bz->setText(t ? t->note : QString());
    if (t)
        Edit_jzzt->setText(t->settled ? QStringLiteral("已结清") : QStringLiteral("未结清"));
    // A date that bills::dayOf cannot parse leaves the picker on its earlier value.
    const QDate d = bills::dayOf(ViewBillDate);
    if (d.isValid())
        DateTimePicker_billdate->setDate(d);
    // The lines are read by the number the header query returned, not by ViewBillNo itself.
    transfers::openTransferLines(ADOQ3, c, Edit_billno->text());
    // The total shown is the lines' sum.
    db::Decimal sum;
    // This replaces the stored total_money set above: lines of 120.00 and 80.50 show 200.50
    // whatever the header holds.
    for (int row = 0; row < ADOQ3->recordCount(); ++row)
        sum = sum + db::Decimal::fromVariant(ADOQ3->value(row, QStringLiteral("fact_money")));
    Edit_zje->setText(sum.toString());
}

void TForm_dbrmx::PrepareReport(report::Report &r)
{
    // The header dataset goes in under ADOQ5 for the bill in the number box. The lines are ADOQ3
    // exactly as shown() loaded them, so PrepareReport must run after shown().
    distribution::bindPrintHeader(r, QStringLiteral("ADOQ5"), optical::conn(), Edit_billno->text(), true);
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ3);
    // Each variable takes the trimmed box text, so any change made in the window is printed.
    r.setVariable(QStringLiteral("var_djbh"), Edit_billno->text().trimmed());
    r.setVariable(QStringLiteral("var_kfmc"), Edit_kfname->text().trimmed());
    r.setVariable(QStringLiteral("var_dwmc"), Edit_bckfname->text().trimmed());
    r.setVariable(QStringLiteral("var_jsr"), Edit_jsr->text().trimmed());
    r.setVariable(QStringLiteral("var_bz"), Edit_bz->text().trimmed());
    const QDate d = DateTimePicker_billdate->date();
    // The date parts go out as plain numbers, so month 3 prints as "3", not "03".
    r.setVariable(QStringLiteral("var_year"), QString::number(d.year()));
    r.setVariable(QStringLiteral("var_month"), QString::number(d.month()));
    r.setVariable(QStringLiteral("var_day"), QString::number(d.day()));
}

void TForm_dbrmx::BitBtn1Click()
{
    report::Report r;
    // If the template fails to load, the click ends with no preview and no message from this code.
    if (!r.load(sys::programPath(QStringLiteral("printtable/cldbr.frf"))))
        return;
    PrepareReport(r);
    r.preview(this);
}

void TForm_dbrmx::Button1Click()
{
    report::Report r;
    if (!r.load(sys::programPath(QStringLiteral("printtable/cldbr.frf"))))
        return;
    // For designing, only the lines are bound; the ADOQ5 header and the variables are left out.
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ3);
    r.design(this);
}
