// What the two designs of bill window share. The bill window of the kinds that post through a line procedure
// (bill_window.h, laid out by bill_window.ui) and the product head with the store-side and replenishment heads built
// on it (optical/bill_head_window.h, laid out in code) each derive from this base and tell it their header boxes.
// The base holds the kind and its store, reads the header the boxes show and shows a stored one in them, builds
// and serves the room and partner pickers, gives the bill list its "×", and prints the bill with the kind's
// template, the variables every bill print has and the bill's payments.
#pragma once
#include "bills/bill_kind.h"
#include "bills/bill_store.h"
#include "bills/lookup_store.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/picker.h"
#include "platform/ui/ui.h"

#include <QList>
#include <QString>

class QDateTimeEdit;
class QLineEdit;
class QToolButton;

namespace report {
class Report;
}

namespace bills {

class BillWindowBase : public ui::DialogWindow {
    Q_OBJECT
public:
    const BillKind &kind() const { return *kind_; }
    BillStore store() const;
    // The master data of the pickers and boxes.
    LookupStore lookups() const;

protected:
    BillWindowBase(QWidget *parent, bool enterAsTab);

    // The header boxes of a layout, by what they hold.
    struct HeaderBoxes {
        QLineEdit *number = nullptr;
        QDateTimeEdit *date = nullptr;
        QLineEdit *roomName = nullptr, *roomCode = nullptr;
        QLineEdit *partnerName = nullptr, *partnerCode = nullptr;
        QLineEdit *handler = nullptr, *note = nullptr;
    };
    // The kind the window shows (its caption is the window's title) and the header boxes of its layout, given once
    // as the window is built.
    void setKind(const BillKind &kind);
    void setHeaderBoxes(const HeaderBoxes &boxes) { boxes_ = boxes; }

    // The trimmed text of a box.
    static QString boxText(const QLineEdit *e);
    // An information box; the focus then goes to the box to correct.
    void info(const QString &caption, const QString &text, QWidget *focus = nullptr);

    // The header as the boxes show it: number, the kind's code and movement type, date, room, partner, the handler
    // box's text, note and the logged-in user.
    BillHeader boxedHeader() const;
    // A stored header into the boxes: number, date (where it has one), room, partner, handler and note.
    void showHeader(const BillHeader &h);
    // Number, room, partner, handler and note emptied.
    void clearHeader();

    // A hidden picker panel over a read-only grid on data, whole rows selected.
    static ui::PickerPanel *pickerPanel(QWidget *parent, const ui::PickerPanel::Names &names, grid::Dataset *data,
                                        const QList<grid::Column> &columns);
    // The room picker's columns, captioned with the layout's word for a room ("仓库", "库房").
    static QList<grid::Column> roomColumns(const QString &room);
    // The room picker: a search lists the rooms, a chosen row is taken (takeRoom).
    void serveRoomPicker(ui::PickerPanel *panel, grid::Dataset *rooms);
    // A row of the room picker into the room boxes, then roomTaken().
    void takeRoom(const grid::Dataset *rooms, int row);
    // The partner picker: a search lists the partners of a side (provider.flag), a chosen row goes into the partner
    // boxes, then partnerTaken().
    void servePartnerPicker(ui::PickerPanel *panel, grid::Dataset *partners, const QString &side);
    virtual void roomTaken() {}
    virtual void partnerTaken() {}

    // The "×" of the bill list's panel (SpeedButton2): hides the panel.
    static QToolButton *listCloseButton(QWidget *panel);

    // Prints the bill with the kind's template, filled by printed(): the preview, or the template's designer.
    // Nothing happens when the template cannot be loaded.
    void printBill(bool design = false);
    // The report of the print, filled with its variables and datasets.
    virtual void printed(report::Report &r) = 0;
    // The variables every bill print has: the bill date's year, month and day, the company, the operator who prints,
    // the number and the handler.
    void setBillVariables(report::Report &r) const;
    // The payments of the bill as printed: payable (var_yfk), paid (var_sfk) and unpaid (var_wfk).
    static void setPaymentVariables(report::Report &r, const QString &payable, const QString &paid,
                                    const QString &unpaid);

private:
    const BillKind *kind_ = nullptr;
    HeaderBoxes boxes_;
};

} // namespace bills
