// The one take-over rule. A source is taken over once, whatever kind of bill takes it: a replenishment document (a
// request, dispatch, return list or manufacturer order in buhuo_bill), which the taking store bill marks in its
// import_bill_id, or a stored bill copied into another room's bill, which the copy marks in its taken_bill_id (its
// roomout_bill_id names the source too, as it names the bill goods came with on bills that took nothing over). Every
// head, grid, list and picker that takes a source over claims it here, inside the transaction that writes the taking
// bill.
#pragma once
#include "bills/bill_kind.h"
#include "database/records/bill.h"
#include "platform/db/decimal.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace bills {

// What a bill takes over.
struct TakeOverSource {
    enum class Kind {
        Document, // buhuo_bill: taken by the store bill whose import_bill_id names it
        Bill,     // store_bill: taken by the store bill whose taken_bill_id names it
    };
    Kind kind = Kind::Document;
    QString number;

    static TakeOverSource document(const QString &number) { return {Kind::Document, number.trimmed()}; }
    static TakeOverSource bill(const QString &number) { return {Kind::Bill, number.trimmed()}; }
};

// The store bill that took the source over, leaving out exceptBill; empty when none did (or the number is empty).
// Reads only: a window asks before it copies a source into its rows, the claim decides.
QString sourceTakenBy(const QSqlDatabase &db, const TakeOverSource &s, const QString &exceptBill = QString());

// Refuses a change to a document that a store bill took over (db::Refusal "单据<number>已经导入,不能修改!", or
// "…不能删除!" for its deletion): what was taken over stays as it was taken.
void requireDocumentNotTaken(const QSqlDatabase &db, const QString &number, bool deleting = false);

// The refusal of a second take-over: "定单<source>已经被单据<bill>导入,不能重复导入!".
QString sourceTakenText(const QString &source, const QString &by);

// Claims the source for billNo inside the caller's transaction, before the taking bill's mark is written. The
// source's row is locked first, so a claim of another workstation waits until this transaction ends and then sees
// the bill this one wrote. A source that another bill took over is refused (db::Refusal, caption 信息提示) with
// takenText ("%1" the source, "%2" the bill that took it; sourceTakenText when empty). An empty number claims
// nothing.
void claimSource(const QSqlDatabase &db, const TakeOverSource &s, const QString &billNo,
                 const QString &takenText = QString());

// A stored bill taken over into a new store bill of another room (导入 of a head): what it is taken from, and how the
// copy is written.
struct BillCopy {
    QString sourceFlag;        // the source's kind
    QStringList sourceKclx;    // and its movement types
    BillIdentity taker;        // the new bill's kind and movement type
    // The new bill: billNo, roomId, roomName, otherRoomId (roomout_id), partnerId (provide_id), handler, note, userId
    // and date (today when unset).
    BillHeader head;
    // Whether the source's rooms (its room_id and roomout_id, trimmed) fit the new bill.
    std::function<bool(const QString &sourceRoom, const QString &sourceOther)> roomsFit;
    bool linePerGoods = false; // one line per goods in code order (a source may hold a goods in several batch lines);
                               // else the source's lines as stored, in line order
    // Goods leave the new bill's room: every goods of the source against the room's stock of all its batches; the
    // refusal text of a shortage.
    std::function<QString(const QString &goods, const db::Decimal &stock)> shortage;
    // Refusals: "%1" the source's number (and "%2" the bill that took it, for msgTaken).
    QString msgMissing, msgOtherRooms, msgTaken, msgNoLines; // msgNoLines empty: a source without lines is copied
    QString missingFocus; // the box the missing source's refusal focuses
};

// Copies the source into the new bill, one transaction: the source found (of its kind and movement types) and its
// rooms fitting, the source claimed (claimSource, by a bill of any kind), the number free, the stock covering an
// outgoing copy; then the header (roomout_bill_id and taken_bill_id = the source, the source's batch marks), the lines,
// the settlement and the recount of the goods. A refusal (db::Refusal) leaves nothing written.
void copyTakenBill(const QSqlDatabase &db, const BillCopy &c, const QString &sourceNo);

} // namespace bills
