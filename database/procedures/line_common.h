// Shared pieces of the line procedures: error raising with the system's texts, parameter reading, header creation
// and the bill-level derived rows (batch summaries, header totals).
#pragma once
#include "database/procedures/stock_ledger.h"
#include "platform/db/procs.h"

namespace procedures::lines {

using db::Decimal;

[[noreturn]] void fail(const char *code, const QString &text);
void requireText(const db::ProcCall &call, const QString &param);
// A float parameter that must hold a value (E02 when empty).
void requireNum(const db::ProcCall &call, const QString &param);
QString param(const db::ProcCall &call, const char *name);

void checkRoom(const QSqlDatabase &db, const QString &room);                    // E04
void checkPartner(const QSqlDatabase &db, const QString &id, const char *flag); // E06
// Runs a header INSERT (E18 when the number is taken); returns the first value it gives back (RETURNING), if any.
QVariant insertHeader(const QSqlDatabase &db, const QString &sql, const QVariantList &params, const QString &billId);
[[noreturn]] void failDuplicateBill(const QString &billId); // E18
// Runs `insert`, a header INSERT sent with other statements, making a duplicate bill number E18.
template <class Insert>
auto insertHeader(const Insert &insert, const QString &billId) -> decltype(insert())
{
    try {
        return insert();
    } catch (const db::Error &e) {
        if (e.kind() == db::ErrorKind::Unique)
            failDuplicateBill(billId);
        throw;
    }
}

// A line row a post has just written.
struct PostedLine {
    Decimal amount, money, cost, price;
    QString unit, pcbh;
};
// store_bill_list_pchz of (bill, goods) from its lines; deleted when none remain. A post that replaced every line of
// the goods passes the rows it wrote (every line of the goods on the bill now), which spares reading them back.
void writeStoreSummary(ledger::StockLedger &led, const QString &billId, const QString &goods,
                       const QList<PostedLine> *posted = nullptr);
// store_bill.total_money and wjzbfje from the lines, through the ledger's writes. posted: the line rows of the goods
// the post wrote through the ledger, which may still wait there; they count with their own money.
void writeStoreTotals(ledger::StockLedger &led, const QString &billId, const QString &goods,
                      const QList<PostedLine> &posted);
// pd_bill_list_pchz of (bill, goods) and pd_bill.total_money.
void writeStocktakeSummary(const QSqlDatabase &db, const QString &billId, const QString &goods);

} // namespace procedures::lines
