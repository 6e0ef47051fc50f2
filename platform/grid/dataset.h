// The grid's dataset: the rows of one query held in memory, with a current record, in-memory sort and filter,
// and an editable mode for the lists that are edited in place.
//
//   auto *q = new grid::Dataset(this);
//   q->open(db, "SELECT material_id, material_name, amount FROM store_bill_list WHERE bill_id = ?", {billId});
//   grid->setDataset(q);
//   q->value("material_id");          // field of the current record
//
// Records are counted in the order shown (sorted and filtered); row 0 is the first record (record number 1).
#pragma once
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

class QSqlQuery;

namespace grid {

// Field kinds, as the grid tells them apart for sorting, alignment, footers and export.
enum class FieldKind {
    Unknown,
    String,     // variable-length text
    FixedChar,  // fixed-length text (not sortable)
    WideString,
    SmallInt,
    Integer,
    Word,
    AutoInc,
    LargeInt,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    Memo,
    Blob,
    Graphic,
};

bool isIntegerKind(FieldKind k);   // small integer, integer, word, auto-increment
bool isFloatKind(FieldKind k);     // float, currency, BCD
bool isNumericKind(FieldKind k);   // integer kinds, large integer and float kinds
bool isSortableKind(FieldKind k);
bool isPictureKind(FieldKind k);   // blob, graphic
// The kind of a column of a query result, from the driver's type.
FieldKind kindOfMetaType(int metaTypeId);

class Dataset;

struct Field {
    QString name{};
    FieldKind kind = FieldKind::String;
    bool calculated = false;
    // A calculated field's value for a stored record (the other fields of that record are read with storedValue).
    std::function<QVariant(const Dataset &, int storedRecord)> calc{};
};

class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    // ---- Opening ----------------------------------------------------------------------------------------------
    // Runs a statement with positional ("?") parameters and loads every row. Throws db::Error; the dataset is then
    // closed. The sort and filter set earlier stay and are applied to the new rows; the current record is the first.
    void open(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
    // Same with named (":name") parameters.
    void openNamed(const QSqlDatabase &db, const QString &sql, const QVariantMap &params);
    // Loads the rows of an executed query.
    void load(QSqlQuery &executed);
    // Fills from memory (tests, windows that compute their rows).
    void setRows(const QList<Field> &fields, std::vector<std::vector<QVariant>> rows);
    // Runs the last statement again; the current record stays at the same position when it still exists.
    void requery();
    void close();
    bool isOpen() const { return open_; }

    // Lists edited in place: the rows of one table, written back by post(). Table, columns and condition come from
    // code; the condition's values are parameters. keyColumns identify a row for UPDATE and DELETE.
    void openTable(const QSqlDatabase &db, const QString &table, const QStringList &columns,
                   const QStringList &keyColumns, const QString &where = QString(),
                   const QVariantList &params = {}, const QString &orderBy = QString());
    bool isEditable() const { return !table_.isEmpty(); }

    // ---- Fields -----------------------------------------------------------------------------------------------
    int fieldCount() const { return int(fields_.size()); }
    const Field &field(int i) const { return fields_[size_t(i)]; }
    int fieldIndex(const QString &name) const; // case-insensitive; -1 when missing
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    QStringList fieldNames() const;
    // Overrides the kind the driver reported (kept across reopening).
    void setFieldKind(const QString &name, FieldKind kind);
    // A calculated field, added at the end of the fields (kept across reopening).
    void addCalculatedField(const QString &name, FieldKind kind,
                            std::function<QVariant(const Dataset &, int storedRecord)> calc);

    // ---- Records (in the order shown) ---------------------------------------------------------------------------
    int recordCount() const { return int(order_.size()); }
    bool isEmpty() const { return order_.empty(); }
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &field) const;
    // Display text: numbers without trailing zeros (at most 4 decimals), booleans "True"/"False", null "".
    QString displayText(int row, int field) const;
    int storedIndex(int row) const { return order_[size_t(row)]; }
    QVariant storedValue(int storedRecord, int field) const;
    int storedCount() const { return int(rows_.size()); }

    // ---- Current record -----------------------------------------------------------------------------------------
    int currentRow() const { return current_; } // -1 when there is no record
    void setCurrentRow(int row);
    bool next();  // false at the last record
    void first();
    QVariant value(const QString &field) const { return current_ < 0 ? QVariant() : value(current_, field); }
    QString text(const QString &field) const; // display text of the current record's field, "" when none
    // Moves to the first record whose field equals value (compared as text); false when none.
    bool locate(const QString &field, const QVariant &value);

    // ---- Sort and filter (in memory, the statement is not run again) -----------------------------------------------
    // field -1 restores the loaded order.
    void sortBy(int field, Qt::SortOrder order);
    void clearSort() { sortBy(-1, Qt::AscendingOrder); }
    int sortField() const { return sortField_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    // Filter texts per field name. A plain text keeps the records whose display text contains it (ignoring case);
    // on numeric fields ">", "<", ">=", "<=", "=" followed by a number compare the value.
    void setFilterTexts(const QList<QPair<QString, QString>> &filters);
    QList<QPair<QString, QString>> filterTexts() const { return filters_; }
    static bool matchesFilter(const QString &text, FieldKind kind, const QVariant &value, const QString &display);

    // ---- Editing (editable mode) --------------------------------------------------------------------------------
    // Appends an empty record and makes it current; returns its row.
    int appendRow();
    // Changes a field of a record; false when the dataset is not editable or the field is calculated.
    bool setValue(int row, int field, const QVariant &value);
    bool setValue(int row, const QString &field, const QVariant &value);
    bool isModified(int row) const;
    // Appended and not yet written to the table.
    bool isAppended(int row) const { return state_[size_t(order_[size_t(row)])] == 2; }
    bool hasChanges() const;
    // Writes a changed or appended record to the table (bound INSERT or UPDATE). Throws db::Error.
    void post(int row);
    void postAll();
    // Deletes a record from the table (when it was stored) and from the rows. Throws db::Error.
    void deleteRow(int row);

signals:
    void aboutToReset();
    void reset();                 // rows, order or fields changed
    void valueChanged(int row, int field);
    void currentRowChanged(int row);

private:
    void beginReset();
    void endReset(int newCurrentStored);
    void rebuildOrder();
    void loadQuery(QSqlQuery &q);
    // Prepares, binds (through bind), runs and loads a query; the dataset is empty and closed on failure.
    void runQuery(const QSqlDatabase &db, const QString &sql, const std::function<void(QSqlQuery &)> &bind);
    void applyFieldOverrides();
    QVariant normalise(const QVariant &v, FieldKind kind) const;

    bool open_ = false;
    std::vector<Field> fields_;
    std::vector<std::vector<QVariant>> rows_;
    std::vector<int> order_;
    int current_ = -1;
    int sortField_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QList<QPair<QString, QString>> filters_;
    QList<QPair<QString, FieldKind>> kindOverrides_;
    std::vector<Field> calcFields_;

    // statement of the last open (for requery)
    QSqlDatabase db_;
    QString sql_;
    QVariantList params_;
    QVariantMap named_;
    bool namedParams_ = false;

    // editable mode
    QString table_;
    QStringList keyColumns_;
    std::vector<std::vector<QVariant>> original_; // values as loaded, per stored record (empty for appended)
    std::vector<char> state_;                       // 0 unchanged, 1 modified, 2 appended
};

} // namespace grid
