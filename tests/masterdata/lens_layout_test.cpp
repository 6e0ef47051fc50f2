/*
 * Checks the lens grid helpers: the cylinder cell field names and their titles, and how
 * setupLensGrid lays out a shown grid. The default range runs to 2.00 and hides the 0.25 column.
 * The UpTo400 range shows every cell, with the width the options give. LaidOutGrid builds the
 * dataset first and calls setupLensGrid once the rows are set.
 */
#include "masterdata/lens_layout.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "tests/support/support.h"

#include <QWidget>

using namespace masterdata;

TEST(LensLayout, CellFieldsAndTitlesRunInNumericOrder)
{
    EXPECT_EQ(lens::lensCellFields(), (QStringList{"s0000", "s0025", "s0050", "s0075", "s0100", "s0125", "s0150",
                                                   "s0175", "s0200"}));
    // UpTo400 steps from s0000 to s0400 in 0.25 steps, which gives 400/25+1 = 17 fields. The
    // default stops at s0200, which gives 9 fields.
    const QStringList wide = lens::lensCellFields(lens::LensCylinders::UpTo400);
    EXPECT_EQ(wide.first(), "s0000");
    EXPECT_EQ(wide.last(), "s0400");
    EXPECT_EQ(wide.size(), 17);
    // A title reads the field's digits as hundredths, so s0375 becomes 3.75.
    const QList<QPair<QString, QString>> titles = {{"s0000", "0.00"}, {"s0025", "0.25"}, {"s0125", "1.25"},
                                                   {"s0200", "2.00"}, {"s0375", "3.75"}};
    for (const auto &[field, title] : titles)
        EXPECT_EQ(lens::lensCellTitle(field), title) << field.toStdString();
}

namespace {

// A shown grid over three sphere rows of every cell column of the range, laid out as a lens grid.
struct LaidOutGrid {
    explicit LaidOutGrid(const lens::LensGridOptions &options)
    {
        grid = new grid::DataGrid(&window);
        data = new grid::Dataset(&window);
        grid->setDataset(data);
        QList<grid::Field> fields = {{"id", grid::FieldKind::Integer}, {"jsds", grid::FieldKind::String}};
        for (const QString &f : lens::lensCellFields(options.range))
            fields.append({f, grid::FieldKind::String});
        std::vector<std::vector<QVariant>> rows;
        for (const char *s : {"0.00", "0.50", "0.75"}) {
            std::vector<QVariant> r = {1, s};
            // Each row has id 1 and its sphere, and every cell column is padded with "1".
            r.resize(fields.size(), QString("1"));
            rows.push_back(r);
        }
        data->setRows(fields, rows);
        lens::setupLensGrid(grid, options);
        window.show();
    }
    QStringList shown() const
    {
        QStringList out;
        for (int i = 0; i < grid->columnCount(); ++i)
            if (grid->column(i).visible)
                out << grid->column(i).fieldName;
        return out;
    }
    QWidget window;
    grid::DataGrid *grid;
    grid::Dataset *data;
};

} // namespace

TEST(LensLayout, FreezesTheSphereAndHidesTheQuarterColumn)
{
    LaidOutGrid g({});
    QStringList titles;
    for (int i = 0; i < g.grid->columnCount(); ++i)
        titles << g.grid->column(i).title;
    EXPECT_EQ(titles, (QStringList{"近视度数", "0.00", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75",
                                   "2.00"}));
    EXPECT_FALSE(g.shown().contains("s0025"));
    EXPECT_FALSE(g.shown().contains("id"));
    EXPECT_EQ(g.shown().first(), "jsds");
    // The first column, titled 近视度数, is the only frozen column and is read-only, while the cell
    // columns stay editable. Its footer counts the three rows.
    EXPECT_EQ(g.grid->frozenCols(), 1);
    EXPECT_TRUE(g.grid->column(0).readOnly);
    EXPECT_FALSE(g.grid->column(1).readOnly);
    EXPECT_EQ(g.grid->footerText(0), "3");
}

// The older transfer grids type into every cylinder up to 4.00, the quarter column too.
TEST(LensLayout, WideLayoutShowsEveryCylinder)
{
    lens::LensGridOptions wide;
    wide.range = lens::LensCylinders::UpTo400;
    wide.cellWidth = 72;
    LaidOutGrid g(wide);
    QStringList expected{"jsds"};
    expected << lens::lensCellFields(lens::LensCylinders::UpTo400);
    EXPECT_EQ(g.shown(), expected);
    // Column 1 is s0000. Column 17 is the last of the 17 cells, s0400, which is titled 4.00.
    EXPECT_EQ(g.grid->column(1).width, 72);
    EXPECT_EQ(g.grid->column(17).title, "4.00");
}
