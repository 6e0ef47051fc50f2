// "code|name" drop-downs: items such as "D1|财务" whose code is the text before the "|".
#pragma once
#include <QList>
#include <QString>
#include <utility>

class QComboBox;
class QSqlQuery;

namespace ui {

// The code of a "code|name" text: the text before the first "|", trimmed ("D1|财务" -> "D1"; "D1" -> "D1").
QString codeOf(const QString &text);
// The name of a "code|name" text: the text after the first "|", trimmed; empty when there is no "|".
QString nameOf(const QString &text);
QString codeName(const QString &code, const QString &name);

// Replaces the combo's items with one "code|name" item per pair, in the given order; nothing is chosen afterwards.
void fillCodeNames(QComboBox *combo, const QList<std::pair<QString, QString>> &rows);
// The same from a query's rows (code and name columns given by position).
void fillCodeNames(QComboBox *combo, QSqlQuery &query, int codeColumn = 0, int nameColumn = 1);

} // namespace ui
