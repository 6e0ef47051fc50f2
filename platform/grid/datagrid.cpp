#include "platform/grid/datagrid.h"

#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/grid/gridparts.h"
#include "platform/grid/layout.h"
#include "platform/grid/setcolumn.h"
#include "platform/ui/ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace grid {

// ---- Columns --------------------------------------------------------------------------------------------------------

Column column(QAnyStringView field, QAnyStringView title, int width)
{
    return Column{.fieldName = field.toString(), .title = title.toString(), .width = width, .readOnly = true};
}

Column Column::hidden(bool on) const
{
    Column c = *this;
    c.visible = !on;
    return c;
}

Column Column::editable(bool on) const
{
    Column c = *this;
    c.readOnly = !on;
    return c;
}

Column Column::money() const
{
    Column c = *this;
    c.displayFormat = QStringLiteral("0.00");
    return c;
}

Column Column::footerSum(FooterAlign alignment) const
{
    Column c = *this;
    c.footer.kind = FooterKind::Sum;
    c.footer.alignment = alignment;
    return c;
}

Column Column::footerCount() const
{
    Column c = *this;
    c.footer.kind = FooterKind::Count;
    return c;
}

Column Column::footerText(const QString &text) const
{
    Column c = *this;
    c.footer.kind = FooterKind::StaticText;
    c.footer.valueText = text;
    return c;
}

// ---- Colours --------------------------------------------------------------------------------------------------------

int colorToInt(const QColor &c)
{
    if (!c.isValid())
        return ColorWindow;
    return (c.blue() << 16) | (c.green() << 8) | c.red();
}

