// The sets that released programs made (tests/database/sets), upgraded by today's program on the run's engine: every
// row is kept, the schema is the one a new set has (on PostgreSQL a value-list CHECK of an older set stays an IN
// list, which means the same as a new set's OR chain), vexdb check passes; a step that fails leaves the set as it was.
#include "database/accountsets/accountsets.h"
#include "database/accountsets/vexdb_tool.h"
#include "database/schema/schema.h"
#include "database/schema/upgrade.h"
#include "platform/sys/sys.h"
#include "tests/support/full_disk_folder.h"
#include "tests/support/released_sets.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlRecord>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A PostgreSQL CHECK that a column holds one of a list of values, as "CHECK col IN v1 v2 …" with the values sorted:
// the comparison with an array constant new sets have. Any other condition, an OR chain of the values or an IN list
// among them, stays as the catalogue gives it, so a set still holding one differs from a new set.
QString valueList(const QString &def)
{
    static const QRegularExpression noise(QStringLiteral("::(text\\[\\]|text|character varying)|[()]"));
    static const QRegularExpression any(QStringLiteral("^CHECK (\\w+) = ANY '\\{(.*)\\}'$"));
    const QRegularExpressionMatch m = any.match(QString(def).remove(noise));
    if (!m.hasMatch())
        return def;
    QStringList values = m.captured(2).split(QLatin1Char(','));
    values.sort();
    return QStringLiteral("CHECK %1 IN %2").arg(m.captured(1), values.join(QLatin1Char(' ')));
}

// The schema of a set as lines that do not depend on how it came about: every column (name, type, null, default),
// index, view and, on PostgreSQL, constraint and table persistence. Columns an upgrade adds stand at the end of their
// table, so the lines are sorted.
QStringList shape(const QSqlDatabase &db)
{
    QStringList out;
    auto add = [&](const QString &sql) {
        QSqlQuery q = db::exec(db, sql);
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << q.value(i).toString();
            out << fields.join(QLatin1Char('|')).replace(QLatin1String(" IF NOT EXISTS"), QString());
        }
    };
    if (db::engineOf(db) == db::Engine::SQLite) {
        QStringList tables;
        QSqlQuery q = db::exec(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                                  "LIKE 'sqlite\\_%' ESCAPE '\\'"));
        while (q.next())
            tables << q.value(0).toString();
        for (const QString &t : tables) // names from the set's own catalogue
            add(QStringLiteral("SELECT '%1', name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('%1')").arg(t));
        add(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('index', 'view') AND "
                           "sql IS NOT NULL"));
    } else {
        add(QStringLiteral("SELECT table_name, column_name, data_type, character_maximum_length, numeric_precision, "
                           "numeric_scale, is_nullable, column_default, collation_name, is_identity FROM "
                           "information_schema.columns WHERE table_schema = current_schema()"));
        add(QStringLiteral("SELECT tablename, indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema()"));
        add(QStringLiteral("SELECT viewname, definition FROM pg_views WHERE schemaname = current_schema()"));
        QSqlQuery c = db::exec(db, QStringLiteral("SELECT c.conrelid::regclass::text, c.contype, pg_get_constraintdef(c.oid) "
                                                  "FROM pg_constraint c JOIN pg_class r ON r.oid = c.conrelid WHERE "
                                                  "r.relnamespace = current_schema()::regnamespace"));
        while (c.next())
            out << QStringLiteral("%1|%2|%3").arg(c.value(0).toString(), c.value(1).toString(),
                                                  valueList(c.value(2).toString()));
        add(QStringLiteral("SELECT relname, relpersistence FROM pg_class WHERE relkind = 'r' AND relnamespace = "
                           "current_schema()::regnamespace"));
    }
    out.sort();
    return out;
}

// The lines of one shape that the other lacks ("-" only in want, "+" only in got); empty when they are the same.
std::string shapeDifference(const QStringList &got, const QStringList &want)
{
    QStringList out;
    for (const QString &l : want)
        if (!got.contains(l))
            out << "- " + l;
    for (const QString &l : got)
        if (!want.contains(l))
            out << "+ " + l;
    return out.join('\n').toStdString();
}

// The rows of every table the set has.
QMap<QString, int> rowCounts(const QSqlDatabase &db)
{
    const QString sql = db::engineOf(db) == db::Engine::SQLite
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
        : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() AND "
                         "table_type = 'BASE TABLE'");
    QStringList tables;
    QSqlQuery q = db::exec(db, sql);
    while (q.next())
        tables << q.value(0).toString();
    QMap<QString, int> out;
    for (const QString &t : tables)
        out[t] = vextest::count(db, t);
    return out;
}

