/*
 * Defines the three store-side bill-head kinds (internal receipt, goods issue, internal return)
 * and StoreHeadWindow, which shows them. Each kind is built once in a function-local static from
 * storeHeadKind and then adjusted. memberKind maps a distribution Member to one of them, and
 * registerHeads registers each window class with its kind. setupStoreHead adds, as the kind asks,
 * the source-bill box and import button, the request box, the child buttons and the price-standard
 * combo, and rewires the partner and goods pickers. The click handlers check the head boxes, write
 * through writeView and reload the bill on success, with takeOverEntry_ naming the box that
 * started a take-over.
 */
#include "distribution/heads.h"
#include "bills/kind_registry.h"
#include "bills/stored_bill.h"
#include "bills/take_over.h"
#include "distribution/batch_posting.h"
#include "optical/batch_window.h"
#include "optical/posting.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/picker.h"
#include "common/context.h"
#include "common/forms.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

// QPointer globals that become null when their head window is destroyed.
QPointer<TForm_nbcgrk> Form_nbcgrk;
QPointer<TForm_pl_pf> Form_pl_pf;
QPointer<TForm_nbplth> Form_nbplth;

// Each constructor builds the head from its kind's shared static instance.
TForm_nbcgrk::TForm_nbcgrk(QWidget *parent) : Window(Form_nbcgrk, parent)
{
    setupStoreHead(distribution::internalReceipt());
}
TForm_pl_pf::TForm_pl_pf(QWidget *parent) : Window(Form_pl_pf, parent) { setupStoreHead(distribution::goodsIssue()); }
TForm_nbplth::TForm_nbplth(QWidget *parent) : Window(Form_nbplth, parent)
{
    setupStoreHead(distribution::internalReturn());
}

namespace distribution {

using db::Refusal;

namespace {

using ui::kInfo;
// Shown by takeOverChecks and Button1Click when currentYear() is empty.
const QString kNoYear = QStringLiteral("当前年度信息不能为空，请在单位基本信息表中填写完整！");

} // namespace

// The head kind with the amount caption, the partner treated as a room and named as the source,
// and the save button off; goodsIssue turns partnerIsRoom back off.
bills::BillKind storeHeadKind(const char *cls, const char *caption, const char *flag, const char *kclx,
                              const char *templ)
{
    bills::BillKind k = optical::headKind(cls, caption, flag, kclx, templ, QStringLiteral("产品数量"));
    k.partnerIsRoom = true;
    bills::nameOtherRoom(k, QStringLiteral("来源"));
    k.head.saveHeader = false; // 保存单据 is never shown on these heads
    return k;
}

// The order of the items matters: ComboBox_jgbzChange maps index 0 and 1 to jj, 2 to xjjg and 3 to
// phjg.
QStringList storePrices()
{
    return {QStringLiteral("0.自定义价格"), QStringLiteral("1.进价"), QStringLiteral("2.出库价格"),
            QStringLiteral("3.发货价格")};
}

const bills::BillKind &internalReceipt()
{
    // Built on first call and kept for the program's life, so the returned reference stays valid
    // for windows and take-over objects.
    static const bills::BillKind k = [] {
        bills::BillKind k = storeHeadKind("TForm_nbcgrk", "内部采购入库", "1", "NR", "jp_nbrk.frf");
        // Takes over stored bills with flag "6" and kclx "FH", the values goodsIssue is built
        // with.
        k.takeOver = bills::issueTakeOver("6", "FH");
        k.store.requestFlag = QStringLiteral("1");
        k.store.priceItems = storePrices();
        k.children = bills::childrenOf(QStringLiteral("TForm_nbplrk"), QStringLiteral("入库"));
        k.store.print = bills::HeadPrint::Receipt;
        return k;
    }();
    return k;
}

const bills::BillKind &goodsIssue()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = storeHeadKind("TForm_pl_pf", "商品出库处理", "6", "FH", "jp_phd1.frf");
        // The issue's partner is a customer, so the partner boxes are not read as the other room.
        k.partnerIsRoom = false;
        k.partnerRequired = false; // an issue may be stored without a customer
        k.head.oweSide = QStringLiteral("2");
        k.stockCheck = true;
        k.head.roomGoods = true;
        k.roomLabel = QStringLiteral("出库库房");
        k.partnerLabel = QStringLiteral("销售客户");
        k.amountLabel = QStringLiteral("出库数量");
        k.msgNoAmount = QStringLiteral("订货数量不能为空,请重新填写");
        k.msgNoPrice = QStringLiteral("订货单价不能为空,请重新填写");
        k.partnerCodeLabel = QStringLiteral("客户编号");
        // With this off, addChecks and childChecks skip the test that the room and the partner
        // differ.
        k.store.sameRoomRefused = false;
        k.store.requestFlag = QStringLiteral("6");
        // The request box and its button are still built in setupStoreHead, then hidden.
        k.store.requestShown = false;
        k.store.requestCaption = QStringLiteral("导入");
        // Read through the same index map as storePrices: "2.批发价" fills from xjjg and "3.建议零售价"
        // from phjg.
        k.store.priceItems = {QStringLiteral("0.自定义价格"), QStringLiteral("1.进价"), QStringLiteral("2.批发价"),
                        QStringLiteral("3.建议零售价")};
        k.children = bills::childrenOf(QStringLiteral("TForm_plpf"), QStringLiteral("批发"));
        // The grid and the list are the issue's way to take over a head-company shipment list, which the shipment's
        // own grid and list write as a batch document.
        k.store.lensButton = QStringLiteral("BitBtn_pldbcjp");
        // Object names for the two child buttons in place of the kind's default names.
        k.store.goodsButton = QStringLiteral("BitBtn_pldbcjj");
        k.store.print = bills::HeadPrint::Issue;
        return k;
    }();
    return k;
}

