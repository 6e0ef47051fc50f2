/*
 * Pure text rules of the lens power grid: sphere row labels, cylinder column names and their
 * values, splitting and rebuilding "qty/price" cell text, ASCII upper-casing, and the two lens
 * goods codes. The functions share no state and touch no database. The column lists come from
 * masterdata::lens, and the current goods code comes from procedures::lensMaterialId. For file
 * import, normalisePower feeds columnOfCylinder, which keeps a name only if cellColumns lists it.
 */
#include "optical/lens_rules.h"
#include "database/procedures/lens_codes.h"
#include "masterdata/lens_layout.h"

#include <QRegularExpression>

namespace optical {

QStringList sphereRows()
{
    QStringList rows;
    // Labels come from hundredths i*25, so skipping i=1 drops 0.25 and gives 0.00, 0.50, 0.75 …
    // 10.00, where i=40 gives 1000, printed as "10.00".
    for (int i = 0; i <= 40; ++i) {
        if (i == 1)
            continue;
        const int hundredths = i * 25;
        rows << QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    }
    return rows;
}

QStringList cellColumns(bool wide)
{
    return masterdata::lens::lensCellFields(wide ? masterdata::lens::LensCylinders::UpTo400
                                                 : masterdata::lens::LensCylinders::UpTo200);
}

QString cylinderText(const QString &column) { return masterdata::lens::lensCellTitle(column); }

db::Decimal cylinderValue(const QString &column)
{
    // Drops the first character and reads the rest as hundredths: "s0125" → 125 → 1.25.
    return db::Decimal::fromInt(column.mid(1).toInt()) / db::Decimal::fromInt(100);
}

Cell parseCell(const QString &text)
{
    Cell c;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return c;
    c.empty = false;
    const int slash = t.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        c.qty = t;
        return c;
    }
    c.qty = t.left(slash).trimmed();
    const int next = t.indexOf(QLatin1Char('/'), slash + 1);
    // Only the text between the first and second "/" is the price: "5/30/x" gives qty "5" and
    // price "30".
    c.price = (next < 0 ? t.mid(slash + 1) : t.mid(slash + 1, next - slash - 1)).trimmed();
    return c;
}

QString stripPrice(const QString &text)
{
    const int slash = text.indexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.left(slash);
}

QString withPrice(const QString &text, const QString &price)
{
    if (text.trimmed().isEmpty())
        return text;
    return stripPrice(text) + QLatin1Char('/') + price;
}

QString upperLetters(const QString &text)
{
    QString out = text;
    for (QChar &ch : out)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 32);
    return out;
}

LensCode BuildLensMaterialId(const QString &classCode, const QString &supplierId, const QString &varietyCode,
                             int myopiaIndex, const QString &sphere, const QString &cylinder)
{
    // Any myopiaIndex other than 1 gives "-".
    const QString sign = myopiaIndex == 1 ? QStringLiteral("+") : QStringLiteral("-");
    LensCode c;
    c.materialId = procedures::lensMaterialId(classCode, supplierId, varietyCode, sign.at(0), sphere, cylinder);
    c.qj = sign + sphere;
    c.zj = sign + cylinder;
    return c;
}

QString normalisePower(const QString &value)
{
    const int dot = value.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return value + QStringLiteral(".00");
    QString decimals = value.mid(dot + 1);
    // "1" becomes "1.00" and "1.5" becomes "1.50"; longer decimals such as "1.255" are kept, not
    // cut.
    while (decimals.size() < 2)
        decimals += QLatin1Char('0');
    return value.left(dot) + QLatin1Char('.') + decimals;
}

QString columnOfCylinder(const QString &value, bool wide)
{
    const QString n = normalisePower(value.trimmed());
    const int dot = n.indexOf(QLatin1Char('.'));
    // Joins the integer part and the decimals after "s0": "1.25" → "s0125". The name is returned
    // only when cellColumns lists it.
    const QString name = QStringLiteral("s0") + n.left(dot) + n.mid(dot + 1);
    return cellColumns(wide).contains(name) ? name : QString();
}

bool isSphereText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(0|[1-9]\\d?)\\.\\d\\d$"));
    // The pattern allows up to 99.99 with no leading zero, so "05.00" fails; the numeric test then
    // caps the value at 20.00.
    return re.match(text).hasMatch() && text.toDouble() <= 20.0;
}

QString codeOf(const QString &item)
{
    const int bar = item.indexOf(QLatin1Char('|'));
    return bar < 0 ? item : item.left(bar);
}

QString nameOf(const QString &item)
{
    const int bar = item.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : item.mid(bar + 1);
}

QStringList sphereRowsWide()
{
    QStringList rows;
    for (int i = 0; i <= 40; ++i) {
        const int hundredths = i * 25;
        rows << QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    }
    return rows;
}

LensCode BuildOlderLensMaterialId(const QString &classCode, const QString &supplierId, const QString &varietyCode,
                                  int myopiaIndex, const QString &sphere, const QString &cylinder)
{
    const QString sign = myopiaIndex == 1 ? QStringLiteral("+") : QStringLiteral("-");
    LensCode c;
    // Unlike BuildLensMaterialId, this joins the parts itself and upper-cases nothing; only
    // supplierId is trimmed.
    c.materialId = classCode + QLatin1Char('_') + supplierId.trimmed() + QStringLiteral("_P") + varietyCode + sign +
                   QLatin1Char('Q') + sphere + sign + QLatin1Char('Z') + cylinder;
    c.qj = sign + sphere;
    c.zj = sign + cylinder;
    return c;
}

} // namespace optical
