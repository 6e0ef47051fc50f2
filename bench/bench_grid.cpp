// The data grid with a full sheet of rows: filling 65,535 rows of 12 columns from a query into a shown grid, and
// exporting them; sorting and filtering them in memory (the query is not run again).
// SQLite by default; PostgreSQL when VEX_TEST_PG names a server.
#include "platform/grid/datagrid.h"
#include "platform/grid/excel.h"
#include "tests/support/support.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 65535;

// One database with the rows, made once for every case.
struct Sheet {
    vextest::EmptyDatabase empty;
    Sheet()
    {
        QSqlDatabase db = empty.db();
        db::exec(db, "CREATE TABLE sheet (material_id VARCHAR(50), material_name TEXT, material_no TEXT, "
                     "class_name TEXT, tmcode TEXT, unit TEXT, room_id VARCHAR(50), amount INTEGER, "
                     "jj NUMERIC(18,4), sj NUMERIC(18,4), cbje NUMERIC(18,4), input_date VARCHAR(19))");
        db::Transaction tx(db);
        db::Query q(db, "INSERT INTO sheet VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < Rows; ++i) {
            q.add(QStringLiteral("%1").arg(10000000 + i))
                .add(QStringLiteral("镜片%1 1.56 非球面").arg(i % 997))
                .add(QStringLiteral("型号%1").arg(i % 113))
                .add(QStringLiteral("镜片类"))
                .add(QStringLiteral("69%1").arg(1000000000 + i))
                .add(QStringLiteral("片"))
                .add(QStringLiteral("K%1").arg(i % 50, 2, 10, QLatin1Char('0')))
                .add(i % 300)
                .add(12.5 + i % 100)
                .add(30.25 + i % 200)
                .add((i % 300) * 12.5)
                .add(QStringLiteral("2026-01-%1 10:00:00").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
            q.exec();
        }
        tx.commit();
    }
};

std::unique_ptr<Sheet> theSheet;

Sheet &sheet()
{
    if (!theSheet)
        theSheet = std::make_unique<Sheet>();
    return *theSheet;
}

struct ShownGrid {
    QWidget window;
    grid::DataGrid *grid;
    grid::Dataset *ds;
    ShownGrid()
    {
        window.resize(1000, 600);
        grid = new grid::DataGrid(&window);
        grid->resize(1000, 600);
        ds = new grid::Dataset(&window);
        grid->setDataset(ds);
        grid->setFooterRowCount(1);
        grid->setRowSelect(true);
        window.show();
    }
    void open() { ds->open(sheet().empty.db(), "SELECT * FROM sheet"); }
};

void BM_FillGridFromQuery(benchmark::State &state)
{
    sheet();
    ShownGrid g;
    for (auto _ : state) {
        g.open();
        QApplication::processEvents();
        benchmark::DoNotOptimize(g.grid->cellText(Rows - 1, 11));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_FillGridFromQuery)->Unit(benchmark::kMillisecond);

void BM_ExportGrid(benchmark::State &state)
{
    ShownGrid g;
    g.open();
    for (auto _ : state)
        benchmark::DoNotOptimize(grid::gridToBiff(g.grid, "1").size());
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ExportGrid)->Unit(benchmark::kMillisecond);

void BM_SortCycleInMemory(benchmark::State &state)
{
    ShownGrid g;
    g.open();
    const int col = g.grid->columnIndex("material_name");
    for (auto _ : state)
        g.grid->SortOnTitleClick(col); // ascending, descending, unsorted in turn
}
BENCHMARK(BM_SortCycleInMemory)->Unit(benchmark::kMillisecond);

void BM_FilterInMemory(benchmark::State &state)
{
    ShownGrid g;
    g.open();
    const int col = g.grid->columnIndex("amount");
    int round = 0;
    for (auto _ : state) {
        g.grid->setFilterText(col, ++round % 2 ? QStringLiteral(">=150") : QString());
        benchmark::DoNotOptimize(g.ds->recordCount());
    }
}
BENCHMARK(BM_FilterInMemory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theSheet.reset();
    return 0;
}
