/*
 * Builds a report template that prints a data grid as a table: a page header with the title and
 * column heads, one data row per dataset row, an optional summary band from the grid's footer, and
 * an optional page footer. Column widths come from the grid's pixel widths turned into millimetres
 * and shrunk to fit the page, and the grid's own dataset is bound under the name the cell
 * expressions use.
 */
#include "platform/report/grid_report.h"

#include "platform/grid/datagrid.h"
#include "platform/report/report.h"
#include "platform/report/template.h"

namespace report {

namespace {
// Millimetres per pixel at 96 pixels per inch; points() converts pixels to points at that same
// resolution.
constexpr double kMmPerPixel = 25.4 / 96.0;
double points(int pixels) { return pixels * 72.0 / 96.0; }
} // namespace

void setGridReport(Report &report, const grid::DataGrid *g, const GridPrintTexts &texts)
{
    QList<int> cols;
    double total = 0;
    for (int i = 0; i < g->columnCount(); ++i) {
        if (g->column(i).visible) {
            cols << i;
            total += g->column(i).width * kMmPerPixel;
        }
    }
    Template t;
    t.page.left = t.page.top = t.page.right = t.page.bottom = texts.margin;
    // Goes landscape when the columns are wider than 210 mm minus both margins.
    t.page.paper.landscape = total > 210 - 2 * texts.margin;
    const double width = t.page.paper.sizeMm().width() - 2 * texts.margin;
    // Columns are only ever shrunk to the printable width, never widened: 300 mm of columns on a
    // printable width of 277 mm gives a scale of about 0.92.
    const double scale = total > width && total > 0 ? width / total : 1.0;
    const double rowH = 6;

    Band header{BandType::PageHeader, texts.headerHeight + rowH, {}, {}, {}, {}};
    Object title;
    title.text = texts.header;
    title.x = 0;
    title.y = 0;
    title.width = width;
    title.height = texts.headerHeight;
    title.bold = true;
    title.size = points(texts.headerPixelSize);
    title.align = HAlign::Center;
    header.objects << title;
    Band data{BandType::MasterData, rowH, QStringLiteral("frDBDataSet1"), {}, {}, {}};
    Band summary{BandType::ReportSummary, rowH, {}, {}, {}, {}};
    double x = 0;
    for (int c : cols) {
        const grid::Column &col = g->column(c);
        const double w = col.width * kMmPerPixel * scale;
        Object head;
        // Only the part after the last | of a column title is printed, so "Amount|Net" prints
        // "Net".
        head.text = col.title.section(QLatin1Char('|'), -1);
        head.x = x;
        head.y = texts.headerHeight;
        head.width = w;
        head.height = rowH;
        head.frame = FrameAll;
        head.bold = true;
        head.align = HAlign::Center;
        head.shrink = true;
        header.objects << head;
        Object cell;
        // The field name is double-quoted in the expression so names with spaces or dots still
        // parse.
        cell.text = QStringLiteral("[frDBDataSet1.\"%1\"]").arg(col.fieldName);
        cell.x = x;
        cell.width = w;
        cell.height = rowH;
        cell.frame = FrameAll;
        cell.shrink = true;
        cell.format = col.displayFormat;
        data.objects << cell;
        Object foot = cell;
        // Brackets in footer text become full-width ones so TextTemplate does not read them as
        // expressions; the copy of the cell keeps its geometry and frame.
        foot.text = g->footerText(c).replace(QLatin1Char('['), QStringLiteral("［"));
        foot.format.clear();
        summary.objects << foot;
        x += w;
    }
    t.bands << header << data;
    // The summary band is added only when the grid shows footer rows.
    if (g->footerRowCount() > 0)
        t.bands << summary;
    if (!texts.footer.isEmpty()) {
        Band footer{BandType::PageFooter, rowH, {}, {}, {}, {}};
        Object f;
        f.text = texts.footer;
        f.width = width;
        f.height = rowH;
        f.size = points(texts.footerPixelSize);
        f.align = HAlign::Center;
        footer.objects << f;
        t.bands << footer;
    }
    report.setTemplate(t);
    // Binds the dataset under the same name the cell expressions read.
    report.bindDataset(QStringLiteral("frDBDataSet1"), g->dataset());
}

} // namespace report
