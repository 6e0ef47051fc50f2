// The finished products' SQL: the product catalogue, the customers' price histories and agreed prices, and a
// product's stock ledger in a room.
#pragma once
#include "masterdata/goods_store.h"
#include "platform/db/decimal.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace grid {
class Dataset;
}

namespace masterdata::products {

// ---- Catalogue ------------------------------------------------------------------------------------------------
struct ProductClass {
    QString id, name;
    QList<TreeItem> products;
};
QList<ProductClass> classTree(const QSqlDatabase &db);

struct Product {
    QString code, name, classId, className, model, unit, scale, nckc, bnpd;
};
std::optional<Product> load(const QSqlDatabase &db, const QString &code);
bool exists(const QSqlDatabase &db, const QString &code);
// Adds or changes a product (code, name, class, model, unit, commission). Throws db::Error; a code or unit longer
// than its column is refused before the database is asked (db::Refusal naming it, shown as a plain box).
void insert(const QSqlDatabase &db, const Product &p);
void update(const QSqlDatabase &db, const Product &p);
// Refused (db::Refusal) while production records or finished-product bill lines name the product; deletes the
// product and the goods it uses in one transaction. A failure throws DeleteStepError (step 0 the product, 1 its
// goods, 2 the commit).
void remove(const QSqlDatabase &db, const QString &code);
// A failure of a price history's statements: step 0 emptying, 1 inserting.
struct StepError {
    int step;
    QString text;
};

// ---- Price query ----------------------------------------------------------------------------------------------
// "provider_id|provider_name" of every customer.
QStringList customerEntries(const QSqlDatabase &db);
// Fills the user's product price list with the sales of a product to a customer, in date order, listing a price
// only when it differs from the one before (the first price compared with 0). Throws StepError (step 0 emptying,
// 1 inserting), or db::Error of kind CommitUnknown when the COMMIT's answer was lost.
void fillProductPrices(const QSqlDatabase &db, const QString &user, const QString &product, const QString &customer);
void openProductPrices(grid::Dataset *ds, const QSqlDatabase &db, const QString &user);
// The same for the retail sales of a goods to the customer.
void fillGoodsPrices(const QSqlDatabase &db, const QString &user, const QString &goods, const QString &customer);
void openGoodsPrices(grid::Dataset *ds, const QSqlDatabase &db, const QString &user);
// Agreed prices of the customer for the product and/or goods codes given.
void openAgreedPrices(grid::Dataset *ds, const QSqlDatabase &db, const QString &customer, const QString &product,
                      const QString &goods);
struct AgreedPrice {
    QString code, name, customer, note, clfl, price;
    QDate date;
};
void addAgreedPrice(const QSqlDatabase &db, const AgreedPrice &p);
void removeAgreedPrice(const QSqlDatabase &db, qlonglong id);
// Pickers: products or goods whose name contains the text (taken literally); products also by code.
void openProductPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text, bool byCodeToo);
void openGoodsPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text);

// ---- Stock ledger ---------------------------------------------------------------------------------------------
// Bill lines (in, sale, return) and production records of a product in a room between two days.
void openLedgerLines(grid::Dataset *ds, const QSqlDatabase &db, const QString &product, const QString &room,
                     const QDate &from, const QDate &to);
void openProduction(grid::Dataset *ds, const QSqlDatabase &db, const QString &product, const QString &room,
                    const QDate &from, const QDate &to);
struct StockAsOf {
    bool hasRoomRow = false;
    db::Decimal nckc, bnpd;
    std::optional<db::Decimal> in, sold, returned, produced; // nullopt: no rows up to the day
    db::Decimal stock() const;
};
StockAsOf stockAsOf(const QSqlDatabase &db, const QString &product, const QString &room, const QDate &day);

} // namespace masterdata::products
