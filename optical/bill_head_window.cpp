/*
 * Builds and runs the one product bill window that a bills::BillKind configures. setupHead must
 * run first: it stores the kind, lays out header, line entry, pickers, stored-bill list, money
 * box, line grid and commands, then wires signals. The number box's enabled state says which bill
 * is shown: enabled for a new bill with a drawn number, disabled for a stored one. Adds and saves
 * pass that state on to the store. Writes go through view_, after which reopenLines reloads grid
 * and money from the store; batch buttons hand the header to grid or list windows.
 */
#include "optical/bill_head_window.h"
#include "bills/settlement.h"
#include "optical/goods_list.h"
#include "optical/goods_list_window.h"
#include "optical/lens_grid.h"
#include "optical/lens_grid_window.h"
#include "optical/window_parts.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/money.h"
#include "platform/ui/picker.h"
#include "common/context.h"
#include "common/forms.h"
#include "common/routines.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace optical {

namespace {

// Runs fn through ui::guarded on each click; passing context as the connection's context object
// ends the connection when that object is destroyed.
void click(QAbstractButton *b, QObject *context, std::function<void()> fn)
{
    QObject::connect(b, &QAbstractButton::clicked, context, [fn = std::move(fn)] { ui::guarded(fn); });
}

// Shown when a stock-moving kind adds a line, deletes a line or deletes a bill while the current
// year is blank.
const QString kNoYear = QStringLiteral("当前年度信息不能为空，请在单位基本信息表中填写完整！");
const QString kNoFactory = QStringLiteral("单位基本信息表中没有填写单位编号，请先填写完整！");
// Used wherever a partner code is required but empty; focus goes to the partner name box, since
// the code box is read-only.
const QString kNoPartner = QStringLiteral("供货单位不能为空,请重新输入");

// Focus in and out of the number box.
class FocusWatch : public QObject {
public:
    FocusWatch(QObject *parent, std::function<void()> in, std::function<void()> out)
        : QObject(parent), in_(std::move(in)), out_(std::move(out)) {}
    // Returning false lets every event, focus events included, still reach the number box; the
    // watch only observes.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn)
            ui::guarded(in_);
        else if (e->type() == QEvent::FocusOut)
            ui::guarded(out_);
        return false;
    }
private:
    std::function<void()> in_, out_;
};

} // namespace

// view_ is handed readStored and clearEntry as its two callbacks; readStored is the one that
// reloads the shown bill from the store.
BillHeadWindow::BillHeadWindow(QWidget *parent, bool enterAsTab)
    : BillWindowBase(parent, enterAsTab), view_(this, [this] { readStored(); }, [this] { clearEntry(); })
{
}

void BillHeadWindow::plain(const QString &text, QWidget *focus)
{
    ui::plain(text);
    if (focus)
        focus->setFocus();
}

bool BillHeadWindow::ask(const QString &caption, const QString &text) { return ui::ask(caption, text); }

// Trimmed, so a year made only of blanks counts as empty in the year checks for adding lines,
// deleting lines and deleting bills.
QString BillHeadWindow::year() const { return ctx(&TLoginContext::CurrentYear).trimmed(); }

void BillHeadWindow::setupHead(const bills::BillKind &k)
{
    // Must come first: every lay and connect step below reads kind().
    setKind(k);
    // Never larger than the screen: a 1024×768 screen shows the whole window.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // boundedTo keeps the smaller value of each dimension. An available area of 1280×1000 gives
    // 1040×720, one of 1024×738 gives 1024×720, and with no primary screen the full size is used.
    resize(screen ? QSize(1040, 720).boundedTo(screen->availableGeometry().size()) : QSize(1040, 720));
    auto *main = new QVBoxLayout(this);
    // The parts stack in this order, with the three pickers between the line entry and the
    // stored-bill list, hidden until opened.
    layHeader(main);
    layLineEntry(main);
    layPickers(main);
    layBillList(main);
    layMoneyBox(main);
    layLines(main);
    layCommands(main);
    // Wiring comes after every lay step because it dereferences the widgets those steps create and
    // tests the optional ones for null.
    connectPickers();
    connectCommands();
}

void BillHeadWindow::layHeader(QVBoxLayout *main)
{
    const bills::BillKind &k = kind();
    auto *head = new QGridLayout;
    auto label = [this](const QString &t) { return new QLabel(t, this); };
    Edit_billno = box<QLineEdit>(this, "Edit_billno");
    Edit_billno->setMaxLength(15);
    // A number appearing, whether typed or drawn, hides the missing-number notice and re-enables
    // the batch buttons; emptying the box does not bring the notice back, only number() does.
    connect(Edit_billno, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.trimmed().isEmpty())
            showNumberMissing(false);
    });
    DateTimePicker_billdate = box<QDateTimeEdit>(this, "DateTimePicker_billdate");
    DateTimePicker_billdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker_billdate->setCalendarPopup(true);
    DateTimePicker_billdate->setDate(QDate::currentDate());
    Edit_kfname = box<QLineEdit>(this, "Edit_kfname");
    Edit_kfbh = box<QLineEdit>(this, "Edit_kfbh");
    // The room and partner code boxes are read-only, so codes change only by picking; the name
    // boxes beside them stay editable.
    Edit_kfbh->setReadOnly(true);
    Button3 = button(this, "Button3", QStringLiteral("选择"));
    Edit_dwname = box<QLineEdit>(this, "Edit_dwname");
    Edit_dwbh = box<QLineEdit>(this, "Edit_dwbh");
    Edit_dwbh->setReadOnly(true);
    Button7 = button(this, "Button7", QStringLiteral("选择"));
    Edit_jsr = box<QLineEdit>(this, "Edit_jsr");
    Edit_jsr->setMaxLength(20);
    Edit_bz = box<QLineEdit>(this, "Edit_bz");
    SetColumnLimits(k.headerTable, {{Edit_bz, QStringLiteral("note")}});
    // Registers the header boxes with the base window, whose boxedHeader, showHeader and
    // clearHeader are what values(), fillFrom and clearmain use.
    setHeaderBoxes({.number = Edit_billno, .date = DateTimePicker_billdate, .roomName = Edit_kfname,
                    .roomCode = Edit_kfbh, .partnerName = Edit_dwname, .partnerCode = Edit_dwbh,
                    .handler = Edit_jsr, .note = Edit_bz});
    head->addWidget(label(QStringLiteral("单据编号")), 0, 0);
    head->addWidget(Edit_billno, 0, 1);
    head->addWidget(label(QStringLiteral("单据时间")), 0, 2);
    head->addWidget(DateTimePicker_billdate, 0, 3);
    // The handler's label stands beside its box, not at the far side of the wide code column.
    head->addWidget(label(QStringLiteral("经手人")), 0, 4, Qt::AlignRight);
    head->addWidget(Edit_jsr, 0, 5);
    head->addWidget(label(k.roomLabel), 1, 0);
    head->addWidget(Edit_kfname, 1, 1);
    head->addWidget(Button3, 1, 2);
    head->addWidget(label(QStringLiteral("库房编号")), 1, 3);
    head->addWidget(Edit_kfbh, 1, 4);
    auto *partnerLabel = label(k.partnerLabel);
    auto *partnerCode = label(QStringLiteral("单位编号"));
    head->addWidget(partnerLabel, 2, 0);
    head->addWidget(Edit_dwname, 2, 1);
    head->addWidget(Button7, 2, 2);
    head->addWidget(partnerCode, 2, 3);
    head->addWidget(Edit_dwbh, 2, 4);
    head->addWidget(label(QStringLiteral("备注")), 3, 0);
    head->addWidget(Edit_bz, 3, 1, 1, 5);
    // For a kind without a partner (damageBill) the whole partner row is hidden; values() also
    // clears the partner fields, so the hidden boxes never reach the store.
    if (!k.head.partner)
        for (QWidget *w : std::initializer_list<QWidget *>{partnerLabel, partnerCode, Edit_dwname, Edit_dwbh, Button7})
            w->hide();
    main->addLayout(head);
}

