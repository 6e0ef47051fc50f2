/*
 * Draws a barcode into a box with the zint library. encode builds a vector symbol, and drawBarcode
 * maps its black rectangles and text strings from symbol units into the box, scaling width and
 * height separately. The symbol is owned by a unique_ptr whose deleter calls ZBarcode_Delete, so
 * it is freed on every path. When encoding fails, the data and barcodeNotice are printed in the
 * box instead, and drawBarcode returns false.
 */
#include "platform/report/barcode.h"

#include <QFont>
#include <QPainter>
#include <zint.h>

#include <memory>

namespace report {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

int symbology(BarcodeType t)
{
    switch (t) {
    case BarcodeType::Ean13: return BARCODE_EANX;
    case BarcodeType::Code128: return BARCODE_CODE128;
    case BarcodeType::Code39: return BARCODE_CODE39;
    }
    // Reached only for a value outside the listed cases; such values fall back to Code 128.
    return BARCODE_CODE128;
}

// Encodes into a vector symbol; returns the symbol, or null with the reason.
Symbol encode(BarcodeType type, const QString &data, bool showText, QString *problem)
{
    const QString d = data.trimmed();
    if (d.isEmpty()) {
        *problem = QStringLiteral("没有条码数据");
        return nullptr;
    }
    if (type == BarcodeType::Ean13) {
        bool digits = true;
        for (QChar c : d)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Checked here so that bad EAN input gets its own reason. E.g. "690123456789" (12 digits)
        // passes, but "69012345678X" does not.
        if (!digits || (d.size() != 12 && d.size() != 13)) {
            *problem = QStringLiteral("EAN-13 需要 12 或 13 位数字");
            return nullptr;
        }
    }
    Symbol s(ZBarcode_Create());
    if (!s) {
        *problem = QStringLiteral("内存不足");
        return nullptr;
    }
    s->symbology = symbology(type);
    s->input_mode = UNICODE_MODE;
    s->show_hrt = showText ? 1 : 0;
    const QByteArray bytes = d.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                     int(bytes.size()), 0);
    // zint codes at or above ZINT_ERROR are failures; lower warning codes still draw. A missing
    // vector also counts as a failure.
    if (rc >= ZINT_ERROR || !s->vector) {
        *problem = QString::fromUtf8(s->errtxt);
        if (problem->isEmpty())
            *problem = QStringLiteral("无法编码");
        return nullptr;
    }
    return s;
}

QFont barcodeFont(double pixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    // Pixel sizes below 1 are raised to 1, since a font needs a positive size.
    f.setPixelSize(qMax(1, int(pixelSize)));
    return f;
}

} // namespace

QString barcodeNotice()
{
    return QStringLiteral("条码无法编码");
}

bool drawBarcode(QPainter &p, const QRectF &box, BarcodeType type, const QString &data, bool showText,
                 double unitsPerMm)
{
    QString problem;
    Symbol s = encode(type, data, showText, &problem);
    p.save();
    if (!s) {
        // The text and a notice instead of bars; the rest of the page prints normally.
        p.setPen(QPen(Qt::black, 0));
        // The data's text is capped at 3.5 mm: in a box 100 units high at 10 units per mm, 100 /
        // 2.2 ≈ 45 is capped to 35.
        const double h = qMin(box.height() / 2.2, 3.5 * unitsPerMm);
        p.setFont(barcodeFont(h));
        QRectF top = box;
        top.setHeight(box.height() / 2);
        p.drawText(top, Qt::AlignCenter, data.trimmed());
        p.setFont(barcodeFont(h * 0.7));
        QRectF bottom = box;
        bottom.setTop(box.top() + box.height() / 2);
        p.drawText(bottom, Qt::AlignCenter, barcodeNotice());
        p.restore();
        return false;
    }
    const zint_vector *v = s->vector;
    // Each axis is scaled on its own, so the bars fill the box exactly even when that changes
    // their proportions.
    const double sx = box.width() / v->width, sy = box.height() / v->height;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) // coloured or background rectangles: only black bars here
            continue;
        p.drawRect(QRectF(box.left() + r->x * sx, box.top() + r->y * sy, r->width * sx, r->height * sy));
    }
    p.setPen(QPen(Qt::black, 0));
    for (const zint_vector_string *t = v->strings; t; t = t->next) {
        // Text size follows the vertical scale but is held to at most 1.6 times the horizontal
        // one, so text stays small in a box stretched upward.
        const double fs = t->fsize * qMin(sy, sx * 1.6);
        p.setFont(barcodeFont(fs));
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(t->text), t->length);
        // t->y is treated as the baseline: the text box rises fs above it and is 1.2·fs tall, with
        // the text aligned to its bottom.
        const double cx = box.left() + t->x * sx, base = box.top() + t->y * sy;
        const double w = qMax<double>(t->width * sx, p.fontMetrics().horizontalAdvance(text));
        Qt::Alignment al = Qt::AlignHCenter;
        QRectF r(cx - w / 2, base - fs, w, fs * 1.2);
        // halign 1 and 2 anchor the text's left or right edge at t->x; any other value centres the
        // text there.
        if (t->halign == 1) {
            al = Qt::AlignLeft;
            r.moveLeft(cx);
        } else if (t->halign == 2) {
            al = Qt::AlignRight;
            r.moveRight(cx);
        }
        p.drawText(r, al | Qt::AlignBottom | Qt::TextDontClip, text);
    }
    p.restore();
    return true;
}

} // namespace report
