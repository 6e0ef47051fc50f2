// The data grid's footer row: each column's footer (static text, count, sum, average, the current record's value)
// and how the row paints it.
#include "platform/grid/datagrid.h"
#include "platform/grid/gridparts.h"

#include "platform/db/db.h"
#include "platform/db/decimal.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>
#include <optional>

namespace grid {

// ---- Footer row -----------------------------------------------------------------------------------------------------

FooterBar::FooterBar(DataGrid *grid) : QWidget(grid), grid_(grid)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize FooterBar::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

std::optional<FooterBar::Cell> FooterBar::cell(int col) const
{
    QTableView *view = grid_->view();
    if (view->isColumnHidden(col))
        return std::nullopt;
    QTableView *frozen = grid_->frozenView();
    const int frame = view->frameWidth();
    const int x0 = frame + (view->verticalHeader()->isVisible() ? view->verticalHeader()->width() : 0);
    const bool hasFrozen = frozen->isVisible();
    const bool isFrozen = hasFrozen && col < grid_->frozenCols();
    const int x = isFrozen ? x0 + frozen->horizontalHeader()->sectionPosition(col)
                           : x0 + view->horizontalHeader()->sectionViewportPosition(col);
    Cell c;
    c.rect = QRect(x, 1, view->columnWidth(col), height() - 1);
    // A scrolled column does not paint over the frozen ones.
    const int frozenRight = hasFrozen ? x0 + frozen->width() : x0;
    c.visible = isFrozen ? c.rect : c.rect.intersected(QRect(frozenRight, 0, width() - frozenRight, height()));
    return c;
}

QString FooterBar::drawnText(int col) const
{
    const std::optional<Cell> c = cell(col);
    if (!c)
        return QString();
    // A figure wider than its cell is cut as a cell's is, with a visible mark, never clipped into another figure
    // ("411522630" for 411522630041.18); the whole text is the cell's tool tip.
    return fontMetrics().elidedText(grid_->shownFooterText(col), Qt::ElideRight, textRect(c->rect).width());
}

QRect FooterBar::textRect(const QRect &cell)
{
    return cell.adjusted(3, 0, -3, 0);
}

void FooterBar::paintEvent(QPaintEvent *)
{
    std::optional<Dataset::ViewRead> viewRead;
    if (grid_->dataset())
        viewRead.emplace(grid_->dataset());
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    for (int i = 0; i < grid_->columnCount(); ++i) {
        const std::optional<Cell> c = cell(i);
        if (!c || c->visible.isEmpty())
            continue;
        p.save();
        p.setClipRect(c->visible);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(c->rect.topRight(), c->rect.bottomRight());
        const Footer &f = grid_->column(i).footer;
        Qt::Alignment a = f.alignment == FooterAlign::Right    ? Qt::AlignRight
                          : f.alignment == FooterAlign::Center ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(textRect(c->rect), a | Qt::AlignVCenter, drawnText(i));
        p.restore();
    }
}

bool FooterBar::event(QEvent *e)
{
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    const auto *help = static_cast<QHelpEvent *>(e);
    std::optional<Dataset::ViewRead> viewRead;
    if (grid_->dataset())
        viewRead.emplace(grid_->dataset());
    for (int i = 0; i < grid_->columnCount(); ++i) {
        const std::optional<Cell> c = cell(i);
        if (!c || !c->visible.contains(help->pos()))
            continue;
        const QString whole = grid_->shownFooterText(i);
        if (drawnText(i) != whole) {
            QToolTip::showText(help->globalPos(), whole, this, c->visible);
            return true;
        }
        break;
    }
    QToolTip::hideText();
    e->ignore();
    return true;
}

QString DataGrid::footerText(int col) const
{
    return footerTextOf(col, false);
}

QString DataGrid::footerTextOf(int col, bool shown) const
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
    // be read the database sums them: in the background for the footer row, which shows the sum once it has come.
    std::optional<QVariant> summed;
    if (!shown)
        summed = dataset_->sumOf(field);
    else if (dataset_->sumNow(field, summed) != Dataset::SumState::Ready)
        return QString();
    const int n = dataset_->recordCount();
    std::optional<db::Decimal> sum = db::Decimal();
    double approx = 0;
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

QString DataGrid::shownFooterText(int col) const
{
    // Until the records are counted (in the background, once the first rows are painted) a footer over every record
    // waits; the count and the sums, read together, show together.
    const FooterKind kind = col >= 0 && col < columns_.size() ? columns_[col].footer.kind : FooterKind::None;
    const bool overEvery = kind == FooterKind::Count || kind == FooterKind::Sum || kind == FooterKind::Avg;
    if (overEvery && isDatasetOpen() && dataset_->countFailed())
        return QStringLiteral("未能读出");
    if (overEvery && isDatasetOpen() && (!dataset_->isCounted() || dataset_->isReadingTotals()))
        return QString();
    return footerTextOf(col, true);
}

} // namespace grid
