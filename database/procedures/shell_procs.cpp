// System procedures of the shell: jxc_xtcsh (system initialisation) and jxc_connstate (terminal presence).
#include "database/procedures/procedures.h"
#include "database/procedures/report_procs.h"
#include "platform/db/procs.h"

#include <QStringList>

namespace procedures {

namespace {

using db::ParamDecl;
using db::ParamDir;
using db::ParamKind;

// What the initialisation empties: the bills, their lines and summaries, the movement ledger, stock on hand, the
// work and result tables and the movement tables of finished products and registers. Everything else is kept
// (master data, users and rights, login log, company record, code names, room types, staff, the terminal rows,
// schema version and bill-number counters, so no number is ever issued twice).
const QStringList &emptiedTables()
{
    static const QStringList tables = {
        QStringLiteral("store_bill"), QStringLiteral("store_bill_list"), QStringLiteral("store_bill_list_pchz"),
        QStringLiteral("store_move"), QStringLiteral("store_month_end"), QStringLiteral("owe_money_list"), QStringLiteral("pd_bill"),
        QStringLiteral("pd_bill_list"), QStringLiteral("pd_bill_list_pchz"), QStringLiteral("tj_bill"),
        QStringLiteral("tj_bill_list"), QStringLiteral("buhuo_bill"), QStringLiteral("buhuo_bill_list"),
        QStringLiteral("jpjgb"), QStringLiteral("material_list_room"), QStringLiteral("jptypetmp"),
        QStringLiteral("jpjgtmp"), QStringLiteral("jjtypetmp"), QStringLiteral("buhuo_jptypetmp"),
        QStringLiteral("buhuo_jpjgtmp"), QStringLiteral("buhuo_jjtypetmp"), QStringLiteral("material_query"),
        QStringLiteral("material_selectmid"), QStringLiteral("rbbtmp"), QStringLiteral("ybbtmp"),
        QStringLiteral("nbbtmp"), QStringLiteral("rbb"), QStringLiteral("cpbj_mid"), QStringLiteral("clbj_mid"),
        QStringLiteral("product_finish"), QStringLiteral("product_room"), QStringLiteral("sell_bill"),
        QStringLiteral("sell_bill_list"), QStringLiteral("stock_money_list"), QStringLiteral("bmlllsb"),
        QStringLiteral("rep_spcgmx"), QStringLiteral("rep_spcghz"), QStringLiteral("rep_ghsghmx"),
        QStringLiteral("rep_ghsghhz"), QStringLiteral("rep_cgnbb"), QStringLiteral("rep_spxsmx"),
        QStringLiteral("rep_spxshz"), QStringLiteral("rep_khxsmx"), QStringLiteral("rep_khxshz"),
        QStringLiteral("rep_ywyxsmx"), QStringLiteral("rep_ywyxshz"), QStringLiteral("rep_ywyyjb"),
        QStringLiteral("rep_ckkdmx"), QStringLiteral("rep_ckkdhz"), QStringLiteral("rep_ckhphw_tmp"),
        QStringLiteral("rep_zmkchz"), QStringLiteral("rep_zmkcmxb"), QStringLiteral("rep_zmkcslhz"),
        QStringLiteral("rep_zmkcslmxb"),
    };
    return tables;
}

void jxc_xtcsh(db::ProcCall &call)
{
    const QSqlDatabase c = call.db();
    // The table names below come from the list above, never from a caller.
    if (call.engine() == db::Engine::PostgreSQL) {
        // No workstation may be half-way through a posting while the books are emptied; a lock that cannot be
        // had within the procedure's lock timeout raises E21.
        db::exec(c, QStringLiteral("LOCK TABLE ") + emptiedTables().join(QStringLiteral(", "))
                        + QStringLiteral(", material_list, pos_set IN ACCESS EXCLUSIVE MODE"));
    }
    for (const QString &t : emptiedTables())
        db::exec(c, QStringLiteral("DELETE FROM ") + t);
    // Goods without movements: no stock, the average cost is the purchase price.
    db::exec(c, QStringLiteral("UPDATE material_list SET current_num = 0, kc_money = 0, avg_price = COALESCE(jj, 0)"));
    db::exec(c, QStringLiteral("UPDATE pos_set SET pos_connflag = NULL, czybh = NULL, czyname = NULL, "
                               "begin_time = NULL"));
    call.setOut(QStringLiteral("@current_num"), 0);
}

void jxc_connstate(db::ProcCall &call)
{
    const QSqlDatabase c = call.db();
    const QString mac = call.text(QStringLiteral("@pos_mac"));
    const QString ip = call.text(QStringLiteral("@pos_ip"));
    const QString userId = call.text(QStringLiteral("@user_id"));
    const QString userName = call.text(QStringLiteral("@user_name"));

    const QString posId = call.has(QStringLiteral("@pos_id")) ? call.text(QStringLiteral("@pos_id")) : QString();

    const QString now = db::dialect::serverNowText(c);
    int matched = 0;
    if (!posId.isEmpty()) {
        // A till names its terminal: its row is found by that number, and made when the list has none yet, so
        // every selling till shows in the terminal list (what was typed there stays).
        db::exec(c, QStringLiteral("INSERT INTO pos_set (pos_id, pos_ip, pos_mac) VALUES (?, ?, ?) "
                                   "ON CONFLICT (pos_id) DO NOTHING"),
                 {posId, ip, mac});
        db::Query q(c, QStringLiteral("UPDATE pos_set SET pos_connflag = ?, czybh = ?, czyname = ?, begin_time = ? "
                                      "WHERE pos_id = ?"));
        q.add(QStringLiteral("在线")).add(userId).add(userName).add(now).add(posId);
        q.exec();
        matched = q.rowsAffected();
    }
    if (matched <= 0 && !mac.isEmpty()) {
        db::Query q(c, QStringLiteral("UPDATE pos_set SET pos_connflag = ?, czybh = ?, czyname = ?, begin_time = ? "
                                      "WHERE upper(trim(pos_mac)) = ?"));
        q.add(QStringLiteral("在线")).add(userId).add(userName).add(now).add(mac.toUpper());
        q.exec();
        matched = q.rowsAffected();
    }
    if (matched <= 0 && !ip.isEmpty()) {
        db::Query q(c, QStringLiteral("UPDATE pos_set SET pos_connflag = ?, czybh = ?, czyname = ?, begin_time = ? "
                                      "WHERE trim(pos_ip) = ?"));
        q.add(QStringLiteral("在线")).add(userId).add(userName).add(now).add(ip);
        q.exec();
        matched = q.rowsAffected();
    }
    if (matched < 0)
        matched = 0;

    // Rows not reported for twice the presence interval are offline.
    const QVariant minutes = db::scalar(c, QStringLiteral("SELECT pos_refresh_time FROM factory_info WHERE id = 1"));
    const qlonglong n = minutes.isNull() ? 0 : minutes.toLongLong();
    if (n > 0) {
        const QDateTime nowDt = QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString limit = nowDt.addSecs(-2 * 60 * n).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        db::exec(c, QStringLiteral("UPDATE pos_set SET pos_connflag = ? WHERE pos_connflag = ? AND begin_time < ?"),
                 {QStringLiteral("离线"), QStringLiteral("在线"), limit});
    }
    call.setOut(QStringLiteral("@current_num"), matched);
}

} // namespace

void registerShellProcs()
{
    db::registerProc(QStringLiteral("jxc_xtcsh"),
                     {ParamDecl{QStringLiteral("@current_num"), ParamKind::Integer, ParamDir::Out, 50}}, jxc_xtcsh);
    db::registerProc(QStringLiteral("jxc_connstate"),
                     {ParamDecl{QStringLiteral("@pos_mac"), ParamKind::Text, ParamDir::In, 50},
                      ParamDecl{QStringLiteral("@pos_ip"), ParamKind::Text, ParamDir::In, 50},
                      // Callers pass up to 50 characters; pos_set.czybh holds 30, checked before anything is written.
                      ParamDecl{QStringLiteral("@user_id"), ParamKind::Text, ParamDir::In, 50, false, false, 30},
                      ParamDecl{QStringLiteral("@user_name"), ParamKind::Text, ParamDir::In, 50},
                      ParamDecl{QStringLiteral("@current_num"), ParamKind::Integer, ParamDir::Out, 50},
                      // The till's terminal number (pos_set.pos_id holds 30); the back office sends none.
                      ParamDecl{QStringLiteral("@pos_id"), ParamKind::Text, ParamDir::In, 30, true}},
                     jxc_connstate);
}

void registerAll()
{
    registerShellProcs();
    registerStoreLineProcs();
    registerStocktakeProcs();
    registerRecountProcs();
    registerLensProcs();
    registerReportProcs();
    registerOpticalProcs();
}

} // namespace procedures
