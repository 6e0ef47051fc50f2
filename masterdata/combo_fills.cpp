/*
 * Reads code/name pairs of categories and of a supplier's lens varieties as "code|name" strings,
 * fills combo boxes with them, and splits or selects such strings again.
 */
#include "masterdata/combo_fills.h"
#include "platform/db/db.h"
#include "platform/ui/codename.h"

#include <QComboBox>

namespace masterdata {

namespace {
// Binds params to the "?" placeholders in order and joins the first two columns with "|". Returns
// an empty list when no row matches.
QStringList entries(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QStringList out;
    db::Query q(db, sql);
    for (const QVariant &p : params)
        q.add(p);
    q.exec();
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return out;
}
} // namespace

QStringList categoryEntries(const QSqlDatabase &db)
{
    return entries(db, QStringLiteral("SELECT class_id, class_name FROM material_class ORDER BY class_id"), {});
}

QStringList lensVarietyEntries(const QSqlDatabase &db, const QString &classId, const QString &providerId)
{
    // Both ids are trimmed, so values with padding from a box still match.
    return entries(db,
                   QStringLiteral("SELECT jppz_id, jppz_name FROM provider_jppz WHERE class_id = ? AND provider_id = ? "
                                  "ORDER BY jppz_id"),
                   {classId.trimmed(), providerId.trimmed()});
}

void fillCombo(QComboBox *combo, const QStringList &list)
{
    combo->clear();
    combo->addItems(list);
    // The list is filled but left unchosen, so the user has to make a choice.
    combo->setCurrentIndex(-1);
}

QString entryCode(const QString &entry)
{
    // Without a "|", the result is an empty code rather than whatever codeOf would return.
    return entry.contains(QLatin1Char('|')) ? ui::codeOf(entry) : QString();
}

QString entryName(const QString &entry) { return ui::nameOf(entry); }

void chooseEntry(QComboBox *combo, const QString &text)
{
    // findText returns -1 when no entry matches, and that clears the choice.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
}

} // namespace masterdata
