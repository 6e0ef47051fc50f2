// A PostgreSQL line that dies without a word, as a shop's line to the chain's server does: nothing on the way says
// so, and nothing acknowledges what is sent. The program moves into a network namespace of its own, starts a server
// of its own in it, and takes the namespace's loopback down under the statements it runs (own_network.h); a
// forwarder between program and server reaches the server through its socket, on a line that stays alive. Needs root,
// for the namespace; the server's programs come from VEX_TEST_PG_BIN. Runs with the PostgreSQL tests (VEX_TEST_PG
// set), though on a server of its own.
#include "platform/db/db.h"
#include "platform/db/connection_state.h"
#include "platform/db/pg_direct.h"
#include "platform/db/write.h"
#include "database/accountsets/backup.h"
#include "tests/support/line_cutter.h"
#include "tests/support/own_network.h"
#include "tests/support/processes.h"
#include "tests/support/private_server.h"
#include "tests/support/seeding.h"
#include "tests/support/support.h"
#include "tests/support/table_holder.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <latch>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <optional>
#include <signal.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Clock = std::chrono::steady_clock;
using vextest::setLoopback;

const QString kLostWords =
    QStringLiteral("与数据库服务器的连接已断开，本次操作没有完成，也没有保存任何数据；再次操作时将重新连接。");
const QString kUnknownWords =
    QStringLiteral("提交时与服务器的连接断开，无法确定是否已经保存，请重新查询单据后再操作");

class SilentLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString whyNot;
        server_ = vextest::serverInOwnNetwork(whyNot);
        if (!server_)
            GTEST_SKIP() << whyNot.toStdString();
        spec_ = db::ConnectionSpec::parse(qEnvironmentVariable("VEX_TEST_PG")); // the server's own, while it lives
    }
    void TearDown() override
    {
        if (server_)
            setLoopback(true);
        server_.reset();
    }
    std::unique_ptr<vextest::PrivateServer> server_;
    db::ConnectionSpec spec_;
};

// A press on a connection of its own, in a thread of its own, and what it must be told.
struct Press {
    const char *what;
    std::function<void(const QSqlDatabase &)> run;
    db::ErrorKind kind;
    QString told;
};

// What a press was told, and when it ended.
struct Told {
    int socket = -1; // the press's line
    db::ErrorKind kind = db::ErrorKind::None;
    QString text;
    std::optional<Clock::time_point> ended;
};

