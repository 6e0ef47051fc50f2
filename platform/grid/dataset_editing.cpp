// Editing a dataset: the table it writes and its columns' limits, the edit states of its records, and the writes
// (insert with the generated key read back, update and delete of exactly one row) (see dataset.h).
#include "platform/grid/dataset.h"
#include "platform/grid/dataset_internal.h"

#include "platform/db/db.h"
#include "platform/db/engine_amounts.h"
#include "platform/db/write.h"
#include "platform/sys/logging.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace grid {

namespace {

// Refuses, with nothing written, a number of a decimal field that the dataset's engine cannot keep to its last decimal
// (db::keepsAmount), naming the field by its caption.
void refuseUnkept(const QSqlDatabase &db, FieldKind kind, const QString &caption, const QVariant &value)
{
    if (!isFloatKind(kind) || value.typeId() != QMetaType::QString)
        return;
    const std::optional<db::Decimal> amount = db::Decimal::tryFromVariant(value);
    if (amount && !db::keepsAmount(db::engineOf(db), *amount))
        throw db::Refusal(QString(), db::unkeptText(caption, value.toString()));
}

} // namespace

void Dataset::setTable(const QString &table, const QStringList &keyColumns, const QString &generatedKey)
{
    if (!table.isEmpty())
        fetchAll(); // records are written, appended and deleted among all of them
    table_ = table;
    keyColumns_ = keyColumns;
    generatedKey_ = generatedKey;
    findTableColumns();
    emit stateChanged();
}

void Dataset::findTableColumns()
{
    inTable_.assign(fields_.size(), 0);
    textLimits_.assign(fields_.size(), 0);
    if (table_.isEmpty() || !db_.isValid())
        return;
    // The fields the table has are written; the others (joined names, expressions) are only shown. When the
    // driver cannot list the table's columns, every loaded field is taken for one.
    const QSqlRecord columns = db_.record(table_);
    for (size_t i = 0; i < fields_.size(); ++i) {
        inTable_[i] = !fields_[i].calculated && (columns.isEmpty() || columns.contains(fields_[i].name));
        if (inTable_[i])
            textLimits_[i] = db::textLimit(table_, fields_[i].name.toLower());
    }
}

int Dataset::textLimit(const QString &field) const
{
    const int f = fieldIndex(field);
    return f < 0 || size_t(f) >= textLimits_.size() ? 0 : textLimits_[size_t(f)];
}

void Dataset::setFieldCaption(const QString &field, const QString &caption)
{
    captions_.insert(field.toLower(), caption);
}

QString Dataset::fieldCaption(const QString &field) const
{
    return captions_.value(field.toLower(), field);
}

void Dataset::checkTextLengths(int stored) const
{
    const auto &values = rows_[size_t(stored)];
    for (size_t i = 0; i < fields_.size() && i < textLimits_.size(); ++i)
        if (textLimits_[i] > 0 && !values[i].isNull())
            db::checkTextLength(fieldCaption(fields_[i].name), textLimits_[i], values[i].toString());
}

Dataset::State Dataset::state() const
{
    if (!open_)
        return Inactive;
    if (current_ < 0)
        return Browse;
    switch (state_[size_t(order_[size_t(current_)])]) {
    case Changed: return Edit;
    case Added: return Insert;
    default: return Browse;
    }
}

void Dataset::requireEditable() const
{
    if (!isEditable())
        throw db::Error(QStringLiteral("数据集 %1 是只读的").arg(objectName()));
}

void Dataset::rowChanged(int row)
{
    if (row >= 0 && !fields_.empty())
        emit dataChanged(index(row, 0), index(row, int(fields_.size()) - 1));
    if (row == current_)
        emit stateChanged();
}

void Dataset::edit()
{
    if (!open_)
        return;
    if (current_ < 0) {
        append();
        return;
    }
    requireEditable();
    const int stored = order_[size_t(current_)];
    if (state_[size_t(stored)] == Stored) {
        original_[size_t(stored)] = rows_[size_t(stored)];
        state_[size_t(stored)] = Changed;
        emit stateChanged();
    }
}

bool Dataset::append()
{
    if (!open_)
        return false;
    requireEditable();
    if (!post())
        return false;
    appendRow();
    return true;
}

