// The report procedures on a small hand-made set of bills in two rooms around the period's edges (before, at the start
// second, date-only on the first and last day, at the end second, after), with their ledger rows. Every expected
// figure below is worked out by hand from the bills in the fixture.
#include "database/procedures/procedures.h"
#include "database/procedures/stock_ledger.h"
#include "platform/db/decimal.h"
#include "platform/db/procs.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <optional>

namespace {

// A value as the tests compare it: numbers in their exact shortest form (SQLite gives numbers, PostgreSQL numeric
// text with four decimals), codes such as "01" as they stand, NULL as "∅".
QString cell(const QVariant &v)
{
    // A NULL value becomes "∅", so an empty cell and a missing one read differently in the
    // expected rows.
    if (v.isNull())
        return QStringLiteral("∅");
    // Matches decimal text with a point, such as PostgreSQL's "2.5000" or "-0.5000"; text without
    // a point, such as the class code "01", does not match.
    static const QRegularExpression decimalText(QStringLiteral("^-?\\d+\\.\\d+$"));
    // A value counts as a number when the driver gives it as a non-string, or as a string shaped
    // like a decimal. So "01" stays "01", and "2.5000" is read as a decimal.
    const bool number = v.typeId() != QMetaType::QString || decimalText.match(v.toString()).hasMatch();
    // If the conversion fails, the value falls back to its plain text instead of being dropped.
    const auto d = number ? db::Decimal::tryFromVariant(v) : std::nullopt;
    return d ? d->toString() : v.toString();
}

// One line of a bill: the goods, batch code, quantity, unit price and sale money as stored on the
// bill, plus the cost that the ledger row carries.
struct Line {
    const char *goods, *pcbh, *amount, *price, *money, *cost;
};
// One bill header. partner is stored as provide_id and roomout as roomout_id. The date stays text,
// so the date-only forms are kept as they are written.
struct Bill {
    const char *id, *kclx, *flag, *room, *partner, *roomout, *handler, *date;
    std::vector<Line> lines;
};

// March 2026 is the period of most cases: 2026-03-01 00:00:01 … 2026-03-31 23:59:59.
const std::vector<Bill> kBills = {
    // Purchases (P5 is an internal purchase: no purchase in the reports).
    {"P0", "RK", "1", "K1", "S1", "", "E1", "2026-02-28 23:59:59", {{"G1", "", "10", "5", "50", "50"}}},
    {"P1", "RK", "1", "K1", "S1", "", "E1", "2026-03-01 00:00:00", {{"G1", "", "20", "5", "100", "100"}}},
    {"P2", "CR", "1", "K2", "S1", "", "E1", "2026-03-01", {{"G2", "", "4", "2.5", "10", "10"}}},
    {"P3", "TC", "2", "K1", "S1", "", "E1", "2026-03-15 10:00:00", {{"G1", "", "2", "5", "10", "10"}}},
    {"P4", "ZB", "B", "K1", "S1", "", "E1", "2026-03-20 12:00:00", {{"G2", "", "1", "3", "3", "3"}}},
    {"P5", "NR", "1", "K2", "K1", "", "E1", "2026-03-10", {{"G1", "", "5", "5", "25", "25"}}},
    {"P6", "RK", "1", "K1", "S1", "", "E1", "2026-03-31 23:59:59", {{"G2", "", "2", "3", "6", "6"}}},
    {"P7", "RK", "1", "K1", "S1", "", "E1", "2026-04-01 00:00:00", {{"G1", "", "1", "5", "5", "5"}}},
    {"P8", "CT", "2", "K2", "S1", "", "E1", "2026-03-31", {{"G2", "", "1", "2.5", "2.5", "2.5"}}},
    // Sales: S4's customer is its receiving partner (the first partner is a supplier); S2 is a cashier's.
    {"S1", "LS", "4", "K1", "C1", "", "E1", "2026-03-05 09:00:00",
     {{"G1", "", "3", "8", "24", "15"}, {"G2", "a", "1", "4", "4", "2.5"}, {"G2", "b", "1", "4", "4", "3"}}},
    {"S2", "PF", "6", "K2", "C2", "", "U9", "2026-03-10", {{"G2", "", "2", "5", "10", "5"}}},
    {"S3", "LT", "9", "K1", "C1", "", "E1", "2026-03-20 15:00:00", {{"G1", "", "1", "8", "8", "5"}}},
    {"S4", "LS", "4", "K1", "S1", "C2", " E1 ", "2026-03-25 08:00:00", {{"G1", "", "1", "9", "9", "5"}}},
    {"S5", "LS", "4", "K1", "C1", "", "E1", "2026-04-01", {{"G1", "", "1", "8", "8", "5"}}},
    {"S6", "FH", "6", "K2", "C1", "", "E1", "2026-02-28 23:59:59", {{"G2", "", "1", "5", "5", "2.5"}}},
    // Internal use and return.
    {"N1", "LY", "C", "K1", "D1", "", "E1", "2026-03-12 10:00:00", {{"G1", "", "2", "5", "10", "10"}}},
    {"N2", "TL", "3", "K1", "D1", "", "E1", "2026-03-13", {{"G1", "", "1", "5", "5", "5"}}},
    {"N3", "LY", "C", "K2", "D1", "", "E1", "2026-04-02", {{"G1", "", "1", "5", "5", "5"}}},
};

// One stocktake line. amount and money are signed counting differences and go into the ledger
// unchanged.
struct PdLine {
    const char *goods, *pcbh, *amount, *price, *money;
};
// One stocktake header. Every stocktake is seeded with the handler E1.
struct Stocktake {
    const char *id, *room, *date;
    std::vector<PdLine> lines;
};
// PD1 falls inside March in K1. PD0 is dated February in K2, so it counts toward opening balances
// and the year report, not toward the March detail.
const std::vector<Stocktake> kStocktakes = {
    {"PD1", "K1", "2026-03-18 10:00:00", {{"G1", "", "-1", "5", "-5"}, {"G2", "a", "2", "2.5", "5"}, {"G2", "b", "-2", "3", "-6"}}},
    {"PD0", "K2", "2026-02-01", {{"G2", "", "1", "2.5", "2.5"}}},
};

// Kinds whose ledger row adds stock. Every other kind, except ZB, subtracts. So S3 (LT) and N2
// (TL) are returns into stock, while P3 (TC) and P8 (CT) leave stock.
const QStringList kIn = {"RK", "CR", "NR", "LT", "TL", "DR"};

// Each case gets the same seeded rooms, partners, staff, goods, bills, stocktakes and ledger rows.
// The cases read the result tables by operator code.
class ReportProcs : public vextest::DbTest {
protected:
    // The cases call the report procedures directly, on rows of their own.
    std::optional<vextest::Seeding> seeding_;
    // Seeds everything inside one transaction, so the ledger rebuild at the end sees every raw row
    // before the commit.
    void SetUp() override
    {
        // The base setup runs first, because every later step uses db().
        vextest::DbTest::SetUp();
        seeding_.emplace(db());
        // The procedures are registered here, before any case calls them by name.
        procedures::registerAll();
        const QSqlDatabase c = db();
        db::Transaction tx(c);
        // Two rooms. K1 holds most bills, and K2 holds P2, P5, P8, S2, S6, N3 and PD0.
        for (auto [id, name] : {std::pair{"K1", "一店"}, std::pair{"K2", "二店"}})
            vextest::seed(c, "INSERT INTO storeroom (room_id, room_name) VALUES (?, ?)", {QString(id), QString(name)});
        // The partner flags here are 1 for the supplier, 2 for the customers and 3 for the
        // department. The reports pick up the names in the expected rows from this table.
        for (auto [id, flag, name] : {std::tuple{"S1", "1", "供应商甲"}, std::tuple{"C1", "2", "客户甲"},
                                      std::tuple{"C2", "2", "客户乙"}, std::tuple{"D1", "3", "维修部"}})
            vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES (?, ?, ?)",
                          {QString(id), QString(flag), QString(name)});
        // E1 is the handler of almost every bill. The reports show the name 张三 for E1.
        vextest::seed(c, "INSERT INTO gz_zgjbxxb (zgh, xm) VALUES (?, ?)", {QString("E1"), QString("张三")});
        // U9 is not in the staff table but in the user table under K2. S2's handler U9 still comes
        // out as 收银员 in the salesperson reports.
        vextest::seed(c, "INSERT INTO sys_user (factory_id, user_id, user_name) VALUES (?, ?, ?)",
                      {QString("K2"), QString("U9"), QString("收银员")});
        // The class codes "01" and "02" are stored as text. This is why cell() must not turn them
        // into numbers.
        for (auto [id, name, no, cls] : {std::tuple{"G1", "镜片A", "M1", "01"}, std::tuple{"G2", "镜架B", "M2", "02"}})
            vextest::seed(c, "INSERT INTO material_list (material_id, material_name, material_no, class_id, material_unit) "
                             "VALUES (?, ?, ?, ?, ?)",
                          {QString(id), QString(name), QString(no), QString(cls), QString("副")});

