#include "database/records/company.h"
#include "platform/db/db.h"

#include <stdexcept>

namespace records {

QString companyNumber(const QVariant &stored)
{
    const QString text = stored.isNull() ? QString() : stored.toString().trimmed();
    return text.isNull() ? QStringLiteral("") : text;
}

Company companyInWrite(const QSqlDatabase &db)
{
    if (!db::inTransaction(db))
        throw std::logic_error("the company's number is read for a write inside that write");
    // PostgreSQL: shared, so such writes never wait for each other, only for the write that changes the number.
    // SQLite: the write already holds the set's file.
    const QString held = db::engineOf(db) == db::Engine::PostgreSQL ? QStringLiteral(" FOR SHARE") : QString();
    db::Result q = db::exec(db, QStringLiteral("SELECT factory_id, factory_name FROM factory_info WHERE id = ?") + held,
                            {1});
    if (!q.next())
        return {companyNumber(QVariant()), QString()};
    return {companyNumber(q.value(0)), q.value(1).toString()};
}

QString companyNumberSql()
{
    return QStringLiteral("(SELECT COALESCE(TRIM(factory_id), '') FROM factory_info WHERE id = 1)");
}

QString heldUnder(const QString &column, const QString &number)
{
    return QStringLiteral("COALESCE(%1, '') = %2").arg(column, number);
}

void takeUnnumberedRecords(const QSqlDatabase &db, const QString &number)
{
    const QString to = companyNumber(number);
    const QString none = QStringLiteral("");
    // The company row is locked for the rest of the write, so two workstations never both take the records, and a
    // write of a record under the company's number (companyInWrite) runs wholly before or after this one.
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

void recordSuppliedGoods(const QSqlDatabase &db, const QString &supplier, const QString &goods)
{
    const QString company = companyInWrite(db).number;
    if (!db::scalar(db,
                    QStringLiteral("SELECT 1 FROM provide_list WHERE provider_id = ? AND material_id = ? AND ")
                        + heldUnder(QStringLiteral("factory_id")),
                    {supplier, goods, company})
             .isValid())
        db::exec(db, QStringLiteral("INSERT INTO provide_list (material_id, provider_id, factory_id) VALUES (?, ?, ?)"),
                 {goods, supplier, company});
}

} // namespace records
