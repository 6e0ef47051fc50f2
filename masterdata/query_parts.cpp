/*
 * Builds the supplier picker that windows use, and lays out a box beside its button. The picker is
 * a read-only, row-select grid bound to its own dataset and set inside a hidden picker panel. The
 * window's button opens the panel with the trimmed name-box text. A search refills the dataset
 * through the main database connection. Choosing a row copies the supplier name and code into the
 * two boxes, then runs the caller's callback. An add request opens the supplier window modelessly.
 */
#include "masterdata/query_parts.h"
#include "masterdata/lens_store.h"
#include "masterdata/suppliers.h"
#include "platform/grid/dataset.h"
#include "common/context.h"
#include "common/forms.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace masterdata::parts {

grid::DataGrid *pickerGrid(const QString &name, grid::Dataset *ds, const QList<grid::Column> &columns)
{
    auto *g = new grid::DataGrid;
    g->setObjectName(name);
    g->setColumns(columns);
    g->setReadOnly(true);
    g->setRowSelect(true);
    g->setDataset(ds);
    return g;
}

QWidget *withButton(QWidget *parent, QWidget *box, QPushButton *button)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    // Stretch factor 1 gives the box all spare width while the button keeps its natural size.
    l->addWidget(box, 1);
    l->addWidget(button);
    return w;
}

SupplierPicker supplierPicker(QWidget *window, const ui::PickerPanel::Names &names, const QString &datasetName,
                              int codeWidth, int nameWidth, QPushButton *button, QLineEdit *nameBox,
                              QLineEdit *codeBox, const std::function<void()> &chosen)
{
    // Parenting to the window ties the dataset's lifetime to it.
    auto *ds = new grid::Dataset(window);
    ds->setObjectName(datasetName);
    auto *panel = new ui::PickerPanel(names, window);
    auto *g = pickerGrid(names.list, ds,
                         {grid::column("provider_id", "单位编号", codeWidth),
                          grid::column("provider_name", "单位名称", nameWidth)});
    panel->setList(g, g->view());
    panel->hide();
    // The panel is the context object, so these connections end when the panel is destroyed.
    QObject::connect(button, &QPushButton::clicked, panel,
                     [panel, nameBox] { panel->open(nameBox->text().trimmed()); });
    QObject::connect(panel, &ui::PickerPanel::searchRequested, panel,
                     [ds](const QString &t) { lens::openSupplierPicker(ds, DM->ADOConnection, t); });
    QObject::connect(panel, &ui::PickerPanel::chosen, panel, [ds, nameBox, codeBox, chosen](int row) {
        nameBox->setText(ds->value(row, QStringLiteral("provider_name")).toString());
        codeBox->setText(ds->value(row, QStringLiteral("provider_id")).toString());
        // The callback runs only after both boxes are filled, so it can read them.
        chosen();
    });
    QObject::connect(panel, &ui::PickerPanel::addRequested, panel, [window] {
        ui::guarded([window] { forms::open<TForm_ghsxx>(window, forms::ShowMode::Modeless); });
    });
    return {panel, ds};
}

} // namespace masterdata::parts
