// The server sessions of the PostgreSQL client programs a backup or a restore runs (pg_dump, pg_restore).
//
// Each run connects under a name of its own (its session's application_name). A run that failed, or whose end is in
// doubt, may leave its session on the server: where a forwarder (a tunnel, a relay service, a pooler) stands between
// shop and server, the server's probes reach only the forwarder, and the client programs switch the server's limit on
// a session idle inside a transaction off for their own sessions. Such a session keeps its locks (a restore's, every
// table of the set) and is another workstation on the set to every later restore. So once a run has ended failed or
// in doubt, the program ends its session from a connection of its own: at once where the server answers, otherwise at
// this workstation's next connection to that server, by whatever address it is reached then (a tunnel swapped for a
// direct line, a server named once by address and once by name): the name waits in the workstation's settings file
// with the server's own identity until then.
#pragma once
#include <QSqlDatabase>
#include <QString>

namespace accountsets {

// One run of a client program: the name its session goes by, and the server it runs on, by the server's own identity
// (the same whatever address reaches it; empty when the server did not tell it).
struct ClientRun {
    QString name;
    QString server;
};

// A run of `program` on db's server (PostgreSQL): a name of its own, drawn for the run, with the program and the
// workstation ("pg_dump-3f9a2c1d4e5b6a70@shop-pc"), and the server's identity, read now. Never throws.
ClientRun startClientRun(const QSqlDatabase &db, const QString &program);

// What ending a run's session found.
enum class ClientSessionEnd {
    Gone,    // no session of that name was on the server: whatever it did is over
    Ended,   // its session was ended and has left the server: whatever it did is over
    Remains, // its session was ended but had not left the server after a while: what it does is not over yet
    Left,    // the server did not answer: the session is ended at this workstation's next connection to the server
};

// Ends the session of the run on the server of db, from a connection of its own to db's database (db may be on the
// line that died). Never throws: what fails is logged, and the run kept (Left).
ClientSessionEnd endClientSession(const QSqlDatabase &db, const ClientRun &run);

// Ends, on db's server, the sessions this workstation's runs left there when they could not be ended as they ended
// (Left), and forgets them: each kept run is looked for on whichever server db reaches; a run is forgotten once its
// session is ended, or once its own server (the same identity, or for a run kept without one, the same address) has
// none of that name. Does nothing on SQLite. Never throws: what fails is logged, and the runs that remain wait for the
// next connection.
void endLeftClientSessions(const QSqlDatabase &db);

} // namespace accountsets