// A catalogue of the run's engine with one set in it, whose content is then replaced by a released set.
class ReleasedSets : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(
            QRandomGenerator::global()->bounded(1000000));
        if (vextest::onPostgres()) {
            spec = db::ConnectionSpec::parse(qEnvironmentVariable("VEX_TEST_PG"));
            spec.database = QStringLiteral("gzjxc");
            spec.catalog = QStringLiteral("msdb_") + tag;
        } else {
            spec.driver = QStringLiteral("QSQLITE");
            spec.database = folder.file("data/gzjxc.sqlite");
        }
        set = QStringLiteral("released_") + tag;
        args = {QStringLiteral("--connection"), spec.toString()};
        ASSERT_FALSE(vextest::releasedVersions().isEmpty());
    }
    void TearDown() override
    {
        db::close(kConn);
        try {
            accountsets::Catalogue(spec).drop(set);
        } catch (...) {
        }
        if (vextest::onPostgres()) {
            const QString name = QStringLiteral("drop_catalogue");
            {
                QSqlDatabase c = db::open(spec.withDatabase("postgres"), name);
                vextest::seed(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(spec.catalog));
            }
            db::close(name);
        }
    }
    // Makes the set, puts the released set of a version in its place and opens it.
    QSqlDatabase place(int version)
    {
        accountsets::Catalogue cat(spec);
        cat.create(set, QStringLiteral("旧版本帐套"), QStringLiteral("admin"), sys::MD5Hex(QStringLiteral("pw")), false);
        cat.use(set);
        vextest::placeReleasedSet(version, cat.setSpec(set));
        return opened();
    }
    QSqlDatabase opened() { return db::open(accountsets::Catalogue(spec).setSpec(set), kConn); }
    void closeSet() { db::close(kConn); }
    int vexdb(const QString &command) { return vexdb::run(QStringList{command, set} + args); }
    // Upgrades the oldest released set with vexdb upgrade on a disk that holds the catalogue and the set, filled to
    // leave `room` bytes: the run fails, checkSaid checks what it wrote to its error stream (given the set's version),
    // and the set keeps its version, schema and rows, and upgrades once there is room again.
    void upgradeOnFullDisk(qint64 room, const std::function<void(const QString &said, int version)> &checkSaid);

    static inline const QString kConn = QStringLiteral("released_set");
    vextest::ProgramFolder folder;
    db::ConnectionSpec spec;
    QString set;
    QStringList args;
};

// The shape of a set of today's program, made on the run's engine.
QStringList newSetShape()
{
    vextest::AccountSet fresh;
    return shape(fresh.db());
}

TEST_F(ReleasedSets, EachUpgradesKeepingEveryRowToTheSchemaOfANewSet)
{
    const QStringList current = newSetShape();
    const QList<int> versions = vextest::releasedVersions();
    ASSERT_TRUE(versions.contains(upgrade::programVersion()))
        << "today's version needs a kept set of its own (tests/database/sets/README.md)";
    for (const int version : versions) {
        SCOPED_TRACE(QStringLiteral("version %1").arg(version).toStdString());
        TearDown();
        SetUp();
        QMap<QString, int> before;
        {
            const QSqlDatabase d = place(version);
            ASSERT_EQ(upgrade::setVersion(d), version);
            before = rowCounts(d);
            // A few of each kind the upgrade must carry: bills, lines, batches, stock rows, users.
            for (const char *table : {"store_bill", "store_bill_list", "store_move", "material_list_room", "sys_user"})
                EXPECT_GT(before.value(table), 0) << table;
            EXPECT_GT(vextest::count(d, "material_list_room", "pcbh <> ''"), 0);
        }
        closeSet();

        if (version < upgrade::programVersion()) {
            const auto [status, said] = vextest::withErrorOutput([&] { return vexdb("check"); });
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(said.contains(QStringLiteral("数据库版本为 %1").arg(version)) && said.contains("vexdb upgrade " + set))
                << said.toStdString();
        }
        EXPECT_EQ(vexdb("upgrade"), 0);
        EXPECT_EQ(vexdb("check"), 0);

        {
            const QSqlDatabase d = opened();
            EXPECT_EQ(upgrade::setVersion(d), upgrade::programVersion());
            EXPECT_EQ(shapeDifference(shape(d), current), "");
            const QMap<QString, int> after = rowCounts(d);
            for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
                if (it.key() == "db_version")
                    EXPECT_EQ(after.value(it.key()), it.value() + upgrade::programVersion() - version);
                else if (it.key() == "sys_roleconfig") // rights granted to the operator managers
                    EXPECT_GE(after.value(it.key()), it.value());
                else
                    EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
            }
            EXPECT_EQ(vextest::count(d, "store_move", "book_date IS NULL"), 0);
        }
        closeSet();
    }
}

