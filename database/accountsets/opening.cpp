#include "database/accountsets/opening.h"
#include "database/schema/schema.h"
#include "platform/db/set_exclusion.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace accountsets {

namespace {
QAtomicInt counter;
}

QString describe(const db::ConnectionSpec &spec)
{
    if (spec.isSqlite())
        return QStringLiteral("文件 %1").arg(spec.sqlitePath());
    return QStringLiteral("数据库 %1（%2:%3）").arg(spec.database, spec.host).arg(spec.port);
}

bool setExists(const db::ConnectionSpec &spec)
{
    if (spec.isSqlite())
        return QFileInfo(spec.sqlitePath()).isFile();
    const QString name = QStringLiteral("set_exists_%1").arg(counter.fetchAndAddRelaxed(1));
    bool found = false;
    {
        QSqlDatabase c = db::open(spec.withDatabase(QStringLiteral("postgres")), name);
        found = db::scalar(c, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {spec.database}).isValid();
    }
    db::close(name);
    return found;
}

QSqlDatabase openExisting(const db::ConnectionSpec &spec, const QString &connectionName)
{
    // SQLite would make an empty file of a missing one; PostgreSQL says so itself, but in its own words.
    if (spec.isSqlite() && !QFileInfo(spec.sqlitePath()).isFile())
        throw db::Refusal(QString(), QStringLiteral("帐套%1不存在").arg(describe(spec)));
    // A set another workstation's restore holds whole is not opened: nothing could be stored in it meanwhile, and what
    // it shows is about to be replaced (set_exclusion.h). A SQLite file is looked at before it is opened, since the
    // restore keeps every connection out of it; a PostgreSQL session, once it is on the set, so that a restore that
    // begins meanwhile sees it and is refused.
    if (spec.isSqlite() && db::heldWhole(spec.sqlitePath()))
        throw db::Refusal(QString(), db::restoreUnderWayText());
    QSqlDatabase db;
    try {
        db = db::open(spec, connectionName);
    } catch (const db::Error &e) {
        // The server's refusal names the database, the server and why already.
        if (!spec.isSqlite())
            throw;
        // A restore that took the file meanwhile kept the connection out.
        if (e.kind() == db::ErrorKind::Busy && db::heldWhole(spec.sqlitePath()))
            throw db::Refusal(QString(), db::restoreUnderWayText());
        throw db::Error(QStringLiteral("无法打开帐套%1：%2").arg(describe(spec), e.text()), e.code());
    }
    if (spec.isSqlite())
        return db;
    const QString name = db.connectionName();
    const auto closeIt = [&] {
        db = QSqlDatabase();
        db::close(name);
    };
    bool held = false;
    try {
        held = db::heldWhole(db);
    } catch (const db::Error &) {
        closeIt();
        throw;
    }
    if (held) {
        closeIt();
        throw db::Refusal(QString(), db::restoreUnderWayText());
    }
    return db;
}

QStringList integrityProblems(const QSqlDatabase &db, bool quick)
{
    QStringList problems;
    try {
        if (db::engineOf(db) == db::Engine::SQLite) {
            QSqlQuery q = db::exec(db, quick ? QStringLiteral("PRAGMA quick_check") : QStringLiteral("PRAGMA integrity_check"));
            while (q.next()) {
                const QString line = q.value(0).toString();
                if (line != QLatin1String("ok"))
                    problems << line;
            }
        } else if (!quick) {
            for (const QString &table : schema::tableNames())
                db::exec(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)); // names from the schema
        }
    } catch (const db::Error &e) {
        // A line lost to the server, or a table another session holds whole (a restore), says nothing of the set: it
        // is the caller's to tell.
        if (e.kind() == db::ErrorKind::ConnectionLost || e.kind() == db::ErrorKind::CommitUnknown
            || e.kind() == db::ErrorKind::Busy)
            throw;
        problems << e.text();
    }
    return problems;
}

void createPrivateFile(const QString &path)
{
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw db::Error(QStringLiteral("无法创建文件 %1：%2").arg(path, f.errorString()));
}

} // namespace accountsets