        // The ledger insert is prepared once and reused for every row. cb_price is always 0 here,
        // and line_pcbh and pcbh get the same batch code.
        db::Query move(c, "INSERT INTO store_move (src, bill_id, material_id, line_pcbh, room_id, pcbh, qty, cb_price, "
                          "cb_money, kclx, move_date) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)");
        // The date defaults to a NULL of string type, so bill and stocktake rows carry no
        // move_date of their own. Only the cost adjustment below passes one.
        auto addMove = [&](const char *src, const QString &bill, const QString &goods, const QString &pcbh,
                           const QString &room, db::Decimal qty, db::Decimal money, const QString &kclx,
                           const QVariant &date = QVariant(QMetaType(QMetaType::QString))) {
            // The bind order follows the placeholders: src, bill, goods, line batch, room, batch,
            // qty, money, kind, date.
            move.add(QString(src)).add(bill).add(goods).add(pcbh).add(room).add(pcbh).add(qty.toVariant())
                .add(money.toVariant()).add(kclx).add(date);
            move.exec();
        };
        // Each bill writes its header, then its lines, then one or two ledger rows per line.
        for (const Bill &b : kBills) {
            // S4 has roomout_id C2 and the handler " E1 " with spaces. The expected rows show C2
            // as its customer and E1 as 张三.
            vextest::seed(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, handle_man, "
                             "input_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                          {QString(b.id), QString(b.flag), QString(b.kclx), QString(b.room), QString(b.roomout),
                           QString(b.partner), QString(b.handler), QString(b.date)});
            // fact_money and total_money both get the line's money, and cb_money gets its cost.
            for (const Line &l : b.lines) {
                vextest::seed(c, "INSERT INTO store_bill_list (bill_id, material_id, pcbh, amount, unit_price, unit, "
                                 "fact_money, total_money, cb_money) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {QString(b.id), QString(l.goods), QString(l.pcbh), QString(l.amount), QString(l.price),
                               QString("副"), QString(l.money), QString(l.money), QString(l.cost)});
                // Every amount and cost in kBills is a valid decimal, so the parse result is
                // dereferenced directly. The ledger takes cost, not sale money. For example, S1's
                // G1 line moves 3 at 15, not 24.
                const db::Decimal q = *db::Decimal::parse(l.amount), m = *db::Decimal::parse(l.cost);
                // A direct transfer (ZB) writes an in-row and an out-row in the same room, so its
                // net is zero. This is why P4 appears twice in the book details.
                if (QString(b.kclx) == "ZB") {
                    addMove("S", b.id, l.goods, l.pcbh, b.room, q, m, b.kclx);
                    addMove("S", b.id, l.goods, l.pcbh, b.room, -q, -m, b.kclx);
                } else if (kIn.contains(b.kclx)) {
                    addMove("S", b.id, l.goods, l.pcbh, b.room, q, m, b.kclx);
                } else {
                    // Every other kind is negated. For example, S1's G1 line becomes qty -3 and
                    // money -15.
                    addMove("S", b.id, l.goods, l.pcbh, b.room, -q, -m, b.kclx);
                }
            }
        }
        // Each stocktake writes its header, its lines and one "P" ledger row per line.
        for (const Stocktake &p : kStocktakes) {
            vextest::seed(c, "INSERT INTO pd_bill (bill_id, room_id, input_date, handle_man) VALUES (?, ?, ?, ?)",
                          {QString(p.id), QString(p.room), QString(p.date), QString("E1")});
            for (const PdLine &l : p.lines) {
                vextest::seed(c, "INSERT INTO pd_bill_list (bill_id, material_id, pcbh, amount, unit_price, fact_money, unit) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                              {QString(p.id), QString(l.goods), QString(l.pcbh), QString(l.amount), QString(l.price),
                               QString(l.money), QString("副")});
                // Stocktake rows keep their sign. PD1's G2 batch b gives -2 and -6, and batch a
                // gives +2 and +5.
                addMove("P", p.id, l.goods, l.pcbh, p.room, *db::Decimal::parse(l.amount), *db::Decimal::parse(l.money), "PD");
            }
        }
        // A price rise of G1 (value only) and a cost adjustment of G2.
        vextest::seed(c, "INSERT INTO tj_bill (bill_id, input_date) VALUES (?, ?)", {QString("TJ1"), QString("2026-03-22 10:00:00")});
        // A value-only row with zero quantity. G1 in K1 goes from 29 at 145 to 29 at 148, so its
        // unit cost becomes 148/29 = 5.1034 in the book detail.
        addMove("T", "TJ1", "G1", "", "K1", db::Decimal(), *db::Decimal::parse("3"), "TJ");
        // The only ledger row with its own move date, and it has no bill. G2 loses 0.5 of value,
        // which appears as the 成本调整 row with bqc_money 0.5.
        addMove("A", "", "G2", "", "K1", db::Decimal(), *db::Decimal::parse("-0.5"), "AD", QString("2026-03-26 11:00:00"));
        // Stock on hand for the location list (a row at 0 is not listed).
        for (auto [room, goods, pcbh, qty] : {std::tuple{"K1", "G1", "", "5"}, std::tuple{"K1", "G2", "a", "0"},
                                              std::tuple{"K2", "G2", "", "3"}})
            vextest::seed(c, "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num) VALUES (?, ?, ?, ?)",
                          {QString(room), QString(goods), QString(pcbh), QString(qty)});
        // The ledger rows above are written raw: their book dates and the month-end balances from them.
        ledger::rebuildBookStock(c);
        // The commit happens after the rebuild, so each case starts with the rows and balances
        // together.
        tx.commit();
    }

    // Runs a report with the parameters it declares; "" on success, else the error code.
    QString run(const QString &proc, const QString &room = " ", const QString &b = "2026-03-01 00:00:01",
                const QString &e = "2026-03-31 23:59:59", const QString &czybh = "admin")
    {
        // The call's parameter list comes from the procedure's own declaration.
        auto call = db::ProcCall::of(proc);
        // The four values the cases vary. The period defaults to March from its first to its last
        // second.
        const QMap<QString, QString> values{{"@kfbm", room}, {"@datetime_b", b}, {"@datetime_e", e}, {"@czybh", czybh}};
        // Only parameters the procedure declares are set. For example, jxc_rep_ghsghhz has no
        // @kfbm, so the room argument is ignored there.
        for (const db::ProcParam &p : call.params())
            if (values.contains(p.name))
                call.set(p.name, values.value(p.name));
        // Each run has its own transaction. On an error the transaction is left uncommitted, and
        // the error code is returned instead of thrown.
        try {
            db::Transaction tx(db());
            call.run(db());
            tx.commit();
            // An empty string means success, so the cases can compare it against an error code.
            return QString();
        } catch (const db::Error &err) {
            return err.code();
        }
    }

    // The operator's rows of a result table in id order, the given columns joined by "|", numbers in their exact form.
    QStringList rows(const QString &table, const QString &columns, const QString &czybh = "admin")
    {
        // Columns and table come from the cases' constant strings. Only the operator code is
        // bound.
        QStringList out;
        // Rows are filtered to one operator, because several operators' rows share a table.
        // Ordering by id gives the display order the procedure wrote.
        QSqlQuery q = db::exec(db(), "SELECT " + columns + " FROM " + table + " WHERE czybh = ? ORDER BY id", {czybh});
        while (q.next()) {
            QStringList cells;
            // Every cell passes through cell(), so the same expectations hold on both engines.
            for (int i = 0; i < q.record().count(); ++i)
                cells << cell(q.value(i));
            out << cells.join('|');
        }
        return out;
    }
};

