// The one take-over rule. A source is taken over once, whatever kind of bill takes it: a replenishment document (a
// request, dispatch, return list or manufacturer order in buhuo_bill), which the taking store bill marks in its
// import_bill_id, or a stored bill of another room received (or returned) into a bill of a taking kind
// (database/records/takings.h), which the taking bill marks in its taken_bill_id and names in its roomout_bill_id.
// A receipt takes its source over whether it copies it (导入) or only names it (a typed source number, a grid's source
// number): a stored bill is taken by the bill that marks it and by a bill of a taking kind that names it. Every
// head, grid, list and picker that takes a source over claims it here, inside the transaction that writes the taking
// bill: the heads' 导入 of a stored bill by the take-over rule of their kind (TakeOverRule), every other new header
// that names a stored bill when the bill store writes it (claimNamedSource).
#pragma once
#include "bills/bill_kind.h"
#include "database/records/bill.h"
#include "database/records/takings.h"
#include "platform/db/decimal.h"

#include <QSqlDatabase>
#include <QString>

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
// the bill this one wrote. Claimed before the taking bill and its goods are locked (a take-over, a new bill's line),
// two takers of one source wait on the source alone. A source that another bill took over is refused (db::Refusal,
// caption 信息提示) with takenText ("%1" the source, "%2" the bill that took it; sourceTakenText when empty). An empty
// number claims nothing. Returns whether the source's row is there (a deletion the lock waited for leaves none).
bool claimSource(const QSqlDatabase &db, const TakeOverSource &s, const QString &billNo,
                 const QString &takenText = QString());

// The claim of a store bill's header h that names a stored bill (h.sourceBill) without having copied it, inside
// the caller's transaction before the name is written; its number is returned for h's taken_bill_id, empty when
// h's kind takes nothing over or h names nothing. A name is taken only where 导入 would take it: the source is locked,
// then read; a number that is no bill of a kind h's kind takes is refused with its 导入's words for a missing source
// (focus Edit_ck_billno), a source whose rooms do not fit h.roomId and h.otherRoomId (sourceRoomsFit, by the rule of
// the 导入 that reads such bills) with its words for the room that does not fit (roomsRefusalText), and a source
// another bill took with the taking kind's own message. A shop's return is taken by the transfer-in that names it,
// sent from its other room to its room, and refused in the words of a return.
QString claimNamedSource(const QSqlDatabase &db, const BillHeader &h);

// Refuses rooms h.roomId and h.otherRoomId for the stored bill h.billNo when it took a source (marked or named) that
// does not fit them, with the words of its 导入 for the room that does not fit: a receipt keeps the rooms of what it
// took. A bill that names no source of a kind it takes is not held to one. Inside the caller's transaction.
void requireTakenSourceFits(const QSqlDatabase &db, const BillHeader &h);

// The refusal of a change of the source a stored bill holds (its 出库单号): what a bill took stays its source.
QString sourceChangeText(const QString &billNo, const QString &source);

// Refuses the lines of billNo when it names a stored bill of a kind it takes (marked or named), by the takings which
// covers, and holds more of a goods than that bill moved, or a goods it never held (db::Refusal, caption 信息提示,
// namedSourceShortText). Inside the caller's transaction, after the lines are written.
void requireNamedSourceCovers(const QSqlDatabase &db, const QString &billNo, Takings which = Takings::All);
// The refusal's words by the taking: a shop's return "退货单…只退回…", a stock-in sent back "内部采购入库单…只入库…",
// a bill sent "出库单…只发出…"; "%3" the quantity the source moved of the goods.
QString namedSourceShortText(const Taking &t, const QString &source, const QString &goods, const db::Decimal &moved);
QString namedReturnShortText(const QString &source, const QString &goods, const db::Decimal &returned);

// How a stored bill's rooms (its room_id and roomout_id, trimmed) fit the rooms of the bill that takes it over
// (room, otherRoom) under the rule: its own room is not the one it must have left (or come into), or its other side
// names a room it must not. A roomout_id that names no room of the chain (a customer, or nothing) binds no room
// where the rule's side is NamedRoom.
enum class RoomsFit { Fits, OtherSource, OtherRoom };
RoomsFit sourceRoomsFit(const QSqlDatabase &db, const TakeOverRule &rule, const QString &sourceRoom,
                        const QString &sourceOther, const QString &room, const QString &otherRoom);
// The rule's words for rooms that do not fit ("%1" still the source's number).
QString roomsRefusalText(const TakeOverRule &rule, RoomsFit fit);

// The refusal of a take-over whose copy would take more of a goods out of the room than it holds.
QString takeOverShortageText(const QString &roomName, const QString &goods, const db::Decimal &stock);

// The take-over of the stored bill sourceNo by the 导入 of a kind (its rule, kind.takeOver): the new store bill h.billNo
// of the rule's identity (the kind's own when the rule names none) in h.roomId, from or to h.otherRoomId (also its
// partner), with h's handler, note, user and date (today when unset). One write (db::Write): the number, both rooms
// given and the rooms two, the source locked and then found (of the rule's kind and movement types) with its rooms
// fitting (sourceRoomsFit), the source claimed (claimSource, by a bill of any kind), the number free (or held by the
// header its window stored without lines and naming no other source, which the take-over fills), and for a kind whose
// lines may not exceed the room's stock every goods of the copy covered by the room's stock of all its batches; then
// the header (roomout_bill_id and taken_bill_id = the source, the source's batch marks), the lines as the rule copies
// them, the settlement and the recount of the goods. A refusal (db::Refusal, with the rule's messages; a missing
// source focuses Edit_ck_billno) leaves nothing written.
void takeOverBill(const QSqlDatabase &db, const BillKind &kind, const BillHeader &h, const QString &sourceNo);

} // namespace bills
