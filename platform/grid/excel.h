// Spreadsheet export of a grid: an Excel 97 workbook (BIFF8 in a compound document) of one worksheet with the
// column titles in row 0 and one row per record from row 1, at most 65535 records; texts are kept as Unicode.
#pragma once
#include <QByteArray>
#include <QString>

namespace grid {

class DataGrid;

// Most records a sheet takes below its title row.
inline constexpr int MaxExportRecords = 65535;

// mode "0": every column; any other text: the visible columns only. True when the file was written to its end.
// More than 65535 records: a message and no file. Failures to write are reported to the user and leave a file
// already there as it was.
bool ExportGridToExcel(DataGrid *grid, const QString &mode);
// As ExportGridToExcel, but more than 65535 records asks whether to export the first 65535.
bool ExportGridToExcelAsk(DataGrid *grid, const QString &mode);

// The file's bytes for the grid's records (at most maxRecords of them); used by the two routines above.
QByteArray gridToBiff(const DataGrid *grid, const QString &mode, int maxRecords = MaxExportRecords);

} // namespace grid
