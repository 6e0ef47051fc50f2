/*
 * Implements the till's retail sale window: a goods search panel (ADOQ2), entry boxes for one
 * line, the bill's lines (ADOQ3), a payment panel (Panel1) and a list of the cashier's own sales
 * (ADOQ_cx). Database reads and writes go through the SaleStore made by store(). Writes run
 * through view_, and the handlers that act on the shown bill first call view_.readIfDue() and stop
 * when it answers false. A bill number is drawn only when a first line passes the window's checks.
 * Settling is done by the store, and a receipt printed later reuses the tender remembered from the
 * last settlement of the same bill.
 */
#include "till/sale.h"
#include "bills/bill_kind.h"
#include "database/records/partners.h"
#include "platform/db/decimal.h"
#include "platform/db/write.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "platform/ui/money.h"
#include "platform/ui/period.h"
#include "common/routines.h"
#include "till/context.h"
#include "common/forms.h"
#include "till/info.h"
#include "platform/ui/ui.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QMenu>
#include <QToolButton>

namespace till {

// Guarded pointer passed to the Window base in the constructor; it turns null once the window is
// destroyed.
QPointer<TForm_store_xs1> Form_store_xs1;

namespace {

using ui::kInfo;
// References to the records constants, not copies, for the walk-in customer's id and name.
const QString &kWalkInId = records::kWalkInCustomer;
const QString &kWalkInName = records::kWalkInCustomerName;

QString trimmed(const QLineEdit *e) { return e->text().trimmed(); }

// Empty when ui::boxNumber cannot read the text, so callers test it before they use the value.
std::optional<db::Decimal> number(const QString &text) { return ui::boxNumber(text); }

} // namespace

// view_ is given reopenLines to read the bill's lines again and clearEntry to empty the entry
// boxes and hide the payment panel, with bills::kBillReadAgain as its message.
TForm_store_xs1::TForm_store_xs1(QWidget *parent)
    : Window(Form_store_xs1, parent),
      view_(this, [this] { reopenLines(); }, [this] { clearEntry(); }, bills::kBillReadAgain)
{
    setupUi(this);

    ADOQ3 = new grid::Dataset(this);
    ADOQ3->setObjectName(QStringLiteral("ADOQ3"));
    // Lines grid: the footers show 合计, the row count under the name, and sums under quantity,
    // price and amount; 球镜, 柱镜 and 备注 are kept as hidden columns.
    DBGridEh4->setColumns({
        {.fieldName = "material_id", .title = "商品编号", .width = 110,
         .footer = {.kind = grid::FooterKind::StaticText, .valueText = "合计"}},
        {.fieldName = "material_name", .title = "商品名称", .width = 160, .footer = {.kind = grid::FooterKind::Count}},
        {.fieldName = "material_no", .title = "商品型号", .width = 90},
        {.fieldName = "material_unit", .title = "单位", .width = 50},
        {.fieldName = "amount", .title = "数量", .width = 60, .footer = {.kind = grid::FooterKind::Sum}},
        {.fieldName = "unit_price", .title = "单价", .width = 70, .footer = {.kind = grid::FooterKind::Sum}},
        {.fieldName = "fact_money", .title = "总金额", .width = 80, .footer = {.kind = grid::FooterKind::Sum}},
        {.fieldName = "tmcode", .title = "条码", .width = 110},
        {.fieldName = "p_qjds", .title = "球镜", .visible = false},
        {.fieldName = "p_zjds", .title = "柱镜", .visible = false},
        {.fieldName = "note", .title = "备注", .visible = false},
    });
    DBGridEh4->setFooterRowCount(1);
    DBGridEh4->setRowSelect(true);
    DBGridEh4->setReadOnly(true);
    DBGridEh4->setDataset(ADOQ3);

    // The payment panel's figures and captions are large, in proportion to the base font.
    for (QLineEdit *e : {Edit_ys, Edit_ss, Edit_sk, Edit_zl}) {
        QFont f = e->font();
        f.setPointSize(f.pointSize() + 8);
        f.setBold(true);
        e->setFont(f);
    }
    for (QLabel *l : {Label_ys, Label_ss, Label_sk, Label_zl}) {
        QFont f = l->font();
        f.setPointSize(f.pointSize() + 6);
        l->setFont(f);
    }
    // Digits only, and then the validator caps the tender at 14 integer digits and 2 decimals:
    // "123.45" passes, while a third decimal digit or a fifteenth integer digit is refused.
    ui::installDigitOnly(Edit_sk);
    // What an amount can hold: a keystroke beyond it is not taken.
    Edit_sk->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,14}(\\.\\d{0,2})?$")), Edit_sk));

