/*
 * Binds a report data set to the provider row whose provider_id is the given supplier code and
 * whose flag is "1".
 */
#include "optical/supplier_record.h"
#include "platform/report/report.h"

namespace optical {

void bindSupplierRecord(report::Report &r, const QString &name, const QSqlDatabase &db, const QString &supplierId)
{
    r.bindQuery(name, db, QStringLiteral("SELECT * FROM provider WHERE provider_id = ? AND flag = ?"),
                {supplierId, QStringLiteral("1")});
}

} // namespace optical
