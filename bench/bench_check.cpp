// The stock check of vexdb check on a set of about 1,000,000 ledger lines: 10 rooms, a year of months, each goods
// received once a month in every room and sold seven times after, with bills, lines, batch summaries and ledger rows
// written by bulk SQL and the derived rows by the repair. On SQLite and (when VEX_TEST_PG names a server) PostgreSQL.
//
// Prints, for each engine, the whole check (checkInvariants, the engine's integrity check apart) against the sum of
// the one-pass statements of its rules: each rule alone, except where statements written here read in one pass what
// the rule compares — the month-end balances (the ledger's sums per goods, room and month, and the month-end rows)
// and the recount's comparison (the rows it reads: the ledger with its bill dates in goods order, the goods, the stock
// rows and the month-end rows). The goal: the whole check at most twice that sum.
//
// And the repair beside a workstation that posts: with every goods put out of step (the stock rows of one room
// raised), vexdb check --repair's recount of every goods runs while another connection posts a till's sale line (one
// of the goods in turn, a bill of its own) every 20 ms. Prints the repair's time (and its time alone, without the
// writer), its time per goods and its longest write against the sale lines refused as the set being in use (E21) and their longest and median waits. The goal: no
// line refused, and the longest wait about one goods' recount at most.
// VEX_BENCH_LINES=<n> changes the number of ledger lines (a quick run).
#include "database/accountsets/invariants.h"
#include "database/accountsets/opening.h"
#include "database/procedures/procedures.h"
#include "database/procedures/recount.h"
#include "platform/db/write.h"
#include "tests/support/seeding.h"
#include "bench/engine_set.h"
#include "tests/support/support.h"

#include "platform/db/procs.h"
#include "platform/db/write_observer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kRooms = 10;
constexpr int kMonths = 12;
constexpr int kSales = 7; // sale lines after each month's receipt of a goods in a room

// The ledger lines of a set: VEX_BENCH_LINES when set, else `lines`.
int targetLines(int lines = 1000000)
{
    const int n = qEnvironmentVariableIntValue("VEX_BENCH_LINES");
    return n > 0 ? n : lines;
}

