// A query result with a current row, an edit buffer and row operations: the cheque program's table and query
// components. Rows are read when the dataset is opened and kept until it is opened again; writes go to one table,
// addressed by its key column, always with bound values.
#pragma once
#include <QAbstractTableModel>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace cheque {

class Dataset : public QObject {
    Q_OBJECT
public:
    enum State { Inactive, Browse, Edit, Insert };

    Dataset(const QString &name, QObject *parent = nullptr);

    void setDatabase(const QSqlDatabase &db) { db_ = db; }
    QSqlDatabase database() const { return db_; }
    // The table that row operations write to and its key column. autoKey: the database assigns the key of a new
    // row when none is set.
    void setTable(const QString &table, const QString &keyColumn, bool autoKey = false);
    QString table() const { return table_; }

    // The select this dataset runs when opened (values bound, never spliced).
    void setSql(const QString &sql, const QVariantList &params = {});
    QString sql() const { return sql_; }

    void open();   // throws db::Error
    void close();
    void reopen(); // close, then open (the cursor goes to the first row)
    bool isOpen() const { return state_ != Inactive; }
    State state() const { return state_; }
    bool editing() const { return state_ == Edit || state_ == Insert; }

    int rowCount() const { return int(rows_.size()); }
    int recNo() const { return cur_; } // -1 when empty
    bool isEmpty() const { return rows_.isEmpty(); }
    QStringList fields() const { return fields_; }
    int fieldIndex(const QString &field) const; // case-insensitive; -1 when missing

    // Values of the current row (the edit buffer while editing); invalid when there is no row.
    QVariant value(const QString &field) const;
    QVariant value(int column) const;
    QVariant valueAt(int row, int column) const;
    QVariant valueAt(int row, const QString &field) const;

    // Cursor moves store pending edits first; they return false when the store was refused.
    bool first();
    bool prior();
    bool next();
    bool last();
    bool moveTo(int row);
    // Moves to the first row whose field equals the value (compared as text); false and no move when none does.
    bool locate(const QString &field, const QVariant &value);
    // The first row whose field equals the value, -1 when none; the cursor does not move.
    int find(const QString &field, const QVariant &value) const;

    void edit();   // on an empty dataset this starts a new row
    bool append(); // stores pending edits, then starts a new row at the end
    void setValue(const QString &field, const QVariant &value); // puts the row into edit state when browsing
    bool post();   // false when beforePost refused; throws db::Error when the database refuses
    void cancel();
    void remove(); // deletes the current row (a new row is cancelled); throws db::Error
    bool checkBrowseMode(); // stores pending edits

    // Called before a row is stored; false refuses (the row stays in its edit or insert state).
    std::function<bool()> beforePost;
    // Called when a new row has been started (to set its key or defaults).
    std::function<void()> onNewRecord;

signals:
    void rowsReset();    // rows read again, or a row added or removed
    void scrolled();     // the current row changed
    void valuesChanged(); // a value of the current row changed
    void stateChanged();

private:
    void setState(State s);
    void requireTable() const;

    QSqlDatabase db_;
    QString table_, key_;
    bool autoKey_ = false;
    QString sql_;
    QVariantList params_;
    QStringList fields_;
    QList<QVariantList> rows_;
    QVariantList buffer_;
    int cur_ = -1;
    State state_ = Inactive;
};

// A grid's view of a dataset: editing a cell edits the dataset's row; moving to another row stores the edits.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DatasetModel(Dataset *dataset, QObject *parent = nullptr);
    // Shown columns and their titles; empty: every column, titled by its name.
    void setColumns(const QStringList &fields, const QStringList &titles);
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    QString fieldOf(int column) const;
    Dataset *dataset() const { return ds_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    Dataset *ds_;
    QStringList columns_, titles_;
    bool readOnly_ = false;
};

} // namespace cheque
