// The price definitions' SQL: the user's goods selection (material_query, keyed by company and user) of one room,
// the marks on it, and the new issue and delivery prices of the marked goods. Each change is one db::Write and throws
// as its run does.
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace grid {
class Dataset;
}

namespace masterdata::prices {

struct WorkKey {
    QString factoryId, userId;
};

struct GoodsFilter {
    QString roomId;     // required
    QString supplierId; // inside the goods code between "_" separators
    QString classId;
    QString varietyId;  // after a "_" of the goods code
    QString name;       // part of the goods name or code
};

// Empties the user's selection and chosen list (the window's opening).
void clearWork(const QSqlDatabase &db, const WorkKey &k);
// Empties the user's selection.
void clearSelection(const QSqlDatabase &db, const WorkKey &k);
// Fills the user's selection with the stock rows of the room that pass the filter (every pattern taken
// literally), none marked. Returns the statement's text.
QString fillSelection(const QSqlDatabase &db, const WorkKey &k, const GoodsFilter &f);
// The user's selection emptied and filled anew (fillSelection) as one write, so that it holds either the old rows or
// the new ones; emptied runs once the old rows are gone. Returns the filling statement's text.
QString replaceSelection(const QSqlDatabase &db, const WorkKey &k, const GoodsFilter &f,
                         const std::function<void()> &emptied);
void openSelection(grid::Dataset *ds, const QSqlDatabase &db, const WorkKey &k);
// Marks or unmarks every row of the selection; toggles one row's mark.
void markAll(const QSqlDatabase &db, const WorkKey &k, bool marked);
void toggleMark(const QSqlDatabase &db, const WorkKey &k, qlonglong id);
// Sets the issue price (xjjg) and/or the delivery price (phjg) of exactly the goods the user marked, in one
// transaction; returns how many goods changed. Prices are numbers (the window checks them).
int changePrices(const QSqlDatabase &db, const WorkKey &k, const std::optional<QString> &issuePrice,
                 const std::optional<QString> &deliveryPrice);

} // namespace masterdata::prices