void BillHeadWindow::layLineEntry(QVBoxLayout *main)
{
    const bills::BillKind &k = kind();
    auto *entry = new QGroupBox(this);
    auto *el = new QGridLayout(entry);
    Edit_cl_name = box<QLineEdit>(entry, "Edit_cl_name");
    Button4 = button(entry, "Button4", QStringLiteral("选择"));
    Edit_cl_bh = box<QLineEdit>(entry, "Edit_cl_bh");
    Edit_cl_lx = box<QLineEdit>(entry, "Edit_cl_lx");
    Edit_cl_unit = box<QLineEdit>(entry, "Edit_cl_unit");
    // Product code, type and unit are filled only by the goods picker's chosen handler.
    for (QLineEdit *e : {Edit_cl_bh, Edit_cl_lx, Edit_cl_unit})
        e->setReadOnly(true);
    Edit_cl_amount = box<QLineEdit>(entry, "Edit_cl_amount");
    Edit_cl_dj = box<QLineEdit>(entry, "Edit_cl_dj");
    // Quantity and price accept digits only; emptiness and range are checked again when a line is
    // added.
    ui::installDigitOnly(Edit_cl_amount);
    ui::installDigitOnly(Edit_cl_dj);
    Edit_childnote = box<QLineEdit>(entry, "Edit_childnote");
    SetColumnLimits(k.lineTable, {{Edit_childnote, QStringLiteral("note")}});
    BitBtn_Add = button(entry, "BitBtn_Add", QStringLiteral("增加明细"));
    BitBtn_Del = button(entry, "BitBtn_Del", QStringLiteral("删除明细"));
    el->addWidget(new QLabel(QStringLiteral("产品名称"), entry), 0, 0);
    el->addWidget(Edit_cl_name, 0, 1);
    el->addWidget(Button4, 0, 2);
    el->addWidget(new QLabel(QStringLiteral("产品编号"), entry), 0, 3);
    el->addWidget(Edit_cl_bh, 0, 4);
    el->addWidget(new QLabel(QStringLiteral("产品类型"), entry), 0, 5);
    el->addWidget(Edit_cl_lx, 0, 6);
    el->addWidget(new QLabel(QStringLiteral("产品单位"), entry), 0, 7);
    el->addWidget(Edit_cl_unit, 0, 8);
    el->addWidget(new QLabel(k.amountLabel, entry), 1, 0);
    el->addWidget(Edit_cl_amount, 1, 1);
    el->addWidget(new QLabel(k.priceLabel, entry), 1, 3);
    el->addWidget(Edit_cl_dj, 1, 4);
    el->addWidget(new QLabel(QStringLiteral("备注"), entry), 1, 5);
    el->addWidget(Edit_childnote, 1, 6, 1, 3);
    el->addWidget(BitBtn_Add, 0, 9);
    el->addWidget(BitBtn_Del, 1, 9);
    main->addWidget(entry);
}

// Pickers, hidden until their 选择 is clicked.
void BillHeadWindow::layPickers(QVBoxLayout *main)
{
    const bills::BillKind &k = kind();
    // Role names go through the kind's name map, so a member may carry another object name:
    // productReturn names the partner picker Panel4.
    auto nm = [&k](const char *role) { return k.head.name(QLatin1String(role)); };
    // Each picker has its own dataset: ADOQ1 for rooms, ADOQ2 for partners and ADOQ3 for goods.
    ADOQ1 = new grid::Dataset(this);
    ADOQ2 = new grid::Dataset(this);
    ADOQ3 = new grid::Dataset(this);
    auto picker = [&](const ui::PickerPanel::Names &names, grid::Dataset *data, const QList<grid::Column> &cols) {
        auto *p = pickerPanel(this, names, data, cols);
        main->addWidget(p);
        return p;
    };
    Panel1 = picker({.panel = nm("Panel1"), .list = nm("DBGridEh1"), .ok = nm("BitBtn3"), .cancel = nm("BitBtn4")},
                    ADOQ1, roomColumns(QStringLiteral("库房")));
    // Only the partner picker has an add button; its addRequested signal opens the partner form
    // through BitBtn1Click.
    Panel2 = picker({.panel = nm("Panel2"), .list = nm("DBGridEh2"), .ok = nm("BitBtn5"), .cancel = nm("BitBtn6"),
                     .add = nm("BitBtn1"), .addCaption = QStringLiteral("增加单位")},
                    ADOQ2,
                    {grid::column("provider_id", "单位编号", 100),
                     grid::column("provider_name", "单位名称", 200)});
    QList<grid::Column> goodsCols{grid::column("material_id", "产品编号", 160),
                                  grid::column("material_name", "产品名称", 160),
                                  grid::column("material_no", "产品型号", 100)};
    // Kinds that take goods from a room (exchangeBill, damageBill) also show the current stock,
    // since their goods search is given the room code.
    if (k.head.roomGoods)
        goodsCols << grid::column("current_num", "当前库存", 70);
    Panel3 = picker({.panel = nm("Panel3"), .list = nm("DBGridEh3"), .ok = nm("BitBtn7"), .cancel = nm("BitBtn8")},
                    ADOQ3, goodsCols);
}

void BillHeadWindow::layBillList(QVBoxLayout *main)
{
    Panel4 = new QFrame(this);
    // Named through the role map, so productReturn calls it Panel3.
    Panel4->setObjectName(kind().head.name(QStringLiteral("Panel4")));
    Panel4->setFrameShape(QFrame::StyledPanel);
    auto *ll = new QVBoxLayout(Panel4);
    SpeedButton2 = listCloseButton(Panel4);
    ListBox1 = new QListWidget(Panel4);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    auto *lh = new QHBoxLayout;
    lh->addStretch();
    lh->addWidget(SpeedButton2);
    ll->addLayout(lh);
    ll->addWidget(ListBox1);
    // Shown by 查询主单 and hidden again by loading, deleting or clearing a bill.
    Panel4->hide();
    main->addWidget(Panel4);
}

