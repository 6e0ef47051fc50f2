// The till over a chain's line that dies without a word, on a PostgreSQL server of the test's own in a network of its
// own (own_network.h; needs root and the server's programs from VEX_TEST_PG_BIN). A program of its own: the whole
// program moves into that network.
#include "tests/till/till_fixture.h"
#include "tests/support/line_cutter.h"
#include "tests/support/own_network.h"
#include "tests/support/private_server.h"
#include "platform/db/pg_direct.h"
#include "platform/db/write.h"
#include "till/sale_store.h"

#include <QThread>
#include <chrono>
#include <condition_variable>
#include <libpq-fe.h>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <thread>

using namespace tilltest;

namespace {

using Clock = std::chrono::steady_clock;

// The till's line to the server, and when it comes back after it died.
struct Line {
    const char *name;
    bool forwarder; // through a forwarder (a tunnel, a relay service, a pooler) whose own line to the server lives on
    int backAfter;  // seconds
};

// A line that comes back at 55 s does so between the system's last resending of the dying 确认's COMMIT (each resent
// twice as long after the last, about 52 s after it was first sent on a local line) and the program's giving it up at
// 60 s, so the COMMIT never reaches the server; on a direct line the server's probe then finds the line alive again,
// and without the server's limit its session would live on past the next 确认's wait for the sale.
const Line kLines[] = {
    {"DirectBackAfter70s", false, 70},
    {"DirectBackAfter55s", false, 55},
    {"ThroughAForwarderBackAfter55s", true, 55},
};

// The till's account set on a server of the test's own, reached directly or through a forwarder that reaches the
// server through its socket (line_cutter.h): taking the network down then kills the till's line to the forwarder only.
class TillOnASilentLine : public TillTest, public ::testing::WithParamInterface<Line> {
protected:
    void SetUp() override
    {
        QString whyNot;
        server_ = vextest::serverInOwnNetwork(whyNot);
        if (!server_)
            GTEST_SKIP() << whyNot.toStdString();
        if (GetParam().forwarder) {
            forwarder_ = std::make_unique<vextest::LineCutter>(server_->socketFolder(), server_->port());
            ASSERT_TRUE(forwarder_->listening()) << forwarder_->whyNot().toStdString();
            // The server's own VEX_TEST_PG comes back with the server's end.
            const db::ConnectionSpec spec = db::ConnectionSpec::parse(qEnvironmentVariable("VEX_TEST_PG"));
            qputenv("VEX_TEST_PG", forwarder_->through(spec).toString().toLocal8Bit());
        }
        TillTest::SetUp();
        setUp_ = true;
    }
    void TearDown() override
    {
        vextest::setLoopback(true);
        if (setUp_)
            TillTest::TearDown();
        forwarder_.reset();
        server_.reset();
    }
    std::unique_ptr<vextest::PrivateServer> server_;
    std::unique_ptr<vextest::LineCutter> forwarder_;
    bool setUp_ = false;
};

} // namespace

