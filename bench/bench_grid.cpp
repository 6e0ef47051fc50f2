// The data grid with a full sheet of rows: filling 65,535 rows of 12 columns from a query into a shown grid, its
// first rows painted, Ctrl+End to its last rows, and exporting them; sorting and filtering them in memory (the query
// is not run again). The fill's parts are measured alone as well: the rows read through Qt's driver (every value
// once), through SQLite's C interface on the same connection (the statement stepped, every column read as SQLite
// holds it), and loaded into a dataset with no grid.
// SQLite by default; PostgreSQL when VEX_TEST_PG names a server.
#include "bench/window_bench.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/excel.h"
#include "platform/db/write.h"
#include "tests/support/seeding.h"
#include "tests/support/support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableView>
#include <QSqlDriver>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int Rows = 65535;

// One database with the rows, made once for every case.
struct Sheet {
    vextest::EmptyDatabase empty;
    Sheet()
    {
        QSqlDatabase db = empty.db();
        vextest::seed(db, "CREATE TABLE sheet (material_id VARCHAR(50), material_name TEXT, material_no TEXT, "
                     "class_name TEXT, tmcode TEXT, unit TEXT, room_id VARCHAR(50), amount INTEGER, "
                     "jj NUMERIC(18,4), sj NUMERIC(18,4), cbje NUMERIC(18,4), input_date VARCHAR(19))");
        db::Write(db).run([&] {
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
        });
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
        g.ds->fetchAll();
        benchmark::DoNotOptimize(g.grid->cellText(Rows - 1, 11));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_FillGridFromQuery)->Unit(benchmark::kMillisecond);

// The query opened into the shown grid until its first rows are painted (what a user waits for).
void BM_FirstRowsPainted(benchmark::State &state)
{
    sheet();
    ShownGrid g;
    QApplication::processEvents(); // shown and painted empty
    vexbench::PaintClock clock(g.grid->view()->viewport());
    for (auto _ : state) {
        clock.start();
        g.open();
        g.grid->view()->viewport()->update();
        state.SetIterationTime(clock.waitForPaint() / 1e3);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FirstRowsPainted)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ctrl+End on the grid just opened, until the last rows are painted.
void BM_CtrlEndPainted(benchmark::State &state)
{
    sheet();
    ShownGrid g;
    QApplication::processEvents(); // shown and painted empty
    vexbench::PaintClock clock(g.grid->view()->viewport());
    for (auto _ : state) {
        state.PauseTiming();
        g.open();
        QApplication::processEvents();
        QApplication::processEvents();
        g.grid->view()->setFocus();
        state.ResumeTiming();
        clock.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(g.grid->view(), &press);
        state.SetIterationTime(clock.waitForPaint() / 1e3);
        state.PauseTiming();
        if (g.grid->currentText("material_id") != QString::number(10000000 + Rows - 1)) {
            state.SkipWithError("Ctrl+End did not reach the last row");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CtrlEndPainted)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadRowsThroughDriver(benchmark::State &state)
{
    QSqlDatabase db = sheet().empty.db();
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec("SELECT * FROM sheet");
        int n = 0;
        while (q.next())
            for (int i = 0; i < 12; ++i)
                n += q.value(i).isNull() ? 0 : 1;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ReadRowsThroughDriver)->Unit(benchmark::kMillisecond);

void BM_ReadRowsThroughSqliteInterface(benchmark::State &state)
{
    QSqlDatabase db = sheet().empty.db();
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        state.SkipWithError("SQLite only");
        return;
    }
    sqlite3 *conn = *static_cast<sqlite3 *const *>(handle.data());
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(conn, "SELECT * FROM sheet", -1, &stmt, nullptr);
        qint64 n = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int i = 0; i < 12; ++i) {
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER: n += sqlite3_column_int64(stmt, i); break;
                case SQLITE_FLOAT: n += qint64(sqlite3_column_double(stmt, i)); break;
                case SQLITE_TEXT: n += sqlite3_column_bytes(stmt, i); sqlite3_column_text(stmt, i); break;
                default: break;
                }
            }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ReadRowsThroughSqliteInterface)->Unit(benchmark::kMillisecond);

void BM_LoadDatasetWithoutGrid(benchmark::State &state)
{
    QSqlDatabase db = sheet().empty.db();
    grid::Dataset ds;
    for (auto _ : state) {
        ds.open(db, "SELECT * FROM sheet");
        ds.fetchAll();
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_LoadDatasetWithoutGrid)->Unit(benchmark::kMillisecond);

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
    return vexbench::runWindowBenchmarks(argc, argv, {}, [] { theSheet.reset(); });
}
