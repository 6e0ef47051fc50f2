// The texts a statement binds, checked before the statement is sent.
#pragma once
#include <QSqlDatabase>
#include <QVariantList>

namespace db {

// PostgreSQL keeps no NUL character in a text: a statement whose bound texts hold one is refused before it is sent,
// with a Refusal that says so (kNulInText). SQLite keeps such a text; nothing is refused there. Every statement of
// this layer checks its values itself; code that runs a QSqlQuery of its own calls it before exec().
void checkBoundTexts(const QSqlDatabase &db, const QVariantList &values);
inline const char *const kNulInText = "输入的文字中有空字符（NUL），数据库不能接受，请删去后再试！";

} // namespace db
