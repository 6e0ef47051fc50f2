// The settings of a PostgreSQL line, on the program's side and on the server's side of its session, shared by the
// program's connections (connection.cpp) and the PostgreSQL client programs it runs (pg_dump, pg_restore): a line that
// dies without a word is given up within about a minute on both sides, a session idle inside a transaction for about a
// minute is ended by the server (whatever forwarder stands between), and a live line is never cut.
#pragma once
#include <QList>
#include <QString>

namespace db {

// A setting of a line: its name and its value (digits, so no value needs quoting).
struct LineSetting {
    QString name;
    QString value;
};

// The client library's connection settings of a line (connect_timeout, keepalives, keepalives_*, tcp_user_timeout).
QList<LineSetting> clientLineSettings();

// The server's settings of the session on the line (tcp_keepalives_*, tcp_user_timeout and the server's own
// idle_in_transaction_session_timeout), in the form the server takes at a connection's start: "-c name=value -c …"
// (the connection's options keyword, or PGOPTIONS).
QString serverLineOptions();

// Whether a PostgreSQL client program's message (pg_dump's, pg_restore's) says that its connection to the server went
// away (the line died, the server ended the session, one idle inside a transaction among them, or stopped), as libpq
// words it in English, on a plain line or a TLS one: only for a program run in that message language, and only to say
// why it failed. What the program did is never judged by it (a restore is judged by what the server holds), and the
// program's own connections are judged by the connection and the SQLSTATE (classify), never by words.
bool saysConnectionLost(const QString &message);

} // namespace db
