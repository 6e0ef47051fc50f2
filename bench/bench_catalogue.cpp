// The goods catalogue with a full sheet of goods: 65,535 goods in 16 categories. Opening the window (made, shown,
// its category tree and lists filled), opening one category of 4,096 goods in its tree, and 查询 with no condition
// on the browse tab (every goods into the browse grid: the time to its first rows painted, and the memory it adds).
// SQLite by default; PostgreSQL when VEX_TEST_PG names a server.
#include "masterdata/goods_catalogue.h"
#include "platform/db/db.h"
#include "bench/window_bench.h"
#include "platform/db/write.h"
#include "tests/support/support.h"

#include "platform/grid/datagrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr int Goods = 65535;
constexpr int Categories = 16;

// A logged-in account set with the goods, made once for every case.
struct Office : vextest::DbTest {
    Office()
    {
        SetUp();
        QSqlDatabase d = db();
        db::Write(d).run([&] {
            for (int c = 0; c < Categories; ++c)
                db::exec(d, "INSERT INTO material_class (class_id, class_name) VALUES (?, ?)",
                         {QString::number(10 + c), QStringLiteral("类别%1").arg(c)});
            db::Query q(d, "INSERT INTO material_list (material_id, material_name, class_id, class_name, material_unit, "
                           "jj, sj, tmcode, spsx, cbhsfs) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (int i = 0; i < Goods; ++i) {
                const int c = i % Categories;
                q.add(QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')))
                    .add(QStringLiteral("镜片%1 1.56 非球面").arg(i % 997))
                    .add(QString::number(10 + c))
                    .add(QStringLiteral("类别%1").arg(c))
                    .add(QStringLiteral("片"))
                    .add(12.5 + i % 100)
                    .add(30.25 + i % 200)
                    .add(QStringLiteral("69%1").arg(1000000000 + i))
                    .add(QStringLiteral("0"))
                    .add(QStringLiteral("0"));
                q.exec();
            }
        });
        // Statistics as the server keeps them for a table of a while (its autovacuum analyses it).
        if (engine() == db::Engine::PostgreSQL)
            db::exec(d, "ANALYZE material_list");
    }
    ~Office() override { TearDown(); }
    void TestBody() override {}
};

std::unique_ptr<Office> theOffice;

Office &office()
{
    if (!theOffice)
        theOffice = std::make_unique<Office>();
    return *theOffice;
}

void BM_OpenGoodsCatalogue(benchmark::State &state)
{
    office();
    for (auto _ : state) {
        auto w = std::make_unique<TForm_xlpjmxb>();
        w->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->TreeView1->topLevelItemCount());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenGoodsCatalogue)->Unit(benchmark::kMillisecond);

void BM_OpenOneCategory(benchmark::State &state)
{
    office();
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<TForm_xlpjmxb>();
        w->show();
        QApplication::processEvents();
        state.ResumeTiming();
        QTreeWidgetItem *top = w->TreeView1->findItems(QStringLiteral("10|"), Qt::MatchStartsWith).value(0);
        w->TreeView1->expandItem(top);
        QApplication::processEvents();
        state.counters["goods"] = top->childCount();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenOneCategory)->Unit(benchmark::kMillisecond);

// Bytes the program holds from the allocator.
double heldBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// 查询 with no condition on the browse tab: every goods into the browse grid, until the grid has painted its first
// rows (the time of each run). Counts the memory the query added, the rows of the grid, the count its footer shows
// and the milliseconds until it shows it.
void BM_QueryAllGoods(benchmark::State &state)
{
    office();
    for (auto _ : state) {
        auto w = std::make_unique<TForm_xlpjmxb>();
        w->show();
        w->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        QApplication::processEvents();
        auto *query = w->findChild<QPushButton *>(QStringLiteral("BitBtn_query"));
        auto *grid = w->findChild<grid::DataGrid *>(QStringLiteral("DBGridEh1"));
        const double before = heldBytes();
        vexbench::PaintClock clock(grid->view()->viewport());
        clock.start();
        query->click();
        const double clicked = double(clock.elapsedNs()) / 1e6;
        state.SetIterationTime(clock.waitForPaint() / 1e3);
        state.counters["query_ms"] = clicked;
        QElapsedTimer counting;
        counting.start();
        while (grid->footerText(4).isEmpty() || !grid->dataset()->isCounted())
            QApplication::processEvents();
        state.counters["count_shown_ms"] = counting.nsecsElapsed() / 1e6;
        state.counters["added_MB"] = (heldBytes() - before) / 1e6;
        state.counters["grid_rows"] = grid->view()->model()->rowCount();
        state.counters["footer_count"] = grid->footerText(4).toDouble();
    }
}
BENCHMARK(BM_QueryAllGoods)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // --open-catalogue: opens the window once and ends, for a peak-memory measure (/usr/bin/time -v).
    const auto openOnce = [&]() -> std::optional<int> {
        if (argc < 2 || QByteArray(argv[1]) != "--open-catalogue")
            return std::nullopt;
        office();
        {
            TForm_xlpjmxb w;
            w.show();
            QApplication::processEvents();
        }
        theOffice.reset();
        return 0;
    };
    return vexbench::runWindowBenchmarks(argc, argv, openOnce, [] { theOffice.reset(); });
}