void BillHeadWindow::layMoneyBox(QVBoxLayout *main)
{
    const bills::BillKind &k = kind();
    // The total box stands alone only without the exchange state. damageBill gets an untitled box
    // labelled 总金额; exchangeBill gets a 结帐操作 box labelled 本单总金额 with the state beside it.
    const bool totalAlone = k.head.money == bills::MoneyBox::Total && !k.head.exchangeState;
    GroupBox_money = new QGroupBox(totalAlone ? QString() : QStringLiteral("结帐操作"), this);
    auto *ml = new QHBoxLayout(GroupBox_money);
    Edit_zje = box<QLineEdit>(GroupBox_money, "Edit_zje");
    // Starts at 0, and clearmain resets it to 0; Button2Click refuses a bill whose total reads 0
    // or empty.
    Edit_zje->setText(QStringLiteral("0"));
    Edit_zje->setReadOnly(true);
    ml->addWidget(new QLabel(totalAlone ? QStringLiteral("总金额") : QStringLiteral("本单总金额"), GroupBox_money));
    ml->addWidget(Edit_zje);
    // The settlement boxes and Button2 exist only for a Settlement box; clearmain and
    // connectCommands test them for null, and Button2Click can run only where Button2 exists.
    if (k.head.money == bills::MoneyBox::Settlement) {
        Edit_djje = box<QLineEdit>(GroupBox_money, "Edit_djje");
        Edit_yjje = box<QLineEdit>(GroupBox_money, "Edit_yjje");
        Edit_jzzt = box<QLineEdit>(GroupBox_money, "Edit_jzzt");
        for (QLineEdit *e : {Edit_djje, Edit_yjje, Edit_jzzt})
            e->setReadOnly(true);
        Button2 = button(GroupBox_money, k.head.name(QStringLiteral("Button2")).toLatin1().constData(),
                         QStringLiteral("结账记录"));
        ml->addWidget(new QLabel(QStringLiteral("待结金额"), GroupBox_money));
        ml->addWidget(Edit_djje);
        ml->addWidget(new QLabel(QStringLiteral("已结金额"), GroupBox_money));
        ml->addWidget(Edit_yjje);
        ml->addWidget(new QLabel(QStringLiteral("结帐状态"), GroupBox_money));
        ml->addWidget(Edit_jzzt);
        ml->addWidget(Button2);
    }
    if (k.head.exchangeState) {
        ComboBox_tiaohuan = box<QComboBox>(GroupBox_money, "ComboBox_tiaohuan");
        // values() stores index 0 as state 0 and index 1 as state 1; fillFrom maps a stored 1 back
        // to index 1 and anything else to 0.
        ComboBox_tiaohuan->addItems({QStringLiteral("调换中"), QStringLiteral("调换完成")});
        ComboBox_tiaohuan->setCurrentIndex(0);
        Button5 = button(GroupBox_money, "Button5", QStringLiteral("状态保存"));
        ml->addWidget(new QLabel(QStringLiteral("调换状态"), GroupBox_money));
        ml->addWidget(ComboBox_tiaohuan);
        ml->addWidget(Button5);
    }
    ml->addStretch();
    // A None box is still built, so Edit_zje exists for clearmain and printing, but it is never
    // shown.
    if (k.head.money == bills::MoneyBox::None)
        GroupBox_money->hide();
    main->addWidget(GroupBox_money);
}

void BillHeadWindow::layLines(QVBoxLayout *main)
{
    const bills::BillKind &k = kind();
    auto *linesBox = new QGroupBox(k.head.lineGroup, this);
    auto *lb = new QVBoxLayout(linesBox);
    ADOQ4 = new grid::Dataset(this);
    DBGridEh4 = ui::make<grid::DataGrid>(linesBox, QStringLiteral("DBGridEh4"));
    DBGridEh4->setDataset(ADOQ4);
    // The footer row shows 合计 under the code, a row count under the name, and sums under quantity
    // and total money.
    QList<grid::Column> cols{grid::column("material_id", "产品编号", 170).footerText("合计"),
                             grid::column("material_name", "产品名称", 150).footerCount(),
                             grid::column("material_no", k.head.materialNoTitle, 90)};
    // powerColumns kinds (shipmentReceipt, directOrder) add 球镜 and 柱镜; orderPrices kinds
    // (directOrder) add three price columns before the total.
    if (k.head.powerColumns)
        cols << grid::column("p_qjds", "球镜", 50) << grid::column("p_zjds", "柱镜", 50);
    cols << grid::column("unit", "单位", 45)
         << grid::column("amount", "数量", 60).footerSum()
         << grid::column("unit_price", "单价", 70);
    if (k.head.orderPrices)
        cols << grid::column("xjjg", "出库价格", 70) << grid::column("phjg", "发货价格", 70)
             << grid::column("jylsj", "建议零售价", 70);
    cols << grid::column("fact_money", "总金额", 80).footerSum()
         << grid::column("note", "备注", 120);
    DBGridEh4->setColumns(cols);
    // The lines are changed only through the line entry, so the totals always follow them.
    DBGridEh4->setReadOnly(true);
    DBGridEh4->setRowSelect(true);
    DBGridEh4->setFooterRowCount(1);
    DBGridEh4->setRowColorFlag(true);
    DBGridEh4->setRowOneColor(QColor(255, 255, 255));
    DBGridEh4->setRowTwoColor(QColor(255, 250, 225));
    lb->addWidget(DBGridEh4);
    // Stretch factor 1 gives the line grid all the spare height.
    main->addWidget(linesBox, 1);
}

void BillHeadWindow::layCommands(QVBoxLayout *main)
{
    const bills::BillKind &k = kind();
    // Each QByteArray is a temporary that lives to the end of the button() call it appears in, so
    // its constData stays valid for that call.
    auto named = [&k](const char *role) { return k.head.name(QLatin1String(role)).toLatin1(); };
    auto *cmd = new QHBoxLayout;
    BitBtn9 = button(this, named("BitBtn9").constData(), QStringLiteral("删除单据"));
    // shipmentReceipt and the kinds built by orderKind set saveHeader false, so BitBtn2 stays null
    // and is skipped below and in connectCommands.
    if (k.head.saveHeader)
        BitBtn2 = button(this, named("BitBtn2").constData(), QStringLiteral("保存单据"));
    BitBtn_query = button(this, named("BitBtn_query").constData(), QStringLiteral("查询主单"));
    BitBtn_clear = button(this, "BitBtn_clear", QStringLiteral("清空数据"));
    BitBtn_print = button(this, "BitBtn_print", QStringLiteral("打印单据"));
    BitBtn10 = button(this, named("BitBtn10").constData(), QStringLiteral("自定义单据"));
    BitBtn_Close = button(this, "BitBtn_Close", QStringLiteral("返回"));
    // Hidden creates both batch buttons and hides them, which showNumberMissing detects with
    // isHidden. None creates neither; in every other case both are made together.
    switch (k.head.batch) {
    case bills::BatchButtons::None:
        break;
    case bills::BatchButtons::Hidden:
        BitBtn_batchLens = button(this, "BitBtn_pljzjp", QStringLiteral("批量加载镜片"));
        BitBtn_batchGoods = button(this, "BitBtn_pljzjj", QStringLiteral("批量加载镜架"));
        BitBtn_batchLens->hide();
        BitBtn_batchGoods->hide();
        break;
    case bills::BatchButtons::Receipt:
        BitBtn_batchLens = button(this, "BitBtn_pljpth", QStringLiteral("批量加载镜片"));
        BitBtn_batchGoods = button(this, "BitBtn_pljzjj", QStringLiteral("其他入库"));
        break;
    case bills::BatchButtons::Return:
        BitBtn_batchLens = button(this, "BitBtn_pljpth", QStringLiteral("批量镜片退货"));
        BitBtn_batchGoods = button(this, "BitBtn_pljjth", QStringLiteral("镜架批量退货"));
        break;
    case bills::BatchButtons::Order:
        BitBtn_batchLens = button(this, "BitBtn_pljpth", QStringLiteral("镜片订货"));
        BitBtn_batchGoods = button(this, "BitBtn_pljzjj", QStringLiteral("其它订货"));
        break;
    }
    // Null entries, such as missing batch buttons or a missing BitBtn2, are skipped.
    for (QPushButton *b : {BitBtn_batchLens, BitBtn_batchGoods, BitBtn9, BitBtn2, BitBtn_query, BitBtn_clear,
                           BitBtn_print, BitBtn10})
        if (b)
            cmd->addWidget(b);
    // The missing-number notice sits between the commands and 返回; showNumberMissing fills it and
    // shows it.
    Label_nobillno = new QLabel(this);
    Label_nobillno->setObjectName(QStringLiteral("Label_nobillno"));
    Label_nobillno->setWordWrap(true);
    Label_nobillno->setStyleSheet(QStringLiteral("color: #b00000;"));
    Label_nobillno->hide();
    cmd->addWidget(Label_nobillno, 1);
    cmd->addStretch();
    cmd->addWidget(BitBtn_Close);
    main->addLayout(cmd);
}

