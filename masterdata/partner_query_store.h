// The partner queries' SQL: partners searched by code, type, name, address and telephone, and the per-partner
// totals of the debt records (stock_money_list).
#pragma once
#include <QSqlDatabase>
#include <QString>

namespace grid {
class Dataset;
}

namespace masterdata::partnerquery {

struct Search {
    QString code;    // exact
    QString type;    // "1" suppliers, "2" customers, "" any
    QString name, address, tel; // parts (taken literally)
};
// Partners with flagtmp "采购客户" / "销售客户".
void openPartners(grid::Dataset *ds, const QSqlDatabase &db, const Search &s);
// Partners of a type whose name or code contains the text.
void openPartnerPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text, const QString &type);

enum class DebtStatus { Any, PaidOff, Owing };
// Per partner with debt records: owed, paid back and open amounts. PaidOff: nothing left open (paid back in full
// or more); Owing: an open amount above 0.
void openDebts(grid::Dataset *ds, const QSqlDatabase &db, const QString &name, const QString &code,
               DebtStatus status);
// Suppliers with their type text, whose name contains the text.
void openDebtPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text);

} // namespace masterdata::partnerquery
