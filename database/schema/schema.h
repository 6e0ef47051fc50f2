// The schema of an account set: every table, index and view of the shared database, defined once as data and
// rendered for SQLite or PostgreSQL, plus the initial rows an empty account set needs.
#pragma once
#include "platform/db/db.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

namespace schema {

// Logical column types; each renders to its own DDL per engine.
enum class Type {
    Id,    // surrogate identity key (the table's primary key)
    Text,  // free text of no stated size
    TextN, // text of at most `size` characters
    Flag,  // one-character code
    Num,   // quantity, price, money, rate: numeric(18,4)
    Int,   // whole number
    Date,  // 'yyyy-mm-dd'
    Dt,    // 'yyyy-mm-dd HH:MM:SS'
    BDate, // a Date or a Dt (bill dates)
    Md5,   // 32 hex digits
};

struct Column {
    QString name;
    Type type = Type::Text;
    int size = 0;        // TextN only
    bool notNull = false;
    QString defaultSql;  // SQL literal ("''", "0", "'1'"), empty = none
    QStringList checks;  // further CHECK conditions on this column
    QStringList values;  // the SQL literals the column is limited to (a value-list CHECK); empty: no list
};

// An index; one with a condition covers only the rows that meet it (a partial index, named explicitly).
struct Index {
    QStringList columns;
    QString where;
    QString name;
};

struct Table {
    QString name;
    QList<Column> columns;
    QStringList primaryKey;     // natural key; empty when an Id column is the key
    QList<QStringList> uniques; // UNIQUE constraints
    QList<Index> indexes;
    QStringList checks;         // table CHECK conditions
    // Rows each run of a report makes again (result tables): PostgreSQL keeps them unlogged, so writing them costs no
    // write-ahead log; a server crash empties them, and the next run fills them as it always does.
    bool scratch = false;
};

struct View {
    QString name;
    QString select; // one portable SELECT, the same text on both engines
};

// The CHECK condition "column is one of these SQL literals", written as an OR chain
// ("kclx = 'RK' OR kclx = 'CR' …"): SQLite evaluates an IN list of more than two values through a temporary table
// on every write of the row.
QString oneOfCheck(const QString &column, const QStringList &literals);
// The same condition on PostgreSQL, as one comparison with an array constant ("kclx = ANY ('{RK,CR,…}'::text[])"):
// PostgreSQL reads the stored expression of every CHECK again for each statement that writes the table, and a
// constant is read in one piece where an IN list is stored as one element per value.
QString anyOfCheck(const QString &column, const QStringList &literals);
// A PostgreSQL array constant of SQL literals: integers as int[] ("'{10,19}'::int[]"), else texts as text[].
QString arrayConstant(const QStringList &literals);

// The definitions, in creation order.
const QList<Table> &tables();
const QList<View> &views();

QStringList tableNames();
QStringList viewNames();
const Table *findTable(const QString &name);

// The size of a column of text of at most n characters; 0 for any other column and for an unknown one.
int textLimit(const QString &table, const QString &column);
// A value bound for a text column, with the caption users know its box by.
struct FieldText {
    QString column;
    QString caption;
    QString value;
};
// Refuses a value longer than its column before the database is asked: db::Error "<caption>最多<n>个字符…".
// Characters are counted as the databases count them (code points).
void checkTextLengths(const QString &table, const QList<FieldText> &fields);

// Every CREATE TABLE, CREATE INDEX and CREATE VIEW statement for the engine, in order.
QStringList ddl(db::Engine engine);
// Creates every table, index and view plus the initial rows (company record, categories '01'/'03', the walk-in
// customer, code names, bill-number counters, schema version) in one transaction. The first administrator is not
// created here. Throws db::Error, leaving the database untouched, when the schema already exists or a statement
// fails.
void create(const QSqlDatabase &db);

// True when the account set's schema is present (its db_version table exists).
bool exists(const QSqlDatabase &db);

// The schema version this program creates and expects.
int version();

} // namespace schema