// The set: goods G1… with a cost of their own, rooms K1…K10; month by month each goods is received in every room
// (10 at its cost) and then sold seven times (1 at twice its cost), 20 goods a bill, about `target` ledger lines in
// all. Returns the ledger lines.
qint64 generate(const QSqlDatabase &c, int target = targetLines())
{
    const int goods = qMax(1, target / (kRooms * kMonths * (1 + kSales)));
    const qint64 lines = qint64(goods) * kRooms * kMonths * (1 + kSales);
    const vextest::Seeding seeding(c);
    db::Write(c).run([&] {
        const QString numbers = QStringLiteral("(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                               "i < CAST(? AS INTEGER)) SELECT i FROM n) n");
        db::exec(c, "INSERT INTO storeroom (room_id, room_name) SELECT 'K' || i, '门店' || i FROM " + numbers,
                 {kRooms});
        db::exec(c,
                 "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, avg_price, "
                 "current_num, kc_money) SELECT 'G' || i, '商品' || i, 'pc', '0', 5 + i % 50, 5 + i % 50, 0, 0 FROM " +
                     numbers,
                 {goods});
        // One row a line, in posting order: month, room, goods, the receipt before the sales.
        db::exec(c, "CREATE TEMPORARY TABLE bench_line (i INTEGER, m INTEGER, r INTEGER, g INTEGER, k INTEGER)");
        db::exec(c,
                 "INSERT INTO bench_line (i, m, r, g, k) SELECT i, (i - 1) / CAST(? AS INTEGER) + 1, "
                 "(i - 1) / CAST(? AS INTEGER) % CAST(? AS INTEGER) + 1, (i - 1) / CAST(? AS INTEGER) % CAST(? AS "
                 "INTEGER) + 1, (i - 1) % CAST(? AS INTEGER) FROM " +
                     numbers,
                 {goods * kRooms * (1 + kSales), goods * (1 + kSales), kRooms, 1 + kSales, goods, 1 + kSales, lines});
        const QString line = QStringLiteral(
            "(SELECT i, CASE WHEN k = 0 THEN 'R' ELSE 'S' || k END || '-' || m || '-' || r || '-' || ((g - 1) / 20) AS bill, "
            "CASE WHEN k = 0 THEN 'RK' ELSE 'LS' END AS kclx, CASE WHEN k = 0 THEN '1' ELSE '4' END AS flag, "
            "'K' || r AS room, 'G' || g AS goods, CASE WHEN k = 0 THEN 10 ELSE 1 END AS qty, 5 + g % 50 AS cost, "
            "CASE WHEN k = 0 THEN 5 + g % 50 ELSE 2 * (5 + g % 50) END AS price, '2026-' || CASE WHEN m < 10 THEN '0' "
            "ELSE '' END || m || CASE WHEN k = 0 THEN '-01 09:00:00' ELSE '-1' || k || ' 10:00:00' END AS day "
            "FROM bench_line) l");
        db::exec(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, handle_man, user_id, input_date, "
                    "total_money) SELECT bill, MIN(flag), MIN(kclx), MIN(room), '', 'E1', 'admin', MIN(day), "
                    "SUM(qty * price) FROM " + line + " GROUP BY bill");
        db::exec(c, "INSERT INTO store_bill_list (bill_id, material_id, pcbh, amount, unit_price, unit, fact_money, "
                    "total_money, cb_price, cb_money) SELECT bill, goods, '', qty, price, 'pc', qty * price, qty * "
                    "price, cost, qty * cost FROM " + line + " ORDER BY i");
        db::exec(c, "INSERT INTO store_move (src, bill_id, material_id, line_pcbh, room_id, pcbh, qty, cb_price, "
                    "cb_money, kclx, move_date, book_date) SELECT 'S', bill, goods, '', room, '', CASE WHEN kclx = "
                    "'RK' THEN qty ELSE -qty END, cost, CASE WHEN kclx = 'RK' THEN qty ELSE -qty END * cost, kclx, "
                    "day, day FROM " + line + " ORDER BY i");
        QStringList marks;
        QVariantList kinds;
        for (const QString &k : procedures::batchSummaryTypes()) {
            marks << QStringLiteral("?");
            kinds << k;
        }
        db::exec(c, "INSERT INTO store_bill_list_pchz (bill_id, material_id, amount, unit_price, unit, fact_money, "
                    "cb_price, cb_money) SELECT l.bill_id, l.material_id, l.amount, l.unit_price, l.unit, l.fact_money, "
                    "l.cb_price, l.cb_money FROM store_bill_list l JOIN store_bill b ON b.bill_id = l.bill_id WHERE "
                    "b.kclx IN (" + marks.join(", ") + ")",
                 kinds);
        db::exec(c, "DROP TABLE bench_line");
        // The stock rows, goods totals and month-end balances as posting keeps them.
        if (const accountsets::StockRepair r = accountsets::repairStock(c); !r.complete())
            throw *r.failure;
    });
    db::exec(c, "ANALYZE");
    return lines;
}

