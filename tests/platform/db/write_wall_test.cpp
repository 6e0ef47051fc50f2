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
        const vextest::Seeding seeding;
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
        const vextest::Seeding seeding;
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

TEST_F(WriteWall, ADeclaredExemptionLetsItsWritesThroughWhileItLasts)
{
    for (db::Exemption entry : {db::Exemption::LoginLog, db::Exemption::Presence, db::Exemption::NumberDraw,
                                db::Exemption::AccountSetTools, db::Exemption::Upgrade, db::Exemption::TestSeeding}) {
        EXPECT_STRNE(db::exemptionReason(entry), "");
        {
            const db::ExemptWrites exempt(entry);
            db::exec(d.db(), "INSERT INTO t (name) VALUES ('x')");
            db::ProcCall::of("test_wall_put").set("@name", "y").run(d.db());
        }
        EXPECT_THROW(db::exec(d.db(), "INSERT INTO t (name) VALUES ('z')"), db::Error);
    }
    EXPECT_EQ(db::takeWallBreaches().size(), 6);
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE name = 'z'").toInt(), 0);
    EXPECT_EQ(rows(), 13);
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