    ADOQ2 = new grid::Dataset(this);
    ADOQ2->setObjectName(QStringLiteral("ADOQ2"));
    DBGridEh2->setColumns({
        {.fieldName = "material_id", .title = "商品编号", .width = 110},
        {.fieldName = "material_name", .title = "商品名称", .width = 160},
        {.fieldName = "material_no", .title = "商品类型", .width = 90},
        {.fieldName = "current_num", .title = "当前库存", .width = 70},
        {.fieldName = "sj", .title = "零售价", .width = 70},
        {.fieldName = "tmcode", .title = "条码", .width = 110},
    });
    DBGridEh2->setRowSelect(true);
    DBGridEh2->setReadOnly(true);
    DBGridEh2->setDataset(ADOQ2);

    ui::installDigitOnly(Edit_cl_amount);
    ui::installDigitOnly(Edit_cl_dj);

    // The index -1 is set before currentIndexChanged is connected below, so no preset period is
    // applied at start.
    ComboBox_sjd->addItems(ui::periodPresets());
    ComboBox_sjd->setCurrentIndex(-1);
    ADOQ_cx = new grid::Dataset(this);
    ADOQ_cx->setObjectName(QStringLiteral("ADOQ_cx"));
    DBGridEh5->setColumns({
        {.fieldName = "bill_id", .title = "单号", .width = 120,
         .footer = {.kind = grid::FooterKind::StaticText, .valueText = "合计"}},
        {.fieldName = "room_id", .title = "库房", .width = 50, .footer = {.kind = grid::FooterKind::Count}},
        {.fieldName = "total_money", .title = "总金额", .width = 70, .footer = {.kind = grid::FooterKind::Sum}},
        {.fieldName = "sfsh", .title = "是否审核", .width = 60},
        {.fieldName = "provider_name", .title = "顾客名称", .width = 80},
        {.fieldName = "user_id", .title = "操作员编号", .width = 70},
        {.fieldName = "handle_man", .title = "操作员", .width = 70},
        {.fieldName = "input_date", .title = "时间", .width = 130},
        {.fieldName = "sh_czymc", .title = "审核操作员", .width = 70},
    });
    DBGridEh5->setFooterRowCount(1);
    DBGridEh5->setRowSelect(true);
    DBGridEh5->setReadOnly(true);
    DBGridEh5->setDataset(ADOQ_cx);

    // Popup menu
    PopupMenu1 = new QMenu(this);
    // N4 and N5 are checkable, and their check state alone is passed to the frame as the
    // visibility of the menu and the tool bar.
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N3 = PopupMenu1->addAction(QStringLiteral("系统设置"));
    N3->setObjectName(QStringLiteral("N3"));
    N4 = PopupMenu1->addAction(QStringLiteral("显示菜单"));
    N4->setObjectName(QStringLiteral("N4"));
    N4->setCheckable(true);
    N5 = PopupMenu1->addAction(QStringLiteral("显示按钮组合"));
    N5->setObjectName(QStringLiteral("N5"));
    N5->setCheckable(true);

