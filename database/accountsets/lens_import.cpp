#include "database/accountsets/lens_import.h"
#include "database/schema/upgrade.h"
#include "database/procedures/lens_codes.h"
#include "platform/db/db.h"
#include "platform/db/write_wall.h"
#include "platform/db/decimal.h"
#include "platform/db/engine_amounts.h"
#include "platform/db/write.h"
#include "platform/sys/sys.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <optional>
#include <utility>

namespace accountsets {

namespace {

using db::Decimal;

enum Column { Class, Supplier, Variety, VarietyName, Brand, Sign, SphereFrom, SphereTo, CylFrom, CylTo, Cost, Price };

// One line of the file: its number (of its first line, for a field spanning lines) and its fields.
struct Record {
    int line = 0;
    QStringList fields;
};

[[noreturn]] void refuse(int line, int column, const QString &why)
{
    const QStringList &titles = lensFileColumns();
    const QString title = column < titles.size() ? QStringLiteral("（%1）").arg(titles.at(column)) : QString();
    throw db::Error(QStringLiteral("第 %1 行第 %2 列%3：%4").arg(line).arg(column + 1).arg(title, why));
}

// A row of a lens table holds a few hundred bytes; a longer one is no such row, and reading stops there.
constexpr qint64 kMaxRowBytes = 8192;

// The records of a CSV file, read one at a time as the file is read, so a file that is no lens table is refused
// at its first bad row without being read further: fields separated by commas, a field in double quotes may hold
// commas, line breaks and "" for one quote; lines end with LF or CR LF. The text is UTF-8, with or without a
// byte-order mark, or GBK as spreadsheets on Chinese systems save CSV: the first line that is not plain ASCII (the
// title line) shows which. A line break byte is never part of a character in either, so each line is decoded alone.
class CsvReader {
public:
    explicit CsvReader(QIODevice &in) : in_(in) {}

    // The next record; false at the end of the file. A record longer than kMaxRowBytes is refused at the field
    // where it passes the limit.
    bool next(Record &out)
    {
        out = Record{line_, {}};
        QString field;
        bool quoted = false, fieldStarted = false, read = false;
        qint64 size = 0;
        const auto checkSize = [&] {
            if (size > kMaxRowBytes)
                refuse(out.line, int(out.fields.size()),
                       QStringLiteral("这一行超过 %1 个字节，不是品种表的行").arg(kMaxRowBytes));
        };
        for (;;) {
            qint64 bytes = 0;
            const QString text = readLine(kMaxRowBytes - size, &bytes);
            if (bytes == 0)
                break;
            read = true;
            size += bytes;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar ch = text.at(i);
                if (quoted) {
                    if (ch == QLatin1Char('"')) {
                        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                            field += ch;
                            ++i;
                        } else {
                            quoted = false;
                        }
                    } else {
                        if (ch == QLatin1Char('\n'))
                            ++line_;
                        field += ch;
                    }
                } else if (ch == QLatin1Char('"') && !fieldStarted) {
                    quoted = true;
                    fieldStarted = true;
                } else if (ch == QLatin1Char(',')) {
                    out.fields << field;
                    field.clear();
                    fieldStarted = false;
                } else if (ch == QLatin1Char('\n')) {
                    ++line_;
                    checkSize();
                    out.fields << field;
                    return true;
                } else if (ch != QLatin1Char('\r') || i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n')) {
                    field += ch;
                    fieldStarted = true;
                }
            }
            checkSize();
        }
        if (!read || !(fieldStarted || !field.isEmpty() || !out.fields.isEmpty()))
            return false;
        out.fields << field;
        return true;
    }

private:
    // The next line of the file with its line break, decoded; bytes says how many bytes it took, 0 at the end of
    // the file. No more than room + 1 bytes are read, so a line beyond the room is seen without being read whole.
    QString readLine(qint64 room, qint64 *bytes)
    {
        QByteArray raw;
        while (raw.size() <= room && !raw.endsWith('\n')) {
            const QByteArray part = in_.readLine(room + 2 - raw.size());
            if (part.isEmpty())
                break;
            raw += part;
        }
        *bytes = raw.size();
        if (std::exchange(first_, false) && raw.startsWith("\xEF\xBB\xBF")) {
            raw.remove(0, 3);
            encoding_ = Encoding::Utf8;
        }
        if (encoding_ == Encoding::Unknown
            && std::any_of(raw.cbegin(), raw.cend(), [](char c) { return uchar(c) >= 0x80; })) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8.decode(raw);
            encoding_ = utf8.hasError() ? Encoding::Gbk : Encoding::Utf8;
            if (encoding_ == Encoding::Utf8)
                return text;
        }
        return encoding_ == Encoding::Gbk ? sys::fromGbk(raw) : QString::fromUtf8(raw);
    }

    QIODevice &in_;
    int line_ = 1; // the number of the next line
    bool first_ = true;
    enum class Encoding { Unknown, Utf8, Gbk } encoding_ = Encoding::Unknown;
};

