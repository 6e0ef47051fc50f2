// Deleting a master record: ordered guards, each refusing (db::Refusal) with its own message while another table
// still names the record, then the record and its dependent rows in one transaction.
#pragma once
#include "platform/db/db.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <source_location>

namespace masterdata {

// One guard: a statement that returns a row while the record is named somewhere ("SELECT 1 FROM … WHERE x = ?"),
// with the parameters it binds, and the refusal thrown then.
struct DeleteGuard {
    QString sql;
    QVariantList params;
    db::Refusal refusal;
};

// One statement of the cascade with its parameters.
struct DeleteStep {
    QString sql;
    QVariantList params;
};

// A database failure in the cascade; step is the index of the failing statement, or the number of statements when
// the commit failed. The transaction has been rolled back.
class DeleteStepError : public db::Error {
public:
    DeleteStepError(const db::Error &cause, int step)
        : db::Error(cause.text(), cause.code(), cause.kind(), cause.statement(), cause.driverText()), step_(step)
    {
    }
    int step() const { return step_; }
private:
    int step_;
};

// Runs the guards in order (the first that finds a row throws its refusal), then the steps; the first step deletes
// the record itself. Guards and steps run in one transaction, so a bill posted meanwhile cannot slip between check and
// delete. True when the record and its dependent rows are gone; false when the record's own statement deleted no row
// (another company's record, or already gone): nothing changed. The write's site is the caller's (db::Write).
bool deleteGuarded(const QSqlDatabase &db, const QList<DeleteGuard> &guards, const QList<DeleteStep> &steps,
                   std::source_location site = std::source_location::current());

// True when the statement returns a row.
bool anyRow(const QSqlDatabase &db, const QString &sql, const QVariantList &params);

} // namespace masterdata
