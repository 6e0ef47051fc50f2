// The SQL of the bill viewers: the viewed bill's header with its room and partner names, its lines, and the company
// record of the print. Store bills are read by number and movement type, stocktakes from pd_bill.
#pragma once
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <optional>

namespace grid {
class Dataset;
}

namespace reports {

enum class ViewerKind { Receipt, Stocktake, Exchange, Damage, InternalReturn };

// The header of the bill under the number with room_name, provider_id and provider_name (the exchange viewer names
// only a supplier partner); nullopt when no bill of the viewer's movement types (a stocktake for the stocktake
// viewer) holds it.
std::optional<QSqlRecord> viewedHeader(const QSqlDatabase &db, ViewerKind k, const QStringList &kinds,
                                       const QString &billNo);
// The same header as the print's dataset.
void openViewedHeader(grid::Dataset *into, const QSqlDatabase &db, ViewerKind k, const QStringList &kinds,
                      const QString &billNo);
// Whether a bill the viewer does not show holds the number: a store bill, or for the other viewers a stocktake too.
// Asked after viewedHeader found nothing.
bool heldByOtherBill(const QSqlDatabase &db, ViewerKind k, const QString &billNo);
// The bill's lines (stocktake lines for the stocktake viewer) with the goods' names and models, in line order.
void openViewedLines(grid::Dataset *into, const QSqlDatabase &db, ViewerKind k, const QString &billNo);
// The company record (the first of factory_info).
void openCompany(grid::Dataset *into, const QSqlDatabase &db);

} // namespace reports