// One report call: the procedure, the room argument, the table it writes, the columns read back
// and the expected rows. Several procedures share one table; for example, jxc_rep_xsmlmxb writes
// rep_spxsmx.
struct Case {
    const char *proc, *room, *table, *columns;
    QStringList expected;
};

// The columns shared by the purchase and sale details. The margin columns are NULL on purchase
// rows.
const char *const kDetailCols = "bill_id, material_id, amount, unit_price, fact_money, cb_price, xs_cbmoney, xs_mlmoney, xs_mlv";

// Each report over March, all rooms or one; the rows in display (id) order.
TEST_F(ReportProcs, EachReportGivesItsRowsInDisplayOrder)
{
    // Worked by hand from March bills only. P0 and S6 fall before the period, and P7 and S5 after
    // it. For example, spcghz G1 is P1 20/100 plus P3 -2/-10, giving 18/90. G2 is 4/10 + 1/3 -
    // 1/2.5 + 2/6, giving 6/16.5. Summed, the supplier's total is 106.5. P5 is internal and left
    // out.
    const std::vector<Case> cases = {
        {"jxc_rep_spcgmx", " ", "rep_spcgmx", kDetailCols,
         {"P1|G1|20|5|100|∅|∅|∅|∅", "P2|G2|4|2.5|10|∅|∅|∅|∅", "P3|G1|-2|5|-10|∅|∅|∅|∅", "P4|G2|1|3|3|∅|∅|∅|∅",
          "P8|G2|-1|2.5|-2.5|∅|∅|∅|∅", "P6|G2|2|3|6|∅|∅|∅|∅"}},
        {"jxc_rep_spcgmx", "K1", "rep_spcgmx", "bill_id, room_id, room_name, provide_id, provide_name, bill_type, input_date",
         {"P1|K1|一店|S1|供应商甲|入库单|2026-03-01 00:00:00", "P3|K1|一店|S1|供应商甲|采购商品退货单|2026-03-15 10:00:00",
          "P4|K1|一店|S1|供应商甲|直拨单|2026-03-20 12:00:00", "P6|K1|一店|S1|供应商甲|入库单|2026-03-31 23:59:59"}},
        {"jxc_rep_ghsghmx", "", "rep_ghsghmx", "bill_id, amount, fact_money, yuanshi_price, discount, shuilv, shuie, jiashuihe",
         {"P1|20|100|5|100|0|0|100", "P2|4|10|2.5|100|0|0|10", "P3|-2|-10|5|100|0|0|-10", "P4|1|3|3|100|0|0|3",
          "P8|-1|-2.5|2.5|100|0|0|-2.5", "P6|2|6|3|100|0|0|6"}},
        {"jxc_rep_spcghz", "-1", "rep_spcghz", "room_id, class_id, material_id, material_name, material_no, material_unit, jh_amount, jh_money",
         {"|01|G1|镜片A|M1|副|18|90", "|02|G2|镜架B|M2|副|6|16.5"}},
        {"jxc_rep_spcghz", "K1", "rep_spcghz", "room_id, material_id, jh_amount, jh_money", {"K1|G1|18|90", "K1|G2|3|9"}},
        {"jxc_rep_ghsghhz", "", "rep_ghsghhz", "provide_id, provide_name, jh_money, jh_shui, jiashuihe", {"S1|供应商甲|106.5|0|106.5"}},
        {"jxc_rep_spxsmx", " ", "rep_spxsmx", kDetailCols,
         {"S1|G1|3|8|24|5|15|9|37.5", "S1|G2|2|4|8|2.75|5.5|2.5|31.25", "S2|G2|2|5|10|2.5|5|5|50",
          "S3|G1|-1|8|-8|5|-5|-3|37.5", "S4|G1|1|9|9|5|5|4|44.44"}},
        {"jxc_rep_khxsmx", "K2", "rep_khxsmx",
         "flag, bill_id, bill_type, input_date, room_id, provide_id, provide_name, ywy_id, ywy_name",
         {"6|S2|批发出库单|2026-03-10 00:00:00|K2|C2|客户乙|U9|收银员"}},
        {"jxc_rep_xsmlmxb", "K1", "rep_spxsmx", "bill_id, material_id, provide_id, provide_name, ywy_id, ywy_name",
         {"S1|G1|C1|客户甲|E1|张三", "S1|G2|C1|客户甲|E1|张三", "S3|G1|C1|客户甲|E1|张三", "S4|G1|C2|客户乙|E1|张三"}},
        {"jxc_rep_spxshz", "", "rep_spxshz", "room_id, material_id, xs_amount, xs_money, xs_cbmoney, xs_mlmoney, xs_mlv",
         {"|G1|3|25|15|10|40", "|G2|4|18|10.5|7.5|41.67"}},
        {"jxc_rep_xsmlhz_ansp", "K1", "rep_spxshz", "room_id, material_id, xs_amount, xs_money, xs_cbmoney, xs_mlmoney, xs_mlv",
         {"K1|G1|3|25|15|10|40", "K1|G2|2|8|5.5|2.5|31.25"}},
        {"jxc_rep_khxshz", "-1", "rep_khxshz", "room_id, provide_id, provide_name, xs_money, xs_cbmoney, xs_mlmoney, xs_mlv",
         {"|C1|客户甲|24|15.5|8.5|35.42", "|C2|客户乙|19|10|9|47.37"}},
        {"jxc_rep_xsmlhz_ankh", "", "rep_khxshz", "room_id, provide_id, xs_money", {"|C1|24", "|C2|19"}},
        {"jxc_rep_ywyxsmx", " ", "rep_ywyxsmx", "bill_id, bill_type, provide_id, ywy_id, ywy_name, fact_money, xs_cbmoney, xs_mlmoney",
         {"S1|零售出库单|C1|E1|张三|32|20.5|11.5", "S2|批发出库单|C2|U9|收银员|10|5|5",
          "S3|商品销售退货单|C1|E1|张三|-8|-5|-3", "S4|零售出库单|C2|E1|张三|9|5|4"}},
        {"jxc_rep_ywyxshz", "", "rep_ywyxshz",
         "room_id, ywy_id, ywy_name, xs_money, xsth_money, jiashuihe, xs_cbmoney, xs_mlmoney, xs_mlv",
         {"|E1|张三|41|8|33|20.5|12.5|37.88", "|U9|收银员|10|0|10|5|5|50"}},
        {"jxc_rep_xsmlhz_anywy", "", "rep_ywyxshz", "ywy_id, xs_money, xsth_money, jiashuihe, xs_mlmoney",
         {"E1|33|8|33|12.5", "U9|10|0|10|5"}},
        {"jxc_rep_ywyyjb", "", "rep_ywyyjb", "ywy_id, ywy_name, xs_money, xsth_money, xs_jinge",
         {"E1|张三|41|8|33", "U9|收银员|10|0|10"}},
        {"jxc_rep_xsmlhz_andd", "", "rep_spxsmx", "bill_id, material_id, amount, fact_money, xs_cbmoney, xs_mlmoney, xs_mlv, unit_price",
         {"S1|∅|5|32|20.5|11.5|35.94|∅", "S2|∅|2|10|5|5|50|∅", "S3|∅|-1|-8|-5|-3|37.5|∅", "S4|∅|1|9|5|4|44.44|∅"}},
        {"jxc_rep_lingtuiliaomx", "", "rep_ckkdmx", "flag, bill_id, bill_type, room_name, material_name, user_name, amount, unit_price, fact_money",
         {"C|N1|内部领用单|一店|镜片A|E1|2|5|10", "3|N2|内部退料单|一店|镜片A|E1|-1|5|-5"}},
        {"jxc_rep_lingtuiliaohz", "K1", "rep_ckkdhz", "room_id, class_id, material_id, material_name, material_no, amount, money",
         {"K1|01|G1|镜片A|M1|1|5"}},
        {"jxc_rep_sppdmx", "", "rep_ckkdmx", "flag, bill_id, bill_type, input_date, material_id, user_name, unit, amount, unit_price, fact_money",
         {"5|PD1|盘点单|2026-03-18 10:00:00|G1|E1|副|-1|5|-5", "5|PD1|盘点单|2026-03-18 10:00:00|G2|E1|副|0|2.5|-1"}},
        {"jxc_rep_sppdhz", "K2", "rep_ckkdhz", "material_id, amount, money", {}},
        {"jxc_rep_sppdhz", "", "rep_ckkdhz", "room_id, material_id, amount, money", {"|G1|-1|-5", "|G2|0|-1"}},
        {"jxc_rep_ckhphw", "", "rep_ckhphw_tmp", "room_id, room_name, material_id, material_name, material_no, material_unit, pcbh, current_num",
         {"K1|一店|G1|镜片A|M1|副||5", "K2|二店|G2|镜架B|M2|副||3"}},
        {"jxc_rep_zmkchz", "", "rep_zmkchz",
         "material_id, sq_amount, sq_money, bqr_amount, bqr_money, bqc_amount, bqc_money, qm_amount, qm_money",
         {"G1|10|50|27|138|9|45|28|143", "G2|0|0|9|24|8|22.5|1|1.5"}},
        {"jxc_rep_zmkcslhz", "K1", "rep_zmkcslhz", "room_id, material_id, sq_amount, bqr_amount, bqc_amount, qm_amount, qm_hsamount",
         {"K1|G1|10|22|9|23|23", "K1|G2|0|5|5|0|0"}},
        {"jxc_rep_zmkcmxb", "", "rep_zmkcmxb",
         "material_id, flag, bill_id, bill_type, input_date, bqr_amount, bqr_cbj, bqr_money, bqc_amount, bqc_money, qm_amount, qm_cbj, qm_money",
         {"G1|||上期结存|2026-03-01 00:00:00|0|0|0|0|0|10|5|50",
          "G1|1|P1|入库单|2026-03-01 00:00:00|20|5|100|0|0|30|5|150",
          "G1|4|S1|零售出库单|2026-03-05 09:00:00|0|0|0|3|15|27|5|135",
          "G1|1|P5|内部采购入库单|2026-03-10 00:00:00|5|5|25|0|0|32|5|160",
          "G1|C|N1|内部领用单|2026-03-12 10:00:00|0|0|0|2|10|30|5|150",
          "G1|3|N2|内部退料单|2026-03-13 00:00:00|1|5|5|0|0|31|5|155",
          "G1|2|P3|采购商品退货单|2026-03-15 10:00:00|0|0|0|2|10|29|5|145",
          "G1|5|PD1|盘点单|2026-03-18 10:00:00|0|0|0|1|5|28|5|140",
          "G1|9|S3|商品销售退货单|2026-03-20 15:00:00|1|5|5|0|0|29|5|145",
          "G1|D|TJ1|商品调价单|2026-03-22 10:00:00|0|0|3|0|0|29|5.1034|148",
          "G1|4|S4|零售出库单|2026-03-25 08:00:00|0|0|0|1|5|28|5.1071|143",
          "G2|||上期结存|2026-03-01 00:00:00|0|0|0|0|0|0|0|0",
          "G2|1|P2|产品入库单|2026-03-01 00:00:00|4|2.5|10|0|0|4|2.5|10",
          "G2|4|S1|零售出库单|2026-03-05 09:00:00|0|0|0|1|2.5|3|2.5|7.5",
          "G2|4|S1|零售出库单|2026-03-05 09:00:00|0|0|0|1|3|2|2.25|4.5",
          "G2|6|S2|批发出库单|2026-03-10 00:00:00|0|0|0|2|5|0|0|-0.5",
          "G2|5|PD1|盘点单|2026-03-18 10:00:00|2|2.5|5|0|0|2|2.25|4.5",
          "G2|5|PD1|盘点单|2026-03-18 10:00:00|0|0|0|2|6|0|0|-1.5",
          "G2|B|P4|直拨单|2026-03-20 12:00:00|1|3|3|0|0|1|1.5|1.5",
          "G2|B|P4|直拨单|2026-03-20 12:00:00|0|0|0|1|3|0|0|-1.5",
          "G2|||成本调整|2026-03-26 11:00:00|0|0|0|0|0.5|0|0|-2",
          "G2|2|P8|产品退货单|2026-03-31 00:00:00|0|0|0|1|2.5|-1|4.5|-4.5",
          "G2|1|P6|入库单|2026-03-31 23:59:59|2|3|6|0|0|1|1.5|1.5"}},
        {"jxc_rep_zmkcslmxb", "K1", "rep_zmkcslmxb", "material_id, bill_id, bill_type, room_id, bqr_amount, bqc_amount, qm_amount",
         {"G1||上期结存|K1|0|0|10", "G1|P1|入库单|K1|20|0|30", "G1|S1|零售出库单|K1|0|3|27", "G1|N1|内部领用单|K1|0|2|25",
          "G1|N2|内部退料单|K1|1|0|26", "G1|P3|采购商品退货单|K1|0|2|24", "G1|PD1|盘点单|K1|0|1|23",
          "G1|S3|商品销售退货单|K1|1|0|24", "G1|S4|零售出库单|K1|0|1|23", "G2||上期结存|K1|0|0|0",
          "G2|S1|零售出库单|K1|0|1|-1", "G2|S1|零售出库单|K1|0|1|-2", "G2|PD1|盘点单|K1|2|0|0", "G2|PD1|盘点单|K1|0|2|-2",
          "G2|P4|直拨单|K1|1|0|-1", "G2|P4|直拨单|K1|0|1|-2", "G2|P6|入库单|K1|2|0|0"}},
    };
    // Worked examples for the sales and book rows. S1's two G2 batches merge into 2 at 8, cost
    // 5.5, cb_price 2.75, margin 2.5, rate 31.25. C1's total is 32 - 8 = 24 at cost 15.5, so the
    // rate is 8.5/24 = 35.42. G1's closing is 10 + 27 - 9 = 28, worth 50 + 138 - 45 = 143.
    for (const Case &c : cases) {
        // The trace names the procedure and room, so a failure points to its case.
        SCOPED_TRACE(std::string(c.proc) + " room '" + c.room + "'");
        // ASSERT stops the loop at a failed call, because its rows would then be from an earlier
        // case.
        ASSERT_EQ(run(c.proc, c.room), "");
        EXPECT_EQ(rows(c.table, c.columns), c.expected);
    }
}

