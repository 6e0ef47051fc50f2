// Tills and a back office writing the same goods at once on PostgreSQL: eight tills, each in a thread of its own on a
// connection of its own, ring up sales of two to four of six goods in a random order of lines, then settle or delete
// each sale; a back office beside them posts and deletes retail sale bills of the same goods. Every write goes
// through the stores the windows use (the till's sale store, the bill store). The counters give the writes made and
// how many were refused because the server found two of them waiting on each other (a deadlock: the user is told
// "数据正被其他工作站使用" and must press again), which must be 0, and how many ended otherwise than saved.
//
// Bounded: each till makes at most 150 sales, and every thread stops after 30 seconds. The server is the one
// VEX_TEST_PG names (a private one on the loopback, as scripts/test starts it); without it the run is skipped.
#include "bench/window_bench.h"
#include "bills/bill_kind.h"
#include "bills/bill_store.h"
#include "bench/till_shop.h"
#include "till/sale_store.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int Tills = 8;
constexpr int SalesPerTill = 150;
constexpr qint64 MostMs = 30000;
constexpr int Goods = 6;

// The shop of the till tests, with goods enough for every sale.
struct Shop : vexbench::TillShop {
    void seedGoods() { TillShop::seedGoods(Goods, "69200", QStringLiteral("1000000")); }
    db::ConnectionSpec spec() const { return set_->spec(); }
};

// What the writes of one thread ended with.
struct Tally {
    int writes = 0, deadlocks = 0, lockWaits = 0, otherFailures = 0;
    void failed(const db::Error &e, const char *what)
    {
        if (e.kind() == db::ErrorKind::Deadlock || e.nativeCode() == QLatin1String("40P01"))
            ++deadlocks;
        else if (e.kind() == db::ErrorKind::Busy)
            ++lockWaits;
        else {
            ++otherFailures;
            std::fprintf(stderr, "%s: %s\n", what, qPrintable(e.cause()));
        }
    }
    // Runs one write and counts how it ended.
    template <class F>
    void write(const char *what, const F &f)
    {
        ++writes;
        try {
            f();
        } catch (const db::Error &e) {
            failed(e, what);
        }
    }
    void add(const Tally &t)
    {
        writes += t.writes;
        deadlocks += t.deadlocks;
        lockWaits += t.lockWaits;
        otherFailures += t.otherFailures;
    }
};

// Two to four distinct goods in a random order.
QStringList someGoods(QRandomGenerator &rnd)
{
    QStringList all;
    for (int g = 0; g < Goods; ++g)
        all << QStringLiteral("G%1").arg(g);
    for (int i = all.size() - 1; i > 0; --i)
        all.swapItemsAt(i, rnd.bounded(i + 1));
    return all.mid(0, 2 + rnd.bounded(3));
}

bills::BillLine lineOf(const QString &goods, QRandomGenerator &rnd)
{
    bills::BillLine l;
    l.materialId = goods;
    l.amount = db::Decimal::fromVariant(1 + rnd.bounded(3));
    l.unitPrice = db::Decimal::fromVariant(QStringLiteral("3.5"));
    l.unit = QStringLiteral("件");
    return l;
}

void till(const db::ConnectionSpec &spec, int n, Tally &tally)
{
    const QString name = QStringLiteral("till_lock_%1").arg(n);
    {
        const QSqlDatabase c = db::open(spec, name);
        const till::SaleStore store(c);
        const till::Poster poster{tilltest::kRoom, tilltest::kCashier, QStringLiteral("%1").arg(n, 3, 10, QChar('0')),
                                  QStringLiteral("AA-BB-CC-DD-EE-%1").arg(n, 2, 10, QChar('0'))};
        QRandomGenerator rnd(quint32(93 + n));
        QElapsedTimer clock;
        clock.start();
        for (int s = 0; s < SalesPerTill && clock.elapsed() < MostMs; ++s) {
            bills::BillHeader head;
            head.billNo = QStringLiteral("F1_4_T%1_%2").arg(n).arg(s);
            head.flag = bills::tillSale().flag;
            head.kclx = bills::tillSale().kclx;
            for (const QString &g : someGoods(rnd))
                tally.write("line", [&] { store.callLine(poster, head, lineOf(g, rnd), bills::LineAction::AddToLine); });
            if (rnd.bounded(2) == 0)
                tally.write("deletion", [&] { store.deleteSale(poster, head.billNo); });
            else
                tally.write("settlement", [&] {
                    store.settle(head.billNo, db::Decimal::fromVariant(100000), tilltest::kCashier, QStringLiteral("王芳"));
                });
        }
    }
    db::close(name);
}

void backOffice(const db::ConnectionSpec &spec, Tally &tally)
{
    const QString name = QStringLiteral("office_lock");
    {
        const QSqlDatabase c = db::open(spec, name);
        const bills::BillStore store(c, bills::retailSale());
        QRandomGenerator rnd(931);
        QElapsedTimer clock;
        clock.start();
        for (int s = 0; s < SalesPerTill && clock.elapsed() < MostMs; ++s) {
            bills::BillHeader head;
            head.billNo = QStringLiteral("F1_4_B%1").arg(s);
            head.flag = bills::retailSale().flag;
            head.kclx = bills::retailSale().kclx;
            head.roomId = tilltest::kRoom;
            head.partnerId = QStringLiteral("200000001");
            head.handler = head.userId = QStringLiteral("admin");
            head.date = QDate::currentDate();
            for (const QString &g : someGoods(rnd))
                tally.write("office line", [&] { store.callLine(head, lineOf(g, rnd), bills::LineAction::Post); });
            tally.write("office deletion", [&] { store.deleteBill(head); });
        }
    }
    db::close(name);
}

void BM_TillsLockingOverlappingGoods(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("VEX_TEST_PG")) {
        state.SkipWithError("VEX_TEST_PG is not set");
        return;
    }
    Shop shop;
    shop.seedGoods();
    const db::ConnectionSpec spec = shop.spec();
    std::vector<Tally> tallies(Tills + 1);
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int i = 0; i < Tills; ++i)
            threads.emplace_back([&, i] { till(spec, i, tallies[size_t(i)]); });
        threads.emplace_back([&] { backOffice(spec, tallies[Tills]); });
        for (std::thread &t : threads)
            t.join();
    }
    Tally all;
    for (const Tally &t : tallies)
        all.add(t);
    state.counters["writes"] = all.writes;
    state.counters["deadlocks"] = all.deadlocks;
    state.counters["lock_timeouts"] = all.lockWaits;
    state.counters["other_failures"] = all.otherFailures;
}

BENCHMARK(BM_TillsLockingOverlappingGoods)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) { return vexbench::runWindowBenchmarks(argc, argv); }
