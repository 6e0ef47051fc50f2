// The store-side bill heads' take-over of a replenishment document, which the bill store writes
// (bills::BillStore::takeOverDocument) with the head's checks, and the print's header, lines and line sums. Their
// take-over of a stored bill is the bill store's (bills::takeOverBill), by the rule of their kind.
#pragma once
#include "bills/bill_kind.h"
#include "database/records/bill.h"
#include "platform/db/decimal.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace report {
class Report;
}

namespace distribution {

// The take-over of a request by a store-side head.
class HeadTakeOver {
public:
    HeadTakeOver(QSqlDatabase db, const bills::BillKind &kind) : db_(std::move(db)), k_(kind) {}

    // Whether a line-by-line document of the kind's request flag has this number.
    bool requestQualifies(const QString &requestNo) const;
    // The document becomes the bill of h.billNo (BillStore::takeOverDocument): this kind's bill of that number (if
    // any) is replaced, the header takes the document's rooms, partner and remark with this kind's flag and movement
    // type, import_bill_id and the window's date; lines copied; an outgoing kind's copy checked against the room's
    // stock; settlement; every goods of the old and new lines recounted.
    void takeOverRequest(const bills::BillHeader &h, const QString &requestNo);

private:
    void checkStock(const QString &roomId, const QString &roomName, const QString &lineTable, const QString &billNo);

    QSqlDatabase db_;
    const bills::BillKind &k_;
};

// The print's header of the store bill under the number with its room names (room_name, room_outname) and, with
// partner, its partner's name (provider_name), as the dataset `name`.
void bindPrintHeader(report::Report &r, const QString &name, const QSqlDatabase &db, const QString &billNo,
                     bool partner);
// The store bill's lines with the goods' names and units, in line order, as the dataset `name`.
void bindPrintLines(report::Report &r, const QString &name, const QSqlDatabase &db, const QString &billNo);

} // namespace distribution
