/*
 * A generic query window configured by a QueryDesc. setupQuery builds the condition panel,
 * buttons, goods picker and result grid from the description, hiding the controls its flags leave
 * out. A query checks the room and period, runs the description's procedure as one write through
 * runView_, then reads the operator's result rows into ADOQ1 with the chosen filters and keeps the
 * period and room texts that printing uses. A double click on a row either opens the row's source
 * bill or runs the detail procedure and opens a drill window. ShowDrilled fills that window with
 * the keyed rows, and shown later restores its period and room.
 */
#include "reports/query_window.h"

#include "bills/bill_window.h"
#include "bills/kind_registry.h"
#include "masterdata/combo_fills.h"
#include "platform/db/db.h"
#include "platform/grid/excel.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "platform/ui/period.h"
#include "platform/ui/picker.h"
#include "platform/ui/window.h"
#include "reports/bill_viewers.h"
#include "reports/query_store.h"
#include "common/context.h"
#include "common/forms.h"
#include "common/routines.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace reports {

namespace {

using ui::kInfo;
// The code of the added all-rooms entry in the room list. roomValue swaps it for the description's
// allRoomsValue before a procedure sees it, and the result filter drops it.
const QString kAllRooms = QStringLiteral("-1");

// Every query and lookup here uses the main data module's connection.
QSqlDatabase conn() { return DM->ADOConnection; }

// The window of a bill of this kind code and movement type, from the registered kinds; "" for a kind no window
// opens. A kind code alone does not name a window: the product receipts of the optical shops share code 1 with the
// purchase receipts.
QString billWindowOf(const QString &flag, const QString &kclx)
{
    const bills::BillKind *kind = bills::storedBillKind(flag, kclx);
    return kind ? kind->formClass : QString();
}

// An information box; the focus then goes to the control to correct.
void tell(const QString &caption, const QString &text, QWidget *focus = nullptr)
{
    ui::info(caption, text);
    if (focus)
        focus->setFocus();
}

} // namespace

// The window is named after the description's class, and every control is built from the
// description in the constructor.
QueryWindow::QueryWindow(const QueryDesc &desc, QWidget *parent) : ui::DialogWindow(parent, true)
{
    ui::nameWindow(this, desc.className);
    setupQuery(desc);
}

QueryWindow::~QueryWindow() = default;