double seconds(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

// Reads every row of a statement.
void readAll(const QSqlDatabase &c, const QString &sql)
{
    QSqlQuery q = db::exec(c, sql);
    while (q.next()) {
    }
}

// The one-pass statements written here for two rules, by the rule's words.
double onePassFloor(const QSqlDatabase &c, const QString &rule)
{
    if (rule == QStringLiteral("月末结存与出入库流水不符"))
        return seconds([&] {
            readAll(c, "SELECT material_id, room_id, substr(book_date, 1, 7), SUM(qty), SUM(cb_money) FROM store_move "
                       "WHERE book_date IS NOT NULL AND room_id <> '' GROUP BY material_id, room_id, "
                       "substr(book_date, 1, 7) UNION ALL SELECT material_id, '', substr(book_date, 1, 7), SUM(qty), "
                       "SUM(cb_money) FROM store_move WHERE book_date IS NOT NULL GROUP BY material_id, "
                       "substr(book_date, 1, 7)");
            readAll(c, "SELECT material_id, room_id, month, qty, cb_money FROM store_month_end");
        });
    if (rule == QStringLiteral("派生数据与出入库流水不符"))
        return seconds([&] {
            readAll(c, "SELECT m.material_id, m.id, m.src, m.room_id, m.pcbh, m.qty, m.cb_price, m.cb_money, m.kclx, "
                       "m.move_date, COALESCE(b.input_date, p.input_date, t.input_date) FROM store_move m "
                       "LEFT JOIN store_bill b ON m.src = 'S' AND b.bill_id = m.bill_id "
                       "LEFT JOIN pd_bill p ON m.src = 'P' AND p.bill_id = m.bill_id "
                       "LEFT JOIN tj_bill t ON m.src = 'T' AND t.bill_id = m.bill_id ORDER BY m.material_id, m.id");
            readAll(c, "SELECT * FROM material_list ORDER BY material_id");
            readAll(c, "SELECT * FROM material_list_room ORDER BY material_id");
            readAll(c, "SELECT * FROM store_month_end ORDER BY material_id");
        });
    return -1;
}

void BM_Check(benchmark::State &state, bool postgres)
{
    vexbench::EngineSet set(state, postgres);
    if (!set.ok())
        return;
    const QSqlDatabase c = set.db();
    qint64 lines = 0;
    const double made = seconds([&] { lines = generate(c); });
    for (auto _ : state) {
        QStringList found;
        const double integrity = seconds([&] { found << accountsets::integrityProblems(c, false); });
        const double whole = seconds([&] { found << accountsets::checkInvariants(c); });
        double sum = 0;
        std::printf("%s, %lld ledger lines (made in %.1f s), %lld findings\n", postgres ? "PostgreSQL" : "SQLite",
                    lines, made, qint64(found.size()));
        for (const accountsets::CheckRule &r : accountsets::checkRules()) {
            const double alone = seconds([&] { r.find(c); });
            const double floor = onePassFloor(c, r.what);
            sum += floor >= 0 ? floor : alone;
            if (floor >= 0)
                std::printf("  %-40s %8.3f s  (one pass written here: %.3f s, %.2f×)\n", qPrintable(r.what), alone,
                            floor, alone / floor);
            else
                std::printf("  %-40s %8.3f s\n", qPrintable(r.what), alone);
        }
        std::printf("  whole check %.3f s, sum of the one-pass statements %.3f s: %.2f× (goal at most 2×); "
                    "the engine's integrity check apart %.3f s\n",
                    whole, sum, whole / sum, integrity);
        state.SetIterationTime(whole);
        state.counters["whole_s"] = whole;
        state.counters["one_pass_sum_s"] = sum;
        state.counters["ratio"] = whole / sum;
        state.counters["integrity_s"] = integrity;
        state.counters["findings"] = double(found.size());
    }
}
BENCHMARK_CAPTURE(BM_Check, sqlite, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Check, postgres, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Every goods put out of step: the stock rows of room K1 raised.
void putOutOfStep(const QSqlDatabase &c)
{
    const vextest::Seeding seeding(c);
    vextest::seed(c, "UPDATE material_list_room SET current_num = current_num + 1, kc_money = kc_money + 10 "
                     "WHERE room_id = 'K1'");
}

// Another workstation: on a connection of its own, a till's sale line of 1 in room K1 every 20 ms, each on a bill of
// its own, the goods G1… in turn, until stopped. Keeps how long each line waited and how many were refused.
class SaleWriter {
public:
    SaleWriter(const db::ConnectionSpec &spec, int goods) : thread_([this, spec, goods] { run(spec, goods); }) {}
    ~SaleWriter() { stop(); }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::vector<double> waits; // seconds, of every line (refused ones too)
    int refused = 0;           // E21: the set in use
    QString failure;           // any other failure (the first)

private:
    void post(const QSqlDatabase &c, int n, int goods)
    {
        const QList<std::pair<const char *, QString>> values = {
            {"@bill_id", QStringLiteral("W%1").arg(n)}, {"@kfbm", "K1"}, {"@dwbh", ""}, {"@jsr", "E1"},
            {"@user_id", "admin"}, {"@note", ""}, {"@zhaiyao", ""}, {"@pos_id", "1"}, {"@pos_mac", "m"},
            {"@ycl", QStringLiteral("G%1").arg(n % goods + 1)}, {"@shuliang", "1"}, {"@jj", "20"}, {"@unit", "pc"},
            {"@pcbh", ""}, {"@cbhsfs", "0"}, {"@flag1", "0"}};
        const db::ProcParams declared = db::ProcCall::of(QStringLiteral("jxc_spls_client")).params();
        db::ProcParams p;
        for (const auto &[name, v] : values) {
            const int i = declared.indexOf(QString::fromLatin1(name));
            p.add(QString::fromLatin1(name), i < 0 ? db::ParamKind::Text : declared.at(i).kind, db::ParamDir::In, 50,
                  v);
        }
        p.add("@current_num", db::ParamKind::Integer, db::ParamDir::Out, 50, -1);
        db::Write(c).run({}, [&] { db::callProc(c, "jxc_spls_client", p); });
    }
    void run(const db::ConnectionSpec &spec, int goods)
    {
        const QString name = QStringLiteral("bench_sale_writer");
        {
            const QSqlDatabase c = db::open(spec, name);
            for (int n = 0; !stop_; ++n) {
                QElapsedTimer t;
                t.start();
                try {
                    post(c, n, goods);
                } catch (const db::Error &e) {
                    if (e.code() == QLatin1String("E21"))
                        ++refused;
                    else if (failure.isEmpty())
                        failure = e.cause();
                }
                waits.push_back(t.nsecsElapsed() / 1e9);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        db::close(name);
    }
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_RepairBesideASale(benchmark::State &state, bool postgres)
{
    vexbench::EngineSet set(state, postgres);
    if (!set.ok())
        return;
    const QSqlDatabase c = set.db();
    const qint64 lines = generate(c);
    const int goods = db::scalar(c, "SELECT COUNT(*) FROM material_list").toInt();
    const auto outOfStep = [&] { putOutOfStep(c); };
    for (auto _ : state) {
        // The repair alone first, for what the writer beside it costs it.
        outOfStep();
        std::optional<accountsets::StockRepair> alone;
        const double repairAlone = seconds([&] { alone = accountsets::repairStock(c); });
        if (!alone->complete()) {
            state.SkipWithError(qPrintable(alone->failure->cause()));
            return;
        }
        outOfStep();
        SaleWriter writer(set.spec(), goods);
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the writer connected and posting
        // The longest of the repair's writes: how long it held the lock (SQLite) or a goods row (PostgreSQL).
        QElapsedTimer writing;
        double longestWrite = 0;
        db::setWriteObserver([&](const QSqlDatabase &w, const std::source_location &) {
            if (w.connectionName() == c.connectionName())
                writing.start();
        }, [&](const QSqlDatabase &w, std::exception_ptr) {
            if (w.connectionName() == c.connectionName())
                longestWrite = std::max(longestWrite, writing.nsecsElapsed() / 1e9);
        });
        std::optional<accountsets::StockRepair> repaired;
        const double repair = seconds([&] { repaired = accountsets::repairStock(c); });
        db::setWriteObserver({});
        writer.stop();
        if (!repaired->complete()) {
            state.SkipWithError(qPrintable(QStringLiteral("the repair stopped at %1: %2")
                                               .arg(repaired->stoppedAt, repaired->failure->cause())));
            return;
        }
        std::vector<double> waits = writer.waits;
        std::sort(waits.begin(), waits.end());
        const double longest = waits.empty() ? 0 : waits.back();
        const double median = waits.empty() ? 0 : waits[waits.size() / 2];
        const double perGoods = repair / goods;
        std::printf("%s, %lld ledger lines, %d goods: repair %.1f s (alone %.1f s), %.3f s a goods, its longest "
                    "write %.3f s; %zu sale lines beside it, %d refused (E21), longest wait %.3f s (%.1f× the "
                    "repair's time a goods), median %.3f s\n",
                    postgres ? "PostgreSQL" : "SQLite", lines, goods, repair, repairAlone, perGoods, longestWrite,
                    waits.size(), writer.refused, longest, longest / perGoods, median);
        if (!writer.failure.isEmpty())
            std::printf("  a sale line failed otherwise: %s\n", qPrintable(writer.failure));
        state.SetIterationTime(repair);
        state.counters["repair_s"] = repair;
        state.counters["repair_alone_s"] = repairAlone;
        state.counters["per_goods_s"] = perGoods;
        state.counters["longest_write_s"] = longestWrite;
        state.counters["sale_lines"] = double(waits.size());
        state.counters["refused"] = writer.refused;
        state.counters["longest_wait_s"] = longest;
        state.counters["median_wait_s"] = median;
        if (!writer.failure.isEmpty())
            state.SkipWithError("a sale line failed");
        else if (!accountsets::checkInvariants(c).isEmpty())
            state.SkipWithError("the set does not check clean after the repair");
    }
}
BENCHMARK_CAPTURE(BM_RepairBesideASale, sqlite, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RepairBesideASale, postgres, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The repair as it is measured against: each goods recounted in one write under its lock, nothing read before and no
// wait between the writes.
void repairInOneWriteAGoods(const QSqlDatabase &c)
{
    QStringList goods;
    QSqlQuery q = db::exec(c, "SELECT material_id FROM material_list ORDER BY material_id");
    while (q.next())
        goods << q.value(0).toString();
    for (const QString &g : std::as_const(goods))
        db::Write(c).run([&] {
            ledger::StockLedger led(c);
            led.lockGoods(g);
            procedures::recountGoods(led, g);
        });
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The whole repair of SQLite with every goods out of step (and nothing beside it), against the same goods each
// recounted in one write (repairInOneWriteAGoods), in turns: three of each on the same set, their order changed from
// turn to turn, the last ending with the repair. Prints each pair and the ratio of the medians. The goal: at most 1.3×.
void BM_RepairEveryGoodsChanged(benchmark::State &state)
{
    vexbench::EngineSet set(state, false);
    if (!set.ok())
        return;
    const QSqlDatabase c = set.db();
    const qint64 lines = generate(c, targetLines(int(state.range(0))));
    const int goods = db::scalar(c, "SELECT COUNT(*) FROM material_list").toInt();
    constexpr int kTurns = 3;
    for (auto _ : state) {
        std::vector<double> repairs, floors;
        std::printf("SQLite, %lld ledger lines, %d goods, every goods out of step:\n", lines, goods);
        for (int turn = 0; turn < kTurns; ++turn) {
            double repair = 0, floor = 0;
            const auto timeRepair = [&] {
                putOutOfStep(c);
                std::optional<accountsets::StockRepair> r;
                repair = seconds([&] { r = accountsets::repairStock(c); });
                return r->complete() ? QString() : r->failure->cause();
            };
            const auto timeFloor = [&] {
                putOutOfStep(c);
                floor = seconds([&] { repairInOneWriteAGoods(c); });
            };
            QString failed;
            if (turn % 2 == 0) {
                timeFloor();
                failed = timeRepair();
            } else {
                failed = timeRepair();
                timeFloor();
            }
            if (!failed.isEmpty()) {
                state.SkipWithError(qPrintable(failed));
                return;
            }
            repairs.push_back(repair);
            floors.push_back(floor);
            std::printf("  turn %d: repair %.2f s, one write a goods %.2f s (%.2f×)\n", turn + 1, repair, floor,
                        repair / floor);
        }
        const double repair = median(repairs), floor = median(floors);
        const QStringList unmended = accountsets::checkInvariants(c); // the last turn ends with the repair
        std::printf("  the repair %.2f s against %.2f s, medians: %.2f× (goal at most 1.3×)\n", repair, floor,
                    repair / floor);
        state.SetIterationTime(repair);
        state.counters["repair_s"] = repair;
        state.counters["one_write_a_goods_s"] = floor;
        state.counters["ratio"] = repair / floor;
        if (!unmended.isEmpty())
            state.SkipWithError("the set does not check clean after the repair");
    }
}
BENCHMARK(BM_RepairEveryGoodsChanged)->Arg(200000)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    procedures::registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
