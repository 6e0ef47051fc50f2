// TForm_back, TForm_restore and TForm_clxtcsh.
#include "tests/support/source_folder.h"
#include "tests/shell/admin/admintest.h"
#include "database/accountsets/accountsets.h"
#include "database/accountsets/backup.h"
#include "database/accountsets/localfiles.h"
#include "database/accountsets/opening.h"
#include "common/routines.h"
#include "database/procedures/procedures.h"
#include "database/schema/upgrade.h"
#include "shell/admin/backup.h"
#include "platform/db/connection_state.h"
#include "platform/db/line_settings.h"
#include "platform/db/procs.h"
#include "platform/db/set_exclusion.h"
#include "platform/db/write.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/grid/excel.h"
#include "platform/report/report.h"
#include "platform/sys/sys.h"
#include "tests/support/commit_faults.h"
#include "tests/support/full_disk_folder.h"
#include "tests/support/private_server.h"
#include "tests/support/processes.h"
#include "tests/support/released_sets.h"
#include "tests/support/seeding.h"
#include "tests/support/table_holder.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using vextest::click;
using vextest::find;
using vextest::type;

namespace {

class BackupTest : public AdminTest {
protected:
    void TearDown() override
    {
        ResetProgramEnd();
        AdminTest::TearDown();
    }
    void backupTo(const QString &file)
    {
        TForm_back w;
        w.show();
        script().file(file);
        click(&w, "Button1");
    }
    void restoreFrom(const QString &file, bool yes)
    {
        TForm_restore w;
        w.show();
        script().file(file);
        script().answer(yes);
        click(&w, "Button1");
    }
    QString departments()
    {
        QStringList out;
        QSqlQuery q = db::exec(db(), "SELECT bumenid, bumenmingcheng FROM gz_bumen ORDER BY bumenid");
        while (q.next())
            out << q.value(0).toString() + '=' + q.value(1).toString();
        return out.join(',');
    }
    // The office alone on the set: the test's own connection leaves it, to come back (db::reconnectIfLost) afterwards.
    void leaveTheSetTo(vextest::FaultyOffice &office)
    {
        QSqlDatabase own = db();
        own.close();
        db::detail::markLost(own);
        for (int i = 0; i < 100 && db::scalar(office.connection(),
                                              "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                              "current_database() AND pid <> pg_backend_pid() AND "
                                              "backend_type = 'client backend'")
                                           .toInt() > 0;
             ++i)
            QThread::msleep(50);
    }
    QTemporaryDir dir_;
};

QByteArray contentOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A SQLite set file with three pages zeroed near its end: the last three that hold neither its schema nor its
// version, which a restore reads before the rest.
QByteArray withPagesZeroedNearItsEnd(const QString &file)
{
    const QByteArray whole = contentOf(file);
    // The page size: two bytes at 16 of the file's header, big-endian, where 1 stands for 65536.
    const int stated = (uchar(whole.at(16)) << 8) | uchar(whole.at(17));
    const qsizetype page = stated == 1 ? 65536 : stated;
    QList<qsizetype> pages;
    const QString name = QStringLiteral("backup_pages");
    {
        const QSqlDatabase c =
            db::openReadOnly(db::ConnectionSpec::parse(QStringLiteral("Driver=QSQLITE;Database=") + file), name);
        QSqlQuery q = db::exec(c, QStringLiteral("SELECT pageno FROM dbstat WHERE name <> 'sqlite_schema' AND name NOT "
                                                 "IN (SELECT name FROM sqlite_schema WHERE tbl_name = 'db_version') "
                                                 "ORDER BY pageno DESC LIMIT 3"));
        while (q.next())
            pages << q.value(0).toLongLong();
    }
    db::close(name);
    QByteArray damaged = whole;
    for (const qsizetype p : pages)
        damaged.replace((p - 1) * page, page, QByteArray(page, '\0'));
    return damaged;
}

// The set's version a backup names, read as a restore reads it before anything else (0: none): on PostgreSQL from
// the archive's db_version rows, once its table of contents lists; on SQLite from the file opened as it stands.
int versionNamedIn(const QString &file, db::Engine engine)
{
    if (engine == db::Engine::PostgreSQL) {
        const auto run = [&](const QStringList &args) {
            QProcess p;
            p.start(QStringLiteral("pg_restore"), args);
            const bool ran = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            return ran ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
        };
        if (run({QStringLiteral("--list"), file}).isEmpty())
            return 0;
        const QStringList lines =
            run({QStringLiteral("--data-only"), QStringLiteral("--table=db_version"), QStringLiteral("--file=-"), file})
                .split(QLatin1Char('\n'));
        int version = 0;
        bool inCopy = false;
        for (const QString &line : lines) {
            if (inCopy && line == QLatin1String("\\."))
                break;
            if (inCopy)
                version = qMax(version, line.section(QLatin1Char('\t'), 0, 0).toInt());
            inCopy = inCopy || line.startsWith(QLatin1String("COPY "));
        }
        return version;
    }
    const QString name = QStringLiteral("backup_version");
    int version = 0;
    try {
        const QSqlDatabase c =
            db::openReadOnly(db::ConnectionSpec::parse(QStringLiteral("Driver=QSQLITE;Database=") + file), name);
        version = db::scalar(c, QStringLiteral("SELECT MAX(version) FROM db_version")).toInt();
    } catch (const db::Error &) {
    }
    db::close(name);
    return version;
}

// While it lives, no file of this process (or a program it starts) grows beyond a few kilobytes: the writes fail as
// they do on a full disk.
class FullDisk {
public:
    FullDisk()
    {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit small = previous_;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};

// Another back office, as a program of its own: this test program run again with these set, it backs the set up to
// the file (BackupChild.Run below).
const char *const kChildSet = "VEX_BACKUP_CHILD_SET";
const char *const kChildFile = "VEX_BACKUP_CHILD_FILE";

// Another workstation, as a program of its own, that meets a set while a restore may hold it: this test program run
// again with these set (RestoreNeighbour.Run below). It tries what VEX_NEIGHBOUR_TRIES lists, in order, and writes a
// line "what<TAB>what it was told" for each into VEX_NEIGHBOUR_OUT: "connect" (as a login opens the set), "write" (a
// Write on a session opened as a reconnection opens it), "draw" (a bill number drawn on such a session), "restore"
// (a restore of VEX_BACKUP_CHILD_FILE on it).
const char *const kNeighbourTries = "VEX_NEIGHBOUR_TRIES";
const char *const kNeighbourOut = "VEX_NEIGHBOUR_OUT";

// Runs the neighbour on the set and returns what it was told, by what it tried.
QMap<QString, QString> runNeighbour(const db::ConnectionSpec &set, const QString &tries, const QString &file)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("told"));
    QProcess neighbour;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildSet, set.toString());
    env.insert(kChildFile, file);
    env.insert(kNeighbourTries, tries);
    env.insert(kNeighbourOut, out);
    env.remove(QStringLiteral("VEX_WRITE_RECORD"));
    neighbour.setProcessEnvironment(env);
    neighbour.setProcessChannelMode(QProcess::MergedChannels);
    neighbour.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RestoreNeighbour.Run"});
    QMap<QString, QString> told;
    const bool ended = neighbour.waitForFinished(120000);
    QFile f(out);
    if (f.open(QIODevice::ReadOnly))
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            told.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    // What it printed, where it did not tell all it tried: the test's failure shows it.
    if (!ended || told.size() != tries.count(QLatin1Char(',')) + 1)
        told.insert(QStringLiteral("(its output)"), QString::fromLocal8Bit(neighbour.readAll()));
    return told;
}

} // namespace