int Dataset::appendRow()
{
    if (!isEditable() || !open_)
        return -1;
    beginReset();
    rows_.push_back(std::vector<QVariant>(fields_.size()));
    original_.push_back({});
    state_.push_back(Added);
    const int stored = int(rows_.size()) - 1;
    // A new record is shown at the end whatever the sort and filter.
    rebuildOrder();
    if (std::find(order_.begin(), order_.end(), stored) == order_.end())
        order_.push_back(stored);
    endReset(stored);
    if (onNewRecord_)
        onNewRecord_(current_);
    return current_;
}

void Dataset::setValue(const QString &field, const QVariant &v)
{
    if (current_ < 0)
        edit();
    setValue(current_, field, v);
}

bool Dataset::setValue(int row, const QString &field, const QVariant &v)
{
    const int f = fieldIndex(field);
    if (f < 0)
        throw db::Error(QStringLiteral("数据集 %1 没有字段 %2").arg(objectName(), field));
    return setValue(row, f, v);
}

bool Dataset::setValue(int row, int field, const QVariant &v)
{
    if (!isEditable() || row < 0 || row >= int(order_.size()) || field < 0 || field >= int(fields_.size())
        || fields_[size_t(field)].calculated)
        return false;
    const int stored = order_[size_t(row)];
    auto &values = rows_[size_t(stored)];
    const QVariant nv = normalise(v, fields_[size_t(field)].kind);
    const QVariant &old = values[size_t(field)];
    // Writing the value a field already holds (a form storing every box) is no change.
    if (old.isNull() == nv.isNull() && old == nv)
        return true;
    if (state_[size_t(stored)] == Stored) {
        original_[size_t(stored)] = values;
        state_[size_t(stored)] = Changed;
    }
    values[size_t(field)] = nv;
    emit dataChanged(index(row, field), index(row, field));
    if (row == current_)
        emit stateChanged();
    return true;
}

bool Dataset::isModified(int row) const
{
    if (row < 0 || row >= int(order_.size()) || state_.empty())
        return false;
    return state_[size_t(order_[size_t(row)])] != Stored;
}

bool Dataset::hasChanges() const
{
    return std::any_of(state_.begin(), state_.end(), [](char s) { return s != Stored; });
}

bool Dataset::post()
{
    return current_ < 0 || post(current_);
}

QVariant Dataset::loadedValue(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= int(order_.size()) || f < 0)
        return QVariant();
    const int stored = order_[size_t(row)];
    switch (state_[size_t(stored)]) {
    case Added:
        return QVariant();
    case Changed:
        return original_[size_t(stored)][size_t(f)];
    default:
        return fields_[size_t(f)].calculated ? QVariant() : storedValue(stored, f);
    }
}

bool Dataset::post(int row)
{
    if (row < 0 || row >= int(order_.size()) || !isModified(row))
        return true;
    requireEditable();
    if (beforePost_ && !beforePost_(row))
        return false;
    const int stored = order_[size_t(row)];
    const bool adding = state_[size_t(stored)] == Added;
    // One write (a savepoint inside the caller's transaction): an update that touched the wrong number of rows is
    // undone. A new record takes its key and stored values only once the write is saved, so a post refused at its
    // COMMIT posts the record again as it was typed. One whose COMMIT's answer was lost may be stored: it is read
    // again as stored and never posted again as typed.
    std::vector<QVariant> written;
    try {
        db::Write(db_).run([&] {
            if (adding)
                written = insertRecord(stored);
            else
                updateRecord(stored);
        });
    } catch (const db::Error &e) {
        if (e.kind() == db::ErrorKind::CommitUnknown)
            readAgainAsStored(stored, row, adding ? written : rows_[size_t(stored)]);
        throw;
    }
    if (adding)
        rows_[size_t(stored)] = std::move(written);
    qCDebug(lcGrid) << table_ << (adding ? "row inserted" : "row updated");
    original_[size_t(stored)].clear();
    state_[size_t(stored)] = Stored;
    rowChanged(row);
    return true;
}

bool Dataset::postAll()
{
    for (int r = 0; r < int(order_.size()); ++r)
        if (!post(r))
            return false;
    return true;
}

