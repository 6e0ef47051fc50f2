#include "platform/grid/excel.h"
#include "platform/grid/held_number.h"
#include "platform/sys/file_write.h"

#include "platform/grid/datagrid.h"
#include "platform/ui/ui.h"
#include "platform/sys/sys.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace grid {

namespace {

// ---- workbook records -----------------------------------------------------------------------------------------------
// The file is an Excel 97 workbook: a compound document holding one "Workbook" stream, which holds the workbook's
// global records (fonts, formats, the sheet's name, the table of texts) and one worksheet with a cell per value.
// Texts are UTF-16, so every character a user can type is kept.

constexpr int MaxRecordData = 8224;   // the most bytes a record carries; longer tables go on in CONTINUE records
constexpr int MaxCellText = 32767;    // the longest text a cell holds
constexpr int FirstCellFormat = 15;   // formats 0-14 are the built-in styles

class Records {
public:
    void u8(quint8 v) { out_.append(char(v)); }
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
    void raw(const QByteArray &b) { out_.append(b); }
    // A record whose data the caller writes right after; its length is fixed by end().
    void begin(quint16 type)
    {
        u16(type);
        lengthAt_ = out_.size();
        u16(0);
    }
    void end() { qToLittleEndian(quint16(out_.size() - lengthAt_ - 2), out_.data() + lengthAt_); }
    qsizetype size() const { return out_.size(); }
    QByteArray &bytes() { return out_; }
    const QByteArray &bytes() const { return out_; }
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, out_.data() + at); }

private:
    QByteArray out_;
    qsizetype lengthAt_ = 0;
};

bool fitsOneByte(const QString &s)
{
    for (const QChar ch : s)
        if (ch.unicode() > 0xFF)
            return false;
    return true;
}

