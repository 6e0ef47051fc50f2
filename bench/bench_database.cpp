// Baselines of the database layer: creating an account set, and 10,000 bound inserts in one transaction.
#include "database/schema/schema.h"
#include "tests/support/support.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

void BM_CreateAccountSet(benchmark::State &state)
{
    for (auto _ : state) {
        vextest::EmptyDatabase empty;
        schema::create(empty.db());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CreateAccountSet)->Unit(benchmark::kMillisecond);

void BM_BoundInserts10k(benchmark::State &state)
{
    vextest::AccountSet set;
    QSqlDatabase db = set.db();
    int round = 0;
    for (auto _ : state) {
        ++round;
        db::Transaction tx(db);
        db::Query q(db, "INSERT INTO logtab (user_id, user_name, pos_id, login_ip, login_mac, login_time) "
                        "VALUES (?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < 10000; ++i) {
            q.add(QStringLiteral("u%1").arg(i % 100))
                .add(QStringLiteral("用户"))
                .add(QStringLiteral("admin"))
                .add(QStringLiteral("127.0.0.1"))
                .add(QStringLiteral("00-11-22-33-44-55"))
                .add(QStringLiteral("2026-12-12 10:00:00"));
            q.exec();
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_BoundInserts10k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
