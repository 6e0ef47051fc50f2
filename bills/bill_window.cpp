/*
 * The entry window of one bill kind, built from a BillKind by setupBill, which must run first: it
 * sets the kind, builds the layout (after which eventFilter acts) and wires every button, box and
 * picker. The header boxes and the line boxes feed BillHeader and BillLine values to the
 * BillStore, which posts or reverses lines, saves, audits, deletes and lists bills. stamp_ holds
 * the header's row stamp from the last read or write; it goes out with every header, so a bill
 * another workstation saved or deleted meanwhile is refused rather than overwritten. Each action
 * first asks view_ whether the bill must be read again, and writes report through view_, which
 * re-reads with reloadBill and clears the line boxes with clearChild.
 */
#include "bills/bill_window.h"
#include "bills/logging.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/db/write.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "platform/ui/money.h"
#include "platform/ui/period.h"
#include "platform/ui/picker.h"
#include "platform/ui/window.h"
#include "common/context.h"
#include "common/forms.h"
#include "common/routines.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QFocusEvent>
#include <QPointer>
#include <functional>
#include <vector>

// The window's log category at info level; postLine logs each refused line here with the window
// title and the refusal text.
Q_LOGGING_CATEGORY(lcBills, "vex.bills", QtInfoMsg)

namespace bills {

namespace {

using ui::kInfo;

// The main window's date format when one is set, the standard one otherwise; billDateText formats
// the bill date with it for GetBatchNo.
TFormatSettings formats()
{
    return Form_Main && Form_Main->DateFormatSettings.isSet() ? Form_Main->DateFormatSettings
                                                              : TFormatSettings::standard();
}

// One field of the login context, read through a member pointer from the main window; an empty
// string when there is no main window, so a missing user name or factory contact reads as empty.
QString contextValue(QString TLoginContext::*field)
{
    return Form_Main ? (Form_Main->*field) : QString();
}

// Every grid of this window is read-only and selects whole rows; footer adds the single row that
// carries the columns' footer text, counts and sums.
void configureGrid(grid::DataGrid *g, grid::Dataset *data, const QList<grid::Column> &cols, bool footer)
{
    g->setDataset(data);
    g->setColumns(cols);
    g->setReadOnly(true);
    g->setRowSelect(true);
    g->setFooterRowCount(footer ? 1 : 0);
}

} // namespace

// view_ is given reloadBill to read the bill again, clearChild to empty the line boxes, and
// kBillReadAgain as the text it shows when it has read the bill in place of the action asked for.
BillWindow::BillWindow(QWidget *parent, bool enterAsTab)
    : BillWindowBase(parent, enterAsTab),
      view_(this, [this] { reloadBill(); }, [this] { clearChild(); }, bills::kBillReadAgain)
{
}

// The bill list's columns: the footer labels the number column, counts bills in the room column
// (which may be hidden) and sums total_money.
QList<grid::Column> BillWindow::billListColumns(const QString &partnerTitle, bool roomShown)
{
    return {grid::column("bill_id", "单号", 110).footerText("合计"),
            grid::column("room_id", "库房", 60).hidden(!roomShown).footerCount(),
            grid::column("total_money", "总金额", 70).footerSum(),
            grid::column("sfsh", "是否审核", 60),
            grid::column("provider_name", partnerTitle, 90),
            grid::column("user_id", "操作员编号", 70),
            grid::column("handle_man", "操作员", 70),
            grid::column("input_date", "时间", 130),
            grid::column("sh_czymc", "审核操作员", 80)};
}

BillWindow::~BillWindow() = default;

// setKind comes first because buildLayout and every handler read kind(); the column limits come
// after the layout because they need Edit_zy and Edit_bz, and they take their lengths from the
// kind's header table (zhaiyao, note).
void BillWindow::setupBill(const BillKind &k)
{
    setKind(k);
    buildLayout();
    SetColumnLimits(k.headerTable, {{Edit_zy, QStringLiteral("zhaiyao")}, {Edit_bz, QStringLiteral("note")}});

    ui::on(BitBtn_Add, &QPushButton::clicked, this, &BillWindow::BitBtn_AddClick);
    ui::on(BitBtn_Del, &QPushButton::clicked, this, &BillWindow::BitBtn_DelClick);
    ui::on(BitBtn_new, &QPushButton::clicked, this, &BillWindow::BitBtn_newClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &BillWindow::BitBtn_saveClick);
    ui::on(BitBtn_shenhe, &QPushButton::clicked, this, &BillWindow::BitBtn_shenheClick);
    ui::on(BitBtn_del_all, &QPushButton::clicked, this, &BillWindow::BitBtn_del_allClick);
    ui::on(BitBtn_clear, &QPushButton::clicked, this, &BillWindow::BitBtn_clearClick);
    ui::on(BitBtn_print, &QPushButton::clicked, this, &BillWindow::BitBtn_printClick);
    ui::on(BitBtn_jsq, &QPushButton::clicked, this, &BillWindow::BitBtn_jsqClick);
    connect(BitBtn_Close, &QPushButton::clicked, this, &QWidget::close);
    ui::on(BitBtn_query, &QPushButton::clicked, this, &BillWindow::BitBtn_queryClick);
    ui::on(DBGridEh4, &grid::DataGrid::doubleClicked, this, &BillWindow::DBGridEh4DblClick);
    ui::on(DBGridEh5, &grid::DataGrid::doubleClicked, this, &BillWindow::DBGridEh5DblClick);
    ui::on(Button3, &QPushButton::clicked, this, &BillWindow::Button3Click);
    ui::on(Button7, &QPushButton::clicked, this, &BillWindow::Button7Click);
    ui::on(Button4, &QPushButton::clicked, this, &BillWindow::Button4Click);
    ui::on(Button5, &QPushButton::clicked, this, &BillWindow::Button5Click);

    serveRoomPicker(RoomPanel, ADOQ1);
    servePartnerPicker(PartnerPanel, ADOQ5, k.entry.partnerFlag);
    // The goods search passes the room code typed, so the goods offered follow the room chosen;
    // the kind's GoodsList decides which list is searched.
    connect(GoodsPanel, &ui::PickerPanel::searchRequested, this,
            [this](const QString &t) { lookups().goods(ADOQ2, kind().entry.goods, boxText(Edit_kfbh), t); });
    connect(EmployeePanel, &ui::PickerPanel::searchRequested, this,
            [this](const QString &t) { lookups().employees(ADOQ7, t); });
    connect(GoodsPanel, &ui::PickerPanel::chosen, this, &BillWindow::GoodsChosen);
    connect(EmployeePanel, &ui::PickerPanel::chosen, this, &BillWindow::EmployeeChosen);
    connect(GoodsPanel, &ui::PickerPanel::addRequested, this, [this] { ui::guarded([this] { BitBtn_addspClick(); }); });
    connect(PartnerPanel, &ui::PickerPanel::addRequested, this, [this] { ui::guarded([this] { PartnerAddClick(); }); });
    // After the room dialog closes, the room list is searched again with the text in the picker,
    // so a room just added can be picked at once.
    connect(RoomPanel, &ui::PickerPanel::addRequested, this, [this] {
        ui::guarded([this] {
            forms::open(QStringLiteral("TForm_storeroom1"), this, forms::ShowMode::Modal);
            if (RoomPanel->isVisible())
                lookups().rooms(ADOQ1, RoomPanel->searchText());
        });
    });
    // A handler typed by hand is looked up when the line is posted, never posted with the code picked earlier.
    connect(Edit_jsr, &QLineEdit::textEdited, Edit_jsrbh, &QLineEdit::clear);
    // A step of the arrows writes its value into the quantity box as a whole number.
    connect(UpDown1, &QSpinBox::valueChanged, this,
            [this](int v) { Edit_cl_amount->setText(QString::number(v)); });
    // The arrows step from the quantity typed, not from where they last stood.
    connect(Edit_cl_amount, &QLineEdit::textChanged, this, [this](const QString &t) {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (ok) {
            // Without the blocker the spin box would signal back and rewrite the box mid-typing:
            // "07" parses as 7 and the box would become "7". A text that is no whole number
            // ("1.5") leaves the arrows where they stand.
            const QSignalBlocker block(UpDown1);
            UpDown1->setValue(v);
        }
    });

}

// Creates every widget and the four picker panels and grids from the kind; laidOut_ is set right
// after setupUi, so eventFilter ignores the events that arrive while the widgets are still being
// made.
void BillWindow::buildLayout()
{
    const BillKind &k = kind();
    setupUi(this);
    laidOut_ = true;
    setHeaderBoxes({.number = Edit_billno, .date = DateTimePicker_billdate, .roomName = Edit_kfname,
                    .roomCode = Edit_kfbh, .partnerName = Edit_dwname, .partnerCode = Edit_dwbh,
                    .handler = Edit_jsr, .note = Edit_bz});
    // The command row narrows to its captions, so the window fits a 1280-pixel screen beside the bill list.
    for (int i = 0; i < Layout_buttons->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(Layout_buttons->itemAt(i)->widget())) {
            // Each button may shrink to its caption's width plus 16 pixels of margin, its vertical
            // policy left as it is.
            b->setSizePolicy(QSizePolicy::Preferred, b->sizePolicy().verticalPolicy());
            b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 16);
        }
    Label_billno->setText(k.billNoLabel);
    Label_room->setText(k.roomLabel);
    Label_partner->setText(k.partnerLabel);
    Label_handler->setText(k.handlerLabel);
    Label_amount->setText(k.amountLabel);
    BitBtn_Add->setText(k.entry.addCaption);
    Edit_jsr->setEnabled(k.entry.employeeHandler);
    Button5->setVisible(k.entry.employeeHandler);
    // The stock box shows for the kinds that check stock and for those whose goods list is not the
    // plain catalogue (room stock or room batches, where the picker brings current_num).
    const bool showStock = k.stockCheck || k.entry.goods != GoodsList::Catalogue;
    // The stock box takes the object name the kind gives it.
    Edit_dqsl->setObjectName(k.entry.stockBoxName);
    Edit_dqsl->setVisible(showStock);
    Label_dqsl->setVisible(showStock);
    Edit_pcbh->setVisible(k.entry.batch == BatchRule::Chosen);
    Label_pcbh->setVisible(k.entry.batch == BatchRule::Chosen);
    // The arrows run from the kind's minimum up to 10000.
    UpDown1->setRange(k.entry.upDownMin, 10000);
    // No audit state is chosen at first, so auditFilterOf gets empty text and the list shows
    // audited and unaudited bills alike.
    ComboBox_zhuangtai->setCurrentIndex(-1);
    DateTimePicker_billdate->setDateTime(QDateTime::currentDateTime());
    // Both objects are watched; eventFilter acts on a mouse press on Panel8 or on any widget whose
    // parent is Panel8.
    for (QObject *o : {static_cast<QObject *>(Panel8), static_cast<QObject *>(Image1)})
        o->installEventFilter(this);
    // The close button of the list sits at the right of the criteria row (cell 0,4) and shows only
    // for the kinds that ask for it.
    SpeedButton2 = listCloseButton(Panel4);
    Layout_criteria->addWidget(SpeedButton2, 0, 4, Qt::AlignRight | Qt::AlignTop);
    SpeedButton2->setVisible(k.entry.criteriaClose);
    // The number box is watched only in the open-number kinds; eventFilter checks
    // numberBoxAfterDelete again before it draws or tests a number.
    if (k.entry.numberBoxAfterDelete)
        Edit_billno->installEventFilter(this);
    // Only the kinds whose note leads to the goods have 备注 watched; eventFilter then moves on to
    // the goods name when Tab leaves it.
    if (k.entry.noteLeadsToGoods)
        Edit_bz->installEventFilter(this);