// The purchase year report has one row per calendar year of the period, months outside it empty.
TEST_F(ReportProcs, PurchaseYearReportSpansTheYearsOfThePeriod)
{
    // The period runs from December 2025 to the first second of April 2026. The 2026 row has
    // February's P0 (50), March's 106.5 and April's P7 (5), giving 161.5. 2025 has a row of zeros.
    ASSERT_EQ(run("jxc_rep_cgnbb", "", "2025-12-01 00:00:01", "2026-04-01 00:00:00"), "");
    EXPECT_EQ(rows("rep_cgnbb", "nd, y1_money, y2_money, y3_money, y4_money, y5_money, y12_money, heji_money"),
              (QStringList{"2025|0|0|0|0|0|0|0", "2026|0|50|106.5|5|0|0|161.5"}));
}

// " ", "" and "-1" all mean every room; a room code of no room gives nothing; a start after the end gives nothing
// and still clears the operator's earlier rows.
TEST_F(ReportProcs, RoomAndPeriodEdges)
{
    // The "" run fixes the rows that every other way of naming all rooms must match.
    ASSERT_EQ(run("jxc_rep_spxsmx", ""), "");
    const QStringList all = rows("rep_spxsmx", kDetailCols);
    // " -1 " with spaces around it also counts as every room.
    for (const char *room : {" ", "-1", " -1 "}) {
        ASSERT_EQ(run("jxc_rep_spxsmx", room), "");
        EXPECT_EQ(rows("rep_spxsmx", kDetailCols), all) << room;
    }
    // K9 is no room, so the run succeeds with no rows.
    ASSERT_EQ(run("jxc_rep_spxsmx", "K9"), "");
    EXPECT_TRUE(rows("rep_spxsmx", kDetailCols).isEmpty());
    // Fills the table again, so the empty result after the reversed period shows the old rows were
    // cleared.
    ASSERT_EQ(run("jxc_rep_spxsmx", ""), "");
    // The start is after the end.
    ASSERT_EQ(run("jxc_rep_spxsmx", "", "2026-03-31 00:00:00", "2026-03-01 23:59:59"), "");
    EXPECT_TRUE(rows("rep_spxsmx", kDetailCols).isEmpty());
    // A start of 00:00:00 one second later leaves out the bill stored at midnight; the date-only one stays.
    ASSERT_EQ(run("jxc_rep_spcgmx", "", "2026-03-01 00:00:02", "2026-03-31 23:59:58"), "");
    EXPECT_EQ(rows("rep_spcgmx", "bill_id"), (QStringList{"P2", "P3", "P4", "P8"}));
}

