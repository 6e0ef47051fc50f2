// Lens goods codes: class + "_" + supplier + "_" + variety, then sign, sphere, the same sign, cylinder
// ("01_100000007_A1-2.00-0.50"). The lens grids have one row per sphere and one cell column per cylinder.
#pragma once
#include "platform/db/decimal.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace procedures {

struct LensCode {
    QChar sign;             // '-' myopia, '+' hyperopia
    db::Decimal sphere;     // unsigned
    db::Decimal cylinder;   // unsigned
};

// The lens part of a goods code after `prefix` (compared upper-cased); nullopt when the code is not a lens of it.
std::optional<LensCode> parseLensCode(const QString &materialId, const QString &prefix);
// Sphere row text: two decimals ("0.50", "10.00").
QString lensSphereText(db::Decimal sphere);
// Cell column of a cylinder: 1.25 -> "s0125"; "" when the cylinder is not 0.00 … 4.00 in steps of 0.25.
QString lensCellColumn(db::Decimal cylinder);
// The standard sphere rows: "0.00", then "0.50" … "10.00" in steps of 0.25.
QStringList standardLensRows();
// The cylinders whose columns the lens grids show: 0.00, then 0.50 … 2.00 in steps of 0.25 (the 0.25 column is
// hidden, so no grid reaches a lens of cylinder 0.25).
QList<db::Decimal> shownLensCylinders();
// The goods code of a lens: class + "_" + supplier (trimmed) + "_" + variety, then sign, sphere text, the same sign,
// cylinder text, the ASCII letters upper-cased ("01_100000007_A1-2.00-0.50"). Every lens grid builds its codes so.
QString lensMaterialId(const QString &classId, const QString &supplierId, const QString &varietyCode, QChar sign,
                       const QString &sphere, const QString &cylinder);

} // namespace procedures