void QueryWindow::setupQuery(const QueryDesc &d)
{
    // Only the description's address is kept, so the QueryDesc must stay alive as long as the
    // window does.
    desc_ = &d;
    setWindowTitle(d.caption);
    resize(980, 620);

    auto *top = new QVBoxLayout(this);
    Panel1 = ui::make<QWidget>(this, QStringLiteral("Panel1"));
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    GroupBox1 = ui::make<QGroupBox>(Panel1, QStringLiteral("GroupBox1"), QStringLiteral("查询条件"));
    auto *cond = new QVBoxLayout(GroupBox1);

    auto *periodRow = new QHBoxLayout;
    auto *presetLabel = new QLabel(QStringLiteral("时段选择"), GroupBox1);
    PeriodBox = ui::make<ui::PeriodSelector>(GroupBox1, QStringLiteral("PeriodBox"));
    PeriodBox->setPeriodEnd(ui::PeriodEnd::EndOfToday);
    periodRow->addWidget(presetLabel);
    periodRow->addWidget(PeriodBox);
    periodRow->addStretch();
    cond->addLayout(periodRow);
    // presetHidden hides just the preset chooser and its label. Without withPeriod the whole
    // selector is hidden, and checkPeriod and the procedure run skip the period too.
    if (d.presetHidden) {
        presetLabel->hide();
        PeriodBox->presetBox()->hide();
    }
    if (!d.withPeriod) {
        presetLabel->hide();
        PeriodBox->hide();
    }

    auto *row = new QHBoxLayout;
    auto *roomLabel = new QLabel(QStringLiteral("仓库名"), GroupBox1);
    ComboBox_room = ui::make<QComboBox>(GroupBox1, QStringLiteral("ComboBox_room"));
    ComboBox_room->setMinimumWidth(160);
    row->addWidget(roomLabel);
    row->addWidget(ComboBox_room);
    if (!d.withRoom) {
        roomLabel->hide();
        ComboBox_room->hide();
    }
    // The kind list exists only when the description lists per-kind procedures. Starting at -1
    // means no kind is chosen, which kindIndex treats as the first kind. The index is reset before
    // the change signal is connected, so setup runs no query.
    if (!d.kindProcedures.isEmpty()) {
        row->addWidget(new QLabel(QStringLiteral("单据类型"), GroupBox1));
        ComboBox1 = ui::make<QComboBox>(GroupBox1, QStringLiteral("ComboBox1"));
        ComboBox1->addItems({QStringLiteral("领退料表"), QStringLiteral("盘点表")});
        ComboBox1->setCurrentIndex(-1);
        row->addWidget(ComboBox1);
    }
    if (d.suppliers != SupplierList::None) {
        row->addWidget(new QLabel(QStringLiteral("供应商"), GroupBox1));
        ComboBox_provide = ui::make<QComboBox>(GroupBox1, QStringLiteral("ComboBox_provide"));
        ComboBox_provide->setMinimumWidth(160);
        // Only a TextFilter list is editable, since that filter reads typed text; a ChosenFilter
        // list adds a condition only from a list choice.
        ComboBox_provide->setEditable(d.suppliers == SupplierList::TextFilter);
        row->addWidget(ComboBox_provide);
    }
    if (d.classes != ClassList::None) {
        // Every class list mode except None builds and fills the combo, but only Filter shows it
        // and reads it in queries. The HiddenYcl mode differs only in its object name.
        const bool ycl = d.classes == ClassList::HiddenYcl;
        auto *classLabel = new QLabel(QStringLiteral("商品分类"), GroupBox1);
        ComboBox_class =
            ui::make<QComboBox>(GroupBox1, ycl ? QStringLiteral("ComboBox_ycl") : QStringLiteral("ComboBox_dl"));
        ComboBox_class->setMinimumWidth(120);
        row->addWidget(classLabel);
        row->addWidget(ComboBox_class);
        if (d.classes != ClassList::Filter) {
            classLabel->hide();
            ComboBox_class->hide();
        }
    }
    if (d.goods != GoodsBox::None) {
        auto *goodsLabel = new QLabel(QStringLiteral("商品名称"), GroupBox1);
        Edit_cl_name = ui::make<QLineEdit>(GroupBox1, QStringLiteral("Edit_cl_name"));
        Button4 = ui::make<QPushButton>(GroupBox1, QStringLiteral("Button4"), QStringLiteral("..."));
        Button4->setMaximumWidth(28);
        row->addWidget(goodsLabel);
        row->addWidget(Edit_cl_name);
        row->addWidget(Button4);
        // The hidden code edit receives the picked goods' id from GoodsChosen.
        if (d.goodsCode) {
            Edit_cl_bh = ui::make<QLineEdit>(GroupBox1, QStringLiteral("Edit_cl_bh"));
            Edit_cl_bh->hide();
            row->addWidget(Edit_cl_bh);
        }
        if (d.goods == GoodsBox::Hidden) {
            goodsLabel->hide();
            Edit_cl_name->hide();
            Button4->hide();
        }
    }
    row->addStretch();
    cond->addLayout(row);
    panelLayout->addWidget(GroupBox1);

    auto *buttons = new QHBoxLayout;
    QueryButton = ui::make<QPushButton>(Panel1, d.queryButton, d.queryCaption.isEmpty() ? QStringLiteral("查询") : d.queryCaption);
    PrintButton = ui::make<QPushButton>(Panel1, d.printButton, QStringLiteral("打印"));
    DesignButton = ui::make<QPushButton>(Panel1, d.designButton, QStringLiteral("表样"));
    // The design button is created and connected like the others but always hidden.
    DesignButton->hide();
    ExportButton =
        ui::make<QPushButton>(Panel1, d.exportButton, d.exportCaption.isEmpty() ? QStringLiteral("导出excel") : d.exportCaption);
    if (!d.printable)
        PrintButton->hide();
    if (d.viewsBills)
        BitBtn_view = ui::make<QPushButton>(Panel1, QStringLiteral("BitBtn_view"), QStringLiteral("查看明细"));
    BitBtn2 = ui::make<QPushButton>(Panel1, QStringLiteral("BitBtn2"), QStringLiteral("关闭"));
    buttons->addStretch();
    // BitBtn_view is null when the description does not view bills; null buttons are skipped, and
    // the rest are laid out in this order.
    for (QPushButton *b : {QueryButton, PrintButton, DesignButton, ExportButton, BitBtn_view, BitBtn2})
        if (b)
            buttons->addWidget(b);
    panelLayout->addLayout(buttons);
    top->addWidget(Panel1);

    // ADOQ1 holds the result rows shown in the grid and printed; ADOQ3 holds the goods picker's
    // list.
    ADOQ1 = new grid::Dataset(this);
    ADOQ1->setObjectName(QStringLiteral("ADOQ1"));
    ADOQ3 = new grid::Dataset(this);
    ADOQ3->setObjectName(QStringLiteral("ADOQ3"));

    // The picker stays hidden until Button4Click opens it. Its searches refill ADOQ3, and a chosen
    // row goes to GoodsChosen.
    Panel3 = new ui::PickerPanel(
        {.panel = QStringLiteral("Panel3"), .list = QStringLiteral("DBGridEh3"), .ok = QStringLiteral("BitBtn7"),
         .cancel = QStringLiteral("BitBtn8")},
        this);
    Panel3->setModel(ADOQ3);
    Panel3->hide();
    top->addWidget(Panel3);

    // The result grid is read-only with whole-row selection and one footer row. A Detail layout
    // wraps it in a result group box; any other layout puts it on a tab.
    Grid = ui::make<grid::DataGrid>(this, d.gridName);
    Grid->setColumns(d.columns);
    Grid->setFooterRowCount(1);
    Grid->setRowSelect(true);
    Grid->setReadOnly(true);
    Grid->setRowColorFlag(true);
    Grid->setDataset(ADOQ1);
    if (d.layout == Layout::Detail) {
        auto *result = ui::make<QGroupBox>(this, QStringLiteral("GroupBox2"), QStringLiteral("查询结果"));
        auto *l = new QVBoxLayout(result);
        l->addWidget(Grid);
        top->addWidget(result, 1);
    } else {
        PageControl1 = ui::make<QTabWidget>(this, QStringLiteral("PageControl1"));
        PageControl1->addTab(Grid, d.tabCaption);
        top->addWidget(PageControl1, 1);
    }

    ui::on(QueryButton, &QPushButton::clicked, this, &QueryWindow::QueryClick);
    ui::on(PrintButton, &QPushButton::clicked, this, &QueryWindow::PrintClick);
    ui::on(DesignButton, &QPushButton::clicked, this, &QueryWindow::DesignClick);
    ui::on(ExportButton, &QPushButton::clicked, this, &QueryWindow::ExportClick);
    ui::on(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    if (BitBtn_view)
        ui::on(BitBtn_view, &QPushButton::clicked, this, &QueryWindow::BitBtn_viewClick);
    ui::on(Grid, &grid::DataGrid::doubleClicked, this, &QueryWindow::GridDblClick);
    if (Button4)
        ui::on(Button4, &QPushButton::clicked, this, &QueryWindow::Button4Click);
    // Choosing a document kind runs that kind's query at once.
    if (ComboBox1)
        connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int) { ui::guarded([&] { QueryClick(); }); });
    connect(Panel3, &ui::PickerPanel::searchRequested, this,
            [this](const QString &text) { findGoods(ADOQ3, conn(), text); });
    // Picking a goods row runs inside ui::guarded, like the kind list's query.
    connect(Panel3, &ui::PickerPanel::chosen, this, [this](int r) { ui::guarded([&] { GoodsChosen(r); }); });
}

