// Parts shared by the query windows of this folder: a picker panel's grid and a box with its "选择" button side by
// side.
#pragma once
#include "platform/grid/datagrid.h"
#include "platform/ui/picker.h"

#include <QList>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;

namespace masterdata::parts {

// A read-only whole-row grid over ds, named `name`, for a picker panel.
grid::DataGrid *pickerGrid(const QString &name, grid::Dataset *ds, const QList<grid::Column> &columns);
// The box and its button in one row.
QWidget *withButton(QWidget *parent, QWidget *box, QPushButton *button);

// The supplier picker of a query window: its panel (hidden until `button` opens it on the name box's text; its add
// button opens the supplier window), a list over a dataset of its own named `datasetName` showing code and name in
// the widths given, searched by the text typed; a chosen supplier's name and code go into the boxes, then `chosen`
// runs.
struct SupplierPicker {
    ui::PickerPanel *panel;
    grid::Dataset *list;
};
SupplierPicker supplierPicker(QWidget *window, const ui::PickerPanel::Names &names, const QString &datasetName,
                              int codeWidth, int nameWidth, QPushButton *button, QLineEdit *nameBox,
                              QLineEdit *codeBox, const std::function<void()> &chosen);

} // namespace masterdata::parts
