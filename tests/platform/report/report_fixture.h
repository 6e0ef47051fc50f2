// Shared helpers of the report tests: template files in a temporary folder, small datasets, outside tools.
#pragma once
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/ui.h"
#include "tests/support/source_folder.h"
#include "tests/support/support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace reporttest {

inline QString sourceDir()
{
    return vextest::sourceFolder();
}

inline QString shipped(const QString &name)
{
    return QDir(sourceDir()).filePath(QStringLiteral("printtable/") + name);
}

// A dataset with named fields (kinds from the first row's values) and rows.
inline std::unique_ptr<grid::Dataset> model(const QStringList &fields, const QList<QVariantList> &rows)
{
    auto m = std::make_unique<grid::Dataset>();
    QList<grid::Field> fs;
    for (int c = 0; c < fields.size(); ++c) {
        const QVariant first = rows.isEmpty() ? QVariant() : rows.first().value(c);
        const grid::FieldKind kind = grid::kindOfMetaType(first.typeId());
        fs.append({fields[c], kind == grid::FieldKind::Unknown ? grid::FieldKind::String : kind});
    }
    std::vector<std::vector<QVariant>> data;
    for (const auto &r : rows)
        data.emplace_back(r.begin(), r.end());
    m->setRows(fs, std::move(data));
    return m;
}

// Lines of a bill: material_id, material_name, material_no, unit, amount, unit_price, fact_money.
inline std::unique_ptr<grid::Dataset> billLines(int n)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantList{QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')),
                             QStringLiteral("镜架%1号").arg(i), QStringLiteral("M-%1").arg(i), QStringLiteral("副"),
                             i, 2.5, i * 2.5};
    return model({QStringLiteral("material_id"), QStringLiteral("material_name"), QStringLiteral("material_no"),
                  QStringLiteral("unit"), QStringLiteral("amount"), QStringLiteral("unit_price"),
                  QStringLiteral("fact_money")},
                 rows);
}

class Folder {
public:
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QString path(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Runs an outside tool; fails the test when it is not installed.
inline bool tool(const QString &program, const QStringList &args, QString *out)
{
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is not installed (scripts/setup installs poppler-utils and "
                      << "zbar-tools)";
        return false;
    }
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit;
}

// The text of every page of a PDF (pdftotext ends each page with a form feed).
inline QStringList pdfPages(const QString &pdf)
{
    QString out;
    if (!tool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                            QStringLiteral("-")},
              &out))
        return {};
    QStringList pages = out.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace reporttest