QString Dataset::keyWhere(const std::vector<QVariant> &values, QVariantList &params) const
{
    if (keyColumns_.isEmpty())
        throw db::Error(QStringLiteral("表 %1 没有指定键字段").arg(table_));
    QStringList where;
    for (const auto &k : keyColumns_) {
        const int f = fieldIndex(k);
        if (f < 0)
            throw db::Error(QStringLiteral("键字段 %1 没有读入").arg(k));
        where << fields_[size_t(f)].name + QStringLiteral(" = ?");
        params << values[size_t(f)];
    }
    return where.join(QStringLiteral(" AND "));
}

static void requireOneRow(int affected, const QString &table)
{
    if (affected != 1)
        qCInfo(lcGrid) << "write to" << table << "refused:" << affected << "rows have the row's key";
    if (affected == 0)
        throw db::Refusal(QString(),
                          QStringLiteral("表 %1 中的这条记录已不存在（可能已被其他用户删除或修改了键值），请刷新后再操作").arg(table));
    if (affected > 1)
        throw db::Refusal(QString(), QStringLiteral("表 %1 中有 %2 条记录符合这条记录的键值，操作已取消").arg(table).arg(affected));
}

std::vector<QVariant> Dataset::insertRecord(int stored) const
{
    checkTextLengths(stored);
    std::vector<QVariant> values = rows_[size_t(stored)];
    QStringList cols, marks;
    QVariantList params;
    for (size_t i = 0; i < fields_.size(); ++i) {
        // Fields left empty are not named, so the table's defaults apply (a NOT NULL DEFAULT column gets its
        // default rather than a NULL it refuses).
        if (!inTable_[i] || values[i].isNull())
            continue;
        refuseUnkept(db_, fields_[i].kind, fieldCaption(fields_[i].name), values[i]);
        cols << fields_[i].name;
        marks << QStringLiteral("?");
        params << values[i];
    }
    const int generated = generatedKey_.isEmpty() ? -1 : fieldIndex(generatedKey_);
    const bool readKey = generated >= 0 && values[size_t(generated)].isNull();
    const bool postgres = db::engineOf(db_) == db::Engine::PostgreSQL;
    QString sql = QStringLiteral("INSERT INTO ") + table_;
    if (cols.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    if (readKey && postgres)
        sql += QStringLiteral(" RETURNING ") + fields_[size_t(generated)].name;
    QSqlQuery q = db::exec(db_, sql, params);
    if (readKey) {
        const QVariant key = postgres ? (q.next() ? q.value(0) : QVariant()) : q.lastInsertId();
        if (!key.isValid() || key.isNull())
            throw db::Error(QStringLiteral("表 %1 没有返回新记录的键值").arg(table_));
        values[size_t(generated)] = normalise(key, fields_[size_t(generated)].kind);
    }
    // Read the stored row back: defaults and values the database computed are shown as stored. A row that cannot be
    // found again (no key, or a key left empty) keeps the values as entered.
    return readByKey(values).value_or(std::move(values));
}

void Dataset::updateRecord(int stored) const
{
    checkTextLengths(stored);
    const auto &values = rows_[size_t(stored)];
    const auto &orig = original_[size_t(stored)];
    QStringList sets;
    QVariantList params;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!inTable_[i] || (values[i].isNull() == orig[i].isNull() && values[i] == orig[i]))
            continue;
        refuseUnkept(db_, fields_[i].kind, fieldCaption(fields_[i].name), values[i]);
        sets << fields_[i].name + QStringLiteral(" = ?");
        params << values[i];
    }
    if (sets.isEmpty())
        return;
    // The row is found by the key it was loaded with: a changed key column updates that row.
    const QString where = keyWhere(orig, params);
    QSqlQuery q = db::exec(db_, QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ")
                                    + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where,
                           params);
    requireOneRow(q.numRowsAffected(), table_);
}