// Waits until the condition holds, asking again every 50 ms, for at most the given time; whether it held.
bool within(int milliseconds, const std::function<bool()> &holds)
{
    QElapsedTimer waited;
    waited.start();
    while (!holds()) {
        if (waited.elapsed() > milliseconds)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Another workstation takes row 1 of t on a connection of its own (named `name`, to the server of `spec`), in a
// write: at once, or refused as held by another. Nothing of the write whose line died may be in the row.
std::optional<db::Error> rowTaken(const db::ConnectionSpec &spec, const QString &name)
{
    std::optional<db::Error> refused;
    {
        const QSqlDatabase c = db::open(spec, name);
        try {
            db::Write(c).run([&] {
                EXPECT_EQ(db::scalar(c, "SELECT n FROM t WHERE id = ? FOR UPDATE NOWAIT", {1}).toInt(), 0)
                    << "the write whose line died was stored";
            });
        } catch (const db::Error &e) {
            refused = e;
        }
    }
    db::close(name);
    return refused;
}

// Table t with row 1 at n = 0, for a write to lock.
void seedRow(const db::ConnectionSpec &spec)
{
    {
        const QSqlDatabase c = db::open(spec, QStringLiteral("seeding"));
        const vextest::Seeding seeding(c);
        vextest::seed(c, "CREATE TABLE t (id integer PRIMARY KEY, n integer NOT NULL)");
        vextest::seed(c, "INSERT INTO t (id, n) VALUES (?, ?)", {1, 0});
    }
    db::close(QStringLiteral("seeding"));
}

// A write on a connection of its own (to the server of `spec`, as the program opens it), in a thread of its own: it
// locks row 1 of t, waits until the line is dead, then sends its COMMIT on the dead line. What it was told, and when.
class RowLockingWriter {
public:
    explicit RowLockingWriter(const db::ConnectionSpec &spec) : thread_([this, spec] { run(spec); }) {}
    ~RowLockingWriter() { join(); }

    // Whether the write locked the row within 30 s.
    bool locked()
    {
        std::unique_lock l(m_);
        return changed_.wait_for(l, std::chrono::seconds(30), [&] { return locked_; });
    }
    // The line died at `died`: the COMMIT goes out. Waits until the writer is told, for at most 100 s, and lets a
    // writer still waiting then go by shutting its line from this side; whether it was told by then. The writer has
    // ended when this returns.
    bool lineDied(Clock::time_point died)
    {
        bool toldInTime = false;
        {
            std::unique_lock l(m_);
            lineDead_ = true;
            changed_.notify_all();
            toldInTime =
                changed_.wait_until(l, died + std::chrono::seconds(100), [&] { return told_.ended.has_value(); });
            if (!toldInTime)
                ::shutdown(told_.socket, SHUT_RDWR);
        }
        join();
        return toldInTime;
    }
    // What the writer was told; read once it has ended.
    const Told &told() const { return told_; }

    // How a line died under the write: whether the write locked the row, what another workstation (at `other`) was
    // told asking for it meanwhile, whether the network went down, and when.
    struct LineDeath {
        bool locked = false;
        std::optional<db::Error> whileHeld;
        bool down = false;
        Clock::time_point died;
    };
    // Once the write holds the row, another workstation is refused it; then the line dies and the COMMIT goes out,
    // and the writer is waited for as lineDied does.
    LineDeath lockThenLoseLine(const db::ConnectionSpec &other)
    {
        LineDeath d;
        d.locked = locked();
        if (d.locked) {
            d.whileHeld = rowTaken(other, QStringLiteral("before"));
            QThread::msleep(500); // the writer's system acknowledges the answers within its delayed-acknowledgement time
        }
        d.down = d.locked && setLoopback(false);
        d.died = Clock::now();
        lineDied(d.died);
        return d;
    }

private:
    void run(const db::ConnectionSpec &spec)
    {
        const QString name = QStringLiteral("writer");
        {
            const QSqlDatabase c = db::open(spec, name);
            told_.socket = PQsocket(db::pg::handleOf(c));
            try {
                db::Write(c).run([&] {
                    db::exec(c, "UPDATE t SET n = n + 1 WHERE id = ?", {1});
                    std::unique_lock l(m_);
                    locked_ = true;
                    changed_.notify_all();
                    changed_.wait(l, [&] { return lineDead_; }); // then the COMMIT goes out on the dead line
                });
            } catch (const db::Error &e) {
                told_.kind = e.kind();
                told_.text = e.text();
            }
            const std::lock_guard l(m_);
            told_.ended = Clock::now();
            changed_.notify_all();
        }
        db::close(name);
    }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    std::mutex m_;
    std::condition_variable changed_;
    bool locked_ = false, lineDead_ = false;
    Told told_;
    std::thread thread_; // last: it starts once the rest is there
};

} // namespace

// Three presses meet a line that dies: a statement waiting for its answer, a write whose COMMIT waits for its answer
// (the server carries it out), and a statement sent once the line is dead, of which nothing is acknowledged. Each ends
// within about a minute of the line's death, told as the program tells a lost line; the write, stored without the
// program's knowing it, is told as unknown.
TEST_F(SilentLine, PressesOnALineThatDiesEndWithinAboutAMinute)
{
    {
        const QSqlDatabase c = db::open(spec_, QStringLiteral("seeding"));
        const vextest::Seeding seeding(c);
        vextest::seed(c, "CREATE TABLE t (id integer PRIMARY KEY)");
        vextest::seed(c, "CREATE FUNCTION slow_commit() RETURNS trigger LANGUAGE plpgsql AS "
                         "$$ BEGIN PERFORM pg_sleep(8); RETURN NULL; END $$");
        vextest::seed(c, "CREATE CONSTRAINT TRIGGER slow_commit AFTER INSERT ON t DEFERRABLE INITIALLY DEFERRED "
                         "FOR EACH ROW EXECUTE FUNCTION slow_commit()");
    }
    db::close(QStringLiteral("seeding"));

    std::latch opened(4); // every press's connection and the watcher's
    std::mutex m;
    std::condition_variable changed;
    bool lineDead = false;
    int ended = 0;
    const std::array<Press, 3> presses{{
        {"a statement waiting for its answer", [](const QSqlDatabase &c) { db::scalar(c, "SELECT pg_sleep(600)"); },
         db::ErrorKind::ConnectionLost, kLostWords},
        {"a write whose COMMIT waits for its answer",
         [](const QSqlDatabase &c) { db::Write(c).run([&] { db::exec(c, "INSERT INTO t (id) VALUES (?)", {1}); }); },
         db::ErrorKind::CommitUnknown, kUnknownWords},
        {"a statement sent on the dead line",
         [&](const QSqlDatabase &c) {
             std::unique_lock l(m);
             changed.wait(l, [&] { return lineDead; });
             l.unlock();
             db::scalar(c, "SELECT 1");
         },
         db::ErrorKind::ConnectionLost, kLostWords},
    }};
    std::array<Told, 3> told;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < presses.size(); ++i)
        threads.emplace_back([&, i] {
            const QString name = QStringLiteral("press_%1").arg(i);
            {
                const QSqlDatabase c = db::open(spec_, name);
                told[i].socket = PQsocket(db::pg::handleOf(c));
                opened.count_down();
                try {
                    presses[i].run(c);
                } catch (const db::Error &e) {
                    told[i].kind = e.kind();
                    told[i].text = e.text();
                }
                const std::lock_guard l(m);
                told[i].ended = Clock::now();
                ++ended;
                changed.notify_all();
            }
            db::close(name);
        });

    // The line dies once the first two wait on the server (each in a sleep, the write's in its COMMIT).
    int waiting = 0;
    {
        const QSqlDatabase watcher = db::open(spec_, QStringLiteral("watcher"));
        opened.count_down();
        opened.wait();
        QElapsedTimer waited;
        waited.start();
        while (waiting < 2 && waited.elapsed() < 30000) {
            QThread::msleep(50);
            waiting = db::scalar(watcher, "SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'").toInt();
        }
    }
    const bool down = setLoopback(false);
    const Clock::time_point died = Clock::now();
    {
        std::unique_lock l(m);
        lineDead = true;
        changed.notify_all();
        // A press still waiting well past the bound is let go: its line is shut from this side (the line coming
        // back would not do: the server's side of it may be gone without a word).
        if (!down || !changed.wait_until(l, died + std::chrono::seconds(100),
                                         [&] { return ended == int(presses.size()); }))
            for (const Told &t : told)
                if (!t.ended)
                    ::shutdown(t.socket, SHUT_RDWR);
    }
    for (std::thread &t : threads)
        t.join();
    setLoopback(true);
    db::close(QStringLiteral("watcher"));
    ASSERT_TRUE(down) << "the loopback did not go down";
    EXPECT_EQ(waiting, 2) << "the statements did not reach the server";

    for (size_t i = 0; i < presses.size(); ++i) {
        SCOPED_TRACE(presses[i].what);
        EXPECT_EQ(told[i].kind, presses[i].kind);
        EXPECT_EQ(told[i].text, presses[i].told);
        ASSERT_TRUE(told[i].ended);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*told[i].ended - died).count();
        EXPECT_LE(seconds, 75) << "ended " << seconds << " s after the line died";
    }
    // The COMMIT told as unknown was carried out.
    {
        const QSqlDatabase c = db::open(spec_, QStringLiteral("after"));
        EXPECT_EQ(db::scalar(c, "SELECT COUNT(*) FROM t").toInt(), 1);
    }
    db::close(QStringLiteral("after"));
}