QColor intToColor(int value)
{
    if (value < 0) {
        switch (value) {
        case ColorWindow:
            return QGuiApplication::palette().color(QPalette::Base);
        case ColorInactiveCaptionText:
            return QColor(216, 228, 248);
        default:
            return QGuiApplication::palette().color(QPalette::Button);
        }
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// ---- Number formats -------------------------------------------------------------------------------------------------

namespace {

// A number under a display format ("#,##0.00", "0.##", "¥0.00;(0.00)"): rounded half away from zero to the format's
// decimals. An exact decimal is formatted from its digits; a double beyond the decimal range from its binary value.
QString formatWith(const std::optional<db::Decimal> &exact, double value, const QString &formatText)
{
    const bool below = exact ? exact->raw() < 0 : value < 0;
    QString format = formatText.section(QLatin1Char(';'), 0, 0);
    if (below && formatText.count(QLatin1Char(';')) >= 1) {
        const QString neg = formatText.section(QLatin1Char(';'), 1, 1);
        if (!neg.isEmpty())
            format = neg;
    }
    int first = -1, last = -1;
    for (int i = 0; i < format.size(); ++i) {
        const QChar ch = format[i];
        if (ch == QLatin1Char('0') || ch == QLatin1Char('#') || ch == QLatin1Char(',') || ch == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return exact ? exact->toString() : db::fmtNum(value);
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last + 1);
    const QString pattern = format.mid(first, last - first + 1);
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPat = dot >= 0 ? pattern.left(dot) : pattern;
    const QString fracPat = dot >= 0 ? pattern.mid(dot + 1) : QString();
    const int minDec = int(fracPat.count(QLatin1Char('0')));
    const int maxDec = minDec + int(fracPat.count(QLatin1Char('#')));
    const int minInt = int(intPat.count(QLatin1Char('0')));
    const bool thousands = intPat.contains(QLatin1Char(','));

    QString digits; // the magnitude, rounded, with maxDec decimals
    bool negative = false;
    if (exact) {
        const db::Decimal rounded = maxDec < 4 ? exact->round(maxDec) : *exact;
        negative = rounded.raw() < 0;
        const uint64_t a = negative ? uint64_t(-rounded.raw()) : uint64_t(rounded.raw());
        digits = QString::number(a / uint64_t(db::Decimal::Scale));
        if (maxDec > 0) {
            QString frac = QStringLiteral("%1").arg(a % uint64_t(db::Decimal::Scale), 4, 10, QLatin1Char('0'));
            frac = maxDec <= 4 ? frac.left(maxDec) : frac + QString(maxDec - 4, QLatin1Char('0'));
            digits += QLatin1Char('.') + frac;
        }
    } else {
        // Rounded half away from zero, as money is shown (a tiny allowance absorbs binary representation error).
        const double scale = std::pow(10.0, maxDec);
        const double rounded = std::floor(std::fabs(value) * scale + 0.5 + 1e-7) / scale;
        digits = QString::number(rounded, 'f', maxDec);
        negative = value < 0 && std::fabs(value) >= 0.5 * std::pow(10.0, -maxDec);
    }
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString frac = digits.contains(QLatin1Char('.')) ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    while (frac.size() > minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (intPart == QLatin1String("0") && minInt == 0)
        intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(QLatin1Char('0'));
    if (thousands) {
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, QLatin1Char(','));
    }
    QString out = intPart;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    if (out.isEmpty())
        out = QStringLiteral("0");
    if (negative && !(formatText.count(QLatin1Char(';')) >= 1 && !formatText.section(QLatin1Char(';'), 1, 1).isEmpty()))
        out.prepend(QLatin1Char('-'));
    return prefix + out + suffix;
}

// A value of a numeric field (an exact decimal text, an integer, or a double) under a display format.
QString formatValue(const QVariant &v, const QString &format)
{
    return formatWith(db::Decimal::tryFromVariant(v), v.toDouble(), format);
}

} // namespace

QString formatNumber(double value, const QString &formatText)
{
    std::optional<db::Decimal> exact;
    if (std::isfinite(value) && std::fabs(value) < 1e14)
        exact = db::Decimal::fromDouble(value);
    return formatWith(exact, value, formatText);
}

// ---- Model ----------------------------------------------------------------------------------------------------------

GridModel::GridModel(DataGrid *grid) : FieldProxy(nullptr, grid), grid_(grid) {}

int GridModel::shownCount() const
{
    return grid_->columnCount();
}

QString GridModel::fieldOf(int column) const
{
    return column >= 0 && column < grid_->columnCount() ? grid_->column(column).fieldName : QString();
}

QString GridModel::titleOf(int column) const
{
    return column >= 0 && column < grid_->columnCount() ? grid_->column(column).title : QString();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !grid_->isDatasetOpen() || index.column() >= grid_->columnCount())
        return QVariant();
    const Column &c = grid_->column(index.column());
    Dataset *ds = grid_->dataset();
    switch (role) {
    case Qt::DisplayRole:
        return grid_->cellText(index.row(), index.column());
    case Qt::EditRole:
        return ds->value(index.row(), c.fieldName);
    case Qt::TextAlignmentRole: {
        if (c.alignment)
            return int(c.alignment | Qt::AlignVCenter);
        const int f = ds->fieldIndex(c.fieldName);
        if (f >= 0 && isNumericKind(ds->field(f).kind))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        if (grid_->rowColorFlag())
            return (index.row() + 1) % 2 == 1 ? grid_->rowOneColor() : grid_->rowTwoColor();
        if (c.color.isValid())
            return c.color;
        if (grid_->color() != ColorWindow)
            return intToColor(grid_->color());
        return QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !grid_->isDatasetOpen())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (grid_->isReadOnly() || grid_->column(index.column()).readOnly)
        return f;
    return f | FieldProxy::flags(index);
}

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

// ---- Views ----------------------------------------------------------------------------------------------------------

GridView::GridView(DataGrid *grid, QWidget *parent) : QTableView(parent), grid_(grid)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(true);
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // A move towards the end reaches every record: they are counted first.
    if (action == MoveEnd || action == MovePageDown || action == MoveDown)
        grid_->countRecords();
    return QTableView::moveCursor(action, modifiers);
}

CellDelegate::CellDelegate(DataGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (grid_->showImage() && grid_->isDatasetOpen() && index.column() < grid_->columnCount()) {
        Dataset *ds = grid_->dataset();
        const int f = ds->fieldIndex(grid_->column(index.column()).fieldName);
        if (f >= 0 && isPictureKind(ds->field(f).kind)) {
            QVariant bg = index.data(Qt::BackgroundRole);
            QColor fill = bg.canConvert<QColor>() ? bg.value<QColor>() : option.palette.color(QPalette::Base);
            if (option.state & QStyle::State_Selected)
                fill = option.palette.color(QPalette::Highlight);
            painter->fillRect(option.rect, fill);
            const QByteArray bytes = ds->value(index.row(), f).toByteArray();
            if (!bytes.isEmpty()) {
                QImage img;
                if (img.loadFromData(bytes) && !img.isNull())
                    painter->drawImage(DataGrid::pictureRect(option.rect, img.size()), img);
            }
            return;
        }
    }
    const QRect button = editButtonRect(option.rect, index);
    if (button.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem textOption(option);
    textOption.rect.setRight(button.left() - 1);
    QStyledItemDelegate::paint(painter, textOption, index);
    painter->fillRect(button, option.palette.color(QPalette::Button));
    drawEditButton(painter, option, button, grid_->column(index.column()).buttonStyle);
}

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto *box = qobject_cast<QLineEdit *>(editor);
    if (box && grid_->dataset() && index.column() >= 0 && index.column() < grid_->columnCount())
        if (const int limit = grid_->dataset()->textLimit(grid_->column(index.column()).fieldName); limit > 0)
            box->setMaxLength(limit);
    return editor;
}

// The button at the right of a cell: in the current cell, or in every cell of the column when it is always shown.
QRect CellDelegate::editButtonRect(const QRect &cell, const QModelIndex &index) const
{
    if (index.column() < 0 || index.column() >= grid_->columnCount())
        return QRect();
    const Column &c = grid_->column(index.column());
    if (c.buttonStyle == ButtonStyle::Auto || c.buttonStyle == ButtonStyle::None)
        return QRect();
    if (!c.alwaysShowEditButton && grid_->view()->currentIndex() != index)
        return QRect();
    const int w = std::min(16, cell.width() / 2);
    if (w < 6)
        return QRect();
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

void CellDelegate::drawEditButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                                  ButtonStyle style) const
{
    QStyle *st = option.widget ? option.widget->style() : QApplication::style();
    auto bevel = [&](const QRect &r, QStyle::PrimitiveElement arrow) {
        QStyleOptionButton b;
        b.rect = r;
        b.palette = option.palette;
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        st->drawPrimitive(QStyle::PE_PanelButtonBevel, &b, painter, option.widget);
        if (arrow != QStyle::PE_CustomBase) {
            QStyleOption a;
            a.rect = r.adjusted(3, 2, -3, -2);
            a.palette = option.palette;
            a.state = QStyle::State_Enabled;
            st->drawPrimitive(arrow, &a, painter, option.widget);
        }
    };
    switch (style) {
    case ButtonStyle::Ellipsis: {
        bevel(rect, QStyle::PE_CustomBase);
        painter->save();
        painter->setPen(option.palette.color(QPalette::ButtonText));
        painter->drawText(rect, Qt::AlignCenter, QStringLiteral("…"));
        painter->restore();
        break;
    }
    case ButtonStyle::UpDown: {
        const int half = rect.height() / 2;
        bevel(QRect(rect.left(), rect.top(), rect.width(), half), QStyle::PE_IndicatorArrowUp);
        bevel(QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half), QStyle::PE_IndicatorArrowDown);
        break;
    }
    case ButtonStyle::DropDown:
        bevel(rect, QStyle::PE_IndicatorArrowDown);
        break;
    default:
        break;
    }
}

// ---- Footer row -----------------------------------------------------------------------------------------------------

FooterBar::FooterBar(DataGrid *grid) : QWidget(grid), grid_(grid)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize FooterBar::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

void FooterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    QTableView *view = grid_->view();
    QTableView *frozen = grid_->frozenView();
    const int frame = view->frameWidth();
    const int x0 = frame + (view->verticalHeader()->isVisible() ? view->verticalHeader()->width() : 0);
    int frozenRight = x0;
    const bool hasFrozen = frozen->isVisible();
    if (hasFrozen)
        frozenRight = x0 + frozen->width();
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    for (int i = 0; i < grid_->columnCount(); ++i) {
        if (view->isColumnHidden(i))
            continue;
        const bool isFrozen = hasFrozen && i < grid_->frozenCols();
        int x = isFrozen ? x0 + frozen->horizontalHeader()->sectionPosition(i)
                         : x0 + view->horizontalHeader()->sectionViewportPosition(i);
        const QRect cell(x, 1, view->columnWidth(i), height() - 1);
        p.save();
        if (!isFrozen)
            p.setClipRect(QRect(frozenRight, 0, width() - frozenRight, height()));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(cell.topRight(), cell.bottomRight());
        const Footer &f = grid_->column(i).footer;
        Qt::Alignment a = f.alignment == FooterAlign::Right    ? Qt::AlignRight
                          : f.alignment == FooterAlign::Center ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(cell.adjusted(3, 0, -3, 0), a | Qt::AlignVCenter, grid_->shownFooterText(i));
        p.restore();
    }
}

