// A connection that goes away between two actions: every path that runs SQL reports it in the system's words,
// marks the connection, and the next action reconnects; a write interrupted by the loss leaves nothing and never
// lands half on the new session.
#include "platform/db/procs.h"
#include "platform/grid/dataset.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <functional>

namespace {

enum class Loss {
    ServerEnded, // the server ended the session (a restart, a dropped line): PostgreSQL only
    Closed,      // the connection is not open any more (a failed reconnection leaves it so)
};

// Each test starts with table t holding row (1, 'a'). The registered procedure test_count_t
// returns the row count of t through its output parameter "@current_num".
struct Paths : public ::testing::Test {
    void SetUp() override
    {
        vextest::seed(d.db(), "CREATE TABLE t (id integer PRIMARY KEY, name varchar(20))");
        vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a')");
        db::registerProc(QStringLiteral("test_count_t"),
                         {db::ParamDecl{QStringLiteral("@current_num"), db::ParamKind::Integer, db::ParamDir::Out, 50}},
                         [](db::ProcCall &call) {
                             call.setOut(QStringLiteral("@current_num"),
                                         db::scalar(call.db(), QStringLiteral("SELECT COUNT(*) FROM t")));
                         });
    }
    // Only PostgreSQL is made to lose a session from the server side. Other engines are tested
    // with a closed connection alone.
    QList<Loss> losses() const
    {
        if (d.engine() == db::Engine::PostgreSQL)
            return {Loss::ServerEnded, Loss::Closed};
        return {Loss::Closed};
    }
    void lose(Loss how)
    {
        if (how == Loss::Closed) {
            // A QSqlDatabase copy refers to the same connection, so closing this copy closes the
            // connection d.db() hands out.
            QSqlDatabase handle = d.db();
            handle.close();
            return;
        }
        vextest::loseConnection(d.db());
    }
    static bool saysLost(const db::Error &e)
    {
        // The system's own words; the engine's English text is kept for the log only.
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]{3,}"));
        // A loss counts only with the ConnectionLost kind, the message starting with the given
        // Chinese text, and no run of three or more Latin letters anywhere in it.
        return e.kind() == db::ErrorKind::ConnectionLost && e.text().startsWith(QStringLiteral("与数据库服务器的连接已断开"))
               && !latin.match(e.text()).hasMatch();
    }
    int rows() { return vextest::count(d.db(), "t"); }

    vextest::EmptyDatabase d;
};

// For each kind of loss and each path, the test runs once to get a value and keep the statement on
// the connection, then loses the connection. The next run must throw a lost-connection error with
// a cause and leave no transaction open. The run after that must reconnect and read the same value
// again.
TEST_F(Paths, EveryPathReportsALostConnectionAndTheNextActionReconnects)
{
    grid::Dataset ds;
    struct Path {
        const char *name;
        std::function<QString()> run; // what the path read, to compare after reconnecting
    };
    const Path paths[] = {
        {"dataset", [&] { ds.open(d.db(), "SELECT name FROM t WHERE id = ?", {1}); return ds.text("name"); }},
        {"statement", [&] { return db::scalar(d.db(), "SELECT name FROM t WHERE id = ?", {1}).toString(); }},
        {"statement without values", [&] { return db::scalar(d.db(), "SELECT name FROM t WHERE id = 1").toString(); }},
        {"kept query",
         [&] {
             db::Query q(d.db(), "SELECT name FROM t WHERE id = :id");
             // The statement is prepared once and bound by name, so the loss reaches a prepared,
             // kept query rather than a new one.
             q.bind(":id", 1).exec();
             return q.next() ? q.value(0).toString() : QString();
         }},
        {"procedure",
         [&] {
             auto call = db::ProcCall::of(QStringLiteral("test_count_t"));
             vextest::Seeding seeding(d.db());
             call.run(d.db());
             return call.out(QStringLiteral("@current_num")).toString();
         }},
        {"transaction",
         [&] {
             db::Transaction tx(d.db());
             vextest::seed(d.db(), "UPDATE t SET name = ? WHERE id = ?", {"a", 1});
             tx.commit();
             return QStringLiteral("a");
         }},
    };
    for (const Loss how : losses()) {
        for (const Path &p : paths) {
            SCOPED_TRACE(std::string(p.name) + (how == Loss::Closed ? " (closed)" : " (ended by the server)"));
            // The transaction path returns a fixed "a", since it writes rather than reads.
            const QString before = p.run(); // each path has its statement kept on the connection
            lose(how);
            try {
                p.run();
                ADD_FAILURE() << "the lost connection was not noticed";
            } catch (const db::Error &e) {
                EXPECT_TRUE(saysLost(e)) << e.text().toStdString() << " / " << e.cause().toStdString();
                EXPECT_FALSE(e.cause().isEmpty());
            }
            EXPECT_FALSE(db::inTransaction(d.db()));
            EXPECT_EQ(p.run(), before); // the next action reconnects
        }
    }
}

