// The back-office operators (sys_user) and their menu rights (sys_roleconfig) as the operator windows read and write
// them. An operator is one row per room (factory_id; "admin" or empty for the head office).
#pragma once
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <utility>

namespace admin {

struct OperatorRow {
    QString id, name, room;
};

// Every operator row by id and room; the list's query for the operator grid (without the password digests).
QList<OperatorRow> operators(const QSqlDatabase &db);
QString operatorListQuery();
// Every room as (room_id, room_name), by id.
QList<std::pair<QString, QString>> rooms(const QSqlDatabase &db);

// Every write here is one db::Write with its checks inside: it returns when saved, and throws a db::Refusal (the box
// to correct) or a db::Error with nothing saved or, when the commit's answer was lost, an Error of kind
// CommitUnknown.
//
// Adds the operator's row of room; refused when the operator has a row there already.
void addOperator(const QSqlDatabase &db, const QString &id, const QString &name, const QString &passwordDigest,
                 const QString &room);
// Renames the operator's row of fromRoom and moves it to room; refused when the operator has a row in room already.
void updateOperator(const QSqlDatabase &db, const QString &id, const QString &fromRoom, const QString &name,
                    const QString &room);
// Deletes the operator's row of room; the rights go with the operator's last row. Refused
// (db::Refusal, nothing deleted) when the row is the last that may manage the operators (用户及权限 and its menu
// granted).
void deleteOperator(const QSqlDatabase &db, const QString &id, const QString &room);
// Whether the operator's row of room may manage the operators (用户及权限 and its menu granted): the administration
// right, which upgrading a shared set also takes.
bool managesOperators(const QSqlDatabase &db, const QString &id, const QString &room);
// Sets the digest of every row of the operator; refused (nothing changed) when no operator has the id. Returns the
// names of the rows it changed as that write read them: each distinct name once, in room order.
QStringList setOperatorPassword(const QSqlDatabase &db, const QString &id, const QString &passwordDigest);
// Replaces the digest of the operator's row of room when oldDigest is the one stored; refused (nothing changed) when
// it is not.
void changeOwnPassword(const QSqlDatabase &db, const QString &room, const QString &id, const QString &oldDigest,
                       const QString &newDigest);

// The menu items granted to a user, and all of them replaced in one write by (name, caption) pairs.
QSet<QString> grantedMenuItems(const QSqlDatabase &db, const QString &userId);
void saveRights(const QSqlDatabase &db, const QString &userId, const QList<std::pair<QString, QString>> &items);

} // namespace admin
