// yj_jpbillchange and yj_jjbillchange: a stored batch bill expanded back into a user's work rows (the lens grid with
// its price ranges, or the goods list), so the bill can be changed and submitted again over itself.
#include "database/procedures/procedures.h"
#include "database/records/bill.h"
#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/db/procs.h"

#include <QMap>
#include <QRegularExpression>

namespace procedures {

namespace {

using db::Decimal;
using db::ParamDecl;
using db::ParamDir;
using db::ParamKind;

// Both procedures take the same parameters: the bill, the room and the user that own the work
// rows, the optional window instance, and an output that is set to 0 when the expansion ends.
QList<ParamDecl> params()
{
    return {ParamDecl{QStringLiteral("@bill_id"), ParamKind::Text, ParamDir::In, 50},
            ParamDecl{QStringLiteral("@room_id"), ParamKind::Text, ParamDir::In, 50},
            ParamDecl{QStringLiteral("@userid"), ParamKind::Text, ParamDir::In, 50, false, false, 30},
            // The window instance that owns the rows; windows that do not tell one fill the rows kept for none.
            ParamDecl{QStringLiteral("@winid"), ParamKind::Text, ParamDir::In, 200, true},
            ParamDecl{QStringLiteral("@current_num"), ParamKind::Integer, ParamDir::Out, 50}};
}

// These four values scope the work rows: every delete and insert below carries room, user and
// window, and the bill decides which stored bill is expanded.
struct Key {
    QString bill, room, user, win;
};

// An absent @winid becomes an empty string, so calls without a window share the rows kept under an
// empty winid.
Key keyOf(db::ProcCall &c)
{
    Key k{c.text(QStringLiteral("@bill_id")), c.text(QStringLiteral("@room_id")), c.text(QStringLiteral("@userid")),
          c.has(QStringLiteral("@winid")) ? c.text(QStringLiteral("@winid")) : QString()};
    // Only the bill, room and user are required, each reported as E02 when empty; an empty @winid
    // is allowed.
    for (const auto &[name, v] : {std::pair{"@bill_id", k.bill}, {"@room_id", k.room}, {"@userid", k.user}})
        if (v.isEmpty())
            db::procError(QStringLiteral("E02"), QStringLiteral("参数 %1 不能为空").arg(QLatin1String(name)));
    return k;
}

// The supplier, class and variety of a stored batch bill of lenses (or of other goods); E28/E29 for any other bill.
bills::BillHeader batchHeader(const QSqlDatabase &db, const QString &bill, bool lens)
{
    // The bill must exist, carry plbz "1", and have a class that agrees with the lens flag.
    // Classes "01" and "03" count as lenses, so class "02" asked for as lenses gives E28, and
    // class "01" asked for as other goods gives E29. A missing bill fails the same way.
    db::Result r = db::exec(db, QStringLiteral("SELECT plbz, plclass_id, provide_id, plpzflag FROM store_bill WHERE bill_id = ?"),
                            {bill});
    const bool found = r.next();
    const QString cls = found ? r.value(1).toString() : QString();
    const bool lensClass = cls == QLatin1String("01") || cls == QLatin1String("03");
    if (!found || r.value(0).toString() != QLatin1String("1") || lensClass != lens)
        db::procError(lens ? QStringLiteral("E28") : QStringLiteral("E29"),
                      (lens ? QStringLiteral("单据 %1 不是镜片的批量单据") : QStringLiteral("单据 %1 不是其它商品的批量单据"))
                          .arg(bill));
    bills::BillHeader h;
    h.billNo = bill;
    h.batch = true;
    h.partnerId = r.value(2).toString();
    h.classCode = cls;
    h.variety = r.value(3).toString();
    return h;
}

// The change counter of the stored bill, kept with the rows so that their submit can tell whether another
// workstation changed the bill since.
QVariant billVersion(const QSqlDatabase &db, const QString &bill)
{
    // It is read once per call and written into every work row.
    return db::scalar(db, QStringLiteral("SELECT row_version FROM store_bill WHERE bill_id = ?"), {bill});
}

// Formats a decimal magnitude with exactly two decimals. It drops the raw value's last two digits
// by integer division, which cuts rather than rounds, then prints whole units and two-digit
// hundredths: a hundredths value of 125 gives "1.25". Text that does not parse gives an empty
// string, which jpbillchange reports as E30.
QString two(const QString &magnitude)
{
    const auto d = Decimal::parse(magnitude);
    if (!d)
        return QString();
    const qint64 hundredths = d->raw() / 100;
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

void jpbillchange(db::ProcCall &c)
{
    const QSqlDatabase db = c.db();
    const Key k = keyOf(c);
    const bills::BillHeader h = batchHeader(db, k.bill, true);
    // Clears only this owner's earlier grid and price-range rows, so other users and windows keep
    // theirs.
    for (const char *t : {"jptypetmp", "jpjgtmp"})
        db::exec(db, QStringLiteral("DELETE FROM %1 WHERE room_id = ? AND userid = ? AND winid = ?").arg(QLatin1String(t)),
                 {k.room, k.user, k.win});

    // The base sphere rows run from 0.00 to 10.00 in steps of 0.25, with 0.25 itself left out (i =
    // 1). For example, i = 3 gives 75 hundredths, "0.75", and i = 40 gives "10.00". These forty
    // rows are written even when no goods falls in them.
    QStringList rows;
    for (int i = 0; i <= 40; ++i)
        if (i != 1)
            rows << QStringLiteral("%1.%2").arg(i * 25 / 100).arg(i * 25 % 100, 2, 10, QLatin1Char('0'));
    // cell per (sphere row, column)
    QMap<QString, QMap<QString, QString>> cells;
    // The lines of one goods are merged: quantities are summed, while the price and the qj/zj
    // texts come from its first line in line-id order.
    struct Goods {
        Decimal qty, price;
        bool priced = false;
        QString qj, zj;
    };
    QMap<QString, Goods> goods;
    db::Result lines = db::exec(db,
                                QStringLiteral("SELECT material_id, amount, unit_price, qj, zj FROM store_bill_list "
                                               "WHERE bill_id = ? ORDER BY id"),
                                {k.bill});
    while (lines.next()) {
        Goods &g = goods[lines.value(0).toString()];
        g.qty += Decimal::fromVariant(lines.value(1));
        if (!g.priced) {
            g.price = Decimal::fromVariant(lines.value(2));
            g.priced = true;
            g.qj = lines.value(3).toString().trimmed();
            g.zj = lines.value(4).toString().trimmed();
        }
    }
    // This is used when a line has no qj/zj. After the bill's class_partner_variety prefix, the
    // goods code must read sign, sphere, sign, cylinder, each number with two decimals, e.g.
    // "-2.00-0.50". The two signs must match and are then dropped.
    static const QRegularExpression tail(QStringLiteral("^([+-])(\\d+\\.\\d{2})([+-])(\\d+\\.\\d{2})$"));
    const QString prefix = (h.classCode + QLatin1Char('_') + h.partnerId + QLatin1Char('_') + h.variety).toUpper();
    for (auto it = goods.begin(); it != goods.end(); ++it) {
        QString j, z;
        // qj and zj keep their sign in the first character, which is cut off so only the magnitude
        // reaches two().
        if (!it->qj.isEmpty() && !it->zj.isEmpty()) {
            j = two(it->qj.mid(1));
            z = two(it->zj.mid(1));
        } else {
            const QString code = it.key().toUpper();
            if (code.startsWith(prefix)) {
                const auto m = tail.match(code.mid(prefix.size()));
                if (m.hasMatch() && m.captured(1) == m.captured(3)) {
                    j = two(m.captured(2));
                    z = two(m.captured(4));
                }
            }
        }
        // The column is "s0" followed by the cylinder's digits without the point: "0.50" gives
        // "s0050" and "1.25" gives "s0125". The known columns run from 0.00 to 4.00, so a cylinder
        // such as "4.25" or "10.00" fails with E30.
        const QString col = z.isEmpty() ? QString() : QStringLiteral("s0") + z.left(z.indexOf('.')) + z.mid(z.indexOf('.') + 1);
        static const QStringList known = {"s0000", "s0025", "s0050", "s0075", "s0100", "s0125", "s0150", "s0175", "s0200",
                                          "s0225", "s0250", "s0275", "s0300", "s0325", "s0350", "s0375", "s0400"};
        if (j.isEmpty() || !known.contains(col))
            db::procError(QStringLiteral("E30"), QStringLiteral("单据 %1 的商品 %2 无法放入镜片表格").arg(k.bill, it.key()));
        // A cell holds the quantity, or quantity/price when the price is above zero.
        QString text = it->qty.toString();
        if (it->price > Decimal())
            text += QLatin1Char('/') + it->price.toString();
        cells[j][col] = text;
        // A sphere outside the base rows, such as "0.25" or "12.00", is appended after them as an
        // extra row.
        if (!rows.contains(j))
            rows << j;
    }
    const QVariant version = billVersion(db, k.bill);
    for (const QString &j : rows) {
        // Each row lists only the columns it has cells for, so the column list and its
        // placeholders are built per row and always have the same count.
        QStringList cols{QStringLiteral("jsds"), QStringLiteral("bill_id"), QStringLiteral("room_id"),
                         QStringLiteral("userid"), QStringLiteral("winid"), QStringLiteral("bill_version")};
        QVariantList vals{j, k.bill, k.room, k.user, k.win, version};
        for (auto it = cells[j].begin(); it != cells[j].end(); ++it) {
            cols << it.key();
            vals << it.value();
        }
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        db::exec(db, QStringLiteral("INSERT INTO jptypetmp (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", ")), vals);
    }
    // The bill's price ranges are copied from jpjgb in their stored order under this owner, with
    // bz left empty.
    db::exec(db,
             QStringLiteral("INSERT INTO jpjgtmp (bill_id, room_id, userid, winid, q_begin, q_end, z_begin, z_end, jj, xjjg, "
                            "phjg, jylsj, dj, sl, je, zk, bz) SELECT bill_id, ?, ?, ?, q_begin, q_end, z_begin, z_end, jj, "
                            "xjjg, phjg, jylsj, dj, sl, je, zk, '' FROM jpjgb WHERE bill_id = ? ORDER BY id"),
             {k.room, k.user, k.win, k.bill});
    c.setOut(QStringLiteral("@current_num"), 0);
}

// Maps the rim codes "0", "1" and "2" to their display names. Any other code gives an empty name,
// while the raw code is still stored in kuangjiabh.
QString rimText(const QString &code)
{
    if (code == QLatin1String("0"))
        return QStringLiteral("全框");
    if (code == QLatin1String("1"))
        return QStringLiteral("半框");
    if (code == QLatin1String("2"))
        return QStringLiteral("无框");
    return QString();
}

void jjbillchange(db::ProcCall &c)
{
    const QSqlDatabase db = c.db();
    const Key k = keyOf(c);
    const bills::BillHeader h = batchHeader(db, k.bill, false);
    db::exec(db, QStringLiteral("DELETE FROM jjtypetmp WHERE room_id = ? AND userid = ? AND winid = ?"),
             {k.room, k.user, k.win});
    // The left join keeps lines whose goods row is gone, so they can be reported. Lines come
    // grouped by goods and give one work row each, unlike the lens grid, which merges a goods'
    // lines.
    db::Result lines = db::exec(
        db,
        QStringLiteral("SELECT l.material_id, l.amount, l.unit_price, l.unit, l.note, m.material_id, m.material_no, "
                       "m.kuangjia, m.ys, m.sh, m.p_qjds, m.p_zjds, m.pz, m.gg, m.zdsj, m.xjjg, m.phjg, m.jylsj, m.pp "
                       "FROM store_bill_list l LEFT JOIN material_list m ON m.material_id = l.material_id "
                       "WHERE l.bill_id = ? ORDER BY l.material_id, l.id"),
        {k.bill});
    QList<QVariantList> rows;
    const QVariant version = billVersion(db, k.bill);
    while (lines.next()) {
        // A line whose goods row is missing stops the expansion with E05; all lines are read and
        // checked before the first insert.
        if (lines.value(5).isNull())
            db::procError(QStringLiteral("E05"), QStringLiteral("商品 %1 不存在").arg(lines.value(0).toString()));
        QString model = lines.value(6).toString();
        const QString qiu = lines.value(10).toString(), zhu = lines.value(11).toString();
        // The class code is compared as a number, so "02" and "2" both match. For this class the
        // model number loses a leading 定制片型号 (five characters) and a trailing sphere-then-cylinder
        // text: with qiu "-1.00" and zhu "-0.50", "X-1.00-0.50" becomes "X".
        if (h.classCode.toInt() == 2) {
            if (model.startsWith(QStringLiteral("定制片型号")))
                model = model.mid(5);
            if (model.endsWith(qiu + zhu))
                model.chop(qiu.size() + zhu.size());
        }
        const QString rim = lines.value(7).toString();
        auto fmt = [&](int i) { return Decimal::fromVariant(lines.value(i)).toString(); };
        // The order follows the INSERT's column list: the model goes into jjxh, the rim name and
        // code into kuangjia and kuangjiabh, amount and unit price into shuliang and danjia, zdsj
        // into dj, the bill's variety into pinpaibh and pp into pinpaimc.
        rows << QVariantList{k.room, k.user, k.win, k.bill, lines.value(0), model, rimText(rim), rim, lines.value(8),
                             lines.value(9), qiu, zhu, lines.value(12), lines.value(13), fmt(1), fmt(2), fmt(14),
                             fmt(15), fmt(16), fmt(17), lines.value(3), lines.value(4), h.variety, lines.value(18),
                             version};
    }
    for (const QVariantList &v : rows)
        db::exec(db,
                 QStringLiteral("INSERT INTO jjtypetmp (room_id, userid, winid, bill_id, material_id, jjxh, kuangjia, "
                                "kuangjiabh, yanse, sehao, qiu, zhu, caizhi, gg, shuliang, danjia, dj, xjjg, phjg, jylsj, "
                                "danwei, note, pinpaibh, pinpaimc, bill_version, dushu, chpbh, chpmc) VALUES (?, ?, ?, ?, "
                                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', '')"),
                 v);
    c.setOut(QStringLiteral("@current_num"), 0);
}

} // namespace

void registerOpticalProcs()
{
    // Both names share one parameter list.
    db::registerProc(QStringLiteral("yj_jpbillchange"), params(), jpbillchange);
    db::registerProc(QStringLiteral("yj_jjbillchange"), params(), jjbillchange);
}

} // namespace procedures
