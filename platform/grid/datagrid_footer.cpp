// The data grid's footer row: each column's footer (static text, count, sum, average, the current record's value)
// and how the row paints it.
#include "platform/grid/datagrid.h"
#include "platform/grid/gridparts.h"

#include "platform/db/db.h"
#include "platform/db/decimal.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>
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

void FooterBar::paintEvent(QPaintEvent *)
{
    std::optional<Dataset::ViewRead> viewRead;
    if (grid_->dataset())
        viewRead.emplace(grid_->dataset());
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