void BillHeadWindow::connectPickers()
{
    click(Button3, this, [this] { Panel1->open(boxText(Edit_kfname)); });
    // The partner button is hidden for kinds without a partner, and this test keeps the picker
    // shut for them as well.
    click(Button7, this, [this] {
        if (kind().head.partner)
            Panel2->open(boxText(Edit_dwname));
    });
    click(Button4, this, [this] {
        // A room-goods kind searches goods within the chosen room, so its picker opens only once a
        // room code is set.
        if (kind().head.roomGoods && boxText(Edit_kfbh).isEmpty()) {
            plain(QStringLiteral("库房编号不能为空，请选择"));
            return;
        }
        Panel3->open(boxText(Edit_cl_name));
    });
    serveRoomPicker(Panel1, ADOQ1);
    servePartnerPicker(Panel2, ADOQ2, QStringLiteral("1"));
    connect(Panel2, &ui::PickerPanel::addRequested, this, [this] { ui::guarded([this] { BitBtn1Click(); }); });
    // Each search gets the kind and the current room code, so results follow the room chosen at
    // search time.
    connect(Panel3, &ui::PickerPanel::searchRequested, this,
            [this](const QString &t) { lookups().headGoods(ADOQ3, kind(), boxText(Edit_kfbh), t); });
    connect(Panel3, &ui::PickerPanel::chosen, this, [this](int row) {
        Edit_cl_name->setText(ADOQ3->value(row, QStringLiteral("material_name")).toString());
        Edit_cl_bh->setText(ADOQ3->value(row, QStringLiteral("material_id")).toString());
        Edit_cl_lx->setText(ADOQ3->value(row, QStringLiteral("material_no")).toString());
        Edit_cl_unit->setText(ADOQ3->value(row, QStringLiteral("material_unit")).toString());
        // pickerPrice kinds (shipmentReceipt, damageBill) take the unit price from the row's jj
        // value; other kinds leave the price box as it was.
        if (kind().head.pickerPrice)
            Edit_cl_dj->setText(db::fmtNum(ADOQ3->value(row, QStringLiteral("jj"))));
        Edit_cl_amount->setFocus();
    });
}

void BillHeadWindow::connectCommands()
{
    // The watch is parented to the window. Entering the box draws a missing number, and leaving it
    // checks that the number is not already taken.
    Edit_billno->installEventFilter(new FocusWatch(this, [this] { Edit_billnoEnter(); }, [this] { Edit_billnoExit(); }));
    ui::on(BitBtn_Add, &QPushButton::clicked, this, &BillHeadWindow::BitBtn_AddClick);
    ui::on(BitBtn_Del, &QPushButton::clicked, this, &BillHeadWindow::BitBtn_DelClick);
    ui::on(BitBtn9, &QPushButton::clicked, this, &BillHeadWindow::BitBtn9Click);
    if (BitBtn2)
        ui::on(BitBtn2, &QPushButton::clicked, this, &BillHeadWindow::BitBtn2Click);
    ui::on(BitBtn_query, &QPushButton::clicked, this, &BillHeadWindow::BitBtn_queryClick);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ui::guarded([this] { ListBox1DblClick(); }); });
    ui::on(BitBtn_clear, &QPushButton::clicked, this, &BillHeadWindow::BitBtn_clearClick);
    if (Button2)
        ui::on(Button2, &QPushButton::clicked, this, &BillHeadWindow::Button2Click);
    if (Button5)
        ui::on(Button5, &QPushButton::clicked, this, &BillHeadWindow::Button5Click);
    ui::on(BitBtn_print, &QPushButton::clicked, this, &BillHeadWindow::BitBtn_printClick);
    ui::on(BitBtn10, &QPushButton::clicked, this, &BillHeadWindow::BitBtn10Click);
    // 返回 closes the window directly, with no guard or check.
    connect(BitBtn_Close, &QPushButton::clicked, this, &QWidget::close);
    // The two batch buttons are always created together, so testing one covers both.
    if (BitBtn_batchLens) {
        ui::on(BitBtn_batchLens, &QPushButton::clicked, this, &BillHeadWindow::BitBtn_pljpClick);
        ui::on(BitBtn_batchGoods, &QPushButton::clicked, this, &BillHeadWindow::BitBtn_pljjClick);
    }
}

// After a room is picked, focus moves to the partner name, or to the note for kinds without a
// partner.
void BillHeadWindow::roomTaken() { (kind().head.partner ? Edit_dwname : Edit_bz)->setFocus(); }

void BillHeadWindow::partnerTaken() { Edit_bz->setFocus(); }

// ---- Show and number -----------------------------------------------------------------------------------------------

void BillHeadWindow::shown()
{
    // When LoadedFlag is "1", a showing changes nothing.
    if (LoadedFlag == QLatin1String("1"))
        return;
    // A new bill keeps the number it drew until it is stored or cleared (numbers are reserved, never reused).
    if (Edit_billno->isEnabled()) {
        // Only a new bill gets today's date on each showing; a stored bill keeps its own.
        // numberTold_ is reset so a missing number is told once again in this showing.
        DateTimePicker_billdate->setDate(QDate::currentDate());
        numberTold_ = false;
        if (boxText(Edit_billno).isEmpty())
            number();
    }
}

void BillHeadWindow::number()
{
    // Kinds that move no stock draw from the replenishment numbering and the rest from the store
    // numbering, both keyed by the kind's flag.
    const QString no = !kind().movesStock() ? NewReplenishBillNo(kind().flag) : NewStoreBillNo(kind().flag);
    // A blank number leaves the box empty, disables the batch buttons and shows the notice.
    if (no.trimmed().isEmpty()) {
        showNumberMissing(true);
        // Said once a showing: the showing draws, and so does the focus the number box takes right after it. The
        // reason stays in view beside the waiting buttons.
        if (!numberTold_) {
            numberTold_ = true;
            plain(kNoFactory);
        }
        return;
    }
    Edit_billno->setText(no);
}

