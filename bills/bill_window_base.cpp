/*
 * Implements the shared base of the bill windows. Header boxes given through setHeaderBoxes are
 * read into a BillHeader and filled from one. Picker panels are built over read-only grids and
 * wired so that a search refills the picker's dataset through the lookup store and a chosen row
 * lands in the header boxes. Printing loads the kind's template and lets the derived window fill
 * it through printed(). setKind and setHeaderBoxes must run first, because the header, store and
 * print methods use kind_ and the boxes without checking them. The store and lookups are built
 * anew on each call from the data module's connection.
 */
#include "bills/bill_window_base.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "platform/ui/window.h"
#include "common/context.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QToolButton>

namespace bills {

namespace {

// Reads one login-context field through a member pointer. With no main form every field reads as
// an empty text, so a header built then carries an empty user id and a print shows an empty
// company and operator.
QString contextValue(QString TLoginContext::*field) { return Form_Main ? (Form_Main->*field) : QString(); }

} // namespace

BillWindowBase::BillWindowBase(QWidget *parent, bool enterAsTab) : ui::DialogWindow(parent, enterAsTab) {}

// Each call returns a new store on the shared connection for the kind set by setKind; it
// dereferences kind_, so setKind must have run.
BillStore BillWindowBase::store() const { return BillStore(DM->ADOConnection, *kind_); }

LookupStore BillWindowBase::lookups() const { return LookupStore(DM->ADOConnection); }

void BillWindowBase::setKind(const BillKind &kind)
{
    kind_ = &kind;
    setWindowTitle(kind.caption);
}

// Trims both ends, so a box holding only spaces reads as empty and compares equal to an empty
// code.
QString BillWindowBase::boxText(const QLineEdit *e) { return e->text().trimmed(); }

void BillWindowBase::info(const QString &caption, const QString &text, QWidget *focus)
{
    ui::info(caption, text);
    // The focus is set only after ui::info returns, so the box to correct has it once the message
    // is dealt with.
    if (focus)
        focus->setFocus();
}

// ---- Header boxes --------------------------------------------------------------------------------------------------

BillHeader BillWindowBase::boxedHeader() const
{
    BillHeader h;
    h.billNo = boxText(boxes_.number);
    // Flag and movement type come from the kind and never from a box, so a header read here always
    // carries this window's kind.
    h.flag = kind_->flag;
    h.kclx = kind_->kclx;
    h.date = boxes_.date->date();
    h.roomId = boxText(boxes_.roomCode);
    h.roomName = boxText(boxes_.roomName);
    h.partnerId = boxText(boxes_.partnerCode);
    h.partnerName = boxText(boxes_.partnerName);
    h.handler = boxText(boxes_.handler);
    h.note = boxText(boxes_.note);
    h.userId = contextValue(&TLoginContext::CurrentUserId);
    return h;
}

void BillWindowBase::showHeader(const BillHeader &h)
{
    boxes_.number->setText(h.billNo);
    // An invalid date, as in a header without one, leaves the date box showing its previous date
    // instead of clearing it.
    if (h.date.isValid())
        boxes_.date->setDate(h.date);
    boxes_.roomName->setText(h.roomName);
    boxes_.roomCode->setText(h.roomId);
    boxes_.partnerName->setText(h.partnerName);
    boxes_.partnerCode->setText(h.partnerId);
    boxes_.handler->setText(h.handler);
    boxes_.note->setText(h.note);
}

void BillWindowBase::clearHeader()
{
    // The date box is not in this list, so clearing keeps the last date shown.
    for (QLineEdit *e : {boxes_.number, boxes_.handler, boxes_.roomName, boxes_.roomCode, boxes_.partnerName,
                         boxes_.partnerCode, boxes_.note})
        e->clear();
}

// ---- Pickers -------------------------------------------------------------------------------------------------------

ui::PickerPanel *BillWindowBase::pickerPanel(QWidget *parent, const ui::PickerPanel::Names &names,
                                             grid::Dataset *data, const QList<grid::Column> &columns)
{
    // The panel starts hidden and is shown by its caller. Whole-row selection with no footer row
    // makes the row index of a choice an index into data.
    auto *p = new ui::PickerPanel(names, parent);
    auto *g = ui::make<grid::DataGrid>(p, names.list);
    g->setDataset(data);
    g->setColumns(columns);
    g->setReadOnly(true);
    g->setRowSelect(true);
    g->setFooterRowCount(0);
    p->setList(g, g->view());
    p->hide();
    return p;
}

QList<grid::Column> BillWindowBase::roomColumns(const QString &room)
{
    // For a room word of 仓库 the captions are 仓库编号, 仓库名称 and 仓库类型, with widths of 80, 150 and 100.
    return {grid::column("room_id", room + QStringLiteral("编号"), 80),
            grid::column("room_name", room + QStringLiteral("名称"), 150),
            grid::column("lxmc", room + QStringLiteral("类型"), 100)};
}

void BillWindowBase::serveRoomPicker(ui::PickerPanel *panel, grid::Dataset *rooms)
{
    // Each search refills the very dataset the panel's grid shows, so a row chosen later is read
    // from the latest search result.
    connect(panel, &ui::PickerPanel::searchRequested, this, [this, rooms](const QString &t) { lookups().rooms(rooms, t); });
    connect(panel, &ui::PickerPanel::chosen, this, [this, rooms](int row) { takeRoom(rooms, row); });
}

void BillWindowBase::takeRoom(const grid::Dataset *rooms, int row)
{
    boxes_.roomName->setText(rooms->value(row, QStringLiteral("room_name")).toString());
    // Name and code are both written before roomTaken runs, so an override sees the new room in
    // both boxes.
    boxes_.roomCode->setText(rooms->value(row, QStringLiteral("room_id")).toString());
    roomTaken();
}

void BillWindowBase::servePartnerPicker(ui::PickerPanel *panel, grid::Dataset *partners, const QString &side)
{
    connect(panel, &ui::PickerPanel::searchRequested, this,
            [this, partners, side](const QString &t) { lookups().partners(partners, side, t); });
    connect(panel, &ui::PickerPanel::chosen, this, [this, partners](int row) {
        // The partner picker reads the provider_name and provider_id columns whatever side it
        // lists.
        boxes_.partnerName->setText(partners->value(row, QStringLiteral("provider_name")).toString());
        boxes_.partnerCode->setText(partners->value(row, QStringLiteral("provider_id")).toString());
        partnerTaken();
    });
}

// ---- Bill list -----------------------------------------------------------------------------------------------------

QToolButton *BillWindowBase::listCloseButton(QWidget *panel)
{
    // Parented to the panel, so it is destroyed with it. A click hides only that panel, not the
    // window.
    auto *b = new QToolButton(panel);
    b->setObjectName(QStringLiteral("SpeedButton2"));
    b->setText(QStringLiteral("×"));
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, panel, &QWidget::hide);
    return b;
}