// A statement that runs longer than a silent line is given (a repair, a chain-year report) on a live line is never
// cut: the server's system answers the line's probes while the server works.
TEST_F(SilentLine, ALongStatementOnALiveLineIsNeverCut)
{
    {
        const QSqlDatabase c = db::open(spec_, QStringLiteral("long"));
        QElapsedTimer ran;
        ran.start();
        try {
            db::scalar(c, "SELECT pg_sleep(70)");
        } catch (const db::Error &e) {
            ADD_FAILURE() << "cut after " << ran.elapsed() / 1000 << " s: " << e.cause().toStdString();
        }
        EXPECT_GE(ran.elapsed(), 70000);
    }
    db::close(QStringLiteral("long"));
}

// A write whose line dies before its COMMIT: what it sent was answered and the answers acknowledged, so nothing of it
// waits on the line, and the server's side of its session waits idle in the write's transaction, holding the row the
// write locked. The server gives that session up within about a minute, as the program gives up its own side, and
// the write is rolled back: once the line is back, another workstation takes the row at once.
TEST_F(SilentLine, ARowLockedByAWriteWhoseLineDiedIsFreedWithinAboutAMinute)
{
    seedRow(spec_);
    RowLockingWriter writer(spec_);
    // Its COMMIT never reaches the server: the line stays down until the writer has given it up.
    const auto [wasLocked, whileHeld, down, died] = writer.lockThenLoseLine(spec_);
    const Told &told = writer.told();
    // The line comes back once the server's side of it should have been given up.
    std::this_thread::sleep_until(died + std::chrono::seconds(70));
    setLoopback(true);
    ASSERT_TRUE(wasLocked) << "the write did not lock the row";
    ASSERT_TRUE(whileHeld) << "the row was taken while the write held it";
    EXPECT_EQ(whileHeld->kind(), db::ErrorKind::Busy) << whileHeld->cause().toStdString();
    ASSERT_TRUE(down) << "the loopback did not go down";

    EXPECT_EQ(told.kind, db::ErrorKind::CommitUnknown);
    EXPECT_EQ(told.text, kUnknownWords);
    ASSERT_TRUE(told.ended);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*told.ended - died).count();
    EXPECT_LE(seconds, 75) << "the writer was told " << seconds << " s after the line died";

    const std::optional<db::Error> after = rowTaken(spec_, QStringLiteral("after"));
    EXPECT_FALSE(after) << "the row is still held once the line is back: " << after->text().toStdString() << " ["
                        << after->cause().toStdString() << "]";
}