// A detail whose period starts inside a month opens with February's month-end balance plus March's rows before the
// start (P1 and S1; P5, stored as the start day alone, lies in the period).
TEST_F(ReportProcs, BookDetailOpensInsideAMonth)
{
    // Starting on the 10th, G1 opens at 10 + 20 - 3 = 27, worth 135. G2 opens at February's 0 plus
    // P2's 4 less S1's 2, giving 2 worth 10 - 5.5 = 4.5, so its unit cost is 2.25.
    ASSERT_EQ(run("jxc_rep_zmkcmxb", "", "2026-03-10 00:00:01"), "");
    const QStringList all = rows("rep_zmkcmxb", "material_id, bill_id, bill_type, input_date, qm_amount, qm_cbj, qm_money");
    EXPECT_TRUE(all.contains("G1||上期结存|2026-03-10 00:00:00|27|5|135")) << all.join('\n').toStdString();
    EXPECT_TRUE(all.contains("G1|P5|内部采购入库单|2026-03-10 00:00:00|32|5|160")) << all.join('\n').toStdString();
    EXPECT_TRUE(all.contains("G2||上期结存|2026-03-10 00:00:00|2|2.25|4.5")) << all.join('\n').toStdString();
    // In K2, G1 opens at 0, and P5 on the 10th itself adds 5.
    ASSERT_EQ(run("jxc_rep_zmkcslmxb", "K2", "2026-03-10 00:00:01"), "");
    EXPECT_EQ(rows("rep_zmkcslmxb", "material_id, bill_id, qm_amount").mid(0, 2), (QStringList{"G1||0", "G1|P5|5"}));
}

