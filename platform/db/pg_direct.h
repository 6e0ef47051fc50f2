// PostgreSQL's client library on a connection Qt opened: several statements, each with its bound values, sent in one
// message and answered together (the library's pipeline mode), with the values bound and read as Qt's driver binds
// and reads them at high precision, so that a caller gets the same values as from statements run through Qt.
#pragma once
#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

struct pg_conn;

namespace db::pg {

// The connection's handle; nullptr for a closed connection or another engine.
pg_conn *handleOf(const QSqlDatabase &db);

// A failure of the client library's own (the line went, the server closed the session) carries no SQLSTATE, and its
// words are in the workstation's language. On a connection the library holds broken (CONNECTION_BAD) it is the
// connection's failure, SQLSTATE 08006, so that it is judged by its code like the server's own. Any other failure
// comes back as it is.
QSqlError withConnectionState(pg_conn *conn, const QSqlError &error);
// The same on a connection of the layer: Qt's driver no longer calls a connection open once the library holds it
// broken (and has no handle to give then), so a PostgreSQL connection that is not open is such a connection. Another
// engine's failure comes back as it is.
QSqlError withConnectionState(const QSqlDatabase &db, const QSqlError &error);

// The text of a statement with "?" parameters in PostgreSQL's numbered form ($1, $2, …), as Qt's driver numbers them:
// quoted texts and quoted names are left as they are. *count gets the number of parameters.
QByteArray numbered(const QString &sql, int *count);

// One statement of a pipeline. `name` is the server-side name it is (or gets) prepared under; empty runs it unnamed.
// `prepare` sends its text first, to be prepared under the name.
struct Piped {
    QByteArray name;
    QByteArray text; // numbered
    int paramCount = 0;
    bool prepare = false;
    QVariantList params;
};

// Whether every value binds as text the way Qt's driver binds it (texts, exact numbers as their text, integers,
// booleans, NULL). Other values (doubles, dates, byte arrays) are left to Qt.
bool bindsAsText(const QVariantList &values);

struct PipeOutcome {
    QList<QList<QVariantList>> rows; // each statement's rows, for those that ran
    QList<bool> prepared;            // each statement's prepare went through (when asked for)
    QList<QByteArray> tags;          // each statement's command tag, for those that ran ("UPDATE 1", "CREATE TABLE")
    QSqlError error;                 // NoError when every statement ran
    int failed = -1;                 // the statement that failed (-1: none, or the connection itself)
    // Every statement was answered without a failure, and the line went before the end of the round trip (error is
    // that loss): what the statements did stands, a COMMIT among them included, and the session is gone.
    bool lostAfterAnswers = false;
    bool entered = true;             // false: the connection was busy and nothing was sent
};

// Sends the statements in one message and reads their answers. The server runs them in order, each as a statement of
// its own; the first failure stops those after it. Inside a transaction, a failure leaves the transaction aborted,
// as a failed statement run alone does. A round trip that cannot be ended (the line went before its end, or the
// library stays in pipeline mode) is a lost connection: the session cannot be used again.
PipeOutcome runPipeline(pg_conn *conn, const QList<Piped> &statements);

// Whether a transaction (or a failed one) is open on the connection: Unknown while a result of Qt's is still being
// read, or for no connection.
enum class TxState { None, Open, Unknown };
TxState transactionState(pg_conn *conn);

} // namespace db::pg