// This id is bound as @czybh and as the czybh condition, which ties each result row to the
// operator who ran the query.
QString QueryWindow::operatorId() const { return Form_Main->CurrentUserId; }

// The same trimmed text goes to the procedure and into the printed period.
QString QueryWindow::periodText(const QDateTime &t) const { return PickerDateTimeText(t.date(), t.time()).trimmed(); }

void QueryWindow::fillLists()
{
    const QSqlDatabase c = conn();
    // The room list is filled once: showing the window again keeps it as it is.
    if (ComboBox_room->count() == 0) {
        QStringList rooms;
        // The all-rooms entry is listed first, and only when the description gives a value to send
        // for it.
        if (!desc_->allRoomsValue.isEmpty())
            rooms << kAllRooms + QStringLiteral("|所有库房");
        rooms << roomEntries(c, desc_->roomsByCode);
        masterdata::fillCombo(ComboBox_room, rooms);
    }
    // The class list is refilled on every show, unlike the room and supplier lists.
    if (ComboBox_class)
        masterdata::fillCombo(ComboBox_class, masterdata::categoryEntries(c));
    if (ComboBox_provide && ComboBox_provide->count() == 0) {
        masterdata::fillCombo(ComboBox_provide, supplierEntries(c, desc_->suppliersById));
        // The supplier list starts with no choice and an empty edit text, so neither supplier
        // filter adds a condition until the user picks or types one.
        ComboBox_provide->setCurrentIndex(-1);
        ComboBox_provide->setEditText(QString());
    }
}

