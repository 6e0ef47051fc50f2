// The company's number (factory_info.factory_id): text everywhere. A company without a number has the empty text,
// never NULL, whether its row was written so or still holds NULL; every record that carries the company's number
// (suppliers and customers in provider, what suppliers supply in provide_list, eye tests in ygb) is stored and looked
// for under that text. The write that first gives the company a number takes those records with it, so a record told
// saved stays in its window.
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace records {

// The number as read from the company row or typed: the text trimmed, the empty text for NULL or nothing (never a
// null QString, which a statement would bind as NULL and which then matches no row).
QString companyNumber(const QVariant &stored);

// Within the caller's write, before it stores `number` in the company row: when the company has no number yet and
// `number` is one, the records stored under no number (the empty text, or NULL in sets written so) take it. A record
// of what a supplier supplies that the new number already holds is left where it is. Throws db::Error.
void takeUnnumberedRecords(const QSqlDatabase &db, const QString &number);

} // namespace records
