// Posting through the line procedures:
//   - purchase and sale lines through db::callProc (a transaction per bill of 10 lines, one of them a batch-costed
//     goods whose every sale empties the batch the purchase before it received) against the raw bound statements
//     that write the same rows (header, line, sale summary, ledger row with its book date, stock row, goods row,
//     month-end rows of the room and of every room); prints the ratio; on SQLite also the floor: the same rows
//     written through SQLite's C interface with statements prepared once, and the three figures per line. Each of
//     these runs 5 times, the runs of the three interleaved in a random order (unless the command line says
//     otherwise), and the figures are of the median runs: one run's time swings with the disk's flushes;
//   - the cost of one line for a goods with 100 earlier movements and for one with many; prints the ratio;
//   - the same for a batch-costed goods after 100, 2,000 and 5,000 receipts, each a batch a sale empties; prints the
//     ratios;
//   - a batch-costed goods after 100, 2,000 and 5,000 receipts, each a batch of its own that keeps stock; prints the
//     ratios;
//   - one till posting sale lines of one goods, a sale of one line each, two ways: the till's line procedure
//     called directly, and the line posted as the till's sale window posts it (till::SaleStore::callLine, through
//     the bill store: the bill locked and read, the range check of the posted figures with the goods locked, then the
//     procedure); prints the milliseconds per line both ways and their ratio, and what a line sends both ways
//     (SQLite: the statements it runs; PostgreSQL: the round trips to the server), counted on a few lines after the
//     timed ones;
//   - 8 processes posting till sales of one goods in one room, the same two ways, each on an account set of its
//     own: throughput, lost updates, lock refusals, and the ratio of the two throughputs; on PostgreSQL beside it
//     the floor of the server: 8 processes each running pgbench's one-row script (lock the row, update it, insert a
//     row, commit) through the same client library, in transactions per second. All are timed from the moment
//     every process is connected.
// Counts are small by default; VEX_BENCH_FULL=1 runs the full figures (100,000 lines and movements), and
// VEX_BENCH_LINES=n posts n lines in the posting benchmarks (a multiple of 10), for the sizes between.
// PostgreSQL when VEX_TEST_PG names a server (see tests/support/support.h), SQLite otherwise.
#include "database/accountsets/invariants.h"
#include "database/procedures/procedures.h"
#include "platform/db/pg_direct.h"
#include "platform/db/procs.h"
#include "platform/db/sqlite_direct.h"
#include "platform/db/write.h"
#include "tests/support/seeding.h"
#include "tests/support/support.h"
#include "till/sale_store.h"
#include "bench/bench_wall.h"
#include "bench/statement_count.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool full() { return qEnvironmentVariableIntValue("VEX_BENCH_FULL") > 0; }
int postingLines()
{
    const int lines = qEnvironmentVariableIntValue("VEX_BENCH_LINES");
    return lines > 0 ? lines : full() ? 100000 : 2000;
}
int historyMoves() { return full() ? 100000 : 10000; }

QMap<QString, std::vector<double>> seconds; // benchmark name → seconds per item, one for each run
// The 8 tills' run, of each way a line is posted: the procedure called directly, and through the till's store.
struct TillsRun {
    double salesPerSecond = 0;
    int lostUpdates = 0, refused = 0;
};
TillsRun directTills, storeTills;
double floorPerSecond = 0;
// The one till's run: "direct" or "store" → what a line sends (SQLite: statements run; PostgreSQL: round trips).
QMap<QString, double> statementsPerLine;
bool workerFailed = false; // a worker process ended with a failure (the wall's verdict)