bool blank(const Record &r)
{
    for (const QString &f : r.fields)
        if (!f.trimmed().isEmpty())
            return false;
    return true;
}

// One row, checked: the variety and the powers and prices of its goods.
struct Row {
    int line = 0;
    QString classId, className, supplierId, variety, varietyName, brand;
    QList<QChar> signs;
    Decimal sphereFrom, sphereTo, cylFrom, cylTo, cost, price;
    // The first and last sphere and cylinder of the grids inside the ranges: the row's goods are every cell between.
    Decimal firstSphere, lastSphere, firstCyl, lastCyl;
    bool varietyStored = false;  // the set had the variety before the load
    bool varietyWritten = false; // an earlier row of the load wrote it

    QString varietyKey() const { return classId + '|' + supplierId + '|' + variety.toUpper(); }
};

// The spheres of the grid rows and the cylinders of the grid columns, ascending.
const QList<Decimal> &gridSpheres()
{
    static const QList<Decimal> spheres = [] {
        QList<Decimal> out;
        for (const QString &s : procedures::standardLensRows())
            out << *Decimal::parse(s);
        return out;
    }();
    return spheres;
}

const QList<Decimal> &gridCylinders()
{
    static const QList<Decimal> cylinders = procedures::shownLensCylinders();
    return cylinders;
}

// The grid values from `from` to `to`.
QList<Decimal> within(const QList<Decimal> &grid, Decimal from, Decimal to)
{
    QList<Decimal> out;
    for (const Decimal &d : grid)
        if (from <= d && d <= to)
            out << d;
    return out;
}

