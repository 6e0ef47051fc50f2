// The bill store's own write steps, for the files of bills/ alone: every other library asks the store (BillStore,
// BillWriter, SettlementStore, the take-overs) and names the kind or identity whose bill it writes. Each runs inside
// the caller's transaction.
#pragma once
#include "bills/bill_kind.h"
#include "bills/bill_store.h"
#include "database/records/bill.h"

#include <QSqlDatabase>

namespace bills {

// Inserts the header of a new bill with the one column list of a header row (HeaderRow); a number that another
// workstation took in the meantime is refused (db::Refusal "可能有重复单号已经存在，主单保存失败,请重新操作!").
void insertNewHeader(const QSqlDatabase &db, const QString &headerTable, const BillHeader &h, const QVariant &date);

// The one settlement rule of a store bill: the total (total_money), what was paid (jzbfje), what is outstanding
// (wjzbfje: the total less what was paid) and the settled mark (jzflag "1" once nothing is outstanding), written into
// the header of the identity. audit: the user who settled it, stamped as its auditor with the server's time.
struct Auditor {
    QString userId, userName;
};
void writeSettlement(const QSqlDatabase &db, const BillIdentity &id, const QString &billNo, const BillMoney &m,
                     const Auditor *audit = nullptr);

} // namespace bills
