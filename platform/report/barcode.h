// Barcodes by libzint: EAN-13, Code 128, Code 39, drawn as vector bars with QPainter.
#pragma once
#include "platform/report/template.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace report {

// Draws the barcode into box (painter units; unitsPerMm converts millimetres to them). Data that cannot be encoded
// prints its text and a small notice in the box instead. Returns false in that case.
bool drawBarcode(QPainter &p, const QRectF &box, BarcodeType type, const QString &data, bool showText,
                 double unitsPerMm);

// The notice printed in place of bars that cannot be made.
QString barcodeNotice();

} // namespace report