// A number of the file: plain decimal digits, not negative, within the range of a number column.
Decimal number(const Record &r, int column)
{
    const QString t = r.fields.at(column).trimmed();
    static const QRegularExpression plain(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    std::optional<Decimal> d;
    try {
        if (plain.match(t).hasMatch())
            d = Decimal::parse(t);
    } catch (const db::Error &) {
        refuse(r.line, column,
               QStringLiteral("“%1”太大：最大为 %2").arg(t, Decimal::fromRaw(Decimal::MaxRaw).toString()));
    }
    if (!d)
        refuse(r.line, column, t.isEmpty() ? QStringLiteral("不能为空") : QStringLiteral("“%1”不是不带符号的数").arg(t));
    return *d;
}

// A price the goods store: a number of the file that the set's engine keeps to its last decimal (on SQLite,
// 99999999999999.99 would be stored as 99999999999999.984375).
Decimal amount(const Record &r, int column, db::Engine engine)
{
    const Decimal d = number(r, column);
    if (!db::keepsAmount(engine, d))
        refuse(r.line, column, db::unkeptText(lensFileColumns().at(column), r.fields.at(column).trimmed()));
    return d;
}

// A power bound: a multiple of 0.25 from 0 to max.
Decimal power(const Record &r, int column, int maxHundredths)
{
    const Decimal d = number(r, column);
    const Decimal max = Decimal::fromInt(maxHundredths) / Decimal::fromInt(100);
    if (d.raw() % (Decimal::Scale / 4) != 0 || d > max)
        refuse(r.line, column,
               QStringLiteral("度数应为 0 至 %1 之间 0.25 的整数倍，现为 %2").arg(max.toString(), d.toString()));
    return d;
}

QString lensCode(const Row &row, QChar sign, Decimal sphere, Decimal cylinder)
{
    return procedures::lensMaterialId(row.classId, row.supplierId, row.variety, sign,
                                      procedures::lensSphereText(sphere), procedures::lensSphereText(cylinder));
}

// The rows written so far in this load, kept in the database rather than in memory, so a load takes the same memory
// for every size of file: a variety's first row and name, and the cells each row covers, to find a later row that
// names the variety otherwise or covers a cell again. The varieties the set has not got yet are written from here at
// the end, so the set's own varieties, looked up for every row, stay as many as before the load. The table is the
// connection's own and is emptied before and after each load.
class WrittenRows {
public:
    explicit WrittenRows(const QSqlDatabase &db) : db_(db)
    {
        // The work table is the lens load's own, made by the account-set tool inside its write.
        const db::ExemptWrites tool(db_, db::Exemption::AccountSetTools);
        db::exec(db_, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS lens_load_row (vkey TEXT NOT NULL, "
                                     "sign TEXT NOT NULL, line INTEGER NOT NULL, name TEXT NOT NULL, "
                                     "s_lo INTEGER NOT NULL, s_hi INTEGER NOT NULL, c_lo INTEGER NOT NULL, "
                                     "c_hi INTEGER NOT NULL, class_id TEXT NOT NULL, provider_id TEXT NOT NULL, "
                                     "jppz_id TEXT NOT NULL, new_variety INTEGER NOT NULL)"));
        db::exec(db_, QStringLiteral("CREATE INDEX IF NOT EXISTS lens_load_row_key ON lens_load_row (vkey, sign)"));
        clear();
    }
    void clear() { db::exec(db_, QStringLiteral("DELETE FROM lens_load_row")); }

    // The first row of the variety written before: its line and the name it gave.
    std::optional<std::pair<int, QString>> variety(const Row &row) const
    {
        QSqlQuery q = db::exec(db_,
                               QStringLiteral("SELECT line, name FROM lens_load_row WHERE vkey = ? "
                                              "ORDER BY line LIMIT 1"),
                               {row.varietyKey()});
        if (!q.next())
            return std::nullopt;
        return std::make_pair(q.value(0).toInt(), q.value(1).toString());
    }

    // The first cell of the row's (in the order the grid is written: sphere, then cylinder) that a row written
    // before covers, with that row's line.
    std::optional<std::pair<int, QString>> overlap(const Row &row, QChar sign) const
    {
        QSqlQuery q = db::exec(db_,
                               QStringLiteral("SELECT line, s_lo, c_lo FROM lens_load_row WHERE vkey = ? AND sign = ? "
                                              "AND s_lo <= ? AND s_hi >= ? AND c_lo <= ? AND c_hi >= ?"),
                               {row.varietyKey(), QString(sign), hundredths(row.lastSphere),
                                hundredths(row.firstSphere), hundredths(row.lastCyl), hundredths(row.firstCyl)});
        std::optional<std::pair<qint64, qint64>> first;
        int line = 0;
        while (q.next()) {
            const std::pair<qint64, qint64> cell{std::max(q.value(1).toLongLong(), hundredths(row.firstSphere)),
                                                 std::max(q.value(2).toLongLong(), hundredths(row.firstCyl))};
            if (!first || cell < *first) {
                first = cell;
                line = q.value(0).toInt();
            }
        }
        if (!first)
            return std::nullopt;
        const auto decimal = [](qint64 h) { return Decimal::fromRaw(h * (Decimal::Scale / 100)); };
        return std::make_pair(line, lensCode(row, sign, decimal(first->first), decimal(first->second)));
    }

    // newVariety: the row brings a variety the set has not got.
    void add(const Row &row, bool newVariety)
    {
        for (QChar sign : row.signs)
            db::exec(db_,
                     QStringLiteral("INSERT INTO lens_load_row (vkey, sign, line, name, s_lo, s_hi, c_lo, c_hi, "
                                    "class_id, provider_id, jppz_id, new_variety) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {row.varietyKey(), QString(sign), row.line, row.varietyName, hundredths(row.firstSphere),
                      hundredths(row.lastSphere), hundredths(row.firstCyl), hundredths(row.lastCyl), row.classId,
                      row.supplierId, row.variety, newVariety && sign == row.signs.first() ? 1 : 0});
    }

    // Writes the varieties the rows brought, each as its first row names it; returns how many.
    int writeNewVarieties()
    {
        return db::exec(db_, QStringLiteral("INSERT INTO provider_jppz (class_id, provider_id, jppz_id, jppz_name) "
                                            "SELECT class_id, provider_id, jppz_id, name FROM lens_load_row "
                                            "WHERE new_variety = 1"))
            .numRowsAffected();
    }

private:
    static qint64 hundredths(Decimal d) { return d.raw() / (Decimal::Scale / 100); }
    QSqlDatabase db_;
};

// What a row is checked against in the set: its classes and suppliers, read once each (a set has few of either).
class SetFacts {
public:
    // written: the rows this load has written so far, when it writes as it reads.
    explicit SetFacts(const QSqlDatabase &db, const WrittenRows *written = nullptr) : db_(db), written_(written) {}
    const WrittenRows *written() const { return written_; }
    const QSqlDatabase &db() const { return db_; }

    // The class's name; nullopt when the set has no such class.
    std::optional<QString> className(const QString &classId)
    {
        if (const auto it = classes_.constFind(classId); it != classes_.cend())
            return *it;
        const QVariant name =
            db::scalar(db_, QStringLiteral("SELECT class_name FROM material_class WHERE class_id = ?"), {classId});
        if (!name.isValid())
            return std::nullopt;
        return *classes_.insert(classId, name.toString());
    }

    bool supplierExists(const QString &supplierId)
    {
        if (suppliers_.contains(supplierId))
            return true;
        if (!db::scalar(db_, QStringLiteral("SELECT 1 FROM provider WHERE provider_id = ? AND flag = '1'"),
                        {supplierId})
                 .isValid())
            return false;
        suppliers_.insert(supplierId);
        return true;
    }

    // The name of the variety the set holds already; nullopt when it has none.
    std::optional<QString> storedVariety(const Row &row) const
    {
        const QVariant name =
            db::scalar(db_,
                       QStringLiteral("SELECT jppz_name FROM provider_jppz WHERE class_id = ? AND provider_id = ? "
                                      "AND upper(jppz_id) = ?"),
                       {row.classId, row.supplierId, row.variety.toUpper()});
        if (!name.isValid())
            return std::nullopt;
        return name.toString().trimmed();
    }

private:
    QSqlDatabase db_;
    const WrittenRows *written_;
    QHash<QString, QString> classes_;
    QSet<QString> suppliers_;
};

// Everything about a row that needs no other row of the file.
Row checkRow(SetFacts &facts, const Record &r)
{
    // Named at its first missing column, or at its first column too many.
    const int columns = int(lensFileColumns().size());
    if (r.fields.size() != columns)
        refuse(r.line, std::min(int(r.fields.size()), columns),
               QStringLiteral("应有 %1 列，现有 %2 列").arg(columns).arg(r.fields.size()));
    auto text = [&](int column) { return r.fields.at(column).trimmed(); };
    // A control character (a NUL, a line break inside quotes …) is no part of a name or a code, and a database
    // stores it, or refuses it, without saying where it came from. Outer blanks are dropped as everywhere.
    for (int column = 0; column < columns; ++column)
        for (const QChar ch : text(column))
            if (ch.category() == QChar::Other_Control)
                refuse(r.line, column,
                       QStringLiteral("有控制字符 U+%1：表格中的内容不能有控制字符")
                           .arg(QString::number(ch.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    Row row;
    row.line = r.line;

    // A spreadsheet shows "01" as 1: both are read as the class 01.
    const QString cls = text(Class);
    if (cls == QLatin1String("1") || cls == QLatin1String("01"))
        row.classId = QStringLiteral("01");
    else if (cls == QLatin1String("3") || cls == QLatin1String("03"))
        row.classId = QStringLiteral("03");
    else
        refuse(r.line, Class, QStringLiteral("应为 01（镜片）或 03（隐型），现为“%1”").arg(cls));
    const std::optional<QString> className = facts.className(row.classId);
    if (!className)
        refuse(r.line, Class, QStringLiteral("商品类别 %1 不存在，请先在商品类别中建立").arg(row.classId));
    row.className = *className;

    row.supplierId = text(Supplier);
    if (row.supplierId.isEmpty())
        refuse(r.line, Supplier, QStringLiteral("不能为空"));
    if (!facts.supplierExists(row.supplierId))
        refuse(r.line, Supplier, QStringLiteral("没有编码为 %1 的供货商").arg(row.supplierId));

    row.variety = text(Variety);
    static const QRegularExpression varietyCode(QStringLiteral("^[A-Za-z0-9]{1,20}$"));
    if (!varietyCode.match(row.variety).hasMatch())
        refuse(r.line, Variety,
               QStringLiteral("品种编码只能用字母和数字（1 至 20 个），现为“%1”").arg(row.variety));
    // The longest code, "-10.00-2.00" at the end, fits the goods code column.
    if (4 + row.supplierId.size() + row.variety.size() + 11 > 50)
        refuse(r.line, Variety, QStringLiteral("供货商编码和品种编码太长：商品编码最多 50 个字符"));
    row.varietyName = text(VarietyName);
    if (row.varietyName.isEmpty())
        refuse(r.line, VarietyName, QStringLiteral("不能为空"));
    row.brand = text(Brand);
    // Bytes that are no character of the file's encoding are never stored as names.
    for (int column : {VarietyName, Brand})
        if (r.fields.at(column).contains(QChar::ReplacementCharacter))
            refuse(r.line, column, QStringLiteral("有无法识别的字符：文件应全部为 UTF-8 或 GBK 编码"));
    // A variety is named the same in every row, and as the set names it.
    if (const auto first = facts.written() ? facts.written()->variety(row) : std::nullopt) {
        if (first->second != row.varietyName)
            refuse(r.line, VarietyName,
                   QStringLiteral("品种 %1 在第 %2 行名为“%3”").arg(row.variety).arg(first->first).arg(first->second));
        row.varietyWritten = true;
    } else if (const std::optional<QString> stored = facts.storedVariety(row)) {
        if (*stored != row.varietyName)
            refuse(r.line, VarietyName, QStringLiteral("帐套中已有品种 %1，名为“%2”").arg(row.variety, *stored));
        row.varietyStored = true;
    }

    const QString sign = text(Sign);
    if (sign == QStringLiteral("近视"))
        row.signs = {QLatin1Char('-')};
    else if (sign == QStringLiteral("远视"))
        row.signs = {QLatin1Char('+')};
    else if (sign == QStringLiteral("全部"))
        row.signs = {QLatin1Char('-'), QLatin1Char('+')};
    else
        refuse(r.line, Sign, QStringLiteral("应为“近视”“远视”或“全部”，现为“%1”").arg(sign));

    row.sphereFrom = power(r, SphereFrom, 1000);
    row.sphereTo = power(r, SphereTo, 1000);
    if (row.sphereTo < row.sphereFrom)
        refuse(r.line, SphereTo, QStringLiteral("球镜至 %1 小于球镜从 %2").arg(row.sphereTo.toString(),
                                                                             row.sphereFrom.toString()));
    row.cylFrom = power(r, CylFrom, 200);
    row.cylTo = power(r, CylTo, 200);
    if (row.cylTo < row.cylFrom)
        refuse(r.line, CylTo,
               QStringLiteral("柱镜至 %1 小于柱镜从 %2").arg(row.cylTo.toString(), row.cylFrom.toString()));
    const db::Engine engine = db::engineOf(facts.db());
    row.cost = amount(r, Cost, engine);
    row.price = amount(r, Price, engine);

    const QList<Decimal> sph = within(gridSpheres(), row.sphereFrom, row.sphereTo);
    if (sph.isEmpty())
        refuse(r.line, SphereFrom,
               QStringLiteral("球镜 %1 至 %2 中没有度数表的行（度数表的球镜为 0.00、0.50、0.75 … 10.00）")
                   .arg(row.sphereFrom.toString(), row.sphereTo.toString()));
    const QList<Decimal> cyl = within(gridCylinders(), row.cylFrom, row.cylTo);
    if (cyl.isEmpty())
        refuse(r.line, CylFrom,
               QStringLiteral("柱镜 %1 至 %2 中没有度数表的列（度数表的柱镜为 0.00、0.50、0.75 … 2.00）")
                   .arg(row.cylFrom.toString(), row.cylTo.toString()));
    row.firstSphere = sph.first();
    row.lastSphere = sph.last();
    row.firstCyl = cyl.first();
    row.lastCyl = cyl.last();
    return row;
}

// Reads the title line (after any blank lines) and refuses a file without it.
void readTitles(CsvReader &reader)
{
    Record r;
    do {
        if (!reader.next(r))
            throw db::Error(QStringLiteral("文件中没有内容：第一行应为列标题 %1").arg(lensFileColumns().join(',')));
    } while (blank(r));
    const QStringList &titles = lensFileColumns();
    for (int c = 0; c < std::max(titles.size(), r.fields.size()); ++c)
        if (c >= titles.size() || c >= r.fields.size() || r.fields.at(c).trimmed() != titles.at(c))
            refuse(r.line, c, QStringLiteral("第一行应为列标题 %1").arg(titles.join(',')));
}

// Calls `take` with each row of the file after the titles, checked alone, as it is read; throws when there is none.
template<typename Take>
void forEachRow(QIODevice &file, SetFacts &facts, Take take)
{
    CsvReader reader(file);
    readTitles(reader);
    Record r;
    bool any = false;
    while (reader.next(r)) {
        if (blank(r))
            continue;
        take(checkRow(facts, r));
        any = true;
    }
    if (!any)
        throw db::Error(QStringLiteral("文件中只有列标题，没有品种"));
}

// Writes one checked row: its goods the set has not got yet (its variety, when new, is written at the end).
void writeRow(const QSqlDatabase &db, WrittenRows &written, const Row &row, const QString &today, LensLoad &done)
{
    if (row.varietyStored)
        ++done.varietiesKept;
    for (QChar sign : row.signs)
        if (const auto other = written.overlap(row, sign))
            refuse(row.line, SphereFrom, QStringLiteral("度数范围与第 %1 行重叠（%2）").arg(other->first).arg(other->second));
    written.add(row, !row.varietyStored && !row.varietyWritten);

    const QString name = row.brand + row.varietyName;
    for (QChar sign : row.signs)
        for (const Decimal &s : within(gridSpheres(), row.firstSphere, row.lastSphere))
            for (const Decimal &c : within(gridCylinders(), row.firstCyl, row.lastCyl)) {
                const QString code = lensCode(row, sign, s, c);
                if (db::scalar(db, QStringLiteral("SELECT 1 FROM material_list WHERE material_id = ?"), {code})
                        .isValid()) {
                    ++done.goodsKept;
                    continue;
                }
                const QString qj = sign + procedures::lensSphereText(s);
                const QString zj = sign + procedures::lensSphereText(c);
                // A stock goods (spsx 0) costed by moving average (cbhsfs 0), without stock: its average cost is its
                // purchase price.
                db::exec(db,
                         QStringLiteral("INSERT INTO material_list (material_id, material_name, material_no, "
                                        "class_id, class_name, material_unit, pp, jxfs, spsx, cbhsfs, p_qjds, "
                                        "p_zjds, jj, avg_price, sj, current_num, date1) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {code, QStringLiteral("%1 %2/%3").arg(name, qj, zj), row.variety.toUpper(), row.classId,
                          row.className, QStringLiteral("片"), row.brand, QStringLiteral("普通销售"),
                          QStringLiteral("0"), QStringLiteral("0"), qj, zj, row.cost.toVariant(),
                          row.cost.toVariant(), row.price.toVariant(), 0, today});
                ++done.goods;
            }
}

// A sequential source (a pipe) read through once, every byte read copied into `copy` as it goes, so that the write
// reads the copy and never waits on the source between its statements.
class CopyingReader : public QIODevice {
public:
    CopyingReader(QIODevice &source, QIODevice &copy) : source_(source), copy_(copy) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + source_.bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = source_.read(data, max);
        if (n > 0 && copy_.write(data, n) != n)
            throw db::Error(QStringLiteral("文件无法暂存：%1").arg(copy_.errorString()));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &source_;
    QIODevice &copy_;
};

} // namespace

const QStringList &lensFileColumns()
{
    static const QStringList columns = {
        QStringLiteral("类别"),   QStringLiteral("供货商编码"), QStringLiteral("品种编码"), QStringLiteral("品种名称"),
        QStringLiteral("品牌"),   QStringLiteral("近远视"),     QStringLiteral("球镜从"),   QStringLiteral("球镜至"),
        QStringLiteral("柱镜从"), QStringLiteral("柱镜至"),     QStringLiteral("进价"),     QStringLiteral("售价")};
    return columns;
}

LensLoad loadLenses(const QSqlDatabase &db, const QByteArray &file)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    return loadLenses(db, buffer);
}

LensLoad loadLenses(const QSqlDatabase &db, QIODevice &file)
{
    // The file is first read through with each row checked alone: a bad row anywhere is refused before anything is
    // written. The rows are then checked again, against one another too, as they are written, all in one write;
    // nothing of the file is kept in memory on either pass. A sequential source (a pipe, whose writer may pause for as
    // long as it likes) is copied into a file of the load's own as it is read through, and the write reads the copy:
    // the write's transaction never waits on the source, and the server ends one idle for a minute.
    QTemporaryFile copy;
    QIODevice *rows = &file;
    {
        std::optional<CopyingReader> copying;
        if (file.isSequential()) {
            if (!copy.open())
                throw db::Error(QStringLiteral("文件无法暂存：%1").arg(copy.errorString()));
            copying.emplace(file, copy);
            rows = &copy;
        }
        SetFacts facts(db);
        forEachRow(copying ? static_cast<QIODevice &>(*copying) : file, facts, [](const Row &) {});
        if (!rows->seek(0))
            throw db::Error(QStringLiteral("文件无法从头重读：%1").arg(rows->errorString()));
    }
    LensLoad done;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    db::Write(db).run([&] {
        WrittenRows written(db);
        SetFacts facts(db, &written);
        forEachRow(*rows, facts, [&](const Row &row) { writeRow(db, written, row, today, done); });
        done.varieties = written.writeNewVarieties();
        written.clear();
    });
    return done;
}

int loadLensFile(const QSqlDatabase &db, const QString &where, const QString &path, QTextStream &out,
                 QTextStream &err)
{
    if (const upgrade::State state = upgrade::state(db); state != upgrade::State::Current) {
        if (state == upgrade::State::Newer)
            err << upgrade::newerMessage(where, upgrade::setVersion(db)) << "\n";
        else
            err << "帐套 " << where << " 的数据库版本低于本程序：请先运行 vexdb upgrade 升级帐套\n";
        return 1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "无法读取文件 " << path << "：" << file.errorString() << "\n";
        return 1;
    }
    try {
        const LensLoad done = loadLenses(db, file);
        out << "帐套 " << where << "：已写入品种 " << done.varieties << " 个、镜片商品 " << done.goods << " 个";
        if (done.varietiesKept || done.goodsKept)
            out << "；帐套中已有的品种 " << done.varietiesKept << " 个、镜片商品 " << done.goodsKept << " 个未改动";
        out << "\n";
        return 0;
    } catch (const db::Error &e) {
        err << path << " " << e.text() << "\n帐套未改动\n";
        return 1;
    }
}

} // namespace accountsets