// The body of the other back office of BackupTest.ABackupEndedWithItsProgram…: runs only as a child process.
TEST(BackupChild, Run)
{
    const QString set = qEnvironmentVariable(kChildSet);
    if (set.isEmpty())
        GTEST_SKIP() << "runs only as a child process";
    {
        const QSqlDatabase c = db::open(db::ConnectionSpec::parse(set), QStringLiteral("other_office"));
        accountsets::backupDatabase(c, qEnvironmentVariable(kChildFile));
    }
    db::close(QStringLiteral("other_office"));
}

// The body of the other workstation of BackupTest.ARestoreHasTheSetToItselfFromItsCheckToItsEnd: runs only as a child
// process.
TEST(RestoreNeighbour, Run)
{
    const QString set = qEnvironmentVariable(kChildSet);
    if (set.isEmpty() || !qEnvironmentVariableIsSet(kNeighbourTries))
        GTEST_SKIP() << "runs only as a child process";
    const db::ConnectionSpec spec = db::ConnectionSpec::parse(set);
    QFile out(qEnvironmentVariable(kNeighbourOut));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const auto tell = [&](const QString &what, const std::function<QString()> &attempt) {
        QString told;
        try {
            told = attempt();
        } catch (const db::Error &e) {
            told = e.text();
        }
        out.write((what + QLatin1Char('\t') + told + QLatin1Char('\n')).toUtf8());
        out.flush();
    };
    const QString name = QStringLiteral("neighbour");
    for (const QString &attempt : qEnvironmentVariable(kNeighbourTries).split(QLatin1Char(','))) {
        if (attempt == QLatin1String("connect")) {
            tell(attempt, [&] {
                accountsets::openExisting(spec, name);
                return QStringLiteral("opened");
            });
        } else if (attempt == QLatin1String("write")) {
            tell(attempt, [&] {
                const QSqlDatabase c = db::open(spec, name);
                db::Write(c).run([&] {
                    db::exec(c, "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('N1', '邻座')");
                });
                return QStringLiteral("stored");
            });
        } else if (attempt == QLatin1String("draw")) {
            tell(attempt, [&] {
                const QSqlDatabase c = db::open(spec, name);
                return QStringLiteral("drawn ") + DrawBillNumber(c, QStringLiteral("store_bill"), QStringLiteral("RK"));
            });
        } else if (attempt == QLatin1String("restore")) {
            tell(attempt, [&] {
                const QSqlDatabase c = db::open(spec, name);
                accountsets::restoreDatabase(c, qEnvironmentVariable(kChildFile));
                return QStringLiteral("restored");
            });
        }
        if (QSqlDatabase::contains(name))
            db::close(name);
    }
}

TEST_F(BackupTest, BackupOntoALiveDatabaseFileIsRefused)
{
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    QStringList targets{localfiles::workstationPath()};
    if (engine() == db::Engine::SQLite) {
        // The set's own file, and a second set of the catalogue beside it, named through another path.
        const QString live = db().databaseName();
        db::ConnectionSpec spec;
        spec.driver = "QSQLITE";
        spec.database = live;
        accountsets::Catalogue catalogue(spec);
        catalogue.create("shop2", "二号帐套", "admin", sys::MD5Hex("admin"), false);
        const QDir folder = QFileInfo(live).dir();
        targets << live << folder.filePath("msdb.sqlite") << folder.filePath("../" + folder.dirName() + "/shop2.sqlite")
                << live + "-wal";
    }
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        const QByteArray before = contentOf(target);
        script().clear();
        backupTo(target);
        EXPECT_TRUE(script().lastText().startsWith("备份数据库失败！")) << recorded().toStdString();
        EXPECT_FALSE(script().hasText("备份数据库成功！"));
        if (!target.endsWith("-wal")) {
            EXPECT_EQ(contentOf(target), before);
        }
    }
    EXPECT_EQ(departments(), "D1=财务");
    if (engine() == db::Engine::SQLite) {
        EXPECT_EQ(value("PRAGMA integrity_check").toString(), "ok");
    }
}

TEST_F(BackupTest, BackupOntoAFullDiskKeepsTheEarlierBackup)
{
    const QString file = dir_.filePath("set.bak");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier backup");
    }
    {
        FullDisk full;
        backupTo(file);
    }
    EXPECT_TRUE(script().lastText().startsWith("备份数据库失败！")) << recorded().toStdString();
    EXPECT_FALSE(script().hasText("备份数据库成功！"));
    EXPECT_EQ(contentOf(file), "earlier backup");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"set.bak"});
}

// A disk that is full before the export, and one that fills during it (the first part of the file is written, the
// rest is not).
TEST_F(BackupTest, EveryExportToAFullDiskSaysTheDiskIsFull)
{
    vextest::FullDiskFolder fullBefore;
    vextest::FullDiskFolder fillsDuring(4096);
    if (!fullBefore.ready())
        GTEST_SKIP() << fullBefore.whyNot();
    ASSERT_TRUE(fillsDuring.ready()) << fillsDuring.whyNot();
    grid::Dataset rows;
    std::vector<std::vector<QVariant>> names;
    for (int i = 0; i < 2000; ++i)
        names.push_back({QStringLiteral("镜布%1").arg(i)});
    rows.setRows({{"material_name", grid::FieldKind::String}}, names);
    grid::DataGrid list;
    list.setDataset(&rows);
    const struct {
        const char *what;
        std::function<QString(const QString &file)> exportTo; // the message the user reads
    } cases[] = {
        {"backup", [this](const QString &file) { backupTo(file); return script().lastText(); }},
        {"grid export", [&](const QString &file) {
             script().file(file);
             EXPECT_FALSE(grid::ExportGridToExcel(&list, "1"));
             return script().lastText();
         }},
        {"report export", [](const QString &file) {
             report::Report r;
             EXPECT_TRUE(r.load(vextest::sourceFolder() + QStringLiteral("/printtable/ceshi.frf")));
             QString error;
             EXPECT_FALSE(r.exportPdf(file, &error));
             return error;
         }},
    };
    for (const vextest::FullDiskFolder *disk : {&fullBefore, &fillsDuring})
        for (const auto &c : cases) {
            const char *when = disk == &fullBefore ? "full before" : "fills during";
            script().clear();
            const QString said = c.exportTo(disk->path(QStringLiteral("export")));
            EXPECT_TRUE(said.contains("磁盘空间已满")) << c.what << ", " << when << ": " << said.toStdString();
            EXPECT_FALSE(QFile::exists(disk->path(QStringLiteral("export")))) << c.what << ", " << when;
        }
}

TEST_F(BackupTest, BackupsAreReadableByTheirOwnerOnly)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QString fresh = dir_.filePath("fresh.bak");
    const QString replaced = dir_.filePath("replaced.bak");
    {
        QFile f(replaced);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
        f.setPermissions(f.permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    for (const QString &file : {fresh, replaced}) {
        script().clear();
        backupTo(file);
        ASSERT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();
        EXPECT_EQ(QFileInfo(file).permissions() & others, QFileDevice::Permissions()) << file.toStdString();
    }
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList({"fresh.bak", "replaced.bak"}));
}