// One operator's run leaves another's rows as they were, and a second run replaces the first.
TEST_F(ReportProcs, RowsBelongToTheirOperator)
{
    // Operator u2's K1 summary is G1's 25 from S1, S3 and S4, and G2's 8 from S1 alone.
    ASSERT_EQ(run("jxc_rep_spxshz", "K1", "2026-03-01 00:00:01", "2026-03-31 23:59:59", "u2"), "");
    // The ids are included too, so the later check shows u2's rows were not rewritten.
    const QStringList other = rows("rep_spxshz", "id, room_id, material_id, xs_money", "u2");
    EXPECT_EQ(rows("rep_spxshz", "room_id, material_id, xs_money", "u2"), (QStringList{"K1|G1|25", "K1|G2|8"}));
    ASSERT_EQ(run("jxc_rep_spxshz", ""), "");
    // A second run by admin must replace the first, not add to it.
    ASSERT_EQ(run("jxc_rep_spxshz", ""), "");
    EXPECT_EQ(rows("rep_spxshz", "room_id, material_id, xs_money"), (QStringList{"|G1|25", "|G2|18"}));
    EXPECT_EQ(rows("rep_spxshz", "id, room_id, material_id, xs_money", "u2"), other);
}

TEST_F(ReportProcs, RefusedCallsLeaveTheRowsAsTheyWere)
{
    // A committed K1 result whose rows each refused call must leave alone.
    ASSERT_EQ(run("jxc_rep_spcgmx", "K1"), "");
    const QStringList before = rows("rep_spcgmx", "bill_id");
    // An impossible month and a non-date give E20. An empty operator gives E02, and an operator
    // over thirty characters gives E03.
    const std::vector<std::tuple<const char *, const char *, const char *, const char *>> cases = {
        {"2026-13-01", "2026-03-31", "admin", "E20"},
        {"2026-03-01", "yesterday", "admin", "E20"},
        {"2026-03-01", "2026-03-31", "", "E02"},
        {"2026-03-01", "2026-03-31", "an operator id longer than thirty chars", "E03"},
    };
    for (auto [b, e, op, code] : cases) {
        EXPECT_EQ(run("jxc_rep_spcgmx", "K1", b, e, op), code) << b << " " << e << " " << op;
        // The refused run leaves the earlier result in place.
        EXPECT_EQ(rows("rep_spcgmx", "bill_id"), before);
    }
}

