// Money and quantity boxes and labels: exact decimals (db::Decimal) from the box to the database, never double.
#pragma once
#include "platform/db/decimal.h"

#include <QLabel>
#include <QLineEdit>
#include <optional>

namespace ui {

// The number a box holds: nullopt when the text is empty, no number (a second ".", full-width digits), beyond the
// range of an amount (15 integer digits), or an amount the account set's database cannot keep to its last decimal
// (db::setEngine, db::keepsAmount: on SQLite, 33333333333333.33), so such an entry is refused like any other bad one
// and never written.
std::optional<db::Decimal> boxNumber(const QString &text);
std::optional<db::Decimal> boxNumber(const QLineEdit *box);
// The number a text spells within the range of an amount, whatever the set's database keeps: for a figure that is
// only reckoned with and never stored (the till's tendered amount).
std::optional<db::Decimal> typedAmount(const QString &text);
// The words refusing a box's text that boxNumber gives no number for because the set's database cannot keep it
// (db::unkeptText, naming the box by `label`); empty for any other text.
QString unkeptAmountText(const QString &label, const QString &text);
// The words refusing a box's text that boxNumber gives no number for: the unkept words (unkeptAmountText) when the
// text is a number the set's database cannot keep, else `otherwise`, the window's own words for a text that is no
// number.
QString numberRefusalText(const QString &label, const QString &text, const QString &otherwise);

// A decimal as text with exactly `decimals` decimals (0..4), rounded half away from zero: (2.5, 2) -> "2.50".
QString decimalText(db::Decimal value, int decimals);

// The quantity and price of a line as typed: false, after telling the user and putting the focus on `focus`, when
// the quantity, the price or their money R2(quantity × price) is one the account set's database cannot keep to its
// last decimal, or the money lies beyond the range of money, so the line is never posted; true otherwise, also for a
// text that is no number (the window's own checks judge it).
bool lineMoneyFits(const QString &qty, const QString &price, QWidget *focus = nullptr);

// A box for an amount: only digits and "." can be typed or pasted (so no sign); the value is read exactly.
class DecimalEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DecimalEdit(QWidget *parent = nullptr);
    // The typed amount; nullopt when the text is empty or no number (a second ".").
    std::optional<db::Decimal> value() const;
    // Shows the amount in its shortest form ("0.3", "12").
    void setValue(db::Decimal value);
};

// A price or money box (Edit_cl_dj …).
class MoneyEdit : public DecimalEdit {
    Q_OBJECT
public:
    using DecimalEdit::DecimalEdit;
};

// A quantity box (Edit_cl_amount …).
class QuantityEdit : public DecimalEdit {
    Q_OBJECT
public:
    using DecimalEdit::DecimalEdit;
};

} // namespace ui
