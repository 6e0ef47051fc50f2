/*
 * Builds the lens grid layout. A cylinder value in hundredths maps to a cell field such as s0125
 * and back to a title such as 1.25. setupLensGrid puts the read-only sphere column first and
 * frozen, then one cell column per 0.25 step.
 */
#include "masterdata/lens_layout.h"

#include "platform/grid/datagrid.h"

namespace masterdata::lens {

QString lensCellField(int cylinderHundredths)
{
    return QStringLiteral("s%1").arg(cylinderHundredths, 4, 10, QLatin1Char('0'));
}

QStringList lensCellFields(LensCylinders range)
{
    // Steps of 25 from 0 give nine fields up to 200, or seventeen up to 400.
    const int last = range == LensCylinders::UpTo400 ? 400 : 200;
    QStringList fields;
    for (int z = 0; z <= last; z += 25)
        fields << lensCellField(z);
    return fields;
}

QString lensCellTitle(const QString &field)
{
    // Reads the digits after the leading letter: "s0125" gives 125, which is split into 1 and 25
    // and shown as "1.25".
    const int z = field.mid(1).toInt();
    return QStringLiteral("%1.%2").arg(z / 100).arg(z % 100, 2, 10, QLatin1Char('0'));
}

QString lensRowOrder()
{
    return QStringLiteral("CAST(jsds AS NUMERIC)");
}

void setupLensGrid(grid::DataGrid *grid, const LensGridOptions &options)
{
    using grid::Column;
    QList<Column> columns;
    Column sphere;
    sphere.fieldName = QStringLiteral("jsds");
    sphere.title = options.sphereTitle;
    sphere.width = options.sphereWidth;
    sphere.readOnly = true;
    if (options.sphereRowCount)
        sphere.footer.kind = grid::FooterKind::Count;
    columns << sphere;
    for (const QString &f : lensCellFields(options.range)) {
        Column c;
        c.fieldName = f;
        c.title = lensCellTitle(f);
        c.width = options.cellWidth;
        c.readOnly = options.cellsReadOnly;
        // Only s0025 is hidden, and only in the narrow layout.
        c.visible = options.range == LensCylinders::UpTo400 || f != QLatin1String("s0025");
        columns << c;
    }
    grid->setColumns(columns);
    grid->setFrozenCols(1);
    if (options.sphereRowCount)
        grid->setFooterRowCount(1);
}

} // namespace masterdata::lens
