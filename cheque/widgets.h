// Small widgets of the cheque program: the navigator over a dataset, the calculator number box, the digit-cell
// currency box, grid binding and the masked password column.
#pragma once
#include "cheque/data.h"
#include "platform/db/decimal.h"
#include "platform/ui/write_view.h"

#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace cheque {

// Runs a window's write (a dataset's post or delete, or a move that posts the row first) through its view: the data on
// show read again first when an earlier write's outcome was unknown (false then, nothing written), an unknown outcome
// told as such and the data read again (false), a refusal or failure thrown on for the window to show. Without a
// view the write just runs. True when the write ran and was stored.
bool writeThrough(ui::WriteView *view, const std::function<void()> &write);

// Navigator buttons over a dataset. Buttons are named "<navigator>_first", "_prior", "_next", "_last", "_insert",
// "_delete", "_post". Deleting asks first. Stores that are refused or fail leave the row as it is. Every button that
// writes (a move posts the row being edited first) writes through the window's view, when it has one.
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First = 1, Prior = 2, Next = 4, Last = 8, InsertRow = 16, DeleteRow = 32, PostRow = 64 };
    TDBNavigator(const QString &name, int buttons, QWidget *parent = nullptr);
    void setDataset(Dataset *ds, ui::WriteView *view = nullptr);
    Dataset *dataset() const { return ds_; }
    QToolButton *button(Button b) const;

signals:
    // After a move button moved the cursor.
    void moved();

private:
    void updateButtons();
    void run(Button b);
    Dataset *ds_ = nullptr;
    ui::WriteView *view_ = nullptr;
    QList<QPair<Button, QToolButton *>> buttons_;
};

// Number box with a drop-down calculator: digits and one ".", at most 13 integer places and 2 decimals.
class TCalcEdit : public QLineEdit {
    Q_OBJECT
    // The amount as a form binds it: null when the box is empty.
    Q_PROPERTY(QVariant amount READ amount WRITE setAmount USER true)
public:
    explicit TCalcEdit(QWidget *parent = nullptr);
    db::Decimal value() const;            // 0 when empty
    void setValue(const QVariant &value); // a database value; a null value leaves the box empty
    void setValue(db::Decimal value);
    QVariant amount() const;
    void setAmount(const QVariant &amount) { setValue(amount); }
    void showCalculator();                // the drop-down calculator (also opened by its button and F4)
protected:
    void keyPressEvent(QKeyEvent *e) override;
};

// The amount in digit cells: a header row of place names (亿 千 百 十 万 千 百 十 元 角 分 …) over one cell per
// place, the leading cell carrying "￥". Typing digits, "." and Backspace edits the amount.
class TCurrencyEdit : public QWidget {
    Q_OBJECT
    // The amount as a form binds it: null when no amount is shown; amountEdited tells a typed change.
    Q_PROPERTY(QVariant amount READ amount WRITE setAmount NOTIFY amountEdited USER true)
public:
    explicit TCurrencyEdit(QWidget *parent = nullptr);
    db::Decimal value() const { return value_; }
    bool isNull() const { return null_; }
    void setValue(const QVariant &value); // a database value; null shows empty cells
    void setValue(db::Decimal value);
    QVariant amount() const { return null_ ? QVariant() : QVariant(value_.toString()); }
    void setAmount(const QVariant &amount) { setValue(amount); }
    // Texts of the cells from the highest place (万 of 万亿) to 分; empty cells are "", the first digit's left
    // neighbour holds "￥".
    QStringList cellTexts() const;
    QSize sizeHint() const override;
signals:
    void edited(db::Decimal value);
    void amountEdited();
protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
private:
    db::Decimal value_;
    bool null_ = true;
    QString typed_;
};

// Keeps a grid's current row and the dataset's cursor together; leaving a row stores its edits through the window's
// write view, when it has one (a refused store keeps the grid on that row).
void bindGrid(QTableView *view, grid::FieldProxy *model, ui::WriteView *writeView = nullptr);

// A grid column whose values are shown as "******" and edited in a password box.
class PasswordDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};

// A grid column edited through a drop-down list of fixed choices.
class ListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ListDelegate(const QStringList &items, QObject *parent = nullptr) : QStyledItemDelegate(parent), items_(items) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
private:
    QStringList items_;
};

} // namespace cheque
