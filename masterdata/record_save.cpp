#include "masterdata/record_save.h"
#include "platform/db/db.h"

#include <QDate>

namespace masterdata {

QString todayText() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

SaveResult insertNewRecord(const QSqlDatabase &db, const QString &code, const NewRecord &kind)
{
    QString current = code;
    bool moved = false;
    for (int attempt = 0;; ++attempt) {
        try {
            db::Transaction tx(db);
            if (kind.exists(db, current)) {
                const auto next = kind.nextCode(db);
                if (!next)
                    return {SaveOutcome::Refused, current, kind.limitRefusal};
                current = *next;
                moved = true;
            }
            kind.insert(db, current);
            tx.commit();
            return {moved ? SaveOutcome::InsertedUnderNext : SaveOutcome::Inserted, current, {}};
        } catch (const db::Error &e) {
            // Two workstations can pass the existence test together (PostgreSQL); the later insert then fails on
            // the key. Only that case is tried again, with the next free code.
            if (attempt >= 4 || e.kind() != db::ErrorKind::Unique)
                throw;
        }
    }
}

} // namespace masterdata