void QueryWindow::shown()
{
    // The stored input method is applied to the goods edit only in the Detail layout.
    if (desc_->layout == Layout::Detail && Edit_cl_name)
        ui::applyInputMethod(Edit_cl_name, Form_Main->ImeIndex);
    // A drilled window keeps the period it was opened with; any other window starts at today
    // 00:00:01 to 23:59:59 each time it is shown.
    if (drilled_) {
        PeriodBox->setPeriod({drillBegin_, drillEnd_});
    } else {
        const QDate today = QDate::currentDate();
        PeriodBox->setPeriod({QDateTime(today, QTime(0, 0, 1)), QDateTime(today, QTime(23, 59, 59))});
    }
    fillLists();
    // The drill room is selected only after fillLists, because the combo must already hold its
    // entries. Entries are matched by code, and an empty drill room selects the "-1" all-rooms
    // entry; with no match, nothing is selected.
    if (drilled_) {
        const QString code = drillRoom_.trimmed();
        int index = -1;
        for (int i = 0; i < ComboBox_room->count(); ++i) {
            const QString entry = masterdata::entryCode(ComboBox_room->itemText(i));
            if (entry == code || (code.isEmpty() && entry == kAllRooms)) {
                index = i;
                break;
            }
        }
        ComboBox_room->setCurrentIndex(index);
    }
}

QString QueryWindow::roomCode() const
{
    // With no choice the code is empty, not the text left in the combo.
    if (ComboBox_room->currentIndex() < 0)
        return {};
    return masterdata::entryCode(ComboBox_room->currentText().trimmed());
}

// The all-rooms code is replaced only when the description sets a value for it; every other code
// passes unchanged.
QString QueryWindow::roomValue() const
{
    const QString code = roomCode();
    if (code == kAllRooms && !desc_->allRoomsValue.isEmpty())
        return desc_->allRoomsValue;
    return code;
}

// Only the second kind gives 1; no kind list or no choice counts as the first kind.
int QueryWindow::kindIndex() const { return ComboBox1 && ComboBox1->currentIndex() == 1 ? 1 : 0; }

QString QueryWindow::kindProcedure() const
{
    return desc_->kindProcedures.isEmpty() ? desc_->procedure : desc_->kindProcedures.value(kindIndex());
}

bool QueryWindow::checkPeriod()
{
    if (!desc_->withPeriod)
        return true;
    // Only a begin later than the end is refused, and an equal begin and end pass. The focus goes
    // to the begin date.
    if (PeriodBox->begin() > PeriodBox->end()) {
        tell(kInfo, QStringLiteral("起始日期不能大于终止日期！"), PeriodBox->beginDate());
        return false;
    }
    return true;
}

