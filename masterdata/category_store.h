// The goods categories' SQL.
#pragma once
#include "masterdata/record_save.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace masterdata::CategoryStore {

// "01" … "99"; std::nullopt once "99" is in use.
std::optional<QString> nextCode(const QSqlDatabase &db);
// The limit message of nextCode.
db::Refusal limitRefusal(); // "你最多增加99个商品小类！"
// A new category (a code taken meanwhile gives the next free one) or a change of a stored one. The code of a stored
// category never changes; a new name is copied into its goods' class_name in the same transaction.
SaveResult save(const QSqlDatabase &db, const QString &classId, const QString &name, const QString &note, bool isNew);
// Refused while goods of the category exist.
bool remove(const QSqlDatabase &db, const QString &classId);

} // namespace masterdata::CategoryStore
