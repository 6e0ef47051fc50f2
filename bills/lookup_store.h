// The master data a bill window looks up for its pickers and boxes: rooms, partners, staff, goods and a goods' stock
// in a room. Reads only; every value is bound.
#pragma once
#include "bills/bill_kind.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace grid {
class Dataset;
}

namespace bills {

class LookupStore {
public:
    explicit LookupStore(const QSqlDatabase &db) : db_(db) {}

    // Pickers: contained text in names and codes (escaped), the barcode whole.
    void rooms(grid::Dataset *into, const QString &text) const;
    // The same rooms as partner rows (provider_id, provider_name, lxmc): the partner picker of a room-partner kind.
    void roomPartners(grid::Dataset *into, const QString &text) const;
    // The partners of a side (provider.flag) with the side's caption (flag: "采购客户" or "销售客户").
    void partners(grid::Dataset *into, const QString &flag, const QString &text) const;
    void employees(grid::Dataset *into, const QString &text) const;
    void goods(grid::Dataset *into, GoodsList list, const QString &roomId, const QString &text) const;
    // The heads' goods picker: the catalogue with its purchase price, or (where the kind picks from the room's stock)
    // the room's goods with their stock summed over the batches. Contained text in names and codes (escaped);
    // extraColumns are further catalogue columns (alias a), listed before the stock.
    void headGoods(grid::Dataset *into, const BillKind &kind, const QString &roomId, const QString &text,
                   const QStringList &extraColumns = {}) const;

    // The name of a room and of a partner (supplier or customer) by code; "" when the row is gone.
    QString roomName(const QString &roomId) const;
    QString partnerName(const QString &partnerId) const;
    bool hasEmployees() const; // the staff list has anyone at all
    // The employee code of a handler typed by name or code; "" when no employee or more than one matches.
    QString employeeCode(const QString &typed) const;
    // A catalogue price of a goods as text ("" when the goods is gone).
    QString catalogueValue(const QString &materialId, const QString &column) const;
    // The room's stock of a goods: the batch row for batch-costed goods with a batch, else summed over its rows.
    // "" when the room holds no row of it.
    QString stockOf(const QString &roomId, const QString &materialId, const QString &cbhsfs,
                    const QString &pcbh) const;

private:
    void pickRooms(grid::Dataset *into, const QString &text, const QString &idName, const QString &nameName) const;

    QSqlDatabase db_;
};

} // namespace bills