const bills::BillKind &internalReturn()
{
    static const bills::BillKind k = [] {
        bills::BillKind k = storeHeadKind("TForm_nbplth", "镜片镜架内部批量退货", "3", "NT", "yj_nbplth.frf");
        // With stockCheck set, HeadTakeOver::checkStock compares the copied lines with the room's
        // stock.
        k.stockCheck = true;
        k.head.roomGoods = true;
        // Renames the other room after storeHeadKind has named it "来源".
        bills::nameOtherRoom(k, QStringLiteral("源供"));
        // A return sends back what a stock-in received: the stock-in's room is this bill's room, its source room
        // (when it names one) this bill's source room.
        k.takeOver = bills::stockInReturnTakeOver();
        k.store.importCaption = QStringLiteral("导入");
        k.store.requestFlag = QStringLiteral("3");
        k.store.requestCaption = QStringLiteral("导入");
        k.store.priceItems = storePrices();
        k.children = bills::childrenOf(QStringLiteral("TForm_nbplth"), QStringLiteral("退货"));
        k.store.print = bills::HeadPrint::Plain;
        return k;
    }();
    return k;
}

// ---- Window --------------------------------------------------------------------------------------------------------

namespace {

// Wraps a click in ui::guarded; tying the connection to context removes it when context is
// destroyed.
void clicked(QAbstractButton *b, QObject *context, std::function<void()> fn)
{
    QObject::connect(b, &QAbstractButton::clicked, context, [fn = std::move(fn)] { ui::guarded(fn); });
}

} // namespace

StoreHeadWindow::StoreHeadWindow(QWidget *parent, bool enterAsTab) : optical::BillHeadWindow(parent, enterAsTab) {}

