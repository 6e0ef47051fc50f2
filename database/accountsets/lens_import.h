// Lens varieties and their lens goods per power, loaded from a table a chain fills in a spreadsheet and saves as CSV.
//
// The first line holds the column titles of lensFileColumns(), in that order; every further line is one power range
// of one variety:
//
//   类别,供货商编码,品种编码,品种名称,品牌,近远视,球镜从,球镜至,柱镜从,柱镜至,进价,售价
//   01,100000002,LT,莲花膜 1.60,蔡司,全部,0,4,0,2,260,780
//
// A row makes the variety (provider_jppz) when the supplier has no variety of that code in the class, and one goods
// per power in its range that the lens grids show: the spheres 0.00, 0.50 … 10.00 and the cylinders 0.00, 0.50 …
// 2.00, for myopia ("-"), hyperopia ("+") or both. Goods that exist already are left as they are. A 进价 or 售价
// beyond the range, or one the set's engine cannot keep to its last decimal (db::keepsAmount), refuses its row.
#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>

namespace accountsets {

struct LensLoad {
    int varieties = 0;     // varieties written
    int varietiesKept = 0; // varieties the set had already (same name)
    int goods = 0;         // lens goods written
    int goodsKept = 0;     // lens goods the set had already, left unchanged
};

// The column titles of the file, in order.
const QStringList &lensFileColumns();

// Reads the file (UTF-8, with or without a byte-order mark, or GBK as spreadsheets on Chinese systems save CSV;
// fields separated by commas, a field in double quotes may hold commas) and writes it in one write, checking each
// row as it is read: against the set first, over the whole file, then against the rows before it while writing (a
// sequential device is read once, into a temporary copy that the write reads). A bad row throws db::Error
// "第 n 行第 m 列（标题）：…" as soon as it is read (the file is read no further) and nothing is written. The memory a
// load takes does not grow with the file.
LensLoad loadLenses(const QSqlDatabase &db, QIODevice &file);
LensLoad loadLenses(const QSqlDatabase &db, const QByteArray &file);

// `vexdb lenses`: loads the file at path into the opened set (named by where, e.g. "shop1（文件 …）") and says what
// was written, or why nothing was. Returns the tool's exit status.
int loadLensFile(const QSqlDatabase &db, const QString &where, const QString &path, QTextStream &out,
                 QTextStream &err);

} // namespace accountsets
