// The goods catalogue's SQL: numbering, loading, saving and deleting goods, the category tree and the browse list.
#pragma once
#include "database/records/goods_search.h"
#include "masterdata/record_save.h"
#include "platform/db/decimal.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace masterdata {

// A statement and its parameters, for a dataset to open.
using records::Select;

// One goods as the catalogue edits it. avgPrice and currentNum are read only: the stock routine keeps them.
struct Goods {
    QString code;      // material_id, trimmed and upper case
    QString name;      // material_name
    QString model;     // material_no
    db::Decimal warnNum, warnNumTop;
    QString classId, className;
    QString unit;      // material_unit
    QString date1;     // last save, "yyyy-mm-dd"
    QString pp, pz, gg, ys, cd, zzs;
    QString jxfs;      // "普通销售" / "代销"
    db::Decimal jj, sj, bzpfj;
    QString tmcode;
    QString spsx;      // "0".."4"
    QString cbhsfs;    // "0".."2", "-1" none chosen
    QString bz;
    db::Decimal avgPrice, currentNum;
    db::RowStamp stamp{}; // as loaded; a save of a loaded goods is refused when another workstation saved it since
};

struct TreeItem {
    QString code, name;
};
struct CategoryNode {
    QString classId, className;
    bool hasGoods = false;
};

namespace GoodsStore {

// The next 8-digit goods code ("00000001" for an empty catalogue).
QString nextCode(const QSqlDatabase &db);
std::optional<Goods> load(const QSqlDatabase &db, const QString &code);
// The goods as the catalogue's record, for a dataset to open: the columns load() reads. An empty code gives the
// columns and no row.
Select record(const QString &code);
// The goods of a record of those columns, each read by its column name.
Goods goodsOf(const std::function<QVariant(const QString &column)> &value);
// Whether the goods has bill lines, stocktake or price-adjustment lines, ledger or stock rows: its cost method is
// then fixed.
bool costMethodLocked(const QSqlDatabase &db, const QString &code);
// Inserts (isNew: avg_price = jj, current_num = 0; a code taken meanwhile gives the next free code) or updates the
// loaded goods (never current_num, and avg_price only to follow jj while the goods holds no stock and was never
// posted; a cost-method change of a goods with movements is refused, and so is a goods another workstation saved
// after goods.stamp was read).
SaveResult save(const QSqlDatabase &db, const Goods &goods, bool isNew);
// Refused while any bill, stocktake or price-adjustment line, bill of materials, ledger row or stock row with a
// quantity names the goods; deletes it with its supplier-list rows.
bool remove(const QSqlDatabase &db, const QString &code);
// Categories in code order, each saying whether it holds any goods (one statement, no goods read).
QList<CategoryNode> categories(const QSqlDatabase &db);
// The goods of one category in code order.
QList<TreeItem> categoryGoods(const QSqlDatabase &db, const QString &classId);
// The browse list: a name (contained, taken literally) wins over a barcode (exact), which wins over a category.
Select browse(const QString &name, const QString &barcode, const QString &classId);

} // namespace GoodsStore

} // namespace masterdata