void BillHeadWindow::showNumberMissing(bool missing)
{
    // Runs both from number() and from the number box's textChanged, which is connected before
    // layCommands creates these buttons and the label; hence the null tests.
    for (QPushButton *b : {BitBtn_batchLens, BitBtn_batchGoods})
        if (b)
            b->setEnabled(!missing);
    if (!Label_nobillno)
        return;
    if (missing) {
        // Only visible batch buttons are named. shipmentReceipt's notice adds 批量加载镜片 and 其他入库,
        // while productReceipt's hidden pair is left out.
        const bool batch = BitBtn_batchLens && !BitBtn_batchLens->isHidden();
        Label_nobillno->setText(
            QStringLiteral("本单还没有单据编号：单位基本信息表中没有填写单位编号（在“基本信息 → 系统信息设置”中填写）。填写后点击“单据编号”框即可取得编号%1。")
                .arg(batch ? QStringLiteral("，%1和%2随后可用").arg(BitBtn_batchLens->text(), BitBtn_batchGoods->text())
                           : QString()));
    }
    Label_nobillno->setVisible(missing);
}

void BillHeadWindow::Edit_billnoEnter()
{
    // Draws only for a new bill whose box is empty, so focusing a stored or already numbered bill
    // changes nothing.
    if (Edit_billno->isEnabled() && boxText(Edit_billno).isEmpty())
        number();
}

void BillHeadWindow::Edit_billnoExit()
{
    if (!Edit_billno->isEnabled() || boxText(Edit_billno).isEmpty())
        return;
    // A typed number that is already stored is reported and selected for retyping; the box keeps
    // the text.
    if (store().numberTaken(boxText(Edit_billno))) {
        info(ui::kInfo, QStringLiteral("该编号已经存在,请重新填写"), Edit_billno);
        Edit_billno->selectAll();
    }
}

// ---- Header values and checks --------------------------------------------------------------------------------------

bills::BillHeader BillHeadWindow::values() const
{
    // Starts from the header boxes. Partner fields are cleared for partner-less kinds even if the
    // boxes hold text, and the exchange state becomes "1" only for 调换完成.
    bills::BillHeader h = boxedHeader();
    if (!kind().head.partner) {
        h.partnerId.clear();
        h.partnerName.clear();
    }
    if (ComboBox_tiaohuan)
        h.state = ComboBox_tiaohuan->currentIndex() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    headValues(h);
    return h;
}

// Checks stop at the first failure, report it and focus the box to fix, in the order number,
// handler, room, partner.
bool BillHeadWindow::headerChecks(bool partner)
{
    const bills::BillKind &k = kind();
    if (boxText(Edit_billno).isEmpty()) {
        info(ui::kInfo, k.msgNoBillNo, Edit_billno);
        return false;
    }
    if (boxText(Edit_jsr).isEmpty()) {
        info(ui::kInfo, k.msgNoHandler, Edit_jsr);
        return false;
    }
    if (boxText(Edit_kfbh).isEmpty()) {
        // The room code box is read-only, so focus goes to the name box, where a room is picked.
        info(ui::kInfo, k.msgNoRoom, Edit_kfname);
        return false;
    }
    // The partner is checked only when the caller asks for it and the kind both shows and requires
    // a partner.
    if (partner && k.head.partner && k.partnerRequired && boxText(Edit_dwbh).isEmpty()) {
        info(ui::kInfo, kNoPartner, Edit_dwname);
        return false;
    }
    return true;
}

// ---- Lines ---------------------------------------------------------------------------------------------------------

void BillHeadWindow::readStored()
{
    // Called back by view_; an empty number skips the store lookup.
    const QString no = boxText(Edit_billno);
    // A stored number refills the header from the store and locks the box.
    if (const auto h = no.isEmpty() ? std::nullopt : store().header(no)) {
        fillFrom(*h);
        Edit_billno->setEnabled(false);
    } else if (!Edit_billno->isEnabled()) {
        // The bill the window showed is gone: the window holds a new bill.
        clearchild();
        clearmain();
        number();
    }
    // The lines are reopened in every case, so the grid and money always match the number now
    // shown.
    reopenLines();
}

void BillHeadWindow::reopenLines()
{
    // Opens ADOQ4 on the lines stored under the current number; an unstored number gives an empty
    // grid.
    store().openLines(ADOQ4, boxText(Edit_billno));
    linesOpened();
}

void BillHeadWindow::linesOpened()
{
    // Money comes from the store, never from the grid. None shows nothing, Total shows only the
    // total, and Settlement also shows paid, outstanding and status.
    if (kind().head.money == bills::MoneyBox::None)
        return;
    const bills::BillMoney m = store().money(boxText(Edit_billno));
    Edit_zje->setText(m.total.toString());
    if (kind().head.money != bills::MoneyBox::Settlement)
        return;
    Edit_yjje->setText(m.paid.toString());
    Edit_djje->setText(m.outstanding().toString());
    Edit_jzzt->setText(m.status());
}

void BillHeadWindow::BitBtn_AddClick()
{
    const bills::BillKind &k = kind();
    // readIfDue runs first, so the checks below judge the bill as reread; a false result stops the
    // add.
    if (!view_.readIfDue() || !headerChecks(true))
        return;
    if (boxText(Edit_cl_bh).isEmpty()) {
        info(ui::kInfo, k.msgNoGoods, Edit_cl_name);
        return;
    }
    // addChecks can refuse the line before quantity and price are looked at.
    if (!addChecks())
        return;
    // A line needs its quantity and price: an empty box is refused, never stored as 0.
    if (boxText(Edit_cl_amount).isEmpty()) {
        info(ui::kInfo, k.msgNoAmount, Edit_cl_amount);
        return;
    }
    if (boxText(Edit_cl_dj).isEmpty()) {
        info(ui::kInfo, k.msgNoPrice, Edit_cl_dj);
        return;
    }
    // A line whose money leaves the range is refused before anything is written.
    if (!ui::lineMoneyFits(boxText(Edit_cl_amount), boxText(Edit_cl_dj), Edit_cl_amount))
        return;
    // Only stock-moving kinds need a current year.
    if (k.movesStock() && year().isEmpty()) {
        info(kInfo, kNoYear);
        return;
    }
    // Kept before clearchild so that keepLineNote kinds can put it back.
    const QString note = Edit_childnote->text();
    // A closed number box shows a stored bill: one another workstation deleted meanwhile is refused, never made again
    // with this line alone.
    const bool stored = !Edit_billno->isEnabled();
    bool inserted = false;
    // addLine gets the full header from values(), the typed line and whether the bill must already
    // be stored; its result says whether a header was inserted.
    const bool saved = view_.write(
        [&] {
            inserted = store().addLine(values(),
                                       bills::typedLine(k, boxText(Edit_cl_bh), boxText(Edit_cl_unit),
                                                        boxText(Edit_childnote), boxText(Edit_cl_amount),
                                                        boxText(Edit_cl_dj)),
                                       {}, stored);
        },
        {.failed = QStringLiteral("事物提交失败!"), .caption = QString()},
        [&] {
            // A header just inserted locks the number box, so the window now holds that stored
            // bill; the grid and money are reloaded either way.
            if (inserted)
                Edit_billno->setEnabled(false);
            reopenLines();
        });
    // After a failed write the entry keeps its values for another try.
    if (!saved)
        return;
    clearchild();
    // productReturn keeps the line note for the next line.
    if (kind().head.keepLineNote)
        Edit_childnote->setText(note);
    Edit_cl_name->setFocus();
}

