/*
 * Helpers for saving master records. A length check becomes a refusal, today's date is given as
 * stored text, and a stamped update turns a concurrent change into a refusal. An insert loop moves
 * to the next free code when the code shown is taken. insertNewRecord runs each attempt as its own
 * db::Write, so a retry starts a fresh transaction.
 */
#include "masterdata/record_save.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "common/context.h"
#include "platform/ui/ui.h"

#include <QDate>

namespace masterdata {

void refuseLongTexts(const QString &table, const QList<schema::FieldText> &fields, const QString &caption,
                     const QString &focus)
{
    try {
        schema::checkTextLengths(table, fields);
    } catch (const db::Error &e) {
        // The length error's text becomes the refusal message, shown under the caller's caption
        // with the caller's box to focus.
        throw db::Refusal(caption, e.text(), focus);
    }
}

QString todayText() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

SaveResult updateLoaded(const QSqlDatabase &db, const QString &table, const QString &sets, const QVariantList &setParams,
                        const QString &where, const QVariantList &whereParams, const db::RowStamp &read,
                        const QString &code)
{
    // updateStamped works on this copy of the read stamp through a pointer. The result returns it,
    // so a window that stays on the record holds the stamp after the change.
    db::RowStamp stamp = read;
    try {
        const int n = db::updateStamped(db, table, sets, setParams, where, whereParams, &stamp, ChangeAuthor());
        return {n > 0 ? SaveOutcome::Updated : SaveOutcome::NoRow, code, stamp};
    } catch (const db::RecordChanged &e) {
        throw db::Refusal(ui::kInfo, e.text());
    }
}

SaveResult insertNewRecord(const QSqlDatabase &db, const QString &code, const NewRecord &kind,
                           std::source_location site)
{
    QString current = code;
    bool moved = false;
    // At most five attempts (attempt 0 to 4): a unique-key failure on attempt 4 is rethrown. Once
    // any attempt switched to another code, moved stays true, so the outcome reports
    // InsertedUnderNext.
    for (int attempt = 0;; ++attempt) {
        try {
            db::Write(db, site).run([&] {
                if (kind.exists(db, current)) {
                    const auto next = kind.nextCode(db);
                    if (!next)
                        throw kind.limitRefusal;
                    current = *next;
                    moved = true;
                }
                kind.insert(db, current);
            });
            return {moved ? SaveOutcome::InsertedUnderNext : SaveOutcome::Inserted, current};
        } catch (const db::Refusal &) {
            throw;
        } catch (const db::Error &e) {
            // Two workstations can pass the existence test together (PostgreSQL); the later insert then fails on
            // the key. Only that case is tried again, with the next free code.
            if (attempt >= 4 || e.kind() != db::ErrorKind::Unique)
                throw;
        }
    }
}

} // namespace masterdata
