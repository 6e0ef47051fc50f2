// Rendering a 500-line bill to PDF with the shipped bill template.
#include "platform/report/report.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString templatePath()
{
    return QStringLiteral(VEX_SOURCE_DIR) + QStringLiteral("/printtable/jp_rk1.frf");
}

void fill(QStandardItemModel &m, int rows)
{
    const QStringList fields = {"material_id", "material_name", "material_no", "unit", "amount", "unit_price",
                                "fact_money"};
    m.setColumnCount(fields.size());
    for (int c = 0; c < fields.size(); ++c)
        m.setHeaderData(c, Qt::Horizontal, fields.at(c), Qt::UserRole);
    for (int r = 0; r < rows; ++r) {
        QList<QStandardItem *> row;
        row << new QStandardItem(QStringLiteral("%1").arg(r + 1, 8, 10, QChar('0')))
            << new QStandardItem(QStringLiteral("树脂镜片 1.56 非球面 %1").arg(r))
            << new QStandardItem(QStringLiteral("XH-%1").arg(r)) << new QStandardItem(QStringLiteral("片"));
        auto *qty = new QStandardItem;
        qty->setData(2 + r % 5, Qt::DisplayRole);
        auto *price = new QStandardItem;
        price->setData(35.5, Qt::DisplayRole);
        auto *money = new QStandardItem;
        money->setData((2 + r % 5) * 35.5, Qt::DisplayRole);
        row << qty << price << money;
        m.appendRow(row);
    }
}

void BM_Bill500LinesToPdf(benchmark::State &state)
{
    QStandardItemModel lines;
    fill(lines, 500);
    QTemporaryDir dir;
    report::Report r;
    if (!r.load(templatePath())) {
        state.SkipWithError("template missing");
        return;
    }
    r.setVariable("var_bt", QStringLiteral("采购入库单"));
    r.setVariable("factory_name", QStringLiteral("明视眼镜连锁有限公司"));
    r.bindDataset("frDBDataSet_prn1", &lines);
    for (auto _ : state) {
        if (!r.exportPdf(dir.filePath("bill.pdf")))
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_Bill500LinesToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
