#include "database/accountsets/client_sessions.h"
#include "database/accountsets/localfiles.h"
#include "database/logging.h"
#include "platform/db/db.h"
#include "platform/db/write.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <functional>

namespace accountsets {

namespace {

// How long the program waits for an ended session to leave the server.
constexpr int kEndWaitMs = 10000;

// The connection that ends a failed run's session, and the one to the workstation's settings file.
const QString kEnding = QStringLiteral("client_session_end");
const QString kLocal = QStringLiteral("client_session_names");

// The server's own identity: the system identifier its cluster was made with, which every address of the server
// (its own, a forwarder's, a name) reaches alike. Empty when the server does not tell it (a role denied the function).
QString serverIdentity(const QSqlDatabase &c)
{
    try {
        return db::scalar(c, QStringLiteral("SELECT CAST(system_identifier AS text) FROM pg_control_system()")).toString();
    } catch (const db::Error &e) {
        qCWarning(lcDatabase).noquote() << "the server's identity was not read:" << e.cause();
        return QString();
    }
}

// Ends every session named `name` on c's server and waits for them to leave it: a session gone from the server's
// list has ended its transaction for good (committed or rolled back).
ClientSessionEnd endSessionsNamed(const QSqlDatabase &c, const QString &name)
{
    QList<int> pids;
    for (db::Result q = db::exec(c, QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = ?"),
                                 {name});
         q.next();)
        pids << q.value(0).toInt();
    if (pids.isEmpty())
        return ClientSessionEnd::Gone;
    for (const int pid : std::as_const(pids))
        db::scalar(c, QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
    qCInfo(lcDatabase).noquote() << "ended the server session of" << name;
    QElapsedTimer waited;
    waited.start();
    while (db::scalar(c, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = ?"), {name})
               .toInt() > 0) {
        if (waited.elapsed() > kEndWaitMs)
            return ClientSessionEnd::Remains;
        QThread::msleep(50);
    }
    return ClientSessionEnd::Ended;
}

// Runs `work` on the workstation's settings file; a file that cannot be used is logged.
void onWorkstationFile(const std::function<void(const QSqlDatabase &)> &work)
{
    try {
        work(localfiles::openWorkstation(kLocal));
    } catch (const db::Error &e) {
        qCWarning(lcDatabase).noquote() << "the workstation's settings file:" << e.cause();
    }
    if (QSqlDatabase::contains(kLocal))
        db::close(kLocal);
}

// Keeps a run whose session could not be ended, for the next connection to its server.
void keepLeft(const QSqlDatabase &db, const ClientRun &run)
{
    onWorkstationFile([&](const QSqlDatabase &local) {
        db::Write(local).run([&] {
            db::exec(local, QStringLiteral("INSERT INTO left_sessions (name, host, port, server) VALUES (?, ?, ?, ?) "
                                           "ON CONFLICT (name) DO NOTHING"),
                     {run.name, db.hostName(), db.port(), run.server.isEmpty() ? QStringLiteral("") : run.server});
        });
    });
}

} // namespace

ClientRun startClientRun(const QSqlDatabase &db, const QString &program)
{
    return {db::applicationName(QStringLiteral("%1-%2").arg(program).arg(QRandomGenerator::system()->generate64(), 16,
                                                                        16, QLatin1Char('0'))),
            serverIdentity(db)};
}

ClientSessionEnd endClientSession(const QSqlDatabase &db, const ClientRun &run)
{
    const db::ConnectionSpec spec = db::ConnectionSpec::of(db);
    ClientSessionEnd end = ClientSessionEnd::Left;
    try {
        end = endSessionsNamed(db::open(spec, kEnding), run.name);
    } catch (const db::Error &e) {
        qCWarning(lcDatabase).noquote() << "the server session of" << run.name << "was not ended now:" << e.cause();
    }
    if (QSqlDatabase::contains(kEnding))
        db::close(kEnding);
    if (end == ClientSessionEnd::Left)
        keepLeft(db, run);
    return end;
}

void endLeftClientSessions(const QSqlDatabase &db)
{
    if (db::engineOf(db) != db::Engine::PostgreSQL)
        return;
    struct Kept {
        ClientRun run;
        QString host;
        int port = 0;
    };
    QList<Kept> kept;
    onWorkstationFile([&](const QSqlDatabase &local) {
        for (db::Result q = db::exec(local, QStringLiteral("SELECT name, server, host, port FROM left_sessions "
                                                           "ORDER BY name"));
             q.next();)
            kept << Kept{{q.value(0).toString(), q.value(1).toString()}, q.value(2).toString(), q.value(3).toInt()};
    });
    if (kept.isEmpty())
        return;
    const QString here = serverIdentity(db);
    QStringList over;
    for (const Kept &k : std::as_const(kept)) {
        try {
            const ClientSessionEnd end = endSessionsNamed(db, k.run.name);
            const bool itsServer = k.run.server.isEmpty() ? k.host == db.hostName() && k.port == db.port()
                                                          : k.run.server == here;
            if (end == ClientSessionEnd::Ended || (end == ClientSessionEnd::Gone && itsServer))
                over << k.run.name;
        } catch (const db::Error &e) {
            qCWarning(lcDatabase).noquote() << "the server session of" << k.run.name << "was not ended:" << e.cause();
            break;
        }
    }
    if (over.isEmpty())
        return;
    onWorkstationFile([&](const QSqlDatabase &local) {
        db::Write(local).run([&] {
            for (const QString &name : std::as_const(over))
                db::exec(local, QStringLiteral("DELETE FROM left_sessions WHERE name = ?"), {name});
        });
    });
}

} // namespace accountsets
