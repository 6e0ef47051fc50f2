// Purchase and transfer-in requests written from a lens grid or a goods list: the request-side work rows (keyed by
// the request number, FactoryId and the user) checked and turned into the document's lines through the document
// store.
//
// A submit is one transaction: it checks every cell or row first (goods code in the catalogue, quantity and price
// numbers, a line's money within the range and kept by the set's engine) and refuses the whole submit, naming the
// cell or row, before anything is written; then the header is written or brought up to date and the document's
// lines become exactly the grid's or list's content (lines of emptied cells and removed rows leave the document), and
// the prices are stripped from the user's own cells. A request moves no stock: nothing is recounted.
#pragma once
#include "optical/goods_list.h"
#include "optical/lens_grid.h"
#include "replenishment/documents.h"

namespace replenishment {

// What sets one request member apart on the document side.
struct RequestSpec {
    QString kind;     // buhuo_bill.flag
    QString lineNote; // lens lines: this word followed by the number ("进货申请", "调入申请")
};

struct RequestResult {
    int saved = 0;          // the document's lines after the submit
    QStringList removed;    // goods whose lines left the document
};

// The header a grid or list writes for its request (batch mark, class, variety, sign, supplier, rooms, day of saving).
bills::BillHeader batchHeader(const RequestSpec &spec, const bills::BillHeader &h, const QString &sourceRoomId,
                              const QString &sourceBillNo, const QString &classCode, const QString &variety,
                              const QString &myopia);

// Refusals common to grids and lists: a number, a supplier, the two rooms, and a document this grid or list may write
// (not imported, not of another kind, and — when it has lines — a batch document of lenses for a lens grid or of
// other goods for a goods list, so that neither replaces the other's or single-line entry's lines).
void checkRequestHeader(const DocumentStore &store, const bills::BillHeader &h, bool lenses);

RequestResult submitLensRequest(const QSqlDatabase &db, optical::LensGrid &grid, const RequestSpec &spec,
                                const bills::BillHeader &h, const optical::LensSelection &s);

// 校验 of a request list: one line per fault, none when every row is good. The rim type codes of class 6 are written
// back into the user's rows.
QStringList checkGoodsRequest(const QSqlDatabase &db, const optical::GoodsList &list, const bills::BillHeader &h,
                              const optical::GoodsSelection &s);
RequestResult submitGoodsRequest(const QSqlDatabase &db, const optical::GoodsList &list, const RequestSpec &spec,
                                 const bills::BillHeader &h, const optical::GoodsSelection &s);

} // namespace replenishment
