// The header a grid or list works for, and the key of the work rows it owns.
#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace optical {

// The bill header the window was opened for; the opener fills it (the grid never reads another window's boxes).
struct BillHeader {
    QString billNo;       // 单据编号 (the order number on the order side)
    QDate billDate;       // 单据时间 (printing)
    QString roomName, roomId;
    QString supplierName, supplierId;
    QString handler;      // 经手人, at most 20 characters
    QString note;
    QString importNo;     // 被导入定单号: written into the header's import_bill_id
    bool internalReturn = false; // 内部退货入库
    QString returnRoom;   // 退货库房: room_id of an internal return
    // The other room of a transfer (roomout_id: the destination of a transfer-out, the source of a transfer-in) and
    // the transfer-out bill a transfer-in receives (roomout_bill_id); empty for the other bills.
    QString otherRoomName, otherRoom;
    QString sourceBill;
    QString priceBasis;   // price basis of a head-company lens shipment ("0" … "3")
};

// Whose work rows: the store side keys them by company, user and window instance; the order side by the order
// number (and company).
struct WorkKey {
    QString factory; // FactoryId
    QString user;    // CurrentUserId
    QString window;  // the window instance (workstation, window class, ordinal)
    QString order;   // order number (order side)
    bool orderSide = false;
    bool byUser = false; // order side: the user's own rows of the order (request grids and lists)

    // "room_id = ? AND userid = ? AND winid = ?" (store side) or "bill_id = ? AND room_id = ?" (order side; "AND userid = ?"
    // too when byUser), with the values appended to params.
    QString where(QVariantList &params) const;
};

// Store-side work rows of a set older than the window key carry none: the first window of their user (and company)
// takes them over, so what was typed before the upgrade is shown again. The tables are named by code.
void adoptUnkeyedRows(const QSqlDatabase &db, const QStringList &tables, const WorkKey &key);

// Today's date as bills written by the grids and lists store it ("yyyy-MM-dd").
QString todayText();

// The catalogue lookup every grid and list uses.
bool goodsExists(const QSqlDatabase &db, const QString &materialId);

} // namespace optical
