/*
 * Holds a fixed table of movement types and a table of year columns, and answers every lookup from
 * them. Each type row gives a short code, a direction, a cost basis, two flags, an in and an out
 * year column, a report, a family, a source, a label and a kind code. Lookups scan the tables in
 * order, and the list queries filter the type table through codesWhere, so results keep table
 * order. Both tables are function-local statics, built on their first call. A lookup that cannot
 * succeed throws std::logic_error.
 */
#include "database/procedures/movement_types.h"

#include <stdexcept>

namespace movement {

namespace {

using D = Direction;
using C = Cost;
using Y = YearColumn;
using R = Report;
using F = Family;
using S = Source;

// These named flags fill the fourth and fifth fields of a row, so a set flag reads by its meaning
// in the table.
constexpr bool kReturns = true;
constexpr bool kSettles = true;

} // namespace

const QList<Type> &types()
{
    // Row order matters because find and codeOf return the first match and every code list follows
    // this order. DB and PD set both year columns. TJ and AD set neither, so yearColumnOf gives
    // None for them.
    static const QList<Type> all = {
        {"RK", D::In, C::Line, false, false, Y::Bnrk, Y::None, R::Purchase, F::Bills, S::StoreBill, "入库单", "1"},
        {"CR", D::In, C::Line, false, false, Y::Bnrk, Y::None, R::Purchase, F::Optical, S::StoreBill, "产品入库单", ""},
        {"NR", D::In, C::Line, false, false, Y::Bnrk, Y::None, R::None, F::Distribution, S::StoreBill, "内部采购入库单", ""},
        {"TC", D::Out, C::Stock, false, false, Y::None, Y::Tuichang, R::Purchase, F::Bills, S::StoreBill, "采购商品退货单", "2"},
        {"CT", D::Out, C::Stock, false, false, Y::None, Y::Tuichang, R::Purchase, F::Reports, S::StoreBill, "产品退货单", ""},
        {"PF", D::Out, C::Stock, false, false, Y::None, Y::Pifa, R::Sales, F::Bills, S::StoreBill, "批发出库单", "6"},
        {"FH", D::Out, C::Stock, false, false, Y::None, Y::Pifa, R::Sales, F::Distribution, S::StoreBill, "商品出库单", ""},
        {"LS", D::Out, C::Stock, false, false, Y::None, Y::Bnxs, R::Sales, F::Bills, S::StoreBill, "零售出库单", "4"},
        {"LT", D::In, C::Stock, kReturns, false, Y::Lstuihuo, Y::None, R::Sales, F::Bills, S::StoreBill, "商品销售退货单", "9"},
        {"LY", D::Out, C::Stock, false, false, Y::None, Y::Bnxh, R::Internal, F::Stock, S::StoreBill, "内部领用单", "C"},
        {"TL", D::In, C::Stock, kReturns, false, Y::Bnck, Y::None, R::Internal, F::Stock, S::StoreBill, "内部退料单", "3"},
        {"NT", D::Out, C::Stock, false, false, Y::None, Y::Bnck, R::None, F::Distribution, S::StoreBill, "内部退货单", ""},
        {"DR", D::In, C::Sender, false, false, Y::StoreDbr, Y::None, R::None, F::Transfers, S::StoreBill, "调拨入库单", ""},
        {"DC", D::Out, C::Stock, false, false, Y::None, Y::StoreDbc, R::None, F::Transfers, S::StoreBill, "调拨出库单", ""},
        {"DB", D::Transfer, C::Stock, false, false, Y::StoreDbr, Y::StoreDbc, R::None, F::Stock, S::StoreBill, "调拨单", "A"},
        {"ZB", D::PassThrough, C::Line, false, false, Y::Bnrk, Y::Pifa, R::Purchase, F::Stock, S::StoreBill, "直拨单", "B"},
        {"HH", D::Out, C::Stock, false, kSettles, Y::None, Y::Thz, R::None, F::Reports, S::StoreBill, "调换货物单", ""},
        {"SH", D::Out, C::Stock, false, false, Y::None, Y::Bnxh, R::None, F::Reports, S::StoreBill, "产品损坏记录", ""},
        {"PD", D::Counted, C::Stock, false, false, Y::Bnpd, Y::Bnpd, R::None, F::Stock, S::Stocktake, "盘点单", ""},
        {"TJ", D::Value, C::Stock, false, false, Y::None, Y::None, R::None, F::Stock, S::PriceAdjustment, "商品调价单", ""},
        {"AD", D::Value, C::Stock, false, false, Y::None, Y::None, R::None, F::Ledger, S::CostAdjustment, "成本调整", ""},
    };
    return all;
}

const QList<YearColumnInfo> &yearColumns()
{
    // Each entry pairs a column with its database column name, a sign of 1 or -1, and a label.
    static const QList<YearColumnInfo> all = {
        {Y::Bnrk, "bnrk", 1, "本年入库"},           {Y::Tuichang, "tuichang", -1, "本年退厂家"},
        {Y::Pifa, "pifa", -1, "本年批发销售"},      {Y::Bnck, "bnck", 1, "本年内部退货"},
        {Y::Bnxs, "bnxs", -1, "本年零售"},          {Y::Lstuihuo, "lstuihuo", 1, "本年零售退货"},
        {Y::StoreDbr, "store_dbr", 1, "本年调拨入"}, {Y::StoreDbc, "store_dbc", -1, "本年调拨出"},
        {Y::Bnpd, "bnpd", 1, "本年盘点"},           {Y::Thz, "thz", -1, "调换中"},
        {Y::Bnxh, "bnxh", -1, "本年损坏"},
    };
    return all;
}

// Returns a pointer into the static table, which stays valid for the life of the program. An
// unknown code, such as "XX", gives nullptr.
const Type *find(const QString &code)
{
    for (const Type &t : types())
        if (code == QLatin1String(t.code))
            return &t;
    return nullptr;
}

// YearColumn::None has no entry, so asking for it throws.
const YearColumnInfo &yearColumn(YearColumn c)
{
    for (const YearColumnInfo &i : yearColumns())
        if (i.column == c)
            return i;
    throw std::logic_error("movement: no such year column");
}

// Many types share Source::StoreBill, so that source has no single code. Each other source matches
// one row: Stocktake gives PD, PriceAdjustment gives TJ and CostAdjustment gives AD.
QString codeOf(Source s)
{
    if (s == Source::StoreBill)
        throw std::logic_error("movement: store bills have many types");
    for (const Type &t : types())
        if (t.source == s)
            return t.name();
    throw std::logic_error("movement: no type of the source");
}

// A positive sign picks the in column and a negative sign the out column. ("DB", 1) gives
// StoreDbr, ("DB", -1) gives StoreDbc, and ("RK", -1) gives None.
YearColumn yearColumnOf(const QString &code, int qtySign)
{
    const Type *t = find(code);
    if (!t || qtySign == 0)
        return YearColumn::None;
    return qtySign > 0 ? t->inColumn : t->outColumn;
}

namespace {

template <typename Pred>
QStringList codesWhere(Pred pred)
{
    QStringList out;
    for (const Type &t : types())
        if (pred(t))
            out << t.name();
    return out;
}

} // namespace

// Only the Bills and Stock families yield a kind code; "CR" gives "". "PD" is in Stock, but its
// kind code is itself "".
const char *kindCodeOf(const QString &code)
{
    const Type *t = find(code);
    return t && (t->family == Family::Bills || t->family == Family::Stock) ? t->kindCode : "";
}

QStringList storeBillCodes()
{
    return codesWhere([](const Type &t) { return t.source == Source::StoreBill; });
}

QStringList allCodes()
{
    return codesWhere([](const Type &) { return true; });
}

// Only store bills are searched, so Counted and Value give empty lists.
QStringList codesOf(Direction d)
{
    return codesWhere([d](const Type &t) { return t.source == Source::StoreBill && t.direction == d; });
}

QStringList fixedCostCodes()
{
    return codesWhere([](const Type &t) { return t.fixedCost(); });
}

QStringList reportCodes(Report r)
{
    // Report::None gives an empty list rather than the types with no report.
    return codesWhere([r](const Type &t) { return r != Report::None && t.report == r; });
}

QStringList reportNegativeCodes(Report r)
{
    // Purchases count what comes in; sales and internal use what goes out; the other direction is a return.
    const Direction against = r == Report::Purchase ? Direction::Out : Direction::In;
    // Purchase yields TC and CT, Sales yields LT, and Internal yields TL.
    return codesWhere([r, against](const Type &t) { return r != Report::None && t.report == r && t.direction == against; });
}

QStringList yearColumnCodes(YearColumn c, int qtySign)
{
    return codesWhere([c, qtySign](const Type &t) {
        // (Bnrk, 1) yields RK, CR, NR and ZB. Unlike yearColumnOf, a sign of 0 here selects the
        // out column.
        return c != YearColumn::None && (qtySign > 0 ? t.inColumn : t.outColumn) == c;
    });
}

} // namespace movement