TEST_F(BackupTest, BackupChangeRestoreGivesTheBackedUpDataBack)
{
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务'), ('D2', '销售')");
    vextest::seed(db(), "UPDATE factory_info SET factory_name = '备份时'");
    vextest::seed(db(), "INSERT INTO logtab (user_id, login_time) VALUES ('admin', '2024-01-01 08:00:00')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();
    EXPECT_EQ(script().messages().last().caption, "系统提示");
    ASSERT_TRUE(QFileInfo(file).size() > 0);

    vextest::seed(db(), "DELETE FROM gz_bumen WHERE bumenid = 'D1'");
    vextest::seed(db(), "UPDATE gz_bumen SET bumenmingcheng = '改过' WHERE bumenid = 'D2'");
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D3', '新')");
    vextest::seed(db(), "UPDATE factory_info SET factory_name = '之后'");
    vextest::seed(db(), "DELETE FROM logtab");

    script().clear();
    restoreFrom(file, true);
    ASSERT_EQ(script().lastText(), "恢复数据库成功,请退出系统重新登录！") << recorded().toStdString();
    ASSERT_GE(script().messages().size(), 2);
    EXPECT_EQ(script().messages().at(1).kind, "ask");
    EXPECT_EQ(script().messages().at(1).text, "在数据恢复前要关闭所有的客户端，确认吗？");
    EXPECT_EQ(script().messages().at(1).caption, "信息提示");
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_EQ(departments(), "D1=财务,D2=销售");
    EXPECT_EQ(value("SELECT factory_name FROM factory_info").toString(), "备份时");
    EXPECT_EQ(vextest::count(db(), "logtab"), 1);
    // The restored account set still takes new rows (identity columns go on).
    vextest::seed(db(), "INSERT INTO logtab (user_id, login_time) VALUES ('admin', '2024-01-02 08:00:00')");
    EXPECT_EQ(vextest::count(db(), "logtab"), 2);
}

TEST_F(BackupTest, BackupReplacesAnExistingFileAndKeepsItWhenItFails)
{
    const QString file = dir_.filePath("old.bak");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a backup");
    }
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    backupTo(file);
    EXPECT_EQ(script().lastText(), "备份数据库成功！");
    vextest::seed(db(), "DELETE FROM gz_bumen");
    script().clear();
    restoreFrom(file, true);
    EXPECT_EQ(script().lastText(), "恢复数据库成功,请退出系统重新登录！") << recorded().toStdString();
    EXPECT_EQ(departments(), "D1=财务");

    // A backup that cannot be written says so.
    script().clear();
    backupTo(dir_.filePath("no/such/folder/x.bak"));
    ASSERT_EQ(script().messages().size(), 2) << recorded().toStdString(); // the file dialog and the message
    EXPECT_TRUE(script().lastText().startsWith("备份数据库失败！")) << script().lastText().toStdString();
    EXPECT_EQ(script().messages().last().caption, "系统提示");
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("no")));
    // No file chosen.
    script().clear();
    backupTo(QString());
    EXPECT_EQ(script().lastText(), "请输入保存文件的名称！");
    EXPECT_EQ(script().messages().last().kind, "plain");
}

// The question before a restore reminds the user to close the other workstations; "No" goes on to the restore all
// the same (one still connected refuses it: RestoreIsRefusedWhileAnotherWorkstationIsConnected).
TEST_F(BackupTest, RestoreFollowsOnNoAndNeedsAFile)
{
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！");
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D2', '后加')");

    script().clear();
    restoreFrom(file, false);
    EXPECT_EQ(script().texts(), QStringList({"在数据恢复前要关闭所有的客户端，确认吗？", "恢复数据库成功,请退出系统重新登录！"}))
        << recorded().toStdString();
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_EQ(departments(), "D1=财务");

    // No file chosen.
    ResetProgramEnd();
    script().clear();
    restoreFrom(QString(), true);
    EXPECT_EQ(script().texts(), QStringList{"请输入保存文件的名称！"});
    EXPECT_FALSE(ProgramEndRequested());
}

// A file that is not a whole backup of this engine's sets is told so, and the set stays as it was: one cut short (a
// copy that broke off) or damaged near its end, the other engine's backup, a file of another kind, an empty file. A
// backup damaged near its end still names its set's version: only the read of the whole file before the restore
// finds it.
TEST_F(BackupTest, ARestoreFromAFileThatIsNoWholeBackupSaysSoAndChangesNothing)
{
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！");
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D2', '后加')");
    const QByteArray whole = contentOf(file);
    // The other engine's backup: a SQLite set file (a SQLite backup is one), or an archive that pg_dump
    // --format=custom made of a PostgreSQL database holding one table (gz_bumen, one row), as 数据备份 makes them.
    const QString otherEngine = engine() == db::Engine::PostgreSQL
        ? vextest::releasedSetFile(vextest::releasedVersions().last(), db::Engine::SQLite)
        : vextest::sourceFolder() + QStringLiteral("/tests/shell/admin/postgresql_set.backup");
    const QString kind = engine() == db::Engine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
    const QString other = engine() == db::Engine::PostgreSQL ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
    struct Case {
        const char *what;
        QByteArray content;
        bool namesItsVersion = false; // reads as a backup of this program's sets until its whole is read
    };
    std::vector<Case> cases = {
        {"cut short", whole.left(whole.size() / 2)},
        {"cut in its first page", whole.left(300)},
        {"the other engine's backup", contentOf(otherEngine)},
        {"a file of another kind", QByteArray(4096, 'x')},
        {"empty", QByteArray()},
    };
    // Damaged where only the read of the whole file looks. An archive's table of contents (every table's definition,
    // most of a small set's archive) comes first, then the tables' rows, the version's among the first: cut in the rows
    // after it, or by its last byte. A set file's schema and version keep their pages.
    if (engine() == db::Engine::PostgreSQL) {
        cases.push_back({"its last hundred bytes missing", whole.chopped(100), true});
        cases.push_back({"its last byte missing", whole.chopped(1), true});
    } else {
        cases.push_back({"pages zeroed near its end", withPagesZeroedNearItsEnd(file), true});
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString bad = dir_.filePath(QStringLiteral("bad.bak"));
        {
            QFile f(bad);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.content);
        }
        if (c.namesItsVersion) {
            ASSERT_EQ(versionNamedIn(bad, engine()), schema::version()) << "the damage reaches what is read first";
        }
        ResetProgramEnd();
        script().clear();
        restoreFrom(bad, true);
        EXPECT_EQ(script().lastText(),
                  QStringLiteral("恢复数据库失败！\n文件 %1 不是完整的 %2 帐套备份：它可能不完整（例如复制时中断），"
                                 "也可能是其他文件（例如 %3 帐套的备份）。没有恢复，帐套没有改变。")
                      .arg(bad, kind, other))
            << recorded().toStdString();
        EXPECT_EQ(script().messages().last().caption, "系统提示");
        EXPECT_TRUE(ProgramEndRequested());
        EXPECT_EQ(departments(), "D1=财务,D2=后加");
        EXPECT_EQ(vextest::count(db(), "sys_user"), 1);
    }
}

