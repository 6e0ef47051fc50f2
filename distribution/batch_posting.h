// What the lens grids and goods lists of internal distribution add to the optical components when they write a
// bill: the other room of the bill (the customer of an issue, the source room of a stock-in or a return), the bill
// the goods came with, the price basis of a lens issue, and the rules that keep a stored bill whole — a request is
// taken over once, a bill of another kind is never touched, an empty grid or list never wipes a stored bill.
//
// Every submit here is one transaction around the component's own: the header, the lines, the settlement and the
// stock recount commit together, and any refusal leaves nothing written.
#pragma once
#include "optical/goods_list.h"
#include "optical/lens_grid.h"

namespace distribution {

// The three bills of internal distribution.
enum class Member {
    Issue,   // goods issue of the head company to a branch: kind "6", FH, out of room_id
    StockIn, // internal purchase stock-in of a branch: kind "1", NR, into room_id
    Return,  // internal batch return of a branch to its source room: kind "3", NT, out of room_id
};
// The kind of a member's bills (heads.h): goodsIssue, internalReceipt, internalReturn.
const bills::BillKind &memberKind(Member m);
QString kindOf(Member m); // its kind code
QString kclxOf(Member m); // its movement type

// The price bases of the lens issue: "0" the user's own prices, "1" purchase price jj, "2" issue price xjjg,
// "3" delivery price phjg.
QStringList priceBases();
// The range price a basis takes; nullopt for "0" (the user prices the cells) or a range without that price.
std::optional<db::Decimal> basisPrice(const optical::LensRange &r, const QString &basis);

// A batch request of the member's kind and the class (lens classes "01"/"03" or any other) that the member may take
// over: a stock-in or return request must name its source room.
bool requestFits(const QSqlDatabase &db, Member m, const QString &requestNo, const QString &classCode, bool lenses);
// The price basis stored with a shipment list ("" when none).
QString requestBasis(const QSqlDatabase &db, const QString &requestNo);
// The price basis stored with the store bill of the number ("" when none, or no store bill holds the number).
QString billBasis(const QSqlDatabase &db, const QString &billNo);
// Whether a store bill of any kind holds the number.
bool billStored(const QSqlDatabase &db, const QString &billNo);
// The settlement columns of the store bill of the number: total_money, jzbfje and wjzbfje; nullopt when none holds it.
struct BillSettlement {
    db::Decimal total, paid, open;
};
std::optional<BillSettlement> billSettlement(const QSqlDatabase &db, const QString &billNo);

// The header h of a distribution batch bill (number, kind, movement type and batch marks set). A new header gets the
// other room (the receiving branch of an issue, the source room of a stock-in or return), the bill the goods came
// with (none on an issue), the price basis and the bill date; an existing one of the same kind keeps its rooms and
// date and takes the basis. A number held by a bill of another kind or movement type (bills::billState), or by a bill
// of another room, is refused. The request a bill takes over is claimed and marked by the submit's BatchPosting.
void prepareHeader(const QSqlDatabase &db, Member m, const bills::BillHeader &h);

// Submits a lens grid as the bill billNo (overwrite: the bill's lines are replaced by the grid's); the header names
// the other room, the source bill, the price basis and the request taken over (h.importBill, claimed by the grid's
// BatchPosting).
optical::LensGrid::SubmitResult submitLens(const QSqlDatabase &db, optical::LensGrid &g, Member m,
                                           const bills::BillHeader &h, const optical::LensSelection &s,
                                           const QString &billNo, bool overwrite);
// Submits a goods list as the bill billNo.
optical::GoodsList::SubmitResult submitGoods(const QSqlDatabase &db, optical::GoodsList &l, Member m,
                                             const bills::BillHeader &h, const optical::GoodsSelection &s,
                                             const QString &billNo, bool overwrite);

// 价格加载 by basis: the quantities of every range summed into sl; for "1"–"3" the range's basis price goes into
// the cells of its area (a later range wins where ranges overlap) and je = price × sl; for "0" the cells keep the
// prices the user typed and je is the sum of quantity × price of the priced cells.
void loadBasisPrices(const QSqlDatabase &db, optical::LensGrid &g, const QString &basis);

// The supplier's price ranges of the variety as the grid's ranges, each priced from its corner lens in the
// catalogue (a corner lens missing from the catalogue leaves the range without prices).
int loadVarietyRanges(const QSqlDatabase &db, const optical::LensGrid &g, const bills::BillHeader &h,
                      const optical::LensSelection &s);

} // namespace distribution
