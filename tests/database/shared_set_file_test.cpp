// A SQLite set shared by programs: a program that has the set open keeps SQLite's lock on it through its writes, so
// `vexdb check` and another writer, opening and closing the set meanwhile, never take themselves for its last user
// and never remove the write-ahead log the program still writes into. The other programs are real processes.
#include "database/accountsets/accountsets.h"
#include "database/accountsets/vexdb_tool.h"
#include "platform/sys/sys.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <sys/stat.h>

namespace {

const char *const kChild = "VEX_SHARED_SET_CHILD";

// The body of a child process (started by the test below with VEX_SHARED_SET_CHILD set): "check" runs vexdb check on
// the set, "write" adds a row in a transaction of its own and reads the rows; each prints its outcome and exits.
TEST(SharedSetChild, Run)
{
    const QString action = qEnvironmentVariable(kChild);
    if (action.isEmpty())
        GTEST_SKIP() << "runs only as a child process";
    const QString connection = qEnvironmentVariable("VEX_SHARED_SET_CONNECTION");
    const QString set = qEnvironmentVariable("VEX_SHARED_SET_NAME");
    if (action == QLatin1String("check")) {
        std::printf("status %d\n", vexdb::run({"check", set, "--connection", connection}));
        return;
    }
    const QString name = QStringLiteral("second_writer");
    {
        const db::ConnectionSpec catalogue = db::ConnectionSpec::parse(connection);
        const QSqlDatabase c = db::open(accountsets::Catalogue(catalogue).setSpec(set), name);
        db::Transaction t(c);
        vextest::seed(c, "INSERT INTO shared_probe (who) VALUES (?)", {QStringLiteral("second writer")});
        t.commit();
        std::printf("rows %d\n", db::scalar(c, "SELECT COUNT(*) FROM shared_probe").toInt());
    }
    db::close(name);
}

QString runChild(const QString &action, const QString &connection, const QString &set)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChild, action);
    env.insert("VEX_SHARED_SET_CONNECTION", connection);
    env.insert("VEX_SHARED_SET_NAME", set);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SharedSetChild.Run"});
    EXPECT_TRUE(p.waitForFinished(60000));
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QLatin1String("status ")) || line.startsWith(QLatin1String("rows ")))
            return line.trimmed();
    return QStringLiteral("no outcome: ") + QString::fromUtf8(p.readAllStandardError());
}

// Whether this process holds a POSIX lock on the file (/proc/locks: "n: POSIX ADVISORY READ pid maj:min:inode …").
bool holdsLock(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString inode = QStringLiteral(":%1").arg(quint64(st.st_ino));
    for (const QString &line : QString::fromLatin1(locks.readAll()).split('\n')) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() >= 6 && f.at(1) == QLatin1String("POSIX") && f.at(4) == pid && f.at(5).endsWith(inode))
            return true;
    }
    return false;
}

TEST(SharedSetFile, AProgramKeepsItsWritesWhileOtherProgramsOpenAndCloseTheSet)
{
    if (vextest::onPostgres())
        GTEST_SKIP() << "a SQLite set file";
    vextest::ProgramFolder folder;
    db::ConnectionSpec spec;
    spec.driver = QStringLiteral("QSQLITE");
    spec.database = folder.file("data/gzjxc.sqlite");
    const QString set = QStringLiteral("shared_%1").arg(QRandomGenerator::global()->bounded(1000000));
    ASSERT_EQ(vexdb::run({"create", set, "--name", "共享帐套", "--password", "pw", "--connection", spec.toString()}), 0);
    const db::ConnectionSpec setSpec = accountsets::Catalogue(spec).setSpec(set);
    const QString path = setSpec.sqlitePath();

    const QString program = QStringLiteral("program");
    QSqlDatabase c = db::open(setSpec, program);
    vextest::seed(c, "CREATE TABLE shared_probe (id integer PRIMARY KEY, who text)");
    const auto write = [&](const QString &who) {
        db::Transaction t(c);
        vextest::seed(c, "INSERT INTO shared_probe (who) VALUES (?)", {who});
        t.commit();
    };
    write(QStringLiteral("program before"));
    EXPECT_TRUE(holdsLock(path)) << "no lock held on the set after a commit";

    EXPECT_EQ(runChild(QStringLiteral("check"), spec.toString(), set), "status 0");
    EXPECT_EQ(runChild(QStringLiteral("write"), spec.toString(), set), "rows 2");
    EXPECT_TRUE(QFile::exists(path + QStringLiteral("-wal")));

    // The program writes again, in a transaction and alone, sees the other writer's row, and ends.
    write(QStringLiteral("program after"));
    vextest::seed(c, "INSERT INTO shared_probe (who) VALUES (?)", {QStringLiteral("program alone")});
    EXPECT_EQ(db::scalar(c, "SELECT COUNT(*) FROM shared_probe").toInt(), 4);
    EXPECT_TRUE(holdsLock(path));
    c = QSqlDatabase();
    db::close(program);

    // A fresh reader finds every write, in a sound file.
    const QString reader = QStringLiteral("reader");
    {
        const QSqlDatabase r = db::open(setSpec, reader);
        QStringList rows;
        db::Result q = db::exec(r, "SELECT who FROM shared_probe ORDER BY id");
        while (q.next())
            rows << q.value(0).toString();
        EXPECT_EQ(rows.join(QStringLiteral(", ")).toStdString(),
                  "program before, second writer, program after, program alone");
        EXPECT_EQ(db::scalar(r, "PRAGMA integrity_check").toString(), "ok");
    }
    db::close(reader);
    EXPECT_EQ(runChild(QStringLiteral("check"), spec.toString(), set), "status 0");
}

} // namespace