// A 确认 whose line died after the sale was locked and stamped, before its COMMIT. The server ends the dead session
// within about a minute and rolls it back, whatever stands between (it ends a session idle inside its transaction for
// a minute), so once the line is back the next 确认 settles the sale (after saying once that the connection was lost,
// where the till's own line was given up). The dying 确认 is told what is known: on a line back before the minute,
// the server's ending of the session reaches it (the server ended a transaction that waited a minute, nothing saved);
// on a line still dead when the till gives it up, it cannot tell whether the payment was stored.
// Without that limit the sale stays held by the dead session: behind a forwarder for as long as the forwarder lives,
// and on a direct line that comes back just before the server gives it up, until the server's probes find it gone.
TEST_P(TillOnASilentLine, TheNextConfirmSettlesTheSaleOnceTheLineIsBack)
{
    auto w = saleWindow();
    vextest::click(w->BitBtn_new);
    sell(w.get(), "B1", "2");
    ASSERT_EQ(w->ADOQ3->recordCount(), 1);
    const QString no = w->Edit_billno->text();
    vextest::click(w->BitBtn_shenhe);
    vextest::type(w->Edit_sk, "10");

    // The 确认 that dies: the till's settlement on a session of its own, held before its COMMIT until the line died.
    std::mutex m;
    std::condition_variable changed;
    bool settled = false, lineDead = false;
    std::optional<Clock::time_point> ended;
    QString told;
    int socket = -1;
    const db::ConnectionSpec spec = set_->spec();
    std::thread dying([&] {
        const QString name = QStringLiteral("dying_till");
        {
            const QSqlDatabase c = db::open(spec, name);
            socket = PQsocket(db::pg::handleOf(c));
            try {
                db::Write(c).run([&] {
                    till::SaleStore(c).settle(no, db::Decimal::fromInt(10), kCashier, QStringLiteral("王芳"));
                    std::unique_lock l(m);
                    settled = true;
                    changed.notify_all();
                    changed.wait(l, [&] { return lineDead; });
                });
            } catch (const db::Error &e) {
                told = e.text();
            }
            const std::lock_guard l(m);
            ended = Clock::now();
            changed.notify_all();
        }
        db::close(name);
    });
    bool wasSettled = false;
    {
        std::unique_lock l(m);
        wasSettled = changed.wait_for(l, std::chrono::seconds(30), [&] { return settled; });
    }
    if (wasSettled)
        QThread::msleep(500); // the till's system acknowledges the answers within its delayed-acknowledgement time
    const bool down = wasSettled && vextest::setLoopback(false);
    const Clock::time_point died = Clock::now();
    {
        const std::lock_guard l(m);
        lineDead = true;
        changed.notify_all();
    }
    // The line comes back once the server's side of it should have been given up.
    std::this_thread::sleep_until(died + std::chrono::seconds(GetParam().backAfter));
    vextest::setLoopback(true);
    ASSERT_TRUE(wasSettled) << "the dying 确认 did not lock the sale";
    ASSERT_TRUE(down) << "the loopback did not go down";

    // The till's own connection died with the line too: the first 确认 may say so, once; the next settles the sale.
    script().clear();
    vextest::click(w->BitBtn_queding);
    if (!script().texts().isEmpty()) {
        const QStringList said = script().texts();
        EXPECT_EQ(said.size(), 1) << said.join('|').toStdString();
        EXPECT_TRUE(said.constFirst().contains("与数据库服务器的连接已断开")) << said.join('|').toStdString();
        script().clear();
        vextest::click(w->BitBtn_queding);
    }
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_EQ(w->Edit_ss->text(), "5");
    EXPECT_EQ(w->Edit_zl->text(), "5");
    EXPECT_EQ(value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {no}).toString(), "1");
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT jzbfje FROM store_bill WHERE bill_id = ?", {no})).toString(), "5");

    // The dying 确认 was told within about a minute of the line's death. One still waiting well past the bound is let
    // go: its line is shut from this side.
    bool toldInTime = false;
    {
        std::unique_lock l(m);
        toldInTime = changed.wait_until(l, died + std::chrono::seconds(100), [&] { return ended.has_value(); });
        if (!toldInTime)
            ::shutdown(socket, SHUT_RDWR);
    }
    dying.join();
    EXPECT_TRUE(toldInTime) << "the dying 确认 waited more than 100 s";
    if (toldInTime) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*ended - died).count();
        EXPECT_LE(seconds, 75) << "the dying 确认 was told " << seconds << " s after the line died";
    }
    EXPECT_EQ(told, GetParam().backAfter < 60
                        ? "数据库服务器结束了一个等待超过一分钟的事务，本次操作没有完成，也没有保存任何数据；再次操作时将重新连接。"
                        : "提交时与服务器的连接断开，无法确定是否已经保存，请重新查询单据后再操作");
}

INSTANTIATE_TEST_SUITE_P(Lines, TillOnASilentLine, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<Line> &i) { return std::string(i.param.name); });