// A write behind a forwarder (a tunnel, a relay service, a pooler) whose line to the forwarder dies before its COMMIT:
// the forwarder's own line to the server stays alive and answers the server's probes, so only the server's limit on a
// session idle inside a transaction ends the write's session, and with it the row lock. The writer is told that it
// cannot tell whether the write was saved, and by then another workstation takes the row at once.
TEST_F(SilentLine, ARowLockedByAWriteBehindAForwarderIsFreedOnceItsWriterIsTold)
{
    seedRow(spec_);
    // The forwarder reaches the server through its socket, on no network's line; so does the other workstation,
    // while the network is down.
    vextest::LineCutter forwarder(server_->socketFolder(), server_->port());
    ASSERT_TRUE(forwarder.listening()) << forwarder.whyNot().toStdString();
    db::ConnectionSpec atServer = spec_;
    atServer.host = server_->socketFolder();
    atServer.port = server_->port();

    RowLockingWriter writer(forwarder.through(spec_));
    const auto [wasLocked, whileHeld, down, died] = writer.lockThenLoseLine(atServer);
    const Told &told = writer.told();
    // Within seconds of the writer's being told, while its line is still down, another workstation takes the row.
    std::optional<db::Error> after;
    const bool freed = within(5000, [&] {
        after = rowTaken(atServer, QStringLiteral("after"));
        return !after;
    });
    setLoopback(true);
    ASSERT_TRUE(wasLocked) << "the write did not lock the row";
    ASSERT_TRUE(whileHeld) << "the row was taken while the write held it";
    EXPECT_EQ(whileHeld->kind(), db::ErrorKind::Busy) << whileHeld->cause().toStdString();
    ASSERT_TRUE(down) << "the loopback did not go down";

    EXPECT_EQ(told.kind, db::ErrorKind::CommitUnknown);
    EXPECT_EQ(told.text, kUnknownWords);
    ASSERT_TRUE(told.ended);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*told.ended - died).count();
    EXPECT_LE(seconds, 75) << "the writer was told " << seconds << " s after the line died";
    EXPECT_TRUE(freed) << "the row is still held 5 s after the writer was told: " << after->text().toStdString()
                       << " [" << after->cause().toStdString() << "]";
}

// A backup whose line dies while pg_dump waits on the server (for a table another session holds) ends within about a
// minute, told as the program tells a lost line, and leaves no file behind; once the line is back the program's
// connection works again.
TEST_F(SilentLine, ABackupWhoseLineDiesEndsWithinAboutAMinute)
{
    const vextest::AccountSet set; // on this test's server
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("set.bak"));
    const vextest::TableHolder holder(set.spec(), QStringLiteral("holder"), "gz_bumen");
    ASSERT_TRUE(holder.held()) << holder.whyNot().toStdString();

    std::mutex m;
    std::condition_variable changed;
    std::optional<Clock::time_point> died, ended;
    bool dumpWaited = false, down = false;
    std::thread line([&] {
        // The line dies once pg_dump waits for the held table.
        {
            const QSqlDatabase c = db::open(spec_, QStringLiteral("watcher"));
            dumpWaited = within(30000, [&] {
                return db::scalar(c, "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name LIKE ? "
                                     "AND wait_event_type = ?",
                                  {QStringLiteral("pg\\_dump-%"), QStringLiteral("Lock")})
                           .toInt() > 0;
            });
        }
        db::close(QStringLiteral("watcher"));
        std::unique_lock l(m);
        down = dumpWaited && setLoopback(false);
        died = Clock::now();
        // A dump still waiting well past the bound is ended here.
        if (!changed.wait_until(l, *died + std::chrono::seconds(100), [&] { return ended.has_value(); }))
            for (const pid_t pid : vextest::childrenRunning(QStringLiteral("pg_dump")))
                ::kill(pid, SIGKILL);
    });
    QString told;
    try {
        accountsets::backupDatabase(set.db(), file);
        told = QStringLiteral("(the backup was made)");
    } catch (const db::Error &e) {
        told = e.text();
    }
    {
        const std::lock_guard l(m);
        ended = Clock::now();
        changed.notify_all();
    }
    line.join();
    setLoopback(true);
    ASSERT_TRUE(dumpWaited) << "pg_dump did not wait for the held table";
    ASSERT_TRUE(down) << "the loopback did not go down";

    EXPECT_EQ(told, kLostWords);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*ended - *died).count();
    EXPECT_LE(seconds, 75) << "the backup ended " << seconds << " s after the line died";
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
    try {
        EXPECT_EQ(db::scalar(set.db(), "SELECT COUNT(*) FROM sys_user").toInt(), 1);
    } catch (const db::Error &e) {
        ADD_FAILURE() << "the program's connection does not work again: " << e.cause().toStdString();
    }
}