// A write inside a transaction whose connection is lost must leave no rows. Statements that follow
// inside that transaction must not run on a reconnected session.
TEST_F(Paths, AWriteInterruptedByTheLossLeavesNothingAndRunsNothingOnTheNewSession)
{
    for (const Loss how : losses()) {
        SCOPED_TRACE(how == Loss::Closed ? "closed" : "ended by the server");
        // The table is emptied at the start of each loop, so the row counts below start from zero.
        vextest::seed(d.db(), "DELETE FROM t");
        {
            db::Transaction tx(d.db());
            vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (?, ?)", {1, "first"});
            lose(how);
            // The first statement after the loss fails.
            EXPECT_THROW(vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (?, ?)", {2, "second"}), db::Error);
            // A caller that goes on inside the dead transaction is refused: no reconnection in the middle of it.
            try {
                vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (?, ?)", {3, "third"});
                ADD_FAILURE() << "a statement of the dead transaction ran on a new session";
            } catch (const db::Error &e) {
                EXPECT_TRUE(saysLost(e)) << e.text().toStdString();
            }
            // The commit fails too. The first insert, made before the loss, is therefore gone,
            // which the zero row count below confirms.
            EXPECT_THROW(tx.commit(), db::Error);
        }
        EXPECT_FALSE(db::inTransaction(d.db()));
        EXPECT_EQ(rows(), 0);
        // Outside the dead transaction a write reconnects and lands, making one row.
        vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (?, ?)", {4, "after"});
        EXPECT_EQ(rows(), 1);
    }
}

// The connection is closed and pointed at a database that cannot be opened. Each of two attempts
// must try again and report the loss, rather than remember an earlier failure. Putting the name
// back lets the next open succeed and read 'a'.
TEST_F(Paths, AServerThatStaysAwayIsReportedAtEveryActionUntilItIsBack)
{
    // The connection points at a database that cannot be reopened: each action tries again and says so.
    grid::Dataset ds;
    ds.open(d.db(), "SELECT name FROM t");
    QSqlDatabase handle = d.db();
    const QString realName = handle.databaseName();
    handle.close();
    // SQLite gets a file in a folder that does not exist; other engines get an unknown database
    // name.
    handle.setDatabaseName(d.engine() == db::Engine::SQLite ? QStringLiteral("/nonexistent/dir/x.sqlite")
                                                             : QStringLiteral("no_such_database_here"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            ds.open(d.db(), "SELECT name FROM t");
            ADD_FAILURE() << "opened without a server";
        } catch (const db::Error &e) {
            EXPECT_TRUE(saysLost(e)) << e.text().toStdString();
        }
    }
    handle.setDatabaseName(realName);
    ds.open(d.db(), "SELECT name FROM t");
    EXPECT_EQ(ds.text("name"), "a");
}

// Each case fails in a different way: a duplicate key, a CHECK violation with v = -1, an unknown
// column and an unknown table. The user text must hold no Latin word, while the engine's text must
// be in driverText and kept inside cause for the log.
TEST(ErrorText, UsersReadChineseAndTheLogKeepsTheEngineText)
{
    vextest::EmptyDatabase d;
    vextest::seed(d.db(), "CREATE TABLE c (id integer PRIMARY KEY, n varchar(5) NOT NULL, v integer CHECK (v > 0))");
    vextest::seed(d.db(), "INSERT INTO c (id, n, v) VALUES (1, 'a', 1)");
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{3,}"));
    const struct {
        const char *sql;
        QVariantList values;
    } cases[] = {
        {"INSERT INTO c (id, n, v) VALUES (?, ?, ?)", {1, "b", 1}},
        {"INSERT INTO c (id, n, v) VALUES (?, ?, ?)", {3, "c", -1}},
        {"SELECT no_such_column FROM c WHERE id = ?", {1}},
        {"SELECT * FROM no_such_table", {}},
    };
    for (const auto &c : cases) {
        try {
            vextest::seed(d.db(), QString::fromLatin1(c.sql), c.values);
            ADD_FAILURE() << c.sql;
        } catch (const db::Error &e) {
            EXPECT_FALSE(latin.match(e.text()).hasMatch()) << e.text().toStdString();
            EXPECT_FALSE(e.driverText().isEmpty()) << c.sql;
            EXPECT_TRUE(e.cause().contains(e.driverText()));
        }
    }
    try {
        // Nothing listens on port 1, so the connection fails. Its message must start with
        // "无法连接数据库" and hold none of the usual English connection words.
        db::open(QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=1;Database=nothing;User=nobody"));
        ADD_FAILURE() << "connected to port 1";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("无法连接数据库"))) << e.text().toStdString();
        for (const char *english : {"refused", "could not", "server", "connect"})
            EXPECT_FALSE(e.text().contains(QLatin1String(english), Qt::CaseInsensitive)) << e.text().toStdString();
    }
}

} // namespace
