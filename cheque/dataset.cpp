/*
 * Holds a query's rows in memory. open() runs the select with its bound values and copies every
 * row into rows_; after that, reads and cursor moves never touch the database. Editing copies the
 * current row into buffer_ (Edit), or appends an empty row (Insert). post() writes the buffer to
 * the table set by setTable, either as an INSERT of its non-null columns or as an UPDATE of its
 * changed columns keyed by the stored key value, and then copies the buffer back into rows_.
 * DatasetModel turns the four signals into model resets and row updates, so a grid follows the
 * dataset. setDatabase and setSql must come before open.
 */
#include "cheque/dataset.h"

#include "platform/db/db.h"

#include <QSqlDriver>
#include <QSqlRecord>

namespace cheque {

Dataset::Dataset(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

void Dataset::setTable(const QString &table, const QString &keyColumn, bool autoKey)
{
    table_ = table;
    key_ = keyColumn;
    autoKey_ = autoKey;
}

void Dataset::setSql(const QString &sql, const QVariantList &params)
{
    sql_ = sql;
    params_ = params;
}

void Dataset::open()
{
    // Opening an open dataset does nothing; reopen closes first so the rows are read again.
    if (isOpen())
        return;
    QSqlQuery q = db::exec(db_, sql_, params_);
    // Field names come from the result's record, so columns follow the select's order.
    const QSqlRecord rec = q.record();
    fields_.clear();
    for (int i = 0; i < rec.count(); ++i)
        fields_ << rec.fieldName(i);
    rows_.clear();
    while (q.next()) {
        QVariantList row;
        row.reserve(fields_.size());
        for (int i = 0; i < fields_.size(); ++i)
            row << q.value(i);
        rows_ << row;
    }
    // The cursor goes to the first row, or to -1 when nothing was read.
    cur_ = rows_.isEmpty() ? -1 : 0;
    buffer_.clear();
    setState(Browse);
    emit rowsReset();
    emit scrolled();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    rows_.clear();
    buffer_.clear();
    cur_ = -1;
    // fields_ is left as read, so fieldIndex still finds columns while the dataset is closed.
    setState(Inactive);
    emit rowsReset();
}

void Dataset::reopen()
{
    close();
    open();
}

int Dataset::fieldIndex(const QString &field) const
{
    // "ZPHM" finds the field zphm; when two fields share a name, the first one wins.
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Dataset::value(const QString &field) const
{
    return value(fieldIndex(field));
}

QVariant Dataset::value(int column) const
{
    // Returns an invalid value while closed or empty (cur_ is -1) and for a column outside the
    // fields.
    if (cur_ < 0 || column < 0 || column >= fields_.size())
        return {};
    // While editing, reads come from the buffer, so callers see edits that are not yet stored.
    if (editing())
        return buffer_.value(column);
    return rows_.at(cur_).value(column);
}

QVariant Dataset::valueAt(int row, int column) const
{
    // The current row goes through value(), so an edit in progress also shows in a grid.
    if (row == cur_)
        return value(column);
    if (row < 0 || row >= rows_.size() || column < 0 || column >= fields_.size())
        return {};
    return rows_.at(row).value(column);
}

QVariant Dataset::valueAt(int row, const QString &field) const
{
    return valueAt(row, fieldIndex(field));
}

bool Dataset::checkBrowseMode()
{
    if (editing())
        return post();
    return true;
}

bool Dataset::moveTo(int row)
{
    if (!isOpen() || row < 0 || row >= rows_.size())
        return false;
    // Staying on the same row posts nothing; its edits remain pending.
    if (row == cur_)
        return true;
    // The pending edit is stored first; if it is refused, the cursor stays where it is.
    if (!checkBrowseMode())
        return false;
    cur_ = row;
    emit scrolled();
    return true;
}

bool Dataset::first() { return moveTo(0); }
bool Dataset::last() { return moveTo(rowCount() - 1); }
// At either end these return false without moving: prior on row 0, next on the last row.
bool Dataset::prior() { return cur_ > 0 ? moveTo(cur_ - 1) : false; }
bool Dataset::next() { return cur_ + 1 < rowCount() ? moveTo(cur_ + 1) : false; }

int Dataset::find(const QString &field, const QVariant &value) const
{
    const int col = fieldIndex(field);
    if (col < 0)
        return -1;
    // Values are compared as text, so the number 5 finds "5"; a null cell never matches.
    const QString wanted = value.toString();
    for (int r = 0; r < rows_.size(); ++r) {
        // Uses valueAt, so the current row is searched with its pending edit.
        const QVariant v = valueAt(r, col);
        if (!v.isNull() && v.toString() == wanted)
            return r;
    }
    return -1;
}

bool Dataset::locate(const QString &field, const QVariant &value)
{
    const int r = find(field, value);
    // Can still fail when the pending edit on the old row is refused.
    return r >= 0 && moveTo(r);
}

void Dataset::requireTable() const
{
    // A dataset without a table is read-only; any edit, append or delete throws.
    if (table_.isEmpty())
        throw db::Error(QStringLiteral("%1 是只读数据集").arg(objectName()));
}

void Dataset::edit()
{
    if (!isOpen() || editing())
        return;
    // Editing an empty dataset starts a new row instead.
    if (rows_.isEmpty()) {
        append();
        return;
    }
    requireTable();
    // The buffer starts as a copy of the current row; post compares the two.
    buffer_ = rows_.at(cur_);
    setState(Edit);
}

bool Dataset::append()
{
    if (!isOpen())
        return false;
    requireTable();
    // Pending edits on the old row are stored first; if they are refused, no row is added.
    if (!checkBrowseMode())
        return false;
    QVariantList row;
    // Every column starts null, so post inserts only the columns that were set.
    for (int i = 0; i < fields_.size(); ++i)
        row << QVariant();
    rows_ << row;
    cur_ = int(rows_.size()) - 1;
    buffer_ = row;
    setState(Insert);
    emit rowsReset();
    emit scrolled();
    // Called after the state is Insert, so its setValue calls fill the buffer without starting
    // another edit.
    if (onNewRecord)
        onNewRecord();
    return true;
}

void Dataset::setValue(const QString &field, const QVariant &value)
{
    const int col = fieldIndex(field);
    if (col < 0)
        throw db::Error(QStringLiteral("%1 没有字段 %2").arg(objectName(), field));
    // setValue starts an edit on its own. If the dataset is closed, edit() leaves it not editing
    // and the value is dropped.
    if (!editing())
        edit();
    if (!editing())
        return;
    buffer_[col] = value;
    emit valuesChanged();
}

bool Dataset::post()
{
    if (!editing())
        return true;
    // A refusal keeps the state and the buffer, so the user can correct the row.
    if (beforePost && !beforePost())
        return false;
    QSqlDriver *driver = db_.driver();
    auto ident = [driver](const QString &name) { return driver->escapeIdentifier(name, QSqlDriver::FieldName); };
    const int keyCol = fieldIndex(key_);
    if (state_ == Insert) {
        QStringList cols, marks;
        QVariantList params;
        for (int i = 0; i < fields_.size(); ++i) {
            // Null columns are left out so the database's defaults apply. For yt with the buffer
            // {"Main", null}, the statement is INSERT INTO "yt" ("ytmc") VALUES (?).
            if (buffer_.at(i).isNull())
                continue;
            cols << ident(fields_.at(i));
            marks << QStringLiteral("?");
            params << buffer_.at(i);
        }
        // When every column is null, the database fills the whole row with its defaults.
        const QString sql = cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(ident(table_))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(ident(table_), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        QSqlQuery q = db::exec(db_, sql, params);
        // The key the database gave the new row is kept, so a later UPDATE or DELETE of this row
        // can address it.
        if (keyCol >= 0 && buffer_.at(keyCol).isNull() && autoKey_)
            buffer_[keyCol] = q.lastInsertId();
    } else {
        const QVariantList &orig = rows_.at(cur_);
        QStringList sets;
        QVariantList params;
        for (int i = 0; i < fields_.size(); ++i) {
            // The null check makes a change between null and a non-null value count even where ==
            // would call the two equal.
            if (buffer_.at(i) == orig.at(i) && buffer_.at(i).isNull() == orig.at(i).isNull())
                continue;
            sets << ident(fields_.at(i)) + QStringLiteral(" = ?");
            params << buffer_.at(i);
        }
        if (!sets.isEmpty()) {
            if (keyCol < 0)
                throw db::Error(QStringLiteral("%1 没有键字段").arg(objectName()));
            // The WHERE clause binds the key as it was read, so an edited key column still finds
            // the stored row.
            params << orig.at(keyCol);
            db::exec(db_, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                              .arg(ident(table_), sets.join(QStringLiteral(", ")), ident(key_)),
                     params);
        }
    }
    // Reached only when db::exec did not throw; a refused write leaves the buffer and the state as
    // they were.
    rows_[cur_] = buffer_;
    buffer_.clear();
    setState(Browse);
    emit valuesChanged();
    return true;
}

void Dataset::cancel()
{
    if (!editing())
        return;
    const bool inserting = state_ == Insert;
    buffer_.clear();
    if (inserting) {
        rows_.removeAt(cur_);
        // An inserted row is always the last one, so the cursor goes to the new last row, or to
        // -1.
        cur_ = rows_.isEmpty() ? -1 : int(rows_.size()) - 1;
        setState(Browse);
        emit rowsReset();
        emit scrolled();
    } else {
        setState(Browse);
        // rows_ was never touched during the edit, so the row shows its stored values again.
        emit valuesChanged();
    }
}

void Dataset::remove()
{
    if (cur_ < 0)
        return;
    // An unsaved new row is simply dropped, with no statement run.
    if (state_ == Insert) {
        cancel();
        return;
    }
    requireTable();
    const int keyCol = fieldIndex(key_);
    if (keyCol < 0)
        throw db::Error(QStringLiteral("%1 没有键字段").arg(objectName()));
    QSqlDriver *driver = db_.driver();
    db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                      .arg(driver->escapeIdentifier(table_, QSqlDriver::TableName),
                           driver->escapeIdentifier(key_, QSqlDriver::FieldName)),
             {rows_.at(cur_).at(keyCol)});
    buffer_.clear();
    rows_.removeAt(cur_);
    // The cursor keeps its index, so it lands on the next row. Deleting the last of three rows
    // moves it from 2 to 1, and deleting the only row gives -1.
    if (cur_ >= rows_.size())
        cur_ = int(rows_.size()) - 1;
    setState(Browse);
    emit rowsReset();
    emit scrolled();
}

void Dataset::setState(State s)
{
    // No signal is sent when the state is unchanged.
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged();
}

// ---- DatasetModel ------------------------------------------------------------------------------------------------

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent) : QAbstractTableModel(parent), ds_(dataset)
{
    // Any change in the rows resets the whole model.
    connect(ds_, &Dataset::rowsReset, this, [this] { beginResetModel(); endResetModel(); });
    connect(ds_, &Dataset::valuesChanged, this, [this] {
        // valuesChanged concerns only the current row, so only that row's cells are refreshed.
        const int r = ds_->recNo();
        if (r >= 0 && columnCount() > 0)
            emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
}

void DatasetModel::setColumns(const QStringList &fields, const QStringList &titles)
{
    beginResetModel();
    columns_ = fields;
    titles_ = titles;
    endResetModel();
}

QString DatasetModel::fieldOf(int column) const
{
    // Uses the chosen columns, or else all fields; a column out of range gives an empty name.
    if (!columns_.isEmpty())
        return columns_.value(column);
    return ds_->fields().value(column);
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ds_->rowCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return columns_.isEmpty() ? int(ds_->fields().size()) : int(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // Uses valueAt, so edits pending in the current row show in the grid.
    return ds_->valueAt(index.row(), fieldOf(index.column()));
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || readOnly_)
        return false;
    // Editing another row moves the cursor first, which stores the previous row's edits; if that
    // store is refused, the cell edit is refused too.
    if (index.row() != ds_->recNo() && !ds_->moveTo(index.row()))
        return false;
    // Re-entering the value a cell already holds starts no edit.
    if (ds_->value(fieldOf(index.column())) == value && ds_->valueAt(index.row(), fieldOf(index.column())).isValid())
        return true;
    ds_->setValue(fieldOf(index.column()), value);
    return true;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (!titles_.isEmpty())
        return titles_.value(section);
    return fieldOf(section);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!readOnly_)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace cheque
