// The report procedures over a generated year of a chain: 50 rooms, 5,000 goods and about 1,000,000 posted lines of
// every kind (purchases, returns, sales, wholesale, internal use, transfers, direct deliveries, stocktakes, price
// adjustments) with their ledger rows, written by bound bulk inserts. Each summary runs over the whole year and all
// rooms, each detail over one month of one room (the reports without a room over one month of all rooms).
// Prints the seconds of each call (the best of three), and the generation time; for the book-stock detail over all
// rooms also the time its result rows take to write alone.
// VEX_BENCH_FULL=1 generates the full year; by default 1/20 of it. PostgreSQL when VEX_TEST_PG names a server (see
// tests/support/support.h), SQLite otherwise.
// VEX_BENCH_DATA=<connection string> keeps the data in that database (an existing, empty PostgreSQL database or a
// SQLite file): generated when it holds no bills, used as it stands otherwise, so that runs before and after a change
// read the same rows. VEX_BENCH_ROWS=<folder> writes each report's rows there as text (one file per report, rows in
// table order), to compare two runs.
#include "database/procedures/procedures.h"
#include "database/procedures/stock_ledger.h"
#include "database/schema/schema.h"
#include "platform/sys/sys.h"
#include "platform/db/procs.h"
#include "tests/support/seeding.h"
#include "tests/support/support.h"
#include "bench/bench_wall.h"
#include "platform/db/write.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Generates the chain's data once, inside one db::Write, through Bulk buffers that batch rows into
// multi-row INSERTs. main then registers one benchmark per kRuns entry plus the detail-write and
// period-table measurements, each with manual timing and three iterations. Every benchmark reaches
// the database through data() and records its best round in figures. BM_DetailInsert copies the
// rows the jxc_rep_zmkcmxb run left behind, so it is registered after kRuns. After all runs, main
// prints figures in key order and returns wallVerdict's result.
bool full() { return qEnvironmentVariableIntValue("VEX_BENCH_FULL") > 0; }
constexpr int kRooms = 50;
constexpr int kGoods = 5000;
// The bill loop checks this only before each bill, and a bill adds up to 19 lines, so the count
// written can exceed it by up to 18.
int targetLines() { return full() ? 1000000 : 50000; }

// Owned only when VEX_BENCH_DATA is empty; main resets it before benchmark::Shutdown.
std::unique_ptr<vextest::AccountSet> set;
QSqlDatabase kept; // the VEX_BENCH_DATA database
// Prefers the generated set, so kept is used only when no set was created.
QSqlDatabase data() { return set ? set->db() : kept; }
// QMap keeps the labels sorted, which fixes the order of the final printout.
QMap<QString, double> figures; // "proc scope" → best seconds

// A small deterministic generator.
struct Rng {
    // A fixed seed makes every generation produce the same rows, so two runs on fresh databases
    // compare like with like.
    quint64 s = 0x9E3779B97F4A7C15ull;
    quint32 next()
    {
        // A xorshift step; s must never become zero, and the fixed nonzero seed keeps it that way.
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        return quint32(s >> 11);
    }
    // n must be positive; the result lies in [0, n).
    int below(int n) { return int(next() % quint32(n)); }
};

