// `vexdb lenses` on files of growing size whose last row is bad: the time to the refusal and the memory the load
// takes (the peak resident size above what the process held before it), on SQLite and (when VEX_TEST_PG names a
// server) on PostgreSQL. A row bad in itself (a price that is no number) is refused by the first reading, before
// anything is written; a row that covers the powers of an earlier row is refused while writing, and everything
// written before it is rolled back. The memory should stay the same for every size. Sizes in MB are the argument.
#include "database/accountsets/lens_import.h"
#include "tests/support/support.h"
#include "bench/bench_wall.h"
#include "platform/db/write.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression re(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)),
                                QRegularExpression::MultilineOption);
    return re.match(QString::fromLatin1(f.readAll())).captured(1).toLongLong();
}

// Sets the peak resident size back to the present one.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

enum class LastRow { BadAlone, CoversAnEarlierRow };

// A well-formed lens table of about `megabytes`, one variety per row, then the bad row.
QString writeTable(const QTemporaryDir &dir, qint64 megabytes, LastRow last)
{
    const QString path = dir.filePath(QStringLiteral("lenses.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(accountsets::lensFileColumns().join(',').toUtf8() + "\n");
    for (qint64 i = 0; f.size() < megabytes * 1024 * 1024; ++i)
        f.write(QStringLiteral("01,100000002,V%1,膜层%1,蔡司,近视,0,0,0,0,260,780\n").arg(i, 7, 10, QLatin1Char('0'))
                    .toUtf8());
    f.write(last == LastRow::BadAlone ? "01,100000002,VLAST,膜层,蔡司,近视,0,0,0,0,260,七百八\n"
                                      : "01,100000002,V0000000,膜层0000000,蔡司,近视,0,0,0,0,260,780\n");
    return path;
}

void loadTable(benchmark::State &state, bool postgres, LastRow last)
{
    const QByteArray pg = qgetenv("VEX_TEST_PG");
    if (postgres && pg.isEmpty()) {
        state.SkipWithError("VEX_TEST_PG is not set");
        return;
    }
    if (!postgres)
        qunsetenv("VEX_TEST_PG");
    std::optional<vextest::AccountSet> set;
    set.emplace();
    if (!pg.isEmpty())
        qputenv("VEX_TEST_PG", pg);
    db::Write(set->db()).run([&] {
        db::exec(set->db(), "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('100000002', '1', '蔡司')");
    });
    QTemporaryDir dir;
    const QString path = writeTable(dir, state.range(0), last);
    qint64 peakKb = 0;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const qint64 before = statusKb("VmRSS");
        resetPeak();
        try {
            accountsets::loadLenses(set->db(), file);
            state.SkipWithError("the bad last row was loaded");
        } catch (const db::Error &) {
        }
        peakKb = std::max(peakKb, statusKb("VmHWM") - before);
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    state.counters["peak_MB"] = double(peakKb) / 1024;
}

void BM_LensBadLastRowSqlite(benchmark::State &state) { loadTable(state, false, LastRow::BadAlone); }
BENCHMARK(BM_LensBadLastRowSqlite)->Arg(1)->Arg(4)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_LensBadLastRowPostgres(benchmark::State &state) { loadTable(state, true, LastRow::BadAlone); }
BENCHMARK(BM_LensBadLastRowPostgres)->Arg(1)->Arg(4)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_LensOverlappingLastRowSqlite(benchmark::State &state) { loadTable(state, false, LastRow::CoversAnEarlierRow); }
BENCHMARK(BM_LensOverlappingLastRowSqlite)->Arg(1)->Arg(4)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_LensOverlappingLastRowPostgres(benchmark::State &state) { loadTable(state, true, LastRow::CoversAnEarlierRow); }
BENCHMARK(BM_LensOverlappingLastRowPostgres)->Arg(1)->Arg(4)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return vexbench::wallVerdict();
}