void QueryWindow::QueryClick()
{
    // A required room left unchosen stops the query before anything runs or closes.
    if (desc_->withRoom && desc_->roomRequired && ComboBox_room->currentIndex() < 0) {
        // The stocktake kind of the warehouse summary leaves the focus where it is.
        tell(kInfo, QStringLiteral("请选择仓库！"),
             !desc_->drillClass.isEmpty() && kindIndex() == 1 ? nullptr : ComboBox_room);
        return;
    }
    if (!checkPeriod())
        return;
    const QSqlDatabase c = conn();
    // A list without a period shows nothing while its procedure runs, and nothing when the run fails.
    if (!desc_->withPeriod)
        ADOQ1->close();
    // This is handed to runView_.write together with the run and reads the rows. The print texts
    // shownPeriod_ and shownRoom_ are set here from the same conditions the rows were read with.
    const auto showRows = [&] {
        ResultFilter filter;
        const QString room = roomCode();
        // The all-rooms code adds no room condition, so it reads every room's rows.
        if (desc_->roomFilter && room != kAllRooms)
            filter.room = room;
        // Only a visible Filter class list adds a condition; a hidden one is ignored.
        if (desc_->classes == ClassList::Filter && ComboBox_class->currentIndex() >= 0)
            filter.classId = masterdata::entryCode(ComboBox_class->currentText());
        if (desc_->suppliers == SupplierList::TextFilter && !ComboBox_provide->currentText().trimmed().isEmpty())
            filter.supplier = masterdata::entryCode(ComboBox_provide->currentText().trimmed());
        if (desc_->suppliers == SupplierList::ChosenFilter && ComboBox_provide->currentIndex() >= 0)
            filter.supplier = masterdata::entryCode(ComboBox_provide->currentText().trimmed());
        if ((desc_->goods == GoodsBox::Exact || desc_->goods == GoodsBox::Contains) && Edit_cl_name)
            filter.goodsName = Edit_cl_name->text().trimmed();
        // goodsContains is set for Contains even without a name, but readResult ignores it while
        // the name is empty.
        filter.goodsContains = desc_->goods == GoodsBox::Contains;
        readResult(ADOQ1, c, desc_->table, operatorId(), filter);
        if (desc_->fitToRows)
            Grid->fitColumnsToContents();
        shownPeriod_ = periodText(PeriodBox->begin()) + QStringLiteral(" 至 ") + periodText(PeriodBox->end());
        // A window without a room prints "所有库房".
        shownRoom_ =
            desc_->withRoom ? masterdata::entryName(ComboBox_room->currentText()) : QStringLiteral("所有库房");
    };
    runView_.write(
        [&] {
            // The fields follow ReportRun's order: procedure, withRoom, room, begin, end,
            // operator, withPeriod.
            runReport(c, {kindProcedure(), desc_->withRoom, roomValue(), periodText(PeriodBox->begin()),
                          periodText(PeriodBox->end()), operatorId(), desc_->withPeriod});
        },
        {.failed = QStringLiteral("事物提交失败！")}, showRows);
}

void QueryWindow::ShowDrilled(const QDateTime &begin, const QDateTime &end, const QString &room,
                              const QString &keyColumn, const QString &key)
{
    // drilled_ makes shown restore this period and room instead of today and the current choice.
    drilled_ = true;
    drillBegin_ = begin;
    drillEnd_ = end;
    drillRoom_ = room;
    // Only the key narrows the read; the rows themselves come from the procedure the summary ran
    // before opening this window, for the same operator.
    ResultFilter filter;
    filter.keyColumn = keyColumn;
    filter.key = key;
    readResult(ADOQ1, conn(), desc_->table, operatorId(), filter);
    shownPeriod_ = periodText(begin) + QStringLiteral(" 至 ") + periodText(end);
    // A blank or "-1" room prints "所有库房". Any other room prints its code, replaced by the stored,
    // trimmed name when the room exists: room "02" named "成品库 " prints "成品库".
    shownRoom_ = room.trimmed().isEmpty() || room.trimmed() == kAllRooms ? QStringLiteral("所有库房") : room.trimmed();
    if (!room.trimmed().isEmpty() && room.trimmed() != kAllRooms) {
        if (const auto name = roomName(conn(), room))
            shownRoom_ = name->trimmed();
    }
}

