/*
 * Splits and builds "code|name" texts and fills combo boxes with them, keeping each item's bare
 * code as its data.
 */
#include "platform/ui/codename.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QVariant>

namespace ui {

// section(…, 0, 0) returns the whole text when there is no "|", so a bare code is its own code.
QString codeOf(const QString &text) { return text.section(QLatin1Char('|'), 0, 0).trimmed(); }

QString nameOf(const QString &text)
{
    // Only the first "|" splits: "A|B|C" gives the name "B|C".
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : text.mid(bar + 1).trimmed();
}

QString codeName(const QString &code, const QString &name) { return code + QLatin1Char('|') + name; }

void fillCodeNames(QComboBox *combo, const QList<std::pair<QString, QString>> &rows)
{
    combo->clear();
    for (const auto &[code, name] : rows)
        combo->addItem(codeName(code, name), code);
    // Adding the first item makes it current; -1 undoes that, so nothing is chosen.
    combo->setCurrentIndex(-1);
}

void fillCodeNames(QComboBox *combo, QSqlQuery &query, int codeColumn, int nameColumn)
{
    QList<std::pair<QString, QString>> rows;
    // The rows are gathered before the combo is cleared, from the query's current position onward.
    while (query.next())
        rows.append({query.value(codeColumn).toString(), query.value(nameColumn).toString()});
    fillCodeNames(combo, rows);
}

} // namespace ui
