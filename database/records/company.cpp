#include "database/records/company.h"
#include "platform/db/db.h"

namespace records {

QString companyNumber(const QVariant &stored)
{
    const QString text = stored.isNull() ? QString() : stored.toString().trimmed();
    return text.isNull() ? QStringLiteral("") : text;
}

void takeUnnumberedRecords(const QSqlDatabase &db, const QString &number)
{
    const QString to = companyNumber(number);
    const QString none = QStringLiteral("");
    // The company row is locked for the rest of the write, so two workstations never both take the records.
    const QVariant current = db::scalar(db,
                                        QStringLiteral("SELECT factory_id FROM factory_info WHERE id = ?")
                                            + db::dialect::forUpdate(db::engineOf(db)),
                                        {1});
    if (to.isEmpty() || !companyNumber(current).isEmpty())
        return;
    db::exec(db, QStringLiteral("UPDATE provider SET factory_id = ? WHERE factory_id = ? OR factory_id IS NULL"),
             {to, none});
    db::exec(db, QStringLiteral("UPDATE ygb SET factory_id = ? WHERE factory_id = ? OR factory_id IS NULL"), {to, none});
    db::exec(db,
             QStringLiteral("UPDATE provide_list SET factory_id = ? WHERE factory_id = ? AND NOT EXISTS (SELECT 1 FROM "
                            "provide_list n WHERE n.provider_id = provide_list.provider_id AND n.material_id = "
                            "provide_list.material_id AND n.factory_id = ?)"),
             {to, none, to});
}

} // namespace records