// Multi-row INSERT with bound values, flushed every `rows` rows.
class Bulk {
public:
    // Each statement binds rows × columns values; store_move's 10 columns at 200 rows give 2,000
    // bound values.
    Bulk(QSqlDatabase db, const QString &table, const QStringList &columns, int rows = 200)
        : db_(db), table_(table), columns_(columns), rows_(rows)
    {
    }
    // Flushing here lets a Bulk that goes out of scope write its last partial batch, as the
    // reference-data Bulks do at the end of their inner block.
    ~Bulk() { flush(); }
    // A row must hold exactly one value per column, because flush binds values_ in order against
    // the placeholders.
    void add(const QVariantList &row)
    {
        values_ << row;
        if (++pending_ == rows_)
            flush();
    }
    void flush()
    {
        // Nothing pending means no statement, so a second flush is harmless.
        if (pending_ == 0)
            return;
        QStringList marks;
        for (int i = 0; i < columns_.size(); ++i)
            marks << QStringLiteral("?");
        const QString one = QStringLiteral("(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
        QStringList all;
        for (int i = 0; i < pending_; ++i)
            all << one;
        // With 3 columns and 2 pending rows this becomes "INSERT INTO t (a, b, c) VALUES (?, ?,
        // ?), (?, ?, ?)", bound with the 6 stored values in order.
        db::Query q(db_, QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table_, columns_.join(QStringLiteral(", ")), all.join(QStringLiteral(", "))));
        for (const QVariant &v : values_)
            q.add(v);
        q.exec();
        values_.clear();
        pending_ = 0;
    }

private:
    QSqlDatabase db_;
    QString table_;
    QStringList columns_;
    int rows_;
    int pending_ = 0;
    QVariantList values_;
};