TEST_F(BackupTest, RestoreIsRefusedWhileAnotherWorkstationIsConnected)
{
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！");
    // A till sells after the backup and stays connected.
    QSqlDatabase till = set_->openAnother("till");
    vextest::seed(till, "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D2', '之后')");
    // Whichever the answer to the question before it.
    for (const bool yes : {true, false}) {
        ResetProgramEnd();
        script().clear();
        restoreFrom(file, yes);
        EXPECT_TRUE(script().lastText().startsWith("恢复数据库失败！")) << recorded().toStdString();
        EXPECT_TRUE(script().lastText().contains("还有其他工作站连接着本帐套")) << recorded().toStdString();
        if (engine() == db::Engine::PostgreSQL) {
            // The server names the workstation (its program and machine).
            EXPECT_TRUE(script().lastText().contains(QSysInfo::machineHostName().left(8))) << recorded().toStdString();
        }
        EXPECT_EQ(departments(), "D1=财务,D2=之后");
    }
    // Alone again, the restore goes ahead.
    till = QSqlDatabase();
    db::close(db().connectionName() + "_till");
    if (engine() == db::Engine::PostgreSQL) {
        // The server lets a closed session's backend go a moment after the client has left.
        for (int i = 0; i < 100 && db::scalar(db(), "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                     "current_database() AND pid <> pg_backend_pid() AND "
                                                     "backend_type = 'client backend'")
                                          .toInt() > 0;
             ++i)
            QThread::msleep(50);
    }
    ResetProgramEnd();
    script().clear();
    restoreFrom(file, true);
    EXPECT_EQ(script().lastText(), "恢复数据库成功,请退出系统重新登录！") << recorded().toStdString();
    EXPECT_EQ(departments(), "D1=财务");
}

// A role without superuser rights sees another role's session only by database, process, role and program: a till
// of another role is counted all the same, and the restore is refused.
TEST_F(BackupTest, RestoreIsRefusedWhileATillOfAnotherRoleIsConnected)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: roles of the server";
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！");
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D2', '之后')");

    // Two login roles without superuser rights, made here for the test (the names are digits made here).
    const QString tag = QString::number(QRandomGenerator::global()->bounded(100000000));
    const QString officeRole = QStringLiteral("vex_office_") + tag, tillRole = QStringLiteral("vex_till_") + tag;
    for (const QString &role : {officeRole, tillRole})
        vextest::seed(db(), QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER").arg(role));
    struct Case {
        const char *what;
        QString office, till; // empty: the set's own (superuser) connection
    } cases[] = {
        {"office without superuser rights, till of the superuser", officeRole, set_->spec().user},
        {"office and till of two roles without superuser rights", officeRole, tillRole},
        {"office of the superuser, till without superuser rights", QString(), tillRole},
    };
    auto as = [&](const QString &role, const QString &name) {
        db::ConnectionSpec spec = set_->spec();
        spec.user = role;
        return db::open(spec, name);
    };
    for (const Case &c : cases) {
        {
            QSqlDatabase office = c.office.isEmpty() ? db() : as(c.office, QStringLiteral("office_role"));
            QSqlDatabase till = as(c.till, QStringLiteral("till_role"));
            DM->ADOConnection = office;
            ResetProgramEnd();
            script().clear();
            restoreFrom(file, true);
            EXPECT_TRUE(script().lastText().startsWith("恢复数据库失败！")) << c.what << ": " << recorded().toStdString();
            EXPECT_TRUE(script().lastText().contains("还有其他工作站连接着本帐套")) << c.what << ": "
                                                                            << recorded().toStdString();
            EXPECT_EQ(departments(), "D1=财务,D2=之后") << c.what;
            DM->ADOConnection = db();
        }
        db::close(QStringLiteral("office_role"));
        db::close(QStringLiteral("till_role"));
    }
    // The roles go once their sessions have.
    for (int i = 0; i < 100 && db::scalar(db(), "SELECT COUNT(*) FROM pg_stat_activity WHERE usename IN (?, ?)",
                                          {officeRole, tillRole})
                                       .toInt() > 0;
         ++i)
        QThread::msleep(50);
    for (const QString &role : {officeRole, tillRole})
        vextest::seed(db(), QStringLiteral("DROP ROLE %1").arg(role));
}

TEST_F(BackupTest, ABackupOfAnOlderVersionIsBroughtUpAndANewerOneIsRefused)
{
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！");
    const QList<upgrade::Step> current = upgrade::steps();
    const int version = upgrade::programVersion();
    {
        // A program one version on: its upgrade adds a department, so the restored rows show the step ran.
        QList<upgrade::Step> later = current;
        later << upgrade::Step{version + 1, QStringLiteral("测试升级"), [](const QSqlDatabase &c) {
                                   vextest::seed(c, "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('U1', '升级')");
                               }};
        upgrade::StepsOverride override(later);
        script().clear();
        restoreFrom(file, true);
        if (engine() == db::Engine::SQLite) {
            EXPECT_EQ(script().lastText(), "恢复数据库成功,请退出系统重新登录！") << recorded().toStdString();
            EXPECT_EQ(departments(), "D1=财务,U1=升级");
            EXPECT_EQ(upgrade::setVersion(db()), version + 1);
        } else {
            // The message says exactly how to bring it up.
            EXPECT_TRUE(script().lastText().contains("vexdb upgrade")) << recorded().toStdString();
            EXPECT_EQ(departments(), "D1=财务");
        }
    }
    // A program one version behind refuses the backup and changes nothing.
    vextest::seed(db(), "DELETE FROM gz_bumen WHERE bumenid = 'U1'");
    vextest::seed(db(), "DELETE FROM db_version WHERE version > ?", {version});
    {
        upgrade::StepsOverride earlier(current.mid(0, current.size() - 1));
        ResetProgramEnd();
        script().clear();
        restoreFrom(file, true);
        EXPECT_TRUE(script().lastText().startsWith("恢复数据库失败！")) << recorded().toStdString();
        EXPECT_FALSE(script().hasText("恢复数据库成功,请退出系统重新登录！"));
    }
    EXPECT_EQ(departments(), "D1=财务");
}

// A SQLite backup taken by a released program before the upgrade (its set file, as that program left it) is restored
// and brought to this version, with every bill, line, stock row and user of it; the backup file stays as it was.
TEST_F(BackupTest, ABackupOfAReleasedProgramIsRestoredAndUpgraded)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "an older PostgreSQL archive is restored into a new database and upgraded by vexdb "
                        "(released_sets_test)";
    const QStringList tables = {"store_bill", "store_bill_list", "store_move", "material_list_room", "sys_user"};
    for (const int version : vextest::releasedVersions()) {
        if (version == upgrade::programVersion())
            continue;
        SCOPED_TRACE(QStringLiteral("version %1").arg(version).toStdString());
        const QString file = vextest::releasedSetFile(version, db::Engine::SQLite);
        const QByteArray kept = contentOf(file);
        const QString copy = dir_.filePath(QStringLiteral("v%1.sqlite").arg(version));
        ASSERT_TRUE(QFile::copy(file, copy));
        QMap<QString, int> rows;
        {
            QSqlDatabase c = db::open(QStringLiteral("Driver=QSQLITE;Database=") + copy, QStringLiteral("released"));
            for (const QString &t : tables)
                rows[t] = vextest::count(c, t);
        }
        db::close(QStringLiteral("released"));

        ResetProgramEnd();
        script().clear();
        restoreFrom(file, true);
        EXPECT_EQ(script().lastText(), "恢复数据库成功,请退出系统重新登录！") << recorded().toStdString();
        EXPECT_EQ(upgrade::setVersion(db()), upgrade::programVersion());
        for (const QString &t : tables) {
            EXPECT_GT(rows.value(t), 0) << t.toStdString();
            EXPECT_EQ(vextest::count(db(), t), rows.value(t)) << t.toStdString();
        }
        EXPECT_EQ(vextest::count(db(), "store_move", "book_date IS NULL"), 0);
        EXPECT_EQ(contentOf(file), kept);
    }
}