// ---- The grid -------------------------------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    model_ = new GridModel(this);
    view_ = new GridView(this, this);
    view_->setObjectName(QStringLiteral("GridView"));
    view_->setModel(model_);
    view_->setHorizontalHeader(new GridHeader(this, view_));
    auto *indicator = new IndicatorHeader(this, view_);
    view_->setVerticalHeader(indicator);
    indicator->setDefaultSectionSize(fontMetrics().height() + 6);
    view_->setItemDelegate(new CellDelegate(this));
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    frozen_ = new GridView(this, view_);
    frozen_->setObjectName(QStringLiteral("FrozenView"));
    frozen_->setModel(model_);
    frozen_->setSelectionModel(view_->selectionModel());
    frozen_->setHorizontalHeader(new GridHeader(this, frozen_));
    frozen_->verticalHeader()->hide();
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->verticalHeader()->setDefaultSectionSize(indicator->defaultSectionSize());
    frozen_->setItemDelegate(new CellDelegate(this));
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->hide();

    footer_ = new FooterBar(this);
    footer_->setObjectName(QStringLiteral("FooterBar"));
    footer_->hide();
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    hbar_->hide();

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(view_, 1);
    lay->addWidget(footer_);
    lay->addWidget(hbar_);

    // Horizontal scrolling through the bar under the footer.
    QScrollBar *inner = view_->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this](int min, int max) {
        hbar_->setRange(min, max);
        hbar_->setPageStep(view_->horizontalScrollBar()->pageStep());
        hbar_->setSingleStep(view_->horizontalScrollBar()->singleStep());
        hbar_->setVisible(max > min);
    });
    connect(inner, &QScrollBar::valueChanged, this, [this](int v) {
        hbar_->setValue(v);
        footer_->update();
        layoutFilterEditors();
    });
    connect(hbar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    // Frozen columns follow the vertical scrolling and the widths of the main view.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(),
            &QScrollBar::setValue);
    auto resized = [this](int logical, int, int size) {
        if (syncing_ || logical >= columns_.size())
            return;
        if (size > 0 && !view_->isColumnHidden(logical)) {
            columns_[logical].width = size;
            syncing_ = true;
            view_->setColumnWidth(logical, size);
            frozen_->setColumnWidth(logical, size);
            syncing_ = false;
        }
        updateFrozenGeometry();
        layoutFilterEditors();
        footer_->update();
    };
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(view_->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] {
        updateFrozenGeometry();
        layoutFilterEditors();
    });

    auto clicked = [this](int logical) {
        ui::guarded([&] {
            if (sortOnColumnClick_)
                SortOnTitleClick(logical);
        });
    };
    // A title dragged to a new place moves the column itself, so the order is what a layout save stores.
    view_->horizontalHeader()->setSectionsMovable(true);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        QHeaderView *h = view_->horizontalHeader();
        {
            const QSignalBlocker block(h);
            h->moveSection(to, from);
        }
        moveColumn(from, to);
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, clicked);
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, this, clicked);
    connect(view_, &QTableView::doubleClicked, this, [this] { emit doubleClicked(); });
    connect(frozen_, &QTableView::doubleClicked, this, [this] { emit doubleClicked(); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur, const QModelIndex &) { onViewCurrentChanged(cur.isValid() ? cur.row() : -1); });

    // Options menu.
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("OptionsMenu"));
    auto add = [this](const QString &text, void (DataGrid::*handler)()) {
        QAction *a = menu_->addAction(text);
        connect(a, &QAction::triggered, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    add(QStringLiteral("打印表格"), &DataGrid::PrintGridClick);
    menu_->addSeparator();
    add(QStringLiteral("恢复表格格式"), &DataGrid::RestoreLayoutClick);
    add(QStringLiteral("保存表格格式"), &DataGrid::SaveLayoutClick);
    menu_->addSeparator();
    add(QStringLiteral("显示/隐藏列"), &DataGrid::ColumnDialogClick);
    menu_->addSeparator();
    add(QStringLiteral("显示/隐藏过滤行"), &DataGrid::ToggleFilterRowClick);
    add(QStringLiteral("清除过滤条件"), &DataGrid::ClearFilterClick);

    // Mouse handling on the title rows, the corner cell and the data area.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    // The thumb stands for every record before it is dragged.
    connect(view_->verticalScrollBar(), &QScrollBar::sliderPressed, this, &DataGrid::countRecords);
    frozen_->viewport()->installEventFilter(this);
    view_->horizontalHeader()->viewport()->installEventFilter(this);
    frozen_->horizontalHeader()->viewport()->installEventFilter(this);
    for (auto *b : view_->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        if (QLatin1String(b->metaObject()->className()) == QLatin1String("QTableCornerButton"))
            b->installEventFilter(this);
    setFocusProxy(view_);
}

DataGrid::~DataGrid() = default;

QTableView *DataGrid::view() const { return view_; }
QTableView *DataGrid::frozenView() const { return frozen_; }
QWidget *DataGrid::footerBar() const { return footer_; }

void DataGrid::setDataset(Dataset *dataset)
{
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    model_->setDataset(dataset); // the view follows the dataset's resets and changes through the model
    if (dataset_) {
        connect(dataset_, &QAbstractItemModel::modelReset, this, &DataGrid::onDatasetReset);
        connect(dataset_, &QAbstractItemModel::dataChanged, this, [this] { footer_->update(); });
        connect(dataset_, &Dataset::currentRowChanged, this, &DataGrid::onDatasetCurrentChanged);
    }
    captionFields();
    onDatasetReset();
}

void DataGrid::onDatasetReset()
{
    autoBuildColumns();
    syncView(currentRow()); // the dataset tells its current record next
    footer_->update();
}

void DataGrid::autoBuildColumns()
{
    if (autoColumns_ && dataset_ && dataset_->isOpen()) {
        QStringList have;
        for (const auto &c : columns_)
            have << c.fieldName;
        if (have != dataset_->fieldNames()) {
            QList<Column> cols;
            for (int i = 0; i < dataset_->fieldCount(); ++i) {
                Column c;
                c.fieldName = dataset_->field(i).name;
                c.title = c.fieldName;
                cols << c;
            }
            columns_ = cols;
            rebuild();
        }
    }
}

int DataGrid::currentRow() const
{
    return dataset_ && dataset_->isOpen() ? dataset_->currentRow() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    if (dataset_)
        dataset_->setCurrentRow(row);
}

QVariant DataGrid::currentValue(const QString &field) const
{
    return dataset_ ? dataset_->value(field) : QVariant();
}

QString DataGrid::currentText(const QString &field) const
{
    return dataset_ ? dataset_->text(field) : QString();
}

void DataGrid::onDatasetCurrentChanged(int row)
{
    syncView(row);
    emit currentRowChanged(row);
}

void DataGrid::syncView(int row)
{
    if (!syncing_) {
        syncing_ = true;
        if (row >= 0) {
            int col = view_->currentIndex().isValid() ? view_->currentIndex().column() : -1;
            if (col < 0 || col >= columnCount() || view_->isColumnHidden(col)) {
                col = 0;
                while (col < columnCount() && view_->isColumnHidden(col))
                    ++col;
            }
            if (col < columnCount()) {
                const QModelIndex idx = model_->index(row, col);
                view_->selectionModel()->setCurrentIndex(
                    idx, rowSelect_ ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                    : QItemSelectionModel::ClearAndSelect);
                view_->scrollTo(idx);
            }
        } else {
            view_->selectionModel()->clearCurrentIndex();
        }
        syncing_ = false;
    }
    lastRow_ = row;
    view_->verticalHeader()->viewport()->update();
    for (const auto &c : columns_)
        if (c.footer.kind == FooterKind::FieldValue) {
            footer_->update();
            break;
        }
}

void DataGrid::onViewCurrentChanged(int row)
{
    if (syncing_ || !dataset_ || !dataset_->isOpen())
        return;
    const int previous = dataset_->currentRow();
    if (autoPost_ && dataset_->isEditable() && previous != row && dataset_->isModified(previous)) {
        // Leaving a changed row writes it; a refused or failed write keeps the grid on that row for correction.
        bool stored = false;
        ui::guarded([&] { stored = dataset_->post(previous); });
        if (!stored) {
            QMetaObject::invokeMethod(this, [this] { syncView(currentRow()); }, Qt::QueuedConnection);
            return;
        }
    }
    syncing_ = true;
    dataset_->setCurrentRow(row);
    syncing_ = false;
}

// ---- Columns --------------------------------------------------------------------------------------------------------

// A grid without a stored layout widens its columns to their titles and texts once, when its window has been shown
// and has filled it.
void DataGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!fitted_) {
        fitted_ = true;
        QTimer::singleShot(0, this, [this] {
            if (!GridLayoutExists(this))
                fitColumnsToContents();
        });
    }
}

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

