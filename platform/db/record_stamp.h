// Optimistic saves. A record that several workstations edit carries a change counter (row_version) and the user of
// its last change (changed_by). A window keeps the stamp it read with the record; its save compares the counter in
// the UPDATE's WHERE and raises it, so a record another workstation saved in the meantime is never overwritten: the
// save is refused, naming who changed it.
#pragma once
#include "platform/db/db.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace db {

struct RowStamp {
    qint64 version = -1; // -1: not read (no stored record was loaded)
    QString changedBy;
    bool isRead() const { return version >= 0; }
};

// Thrown by a stamped update when the stored record's counter is no longer the one read. Its text is the message
// the window shows.
class RecordChanged : public Error {
public:
    explicit RecordChanged(const QString &changedBy);
    QString changedBy() const { return changedBy_; }
private:
    QString changedBy_;
};

// The select-list items of a stamp ("row_version, changed_by", or each with "alias.") and the stamp of such a row.
QString stampColumns(const QString &alias = QString());
RowStamp stampOf(const QVariant &version, const QVariant &changedBy);

// The stamp of the row of table that where picks; not read when there is none.
RowStamp readStamp(const QSqlDatabase &db, const QString &table, const QString &where, const QVariantList &params);

// UPDATE table SET sets, row_version = row_version + 1, changed_by = user WHERE where AND row_version = read's.
// sets may be empty (the record's other tables were rewritten: the header only records the change). An unread
// stamp updates without the comparison. Returns the rows changed (0: no such row) and leaves the new stamp in
// *read. Throws RecordChanged when the row is there with another counter; nothing is changed then.
int updateStamped(const QSqlDatabase &db, const QString &table, const QString &sets, const QVariantList &setParams,
                  const QString &where, const QVariantList &whereParams, RowStamp *read, const QString &user);

} // namespace db
