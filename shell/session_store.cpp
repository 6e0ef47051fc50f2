/*
 * Reads the account set and the workstation's settings file. Each function runs one query through
 * db::exec or db::scalar on the connection it is given, and turns the rows into the plain values
 * or optionals that the header declares. None of them keeps state, so they can be called in any
 * order.
 */
#include "shell/session_store.h"
#include "database/records/company.h"
#include "platform/db/db.h"

#include <algorithm>

namespace session {

namespace {
// The company of the back office's operators, and the empty company whose users sign in there too.
const QString kHeadCompany = QStringLiteral("admin");
const QString kNoCompany = QStringLiteral("");
} // namespace

QStringList officeUsers(const QSqlDatabase &db)
{
    // The query can return a user id once for each of the two companies. The contains check keeps
    // only the first of them.
    QStringList users;
    db::Result q = db::exec(db, QStringLiteral("SELECT user_id FROM sys_user WHERE factory_id = ? OR factory_id = ?"),
                            {kHeadCompany, kNoCompany});
    while (q.next()) {
        const QString id = q.value(0).toString();
        if (!users.contains(id))
            users << id;
    }
    // The sort ignores case, so "bob" comes before "Carl" even though 'C' sorts before 'b' in code
    // order.
    std::sort(users.begin(), users.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return users;
}

std::optional<Operator> officeOperator(const QSqlDatabase &db, const QString &userId, const QString &digest)
{
    db::Result q = db::exec(db,
                            QStringLiteral("SELECT user_id, user_name, factory_id FROM sys_user WHERE user_id = ? AND "
                                           "password = ? AND (factory_id = ? OR factory_id = ?) "
                                           "ORDER BY factory_id DESC"),
                            {userId, digest, kHeadCompany, kNoCompany});
    // Only the first row is read. The ORDER BY decides which company's row that is when the id and
    // digest match under both.
    if (!q.next())
        return std::nullopt;
    return Operator{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

std::optional<Company> companyRecord(const QSqlDatabase &db)
{
    db::Result q = db::exec(db, QStringLiteral("SELECT factory_id, factory_name, curryear, qq, factory_addr, tel, "
                                               "factory_post, showmxgridflag FROM factory_info ORDER BY id LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    Company c;
    c.id = records::companyNumber(q.value(0));
    c.name = q.value(1).toString();
    c.year = q.value(2).toString();
    c.supportQQ = q.value(3).toString();
    c.address = q.value(4).toString();
    c.tel = q.value(5).toString();
    c.post = q.value(6).toString();
    c.detailGridFlag = q.value(7).toString();
    return c;
}

std::optional<QString> companyId(const QSqlDatabase &db)
{
    const QVariant id = db::scalar(db, QStringLiteral("SELECT factory_id FROM factory_info ORDER BY id LIMIT 1"));
    // A variant that is not valid is taken to mean that factory_info has no row.
    if (!id.isValid())
        return std::nullopt;
    return records::companyNumber(id);
}

QString companyLink(const QSqlDatabase &db, CompanyLink link)
{
    // Column names cannot be bound, so the name is picked from this fixed switch and put into the
    // SQL with arg. The caller's input never reaches the query text.
    QString column;
    switch (link) {
    case CompanyLink::OfficeSoftware: column = QStringLiteral("bgrj"); break;
    case CompanyLink::Consumables: column = QStringLiteral("hcps"); break;
    case CompanyLink::PosDevices: column = QStringLiteral("posshebei"); break;
    }
    return db::scalar(db, QStringLiteral("SELECT %1 FROM factory_info ORDER BY id LIMIT 1").arg(column))
        .toString()
        .trimmed();
}

std::optional<DisplayOptions> displayOptions(const QSqlDatabase &local)
{
    db::Result o = db::exec(local, QStringLiteral("SELECT pysrf, showmenu, showbutton FROM jxc_jbxx WHERE id = ?"), {1});
    // An options row whose input method is null or blank counts the same as having no row at all.
    if (!o.next() || o.value(0).isNull() || o.value(0).toString().trimmed().isEmpty())
        return std::nullopt;
    return DisplayOptions{o.value(0).toString(), o.value(1).toString(), o.value(2).toString()};
}

QSet<QString> grantedMenuItems(const QSqlDatabase &db, const QString &mainMenuId, const QString &userId)
{
    QSet<QString> granted;
    // The role is matched against the user id, so grants are looked up for each user. The QSet
    // keeps a menu item once even if it is granted more than once.
    db::Result q = db::exec(db, QStringLiteral("SELECT menuid FROM sys_roleconfig WHERE mainmenuid = ? AND roleid = ?"),
                            {mainMenuId, userId});
    while (q.next())
        granted.insert(q.value(0).toString());
    return granted;
}

} // namespace session