    ui::on(BitBtn_new, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn_newClick);
    ui::on(Button4, &QPushButton::clicked, this, &TForm_store_xs1::Button4Click);
    ui::on(Edit_cl_name, &QLineEdit::returnPressed, this, &TForm_store_xs1::Edit_cl_nameEnter);
    ui::on(BitBtn3, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn3Click);
    // Double-clicking a search row takes the goods as BitBtn3 does.
    ui::on(DBGridEh2, &grid::DataGrid::doubleClicked, this, &TForm_store_xs1::BitBtn3Click);
    ui::on(BitBtn4, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn4Click);
    ui::on(BitBtn_Add, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn_AddClick);
    ui::on(DBGridEh4, &grid::DataGrid::doubleClicked, this, &TForm_store_xs1::DBGridEh4DblClick);
    ui::on(BitBtn_Del, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn_DelClick);
    ui::on(BitBtn_del_all, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn_del_allClick);
    ui::on(BitBtn_jsq, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn_jsqClick);
    ui::on(Image1, &QToolButton::clicked, this, &TForm_store_xs1::Panel8Click);
    ui::on(N3, &QAction::triggered, this, &TForm_store_xs1::N3Click);
    ui::on(N4, &QAction::triggered, this, &TForm_store_xs1::N4Click);
    ui::on(N5, &QAction::triggered, this, &TForm_store_xs1::N5Click);
    ui::on(BitBtn_shenhe, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn_shenheClick);
    ui::on(Edit_sk, &QLineEdit::textChanged, this, &TForm_store_xs1::Edit_skChange);
    ui::on(BitBtn_queding, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn_quedingClick);
    ui::on(BitBtn6, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn_CloseClick);
    ui::on(BitBtn_print, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn_printClick);
    // Both print buttons run the same receipt preview.
    ui::on(BitBtn_dayin, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn_printClick);
    ui::on(ComboBox_sjd, &QComboBox::currentIndexChanged, this, &TForm_store_xs1::ComboBox_sjdChange);
    ui::on(BitBtn_query, &QPushButton::clicked, this, &TForm_store_xs1::BitBtn_queryClick);
    ui::on(DBGridEh5, &grid::DataGrid::doubleClicked, this, &TForm_store_xs1::DBGridEh5DblClick);
}

// Uses conn_ while it holds a valid connection, else the shared DM connection; each call makes a
// new SaleStore on that connection.
SaleStore TForm_store_xs1::store() const { return SaleStore(conn_.isValid() ? conn_ : DM->ADOConnection); }

// The header sent with each line write: bill number and partner as the boxes show them, and the
// kind from bills::tillSale().
bills::BillHeader TForm_store_xs1::saleHeader() const
{
    bills::BillHeader h;
    h.billNo = trimmed(Edit_billno);
    h.flag = bills::tillSale().flag;
    h.kclx = bills::tillSale().kclx;
    h.partnerId = trimmed(Edit_dwbh);
    h.partnerName = trimmed(Edit_dwmc);
    return h;
}

// Room and user are trimmed; the terminal id and the MAC address are passed as they are.
Poster TForm_store_xs1::poster() const
{
    const TTillContext &c = context();
    return Poster{c.RoomId.trimmed(), c.CurrentUserId.trimmed(), c.PosId, c.MacAddress};
}

// Focus moves only when a widget is given.
void TForm_store_xs1::say(const QString &caption, const QString &text, QWidget *focus)
{
    ui::info(caption, text);
    if (focus)
        focus->setFocus();
}

// Both ends of the own-sales range start at the current date and time: _b and 1 are the begin date
// and time, _e and 2 are the end date and time.
void TForm_store_xs1::shown()
{
    const QDateTime now = QDateTime::currentDateTime();
    DateTimePicker_e->setDate(now.date());
    DateTimePicker2->setTime(now.time());
    DateTimePicker_b->setDate(now.date());
    DateTimePicker1->setTime(now.time());
    BitBtn_new->setFocus();
}

// Clears the line entry boxes, including the hidden modify flag and cbhsfs, so the next 添加 counts
// as a new line.
void TForm_store_xs1::clearchild()
{
    for (QLineEdit *e : {Edit_cl_name, Edit_cl_bh, Edit_cl_lx, Edit_cl_unit, Edit_cl_amount, Edit_cl_dj, Edit_dqsl,
                         Edit_cbhsfs, Edit_addmodiflag, Edit_childnote})
        e->clear();
}

void TForm_store_xs1::clearmain() { Edit_billno->clear(); }

// LockBill leaves BitBtn_shenhe enabled, so a locked sale can still open the payment panel;
// UnlockBill enables it along with the rest.
void TForm_store_xs1::LockBill()
{
    for (QPushButton *b : {BitBtn_del_all, BitBtn_Add, BitBtn_Del})
        b->setEnabled(false);
}

void TForm_store_xs1::UnlockBill()
{
    for (QPushButton *b : {BitBtn_del_all, BitBtn_shenhe, BitBtn_Add, BitBtn_Del})
        b->setEnabled(true);
}

