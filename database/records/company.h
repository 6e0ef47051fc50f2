// The company's number (factory_info.factory_id): text everywhere. A company without a number has the empty text,
// never NULL, whether its row was written so or still holds NULL; a record stored under NULL, as older programs wrote
// it, is read as stored under the empty text (heldUnder).
//
// Every record that carries the company's number (suppliers and customers in provider, what suppliers supply in
// provide_list, eye tests in ygb) is stored and looked for under the number the set holds when the statement runs,
// never under the number a workstation read at its login, which another workstation may have changed since: a write
// reads it with the company row held until it ends (companyInWrite), a read names it in its own statement
// (companyNumberSql). The write that first gives the company a number holds the same row for update and takes the
// records stored under none with it (takeUnnumberedRecords), so it runs wholly before or wholly after any write of
// those records, and a record told saved stays in its window, whichever workstation saved it.
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace records {

// The number as read from the company row or typed: the text trimmed, the empty text for NULL or nothing (never a
// null QString, which a statement would bind as NULL and which then matches no row).
QString companyNumber(const QVariant &stored);

// The company as the set holds it.
struct Company {
    QString number; // companyNumber
    QString name;
};

// Inside the caller's write: the company as the set holds it, its row held until the write ends (shared with other
// such writes; the write that changes the number waits for them, and they for it). Throws db::Error, and
// std::logic_error outside a transaction.
Company companyInWrite(const QSqlDatabase &db);

// SQL: the company's number as the set holds it when the statement runs, the empty text when it has none (a scalar
// subquery, for reads outside a write).
QString companyNumberSql();

// SQL condition: the record's column holds the number `number` stands for (a placeholder, or companyNumberSql()); a
// record stored under NULL counts as stored under the empty text.
QString heldUnder(const QString &column, const QString &number = QStringLiteral("?"));

// Within the caller's write, before it stores `number` in the company row: when the company has no number yet and
// `number` is one, the records stored under no number (the empty text, or NULL in sets written so) take it. A record
// of what a supplier supplies that the new number already holds is left where it is. Throws db::Error.
void takeUnnumberedRecords(const QSqlDatabase &db, const QString &number);

// Within the caller's write: records that the supplier supplies the goods to the company (under the number the set
// holds, companyInWrite), unless it already does. Throws db::Error.
void recordSuppliedGoods(const QSqlDatabase &db, const QString &supplier, const QString &goods);

} // namespace records
