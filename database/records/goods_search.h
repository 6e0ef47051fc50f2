// The one goods search of every picker and goods list: typed text, barcode, category and optical code parts, a
// room's stock, the columns and the order a list wants, built as one statement with bound values.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace records {

// A statement and its values in order.
struct Select {
    QString sql;
    QVariantList params;
};

struct GoodsSearch {
    // Where the typed text is looked for: contained in the name (and the code), or the whole barcode.
    enum class Match { Name, NameOrCode, NameCodeOrBarcode };
    // Which stock comes with the goods, as table "s":
    enum class Stock {
        Catalogue, // none: every goods of the catalogue
        AllRooms,  // s.current_num summed over every room; NULL for goods no room holds
        Held,      // goods the room holds, s.current_num summed over the room's batches
        Positive,  // goods whose summed stock in the room is above 0
        Batches,   // one row per stock row (batch) of the room; s is that material_list_room row
    };

    QString text{}; // trimmed, taken literally in any case; blank matches every goods
    Match match = Match::NameOrCode;
    QString barcode{};       // the whole barcode (tmcode); blank: any
    QString classId{};       // the category; blank: any
    QString supplierId{};    // the supplier part of an optical goods code, between two "_"; blank: any
    QString varietyId{};     // the variety part of an optical goods code, after a "_"; blank: any
    bool batchCosted = true; // false leaves out the goods costed per batch (cbhsfs "1")
    Stock stock = Stock::Catalogue;
    QString roomId{}; // the room of Held, Positive and Batches
    // Column expressions over "a" (material_list) and "s"; a "?" among them takes a value the caller puts before
    // the search's values.
    QStringList columns{QStringLiteral("a.*")};
    QString order = QStringLiteral("a.material_id"); // blank: no order
};

// The statement and its values.
Select goodsSelect(const GoodsSearch &search);
// Opens a list (a grid::Dataset) on the search.
template <typename Dataset>
void openGoodsSearch(Dataset *into, const QSqlDatabase &db, const GoodsSearch &search)
{
    const Select s = goodsSelect(search);
    into->open(db, s.sql, s.params);
}

} // namespace records