    ADOQ_cx = new grid::Dataset(this);
    // partnerFlag "1" marks a supplier-side kind, titled 供货商; every other flag shows the customer
    // title.
    const QString partnerColumn = k.entry.partnerFlag == QLatin1String("1") ? QStringLiteral("供货商") : QStringLiteral("顾客名称");
    configureGrid(DBGridEh5, ADOQ_cx, billListColumns(partnerColumn), true);

    // Picker panels, hidden over the bill until their "..." is clicked.
    ADOQ1 = new grid::Dataset(this);
    ADOQ2 = new grid::Dataset(this);
    ADOQ5 = new grid::Dataset(this);
    ADOQ7 = new grid::Dataset(this);
    // The panels are inserted into Layout_bill after its first widget, one after another, in the
    // order they are made: rooms, partners, goods, employees.
    int at = 1;
    auto picker = [&](const ui::PickerPanel::Names &names, grid::Dataset *data, const QList<grid::Column> &cols) {
        auto *p = pickerPanel(Panel9, names, data, cols);
        Layout_bill->insertWidget(at++, p);
        return p;
    };
    // A kind without roomAdd gets an empty add name, and its room picker offers no 增加仓库.
    RoomPanel = picker({.panel = QStringLiteral("Panel1"), .list = QStringLiteral("DBGridEh1"),
                        .ok = QStringLiteral("Button1"), .cancel = QStringLiteral("Button2"),
                        .add = k.entry.roomAdd ? QStringLiteral("BitBtn2") : QString(),
                        .addCaption = QStringLiteral("增加仓库")},
                       ADOQ1, roomColumns(QStringLiteral("仓库")));
    PartnerPanel = picker({.panel = QStringLiteral("Panel4_partner"), .list = QStringLiteral("DBGridEh3"),
                           .ok = QStringLiteral("BitBtn5"), .cancel = QStringLiteral("BitBtn6"),
                           .add = QStringLiteral("BitBtn1"), .addCaption = k.entry.addPartnerCaption},
                          ADOQ5,
                          {grid::column("provider_id", "编号", 100),
                           grid::column("provider_name", k.partnerLabel + "名称", 200)});
    // The batch column of the goods picker and of the line grid shows only where the goods are
    // listed by room batch.
    const bool batches = k.entry.goods == GoodsList::RoomBatches;
    GoodsPanel = picker({.panel = QStringLiteral("Panel2"), .list = QStringLiteral("DBGridEh2"),
                         .ok = QStringLiteral("BitBtn3"), .cancel = QStringLiteral("BitBtn4"),
                         .add = QStringLiteral("BitBtn_addsp"), .addCaption = QStringLiteral("增加商品")},
                        ADOQ2,
                        {grid::column("material_id", "商品编号", 100),
                         grid::column("material_name", "商品名称", 160),
                         grid::column("material_no", "商品型号", 90),
                         grid::column("current_num", "当前库存", 70),
                         grid::column("tmcode", "条码", 100),
                         grid::column("pcbh", "批次编号", 110).hidden(!batches)});
    EmployeePanel = picker({.panel = QStringLiteral("Panel3"), .list = QStringLiteral("DBGridEh7"),
                            .ok = QStringLiteral("Button6"), .cancel = QStringLiteral("Button8")},
                           ADOQ7,
                           {grid::column("zgh", "职工编号", 100),
                            grid::column("xm", "姓名", 120)});

