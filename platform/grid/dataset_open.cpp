// Opening a dataset: a statement run (with positional or named marks, or on one table's columns) and its rows
// loaded, read through SQLite's own interface where it can (dataset_sqlite.h) and otherwise through Qt's driver; rows
// given from memory; the statement run again.
#include "platform/grid/dataset.h"
#include "platform/grid/dataset_internal.h"

#include "platform/db/bound_texts.h"
#include "platform/db/db.h"
#include "platform/db/door.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace grid {

namespace {
// A list of column names, each read as one plain name in a statement (a page key is put into the page's statement).
bool isPlainNameList(const QString &names)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_]*\\s*(,\\s*[A-Za-z_][A-Za-z0-9_]*\\s*)*$"));
    return plain.match(names).hasMatch();
}
} // namespace

void Dataset::rowsLoaded()
{
    original_.assign(rows_.size(), {});
    state_.assign(rows_.size(), Stored);
    open_ = true;
    findTableColumns();
}

void Dataset::loadQuery(QSqlQuery &q)
{
    const std::vector<FieldKind> kinds = setRecordFields(q.record());
    rows_.clear();
    while (q.next())
        rows_.push_back(rowOf(q, kinds));
    rowsLoaded();
}

std::vector<QVariant> Dataset::rowOf(const QSqlQuery &q, const std::vector<FieldKind> &kinds) const
{
    const size_t n = kinds.size();
    std::vector<QVariant> row;
    row.reserve(n + calcFields_.size());
    for (size_t i = 0; i < n; ++i)
        row.push_back(normalise(q.value(int(i)), kinds[i]));
    row.resize(n + calcFields_.size());
    return row;
}

bool Dataset::positionalOf(const QString &sql, const QVariantMap &named, QString &positional, QVariantList &params)
{
    positional.clear();
    params.clear();
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            positional += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            positional += c;
            continue;
        }
        if (c == QLatin1Char('?'))
            return false; // positional marks of their own: left to the driver
        if (c == QLatin1Char(':') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char(':')) {
            positional += QStringLiteral("::"); // a cast
            ++i;
            continue;
        }
        const auto nameChar = [](QChar ch, bool first) {
            return ch == QLatin1Char('_') || (ch.unicode() < 128 && (first ? ch.isLetter() : ch.isLetterOrNumber()));
        };
        if (c == QLatin1Char(':') && i + 1 < sql.size() && nameChar(sql[i + 1], true)) {
            qsizetype end = i + 1;
            while (end < sql.size() && nameChar(sql[end], false))
                ++end;
            const QString name = sql.mid(i, end - i);
            if (named.contains(name))
                params << named.value(name);
            else if (named.contains(name.mid(1)))
                params << named.value(name.mid(1));
            else
                return false;
            positional += QLatin1Char('?');
            i = end - 1;
            continue;
        }
        positional += c;
    }
    return true;
}

void Dataset::execRead(QSqlQuery &q, const QString &sql, const std::function<void(QSqlQuery &)> &bind) const
{
    q.setForwardOnly(true);
    // Numerics arrive as their exact decimal text (PostgreSQL), never through a double.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    db::runThroughDoor(db_, q, sql, bind);
}

void Dataset::open(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    params_ = params;
    namedParams_ = false;
    runQuery(db, sql, [&](QSqlQuery &q) {
        for (const auto &p : params)
            q.addBindValue(p);
    }, &params);
}

void Dataset::openNamed(const QSqlDatabase &db, const QString &sql, const QVariantMap &params)
{
    // As a statement with positional marks where every name has its value: its rows can then be read as they are
    // needed.
    QString positional;
    QVariantList values;
    if (positionalOf(sql, params, positional, values)) {
        open(db, positional, values);
        return;
    }
    named_ = params;
    namedParams_ = true;
    runQuery(db, sql, [&](QSqlQuery &q) {
        for (auto it = params.begin(); it != params.end(); ++it)
            q.bindValue(it.key(), it.value());
    });
}

