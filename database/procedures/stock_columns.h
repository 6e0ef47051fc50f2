// What the stock routine and the till's costed sale statement (till_sale_statement.cpp) share: the columns of a stock
// row the ledger keeps, the year column a movement counts in, and the goods lock of tills. Included by
// database/procedures alone.
#pragma once
#include "database/procedures/movement_types.h"
#include "database/procedures/stock_ledger.h"
#include "platform/db/db.h"

#include <QList>
#include <QString>
#include <utility>

namespace ledger {

// Stock row columns kept from the ledger, in this order.
enum Col { Cur, Kc, Cb, Nckc, Bnrk, Tuichang, Pifa, Bnck, Bnxs, Lstuihuo, Dbr, Dbc, Bnpd, Thz, Bnxh, Nmkc, Nmkcje, NCols };
const char *const kColNames[NCols] = {"current_num", "kc_money",  "cb_price", "nckc",      "bnrk",  "tuichang",
                                      "pifa",        "bnck",      "bnxs",     "lstuihuo",  "store_dbr", "store_dbc",
                                      "bnpd",        "thz",       "bnxh",     "nmkc",      "nmkcje"};
const char *const kTextCols[] = {"cbhsfs", "material_name", "material_no", "material_unit", "class_id", "class_name"};
constexpr int NText = 6;

// Year category of a ledger row: the stock row column of its movement type and sign, and the column's factor;
// {-1, 0} for a row no column counts.
inline std::pair<int, int> category(const QString &kclx, const Decimal &qty)
{
    const int sign = qty > Decimal() ? 1 : qty < Decimal() ? -1 : 0;
    const movement::YearColumn c = movement::yearColumnOf(kclx, sign);
    if (c == movement::YearColumn::None)
        return {-1, 0};
    const movement::YearColumnInfo &info = movement::yearColumn(c);
    for (int col = 0; col < NCols; ++col)
        if (qstrcmp(kColNames[col], info.name) == 0)
            return {col, info.factor};
    return {-1, 0};
}


// The goods lock of tills: the transaction-scoped advisory lock on the goods they queue on (see
// StockLedger::lockTogether), then the goods row lock, reading the goods' catalogue values where `read`. `where`
// (with its values) is added to both.
QList<db::Statement> goodsLockStatements(const QString &goods, const QString &where, const QVariantList &values,
                                         bool read = true);

} // namespace ledger