// A step that fails rolls back every step before it: the set keeps its version, schema and rows, so the program that
// made it still opens it, and a later run upgrades it.
TEST_F(ReleasedSets, AFailingStepLeavesTheSetAsItWas)
{
    const QList<int> versions = vextest::releasedVersions();
    const int version = versions.first();
    ASSERT_LT(version, upgrade::programVersion() - 2);
    const QSqlDatabase d = place(version);
    const QStringList shapeBefore = shape(d);
    const QMap<QString, int> rowsBefore = rowCounts(d);

    QList<upgrade::Step> steps = upgrade::steps();
    upgrade::Step &failing = steps[steps.size() - 2];
    const int failingVersion = failing.version;
    const auto real = failing.run;
    failing.run = [real](const QSqlDatabase &c) {
        real(c);
        vextest::seed(c, QStringLiteral("INSERT INTO no_such_table (x) VALUES (1)"));
    };
    {
        upgrade::StepsOverride override(steps);
        try {
            upgrade::run(d);
            ADD_FAILURE() << "the failing step passed";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("升级到版本 %1（%2）失败").arg(failingVersion).arg(failing.what)))
                << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("仍是版本 %1").arg(version))) << e.text().toStdString();
        }
    }
    EXPECT_FALSE(db::inTransaction(d));
    EXPECT_EQ(upgrade::setVersion(d), version);
    EXPECT_EQ(shapeDifference(shape(d), shapeBefore), "");
    EXPECT_EQ(rowCounts(d), rowsBefore);

    EXPECT_EQ(upgrade::run(d), upgrade::programVersion() - version);
    EXPECT_EQ(upgrade::state(d), upgrade::State::Current);
    EXPECT_EQ(shapeDifference(shape(d), newSetShape()), "");
}

// vexdb as a program of its own (built beside the test programs), started with the test's environment.
std::unique_ptr<QProcess> startVexdb(const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    p->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/vexdb"));
    p->setArguments(args);
    p->start();
    EXPECT_TRUE(p->waitForStarted()) << p->program().toStdString();
    return p;
}

// Whether every one of the processes holds a lock on the file (SQLite's shared-memory file of a set it has open).
bool allLock(const QString &file, const QList<qint64> &pids)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QString inode = QStringLiteral(":%1").arg(qulonglong(st.st_ino));
    QList<qint64> holding;
    for (const QString &line : QString::fromLatin1(locks.readAll()).split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() > 5 && f.at(5).endsWith(inode))
            holding << f.at(4).toLongLong();
    }
    for (const qint64 pid : pids)
        if (!holding.contains(pid))
            return false;
    return true;
}

// Two vexdb upgrade runs at once, each a program of its own: the set is upgraded once, and the run that came second
// says that another program upgraded it. Both runs are held at the upgrade's lock until both have the set open (and
// have read its older version), then let go together.
TEST_F(ReleasedSets, TwoUpgradesAtOnceUpgradeTheSetOnceAndTheSecondSaysSo)
{
    const int version = vextest::releasedVersions().first();
    ASSERT_LT(version, upgrade::programVersion());
    const int versionRows = vextest::count(place(version), "db_version");
    closeSet();

    const db::ConnectionSpec setSpec = accountsets::Catalogue(spec).setSpec(set);
    const QString holderName = QStringLiteral("upgrade_holder"), watchName = QStringLiteral("upgrade_watch");
    std::vector<std::unique_ptr<QProcess>> runs;
    {
        const QSqlDatabase holder = db::open(setSpec, holderName);
        // Outside the holder's transaction, which would see the server's activity as it was at its first look.
        const QSqlDatabase watch = vextest::onPostgres() ? db::open(setSpec, watchName) : QSqlDatabase();
        db::Transaction hold(holder); // SQLite: the write lock
        if (vextest::onPostgres())
            db::exec(holder, QStringLiteral("LOCK TABLE db_version IN SHARE ROW EXCLUSIVE MODE"));
        QList<qint64> pids;
        for (int i = 0; i < 2; ++i) {
            runs.push_back(startVexdb(QStringList{QStringLiteral("upgrade"), set} + args));
            pids << runs.back()->processId();
        }
        bool bothWaiting = false;
        for (int i = 0; i < 160 && !bothWaiting; ++i) {
            QThread::msleep(50);
            bothWaiting = vextest::onPostgres()
                ? db::scalar(watch, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                    "current_database() AND wait_event_type = 'Lock'"))
                          .toInt()
                      == 2
                : allLock(setSpec.sqlitePath() + QStringLiteral("-shm"), pids);
        }
        EXPECT_TRUE(bothWaiting);
        hold.rollback();
    }
    db::close(holderName);
    if (vextest::onPostgres())
        db::close(watchName);

    QStringList said;
    for (const auto &run : runs) {
        ASSERT_TRUE(run->waitForFinished(120000));
        EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
        said << QString::fromUtf8(run->readAllStandardOutput()).trimmed();
    }
    said.sort(); // "已从…" before "已由…"
    const QString to = QStringLiteral("版本 %1").arg(upgrade::programVersion());
    EXPECT_TRUE(said.at(0).contains(QStringLiteral("已从版本 %1 升级到").arg(version) + to)) << said.join('|').toStdString();
    EXPECT_TRUE(said.at(1).contains(QStringLiteral("已由另一个程序升级到") + to) && said.at(1).contains("本次没有改动"))
        << said.join('|').toStdString();
    {
        const QSqlDatabase d = opened();
        EXPECT_EQ(upgrade::setVersion(d), upgrade::programVersion());
        EXPECT_EQ(vextest::count(d, "db_version"), versionRows + upgrade::programVersion() - version);
    }
    closeSet();
    EXPECT_EQ(vexdb("check"), 0);
}

