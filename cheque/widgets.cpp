/*
 * Implements the cheque program's entry widgets: a navigator whose buttons drive a Dataset cursor,
 * a text amount box with a pop-up calculator, a painted digit-cell amount box, a grid binding that
 * keeps a table view and a dataset's current row in step, and two item delegates. Navigator
 * actions and grid row changes run their dataset call through writeThrough, so a window's
 * WriteView, when one is given, decides whether the call runs at all. Both amount boxes and the
 * calculator check text against the one amountPattern and format with AmountText, so they accept
 * and show the same range.
 */
#include "cheque/widgets.h"

#include "cheque/numerals.h"
#include "platform/db/db.h"
#include "platform/ui/money.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>

namespace cheque {

// Without a view the write runs and counts as stored. With one, && short-circuits: when readIfDue
// returns false the write callback is never invoked, and otherwise the result is whatever
// writeTellingUnknown returns.
bool writeThrough(ui::WriteView *view, const std::function<void()> &write)
{
    if (!view) {
        write();
        return true;
    }
    return view->readIfDue() && view->writeTellingUnknown(write);
}

// ---- TDBNavigator ------------------------------------------------------------------------------------------------

TDBNavigator::TDBNavigator(const QString &name, int buttons, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    struct Def { Button b; const char *suffix; QString text; QString hint; };
    const Def defs[] = {
        {First, "_first", QStringLiteral("|◀"), QStringLiteral("第一条")},
        {Prior, "_prior", QStringLiteral("◀"), QStringLiteral("上一条")},
        {Next, "_next", QStringLiteral("▶"), QStringLiteral("下一条")},
        {Last, "_last", QStringLiteral("▶|"), QStringLiteral("最后一条")},
        {InsertRow, "_insert", QStringLiteral("+"), QStringLiteral("插入")},
        {DeleteRow, "_delete", QStringLiteral("−"), QStringLiteral("删除")},
        {PostRow, "_post", QStringLiteral("✓"), QStringLiteral("保存")},
    };
    // Each Button value is a distinct bit, so for example buttons = First | Next (1 | 4 = 5)
    // creates only "<name>_first" and "<name>_next"; buttons_ then holds just those, in table
    // order.
    for (const Def &d : defs) {
        if (!(buttons & d.b))
            continue;
        auto *btn = new QToolButton(this);
        btn->setObjectName(name + QLatin1String(d.suffix));
        btn->setText(d.text);
        btn->setToolTip(d.hint);
        btn->setFocusPolicy(Qt::TabFocus);
        btn->setMinimumWidth(28);
        lay->addWidget(btn);
        buttons_ << qMakePair(d.b, btn);
        // Copied out of the loop-local Def so the lambda owns the value after the constructor
        // returns.
        const Button b = d.b;
        connect(btn, &QToolButton::clicked, this, [this, b] { ui::guarded([&] { run(b); }); });
    }
    // No dataset is set yet, so every created button, InsertRow included, starts disabled.
    updateButtons();
}

void TDBNavigator::setDataset(Dataset *ds, ui::WriteView *view)
{
    ds_ = ds;
    view_ = view;
    // Cursor moves, edit-state changes and reloads can each change which buttons apply.
    connect(ds, &Dataset::currentRowChanged, this, &TDBNavigator::updateButtons);
    connect(ds, &Dataset::stateChanged, this, &TDBNavigator::updateButtons);
    connect(ds, &Dataset::modelReset, this, &TDBNavigator::updateButtons);
    updateButtons();
}

// Searches only the created buttons; nullptr for one left out of the constructor's mask.
QToolButton *TDBNavigator::button(Button b) const
{
    for (const auto &p : buttons_)
        if (p.first == b)
            return p.second;
    return nullptr;
}

void TDBNavigator::run(Button b)
{
    if (!ds_ || !ds_->isOpen())
        return;
    // Kept so moved fires only when the cursor really changed, not when a move was refused or
    // already at the end.
    const int before = ds_->currentRow();
    // Delete on an empty dataset, or a declined confirmation, returns before anything is written.
    if (b == DeleteRow && (ds_->isEmpty() || !ui::ask(QStringLiteral("提示"), QStringLiteral("删除当前记录吗？"))))
        return;
    writeThrough(view_, [&] {
        switch (b) {
        case First: ds_->first(); break;
        case Prior: ds_->prior(); break;
        case Next: ds_->next(); break;
        case Last: ds_->last(); break;
        case InsertRow: ds_->append(); break;
        case DeleteRow: ds_->remove(); break;
        case PostRow: ds_->post(); break;
        }
    });
    // The move bits are 1 to 8, so the mask is non-zero only for the four move buttons; Next on
    // the last row leaves the row unchanged and emits nothing.
    if ((b & (First | Prior | Next | Last)) && ds_->currentRow() != before)
        emit moved();
    updateButtons();
}

void TDBNavigator::updateButtons()
{
    const bool open = ds_ && ds_->isOpen();
    // r is -1 when no dataset is open, which disables every button that depends on position.
    const int n = open ? ds_->recordCount() : 0, r = open ? ds_->currentRow() : -1;
    for (const auto &p : buttons_) {
        bool on = open;
        switch (p.first) {
        // Worked case: n = 5, r = 0 turns First/Prior off and Next/Last on (0 < 4); at r = 4 it is
        // the other way round.
        case First: case Prior: on = open && r > 0; break;
        case Next: case Last: on = open && r >= 0 && r < n - 1; break;
        case DeleteRow: on = open && n > 0; break;
        case PostRow: on = open && ds_->isEditing(); break;
        // Insert only needs an open dataset, so it keeps the initial on = open.
        case InsertRow: break;
        }
        p.second->setEnabled(on);
    }
}

// ---- TCalcEdit -----------------------------------------------------------------------------------------------------

namespace {

// Digits and one ".", at most MaxAmountDigits integer places and 2 decimals: what the amount boxes accept.
const QRegularExpression &amountPattern()
{
    // Built once, with %1 replaced by MaxAmountDigits; both parts may be empty, so "" and "12."
    // match while typing, and "1.234" does not.
    static const QRegularExpression pattern(QStringLiteral("^\\d{0,%1}(\\.\\d{0,2})?$").arg(MaxAmountDigits));
    return pattern;
}

// The drop-down calculator: digits, the four operations worked from left to right, = and 确定.
class CalculatorPopup : public QFrame {
public:
    // The entry starts from the box's current text, so a sum can continue from the amount already
    // shown.
    explicit CalculatorPopup(TCalcEdit *target) : QFrame(target, Qt::Popup), target_(target)
    {
        setObjectName(QStringLiteral("calculator"));
        setFrameShape(QFrame::StyledPanel);
        auto *lay = new QVBoxLayout(this);
        display_ = new QLineEdit(this);
        display_->setObjectName(QStringLiteral("calculator_display"));
        display_->setReadOnly(true);
        display_->setAlignment(Qt::AlignRight);
        lay->addWidget(display_);
        auto *grid = new QGridLayout;
        // Keys are laid out row by row in a 4 x 4 grid: index i goes to row i / 4, column i % 4,
        // so "=" (index 14) sits at row 3, column 2.
        const char *keys[] = {"7", "8", "9", "/", "4", "5", "6", "*", "1", "2", "3", "-", "0", ".", "=", "+"};
        for (int i = 0; i < 16; ++i) {
            const QString k = QString::fromLatin1(keys[i]);
            auto *b = new QPushButton(k, this);
            b->setObjectName(QStringLiteral("calculator_") + k);
            // No key takes focus, so the popup's keyPressEvent keeps receiving typed keys.
            b->setFocusPolicy(Qt::NoFocus);
            b->setFixedSize(32, 28);
            grid->addWidget(b, i / 4, i % 4);
            connect(b, &QPushButton::clicked, this, [this, k] { press(k); });
        }
        auto *clear = new QPushButton(QStringLiteral("C"), this);
        clear->setObjectName(QStringLiteral("calculator_C"));
        clear->setFocusPolicy(Qt::NoFocus);
        // C drops the entry, the running total and any pending operator.
        connect(clear, &QPushButton::clicked, this, [this] { entry_.clear(); acc_ = db::Decimal(); op_ = QChar(); display(); });
        auto *ok = new QPushButton(QStringLiteral("确定"), this);
        ok->setObjectName(QStringLiteral("calculator_ok"));
        ok->setFocusPolicy(Qt::NoFocus);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
        grid->addWidget(clear, 4, 0, 1, 2);
        grid->addWidget(ok, 4, 2, 1, 2);
        lay->addLayout(grid);
        entry_ = target->text();
        display();
    }
    void press(const QString &k)
    {
        // A digit or "." is added only while the entry still matches the amount pattern; "12.34"
        // followed by "5" is ignored.
        if (k.at(0).isDigit() || k == QLatin1String(".")) {
            // An entry holds what an amount can: the box's own digits, so no sum starts beyond the range.
            if (!amountPattern().match(entry_ + k).hasMatch())
                return;
            entry_ += k;
        } else {
            // The pending operator is applied first, so operations run left to right with no
            // precedence: 2 + 3 * 4 = gives 20. After "=" no operator is pending, so the next
            // number replaces the total.
            apply();
            op_ = k == QLatin1String("=") ? QChar() : k.at(0);
        }
        display();
    }
    void accept()
    {
        apply();
        // Only a total from 0 up to below 10^13 reaches the box; a negative or larger result
        // closes the popup and leaves the box unchanged.
        const db::Decimal v = acc_.r2();
        if (v >= db::Decimal() && v < db::Decimal::fromInt(10000000000000)) {
            target_->setValue(v);
            // setText does not emit textEdited, so this signal lets listeners that react only to
            // user edits see the calculator's result.
            emit target_->textEdited(target_->text()); // the calculator types for the user
        }
        close();
    }
protected:
    // Return and Enter accept, Escape closes without changing the box, and keys whose text is not
    // a digit, ".", an operator or "=" are ignored.
    void keyPressEvent(QKeyEvent *e) override
    {
        const QString t = e->text();
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            accept();
        else if (e->key() == Qt::Key_Escape)
            close();
        else if (e->key() == Qt::Key_Backspace) {
            // Only the entry shrinks; once it is empty the display falls back to the running
            // total.
            entry_.chop(1);
            display();
        } else if (!t.isEmpty() && QStringLiteral("0123456789.+-*/=").contains(t.at(0)))
            press(t.left(1));
    }
private:
    void apply()
    {
        // With an empty entry nothing is applied, so two operators in a row just replace the
        // pending one: 5 + - 2 = gives 3.
        if (entry_.isEmpty())
            return;
        // A result too large for an amount leaves the total as it was (the box takes at most 13 digits anyway).
        try {
            // An entry that boxNumber cannot read counts as 0.
            const db::Decimal x = ui::boxNumber(entry_).value_or(db::Decimal());
            if (op_.isNull()) acc_ = x;
            else if (op_ == QLatin1Char('+')) acc_ += x;
            else if (op_ == QLatin1Char('-')) acc_ -= x;
            else if (op_ == QLatin1Char('*')) acc_ = acc_ * x;
            else if (op_ == QLatin1Char('/') && !x.isZero()) acc_ = acc_ / x;
        } catch (const db::Error &) {
        }
        // Cleared in every case, error included, so the display then shows the total.
        entry_.clear();
    }
    void display() { display_->setText(entry_.isEmpty() ? AmountText(acc_) : entry_); }