void seed(const QSqlDatabase &c, int goods)
{
    db::Write(c).run([&] {
        db::exec(c, "INSERT INTO storeroom (room_id, room_name) VALUES ('K1', 'K1')");
        db::exec(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('S1', '1', 's')");
        db::exec(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('C1', '2', 'c')");
        db::Query q(c, "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, avg_price, "
                       "current_num) VALUES (?, ?, 'pc', '0', 10, 10, 0)");
        for (int g = 0; g < goods; ++g) {
            q.add(QStringLiteral("G%1").arg(g, 4, 10, QLatin1Char('0'))).add(QStringLiteral("goods"));
            q.exec();
        }
    });
}

// The parameter list a window builds: the values in the given order, each of the kind the procedure declares, then
// the output.
void addParams(db::ProcParams &p, const QString &proc, const QList<std::pair<const char *, QString>> &values)
{
    const db::ProcParams declared = db::ProcCall::of(proc).params();
    for (const auto &[n, v] : values) {
        const QString name = QString::fromLatin1(n);
        const int i = declared.indexOf(name);
        p.add(name, i < 0 ? db::ParamKind::Text : declared.at(i).kind, db::ParamDir::In, 50, v);
    }
    const int out = declared.indexOf(QStringLiteral("@current_num"));
    p.add("@current_num", out < 0 ? db::ParamKind::Integer : declared.at(out).kind, db::ParamDir::Out, 50, -1);
}

void callLine(const QSqlDatabase &c, const QString &proc, const QString &bill, const QString &goods, const QString &qty,
              const QString &price, const QString &partner, const QString &batch = QString())
{
    db::ProcParams p;
    const QString date = QStringLiteral("2026-03-01 10:00:00");
    const QList<std::pair<const char *, QString>> values = {
        {"@bill_id", bill}, {"@kfbm", "K1"}, {"@dwbh", partner}, {"@jsr", "op"}, {"@user_id", "u"}, {"@note", ""},
        {"@zhaiyao", ""}, {"@input_date", date}, {"@ycl", goods}, {"@shuliang", qty}, {"@jj", price}, {"@unit", "pc"},
        {"@pcbh", batch}, {"@cbhsfs", ""}, {"@flag1", "0"}};
    addParams(p, proc, values);
    db::callProc(c, proc, p);
}

// The posting benchmarks' goods: 10, the last one batch-costed (lenses). A purchase bill receives 5 of each goods
// and 2 of the lenses as a batch of its own; the sale bill after it sells 3 of each and the 2 lenses, which empties
// that batch (first in, first out).
constexpr int kPostedGoods = 10;
const QString kLensGoods = QStringLiteral("G0009");

void seedPosting(const QSqlDatabase &c)
{
    seed(c, kPostedGoods);
    db::Write(c).run([&] { db::exec(c, "UPDATE material_list SET cbhsfs = '1' WHERE material_id = ?", {kLensGoods}); });
}

// The batch a purchase bill receives for the lenses, and the one the sale bill after it empties.
QString lensBatch(int bill) { return QStringLiteral("L%1").arg(bill - bill % 2, 6, 10, QLatin1Char('0')); }

// Bills of 10 lines, alternately purchases and sales of the 10 goods.
void BM_PostingThroughProcedures(benchmark::State &state)
{
    procedures::registerAll();
    for (auto _ : state) {
        state.PauseTiming();
        vextest::AccountSet set;
        seedPosting(set.db());
        state.ResumeTiming();
        const int bills = postingLines() / 10;
        for (int b = 0; b < bills; ++b) {
            db::Write(set.db()).run([&] {
                const bool sale = b % 2 == 1;
                for (int l = 0; l < kPostedGoods; ++l) {
                    const QString g = QStringLiteral("G%1").arg(l, 4, 10, QLatin1Char('0'));
                    const bool lens = g == kLensGoods;
                    callLine(set.db(), sale ? "jxc_spls1" : "jxc_cgrk1", QStringLiteral("B%1").arg(b), g,
                             lens ? "2" : sale ? "3" : "5", "12.5", sale ? "C1" : "S1",
                             lens && !sale ? lensBatch(b) : QString());
                }
            });
        }
        state.PauseTiming();
        if (!accountsets::checkInvariants(set.db()).isEmpty())
            state.SkipWithError("invariants broken");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * postingLines());
}

void BM_RawStatements(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        vextest::AccountSet set;
        const QSqlDatabase c = set.db();
        seedPosting(c);
        state.ResumeTiming();
        const int bills = postingLines() / 10;
        for (int b = 0; b < bills; ++b) {
            db::Write(c).run([&] {
                const bool sale = b % 2 == 1;
                const QString bill = QStringLiteral("B%1").arg(b);
                const QString date = QStringLiteral("2026-03-01 10:00:00");
                db::exec(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date, total_money) "
                            "VALUES (?, ?, ?, 'K1', ?, ?, 0)",
                         {bill, sale ? "4" : "1", sale ? "LS" : "RK", sale ? "C1" : "S1", date});
                for (int l = 0; l < kPostedGoods; ++l) {
                    const QString g = QStringLiteral("G%1").arg(l, 4, 10, QLatin1Char('0'));
                    const bool lens = g == kLensGoods;
                    const QString batch = lens ? lensBatch(b) : QStringLiteral("");
                    const int amount = lens ? 2 : sale ? 3 : 5;
                    const int q = sale ? -amount : amount;
                    db::exec(c, "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, fact_money, "
                                "total_money, pcbh, cb_price, cb_money) VALUES (?, ?, ?, 12.5, ?, ?, ?, 10, ?)",
                             {bill, g, amount, amount * 12.5, amount * 12.5, batch, amount * 10});
                    if (sale)
                        db::exec(c, "INSERT INTO store_bill_list_pchz (bill_id, material_id, amount, unit_price, pcbh, "
                                    "fact_money, cb_price, cb_money) VALUES (?, ?, ?, 12.5, '', ?, 10, ?) ON CONFLICT "
                                    "(bill_id, material_id) DO UPDATE SET amount = excluded.amount, fact_money = "
                                    "excluded.fact_money, cb_money = excluded.cb_money",
                                 {bill, g, amount, amount * 12.5, amount * 10});
                    db::exec(c, "INSERT INTO store_move (src, bill_id, material_id, line_pcbh, room_id, pcbh, qty, cb_price, "
                                "cb_money, kclx, book_date) VALUES ('S', ?, ?, ?, 'K1', ?, ?, 10, ?, ?, ?)",
                             {bill, g, batch, batch, q, q * 10, sale ? "LS" : "RK", date});
                    db::exec(c, "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num, kc_money) "
                                "VALUES ('K1', ?, ?, ?, ?) ON CONFLICT (room_id, material_id, pcbh) DO UPDATE SET "
                                "current_num = material_list_room.current_num + excluded.current_num, "
                                "kc_money = material_list_room.kc_money + excluded.kc_money",
                             {g, batch, q, q * 10});
                    db::exec(c, "UPDATE material_list SET current_num = current_num + ? WHERE material_id = ?", {q, g});
                    db::exec(c, "INSERT INTO store_month_end (material_id, room_id, month, qty, cb_money) VALUES "
                                "(?, 'K1', '2026-03', ?, ?), (?, '', '2026-03', ?, ?) ON CONFLICT (material_id, room_id, "
                                "month) DO UPDATE SET qty = store_month_end.qty + excluded.qty, cb_money = "
                                "store_month_end.cb_money + excluded.cb_money",
                             {g, q, q * 10, g, q, q * 10});
                }
                db::exec(c, "UPDATE store_bill SET total_money = (SELECT SUM(fact_money) FROM store_bill_list WHERE "
                            "bill_id = ?) WHERE bill_id = ?",
                         {bill, bill});
            });
        }
    }
    state.SetItemsProcessed(state.iterations() * postingLines());
}