// A backup behind a forwarder whose line dies under pg_dump: pg_dump gives the line up within about a minute, but the
// forwarder keeps its own line to the server, and with it pg_dump's session, idle inside its transaction (pg_dump
// switches the server's limit on that off). The server cannot be reached to end it then; once the line is back, the
// workstation's next connection to the server ends it, and a restore of the set is not refused for it.
TEST_F(SilentLine, ABackupsSessionLeftBehindAForwarderIsEndedAtTheNextConnection)
{
    const vextest::ProgramFolder programFolder; // the workstation's settings file keeps what is left to end
    const vextest::AccountSet set;              // on this test's server
    const QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("good.bak"));
    accountsets::backupDatabase(set.db(), good);
    vextest::LineCutter forwarder(server_->socketFolder(), server_->port());
    ASSERT_TRUE(forwarder.listening()) << forwarder.whyNot().toStdString();
    // The server's superuser looks through the server's socket, from a database of its own.
    db::ConnectionSpec look = spec_;
    look.host = server_->socketFolder();
    look.port = server_->port();
    const QString lookName = QStringLiteral("look");
    QSqlDatabase server = db::open(look, lookName);
    const auto dumpSessions = [&] {
        return db::scalar(server, "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name LIKE ?",
                          {QStringLiteral("pg\\_dump%")})
            .toInt();
    };
    // The office alone on the set, through the forwarder.
    QSqlDatabase own = set.db();
    own.close();
    db::detail::markLost(own);
    const QString officeName = QStringLiteral("office");
    QSqlDatabase office = db::open(forwarder.through(set.spec()), officeName);

    // The line dies once the forwarder holds pg_dump's next statement, and with it the dump waits.
    forwarder.holdAtNext("COPY public.gz_bumen ");
    std::optional<Clock::time_point> died;
    bool down = false;
    std::thread line([&] {
        if (within(30000, [&] { return forwarder.held(); })) {
            down = setLoopback(false);
            died = Clock::now();
        }
    });
    QString told;
    try {
        accountsets::backupDatabase(office, folder.filePath(QStringLiteral("set.bak")));
        told = QStringLiteral("(the backup was made)");
    } catch (const db::Error &e) {
        told = e.text();
    }
    const auto ended = Clock::now();
    line.join();
    const int leftWhileDown = dumpSessions();
    setLoopback(true);
    ASSERT_TRUE(down) << "the loopback did not go down under a held statement";
    EXPECT_EQ(told, kLostWords);
    EXPECT_LE(std::chrono::duration_cast<std::chrono::seconds>(ended - *died).count(), 75);
    EXPECT_EQ(leftWhileDown, 1) << "pg_dump's session did not outlive its line behind the forwarder";

    // The next connection to the server: a restore, which needs the set to itself. (The forwarder also keeps the
    // office's own earlier session, idle, whose line died with pg_dump's: that one may still be named.)
    QString restore = QStringLiteral("(restored)");
    try {
        accountsets::restoreDatabase(office, good);
    } catch (const db::Error &e) {
        restore = e.text();
    }
    EXPECT_FALSE(restore.contains(QLatin1String("pg_dump"))) << restore.toStdString();
    EXPECT_EQ(dumpSessions(), 0) << "pg_dump's session is still on the server";
    office = QSqlDatabase();
    db::close(officeName);
    server = QSqlDatabase();
    db::close(lookName);
    db::reconnectIfLost(own);
}
