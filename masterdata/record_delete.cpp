#include "masterdata/record_delete.h"

namespace masterdata {

bool anyRow(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    db::Query q(db, sql);
    for (const QVariant &p : params)
        q.add(p);
    q.exec();
    return q.next();
}

bool deleteGuarded(const QSqlDatabase &db, const QList<DeleteGuard> &guards, const QList<DeleteStep> &steps)
{
    db::Transaction tx(db);
    for (const DeleteGuard &g : guards)
        if (anyRow(db, g.sql, g.params))
            throw g.refusal;
    for (int i = 0; i < steps.size(); ++i) {
        try {
            db::Query q(db, steps.at(i).sql);
            for (const QVariant &p : steps.at(i).params)
                q.add(p);
            q.exec();
            if (i == 0 && q.rowsAffected() == 0)
                return false;
        } catch (const db::Error &e) {
            throw DeleteStepError(e, i);
        }
    }
    try {
        tx.commit();
    } catch (const db::Error &e) {
        throw DeleteStepError(e, int(steps.size()));
    }
    return true;
}

} // namespace masterdata
