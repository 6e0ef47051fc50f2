// Printing a grid: the title row, the visible columns and the rows as shown, page after page, scaled to the page
// width when the columns are wider than the paper; the footer row after the last record.
#include "platform/grid/datagrid.h"

#include <QPainter>
#include <QPrinter>
#include <QTableView>

namespace grid {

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
        p.drawText(r.adjusted(3, 0, -3, 0), a | Qt::AlignVCenter, text);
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