void DataGrid::beginLayoutChange()
{
    ++layoutChange_;
}

void DataGrid::endLayoutChange()
{
    if (--layoutChange_ == 0)
        rebuild();
}

void DataGrid::setColumns(const QList<Column> &columns)
{
    autoColumns_ = columns.isEmpty();
    columns_ = columns;
    rebuild();
    autoBuildColumns();
}

void DataGrid::setColumn(int i, const Column &c)
{
    if (i < 0 || i >= columns_.size())
        return;
    columns_[i] = c;
    rebuild();
}

int DataGrid::addColumn(const Column &c)
{
    autoColumns_ = false;
    columns_.append(c);
    rebuild();
    return int(columns_.size()) - 1;
}

void DataGrid::moveColumn(int from, int to)
{
    const int n = int(columns_.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    QStringList filters;
    for (const QLineEdit *e : std::as_const(filterEdits_))
        filters << e->text();
    columns_.move(from, to);
    autoColumns_ = false;
    if (filters.size() == n) {
        filters.move(from, to);
        for (int i = 0; i < n; ++i)
            filterEdits_[i]->setText(filters[i]);
    }
    if (activeFilter_ == from)
        activeFilter_ = to;
    else if (activeFilter_ >= 0 && std::min(from, to) <= activeFilter_ && activeFilter_ <= std::max(from, to))
        activeFilter_ += from < to ? -1 : 1;
    const int currentCol = view_->currentIndex().isValid() ? view_->currentIndex().column() : -1;
    rebuild();
    if (currentCol == from && currentRow() >= 0)
        view_->setCurrentIndex(model_->index(currentRow(), to));
}

void DataGrid::removeAllColumns()
{
    autoColumns_ = false;
    columns_.clear();
    rebuild();
}

int DataGrid::columnIndex(const QString &fieldName) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataGrid::setColumnVisible(int i, bool visible)
{
    if (i < 0 || i >= columns_.size())
        return;
    columns_[i].visible = visible;
    rebuild();
}

void DataGrid::setMultiLineTitles(bool on)
{
    multiLineTitles_ = on;
    rebuild();
}

void DataGrid::setColumnTitle(int i, const QString &title)
{
    if (i < 0 || i >= columns_.size())
        return;
    columns_[i].title = title;
    rebuild();
}

void DataGrid::setColumnWidth(int i, int width)
{
    if (i < 0 || i >= columns_.size())
        return;
    columns_[i].width = width;
    rebuild();
}

void DataGrid::captionFields()
{
    // The dataset names a field by its column's title (the lower level of a two-level one) in its messages.
    if (dataset_)
        for (const Column &c : columns_)
            if (!c.title.isEmpty())
                dataset_->setFieldCaption(c.fieldName, c.title.section(QLatin1Char('|'), -1));
}

void DataGrid::rebuild()
{
    if (layoutChange_ > 0)
        return;
    syncing_ = true;
    model_->resetShown();
    captionFields();
    for (int i = 0; i < columns_.size(); ++i) {
        view_->setColumnHidden(i, !columns_[i].visible);
        if (columns_[i].visible)
            view_->setColumnWidth(i, columns_[i].width);
        frozen_->setColumnWidth(i, columns_[i].width);
    }
    syncing_ = false;
    static_cast<GridHeader *>(view_->horizontalHeader())->updateGeometry();
    emit view_->horizontalHeader()->geometriesChanged();
    emit frozen_->horizontalHeader()->geometriesChanged();

    // Filter cells: one per column, texts kept by position.
    while (filterEdits_.size() > columns_.size())
        delete filterEdits_.takeLast();
    while (filterEdits_.size() < columns_.size()) {
        const int col = int(filterEdits_.size());
        auto *e = new QLineEdit(view_->horizontalHeader()->viewport());
        e->setObjectName(QStringLiteral("FilterEdit%1").arg(col));
        e->setFrame(false);
        e->setToolTip(QStringLiteral("过滤: 输入文字显示含有该文字的行(不分大小写); 数字列也可输入 >、<、>=、<=、= "
                                     "加数字比较, 如 >=100; 回车生效"));
        e->hide();
        connect(e, &QLineEdit::textEdited, this, [this, col] { filterEdited(col); });
        connect(e, &QLineEdit::editingFinished, this, [this, col] {
            if (filterEdits_.value(col) && filterEdits_[col]->isModified()) {
                filterEdits_[col]->setModified(false);
                ui::guarded([&] { applyFilterRow(); });
            }
        });
        filterEdits_.append(e);
    }
    if (activeFilter_ >= columns_.size())
        activeFilter_ = -1;

    syncFrozen();
    footer_->setVisible(footerRows_ > 0);
    footer_->update();
    layoutFilterEditors();
    syncView(currentRow());
    emit columnsChanged();
}

void DataGrid::syncFrozen()
{
    const int n = std::min<int>(frozenCols_, int(columns_.size()));
    if (n <= 0) {
        frozen_->hide();
        return;
    }
    syncing_ = true;
    for (int i = 0; i < columns_.size(); ++i) {
        frozen_->setColumnHidden(i, i >= n || !columns_[i].visible);
        frozen_->setColumnWidth(i, columns_[i].width);
    }
    syncing_ = false;
    frozen_->show();
    updateFrozenGeometry();
}

void DataGrid::updateFrozenGeometry()
{
    if (!frozen_->isVisibleTo(this) || frozenCols_ <= 0)
        return;
    int w = 0;
    for (int i = 0; i < std::min<int>(frozenCols_, int(columns_.size())); ++i)
        if (!view_->isColumnHidden(i))
            w += view_->columnWidth(i);
    const int frame = view_->frameWidth();
    const int x = frame + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
    frozen_->setGeometry(x, frame, w, view_->viewport()->height() + view_->horizontalHeader()->height());
    frozen_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
}

QString DataGrid::cellText(int row, int col) const
{
    if (!dataset_ || col < 0 || col >= columns_.size())
        return QString();
    const Column &c = columns_[col];
    const int f = dataset_->fieldIndex(c.fieldName);
    if (f < 0)
        return QString();
    if (!c.displayFormat.isEmpty() && isNumericKind(dataset_->field(f).kind)) {
        const QVariant v = dataset_->value(row, f);
        if (v.isNull() || !v.isValid())
            return QString();
        return formatValue(v, c.displayFormat);
    }
    return dataset_->displayText(row, f);
}

QString DataGrid::footerText(int col) const
{
    if (col < 0 || col >= columns_.size())
        return QString();
    const Column &c = columns_[col];
    const Footer &f = c.footer;
    switch (f.kind) {
    case FooterKind::None:
        return QString();
    case FooterKind::StaticText:
        return f.valueText;
    case FooterKind::Count:
        return QString::number(isDatasetOpen() ? dataset_->recordCount() : 0);
    default:
        break;
    }
    if (!isDatasetOpen())
        return QString();
    const QString fieldName = f.fieldName.isEmpty() ? c.fieldName : f.fieldName;
    const int field = dataset_->fieldIndex(fieldName);
    if (field < 0)
        return QString();
    if (f.kind == FooterKind::FieldValue)
        return dataset_->currentRow() < 0 ? QString() : dataset_->displayText(dataset_->currentRow(), field);
    // Summed exactly; a value beyond the decimal range (a double) makes the whole sum a double. While rows remain to
    // be read the database sums them.
    const int n = dataset_->recordCount();
    std::optional<db::Decimal> sum = db::Decimal();
    double approx = 0;
    const std::optional<QVariant> summed = dataset_->sumOf(field);
    if (summed) {
        approx = summed->toDouble();
        sum = summed->isNull() ? db::Decimal() : db::Decimal::tryFromVariant(*summed);
    }
    for (int r = 0; !summed && r < n; ++r) {
        const QVariant v = dataset_->value(r, field);
        if (v.isNull() || !v.isValid())
            continue;
        approx += v.toDouble();
        const auto d = db::Decimal::tryFromVariant(v);
        // Both within the range: their raw sum fits 64 bits, and tells whether it leaves the range.
        const int64_t raw = sum && d ? sum->raw() + d->raw() : 0;
        if (!sum || !d || raw > db::Decimal::MaxRaw || raw < -db::Decimal::MaxRaw)
            sum.reset();
        else
            sum = db::Decimal::fromRaw(raw);
    }
    std::optional<db::Decimal> result = sum;
    if (f.kind == FooterKind::Avg) {
        if (n == 0)
            return QString();
        approx /= n;
        if (result)
            result = *result / db::Decimal::fromInt(n);
    }
    if (!c.displayFormat.isEmpty())
        return formatWith(result, approx, c.displayFormat);
    return result ? result->toString() : db::fmtNum(approx);
}

// ---- Look and behaviour ---------------------------------------------------------------------------------------------

void DataGrid::setReadOnly(bool on)
{
    readOnly_ = on;
    model_->resetShown();
    syncView(currentRow());
}

void DataGrid::setRowSelect(bool on)
{
    rowSelect_ = on;
    const auto behaviour = on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems;
    view_->setSelectionBehavior(behaviour);
    frozen_->setSelectionBehavior(behaviour);
    syncView(currentRow());
}

void DataGrid::setFrozenCols(int n)
{
    frozenCols_ = std::max(0, n);
    rebuild();
}

void DataGrid::setFooterRowCount(int n)
{
    footerRows_ = std::clamp(n, 0, 1);
    footer_->setVisible(footerRows_ > 0);
    footer_->update();
}

void DataGrid::setShowIndicator(bool on)
{
    showIndicator_ = on;
    view_->verticalHeader()->setVisible(on);
    updateFrozenGeometry();
}

void DataGrid::setColor(int color)
{
    color_ = color;
    view_->viewport()->update();
}

void DataGrid::setRowColorFlag(bool on)
{
    rowColorFlag_ = on;
    view_->viewport()->update();
    frozen_->viewport()->update();
}

QColor DataGrid::rowOneColor() const
{
    return rowOneColor_.isValid() ? rowOneColor_ : palette().color(QPalette::Base);
}

void DataGrid::setRowOneColor(const QColor &c)
{
    rowOneColor_ = c;
    view_->viewport()->update();
}

void DataGrid::setRowTwoColor(const QColor &c)
{
    rowTwoColor_ = c;
    view_->viewport()->update();
}

void DataGrid::setShowImage(bool on)
{
    showImage_ = on;
    view_->viewport()->update();
}

QRect DataGrid::pictureRect(const QRect &cell, const QSize &picture)
{
    if (picture.width() <= 0 || picture.height() <= 0 || cell.isEmpty())
        return QRect();
    const double ratio = double(picture.width()) / double(picture.height());
    int h = cell.height();
    int w = int(std::lround(h * ratio));
    if (w > cell.width()) {
        w = cell.width();
        h = int(std::lround(w / ratio));
    }
    QRect r(cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - h) / 2, w, h);
    return r.adjusted(1, 1, -1, -1);
}