void QueryWindow::GridDblClick()
{
    // Opening the source bill takes precedence over any drill the description also names.
    if (desc_->opensBills) {
        OpenSourceBill();
        return;
    }
    if (desc_->drillClass.isEmpty() || !ADOQ1->isOpen())
        return;
    // The key is the current row's drill column, trimmed; an empty grid or no current row gives an
    // empty key.
    const QString key = ADOQ1->isEmpty() || Grid->currentRow() < 0
                            ? QString()
                            : Grid->currentValue(desc_->drillKey).toString().trimmed();
    // A blank key opens the detail only when the description allows it and the first kind is
    // chosen. Such a detail runs no procedure and reads the rows already stored for the operator.
    const bool blankOpens = desc_->drillBlankKey && kindIndex() == 0;
    if (key.isEmpty() && !blankOpens)
        return;
    // The detail's description is needed for its procedure and room value; an unknown class, a
    // refused period or a missing right stops the drill.
    const QueryDesc *detail = describe(desc_->drillClass);
    if (!detail || !checkPeriod() || !forms::mayOpen(desc_->drillClass))
        return;
    // The detail of the summary's document kind.
    const QString procedure =
        detail->kindProcedures.isEmpty() ? detail->procedure : detail->kindProcedures.value(kindIndex());
    // The detail covers what this window covered: its room, or all rooms when this window is not per room.
    QString room;
    // The summary's all-rooms code becomes the detail's own all-rooms value or empty; a window
    // without rooms passes an empty room.
    if (desc_->withRoom) {
        room = roomCode();
        if (room == kAllRooms)
            room = detail->allRoomsValue.isEmpty() ? QString() : detail->allRoomsValue;
    }
    const QDateTime begin = PeriodBox->begin(), end = PeriodBox->end();
    // A failed write stops the drill, so no detail window opens over rows that were not built.
    if (!key.isEmpty() &&
        !runView_.write(
            [&] {
                // withPeriod is not passed, so the run keeps its default of true and sends both
                // period parameters.
                runReport(conn(),
                          {procedure, detail->withRoom, room, periodText(begin), periodText(end), operatorId()});
            },
            {.failed = QStringLiteral("事物提交失败！")}))
        return;
    OpenDrilled(this, desc_->drillClass, begin, end, room, desc_->drillKey, key, desc_->drillModal);
}

QueryWindow *QueryWindow::OpenDrilled(QWidget *owner, const QString &className, const QDateTime &begin,
                                      const QDateTime &end, const QString &room, const QString &keyColumn,
                                      const QString &key, bool modal)
{
    // The window opens modal or modeless. Inside the callback, a window that is not a QueryWindow,
    // or one whose fill raises db::Error, throws forms::Dropped; the cast of the result gives null
    // for a window of another type.
    QWidget *w = forms::open(className, owner, modal ? forms::ShowMode::Modal : forms::ShowMode::Modeless,
                             [&](QWidget *opened) {
                                 auto *detail = dynamic_cast<QueryWindow *>(opened);
                                 if (!detail)
                                     throw forms::Dropped{};
                                 try {
                                     detail->ShowDrilled(begin, end, room, keyColumn, key);
                                 } catch (const db::Error &) {
                                     throw forms::Dropped{}; // a detail window that cannot be filled is dropped
                                 }
                             });
    return dynamic_cast<QueryWindow *>(w);
}

void QueryWindow::OpenSourceBill()
{
    // Nothing happens without an open, non-empty result, a current row and a bill number.
    if (!ADOQ1->isOpen() || ADOQ1->isEmpty() || Grid->currentRow() < 0)
        return;
    const QString billId = Grid->currentValue(QStringLiteral("bill_id")).toString();
    if (billId.trimmed().isEmpty())
        return;
    const QString flag = Grid->currentValue(QStringLiteral("flag")).toString().trimmed();
    // The movement type is read from store_bill for this number and kind code, and together they
    // pick the registered window; a kind with no window does nothing.
    const QString window = billWindowOf(flag, movementTypeOf(conn(), billId, flag));
    if (window.isEmpty())
        return;
    // A bill opens for editing only for a user who may open its window from the menu; anyone else reads it in its
    // viewer, and where it has none, is told which right is missing.
    if (!forms::allowed(window)) {
        // When the bill has no viewer, mayOpen is called only for its message about the missing
        // right.
        if (!openInViewer(this, billId, Grid->currentValue(QStringLiteral("input_date")).toString()))
            forms::mayOpen(window);
        return;
    }
    // A BillWindow counts as loaded when its bill number edit shows the requested number. Any
    // other window's LoadBill is called by name, and its bool answer is used; a failed invoke
    // leaves loaded false. A db::Error also counts as not loaded.
    forms::open(window, this, forms::ShowMode::Modal, [&billId](QWidget *w) {
        bool loaded = false;
        try {
            if (auto *bill = dynamic_cast<bills::BillWindow *>(w)) {
                bill->LoadBill(billId);
                loaded = bill->Edit_billno->text().trimmed() == billId.trimmed();
            } else {
                QMetaObject::invokeMethod(w, "LoadBill", Qt::DirectConnection, Q_RETURN_ARG(bool, loaded),
                                          Q_ARG(QString, billId));
            }
        } catch (const db::Error &) {
            loaded = false;
        }
        if (!loaded)
            throw forms::Dropped{}; // a bill that cannot be loaded is dropped
    });
}

