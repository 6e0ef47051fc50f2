// Shared pieces of the grid tests: a window holding a grid over an in-memory dataset, layouts in a temporary
// settings folder, and readers of the spreadsheet files.
#pragma once
#include "platform/grid/datagrid.h"
#include "platform/grid/layout.h"
#include "platform/sys/sys.h"
#include "tests/support/support.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtEndian>
#include <cstring>

// A window like those of the programs: the layout key is its class name followed by the grid's name.
class TForm_yxprovider : public QWidget {
    Q_OBJECT
public:
    TForm_yxprovider()
    {
        resize(600, 300);
        auto *lay = new QVBoxLayout(this);
        auto *panel = new QWidget(this); // grids usually sit on a panel of the window
        panel->setObjectName("Panel1");
        auto *inner = new QVBoxLayout(panel);
        inner->setContentsMargins(0, 0, 0, 0);
        DBGridEh1 = new grid::DataGrid(panel);
        DBGridEh1->setObjectName("DBGridEh1");
        inner->addWidget(DBGridEh1);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(panel);
        ADOQuery1 = new grid::Dataset(this);
        DBGridEh1->setDataset(ADOQuery1);
    }
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQuery1;
};

// Layouts go to a temporary folder, never to the user's settings.
class SettingsFolder {
public:
    SettingsFolder() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path()); }
    QString path() const { return dir_.path(); }
private:
    QTemporaryDir dir_;
};

class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm_yxprovider>();
        grid = form->DBGridEh1;
        ds = form->ADOQuery1;
    }
    // Rows of goods: code, name, amount (integer), price (money), date.
    void fillGoods()
    {
        using grid::FieldKind;
        ds->setRows({{"material_id", FieldKind::String},
                     {"material_name", FieldKind::String},
                     {"amount", FieldKind::Integer},
                     {"price", FieldKind::Currency},
                     {"input_date", FieldKind::String}},
                    {{"001", "Apple镜片", 3, 12.5, "2024-01-05"},
                     {"002", "banana镜架", 1, 30.0, "2024-02-01"},
                     {"003", "镜布", 2, 0.75, "2023-12-31"}});
    }
    QList<grid::Column> goodsColumns() const
    {
        return {{.fieldName = "material_id", .title = "商品编号", .width = 80},
                {.fieldName = "material_name", .title = "商品名称", .width = 120},
                {.fieldName = "amount", .title = "数量", .width = 60},
                {.fieldName = "price", .title = "单价", .width = 60},
                {.fieldName = "input_date", .title = "日期", .width = 90}};
    }
    QStringList column(const QString &field) const
    {
        QStringList out;
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->displayText(r, ds->fieldIndex(field));
        return out;
    }
    SettingsFolder settings;
    ui::Script script;
    std::unique_ptr<TForm_yxprovider> form;
    grid::DataGrid *grid = nullptr;
    grid::Dataset *ds = nullptr;
};

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed (scripts/setup installs python3-xlrd and gnumeric): "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// The sheet as Gnumeric reads it, one line of comma-separated cells a row.
inline QStringList readWithGnumeric(const QString &path)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("out.csv");
    run(QStringLiteral("ssconvert"), {"--export-type=Gnumeric_stf:stf_csv", path, csv});
    QStringList lines = QString::fromUtf8(readAll(csv)).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

