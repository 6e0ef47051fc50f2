/*
 * Builds a record window's layout: a form of labelled rows above a button row pushed right by a
 * stretch.
 */
#include "platform/ui/form_layout.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace ui {

void formLayout(QWidget *window, const QList<std::pair<QString, QWidget *>> &rows, const QList<QWidget *> &buttons)
{
    auto *form = new QFormLayout;
    for (const auto &[label, box] : rows)
        form->addRow(label, box);
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *b : buttons)
        row->addWidget(b);
    // Passing the window makes this its top layout, so the window must not have a layout yet.
    auto *lay = new QVBoxLayout(window);
    lay->addLayout(form);
    lay->addLayout(row);
}

} // namespace ui
