// The wall around the write door: a write on a connection with no db::Write open on it throws where the wall throws
// (test runs, debug builds) and runs and is logged elsewhere; a declared exemption lets it through; a Write, nested
// or not, passes. On both engines.
#include "platform/db/db.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/db/write_wall.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QList>
#include <QtMessageHandler>

namespace {

// Restores the wall's mode a case changed.
struct ModeBack {
    db::WallMode mode = db::wallMode();
    ~ModeBack() { db::setWallMode(mode); }
};

// The log lines of vex.db's warnings while it lives.
class LogCatcher {
public:
    LogCatcher() { previous_ = qInstallMessageHandler(&LogCatcher::handle); }
    ~LogCatcher() { qInstallMessageHandler(previous_); }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
private:
    static void handle(QtMsgType type, const QMessageLogContext &ctx, const QString &text)
    {
        if (type == QtWarningMsg && ctx.category && QByteArray(ctx.category) == "vex.db")
            lines() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

void registerWallProc()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    db::registerProc("test_wall_put", {{"@name", db::ParamKind::Text, db::ParamDir::In, 20}}, [](db::ProcCall &c) {
        db::exec(c.db(), "INSERT INTO t (name) VALUES (?)", {c.text("@name")});
    });
}

class WriteWall : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerWallProc();
        const vextest::Seeding seeding(d.db());
        db::exec(d.db(), QStringLiteral("CREATE TABLE t (id %1, name varchar(20))")
                             .arg(db::dialect::identityColumn(d.engine())));
        db::exec(d.db(), "INSERT INTO t (name) VALUES ('seed')");
        db::setWallMode(db::WallMode::Throw);
    }
    void TearDown() override { db::takeWallBreaches(); }
    int rows() { return vextest::count(d.db(), "t"); }
    bool pg() const { return d.engine() == db::Engine::PostgreSQL; }
    ModeBack back;
    vextest::EmptyDatabase d;
};

} // namespace

TEST_F(WriteWall, EveryKindOfWriteOutsideAWriteThrowsAndLeavesNothing)
{
    struct Case {
        const char *what;
        std::function<void(const QSqlDatabase &)> run;
    };
    const QList<Case> cases{
        {"INSERT", [](const QSqlDatabase &c) { db::exec(c, "INSERT INTO t (name) VALUES (?)", {"a"}); }},
        {"UPDATE", [](const QSqlDatabase &c) { db::exec(c, "update t set name = ? WHERE name = 'seed'", {"b"}); }},
        {"DELETE", [](const QSqlDatabase &c) { db::exec(c, "  DELETE FROM t"); }},
        {"after a comment",
         [](const QSqlDatabase &c) { db::exec(c, "-- the note\n/* more */ INSERT INTO t (name) VALUES ('c')"); }},
        {"WITH … INSERT",
         [](const QSqlDatabase &c) { db::exec(c, "WITH n AS (SELECT 'd' AS v) INSERT INTO t (name) SELECT v FROM n"); }},
        {"a kept statement (Query)",
         [](const QSqlDatabase &c) {
             db::Query q(c, "INSERT INTO t (name) VALUES (:n)");
             q.bind(":n", "e");
             q.exec();
         }},
        {"statements run together",
         [](const QSqlDatabase &c) { db::runTogether(c, {{"SELECT 1", {}}, {"DELETE FROM t WHERE name = ?", {"seed"}}}); }},
        {"a held write", [](const QSqlDatabase &c) { db::holdWrite(c, {"INSERT INTO t (name) VALUES (?)", {"f"}}); }},
        {"a bare transaction",
         [](const QSqlDatabase &c) {
             db::Transaction tx(c);
             db::exec(c, "INSERT INTO t (name) VALUES ('g')");
             tx.commit();
         }},
        {"a procedure call",
         [](const QSqlDatabase &c) {
             db::ProcCall::of("test_wall_put").set("@name", "h").run(c);
         }},
    };
    for (const Case &k : cases) {
        try {
            k.run(d.db());
            ADD_FAILURE() << k.what << ": went through the wall";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("写入通道"))) << k.what << ": " << e.cause().toStdString();
        }
        EXPECT_EQ(db::takeWallBreaches().size(), 1) << k.what;
        EXPECT_FALSE(db::inTransaction(d.db())) << k.what;
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");
}