void StoreHeadWindow::setupStoreHead(const bills::BillKind &k)
{
    // setupHead(k) runs first; the steps below then look up and adjust the head's labels, panels
    // and boxes.
    setupHead(k);
    using optical::box;
    using optical::button;
    // The partner code's caption.
    for (QLabel *l : findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (l->text() == QStringLiteral("单位编号"))
            l->setText(k.partnerCodeLabel);
    // For room partners the partner boxes become the other-room boxes under new object names, so
    // headValues and headLoaded read them as a room.
    if (k.partnerIsRoom) {
        Edit_ckkf = Edit_dwname;
        Edit_ckkf->setObjectName(QStringLiteral("Edit_ckkf"));
        Edit_ckkfbh = Edit_dwbh;
        Edit_ckkfbh->setObjectName(QStringLiteral("Edit_ckkfbh"));
    }

    // The partner picker lists rooms (room partners) or customers.
    auto *partnerGrid = Panel2->findChild<grid::DataGrid *>(k.head.name(QStringLiteral("DBGridEh2")));
    // The grid may be absent; its columns are replaced only for room partners.
    if (partnerGrid && k.partnerIsRoom)
        partnerGrid->setColumns({grid::column("provider_id", "库房编号", 100),
                                 grid::column("provider_name", "库房名称", 150),
                                 grid::column("lxmc", "库房类型", 100)});
    if (k.partnerIsRoom)
        if (auto *add = Panel2->findChild<QPushButton *>(k.head.name(QStringLiteral("BitBtn1"))))
            add->hide(); // rooms are not added from here
    // Removes every slot of this window on Panel2's search signal, so only the search below runs.
    disconnect(Panel2, &ui::PickerPanel::searchRequested, this, nullptr);
    connect(Panel2, &ui::PickerPanel::searchRequested, this, [this](const QString &t) {
        ui::guarded([this, t] {
            // The kind is read at each search, not when the connection is made.
            if (kind().partnerIsRoom)
                lookups().roomPartners(ADOQ2, t);
            else
                lookups().partners(ADOQ2, QStringLiteral("2"), t);
        });
    });

    // The goods picker also carries the prices of the price standard.
    disconnect(Panel3, &ui::PickerPanel::searchRequested, this, nullptr);
    connect(Panel3, &ui::PickerPanel::searchRequested, this, [this](const QString &t) {
        ui::guarded([this, t] {
            // The two extra columns are the prices that ComboBox_jgbzChange copies into the price
            // box.
            lookups().headGoods(ADOQ3, kind(), Edit_kfbh->text(), t,
                                {QStringLiteral("a.xjjg"), QStringLiteral("a.phjg")});
        });
    });

    // With no vertical layout the new row is never inserted; otherwise it becomes the layout's
    // second item.
    auto *main = qobject_cast<QVBoxLayout *>(layout());
    auto *row = new QHBoxLayout;
    // The source-bill box is built only for room partners whose kind asks for it, and the import
    // button only when the kind has a take-over rule.
    if (k.store.sourceBillBox && k.partnerIsRoom) {
        Edit_ck_billno = box<QLineEdit>(this, "Edit_ck_billno");
        row->addWidget(new QLabel(k.store.sourceBillLabel, this));
        row->addWidget(Edit_ck_billno);
        if (k.takeOver) {
            BitBtn_import = button(this, "BitBtn_import", k.store.importCaption);
            row->addWidget(BitBtn_import);
            clicked(BitBtn_import, this, [this] { BitBtn_importClick(); });
        }
    }
    // The request widgets are built whenever the kind has a request flag.
    if (!k.store.requestFlag.isEmpty()) {
        auto *label = new QLabel(k.store.requestLabel, this);
        Edit_drddbh = box<QLineEdit>(this, "Edit_drddbh");
        Button1 = button(this, "Button1", k.store.requestCaption);
        row->addWidget(label);
        row->addWidget(Edit_drddbh);
        row->addWidget(Button1);
        clicked(Button1, this, [this] { Button1Click(); });
        if (!k.store.requestShown)
            for (QWidget *w : std::initializer_list<QWidget *>{label, Edit_drddbh, Button1})
                w->hide();
    }
    row->addStretch();
    // Both child buttons depend only on the lens child's name being non-empty.
    if (!k.children.lens.isEmpty()) {
        BitBtn_pljzjp = button(this, k.store.lensButton.toLatin1().constData(), k.children.lensCaption);
        BitBtn_pljzjj = button(this, k.store.goodsButton.toLatin1().constData(), k.children.goodsCaption);
        row->addWidget(BitBtn_pljzjp);
        row->addWidget(BitBtn_pljzjj);
        clicked(BitBtn_pljzjp, this, [this] { BitBtn_pljzjpClick(); });
        clicked(BitBtn_pljzjj, this, [this] { BitBtn_pljzjjClick(); });
    }
    // Each button captures its OwnBill by value, so the lambda keeps its own copy of the entry.
    for (const bills::BillKind::Children::OwnBill &m : k.children.ownBills) {
        QPushButton *b = button(this, m.button.toLatin1().constData(), m.caption);
        row->addWidget(b);
        clicked(b, this, [this, m] { openOwnBillChild(m); });
    }
    if (main)
        main->insertLayout(1, row);

    // The combo goes into the price box's grid at row 2 and starts with no standard chosen.
    if (!k.store.priceItems.isEmpty()) {
        ComboBox_jgbz = box<QComboBox>(Edit_cl_dj->parentWidget(), "ComboBox_jgbz");
        ComboBox_jgbz->addItems(k.store.priceItems);
        ComboBox_jgbz->setCurrentIndex(-1);
        if (auto *g = qobject_cast<QGridLayout *>(Edit_cl_dj->parentWidget()->layout())) {
            g->addWidget(new QLabel(QStringLiteral("价格标准"), Edit_cl_dj->parentWidget()), 2, 0);
            g->addWidget(ComboBox_jgbz, 2, 1);
        }
        connect(ComboBox_jgbz, &QComboBox::activated, this, [this] { ui::guarded([this] { ComboBox_jgbzChange(); }); });
    }
    // A picked goods takes its price from the chosen standard.
    connect(Panel3, &ui::PickerPanel::chosen, this, [this] {
        if (!ComboBox_jgbz)
            return;
        if (ComboBox_jgbz->currentIndex() >= 0)
            ComboBox_jgbzChange();
        ComboBox_jgbz->setFocus();
    });
}

void StoreHeadWindow::headValues(bills::BillHeader &h) const
{
    // Only room partners carry other-room values; for other kinds Edit_ckkf and Edit_ckkfbh are
    // never set.
    if (!kind().partnerIsRoom)
        return;
    h.otherRoomId = Edit_ckkfbh->text().trimmed();
    h.otherRoomName = Edit_ckkf->text().trimmed();
    h.sourceBill = Edit_ck_billno ? Edit_ck_billno->text().trimmed() : QString();
}

// A child's supplier is the goods' own, chosen in the child: the head's partner (a room, or the customer of an
// issue) is the bill's other side.
bills::BillHeader StoreHeadWindow::childHeader() const
{
    // Partner fields are cleared and the partner boxes become the other room; the source bill is
    // set only when its box exists.
    bills::BillHeader h = BillHeadWindow::childHeader();
    h.partnerName.clear();
    h.partnerId.clear();
    h.otherRoomName = Edit_dwname->text();
    h.otherRoomId = Edit_dwbh->text();
    if (Edit_ck_billno)
        h.sourceBill = Edit_ck_billno->text();
    return h;
}

void StoreHeadWindow::clearmain()
{
    // The base clear runs first; the source-bill box exists only on heads that built it.
    BillHeadWindow::clearmain();
    // The next bill takes over no source bill of its own accord.
    if (Edit_ck_billno)
        Edit_ck_billno->clear();
}

void StoreHeadWindow::headLoaded(const bills::BillHeader &h)
{
    if (Edit_ck_billno)
        Edit_ck_billno->setText(h.sourceBill);
    // An empty stored room id leaves the box as it was.
    if (kind().partnerIsRoom && !h.otherRoomId.isEmpty())
        Edit_ckkfbh->setText(h.otherRoomId);
}

bool StoreHeadWindow::addChecks()
{
    // Compares trimmed numbers: room "01" with partner "01" is refused.
    if (kind().store.sameRoomRefused && Edit_kfbh->text().trimmed() == Edit_dwbh->text().trimmed()) {
        info(ui::kInfo, QStringLiteral("不能从相同单位调拨,请重新选择"), Button7);
        return false;
    }
    return true;
}

// Checks run in order, bill number, room, supplier, addChecks, year; the first failure shows its
// message and stops.
bool StoreHeadWindow::takeOverChecks()
{
    const bills::BillKind &k = kind();
    if (Edit_billno->text().trimmed().isEmpty()) {
        info(ui::kInfo, k.msgNoBillNo, Edit_billno);
        return false;
    }
    if (Edit_kfbh->text().trimmed().isEmpty()) {
        info(ui::kInfo, k.msgNoRoom, Edit_kfname);
        return false;
    }
    if (Edit_dwbh->text().trimmed().isEmpty()) {
        info(ui::kInfo, QStringLiteral("供货单位不能为空,请重新输入"), Edit_dwname);
        return false;
    }
    if (!addChecks())
        return false;
    if (currentYear().isEmpty()) {
        info(ui::kInfo, kNoYear);
        return false;
    }
    return true;
}

void StoreHeadWindow::clearEntry()
{
    // While a take-over runs, takeOverEntry_ names the box that started it, and only that box is
    // cleared.
    if (takeOverEntry_)
        takeOverEntry_->clear();
    else
        BillHeadWindow::clearEntry();
}

void StoreHeadWindow::BitBtn_importClick()
{
    if (!writeView().readIfDue())
        return;
    // The import button exists only when the kind has a take-over rule, so the rule is there.
    const bills::TakeOverRule &rule = *kind().takeOver;
    const QString src = Edit_ck_billno->text().trimmed();
    if (src.isEmpty()) {
        plain(rule.msgEmpty, Edit_ck_billno);
        return;
    }
    if (!ask(kInfo, QString(rule.msgAsk).arg(src))) {
        plain(QStringLiteral("放弃导入!"));
        return;
    }
    if (!takeOverChecks())
        return;
    // The header is read before the write, and its bill number is the one reloaded on success.
    const bills::BillHeader h = values();
    const db::WriteOutcome written =
        db::Write::outcome([&] { bills::takeOverBill(optical::conn(), kind(), h, src); });
    // takeOverEntry_ names the source box until this function returns and is then restored.
    const QScopedValueRollback<QLineEdit *> entry(takeOverEntry_, Edit_ck_billno);
    writeView().show(written, {.failed = QStringLiteral("事务执行失败!"), .saved = QStringLiteral("导入成功!"),
                                 .caption = {}},
                       [&] { LoadBill(h.billNo); });
    // A refusal aimed at the source box selects its text for retyping.
    if (const db::Refusal *r = written.refusal(); r && r->focus() == QLatin1String("Edit_ck_billno"))
        Edit_ck_billno->selectAll();
}

void StoreHeadWindow::Button1Click()
{
    if (!writeView().readIfDue())
        return;
    const QString no = Edit_billno->text().trimmed(), req = Edit_drddbh->text().trimmed();
    if (no.isEmpty()) {
        plain(QStringLiteral("本单定单编码不存在,请选择!"), Edit_billno);
        return;
    }
    if (req.isEmpty()) {
        plain(QStringLiteral("被导入的定单号码不存在!"), Edit_drddbh);
        return;
    }
    // The same object checks the request here and writes it below; takeOverRequest checks it
    // again.
    HeadTakeOver take(optical::conn(), kind());
    if (!take.requestQualifies(req)) {
        info(kInfo, QStringLiteral("你提供的定单:") + req + QStringLiteral("不符条件,无法完成导入操作!"));
        return;
    }
    if (!ask(kInfo, QStringLiteral("这种导入操作将直接覆盖当前定单表中原来的数据,继续执行吗?")))
        return;
    if (currentYear().isEmpty()) {
        info(ui::kInfo, kNoYear);
        return;
    }
    // While the write and its outcome run, the request box is the entry that clearEntry clears.
    const QScopedValueRollback<QLineEdit *> entry(takeOverEntry_, Edit_drddbh);
    writeView().write([&] { take.takeOverRequest(values(), req); },
                        {.failed = QStringLiteral("导入失败!"), .saved = QStringLiteral("导入成功!"), .caption = {}},
                        [&] { LoadBill(no); });
}

void StoreHeadWindow::ComboBox_jgbzChange()
{
    const int i = ComboBox_jgbz->currentIndex();
    // With no standard chosen, only room-partner heads show a message.
    if (i < 0) {
        if (kind().partnerIsRoom)
            plain(QStringLiteral("价格标准不能为空,请选择!"), ComboBox_jgbz);
        return;
    }
    // "0.自定义价格" starts from the purchase price as "1.进价" does; the user may overtype it.
    if (!ADOQ3->isOpen() || ADOQ3->currentRow() < 0)
        return;
    // Indexes map onto the goods picker's fields, clamped at 3: index 2 reads xjjg, index 3 reads
    // phjg.
    static const char *const fields[] = {"jj", "jj", "xjjg", "phjg"};
    Edit_cl_dj->setText(db::fmtNum(ADOQ3->value(QLatin1String(fields[qMin(i, 3)]))));
}

bool StoreHeadWindow::childChecks(bool lens)
{
    // Handler, room, supplier and the same-room test are checked in that order.
    if (Edit_jsr->text().trimmed().isEmpty()) {
        info(ui::kInfo, QStringLiteral("经手人不能为空,请重新输入"), Edit_jsr);
        return false;
    }
    if (Edit_kfbh->text().trimmed().isEmpty()) {
        info(ui::kInfo, QStringLiteral("库房名称不能为空,请重新输入"), Edit_kfname);
        return false;
    }
    if (Edit_dwbh->text().trimmed().isEmpty()) {
        // The room wording is used only for the lens child of a room-partner head.
        info(ui::kInfo,
             lens && kind().partnerIsRoom ? QStringLiteral("来源库房不能为空,请重新输入")
                                     : QStringLiteral("供货单位不能为空,请重新输入"),
             Edit_dwname);
        return false;
    }
    if (kind().store.sameRoomRefused && Edit_kfbh->text().trimmed() == Edit_dwbh->text().trimmed()) {
        info(ui::kInfo, QStringLiteral("\"库房编号\"和产品\"来源库房编号\"不能相同,请重新选择!"), Button7);
        return false;
    }
    return true;
}

void StoreHeadWindow::openChild(bool lens)
{
    if (!childChecks(lens))
        return;
    // The grid's bill is the one in the number box; a stored bill must be a batch bill of the button's class.
    QString billNo;
    // The number box's bill is checked only when ADOQ4 is open with rows; otherwise billNo stays
    // empty.
    if (ADOQ4->isOpen() && ADOQ4->recordCount() > 0) {
        billNo = Edit_billno->text().trimmed();
        const auto h = store().header(billNo);
        // Class codes "01" and "03" count as lens, so a class "02" batch bill opened from the lens
        // button is refused.
        const bool lensBill = h && (h->classCode == QLatin1String("01") || h->classCode == QLatin1String("03"));
        if (!h || !h->batch || lensBill != lens) {
            plain(lens ? QStringLiteral("本单据不是镜片的批量入库,无法进行格式转换,过程执行失败1!")
                       : QStringLiteral("本单据不是镜架的批量入库,无法进行格式转换,过程执行失败1!"));
            return;
        }
    }
    // The lens flag picks which child window opens.
    openBatchChild(lens, lens ? kind().children.lens : kind().children.goods, billNo);
    // What the child wrote shows at once.
    if (!Edit_billno->text().trimmed().isEmpty() && store().stored(Edit_billno->text()))
        LoadBill(Edit_billno->text().trimmed());
}

// A member that writes bills of its own opens on the head's rooms, handler and note only: the bill on show here is
// not its bill.
void StoreHeadWindow::openOwnBillChild(const bills::BillKind::Children::OwnBill &member)
{
    // The child gets the head's header without bill number or source bill; setHeader is called
    // only if the window is a BatchWindow.
    if (!childChecks(member.lens))
        return;
    bills::BillHeader h = childHeader();
    h.billNo.clear();
    h.sourceBill.clear();
    forms::open(member.window, this, forms::ShowMode::Modal, [h](QWidget *w) {
        if (auto *b = dynamic_cast<optical::BatchWindow *>(w))
            b->setHeader(h);
    });
}

void StoreHeadWindow::BitBtn_pljzjpClick() { openChild(true); }
void StoreHeadWindow::BitBtn_pljzjjClick() { openChild(false); }

void StoreHeadWindow::reportPrepared(report::Report &r)
{
    // var_ckdh is always set, empty when the head has no source-bill box.
    const QString no = Edit_billno->text().trimmed();
    const QSqlDatabase db = optical::conn();
    r.setVariable(QStringLiteral("var_ckdh"), Edit_ck_billno ? Edit_ck_billno->text().trimmed() : QString());
    // The kind's print style picks the datasets and variables bound.
    switch (kind().store.print) {
    case bills::HeadPrint::Partner:
        bindPrintHeader(r, QStringLiteral("ADOQ5"), db, no, true);
        break;
    case bills::HeadPrint::Issue: {
        bindPrintLines(r, QStringLiteral("frDBDataSet_prn1"), db, no);
        // The issue prints the stored bill's amount and money totals from the store.
        const auto [amount, money] = store().totals(no);
        r.setVariable(QStringLiteral("var_sl1"), amount);
        r.setVariable(QStringLiteral("var_je1"), money);
        r.setVariable(QStringLiteral("var_bt"), QStringLiteral("出库单"));
        r.setVariable(QStringLiteral("var_rq"), QStringLiteral("出库日期"));
        r.setVariable(QStringLiteral("var_dwmd"), Edit_dwname->text().trimmed());
        r.setVariable(QStringLiteral("var_dw"), QStringLiteral("接收单位"));
        r.setVariable(QStringLiteral("var_ry"), QStringLiteral("出库人"));
        r.setVariable(QStringLiteral("beizhu"), Edit_bz->text().trimmed());
        r.setVariable(QStringLiteral("var_zje"), QString());
        break;
    }
    // A receipt adds the payment variables, then binds the plain header.
    case bills::HeadPrint::Receipt:
        r.setVariable(QStringLiteral("var_yfk"), Edit_zje->text());
        r.setVariable(QStringLiteral("var_sfk"), Edit_yjje ? Edit_yjje->text() : QString());
        r.setVariable(QStringLiteral("var_wfk"), Edit_djje ? Edit_djje->text() : QString());
        [[fallthrough]];
    case bills::HeadPrint::Plain:
        bindPrintHeader(r, QStringLiteral("ADOQ5"), db, no, false);
        break;
    }
}

// Any value outside the three members falls back to the goods issue.
const bills::BillKind &memberKind(Member m)
{
    switch (m) {
    case Member::Issue: return goodsIssue();
    case Member::StockIn: return internalReceipt();
    case Member::Return: return internalReturn();
    }
    return goodsIssue();
}

void registerHeads()
{
    using forms::ShowMode;
    // Each window class is registered with its kind; the receipt and the return also get an extra
    // form name, the issue none.
    bills::registerKindWindow<TForm_nbcgrk>(internalReceipt(), true, ShowMode::Modal, QStringLiteral("TForm_storexs"));
    bills::registerKindWindow<TForm_pl_pf>(goodsIssue(), true, ShowMode::Modal);
    bills::registerKindWindow<TForm_nbplth>(internalReturn(), true, ShowMode::Modal,
                                            QStringLiteral("TForm_nboutstorexs"));
}

} // namespace distribution