    // Lines: the line grid and, for the kinds whose procedure chooses the batches, the per-batch lines.
    ADOQ4 = new grid::Dataset(this);
    ADOQ6 = new grid::Dataset(this);
    // The same columns serve the line grid and the per-batch grid; showBatch decides whether the
    // batch number is visible, and the lens power columns stay hidden in both.
    auto lineColumns = [&](bool showBatch) {
        return QList<grid::Column>{
            grid::column("material_id", "商品编号", 100).footerText("合计"),
            grid::column("material_name", "商品名称", 150).footerCount(),
            grid::column("material_no", "商品型号", 90),
            grid::column("p_qjds", "球镜", 50).hidden(),
            grid::column("p_zjds", "柱镜", 50).hidden(),
            grid::column("material_unit", "单位", 50),
            grid::column("amount", "数量", 60).footerSum(),
            grid::column("unit_price", "单价", 70),
            grid::column("fact_money", "总金额", 80).footerSum(),
            grid::column("tmcode", "条码", 100),
            grid::column("pcbh", "批次编号", 110).hidden(!showBatch),
            grid::column("note", "备注", 80).hidden()};
    };
    configureGrid(DBGridEh4, ADOQ4, lineColumns(batches), true);
    // The per-batch grid always shows its batch column. It is visible only in batchSummary kinds
    // when the login's ShowDetailGridFlag is "1", yet reopenLines fills ADOQ6 and the print binds
    // it in every batchSummary kind whether it shows or not.
    configureGrid(DBGridEh6, ADOQ6, lineColumns(true), true);
    DBGridEh6->setVisible(k.entry.batchSummary && contextValue(&TLoginContext::ShowDetailGridFlag) == QLatin1String("1"));
}

// Number box: focus in draws a number (Edit_billnoEnter) and focus out checks whether it is taken
// (Edit_billnoExit), but only while the box is enabled and only for focus the user moved. Note
// box: Tab out jumps to the goods name. A press on Panel8 toggles Panel6. Every other event goes
// to the base window.
bool BillWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (laidOut_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus that comes and goes with a window (a message box, another window) is no entering or leaving.
        const bool byUser = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (watched == Edit_billno && byUser && Edit_billno->isEnabled() && kind().entry.numberBoxAfterDelete) {
            if (event->type() == QEvent::FocusIn)
                ui::guarded([this] { Edit_billnoEnter(); });
            else
                ui::guarded([this] { Edit_billnoExit(); });
        } else if (watched == Edit_bz && event->type() == QEvent::FocusOut && reason == Qt::TabFocusReason) {
            // Tab or Enter out of 备注 goes on to the goods name, once the focus change under way is done.
            QMetaObject::invokeMethod(
                Edit_cl_name, [e = QPointer<QLineEdit>(Edit_cl_name)] { if (e) e->setFocus(Qt::TabFocusReason); },
                Qt::QueuedConnection);
        }
    }
    // The press is consumed (true), so Panel8's children never see it; each press flips Panel6
    // between shown and hidden.
    if (laidOut_ && event->type() == QEvent::MouseButtonPress &&
        (watched == Panel8 || watched->parent() == Panel8)) {
        Panel8Click();
        return true;
    }
    return ui::DialogWindow::eventFilter(watched, event);
}

void BillWindow::Panel8Click() { Panel6->setVisible(!Panel6->isVisible()); }

// The list period starts as today from 00:00:00 to 23:59:59, and the focus goes to 新建 so the first
// Enter starts a bill.
void BillWindow::shown()
{
    // Until a preset is chosen the list covers the whole of today.
    const QDate today = QDate::currentDate();
    PeriodBox->setPeriod({QDateTime(today, QTime(0, 0, 0)), QDateTime(today, QTime(23, 59, 59))});
    BitBtn_new->setFocus();
}

// Further procedure parameters of a line action; this window adds none. postLine asks with true,
// deleting a line or the bill with false.
ExtraParams BillWindow::extraParams(bool) const { return {}; }

// The bill date as text in formats(); postLine passes it to GetBatchNo for a generated batch
// number.
QString BillWindow::billDateText() const { return DateTimeToStr(DateTimePicker_billdate->dateTime(), formats()); }

// The header the store receives: the boxed fields, the time of the date picker and stamp_. In the
// employee-handler kinds handler is the picked employee code and handlerName the name shown, so a
// handler typed without the picker goes out with an empty code.
BillHeader BillWindow::billHeader() const
{
    BillHeader h = boxedHeader();
    h.time = DateTimePicker_billdate->time();
    if (kind().entry.employeeHandler) {
        h.handler = boxText(Edit_jsrbh);
        h.handlerName = boxText(Edit_jsr);
    }
    h.zhaiyao = boxText(Edit_zy);
    h.stamp = stamp_;
    return h;
}

// The texts of one write; plain leaves the caption empty, otherwise the box is captioned kInfo.
ui::WriteTexts BillWindow::texts(const QString &failed, bool plain, const QString &saved) const
{
    return {.failed = failed, .saved = saved, .caption = plain ? QString() : kInfo};
}

// view_'s read-again action. When the number box names a header of this kind, the whole bill is
// loaded; otherwise the stamp is forgotten, so the next save counts as one of an unstored bill,
// and the lines are read again for the number as typed.
void BillWindow::reloadBill()
{
    const QString no = boxText(Edit_billno);
    if (!no.isEmpty() && store().header(no)) {
        LoadBill(no);
    } else {
        stamp_ = db::RowStamp();
        reopenLines();
    }
}

// Clearing Edit_addmodiflag ends modify mode, so the next post is a new line rather than a change
// of the line taken back from the grid.
void BillWindow::clearChild()
{
    for (QLineEdit *e : {Edit_cl_name, Edit_cl_bh, Edit_cl_lx, Edit_cl_unit, static_cast<QLineEdit *>(Edit_cl_amount),
                         static_cast<QLineEdit *>(Edit_cl_dj), Edit_cbhsfs, Edit_pcbh, Edit_addmodiflag, Edit_dqsl})
        e->clear();
    childCleared();
}