// ---- Options menu ---------------------------------------------------------------------------------------------------

bool DataGrid::menuAllowed() const
{
    return useMenu_ && dataset_ && dataset_->isOpen();
}

void DataGrid::popupMenu(const QPoint &globalPos)
{
    menu_->popup(globalPos);
}

bool DataGrid::titleArea(QObject *watched) const
{
    return watched == view_->horizontalHeader()->viewport() || watched == frozen_->horizontalHeader()->viewport();
}

void DataGrid::countRecords()
{
    if (isDatasetOpen() && !dataset_->isCounted()) {
        ui::guarded([this] { dataset_->countRecords(); });
        // The scrollbar stands for every record at once (a thumb being pressed is dragged over all of them).
        view_->doItemsLayout();
        frozen_->doItemsLayout();
        footer_->update();
    }
}

QString DataGrid::shownFooterText(int col) const
{
    // Until the records are counted (just after the first rows are painted) a footer over every record waits.
    const FooterKind kind = col >= 0 && col < columns_.size() ? columns_[col].footer.kind : FooterKind::None;
    if (isDatasetOpen() && !dataset_->isCounted()
        && (kind == FooterKind::Count || kind == FooterKind::Sum || kind == FooterKind::Avg))
        return QString();
    return footerText(col);
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == view_->viewport() && isDatasetOpen() && !dataset_->isCounted()
        && !countDue_) {
        // The first rows are painted at once; the records are counted just after.
        countDue_ = true;
        QTimer::singleShot(0, this, [this] {
            countDue_ = false;
            countRecords();
        });
    }
    if (watched == view_) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, [this] { updateFrozenGeometry(); layoutFilterEditors(); },
                                      Qt::QueuedConnection);
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // A click anywhere on the grid gives it the keyboard focus.
        if (!view_->hasFocus())
            view_->setFocus(Qt::MouseFocusReason);
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    const bool corner = QLatin1String(watched->metaObject()->className()) == QLatin1String("QTableCornerButton");
    bool pop = false;
    // The title row and the rows alike: the menu is where the user points at the grid.
    if ((titleArea(watched) || watched == view_->viewport() || watched == frozen_->viewport())
        && me->button() == Qt::RightButton)
        pop = true;
    if (corner && me->button() == Qt::LeftButton && showIndicator_)
        pop = true;
    if (pop && menuAllowed())
        popupMenu(me->globalPosition().toPoint());
    return false;
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateFrozenGeometry();
    layoutFilterEditors();
}

