// The layout of a record window: its boxes in labelled rows, its buttons below them.
#pragma once
#include <QList>
#include <QString>
#include <utility>

class QWidget;

namespace ui {

// A labelled row per box, in order, and below them the buttons at the right end of a row.
void formLayout(QWidget *window, const QList<std::pair<QString, QWidget *>> &rows, const QList<QWidget *> &buttons);

} // namespace ui