// The floor of SQLite posting: the rows BM_RawStatements writes, through SQLite's C interface, every statement
// prepared once and bound anew for each row. The wall guards every connection the program opens and refuses such
// writes on them, so the floor writes to a file of its own: a copy of the seeded set (its tables, indexes and rows,
// by SQLite's backup) on a handle opened here, with the settings the program gives its connections.
void BM_SqliteFloor(benchmark::State &state)
{
    if (vextest::onPostgres()) {
        state.SkipWithError("SQLite only");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        vextest::AccountSet set;
        const QSqlDatabase c = set.db();
        seedPosting(c);
        const QTemporaryDir folder;
        sqlite3 *h = nullptr;
        if (sqlite3_open_v2(folder.filePath(QStringLiteral("floor.sqlite")).toUtf8().constData(), &h,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK) {
            state.SkipWithError(h ? sqlite3_errmsg(h) : "no SQLite handle");
            sqlite3_close(h);
            return;
        }
        sqlite3_db_config(h, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 1200, 1000);
        sqlite3_backup *copy = sqlite3_backup_init(h, "main", db::sqlite::handleOf(c), "main");
        if (!copy || sqlite3_backup_step(copy, -1) != SQLITE_DONE || sqlite3_backup_finish(copy) != SQLITE_OK
            || sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA busy_timeout=10000; PRAGMA foreign_keys=OFF", nullptr,
                            nullptr, nullptr)
                   != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(h));
            sqlite3_close(h);
            return;
        }
        std::vector<sqlite3_stmt *> prepared;
        auto prepare = [&](const char *sql) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
                state.SkipWithError(sqlite3_errmsg(h));
            prepared.push_back(st);
            return st;
        };
        sqlite3_stmt *begin = prepare("BEGIN IMMEDIATE");
        sqlite3_stmt *commit = prepare("COMMIT");
        sqlite3_stmt *header = prepare("INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date, "
                                       "total_money) VALUES (?, ?, ?, 'K1', ?, ?, 0)");
        sqlite3_stmt *line = prepare("INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, fact_money, "
                                     "total_money, pcbh, cb_price, cb_money) VALUES (?, ?, ?, 12.5, ?, ?, ?, 10, ?)");
        sqlite3_stmt *summary = prepare(
            "INSERT INTO store_bill_list_pchz (bill_id, material_id, amount, unit_price, pcbh, fact_money, cb_price, "
            "cb_money) VALUES (?, ?, ?, 12.5, '', ?, 10, ?) ON CONFLICT (bill_id, material_id) DO UPDATE SET amount = "
            "excluded.amount, fact_money = excluded.fact_money, cb_money = excluded.cb_money");
        sqlite3_stmt *move = prepare("INSERT INTO store_move (src, bill_id, material_id, line_pcbh, room_id, pcbh, qty, "
                                     "cb_price, cb_money, kclx, book_date) VALUES ('S', ?, ?, ?, 'K1', ?, ?, 10, ?, ?, ?)");
        sqlite3_stmt *stock = prepare(
            "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num, kc_money) VALUES ('K1', ?, ?, ?, ?) "
            "ON CONFLICT (room_id, material_id, pcbh) DO UPDATE SET current_num = material_list_room.current_num + "
            "excluded.current_num, kc_money = material_list_room.kc_money + excluded.kc_money");
        sqlite3_stmt *goods = prepare("UPDATE material_list SET current_num = current_num + ? WHERE material_id = ?");
        sqlite3_stmt *month = prepare(
            "INSERT INTO store_month_end (material_id, room_id, month, qty, cb_money) VALUES (?, 'K1', '2026-03', ?, ?), "
            "(?, '', '2026-03', ?, ?) ON CONFLICT (material_id, room_id, month) DO UPDATE SET qty = store_month_end.qty "
            "+ excluded.qty, cb_money = store_month_end.cb_money + excluded.cb_money");
        sqlite3_stmt *total = prepare("UPDATE store_bill SET total_money = (SELECT SUM(fact_money) FROM store_bill_list "
                                      "WHERE bill_id = ?) WHERE bill_id = ?");
        state.ResumeTiming();
        auto run = [&](sqlite3_stmt *st) {
            if (sqlite3_step(st) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(h));
            sqlite3_reset(st);
        };
        auto text = [](sqlite3_stmt *st, int i, const std::string &v) {
            sqlite3_bind_text(st, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        };
        const std::string date = "2026-03-01 10:00:00";
        const int bills = postingLines() / 10;
        for (int b = 0; b < bills; ++b) {
            run(begin);
            const bool sale = b % 2 == 1;
            std::string bill = std::to_string(b);
            bill.insert(bill.begin(), 'B');
            text(header, 1, bill);
            text(header, 2, sale ? "4" : "1");
            text(header, 3, sale ? "LS" : "RK");
            text(header, 4, sale ? "C1" : "S1");
            text(header, 5, date);
            run(header);
            for (int l = 0; l < kPostedGoods; ++l) {
                char g[8];
                std::snprintf(g, sizeof g, "G%04d", l);
                const bool lens = QString::fromLatin1(g) == kLensGoods;
                const std::string batch = lens ? lensBatch(b).toStdString() : std::string();
                const int amount = lens ? 2 : sale ? 3 : 5;
                const int q = sale ? -amount : amount;
                text(line, 1, bill);
                text(line, 2, g);
                sqlite3_bind_int(line, 3, amount);
                sqlite3_bind_double(line, 4, amount * 12.5);
                sqlite3_bind_double(line, 5, amount * 12.5);
                text(line, 6, batch);
                sqlite3_bind_int(line, 7, amount * 10);
                run(line);
                if (sale) {
                    text(summary, 1, bill);
                    text(summary, 2, g);
                    sqlite3_bind_int(summary, 3, amount);
                    sqlite3_bind_double(summary, 4, amount * 12.5);
                    sqlite3_bind_int(summary, 5, amount * 10);
                    run(summary);
                }
                text(move, 1, bill);
                text(move, 2, g);
                text(move, 3, batch);
                text(move, 4, batch);
                sqlite3_bind_int(move, 5, q);
                sqlite3_bind_int(move, 6, q * 10);
                text(move, 7, sale ? "LS" : "RK");
                text(move, 8, date);
                run(move);
                text(stock, 1, g);
                text(stock, 2, batch);
                sqlite3_bind_int(stock, 3, q);
                sqlite3_bind_int(stock, 4, q * 10);
                run(stock);
                sqlite3_bind_int(goods, 1, q);
                text(goods, 2, g);
                run(goods);
                for (int half : {0, 3}) {
                    text(month, half + 1, g);
                    sqlite3_bind_int(month, half + 2, q);
                    sqlite3_bind_int(month, half + 3, q * 10);
                }
                run(month);
            }
            text(total, 1, bill);
            text(total, 2, bill);
            run(total);
            run(commit);
        }
        state.PauseTiming();
        for (sqlite3_stmt *st : prepared)
            sqlite3_finalize(st);
        sqlite3_close(h);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * postingLines());
}

