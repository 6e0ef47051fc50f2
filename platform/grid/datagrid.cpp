// The data grid: its parts put together, the dataset it shows and the current record, its columns, and its look
// (the other parts are named in gridparts.h).
#include "platform/grid/datagrid.h"

#include "platform/grid/gridparts.h"
#include "platform/grid/layout.h"
#include "platform/ui/ui.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace grid {

// ---- The grid -------------------------------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent), ownWriteView_(std::make_unique<ui::WriteView>(this, [this] {
          // The reload the grid's own write view is given: when it must read the data again, it
          // requeries the dataset only while one is set and open.
          if (dataset_ && dataset_->isOpen())
              dataset_->requery();
      }))
{
    model_ = new GridModel(this);
    view_ = new GridView(this, this);
    view_->setObjectName(QStringLiteral("GridView"));
    view_->setModel(model_);
    view_->setHorizontalHeader(new GridHeader(this, view_));
    auto *indicator = new IndicatorHeader(this, view_);
    view_->setVerticalHeader(indicator);
    // Rows are the font's height plus 6 pixels; the frozen view below copies this size so its rows
    // stay level with the main view's.
    indicator->setDefaultSectionSize(fontMetrics().height() + 6);
    view_->setItemDelegate(new CellDelegate(this));
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The frozen view is a child of the main view, so it lies over the left edge of its viewport.
    // It uses the same model and selection model, so both views always have one current cell and
    // one selection.
    frozen_ = new GridView(this, view_);
    frozen_->setObjectName(QStringLiteral("FrozenView"));
    frozen_->setModel(model_);
    frozen_->setSelectionModel(view_->selectionModel());
    frozen_->setHorizontalHeader(new GridHeader(this, frozen_));
    frozen_->verticalHeader()->hide();
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->verticalHeader()->setDefaultSectionSize(indicator->defaultSectionSize());
    frozen_->setItemDelegate(new CellDelegate(this));
    // It takes no focus and has no scroll bars of its own: keys go to the main view, and the
    // scrolling links below move it.
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setFrameShape(QFrame::NoFrame);
    // Stays hidden until syncFrozen finds at least one frozen column.
    frozen_->hide();

    footer_ = new FooterBar(this);
    footer_->setObjectName(QStringLiteral("FooterBar"));
    footer_->hide();
    // The main view's own horizontal bar is turned off, so this bar can sit under the footer row.
    // It mirrors the inner bar, and the inner bar still does the scrolling.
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
    // The bar is shown only when the columns are wider than the viewport, that is, when max > min.
    connect(inner, &QScrollBar::rangeChanged, this, [this](int min, int max) {
        hbar_->setRange(min, max);
        hbar_->setPageStep(view_->horizontalScrollBar()->pageStep());
        hbar_->setSingleStep(view_->horizontalScrollBar()->singleStep());
        hbar_->setVisible(max > min);
    });
    // The footer cells and the filter editors sit at the columns' x positions, so each horizontal
    // scroll repaints the footer and moves the editors.
    connect(inner, &QScrollBar::valueChanged, this, [this](int v) {
        hbar_->setValue(v);
        footer_->update();
        layoutFilterEditors();
    });
    // The bars are linked both ways. The loop ends because setValue with an unchanged value emits
    // no valueChanged.
    connect(hbar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    // Frozen columns follow the vertical scrolling and the widths of the main view.
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(),
            &QScrollBar::setValue);
    // The vertical bars are linked both ways in the same way, so scrolling either view moves the
    // other to the same row.
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(),
            &QScrollBar::setValue);
    // Runs for both headers. syncing_ stops re-entry when the setColumnWidth calls below resize
    // the sections again. A size of 0 or a hidden column leaves the stored width alone. Example:
    // dragging column 2 to 120 px in either view stores 120 in columns_[2] and sets both views to
    // it.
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
    // rebuild also emits this signal by hand, so the frozen view and the filter editors are placed
    // again after every column change.
    connect(view_->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] {
        updateFrozenGeometry();
        layoutFilterEditors();
    });

    // Both title rows sort on a click, but only while sortOnColumnClick_ is set; the sort runs
    // inside ui::guarded.
    auto clicked = [this](int logical) {
        ui::guarded([&] {
            if (sortOnColumnClick_)
                SortOnTitleClick(logical);
        });
    };
    // A title dragged to a new place moves the column itself, so the order is what a layout save stores.
    view_->horizontalHeader()->setSectionsMovable(true);
    // The header's own visual move is undone with its signals blocked, so this handler is not
    // entered again. moveColumn then reorders columns_ and rebuilds, which keeps the logical and
    // visual orders equal. Example: dragging section 3 to 1 puts the header back and moves
    // columns_[3] to position 1.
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
    // A current row chosen in either view goes to the dataset through onViewCurrentChanged. An
    // invalid index becomes -1.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur, const QModelIndex &) { onViewCurrentChanged(cur.isValid() ? cur.row() : -1); });

    // Options menu.
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("OptionsMenu"));
    // Each menu entry calls its DataGrid member function inside ui::guarded.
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
    // The frozen view, both title rows and the corner cell get the same filter, so eventFilter
    // sees mouse presses on every part of the grid.
    frozen_->viewport()->installEventFilter(this);
    view_->horizontalHeader()->viewport()->installEventFilter(this);
    frozen_->horizontalHeader()->viewport()->installEventFilter(this);
    // The corner button is found by its class name among the view's direct children, and only it
    // gets the filter.
    for (auto *b : view_->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        if (QLatin1String(b->metaObject()->className()) == QLatin1String("QTableCornerButton"))
            b->installEventFilter(this);
    // Focus given to the grid goes to the main view, which handles the keys.
    setFocusProxy(view_);
}