void Dataset::runQuery(const QSqlDatabase &db, const QString &sql, const std::function<void(QSqlQuery &)> &bind,
                       const QVariantList *positional)
{
    emptyRows();
    db_ = db;
    sql_ = sql;
    try {
        // Every read of the grid (this one, its later pages, its count and sums) goes through the statement door
        // (execRead, and SQLite's reader).
        db::reconnectIfLost(db);
        // The rest is read as it is needed where nothing asks for all of it at once: no table to write, no sort or
        // filter, and no transaction (whose rows could be rolled back before the rest is read). With a page key of
        // plain column names its rows are read in the key's order, by pages; on SQLite also without one (the first
        // rows, then all). On SQLite a reading statement is read through SQLite's own interface (see
        // dataset_sqlite.h); whatever that reader does not take runs through Qt's driver.
        if (positional) {
            const bool lazy = table_.isEmpty() && sortField_ < 0 && filters_.isEmpty() && !db::inTransaction(db);
            const bool keyed = lazy && isPlainNameList(pageKey_);
            if (keyed || db::engineOf(db) == db::Engine::SQLite) {
                reader_ = std::make_unique<Reader>();
                if (keyed)
                    for (const QString &k : pageKey_.split(QLatin1Char(',')))
                        reader_->keys << k.trimmed();
                readFirstRows(lazy);
                rowsLoaded();
                if (reader_->exhausted)
                    endReader();
                rebuildOrder();
                endReset(-1);
                if (!reader_)
                    freeRetired(); // no count follows
                return;
            }
        }
        QSqlQuery q(db);
        execRead(q, sql, bind);
        loadQuery(q);
        freeRetired();
    } catch (...) {
        freeRetired();
        endReader();
        open_ = false;
        rows_.clear();
        endReset(-1);
        throw;
    }
    rebuildOrder();
    endReset(-1);
}

void Dataset::load(QSqlQuery &executed)
{
    endReader();
    sql_.clear();
    beginReset();
    loadQuery(executed);
    rebuildOrder();
    endReset(-1);
}

void Dataset::setRows(const QList<Field> &fields, std::vector<std::vector<QVariant>> rows)
{
    endReader();
    sql_.clear();
    beginReset();
    fields_.assign(fields.begin(), fields.end());
    applyFieldOverrides();
    rows_ = std::move(rows);
    for (auto &r : rows_) {
        r.resize(fields_.size());
        for (size_t i = 0; i < fields_.size(); ++i)
            if (!fields_[i].calculated)
                r[i] = normalise(r[i], fields_[i].kind);
    }
    original_.assign(rows_.size(), {});
    state_.assign(rows_.size(), Stored);
    open_ = true;
    findTableColumns();
    rebuildOrder();
    endReset(-1);
}

void Dataset::requery()
{
    if (sql_.isEmpty())
        return;
    const int keep = current_;
    if (namedParams_)
        openNamed(db_, sql_, named_);
    else
        open(db_, sql_, params_);
    if (keep >= 0 && !order_.empty())
        setCurrentRow(std::min(keep, recordCount() - 1));
}

void Dataset::emptyRows()
{
    endReader();
    beginReset();
    open_ = false;
    // The rows are freed once the next list's first rows are painted (freeRetired): freeing every value of a long
    // list read whole takes longer than reading and painting those.
    retired_ = std::move(rows_);
    rows_.clear();
    order_.clear();
    original_.clear();
    state_.clear();
}

void Dataset::close()
{
    emptyRows();
    freeRetired();
    endReset(-1);
}

void Dataset::openTable(const QSqlDatabase &db, const QString &table, const QStringList &columns,
                        const QStringList &keyColumns, const QString &where, const QVariantList &params,
                        const QString &orderBy)
{
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    db_ = db;
    table_ = table;
    keyColumns_ = keyColumns;
    generatedKey_.clear();
    open(db, sql, params);
}

} // namespace grid
