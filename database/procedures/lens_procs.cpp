// Catalogue procedures of the lens master data: yj_jpkctj (a supplier's lens stock as a sphere-by-cylinder grid in
// the work table jptypetmp) and yj_modifyjgxx (a lens range's selling prices into every goods inside the range).
#include "database/procedures/goods_locks.h"
#include "database/procedures/lens_codes.h"
#include "database/procedures/line_common.h"
#include "database/procedures/procedures.h"
#include "database/procedures/sql_binding.h"

#include <QMap>
#include <QRegularExpression>

namespace procedures {

std::optional<LensCode> parseLensCode(const QString &materialId, const QString &prefix)
{
    // Only the material id is trimmed. Both sides are upper-cased, so the prefix test ignores
    // case.
    const QString code = materialId.trimmed().toUpper();
    const QString head = prefix.toUpper();
    if (!code.startsWith(head))
        return std::nullopt;
    // After the prefix come sign, digits, a point and exactly two decimals, twice. "-2.00-0.50"
    // matches, while "-2-0.5" and "-2.00-0.50x" do not.
    static const QRegularExpression rest(QStringLiteral("^([+-])(\\d+\\.\\d{2})([+-])(\\d+\\.\\d{2})$"));
    const QRegularExpressionMatch m = rest.match(code.mid(head.size()));
    // Both signs must agree. With prefix "01_100000007_A1", "…A1-2.00+0.50" is refused, while
    // "…A1-2.00-0.50" gives sign '-', sphere 2.00 and cylinder 0.50.
    if (!m.hasMatch() || m.captured(1) != m.captured(3))
        return std::nullopt;
    const auto sphere = db::Decimal::parse(m.captured(2));
    const auto cylinder = db::Decimal::parse(m.captured(4));
    if (!sphere || !cylinder)
        return std::nullopt;
    return LensCode{m.captured(1).at(0), *sphere, *cylinder};
}

QString lensSphereText(db::Decimal sphere)
{
    // Digits beyond the second decimal are dropped, not rounded. For example, 10.5 gives 1050
    // hundredths and the text "10.50".
    const qint64 hundredths = sphere.raw() / 100;
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

QString lensCellColumn(db::Decimal cylinder)
{
    const qint64 raw = cylinder.raw();
    // Out of range are values below zero, above 4.00, or not a multiple of the raw value of 0.25
    // (Scale / 4). So 0.30 gives "", and 4.00 gives "s0400".
    if (raw < 0 || raw > 4 * db::Decimal::Scale || raw % (db::Decimal::Scale / 4) != 0)
        return QString();
    return QStringLiteral("s%1").arg(raw / 100, 4, 10, QLatin1Char('0'));
}

QStringList standardLensRows()
{
    QStringList rows{QStringLiteral("0.00")};
    // h counts hundredths from 50 to 1000, so with "0.00" there are 40 rows and no 0.25 row. For
    // example, h = 125 gives "1.25".
    for (int h = 50; h <= 1000; h += 25)
        rows << QStringLiteral("%1.%2").arg(h / 100).arg(h % 100, 2, 10, QLatin1Char('0'));
    return rows;
}

QList<db::Decimal> shownLensCylinders()
{
    QList<db::Decimal> cylinders{db::Decimal::fromInt(0)};
    for (int h = 50; h <= 200; h += 25)
        cylinders << db::Decimal::fromInt(h) / db::Decimal::fromInt(100);
    return cylinders;
}

QString lensMaterialId(const QString &classId, const QString &supplierId, const QString &varietyCode, QChar sign,
                       const QString &sphere, const QString &cylinder)
{
    QString code = classId + QLatin1Char('_') + supplierId.trimmed() + QLatin1Char('_') + varietyCode + sign + sphere +
                   sign + cylinder;
    // Only ASCII a–z is raised by 32; other letters are left alone, unlike the QString::toUpper
    // that parseLensCode applies.
    for (QChar &ch : code)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 32);
    return code;
}

namespace {

using db::Decimal;
using db::ParamDecl;
using db::ParamDir;
using db::ParamKind;
using lines::fail;

// The grid's cells of cylinder 0.00 … 2.00: the columns a 'tj' row holds.
const QStringList &statisticsCells()
{
    // These are the nine jptypetmp columns yj_jpkctj fills, in the order its INSERT names and
    // binds them. s0025 is among them though the grids hide it.
    static const QStringList cells = {"s0000", "s0025", "s0050", "s0075", "s0100",
                                      "s0125", "s0150", "s0175", "s0200"};
    return cells;
}

// Upper-cased to compare with upper(material_id), escaped for the queries' ESCAPE '\\' and closed
// with '%'. LIKE only narrows the rows read; parseLensCode tests the prefix again with startsWith.
QString likePrefix(const QString &prefix) { return db::dialect::escapeLike(prefix.toUpper()) + QLatin1Char('%'); }

void yj_jpkctj(db::ProcCall &call)
{
    const QSqlDatabase c = call.db();
    for (const char *p : {"@gys_bh", "@dlbh", "@pz_id", "@room_id", "@userid"})
        lines::requireText(call, QString::fromLatin1(p));
    const QString supplier = call.text(QStringLiteral("@gys_bh"));
    const QString cls = call.text(QStringLiteral("@dlbh"));
    const QString variety = call.text(QStringLiteral("@pz_id"));
    // @pljsysflag is not required: "0" selects '-', and any other value, empty included, selects
    // '+'.
    const QChar sign = call.text(QStringLiteral("@pljsysflag")) == QLatin1String("0") ? QLatin1Char('-')
                                                                                         : QLatin1Char('+');
    const QString room = call.text(QStringLiteral("@room_id"));
    const QString user = call.text(QStringLiteral("@userid"));

    // When @room_id names a storeroom, stock is counted in that room only; otherwise it is summed
    // over all rooms. Either way, the value still keys the rows written.
    const bool oneRoom = sql::scalar(c, QStringLiteral("SELECT 1 FROM storeroom WHERE room_id = ?"), {room}).isValid();
    // Earlier 'tj' rows of this room and user are removed, so each run replaces the grid instead
    // of adding to it.
    sql::exec(c, QStringLiteral("DELETE FROM jptypetmp WHERE bill_id = 'tj' AND room_id = ? AND userid = ?"),
              {room, user});

    const QString prefix = cls + QLatin1Char('_') + supplier + QLatin1Char('_') + variety;
    QString stmt = QStringLiteral("SELECT m.material_id, COALESCE(SUM(r.current_num), 0) FROM material_list m "
                                  "LEFT JOIN material_list_room r ON r.material_id = m.material_id");
    QVariantList params;
    if (oneRoom) {
        // The room test sits in the LEFT JOIN's ON clause, so goods with no row in that room still
        // come back with 0. Its placeholder precedes the WHERE ones, which is why room is bound
        // first.
        stmt += QStringLiteral(" AND r.room_id = ?");
        params << room;
    }
    stmt += QStringLiteral(" WHERE m.class_id = ? AND upper(m.material_id) LIKE ? ESCAPE '\\' "
                           "GROUP BY m.material_id");
    params << cls << likePrefix(prefix);
    QMap<QString, QMap<QString, Decimal>> cells; // sphere text -> cell column -> quantity
    sql::Query q(c, stmt);
    for (const QVariant &v : params)
        q.add(v);
    q.exec();
    while (q.next()) {
        const auto lens = parseLensCode(q.value(0).toString(), prefix);
        if (!lens || lens->sign != sign)
            continue;
        const QString column = lensCellColumn(lens->cylinder);
        // Cylinders above 2.00 or off the 0.25 steps have no statistics column (lensCellColumn
        // gives "" or a column outside the list) and are skipped.
        if (!statisticsCells().contains(column))
            continue;
        cells[lensSphereText(lens->sphere)][column] += Decimal::fromVariant(q.value(1));
    }

    QStringList rows = standardLensRows();
    // A non-standard sphere, such as 0.25 or above 10.00, gets a row only when one of its cells is
    // non-zero. Such rows follow the standard ones in QMap text order, so "12.00" comes before
    // "2.25".
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        bool any = false;
        for (const Decimal &d : it.value())
            any = any || !d.isZero();
        if (any && !rows.contains(it.key()))
            rows << it.key();
    }
    const QString insert = QStringLiteral("INSERT INTO jptypetmp (room_id, userid, bill_id, jsds, ")
        + statisticsCells().join(QStringLiteral(", ")) + QStringLiteral(") VALUES (?, ?, 'tj', ?")
        + QStringLiteral(", ?").repeated(statisticsCells().size()) + QLatin1Char(')');
    for (const QString &sphere : rows) {
        QVariantList values{room, user, sphere};
        for (const QString &col : statisticsCells()) {
            const Decimal n = cells.value(sphere).value(col);
            // A cell the query never reached reads as zero, and zero is written as an empty text.
            values << (n.isZero() ? QString(QLatin1String("")) : n.toString());
        }
        sql::exec(c, insert, values);
    }
    call.setOut(QStringLiteral("@retvalue"), 0);
}

// A range bound: a number (E01), required (E02), taken as its absolute value.
Decimal bound(const db::ProcCall &call, const char *name)
{
    const QString p = QString::fromLatin1(name);
    const QString t = call.text(p);
    if (t.isEmpty())
        fail("E02", QStringLiteral("参数 %1 不能为空").arg(p));
    // Accepted forms are an optional sign, then digits with an optional fraction ("2", "2.50") or
    // a bare fraction (".5"). Exponents and spaces fail, and Decimal::parse must also accept the
    // text.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const auto d = number.match(t).hasMatch() ? Decimal::parse(t) : std::nullopt;
    if (!d)
        fail("E01", QStringLiteral("参数 %1 的值“%2”不是有效数字").arg(p, t));
    // The sign is dropped since codes store sphere and cylinder unsigned, so "-2.00" bounds like
    // "2.00".
    return *d < Decimal() ? -*d : *d;
}

// A price: '' is 0, otherwise a number (E01) that is not negative (E08).
Decimal price(const db::ProcCall &call, const char *name)
{
    const QString p = QString::fromLatin1(name);
    const QString t = call.text(p);
    // An empty price is zero, and yj_modifyjgxx writes it, setting that price of every goods in
    // the range to 0.
    if (t.isEmpty())
        return Decimal();
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const auto d = number.match(t).hasMatch() ? Decimal::parse(t) : std::nullopt;
    if (!d)
        fail("E01", QStringLiteral("参数 %1 的值“%2”不是有效数字").arg(p, t));
    if (*d < Decimal())
        fail("E08", QStringLiteral("单价不能为负数"));
    return *d;
}

void yj_modifyjgxx(db::ProcCall &call)
{
    const QSqlDatabase c = call.db();
    for (const char *p : {"@class_id", "@pz_id", "@gysbh"})
        lines::requireText(call, QString::fromLatin1(p));
    const QString cls = call.text(QStringLiteral("@class_id"));
    const QString variety = call.text(QStringLiteral("@pz_id"));
    const QString supplier = call.text(QStringLiteral("@gysbh"));
    const QString jsbz = call.text(QStringLiteral("@jsbz"));
    // Bounds are read before prices, so a bad bound is reported first, and the first bad one in
    // this order.
    Decimal qb = bound(call, "@q_b"), qe = bound(call, "@q_e");
    Decimal zb = bound(call, "@z_b"), ze = bound(call, "@z_e");
    // Bounds given high-first are swapped: @q_b 4.00 and @q_e 1.00 select spheres 1.00 through
    // 4.00.
    if (qe < qb)
        std::swap(qb, qe);
    if (ze < zb)
        std::swap(zb, ze);
    const Decimal xjjg = price(call, "@xjjg"), phjg = price(call, "@phjg"), jylsj = price(call, "@jylsj");
    QString signs = QStringLiteral("-+");
    if (jsbz == QStringLiteral("近视"))
        signs = QStringLiteral("-");
    else if (jsbz == QStringLiteral("远视"))
        signs = QStringLiteral("+");

    const QString prefix = cls + QLatin1Char('_') + supplier + QLatin1Char('_') + variety;
    QStringList inRange;
    {
        sql::Query q(c, QStringLiteral("SELECT material_id FROM material_list WHERE class_id = ? "
                                       "AND upper(material_id) LIKE ? ESCAPE '\\'"));
        q.add(cls).add(likePrefix(prefix));
        q.exec();
        while (q.next()) {
            const QString id = q.value(0).toString();
            const auto lens = parseLensCode(id, prefix);
            // Both ranges include their ends. With spheres 1.00–2.00 and cylinders 0.00–0.50,
            // "-1.50-0.25" and "+2.00+0.50" are taken, but "-2.25-0.00" and "-1.50-0.75" are not.
            if (lens && signs.contains(lens->sign) && qb <= lens->sphere && lens->sphere <= qe
                && zb <= lens->cylinder && lens->cylinder <= ze)
                inRange << id;
        }
    }
    // The goods rows are written in the one order of the goods locks (goods_locks.h), all of them locked first.
    inRange.sort();
    ledger::lockGoodsInOrder(c, inRange);
    // All goods in range get the same three prices. An empty range updates nothing and still
    // returns 0.
    for (const QString &id : std::as_const(inRange))
        sql::exec(c, QStringLiteral("UPDATE material_list SET xjjg = ?, phjg = ?, jylsj = ? WHERE material_id = ?"),
                  {xjjg.toVariant(), phjg.toVariant(), jylsj.toVariant(), id});
    call.setOut(QStringLiteral("@retvalue"), 0);
}

ParamDecl text50(const char *name) { return ParamDecl{QString::fromLatin1(name), ParamKind::Text, ParamDir::In, 50}; }

} // namespace

void registerLensProcs()
{
    ParamDecl userid = text50("@userid");
    userid.columnSize = 30; // jptypetmp.userid
    db::registerProc(QStringLiteral("yj_jpkctj"),
                     {text50("@gys_bh"), text50("@dlbh"), text50("@pz_id"), text50("@pljsysflag"), text50("@room_id"),
                      userid, ParamDecl{QStringLiteral("@retvalue"), ParamKind::Integer, ParamDir::Out, 50}},
                     yj_jpkctj);
    ParamDecl jsbz = text50("@jsbz");
    jsbz.allowed = {QStringLiteral("近视"), QStringLiteral("远视"), QString(QLatin1String(""))};
    db::registerProc(QStringLiteral("yj_modifyjgxx"),
                     {text50("@class_id"), text50("@pz_id"), text50("@gysbh"), jsbz, text50("@q_b"), text50("@q_e"),
                      text50("@z_b"), text50("@z_e"), text50("@xjjg"), text50("@phjg"), text50("@jylsj"),
                      ParamDecl{QStringLiteral("@retvalue"), ParamKind::Integer, ParamDir::Out, 50}},
                     yj_modifyjgxx);
}

} // namespace procedures