void BillHeadWindow::BitBtn_DelClick()
{
    // An empty grid has no line to delete.
    if (!view_.readIfDue() || !ADOQ4->isOpen() || ADOQ4->currentRow() < 0)
        return;
    if (kind().movesStock() && year().isEmpty()) {
        info(ui::kInfo, kNoYear);
        return;
    }
    // Declining returns focus to the product name.
    if (!ask(ui::kInfo, QStringLiteral("确定要删除本条记录吗?"))) {
        Edit_cl_name->setFocus();
        return;
    }
    bills::BillHeader head;
    // The line is identified only by the current row's bill_id and material_id, so deleteLine gets
    // a header and a line that carry just those.
    head.billNo = ADOQ4->value(QStringLiteral("bill_id")).toString();
    bills::BillLine line;
    line.materialId = ADOQ4->value(QStringLiteral("material_id")).toString();
    if (view_.write([&] { store().deleteLine(head, line); }, {.failed = QStringLiteral("删除失败!"), .caption = QString()},
                    [this] { reopenLines(); }))
        Edit_cl_name->setFocus();
}

void BillHeadWindow::fillFrom(const bills::BillHeader &h)
{
    // showHeader fills the boxes, the combo follows the stored state, and headLoaded runs last.
    showHeader(h);
    if (ComboBox_tiaohuan)
        ComboBox_tiaohuan->setCurrentIndex(h.state == QLatin1String("1") ? 1 : 0);
    headLoaded(h);
}

bool BillHeadWindow::LoadBill(const QString &billNo)
{
    // An unknown number returns false and leaves the window as it was.
    const auto h = store().header(billNo);
    if (!h)
        return false;
    fillFrom(*h);
    // Locked, because the window now shows a stored bill; the stored-bill list closes.
    Edit_billno->setEnabled(false);
    Panel4->hide();
    reopenLines();
    return true;
}

void BillHeadWindow::BitBtn9Click()
{
    if (!view_.readIfDue())
        return;
    if (boxText(Edit_billno).isEmpty()) {
        info(ui::kInfo, QStringLiteral("单据编号不能为空,请先执行查询操作！"), Edit_billno);
        return;
    }
    // The bill is shown before the question: what is deleted is what the user sees.
    const auto h = store().header(boxText(Edit_billno));
    if (!h) {
        info(ui::kInfo, bills::kNoBillOfNumber, Edit_billno);
        return;
    }
    fillFrom(*h);
    Panel4->hide();
    reopenLines();
    // The year is checked after the bill is shown, so a refused delete still leaves the stored
    // bill on screen.
    if (kind().movesStock() && year().isEmpty()) {
        info(ui::kInfo, kNoYear);
        return;
    }
    // Kinds that move no stock ask about the whole bill; the others ask about the record.
    if (!ask(ui::kInfo,
             !kind().movesStock() ? QStringLiteral("确定要删除本单记录吗?") : QStringLiteral("确定要删除本条记录吗?")))
        return;
    // deleteBill gets the header loaded above. On success both header and entry are cleared, which
    // unlocks the number box.
    const db::WriteOutcome deleted = db::Write::outcome([&] { store().deleteBill(*h); });
    if (deleted.ok()) {
        clearchild();
        clearmain();
    }
    // The emptied window shows the new bill: its (empty) lines and a number of its own.
    if (view_.show(deleted, {.failed = QStringLiteral("删除失败!"), .saved = QStringLiteral("删除成功!"), .caption = QString()},
                   [this] {
                       reopenLines();
                       number();
                   }))
        Edit_billno->setFocus();
}

void BillHeadWindow::BitBtn2Click()
{
    if (!view_.readIfDue() || !headerChecks(true))
        return;
    bills::BillHeader h = values();
    // A closed number box shows a stored bill: one another workstation deleted meanwhile is refused, never stored
    // again as a header alone.
    const bool stored = !Edit_billno->isEnabled();
    // A header saved without error locks the box, so later adds and saves treat the bill as
    // stored.
    const db::WriteOutcome saved = db::Write::outcome([&] { store().saveHeader(h, stored); });
    if (saved.ok())
        Edit_billno->setEnabled(false);
    // Both messages come from the kind; productReturn sets its own saved and failed texts.
    view_.show(saved, {.failed = kind().msgSaveFailed, .saved = kind().msgSaved});
}

void BillHeadWindow::Button5Click()
{
    if (!view_.readIfDue())
        return;
    // A state save needs only the number and the handler, not a room or a partner.
    if (boxText(Edit_billno).isEmpty()) {
        info(ui::kInfo, kind().msgNoBillNo, Edit_billno);
        return;
    }
    if (boxText(Edit_jsr).isEmpty()) {
        info(ui::kInfo, kind().msgNoHandler, Edit_jsr);
        return;
    }
    // A closed number box shows a stored bill: one another workstation deleted meanwhile is told so.
    const bool stored = !Edit_billno->isEnabled();
    const db::WriteOutcome saved = db::Write::outcome([&] { store().saveState(values(), stored); });
    // The saved state is told in an information box, a failure in a plain one.
    view_.show(saved, {.failed = QStringLiteral("事物提交失败!"), .saved = QStringLiteral("状态保存成功!"),
                       .caption = saved.ok() ? ui::kInfo : QString()});
}

void BillHeadWindow::BitBtn_queryClick()
{
    ListBox1->clear();
    // The list is rebuilt on each query; each item begins with a bill number, which
    // ListBox1DblClick reads.
    ListBox1->addItems(store().list());
    Panel4->show();
}

void BillHeadWindow::ListBox1DblClick()
{
    const QListWidgetItem *item = ListBox1->currentItem();
    if (!item)
        return;
    // section takes the text before the first '|': an item "123|产品" loads bill 123, and an item
    // without '|' is taken whole.
    LoadBill(item->text().section(QLatin1Char('|'), 0, 0));
}

void BillHeadWindow::clearchild()
{
    // Clears the line entry only; the header and number stay.
    for (QLineEdit *e : {Edit_cl_name, Edit_cl_bh, Edit_cl_lx, Edit_cl_unit, Edit_cl_amount, Edit_cl_dj, Edit_childnote})
        e->clear();
}

void BillHeadWindow::clearmain()
{
    // Unlocking the number box marks the window as holding a new bill again.
    Edit_billno->setEnabled(true);
    clearHeader();
    Edit_zje->setText(QStringLiteral("0"));
    // The settlement boxes exist only for Settlement kinds, hence the null tests.
    for (QLineEdit *e : {Edit_yjje, Edit_djje, Edit_jzzt})
        if (e)
            e->clear();
}