// Resets stamp_ as well as the boxes, so the next save, audit or line of this window treats the
// bill as new; the summary box is cleared only in the kinds that clear the header on 新建.
void BillWindow::clearMain()
{
    DateTimePicker_billdate->setDateTime(QDateTime::currentDateTime());
    clearHeader();
    Edit_jsrbh->clear();
    if (kind().entry.clearHeaderOnNew)
        Edit_zy->clear();
    stamp_ = {};
    mainCleared();
}

// In batchSummary kinds the line grid gets the per-goods summary rows and ADOQ6 the plain lines.
// updateHeaderLock runs last because a line just posted may have created the header.
void BillWindow::reopenLines()
{
    const QString b = boxText(Edit_billno);
    store().lines(ADOQ4, b, kind().entry.batchSummary);
    if (kind().entry.batchSummary)
        store().lines(ADOQ6, b, false);
    updateHeaderLock();
}

// An empty number lists no lines, which leaves both grids open but empty with their columns in
// place.
void BillWindow::emptyLines()
{
    store().lines(ADOQ4, QString(), kind().entry.batchSummary);
    if (kind().entry.batchSummary)
        store().lines(ADOQ6, QString(), false);
    updateHeaderLock();
}

// Once a header of the number is stored, the room and partner boxes are read-only and their
// pickers disabled. In the employee-handler kinds the handler stays open while the stored handler
// is missing from the staff list, as saveHeader and audit store the picked one in that case.
void BillWindow::updateHeaderLock()
{
    const bool fixed = !boxText(Edit_billno).isEmpty() && store().billExists(boxText(Edit_billno));
    for (QLineEdit *e : {Edit_kfname, Edit_dwname})
        e->setReadOnly(fixed);
    Button3->setEnabled(!fixed);
    Button7->setEnabled(!fixed);
    if (kind().entry.employeeHandler) {
        // A stored handler who has left the staff list is picked anew: the box and its picker stay open.
        const bool handlerFixed = fixed && store().handlerListed(boxText(Edit_billno));
        Edit_jsr->setReadOnly(handlerFixed);
        Button5->setEnabled(!handlerFixed);
    }
    headerLockChanged(fixed);
}

// An audited bill: deleting the bill, saving, auditing, adding and deleting lines are all
// disabled.
void BillWindow::LockBill()
{
    for (QPushButton *b : {BitBtn_del_all, BitBtn_save, BitBtn_shenhe, BitBtn_Add, BitBtn_Del})
        b->setEnabled(false);
}

// Enables again the same five buttons that LockBill disables.
void BillWindow::UnlockBill()
{
    for (QPushButton *b : {BitBtn_del_all, BitBtn_save, BitBtn_shenhe, BitBtn_Add, BitBtn_Del})
        b->setEnabled(true);
}

// Fills the window from the stored header and its lines. A missing header is told as a bill of
// another kind or as no bill at all (the number trimmed), and nothing on screen changes. The
// number box is closed and stamp_ is taken from the header, so later writes are checked against
// this read; setDue(false) records that nothing is left to read again.
void BillWindow::LoadBill(const QString &billNo)
{
    const std::optional<BillHeader> h = store().header(billNo);
    if (!h) {
        info(kInfo, store().state(billNo) == Outcome::OtherKind
                        ? otherKindText(billNo)
                        : QStringLiteral("单据 %1 不存在！").arg(billNo.trimmed()));
        return;
    }
    showHeader(*h);
    if (h->date.isValid())
        DateTimePicker_billdate->setDateTime(h->moment());
    if (kind().entry.employeeHandler) {
        Edit_jsr->setText(h->handlerName);
        Edit_jsrbh->setText(h->handler);
    }
    Edit_zy->setText(h->zhaiyao);
    Edit_billno->setEnabled(false);
    stamp_ = h->stamp;
    clearChild();
    headerLoaded(*h);
    if (h->audited) {
        Label_shenhe->setText(QStringLiteral("已审核"));
        LockBill();
    } else {
        Label_shenhe->setText(QStringLiteral("未审核"));
        UnlockBill();
    }
    reopenLines();
    view_.setDue(false);
}

// Only the non-employee kinds fill the handler with the user's name; the employee kinds leave it
// to the picker. The number is drawn when the first line is posted (lineNumbered) or, in the
// open-number kinds, when the box is entered.
void BillWindow::BitBtn_newClick()
{
    view_.setDue(false); // a new bill: nothing on screen is left to read again
    clearMain();
    clearChild();
    if (!kind().entry.employeeHandler)
        Edit_jsr->setText(contextValue(&TLoginContext::CurrentUserName));
    // An open number box stays open until a bill is loaded.
    if (!kind().entry.numberBoxAfterDelete)
        Edit_billno->setEnabled(false);
    emptyLines();
    UnlockBill();
    Label_shenhe->setText(QStringLiteral("未审核"));
    Edit_kfname->setFocus();
}

// Always empties the line boxes. Only the kinds that clear the header on 新建 also clear the header,
// put the user's name as handler and close the line dataset; a closed dataset makes postLine treat
// the bill as not stored.
void BillWindow::BitBtn_clearClick()
{
    clearChild();
    if (!kind().entry.clearHeaderOnNew)
        return;
    clearMain();
    Edit_jsr->setText(contextValue(&TLoginContext::CurrentUserName));
    ADOQ4->close();
    updateHeaderLock();
}

// Opens the room picker searching for the name typed.
void BillWindow::Button3Click() { RoomPanel->open(boxText(Edit_kfname)); }

// Opens the partner picker searching for the name typed.
void BillWindow::Button7Click() { PartnerPanel->open(boxText(Edit_dwname)); }

void BillWindow::Button5Click()
{
    // An empty staff list would leave the picker empty with no way forward: say what to set up and where.
    if (!lookups().hasEmployees())
        return info(kInfo,
                    QStringLiteral("还没有职工,无法选择经手人：请先在“基本信息→部门设置”中增加部门,"
                                   "再在“基本信息→员工管理”中增加职工！"),
                    Edit_jsr);
    EmployeePanel->open(boxText(Edit_jsr));
}

// The goods picker needs a room code to list room stock, so every kind except those of the
// catalogue and of the averaged catalogue refuses to open it without one. The catalogue kinds
// check instead for a handler and a room name, and send the focus to 新建 or to the room button.
void BillWindow::Button4Click()
{
    if (kind().entry.goods == GoodsList::Catalogue) {
        if (boxText(Edit_jsr).isEmpty())
            return info(kInfo, kind().msgNoHandler, BitBtn_new);
        if (boxText(Edit_kfname).isEmpty())
            return info(kInfo, QStringLiteral("请先选择仓库！！！"), Button3);
    } else if (kind().entry.goods != GoodsList::AverageCatalogue && boxText(Edit_kfbh).isEmpty()) {
        return ui::plain(QStringLiteral("仓库名称不能为空，请选择"));
    }
    GoodsPanel->open(boxText(Edit_cl_name));
}

// After a room is picked the partner comes next.
void BillWindow::roomTaken() { Edit_dwname->setFocus(); }

