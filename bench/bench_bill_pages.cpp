// A year's retail-sale list of 100,000 and of 1,000,000 bills, on SQLite and, when VEX_TEST_PG names a server, on
// PostgreSQL in the same run. 查询 over the year, then what a clerk waits for once the bills are counted and the
// footers shown: Ctrl+End and a move of the thumb until the grid has painted (floor 300 ms each); a page of the list read by the dataset beside
// the same page read by a statement with the page's own bounds in the list's WHERE (floor: 2×); the footer's sum,
// read with the count, beside the plain statements of the bills' keys and their SUM (floor: 1.2×); and Ctrl+End pressed as soon as the bills of a 查询 are
// counted, the footer's sum still being read in the background, beside the same Ctrl+End once the sum is shown (aim:
// 3×). From 查询 until the bills are counted and the footers shown, the longest turn of the window's event loop (aim:
// 300 ms), beside the same with the count read in the window's thread. Each iteration opens the window and queries anew.
#include "bench/window_bench.h"
#include "bills/bill_store.h"
#include "bills/bill_windows.h"
#include "common/context.h"
#include "platform/db/db.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/period.h"
#include "tests/support/seeding.h"
#include "tests/support/support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QTest>
#include <benchmark/benchmark.h>
#include <map>

namespace {

QByteArray pgSetting; // VEX_TEST_PG as the run was started

// An account set of the engine with the year's retail bills of 20 rooms, one every 31,536,000 / bills seconds, made
// by one statement.
struct Year : vextest::DbTest {
    Year(bool postgres, int bills)
    {
        if (postgres)
            qputenv("VEX_TEST_PG", pgSetting);
        else
            qunsetenv("VEX_TEST_PG");
        SetUp();
        Form_Main->FactoryId = QStringLiteral("R00");
        QSqlDatabase d = db();
        db::Transaction tx(d);
        vextest::Seeding seeding(d);
        db::exec(d, "INSERT INTO storetype (lxbh, lxmc) VALUES ('02', '门店')");
        for (int r = 0; r < 20; ++r)
            db::exec(d, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES (?, ?, '02')",
                     {QStringLiteral("R%1").arg(r, 2, 10, QLatin1Char('0')), QStringLiteral("门店%1").arg(r)});
        db::exec(d, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('C1', '2', '零售顾客')");
        const QString time = postgres ? QStringLiteral("TIMESTAMP '2026-01-01 00:00:00' + n.i * (31536000 / ?) * "
                                                       "INTERVAL '1 second'")
                                      : QStringLiteral("datetime('2026-01-01 00:00:00', '+' || (n.i * (31536000 / ?)) "
                                                       "|| ' seconds')");
        const QString room = postgres ? QStringLiteral("'R' || LPAD(CAST(n.i % 20 AS TEXT), 2, '0')")
                                      : QStringLiteral("printf('R%02d', n.i % 20)");
        const QString number = postgres ? QStringLiteral("LPAD(CAST(n.i AS TEXT), 7, '0')")
                                        : QStringLiteral("printf('%07d', n.i)");
        db::exec(d,
                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                                "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, handle_man, user_id, "
                                "input_date, total_money, jzflag, jzbfje, wjzbfje) "
                                "SELECT %1 || '_4_' || %2, '4', 'LS', %1, 'C1', '店员', 'admin', %3, "
                                "50 + n.i % 950, '1', 0, 0 FROM n")
                     .arg(room, number, time),
                 {bills, bills});
        tx.commit();
        // Statistics as the server keeps them for a table of a while (its autovacuum analyses it).
        if (postgres)
            db::exec(d, "ANALYZE store_bill");
    }
    ~Year() override { TearDown(); }
    void TestBody() override {}
    QSqlDatabase connection() const { return db(); }
};

std::map<std::pair<bool, int>, std::unique_ptr<Year>> years;

Year &year(bool postgres, int bills)
{
    // One set at a time: the last one's database is dropped first.
    const std::pair<bool, int> key{postgres, bills};
    if (!years.count(key)) {
        years.clear();
        years[key] = std::make_unique<Year>(postgres, bills);
    }
    return *years[key];
}

const QDateTime kBegin(QDate(2026, 1, 1), QTime(0, 0));
const QDateTime kEnd(QDate(2026, 12, 31), QTime(23, 59, 59));

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

void BM_BillPages(benchmark::State &state)
{
    const bool postgres = state.range(0) != 0;
    const int bills = int(state.range(1));
    if (postgres && pgSetting.isEmpty()) {
        state.SkipWithError("VEX_TEST_PG names no server");
        return;
    }
    Year &set = year(postgres, bills);
    QSqlDatabase d = set.connection();
    // Each figure's mean over the iterations; a ratio is that of the means.
    std::map<std::string, double> total;
    const auto note = [&](const char *name, double v) { total[name] += v; };
    for (auto _ : state) {
        auto w = std::make_unique<TForm_store_xs1>();
        w->show();
        w->PeriodBox->setPeriod({kBegin, kEnd});
        QApplication::processEvents();
        grid::DataGrid *list = w->DBGridEh5;
        grid::Dataset *ds = list->dataset();
        QTableView *view = list->view();
        vexbench::PaintClock clock(view->viewport());
        vexbench::TurnClock turns;
        turns.start();
        clock.start();
        turns.turn([&] { w->BitBtn_query->click(); });
        state.SetIterationTime(clock.waitForPaint() / 1e3);
        // The bills counted and the footers shown (read in the background), the window's event loop turning meanwhile.
        while (list->shownFooterText(1).isEmpty() || list->shownFooterText(2).isEmpty() || !ds->isCounted())
            QApplication::processEvents();
        turns.stop();
        note("footers_shown_ms", double(clock.elapsedNs()) / 1e6);
        note("longest_turn_ms", turns.longestMs());
        view->setFocus();

        // Ctrl+End until painted.
        clock.start();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        note("ctrl_end_ms", clock.waitForPaint());
        // The thumb to a third of the list, until painted.
        clock.start();
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 3);
        note("thumb_ms", clock.waitForPaint());

        // A page two thirds down, not read yet: the dataset's read of it, then the same rows by a statement with the
        // page's own bounds in the list's WHERE.
        const int row = ds->recordCount() * 2 / 3 + 17;
        QElapsedTimer t;
        t.start();
        const QString first = ds->value(row, QStringLiteral("bill_id")).toString();
        const double page = msSince(t);
        const int start = row - row % 256;
        const QVariant before = ds->value(start - 1, QStringLiteral("input_date"));
        const QVariant after = ds->value(start + 256, QStringLiteral("input_date"));
        t.start();
        db::Result own = db::exec(d, QStringLiteral("SELECT %1 FROM view_sp_xsck WHERE input_date > ? AND "
                                                    "input_date < ? AND input_date >= ? AND input_date <= ? ORDER BY "
                                                    "input_date, bill_id")
                                         .arg(w->kind().entry.listColumns),
                                  {before, after, kBegin.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   kEnd.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        int ownRows = 0;
        QVariant held; // every value read, as the dataset reads them
        while (own.next()) {
            for (int i = 0; i < ds->fieldCount(); ++i)
                held = own.value(i);
            ++ownRows;
        }
        const double ownMs = msSince(t);
        note("page_ms", page);
        note("own_bounds_ms", ownMs);
        if (first.isEmpty() || ownRows != 256)
            state.SkipWithError("the page read is not the page of the own-bounds statement");

        // Ctrl+Home, then Ctrl+End again, until painted.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QApplication::processEvents();
        clock.start();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        note("ctrl_end_again_ms", clock.waitForPaint());

        // The footer's sum (of the list as 查询 opens it, the sum not asked yet), read with the count in one moment,
        // beside the plain statements that read the same: the bills' keys in their order, and a SUM.
        grid::Dataset fresh;
        bills::BillStore(d, w->kind())
            .listBills(&fresh, kBegin.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       kEnd.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), bills::AuditFilter::All, QString());
        const QVariantList period{kBegin.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                  kEnd.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
        t.start();
        int keys = 0;
        {
            db::Result read = db::exec(d, "SELECT input_date, bill_id FROM view_sp_xsck WHERE input_date >= ? AND "
                                          "input_date <= ? ORDER BY input_date, bill_id",
                                       period);
            for (; read.next(); ++keys)
                held = read.value(1);
        }
        const QVariant plain = db::scalar(d, "SELECT SUM(total_money) FROM view_sp_xsck WHERE input_date >= ? AND "
                                             "input_date <= ?",
                                          period);
        const double plainMs = msSince(t);
        t.start();
        const std::optional<QVariant> sum = fresh.sumOf(fresh.fieldIndex(QStringLiteral("total_money")));
        const double sumMs = msSince(t);
        if (keys != fresh.recordCount())
            state.SkipWithError("the dataset's count is not the plain count");
        note("sum_ms", sumMs);
        note("plain_sum_ms", plainMs);
        if (!sum || sum->toDouble() != plain.toDouble())
            state.SkipWithError("the footer's sum is not the plain sum");

        // 查询 again, and Ctrl+End as soon as the bills are counted, until painted: the window does not wait for the
        // footer's sum, which shows once it has come.
        w->BitBtn_query->click();
        while (!ds->isCounted())
            QApplication::processEvents();
        const bool summing = list->shownFooterText(2).isEmpty();
        clock.start();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        note("ctrl_end_counted_ms", clock.waitForPaint());
        note("sum_pending_at_key", summing ? 1 : 0);
        while (list->shownFooterText(2).isEmpty())
            QApplication::processEvents();
        if (list->shownFooterText(2).toDouble() != plain.toDouble())
            state.SkipWithError("the footer row's sum is not the plain sum");

        // The baseline of the longest turn: 查询 with the bills counted in the window's thread, from a zero timer, as
        // a grid that does not count in the background does (the count and the sum read together, at once).
        turns.start();
        turns.turn([&] { w->BitBtn_query->click(); });
        QTimer::singleShot(0, ds, [ds] { ds->countRecords(); });
        while (list->shownFooterText(1).isEmpty() || list->shownFooterText(2).isEmpty() || !ds->isCounted())
            QApplication::processEvents();
        turns.stop();
        note("longest_turn_counted_in_thread_ms", turns.longestMs());
    }
    for (const auto &[name, v] : total)
        state.counters[name] = v / double(state.iterations());
    state.counters["page_per_own"] = total["page_ms"] / total["own_bounds_ms"];
    state.counters["sum_per_plain"] = total["sum_ms"] / total["plain_sum_ms"];
    state.counters["longest_turn_per_aim"] = total["longest_turn_ms"] / double(state.iterations()) / 300.0;
    state.counters["longest_turn_per_counted_in_thread"] =
        total["longest_turn_ms"] / total["longest_turn_counted_in_thread_ms"];
    state.counters["counted_per_shown"] = total["ctrl_end_counted_ms"] / total["ctrl_end_ms"];
}
BENCHMARK(BM_BillPages)
    ->ArgNames({"pg", "bills"})
    ->Args({0, 100000})
    ->Args({0, 1000000})
    ->Args({1, 100000})
    ->Args({1, 1000000})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    pgSetting = qgetenv("VEX_TEST_PG");
    return vexbench::runWindowBenchmarks(argc, argv, {}, [] { years.clear(); });
}
