// Rendering a 500-line bill to PDF with the shipped bill template.
#include "bench/window_bench.h"
#include "platform/report/report.h"
#include "tests/support/source_folder.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times the PDF export of a bill report. The 500-row dataset is filled once, the template is
// loaded from the source tree, two header variables are set and the dataset is bound under the
// template's dataset name. Only exportPdf then runs inside the timed loop, and main hands the
// registered benchmark to vexbench::runWindowBenchmarks.
QString templatePath()
{
    return vextest::sourceFolder() + QStringLiteral("/printtable/jp_rk1.frf");
}

// Each row's seven values follow the column order given to setRows; for r = 3 the id is
// "00000004", amount is 2 + 3 % 5 = 5 and fact_money is 5 × 35.5 = 177.5.
void fill(grid::Dataset &m, int rows)
{
    using grid::FieldKind;
    std::vector<std::vector<QVariant>> data;
    for (int r = 0; r < rows; ++r)
        data.push_back({QStringLiteral("%1").arg(r + 1, 8, 10, QChar('0')),
                        QStringLiteral("树脂镜片 1.56 非球面 %1").arg(r), QStringLiteral("XH-%1").arg(r),
                        QStringLiteral("片"), 2 + r % 5, 35.5, (2 + r % 5) * 35.5});
    m.setRows({{"material_id", FieldKind::String},
               {"material_name", FieldKind::String},
               {"material_no", FieldKind::String},
               {"unit", FieldKind::String},
               {"amount", FieldKind::Integer},
               {"unit_price", FieldKind::BCD},
               {"fact_money", FieldKind::BCD}},
              std::move(data));
}

void BM_Bill500LinesToPdf(benchmark::State &state)
{
    grid::Dataset lines;
    fill(lines, 500);
    QTemporaryDir dir;
    report::Report r;
    if (!r.load(templatePath())) {
        state.SkipWithError("template missing");
        return;
    }
    r.setVariable("var_bt", QStringLiteral("采购入库单"));
    r.setVariable("factory_name", QStringLiteral("明视眼镜连锁有限公司"));
    // lines is declared before r, so it is destroyed after r and outlives every use of the address
    // the report holds.
    r.bindDataset("frDBDataSet1", &lines);
    for (auto _ : state) {
        // Every round overwrites the same file; a failed export marks the benchmark skipped.
        if (!r.exportPdf(dir.filePath("bill.pdf")))
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_Bill500LinesToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return vexbench::runWindowBenchmarks(argc, argv); }