TEST_F(WriteWall, ReadsAndLockingReadsPass)
{
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t").toInt(), 1);
    EXPECT_EQ(db::scalar(d.db(), "WITH n AS (SELECT name FROM t) SELECT COUNT(*) FROM n").toInt(), 1);
    {
        db::Transaction tx(d.db());
        EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t WHERE name = ?" + db::dialect::forUpdate(d.engine()),
                             {"seed"})
                      .toString(),
                  "seed");
        EXPECT_EQ(db::scalar(d.db(), "WITH n AS (SELECT name FROM t) SELECT COUNT(*) FROM n").toInt(), 1);
    }
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
}

TEST_F(WriteWall, WorkAndTemporaryTablesAreBehindTheWallToo)
{
    {
        const vextest::Seeding seeding(d.db());
        db::exec(d.db(), "CREATE TEMP TABLE w (v integer)");
    }
    EXPECT_THROW(db::exec(d.db(), "INSERT INTO w (v) VALUES (1)"), db::Error);
    EXPECT_EQ(db::takeWallBreaches(), QStringList{"INSERT INTO w (v) VALUES (1)"});
    db::Write(d.db()).run([&] { db::exec(d.db(), "INSERT INTO w (v) VALUES (2)"); });
    EXPECT_EQ(db::scalar(d.db(), "SELECT SUM(v) FROM w").toInt(), 2);
}

TEST_F(WriteWall, AWriteAndAWriteNestedInItPass)
{
    db::Write(d.db()).run([&] {
        db::exec(d.db(), "INSERT INTO t (name) VALUES ('a')");
        db::Write(d.db()).run([&] { db::exec(d.db(), "INSERT INTO t (name) VALUES ('b')"); });
        db::exec(d.db(), "UPDATE t SET name = 'c' WHERE name = 'a'");
    });
    db::Write(d.db()).run([&] {}, [&] { db::ProcCall::of("test_wall_put").set("@name", "d").run(d.db()); });
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
    EXPECT_EQ(rows(), 4);
    // Once the Write has ended the wall stands again.
    EXPECT_THROW(db::exec(d.db(), "DELETE FROM t"), db::Error);
    EXPECT_EQ(rows(), 4);
}

