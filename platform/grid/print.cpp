// Printing a grid: the title row, the visible columns and the rows as shown, page after page, scaled to the page
// width when the columns are wider than the paper; the footer row after the last record. Also how any printed text
// fits its box: a figure whole, words cut with a mark.
#include "platform/grid/datagrid.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTableView>
#include <algorithm>

namespace grid {

bool isFigure(const QString &text)
{
    // Amounts, quantities, counts and percentages with their signs and currency marks; dates and times in figures or
    // with 年月日; bill numbers and codes: letters before digits, without spaces ("RK20240305001", "PRG-1.67-AS").
    static const QRegularExpression number(QStringLiteral(
        "^[-+(（]?[￥¥$]?[-+]?[0-9][0-9,.:/+%\\s年月日时分秒-]*[)）元]?$"));
    static const QRegularExpression code(QStringLiteral("^[A-Za-z_-]*[0-9][0-9A-Za-z_./-]*$"));
    const QString t = text.trimmed();
    return !t.isEmpty() && (number.match(t).hasMatch() || code.match(t).hasMatch());
}

namespace {
double widest(const QFontMetricsF &m, const QString &text)
{
    double w = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        w = std::max(w, m.horizontalAdvance(line));
    return w;
}

// True when `text` surely fits `width` without laying it out: no character is wider than a quarter over its font's em
// (a Chinese character takes one em, a digit about half of one). Most texts of a print fit, and are measured so once.
bool surelyFits(const QFont &font, const QString &text, double width)
{
    return font.pixelSize() > 0 && text.size() * font.pixelSize() * 1.25 <= width;
}
} // namespace

QFont fittedFont(const QFont &font, const QString &text, double width, QPaintDevice *device)
{
    if (surelyFits(font, text, width))
        return font;
    QFont f = font;
    const bool pixels = f.pixelSize() > 0;
    double size = pixels ? f.pixelSize() : f.pointSizeF();
    // The advance shrinks about as the size does; a few steps absorb the rounding of the sizes.
    for (int step = 0; step < 12; ++step) {
        const double need = widest(QFontMetricsF(f, device), text);
        if (need <= width || size <= 1)
            break;
        size = std::max(1.0, std::min(size * width / need, size - (pixels ? 1.0 : 0.1)));
        if (pixels)
            f.setPixelSize(int(size));
        else
            f.setPointSizeF(size);
        size = pixels ? f.pixelSize() : f.pointSizeF();
    }
    return f;
}

QString cutText(const QFont &font, const QString &text, double width, QPaintDevice *device)
{
    if (surelyFits(font, text, width))
        return text;
    const QFontMetricsF m(font, device);
    if (widest(m, text) <= width)
        return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = m.elidedText(line, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

void DataGrid::print(QPrinter *printer) const
{
    // A count being read in the background is waited for before the rows are walked: the rows printed and the footer
    // are those of that count, and a Ctrl+End pressed while it is read goes to the last record as it comes.
    if (isDatasetOpen() && dataset_->isCounting())
        dataset_->recordCount();
    QPainter p;
    if (!p.begin(printer))
        return;
    QList<int> cols;
    int total = 0;
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].visible) {
            cols << i;
            total += columns_[i].width;
        }
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const QRect area(0, 0, page.width(), page.height());
    double s = printer->resolution() / 96.0;
    if (total > 0 && total * s > area.width())
        s = area.width() / double(total);
    p.scale(s, s);
    const double pageH = area.height() / s;

    QFont font = this->font();
    font.setPixelSize(12);
    p.setFont(font);
    const int rowH = 20;
    bool twoLevel = false;
    for (int c : cols)
        if (columns_[c].title.contains(QLatin1Char('|')))
            twoLevel = true;
    const int titleH = twoLevel ? 2 * rowH : rowH;

    auto drawCell = [&](int x, int y, int w, int h, const QString &text, Qt::Alignment a, bool shade) {
        const QRect r(x, y, w, h);
        if (shade)
            p.fillRect(r, QColor(235, 235, 235));
        p.setPen(Qt::black);
        p.drawRect(r);
        // A figure too wide for its column is printed whole in smaller type; words are cut with "…".
        // The painter's font is the one measured: it is already made for the printer.
        const QRect inner = r.adjusted(3, 0, -3, 0);
        const QFont printed = p.font();
        if (!isFigure(text)) {
            p.drawText(inner, a | Qt::AlignVCenter, cutText(printed, text, inner.width(), p.device()));
            return;
        }
        const QFont fitted = fittedFont(printed, text, inner.width(), p.device());
        if (fitted.pixelSize() != printed.pixelSize())
            p.setFont(fitted);
        p.drawText(inner, a | Qt::AlignVCenter, text);
        if (fitted.pixelSize() != printed.pixelSize())
            p.setFont(printed);
    };
    auto drawTitles = [&](int y) {
        int x = 0;
        for (int c : cols) {
            QString t = columns_[c].title;
            t.replace(QLatin1Char('|'), QLatin1Char('\n'));
            drawCell(x, y, columns_[c].width, titleH, t, Qt::AlignHCenter, true);
            x += columns_[c].width;
        }
        return y + titleH;
    };

    int y = drawTitles(0);
    // Each row asked for before it is printed: a record found gone on the way is left out, not printed blank.
    for (int r = 0; isDatasetOpen() && dataset_->hasRecord(r); ++r) {
        if (y + rowH > pageH) {
            printer->newPage();
            y = drawTitles(0);
        }
        int x = 0;
        for (int c : cols) {
            Qt::Alignment a = columns_[c].alignment & Qt::AlignHorizontal_Mask;
            if (!a) {
                const int f = dataset_->fieldIndex(columns_[c].fieldName);
                a = f >= 0 && isNumericKind(dataset_->field(f).kind) ? Qt::AlignRight : Qt::AlignLeft;
            }
            drawCell(x, y, columns_[c].width, rowH, cellText(r, c), a, false);
            x += columns_[c].width;
        }
        y += rowH;
    }
    if (footerRows_ > 0) {
        if (y + rowH > pageH) {
            printer->newPage();
            y = 0;
        }
        int x = 0;
        for (int c : cols) {
            const FooterAlign fa = columns_[c].footer.alignment;
            const Qt::Alignment a = fa == FooterAlign::Right    ? Qt::AlignRight
                                    : fa == FooterAlign::Center ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
            drawCell(x, y, columns_[c].width, rowH, footerText(c), a, true);
            x += columns_[c].width;
        }
    }
    p.end();
}

} // namespace grid