// Formats cents as a decimal string: 12345 gives "123.45" and 7 gives "0.07".
QString money(qint64 cents) { return QString::number(cents / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(qAbs(cents % 100), 2, 10, QLatin1Char('0')); }
// room(0) is "R01" and room(49) is "R50"; goods(0) is "G0001" and goods(4999) is "G5000".
QString room(int r) { return QStringLiteral("R%1").arg(r + 1, 2, 10, QLatin1Char('0')); }
QString goods(int g) { return QStringLiteral("G%1").arg(g + 1, 4, 10, QLatin1Char('0')); }

// kclx is written as the bill's kind and as each ledger row's kind, flag as the bill's flag.
struct Kind {
    const char *kclx, *flag;
    int weight;      // share of the bills
    int dir;         // +1 in, -1 out, 0 both (ZB), 2 transfer (DB)
    char partner;    // 's' supplier, 'c' customer, 'd' department, 'r' room, '-' none
    bool dateOnly;   // posted by SQL with a date alone
};
// The weights sum to 100, so each weight is the kind's percentage of bills; LS retail sales take
// 40 of them.
const Kind kKinds[] = {
    {"RK", "1", 14, 1, 's', false}, {"CR", "1", 5, 1, 's', true},   {"NR", "1", 3, 1, 'r', true},
    {"TC", "2", 3, -1, 's', false}, {"CT", "2", 1, -1, 's', true},  {"LS", "4", 40, -1, 'c', false},
    {"PF", "6", 10, -1, 'c', false}, {"FH", "6", 3, -1, 'c', true}, {"LT", "9", 5, 1, 'c', false},
    {"LY", "C", 4, -1, 'd', false}, {"TL", "3", 2, 1, 'd', false},  {"ZB", "B", 2, 0, 's', false},
    {"DB", "A", 2, 2, 'r', false},  {"DR", "A", 3, 1, 'r', true},   {"DC", "B", 3, -1, 'r', true},
};

void generate(const QSqlDatabase &c)
{
    Rng rng;
    // All generation runs in one write, so the reference data, bills, ledger rows and derived
    // stock are written together.
    db::Write(c).run([&] {
        {
            // These Bulks live in an inner block, so their destructors flush them before any bill
            // is generated.
            Bulk rooms(c, "storeroom", {"room_id", "room_name"});
            for (int r = 0; r < kRooms; ++r)
                rooms.add({room(r), QStringLiteral("门店%1").arg(r + 1)});
            Bulk partners(c, "provider", {"provider_id", "flag", "provider_name"});
            for (int i = 0; i < 100; ++i)
                partners.add({QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("1"), QStringLiteral("供应商%1").arg(i)});
            for (int i = 0; i < 2000; ++i)
                partners.add({QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("2"), QStringLiteral("客户%1").arg(i)});
            for (int i = 0; i < 10; ++i)
                partners.add({QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("3"), QStringLiteral("部门%1").arg(i)});
            Bulk staff(c, "gz_zgjbxxb", {"zgh", "xm"});
            for (int i = 0; i < 200; ++i)
                staff.add({QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("员工%1").arg(i)});
            Bulk goodsRows(c, "material_list", {"material_id", "material_name", "material_no", "class_id", "material_unit", "cbhsfs", "jj", "avg_price", "current_num"});
            for (int g = 0; g < kGoods; ++g)
                goodsRows.add({goods(g), QStringLiteral("商品%1").arg(g), QStringLiteral("M%1").arg(g), QStringLiteral("%1").arg(g % 20 + 1, 2, 10, QLatin1Char('0')),
                               QStringLiteral("副"), QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("0")});
        }

        Bulk heads(c, "store_bill", {"bill_id", "flag", "kclx", "room_id", "roomout_id", "provide_id", "handle_man", "user_id", "input_date", "total_money"});
        Bulk lines(c, "store_bill_list", {"bill_id", "material_id", "pcbh", "amount", "unit_price", "unit", "fact_money", "total_money", "cb_price", "cb_money"});
        Bulk moves(c, "store_move", {"src", "bill_id", "material_id", "line_pcbh", "room_id", "pcbh", "qty", "cb_price", "cb_money", "kclx"});
        // Sums to 100 with the table above.
        int weights = 0;
        for (const Kind &k : kKinds)
            weights += k.weight;
        const QDate first(2026, 1, 1);
        int written = 0, bill = 0;
        while (written < targetLines()) {
            // Weighted pick: for w = 30, subtracting RK 14, CR 5, NR 3, TC 3 and CT 1 leaves 4,
            // which is below LS's 40, so the bill is LS.
            int w = rng.below(weights);
            const Kind *k = kKinds;
            while (w >= k->weight)
                w -= k->weight, ++k;
            const int r = rng.below(kRooms);
            // Adds 1 to 49 to r modulo 50, so other is never r; r = 49 with offset 0 gives room 0.
            const int other = (r + 1 + rng.below(kRooms - 1)) % kRooms;
            // Days 0 to 364 from 1 January cover the whole of 2026, a non-leap year.
            const QDate day = first.addDays(rng.below(365));
            // Kinds posted with a date alone get "2026-03-05"; the others get a time from 08 to 20
            // o'clock.
            const QString date = k->dateOnly ? day.toString(Qt::ISODate)
                                             : day.toString(Qt::ISODate) + QStringLiteral(" %1:%2:%3").arg(8 + rng.below(13), 2, 10, QLatin1Char('0'))
                                                                               .arg(rng.below(60), 2, 10, QLatin1Char('0')).arg(rng.below(60), 2, 10, QLatin1Char('0'));
            QString partner;
            switch (k->partner) {
            case 's': partner = QStringLiteral("S%1").arg(rng.below(100), 3, 10, QLatin1Char('0')); break;
            case 'c': partner = QStringLiteral("C%1").arg(rng.below(2000), 4, 10, QLatin1Char('0')); break;
            case 'd': partner = QStringLiteral("D%1").arg(rng.below(10), 2, 10, QLatin1Char('0')); break;
            case 'r': partner = room(other); break;
            default: break;
            }
            // Bill numbers run from "B0000001" upward with no gaps.
            const QString id = QStringLiteral("B%1").arg(++bill, 7, 10, QLatin1Char('0'));
            const QString handler = QStringLiteral("E%1").arg(rng.below(200), 3, 10, QLatin1Char('0'));
            const int n = 1 + rng.below(19);
            const int start = rng.below(kGoods);
            // With at most 19 lines and a step of at most 97, i × step stays under 5,000, so no
            // goods repeat within a bill.
            const int step = 1 + rng.below(97);
            qint64 total = 0;
            for (int i = 0; i < n; ++i) {
                const QString g = goods((start + i * step) % kGoods);
                const int qty = 1 + rng.below(5);
                const qint64 price = 100 + rng.below(20000);
                // Cost is 60 % of price, truncated to whole cents: price 12345 gives a cost price
                // of 7407, and qty 3 gives m = 37035 and cost = 22221.
                const qint64 m = qty * price, cost = qty * (price * 6 / 10);
                total += m;
                lines.add({id, g, QStringLiteral(""), qty, money(price), QStringLiteral("副"), money(m), money(m), money(price * 6 / 10), money(cost)});
                // The sign flips quantity and cost money together, while the cost price stays
                // positive.
                auto move = [&](const QString &rm, int sign) {
                    moves.add({QStringLiteral("S"), id, g, QStringLiteral(""), rm, QStringLiteral(""), sign * qty, money(price * 6 / 10), money(sign * cost), QString(k->kclx)});
                };
                // ZB posts an in and an out in the same room, netting zero; DB moves stock out of
                // r into other.
                if (k->dir == 0) {
                    move(room(r), 1);
                    move(room(r), -1);
                } else if (k->dir == 2) {
                    move(room(r), -1);
                    move(room(other), 1);
                } else {
                    move(room(r), k->dir);
                }
                // Counts bill lines, not ledger rows, so a DB or ZB line still counts once against
                // targetLines.
                ++written;
            }
            // Only transfers record a second room in roomout_id.
            heads.add({id, QString(k->flag), QString(k->kclx), room(r), k->dir == 2 ? room(other) : QStringLiteral(""), partner,
                       handler, QStringLiteral("admin"), date, money(total)});
        }
        // A stocktake per room and quarter, 20 goods each, gains and losses.
        Bulk pdHeads(c, "pd_bill", {"bill_id", "room_id", "input_date", "handle_man", "user_id", "total_money"});
        // Stocktakes fall on the 21st of March, June, September and December at 18:00 for each of
        // the 50 rooms.
        Bulk pdLines(c, "pd_bill_list", {"bill_id", "material_id", "pcbh", "dspdsl", "dsdnsl", "amount", "unit_price", "fact_money", "unit"});
        for (int r = 0; r < kRooms; ++r) {
            for (int q = 0; q < 4; ++q) {
                const QString id = QStringLiteral("PD%1_%2").arg(r).arg(q);
                pdHeads.add({id, room(r), first.addMonths(3 * q + 2).addDays(20).toString(Qt::ISODate) + QStringLiteral(" 18:00:00"), QStringLiteral("E001"), QStringLiteral("admin"), QStringLiteral("0")});
                for (int i = 0; i < 20; ++i) {
                    // Picks a block of 20 consecutive goods, so the 20 lines of one stocktake
                    // never repeat a good; a draw of 3 gives G0061 to G0080.
                    const QString g = goods(rng.below(kGoods / 20) * 20 + i);
                    // diff runs from -2 to 2; the counted quantity is 10 + diff against a book
                    // quantity of 10, valued at 6 each, so diff = -2 gives "-12.00".
                    const int diff = rng.below(5) - 2;
                    pdLines.add({id, g, QStringLiteral(""), 10 + diff, 10, diff, QStringLiteral("6"), money(diff * 600), QStringLiteral("副")});
                    moves.add({QStringLiteral("P"), id, g, QStringLiteral(""), room(r), QStringLiteral(""), diff, QStringLiteral("6"), money(diff * 600), QStringLiteral("PD")});
                }
            }
        }
        // Price adjustments: value rows in every room.
        Bulk tjHeads(c, "tj_bill", {"bill_id", "input_date", "handle_man", "user_id", "total_money"});
        // Each adjustment falls on the 10th of a month at 09:00 and touches 10 goods in all 50
        // rooms, giving 12 × 10 × 50 = 6,000 value-only ledger rows with zero quantity.
        for (int t = 0; t < 12; ++t) {
            const QString id = QStringLiteral("TJ%1").arg(t);
            tjHeads.add({id, first.addMonths(t).addDays(9).toString(Qt::ISODate) + QStringLiteral(" 09:00:00"), QStringLiteral("E001"), QStringLiteral("admin"), QStringLiteral("0")});
            for (int i = 0; i < 10; ++i)
                for (int r = 0; r < kRooms; ++r)
                    moves.add({QStringLiteral("T"), id, goods(t * 10 + i), QStringLiteral(""), room(r), QStringLiteral(""), 0, QStringLiteral("0"), QStringLiteral("1.50"), QStringLiteral("TJ")});
        }
        // The INSERT … SELECT below reads store_move, so every pending batch must reach the tables
        // first; the destructors would run only when the lambda ends.
        heads.flush(), lines.flush(), moves.flush(), pdHeads.flush(), pdLines.flush(), tjHeads.flush();
        // Stock on hand as the ledger gives it.
        db::exec(c, "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num, kc_money) SELECT room_id, "
                    "material_id, pcbh, SUM(qty), SUM(cb_money) FROM store_move WHERE room_id <> ? GROUP BY room_id, material_id, pcbh",
                 {QStringLiteral("")});
        // The ledger rows' book dates and the month-end balances, as posting keeps them.
        ledger::rebuildBookStock(c);
        std::printf("generated: %d bills, %d lines\n", bill, written);
    });
    // Runs after the write finishes, so planner statistics cover the generated rows before any
    // report is timed.
    db::exec(c, "ANALYZE");
}

struct Run {
    const char *proc;
    bool summary; // whole year, all rooms; otherwise one month of one room
};
// 15 summaries followed by 11 details.
const Run kRuns[] = {
    {"jxc_rep_spcghz", true},       {"jxc_rep_ghsghhz", true},     {"jxc_rep_cgnbb", true},
    {"jxc_rep_spxshz", true},       {"jxc_rep_khxshz", true},      {"jxc_rep_ywyxshz", true},
    {"jxc_rep_xsmlhz_ankh", true},  {"jxc_rep_xsmlhz_ansp", true}, {"jxc_rep_xsmlhz_anywy", true},
    {"jxc_rep_ywyyjb", true},       {"jxc_rep_lingtuiliaohz", true}, {"jxc_rep_sppdhz", true},
    {"jxc_rep_ckhphw", true},       {"jxc_rep_zmkchz", true},      {"jxc_rep_zmkcslhz", true},
    {"jxc_rep_spcgmx", false},      {"jxc_rep_ghsghmx", false},    {"jxc_rep_spxsmx", false},
    {"jxc_rep_khxsmx", false},      {"jxc_rep_ywyxsmx", false},    {"jxc_rep_xsmlhz_andd", false},
    {"jxc_rep_xsmlmxb", false},     {"jxc_rep_lingtuiliaomx", false}, {"jxc_rep_sppdmx", false},
    {"jxc_rep_zmkcmxb", false},     {"jxc_rep_zmkcslmxb", false},
};

// Writes the report's result rows of the run's operator to the VEX_BENCH_ROWS folder.
void writeRows(const QSqlDatabase &c, const char *proc)
{
    const QString folder = qEnvironmentVariable("VEX_BENCH_ROWS");
    if (folder.isEmpty())
        return;
    // jxc_rep_spcghz writes to rep_spcghz; procedures without such a table produce no file.
    const QString table = QString::fromLatin1(proc).replace(QLatin1String("jxc_rep_"), QLatin1String("rep_"));
    if (!c.tables().contains(table, Qt::CaseInsensitive))
        return;
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + QLatin1String(proc) + QLatin1String(".txt"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Only the admin operator's rows, in id order, so the file follows the order the report wrote
    // them.
    db::Result q = db::exec(c, QStringLiteral("SELECT * FROM %1 WHERE czybh = ? ORDER BY id").arg(table),
                            {QStringLiteral("admin")});
    while (q.next()) {
        QStringList cells;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            if (rec.fieldName(i) != QLatin1String("id"))
                cells << q.value(i).toString();
        f.write(cells.join(QLatin1Char('\t')).toUtf8() + '\n');
    }
}

void BM_Report(benchmark::State &state, const Run run)
{
    const QSqlDatabase c = data();
    double best = 1e9;
    for (auto _ : state) {
        // A fresh call each round, so no parameter value carries over between rounds.
        auto call = db::ProcCall::of(run.proc);
        // Summaries pass an empty room and the whole of 2026; details pass room R07 and June.
        const QMap<QString, QString> values{{"@kfbm", run.summary ? QStringLiteral("") : QStringLiteral("R07")},
                                            {"@datetime_b", run.summary ? QStringLiteral("2026-01-01 00:00:01") : QStringLiteral("2026-06-01 00:00:01")},
                                            {"@datetime_e", run.summary ? QStringLiteral("2026-12-31 23:59:59") : QStringLiteral("2026-06-30 23:59:59")},
                                            {"@czybh", QStringLiteral("admin")}};
        // Only the parameters the procedure declares are set; the others keep the call's defaults.
        for (const db::ProcParam &p : call.params())
            if (values.contains(p.name))
                call.set(p.name, values.value(p.name));
        QElapsedTimer t;
        t.start();
        // The timed span includes opening and finishing the write, not just the procedure body.
        db::Write(c).run([&] { call.run(c); });
        const double s = t.nsecsElapsed() / 1e9;
        // Required because the benchmark is registered with UseManualTime.
        state.SetIterationTime(s);
        best = std::min(best, s);
    }
    // Runs once after the last round, so the file holds that round's rows.
    writeRows(c, run.proc);
    bool room = false;
    for (const db::ParamDecl &d : db::procParams(run.proc))
        room = room || d.name == QLatin1String("@kfbm");
    // A detail whose procedure takes no @kfbm is labelled as covering all rooms, matching what it
    // was actually run over.
    figures[QString::fromLatin1(run.proc) + (run.summary ? " (year, all rooms)" : room ? " (June, room R07)" : " (June, all rooms)")] = best;
}

void BM_PeriodTable(benchmark::State &state, const char *when, const char *flag)
{
    const QSqlDatabase c = data();
    double best = 1e9;
    for (auto _ : state) {
        auto call = db::ProcCall::of("yj_reporttmp");
        // when and flag come from registration: "2026-06" with "1" for the month and "2026" with
        // "0" for the year.
        call.set("@kfbm", "R07").set("@tjshijian", when).set("@reportflag", flag);
        QElapsedTimer t;
        t.start();
        db::Write(c).run([&] { call.run(c); });
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        best = std::min(best, s);
    }
    // Keyed by the period, so the month and year runs keep separate figures.
    figures[QStringLiteral("yj_reporttmp %1 (room R07)").arg(when)] = best;
}

// Where the time of the book-stock detail goes: the rows it wrote are copied aside, then written again into the
// result table as the report writes them (its identity ids and indexes), rolled back each time. The report's time
// less this is the time of the statement's reading and computing.
void BM_DetailInsert(benchmark::State &state)
{
    const QSqlDatabase c = data();
    const QString columns = QStringLiteral("czybh, flag, bill_id, bill_type, input_date, material_id, material_name, "
                                           "material_unit, bqr_amount, bqr_cbj, bqr_money, bqc_amount, bqc_cbj, bqc_money, "
                                           "qm_amount, qm_cbj, qm_money");
    vextest::seed(c, "DROP TABLE IF EXISTS detail_rows");
    // WHERE 1 = 0 gives an empty table with the result table's column types plus ord, which holds
    // the original id.
    vextest::seed(c, QStringLiteral("CREATE TEMPORARY TABLE detail_rows AS SELECT id AS ord, %1 FROM rep_zmkcmxb WHERE 1 = 0")
                    .arg(columns));
    db::Write(c).run([&] {
        // Copies the rows the last jxc_rep_zmkcmxb round left in the result table.
        db::exec(c, QStringLiteral("INSERT INTO detail_rows SELECT id, %1 FROM rep_zmkcmxb WHERE czybh = ?").arg(columns),
                 {QStringLiteral("admin")});
    });
    const qint64 rows = db::scalar(c, "SELECT COUNT(*) FROM detail_rows").toLongLong();
    double best = 1e9;
    // Thrown to roll each round back.
    struct Undone {};
    for (auto _ : state) {
        try {
            db::Write(c).run([&] {
                // The DELETE runs before the timer starts, so only the insert is measured.
                db::exec(c, "DELETE FROM rep_zmkcmxb WHERE czybh = ?", {QStringLiteral("admin")});
                QElapsedTimer t;
                t.start();
                db::exec(c,
                         QStringLiteral("INSERT INTO rep_zmkcmxb (%1) SELECT %1 FROM detail_rows ORDER BY ord").arg(columns));
                const double s = t.nsecsElapsed() / 1e9;
                state.SetIterationTime(s);
                best = std::min(best, s);
                throw Undone{};
            });
        } catch (const Undone &) {
        }
    }
    // The result table is left as it was, since every round's changes were undone.
    vextest::seed(c, "DROP TABLE detail_rows");
    // The label carries the row count, so the figure can be read per row.
    figures[QStringLiteral("jxc_rep_zmkcmxb: writing its %1 rows alone").arg(rows)] = best;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's SQL layer needs an application object before any connection opens.
    QCoreApplication app(argc, argv);
    // Consumes the benchmark flags before the benchmarks are registered.
    benchmark::Initialize(&argc, argv);
    // Must come before any ProcCall::of or procParams lookup.
    procedures::registerAll();
    const QString keep = qEnvironmentVariable("VEX_BENCH_DATA");
    QElapsedTimer t;
    t.start();
    // Without VEX_BENCH_DATA, a new account set is always generated from scratch.
    if (keep.isEmpty()) {
        set = std::make_unique<vextest::AccountSet>();
        generate(set->db());
    } else {
        kept = db::open(keep, QStringLiteral("kept"));
        // A database without store_bill gets the schema and an admin user, in whose name all
        // reports run.
        if (!kept.tables().contains(QStringLiteral("store_bill"), Qt::CaseInsensitive)) {
            schema::create(kept);
            db::Write(kept).run([&] {
                db::exec(kept, "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES (?, ?, ?, 'admin')",
                         {QStringLiteral("admin"), QStringLiteral("admin"), sys::MD5Hex(QStringLiteral("admin"))});
            });
        }
        // Generates only into an empty database, so a kept database with bills is read as it
        // stands.
        if (db::scalar(kept, "SELECT COUNT(*) FROM store_bill").toLongLong() == 0)
            generate(kept);
    }
    // Includes schema creation when that happened; it is zero-free only because timing started
    // before it.
    const double generation = t.nsecsElapsed() / 1e9;
    for (const Run &r : kRuns)
        benchmark::RegisterBenchmark(r.proc, BM_Report, r)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jxc_rep_zmkcmxb rows written alone", BM_DetailInsert)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("yj_reporttmp month", BM_PeriodTable, "2026-06", "1")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("yj_reporttmp year", BM_PeriodTable, "2026", "0")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    // Printed after all runs so that it sits next to the figures.
    std::printf("engine: %s, generation %.1f s\n", db::engineOf(data()) == db::Engine::PostgreSQL ? "PostgreSQL" : "SQLite",
                generation);
    // Names are padded to 50 characters so the seconds line up in one column.
    for (auto i = figures.constBegin(); i != figures.constEnd(); ++i)
        std::printf("%-50s %8.3f s\n", qPrintable(i.key()), i.value());
    // Drops the generated account set before the benchmark library shuts down.
    set.reset();
    benchmark::Shutdown();
    // The exit code comes from the wall-time check, not from the benchmarks.
    return vexbench::wallVerdict();
}
