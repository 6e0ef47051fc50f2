// The columns, colours and number formats of the data grid: a column built in one expression, the colours as the
// layout stores them, and numbers under a display format (cells and footers).
#include "platform/grid/datagrid.h"
#include "platform/grid/gridparts.h"
#include "platform/grid/held_number.h"

#include "platform/db/db.h"
#include "platform/db/decimal.h"

#include <QApplication>
#include <QPalette>
#include <cmath>
#include <optional>

namespace grid {

// ---- Columns --------------------------------------------------------------------------------------------------------

Column column(QAnyStringView field, QAnyStringView title, int width)
{
    // Columns built this way start read-only. editable() is what allows editing.
    return Column{.fieldName = field.toString(), .title = title.toString(), .width = width, .readOnly = true};
}

Column Column::hidden(bool on) const
{
    // Each modifier returns a changed copy, so calls can be chained onto column().
    Column c = *this;
    c.visible = !on;
    return c;
}

Column Column::editable(bool on) const
{
    Column c = *this;
    c.readOnly = !on;
    return c;
}

Column Column::money() const
{
    Column c = *this;
    c.displayFormat = QStringLiteral("0.00");
    return c;
}

Column Column::footerSum(FooterAlign alignment) const
{
    Column c = *this;
    c.footer.kind = FooterKind::Sum;
    c.footer.alignment = alignment;
    return c;
}

Column Column::footerCount() const
{
    Column c = *this;
    c.footer.kind = FooterKind::Count;
    return c;
}

Column Column::footerText(const QString &text) const
{
    Column c = *this;
    c.footer.kind = FooterKind::StaticText;
    c.footer.valueText = text;
    return c;
}

// ---- Colours --------------------------------------------------------------------------------------------------------

int colorToInt(const QColor &c)
{
    if (!c.isValid())
        return ColorWindow;
    // The colour is packed with red in the low byte and blue in bits 16 to 23. QColor(255,128,0)
    // gives 0x0080FF.
    return (c.blue() << 16) | (c.green() << 8) | c.red();
}

QColor intToColor(int value)
{
    // Negative values name system colours. ColorWindow maps to the palette's Base,
    // ColorInactiveCaptionText to a fixed colour, and any other negative value to Button.
    if (value < 0) {
        switch (value) {
        case ColorWindow:
            return QGuiApplication::palette().color(QPalette::Base);
        case ColorInactiveCaptionText:
            return QColor(216, 228, 248);
        default:
            return QGuiApplication::palette().color(QPalette::Button);
        }
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// ---- Number formats -------------------------------------------------------------------------------------------------

// A number under a display format ("#,##0.00", "0.##", "¥0.00;(0.00)"): rounded half away from zero to the format's
// decimals. An exact decimal is formatted from its digits; a double beyond the decimal range from its binary value.
QString formatWith(const std::optional<db::Decimal> &exact, double value, const QString &formatText)
{
    const bool below = exact ? exact->raw() < 0 : value < 0;
    QString format = formatText.section(QLatin1Char(';'), 0, 0);
    // The second section is used for negative numbers only when it is non-empty.
    if (below && formatText.count(QLatin1Char(';')) >= 1) {
        const QString neg = formatText.section(QLatin1Char(';'), 1, 1);
        if (!neg.isEmpty())
            format = neg;
    }
    int first = -1, last = -1;
    for (int i = 0; i < format.size(); ++i) {
        const QChar ch = format[i];
        // The pattern spans the first to the last of the characters 0, #, comma and dot, and the
        // rest becomes the prefix and suffix. For "¥0.00" the prefix is "¥".
        if (ch == QLatin1Char('0') || ch == QLatin1Char('#') || ch == QLatin1Char(',') || ch == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return exact ? exact->toString() : db::fmtNum(value);
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last + 1);
    const QString pattern = format.mid(first, last - first + 1);
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPat = dot >= 0 ? pattern.left(dot) : pattern;
    const QString fracPat = dot >= 0 ? pattern.mid(dot + 1) : QString();
    // "#,##0.0#" gives minDec 1, maxDec 2, minInt 1, with thousands separators.
    const int minDec = int(fracPat.count(QLatin1Char('0')));
    const int maxDec = minDec + int(fracPat.count(QLatin1Char('#')));
    const int minInt = int(intPat.count(QLatin1Char('0')));
    const bool thousands = intPat.contains(QLatin1Char(','));

    QString digits; // the magnitude, rounded, with maxDec decimals
    bool negative = false;
    if (exact) {
        // The fraction is padded to 4 digits below, so the decimal is only rounded when the format
        // asks for fewer places.
        const db::Decimal rounded = maxDec < 4 ? exact->round(maxDec) : *exact;
        negative = rounded.raw() < 0;
        const uint64_t a = negative ? uint64_t(-rounded.raw()) : uint64_t(rounded.raw());
        digits = QString::number(a / uint64_t(db::Decimal::Scale));
        if (maxDec > 0) {
            QString frac = QStringLiteral("%1").arg(a % uint64_t(db::Decimal::Scale), 4, 10, QLatin1Char('0'));
            // More than 4 decimals are padded with zeros.
            frac = maxDec <= 4 ? frac.left(maxDec) : frac + QString(maxDec - 4, QLatin1Char('0'));
            digits += QLatin1Char('.') + frac;
        }
    } else {
        // Rounded half away from zero, as money is shown (a tiny allowance absorbs binary representation error).
        const double scale = std::pow(10.0, maxDec);
        const double rounded = std::floor(std::fabs(value) * scale + 0.5 + 1e-7) / scale;
        digits = QString::number(rounded, 'f', maxDec);
        // A magnitude that rounds to zero is not shown as negative. With 2 decimals, -0.004 is
        // below 0.005, so "-0.00" is avoided.
        negative = value < 0 && std::fabs(value) >= 0.5 * std::pow(10.0, -maxDec);
    }
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString frac = digits.contains(QLatin1Char('.')) ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    // Trailing zeros are trimmed down to minDec, so 1.50 under "0.##" shows "1.5".
    while (frac.size() > minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // With no '0' before the dot, a zero integer part is dropped. 0.5 under "#.00" gives ".50".
    if (intPart == QLatin1String("0") && minInt == 0)
        intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(QLatin1Char('0'));
    if (thousands) {
        // Commas are inserted every three digits from the right, so 1234567 becomes 1,234,567.
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, QLatin1Char(','));
    }
    QString out = intPart;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    if (out.isEmpty())
        out = QStringLiteral("0");
    // A minus sign is added only when there is no non-empty negative section, because such a
    // section, like "(0.00)", carries its own sign.
    if (negative && !(formatText.count(QLatin1Char(';')) >= 1 && !formatText.section(QLatin1Char(';'), 1, 1).isEmpty()))
        out.prepend(QLatin1Char('-'));
    return prefix + out + suffix;
}

namespace {

// A value of a numeric field (an exact decimal text, an integer, or a double) under a display format.
QString formatValue(const QVariant &v, const QString &format)
{
    const std::optional<HeldNumber> n = heldNumber(v);
    // A value that heldNumber cannot read as a number gives empty text.
    return n ? formatWith(n->exact, n->approx, format) : QString();
}

} // namespace

QString formatNumber(double value, const QString &formatText)
{
    std::optional<db::Decimal> exact;
    // Finite doubles below 1e14 in magnitude are formatted as exact decimals. Others are formatted
    // from their binary value.
    if (std::isfinite(value) && std::fabs(value) < 1e14)
        exact = db::Decimal::fromDouble(value);
    return formatWith(exact, value, formatText);
}

QString DataGrid::cellText(int row, int col) const
{
    if (!dataset_ || col < 0 || col >= columns_.size())
        return QString();
    const Column &c = columns_[col];
    const int f = dataset_->fieldIndex(c.fieldName);
    if (f < 0)
        return QString();
    // Only numeric fields with a display format are formatted here, and a null value shows as
    // empty. All other cells use the dataset's display text.
    if (!c.displayFormat.isEmpty() && isNumericKind(dataset_->field(f).kind)) {
        const QVariant v = dataset_->value(row, f);
        if (v.isNull() || !v.isValid())
            return QString();
        return formatValue(v, c.displayFormat);
    }
    return dataset_->displayText(row, f);
}

} // namespace grid
