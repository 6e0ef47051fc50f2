// The data grid's title row (levels spanning the columns that share them, wrapped titles, sort markers, room for the
// filter cells), its indicator column, and the columns widened to their titles and texts.
#include "platform/grid/datagrid.h"
#include "platform/grid/gridparts.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QTableView>
#include <cmath>

namespace grid {

// ---- Title row ------------------------------------------------------------------------------------------------------

namespace {

constexpr int kTitlePad = 6;    // room above and below the lines of a title cell
constexpr int kTitleMargin = 3; // room left and right of a title's text

QStringList levelsOf(const QString &title) { return title.split(QLatin1Char('|')); }

// The upper levels of a column's title down to a level; empty when that level is the column's lowest.
QString upperKey(const Column &c, int level)
{
    const QStringList l = levelsOf(c.title);
    return level < l.size() - 1 ? l.mid(0, level + 1).join(QLatin1Char('|')) : QString();
}

// The first and last column of the span of a column's upper title at a level: the visible neighbours whose titles
// begin with the same levels.
std::pair<int, int> spanOf(const DataGrid *g, int column, int level)
{
    const QString key = upperKey(g->column(column), level);
    int first = column, last = column;
    for (int k = column - 1; k >= 0; --k) {
        if (!g->column(k).visible)
            continue;
        if (upperKey(g->column(k), level) != key)
            break;
        first = k;
    }
    for (int k = column + 1; k < g->columnCount(); ++k) {
        if (!g->column(k).visible)
            continue;
        if (upperKey(g->column(k), level) != key)
            break;
        last = k;
    }
    return {first, last};
}

// The height of a title cell: its own line breaks, and with wrapping the lines the width asks for.
int cellHeight(const QFontMetrics &fm, const QString &text, int width, bool wrap)
{
    int lines = int(text.count(QLatin1Char('\n'))) + 1;
    if (wrap) {
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text);
        lines = std::max(lines, int(std::lround(double(r.height() - fm.height()) / fm.lineSpacing())) + 1);
    }
    return fm.height() + (lines - 1) * fm.lineSpacing() + kTitlePad;
}

// The heights of a column's title levels, from the top; the lowest level's is what its text needs.
QList<int> levelHeights(const DataGrid *g, const QFontMetrics &fm, int column)
{
    const Column &c = g->column(column);
    const QStringList levels = levelsOf(c.title);
    QList<int> out;
    for (int level = 0; level < levels.size(); ++level) {
        int width = c.width;
        if (level < levels.size() - 1) {
            const auto [first, last] = spanOf(g, column, level);
            width = 0;
            for (int k = first; k <= last; ++k)
                if (g->column(k).visible)
                    width += g->column(k).width;
        } else if (c.sortMarker != SortMarker::None) {
            width -= 12;
        }
        out << cellHeight(fm, levels[level], width - 2 * kTitleMargin, g->multiLineTitles());
    }
    return out;
}

} // namespace

GridHeader::GridHeader(DataGrid *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), grid_(grid)
{
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setDefaultSectionSize(64);
    setMinimumSectionSize(4);
}

int GridHeader::titleHeight() const
{
    const QFontMetrics fm = fontMetrics();
    int height = fm.height() + kTitlePad;
    for (int i = 0; i < grid_->columnCount(); ++i) {
        if (!grid_->column(i).visible)
            continue;
        int h = 0;
        for (int level : levelHeights(grid_, fm, i))
            h += level;
        height = std::max(height, h);
    }
    return height;
}

int GridHeader::filterHeight() const
{
    return grid_->filterRowVisible() ? fontMetrics().height() + 8 : 0;
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(titleHeight() + filterHeight());
    return s;
}

