// The SQL of the till's cashiers on the account set: the company row, the room's cashiers, signing in with the
// password digest, the login log and a cashier's own password change. Every value is bound.
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace till {

struct Cashier {
    QString userId;
    QString userName;
};

// The company row (the first by id): its id, name and the presence-report interval as stored.
struct Company {
    QString factoryId;
    QString factoryName;
    QString refreshTime;
};

class CashierStore {
public:
    explicit CashierStore(const QSqlDatabase &db) : db_(db) {}

    // nullopt when the account set has no company row.
    std::optional<Company> company() const;
    // The name of the room whose id is roomId exactly as the cashiers are matched (storeroom.room_id); nullopt when
    // the set has no such room.
    std::optional<QString> roomName(const QString &roomId) const;
    // The user ids of the room's cashiers, sorted without regard to case.
    QStringList cashiers(const QString &roomId) const;
    // The room's cashier whose password digest is the digest of the trimmed password; nullopt when none.
    std::optional<Cashier> signIn(const QString &roomId, const QString &userId, const QString &password) const;
    // Writes the login row with the server's time. Throws db::Error.
    void logLogin(const Cashier &c, const QString &posId, const QString &ip, const QString &mac) const;
    // Replaces the cashier's password digest, as one write, when the old password (trimmed) matches; a wrong old
    // password is refused (db::Refusal, the old password's box Edit_ysmm to correct). Throws as db::Write::run does.
    void changePassword(const QString &roomId, const QString &userId, const QString &oldPassword,
                        const QString &freshPassword) const;

private:
    QSqlDatabase db_;
};

} // namespace till
