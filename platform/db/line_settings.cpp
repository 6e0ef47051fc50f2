#include "platform/db/line_settings.h"

namespace db {

namespace {

// A PostgreSQL line's settings. A server that does not answer the connection within 10 s is not reached. A line that
// dies without a word (a shop's link to the chain's server) is given up within about a minute, on the program's side
// and on the server's: the system probes a line silent for 20 s every 5 s, and gives it up once nothing has come back
// for 60 s, whether its side waits for an answer (the probes go unanswered) or for what it sent to be acknowledged
// (the user timeout: no probe is sent while anything sent is unacknowledged); a system with no user timeout gives it
// up after the unanswered probes (four, at 40 s, where the count can be set). On the program's side a statement
// waiting on the line ends as a lost connection; on the server's side the session ends, and with it the transaction
// it had open and every lock the transaction held (the server's own system would keep them for hours). A live line is
// never cut, however long a statement runs: each side's system answers the other's probes and acknowledges what is
// sent while the server works.
//
// The server's probes reach only the peer of its socket. Where a forwarder stands between shop and server (a tunnel,
// a relay service, a pooler) that peer is the forwarder, which answers them while the shop's line is dead. So the
// server also ends a session that waits idle inside a transaction for a minute: the transaction is rolled back and its
// locks freed, whatever stands between. No transaction of the program waits that long between its statements (no
// question inside a write, no client work of a minute between two statements); a statement the server works on
// longer is no wait of this kind. The program reads the session so ended as a lost connection, the next use
// reconnects. pg_dump and pg_restore set this timeout to 0 for their own sessions (backup.cpp).
constexpr struct {
    const char *client; // the client library's keyword, where the client library has one
    const char *server; // the server's setting of the same, where the server has one
    const char *value;
} kLine[] = {
    {"connect_timeout", nullptr, "10"},
    {"keepalives", nullptr, "1"},
    {"keepalives_idle", "tcp_keepalives_idle", "20"},
    {"keepalives_interval", "tcp_keepalives_interval", "5"},
    {"keepalives_count", "tcp_keepalives_count", "4"},
    {"tcp_user_timeout", "tcp_user_timeout", "60000"}, // milliseconds, on both sides
    {nullptr, "idle_in_transaction_session_timeout", "60000"}, // milliseconds, the server's side only
};

} // namespace

QList<LineSetting> clientLineSettings()
{
    QList<LineSetting> out;
    for (const auto &s : kLine)
        if (s.client)
            out.append({QLatin1String(s.client), QLatin1String(s.value)});
    return out;
}

QString serverLineOptions()
{
    QStringList out;
    for (const auto &s : kLine)
        if (s.server)
            out << QStringLiteral("-c %1=%2").arg(QLatin1String(s.server), QLatin1String(s.value));
    return out.join(QLatin1Char(' '));
}

bool saysConnectionLost(const QString &message)
{
    // On a TLS line the client library words a closed line by its TLS layer.
    for (const char *gone : {"server closed the connection", "no connection to the server", "terminating connection",
                             "could not receive data from server", "could not send data to server",
                             "connection to server was lost", "SSL connection has been closed unexpectedly",
                             "SSL SYSCALL error"})
        if (message.contains(QLatin1String(gone), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace db
