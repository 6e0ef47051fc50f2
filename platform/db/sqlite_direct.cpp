#include "platform/db/sqlite_direct.h"


#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>

namespace db::sqlite {

sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

QSqlError stepError(sqlite3_stmt *stmt, int rc)
{
    // SQLITE_ERROR is generic, and the reset gives the cause.
    sqlite3 *h = sqlite3_db_handle(stmt);
    if (rc == SQLITE_ERROR)
        rc = sqlite3_reset(stmt);
    const QSqlError e(QStringLiteral("Unable to fetch row"),
                      QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(h))), QSqlError::ConnectionError,
                      QString::number(rc));
    sqlite3_reset(stmt);
    return e;
}

sqlite3_stmt *statementOf(const QSqlQuery &q)
{
    const QSqlResult *r = q.result();
    if (!r)
        return nullptr;
    const QVariant h = r->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(h.constData());
}

bool bindValue(sqlite3_stmt *stmt, int index, const QVariant &v, QByteArray *keep)
{
    if (v.isNull())
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString *s = static_cast<const QString *>(v.constData());
        if (s->isNull())
            return sqlite3_bind_null(stmt, index) == SQLITE_OK;
        // An ASCII text is UTF-8 as it stands, the encoding of the sets: bound from `keep`, SQLite stores it as it
        // comes. It is bound with its ending zero, so that SQLite need not copy it to add one wherever a function
        // reads it (a CHECK's length(), trim()). Any other text, and one holding a zero character, goes in as
        // UTF-16, copied, as Qt's driver binds it: SQLite's own conversion keeps even a lone half of a surrogate
        // pair as the driver would.
        if (keep) {
            Q_ASSERT(keep->capacity() - keep->size() >= textRoom(v));
            const qsizetype at = keep->size();
            char *out = keep->data() + at;
            bool ascii = true;
            for (qsizetype i = 0; ascii && i < s->size(); ++i) {
                const char16_t c = s->at(i).unicode();
                ascii = c < 0x80 && c != 0;
                out[i] = char(c);
            }
            if (ascii) {
                out[s->size()] = '\0';
                keep->resize(at + s->size() + 1); // within the reserved room: nothing moves
                return sqlite3_bind_text(stmt, index, keep->constData() + at, -1, SQLITE_STATIC) == SQLITE_OK;
            }
        }
        return sqlite3_bind_text16(stmt, index, s->utf16(), int(s->size() * sizeof(char16_t)), SQLITE_TRANSIENT)
               == SQLITE_OK;
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, v.toInt()) == SQLITE_OK;
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, v.toDouble()) == SQLITE_OK;
    default:
        return false;
    }
}

qsizetype textRoom(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? static_cast<const QString *>(value.constData())->size() + 1 : 0;
}

QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    }
}

} // namespace db::sqlite