// Reads the lines of whatever number the box holds, which is empty after 新单.
void TForm_store_xs1::reopenLines() { store().lines(ADOQ3, trimmed(Edit_billno)); }

// Used by view_: clears the entry boxes, resets the paid figure to 0 and hides the payment panel;
// the bill number and its lines stay.
void TForm_store_xs1::clearEntry()
{
    clearchild();
    Edit_ss->setText(QStringLiteral("0"));
    Panel1->hide();
}

// New sale: the number is cleared and drawn later by the first line, the walk-in customer is
// filled in, the lines are read again for the empty number and the edit buttons are unlocked.
void TForm_store_xs1::BitBtn_newClick()
{
    view_.setDue(false); // a new sale: nothing on screen is left to read again
    clearmain();
    clearchild();
    Panel1->hide();
    Edit_dwbh->setText(kWalkInId);
    Edit_dwmc->setText(kWalkInName);
    reopenLines();
    UnlockBill();
    Edit_cl_name->setFocus();
}

void TForm_store_xs1::Button4Click()
{
    // Searches the room's goods by the typed text and shows the results panel with focus in its
    // grid.
    store().searchGoods(ADOQ2, context().RoomId, trimmed(Edit_cl_name));
    Panel2->show();
    DBGridEh2->setFocus();
}

void TForm_store_xs1::Edit_cl_nameEnter()
{
    // Enter with text: a barcode found in the room is taken only when the search also lists that
    // goods id; otherwise, and for text that is no barcode, the search panel opens as it does for
    // the search button.
    const QString typed = trimmed(Edit_cl_name);
    if (typed.isEmpty())
        return;
    // A scanned barcode: the goods is taken with quantity 1 and its line posted at once.
    if (const auto goods = store().goodsByBarcode(context().RoomId, typed)) {
        store().searchGoods(ADOQ2, context().RoomId, typed);
        if (ADOQ2->locate(QStringLiteral("material_id"), *goods)) {
            takeGoods();
            BitBtn_AddClick();
            return;
        }
    }
    Button4Click();
}

// Copies the current search row into the entry boxes, using the retail price sj as the unit price;
// the cleared modify flag makes 添加 use AddToLine, and the quantity starts at 1.
void TForm_store_xs1::takeGoods()
{
    Edit_cl_name->setText(ADOQ2->text(QStringLiteral("material_name")));
    Edit_cl_bh->setText(ADOQ2->text(QStringLiteral("material_id")));
    Edit_cl_lx->setText(ADOQ2->text(QStringLiteral("material_no")));
    Edit_cl_unit->setText(ADOQ2->text(QStringLiteral("material_unit")));
    Edit_cl_dj->setText(db::fmtNum(ADOQ2->value(QStringLiteral("sj"))));
    Edit_cbhsfs->setText(ADOQ2->text(QStringLiteral("cbhsfs")));
    Edit_dqsl->setText(db::fmtNum(ADOQ2->value(QStringLiteral("current_num"))));
    Edit_addmodiflag->clear();
    Edit_cl_amount->setText(QStringLiteral("1"));
    Panel2->hide();
}

void TForm_store_xs1::BitBtn3Click()
{
    // Nothing is taken without a current row, e.g. on an empty result.
    if (!ADOQ2->isOpen() || ADOQ2->currentRow() < 0)
        return;
    takeGoods();
    Edit_cl_amount->setFocus();
}

void TForm_store_xs1::BitBtn4Click() { Panel2->hide(); }

void TForm_store_xs1::DBGridEh4DblClick()
{
    if (!view_.readIfDue())
        return;
    // The boxes are cleared before the row checks, so a double-click on no row leaves them empty.
    clearchild();
    if (!ADOQ3->isOpen() || ADOQ3->currentRow() < 0)
        return;
    const QString goods = ADOQ3->text(QStringLiteral("material_id")).trimmed();
    if (goods.isEmpty())
        return;
    Edit_cl_name->setText(ADOQ3->text(QStringLiteral("material_name")));
    Edit_cl_bh->setText(goods);
    Edit_cl_lx->setText(ADOQ3->text(QStringLiteral("material_no")));
    Edit_cl_unit->setText(ADOQ3->text(QStringLiteral("material_unit")));
    Edit_cl_amount->setText(db::fmtNum(ADOQ3->value(QStringLiteral("amount"))));
    // The line keeps the price it was sold at.
    Edit_cl_dj->setText(db::fmtNum(ADOQ3->value(QStringLiteral("unit_price"))));
    Edit_cbhsfs->setText(ADOQ3->text(QStringLiteral("cbhsfs")));
    // Flag "1" marks the boxes as an edit of this line: BitBtn_AddClick then requires the grid's
    // current row to hold the same goods and cbhsfs, and it posts with LineAction::Post.
    Edit_addmodiflag->setText(QStringLiteral("1"));
    // The stock comes fresh from the store, not from the lines grid.
    Edit_dqsl->setText(store().roomStock(context().RoomId, goods));
}

