// The partners' SQL: suppliers with the goods they supply, and customers (provider rows of flag "1" and "2").
// "The company" is the company as the set holds it when the statement runs (records::companyInWrite inside each
// write, records::companyNumberSql in each read), never the number a workstation read at its login: a record saved
// here is stored under the number it is then listed under, whichever workstation gave the company its number.
#pragma once
#include "masterdata/goods_store.h"
#include "masterdata/record_save.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace masterdata::PartnerStore {

// A partner's values by column name (provider_name, provider_addr, tel …). Only the columns of the partner's kind
// are written; the code, flag and company are the store's business.
using Fields = QMap<QString, QString>;

QStringList supplierColumns();
QStringList customerColumns();

// ---- Suppliers (flag "1"), always those of the company -------------------------------------------------------
QList<TreeItem> suppliers(const QSqlDatabase &db);
// The stamp of a loaded partner: loads return its row_version and changed_by among the fields.
db::RowStamp stampOf(const Fields &loaded);
std::optional<Fields> loadSupplier(const QSqlDatabase &db, const QString &code);
// A new supplier of the company (a code taken meanwhile gives the next free code) or a change of one of its own
// suppliers; another company's supplier is never changed or moved (NoRow).
// read: the stamp loaded with the supplier; a change is refused when another workstation saved it since.
SaveResult saveSupplier(const QSqlDatabase &db, const QString &code, const Fields &fields, bool isNew,
                        const db::RowStamp &read = {});
// Refused while a bill of any kind or a payment row names the supplier; deletes the company's row and the
// company's supplied-goods rows of it.
bool removeSupplier(const QSqlDatabase &db, const QString &code);

// Supplied goods of a supplier for the company (price, note and the goods' columns).
Select suppliedGoods(const QString &supplier);
// Goods whose name or code contains the text (taken literally).
Select goodsLookup(const QString &text);
// Refused (db::Refusal, the goods box to correct) when the supplier already lists the goods for the company.
void addSuppliedGoods(const QSqlDatabase &db, const QString &supplier, const QString &goods, const db::Decimal &price,
                      const QString &note);
// Rows changed.
int updateSuppliedGoods(const QSqlDatabase &db, const QString &supplier, const QString &goods,
                        const db::Decimal &price, const QString &note);
int removeSuppliedGoods(const QSqlDatabase &db, const QString &supplier, const QString &goods);

// ---- Customers (flag "2") --------------------------------------------------------------------------------------
// Every company's customers.
QList<TreeItem> customers(const QSqlDatabase &db);
// The customer's columns and its flag ("flag").
std::optional<Fields> loadCustomer(const QSqlDatabase &db, const QString &code);
// A new customer of the company (with the company's name) gets initialPassword as its password digest (null when
// empty); a change keeps the stored password and touches only the company's own row (NoRow otherwise).
// read: as for suppliers.
SaveResult saveCustomer(const QSqlDatabase &db, const QString &code, const Fields &fields, bool isNew,
                        const QString &initialPassword, const db::RowStamp &read = {});
// Refused while a bill of any kind (as partner or as the receiving customer of a direct delivery) or a payment
// row names the customer; deletes the company's row and its eye-test rows in one transaction.
bool removeCustomer(const QSqlDatabase &db, const QString &code);
// The search of the customer list: customers whose code or card number is the code typed, and whose name contains
// the name typed (taken literally); an empty box does not filter.
Select searchCustomers(const QString &code, const QString &name);

// The digest a new customer's password gets: of the InitPassword setting (its default when unset).
QString initialPasswordDigest();

} // namespace masterdata::PartnerStore
