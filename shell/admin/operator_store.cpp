/*
 * Reads and writes the back-office operators in sys_user and their menu rights in sys_roleconfig
 * for the operator windows. Each write function puts its checks and statements inside one
 * db::Write::run, so a db::Refusal thrown by a check (refuseExisting, the last-manager test, a
 * zero row count) stops the write before anything after it runs. managerQuery appends
 * kManagerCondition to a caller's SELECT prefix, so the existence test in managesOperators and the
 * count in deleteOperator share one definition of who may manage operators. The read functions run
 * a plain query and collect its rows in query order.
 */
#include "shell/admin/operator_store.h"
#include "platform/db/db.h"
#include "platform/db/write.h"
#include "common/menumodel.h"
#include "platform/ui/ui.h"

namespace admin {

namespace {

// An operator who may log in to the back office (room "admin" or none) and whose rights reach 用户及权限: its menu
// (N1) and the entry itself (N40) are granted. Its values follow those of the statement it ends.
const QString kManagerCondition = QStringLiteral(
    "(COALESCE(u.factory_id, '') = ? OR COALESCE(u.factory_id, '') = '')"
    " AND EXISTS (SELECT 1 FROM sys_roleconfig r WHERE r.mainmenuid = ? AND r.roleid = u.user_id AND r.menuid = ?)"
    " AND EXISTS (SELECT 1 FROM sys_roleconfig r WHERE r.mainmenuid = ? AND r.roleid = u.user_id AND r.menuid = ?)");

// The select prefix must end with its own two placeholders, user id then room, followed by "AND ".
// The bound list fills them first and then the condition's five in order: "admin", main menu id
// with "N1", main menu id with "N40". That makes seven values for seven placeholders. Callers read
// the scalar with isValid() for existence or toInt() for a count.
QVariant managerQuery(const QSqlDatabase &db, const QString &select, const QString &id, const QString &room)
{
    return db::scalar(db, select + kManagerCondition,
                      {id, room, QStringLiteral("admin"), menus::mainMenuId(), QStringLiteral("N1"),
                       menus::mainMenuId(), QStringLiteral("N40")});
}

// Existence is read from whether the scalar came back valid. The room is matched exactly on
// factory_id, without the COALESCE used in kManagerCondition.
bool operatorExists(const QSqlDatabase &db, const QString &room, const QString &id)
{
    return db::scalar(db, QStringLiteral("SELECT 1 FROM sys_user WHERE factory_id = ? AND user_id = ?"), {room, id})
        .isValid();
}

// box is the object name of the widget the refusal points the user to, "Edit_id" or "ComboBox_kf"
// here. It is called inside the caller's write, so the check and the insert or update that follows
// are one write.
void refuseExisting(const QSqlDatabase &db, const QString &room, const QString &id, const QString &box)
{
    if (operatorExists(db, room, id))
        throw db::Refusal(ui::kInfo, QStringLiteral("该操作员已经存在，请检查输入！"), box);
}

} // namespace

// This is the text handed to the grid's dataset. It leaves out the password column and adds
// user_unit, which the grid keeps hidden.
QString operatorListQuery()
{
    return QStringLiteral(
        "SELECT user_id, user_name, factory_id, user_unit FROM sys_user ORDER BY user_id, factory_id");
}

// Ordering by id and then room keeps one operator's rows next to each other. The rows come out in
// that same order, e.g. ("007","A"), ("007","B"), ("010","A").
QList<OperatorRow> operators(const QSqlDatabase &db)
{
    QList<OperatorRow> rows;
    QSqlQuery q = db::exec(db, QStringLiteral("SELECT user_id, user_name, factory_id FROM sys_user "
                                              "ORDER BY user_id, factory_id"));
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

QList<std::pair<QString, QString>> rooms(const QSqlDatabase &db)
{
    QList<std::pair<QString, QString>> rows;
    QSqlQuery q = db::exec(db, QStringLiteral("SELECT room_id, room_name FROM storeroom ORDER BY room_id"));
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString()});
    return rows;
}

void addOperator(const QSqlDatabase &db, const QString &id, const QString &name, const QString &passwordDigest,
                 const QString &room)
{
    // The duplicate check runs in the same write as the insert, so a refusal leaves the new row
    // unsaved.
    db::Write(db).run([&] {
        refuseExisting(db, room, id, QStringLiteral("Edit_id"));
        db::exec(db,
                 QStringLiteral("INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES (?, ?, ?, ?)"),
                 {id, name, passwordDigest, room});
    });
}

void updateOperator(const QSqlDatabase &db, const QString &id, const QString &fromRoom, const QString &name,
                    const QString &room)
{
    db::Write(db).run([&] {
        // An operator is one row per room: the row never moves into a room where the id exists already.
        if (room != fromRoom)
            refuseExisting(db, room, id, QStringLiteral("ComboBox_kf"));
        // The WHERE clause selects the row by its old room fromRoom. The value must therefore be
        // factory_id exactly as stored.
        db::exec(db,
                 QStringLiteral(
                     "UPDATE sys_user SET user_name = ?, factory_id = ? WHERE user_id = ? AND factory_id = ?"),
                 {name, room, id, fromRoom});
    });
}

