// Baselines of the database layer: creating an account set, 10,000 bound inserts in one transaction, and the raw
// insert rate of bill lines that the posting benchmarks are compared against: 1,000,000 store_bill_list rows in one
// transaction through one prepared statement, on SQLite and (when VEX_TEST_PG names a server) on PostgreSQL, there
// also with 100 rows per statement. VEX_BENCH_ROWS changes the number of rows (a quick run). And statements outside
// a Write, as a window's reads run them: a goods row read by its key through db::scalar, and through a text the
// connection has not run before (a new text each time, without and with a ';'); and the bill number draw
// (common/routines.h); each prints what one costs and what it sends (SQLite: statements; PostgreSQL: round trips).
#include "database/schema/schema.h"
#include "platform/db/decimal.h"
#include "bench/engine_set.h"
#include "tests/support/support.h"
#include "bench/bench_wall.h"
#include "bench/statement_count.h"
#include "common/routines.h"
#include "platform/db/write.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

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
        db::Write(db).run([&] {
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
        });
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_BoundInserts10k)->Unit(benchmark::kMillisecond);

int benchRows()
{
    const int n = qEnvironmentVariableIntValue("VEX_BENCH_ROWS");
    return n > 0 ? (n + 99) / 100 * 100 : 1000000;
}

const char *const kLineColumns = "bill_id, material_id, pcbh, amount, unit_price, fact_money, cb_price, cb_money";

// The values of line i: 100 goods per bill, quantities and prices with decimals, bound as exact decimal text.
void addLine(QVariantList &values, int i)
{
    const db::Decimal amount = db::Decimal::fromRaw(10000 + (i % 7) * 2500);
    const db::Decimal price = db::Decimal::fromRaw(123456 + (i % 1000) * 100);
    const db::Decimal money = (amount * price).r2();
    values << QStringLiteral("CG%1").arg(i / 100, 8, 10, QLatin1Char('0'))
           << QStringLiteral("G%1").arg(i % 100, 5, 10, QLatin1Char('0')) << QStringLiteral("") << amount.toVariant()
           << price.toVariant() << money.toVariant() << price.toVariant() << money.toVariant();
}

