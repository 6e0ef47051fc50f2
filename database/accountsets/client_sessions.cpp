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

// How long the program waits for an ended session to leave the server before it leaves its outcome unknown.
constexpr int kEndWaitMs = 10000;

// The connection that ends a failed run's session, and the one to the workstation's settings file.
const QString kEnding = QStringLiteral("client_session_end");
const QString kLocal = QStringLiteral("client_session_names");

// Ends every session named `name` on c's server, and tells what became of its transaction. The session shows the
// 32-bit id of its transaction; the full id takes its epoch from the server's next id (a transaction still open is
// far younger than 2^31 ids). Once the session has left the server, its transaction is committed or rolled back for
// good: the server's record of it says which, and nothing else is taken for an answer.
ClientSessionEnd endSessionsNamed(const QSqlDatabase &c, const QString &name)
{
    QList<int> pids;
    QString xid;
    {
        db::Result q = db::exec(c, QStringLiteral("SELECT pid, backend_xid::text FROM pg_stat_activity "
                                                  "WHERE application_name = ?"),
                                {name});
        while (q.next()) {
            pids << q.value(0).toInt();
            if (!q.isNull(1))
                xid = q.value(1).toString();
        }
    }
    if (pids.isEmpty())
        return ClientSessionEnd::Gone;
    const qint64 next = db::scalar(c, QStringLiteral("SELECT pg_snapshot_xmax(pg_current_snapshot())::text"))
                            .toString()
                            .toLongLong();
    for (const int pid : std::as_const(pids))
        db::scalar(c, QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
    qCInfo(lcDatabase).noquote() << "ended the server session of" << name;
    // Gone from the server's list, the session has ended its transaction for good.
    QElapsedTimer waited;
    waited.start();
    while (db::scalar(c, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = ?"), {name})
               .toInt() > 0) {
        if (waited.elapsed() > kEndWaitMs)
            return ClientSessionEnd::Ended;
        QThread::msleep(50);
    }
    if (pids.size() != 1 || xid.isEmpty())
        return ClientSessionEnd::Ended;
    qint64 full = (next & ~qint64(0xffffffff)) | xid.toLongLong();
    if (full > next)
        full -= qint64(1) << 32;
    const QString status =
        db::scalar(c, QStringLiteral("SELECT pg_xact_status(CAST(? AS xid8))"), {QString::number(full)}).toString();
    if (status == QLatin1String("committed"))
        return ClientSessionEnd::Committed;
    if (status == QLatin1String("aborted"))
        return ClientSessionEnd::RolledBack;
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

// Keeps the name of a run whose session could not be ended, for the next connection to db's server.
void keepLeft(const QSqlDatabase &db, const QString &name)
{
    onWorkstationFile([&](const QSqlDatabase &local) {
        db::Write(local).run([&] {
            db::exec(local, QStringLiteral("INSERT INTO left_sessions (name, host, port) VALUES (?, ?, ?) "
                                           "ON CONFLICT (name) DO NOTHING"),
                     {name, db.hostName(), db.port()});
        });
    });
}

} // namespace

QString clientSessionName(const QString &program)
{
    return db::applicationName(
        QStringLiteral("%1-%2").arg(program).arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
}

ClientSessionEnd endClientSession(const QSqlDatabase &db, const QString &name)
{
    const db::ConnectionSpec spec = db::ConnectionSpec::of(db);
    ClientSessionEnd end = ClientSessionEnd::Left;
    try {
        end = endSessionsNamed(db::open(spec, kEnding), name);
    } catch (const db::Error &e) {
        qCWarning(lcDatabase).noquote() << "the server session of" << name << "was not ended now:" << e.cause();
    }
    if (QSqlDatabase::contains(kEnding))
        db::close(kEnding);
    if (end == ClientSessionEnd::Left)
        keepLeft(db, name);
    return end;
}

void endLeftClientSessions(const QSqlDatabase &db)
{
    if (db::engineOf(db) != db::Engine::PostgreSQL)
        return;
    QStringList names;
    onWorkstationFile([&](const QSqlDatabase &local) {
        db::Result q = db::exec(local, QStringLiteral("SELECT name FROM left_sessions WHERE host = ? AND port = ? "
                                                      "ORDER BY name"),
                                {db.hostName(), db.port()});
        while (q.next())
            names << q.value(0).toString();
    });
    QStringList ended;
    for (const QString &name : std::as_const(names)) {
        try {
            endSessionsNamed(db, name);
            ended << name;
        } catch (const db::Error &e) {
            qCWarning(lcDatabase).noquote() << "the server session of" << name << "was not ended:" << e.cause();
            break;
        }
    }
    if (ended.isEmpty())
        return;
    onWorkstationFile([&](const QSqlDatabase &local) {
        db::Write(local).run([&] {
            for (const QString &name : std::as_const(ended))
                db::exec(local, QStringLiteral("DELETE FROM left_sessions WHERE name = ?"), {name});
        });
    });
}

} // namespace accountsets