// A back office ended (killed) in the middle of its backup: its pg_dump ends with it, and the next backup to the same
// file leaves no scratch file of it, though a backup to that file while the other still ran left the other's alone.
TEST_F(BackupTest, ABackupEndedWithItsProgramLeavesNothingRunningAndTheNextOneRemovesItsFile)
{
    const QString file = dir_.filePath("set.bak");
    const auto scratchFiles = [&] {
        QStringList out;
        for (const QString &name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden))
            if (name.startsWith(QLatin1String("set.bak.part-")))
                out << name;
        return out;
    };
    // The other office's backup is kept going until it is killed: on PostgreSQL a table another workstation holds
    // keeps its pg_dump waiting; on SQLite the office is stopped while it copies a set large enough to take a while.
    std::unique_ptr<vextest::TableHolder> holder;
    if (engine() == db::Engine::PostgreSQL) {
        holder = std::make_unique<vextest::TableHolder>(set_->spec(), QStringLiteral("vextill"), "gz_bumen");
        ASSERT_TRUE(holder->held()) << holder->whyNot().toStdString();
    } else {
        vextest::seed(db(), "CREATE TABLE filler (x blob)");
        vextest::seed(db(), "INSERT INTO filler (x) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 60000) SELECT randomblob(1000) FROM n");
    }
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildSet, set_->spec().toString());
    env.insert(kChildFile, file);
    env.remove(QStringLiteral("VEX_WRITE_RECORD"));
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BackupChild.Run"});
    ASSERT_TRUE(other.waitForStarted());
    pid_t dump = 0;
    if (engine() == db::Engine::PostgreSQL) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000
               && db::scalar(db(), "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name LIKE ? AND "
                                   "wait_event_type = ?",
                             {QStringLiteral("pg\\_dump-%"), QStringLiteral("Lock")})
                          .toInt()
                      == 0)
            QThread::msleep(50);
        const std::vector<pid_t> dumps = vextest::childrenRunning(QStringLiteral("pg_dump"), pid_t(other.processId()));
        ASSERT_EQ(dumps.size(), 1u) << "the other office's pg_dump does not wait for the held table";
        dump = dumps.front();
    } else {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000 && scratchFiles().isEmpty() && other.state() == QProcess::Running)
            QThread::usleep(500);
        QThread::msleep(10); // past the file's creation, well inside the copy
        ::kill(pid_t(other.processId()), SIGSTOP);
    }
    const QStringList running = scratchFiles();
    ASSERT_FALSE(running.isEmpty()) << "the other office's backup was not under way";

    // Meanwhile this office backs a set up to the same file (on PostgreSQL another set, whose tables are free).
    {
        std::unique_ptr<vextest::AccountSet> another;
        if (engine() == db::Engine::PostgreSQL) {
            another = std::make_unique<vextest::AccountSet>();
            DM->ADOConnection = another->db();
        }
        backupTo(file);
        DM->ADOConnection = db();
    }
    EXPECT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();
    EXPECT_EQ(scratchFiles(), running) << "a running backup's file was taken away";

    ::kill(pid_t(other.processId()), SIGKILL);
    ASSERT_TRUE(other.waitForFinished());
    if (engine() == db::Engine::PostgreSQL) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && !vextest::processEnded(dump))
            QThread::msleep(50);
        EXPECT_TRUE(vextest::processEnded(dump)) << "pg_dump runs on after its program ended";
        if (!vextest::processEnded(dump))
            ::kill(dump, SIGKILL); // not to write on into the next backup's check
        holder->letGo();
    }
    EXPECT_EQ(scratchFiles(), running) << "nothing was left to remove";

    script().clear();
    backupTo(file);
    EXPECT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"set.bak"});
}

// pg_dump waits for a table another workstation holds for 30 s, then the backup ends, saying which table and whose
// session holds it, and leaves no file. The server's settings of a line reach pg_dump's session.
TEST_F(BackupTest, ABackupHeldUpByAnotherWorkstationsTableEndsNamingIt)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite backup copies the set whatever another program holds";
    const vextest::TableHolder holder(set_->spec(), QStringLiteral("vextill"), "gz_bumen");
    ASSERT_TRUE(holder.held()) << holder.whyNot().toStdString();
    // What pg_dump's session was started with, read from the running program; a dump still waiting well past the
    // bound is ended here.
    std::atomic<bool> ended{false};
    QString pgOptions = QStringLiteral("(pg_dump was not seen waiting)");
    std::thread watcher([&] {
        const QString name = QStringLiteral("watcher");
        {
            const QSqlDatabase c = db::open(set_->spec(), name);
            QElapsedTimer waited;
            waited.start();
            bool seen = false;
            while (!ended && waited.elapsed() < 90000) {
                const std::vector<pid_t> dumps = vextest::childrenRunning(QStringLiteral("pg_dump"));
                if (!seen && dumps.size() == 1
                    && db::scalar(c, "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name LIKE ? AND "
                                     "wait_event_type = ?",
                                  {QStringLiteral("pg\\_dump-%"), QStringLiteral("Lock")})
                               .toInt()
                           == 1) {
                    pgOptions = vextest::environmentOf(dumps.front(), QStringLiteral("PGOPTIONS"));
                    seen = true;
                }
                QThread::msleep(50);
            }
            if (!ended)
                for (const pid_t pid : vextest::childrenRunning(QStringLiteral("pg_dump")))
                    ::kill(pid, SIGKILL);
        }
        db::close(name);
    });
    const QString file = dir_.filePath("set.bak");
    QElapsedTimer took;
    took.start();
    backupTo(file);
    const qint64 seconds = took.elapsed() / 1000;
    ended = true;
    watcher.join();
    EXPECT_EQ(script().lastText(),
              "备份数据库失败！\n帐套中有表被其他工作站锁住，等了 30 秒仍未放开，没有备份：gz_bumen 被 vextill（127.0.0.1）锁住。"
              "请等它们的操作完成后再备份。")
        << recorded().toStdString();
    EXPECT_GE(seconds, 29);
    EXPECT_LE(seconds, 60);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(pgOptions.contains("-c tcp_user_timeout=60000")) << pgOptions.toStdString();
    EXPECT_TRUE(pgOptions.contains(db::serverLineOptions())) << pgOptions.toStdString();
}