// The prefix compares COALESCE(factory_id, '') with room, so an empty room matches a NULL or empty
// factory_id. The appended condition then admits only rows whose room is "admin" or empty, so a
// row of any other room never counts as a manager.
bool managesOperators(const QSqlDatabase &db, const QString &id, const QString &room)
{
    return managerQuery(db,
                        QStringLiteral("SELECT 1 FROM sys_user u WHERE u.user_id = ? AND COALESCE(u.factory_id, '') = ? "
                                       "AND "),
                        id, room)
        .isValid();
}

void deleteOperator(const QSqlDatabase &db, const QString &id, const QString &room)
{
    db::Write(db).run([&] {
        // Someone must still be able to manage the operators afterwards.
        const bool manager = managesOperators(db, id, room);
        // The other managers are counted only when the row being deleted is itself a manager. If
        // two rows manage, deleting one counts 1 and goes ahead. If only this row manages, the
        // count is 0 and the refusal is thrown before the DELETE runs.
        if (manager
            && managerQuery(db,
                            QStringLiteral("SELECT COUNT(*) FROM sys_user u WHERE NOT (u.user_id = ? "
                                           "AND COALESCE(u.factory_id, '') = ?) AND "),
                            id, room)
                       .toInt()
                   == 0)
            throw db::Refusal(ui::kInfo,
                              QStringLiteral("该操作员是最后一个有“用户及权限”权限的操作员，不能删除！"));
        db::exec(db, QStringLiteral("DELETE FROM sys_user WHERE factory_id = ? AND user_id = ?"), {room, id});
        // The rights go with the last row, so that a later operator with the same id starts without them.
        if (!db::scalar(db, QStringLiteral("SELECT 1 FROM sys_user WHERE user_id = ?"), {id}).isValid())
            db::exec(db, QStringLiteral("DELETE FROM sys_roleconfig WHERE roleid = ?"), {id});
    });
}

QStringList setOperatorPassword(const QSqlDatabase &db, const QString &id, const QString &passwordDigest)
{
    QStringList names;
    // names is cleared on entry to the lambda, so each run of it starts from an empty list.
    db::Write(db).run([&] {
        names.clear();
        QSqlQuery q = db::exec(db, QStringLiteral("UPDATE sys_user SET password = ? WHERE user_id = ?"),
                               {passwordDigest, id});
        // The UPDATE covers every room's row for the id, so zero affected rows means no row has
        // the id. The refusal then stops the write.
        if (q.numRowsAffected() == 0)
            throw db::Refusal(ui::kInfo, QStringLiteral("没有用户编码为“%1”的操作员，密码没有改动！").arg(id),
                              QStringLiteral("Edit_id"));
        // The names of the rows just changed, read in the same write, so the administrator is told whose password
        // it was whatever the window's boxes show.
        QSqlQuery rows = db::exec(
            db, QStringLiteral("SELECT user_name FROM sys_user WHERE user_id = ? ORDER BY factory_id"), {id});
        while (rows.next()) {
            const QString name = rows.value(0).toString().trimmed();
            // Names are trimmed and each is kept once. For example, rows in rooms A and B both
            // named "Li " give the single entry "Li".
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    });
    return names;
}

void changeOwnPassword(const QSqlDatabase &db, const QString &room, const QString &id, const QString &oldDigest,
                       const QString &newDigest)
{
    db::Write(db).run([&] {
        // The stored digest is part of the WHERE clause, so a wrong old password matches no row.
        // An unknown room or id also matches no row and gets the same refusal message.
        QSqlQuery q = db::exec(db,
                               QStringLiteral("UPDATE sys_user SET password = ? WHERE factory_id = ? AND user_id = ? "
                                              "AND password = ?"),
                               {newDigest, room, id, oldDigest});
        if (q.numRowsAffected() == 0)
            throw db::Refusal(ui::kInfo, QStringLiteral("原始密码输入错误，请重新输入！"),
                              QStringLiteral("Edit_ysmm"));
    });
}

// Only grants under the current main menu id are read; rows of other main menus are ignored.
QSet<QString> grantedMenuItems(const QSqlDatabase &db, const QString &userId)
{
    QSet<QString> granted;
    QSqlQuery q = db::exec(db, QStringLiteral("SELECT menuid FROM sys_roleconfig WHERE mainmenuid = ? AND roleid = ?"),
                           {menus::mainMenuId(), userId});
    while (q.next())
        granted.insert(q.value(0).toString());
    return granted;
}

void saveRights(const QSqlDatabase &db, const QString &userId, const QList<std::pair<QString, QString>> &items)
{
    db::Write(db).run([&] {
        // Delete and re-insert happen in one write, so a failed insert leaves the earlier rights
        // in place. An empty items list removes all of the user's rights under this main menu.
        db::exec(db, QStringLiteral("DELETE FROM sys_roleconfig WHERE mainmenuid = ? AND roleid = ?"),
                 {menus::mainMenuId(), userId});
        for (const auto &[name, caption] : items)
            db::exec(db,
                     QStringLiteral(
                         "INSERT INTO sys_roleconfig (menuid, menuname, mainmenuid, roleid) VALUES (?, ?, ?, ?)"),
                     {name, caption, menus::mainMenuId(), userId});
    });
}

} // namespace admin
