// Parts shared by the query windows of this folder: a picker panel's grid and a box with its "选择" button side by
// side.
#pragma once
#include "platform/grid/datagrid.h"

#include <QList>
#include <QString>

class QPushButton;

namespace masterdata::parts {

// A read-only whole-row grid over ds, named `name`, for a picker panel.
grid::DataGrid *pickerGrid(const QString &name, grid::Dataset *ds, const QList<grid::Column> &columns);
// The box and its button in one row.
QWidget *withButton(QWidget *parent, QWidget *box, QPushButton *button);

} // namespace masterdata::parts
