// The rules of the lens power grid that need no database: sphere rows, cylinder columns, the cell text
// "qty/price", the lens goods code and the text-file format of a grid.
//
// A grid has one row per sphere magnitude (jsds "0.00", "0.50" … "10.00") and one cell column per cylinder
// magnitude (s0000 = 0.00 … s0200 = 2.00; the store-side table goes on to s0400). A cell is empty, a quantity, or a
// quantity, "/" and a price. The sign of both powers comes from the myopia box: "-" myopia, "+" hyperopia.
#pragma once
#include "platform/db/decimal.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace optical {

// The 40 sphere rows: 0.00, then 0.50 to 10.00 in steps of 0.25.
QStringList sphereRows();
// Cell columns s0000 … s0200, and s0225 … s0400 too when wide.
QStringList cellColumns(bool wide);
// "s0125" -> "1.25" (the text used in codes and lines).
QString cylinderText(const QString &column);
// "s0125" -> 1.25 (compared with range bounds).
db::Decimal cylinderValue(const QString &column);

// A cell split into its quantity and price (both trimmed; price empty without "/").
struct Cell {
    QString qty;
    QString price;
    bool empty = true; // nothing but blanks: no lens of the bill
};
Cell parseCell(const QString &text);
// The cell without its price part ("5/30" -> "5"; a cell without "/" unchanged).
QString stripPrice(const QString &text);
// The cell with a price: quantity, "/", price (the old price replaced). An empty cell stays empty.
QString withPrice(const QString &text, const QString &price);

// Upper case of the ASCII letters only: a character outside a–z (Chinese included) is never altered.
QString upperLetters(const QString &text);

struct LensCode {
    QString materialId; // class_supplier_variety + sign sphere + sign cylinder, letters upper-cased
    QString qj, zj;     // signed sphere and cylinder of the bill line
};
// myopiaIndex 0 (近视) gives "-", 1 (远视) "+".
LensCode BuildLensMaterialId(const QString &classCode, const QString &supplierId, const QString &varietyCode,
                             int myopiaIndex, const QString &sphere, const QString &cylinder);

// The power value of a file as the grid writes it: ".00" appended without ".", decimals padded to two.
QString normalisePower(const QString &value);
// The cell column of a cylinder value from a file ("0.25" -> "s0025"); empty when the grid has no such column.
QString columnOfCylinder(const QString &value, bool wide);
// True when the text is a sphere magnitude the grid can hold (digits, ".", two decimals, at most 20.00).
bool isSphereText(const QString &text);

// The code before the first "|" of a combo item ("01|镜片" -> "01"), and the name after it.
QString codeOf(const QString &item);
QString nameOf(const QString &item);

// The 41 sphere rows of the older transfer grids: 0.00 to 10.00 in steps of 0.25, 0.25 included.
QStringList sphereRowsWide();
// The older lens code of the transfer grids: class + "_" + supplier + "_P" + variety + "-Q" + sphere + "-Z" +
// cylinder ("+Q"/"+Z" for 远视), letters as typed. qj and zj are the signed powers.
LensCode BuildOlderLensMaterialId(const QString &classCode, const QString &supplierId, const QString &varietyCode,
                                  int myopiaIndex, const QString &sphere, const QString &cylinder);

} // namespace optical