void DataGrid::SortOnTitleClick(int col)
{
    if (!isDatasetOpen() || col < 0 || col >= columns_.size())
        return;
    const int field = dataset_->fieldIndex(columns_[col].fieldName);
    if (field < 0 || !isSortableKind(dataset_->field(field).kind) || dataset_->field(field).calculated)
        return;
    const int selectedCol = view_->currentIndex().isValid() ? view_->currentIndex().column() : -1;
    const SortMarker was = columns_[col].sortMarker;
    for (auto &c : columns_)
        c.sortMarker = SortMarker::None;
    columns_[col].sortMarker = was == SortMarker::None ? SortMarker::Down
                               : was == SortMarker::Up ? SortMarker::Up
                                                       : SortMarker::None;
    const SortMarker applied = columns_[col].sortMarker;
    if (applied == SortMarker::Down)
        dataset_->sortBy(field, Qt::AscendingOrder);
    else if (applied == SortMarker::Up)
        dataset_->sortBy(field, Qt::DescendingOrder);
    else
        dataset_->clearSort();
    // The marker shows the direction of the order: up after ascending, down after descending.
    const int first = columnIndex(columns_[col].fieldName);
    if (first >= 0) {
        SortMarker &m = columns_[first].sortMarker;
        if (m == SortMarker::Up)
            m = SortMarker::Down;
        else if (m == SortMarker::Down)
            m = SortMarker::Up;
    }
    view_->horizontalHeader()->viewport()->update();
    frozen_->horizontalHeader()->viewport()->update();
    if (selectedCol >= 0 && selectedCol < columns_.size() && currentRow() >= 0) {
        syncing_ = true;
        view_->selectionModel()->setCurrentIndex(model_->index(currentRow(), selectedCol),
                                                 rowSelect_ ? QItemSelectionModel::ClearAndSelect
                                                                  | QItemSelectionModel::Rows
                                                            : QItemSelectionModel::ClearAndSelect);
        syncing_ = false;
    }
}

