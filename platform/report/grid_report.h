// A grid printed as it is shown: a report built from the grid's visible columns (titles, widths, the footer row),
// with a centred page header and page footer text, over the grid's own dataset.
//
//   report::Report r;
//   report::setGridReport(r, DBGridEh1, {.header = "总店到2024-05-01欠采购商款清单"});
//   r.preview(this);
#pragma once
#include <QString>

namespace grid {
class DataGrid;
}

namespace report {

class Report;

struct GridPrintTexts {
    QString header;             // centred at the top of every page, bold
    QString footer{};           // centred at the bottom of every page
    double margin = 2;          // mm, every side
    double headerHeight = 10;   // mm
    int headerPixelSize = 19;   // character height of the header, pixels
    int footerPixelSize = 13;
};

// Puts a template of the grid into the report and binds the grid's dataset as "frDBDataSet1". Columns wider than
// the page are scaled to its width; a wide grid prints on landscape paper.
void setGridReport(Report &report, const grid::DataGrid *grid, const GridPrintTexts &texts);

} // namespace report
