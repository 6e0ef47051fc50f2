/*
 * Reads the rows of a read-only statement straight from SQLite's C interface, on the connection Qt
 * opened. start gives the statement to readThroughDoor with a check that refuses writes, trailing
 * statements and parameters it cannot bind. It then runs the first step, throws on its failure,
 * and records each column's name and its type as Qt's driver would report it. next steps on and
 * throws on failure, and the column accessors read the current row. finish finalises the statement
 * and resets the state; start and the destructor both call it.
 */
#include "platform/grid/dataset_sqlite.h"
#include "platform/db/db.h"
#include "platform/db/door.h"
#include "platform/db/sqlite_direct.h"

#include <QMetaType>
#include <QSqlDriver>
#include <sqlite3.h>
#include <utility>

namespace grid {

namespace {

// The type Qt's SQLite driver gives a column of a declared type.
int typeOfDeclared(const QString &declared)
{
    // The whole lower-cased name must match, except for the numeric prefix: "NUMERIC(12,2)" gives
    // Double, while "bigint" or "varchar(20)" give QString.
    const QString t = declared.toLower();
    if (t == QLatin1String("integer") || t == QLatin1String("int"))
        return QMetaType::Int;
    if (t == QLatin1String("double") || t == QLatin1String("float") || t == QLatin1String("real") ||
        t.startsWith(QLatin1String("numeric")))
        return QMetaType::Double;
    if (t == QLatin1String("blob"))
        return QMetaType::QByteArray;
    if (t == QLatin1String("boolean") || t == QLatin1String("bool"))
        return QMetaType::Bool;
    return QMetaType::QString;
}

// The type Qt's SQLite driver gives an expression, from the storage class of its first value.
int typeOfStorage(int storage)
{
    // start passes -1 when there is no row; like SQLITE_NULL, that gives UnknownType.
    switch (storage) {
    case SQLITE_INTEGER: return QMetaType::Int;
    case SQLITE_FLOAT: return QMetaType::Double;
    case SQLITE_BLOB: return QMetaType::QByteArray;
    case SQLITE_TEXT: return QMetaType::QString;
    default: return QMetaType::UnknownType;
    }
}

} // namespace

SqliteRows::~SqliteRows() { finish(); }

void SqliteRows::finish()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
    // db_ and sql_ stay as they were; start sets them again before it can raise any failure.
    stmt_ = nullptr;
    names_.clear();
    types_.clear();
    atRow_ = false;
    failed_ = false;
    failure_ = QSqlError();
}

bool SqliteRows::start(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    finish();
    // One statement that reads, with every value bound as Qt's driver binds it: anything else goes through Qt's
    // driver, which runs it once.
    const auto take = [&](sqlite3_stmt *stmt, const QChar *tail) {
        const QString rest = QString(tail).trimmed();
        if (!sqlite3_stmt_readonly(stmt) || !(rest.isEmpty() || rest == QLatin1String(";")))
            return false;
        if (sqlite3_bind_parameter_count(stmt) != params.size())
            return false;
        for (int i = 0; i < params.size(); ++i)
            if (!db::sqlite::bindValue(stmt, i + 1, params[i]))
                return false;
        return true;
    };
    // The first step runs inside readThroughDoor and only records its failure. The failure is
    // raised below, once db_ and sql_ are set, so the error names this statement.
    if (!db::sqlite::readThroughDoor(db, sql, &stmt_, take, [this] { step(); }))
        return false;
    db_ = db;
    sql_ = sql;
    if (failed_)
        raiseFailure();
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        // Double quotes are stripped from column names.
        names_.push_back(QString(reinterpret_cast<const QChar *>(sqlite3_column_name16(stmt_, i))).remove(QLatin1Char('"')));
        const QString declared = QString(reinterpret_cast<const QChar *>(sqlite3_column_decltype16(stmt_, i)));
        // The declared type wins. Otherwise the first row's storage class is used, or UnknownType
        // when the result is empty.
        types_.push_back(!declared.isEmpty() ? typeOfDeclared(declared)
                                             : typeOfStorage(atRow_ ? sqlite3_column_type(stmt_, i) : -1));
    }
    return true;
}

void SqliteRows::step()
{
    const int rc = sqlite3_step(stmt_);
    atRow_ = rc == SQLITE_ROW;
    // SQLITE_DONE ends the rows without a failure; every other code, busy or interrupted included,
    // counts as a failure.
    failed_ = rc != SQLITE_ROW && rc != SQLITE_DONE;
    if (failed_)
        failure_ = db::sqlite::stepError(stmt_, rc);
}

void SqliteRows::raiseFailure()
{
    // The flag is cleared and the error moved out before throwing, so no stale failure remains
    // after the throw.
    failed_ = false;
    db::raise(db_, std::exchange(failure_, QSqlError()), sql_);
}

void SqliteRows::next()
{
    // Past the last row nothing happens, so a finished statement is never stepped again.
    if (!atRow_)
        return;
    step();
    if (failed_)
        raiseFailure();
}

SqliteRows::Storage SqliteRows::storage(int column) const { return Storage(sqlite3_column_type(stmt_, column)); }

int64_t SqliteRows::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double SqliteRows::real(int column) const { return sqlite3_column_double(stmt_, column); }

QByteArrayView SqliteRows::text(int column) const
{
    // The pointer is taken before the byte count, because sqlite3_column_text may convert the
    // value and the count then gives the converted length. The view is valid only until the next
    // step or finish.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return QByteArrayView(p, sqlite3_column_bytes(stmt_, column));
}

QByteArray SqliteRows::blob(int column) const
{
    // The blob is copied into a QByteArray, so unlike text() it outlives the current row.
    const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
    return QByteArray(p, sqlite3_column_bytes(stmt_, column));
}

} // namespace grid
