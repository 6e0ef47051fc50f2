// The lens master data's SQL: a supplier's price ranges (provider_jpfwb) with the procedure that carries a range's
// prices into the catalogue, and the lens stock statistics of a room (jptypetmp rows 'tj').
#pragma once
#include "platform/db/decimal.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace grid {
class Dataset;
}

namespace masterdata::lens {

// "provider_id|provider_name" of the company's suppliers (PartnerStore::suppliers), in code order.
QStringList supplierNodes(const QSqlDatabase &db);
// The supplier's name when it is one of the company's suppliers.
std::optional<QString> supplierName(const QSqlDatabase &db, const QString &code);

// A range row as the window enters it; texts as typed (trimmed).
struct Range {
    QString classId, varietyId, varietyName, supplierId;
    QString qBegin, qEnd, zBegin, zEnd;
    QString jj, xjjg, phjg, jylsj;
    QString jsys, note;
};

// A bound that is a number (what the range columns hold).
bool isNumber(const QString &text);

// The ranges with class and supplier names; every supplier's when supplierId is empty.
void openRanges(grid::Dataset *ds, const QSqlDatabase &db, const QString &supplierId);
// Stores a new range and writes its prices into the goods inside it, in one transaction. Throws db::Error (the
// procedure's code and text when it refused); nothing is stored then.
void addRange(const QSqlDatabase &db, const Range &r);
// Writes the changed range row `id` and applies it to the goods, in one transaction. Throws db::Error; nothing
// is stored then.
void updateRange(const QSqlDatabase &db, qlonglong id, const Range &r);
// Deletes the one range row; the goods keep their prices.
void deleteRange(const QSqlDatabase &db, qlonglong id);
// Calls yj_modifyjgxx for a range (inside the caller's transaction when one is open).
void applyRange(const QSqlDatabase &db, const Range &r);

// ---- Lens stock statistics ----------------------------------------------------------------------------------------
struct StatisticsKey {
    QString supplierId, classId, varietyId;
    bool myopia = true;
    QString roomId, userId;
};
// Computes the grid of the chosen room for the user (the user's earlier 'tj' rows of that room are replaced).
// Throws db::Error when the procedure fails.
void runStatistics(const QSqlDatabase &db, const StatisticsKey &k);
// The user's rows of the room, spheres in numeric order.
void openStatistics(grid::Dataset *ds, const QSqlDatabase &db, const QString &roomId, const QString &userId);
// Column totals of those rows per cell field; an empty cell counts as nothing.
QMap<QString, db::Decimal> statisticsTotals(const QSqlDatabase &db, const QString &roomId, const QString &userId);

// ---- Pickers shared by the windows of this folder ---------------------------------------------------------------
// Suppliers (flag 1) whose name or code contains the text (taken literally).
void openSupplierPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text);
// Rooms with their type whose name or code contains the text.
void openRoomPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text);

} // namespace masterdata::lens