void TForm_store_xs1::BitBtn_AddClick()
{
    if (!view_.readIfDue())
        return;
    // The checks run in this order: amount and price together, the amount, the goods, then the
    // price; the first check that fails ends the click.
    if (!ui::lineMoneyFits(trimmed(Edit_cl_amount), trimmed(Edit_cl_dj), Edit_cl_amount))
        return;
    const bool modify = trimmed(Edit_addmodiflag) == QLatin1String("1");
    const auto amount = number(Edit_cl_amount->text());
    if (modify) {
        // The edited line must still be the grid's current row, with the same goods id and cbhsfs
        // after trimming; moving the grid to another row after the double-click refuses the
        // change.
        const bool current = ADOQ3->isOpen() && ADOQ3->currentRow() >= 0
                             && trimmed(Edit_cl_bh) == ADOQ3->text(QStringLiteral("material_id")).trimmed()
                             && trimmed(Edit_cbhsfs) == ADOQ3->text(QStringLiteral("cbhsfs")).trimmed();
        if (!current)
            return say(QStringLiteral("失败提示"),
                       QStringLiteral("你要修改的内容不是当前记录，请从明细列表中双击选择要修改的记录，然后再操作！！！"));
        // Zero or a negative value, e.g. "0", is refused just like an unreadable amount.
        if (!amount || *amount <= db::Decimal())
            return say(kInfo, QStringLiteral("商品数量填写错误，请重新填写！"), Edit_cl_amount);
    } else if (!amount || *amount <= db::Decimal()) {
        return say(kInfo, QStringLiteral("出库商品数量填写错误，请重新填写！"), Edit_cl_amount);
    }
    if (trimmed(Edit_cl_bh).isEmpty())
        return say(kInfo, QStringLiteral("商品不能为空,请重新填写！"), Edit_cl_name);
    if (trimmed(Edit_cl_dj).isEmpty())
        return say(kInfo, QStringLiteral("商品单价不能为空,请重新填写！"), Edit_cl_dj);
    if (!number(Edit_cl_dj->text()))
        return say(kInfo, QStringLiteral("商品单价填写错误，请重新填写！"), Edit_cl_dj);

    // The number is drawn once the line has passed the window's checks; an empty number never posts.
    if (trimmed(Edit_billno).isEmpty()) {
        // An empty number is answered with the message about the missing unit number, and nothing
        // is posted.
        const QString no = NewStoreBillNo(bills::tillSale().code);
        if (no.isEmpty())
            return say(kInfo, QStringLiteral("单位基本信息表中没有填写单位编号，请先填写完整！"));
        Edit_billno->setText(no);
    }
    // A goods scanned or picked again adds to its line: the store adds the stored quantity under the bill's lock.
    bills::BillLine line;
    line.materialId = trimmed(Edit_cl_bh);
    line.amount = *amount;
    // The price was checked readable above, so the optional holds a value here, as it does for the
    // amount.
    line.unitPrice = *number(Edit_cl_dj->text());
    line.unit = trimmed(Edit_cl_unit);
    line.cbhsfs = trimmed(Edit_cbhsfs);
    const bills::LineAction action = modify ? bills::LineAction::Post : bills::LineAction::AddToLine;
    // When write answers false, the entry boxes keep their contents for another try; the third
    // callback refreshes the partner and the lines.
    if (!view_.write([&] { store().callLine(poster(), saleHeader(), line, action); }, {}, [&] {
            if (trimmed(Edit_dwbh).isEmpty()) {
                // A sale begun without 新单 belongs to the walk-in customer the procedure gave it.
                if (const auto h = store().header(trimmed(Edit_billno))) {
                    Edit_dwbh->setText(h->partnerId);
                    Edit_dwmc->setText(h->partnerName);
                }
            }
            reopenLines();
        }))
        return;
    clearchild();
    Edit_cl_name->setFocus();
}

