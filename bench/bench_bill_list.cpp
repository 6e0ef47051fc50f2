// The retail-sale list over a chain's year: 39,860 bills of 20 rooms. 查询 over the whole year with every room and
// audit state, until the list grid has painted its first rows (the time of each run); with the memory the list adds,
// the rows of the grid and the milliseconds until its footers show the count and the sum of every bill.
// SQLite by default; PostgreSQL when VEX_TEST_PG names a server.
#include "bench/window_bench.h"
#include "bills/bill_windows.h"
#include "common/context.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/period.h"
#include "platform/db/write.h"
#include "tests/support/support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr int Bills = 39860;
constexpr int Rooms = 20;

// A logged-in account set with the year's retail bills, made once for every case.
struct Chain : vextest::DbTest {
    Chain()
    {
        SetUp();
        Form_Main->FactoryId = QStringLiteral("R00");
        QSqlDatabase d = db();
        db::Write(d).run([&] {
            db::exec(d, "INSERT INTO storetype (lxbh, lxmc) VALUES ('02', '门店')");
            for (int r = 0; r < Rooms; ++r)
                db::exec(d, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES (?, ?, '02')",
                         {QStringLiteral("R%1").arg(r, 2, 10, QLatin1Char('0')), QStringLiteral("门店%1").arg(r)});
            db::exec(d, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('C1', '2', '零售顾客')");
            db::Query q(d, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, handle_man, user_id, "
                           "input_date, total_money, jzflag, jzbfje, wjzbfje) VALUES (?, '4', 'LS', ?, 'C1', '店员', "
                           "'admin', ?, ?, '1', 0, 0)");
            const QDateTime start(QDate(2026, 1, 1), QTime(9, 0));
            for (int i = 0; i < Bills; ++i) {
                const int room = i % Rooms;
                q.add(QStringLiteral("R%1_4_%2").arg(room, 2, 10, QLatin1Char('0')).arg(i + 1))
                    .add(QStringLiteral("R%1").arg(room, 2, 10, QLatin1Char('0')))
                    .add(start.addSecs(qint64(i) * 790).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                    .add(QString::number(50 + i % 950) + QStringLiteral(".5"));
                q.exec();
            }
        });
        // Statistics as the server keeps them for a table of a while (its autovacuum analyses it).
        if (engine() == db::Engine::PostgreSQL)
            db::exec(d, "ANALYZE store_bill");
    }
    ~Chain() override { TearDown(); }
    void TestBody() override {}
};

std::unique_ptr<Chain> theChain;

Chain &chain()
{
    if (!theChain)
        theChain = std::make_unique<Chain>();
    return *theChain;
}

double heldBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

void BM_ListRetailYear(benchmark::State &state)
{
    chain();
    for (auto _ : state) {
        auto w = std::make_unique<TForm_store_xs1>();
        w->show();
        w->PeriodBox->setPeriod({QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))});
        QApplication::processEvents();
        grid::DataGrid *list = w->DBGridEh5;
        const double before = heldBytes();
        vexbench::PaintClock clock(list->view()->viewport());
        clock.start();
        w->BitBtn_query->click();
        const double clicked = double(clock.elapsedNs()) / 1e6;
        state.SetIterationTime(clock.waitForPaint() / 1e3);
        state.counters["query_ms"] = clicked;
        QElapsedTimer counting;
        counting.start();
        while (list->shownFooterText(2).isEmpty() || !list->dataset()->isCounted())
            QApplication::processEvents();
        state.counters["footers_shown_ms"] = counting.nsecsElapsed() / 1e6;
        state.counters["added_MB"] = (heldBytes() - before) / 1e6;
        state.counters["grid_rows"] = list->view()->model()->rowCount();
        state.counters["footer_count"] = list->footerText(1).toDouble();
        state.counters["footer_sum"] = list->footerText(2).toDouble();
    }
}
BENCHMARK(BM_ListRetailYear)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vexbench::runWindowBenchmarks(argc, argv, {}, [] { theChain.reset(); });
}
