// The server sessions of the PostgreSQL client programs a backup or a restore runs (pg_dump, pg_restore).
//
// Each run connects under a name of its own (its session's application_name). A run that failed, or whose end is in
// doubt, may leave its session on the server: where a forwarder (a tunnel, a relay service, a pooler) stands between
// shop and server, the server's probes reach only the forwarder, and the client programs switch the server's limit on
// a session idle inside a transaction off for their own sessions. Such a session keeps its locks (a restore's, every
// table of the set) and is another workstation on the set to every later restore. So once a run has ended failed or
// in doubt, the program ends its session from a connection of its own: at once where the server answers, otherwise at
// this workstation's next connection to that server (the name waits in the workstation's settings file until then).
#pragma once
#include <QSqlDatabase>
#include <QString>

namespace accountsets {

// A name of its own for one run of a client program: the program, a token drawn for the run and the workstation
// ("pg_dump-3f9a2c1d4e5b6a70@shop-pc").
QString clientSessionName(const QString &program);

// What ending a run's session found out.
enum class ClientSessionEnd {
    Gone,       // no session of that name was on the server
    RolledBack, // the session was ended inside its transaction: the server rolled it back, nothing of it is stored
    Committed,  // the session's transaction was committed before it ended
    Ended,      // a session was ended; what became of its transaction is not known
    Left,       // the server did not answer: the session is ended at this workstation's next connection to it
};

// Ends the session of the run named `name` on the server of db (PostgreSQL), from a connection of its own to db's
// database (db may be on the line that died). Never throws: what fails is logged, and the name kept (Left).
ClientSessionEnd endClientSession(const QSqlDatabase &db, const QString &name);

// Ends, on db, the sessions this workstation's runs left on db's server when they could not be ended as they ended
// (Left), and forgets their names. Does nothing on SQLite. Never throws: what fails is logged, and the names that
// remain wait for the next connection.
void endLeftClientSessions(const QSqlDatabase &db);

} // namespace accountsets