// The employee kinds go on to the handler; the others to the summary once both partner name and
// code are set, otherwise back to the partner.
void BillWindow::partnerTaken()
{
    if (kind().entry.employeeHandler)
        Edit_jsr->setFocus();
    else if (!boxText(Edit_dwname).isEmpty() && !boxText(Edit_dwbh).isEmpty())
        Edit_zy->setFocus();
    else
        Edit_dwname->setFocus();
}

// The code put in Edit_jsrbh is what billHeader sends as the handler in the employee kinds.
void BillWindow::EmployeeChosen(int row)
{
    Edit_jsr->setText(ADOQ7->value(row, QStringLiteral("xm")).toString());
    Edit_jsrbh->setText(ADOQ7->value(row, QStringLiteral("zgh")).toString());
    Edit_zy->setFocus();
}

// Fills the line boxes from a picker row: the price from the kind's offeredPrice column, the batch
// only for room-batch lists, and an empty stock when current_num is NULL. Clearing
// Edit_addmodiflag makes the line a new one; with a name and code it starts at quantity 1 with the
// focus on the quantity box.
void BillWindow::GoodsChosen(int row)
{
    auto v = [&](const char *f) { return ADOQ2->value(row, QString::fromLatin1(f)); };
    Edit_cl_name->setText(v("material_name").toString());
    Edit_cl_bh->setText(v("material_id").toString());
    Edit_cl_lx->setText(v("material_no").toString());
    Edit_cl_unit->setText(v("material_unit").toString());
    Edit_cl_dj->setText(db::fmtNum(ADOQ2->value(row, kind().entry.offeredPrice)));
    Edit_cbhsfs->setText(v("cbhsfs").toString().trimmed());
    Edit_pcbh->setText(kind().entry.goods == GoodsList::RoomBatches ? v("pcbh").toString() : QString());
    Edit_dqsl->setText(v("current_num").isNull() ? QString() : db::fmtNum(v("current_num")));
    Edit_addmodiflag->clear();
    if (!boxText(Edit_cl_name).isEmpty() && !boxText(Edit_cl_bh).isEmpty()) {
        Edit_cl_amount->setText(QStringLiteral("1"));
        Edit_cl_amount->setFocus();
    } else {
        Edit_cl_name->setFocus();
    }
    goodsChosen(row);
}

void BillWindow::BitBtn_addspClick()
{
    // The catalogue dialog; the goods it adds are offered at once in this window's own picker.
    forms::open(QStringLiteral("TForm_xlpjmxb"), this, forms::ShowMode::Modal);
    if (GoodsPanel->isVisible())
        lookups().goods(ADOQ2, kind().entry.goods, boxText(Edit_kfbh), GoodsPanel->searchText());
}

void BillWindow::PartnerAddClick()
{
    // The customer window starts from the name typed here; the picker lists what was added once it closes.
    const QString typed = boxText(Edit_dwname);
    QWidget *dialog = forms::open(kind().entry.partnerDialog, this, forms::ShowMode::Modeless, [typed](QWidget *w) {
        if (auto *name = w->findChild<QLineEdit *>(QStringLiteral("Edit_xssmc")))
            name->setText(typed);
    });
    if (dialog)
        connect(dialog, &QObject::destroyed, this, [this] {
            if (PartnerPanel->isVisible())
                ui::guarded([this] { lookups().partners(ADOQ5, kind().entry.partnerFlag, PartnerPanel->searchText()); });
        });
}

// Takes the current line back into the line boxes, after reading the bill again when due. In
// modify and employee-handler kinds it marks Edit_addmodiflag "1" and reads the room's stock of
// that goods, batch included only for room-batch lists, so lineChecked can hold the change to the
// room's stock plus this line's own quantity. The price comes from the kind's takeBackPrice
// column; a batch chosen by the procedure is left empty.
void BillWindow::DBGridEh4DblClick()
{
    if (!view_.readIfDue())
        return;
    if (kind().entry.modifyMode || kind().entry.employeeHandler)
        clearChild();
    if (!ADOQ4->isOpen() || ADOQ4->isEmpty() || ADOQ4->currentRow() < 0)
        return;
    const QString goods = ADOQ4->value(QStringLiteral("material_id")).toString().trimmed();
    if (goods.isEmpty())
        return;
    Edit_cl_name->setText(ADOQ4->value(QStringLiteral("material_name")).toString());
    Edit_cl_bh->setText(goods);
    Edit_cl_lx->setText(ADOQ4->value(QStringLiteral("material_no")).toString());
    Edit_cl_unit->setText(ADOQ4->value(QStringLiteral("material_unit")).toString());
    Edit_cl_amount->setText(db::fmtNum(ADOQ4->value(QStringLiteral("amount"))));
    Edit_cl_dj->setText(db::fmtNum(ADOQ4->value(kind().entry.takeBackPrice)));
    Edit_cbhsfs->setText(ADOQ4->value(QStringLiteral("cbhsfs")).toString().trimmed());
    Edit_pcbh->setText(kind().entry.batch == BatchRule::Procedure ? QString()
                                                            : ADOQ4->value(QStringLiteral("pcbh")).toString());
    if (kind().entry.modifyMode || kind().entry.employeeHandler) {
        Edit_addmodiflag->setText(QStringLiteral("1"));
        const QString batch = kind().entry.goods == GoodsList::RoomBatches ? boxText(Edit_pcbh) : QString();
        Edit_dqsl->setText(lookups().stockOf(boxText(Edit_kfbh), goods, boxText(Edit_cbhsfs), batch));
    }
    lineTakenBack();
}

// The number is drawn only after every check passes, so a refused line takes no number from the
// counter.
void BillWindow::BitBtn_AddClick()
{
    if (!view_.readIfDue())
        return;
    if (!lineChecked() || !lineNumbered())
        return;
    postLine();
}

namespace {

// One check of a line before it is posted: where `refuses` holds, the line stops there and the user is told `text`
// under `caption`, the focus going to `box`. A check without a text has told the user itself.
struct LineCheck {
    std::function<bool()> refuses;
    QString caption;
    QString text;
    QWidget *box = nullptr;
};

} // namespace

