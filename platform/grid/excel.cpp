#include "platform/grid/excel.h"

#include "platform/grid/datagrid.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace grid {

namespace {

class BiffWriter {
public:
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out_.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out_.append(b, 4);
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        out_.append(b, 8);
    }
    void bof()
    {
        u16(0x0809);
        u16(8);
        u16(0x0000);
        u16(0x0010);
        u16(0x0000);
        u16(0x0000);
    }
    void eof()
    {
        u16(0x000A);
        u16(0);
    }
    void label(int row, int col, const QString &text)
    {
        // Plain ASCII is the same in GBK: skip the codec for the many codes and numbers.
        bool ascii = true;
        for (const QChar ch : text)
            if (ch.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        QByteArray bytes = ascii ? text.toLatin1() : sys::toGbk(text);
        if (bytes.size() > 0xFFFF - 8)
            bytes.truncate(0xFFFF - 8);
        u16(0x0204);
        u16(quint16(8 + bytes.size()));
        u16(quint16(row));
        u16(quint16(col));
        u16(0);
        u16(quint16(bytes.size()));
        out_.append(bytes);
    }
    void number(int row, int col, double v)
    {
        u16(0x0203);
        u16(14);
        u16(quint16(row));
        u16(quint16(col));
        u16(0);
        f64(v);
    }
    void integer(int row, int col, qint64 v)
    {
        // The integer cell holds 30 bits; larger values go into a number cell.
        if (v < -536870912 || v > 536870911) {
            number(row, col, double(v));
            return;
        }
        u16(0x027E);
        u16(10);
        u16(quint16(row));
        u16(quint16(col));
        u16(0);
        u32(quint32(qint32(v)) * 4u + 2u);
    }
    QByteArray &bytes() { return out_; }

private:
    QByteArray out_;
};

QList<int> exportedColumns(const DataGrid *grid, const QString &mode)
{
    QList<int> cols;
    for (int i = 0; i < grid->columnCount(); ++i)
        if (mode == QLatin1String("0") || grid->column(i).visible)
            cols << i;
    return cols;
}

bool canExport(const DataGrid *grid)
{
    return grid && grid->columnCount() > 0 && grid->dataset() && grid->dataset()->isOpen()
           && grid->dataset()->recordCount() > 0;
}

const QString DialogTitle = QStringLiteral("输入导出数据的Excel电子表格文件名称");
const QString DialogFilter = QStringLiteral("Microsoft Excel电子表格文件 (*.XLS *.xls)");

QString askFileName(DataGrid *grid)
{
    QString path = ui::getSaveFileName(grid ? grid->window() : nullptr, DialogTitle, QString(), DialogFilter);
    if (path.isEmpty())
        return path;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".XLS");
    return path;
}

// Replaces the file with the grid's records. A failure is reported and gives false.
bool writeFile(DataGrid *grid, const QString &mode, const QString &path)
{
    const QByteArray bytes = gridToBiff(grid, mode);
    if (QFile::exists(path) && !QFile::remove(path)) {
        ui::error(QStringLiteral("无法替换文件 %1，导出失败！").arg(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ui::error(QStringLiteral("无法创建文件 %1（%2），导出失败！").arg(path, file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.close();
        ui::error(QStringLiteral("写入文件 %1 出错（%2），导出失败！").arg(path, why));
        return false;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        ui::error(QStringLiteral("写入文件 %1 出错（%2），导出失败！").arg(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace

QByteArray gridToBiff(const DataGrid *grid, const QString &mode, int maxRecords)
{
    BiffWriter w;
    w.bof();
    const QList<int> cols = exportedColumns(grid, mode);
    for (int k = 0; k < cols.size(); ++k)
        w.label(0, k, grid->column(cols[k]).title);
    const Dataset *ds = grid->dataset();
    if (ds && ds->isOpen()) {
        QList<int> fields;
        for (int c : cols)
            fields << ds->fieldIndex(grid->column(c).fieldName);
        const int n = std::min(ds->recordCount(), maxRecords);
        w.bytes().reserve(w.bytes().size() + qsizetype(n) * cols.size() * 16);
        for (int r = 0; r < n; ++r) {
            for (int k = 0; k < cols.size(); ++k) {
                const int f = fields[k];
                if (f < 0) {
                    w.label(r + 1, k, QString());
                    continue;
                }
                const FieldKind kind = ds->field(f).kind;
                if (isIntegerKind(kind))
                    w.integer(r + 1, k, ds->value(r, f).toLongLong());
                else if (isFloatKind(kind))
                    w.number(r + 1, k, ds->value(r, f).toDouble());
                else
                    w.label(r + 1, k, ds->displayText(r, f));
            }
        }
    }
    w.eof();
    return w.bytes();
}

bool ExportGridToExcel(DataGrid *grid, const QString &mode)
{
    if (!canExport(grid))
        return false;
    if (grid->dataset()->recordCount() > MaxExportRecords) {
        ui::info(QStringLiteral("提示"),
                 QStringLiteral("由于数据量太多,Excel电子表格只能容纳最前面的65535条资料,操作失败"));
        return false;
    }
    const QString path = askFileName(grid);
    if (path.isEmpty())
        return false;
    const int current = grid->currentRow();
    const bool ok = writeFile(grid, mode, path);
    if (current >= 0 && current < grid->dataset()->recordCount())
        grid->setCurrentRow(current);
    return ok;
}

bool ExportGridToExcelAsk(DataGrid *grid, const QString &mode)
{
    if (!canExport(grid))
        return false;
    if (grid->dataset()->recordCount() > MaxExportRecords
        && !ui::ask(QStringLiteral("提示"), QStringLiteral("由于数据量太多,Excel电子表格只能容纳最前面的65535条资料,"
                                                         "之后的资料无法导出,确认要导出吗!")))
        return false;
    const QString path = askFileName(grid);
    if (path.isEmpty())
        return false;
    const int current = grid->currentRow();
    const bool ok = writeFile(grid, mode, path);
    if (current >= 0 && current < grid->dataset()->recordCount())
        grid->setCurrentRow(current);
    return ok;
}

} // namespace grid