// ---- Printing ------------------------------------------------------------------------------------------------------

void BillWindowBase::printBill(bool design)
{
    report::Report r;
    // The template path is the program folder, then printtable/, then the kind's templateName. A
    // failed load returns silently, so neither printed() nor the preview or designer runs.
    if (!r.load(sys::programPath(QStringLiteral("printtable/") + kind_->templateName)))
        return;
    // The report is filled before either mode, so the designer also opens on a report that already
    // has its variables and datasets.
    printed(r);
    if (design)
        r.design(this);
    else
        r.preview(this);
}

void BillWindowBase::setBillVariables(report::Report &r) const
{
    const QDate d = boxes_.date->date();
    // The parts go as unpadded numbers: month three prints as 3, not 03.
    r.setVariable(QStringLiteral("var_year"), QString::number(d.year()));
    r.setVariable(QStringLiteral("var_month"), QString::number(d.month()));
    r.setVariable(QStringLiteral("var_day"), QString::number(d.day()));
    r.setVariable(QStringLiteral("factory_name"), contextValue(&TLoginContext::FactoryName));
    r.setVariable(QStringLiteral("zhibiaoren"), contextValue(&TLoginContext::CurrentUserName));
    r.setVariable(QStringLiteral("var_djbh"), boxText(boxes_.number));
    r.setVariable(QStringLiteral("var_jsr"), boxText(boxes_.handler));
}

void BillWindowBase::setPaymentVariables(report::Report &r, const QString &payable, const QString &paid,
                                         const QString &unpaid)
{
    // The three texts are stored exactly as passed; no formatting of the sums happens here.
    r.setVariable(QStringLiteral("var_yfk"), payable);
    r.setVariable(QStringLiteral("var_sfk"), paid);
    r.setVariable(QStringLiteral("var_wfk"), unpaid);
}

} // namespace bills
