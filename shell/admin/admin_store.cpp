/*
 * Runs the bound SQL behind the administration windows: the company record in factory_info row 1,
 * the display settings split between the workstation's settings file and the shared set, the store
 * types, the login log, the workstations and their presence reports, the flag values and the
 * initialisation procedure. Grids get their rows through grid::Dataset::open or openTable with
 * fixed column lists. Every change runs inside db::Write(...).run, so the statements in one lambda
 * commit together and an exception thrown inside it rolls all of them back. The two stored
 * procedures are called with db::ProcParams built from named, typed, sized parameters.
 */
#include "shell/admin/admin_store.h"
#include "database/records/company.h"
#include "platform/db/db.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/db/write_wall.h"
#include "platform/grid/dataset.h"

namespace admin {

CompanyInfo companyInfo(const QSqlDatabase &db)
{
    // The columns are read by position into CompanyInfo's fields in declaration order (id, name,
    // address, tel, email, linkman, post, year, detailGridFlag), so reordering either side breaks
    // the mapping.
    db::Query q(db, QStringLiteral("SELECT factory_id, factory_name, factory_addr, tel, email, linkman, factory_post, "
                                   "curryear, showmxgridflag FROM factory_info WHERE id = ?"));
    q.add(1);
    q.exec();
    // With no row 1 the result is default-constructed, so every text is empty.
    if (!q.next())
        return {};
    const auto text = [&](int i) { return q.value(i).toString(); };
    // Column 0 goes through records::companyNumber; the other eight are taken as plain text in the
    // order above.
    return {records::companyNumber(q.value(0)), text(1), text(2), text(3), text(4), text(5), text(6), text(7), text(8)};
}

void saveCompanyInfo(const QSqlDatabase &db, const CompanyInfo &c)
{
    // The number is computed once so that the records call and the UPDATE both use the same text.
    const QString number = records::companyNumber(c.id);
    db::Write(db).run([&] {
        // This runs in the same write as the UPDATE, so if either throws, neither takes effect.
        records::takeUnnumberedRecords(db, number);
        // There is no WHERE clause, so every factory_info row gets these values; showmxgridflag is
        // not in the list and stays as it was.
        db::exec(db,
                 QStringLiteral("UPDATE factory_info SET factory_id = ?, factory_name = ?, factory_addr = ?, "
                                "factory_post = ?, email = ?, tel = ?, curryear = ?, linkman = ?"),
                 {number, c.name, c.address, c.post, c.email, c.tel, c.year, c.linkman});
    });
}

void saveDisplaySettings(const QSqlDatabase &local, const QSqlDatabase &shared, int ime, const QString &menuFlag,
                         const QString &toolbarFlag, const QString &detailFlag)
{
    db::Write(local).run([&] {
        // A negative ime, such as the -1 from a combo box with no current item, leaves pysrf
        // unchanged.
        if (ime >= 0)
            db::exec(local, QStringLiteral("UPDATE jxc_jbxx SET pysrf = ? WHERE id = ?"), {ime, 1});
        db::exec(local, QStringLiteral("UPDATE jxc_jbxx SET showmenu = ?, showbutton = ? WHERE id = ?"),
                 {menuFlag, toolbarFlag, 1});
        // The set's write commits first: whatever it throws rolls the workstation's file back.
        db::Write(shared).run(
            [&] { db::exec(shared, QStringLiteral("UPDATE factory_info SET showmxgridflag = ?"), {detailFlag}); });
    });
}

void openStoreTypes(grid::Dataset *into, const QSqlDatabase &db)
{
    // The whole storetype table is opened under these four columns, with rows in id order, which
    // is the order they were added.
    into->openTable(db, QStringLiteral("storetype"),
                    {QStringLiteral("id"), QStringLiteral("lxbh"), QStringLiteral("lxmc"), QStringLiteral("note")},
                    {QStringLiteral("lxbh")}, QString(), {}, QStringLiteral("id"));
}

QString newestStoreTypeCode(const QSqlDatabase &db)
{
    // The highest id is the newest row; on an empty table the scalar is invalid and toString gives
    // "".
    return db::scalar(db, QStringLiteral("SELECT lxbh FROM storetype ORDER BY id DESC LIMIT 1")).toString();
}

bool storeTypeExists(const QSqlDatabase &db, const QString &code)
{
    // Only whether a row came back matters; the selected 1 is never read.
    return db::scalar(db, QStringLiteral("SELECT 1 FROM storetype WHERE lxbh = ?"), {code}).isValid();
}

void refuseStoreTypeInUse(const QSqlDatabase &db, const QString &code)
{
    // This looks in storeroom, not storetype: a single room with this lxbh makes the Refusal abort
    // the caller's deletion.
    if (db::scalar(db, QStringLiteral("SELECT 1 FROM storeroom WHERE lxbh = ?"), {code}).isValid())
        throw db::Refusal(QStringLiteral("错误提示："), QStringLiteral("库房信息中已经有该库房类型的库房，删除失败！"));
}

void openLogins(grid::Dataset *into, const QSqlDatabase &db, const QString &begin, const QString &end)
{
    // Both bounds are bound as given and compared inclusively; id breaks ties between equal login
    // times, so the order is stable.
    into->open(db,
               QStringLiteral("SELECT id, user_id, user_name, pos_id, pos_name, login_ip, login_mac, login_time, "
                              "out_time FROM logtab WHERE login_time >= ? AND login_time <= ? ORDER BY login_time, id"),
               {begin, end});
}

void deleteLogins(const QSqlDatabase &db, const QList<qlonglong> &ids)
{
    db::Write(db).run([&] {
        // This runs one DELETE per id inside a single write, so a failure on any id rolls back all
        // of them. An empty list runs nothing, and a duplicate id simply matches no row the second
        // time.
        for (qlonglong id : ids)
            db::exec(db, QStringLiteral("DELETE FROM logtab WHERE id = ?"), {id});
    });
}

void openWorkstations(grid::Dataset *into, const QSqlDatabase &db)
{
    into->openTable(db, QStringLiteral("pos_set"),
                    {QStringLiteral("pos_id"), QStringLiteral("pos_name"), QStringLiteral("pos_ip"),
                     QStringLiteral("pos_mac"), QStringLiteral("pos_connflag"), QStringLiteral("czybh"),
                     QStringLiteral("czyname"), QStringLiteral("begin_time")},
                    {QStringLiteral("pos_id")}, QString(), {}, QStringLiteral("pos_id"));
}

QStringList workstationIds(const QSqlDatabase &db)
{
    QStringList ids;
    // There is no ORDER BY, so the ids come in whatever order the database returns them.
    db::Result q = db::exec(db, QStringLiteral("SELECT pos_id FROM pos_set"));
    while (q.next())
        ids << q.value(0).toString();
    return ids;
}

std::optional<int> presenceInterval(const QSqlDatabase &db)
{
    const QVariant minutes = db::scalar(db, QStringLiteral("SELECT pos_refresh_time FROM factory_info WHERE id = ?"), {1});
    // An invalid value means there is no row 1, and a null value means the column is empty; both
    // give nullopt. Any other value goes through toInt, which turns non-numeric text into 0.
    if (!minutes.isValid() || minutes.isNull())
        return std::nullopt;
    return minutes.toInt();
}

void reportPresence(const QSqlDatabase &db, const QString &mac, const QString &ip, const QString &userId,
                    const QString &userName)
{
    db::ProcParams p;
    // Each input is trimmed and passed as a 50-character text parameter.
    p.add(QStringLiteral("@pos_mac"), db::ParamKind::Text, db::ParamDir::In, 50, mac.trimmed());
    p.add(QStringLiteral("@pos_ip"), db::ParamKind::Text, db::ParamDir::In, 50, ip.trimmed());
    p.add(QStringLiteral("@user_id"), db::ParamKind::Text, db::ParamDir::In, 50, userId.trimmed());
    p.add(QStringLiteral("@user_name"), db::ParamKind::Text, db::ParamDir::In, 50, userName.trimmed());
    // The output parameter is added because the procedure takes it, but its value is never read
    // here.
    p.add(QStringLiteral("@current_num"), db::ParamKind::Integer, db::ParamDir::Out, 50, -1);
    // The exemption object stays alive until the function returns, so it covers the procedure call
    // below; it has to be constructed before that call.
    const db::ExemptWrites presence(db, db::Exemption::Presence);
    db::callProc(db, QStringLiteral("jxc_connstate"), p);
}

void openFlagValues(grid::Dataset *into, const QSqlDatabase &db, const QString &group)
{
    // Only rows whose dj_type equals group are opened, and they come in id order.
    into->openTable(db, QStringLiteral("flag_value"),
                    {QStringLiteral("id"), QStringLiteral("dj_type"), QStringLiteral("dj_flag"),
                     QStringLiteral("dj_flag_value"), QStringLiteral("dj_note")},
                    {QStringLiteral("id")}, QStringLiteral("dj_type = ?"), {group},
                    QStringLiteral("id"));
}

namespace {
// The procedure answered that it emptied nothing: its work is rolled back.
struct NotEmptied {};
} // namespace

bool emptyBooks(const QSqlDatabase &db)
{
    try {
        // Throwing NotEmptied inside run rolls the procedure's work back, and the catch below
        // turns it into false; any other exception passes through to the caller.
        db::Write(db).run([&] {
            db::ProcParams p;
            p.add(QStringLiteral("@current_num"), db::ParamKind::Integer, db::ParamDir::Out, 50, -1);
            db::callProc(db, QStringLiteral("jxc_xtcsh"), p);
            const QVariant result = p.value(QStringLiteral("@current_num"));
            // -1 is also the value the parameter was added with, so a procedure that leaves it
            // unset reads as having emptied nothing.
            if (result.isNull() || result.toInt() == -1)
                throw NotEmptied{};
        });
    } catch (const NotEmptied &) {
        return false;
    }
    return true;
}

} // namespace admin