// A string's characters: one byte each when every character fits, UTF-16 otherwise.
QByteArray characters(const QString &s, bool compressed)
{
    if (compressed)
        return s.toLatin1();
    QByteArray b(s.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        qToLittleEndian(s.at(i).unicode(), b.data() + 2 * i);
    return b;
}

void shortString(Records &r, const QString &s)
{
    const bool compressed = fitsOneByte(s);
    r.u8(quint8(s.size()));
    r.u8(compressed ? 0 : 1);
    r.raw(characters(s, compressed));
}

QString cellText(const QString &s)
{
    if (s.size() <= MaxCellText)
        return s;
    // Never cut a character outside the basic plane in two.
    return s.left(s.at(MaxCellText - 1).isHighSurrogate() ? MaxCellText - 1 : MaxCellText);
}

// The table of distinct texts the text cells refer to by number.
class SharedStrings {
public:
    quint32 index(const QString &text)
    {
        ++total_;
        const auto it = index_.constFind(text);
        if (it != index_.cend())
            return *it;
        const quint32 i = quint32(strings_.size());
        strings_ << text;
        index_.insert(text, i);
        return i;
    }

    // SST with its CONTINUE records, then EXTSST; `r` is the workbook stream from its start.
    void write(Records &r) const
    {
        const quint32 unique = quint32(strings_.size());
        const quint32 perBucket = std::max<quint32>(8, (unique + 127) / 128);
        QList<QPair<quint32, quint16>> buckets; // stream offset of the string, its offset in its record

        qsizetype recordStart = r.size();
        r.begin(0x00FC);
        r.u32(total_);
        r.u32(unique);
        auto room = [&] { return MaxRecordData - int(r.size() - recordStart - 4); };
        auto next = [&] {
            r.end();
            recordStart = r.size();
            r.begin(0x003C);
        };
        for (quint32 i = 0; i < unique; ++i) {
            const QString &s = strings_.at(i);
            const bool compressed = fitsOneByte(s);
            const int unit = compressed ? 1 : 2;
            // The length and the option byte are never split from the first character.
            if (room() < 3 + unit)
                next();
            if (i % perBucket == 0)
                buckets.append({quint32(r.size()), quint16(r.size() - recordStart)});
            r.u16(quint16(s.size()));
            r.u8(compressed ? 0 : 1);
            const QByteArray chars = characters(s, compressed);
            qsizetype done = 0;
            while (done < chars.size()) {
                int take = std::min<qsizetype>(room(), chars.size() - done) / unit * unit;
                // Readers decode each piece on its own: keep a surrogate pair in one piece.
                if (!compressed && done + take < chars.size() && take >= 2
                    && QChar::isHighSurrogate(qFromLittleEndian<quint16>(chars.constData() + done + take - 2)))
                    take -= 2;
                if (take <= 0) {
                    next();
                    r.u8(compressed ? 0 : 1); // a continued string repeats its option byte
                    continue;
                }
                r.raw(chars.mid(done, take));
                done += take;
            }
        }
        r.end();

        r.begin(0x00FF);
        r.u16(quint16(perBucket));
        for (const auto &[offset, inRecord] : buckets) {
            r.u32(offset);
            r.u16(inRecord);
            r.u16(0);
        }
        r.end();
    }

private:
    QStringList strings_;
    QHash<QString, quint32> index_;
    quint32 total_ = 0;
};

void bof(Records &r, quint16 kind)
{
    r.begin(0x0809);
    r.u16(0x0600); // Excel 97 and later
    r.u16(kind);   // 0x0005 workbook globals, 0x0010 worksheet
    r.u16(0x0DBB);
    r.u16(0x07CC);
    r.u32(0);
    r.u32(0x06);
    r.end();
}

void eof(Records &r)
{
    r.begin(0x000A);
    r.end();
}

void font(Records &r)
{
    r.begin(0x0031);
    r.u16(200); // 10 points
    r.u16(0);
    r.u16(0x7FFF);
    r.u16(400);
    r.u16(0);
    r.u8(0);
    r.u8(0);
    r.u8(0x86); // Chinese character set
    r.u8(0);
    shortString(r, QStringLiteral("宋体"));
    r.end();
}

void format(Records &r, bool style)
{
    static const char cell[] = "\x00\x00\x00\x00\x01\x00\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xC0\x20";
    static const char styleXf[] = "\x00\x00\x00\x00\xF5\xFF\x20\x00\x00\xF4\x00\x00\x00\x00\x00\x00\x00\x00\xC0\x20";
    r.begin(0x00E0);
    r.raw(QByteArray(style ? styleXf : cell, 20));
    r.end();
}

class Sheet {
public:
    explicit Sheet(SharedStrings &strings) : strings_(strings) {}

    void text(int row, int col, const QString &value)
    {
        cell(0x00FD, row, col);
        cells_.u32(strings_.index(cellText(value)));
        cells_.end();
    }
    void number(int row, int col, double v)
    {
        cell(0x0203, row, col);
        cells_.f64(v);
        cells_.end();
    }
    void integer(int row, int col, qint64 v)
    {
        // The integer cell holds 30 bits; larger values go into a number cell.
        if (v < -536870912 || v > 536870911) {
            number(row, col, double(v));
            return;
        }
        cell(0x027E, row, col);
        cells_.u32(quint32(qint32(v)) * 4u + 2u);
        cells_.end();
    }

    void write(Records &r) const
    {
        bof(r, 0x0010);
        r.begin(0x0200); // dimensions: first row, last row + 1, first column, last column + 1
        r.u32(0);
        r.u32(quint32(rows_));
        r.u16(0);
        r.u16(quint16(cols_));
        r.u16(0);
        r.end();
        r.begin(0x023E); // window: grid lines, headers, selected sheet
        r.u16(0x06B6);
        r.u16(0);
        r.u16(0);
        r.u32(0x40);
        r.u16(0);
        r.u16(0);
        r.u32(0);
        r.end();
        r.raw(cells_.bytes());
        eof(r);
    }
    Records &records() { return cells_; }

private:
    void cell(quint16 type, int row, int col)
    {
        rows_ = std::max(rows_, row + 1);
        cols_ = std::max(cols_, col + 1);
        cells_.begin(type);
        cells_.u16(quint16(row));
        cells_.u16(quint16(col));
        cells_.u16(FirstCellFormat);
    }

    SharedStrings &strings_;
    Records cells_;
    int rows_ = 0, cols_ = 0;
};

QByteArray workbookStream(const Sheet &sheet, const SharedStrings &strings)
{
    Records r;
    bof(r, 0x0005);
    r.begin(0x0042); // code page: UTF-16
    r.u16(1200);
    r.end();
    r.begin(0x003D); // workbook window
    r.u16(0);
    r.u16(0);
    r.u16(0x3A5C);
    r.u16(0x23BE);
    r.u16(0x0038);
    r.u16(0);
    r.u16(0);
    r.u16(1);
    r.u16(0x0258);
    r.end();
    for (int i = 0; i < 5; ++i)
        font(r);
    for (int i = 0; i < FirstCellFormat; ++i)
        format(r, true);
    format(r, false);
    r.begin(0x0293); // the built-in style "Normal"
    r.u16(0x8000);
    r.u8(0);
    r.u8(0xFF);
    r.end();
    r.begin(0x0085); // the sheet: where its records start, visible worksheet, its name
    const qsizetype sheetOffsetAt = r.size();
    r.u32(0);
    r.u8(0);
    r.u8(0);
    shortString(r, QStringLiteral("Sheet1"));
    r.end();
    strings.write(r);
    eof(r);
    r.patch32(sheetOffsetAt, quint32(r.size()));
    sheet.write(r);
    return r.bytes();
}

// ---- compound document ----------------------------------------------------------------------------------------------
// 512-byte sectors; the one stream is kept at 4096 bytes or more so that it lives in ordinary sectors.

constexpr quint32 FreeSector = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatSector = 0xFFFFFFFD, DifatSector = 0xFFFFFFFC;
constexpr int SectorSize = 512;

void directoryEntry(Records &r, const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    const qsizetype at = r.size();
    for (const QChar ch : name)
        r.u16(ch.unicode());
    r.raw(QByteArray(64 - name.size() * 2, '\0'));
    r.u16(quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
    r.u8(type);
    r.u8(1);               // black
    r.u32(FreeSector);     // left sibling
    r.u32(FreeSector);     // right sibling
    r.u32(child);
    r.raw(QByteArray(16 + 4 + 8 + 8, '\0'));
    r.u32(start);
    r.u32(size);
    r.u32(0);
    Q_ASSERT(r.size() - at == 128);
}

QByteArray compoundDocument(QByteArray stream)
{
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    const quint32 streamSize = quint32(stream.size());
    const quint32 streamSectors = (streamSize + SectorSize - 1) / SectorSize;
    stream.append(QByteArray(qsizetype(streamSectors) * SectorSize - stream.size(), '\0'));

    // Sectors: the stream, one directory sector, the allocation table, its extension beyond 109 table sectors.
    quint32 fat = 1, difat = 0;
    for (;;) {
        const quint32 total = streamSectors + 1 + fat + difat;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = needFat;
        difat = needDifat;
    }
    const quint32 dirSector = streamSectors, firstFat = dirSector + 1, firstDifat = firstFat + fat;

    Records r;
    r.raw(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    r.raw(QByteArray(16, '\0'));
    r.u16(0x003E);
    r.u16(0x0003);
    r.u16(0xFFFE);
    r.u16(9); // 512-byte sectors
    r.u16(6); // 64-byte mini sectors
    r.raw(QByteArray(6, '\0'));
    r.u32(0);
    r.u32(fat);
    r.u32(dirSector);
    r.u32(0);
    r.u32(4096);
    r.u32(EndOfChain);
    r.u32(0);
    r.u32(difat ? firstDifat : EndOfChain);
    r.u32(difat);
    for (quint32 i = 0; i < 109; ++i)
        r.u32(i < fat ? firstFat + i : FreeSector);

    r.raw(stream);

    directoryEntry(r, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    directoryEntry(r, QStringLiteral("Workbook"), 2, FreeSector, 0, streamSize);
    directoryEntry(r, QString(), 0, FreeSector, 0, 0);
    directoryEntry(r, QString(), 0, FreeSector, 0, 0);

    for (quint32 s = 0; s < fat * 128; ++s) {
        if (s < streamSectors)
            r.u32(s + 1 < streamSectors ? s + 1 : EndOfChain);
        else if (s == dirSector)
            r.u32(EndOfChain);
        else if (s < firstDifat)
            r.u32(FatSector);
        else if (s < firstDifat + difat)
            r.u32(DifatSector);
        else
            r.u32(FreeSector);
    }
    for (quint32 d = 0; d < difat; ++d) {
        for (quint32 k = 0; k < 127; ++k) {
            const quint32 i = 109 + d * 127 + k;
            r.u32(i < fat ? firstFat + i : FreeSector);
        }
        r.u32(d + 1 < difat ? firstDifat + d + 1 : EndOfChain);
    }
    return r.bytes();
}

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
           && grid->dataset()->hasRecord(0);
}

// Whether the grid holds more records than a sheet takes: read as far as the sheet reaches, never waiting for the
// count of a long list.
bool beyondSheet(const DataGrid *grid)
{
    return grid->dataset()->hasRecord(MaxExportRecords);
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

// Replaces the file with the grid's records. The file is written beside the target under a temporary name and
// takes the target's place only when complete, so a failed write leaves the previous file as it was.
// A failure is reported and gives false.
bool writeFile(DataGrid *grid, const QString &mode, const QString &path)
{
    const QByteArray bytes = gridToBiff(grid, mode);
    QSaveFile file(path);
    // Unbuffered: every write reaches the disk through the file, so a full disk is seen before the commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        ui::error(QStringLiteral("无法创建文件 %1（%2），导出失败！")
                      .arg(path, sys::writeFailureText(file.error(), file.errorString())));
        return false;
    }
    file.setPermissions(QFileDevice::Permissions(sys::ownerOnlyPermissions)); // the rows are account data
    if (!sys::writeAll(file, bytes) || !file.commit()) {
        const QString why = sys::writeFailureText(file.error(), file.errorString());
        file.cancelWriting();
        ui::error(QStringLiteral("写入文件 %1 出错（%2），导出失败！").arg(path, why));
        return false;
    }
    return true;
}

} // namespace

QByteArray gridToBiff(const DataGrid *grid, const QString &mode, int maxRecords)
{
    SharedStrings strings;
    Sheet w(strings);
    const QList<int> cols = exportedColumns(grid, mode);
    for (int k = 0; k < cols.size(); ++k)
        w.text(0, k, grid->column(cols[k]).title);
    const Dataset *ds = grid->dataset();
    if (ds && ds->isOpen()) {
        QList<int> fields;
        for (int c : cols)
            fields << ds->fieldIndex(grid->column(c).fieldName);
        w.records().bytes().reserve(qsizetype(std::min(ds->rowCount(), maxRecords)) * cols.size() * 16);
        // Each row asked for before it is read: a record found gone on the way is left out, not written blank.
        for (int r = 0; r < maxRecords && ds->hasRecord(r); ++r) {
            for (int k = 0; k < cols.size(); ++k) {
                const int f = fields[k];
                if (f < 0) {
                    w.text(r + 1, k, QString());
                    continue;
                }
                const FieldKind kind = ds->field(f).kind;
                if (isIntegerKind(kind) || isFloatKind(kind)) {
                    // The value decides the cell: an integer kind may hold a later fraction (see heldNumber).
                    const auto n = heldNumber(ds->value(r, f));
                    if (isIntegerKind(kind) && (!n || n->whole))
                        w.integer(r + 1, k, n ? *n->whole : 0);
                    else
                        w.number(r + 1, k, n ? n->approx : 0);
                } else {
                    w.text(r + 1, k, ds->displayText(r, f));
                }
            }
        }
    }
    return compoundDocument(workbookStream(w, strings));
}

bool ExportGridToExcel(DataGrid *grid, const QString &mode)
{
    if (!canExport(grid))
        return false;
    if (beyondSheet(grid)) {
        ui::info(QStringLiteral("提示"),
                 QStringLiteral("由于数据量太多,Excel电子表格只能容纳最前面的65535条资料,操作失败"));
        return false;
    }
    const QString path = askFileName(grid);
    if (path.isEmpty())
        return false;
    const int current = grid->currentRow();
    const bool ok = writeFile(grid, mode, path);
    if (current >= 0 && grid->dataset()->hasRecord(current))
        grid->setCurrentRow(current);
    return ok;
}

bool ExportGridToExcelAsk(DataGrid *grid, const QString &mode)
{
    if (!canExport(grid))
        return false;
    if (beyondSheet(grid)
        && !ui::ask(QStringLiteral("提示"), QStringLiteral("由于数据量太多,Excel电子表格只能容纳最前面的65535条资料,"
                                                         "之后的资料无法导出,确认要导出吗!")))
        return false;
    const QString path = askFileName(grid);
    if (path.isEmpty())
        return false;
    const int current = grid->currentRow();
    const bool ok = writeFile(grid, mode, path);
    if (current >= 0 && grid->dataset()->hasRecord(current))
        grid->setCurrentRow(current);
    return ok;
}

} // namespace grid
