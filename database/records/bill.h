// The one value of a bill, whichever window, grid, list or program holds it: a header row of store_bill (stock
// bills) or buhuo_bill (requests and orders) and the rows of its lines. A bill is told from every other by its
// number together with its kind code (flag) and movement type (kclx); amounts are exact decimals, the bill date a
// day with an optional time of day.
#pragma once
#include "platform/db/decimal.h"
#include "platform/db/record_stamp.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace bills {

struct BillHeader {
    QString billNo; // bill_id
    QString flag;   // kind code
    QString kclx;   // movement type ("" in buhuo_bill)

    // input_date: the day, and the time of day where the kind keeps one (an invalid time: the day alone).
    QDate date;
    QTime time;

    QString roomId, roomName;           // room_id: the bill's own room
    QString partnerId, partnerName;     // provide_id: supplier, customer, department or the other room
    QString otherRoomId, otherRoomName; // roomout_id: the other room of an internal bill
    QString sourceBill;                 // roomout_bill_id: the bill the goods came with, or the bill copied
    QString importBill;                 // import_bill_id: the request or order taken over
    QString takenBill;                  // taken_bill_id: the stored bill taken over (copied into this one)
    QString handler;                    // handle_man: a name, or an employee code in the sales kinds
    QString handlerName;                // the employee's name of that code ("" when none)
    QString zhaiyao, note;
    QString userId;                     // user_id
    QString state = QStringLiteral("0"); // exchange state: "0" 调换中, "1" 调换完成

    // Money columns as stored (total_money, jzbfje, wjzbfje) and the settlement mark (jzflag "1").
    db::Decimal total, paid, outstanding;
    bool settled = false;

    // The audit: a trimmed, non-empty sh_czybh, and the auditor's name.
    bool audited = false;
    QString auditorName;

    // Batch marks of a bill written by a lens grid or goods list.
    bool batch = false;     // plbz "1"
    QString classCode;      // plclass_id
    QString variety;        // plpzflag
    QString myopia;         // pljsysflag ("0"/"1"; lens grids only)
    QString priceBasis;     // zxjgbz: price basis of a head-company lens shipment ("0" … "3")
    bool internalReturn = false; // thrkbz: an internal return's stock-in
    QString returnRoomId, returnRoomName; // thkfbh: the room an internal return goes back from
    QString posId, posMac; // pos_id, pos_mac: the till workstation that posted a till sale

    // Read with the header; a save is refused once another workstation saved the bill since.
    db::RowStamp stamp{};

    // input_date as stored: "yyyy-MM-dd", or "yyyy-MM-dd HH:mm:ss" when the header has a time of day.
    QString dateText() const;
    // The day and time of a stored input_date ("yyyy-MM-dd[ HH:mm:ss]", also "yyyy/M/d" and one-digit parts).
    void setDateText(const QString &stored);
    QDateTime moment() const { return QDateTime(date, time.isValid() ? time : QTime(0, 0)); }
    // moment() as "yyyy-MM-dd HH:mm:ss".
    QString momentText() const;
};

// The parts of a moment written "yyyy-MM-dd HH:mm:ss" in ASCII digits, read without a pattern: false for any other
// text. The parts are not checked for a valid date or time.
bool canonicalMoment(const QString &text, int &year, int &month, int &day, int &hour, int &minute, int &second);

struct BillLine {
    QString materialId;
    db::Decimal amount;    // quantity
    db::Decimal unitPrice; // unit_price
    QString unit;
    QString pcbh;   // batch number ("" for goods costed by average)
    QString cbhsfs; // costing rule of the goods
    QString qj, zj; // sphere and cylinder of a lens line
    QString note;

    // fact_money: quantity times price, to the cent.
    db::Decimal money() const { return (amount * unitPrice).r2(); }
};

// A line as a row of a line table holds it (a query, a record, a grid's current row: anything with value(name)):
// material_id, amount, unit_price, unit, pcbh and cbhsfs.
template <class Row>
BillLine lineOfRow(const Row &row)
{
    BillLine l;
    l.materialId = row.value(QStringLiteral("material_id")).toString().trimmed();
    l.amount = db::Decimal::fromVariant(row.value(QStringLiteral("amount")));
    l.unitPrice = db::Decimal::fromVariant(row.value(QStringLiteral("unit_price")));
    l.unit = row.value(QStringLiteral("unit")).toString();
    l.pcbh = row.value(QStringLiteral("pcbh")).toString();
    l.cbhsfs = row.value(QStringLiteral("cbhsfs")).toString();
    return l;
}

// The stored day text of a date ("yyyy-MM-dd"), and a stored input_date read back as a day.
QString dayText(const QDate &d);
QDate dayOf(const QString &stored);

} // namespace bills