void QueryWindow::BitBtn_viewClick()
{
    // Viewing details requires a query to have been run first; the focus goes to the query button.
    if (!ADOQ1->isOpen()) {
        tell(kInfo, QStringLiteral("请首先执行查询！"), QueryButton);
        return;
    }
    if (ADOQ1->isEmpty() || Grid->currentRow() < 0)
        return;
    const QString billId = Grid->currentValue(QStringLiteral("bill_id")).toString().trimmed();
    if (billId.isEmpty())
        return;
    // When no viewer opens the bill, the user is told to open it by a double click.
    if (!openInViewer(this, billId, Grid->currentValue(QStringLiteral("input_date")).toString()))
        tell(kInfo, QStringLiteral("本类单据没有明细查看窗口,请双击打开单据！"));
}

// The picker opens with the goods edit's current text as its search.
void QueryWindow::Button4Click() { Panel3->open(Edit_cl_name->text().trimmed()); }

void QueryWindow::GoodsChosen(int row)
{
    // The picker row's name, and its id where a code edit exists, are copied into the condition
    // panel. The focus then moves to the kind list or, in a Summary layout, to the query button.
    Edit_cl_name->setText(ADOQ3->value(row, QStringLiteral("material_name")).toString());
    if (Edit_cl_bh)
        Edit_cl_bh->setText(ADOQ3->value(row, QStringLiteral("material_id")).toString());
    if (ComboBox1)
        ComboBox1->setFocus();
    else if (desc_->layout == Layout::Summary)
        QueryButton->setFocus();
}

bool QueryWindow::PrepareReport(report::Report &r)
{
    // The template comes from the program's printtable folder. On a failed load nothing is bound,
    // and false is returned.
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + desc_->templateFile)))
        return false;
    // The template's frDBDataSet1 reads ADOQ1. The variables give today's date, the current user
    // and company, and the period and room of the last read.
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1);
    const QDate today = QDate::currentDate();
    r.setVariable(QStringLiteral("var_bt"), desc_->title);
    r.setVariable(QStringLiteral("zhibiaoren"), Form_Main->CurrentUserName);
    r.setVariable(QStringLiteral("factory_name"), Form_Main->FactoryName);
    r.setVariable(QStringLiteral("var_year"), today.year());
    r.setVariable(QStringLiteral("var_month"), today.month());
    r.setVariable(QStringLiteral("var_day"), today.day());
    r.setVariable(QStringLiteral("var_period"), shownPeriod_);
    r.setVariable(QStringLiteral("var_room"), shownRoom_);
    return true;
}

void QueryWindow::PrintClick()
{
    // Printing requires a query to have been run first, so the report is never bound to a closed
    // dataset.
    if (!ADOQ1->isOpen()) {
        tell(kInfo, QStringLiteral("请首先执行查询！"), QueryButton);
        return;
    }
    report::Report r;
    if (PrepareReport(r))
        r.preview(this);
}

void QueryWindow::DesignClick()
{
    // The design view binds the same dataset but sets no variables.
    report::Report r;
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + desc_->templateFile)))
        return;
    r.bindDataset(QStringLiteral("frDBDataSet1"), ADOQ1);
    r.design(this);
}

void QueryWindow::ExportClick()
{
    // The description chooses between the two export calls; the message appears only when the
    // export reports done.
    const bool done = desc_->exportAsk ? grid::ExportGridToExcelAsk(Grid, QStringLiteral("1"))
                                       : grid::ExportGridToExcel(Grid, QStringLiteral("1"));
    if (done)
        tell(kInfo, QStringLiteral("导出完成！"));
}

} // namespace reports
