/*
 * Deletes a master record only when no guard query finds a referencing row. Guards and cascade
 * statements run inside one db::Write, so the check and the delete share a transaction. A failing
 * statement is rethrown as DeleteStepError carrying its index; a failure after all statements
 * carries the step count.
 */
#include "masterdata/record_delete.h"
#include "platform/db/write.h"

namespace masterdata {

bool anyRow(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    db::Query q(db, sql);
    for (const QVariant &p : params)
        q.add(p);
    q.exec();
    return q.next();
}

bool deleteGuarded(const QSqlDatabase &db, const QList<DeleteGuard> &guards, const QList<DeleteStep> &steps,
                   std::source_location site)
{
    bool deleted = true;
    try {
        db::Write(db, site).run([&] {
            for (const DeleteGuard &g : guards)
                if (anyRow(db, g.sql, g.params))
                    throw g.refusal;
            for (int i = 0; i < steps.size(); ++i) {
                try {
                    db::Query q(db, steps.at(i).sql);
                    for (const QVariant &p : steps.at(i).params)
                        q.add(p);
                    q.exec();
                    // Only the first statement deletes the record itself. When it removes no row
                    // the lambda returns early, the later steps never run and deleted stays false.
                    if (i == 0 && q.rowsAffected() == 0) {
                        deleted = false;
                        return;
                    }
                } catch (const db::Error &e) {
                    throw DeleteStepError(e, i);
                }
            }
        });
    } catch (const db::Refusal &) {
        throw;
    } catch (const DeleteStepError &) {
        // DeleteStepError derives from db::Error, so it must be caught here first; otherwise the
        // clause below would rewrap it with step set to the step count.
        throw;
    } catch (const db::Error &e) {
        // What the statements left did not fail: the COMMIT did (its kind says whether its answer was lost).
        throw DeleteStepError(e, int(steps.size()));
    }
    return deleted;
}

} // namespace masterdata