// A table of the set's database that the set's database user may not read (one the server's administrator made there)
// stops the backup at once: it is named, and nothing is said of another workstation's lock, which there is none of.
TEST_F(BackupTest, ABackupStoppedByATableItsUserMayNotReadNamesIt)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: roles of the server";
    // The set's user, without superuser rights, may read the set's tables; the administrator's table is his own.
    const QString role = QStringLiteral("vex_office_%1").arg(QRandomGenerator::global()->bounded(100000000));
    vextest::seed(db(), QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER").arg(role));
    vextest::seed(db(), QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    vextest::seed(db(), QStringLiteral("GRANT SELECT ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role));
    vextest::seed(db(), "CREATE TABLE admin_notes (note text)");
    const QString file = dir_.filePath("set.bak");
    {
        db::ConnectionSpec spec = set_->spec();
        spec.user = role;
        DM->ADOConnection = db::open(spec, QStringLiteral("office_role"));
        backupTo(file);
        DM->ADOConnection = db();
    }
    db::close(QStringLiteral("office_role"));
    EXPECT_EQ(script().lastText(),
              QStringLiteral("备份数据库失败！\n帐套的数据库用户 %1 没有读取表 admin_notes 的权限，没有备份。"
                             "请服务器的管理员给这个用户读取它们的权限，或把它们移出帐套的数据库，然后再备份。")
                  .arg(role))
        << recorded().toStdString();
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Given the right to read it, the user backs the set up.
    vextest::seed(db(), QStringLiteral("GRANT SELECT ON admin_notes TO %1").arg(role));
    {
        db::ConnectionSpec spec = set_->spec();
        spec.user = role;
        DM->ADOConnection = db::open(spec, QStringLiteral("office_role"));
        script().clear();
        backupTo(file);
        DM->ADOConnection = db();
    }
    db::close(QStringLiteral("office_role"));
    EXPECT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();

    for (int i = 0; i < 100 && db::scalar(db(), "SELECT COUNT(*) FROM pg_stat_activity WHERE usename = ?", {role})
                                       .toInt() > 0;
         ++i)
        QThread::msleep(50);
    vextest::seed(db(), QStringLiteral("DROP OWNED BY %1").arg(role));
    vextest::seed(db(), QStringLiteral("DROP ROLE %1").arg(role));
}

// What a restore whose line went did is read from the server afterwards, never from pg_restore's words: a COMMIT the
// server carried out restored the set, whatever became of its answer; a line lost before it, or a COMMIT that never
// reached the server, restored nothing. Only a server out of reach afterwards leaves it unknown: the restore says so
// and how to tell. The program ends in every case.
TEST_F(BackupTest, ARestoreWhoseLineDropsIsToldWhatTheServerHolds)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a server's line";
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();
    const QString unknown = QStringLiteral(
        "恢复没有正常结束，无法确定帐套是否已经恢复：帐套可能已经恢复成备份中的内容，也可能仍是恢复前的样子。"
        "请重新登录后查看帐套（例如最近的单据）是否已是备份中的内容，不是则请再恢复一次。");
    const QString notRestored = QStringLiteral(
        "恢复数据库失败！\n恢复时与数据库服务器的连接断开：帐套没有恢复，仍是恢复前的样子。请重新登录后再恢复一次。");
    const struct {
        const char *what;
        std::function<void(vextest::LineCutter &)> arm;
        QString told;
        const char *departments; // as the set holds them afterwards
    } cases[] = {
        {"the COMMIT's answer lost", [](vextest::LineCutter &l) { l.cutAfterNextCommit(); },
         QStringLiteral("恢复数据库成功,请退出系统重新登录！"), "D1=财务"},
        {"the COMMIT lost on its way", [](vextest::LineCutter &l) { l.cutAtNextCommit(); }, notRestored,
         "D1=财务,D2=之后"},
        {"the line lost before the COMMIT", [](vextest::LineCutter &l) { l.cutAtNext("COPY public.gz_bumen "); },
         notRestored, "D1=财务,D2=之后"},
        {"the COMMIT's answer lost, the server out of reach afterwards",
         [](vextest::LineCutter &l) {
             l.cutAfterNextCommit();
             l.refuseNewConnectionsOnceCut();
         },
         unknown, "D1=财务"},
    };
    QSqlDatabase own = db();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vextest::seed(db(), "DELETE FROM gz_bumen WHERE bumenid = 'D2'");
        vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D2', '之后')");
        {
            vextest::FaultyOffice office(*set_);
            leaveTheSetTo(office);
            c.arm(*office.line());
            ResetProgramEnd();
            script().clear();
            restoreFrom(file, true);
            EXPECT_TRUE(office.line()->cut());
            EXPECT_EQ(script().lastText(), c.told) << recorded().toStdString();
            EXPECT_EQ(script().messages().last().caption, "系统提示");
            EXPECT_TRUE(ProgramEndRequested());
        }
        db::reconnectIfLost(own);
        EXPECT_EQ(departments(), c.departments);
    }
}

// Behind a forwarder that keeps its line to the server when the office's line to it drops (a pooler, a relay
// service), the session of a backup or a restore would live on: pg_dump and pg_restore switch the server's limit on a
// session idle inside its transaction off. The program ends it as it gives the line up: none is left on the server,
// so a restore is not refused for it. Once that session has left, what the server holds tells whether the restore
// was committed.
TEST_F(BackupTest, ABackupOrRestoreWhoseLineDropsBehindAForwarderLeavesNoSessionOfItsOwn)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a server's line";
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();
    // The server's superuser looks from a database of its own, no workstation on the set.
    const QString server = QStringLiteral("server");
    QSqlDatabase look = db::open(db::ConnectionSpec::parse(qEnvironmentVariable("VEX_TEST_PG")), server);
    const auto sessionsLeft = [&] {
        return db::scalar(look, "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name LIKE ? "
                                "OR application_name LIKE ?",
                          {QStringLiteral("pg\\_dump%"), QStringLiteral("pg\\_restore%")})
            .toInt();
    };
    const QString lost = QStringLiteral(
        "与数据库服务器的连接已断开，本次操作没有完成，也没有保存任何数据；再次操作时将重新连接。");
    const QString notRestored = QStringLiteral(
        "恢复数据库失败！\n恢复时与数据库服务器的连接断开：帐套没有恢复，仍是恢复前的样子。请重新登录后再恢复一次。");
    const struct {
        const char *what;
        bool restore;
        std::function<void(vextest::LineCutter &)> arm;
        QString told;
        const char *departments; // as the set holds them afterwards
    } cases[] = {
        {"a backup dropped in its COPY", false, [](vextest::LineCutter &l) { l.cutAtNext("COPY public.gz_bumen "); },
         QStringLiteral("备份数据库失败！\n") + lost, "D1=财务"},
        {"a restore dropped in its COPY", true, [](vextest::LineCutter &l) { l.cutAtNext("COPY public.gz_bumen "); },
         notRestored, "D1=财务,D2=之后"},
        {"a restore whose COMMIT never reached the server", true,
         [](vextest::LineCutter &l) { l.cutAtNextCommit(); }, notRestored, "D1=财务,D2=之后"},
        {"a restore whose COMMIT's answer was lost", true, [](vextest::LineCutter &l) { l.cutAfterNextCommit(); },
         QStringLiteral("恢复数据库成功,请退出系统重新登录！"), "D1=财务"},
    };
    QSqlDatabase own = db();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vextest::seed(db(), "DELETE FROM gz_bumen WHERE bumenid = 'D2'");
        vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D2', '之后')");
        {
            vextest::FaultyOffice office(*set_);
            leaveTheSetTo(office);
            office.line()->keepServerSide(true);
            c.arm(*office.line());
            ResetProgramEnd();
            script().clear();
            if (c.restore)
                restoreFrom(file, true);
            else
                backupTo(dir_.filePath("other.bak"));
            EXPECT_TRUE(office.line()->cut());
            EXPECT_EQ(script().lastText(), c.told) << recorded().toStdString();
            EXPECT_EQ(sessionsLeft(), 0) << "the run's session is left on the server";
            if (!c.restore) {
                // While the forwarder still keeps its line, a restore finds no session of the backup's on the set.
                script().clear();
                restoreFrom(file, true);
                EXPECT_EQ(script().lastText(), "恢复数据库成功,请退出系统重新登录！") << recorded().toStdString();
            }
        }
        db::reconnectIfLost(own);
        EXPECT_EQ(departments(), c.departments);
    }
    look = QSqlDatabase();
    db::close(server);
}

