// The till's sale window's store: goods search, the room's stock, the checks of a settlement and the cashier's own
// sales are the till's own; the sale's header and lines, posting and reversing a line, deleting the sale and writing
// its settlement go through the bill store with the till's sale kind (bills::tillSale), so a number held by a bill
// of another kind or movement type is never loaded, posted on, settled or deleted. Every value is bound; search texts are escaped.
#pragma once
#include "bills/bill_store.h"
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
    explicit SaleStore(const QSqlDatabase &db);

    // Goods with a positive stock in the room whose name or code contains the text, or whose barcode is the text.
    void searchGoods(grid::Dataset *into, const QString &roomId, const QString &text) const;
    // The goods whose barcode is exactly the text and that the room holds (first by code); nullopt when none.
    std::optional<QString> goodsByBarcode(const QString &roomId, const QString &barcode) const;
    // The room's stock of a goods, summed over its batches; "" when the room holds no row of it.
    QString roomStock(const QString &roomId, const QString &materialId) const;
    // The sale's per-goods lines with their goods (a line whose goods or category row is gone is still listed).
    void lines(grid::Dataset *into, const QString &billNo) const;
    // The stored sale: number, customer (its name "" when the customer row is gone), the settlement mark and the
    // audit. nullopt when there is no sale of that number. A sale whose customer or room row is gone still loads.
    std::optional<bills::BillHeader> header(const QString &billNo) const;
    // Missing as well when the number is held by a bill of another kind or movement type.
    SaleState state(const QString &billNo) const;

    // Posts or reverses one line of the sale head names (its number and customer) in a transaction of
    // its own, in the till's room; the cashier is the handler. The bill store decides what it refuses (db::Refusal):
    // a short stock (E09) in the kind's words with the quantity box to correct, a settled sale (E10), a number held
    // by a bill of another kind. Other failures throw db::Error, with the procedure's text.
    void callLine(const Poster &p, const bills::BillHeader &head, const bills::BillLine &line,
                  bills::LineAction action) const;
    // Reverses every line and deletes the sale's rows in one transaction; a settled or missing sale and a bill of
    // another kind are refused (db::Refusal) and nothing changes.
    void deleteSale(const Poster &p, const QString &billNo) const;
    // Marks the sale settled and audited in one transaction, through the bill store's settlement rule: the amount due
    // (the sum of its stored lines) is its total and is paid (jzbfje), nothing is outstanding, and the cashier's
    // stamps carry the server's time. A missing sale and a bill of another kind are refused
    // (db::Refusal), a tendered amount below the due too (ShortTender); a sale settled before keeps its stamps
    // (before).
    Settled settle(const QString &billNo, const db::Decimal &tendered, const QString &userId,
                   const QString &userName) const;

    // The cashier's own retail sales on this workstation and terminal within a period ("yyyy-mm-dd HH:MM:SS").
    // audit: "已审核", "未审核", anything else all; number: contained text of the bill number.
    void ownSales(grid::Dataset *into, const Poster &p, const QString &begin, const QString &end,
                  const QString &audit, const QString &number) const;

    ReceiptHead receiptHead(const QString &billNo) const;

    QSqlDatabase db() const { return db_; }

private:
    // The procedure's parameters beyond the bill store's: the workstation.
    static bills::ExtraParams workstation(const Poster &p);
    // 1 for a settled sale, 0 for an open one, invalid when there is no sale of the number; lock: the header row is
    // held for the caller's transaction.
    QVariant settledMark(const QString &billNo, bool lock) const;

    QSqlDatabase db_;
    bills::BillStore bills_;
};

} // namespace till
