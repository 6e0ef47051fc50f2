// The SQL of the till's sale window: goods search, the room's stock, a sale's lines and header, posting and
// reversing lines through jxc_spls_client, deleting an unsettled sale, settling, and the cashier's own sales.
// Every value is bound; search texts are escaped.
#pragma once
#include "database/records/bill.h"
#include "platform/db/db.h"
#include "platform/db/decimal.h"

#include <QString>
#include <optional>

namespace grid {
class Dataset;
}

namespace till {

// Who posts: the till's room, cashier and workstation.
struct Poster {
    QString roomId;
    QString userId;
    QString posId;
    QString mac;
};

enum class SaleState { Open, Settled, Missing };

// A settlement that went through: the sum of the sale's stored lines, and whether the sale had been settled before
// (its stamps stay as they were).
struct Settled {
    db::Decimal due;
    bool before = false;
};

// A tendered amount below the sum of the sale's stored lines (another window changed the sale): refused like any
// refusal, with the stored due the window shows in its place.
class ShortTender : public db::Refusal {
public:
    explicit ShortTender(const db::Decimal &due);
    db::Decimal due() const { return due_; }
private:
    db::Decimal due_;
};

// What a receipt prints of the stored sale: its room's name (nullopt when the sale or its room row is gone) and its
// entry time ("" when the sale is gone).
struct ReceiptHead {
    std::optional<QString> roomName;
    QString inputDate;
};

class SaleStore {
public:
    explicit SaleStore(const QSqlDatabase &db) : db_(db) {}

    // Goods with a positive stock in the room whose name or code contains the text, or whose barcode is the text.
    void searchGoods(grid::Dataset *into, const QString &roomId, const QString &text) const;
    // The goods whose barcode is exactly the text and that the room holds (first by code); nullopt when none.
    std::optional<QString> goodsByBarcode(const QString &roomId, const QString &barcode) const;
    // The room's stock of a goods, summed over its batches; "" when the room holds no row of it.
    QString roomStock(const QString &roomId, const QString &materialId) const;
    // The sale's per-goods lines with their goods (a line whose goods or category row is gone is still listed).
    void lines(grid::Dataset *into, const QString &billNo) const;
    // The stored sale: number, customer (its name "" when the customer row is gone), the settlement mark and the
    // audit. nullopt when there is no retail-sale header of that number. A sale whose customer or room row is gone
    // still loads.
    std::optional<bills::BillHeader> header(const QString &billNo) const;
    SaleState state(const QString &billNo) const;

    // Posts ("0") or reverses ("1") one line of the sale head names (its number and customer) in a transaction of
    // its own; the cashier is the handler. What the procedure refuses is a db::Refusal: a short stock (E09) with the
    // quantity box to correct, any other of its errors (e.g. E10, a settled sale) with the procedure's text.
    // Database failures throw db::Error.
    void callLine(const Poster &p, const bills::BillHeader &head, const bills::BillLine &line,
                  const QString &flag1) const;
    // Reverses every line and deletes the sale's rows in one transaction; a settled or missing sale is refused
    // (db::Refusal) and nothing changes.
    void deleteSale(const Poster &p, const QString &billNo) const;
    // Marks the sale settled and audited in one transaction: the amount due (the sum of its stored lines) goes into
    // jzbfje with the cashier's stamps and the server's time. A missing sale is refused (db::Refusal), a tendered
    // amount below the due too (ShortTender); a sale settled before keeps its stamps (before).
    Settled settle(const QString &billNo, const db::Decimal &tendered, const QString &userId,
                   const QString &userName) const;

    // The cashier's own retail sales on this workstation and terminal within a period ("yyyy-mm-dd HH:MM:SS").
    // audit: "已审核", "未审核", anything else all; number: contained text of the bill number.
    void ownSales(grid::Dataset *into, const Poster &p, const QString &begin, const QString &end,
                  const QString &audit, const QString &number) const;

    ReceiptHead receiptHead(const QString &billNo) const;

    QSqlDatabase db() const { return db_; }

private:
    QSqlDatabase db_;
};

} // namespace till