DataGrid::~DataGrid() = default;

QTableView *DataGrid::view() const { return view_; }
QTableView *DataGrid::frozenView() const { return frozen_; }
QWidget *DataGrid::footerBar() const { return footer_; }

void DataGrid::setDataset(Dataset *dataset)
{
    // Only this grid's connections to the old dataset are cut, so that dataset no longer resets or
    // repaints this grid.
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    // Runs before the connections below, so the model follows the new dataset before the grid
    // reacts to it. A null dataset is allowed: currentRow then gives -1 and the view's current
    // cell is cleared.
    model_->setDataset(dataset); // the view follows the dataset's resets and changes through the model
    if (dataset_) {
        connect(dataset_, &QAbstractItemModel::modelReset, this, &DataGrid::onDatasetReset);
        connect(dataset_, &QAbstractItemModel::dataChanged, this, [this] { footer_->update(); });
        connect(dataset_, &QAbstractItemModel::rowsRemoved, this, [this] { footer_->update(); });
        connect(dataset_, &Dataset::sumsChanged, this, [this] { footer_->update(); });
        connect(dataset_, &Dataset::recordsCounted, this, &DataGrid::onRecordsCounted);
        connect(dataset_, &Dataset::currentRowChanged, this, &DataGrid::onDatasetCurrentChanged);
    }
    captionFields();
    giveSummedFields();
    onDatasetReset();
}

void DataGrid::onDatasetReset()
{
    // Columns come first: syncView and the footer read columns_.
    autoBuildColumns();
    syncView(currentRow()); // the dataset tells its current record next
    footer_->update();
}

