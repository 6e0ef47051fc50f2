/*
 * Builds and opens the SQL behind the partner query windows. A condition is added only when its
 * input is not empty, and every value is bound as a "?" parameter in the same order as its
 * condition. Text matches go through the dialect's likeCI and containsPattern helpers.
 */
#include "masterdata/partner_query_store.h"

#include "platform/db/db.h"
#include "platform/grid/dataset.h"

namespace masterdata::partnerquery {

using db::dialect::containsPattern;
using db::dialect::likeCI;

// Code and type must match exactly, while name, address and phone are contains-matches. Example:
// code "A1" and name "li" give "provider_id = ? AND <name match>" with parameters "A1" and
// containsPattern("li"). With no conditions there is no WHERE, and every provider row is returned.
void openPartners(grid::Dataset *ds, const QSqlDatabase &db, const Search &s)
{
    QStringList where;
    QVariantList params;
    if (!s.code.isEmpty()) {
        where << QStringLiteral("provider_id = ?");
        params << s.code;
    }
    if (!s.type.isEmpty()) {
        where << QStringLiteral("flag = ?");
        params << s.type;
    }
    const QList<QPair<QString, QString>> parts = {{QStringLiteral("provider_name"), s.name},
                                                  {QStringLiteral("provider_addr"), s.address},
                                                  {QStringLiteral("tel"), s.tel}};
    for (const auto &[column, text] : parts) {
        if (!text.isEmpty()) {
            where << likeCI(column, QStringLiteral("?"));
            params << containsPattern(text);
        }
    }
    // The CASE has no ELSE, so flagtmp is NULL for flags other than '1' and '2'.
    ds->open(db,
             QStringLiteral("SELECT *, CASE WHEN flag = '1' THEN '采购客户' WHEN flag = '2' THEN '销售客户' END "
                            "AS flagtmp FROM provider")
                 + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))
                 + QStringLiteral(" ORDER BY provider_id"),
             params);
}

void openPartnerPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text, const QString &type)
{
    const QString p = containsPattern(text.trimmed());
    // The same pattern is bound twice, once for the name and once for the code, and the type is
    // bound last to match the order of the placeholders.
    ds->open(db,
             QStringLiteral("SELECT * FROM provider WHERE (%1 OR %2) AND flag = ? ORDER BY provider_id")
                 .arg(likeCI(QStringLiteral("provider_name"), QStringLiteral("?")),
                      likeCI(QStringLiteral("provider_id"), QStringLiteral("?"))),
             {p, p, type});
}

void openDebts(grid::Dataset *ds, const QSqlDatabase &db, const QString &name, const QString &code,
               DebtStatus status)
{
    // The join condition is always present, so the added filters can each start with AND.
    QString where = QStringLiteral("a.provider_id = b.provider_id");
    QVariantList params;
    if (!name.isEmpty()) {
        where += QStringLiteral(" AND ") + likeCI(QStringLiteral("b.provider_name"), QStringLiteral("?"));
        params << containsPattern(name);
    }
    if (!code.isEmpty()) {
        where += QStringLiteral(" AND ") + likeCI(QStringLiteral("a.provider_id"), QStringLiteral("?"));
        params << containsPattern(code);
    }
    QString having;
    // COALESCE turns a missing sum into 0. Example: owed 100 and repaid 120 gives -20, which
    // counts as paid off, because PaidOff is <= 0 and Owing is > 0.
    const QString open = QStringLiteral("COALESCE(SUM(a.owe_money), 0) - COALESCE(SUM(a.giveback_money), 0)");
    if (status == DebtStatus::PaidOff)
        having = QStringLiteral(" HAVING ") + open + QStringLiteral(" <= 0");
    else if (status == DebtStatus::Owing)
        having = QStringLiteral(" HAVING ") + open + QStringLiteral(" > 0");
    // The GROUP BY lists every selected provider column, so each partner gives exactly one row of
    // totals.
    ds->open(db,
             QStringLiteral("SELECT a.provider_id, SUM(a.owe_money) AS owe_moneysum, SUM(a.giveback_money) AS "
                            "giveback_moneysum, ")
                 + open
                 + QStringLiteral(" AS leav_moneysum, b.provider_name, b.provider_addr, b.tel, b.email, b.linkman, "
                                  "b.credit_level, b.distance, b.area_code FROM stock_money_list a, provider b WHERE ")
                 + where
                 + QStringLiteral(" GROUP BY a.provider_id, b.provider_name, b.provider_addr, b.tel, b.email, "
                                  "b.linkman, b.credit_level, b.distance, b.area_code")
                 + having + QStringLiteral(" ORDER BY a.provider_id"),
             params);
}

void openDebtPicker(grid::Dataset *ds, const QSqlDatabase &db, const QString &text)
{
    // Only providers with flag '1' are offered. MIN picks a single label when flag_value has
    // several rows for a flag.
    ds->open(db,
             QStringLiteral("SELECT a.*, (SELECT MIN(b.provider_flag_value) FROM flag_value b "
                            "WHERE b.provider_flag = a.flag) AS provider_flag_value FROM provider a "
                            "WHERE a.flag = '1' AND ")
                 + likeCI(QStringLiteral("a.provider_name"), QStringLiteral("?"))
                 + QStringLiteral(" ORDER BY a.flag DESC, a.provider_id"),
             {containsPattern(text.trimmed())});
}

} // namespace masterdata::partnerquery
