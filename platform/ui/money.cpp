/*
 * Turns box text into exact db::Decimal amounts, refuses amounts the account set's database engine
 * cannot keep, formats decimals to a fixed count, and gives amount boxes that take only digits and
 * points. typedAmount parses and keptBySet checks the engine. boxNumber, unkeptAmountText and
 * lineMoneyFits build on those two, so every refusal goes through the same parse and engine check.
 */
#include "platform/ui/money.h"
#include "platform/db/db.h"
#include "platform/db/engine_amounts.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace ui {

std::optional<db::Decimal> typedAmount(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    try {
        // A text that fails to parse throws db::Error, which becomes nullopt, so a bad entry is
        // simply no number.
        return db::Decimal::parse(t);
    } catch (const db::Error &) {
        return std::nullopt;
    }
}

namespace {

bool keptBySet(db::Decimal amount)
{
    // With no engine known for the set, every amount counts as kept.
    const std::optional<db::Engine> engine = db::setEngine();
    return !engine || db::keepsAmount(*engine, amount);
}

} // namespace

std::optional<db::Decimal> boxNumber(const QString &text)
{
    const std::optional<db::Decimal> d = typedAmount(text);
    if (d && !keptBySet(*d))
        return std::nullopt;
    return d;
}

QString unkeptAmountText(const QString &label, const QString &text)
{
    const std::optional<db::Decimal> d = typedAmount(text);
    // A text that is no number gives empty words here, which leaves the window its own message
    // (numberRefusalText).
    return d && !keptBySet(*d) ? db::unkeptText(label, text.trimmed()) : QString();
}

QString numberRefusalText(const QString &label, const QString &text, const QString &otherwise)
{
    const QString unkept = unkeptAmountText(label, text);
    return unkept.isEmpty() ? otherwise : unkept;
}

std::optional<db::Decimal> boxNumber(const QLineEdit *box) { return boxNumber(box->text()); }

QString decimalText(db::Decimal value, int decimals)
{
    // Decimals outside 0..4 are clamped, so 7 behaves as 4 and -1 as 0.
    decimals = std::clamp(decimals, 0, 4);
    const int64_t raw = value.round(decimals).raw();
    // The magnitude is taken in unsigned arithmetic so that even the most negative raw value
    // negates without overflow; the sign is put back at the end.
    const uint64_t mag = raw < 0 ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    QString text = QString::number(mag / uint64_t(db::Decimal::Scale));
    if (decimals > 0) {
        // The remainder below Scale is padded to four digits and then cut to `decimals`, so
        // rounding has already set every kept digit.
        const QString frac = QStringLiteral("%1").arg(mag % uint64_t(db::Decimal::Scale), 4, 10, QLatin1Char('0'));
        text += QLatin1Char('.') + frac.left(decimals);
    }
    return raw < 0 ? QLatin1Char('-') + text : text;
}

bool lineMoneyFits(const QString &qty, const QString &price, QWidget *focus)
{
    // A box that holds no number is refused by its own check, with its own message.
    const auto q = typedAmount(qty), p = typedAmount(price);
    if (!q || !p)
        return true;
    QString refused;
    // Checks run in the order quantity, price, money, so only the first failure is reported.
    if (!keptBySet(*q))
        refused = db::unkeptText(QStringLiteral("数量"), qty.trimmed());
    else if (!keptBySet(*p))
        refused = db::unkeptText(QStringLiteral("单价"), price.trimmed());
    else if (const auto money = db::Decimal::lineMoney(*q, *p); !money)
        refused = db::Decimal::lineMoneyText(qty.trimmed(), price.trimmed());
    else if (!keptBySet(*money))
        refused = db::unkeptText(
            QStringLiteral("数量“%1”乘单价“%2”的金额").arg(qty.trimmed(), price.trimmed()), money->toString());
    if (refused.isEmpty())
        return true;
    info(kInfo, refused);
    if (focus)
        focus->setFocus();
    return false;
}

namespace {
bool allowed(QChar c) { return c.isDigit() || c == QLatin1Char('.'); }
} // namespace

DecimalEdit::DecimalEdit(QWidget *parent) : QLineEdit(parent)
{
    // The key filter blocks typed characters; the textEdited handler below covers text that
    // arrives without key presses.
    installDigitOnly(this);
    // Pasted or otherwise inserted text keeps only its digits and points, like typed text.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        QString kept;
        for (QChar c : text)
            if (allowed(c))
                kept += c;
        if (kept != text) {
            // Every dropped character is counted as lying before the cursor, and max keeps the
            // position at 0 or more. For example, "1a2" with the cursor at 3 becomes "12" with the
            // cursor at 2.
            const int pos = cursorPosition() - int(text.size() - kept.size());
            setText(kept);
            setCursorPosition(std::max(0, pos));
        }
    });
}

std::optional<db::Decimal> DecimalEdit::value() const { return boxNumber(this); }

void DecimalEdit::setValue(db::Decimal value) { setText(value.toString()); }

} // namespace ui
