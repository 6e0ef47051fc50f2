// The till over a chain's line that dies without a word, on a PostgreSQL server of the test's own in a network of its
// own (own_network.h; needs root and the server's programs from VEX_TEST_PG_BIN). A program of its own: the whole
// program moves into that network.
#include "tests/till/till_fixture.h"
#include "tests/support/own_network.h"
#include "tests/support/private_server.h"
#include "platform/db/write.h"
#include "till/sale_store.h"

#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace tilltest;

namespace {

using Clock = std::chrono::steady_clock;

class TillOnASilentLine : public vextest::OnOwnServer<TillTest> {
protected:
    void SetUp() override
    {
        if (const QString whyNot = vextest::enterOwnNetworkForPostgres(); !whyNot.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        OnOwnServer::SetUp();
    }
    void TearDown() override
    {
        vextest::setLoopback(true);
        OnOwnServer::TearDown();
    }
};

} // namespace

// A 确认 whose line died after the sale was locked and stamped, before its COMMIT: the till is told that it cannot
// tell whether the payment was stored. The server gives the dead session up within about a minute and rolls it back,
// so once the line is back the next 确认 settles the sale (after saying once that the connection was lost), where the
// sale would stay held by the dead session for hours.
TEST_F(TillOnASilentLine, TheNextConfirmSettlesTheSaleOnceTheLineIsBack)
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
    const db::ConnectionSpec spec = set_->spec();
    std::thread dying([&] {
        const QString name = QStringLiteral("dying_till");
        {
            const QSqlDatabase c = db::open(spec, name);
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
    bool toldInTime = false;
    {
        std::unique_lock l(m);
        lineDead = true;
        changed.notify_all();
        toldInTime = changed.wait_until(l, died + std::chrono::seconds(100), [&] { return ended.has_value(); });
    }
    if (!toldInTime)
        vextest::setLoopback(true); // so that the dying session ends and the test with it
    dying.join();
    // The line comes back once the server's side of it should have been given up.
    std::this_thread::sleep_until(died + std::chrono::seconds(70));
    vextest::setLoopback(true);
    ASSERT_TRUE(wasSettled) << "the dying 确认 did not lock the sale";
    ASSERT_TRUE(down) << "the loopback did not go down";
    EXPECT_TRUE(toldInTime) << "the dying 确认 waited more than 100 s";
    EXPECT_EQ(told, "提交时与服务器的连接断开，无法确定是否已经保存，请重新查询单据后再操作");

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
}