// Runs the line's checks in order and tells the first refusal, with the focus on the box to
// correct; true when the line may be posted. prepareLine runs once the figures are known to fit
// and before any check reads the boxes.
bool BillWindow::lineChecked()
{
    const BillKind &k = kind();
    // Before anything computes with the figures: a barcode scanned into the quantity box is no quantity.
    if (!ui::lineMoneyFits(boxText(Edit_cl_amount), boxText(Edit_cl_dj), Edit_cl_amount))
        return false;
    prepareLine();

    const auto quantity = [this] { return ui::boxNumber(Edit_cl_amount); };
    const auto noQuantity = [this] { return boxText(Edit_cl_amount).isEmpty(); };
    // True only for a quantity that reads as a number and is 0 or below; an empty or unreadable
    // one is left to its own checks.
    const auto notPositive = [&] {
        const auto q = quantity();
        return q && *q <= db::Decimal();
    };
    // The stock box as a number, 0 when it is empty or unreadable.
    const auto stockShown = [this] { return db::Decimal::parse(boxText(Edit_dqsl)).value_or(db::Decimal()); };
    // Modify mode and stock limits first: they speak of the line itself. A modified line must be the line chosen in
    // the grid; the stock it may take is what the room holds besides that line's own quantity.
    const bool modifying = k.entry.modifyMode && boxText(Edit_addmodiflag) == QLatin1String("1");
    const bool stockLimited = !modifying && k.stockCheck;
    const auto notCurrentLine = [&] {
        const auto current = [&](const char *field) {
            return ADOQ4->value(QString::fromLatin1(field)).toString().trimmed();
        };
        // Refuses the change unless the grid's current row holds the same goods and cbhsfs (and,
        // for room-batch lists, the same batch) as the boxes.
        return ADOQ4->currentRow() < 0 || boxText(Edit_cl_bh) != current("material_id") ||
               boxText(Edit_cbhsfs) != current("cbhsfs") ||
               (k.entry.goods == GoodsList::RoomBatches && boxText(Edit_pcbh) != current("pcbh"));
    };
    const auto lineAmount = [this] { return db::Decimal::fromVariant(ADOQ4->value(QStringLiteral("amount"))); };
    // An empty, unreadable or non-positive stock is written back as 0, so the stock check that
    // follows refuses any positive quantity.
    if (stockLimited) {
        // No stock, or none that reads as a number, shows as 0.
        const auto stock = db::Decimal::parse(boxText(Edit_dqsl));
        if (!stock || *stock <= db::Decimal())
            Edit_dqsl->setText(QStringLiteral("0"));
    }
    // A name typed without the picker takes its employee's code, or is refused; never a code left from earlier.
    const auto notEmployee = [this] {
        const QString code = lookups().employeeCode(boxText(Edit_jsr));
        if (!code.isEmpty())
            Edit_jsrbh->setText(code);
        return code.isEmpty();
    };
    // A number typed into the open number box joins no bill this window did not start or load.
    const auto numberTaken = [&] {
        return k.entry.numberBoxAfterDelete && Edit_billno->isEnabled() && !stamp_.isRead() &&
               !boxText(Edit_billno).isEmpty() && store().numberTaken(boxText(Edit_billno));
    };

    const QString notANumber = QStringLiteral("数量“%1”不是有效数字,请重新填写！").arg(boxText(Edit_cl_amount));
    // The first check that holds wins, so the order is the order of the messages. The two stock
    // checks take *quantity() only after the checks of the same mode before them refused an empty
    // or unreadable quantity. Example, modifying: stock shown 5, the line holds 3, new quantity 7
    // gives 5 + 3 − 7 = 1 and passes, 9 gives −1 and is refused; without modify, stock 5 and
    // quantity 7 give −2 and are refused.
    const std::vector<LineCheck> checks = {
        {[&] { return modifying && notCurrentLine(); }, QStringLiteral("失败提示"),
         QStringLiteral("你要修改的内容不是当前记录，请从明细列表中双击选择要修改的记录，然后再操作！！！")},
        {[&] { return modifying && noQuantity(); }, kInfo, k.entry.msgBadQuantityModify, Edit_cl_amount},
        {[&] { return modifying && !quantity(); }, kInfo, notANumber, Edit_cl_amount},
        {[&] { return modifying && notPositive(); }, kInfo, k.entry.msgBadQuantityModify, Edit_cl_amount},
        {[&] { return modifying && stockShown() + lineAmount() - *quantity() < db::Decimal(); }, kInfo,
         k.entry.msgStockShort, Edit_cl_amount},
        {[&] { return stockLimited && noQuantity(); }, kInfo, k.entry.msgBadQuantity, Edit_cl_amount},
        {[&] { return stockLimited && !quantity(); }, kInfo, notANumber, Edit_cl_amount},
        {[&] { return stockLimited && notPositive(); }, kInfo, k.entry.msgBadQuantity, Edit_cl_amount},
        {[&] { return stockLimited && stockShown() - *quantity() < db::Decimal(); }, kInfo, k.entry.msgStockShort,
         Edit_cl_amount},
        {[&] { return boxText(Edit_jsr).isEmpty(); }, kInfo, k.msgNoHandler,
         k.entry.noHandlerFocusNew ? static_cast<QWidget *>(BitBtn_new) : Edit_jsr},
        {[&] { return k.entry.employeeHandler && boxText(Edit_jsrbh).isEmpty() && notEmployee(); }, kInfo,
         QStringLiteral("经手人“%1”不是职工,请从职工列表中选择！").arg(boxText(Edit_jsr)), Edit_jsr},
        {[&] { return k.entry.roomRequired && boxText(Edit_kfbh).isEmpty(); }, kInfo, k.msgNoRoom, Edit_kfname},
        {[&] { return k.partnerRequired && boxText(Edit_dwbh).isEmpty(); }, kInfo, k.msgNoPartner, Edit_dwname},
        {[&] { return !checkLine(); }, QString(), QString()}, // the kind's own checks tell what they refuse
        {[&] { return boxText(Edit_cl_bh).isEmpty(); }, kInfo, k.msgNoGoods, Edit_cl_name},
        {[&] { return !k.msgNoAmount.isEmpty() && noQuantity(); }, kInfo, k.msgNoAmount, Edit_cl_amount},
        {[&] { return !noQuantity() && !quantity(); }, kInfo, notANumber, Edit_cl_amount},
        {[&] { return !k.entry.modifyMode && !k.stockCheck && !k.entry.msgBadQuantity.isEmpty() && notPositive(); },
         kInfo, k.entry.msgBadQuantity, Edit_cl_amount},
        {[&] { return boxText(Edit_cl_dj).isEmpty(); }, kInfo, k.msgNoPrice, Edit_cl_dj},
        {[&] { return !ui::boxNumber(Edit_cl_dj); }, kInfo,
         QStringLiteral("单价“%1”不是有效数字,请重新填写！").arg(boxText(Edit_cl_dj)), Edit_cl_dj},
        {numberTaken, kInfo, QStringLiteral("该编号已经存在,请重新填写"), Edit_billno},
    };
    // A check whose text is empty has told the user itself (the kind's checkLine), so nothing more
    // is shown.
    for (const LineCheck &check : checks)
        if (check.refuses()) {
            if (!check.text.isEmpty())
                info(check.caption, check.text, check.box);
            return false;
        }
    return true;
}

// Keeps a number already in the box; otherwise draws one by the kind's numbering (stocktake, price
// change or store bill). An empty number means the company's unit code is not set up, and the line
// is not posted.
bool BillWindow::lineNumbered()
{
    if (!boxText(Edit_billno).isEmpty())
        return true;
    const BillKind &k = kind();
    const QString no = k.entry.numbering == Numbering::Stocktake     ? NewStocktakeBillNo(k.code)
                       : k.entry.numbering == Numbering::PriceChange ? NewPriceChangeBillNo(k.code)
                                                                     : NewStoreBillNo(k.code);
    if (no.isEmpty()) {
        ui::plain(QStringLiteral("单位基本信息表中没有填写单位编号，请先填写完整！"));
        return false;
    }
    Edit_billno->setText(no);
    return true;
}

