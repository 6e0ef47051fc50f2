// The supplier record a batch bill prints: the provider row of a supplier (flag "1"), bound to a report.
#pragma once
#include <QSqlDatabase>
#include <QString>

namespace report {
class Report;
}

namespace optical {

// Binds the supplier's provider row (none when the code names no supplier) to the report's data set `name`.
void bindSupplierRecord(report::Report &r, const QString &name, const QSqlDatabase &db, const QString &supplierId);

} // namespace optical