void BillHeadWindow::BitBtn_clearClick()
{
    clearchild();
    clearmain();
    Panel4->hide();
    DateTimePicker_billdate->setDate(QDate::currentDate());
    // A fresh number is drawn before the lines reopen, so the grid opens on the new, empty bill.
    number();
    Edit_billno->setFocus();
    reopenLines();
}

// ---- Settlement ----------------------------------------------------------------------------------------------------

void BillHeadWindow::Button2Click()
{
    const QString &colon = ui::kInfo;
    if (boxText(Edit_billno).isEmpty()) {
        info(colon, QStringLiteral("请先查询主单！"));
        return;
    }
    // Payments belong to a stored bill.
    if (!store().stored(boxText(Edit_billno))) {
        info(colon, QStringLiteral("单据尚未保存,不能结账,请先增加明细!"));
        return;
    }
    const QString total = boxText(Edit_zje);
    // The total box reads "0" when set by layMoneyBox or clearmain; that value and an empty box
    // are refused.
    if (total.isEmpty() || total == QLatin1String("0")) {
        info(colon, QStringLiteral("本单总金额不能为空,请检查！"));
        return;
    }
    // A payment is always the partner's, also on a bill that was stored without one.
    if (kind().head.partner && boxText(Edit_dwbh).isEmpty()) {
        info(ui::kInfo, kNoPartner, Edit_dwname);
        return;
    }
    // The modal payment dialog is filled from this window's boxes, plus the kind's owing side and
    // identity.
    forms::open<TForm_qkjl>(this, forms::ShowMode::Modal, [this](TForm_qkjl *d) {
        d->Edit_billno->setText(boxText(Edit_billno));
        // Payments carry the bill's partner.
        d->Edit_khbh->setText(boxText(Edit_dwbh));
        d->Edit_khname->setText(boxText(Edit_dwname));
        d->Edit_billdate->setText(bills::dayText(DateTimePicker_billdate->date()));
        d->Edit_zje->setText(Edit_zje->text());
        d->Edit_djje->setText(Edit_djje->text());
        d->Edit_jzzt->setText(Edit_jzzt->text());
        d->OweSide = kind().head.oweSide;
        d->Identity = kind().identity();
    });
    // What the dialog recorded shows at once.
    linesOpened();
}

// ---- Printing ------------------------------------------------------------------------------------------------------

void BillHeadWindow::PrepareReport(report::Report &r)
{
    const bills::BillKind &k = kind();
    const QString b = boxText(Edit_billno);
    // The report's line dataset is the grid's own ADOQ4, so it prints the lines as last reopened.
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ4);
    setBillVariables(r);
    r.setVariable(QStringLiteral("var_kfbh"), boxText(Edit_kfbh));
    r.setVariable(QStringLiteral("var_kfmc"), boxText(Edit_kfname));
    r.setVariable(QStringLiteral("var_dwbh"), boxText(Edit_dwbh));
    r.setVariable(QStringLiteral("var_dwmc"), boxText(Edit_dwname));
    r.setVariable(QStringLiteral("var_bz"), boxText(Edit_bz));
    r.setVariable(QStringLiteral("var_djmc"), k.caption);
    r.setVariable(QStringLiteral("var_billtitle"), billTitle(k.caption));
    // The exchange state text is printed only where the combo exists; other kinds get an empty
    // value.
    r.setVariable(QStringLiteral("var_zt"), ComboBox_tiaohuan ? ComboBox_tiaohuan->currentText() : QString());
    // The printed total comes from the store, not from Edit_zje.
    const bills::BillMoney m = store().money(b);
    r.setVariable(QStringLiteral("var_zje"), m.total.toString());
    reportPrepared(r);
    // Only classPrint kinds (shipmentReceipt, directOrder) get class data, payment values and the
    // kind's print labels.
    if (!k.head.classPrint)
        return;
    store().bindClassPrint(r, b);
    const bool settle = k.head.money == bills::MoneyBox::Settlement;
    const QString none = QStringLiteral("0");
    // Kinds without a settlement box print 0 for total, paid and outstanding.
    setPaymentVariables(r, settle ? m.total.toString() : none, settle ? m.paid.toString() : none,
                        settle ? m.outstanding().toString() : none);
    r.setVariable(QStringLiteral("var_bt"), k.printTitle);
    r.setVariable(QStringLiteral("var_rq"), k.printDate);
    r.setVariable(QStringLiteral("var_dwmd"), boxText(Edit_dwname));
    r.setVariable(QStringLiteral("var_dw"), QStringLiteral("供应商"));
    r.setVariable(QStringLiteral("var_ry"), k.printPerson);
}

void BillHeadWindow::BitBtn_printClick()
{
    // An enabled box means a new bill, which 打印单据 refuses; 自定义单据 calls printBill without this
    // test.
    if (Edit_billno->isEnabled()) {
        info(ui::kInfo, QStringLiteral("请先查询主单！"));
        return;
    }
    printBill();
}

void BillHeadWindow::BitBtn10Click() { printBill(true); }

// Opened from the partner picker's add button.
void BillHeadWindow::BitBtn1Click() { forms::open(QStringLiteral("TForm_ghsxx"), this, forms::ShowMode::Modeless); }

// ---- Batch buttons -------------------------------------------------------------------------------------------------

bool BillHeadWindow::batchChecks()
{
    // Batch windows need handler, room and partner codes for every kind, whatever the kind's
    // partner flag.
    if (boxText(Edit_jsr).isEmpty()) {
        info(ui::kInfo, kind().msgNoHandler, Edit_jsr);
        return false;
    }
    if (boxText(Edit_kfbh).isEmpty()) {
        info(ui::kInfo, QStringLiteral("库房名称不能为空,请重新输入"), Edit_kfname);
        return false;
    }
    if (boxText(Edit_dwbh).isEmpty()) {
        info(ui::kInfo, kNoPartner, Edit_dwname);
        return false;
    }
    return true;
}

void BillHeadWindow::BitBtn_pljpClick()
{
    if (batchChecks())
        batchLens();
}

void BillHeadWindow::BitBtn_pljjClick()
{
    if (batchChecks())
        batchGoods();
}

namespace {

// Class codes 01 and 03 take the lens path; every other code is treated as goods.
bool lensClass(const QString &cls) { return cls == QLatin1String("01") || cls == QLatin1String("03"); }

} // namespace

// The header handed to the batch windows, read straight from the boxes; partner fields stay empty
// for partner-less kinds.
bills::BillHeader BillHeadWindow::childHeader() const
{
    bills::BillHeader h;
    h.billNo = Edit_billno->text();
    h.date = DateTimePicker_billdate->date();
    h.roomName = Edit_kfname->text();
    h.roomId = Edit_kfbh->text();
    if (kind().head.partner) {
        h.partnerName = Edit_dwname->text();
        h.partnerId = Edit_dwbh->text();
    }
    h.handler = Edit_jsr->text();
    h.note = Edit_bz->text();
    return h;
}

