// Views: plain SELECTs that both engines run unchanged (LEFT JOINs so a bill whose partner or room row is missing
// is still listed; explicit column lists; no number turned into text).
#include "database/schema/builder.h"
#include "database/procedures/movement_types.h"

namespace schema::build {

namespace {

const char *const kAuditState = "CASE WHEN %1.sh_czybh IS NULL THEN '未审核' ELSE '已审核' END AS sfsh";

// The condition of a bill-list view: the bills of one movement type and of the kind that writes it
// (movement_types.h). View texts hold no parameters, so the codes are the table's constants.
QString kindOf(const char *alias, const char *kclx)
{
    return QStringLiteral("%1.kclx = '%2' AND %1.flag = '%3'")
        .arg(QLatin1String(alias), QLatin1String(kclx), QLatin1String(movement::kindCodeOf(QLatin1String(kclx))));
}

// A bill-list view over store_bill: the bills of one movement type and kind.
View billList(const char *name, const char *kclx, const QString &extraColumns = QString())
{
    QString sql = QStringLiteral(
        "SELECT b.bill_id, b.flag, b.room_id, r.room_name, b.provide_id, p.provider_name, b.roomout_id, "
        "b.total_money, %1, b.user_id, b.handle_man, b.input_date, b.zhaiyao, b.note, "
        "b.sh_czybh, b.sh_czymc, b.sh_date%2 "
        "FROM store_bill b "
        "LEFT JOIN storeroom r ON r.room_id = b.room_id "
        "LEFT JOIN provider p ON p.provider_id = b.provide_id "
        "WHERE %3")
                      .arg(QString::fromUtf8(kAuditState).arg(QStringLiteral("b")), extraColumns, kindOf("b", kclx));
    return View{QString::fromLatin1(name), sql};
}

} // namespace

QList<View> allViews()
{
    const QString audit = QString::fromUtf8(kAuditState);
    QList<View> list;

    list << billList("view_sp_cgrk", "RK");
    list << billList("view_sp_cgth", "TC");
    list << billList("view_sp_plchuku", "PF");
    list << billList("view_sp_xsck", "LS", QStringLiteral(", b.pos_id, b.pos_mac, b.jzflag, b.kclx"));
    list << billList("view_sp_lsth", "LT");
    list << billList("view_sp_nbly", "LY");
    list << billList("view_sp_nbtl", "TL");

    // Direct delivery: roomout_id is the customer.
    list << View{QStringLiteral("view_sp_zbd"),
                 QStringLiteral("SELECT b.bill_id, b.flag, b.room_id, r.room_name, b.provide_id, p.provider_name, "
                                "b.roomout_id, c.provider_name AS roomout_name, b.total_money, %1, b.user_id, "
                                "b.handle_man, b.input_date, b.zhaiyao, b.note, b.sh_czybh, b.sh_czymc, b.sh_date "
                                "FROM store_bill b "
                                "LEFT JOIN storeroom r ON r.room_id = b.room_id "
                                "LEFT JOIN provider p ON p.provider_id = b.provide_id "
                                "LEFT JOIN provider c ON c.provider_id = b.roomout_id "
                                "WHERE %2")
                     .arg(audit.arg(QStringLiteral("b")), kindOf("b", "ZB"))};

    // Warehouse transfer: roomout_id is the receiving room.
    list << View{QStringLiteral("view_sp_dbd"),
                 QStringLiteral("SELECT b.bill_id, b.flag, b.room_id, r.room_name, b.roomout_id, "
                                "o.room_name AS roomout_name, b.total_money, %1, b.user_id, b.handle_man, "
                                "b.input_date, b.zhaiyao, b.note, b.sh_czybh, b.sh_czymc, b.sh_date "
                                "FROM store_bill b "
                                "LEFT JOIN storeroom r ON r.room_id = b.room_id "
                                "LEFT JOIN storeroom o ON o.room_id = b.roomout_id "
                                "WHERE %2")
                     .arg(audit.arg(QStringLiteral("b")), kindOf("b", "DB"))};

    list << View{QStringLiteral("view_sp_pd"),
                 QStringLiteral("SELECT d.bill_id, d.room_id, r.room_name, d.total_money, %1, d.user_id, "
                                "d.handle_man, d.input_date, d.zhaiyao, d.note, d.sh_czybh, d.sh_czymc, d.sh_date "
                                "FROM pd_bill d "
                                "LEFT JOIN storeroom r ON r.room_id = d.room_id")
                     .arg(audit.arg(QStringLiteral("d")))};

    list << View{QStringLiteral("view_sp_tj"),
                 QStringLiteral("SELECT t.bill_id, t.piwen_id, t.total_money, %1, t.user_id, t.handle_man, "
                                "t.input_date, t.zhaiyao, t.note, t.sh_czybh, t.sh_czymc, t.sh_date "
                                "FROM tj_bill t")
                     .arg(audit.arg(QStringLiteral("t")))};

    // Stock on hand per room and goods (batches summed); cb_price is the unit cost of the room's stock.
    list << View{QStringLiteral("view_spkc_show"),
                 QStringLiteral("SELECT s.room_id, m.material_id, m.tmcode, m.material_name, m.material_no, "
                                "m.class_id, m.class_name, s.mycurnum, m.warn_num, m.warn_num_top, m.jj, m.sj, "
                                "m.bzpfj, "
                                "CASE WHEN s.mycurnum = 0 THEN m.avg_price ELSE s.cbje * 1.0 / s.mycurnum END "
                                "AS cb_price, m.avg_price "
                                "FROM (SELECT room_id, material_id, SUM(current_num) AS mycurnum, "
                                "SUM(kc_money) AS cbje FROM material_list_room GROUP BY room_id, material_id) s "
                                "JOIN material_list m ON m.material_id = s.material_id")};

    return list;
}

} // namespace schema::build