void DataGrid::PrintGridClick()
{
    DataGrid *target = nullptr;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto *g = qobject_cast<DataGrid *>(w)) {
            target = g;
            break;
        }
    if (!target)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, target->window());
    connect(&dialog, &QPrintPreviewDialog::paintRequested, target, [target](QPrinter *p) { target->print(p); });
    ui::showModal(&dialog);
}

void DataGrid::RestoreLayoutClick()
{
    RestoreGridLayout(this);
}

void DataGrid::SaveLayoutClick()
{
    SaveGridLayout(this);
}

void DataGrid::ColumnDialogClick()
{
    ShowColumnDialog(this);
}

void DataGrid::ToggleFilterRowClick()
{
    setFilterRowVisible(!filterRowVisible_);
}

void DataGrid::ClearFilterClick()
{
    if (!filterEditorCreated_)
        return;
    // The cell being edited loses its text; the other columns keep theirs.
    if (filterRowVisible_ && activeFilter_ >= 0 && activeFilter_ < filterEdits_.size())
        filterEdits_[activeFilter_]->clear();
    applyFilterRow();
}

// ---- Filter row -----------------------------------------------------------------------------------------------------

void DataGrid::setFilterRowVisible(bool on)
{
    filterRowVisible_ = on;
    if (!on) {
        // Hiding ends the editing of a filter cell; the filter stays as applied.
        activeFilter_ = -1;
        if (auto *f = qobject_cast<QLineEdit *>(QApplication::focusWidget()); f && filterEdits_.contains(f))
            view_->setFocus();
    }
    emit view_->horizontalHeader()->geometriesChanged();
    emit frozen_->horizontalHeader()->geometriesChanged();
    view_->horizontalHeader()->updateGeometry();
    layoutFilterEditors();
}

