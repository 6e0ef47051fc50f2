// The data grid's table model over its columns, its views and the delegate that paints and edits its cells.
#include "platform/grid/datagrid.h"
#include "platform/grid/gridparts.h"

#include "platform/ui/ui.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>

namespace grid {

// ---- Model ----------------------------------------------------------------------------------------------------------

GridModel::GridModel(DataGrid *grid) : FieldProxy(nullptr, grid), grid_(grid) {}

// Reports the grid's column count, so the model exposes exactly one model column for each grid
// column.
int GridModel::shownCount() const
{
    return grid_->columnCount();
}

QString GridModel::fieldOf(int column) const
{
    // An out-of-range column gives an empty field name rather than reaching column(), which is
    // only called with an index already checked against columnCount().
    return column >= 0 && column < grid_->columnCount() ? grid_->column(column).fieldName : QString();
}

QString GridModel::titleOf(int column) const
{
    return column >= 0 && column < grid_->columnCount() ? grid_->column(column).title : QString();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // The guard comes before column() is called, so a column past the grid's list, a closed
    // dataset or an invalid index yields an empty variant for every role.
    if (!index.isValid() || !grid_->isDatasetOpen() || index.column() >= grid_->columnCount())
        return QVariant();
    const Column &c = grid_->column(index.column());
    Dataset *ds = grid_->dataset();
    // The ViewRead object lives until the switch returns, so it covers every dataset read made for
    // the requested role.
    const Dataset::ViewRead viewRead(ds);
    switch (role) {
    case Qt::DisplayRole:
        // Display text goes through cellText, which applies the column's display format, while the
        // edit role gets the raw stored value.
        return grid_->cellText(index.row(), index.column());
    case Qt::EditRole:
        return ds->value(index.row(), c.fieldName);
    case Qt::TextAlignmentRole: {
        // An explicit column alignment wins and is always centred vertically. Otherwise numeric
        // fields are right-aligned and every other kind is left-aligned.
        if (c.alignment)
            return int(c.alignment | Qt::AlignVCenter);
        const int f = ds->fieldIndex(c.fieldName);
        if (f >= 0 && isNumericKind(ds->field(f).kind))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        // Alternating colours take precedence over the column and grid colours: row 0 gives
        // (0+1)%2 == 1 and so gets rowOneColor, and row 1 gets rowTwoColor.
        if (grid_->rowColorFlag())
            return (index.row() + 1) % 2 == 1 ? grid_->rowOneColor() : grid_->rowTwoColor();
        if (c.color.isValid())
            return c.color;
        // A grid colour of ColorWindow returns no background, which leaves the view's own default
        // fill.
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
    // A read-only grid or column gets only enabled and selectable. Otherwise the proxy's own flags
    // for the index are added on top.
    if (grid_->isReadOnly() || grid_->column(index.column()).readOnly)
        return f;
    return f | FieldProxy::flags(index);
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
    // A move towards the end reaches every record: they are counted (in the background, see DataGrid::countRecords).
    if (action == MoveEnd || action == MovePageDown || action == MoveDown)
        grid_->countRecords();
    Dataset *ds = grid_->isDatasetOpen() ? grid_->dataset() : nullptr;
    // Only Ctrl+End counts as a move to the last record. Plain End stays within the row.
    const bool toLast = action == MoveEnd && (modifiers & Qt::ControlModifier);
    // The last record after a count the background could not read: counted now, on the list's connection.
    if (toLast && ds && ds->countFailed())
        ui::guarded([ds] { ds->countRecords(); });
    // endWanted_ is left on the grid while a count runs. The cursor then stays put here, and the
    // move is made later once the total is known.
    grid_->endWanted_ = toLast && ds && ds->isCounting();
    if (grid_->endWanted_)
        return currentIndex(); // the last record is known once counted: the move is made then
    if (ds && !ds->isCounted() && (action == MoveDown || action == MovePageDown)) {
        // While they are counted the move goes on through the rows read, more of which are read as it nears them.
        const int page = action == MoveDown ? 1 : std::max(1, viewport()->height() / std::max(1, rowHeight(0)));
        // More rows are fetched when the move would land on or past the second-to-last loaded row,
        // so the base move below has rows to reach.
        if (currentIndex().row() + page >= model()->rowCount() - 1 && model()->canFetchMore(QModelIndex()))
            ui::guarded([this] { model()->fetchMore(QModelIndex()); });
    }
    return QTableView::moveCursor(action, modifiers);
}

void GridView::goToEnd()
{
    // This calls the base class directly, which skips the counting and endWanted_ logic of the
    // override above.
    const QModelIndex last = QTableView::moveCursor(MoveEnd, Qt::ControlModifier);
    if (last.isValid())
        setCurrentIndex(last);
}

CellDelegate::CellDelegate(DataGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (grid_->showImage() && grid_->isDatasetOpen() && index.column() < grid_->columnCount()) {
        Dataset *ds = grid_->dataset();
        const int f = ds->fieldIndex(grid_->column(index.column()).fieldName);
        if (f >= 0 && isPictureKind(ds->field(f).kind)) {
            const Dataset::ViewRead viewRead(ds);
            QVariant bg = index.data(Qt::BackgroundRole);
            // The fill uses the model's background colour when there is one, or else the palette's
            // Base colour. A selected cell always uses Highlight instead.
            QColor fill = bg.canConvert<QColor>() ? bg.value<QColor>() : option.palette.color(QPalette::Base);
            if (option.state & QStyle::State_Selected)
                fill = option.palette.color(QPalette::Highlight);
            painter->fillRect(option.rect, fill);
            const QByteArray bytes = ds->value(index.row(), f).toByteArray();
            if (!bytes.isEmpty()) {
                QImage img;
                // Bytes that do not decode as an image leave only the fill. A decoded image is
                // placed by pictureRect within the cell.
                if (img.loadFromData(bytes) && !img.isNull())
                    painter->drawImage(DataGrid::pictureRect(option.rect, img.size()), img);
            }
            return;
        }
    }
    // When the cell has a button, the text is painted in a rectangle that ends one pixel left of
    // the button, so the two never overlap.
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
    // A line-edit editor is capped at the dataset's text limit for the field. A limit of zero or
    // less leaves the editor unlimited.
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
    // Auto and None never get a drawn button.
    if (c.buttonStyle == ButtonStyle::Auto || c.buttonStyle == ButtonStyle::None)
        return QRect();
    if (!c.alwaysShowEditButton && grid_->view()->currentIndex() != index)
        return QRect();
    // The button is at most 16 pixels wide and at most half the cell. A 40-pixel cell gives 16 and
    // a 20-pixel cell gives 10. A cell under 12 pixels gives under 6, so no button is drawn.
    const int w = std::min(16, cell.width() / 2);
    if (w < 6)
        return QRect();
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

void CellDelegate::drawEditButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                                  ButtonStyle style) const
{
    QStyle *st = option.widget ? option.widget->style() : QApplication::style();
    // Each bevel is a raised button panel. PE_CustomBase serves as "no arrow", and any arrow is
    // inset 3 pixels horizontally and 2 pixels vertically.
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
        // The painter's pen is saved and restored around the ellipsis text, so the caller's pen is
        // unchanged.
        painter->save();
        painter->setPen(option.palette.color(QPalette::ButtonText));
        painter->drawText(rect, Qt::AlignCenter, QStringLiteral("…"));
        painter->restore();
        break;
    }
    case ButtonStyle::UpDown: {
        // The up half takes the floor of the height, so a 21-pixel button splits into 10 pixels on
        // top and 11 below.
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

} // namespace grid