void ReleasedSets::upgradeOnFullDisk(qint64 room, const std::function<void(const QString &, int)> &checkSaid)
{
    vextest::FullDiskFolder disk(vextest::FullDiskFolder::Unfilled{4 << 20});
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    spec.database = disk.path(QStringLiteral("gzjxc.sqlite"));
    args = {QStringLiteral("--connection"), spec.toString()};
    const int version = vextest::releasedVersions().first();
    QStringList shapeBefore;
    QMap<QString, int> rowsBefore;
    {
        const QSqlDatabase d = place(version);
        shapeBefore = shape(d);
        rowsBefore = rowCounts(d);
    }
    closeSet();
    ASSERT_TRUE(disk.fill(room)) << disk.whyNot();

    const auto [status, said] = vextest::withErrorOutput([&] { return vexdb("upgrade"); });
    EXPECT_EQ(status, 1);
    checkSaid(said, version);

    disk.release();
    {
        const QSqlDatabase d = opened();
        EXPECT_EQ(upgrade::setVersion(d), version);
        EXPECT_EQ(shapeDifference(shape(d), shapeBefore), "");
        EXPECT_EQ(rowCounts(d), rowsBefore);
        EXPECT_EQ(db::scalar(d, QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
    }
    closeSet();
    EXPECT_EQ(vexdb("upgrade"), 0);
    {
        const QSqlDatabase d = opened();
        EXPECT_EQ(upgrade::setVersion(d), upgrade::programVersion());
        EXPECT_EQ(vextest::count(d, "store_bill"), rowsBefore.value("store_bill"));
    }
    closeSet();
}

// An upgrade whose commit a full disk refuses says that nothing changed, and nothing did: the set keeps its version,
// schema and rows, and upgrades once there is room again.
TEST_F(ReleasedSets, AnUpgradeAFullDiskRefusesAtItsCommitLeavesTheSetAsItWas)
{
    if (vextest::onPostgres())
        GTEST_SKIP() << "the set's own file fills the disk on SQLite";
    // Room for the catalogue's and the set's shared-memory files, not for the upgrade's log of changed pages.
    upgradeOnFullDisk(96 * 1024, [](const QString &said, int version) {
        EXPECT_TRUE(said.contains(QStringLiteral("提交失败")) && said.contains(QStringLiteral("磁盘空间已满"))
                    && said.contains(QStringLiteral("帐套没有任何改动，仍是版本 %1").arg(version)))
            << said.toStdString();
    });
}

// A disk with 40 KB or less left has no room for the shared-memory file SQLite keeps beside the set (32 KB), with
// 16 KB not even for the catalogue's: the set cannot be opened to upgrade it. The upgrade says so in the words of a
// refused commit, with the version read from the set as it stands, and nothing changed.
TEST_F(ReleasedSets, AnUpgradeADiskTooFullToOpenTheSetSaysSoAndLeavesTheSetAsItWas)
{
    if (vextest::onPostgres())
        GTEST_SKIP() << "the set's own file fills the disk on SQLite";
    for (const qint64 room : {40 * 1024, 16 * 1024}) {
        SCOPED_TRACE(QStringLiteral("%1 KB left").arg(room / 1024).toStdString());
        TearDown();
        SetUp();
        upgradeOnFullDisk(room, [](const QString &said, int version) {
            EXPECT_TRUE(said.contains(QStringLiteral("升级到版本 %1 时").arg(upgrade::programVersion()))
                        && said.contains(QStringLiteral("磁盘空间已满"))
                        && said.contains(QStringLiteral("帐套没有任何改动，仍是版本 %1").arg(version)))
                << said.toStdString();
        });
    }
}

} // namespace
