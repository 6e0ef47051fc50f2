// What a replenishment head shows of its take-over of a stock bill (导入, bills::takeOverBill by the rule of its
// kind): the lines of the store bill it wrote.
#pragma once
#include <QSqlDatabase>
#include <QString>

namespace grid {
class Dataset;
}

namespace replenishment {

// The lines of the store bill a take-over wrote, with the goods' names, in goods code order.
void openTakenOverLines(grid::Dataset *into, const QSqlDatabase &db, const QString &billNo);

} // namespace replenishment
