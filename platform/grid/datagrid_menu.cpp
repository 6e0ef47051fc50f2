// The data grid's options menu and its routines (sort by title click, print, restore and save the layout, column
// dialog, filter row), the mouse on the grid that opens it, and the count of the records once the first rows are
// painted.
#include "platform/grid/datagrid.h"
#include "platform/grid/gridparts.h"

#include "platform/grid/layout.h"
#include "platform/grid/setcolumn.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

namespace grid {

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
    if (isDatasetOpen() && !dataset_->isCounted() && !dataset_->isCounting()) {
        ui::guarded([this] { dataset_->countAside(); });
        if (dataset_ && dataset_->isCounted())
            onRecordsCounted(); // counted at once
    }
}

void DataGrid::onRecordsCounted()
{
    if (!isDatasetOpen())
        return;
    // A count the background could not read leaves the window free: the footer says so, and a press that needs the
    // count (the last record, a print) counts then.
    // The scrollbar stands for every record (a thumb being pressed is dragged over all of them).
    view_->doItemsLayout();
    frozen_->doItemsLayout();
    footer_->update();
    if (endWanted_ && dataset_->isCounted()) {
        endWanted_ = false;
        view_->goToEnd();
    }
}

void DataGrid::giveSummedFields()
{
    if (!dataset_)
        return;
    QStringList fields;
    for (const Column &c : columns_)
        if (c.footer.kind == FooterKind::Sum || c.footer.kind == FooterKind::Avg)
            fields << (c.footer.fieldName.isEmpty() ? c.fieldName : c.footer.fieldName);
    dataset_->setSummedFields(fields);
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && isDatasetOpen() && dataset_->isCounted() && !dataset_->isFetchedAll()) {
        // The rows about to be painted are read first, and the records found gone since the count (whose removal
        // the dataset queues) leave before a row is painted, the rows after them moving up and read in turn: no
        // blank row is painted for a record that is not there.
        for (QTableView *v : {static_cast<QTableView *>(view_), static_cast<QTableView *>(frozen_)}) {
            if (watched != v->viewport())
                continue;
            int field = 0; // a field of the statement's, read with its record
            while (field < dataset_->fieldCount() && dataset_->field(field).calculated)
                ++field;
            ui::guarded([&] {
                int rows = -1;
                while (field < dataset_->fieldCount() && rows != dataset_->recordCount() && !dataset_->isFetchedAll()) {
                    rows = dataset_->recordCount();
                    const int top = v->rowAt(0);
                    int bottom = v->rowAt(v->viewport()->height() - 1);
                    if (top < 0)
                        break;
                    bottom = bottom < 0 ? rows - 1 : bottom;
                    for (int r = top; r <= bottom && r < dataset_->recordCount(); ++r)
                        dataset_->value(r, field);
                    QCoreApplication::sendPostedEvents(dataset_, QEvent::MetaCall);
                }
            });
        }
    }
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
    // A count being read in the background is waited for before the preview opens, which prints at once (see print).
    if (target->isDatasetOpen() && target->dataset()->isCounting()
        && !ui::guarded([target] { target->dataset()->recordCount(); }))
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

} // namespace grid
