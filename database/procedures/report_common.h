// Shared pieces of the report procedures: a statement builder that binds every value it is given, the run's
// parameters (room, period, operator) and the SQL expressions that several reports share.
#pragma once
#include "platform/db/procs.h"

#include <QList>
#include <QPair>

namespace procedures::reports {

// A statement under construction. v() binds a value and returns its placeholder; every placeholder is used once, so
// the same value may appear in several places of one statement.
class Sql {
public:
    QString v(const QVariant &value);
    QString in(const QStringList &values); // ":v1, :v2, …"
    // The period rule on a bill-date column (a date alone counts as its whole day).
    QString inPeriod(const QString &column, const QString &begin, const QString &end);
    // The column lies before the period start (a date alone: its day is earlier than the start's day).
    QString before(const QString &column, const QString &begin);
    // The column does not lie after the period end.
    QString notAfter(const QString &column, const QString &end);
    // The bill moment of a bill-date column, as "yyyy-MM-dd HH:mm:ss".
    QString moment(const QString &column);
    // CASE over a kclx column giving the kind name of each movement type.
    QString kindName(const QString &kclxColumn);
    // Runs the statement (text is the whole statement, placeholders from this builder).
    void exec(const QSqlDatabase &db, const QString &text);
    // INSERT INTO table (columns) select. PostgreSQL plans no INSERT … SELECT for parallel workers: there the select
    // runs alone, its scan and grouping shared among the workers, and its rows go in by bound multi-row INSERTs in
    // the order it gives. table and columns are names from the code.
    void insert(const QSqlDatabase &db, const QString &table, const QString &columns, const QString &select);
    db::Query query(const QSqlDatabase &db, const QString &text);

private:
    QList<QPair<QString, QVariant>> binds_;
};

// One run of a report: the call's room, period and operator, the previous rows of the operator removed.
struct Run {
    QSqlDatabase db;
    QString room;      // '' for all rooms
    bool allRooms = true;
    QString begin;     // "yyyy-MM-dd HH:mm:ss", a start of 00:00:01 moved to 00:00:00
    QString end;
    QString czybh;
    bool emptyPeriod = false; // begin after end: no rows
};

// Reads the standard parameters (those the call declares), takes the operator's report lock on PostgreSQL and
// deletes the operator's rows of the result table. table is a name from the code.
Run startRun(db::ProcCall &call, const QString &table);

// Sets the session for the report statements that follow in the call's transaction (startRun does it).
void reportStatements(const QSqlDatabase &db);

// The declarations: the standard list, without @kfbm, with @kfbm optional.
enum class RoomParam { Standard, None, Optional };
QList<db::ParamDecl> standardParams(RoomParam room);

// Values signed by the movement type of their row (column kclx): negated for the types in `negative`, which count
// against the others. The server negates a number for less than it multiplies one by a sign, on every row a summary
// adds up.
class SignedBy {
public:
    SignedBy(Sql &s, const QStringList &negative, const QString &kclx);
    // (CASE WHEN kclx IN (negative) THEN -(value) ELSE value END)
    QString operator()(const QString &value) const;

private:
    QString negative_; // the condition on kclx
};
// The store bills (alias h) of the given movement types in the run's room and period.
QString billFilter(Sql &s, const Run &r, const QStringList &kinds);
// The room name of a room-id column of the statement (a column expression, never a value).
QString roomName(const QString &column);
// A goods column of material_list alias ml, '' for missing goods.
QString goodsColumn(Sql &s, const QString &column);

// Rounding in SQL: money to 2 decimals, quantities and prices to 4.
QString r2(const QString &expr);
QString r4(const QString &expr);
// R4(a / b), 0 when b is 0.
QString ratio4(const QString &a, const QString &b);
// Margin rate in percent, R2(margin / money × 100), 0 when money is 0.
QString rate(const QString &margin, const QString &money);

} // namespace procedures::reports
