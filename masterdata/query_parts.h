// Parts shared by the query windows of this folder: grid columns in one line, a picker panel's grid, and a box with
// its "选择" button side by side.
#pragma once
#include "platform/grid/datagrid.h"

#include <QList>
#include <QString>

class QPushButton;

namespace masterdata::parts {

grid::Column column(const QString &field, const QString &title, int width = 70, bool visible = true);
// A read-only whole-row grid over ds, named `name`, for a picker panel.
grid::DataGrid *pickerGrid(const QString &name, grid::Dataset *ds, const QList<grid::Column> &columns);
// The box and its button in one row.
QWidget *withButton(QWidget *parent, QWidget *box, QPushButton *button);

} // namespace masterdata::parts