    TCalcEdit *target_;
    QLineEdit *display_;
    QString entry_;
    // The running total; op_ below is the pending operator, null when none is pending.
    db::Decimal acc_;
    QChar op_;
};

} // namespace

TCalcEdit::TCalcEdit(QWidget *parent) : QLineEdit(parent)
{
    // The same pattern as the calculator and the cell box, so typing cannot exceed the range the
    // other two accept.
    setValidator(new QRegularExpressionValidator(amountPattern(), this));
    setAlignment(Qt::AlignRight);
    QAction *calc = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calc->setObjectName(QStringLiteral("calculatorButton"));
    calc->setToolTip(QStringLiteral("计算器"));
    connect(calc, &QAction::triggered, this, &TCalcEdit::showCalculator);
}

// Empty or unreadable text gives 0, so value() cannot tell an empty box from zero; amount() can.
db::Decimal TCalcEdit::value() const
{
    return ui::boxNumber(text()).value_or(db::Decimal());
}

QVariant TCalcEdit::amount() const
{
    return text().isEmpty() ? QVariant() : QVariant(value().toString());
}

void TCalcEdit::setValue(const QVariant &value)
{
    // The text being typed ("12.") stays while it means the value shown.
    if (!value.isNull() && !text().isEmpty() && db::Decimal::fromVariant(value) == this->value())
        return;
    // A null value empties the box; setText runs only when the text would change.
    const QString t = value.isNull() ? QString() : AmountText(db::Decimal::fromVariant(value));
    if (t != text())
        setText(t);
}

// Unlike the QVariant overload this always reformats, so typed text such as "12." is replaced by
// AmountText's form.
void TCalcEdit::setValue(db::Decimal value)
{
    const QString t = AmountText(value);
    if (t != text())
        setText(t);
}

// A new popup each time, freed on close by WA_DeleteOnClose and placed just below the box's left
// edge.
void TCalcEdit::showCalculator()
{
    auto *popup = new CalculatorPopup(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
}

void TCalcEdit::keyPressEvent(QKeyEvent *e)
{
    // F4 is consumed here; every other key takes QLineEdit's normal path.
    if (e->key() == Qt::Key_F4) {
        showCalculator();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---- TCurrencyEdit -------------------------------------------------------------------------------------------------

namespace {
// One cell per integer place plus 角 and 分; Places must hold at least CellCount characters, since
// paintEvent reads Places.at(i) for every cell.
const int CellCount = MaxAmountDigits + 2;
const int CellWidth = 22, CellHeight = 24, HeaderHeight = 18;
// Place names from the highest integer place down to 分.
const QString Places = QStringLiteral("万千百十亿千百十万千百十元角分");
} // namespace

TCurrencyEdit::TCurrencyEdit(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The minimum size equals the hint, so the cells are never squeezed.
    setMinimumSize(sizeHint());
}

QSize TCurrencyEdit::sizeHint() const
{
    // The extra 2 pixels leave the one-pixel offset paintEvent draws from on each side.
    return QSize(CellCount * CellWidth + 2, HeaderHeight + CellHeight + 2);
}

void TCurrencyEdit::setValue(const QVariant &value)
{
    // The digits being typed stay while they mean the value shown.
    if (!value.isNull() && !null_ && db::Decimal::fromVariant(value) == value_)
        return;
    null_ = value.isNull();
    value_ = null_ ? db::Decimal() : db::Decimal::fromVariant(value);
    // typed_ is cleared so the next key starts a new amount instead of editing the old text.
    typed_.clear();
    update();
}

void TCurrencyEdit::setValue(db::Decimal value)
{
    null_ = false;
    value_ = value;
    typed_.clear();
    update();
}

QStringList TCurrencyEdit::cellTexts() const
{
    QStringList cells;
    for (int i = 0; i < CellCount; ++i)
        cells << QString();
    if (null_ || value_ <= db::Decimal())
        return cells;
    // Worked case: 1234.50 gives fen 123450, six digits that fill the last six cells, with "￥" in
    // the cell before them.
    const qint64 fen = value_.r2().raw() / (db::Decimal::Scale / 100);
    QString digits = QString::number(fen);
    // Padding to three digits keeps 元, 角 and 分 filled: 0.05 gives "005".
    while (digits.size() < 3)
        digits.prepend(QLatin1Char('0'));
    // An amount with more digits than cells shows all cells empty.
    if (digits.size() > CellCount)
        return cells;
    const int start = CellCount - int(digits.size());
    for (int i = 0; i < digits.size(); ++i)
        cells[start + i] = digits.at(i);
    // When the digits fill every cell there is no room for "￥".
    if (start > 0)
        cells[start - 1] = QStringLiteral("￥");
    return cells;
}

void TCurrencyEdit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().text().color());
    const QStringList cells = cellTexts();
    for (int i = 0; i < CellCount; ++i) {
        const QRect head(1 + i * CellWidth, 1, CellWidth, HeaderHeight);
        const QRect cell(1 + i * CellWidth, 1 + HeaderHeight, CellWidth, CellHeight);
        // Cell MaxAmountDigits - 1 is CellCount - 3, the 元 column, whose header is drawn in red.
        p.setPen(i == MaxAmountDigits - 1 ? Qt::red : palette().text().color());
        p.drawRect(head);
        p.drawText(head, Qt::AlignCenter, Places.at(i));
        p.setPen(palette().text().color());
        p.drawRect(cell);
        p.drawText(cell, Qt::AlignCenter, cells.at(i));
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void TCurrencyEdit::focusInEvent(QFocusEvent *e)
{
    // Typing starts from the current amount's text, so Backspace edits it; a null or zero amount
    // starts empty, so the first digit replaces the 0.
    typed_ = (null_ || value_.isZero()) ? QString() : AmountText(value_);
    QWidget::focusInEvent(e);
}

void TCurrencyEdit::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    QString next = typed_;
    // Backspace drops one character, Delete clears all, and a digit or the first "." is added;
    // other keys go to QWidget's default handling.
    if (e->key() == Qt::Key_Backspace)
        next.chop(1);
    else if (e->key() == Qt::Key_Delete)
        next.clear();
    else if (!t.isEmpty() && (t.at(0).isDigit() || (t.at(0) == QLatin1Char('.') && !next.contains(QLatin1Char('.')))))
        next += t.at(0);
    else {
        QWidget::keyPressEvent(e);
        return;
    }
    // An edit that breaks the pattern, for example a third decimal, is dropped and nothing
    // changes.
    if (!amountPattern().match(next).hasMatch())
        return;
    typed_ = next;
    value_ = ui::boxNumber(typed_).value_or(db::Decimal());
    // Only empty text makes the amount null; "." alone gives a non-null amount of whatever
    // boxNumber reads, or 0.
    null_ = typed_.isEmpty();
    update();
    // Emitted only for typed changes; setValue emits neither signal.
    emit edited(value_);
    emit amountEdited();
}

// ---- grid binding, delegates ---------------------------------------------------------------------------------------

void bindGrid(QTableView *view, grid::FieldProxy *model, ui::WriteView *writeView)
{
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    Dataset *ds = model->dataset();
    // Puts the view's current cell on the dataset's row, keeping the column (0 when there is
    // none); it does nothing when the dataset has no row or the view is already there.
    auto follow = [view, model, ds] {
        const int r = ds->currentRow();
        const QModelIndex cur = view->currentIndex();
        if (r < 0 || (cur.isValid() && cur.row() == r))
            return;
        const int col = cur.isValid() ? cur.column() : 0;
        if (model->columnCount() > 0)
            view->setCurrentIndex(model->index(r, col));
    };
    QObject::connect(ds, &Dataset::currentRowChanged, view, follow);
    QObject::connect(ds, &Dataset::modelReset, view, follow);
    // A user's row change moves the dataset through writeThrough; the row compare below stops
    // follow's own index changes from writing again.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [view, model, ds, writeView](const QModelIndex &cur, const QModelIndex &) {
                         if (!cur.isValid() || cur.row() == ds->currentRow())
                             return;
                         bool moved = false;
                         ui::guarded([&] { writeThrough(writeView, [&] { moved = ds->moveTo(cur.row()); }); });
                         // When the move did not happen, the view is sent back to the dataset's
                         // row by a queued call, so it runs after this selection-change handler
                         // returns instead of inside it.
                         if (!moved && ds->currentRow() >= 0)
                             QMetaObject::invokeMethod(view, [view, model, ds] {
                                 view->setCurrentIndex(model->index(ds->currentRow(), qMax(0, view->currentIndex().column())));
                             }, Qt::QueuedConnection);
                     });
    // The model was reset by setModel; the selection model is new: put the grid on the dataset's row.
    follow();
}

QString PasswordDelegate::displayText(const QVariant &value, const QLocale &) const
{
    // Every non-empty value shows six asterisks, so the length is not shown either.
    return value.toString().isEmpty() ? QString() : QStringLiteral("******");
}

QWidget *PasswordDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

QWidget *ListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *c = new QComboBox(parent);
    c->addItems(items_);
    return c;
}

void ListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *c = static_cast<QComboBox *>(editor);
    // findText gives -1 for a value not among the items, which leaves the combo with no current
    // item.
    c->setCurrentIndex(c->findText(index.data(Qt::EditRole).toString()));
}

void ListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // With no item selected this stores the combo's current text, which is then empty.
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
}

} // namespace cheque