void DataGrid::autoBuildColumns()
{
    // Only a grid without set columns, over an open dataset, builds its own columns.
    if (autoColumns_ && dataset_ && dataset_->isOpen()) {
        QStringList have;
        for (const auto &c : columns_)
            have << c.fieldName;
        // The lists are compared in order, so a reopen with the same fields keeps the columns and
        // their widths. Example: fields [a,b] with columns [a,b] change nothing; a reopen with
        // [a,b,c] gives three columns titled with their field names at the default width of 64.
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
    // -1 when there is no dataset or it is closed, even if the dataset keeps a row.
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

// syncing_ makes the selection change below come back to onViewCurrentChanged and return there, so
// the dataset is not set again from its own change.
void DataGrid::syncView(int row)
{
    if (!syncing_) {
        syncing_ = true;
        if (row >= 0) {
            // The current column is kept. If it is missing, out of range or hidden, the first
            // visible column is used. When every column is hidden, no current cell is set.
            int col = view_->currentIndex().isValid() ? view_->currentIndex().column() : -1;
            if (col < 0 || col >= columnCount() || view_->isColumnHidden(col)) {
                col = 0;
                while (col < columnCount() && view_->isColumnHidden(col))
                    ++col;
            }
            if (col < columnCount()) {
                const QModelIndex idx = model_->index(row, col);
                // In row-select mode the whole row is selected; otherwise only the cell is.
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
    // lastRow_ is recorded even when this call came during another sync and skipped the selection.
    lastRow_ = row;
    // The indicator column is repainted to mark the new current record.
    view_->verticalHeader()->viewport()->update();
    // Only a FieldValue footer shows the current record, so only then does a row change repaint
    // the footer.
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
    // Leaving a row that has unsaved changes in an editable dataset, with autoPost_ on, writes
    // that row first. A change of column on the same row writes nothing.
    if (autoPost_ && dataset_->isEditable() && previous != row && dataset_->isModified(previous)) {
        // Leaving a changed row writes it; a refused or failed write keeps the grid on that row for correction. One
        // of unknown outcome is told through the write view, the row read again as stored.
        bool stored = false;
        // The window's write view is used when one was given, otherwise the grid's own.
        ui::WriteView &view = writeView_ ? *writeView_ : *ownWriteView_;
        ui::guarded([&] { view.writeTellingUnknown([&] { stored = dataset_->post(previous); }); });
        if (!stored) {
            // The dataset is still on the previous row. The view is set back to it after the view
            // has finished its own current change.
            QMetaObject::invokeMethod(this, [this] { syncView(currentRow()); }, Qt::QueuedConnection);
            return;
        }
    }
    // The dataset's currentRowChanged reaches syncView under syncing_, so the view keeps the row
    // the user chose and the signal is still emitted.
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
    // fitted_ is set before the timer, so later shows never fit the columns again.
    if (!fitted_) {
        fitted_ = true;
        QTimer::singleShot(0, this, [this] {
            if (!GridLayoutExists(this))
                fitColumnsToContents();
        });
    }
}

void DataGrid::beginLayoutChange()
{
    // A counter, so layout changes can nest; rebuild does nothing while it is above 0.
    ++layoutChange_;
}

void DataGrid::endLayoutChange()
{
    // Only the outermost end rebuilds, once for all the changes made in between.
    if (--layoutChange_ == 0)
        rebuild();
}

void DataGrid::setColumns(const QList<Column> &columns)
{
    // An empty list turns automatic columns back on, and autoBuildColumns then fills them from an
    // open dataset. Any other list turns them off.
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
    // A column added by hand turns automatic columns off, so a later reopen does not replace it.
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
    // The filter texts are read before the move. They move with their columns only when there is
    // one editor per column; otherwise they keep their positions.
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
    // The active filter column follows the column it belongs to. Example: moving 1 to 4 turns an
    // active 3 into 2 and an active 1 into 4; moving 4 to 1 turns an active 2 into 3.
    if (activeFilter_ == from)
        activeFilter_ = to;
    else if (activeFilter_ >= 0 && std::min(from, to) <= activeFilter_ && activeFilter_ <= std::max(from, to))
        activeFilter_ += from < to ? -1 : 1;
    // The current column is read before rebuild, because rebuild runs syncView. A moved current
    // column is then followed to its new place.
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
    // Gives the first match, ignoring case; -1 when no column is bound to the field.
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

// For the title "成本|成本价" the caption is "成本价". A title without '|' is given whole, and a column
// with an empty title gives no caption.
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
    // Inside beginLayoutChange/endLayoutChange, the columns change without the views until the
    // outermost end.
    if (layoutChange_ > 0)
        return;
    giveSummedFields();
    // syncing_ makes the width sets below leave the stored widths alone when they fire
    // sectionResized.
    syncing_ = true;
    model_->resetShown();
    captionFields();
    for (int i = 0; i < columns_.size(); ++i) {
        view_->setColumnHidden(i, !columns_[i].visible);
        if (columns_[i].visible)
            view_->setColumnWidth(i, columns_[i].width);
        // The frozen view always takes the stored width, even of a column hidden in the main view.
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
        // Editors live on the title row's viewport and start hidden; layoutFilterEditors places
        // and shows them. Each one keeps its position, so the col captured here always names its
        // own column.
        auto *e = new QLineEdit(view_->horizontalHeader()->viewport());
        e->setObjectName(QStringLiteral("FilterEdit%1").arg(col));
        e->setFrame(false);
        e->setToolTip(QStringLiteral("过滤: 输入文字显示含有该文字的行(不分大小写); 数字列也可输入 >、<、>=、<=、= "
                                     "加数字比较, 如 >=100; 回车生效"));
        e->hide();
        connect(e, &QLineEdit::textEdited, this, [this, col] { filterEdited(col); });
        connect(e, &QLineEdit::editingFinished, this, [this, col] {
            // editingFinished also comes on loss of focus. The filter row is applied only when the
            // text was edited, and value() gives null for an editor already removed.
            if (filterEdits_.value(col) && filterEdits_[col]->isModified()) {
                filterEdits_[col]->setModified(false);
                ui::guarded([&] { applyFilterRow(); });
            }
        });
        filterEdits_.append(e);
    }
    // An active filter on a column that no longer exists is dropped.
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
    // frozenCols_ may exceed the column count; only the columns that exist are frozen.
    const int n = std::min<int>(frozenCols_, int(columns_.size()));
    if (n <= 0) {
        frozen_->hide();
        return;
    }
    syncing_ = true;
    for (int i = 0; i < columns_.size(); ++i) {
        // Example: with 2 frozen of 5 columns, the frozen view shows columns 0 and 1 unless they
        // are hidden, and hides 2 to 4.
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
    // The width is the sum of the visible frozen columns' widths in the main view. Example: frame
    // 1, an indicator 20 wide, and columns of 80 and 60 give x = 21, y = 1, width 140.
    int w = 0;
    for (int i = 0; i < std::min<int>(frozenCols_, int(columns_.size())); ++i)
        if (!view_->isColumnHidden(i))
            w += view_->columnWidth(i);
    const int frame = view_->frameWidth();
    const int x = frame + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
    // Its height covers the title row and the viewport, so the frozen titles and rows lie over the
    // main view's.
    frozen_->setGeometry(x, frame, w, view_->viewport()->height() + view_->horizontalHeader()->height());
    // The frozen view's scroll position is set to the main view's row, in case it was moved or
    // shown since then.
    frozen_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
}

// ---- Look and behaviour ---------------------------------------------------------------------------------------------

void DataGrid::setReadOnly(bool on)
{
    readOnly_ = on;
    model_->resetShown();
    // syncView puts the view's current cell back on the dataset's record after the model shows its
    // cells again.
    syncView(currentRow());
}

void DataGrid::setRowSelect(bool on)
{
    rowSelect_ = on;
    const auto behaviour = on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems;
    // Both views get the behaviour, since they share one selection model.
    view_->setSelectionBehavior(behaviour);
    frozen_->setSelectionBehavior(behaviour);
    syncView(currentRow());
}

void DataGrid::setFrozenCols(int n)
{
    // A negative count becomes 0; syncFrozen caps a count larger than the number of columns.
    frozenCols_ = std::max(0, n);
    rebuild();
}

void DataGrid::setFooterRowCount(int n)
{
    // Example: 3 becomes 1 and -1 becomes 0.
    footerRows_ = std::clamp(n, 0, 1);
    footer_->setVisible(footerRows_ > 0);
    footer_->update();
}

void DataGrid::setShowIndicator(bool on)
{
    showIndicator_ = on;
    view_->verticalHeader()->setVisible(on);
    // Showing or hiding the indicator moves the frozen view's left edge.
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
    // Without a colour of its own, the first row colour is the palette's base colour.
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
    // A picture without area, or an empty cell, gives a null rectangle, so nothing is drawn.
    if (picture.width() <= 0 || picture.height() <= 0 || cell.isEmpty())
        return QRect();
    const double ratio = double(picture.width()) / double(picture.height());
    int h = cell.height();
    // The picture fills the cell's height at its own aspect ratio, and falls back to the cell's
    // width when that is too wide. Example: cell 30×40, picture 100×50: ratio 2, w = 80 > 30, so w
    // = 30 and h = 15.
    int w = int(std::lround(h * ratio));
    if (w > cell.width()) {
        w = cell.width();
        h = int(std::lround(w / ratio));
    }
    // The picture is centred, then inset 1 px on each side. Example: cell 100×20 at the origin,
    // picture 200×100 gives 40×20 at x 30, returned as 38×18 at (31, 1).
    QRect r(cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - h) / 2, w, h);
    return r.adjusted(1, 1, -1, -1);
}

} // namespace grid
