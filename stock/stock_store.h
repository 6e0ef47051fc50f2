// The SQL of the warehouse windows beyond the bill window's own: the direct delivery's customer, the price
// adjustment's approval number, and the stock views. Every value is bound; LIKE patterns are escaped.
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <utility>

namespace grid {
class Dataset;
}

namespace stock {

// What the stock views filter on. Codes are the texts before the first "|" of their boxes.
struct StockFilter {
    QString roomId;
    bool hasClass = false; // a category box with text: its code (empty without "|") filters
    QString classId;
    QString name;          // part of the goods name
    QString barcode;       // the whole barcode
    QString materialId;    // the goods code, compared trimmed
    QString pz, ys;        // parts of the material and the colour
};

// The code of a "code|name" box: the text before the first "|", "" when there is none.
QString codeOf(const QString &boxText);

class StockStore {
public:
    explicit StockStore(const QSqlDatabase &db) : db_(db) {}

    // Customers and departments whose name or code contains the typed text (a code picked earlier plays no part).
    void customers(grid::Dataset *into, const QString &text) const;
    QString customerName(const QString &id) const;
    // The receiving customer of a direct delivery and the approval number of a price adjustment.
    QString roomoutOf(const QString &billId) const;
    QString approvalOf(const QString &billId) const;
    // The book quantity of a goods a stocktake counts: the room's stock less what this stocktake's own rows of the
    // goods already moved, so a goods counted again starts from the stock before its first count.
    QString bookQuantity(const QString &billId, const QString &roomId, const QString &materialId) const;

    // "code|name" entries of the categories and the rooms.
    QStringList classEntries() const;
    QStringList roomEntries() const;
    // Goods whose name or code contains the text.
    void goods(grid::Dataset *into, const QString &text) const;

    // Stock on hand and warning levels: every goods of the room, those at or below their lower limit, those
    // above their upper limit.
    enum class Warning { All, Short, Excess };
    void stockShow(grid::Dataset *into, const StockFilter &f, Warning which) const;

    // Current stock: the room's stock rows, or with no room the goods' stock summed over all rooms.
    void currentStock(grid::Dataset *into, const StockFilter &f) const;
    // Shop stock: the stock rows with the year's movements and the goods' columns; category "" for all.
    void shopStock(grid::Dataset *into, const StockFilter &f, const QString &category = QString()) const;
    // Total quantity and closing value of the shop stock rows ("0" each when none).
    std::pair<QString, QString> shopTotals(const StockFilter &f) const;

private:
    QSqlDatabase db_;
};

} // namespace stock