// One receipt and one sale line of a goods that has `earlier` movements before it.
void history(benchmark::State &state, int earlier)
{
    procedures::registerAll();
    vextest::AccountSet set;
    const QSqlDatabase c = set.db();
    seed(c, 1);
    {
        // The earlier movements: written through the procedures, a bill each (a second line of the same goods on
        // one bill would replace the first), 50 bills per transaction.
        for (int b = 0; b * 50 < earlier; ++b) {
            db::Write(c).run([&] {
                for (int l = 0; l < 50 && b * 50 + l < earlier; ++l)
                    callLine(c, "jxc_cgrk1", QStringLiteral("H%1").arg(b * 50 + l), QStringLiteral("G0000"),
                             QString::number(l + 1), "10", "S1");
            });
        }
    }
    state.counters["ledger_rows"] =
        db::scalar(c, "SELECT COUNT(*) FROM store_move WHERE material_id = 'G0000'").toDouble();
    int n = 0;
    for (auto _ : state) {
        db::Write(c).run([&] {
            callLine(c, "jxc_cgrk1", QStringLiteral("N%1").arg(n), "G0000", "2", "11", "S1");
            callLine(c, "jxc_spls1", QStringLiteral("S%1").arg(n), "G0000", "1", "15", "C1");
        });
        ++n;
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_History100(benchmark::State &state) { history(state, 100); }
void BM_HistoryMany(benchmark::State &state) { history(state, historyMoves()); }

// One step of the batch-costed goods G0000: the n-th delivery, a batch of its own of `received`, then a sale of `sold`
// taken first in, first out.
void receiveAndSell(const QSqlDatabase &c, int n, const QString &received, const QString &sold, const QString &price)
{
    callLine(c, "jxc_cgrk1", QStringLiteral("N%1").arg(n), "G0000", received, price, "S1",
             QStringLiteral("L%1").arg(n, 6, 10, QLatin1Char('0')));
    callLine(c, "jxc_spls1", QStringLiteral("S%1").arg(n), "G0000", sold, "15", "C1");
}

// Makes G0000 batch-costed (lenses) and runs `receipts` steps of receiveAndSell, 50 to a transaction.
void deliverBatches(const QSqlDatabase &c, int receipts, const QString &received, const QString &sold)
{
    db::Write(c).run([&] { db::exec(c, "UPDATE material_list SET cbhsfs = '1' WHERE material_id = 'G0000'"); });
    for (int n = 0; n < receipts;) {
        db::Write(c).run([&] {
            for (int i = 0; i < 50 && n < receipts; ++i, ++n)
                receiveAndSell(c, n, received, sold, QString::number(10 + n % 7));
        });
    }
}

// A batch-costed goods after `receipts` deliveries, each its own batch of 2 and sold out by a sale of 2 (first in,
// first out); each step receives a new batch and sells the oldest one empty.
void batchHistory(benchmark::State &state, int receipts)
{
    procedures::registerAll();
    vextest::AccountSet set;
    const QSqlDatabase c = set.db();
    seed(c, 1);
    deliverBatches(c, receipts, "2", "2");
    int n = receipts;
    // One batch keeps stock throughout, as a delivery not yet sold.
    db::Write(c).run([&] { callLine(c, "jxc_cgrk1", "KEEP", "G0000", "5", "9", "S1", "A"); });
    state.counters["stock_rows"] = db::scalar(c, "SELECT COUNT(*) FROM material_list_room").toDouble();
    for (auto _ : state) {
        db::Write(c).run([&] {
            receiveAndSell(c, n++, "2", "2", QStringLiteral("11"));
        });
    }
    state.SetItemsProcessed(state.iterations() * 2);
    if (!accountsets::checkInvariants(c).isEmpty())
        state.SkipWithError("invariants broken");
}

void BM_BatchHistory100(benchmark::State &state) { batchHistory(state, 100); }
void BM_BatchHistory2000(benchmark::State &state) { batchHistory(state, 2000); }
void BM_BatchHistory5000(benchmark::State &state) { batchHistory(state, 5000); }

// A batch-costed goods after `receipts` deliveries, each a batch of its own that keeps stock: each step receives a
// new batch of 10,000 and sells one unit first in, first out, so the oldest batch never runs out and every batch
// received stays in stock.
void heldBatches(benchmark::State &state, int receipts)
{
    procedures::registerAll();
    vextest::AccountSet set;
    const QSqlDatabase c = set.db();
    seed(c, 1);
    deliverBatches(c, receipts, "10000", "1");
    int n = receipts;
    state.counters["batches_in_stock"] =
        db::scalar(c, "SELECT COUNT(*) FROM material_list_room WHERE current_num > 0").toDouble();
    for (auto _ : state) {
        db::Write(c).run([&] {
            receiveAndSell(c, n++, "10000", "1", QStringLiteral("11"));
        });
    }
    state.SetItemsProcessed(state.iterations() * 2);
    if (db::scalar(c, "SELECT COUNT(*) FROM material_list_room WHERE current_num = 0").toInt() != 0)
        state.SkipWithError("a batch was sold out");
    if (!accountsets::checkInvariants(c).isEmpty())
        state.SkipWithError("invariants broken");
}

void BM_HeldBatches100(benchmark::State &state) { heldBatches(state, 100); }
void BM_HeldBatches2000(benchmark::State &state) { heldBatches(state, 2000); }
void BM_HeldBatches5000(benchmark::State &state) { heldBatches(state, 5000); }

// The ways a till's line is posted.
enum class TillPath { Direct, Store };

// Posts a till sale of one line: 1 of G0000 at 15 on bill `bill`, in room K1, by cashier u on workstation `pos`.
// Direct: the till's line procedure called as the write's final step. Store: the till's sale window's entry,
// till::SaleStore::callLine adding to the line, with the header and line a till sale carries (the till's sale kind,
// the walk-in customer, the goods' costing mark).
void postTillLine(const QSqlDatabase &c, TillPath path, const QString &bill, const QString &pos)
{
    if (path == TillPath::Store) {
        bills::BillHeader h;
        h.billNo = bill;
        h.flag = bills::tillSale().flag;
        h.kclx = bills::tillSale().kclx;
        bills::BillLine line;
        line.materialId = QStringLiteral("G0000");
        line.amount = db::Decimal::fromInt(1);
        line.unitPrice = db::Decimal::fromInt(15);
        line.unit = QStringLiteral("pc");
        line.cbhsfs = QStringLiteral("0");
        const till::Poster cashier{QStringLiteral("K1"), QStringLiteral("u"), pos, QStringLiteral("m")};
        till::SaleStore(c).callLine(cashier, h, line, bills::LineAction::AddToLine);
        return;
    }
    db::ProcParams p;
    const QList<std::pair<const char *, QString>> values = {
        {"@bill_id", bill}, {"@kfbm", "K1"},       {"@dwbh", ""},     {"@jsr", "u"},     {"@user_id", "u"},
        {"@note", ""},      {"@zhaiyao", ""},      {"@pos_id", pos},  {"@pos_mac", "m"}, {"@ycl", "G0000"},
        {"@shuliang", "1"}, {"@jj", "15"},         {"@unit", "pc"},   {"@pcbh", ""},     {"@cbhsfs", ""},
        {"@flag1", "0"}};
    addParams(p, "jxc_spls_client", values);
    // As the bill store calls the procedure: the call is the write's final step.
    db::Write(c).run({}, [&] { db::callProc(c, "jxc_spls_client", p); });
}

// A fresh account set holding G0000 with `stock` received in K1.
void seedTillSales(const vextest::AccountSet &set, int stock)
{
    seed(set.db(), 1);
    db::Write(set.db()).run(
        [&] { callLine(set.db(), "jxc_cgrk1", "R0", "G0000", QString::number(stock), "10", "S1"); });
}

// One till, no other workstation: sale lines of one goods, a sale of one line each, posted one way. After the timed
// lines, a few more are posted with what the connection sends counted (the count is left out of the time).
void oneTill(benchmark::State &state, TillPath path)
{
    procedures::registerAll();
    const int lines = full() ? 2000 : 200, counted = 20;
    for (auto _ : state) {
        state.PauseTiming();
        vextest::AccountSet set;
        seedTillSales(set, lines + counted);
        state.ResumeTiming();
        for (int i = 0; i < lines; ++i)
            postTillLine(set.db(), path, QStringLiteral("W0_%1").arg(i), QStringLiteral("0"));
        state.PauseTiming();
        {
            vexbench::StatementCount sent(set.db());
            for (int i = lines; i < lines + counted; ++i)
                postTillLine(set.db(), path, QStringLiteral("W0_%1").arg(i), QStringLiteral("0"));
            statementsPerLine[path == TillPath::Store ? QStringLiteral("store") : QStringLiteral("direct")] =
                double(sent.count()) / counted;
        }
        if (db::scalar(set.db(), "SELECT current_num FROM material_list WHERE material_id = 'G0000'").toInt() != 0)
            state.SkipWithError("a line was not posted");
        if (!accountsets::checkInvariants(set.db()).isEmpty())
            state.SkipWithError("invariants broken");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_OneTillDirect(benchmark::State &state) { oneTill(state, TillPath::Direct); }
void BM_OneTillThroughStore(benchmark::State &state) { oneTill(state, TillPath::Store); }

// Starts 8 copies of this program as workers (VEX_BENCH_WORKER) on the set and returns the sums of the two numbers
// each prints, and the wall time from the moment all of them are connected: a till is started once a day, so the
// figure is that of tills already running, and each worker waits for the others before it sells.
struct WorkerRun {
    int first = 0, second = 0;
    qint64 ms = 0;
};
WorkerRun runWorkers(const vextest::AccountSet &set, int perProcess, const QString &mode)
{
    QList<QProcess *> procs;
    for (int i = 0; i < 8; ++i) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VEX_BENCH_WORKER", QString::number(i));
        env.insert("VEX_BENCH_MODE", mode);
        env.insert("VEX_BENCH_SPEC", set.spec().toString());
        env.insert("VEX_BENCH_COUNT", QString::number(perProcess));
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {});
        procs << p;
    }
    for (QProcess *p : procs)
        while (!p->canReadLine() && p->state() != QProcess::NotRunning)
            p->waitForReadyRead(1000);
    for (QProcess *p : procs)
        p->readLine(); // "ready"
    QElapsedTimer wall;
    wall.start();
    for (QProcess *p : procs) {
        p->write("go\n");
        p->waitForBytesWritten(1000);
    }
    WorkerRun run;
    for (QProcess *p : procs) {
        p->waitForFinished(600000);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            std::fprintf(stderr, "%s", p->readAllStandardError().constData());
            workerFailed = true;
        }
        const QStringList parts = QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(' ');
        if (parts.size() == 2) {
            run.first += parts.at(0).toInt();
            run.second += parts.at(1).toInt();
        }
        delete p;
    }
    run.ms = std::max<qint64>(1, wall.elapsed());
    return run;
}

// 8 processes posting till sales of one goods, on a fresh account set: each prints its count of sales and refusals.
TillsRun eightTills(benchmark::State &state, TillPath path, int perProcess)
{
    vextest::AccountSet set;
    seedTillSales(set, 8 * perProcess);
    const WorkerRun tills =
        runWorkers(set, perProcess, path == TillPath::Store ? QStringLiteral("store") : QStringLiteral("till"));
    const int sold = tills.first, refused = tills.second;
    const double left =
        db::scalar(set.db(), "SELECT current_num FROM material_list WHERE material_id = 'G0000'").toDouble();
    const TillsRun run{sold * 1000.0 / tills.ms, int((8 * perProcess - sold) - left), refused};
    const std::string way = path == TillPath::Store ? "store_" : "direct_";
    state.counters[way + "sales_per_s"] = run.salesPerSecond;
    state.counters[way + "sold"] = sold;
    state.counters[way + "refused_E21"] = refused;
    state.counters[way + "lost_updates"] = run.lostUpdates;
    state.counters[way + "below_zero"] =
        db::scalar(set.db(), "SELECT COUNT(*) FROM material_list_room WHERE current_num < 0").toDouble();
    if (!accountsets::checkInvariants(set.db()).isEmpty())
        state.SkipWithError("invariants broken");
    return run;
}

// The 8 tills with the procedure called directly, then through the till's store. On PostgreSQL the floor follows:
// the same 8 processes running the one-row lock, update and insert of pgbench.
void BM_EightTills(benchmark::State &state)
{
    procedures::registerAll();
    const int perProcess = full() ? 500 : 100;
    for (auto _ : state) {
        directTills = eightTills(state, TillPath::Direct, perProcess);
        storeTills = eightTills(state, TillPath::Store, perProcess);
        if (storeTills.salesPerSecond > 0)
            state.counters["store_per_direct"] = storeTills.salesPerSecond / directTills.salesPerSecond;
        if (vextest::onPostgres()) {
            vextest::AccountSet set;
            vextest::seed(set.db(), "CREATE TABLE bench_floor (id int PRIMARY KEY, v int NOT NULL)");
            vextest::seed(set.db(), "CREATE TABLE bench_floor_log (id serial PRIMARY KEY, worker int, v int)");
            db::Write(set.db()).run([&] { db::exec(set.db(), "INSERT INTO bench_floor (id, v) VALUES (1, 0)"); });
            const WorkerRun floor = runWorkers(set, perProcess * 2, QStringLiteral("floor"));
            state.counters["floor_tx_per_s"] = floor.first * 1000.0 / floor.ms;
            floorPerSecond = floor.first * 1000.0 / floor.ms;
        }
    }
}

// pgbench's one-row script, bound statements through the client library the tills use: lock the row, update it,
// insert a row, commit. The server's floor lies below the program's database layer, as SQLite's C floor does: Qt's
// driver alone, each statement prepared once.
int floorWorker(const QSqlDatabase &c, int id, int count)
{
    QSqlQuery begin(c), lock(c), update(c), log(c), commit(c);
    lock.prepare(QStringLiteral("SELECT v FROM bench_floor WHERE id = ? FOR UPDATE"));
    update.prepare(QStringLiteral("UPDATE bench_floor SET v = v + 1 WHERE id = ?"));
    log.prepare(QStringLiteral("INSERT INTO bench_floor_log (worker, v) VALUES (?, ?)"));
    int done = 0;
    for (int i = 0; i < count; ++i) {
        begin.exec(QStringLiteral("BEGIN"));
        lock.bindValue(0, 1);
        lock.exec();
        lock.next();
        update.bindValue(0, 1);
        update.exec();
        log.bindValue(0, id);
        log.bindValue(1, i);
        log.exec();
        if (commit.exec(QStringLiteral("COMMIT")))
            ++done;
    }
    std::printf("%d 0\n", done);
    return 0;
}

int worker()
{
    procedures::registerAll();
    const QSqlDatabase c = db::open(qEnvironmentVariable("VEX_BENCH_SPEC"), QStringLiteral("worker"));
    const int id = qEnvironmentVariableIntValue("VEX_BENCH_WORKER");
    // Connected: waits for the others (runWorkers).
    std::printf("ready\n");
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    if (qEnvironmentVariable("VEX_BENCH_MODE") == QLatin1String("floor"))
        return floorWorker(c, id, qEnvironmentVariableIntValue("VEX_BENCH_COUNT"));
    const TillPath path =
        qEnvironmentVariable("VEX_BENCH_MODE") == QLatin1String("store") ? TillPath::Store : TillPath::Direct;
    int sold = 0, refused = 0;
    for (int i = 0; i < qEnvironmentVariableIntValue("VEX_BENCH_COUNT"); ++i) {
        try {
            postTillLine(c, path, QStringLiteral("W%1_%2").arg(id).arg(i), QString::number(id));
            ++sold;
        } catch (const db::Error &e) {
            if (e.code() != "E21")
                std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            ++refused;
        }
    }
    std::printf("%d %d\n", sold, refused);
    return vexbench::wallVerdict();
}

} // namespace