// One prepared statement executed for every row (or every rowsPerStatement rows); with perCall, each row goes through
// db::exec as procedure code writes it, which finds the connection's kept statement.
void rawInsert(benchmark::State &state, bool postgres, int rowsPerStatement, bool perCall = false)
{
    const int rows = benchRows();
    for (auto _ : state) {
        state.PauseTiming();
        auto set = std::make_unique<vexbench::EngineSet>(state, postgres);
        if (!set->ok()) {
            state.ResumeTiming();
            return;
        }
        QStringList groups;
        for (int r = 0; r < rowsPerStatement; ++r)
            groups << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
        const QString sql = QStringLiteral("INSERT INTO store_bill_list (%1) VALUES %2")
                                .arg(QLatin1String(kLineColumns), groups.join(QStringLiteral(", ")));
        state.ResumeTiming();

        {
            db::Write(set->db()).run([&] {
                std::optional<db::Query> q;
                if (!perCall)
                    q.emplace(set->db(), sql);
                QVariantList values;
                for (int i = 0; i < rows; i += rowsPerStatement) {
                    values.clear();
                    for (int r = 0; r < rowsPerStatement; ++r)
                        addLine(values, i + r);
                    if (perCall) {
                        db::exec(set->db(), sql, values);
                        continue;
                    }
                    for (const QVariant &v : values)
                        q->add(v);
                    q->exec();
                }
            });
        }

        state.PauseTiming();
        if (db::scalar(set->db(), QStringLiteral("SELECT COUNT(*) FROM store_bill_list")).toInt() != rows)
            state.SkipWithError("row count differs");
        set.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RawLinesSqlite(benchmark::State &state) { rawInsert(state, false, 1); }
BENCHMARK(BM_RawLinesSqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RawLinesPostgres(benchmark::State &state) { rawInsert(state, true, 1); }
BENCHMARK(BM_RawLinesPostgres)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RawLinesSqliteExecPerRow(benchmark::State &state) { rawInsert(state, false, 1, true); }
BENCHMARK(BM_RawLinesSqliteExecPerRow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RawLinesPostgresExecPerRow(benchmark::State &state) { rawInsert(state, true, 1, true); }
BENCHMARK(BM_RawLinesPostgresExecPerRow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RawLinesPostgres100PerStatement(benchmark::State &state) { rawInsert(state, true, 100); }
BENCHMARK(BM_RawLinesPostgres100PerStatement)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Reads outside a Write and the number draw: microseconds per statement, and what each sends (counted on a few
// more after the timed ones).
QMap<QString, double> outsideMicros, outsideSends;

enum class Outside { KeptRead, NewText, NewTextWithSemicolon, NumberDraw };

void outsideAWrite(benchmark::State &state, Outside kind, const QString &name)
{
    const int runs = 2000, counted = 20;
    vextest::AccountSet set;
    const QSqlDatabase c = set.db();
    db::Write(c).run([&] {
        db::exec(c, "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, avg_price, "
                    "current_num) VALUES ('G0003', 'goods', 'pc', '0', 10, 10, 0)");
        db::exec(c, "UPDATE factory_info SET factory_id = '001' WHERE id = 1"); // numbers are drawn under it
    });
    int fresh = 0;
    const auto once = [&] {
        switch (kind) {
        case Outside::KeptRead:
            benchmark::DoNotOptimize(db::scalar(c, "SELECT material_name FROM material_list WHERE material_id = ?",
                                                {QStringLiteral("G0003")}));
            break;
        case Outside::NewText:
        case Outside::NewTextWithSemicolon:
            // A comment makes each text one the connection has not run.
            benchmark::DoNotOptimize(db::scalar(
                c,
                QStringLiteral("SELECT material_name FROM material_list WHERE material_id = ? /* %1 */%2")
                    .arg(++fresh)
                    .arg(kind == Outside::NewText ? QString() : QStringLiteral(";")),
                {QStringLiteral("G0003")}));
            break;
        case Outside::NumberDraw:
            benchmark::DoNotOptimize(DrawBillNumber(c, QStringLiteral("store_bill"), QStringLiteral("4")));
            break;
        }
    };
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < runs; ++i)
            once();
        outsideMicros[name] = double(t.nsecsElapsed()) / 1e3 / runs;
    }
    vexbench::StatementCount sent(c);
    for (int i = 0; i < counted; ++i)
        once();
    outsideSends[name] = double(sent.count()) / counted;
    state.SetItemsProcessed(state.iterations() * runs);
}

void BM_KeptReadOutsideAWrite(benchmark::State &state) { outsideAWrite(state, Outside::KeptRead, "kept read"); }
BENCHMARK(BM_KeptReadOutsideAWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_NewTextOutsideAWrite(benchmark::State &state) { outsideAWrite(state, Outside::NewText, "new text"); }
BENCHMARK(BM_NewTextOutsideAWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_NewTextWithSemicolonOutsideAWrite(benchmark::State &state)
{
    outsideAWrite(state, Outside::NewTextWithSemicolon, "new text with ';'");
}
BENCHMARK(BM_NewTextWithSemicolonOutsideAWrite)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_NumberDraw(benchmark::State &state) { outsideAWrite(state, Outside::NumberDraw, "number draw"); }
BENCHMARK(BM_NumberDraw)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (auto i = outsideMicros.constBegin(); i != outsideMicros.constEnd(); ++i)
        std::printf("outside a Write, %s: %.1f us each; %s each: %.1f\n", qPrintable(i.key()), i.value(),
                    vextest::onPostgres() ? "round trips" : "statements", outsideSends.value(i.key()));
    benchmark::Shutdown();
    return vexbench::wallVerdict();
}