// The supplier detail may be called without a room; the location list takes only the operator.
TEST_F(ReportProcs, DeclaredParameterLists)
{
    // Optional parameters are written with a trailing "?".
    auto names = [](const char *proc) {
        QStringList n;
        for (const db::ParamDecl &d : db::procParams(proc))
            n << d.name + (d.optional ? "?" : "");
        return n.join(' ');
    };
    // Here the room is required, unlike in jxc_rep_ghsghmx on the next line. Every report also
    // declares @current_num last.
    EXPECT_EQ(names("jxc_rep_spcgmx"), "@kfbm @datetime_b @datetime_e @czybh @current_num");
    EXPECT_EQ(names("jxc_rep_ghsghmx"), "@kfbm? @datetime_b @datetime_e @czybh @current_num");
    for (const char *p : {"jxc_rep_ghsghhz", "jxc_rep_cgnbb", "jxc_rep_xsmlhz_ankh", "jxc_rep_ywyyjb", "jxc_rep_zmkchz",
                          "jxc_rep_zmkcmxb"})
        EXPECT_EQ(names(p), "@datetime_b @datetime_e @czybh @current_num") << p;
    // The location list takes no room and no period.
    EXPECT_EQ(names("jxc_rep_ckhphw"), "@czybh @current_num");
    EXPECT_EQ(names("yj_reporttmp"), "@kfbm @tjshijian @reportflag @retvalue");

    // A direct call with hand-built parameters that leaves out the optional @kfbm.
    db::ProcParams p;
    p.add("@datetime_b", db::ParamKind::Text, db::ParamDir::In, 50, "2026-03-01 00:00:01");
    p.add("@datetime_e", db::ParamKind::Text, db::ParamDir::In, 50, "2026-03-31 23:59:59");
    p.add("@czybh", db::ParamKind::Text, db::ParamDir::In, 50, "admin");
    // The output parameter is seeded with -1, so the 0 read after the call shows the procedure
    // wrote it.
    p.add("@current_num", db::ParamKind::Integer, db::ParamDir::Out, 50, -1);
    db::callProc(db(), "jxc_rep_ghsghmx", p);
    EXPECT_EQ(p.value("@current_num").toInt(), 0);
    // With no room given, every room's purchases appear.
    EXPECT_EQ(rows("rep_ghsghmx", "bill_id"), (QStringList{"P1", "P2", "P3", "P4", "P8", "P6"}));
}

