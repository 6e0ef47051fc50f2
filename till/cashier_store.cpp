/*
 * Runs the till's cashier SQL on one account-set connection: it reads the company and room names,
 * lists and signs in a room's cashiers, logs a login and changes a password. Each method runs its
 * own statement on db_, and no state is kept between calls. Passwords are compared and stored only
 * as sys::passwordDigest values.
 */
#include "till/cashier_store.h"
#include "database/records/company.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "platform/db/write_wall.h"
#include "platform/ui/ui.h"
#include "platform/sys/sys.h"

namespace till {

std::optional<Company> CashierStore::company() const
{
    // Only the row with the lowest id is read; an empty factory_info gives nullopt.
    db::Result q = db::exec(db_, QStringLiteral("SELECT factory_id, factory_name, pos_refresh_time FROM factory_info "
                                                "ORDER BY id LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    return Company{records::companyNumber(q.value(0)), q.value(1).toString(), q.value(2).toString()};
}

std::optional<QString> CashierStore::roomName(const QString &roomId) const
{
    db::Result q = db::exec(db_, QStringLiteral("SELECT room_name FROM storeroom WHERE room_id = ?"), {roomId});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

QStringList CashierStore::cashiers(const QString &roomId) const
{
    // Cashiers are matched by sys_user.factory_id against the room id. The case-insensitive sort
    // below sets the final order, so "Bob" and "admin" come out as admin, Bob.
    db::Result q = db::exec(db_, QStringLiteral("SELECT user_id FROM sys_user WHERE factory_id = ? ORDER BY user_id"),
                            {roomId});
    QStringList users;
    while (q.next())
        users << q.value(0).toString();
    users.sort(Qt::CaseInsensitive);
    return users;
}

std::optional<Cashier> CashierStore::signIn(const QString &roomId, const QString &userId,
                                            const QString &password) const
{
    if (userId.isEmpty())
        return std::nullopt;
    // Room, user id and password digest must all match one row, so a wrong password and an unknown
    // user give the same nullopt.
    db::Result q = db::exec(db_,
                            QStringLiteral("SELECT user_id, user_name FROM sys_user WHERE factory_id = ? AND "
                                           "user_id = ? AND password = ?"),
                            {roomId, userId, sys::passwordDigest(password)});
    if (!q.next())
        return std::nullopt;
    return Cashier{q.value(0).toString(), q.value(1).toString()};
}

void CashierStore::logLogin(const Cashier &c, const QString &posId, const QString &ip, const QString &mac) const
{
    const db::ExemptWrites log(db_, db::Exemption::LoginLog);
    // The login time is the server's clock, spliced into the SQL text in the engine's dialect; the
    // other values are bound.
    db::exec(db_,
             QStringLiteral("INSERT INTO logtab (user_id, user_name, pos_id, login_ip, login_mac, login_time) "
                            "VALUES (?, ?, ?, ?, ?, %1)")
                 .arg(db::dialect::serverNow(db::engineOf(db_))),
             {c.userId, c.userName, posId, ip, mac});
}

void CashierStore::changePassword(const QString &roomId, const QString &userId, const QString &oldPassword,
                                  const QString &freshPassword) const
{
    // The update's WHERE clause also matches the old digest. When nothing matches (wrong old
    // password, user or room), zero rows change and run ends with the db::Refusal naming
    // Edit_ysmm.
    const QString old = sys::passwordDigest(oldPassword);
    db::Write(db_).run([&] {
        db::Result q = db::exec(db_,
                                QStringLiteral("UPDATE sys_user SET password = ? WHERE factory_id = ? AND user_id = ? "
                                               "AND password = ?"),
                                {sys::passwordDigest(freshPassword), roomId, userId, old});
        if (q.numRowsAffected() == 0)
            throw db::Refusal(ui::kInfo, QStringLiteral("原始密码输入错误，请重新输入！"), QStringLiteral("Edit_ysmm"));
    });
}

} // namespace till
