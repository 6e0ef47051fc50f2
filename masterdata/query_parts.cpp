#include "masterdata/query_parts.h"

#include <QHBoxLayout>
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
    l->addWidget(box, 1);
    l->addWidget(button);
    return w;
}

} // namespace masterdata::parts