std::optional<std::vector<QVariant>> Dataset::readByKey(const std::vector<QVariant> &keyed) const
{
    if (keyColumns_.isEmpty() || keyed.size() != fields_.size())
        return std::nullopt;
    for (const auto &k : keyColumns_) {
        const int f = fieldIndex(k);
        if (f < 0 || keyed[size_t(f)].isNull())
            return std::nullopt;
    }
    QStringList read;
    std::vector<int> readFields;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (inTable_[i]) {
            read << fields_[i].name;
            readFields.push_back(int(i));
        }
    QVariantList params;
    const QString where = keyWhere(keyed, params);
    QSqlQuery q = db::exec(db_, QStringLiteral("SELECT ") + read.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                                    + table_ + QStringLiteral(" WHERE ") + where,
                           params);
    if (!q.next())
        return std::nullopt;
    std::vector<QVariant> values = keyed;
    for (size_t i = 0; i < readFields.size(); ++i)
        values[size_t(readFields[i])] = normalise(q.value(int(i)), fields_[size_t(readFields[i])].kind);
    return values;
}

void Dataset::readAgainAsStored(int stored, int row, std::vector<QVariant> written)
{
    qCWarning(lcGrid) << table_ << "write of unknown outcome: the record is read again";
    // The record as the write left it when stored (its key as written), else as it was loaded.
    std::vector<std::vector<QVariant>> keys{std::move(written)};
    if (state_[size_t(stored)] != Added)
        keys.push_back(state_[size_t(stored)] == Changed ? original_[size_t(stored)] : rows_[size_t(stored)]);
    std::optional<std::vector<QVariant>> found;
    bool known = true;
    try {
        for (const auto &k : keys)
            if ((found = readByKey(k)))
                break;
        known = !keyColumns_.isEmpty();
    } catch (const db::Error &) {
        known = false; // the server is still away: the window reads its data again before the next action
    }
    if (found) {
        rows_[size_t(stored)] = std::move(*found);
    } else if (known || state_[size_t(stored)] == Added) {
        // Not stored (or, a new record, not to be posted again as typed): the record leaves the rows; reading the
        // data again shows it when it is stored.
        removeStored(stored, row);
        return;
    } else if (state_[size_t(stored)] == Changed) {
        rows_[size_t(stored)] = original_[size_t(stored)];
    }
    original_[size_t(stored)].clear();
    state_[size_t(stored)] = Stored;
    rowChanged(row);
}

void Dataset::cancel()
{
    if (current_ < 0)
        return;
    const int stored = order_[size_t(current_)];
    if (state_[size_t(stored)] == Added) {
        removeStored(stored, current_);
        return;
    }
    if (state_[size_t(stored)] == Changed) {
        rows_[size_t(stored)] = original_[size_t(stored)];
        original_[size_t(stored)].clear();
        state_[size_t(stored)] = Stored;
        rowChanged(current_);
    }
}

void Dataset::remove()
{
    if (current_ >= 0)
        deleteRow(current_);
}

void Dataset::deleteRow(int row)
{
    if (!isEditable() || row < 0 || row >= int(order_.size()))
        return;
    const int stored = order_[size_t(row)];
    if (state_[size_t(stored)] != Added) {
        const auto &values = state_[size_t(stored)] == Changed ? original_[size_t(stored)] : rows_[size_t(stored)];
        QVariantList params;
        const QString where = keyWhere(values, params);
        // One write (a savepoint inside the caller's transaction): a delete that touched the wrong number of rows
        // is undone, and the record leaves the rows only once the write is saved.
        try {
            db::Write(db_).run([&] {
                QSqlQuery q = db::exec(db_, QStringLiteral("DELETE FROM ") + table_ + QStringLiteral(" WHERE ") + where,
                                       params);
                requireOneRow(q.numRowsAffected(), table_);
            });
        } catch (const db::Error &e) {
            if (e.kind() == db::ErrorKind::CommitUnknown)
                readAgainAsStored(stored, row, values);
            throw;
        }
        qCDebug(lcGrid) << table_ << "row deleted";
    }
    removeStored(stored, row);
}

void Dataset::removeStored(int stored, int row)
{
    beginReset();
    rows_.erase(rows_.begin() + stored);
    original_.erase(original_.begin() + stored);
    state_.erase(state_.begin() + stored);
    rebuildOrder();
    int next = -1;
    if (!order_.empty())
        next = order_[size_t(std::min(row, int(order_.size()) - 1))];
    endReset(next);
}

} // namespace grid