TEST_F(WriteWall, AWriteOpensTheWallOnlyOnItsOwnConnection)
{
    QSqlDatabase other = d.openAnother("wall_other");
    db::Write(d.db()).run([&] {
        EXPECT_THROW(db::exec(other, "INSERT INTO t (name) VALUES ('elsewhere')"), db::Error);
        db::exec(d.db(), "INSERT INTO t (name) VALUES ('here')");
    });
    EXPECT_EQ(db::takeWallBreaches().size(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE name = 'elsewhere'").toInt(), 0);
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE name = 'here'").toInt(), 1);
}

TEST_F(WriteWall, ADeclaredExemptionLetsItsWritesThroughOnItsConnectionWhileItLasts)
{
    QSqlDatabase other = d.openAnother("wall_other");
    const QList<db::Exemption> entries{db::Exemption::LoginLog,        db::Exemption::Presence,
                                       db::Exemption::NumberDraw,      db::Exemption::AccountSetTools,
                                       db::Exemption::Upgrade,         db::Exemption::WorkstationFile,
                                       db::Exemption::TestSeeding};
    for (db::Exemption entry : entries) {
        EXPECT_STRNE(db::exemptionReason(entry), "");
        {
            const db::ExemptWrites exempt(d.db(), entry);
            db::exec(d.db(), "INSERT INTO t (name) VALUES ('x')");
            db::ProcCall::of("test_wall_put").set("@name", "y").run(d.db());
            // Another connection of the same thread keeps its wall.
            EXPECT_THROW(db::exec(other, "INSERT INTO t (name) VALUES ('elsewhere')"), db::Error);
            EXPECT_THROW(db::ProcCall::of("test_wall_put").set("@name", "elsewhere").run(other), db::Error);
        }
        EXPECT_THROW(db::exec(d.db(), "INSERT INTO t (name) VALUES ('z')"), db::Error);
    }
    EXPECT_EQ(db::takeWallBreaches().size(), 3 * entries.size());
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE name IN ('z', 'elsewhere')").toInt(), 0);
    EXPECT_EQ(rows(), 1 + 2 * int(entries.size()));
}

// The wall judges the whole text: a text of several statements never runs, inside a Write or not, where the wall
// throws or only logs; a ';' inside a literal, a quoted name, a comment or a trailing one is no second statement.
TEST_F(WriteWall, ATextOfSeveralStatementsNeverRuns)
{
    const QStringList several{
        "SELECT 1; UPDATE t SET name = 'x'",
        "SELECT name FROM t WHERE name = 'a;b' ;\n DELETE FROM t",
        "SELECT 1 /* ; */; -- one\nINSERT INTO t (name) VALUES ('y')",
        "INSERT INTO t (name) VALUES ('z'); COMMIT",
    };
    for (const QString &sql : several) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_THROW(db::exec(d.db(), sql), db::Error);
        EXPECT_THROW(db::Write(d.db()).run([&] { db::exec(d.db(), sql); }), db::Error);
        {
            const ModeBack logging;
            db::setWallMode(db::WallMode::Log);
            EXPECT_THROW(db::exec(d.db(), sql), db::Error);
        }
        EXPECT_EQ(db::takeWallBreaches().size(), 3);
        EXPECT_FALSE(db::inTransaction(d.db()));
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");

    QStringList single{"SELECT COUNT(*) FROM t WHERE name <> 'a;b';", "SELECT COUNT(*) AS \"x;y\" FROM t -- ;\n ;"};
    if (pg())
        single << "SELECT COUNT(*) FROM t WHERE name <> $q$;DELETE FROM t$q$ AND name <> $$;$$";
    for (const QString &sql : single) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(db::scalar(d.db(), sql).toInt(), 1);
    }
    if (!pg()) {
        // A trigger's body holds statements of its own: the text ends with its END.
        EXPECT_NO_THROW(db::exec(d.db(), "CREATE TEMP TRIGGER t_seen AFTER UPDATE ON t BEGIN SELECT 1; SELECT 2; END;"));
        EXPECT_THROW(
            db::exec(d.db(), "CREATE TEMP TRIGGER t_more AFTER UPDATE ON t BEGIN SELECT 1; END; DELETE FROM t"),
            db::Error);
        EXPECT_EQ(db::takeWallBreaches().size(), 1);
        EXPECT_EQ(rows(), 1);
    }
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
}

// An EXPLAIN that runs what it explains (PostgreSQL's ANALYZE) is that statement to the wall; one that only plans
// it is a read.
TEST_F(WriteWall, AnExplainThatRunsAWriteIsAWrite)
{
    const QStringList running{"EXPLAIN ANALYZE UPDATE t SET name = 'x'", "explain analyse verbose DELETE FROM t",
                              "EXPLAIN (ANALYZE, BUFFERS) INSERT INTO t (name) VALUES ('y')",
                              "EXPLAIN (FORMAT TEXT, ANALYZE true) WITH n AS (SELECT 1) DELETE FROM t"};
    for (const QString &sql : running) {
        SCOPED_TRACE(sql.toStdString());
        try {
            db::exec(d.db(), sql);
            ADD_FAILURE() << "went through the wall";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("写入通道"))) << e.cause().toStdString();
        }
        EXPECT_EQ(db::takeWallBreaches().size(), 1);
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");
    if (pg()) {
        // Inside the door it runs.
        db::Write(d.db()).run([&] { db::exec(d.db(), "EXPLAIN ANALYZE UPDATE t SET name = 'analyzed'"); });
        EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "analyzed");
    }
    const QStringList planning = pg() ? QStringList{"EXPLAIN UPDATE t SET name = 'x'",
                                                    "EXPLAIN (ANALYZE false) DELETE FROM t",
                                                    "EXPLAIN (ANALYZE off, COSTS) DELETE FROM t", "EXPLAIN ANALYZE SELECT 1"}
                                      : QStringList{"EXPLAIN QUERY PLAN UPDATE t SET name = 'x'",
                                                    "EXPLAIN DELETE FROM t"};
    for (const QString &sql : planning) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_NO_THROW(db::exec(d.db(), sql));
    }
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
    EXPECT_EQ(rows(), 1);
}

TEST_F(WriteWall, WhereItDoesNotThrowTheWriteRunsAndIsLogged)
{
    db::setWallMode(db::WallMode::Log);
    LogCatcher log;
    LogCatcher::lines().clear();
    db::exec(d.db(), "INSERT INTO t (name) VALUES (?)", {"logged"});
    db::ProcCall::of("test_wall_put").set("@name", "called").run(d.db());
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE name IN ('logged', 'called')").toInt(), 2);
    const QStringList found = db::takeWallBreaches();
    ASSERT_GE(found.size(), 2);
    EXPECT_EQ(found.first(), "INSERT INTO t (name) VALUES (?)");
    EXPECT_TRUE(found.contains("call test_wall_put"));
    const QStringList lines = LogCatcher::lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains("INSERT INTO t (name) VALUES (?)")) << lines.first().toStdString();
}