// A report's statements are planned for their own period, also inside a write transaction, which otherwise keeps its
// statements to their generic plans.
TEST_F(ReportProcs, ReportStatementsArePlannedForTheirValues)
{
    // plan_cache_mode is a PostgreSQL setting, so other engines skip this case.
    if (db::engineOf(db()) != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: plan_cache_mode";
    // The outer write transaction stays open across the call and the setting read.
    db::Transaction tx(db());
    auto c = db::ProcCall::of("jxc_rep_ghsghmx");
    c.set("@datetime_b", "2026-03-01 00:00:01").set("@datetime_e", "2026-03-31 23:59:59").set("@czybh", "admin");
    c.run(db());
    EXPECT_EQ(rows("rep_ghsghmx", "bill_id"), (QStringList{"P1", "P2", "P3", "P4", "P8", "P6"}));
    // After the report inside the transaction, the session's plan_cache_mode reads "auto".
    EXPECT_EQ(db::scalar(db(), "SELECT current_setting('plan_cache_mode')").toString(), "auto");
}

// The period work tables of one room: opening stock, the period's movements by category, closing stock.
TEST_F(ReportProcs, PeriodWorkTables)
{
    // Returns @retvalue as text on success, or the error code.
    auto call = [&](const char *room, const char *when, const char *flag) {
        auto c = db::ProcCall::of("yj_reporttmp");
        c.set("@kfbm", room).set("@tjshijian", when).set("@reportflag", flag);
        try {
            c.run(db());
            return c.out("@retvalue").toString();
        } catch (const db::Error &e) {
            return e.code();
        }
    };
    const QString cols = "room_id, material_id, material_name, class_id, nckc, bnrk, pifa, tuichang, bnck, bnxs, "
                         "lstuihuo, store_dbr, store_dbc, bnpd, bnxh, thz, nmkc";
    // Each period table keys its rows by a different column: ny for months, nyr for days and nd
    // for years.
    auto read = [&](const QString &table, const QString &column, const QString &period) {
        QStringList out;
        QSqlQuery q = db::exec(db(), "SELECT " + cols + " FROM " + table + " WHERE " + column + " = ? ORDER BY id", {period});
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << cell(q.value(i));
            out << cells.join('|');
        }
        return out;
    };
    // Flag "1" takes a month ("2026-03"), "2" a day and "0" a year, as the calls below pair them.
    // G1's closing of 23 in K1 matches its K1 book closing in jxc_rep_zmkcslhz.
    ASSERT_EQ(call("K1", "2026-03", "1"), "0");
    ASSERT_EQ(call("K1", "2026-03", "1"), "0"); // a second run replaces the first
    EXPECT_EQ(read("ybbtmp", "ny", "2026-03"),
              (QStringList{"K1|G1|镜片A|01|10|20|0|2|1|4|1|0|0|-1|2|0|23", "K1|G2|镜架B|02|0|3|1|0|0|2|0|0|0|0|0|0|0"}));
    // On 31 March, G2 opens at -2 in K1 and P6 adds 2, so it closes at 0. G1 has no movement and
    // stays at 23.
    ASSERT_EQ(call("K1", "2026-03-31", "2"), "0");
    EXPECT_EQ(read("rbbtmp", "nyr", "2026-03-31"),
              (QStringList{"K1|G1|镜片A|01|23|0|0|0|0|0|0|0|0|0|0|0|23", "K1|G2|镜架B|02|-2|2|0|0|0|0|0|0|0|0|0|0|0"}));
    // The year includes February. In K2, G2 has P2 4 in, S2 2 and S6 1 sold, P8 1 returned to the
    // supplier and PD0 +1, so it closes at 1. G1 has P5's 5 less N3's 1, closing at 4.
    ASSERT_EQ(call("K2", "2026", "0"), "0");
    EXPECT_EQ(read("nbbtmp", "nd", "2026"),
              (QStringList{"K2|G1|镜片A|01|0|5|0|0|0|0|0|0|0|0|1|0|4", "K2|G2|镜架B|02|0|4|3|1|0|0|0|0|0|1|0|0|1"}));
    // The monthly table of K1 is untouched by the other runs.
    EXPECT_EQ(read("ybbtmp", "ny", "2026-03"),
              (QStringList{"K1|G1|镜片A|01|10|20|0|2|1|4|1|0|0|-1|2|0|23", "K1|G2|镜架B|02|0|3|1|0|0|2|0|0|0|0|0|0|0"}));

    // An unknown room gives E04. A truncated month, a month under the year flag and 30 February
    // give E20. Flag 3 gives E32.
    for (auto [room, when, flag, code] : {std::tuple{"K9", "2026-03", "1", "E04"}, std::tuple{"K1", "2026-", "1", "E20"},
                                          std::tuple{"K1", "2026-03", "0", "E20"}, std::tuple{"K1", "2026-02-30", "2", "E20"},
                                          std::tuple{"K1", "2026", "3", "E32"}})
        EXPECT_EQ(call(room, when, flag), code) << room << " " << when << " " << flag;
}

} // namespace
