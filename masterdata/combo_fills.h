// The "code|name" entries of the category and lens-variety lists that many windows offer.
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QComboBox;

namespace masterdata {

// "class_id|class_name" of every category, in code order.
QStringList categoryEntries(const QSqlDatabase &db);
// "jppz_id|jppz_name" of the lens varieties a supplier offers in a category, in variety order.
QStringList lensVarietyEntries(const QSqlDatabase &db, const QString &classId, const QString &providerId);
// Replaces a combo's entries, leaving nothing chosen.
void fillCombo(QComboBox *combo, const QStringList &entries);
// The code before the "|" of an entry ("" when there is no "|"), and the name after it (trimmed).
QString entryCode(const QString &entry);
QString entryName(const QString &entry);
// Chooses the entry equal to text; nothing chosen when there is none.
void chooseEntry(QComboBox *combo, const QString &text);

} // namespace masterdata