void TForm_store_xs1::BitBtn_DelClick()
{
    if (!view_.readIfDue())
        return;
    const QString no = trimmed(Edit_billno);
    // The settled check comes before the row check, so a settled sale is refused even with no row
    // selected.
    if (store().state(no) == SaleState::Settled)
        return say(kInfo, QStringLiteral("本单据已经自动审核，无法删除"));
    if (!ADOQ3->isOpen() || ADOQ3->currentRow() < 0)
        return;
    if (!ui::ask(kInfo, QStringLiteral("确定要删除本条记录吗?")))
        return;
    // The line to reverse is built from the grid's current row, not from the entry boxes.
    const bills::BillLine line = bills::lineOfRow(*ADOQ3);
    if (!view_.write([&] { store().callLine(poster(), saleHeader(), line, bills::LineAction::Reverse); }, {},
                     [&] { reopenLines(); }))
        return;
    clearchild();
    Edit_cl_name->setFocus();
}

void TForm_store_xs1::BitBtn_del_allClick()
{
    if (!view_.readIfDue())
        return;
    const QString no = trimmed(Edit_billno);
    // An empty bill number counts as Missing without asking the store.
    const SaleState st = no.isEmpty() ? SaleState::Missing : store().state(no);
    if (st == SaleState::Missing)
        return say(kInfo, QStringLiteral("单据不存在,没有可删除的内容！"));
    if (st == SaleState::Settled)
        return say(kInfo, QStringLiteral("本单据已经自动审核，无法删除"));
    if (!ui::ask(kInfo, QStringLiteral("确定要删除本单据吗?")))
        return;
    view_.write([&] { store().deleteSale(poster(), no); },
                {.failed = QStringLiteral("删除失败!"), .saved = QStringLiteral("删除成功!")}, [&] {
                    // After the delete, the entry boxes and the number are cleared, and the lines
                    // are read again for the empty number.
                    clearchild();
                    clearmain();
                    reopenLines();
                });
}

void TForm_store_xs1::BitBtn_jsqClick()
{
    // The message is shown only when startCalculator answers false.
    if (!sys::startCalculator())
        say(kInfo, QStringLiteral("没有找到计算器程序：请在 DATAEXP.ini 的 [SETTINGS] 中填写 Calculator。"));
}

void TForm_store_xs1::Panel8Click()
{
    Panel6->setVisible(!Panel6->isVisible());
    // A left arrow while Panel6 is shown, a right arrow while it is hidden.
    Image1->setArrowType(Panel6->isVisible() ? Qt::LeftArrow : Qt::RightArrow);
}

// The same modal settings window as the frame's 系统信息设置.
void TForm_store_xs1::N3Click() { forms::open<TForm_info>(this, forms::ShowMode::Modal); }

void TForm_store_xs1::N4Click()
{
    if (TillFrame)
        TillFrame->SetMainMenuShown(N4->isChecked());
}

void TForm_store_xs1::N5Click()
{
    if (TillFrame)
        TillFrame->SetToolBarShown(N5->isChecked());
}

// Any right-click that reaches the window shows PopupMenu1 at the pointer.
void TForm_store_xs1::contextMenuEvent(QContextMenuEvent *event) { PopupMenu1->popup(event->globalPos()); }

// ---- Payment, settlement, receipt ----------------------------------------------------------------------------------

