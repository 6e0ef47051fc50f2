// The key of the work rows a grid or list owns. The grid or list works for a bills::BillHeader its opener fills (it
// never reads another window's boxes).
#pragma once
#include "database/records/bill.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace optical {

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
