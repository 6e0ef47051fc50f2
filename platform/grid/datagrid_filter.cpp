// The data grid's filter row: a cell under each title, laid out with the columns, whose texts filter the dataset.
#include "platform/grid/datagrid.h"
#include "platform/grid/gridparts.h"

#include <QApplication>
#include <QLineEdit>

namespace grid {

// ---- Filter row -----------------------------------------------------------------------------------------------------

void DataGrid::setFilterRowVisible(bool on)
{
    filterRowVisible_ = on;
    if (!on) {
        // Hiding ends the editing of a filter cell; the filter stays as applied.
        activeFilter_ = -1;
        // Focus moves to the view only when the focused widget is one of this grid's filter
        // editors.
        if (auto *f = qobject_cast<QLineEdit *>(QApplication::focusWidget()); f && filterEdits_.contains(f))
            view_->setFocus();
    }
    // Both headers signal geometry changes so that their layout is redone with or without the
    // filter row, before the editors are placed again.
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
        // While the frozen view is visible, the editors of the first frozenCols_ columns live in
        // the frozen header's viewport. They are moved back and forth as that view appears or
        // goes.
        const bool isFrozen = hasFrozen && i < frozenCols_;
        GridHeader *h = isFrozen ? fro : main;
        if (e->parentWidget() != h->viewport()) {
            e->setParent(h->viewport());
        }
        // An editor is hidden when the row is off, when its index has no matching column, or when
        // its column is not visible.
        const bool show = filterRowVisible_ && i < columns_.size() && columns_[i].visible;
        if (show) {
            // Each editor sits inset one pixel inside its section, below the title. A section at
            // 100 with a width of 80 gives x 101 and width 78.
            e->setGeometry(h->sectionViewportPosition(i) + 1, h->titleHeight() + 1, h->sectionSize(i) - 2,
                           h->filterHeight() - 2);
        }
        e->setVisible(show);
    }
}

void DataGrid::filterEdited(int col)
{
    // This only records the editing column. Nothing is filtered until applyFilterRow runs.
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
        // Blank or whitespace-only texts are left out, but non-blank text is passed on untrimmed.
        if (!t.trimmed().isEmpty())
            filters.append({columns_[i].fieldName, t});
    }
    // The dataset is only told when the list differs, so re-applying the same filters sets nothing
    // on it.
    if (filters != dataset_->filterTexts())
        dataset_->setFilterTexts(filters);
}

} // namespace grid