void TForm_store_xs1::BitBtn_shenheClick()
{
    // Payment panel: the due is the sum of fact_money over every line row, e.g. lines of 12.5 and
    // 7.5 give 20.
    if (!view_.readIfDue())
        return;
    if (!ADOQ3->isOpen() || ADOQ3->isEmpty())
        return;
    db::Decimal due;
    for (int r = 0; r < ADOQ3->recordCount(); ++r)
        due += db::Decimal::fromVariant(ADOQ3->value(r, QStringLiteral("fact_money")));
    Edit_ys->setText(due.toString());
    Edit_ss->setText(QStringLiteral("0"));
    Edit_sk->setText(QStringLiteral("0"));
    // Setting Edit_sk runs Edit_skChange through textChanged, which writes 0 minus the due into
    // the change box, so Edit_zl is set to 0 after it.
    Edit_zl->setText(QStringLiteral("0"));
    Panel1->show();
    // A sale settled already is shown paid in full, and its tender cannot be changed; otherwise
    // the tender is selected for typing.
    if (store().state(trimmed(Edit_billno)) == SaleState::Settled) {
        Edit_ss->setText(Edit_ys->text());
        Edit_sk->setText(Edit_ys->text());
        Edit_sk->setEnabled(false);
    } else {
        Edit_sk->setEnabled(true);
        Edit_sk->setFocus();
        Edit_sk->selectAll();
    }
}

// Change is the tender minus the due: a due of 20 with a tender of 50 gives 30, and a tender of 15
// gives -5. An empty tender or an unreadable due shows 0.
void TForm_store_xs1::Edit_skChange()
{
    // The tendered amount is only reckoned with: the sale stores its due.
    const auto sk = ui::typedAmount(Edit_sk->text());
    const auto ys = number(Edit_ys->text());
    if (trimmed(Edit_sk).isEmpty() || !ys)
        Edit_zl->setText(QStringLiteral("0"));
    else if (sk)
        Edit_zl->setText((*sk - *ys).toString());
    else
        Edit_zl->clear(); // not a number yet
}

void TForm_store_xs1::BitBtn_quedingClick()
{
    if (!view_.readIfDue())
        return;
    // A tendered amount short of the due is the store's refusal (ShortTender), decided on the stored lines.
    const auto tendered = ui::typedAmount(Edit_sk->text());
    // An unreadable tender resets the paid box and returns before the store is called.
    if (!tendered) {
        Edit_ss->setText(QStringLiteral("0"));
        return say(kInfo, QStringLiteral("收银金额有错误，请检查！"), Edit_sk);
    }
    Settled s;
    std::optional<db::Decimal> storedDue;
    // Write::outcome collects what the settle did or why it failed; the ShortTender handler only
    // records the stored due and rethrows, so the outcome still carries the refusal.
    const db::WriteOutcome written = db::Write::outcome([&] {
        try {
            s = store().settle(trimmed(Edit_billno), *tendered, context().CurrentUserId, context().CurrentUserName);
        } catch (const ShortTender &r) {
            storedDue = r.due();
            throw;
        }
    });
    // Any failure resets the paid figure to 0.
    if (!written.ok())
        Edit_ss->setText(QStringLiteral("0"));
    if (storedDue) {
        // The due the tender fell short of, from the stored lines (another window may have changed the sale).
        Edit_ys->setText(storedDue->toString());
        Edit_skChange();
    }
    // On a false answer the panel keeps its figures, and the settlement can be tried again.
    if (!view_.show(written, {.failed = QStringLiteral("收银没有完成："), .saved = QString()})) {
        // Nothing was settled (a lost connection, a sale held by another till): the next 确认 tries again on a
        // connection made anew.
        if (written.saved() == db::Saved::No && !written.refusal())
            Edit_sk->setFocus();
        return;
    }
    // On success the due and paid figures come from the store's result, not from the lines summed
    // on screen.
    Edit_ys->setText(s.due.toString());
    Edit_ss->setText(s.due.toString());
    if (s.before) {
        // Settled before: the stamps stay as they are.
        Edit_sk->setText(s.due.toString());
        Edit_sk->setEnabled(false);
    } else {
        Edit_skChange();
        // Only a fresh settlement is remembered, with its bill, tender and change, for receipts
        // printed after the panel has closed.
        lastPayment_ = {trimmed(Edit_billno), trimmed(Edit_sk), trimmed(Edit_zl)};
    }
    BitBtn_dayin->setFocus();
}

void TForm_store_xs1::BitBtn_CloseClick()
{
    // Hides only the payment panel; the bill and its lines stay shown.
    Panel1->hide();
    BitBtn_new->setFocus();
}