BENCHMARK(BM_PostingThroughProcedures)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RawStatements)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SqliteFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_History100)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_HistoryMany)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_BatchHistory100)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_BatchHistory2000)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_BatchHistory5000)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_HeldBatches100)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_HeldBatches2000)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_HeldBatches5000)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_OneTillDirect)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_OneTillThroughStore)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_EightTills)->Unit(benchmark::kMillisecond)->Iterations(1);

namespace {
class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                seconds[QString::fromStdString(r.benchmark_name())].push_back(r.GetAdjustedRealTime() / r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};
// The median run of the benchmark whose name starts with prefix (0 when it did not run).
double median(const char *prefix)
{
    for (auto i = seconds.constBegin(); i != seconds.constEnd(); ++i)
        if (i.key().startsWith(QLatin1String(prefix)) && !i.value().empty()) {
            std::vector<double> v = i.value();
            std::sort(v.begin(), v.end());
            const size_t n = v.size();
            return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        }
    return 0.0;
}
double ratio(const char *a, const char *b)
{
    const double y = median(b);
    return y > 0 ? median(a) / y : 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("VEX_BENCH_WORKER"))
        return worker();
    // Repeated runs interleave unless the command line says otherwise.
    std::vector<char *> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char *a) {
            return std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
        }))
        args.push_back(interleave.data());
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("engine: %s\n", vextest::onPostgres() ? "PostgreSQL" : "SQLite");
    // A figure is printed only when both of its benchmarks ran (a filter may have left either out).
    auto printRatio = [](const QString &label, const QString &a, const QString &b) {
        const double r = ratio(a.toLatin1().constData(), b.toLatin1().constData());
        if (r > 0)
            std::printf("%s: %.2f\n", qPrintable(label), r);
    };
    printRatio(QStringLiteral("posting / raw statements"), "BM_PostingThroughProcedures", "BM_RawStatements");
    if (!vextest::onPostgres() && ratio("BM_PostingThroughProcedures", "BM_SqliteFloor") > 0) {
        // Per line: posting, the raw statements, and the floor of the same rows written through SQLite's C interface.
        auto perLine = [](const char *name) { return median(name) * 1e3 / postingLines(); }; // milliseconds per run
        std::printf("per line: posting %.1f us, raw statements %.1f us, C floor (libsqlite3) %.1f us; posting / floor: "
                    "%.2f\n",
                    perLine("BM_PostingThroughProcedures"), perLine("BM_RawStatements"), perLine("BM_SqliteFloor"),
                    ratio("BM_PostingThroughProcedures", "BM_SqliteFloor"));
    }
    printRatio(QStringLiteral("history %1 / 100 earlier movements").arg(historyMoves()), "BM_HistoryMany",
               "BM_History100");
    for (const QString &n : {QStringLiteral("2000"), QStringLiteral("5000")}) {
        printRatio(QStringLiteral("batch-costed goods, %1 / 100 earlier receipts").arg(n),
                   QStringLiteral("BM_BatchHistory") + n, QStringLiteral("BM_BatchHistory100"));
        printRatio(QStringLiteral("batch-costed goods, %1 / 100 batches in stock").arg(n),
                   QStringLiteral("BM_HeldBatches") + n, QStringLiteral("BM_HeldBatches100"));
    }
    if (ratio("BM_OneTillThroughStore", "BM_OneTillDirect") > 0) {
        // One till: milliseconds per line (the runs' medians), and the statements (SQLite) or round trips
        // (PostgreSQL) each line takes.
        const int lines = full() ? 2000 : 200;
        auto perLine = [&](const char *name) { return median(name) / lines; }; // milliseconds per run → per line
        std::printf("one till, no contention: direct %.2f ms per line, through the till's store %.2f ms per line; "
                    "store / direct: %.2f",
                    perLine("BM_OneTillDirect"), perLine("BM_OneTillThroughStore"),
                    ratio("BM_OneTillThroughStore", "BM_OneTillDirect"));
        if (statementsPerLine.contains(QStringLiteral("store")) && statementsPerLine.contains(QStringLiteral("direct")))
            std::printf("; %s per line: direct %.1f, through the store %.1f",
                        vextest::onPostgres() ? "round trips" : "statements",
                        statementsPerLine.value(QStringLiteral("direct")),
                        statementsPerLine.value(QStringLiteral("store")));
        std::printf("\n");
    }
    if (directTills.salesPerSecond > 0 && storeTills.salesPerSecond > 0) {
        std::printf("8 tills selling one goods: direct %.0f sales/s (lost updates %d, refusals %d), through the till's "
                    "store %.0f sales/s (lost updates %d, refusals %d); store / direct: %.2f; floor (pgbench's lock, "
                    "update, insert, 8 clients): %s\n",
                    directTills.salesPerSecond, directTills.lostUpdates, directTills.refused, storeTills.salesPerSecond,
                    storeTills.lostUpdates, storeTills.refused, storeTills.salesPerSecond / directTills.salesPerSecond,
                    floorPerSecond > 0 ? qPrintable(QStringLiteral("%1 transactions/s").arg(floorPerSecond, 0, 'f', 0))
                                       : "PostgreSQL only");
    }
    benchmark::Shutdown();
    const int verdict = vexbench::wallVerdict();
    return workerFailed ? 1 : verdict;
}
