/*
 * Tests the lens grid helpers. lensCellFields names the cell fields "s" followed by four digits of
 * hundredths in steps of 25: nine fields from s0000 to s0200 by default, seventeen up to s0400
 * with UpTo400. lensCellTitle turns such a name into a two-decimal title, s0125 into "1.25".
 * setupLensGrid then arranges a grid over a dataset with an id, a jsds field and these cells.
 */
#include "gridtest.h"

#include "platform/grid/lens_grid.h"

#include <QHeaderView>
#include <QTableView>

TEST(LensGrid, CellFieldsAndTitlesRunInNumericOrder)
{
    EXPECT_EQ(grid::lensCellFields(), (QStringList{"s0000", "s0025", "s0050", "s0075", "s0100", "s0125", "s0150",
                                                   "s0175", "s0200"}));
    const QStringList wide = grid::lensCellFields(grid::LensCylinders::UpTo400);
    EXPECT_EQ(wide.first(), "s0000");
    EXPECT_EQ(wide.last(), "s0400");
    // 0 to 400 in steps of 25 gives 400 / 25 + 1 = 17 fields.
    EXPECT_EQ(wide.size(), 17);
    const QList<QPair<QString, QString>> titles = {{"s0000", "0.00"}, {"s0025", "0.25"}, {"s0125", "1.25"},
                                                   {"s0200", "2.00"}, {"s0375", "3.75"}};
    for (const auto &[field, title] : titles)
        EXPECT_EQ(grid::lensCellTitle(field), title) << field.toStdString();
}

// There are ten titles over all columns, the jsds one titled "近视度数" and the nine cells, so id gets
// no column at all. s0025 is among the columns but hidden.
TEST_F(GridTest, LensLayoutFreezesTheSphereAndHidesTheQuarterColumn)
{
    QList<grid::Field> fields = {{"id", grid::FieldKind::Integer}, {"jsds", grid::FieldKind::String}};
    for (const QString &f : grid::lensCellFields())
        fields.append({f, grid::FieldKind::String});
    std::vector<std::vector<QVariant>> rows;
    for (const char *s : {"0.00", "0.50", "0.75"}) {
        std::vector<QVariant> r = {1, s};
        // Every field after id and jsds, i.e. every cell, holds "1".
        r.resize(fields.size(), QString("1"));
        rows.push_back(r);
    }
    ds->setRows(fields, rows);
    grid::setupLensGrid(grid);
    form->show();

    QStringList titles, shown;
    for (int i = 0; i < grid->columnCount(); ++i) {
        titles << grid->column(i).title;
        if (grid->column(i).visible)
            shown << grid->column(i).fieldName;
    }
    EXPECT_EQ(titles, (QStringList{"近视度数", "0.00", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75",
                                   "2.00"}));
    EXPECT_FALSE(shown.contains("s0025"));
    EXPECT_FALSE(shown.contains("id"));
    EXPECT_EQ(shown.first(), "jsds");
    // One frozen column keeps jsds in place. Only it is read-only, so the cells can be edited.
    EXPECT_EQ(grid->frozenCols(), 1);
    EXPECT_TRUE(grid->column(0).readOnly);
    EXPECT_FALSE(grid->column(1).readOnly);
    // The first column's footer reads "3", one for each of the three rows.
    EXPECT_EQ(grid->footerText(0), "3");
}