QList<GridHeader::TitleCell> GridHeader::titleCells(int logical) const
{
    QList<TitleCell> out;
    if (logical < 0 || logical >= grid_->columnCount())
        return out;
    const QStringList levels = levelsOf(grid_->column(logical).title);
    const QList<int> heights = levelHeights(grid_, fontMetrics(), logical);
    int top = 0;
    for (int level = 0; level < levels.size() - 1; ++level) {
        // The span as this header shows it: frozen and scrolling columns lie in different headers.
        auto [first, last] = spanOf(grid_, logical, level);
        while (first < logical && isSectionHidden(first))
            ++first;
        while (last > logical && isSectionHidden(last))
            --last;
        const int left = sectionViewportPosition(first);
        const int right = sectionViewportPosition(last) + sectionSize(last);
        out << TitleCell{levels[level], QRect(left, top, right - left, heights[level]), false};
        top += heights[level];
    }
    out << TitleCell{levels.last(),
                     QRect(sectionViewportPosition(logical), top, sectionSize(logical), titleHeight() - top), true};
    return out;
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logical) const
{
    if (!rect.isValid() || logical < 0 || logical >= grid_->columnCount())
        return;
    const Column &c = grid_->column(logical);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    opt.text.clear();
    opt.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    const int th = titleHeight();
    QRect title(rect.left(), rect.top(), rect.width(), th);
    const int markerRoom = c.sortMarker == SortMarker::None ? 0 : 12;
    const Qt::Alignment hAlign = c.titleAlignment & Qt::AlignHorizontal_Mask;
    const int wrap = grid_->multiLineTitles() ? int(Qt::TextWordWrap) : 0;
    painter->save();
    for (const TitleCell &cell : titleCells(logical)) {
        if (cell.lowest) {
            painter->setPen(opt.palette.color(QPalette::ButtonText));
            QRect low(rect.left(), rect.top() + cell.rect.top(), rect.width(), cell.rect.height());
            painter->drawText(low.adjusted(kTitleMargin, 0, -kTitleMargin - markerRoom, 0),
                              int(hAlign | Qt::AlignVCenter) | wrap, cell.text);
            continue;
        }
        // An upper level: this section's part of the span, drawn over the dividers inside the span.
        const QRect mine(rect.left(), rect.top() + cell.rect.top(), rect.width(), cell.rect.height());
        const QRect span(cell.rect.left(), mine.top(), cell.rect.width(), mine.height());
        const bool spanEnd = rect.right() >= span.right();
        painter->setClipRect(mine);
        painter->fillRect(mine.adjusted(0, 0, spanEnd ? -1 : 0, 0), opt.palette.brush(QPalette::Button));
        painter->setPen(opt.palette.color(QPalette::ButtonText));
        painter->drawText(span.adjusted(kTitleMargin, 0, -kTitleMargin, 0), int(Qt::AlignCenter) | wrap, cell.text);
        painter->setPen(opt.palette.color(QPalette::Mid));
        painter->drawLine(mine.bottomLeft(), mine.bottomRight());
        if (spanEnd)
            painter->drawLine(mine.topRight(), mine.bottomRight());
        painter->setClipping(false);
    }
    if (c.sortMarker != SortMarker::None) {
        const int cx = title.right() - 8;
        const int cy = title.center().y();
        QPainterPath tri;
        if (c.sortMarker == SortMarker::Up) {
            tri.moveTo(cx - 4, cy + 2);
            tri.lineTo(cx + 4, cy + 2);
            tri.lineTo(cx, cy - 3);
        } else {
            tri.moveTo(cx - 4, cy - 2);
            tri.lineTo(cx + 4, cy - 2);
            tri.lineTo(cx, cy + 3);
        }
        tri.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(tri, opt.palette.color(QPalette::Dark));
    }
    painter->restore();
}

// ---- Indicator column -----------------------------------------------------------------------------------------------

IndicatorHeader::IndicatorHeader(DataGrid *grid, QWidget *parent) : QHeaderView(Qt::Vertical, parent), grid_(grid)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize IndicatorHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setWidth(12);
    return s;
}

void IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logical) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    if (logical == grid_->currentRow()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPoint c = rect.center();
        QPainterPath tri;
        tri.moveTo(c.x() - 2, c.y() - 4);
        tri.lineTo(c.x() + 3, c.y());
        tri.lineTo(c.x() - 2, c.y() + 4);
        tri.closeSubpath();
        painter->fillPath(tri, opt.palette.color(QPalette::ButtonText));
        painter->restore();
    }
}

// The lowest level of a title sets its column's width, and with multi-line titles it may take two lines.
void DataGrid::fitColumnsToContents()
{
    const QFontMetrics fm = view_->horizontalHeader()->fontMetrics();
    beginLayoutChange();
    for (int i = 0; i < columns_.size(); ++i) {
        if (!columns_[i].visible)
            continue;
        int title = view_->horizontalHeader()->sectionSizeHint(i);
        if (multiLineTitles_) {
            // The lowest level's widest line, in two lines.
            int line = 0;
            for (const QString &l : levelsOf(columns_[i].title).last().split(QLatin1Char('\n')))
                line = std::max(line, fm.horizontalAdvance(l));
            title = (line + 1) / 2 + 2 * kTitleMargin + 2 + (columns_[i].sortMarker == SortMarker::None ? 0 : 12);
        }
        const int wanted =
            std::min(400, std::max(static_cast<QAbstractItemView *>(view_)->sizeHintForColumn(i), title));
        if (wanted > columns_[i].width)
            columns_[i].width = wanted;
    }
    endLayoutChange();
}

} // namespace grid