void TForm_store_xs1::PrepareReceipt(report::Report &r)
{
    const TTillContext &c = context();
    const QString no = trimmed(Edit_billno);
    // The report's dataset frDBDataSet1 is ADOQ3 itself, so the receipt lists what the lines grid
    // holds at that moment.
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ3);
    const ReceiptHead head = store().receiptHead(no);
    db::Decimal total;
    for (int i = 0; i < ADOQ3->recordCount(); ++i)
        total += db::Decimal::fromVariant(ADOQ3->value(i, QStringLiteral("fact_money")));
    // paying means the panel is open with a nonzero paid figure, and then the typed tender and
    // change are printed. Otherwise the remembered payment is used when it is for this bill, else
    // the total with change 0; e.g. a tender of 50 on a due of 20, printed after the panel closed,
    // prints 50 and 30.
    const bool paying = Panel1->isVisible() && number(Edit_ss->text()) && !number(Edit_ss->text())->isZero();
    r.setVariable(QStringLiteral("factory_name"), c.FactoryName);
    // The room's name when the store has one, else the room id.
    r.setVariable(QStringLiteral("var_shop"), head.roomName.value_or(c.RoomId));
    r.setVariable(QStringLiteral("var_djbh"), no);
    r.setVariable(QStringLiteral("var_rq"), head.inputDate);
    r.setVariable(QStringLiteral("var_syy"), c.CurrentUserName);
    r.setVariable(QStringLiteral("var_zje"), total.toString());
    const bool paid = !paying && lastPayment_.billId == no && !no.isEmpty();
    r.setVariable(QStringLiteral("var_ss"), paying ? trimmed(Edit_sk) : paid ? lastPayment_.tendered : total.toString());
    r.setVariable(QStringLiteral("var_zl"), paying ? trimmed(Edit_zl) : paid ? lastPayment_.change : QStringLiteral("0"));
}

void TForm_store_xs1::BitBtn_printClick()
{
    if (!view_.readIfDue())
        return;
    if (!ADOQ3->isOpen())
        return say(ui::kInfo, QStringLiteral("请首先执行查询！"));
    report::Report r;
    // A layout that fails to load ends the click without a preview.
    if (!r.load(sys::programPath(QStringLiteral("printtable/ceshi.frf"))))
        return;
    PrepareReceipt(r);
    r.preview(this);
}

// ---- Own-sales list -------------------------------------------------------------------------------------------------

void TForm_store_xs1::ComboBox_sjdChange()
{
    // The preset is reckoned from the current moment, and the date and the time of both ends are
    // replaced.
    const ui::Period p = ui::presetPeriod(ComboBox_sjd->currentText(), QDateTime::currentDateTime());
    DateTimePicker_b->setDate(p.begin.date());
    DateTimePicker1->setTime(p.begin.time());
    DateTimePicker_e->setDate(p.end.date());
    DateTimePicker2->setTime(p.end.time());
}

void TForm_store_xs1::BitBtn_queryClick()
{
    // The state filter and the bill id are passed as typed; the bill id box is not trimmed.
    store().ownSales(ADOQ_cx, poster(), PickerDateTimeText(DateTimePicker_b, DateTimePicker1),
                     PickerDateTimeText(DateTimePicker_e, DateTimePicker2), ComboBox_zhuangtai->currentText(),
                     Edit_cx_bill_id->text());
}

void TForm_store_xs1::DBGridEh5DblClick()
{
    // The entry boxes are cleared even when no row is current.
    clearchild();
    if (ADOQ_cx->isOpen() && ADOQ_cx->currentRow() >= 0)
        LoadBill(ADOQ_cx->text(QStringLiteral("bill_id")));
}

void TForm_store_xs1::LoadBill(const QString &billNo)
{
    const auto h = store().header(billNo);
    // An unknown number empties the number and partner boxes.
    Edit_billno->setText(h ? h->billNo : QString());
    Edit_dwmc->setText(h ? h->partnerName : QString());
    Edit_dwbh->setText(h ? h->partnerId : QString());
    // Disabled, so the loaded number cannot be edited in the box.
    Edit_billno->setEnabled(false);
    // A sale paid at the till or audited in the back office is locked.
    if (h && (h->settled || h->audited))
        LockBill();
    else
        UnlockBill();
    Panel1->hide();
    reopenLines();
    // The view is marked up to date only after the lines have been read again.
    view_.setDue(false);
}

} // namespace till
