// The pick list of the label window and the goods picker: material_select in the workstation file
// DATABASE/DB1.sqlite, filled from the catalogue of the account set. Each change is one db::Write and throws as its
// run does.
#pragma once
#include "masterdata/goods_store.h"
#include "platform/db/decimal.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace masterdata::LabelStore {

// Empties the list (each showing of either window starts with an empty list).
void clear(const QSqlDatabase &local);
// The catalogue search of both windows: a category code and a text contained in the code or the name (taken
// literally); withBarcode also finds a goods by its full barcode.
Select search(const QString &classId, const QString &text, bool withBarcode);
// The quantity typed for a pick: a number, and above zero where positiveOnly (labels to print); nullopt otherwise.
std::optional<db::Decimal> parseAmount(const QString &text, bool positiveOnly);
// Adds one pick of a catalogue row (its columns by name). Throws db::Error when the row can't be stored.
void add(const QSqlDatabase &local, const QVariantMap &goods, const db::Decimal &amount);
void remove(const QSqlDatabase &local, qint64 id);
// Changes the quantity of a pick; rows changed.
int setAmount(const QSqlDatabase &local, qint64 id, const db::Decimal &amount);
// Changes the unit price of a pick (the picker's list); rows changed.
int setPrice(const QSqlDatabase &local, qint64 id, const db::Decimal &price);
// The list, in pick order.
QString listSql(); // "SELECT * FROM material_select ORDER BY id"

// Whether a barcode is a valid EAN-13 (13 digits with the right check digit).
bool isEan13(const QString &code);

// One label per copy: every row of the list repeated by its whole amount (amount below one gives none), each copy
// with its own "copy" number, in pick order.
struct LabelRow {
    qint64 copy;
    QVariantMap values; // the list row's columns
};
QList<LabelRow> labelCopies(const QSqlDatabase &local);

} // namespace masterdata::LabelStore
