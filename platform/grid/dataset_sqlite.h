// The rows of a read-only statement on an SQLite connection, read straight through SQLite's C interface on the
// connection Qt opened. Qt's driver copies every row into a value cache and every value out of it again (more than
// half of the time a large result takes); this reader hands each column's value to the dataset as SQLite holds it.
// The columns' types are those Qt's driver reports (the declared type's name, or the first row's storage class for
// an expression), so a dataset reads the same fields and values either way.
#pragma once
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <vector>

struct sqlite3_stmt;

namespace grid {

class SqliteRows {
public:
    // A value as SQLite holds it.
    enum Storage { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };

    SqliteRows() = default;
    SqliteRows(const SqliteRows &) = delete;
    SqliteRows &operator=(const SqliteRows &) = delete;
    ~SqliteRows();

    // Prepares the statement, binds the positional parameters and steps to the first row. False when this reader
    // does not take the statement: another engine, a statement that writes, a parameter it does not bind as Qt's
    // driver does, a count of parameters that does not fit, or one SQLite does not prepare; the caller then runs the
    // statement through Qt's driver, which reports a failure as it does everywhere. A step that fails, the first or
    // a later one, throws db::Error as every statement of the layer does, with the engine's result code: a set
    // another workstation holds (SQLite gives its read lock as the statement begins, so the first step meets it) is
    // told busy after one wait for it.
    bool start(const QSqlDatabase &db, const QString &sql, const QVariantList &params);
    // Ends the statement started (a reader started again begins with this).
    void finish();

    int columnCount() const { return int(names_.size()); }
    const QString &name(int column) const { return names_[size_t(column)]; }
    // The column's type as Qt's driver reports it (a QMetaType id; UnknownType for an expression of an empty result).
    int metaType(int column) const { return types_[size_t(column)]; }

    // True while a row is current (start() leaves the first one current); next() steps on, and throws db::Error when
    // the step fails (the rows read before it are then incomplete).
    bool atRow() const { return atRow_; }
    void next();
    Storage storage(int column) const;
    int64_t integer(int column) const;
    double real(int column) const;
    QByteArrayView text(int column) const; // UTF-8
    QByteArray blob(int column) const;

private:
    void step();
    // Throws the failure of the last step.
    [[noreturn]] void raiseFailure();

    sqlite3_stmt *stmt_ = nullptr;
    std::vector<QString> names_;
    std::vector<int> types_;
    bool atRow_ = false;
    // The last step failed, and how, with the engine's code.
    bool failed_ = false;
    QSqlError failure_;
    // What a failure is raised against: the connection and the statement.
    QSqlDatabase db_;
    QString sql_;
};

} // namespace grid