// From the moment a restore finds the set free to its end, no other workstation stores anything in it: another
// program that connects meanwhile (as its login does), or whose session was opened anew (as after a lost line) and
// writes, draws a bill number or restores too, is told that a restore is under way and that nothing was stored. The
// restore then replaces the set with the backup, and afterwards the other program works on the restored set.
TEST_F(BackupTest, ARestoreHasTheSetToItselfFromItsCheckToItsEnd)
{
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D2', '之后')");
    const qlonglong next = value("SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'").toLongLong();
    // On SQLite the restore keeps every other connection out of the file: a program opens a set only as its login
    // does. On PostgreSQL a session opened anew after a lost line skips the login's look.
    const QString tries = engine() == db::Engine::PostgreSQL ? QStringLiteral("connect,write,draw,restore")
                                                             : QStringLiteral("connect");
    QMap<QString, QString> meanwhile;
    db::SetToItself::onHeld([&](const QSqlDatabase &held) {
        meanwhile = runNeighbour(set_->spec(), tries, file);
        // The other program's sessions leave the server a moment after it ended; the restore then finds the set free.
        for (int i = 0; engine() == db::Engine::PostgreSQL && i < 100
                        && db::scalar(held, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                            "AND pid <> pg_backend_pid() AND backend_type = 'client backend'")
                                   .toInt() > 0;
             ++i)
            QThread::msleep(50);
    });
    script().clear();
    restoreFrom(file, true);
    db::SetToItself::onHeld({});
    EXPECT_EQ(script().lastText(), "恢复数据库成功,请退出系统重新登录！") << recorded().toStdString();
    QStringList triedAll = tries.split(',');
    triedAll.sort();
    EXPECT_EQ(meanwhile.keys(), triedAll) << "the other program did not run while the set was held";
    for (auto it = meanwhile.cbegin(); it != meanwhile.cend(); ++it)
        EXPECT_EQ(it.value(), db::restoreUnderWayText()) << it.key().toStdString();
    EXPECT_EQ(departments(), "D1=财务");
    EXPECT_EQ(value("SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'").toLongLong(), next);

    // Afterwards the other program works on the restored set.
    const QMap<QString, QString> after = runNeighbour(set_->spec(), QStringLiteral("connect,write,draw"), file);
    EXPECT_EQ(after.value("connect"), "opened");
    EXPECT_EQ(after.value("write"), "stored");
    EXPECT_TRUE(after.value("draw").startsWith("drawn ")) << after.value("draw").toStdString();
    EXPECT_EQ(departments(), "D1=财务,N1=邻座");
}

// A backup's session that a forwarder kept while the server was out of reach is noted under the forwarder's address;
// the next backup over a direct line to the same server ends it, so the restore after it is not refused for it.
TEST_F(BackupTest, ASessionKeptUnderAForwardersAddressIsEndedOverADirectLine)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a server's sessions";
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D2', '之后')");
    const QString server = QStringLiteral("server");
    QSqlDatabase look = db::open(db::ConnectionSpec::parse(qEnvironmentVariable("VEX_TEST_PG")), server);
    const auto dumpSessions = [&] {
        return db::scalar(look, "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name LIKE ?",
                          {QStringLiteral("pg\\_dump%")})
            .toInt();
    };
    const auto kept = [&] {
        QStringList out;
        for (db::Result q = db::exec(local(), "SELECT host, port FROM left_sessions"); q.next();)
            out << q.value(0).toString() + ':' + q.value(1).toString();
        return out;
    };
    QSqlDatabase own = db();
    {
        vextest::FaultyOffice office(*set_);
        leaveTheSetTo(office);
        const int officePid = db::scalar(office.connection(), "SELECT pg_backend_pid()").toInt();
        office.line()->keepServerSide(true);
        office.line()->cutAtNext("COPY public.gz_bumen ");
        office.line()->refuseNewConnectionsOnceCut();
        backupTo(dir_.filePath("other.bak"));
        EXPECT_TRUE(office.line()->cut());
        EXPECT_TRUE(script().lastText().startsWith("备份数据库失败！")) << recorded().toStdString();
        EXPECT_EQ(dumpSessions(), 1) << "the forwarder keeps the backup's session";
        EXPECT_EQ(kept(), QStringList{QStringLiteral("127.0.0.1:%1").arg(office.connection().port())});

        // The office works on over a direct line, the forwarder still keeping the session; its own session through
        // the forwarder is gone.
        db::scalar(look, "SELECT pg_terminate_backend(?)", {officePid});
        db::reconnectIfLost(own);
        DM->ADOConnection = own;
        script().clear();
        backupTo(file);
        EXPECT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();
        EXPECT_EQ(dumpSessions(), 0);
        EXPECT_EQ(kept(), QStringList());
        ResetProgramEnd();
        script().clear();
        restoreFrom(file, true);
        EXPECT_EQ(script().lastText(), "恢复数据库成功,请退出系统重新登录！") << recorded().toStdString();
    }
    db::reconnectIfLost(own);
    EXPECT_EQ(departments(), "D1=财务,D2=之后");
    look = QSqlDatabase();
    db::close(server);
}

// An archive a newer pg_dump wrote, in a format this workstation's pg_restore does not read, is whole perhaps: the
// restore says what it is and what to do, and changes nothing.
TEST_F(BackupTest, ARestoreFromAnArchiveOfANewerPgDumpSaysSo)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "pg_dump's archives";
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D2', '之后')");
    QByteArray archive = contentOf(file);
    ASSERT_TRUE(archive.startsWith("PGDMP"));
    const QString own = QStringLiteral("%1.%2").arg(quint8(archive[5])).arg(quint8(archive[6]));
    archive[6] = char(quint8(archive[6]) + 3); // the format of a later pg_dump
    const QString newer = dir_.filePath("newer.bak");
    {
        QFile f(newer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(archive);
    }
    script().clear();
    restoreFrom(newer, true);
    EXPECT_EQ(script().lastText(),
              QStringLiteral("恢复数据库失败！\n文件 %1 是较新版本的 PostgreSQL 程序（pg_dump）做的备份（格式 %2），"
                             "本机的 pg_restore 只能读格式 %3及以前的备份，读不了它。请在本机安装与做备份的工作站相同或更新版本的 "
                             "PostgreSQL 客户端程序，然后再恢复。没有恢复，帐套没有改变。")
                  .arg(newer, QStringLiteral("%1.%2").arg(quint8(archive[5])).arg(quint8(archive[6])), own))
        << recorded().toStdString();
    EXPECT_EQ(departments(), "D1=财务,D2=之后");
}

// A server of the test's own, with TLS on (as packaged servers ship) or off, on which a synchronous standby that never
// answers holds a COMMIT for as long as the test likes: only sessions whose synchronous_commit is on wait for it (the
// server's default is local), so one session's COMMIT is held while the server's other work goes on.
class BackupOnOwnServer : public vextest::OnOwnServer<BackupTest>, public ::testing::WithParamInterface<bool> {
protected:
    vextest::PrivateServer::Options serverOptions() const override
    {
        return {GetParam(), {QStringLiteral("synchronous_standby_names=ghost"), QStringLiteral("synchronous_commit=local")}};
    }
};

