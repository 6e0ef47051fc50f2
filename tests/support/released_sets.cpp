/*
 * Finds the kept sets of released versions under VEX_TEST_SETS and puts one in place of a test's
 * set. For SQLite that is a file copy; for PostgreSQL it is a schema wipe followed by a psql load.
 * damage() spoils one table's root page in a SQLite file, for tests of a broken set.
 */
#include "tests/support/released_sets.h"
#include "tests/support/seeding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace vextest {

namespace {

QDir folder() { return QDir(QStringLiteral(VEX_TEST_SETS)); }

QString psql()
{
    const QString bin = qEnvironmentVariable("VEX_TEST_PG_BIN");
    if (!bin.isEmpty() && QFileInfo(QDir(bin).filePath(QStringLiteral("psql"))).isExecutable())
        return QDir(bin).filePath(QStringLiteral("psql"));
    return QStringLiteral("psql");
}

} // namespace

QList<int> releasedVersions()
{
    // Versions are listed from files named exactly v<number>.sqlite; other files in the folder are
    // ignored.
    static const QRegularExpression name(QStringLiteral("^v(\\d+)\\.sqlite$"));
    QList<int> out;
    for (const QString &file : folder().entryList({QStringLiteral("v*.sqlite")}, QDir::Files))
        if (const auto m = name.match(file); m.hasMatch())
            out << m.captured(1).toInt();
    // Sorted as numbers, so 10 comes after 9, not after 1.
    std::sort(out.begin(), out.end());
    return out;
}

QString releasedSetFile(int version, db::Engine engine)
{
    return folder().filePath(QStringLiteral("v%1.%2").arg(version).arg(
        engine == db::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("sql")));
}

void placeReleasedSet(int version, const db::ConnectionSpec &spec)
{
    const QString source = releasedSetFile(version, spec.engine());
    if (!QFileInfo::exists(source))
        throw db::Error(QStringLiteral("no kept set %1").arg(source));
    if (spec.isSqlite()) {
        const QString target = spec.sqlitePath();
        // The journal and WAL companions are removed too, so SQLite finds no leftover log beside
        // the copied file.
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(target + QLatin1String(suffix));
        // Owner read and write are set on the copy whatever mode the kept file has, so the set can
        // be written.
        if (!QFile::copy(source, target)
            || !QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw db::Error(QStringLiteral("cannot copy %1 to %2").arg(source, target));
        return;
    }
    const QString name = QStringLiteral("vextest_place_set");
    {
        // The connection object leaves scope before db::close removes the connection by name.
        QSqlDatabase c = db::open(spec, name);
        // CASCADE drops every object in public, so the dump's statements meet an empty schema.
        vextest::seed(c, QStringLiteral("DROP SCHEMA public CASCADE"));
        vextest::seed(c, QStringLiteral("CREATE SCHEMA public"));
    }
    db::close(name);
    QProcess p;
    // ON_ERROR_STOP makes psql exit non-zero at the first failing statement; --no-psqlrc keeps a
    // user's psql settings out.
    p.start(psql(), {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--set=ON_ERROR_STOP=1"),
                     QStringLiteral("--host=") + spec.host, QStringLiteral("--port=%1").arg(spec.port),
                     QStringLiteral("--username=") + spec.user, QStringLiteral("--dbname=") + spec.database,
                     QStringLiteral("--file=") + source});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw db::Error(QStringLiteral("psql could not load %1: %2%3")
                            .arg(source, p.errorString(), QString::fromLocal8Bit(p.readAllStandardError())));
}

void damage(const QString &path)
{
    qint64 offset = 0, size = 0;
    {
        QSqlDatabase d = db::open(QStringLiteral("Driver=QSQLITE;Database=") + path, QStringLiteral("todamage"));
        size = db::scalar(d, QStringLiteral("PRAGMA page_size")).toLongLong();
        // Page numbers start at 1, so root page 3 with 4096-byte pages starts at byte 8192.
        offset = (db::scalar(d, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'store_bill'"))
                      .toLongLong() - 1) * size;
    }
    db::close(QStringLiteral("todamage"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    // One whole page of noise replaces the table's root page; page 1, which holds the schema, is
    // left untouched.
    f.write(QByteArray(size, '\x5a'));
}

} // namespace vextest