// Builds the line from the boxes and posts it in one write: the kinds that add to a line call the
// procedure with AddToLine, the rest go through addLine. A refusal is logged and shown on its box;
// on success the stamp is read if the post created the header, the lines are read again and the
// line boxes cleared for the next goods.
void BillWindow::postLine()
{
    const BillKind &k = kind();
    QString batch;
    switch (k.entry.batch) {
    // A generated batch number is made from the bill date only for goods whose cbhsfs is "1";
    // other goods post without one.
    case BatchRule::Generated:
        if (boxText(Edit_cbhsfs) == QLatin1String("1"))
            batch = GetBatchNo(billDateText());
        break;
    case BatchRule::Chosen:
        batch = boxText(Edit_pcbh);
        break;
    // The procedure picks the batches itself, so the line carries none.
    case BatchRule::Procedure:
        break;
    }
    // Every kind refuses an empty or unreadable quantity and price above, so both are numbers here.
    BillLine line;
    line.materialId = boxText(Edit_cl_bh);
    // The fallbacks to 0 are never used: lineChecked refused an empty or unreadable quantity or
    // price.
    line.amount = ui::boxNumber(Edit_cl_amount).value_or(db::Decimal());
    line.unitPrice = ui::boxNumber(Edit_cl_dj).value_or(db::Decimal());
    line.unit = boxText(Edit_cl_unit);
    line.pcbh = batch;
    line.cbhsfs = boxText(Edit_cbhsfs);
    // A goods entered again adds to its line: the store adds the stored quantity under the bill's lock.
    const bool addsToLine = k.entry.addsToLine && boxText(Edit_addmodiflag) != QLatin1String("1");
    // Lines on show mean a stored bill: one deleted meanwhile is not created again by this line.
    const bool stored = ADOQ4->isOpen() && !ADOQ4->isEmpty();
    // A refusal (the figures typed, the stock, the bill audited or deleted meanwhile) is told alone, on the box to
    // correct; the commit message is for a failure.
    const db::WriteOutcome written = db::Write::outcome([&] {
        if (addsToLine)
            store().callLine(billHeader(), line, LineAction::AddToLine, extraParams(true), stored);
        else
            store().addLine(billHeader(), line, extraParams(true), stored);
    });
    if (const db::Refusal *r = written.refusal())
        qCInfo(lcBills) << windowTitle() << "line refused:" << r->text();
    // On success the stamp is taken only when none was read, that is, when this post wrote the
    // header; later saves then pass storedBill true. A failed or refused post keeps the boxes as
    // typed.
    if (!view_.show(written, texts(k.entry.msgCommitFailed, k.entry.commitFailedPlain), [&] {
            if (!stamp_.isRead()) // the first line created the header
                stamp_ = store().stamp(boxText(Edit_billno));
            reopenLines();
        }))
        return;
    // Ready for the next goods: the boxes are emptied and the focus goes back to the goods name.
    clearChild();
    Edit_cl_name->setFocus();
}

// Removes the grid's current line after a confirmation, skipping quietly when there is no line
// with a goods. Answering no clears the line boxes only in the kinds that ask for it. Each
// reversal parameter the kind names is taken from its column of the current row as a number text
// and sent with the line.
void BillWindow::BitBtn_DelClick()
{
    if (!view_.readIfDue())
        return;
    const BillKind &k = kind();
    // Nothing to remove without a current line.
    if (!ADOQ4->isOpen() || ADOQ4->currentRow() < 0 ||
        ADOQ4->value(QStringLiteral("material_id")).toString().trimmed().isEmpty())
        return;
    if (!ui::ask(kInfo, QStringLiteral("确定要删除本条记录吗?"))) {
        if (k.entry.clearLineOnRemoveNo)
            clearChild();
        Edit_cl_name->setFocus();
        return;
    }
    const BillLine line = lineOfRow(*ADOQ4);
    ExtraParams extra = extraParams(false);
    for (const auto &[param, column] : k.entry.reverseColumns)
        extra.insert(param, db::fmtNum(ADOQ4->value(column)));
    if (!view_.write([&] { store().deleteLine(billHeader(), line, extra); },
                     texts(k.entry.msgCommitFailed, k.entry.commitFailedPlain), [&] { reopenLines(); }))
        return;
    if (k.entry.clearLineAfterRemove)
        clearChild();
    Edit_cl_name->setFocus();
}

// The handler the bill stores: the typed name in the plain kinds; in the employee kinds the picked
// code, or the code of the employee with the typed name, which is empty when no employee has that
// name.
QString BillWindow::pickedHandler() const
{
    if (!kind().entry.employeeHandler)
        return boxText(Edit_jsr);
    // A name typed without the picker stands for its employee.
    return boxText(Edit_jsrbh).isEmpty() ? lookups().employeeCode(boxText(Edit_jsr)) : boxText(Edit_jsrbh);
}

// Checks number, handler, room and partner, then saves the header. stamp_.isRead() tells the store
// the window shows a stored bill, so one deleted meanwhile is refused as deleted; on success
// stamp_ takes the new stamp, and on a failure it keeps the old one.
void BillWindow::BitBtn_saveClick()
{
    if (!view_.readIfDue())
        return;
    if (boxText(Edit_billno).isEmpty())
        return info(kInfo, QStringLiteral("单据编号不能为空,请重新输入"));
    if (boxText(Edit_jsr).isEmpty())
        return info(kInfo, QStringLiteral("经手人不能为空,请重新输入"));
    if (kind().entry.roomRequired && boxText(Edit_kfbh).isEmpty())
        return info(kInfo, QStringLiteral("仓库名称不能为空,请重新输入"), Edit_kfname);
    if (kind().partnerRequired && boxText(Edit_dwbh).isEmpty())
        return info(kInfo, kind().entry.msgSaveNoPartner, Edit_dwname);
    BillHeader head = billHeader();
    head.handler = pickedHandler();
    // A window that read the bill's stamp shows a stored bill: one deleted meanwhile is told so.
    view_.write(
        [&] {
            store().saveHeader(head, stamp_.isRead());
            stamp_ = head.stamp;
        },
        texts(QStringLiteral("单据保存失败！,请重新操作!"), false, QStringLiteral("单据保存成功!")));
}

// Audits after the same header checks plus at least one line on show. When the store refuses and
// the bill now reads as audited (another workstation audited it), the window shows it audited and
// locked all the same; a successful audit does the same through view_.
void BillWindow::BitBtn_shenheClick()
{
    if (!view_.readIfDue())
        return;
    if (boxText(Edit_billno).isEmpty())
        return info(kInfo, QStringLiteral("单据编号为空，无法完成审核！"));
    if (boxText(Edit_jsr).isEmpty())
        return info(kInfo, QStringLiteral("操作员为空，无法完成审核！"));
    if (kind().entry.roomRequired && boxText(Edit_kfbh).isEmpty())
        return info(kInfo, QStringLiteral("库房名称为空,无法完成审核！"));
    if (!ADOQ4->isOpen() || ADOQ4->isEmpty())
        return info(kInfo, QStringLiteral("没有明细数据,无法完成审核！"));
    BillHeader head = billHeader();
    head.handler = pickedHandler();
    const db::WriteOutcome written = db::Write::outcome([&] {
        store().audit(head, contextValue(&TLoginContext::CurrentUserId),
                      contextValue(&TLoginContext::CurrentUserName), stamp_.isRead());
        stamp_ = head.stamp;
    });
    const auto audited = [this] {
        Label_shenhe->setText(QStringLiteral("已审核"));
        LockBill();
    };
    // A bill audited meanwhile is shown as audited and closed to change.
    if (written.refusal() && store().state(boxText(Edit_billno)) == Outcome::Audited)
        audited();
    view_.show(written, texts(QStringLiteral("单据审核失败！,请重新操作!"), false), audited);
}