// A restore whose session the server ends is told what the server holds, on a TLS line as on a plain one, whatever
// pg_restore's words: a COMMIT the server carried out (held for a standby when its session was ended) restored the
// set; a session ended in its COPY restored nothing.
TEST_P(BackupOnOwnServer, ARestoreWhoseSessionTheServerEndsIsToldWhatTheServerHolds)
{
    // A table large enough for pg_restore to be seen in its COPY.
    vextest::seed(db(), "CREATE TABLE restore_filler (n integer, note text)");
    vextest::seed(db(), "INSERT INTO restore_filler SELECT n, md5(n::text) FROM generate_series(1, 300000) n");
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString file = dir_.filePath("set.bak");
    backupTo(file);
    ASSERT_EQ(script().lastText(), "备份数据库成功！") << recorded().toStdString();
    const QString database = set_->spec().database;
    const struct {
        const char *what;
        const char *when; // the pg_restore session's state in which the server ends it
        bool held;        // its COMMIT waits for the standby
        QString told;
        const char *departments; // as the set holds them afterwards
    } cases[] = {
        {"its COMMIT held, then its session ended", "a.wait_event = 'SyncRep'", true,
         QStringLiteral("恢复数据库成功,请退出系统重新登录！"), "D1=财务"},
        {"its session ended in its COPY", "a.state = 'active' AND a.query LIKE 'COPY public.restore\\_filler%'", false,
         QStringLiteral("恢复数据库失败！\n恢复时与数据库服务器的连接断开：帐套没有恢复，仍是恢复前的样子。"
                        "请重新登录后再恢复一次。"),
         "D1=财务,D2=之后"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vextest::seed(db(), "DELETE FROM gz_bumen WHERE bumenid = 'D2'");
        vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D2', '之后')");
        // Sessions opened from now on wait for the standby at their COMMIT (the office's own was opened before).
        vextest::seed(db(), QStringLiteral("ALTER DATABASE \"%1\" SET synchronous_commit = %2")
                                .arg(database, c.held ? QStringLiteral("on") : QStringLiteral("local")));
        std::atomic<bool> done{false};
        QString ssl = QStringLiteral("(not seen)");
        std::thread server([&] {
            const QString name = QStringLiteral("server_admin");
            {
                const QSqlDatabase admin = db::open(db::ConnectionSpec::parse(qEnvironmentVariable("VEX_TEST_PG")), name);
                QElapsedTimer waited;
                waited.start();
                while (!done && waited.elapsed() < 90000) {
                    db::Result q = db::exec(admin, QStringLiteral(
                        "SELECT a.pid, CAST(COALESCE(s.ssl, false) AS text) FROM pg_stat_activity a "
                        "LEFT JOIN pg_stat_ssl s ON s.pid = a.pid WHERE a.application_name LIKE 'pg\\_restore-%' AND ")
                        + QLatin1String(c.when));
                    if (q.next()) {
                        ssl = q.value(1).toString();
                        db::scalar(admin, "SELECT pg_terminate_backend(?)", {q.value(0)});
                        break;
                    }
                    QThread::msleep(5);
                }
            }
            db::close(name);
        });
        ResetProgramEnd();
        script().clear();
        restoreFrom(file, true);
        done = true;
        server.join();
        EXPECT_EQ(ssl, GetParam() ? "true" : "false") << "how pg_restore's line ran";
        EXPECT_EQ(script().lastText(), c.told) << recorded().toStdString();
        EXPECT_TRUE(ProgramEndRequested());
        EXPECT_EQ(departments(), c.departments);
        EXPECT_EQ(value("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name LIKE 'pg\\_restore%'").toInt(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, BackupOnOwnServer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &line) { return line.param ? "Tls" : "Plain"; });

TEST_F(AdminTest, InitialisationAsksForUserAndPassword)
{
    fillRow("store_bill");
    TForm_clxtcsh w;
    w.show();
    struct Case {
        const char *user, *password, *message;
    };
    const Case refusals[] = {
        {"", "qelto", "用户名不能为空！"},
        {"张三", "  ", "请输入初始化密码！"},
        {"张三", "QELTO", "初始化密码错误,请重新输入！"},
        {"张三", "qelt", "初始化密码错误,请重新输入！"},
    };
    for (const Case &c : refusals) {
        script().clear();
        type(&w, "Edit_year", c.user);
        type(&w, "Edit_pwd", c.password);
        click(&w, "Button1");
        ASSERT_EQ(script().messages().size(), 1);
        EXPECT_EQ(script().messages().at(0).kind, "plain");
        EXPECT_EQ(script().lastText(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(vextest::count(db(), "store_bill"), 1);

    script().clear();
    type(&w, "Edit_pwd", " qelto ");
    click(&w, "Button1");
    EXPECT_EQ(script().lastText(), "系统初始化成功！");
    EXPECT_EQ(script().messages().last().caption, "系统提示");
    EXPECT_EQ(vextest::count(db(), "store_bill"), 0);
    EXPECT_FALSE(db::inTransaction(db()));

    // Shown again: both boxes are empty.
    w.hide();
    w.show();
    EXPECT_TRUE(find<QLineEdit>(&w, "Edit_year")->text().isEmpty());
    EXPECT_TRUE(find<QLineEdit>(&w, "Edit_pwd")->text().isEmpty());
}

TEST_F(AdminTest, InitialisationPasswordIsASetting)
{
    writeSettings("InitPassword=Zz-42");
    fillRow("store_bill");
    TForm_clxtcsh w;
    w.show();
    type(&w, "Edit_year", "张三");
    type(&w, "Edit_pwd", "qelto");
    click(&w, "Button1");
    EXPECT_EQ(script().lastText(), "初始化密码错误,请重新输入！");
    type(&w, "Edit_pwd", "Zz-42");
    click(&w, "Button1");
    EXPECT_EQ(script().lastText(), "系统初始化成功！");
    EXPECT_EQ(vextest::count(db(), "store_bill"), 0);
    for (const QString &t : script().texts()) {
        EXPECT_FALSE(t.contains("qelto"));
        EXPECT_FALSE(t.contains("Zz-42"));
    }
}

TEST_F(AdminTest, InitialisationRollsBackWhenTheProcedureFails)
{
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    TForm_clxtcsh w;
    w.show();
    type(&w, "Edit_year", "张三");

    // A procedure that leaves its output at -1: failure, rolled back.
    db::registerProc("jxc_xtcsh", {db::ParamDecl{"@current_num", db::ParamKind::Integer, db::ParamDir::Out, 50}},
                     [](db::ProcCall &call) { vextest::seed(call.db(), "DELETE FROM gz_bumen"); });
    type(&w, "Edit_pwd", "qelto");
    click(&w, "Button1");
    EXPECT_EQ(script().lastText(), "系统初始化失败！");
    EXPECT_EQ(vextest::count(db(), "gz_bumen"), 1);

    // A procedure that raises: the error is shown, nothing stays.
    db::registerProc("jxc_xtcsh", {db::ParamDecl{"@current_num", db::ParamKind::Integer, db::ParamDir::Out, 50}},
                     [](db::ProcCall &call) {
                         vextest::seed(call.db(), "DELETE FROM gz_bumen");
                         db::procError("E21", "数据正被其他工作站使用，请稍后重试");
                     });
    script().clear();
    click(&w, "Button1");
    procedures::registerAll();
    EXPECT_EQ(script().lastText(), "系统初始化失败！\n数据正被其他工作站使用，请稍后重试");
    EXPECT_FALSE(script().hasText("系统初始化成功！"));
    EXPECT_EQ(vextest::count(db(), "gz_bumen"), 1);
    EXPECT_FALSE(db::inTransaction(db()));
}
