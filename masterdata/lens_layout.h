// The column layout of every lens grid (sphere rows by cylinder columns over a jptypetmp-shaped table): the sphere
// column first and frozen, then one column per cylinder "0.00" … in numeric order, the 0.25 column hidden.
//
//   lens::setupLensGrid(DBGridEh4);                               // 近视度数 | 0.00 | 0.50 … 2.00
//   q->open(db, "SELECT * FROM jptypetmp WHERE … ORDER BY " + lens::lensRowOrder());
//
// The lens stock statistics and the optical, distribution, transfer and replenishment lens grids use it; the older
// transfer grids show the cylinders 2.25 … 4.00 too (LensCylinders::UpTo400), and every one of their columns.
#pragma once
#include <QString>
#include <QStringList>

namespace grid {
class DataGrid;
}

namespace masterdata::lens {

enum class LensCylinders { UpTo200, UpTo400 };

// Cell field of a cylinder in hundredths: 0 -> "s0000", 125 -> "s0125", 400 -> "s0400".
QString lensCellField(int cylinderHundredths);
// Cell fields in numeric order: s0000, s0025, … s0200 (or … s0400).
QStringList lensCellFields(LensCylinders range = LensCylinders::UpTo200);
// Title of a cell field: "s0125" -> "1.25".
QString lensCellTitle(const QString &field);
// ORDER BY expression that walks the sphere rows in numeric order ("9.50" before "10.00"), on both engines.
QString lensRowOrder();

struct LensGridOptions {
    QString sphereTitle = QStringLiteral("近视度数");
    LensCylinders range = LensCylinders::UpTo200;
    bool cellsReadOnly = false;   // the quantity cells may be typed into unless set
    bool sphereRowCount = true;   // footer of the sphere column: number of rows
    int sphereWidth = 64;
    int cellWidth = 48;
};

// Replaces the grid's columns with the lens layout: `jsds` read only and frozen, the cell columns titled by their
// cylinder, `s0025` hidden up to 2.00 (the wide layout shows all seventeen).
void setupLensGrid(grid::DataGrid *grid, const LensGridOptions &options = {});

} // namespace masterdata::lens
