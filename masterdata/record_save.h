// Saving a master record: whether a save inserts or updates is the window's state (a new record or a loaded one),
// never the outcome of a failed insert, so a save can't overwrite another record.
#pragma once
#include "masterdata/record_delete.h"
#include "database/schema/schema.h"
#include "platform/db/record_stamp.h"
#include "platform/db/write.h"
#include "platform/ui/ui.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <source_location>

namespace masterdata {

enum class SaveOutcome {
    Inserted,          // a new record under the code shown
    InsertedUnderNext, // the code shown was taken meanwhile (another workstation): inserted under code instead
    Updated,           // the loaded record was changed
    NoRow,             // the update changed no row (another company's record, or deleted meanwhile)
};

// A save a rule refuses throws db::Refusal and changes nothing; the other outcomes are returned.
struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Inserted;
    QString code;         // the code the record has now
    db::RowStamp stamp{}; // Updated: the record's stamp after the change, for a window that stays on the record
};

// How a kind of record is inserted: whether a code is in use, the next free code (std::nullopt past the kind's
// limit, refused with limitRefusal), and the insert itself. Runs in one transaction; when the insert meets a code
// that another workstation committed in the meantime, it tries again with the next free code. The write's site is the
// caller's (db::Write).
struct NewRecord {
    std::function<bool(const QSqlDatabase &, const QString &code)> exists;
    std::function<std::optional<QString>(const QSqlDatabase &)> nextCode;
    std::function<void(const QSqlDatabase &, const QString &code)> insert;
    db::Refusal limitRefusal{QString(), QString()};
};
SaveResult insertNewRecord(const QSqlDatabase &db, const QString &code, const NewRecord &kind,
                           std::source_location site = std::source_location::current());

// Runs a store's write that answers a value (a SaveResult) as one db::Write, its checks inside: the answer once the
// COMMIT said the work is stored; throws as db::Write::run does. The write's site is the caller's.
template <typename Work>
auto writeAnswering(const QSqlDatabase &db, Work &&work, std::source_location site = std::source_location::current())
    -> decltype(work())
{
    std::optional<decltype(work())> answer;
    db::Write(db, site).run([&] { answer.emplace(work()); });
    return std::move(*answer);
}

// Changes the loaded record (the UPDATE's SET list and WHERE, each with its parameters) unless another workstation
// saved it after read was taken: that save is refused (db::Refusal naming who made it) and nothing changes. Updated,
// or NoRow when the WHERE finds no row. Runs inside the caller's transaction; the change is recorded as
// ChangeAuthor()'s.
SaveResult updateLoaded(const QSqlDatabase &db, const QString &table, const QString &sets, const QVariantList &setParams,
                        const QString &where, const QVariantList &whereParams, const db::RowStamp &read,
                        const QString &code);

// Refuses a record whose text is longer than its column before the database is asked (db::Refusal with the caption
// and the box to focus), naming the field by its caption and its limit ("商品条码最多50个字符…").
void refuseLongTexts(const QString &table, const QList<schema::FieldText> &fields,
                     const QString &caption = ui::kInfo, const QString &focus = QString());

// The date of a save as stored ("yyyy-mm-dd").
QString todayText();

} // namespace masterdata