void BillHeadWindow::batchLens()
{
    // Receipt and Return kinds expand a stored batch bill instead of opening an order form.
    if (kind().head.batch == bills::BatchButtons::Receipt || kind().head.batch == bills::BatchButtons::Return) {
        expandAndOpen(true);
        return;
    }
    if (kind().head.batch == bills::BatchButtons::Order) {
        // An order that already has lines accepts a lens batch only if its stored header is a
        // batch of a lens class; an order with no lines goes straight on.
        if (ADOQ4->isOpen() && ADOQ4->recordCount() > 0) {
            const auto h = store().header(boxText(Edit_billno));
            if (!h || !h->batch || !lensClass(h->classCode)) {
                plain(QStringLiteral("本单据不是镜片的批量入库,无法进行格式转换,过程执行失败1!"));
                return;
            }
        }
    }
    // Order kinds open TForm_cjzf_jp; the rest open TForm_plrk.
    const QString cls = kind().head.batch == bills::BatchButtons::Order ? QStringLiteral("TForm_cjzf_jp") : QStringLiteral("TForm_plrk");
    const bills::BillHeader h = childHeader();
    // The header is copied into the lambda and given only to a LensGridWindow.
    forms::open(cls, this, forms::ShowMode::Modal, [h](QWidget *w) {
        if (auto *g = dynamic_cast<LensGridWindow *>(w))
            g->setHeader(h);
    });
}

void BillHeadWindow::batchGoods()
{
    if (kind().head.batch == bills::BatchButtons::Receipt || kind().head.batch == bills::BatchButtons::Return) {
        expandAndOpen(false);
        return;
    }
    if (kind().head.batch == bills::BatchButtons::Order) {
        if (ADOQ4->isOpen() && ADOQ4->recordCount() > 0) {
            const auto h = store().header(boxText(Edit_billno));
            // The mirror test: a goods batch needs a stored batch header whose class is not a lens
            // class.
            if (!h || !h->batch || lensClass(h->classCode)) {
                plain(QStringLiteral("本单据是不符合条件的批量入库,无法进行格式转换,过程执行失败1!"));
                return;
            }
        }
    }
    const QString cls = kind().head.batch == bills::BatchButtons::Order ? QStringLiteral("TForm_cjzf_jj") : QStringLiteral("TForm_plrk_jj");
    const bills::BillHeader h = childHeader();
    forms::open(cls, this, forms::ShowMode::Modal, [h](QWidget *w) {
        if (auto *g = dynamic_cast<GoodsListWindow *>(w))
            g->setHeader(h);
    });
}

// The batch buttons of the shipment receipt and the product return: the stored batch bill of the line grid is
// verified first, then expanded into the work rows of a new batch grid (or list) owned by this window, which opens
// on it; a new bill opens it on empty rows. Submitting there writes the bill again over itself.
void BillHeadWindow::expandAndOpen(bool lens)
{
    const bool returns = kind().head.batch == bills::BatchButtons::Return;
    QString billNo;
    if (ADOQ4->isOpen() && ADOQ4->recordCount() > 0) {
        // The bill number comes from the current line, or from the first when none is current:
        // currentRow -1 gives row 0.
        billNo = ADOQ4->value(qMax(0, ADOQ4->currentRow()), QStringLiteral("bill_id")).toString();
        const auto h = store().header(billNo);
        // The stored header must be a batch whose lens class matches the button pressed. Otherwise
        // the message names the goods and says whether it is a return or a receipt.
        if (!h || !h->batch || lensClass(h->classCode) != lens) {
            const QString goods = lens ? QStringLiteral("镜片") : QStringLiteral("镜架");
            plain(QStringLiteral("本单据不是") + goods + (returns ? QStringLiteral("的批量退货") : QStringLiteral("的批量入库")) +
                  QStringLiteral(",无法进行格式转换,过程执行失败1!"));
            return;
        }
    }
    // Return kinds open TForm_pljpth for lens or TForm_pljjth for goods; receipt kinds open
    // TForm_plrk or TForm_plrk_jj.
    const QString cls = returns ? (lens ? QStringLiteral("TForm_pljpth") : QStringLiteral("TForm_pljjth"))
                                : (lens ? QStringLiteral("TForm_plrk") : QStringLiteral("TForm_plrk_jj"));
    // billNo stays empty when the grid has no lines, so the batch window starts on empty rows.
    openBatchChild(lens, cls, billNo);
}

void BillHeadWindow::openBatchChild(bool lens, const QString &cls, const QString &billNo)
{
    // An unregistered form class is reported by name, and nothing opens.
    if (!forms::isRegistered(cls)) {
        plain(QStringLiteral("窗口") + cls + QStringLiteral("不存在,无法打开!"));
        return;
    }
    // The bill is reread, if due, before its rows are loaded.
    if (!view_.readIfDue())
        return;
    // The shipment receipt shows the receipt its grid or list stored (under a number of its own when it was new), so
    // the clerk sees and prints what was received: the number is read as the grid or list closes.
    QString stored;
    forms::open(cls, this, forms::ShowMode::Modal, [&](QWidget *w) {
        // The work rows are keyed by factory, user and the window's key, so each user's window
        // loads into rows of its own.
        WorkKey key;
        key.factory = ctx(&TLoginContext::FactoryId);
        key.user = ctx(&TLoginContext::CurrentUserId);
        const QByteArray name = cls.toLatin1();
        key.window = windowKey(w, name.constData());
        // Loading the stored lens or goods bill into the work rows runs as one write, whose
        // outcome view_ then shows.
        const db::WriteOutcome loaded = db::Write::outcome([&] {
            if (lens)
                loadStoredLensBill(conn(), billNo, key);
            else
                loadStoredGoodsBill(conn(), billNo, key);
        });
        // The grid or list opens on the rows as loaded; rows that cannot be read (or a load not saved) keep it shut,
        // and a load whose rows cannot be shown has the bill read again before the next action.
        const bool saved = view_.show(loaded,
                                      {.failed = QStringLiteral("过程执行失败1!"), .caption = QString(),
                                       .refusalBox = ui::RefusalBox::Plain},
                                      [&] {
                                          QVariantList p;
                                          const QString where = key.where(p);
                                          db::scalar(conn(),
                                                     QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                                         .arg(lens ? QStringLiteral("jptypetmp")
                                                                   : QStringLiteral("jjtypetmp"),
                                                              where),
                                                     p);
                                      });
        // Both refusals leave by throwing forms::Dropped out of the setup callback.
        if (!saved || view_.due())
            throw forms::Dropped{};
        // Both window types get the same header; a window of neither type gets none.
        const bills::BillHeader h = childHeader();
        if (auto *g = dynamic_cast<LensGridWindow *>(w))
            g->setHeader(h);
        if (auto *g = dynamic_cast<GoodsListWindow *>(w))
            g->setHeader(h);
        if (auto *b = dynamic_cast<BatchWindow *>(w)) {
            // A BatchWindow opens on the rows just loaded, and when it finishes its number box is
            // copied into stored.
            b->openOverWrittenRows();
            connect(b, &QDialog::finished, this, [&stored, b] { stored = b->Edit_djbh->text().trimmed(); });
        }
    });
    // Only a shipment receipt reloads, and only a number the store holds; otherwise the window
    // stays as it was.
    if (kind().head.batch == bills::BatchButtons::Receipt && !stored.isEmpty() && store().stored(stored))
        LoadBill(stored);
}

} // namespace optical