// Deletes the whole bill after a confirmation; the kinds with deleteChecks also need a handler
// and, where a room is required, a room code. On success the window is emptied, the stamp
// forgotten, and the number box opened only for the open-number kinds.
void BillWindow::BitBtn_del_allClick()
{
    if (!view_.readIfDue())
        return;
    const BillKind &k = kind();
    // Without a number there is no bill to delete, whatever else the kind checks.
    if (boxText(Edit_billno).isEmpty())
        return info(kInfo, QStringLiteral("单据编号不能为空,请先执行查询操作！"));
    if (k.entry.deleteChecks) {
        if (boxText(Edit_jsr).isEmpty())
            return info(kInfo, QStringLiteral("经手人为空无法删除,请先执行查询操作！"));
        if (k.entry.roomRequired && boxText(Edit_kfbh).isEmpty())
            return info(kInfo, QStringLiteral("仓库编码为空无法删除,请先执行查询操作！"));
    }
    if (!ui::ask(kInfo, QStringLiteral("确定要删除本单据吗?")))
        return;
    view_.write([&] { store().deleteBill(billHeader(), extraParams(false)); },
                texts(QStringLiteral("删除失败!"), k.entry.deletePlain, QStringLiteral("删除成功!")), [&] {
                    clearChild();
                    clearMain();
                    // The kinds without an open number box take the next number from the counter or a bill from the
                    // list.
                    Edit_billno->setEnabled(k.entry.numberBoxAfterDelete);
                    emptyLines();
                });
}

// Entering the open number box draws a fresh store bill number, whatever numbering the kind uses;
// an empty one means the unit code is not set up.
void BillWindow::Edit_billnoEnter()
{
    const QString no = NewStoreBillNo(kind().code);
    Edit_billno->setText(no);
    if (no.trimmed().isEmpty())
        ui::plain(QStringLiteral("单位基本信息表中没有填写单位编号，请先填写完整！"));
}

// A number typed that any bill holds is told, and the focus is sent back into the box; that
// focus-in draws a fresh number through Edit_billnoEnter, and selectAll then selects it so typing
// replaces it.
void BillWindow::Edit_billnoExit()
{
    const QString no = boxText(Edit_billno);
    if (no.isEmpty() || !store().numberTaken(no))
        return;
    ui::info(kInfo, QStringLiteral("该编号已经存在,请重新填写"));
    // Back into the box once the focus change under way is done: entering it draws a fresh number.
    QMetaObject::invokeMethod(
        Edit_billno,
        [e = QPointer<QLineEdit>(Edit_billno)] {
            if (!e)
                return;
            e->setFocus(Qt::OtherFocusReason);
            e->selectAll();
        },
        Qt::QueuedConnection);
}

// Binds the print: the line grid as frDBDataSet1, the per-batch lines (or the line grid when the
// kind has none) as frDBDataSet_prn1, the line totals, the kind's titles and the auditor's name.
// Payable, paid and unpaid come from the stored payments against the lines' money with 2 decimals;
// the factory's contacts only where the kind prints them, empty otherwise.
void BillWindow::PrepareReport(report::Report &r)
{
    const BillKind &k = kind();
    const QString b = boxText(Edit_billno);
    const BillStore s = store();
    // The lines as the grids show them: the line grid, and the per-batch lines.
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ4);
    r.bindDataset(QStringLiteral("frDBDataSet_prn1"), k.entry.batchSummary ? ADOQ6 : ADOQ4);
    const auto [sl, je] = s.totals(b);
    setBillVariables(r);
    r.setVariable(QStringLiteral("var_bt"), k.printTitle);
    r.setVariable(QStringLiteral("var_rq"), k.printDate);
    r.setVariable(QStringLiteral("var_dw"), k.printPartner);
    r.setVariable(QStringLiteral("var_dwmd"), Edit_dwname->text());
    r.setVariable(QStringLiteral("var_gys"), boxText(Edit_dwname));
    r.setVariable(QStringLiteral("var_ry"), k.printPerson);
    r.setVariable(QStringLiteral("var_sl1"), sl);
    r.setVariable(QStringLiteral("var_je1"), je);
    r.setVariable(QStringLiteral("var_shr"), s.auditorName(b));
    const auto pay = SettlementStore(DM->ADOConnection, k.identity()).payable(b, k.lineTable);
    setPaymentVariables(r, ui::decimalText(pay.total, 2), ui::decimalText(pay.paid, 2),
                        ui::decimalText(pay.unpaid(), 2));
    const bool contacts = k.entry.printFactoryContacts;
    r.setVariable(QStringLiteral("var_dizhi"), contacts ? contextValue(&TLoginContext::FactoryAddr) : QString());
    r.setVariable(QStringLiteral("var_dianhua"), contacts ? contextValue(&TLoginContext::FactoryTel) : QString());
    r.setVariable(QStringLiteral("var_chuanzhen"), contacts ? contextValue(&TLoginContext::FactoryTel) : QString());
    r.setVariable(QStringLiteral("var_youbian"), contacts ? contextValue(&TLoginContext::FactoryPost) : QString());
    reportPrepared(r);
}

// In the open-number kinds a box still open means no bill was loaded, so nothing is printed.
void BillWindow::BitBtn_printClick()
{
    if (!view_.readIfDue())
        return;
    if (kind().entry.numberBoxAfterDelete && Edit_billno->isEnabled())
        return ui::info(ui::kInfo, QStringLiteral("请先查询主单！"));
    printBill();
}

void BillWindow::BitBtn_jsqClick() { sys::startCalculator(); }

// Lists this kind's bills of the chosen period, with the audit state chosen in the combo and the
// number filter typed.
void BillWindow::BitBtn_queryClick()
{
    store().listBills(ADOQ_cx, PickerDateTimeText(PeriodBox->beginDate(), PeriodBox->beginTime()),
                      PickerDateTimeText(PeriodBox->endDate(), PeriodBox->endTime()),
                      auditFilterOf(ComboBox_zhuangtai->currentText()), Edit_cx_bill_id->text());
}

// Double-clicking a row of the bill list loads that bill into the window.
void BillWindow::DBGridEh5DblClick()
{
    if (ADOQ_cx->isOpen() && ADOQ_cx->currentRow() >= 0)
        LoadBill(ADOQ_cx->value(QStringLiteral("bill_id")).toString());
}

} // namespace bills
