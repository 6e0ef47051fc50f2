// A dataset opened on SQLite reads its rows through SQLite's own interface: it must give the fields and values that
// Qt's driver gives for the same statement (a window cannot tell which way its rows came), for every declared type,
// for values stored against their column's type, for expressions, nulls and parameters.
#include "platform/db/db.h"
#include "platform/grid/dataset.h"
#include "platform/db/write.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QSqlQuery>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A dataset as text: each field's name and kind, then each value with its type.
QStringList dump(const grid::Dataset &ds)
{
    QStringList out;
    for (int f = 0; f < ds.fieldCount(); ++f)
        out << QStringLiteral("%1:%2").arg(ds.field(f).name).arg(int(ds.field(f).kind));
    for (int r = 0; r < ds.recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < ds.fieldCount(); ++f) {
            const QVariant v = ds.value(r, f);
            row << QStringLiteral("%1=%2").arg(QString::fromLatin1(v.typeName()), v.toString());
        }
        out << row.join(QStringLiteral(" | "));
    }
    return out;
}

// The same statement loaded through Qt's driver, as a window's dataset would run it there.
QStringList throughDriver(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    EXPECT_TRUE(q.prepare(sql));
    for (const QVariant &p : params)
        q.addBindValue(p);
    EXPECT_TRUE(q.exec());
    grid::Dataset ds;
    ds.load(q);
    return dump(ds);
}

TEST(DatasetReading, SqliteRowsAreTheFieldsAndValuesOfQtsDriver)
{
    vextest::EmptyDatabase database;
    const QSqlDatabase db = database.db();
    if (database.engine() != db::Engine::SQLite)
        GTEST_SKIP() << "PostgreSQL rows are read through Qt's driver only";
    vextest::seed(db, "CREATE TABLE mix (i INTEGER, n NUMERIC(18,4), r REAL, v VARCHAR(20), t TEXT, b BIGINT, d DATE, "
                 "bo BOOLEAN, bl BLOB, a ANY)");
    // Plain values; nulls; values stored against their column's type; numbers beyond the decimal range.
    vextest::seed(db, "INSERT INTO mix VALUES (1, 12.5, 0.3, '甲', 'x', 9000000000, '2026-01-01', 1, X'00FF', 5), "
                      "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
                      "('abc', 'seven', 'r', 42, 7.25, 'big', 3, 'yes', 'text', 2.5), "
                      "(1099511627776, 123456789012.3456, 1e20, '', '', -1, '', 0, X'', X'01'), "
                      "(-3, -0.00005, 2.00004999, '乙 丙', 'x', 0, '2026-12-31', NULL, NULL, 'a')");
    // Enough rows that repeated and distinct texts and prices meet in the reader's table of recent values.
    vextest::seed(db, "CREATE TABLE many AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                 "SELECT 'goods ' || (x * 7 % 401) AS name, (x % 3) || '' AS unit, CAST(x % 577 AS REAL) / 4 AS price, "
                 "x AS n FROM c");
    struct Case {
        const char *what;
        QString sql;
        QVariantList params;
    };
    const QList<Case> cases = {
        {"every column of every row", "SELECT * FROM mix", {}},
        {"expressions take the type of their first value", "SELECT i + 1 AS e1, n * 2 AS e2, v || 'z' AS e3, NULL AS e4, "
                                                           "\"v\" AS \"quoted\" FROM mix ORDER BY i DESC", {}},
        {"an expression whose first value is null", "SELECT CASE WHEN i IS NULL THEN NULL ELSE r END AS e FROM mix "
                                                    "ORDER BY i IS NOT NULL", {}},
        {"no rows: expressions have no type", "SELECT i, n, i + 1 AS e FROM mix WHERE 0", {}},
        {"text, number and null parameters", "SELECT v, i FROM mix WHERE v = ? OR i = ? OR t = ? OR ? IS NULL",
         {QStringLiteral("甲"), 1099511627776LL, 7.25, QVariant()}},
        {"a null text parameter binds null", "SELECT v FROM mix WHERE ? IS NULL", {QVariant(QString())}},
        {"a boolean parameter", "SELECT i FROM mix WHERE bo = ?", {true}},
        {"many rows of repeated and distinct values", "SELECT name, unit, price, n FROM many ORDER BY n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        grid::Dataset ds;
        ds.open(db, c.sql, c.params);
        EXPECT_EQ(dump(ds), throughDriver(db, c.sql, c.params));
    }
}

// What the SQLite reader does not take runs through Qt's driver and behaves as it does there: a statement that writes
// runs once, a missing parameter and a wrong statement are reported as errors.
TEST(DatasetReading, StatementsTheReaderDoesNotTakeBehaveAsThroughTheDriver)
{
    vextest::EmptyDatabase database;
    const QSqlDatabase db = database.db();
    vextest::seed(db, "CREATE TABLE item (code VARCHAR(10))");
    grid::Dataset ds;
    // A writing statement runs only inside the write door.
    db::Write(db).run([&] { ds.open(db, "INSERT INTO item (code) VALUES (?)", {QStringLiteral("A1")}); });
    EXPECT_EQ(vextest::count(db, "item"), 1);
    EXPECT_THROW(ds.open(db, "SELECT code FROM item WHERE code = ?", {}), db::Error);
    EXPECT_FALSE(ds.isOpen());
    EXPECT_THROW(ds.open(db, "SELECT nothing FROM item", {}), db::Error);
    ds.open(db, "SELECT code FROM item WHERE code = ?", {QStringLiteral("A1")});
    EXPECT_EQ(ds.recordCount(), 1);
}

} // namespace