void DataGrid::layoutFilterEditors()
{
    auto *main = static_cast<GridHeader *>(view_->horizontalHeader());
    auto *fro = static_cast<GridHeader *>(frozen_->horizontalHeader());
    const bool hasFrozen = frozen_->isVisibleTo(this);
    for (int i = 0; i < filterEdits_.size(); ++i) {
        QLineEdit *e = filterEdits_[i];
        const bool isFrozen = hasFrozen && i < frozenCols_;
        GridHeader *h = isFrozen ? fro : main;
        if (e->parentWidget() != h->viewport()) {
            e->setParent(h->viewport());
        }
        const bool show = filterRowVisible_ && i < columns_.size() && columns_[i].visible;
        if (show) {
            e->setGeometry(h->sectionViewportPosition(i) + 1, h->titleHeight() + 1, h->sectionSize(i) - 2,
                           h->filterHeight() - 2);
        }
        e->setVisible(show);
    }
}

void DataGrid::filterEdited(int col)
{
    filterEditorCreated_ = true;
    activeFilter_ = col;
}

QString DataGrid::filterText(int col) const
{
    return col >= 0 && col < filterEdits_.size() ? filterEdits_[col]->text() : QString();
}

QLineEdit *DataGrid::filterEditor(int col) const
{
    return col >= 0 && col < filterEdits_.size() ? filterEdits_[col] : nullptr;
}

void DataGrid::setFilterText(int col, const QString &text)
{
    if (col < 0 || col >= filterEdits_.size())
        return;
    filterEdits_[col]->setText(text);
    filterEdited(col);
    applyFilterRow();
}

void DataGrid::applyFilterRow()
{
    if (!dataset_)
        return;
    QList<QPair<QString, QString>> filters;
    for (int i = 0; i < filterEdits_.size() && i < columns_.size(); ++i) {
        const QString t = filterEdits_[i]->text();
        if (!t.trimmed().isEmpty())
            filters.append({columns_[i].fieldName, t});
    }
    if (filters != dataset_->filterTexts())
        dataset_->setFilterTexts(filters);
}

} // namespace grid
