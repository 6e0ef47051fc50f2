/*
 * Implements optimistic saves: a stamped UPDATE raises row_version and records changed_by, and
 * with a read stamp also requires the counter read, so no rows changed means either no row or a
 * newer save. readStamp then reloads the stamp, to name who changed it or to keep the new stamp
 * for the next save.
 */
#include "platform/db/record_stamp.h"

namespace db {

// A blank name shows as the generic other-user wording; changedBy() keeps the trimmed name,
// possibly empty.
RecordChanged::RecordChanged(const QString &changedBy)
    : Error(QStringLiteral("保存失败：这条记录在您读取之后已被%1修改，请重新读取后再修改！")
                .arg(changedBy.trimmed().isEmpty() ? QStringLiteral("其他用户") : changedBy.trimmed())),
      changedBy_(changedBy.trimmed())
{
}

QString stampColumns(const QString &alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return a + QStringLiteral("row_version, ") + a + QStringLiteral("changed_by");
}

RowStamp stampOf(const QVariant &version, const QVariant &changedBy)
{
    // A NULL or missing counter gives the unread stamp (version -1).
    if (!version.isValid() || version.isNull())
        return {};
    return {version.toLongLong(), changedBy.toString()};
}

RowStamp readStamp(const QSqlDatabase &db, const QString &table, const QString &where, const QVariantList &params)
{
    Result r = exec(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(stampColumns(), table, where), params);
    return r.next() ? stampOf(r.value(0), r.value(1)) : RowStamp{};
}

int updateStamped(const QSqlDatabase &db, const QString &table, const QString &sets, const QVariantList &setParams,
                  const QString &where, const QVariantList &whereParams, RowStamp *read, const QString &user)
{
    QString sql = QStringLiteral("UPDATE %1 SET ").arg(table);
    if (!sets.isEmpty())
        sql += sets + QStringLiteral(", ");
    sql += QStringLiteral("row_version = row_version + 1, changed_by = ? WHERE (%1)").arg(where);
    QVariantList p = setParams;
    // Binding order follows the placeholders: set values, the user, the where values, then the
    // read counter.
    p << user << whereParams;
    const bool compare = read && read->isRead();
    if (compare) {
        sql += QStringLiteral(" AND row_version = ?");
        p << read->version;
    }
    const int n = exec(db, sql, p).numRowsAffected();
    // Re-reading tells a changed row (stamp found) from a missing one (returns 0).
    if (n == 0 && compare) {
        const RowStamp stored = readStamp(db, table, where, whereParams);
        if (stored.isRead())
            throw RecordChanged(stored.changedBy);
    }
    // E.g. version 5 read: after the save *read holds 6 and this user.
    if (n > 0 && read)
        *read = readStamp(db, table, where, whereParams);
    return n;
}

} // namespace db
