// Line procedures and the stock ledger: every kind posted, replaced and reversed with the invariants checked after
// each step, exact costs, cost adjustments, refusals.
#include "database/accountsets/demo_history.h"
#include "database/procedures/stock_ledger.h"
#include "tests/database/procedures/stock_fixture.h"
#include "tests/support/seeding.h"

namespace stocktest {
namespace {

// Stock to start from in K1: A1 12 at 10.00; B1 batch P1 2 at 5.00 and batch P2 10 at 6.00.
void seed(StockTest &t)
{
    ASSERT_EQ(t.post("jxc_cgrk1", "R0", "K1", "A1", "12", "10", QString(), day(1, 5)), "");
    ASSERT_EQ(t.post("jxc_cgrk1", "R0", "K1", "B1", "2", "5", "P1", day(1, 5)), "");
    ASSERT_EQ(t.post("jxc_cgrk1", "R1", "K1", "B1", "10", "6", "P2", day(1, 6)), "");
}

struct KindCase {
    const char *proc;
    const char *goods;
    const char *pcbh; // passed on the post
    int effect;       // change of the goods' total stock per unit posted
};

class KindTest : public StockTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTest, PostReplaceAndReverseKeepTheLedgerAndRestoreExactly)
{
    const KindCase k = GetParam();
    const QString proc = k.proc, goods = k.goods, bill = QStringLiteral("X1");
    seed(*this);
    const QStringList before = dump(db(), stockTables()) + goodsTotals(db());
    const db::Decimal total0 = value("SELECT current_num FROM material_list WHERE material_id = ?", {goods});

    ASSERT_EQ(post(proc, bill, "K1", goods, "3", "20", k.pcbh), "");
    expectConsistent("post");
    ASSERT_EQ(post(proc, bill, "K1", goods, "4", "20", k.pcbh), "");
    expectConsistent("replace");
    EXPECT_EQ(num("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ? AND material_id = ?", {bill, goods}), "4");
    EXPECT_EQ(value("SELECT current_num FROM material_list WHERE material_id = ?", {goods}),
              total0 + db::Decimal::fromInt(4 * k.effect));
    EXPECT_EQ(num("SELECT total_money FROM store_bill WHERE bill_id = ?", {bill}), "80");

    // 删除明细: the window passes the summary row (goods' whole quantity) or the single line row.
    const bool oneLine = db::scalar(db(), "SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {bill}).toInt() == 1;
    const QString rowBatch = db::scalar(db(), "SELECT pcbh FROM store_bill_list WHERE bill_id = ?", {bill}).toString();
    ASSERT_EQ(reverse(proc, bill, goods, "4", oneLine ? rowBatch : QString()), "");
    expectConsistent("reverse");
    EXPECT_EQ(dump(db(), stockTables()) + goodsTotals(db()), before);
    EXPECT_EQ(num("SELECT total_money FROM store_bill WHERE bill_id = ?", {bill}), "0");

    // 删除单据: each line row in turn.
    ASSERT_EQ(post(proc, bill, "K1", goods, "3", "20", k.pcbh), "");
    QSqlQuery q = db::exec(db(), "SELECT pcbh, amount FROM store_bill_list WHERE bill_id = ? ORDER BY material_id, pcbh",
                           {bill});
    QList<std::pair<QString, QString>> rows;
    while (q.next())
        rows << std::pair{q.value(0).toString(), db::Decimal::fromVariant(q.value(1)).toString()};
    for (const auto &[pcbh, amount] : rows)
        ASSERT_EQ(reverse(proc, bill, goods, amount, pcbh), "") << pcbh.toStdString();
    expectConsistent("delete bill");
    EXPECT_EQ(dump(db(), stockTables()) + goodsTotals(db()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindTest,
    ::testing::Values(KindCase{"jxc_cgrk1", "A1", "", 1}, KindCase{"jxc_cgrk1", "B1", "N1", 1},
                      KindCase{"jxc_cgth1", "A1", "", -1}, KindCase{"jxc_cgth1", "B1", "P2", -1},
                      KindCase{"jxc_pfck1", "A1", "", -1}, KindCase{"jxc_pfck1", "B1", "", -1},
                      KindCase{"jxc_spls1", "B1", "", -1}, KindCase{"jxc_spls_client", "B1", "", -1},
                      KindCase{"jxc_spls_client", "A1", "", -1}, KindCase{"jxc_spxsth1", "A1", "", 1},
                      KindCase{"jxc_spxsth1", "B1", "P1", 1}, KindCase{"jxc_spnbly1", "B1", "", -1},
                      KindCase{"jxc_spnbtl1", "B1", "", 1}, KindCase{"jxc_spnbtl1", "A1", "", 1},
                      KindCase{"jxc_spzbd1", "A1", "", 0}, KindCase{"jxc_spzbd1", "B1", "Z1", 0},
                      KindCase{"jxc_dbd", "A1", "", 0}, KindCase{"jxc_dbd", "B1", "", 0}),
    [](const auto &info) { return std::string(info.param.proc) + "_" + info.param.goods; });

struct HeaderMarksCase {
    const char *name;
    const char *proc;
    QVariantMap values; // beside the post's own
    const char *marks;  // roomout_id|pos_id|pos_mac of the new header, ∅ for NULL
};

class HeaderMarksTest : public StockTest, public ::testing::WithParamInterface<HeaderMarksCase> {};

// A new header leaves the marks the call does not give NULL, never an empty text, on either engine.
TEST_P(HeaderMarksTest, ANewHeaderStoresMissingMarksAsNull)
{
    const HeaderMarksCase k = GetParam();
    seed(*this);
    QVariantMap v = base(k.proc, "H1", "K1", "A1", "1", "10", QString(), QString(), "0");
    for (auto it = k.values.cbegin(); it != k.values.cend(); ++it)
        v[it.key()] = it.value();
    ASSERT_EQ(callLine(db(), k.proc, v), "");
    const QStringList row = dump(db(), {"store_bill"}).filter("bill_id=H1|");
    ASSERT_EQ(row.size(), 1);
    QStringList marks;
    for (const QString &column : QStringList{"roomout_id", "pos_id", "pos_mac"})
        for (const QString &cell : row.first().split('|'))
            if (cell.startsWith(column + '='))
                marks << cell.mid(column.size() + 1);
    EXPECT_EQ(marks.join('|'), k.marks);
}

INSTANTIATE_TEST_SUITE_P(
    Procs, HeaderMarksTest,
    ::testing::Values(HeaderMarksCase{"Receipt", "jxc_cgrk1", {}, "∅|∅|∅"},
                      HeaderMarksCase{"InternalUse", "jxc_spnbly1", {}, "∅|∅|∅"},
                      HeaderMarksCase{"Transfer", "jxc_dbd", {}, "K2|∅|∅"},
                      HeaderMarksCase{"DirectDelivery", "jxc_spzbd1", {}, "C1|∅|∅"},
                      HeaderMarksCase{"TillWithoutTerminal", "jxc_spls_client", {}, "∅|∅|∅"},
                      HeaderMarksCase{"TillBlankTerminal", "jxc_spls_client", {{"@pos_id", " "}, {"@pos_mac", " "}},
                                      "∅|∅|∅"},
                      HeaderMarksCase{"TillTerminal", "jxc_spls_client", {{"@pos_id", "P7"}, {"@pos_mac", "AA-01"}},
                                      "∅|P7|AA-01"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StockTest, AverageCostsAreExactAndTheLastUnitTakesTheRest)
{
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "3", "10"), "");
    ASSERT_EQ(post("jxc_cgrk1", "R2", "K1", "A1", "4", "11.11"), ""); // 7 units worth 74.44
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "A1", "2", "15"), "");
    EXPECT_EQ(num("SELECT cb_money FROM store_bill_list WHERE bill_id = 'S1'"), "21.27"); // R2(2 × 74.44 / 7)
    EXPECT_EQ(num("SELECT cb_price FROM store_bill_list WHERE bill_id = 'S1'"), "10.635");
    EXPECT_EQ(num("SELECT cb_money FROM store_bill_list_pchz WHERE bill_id = 'S1'"), "21.27");
    EXPECT_EQ(num("SELECT avg_price FROM material_list WHERE material_id = 'A1'"), "10.634"); // R4(53.17 / 5)
    ASSERT_EQ(post("jxc_spls1", "S2", "K1", "A1", "5", "15"), "");
    EXPECT_EQ(num("SELECT cb_money FROM store_bill_list WHERE bill_id = 'S2'"), "53.17");
    EXPECT_EQ(num("SELECT kc_money FROM material_list_room WHERE material_id = 'A1'"), "0");
    // Without stock the average is the cost of the newest line movement.
    EXPECT_EQ(num("SELECT avg_price FROM material_list WHERE material_id = 'A1'"), "10.634");
    EXPECT_EQ(num("SELECT fact_money FROM store_bill_list WHERE bill_id = 'S2'"), "75");
    expectConsistent("average");
}

TEST_F(StockTest, FifoTakesTheOldestBatchAndAnotherCostGetsASuffixedBatch)
{
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "B1", "2", "5", "A"), "");
    ASSERT_EQ(post("jxc_cgrk1", "R2", "K1", "B1", "3", "6", "B"), "");
    ASSERT_EQ(post("jxc_cgrk1", "R3", "K1", "B1", "1", "7", "A"), "");
    EXPECT_EQ(db::scalar(db(), "SELECT pcbh FROM store_bill_list WHERE bill_id = 'R3'").toString(), "A-2");
    ASSERT_EQ(post("jxc_cgrk1", "R4", "K1", "B1", "1", "5", "A"), "");
    EXPECT_EQ(db::scalar(db(), "SELECT pcbh FROM store_bill_list WHERE bill_id = 'R4'").toString(), "A");

    ASSERT_EQ(post("jxc_pfck1", "P1", "K1", "B1", "4", "9"), ""); // A: 3 at 5, A-2: 1 at 7
    QSqlQuery q = db::exec(db(), "SELECT pcbh, amount, cb_money FROM store_bill_list WHERE bill_id = 'P1' ORDER BY pcbh");
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString() + ':' + db::Decimal::fromVariant(q.value(1)).toString() + ':'
                     + db::Decimal::fromVariant(q.value(2)).toString();
    EXPECT_EQ(lines, (QStringList{"A:3:15", "A-2:1:7"}));
    EXPECT_EQ(num("SELECT cb_price FROM store_bill_list_pchz WHERE bill_id = 'P1'"), "5.5");
    EXPECT_EQ(num("SELECT fact_money FROM store_bill_list_pchz WHERE bill_id = 'P1'"), "36");
    QString text;
    EXPECT_EQ(post("jxc_spls1", "S1", "K1", "B1", "4", "9", QString(), QString(), &text), "E09");
    EXPECT_EQ(text, "库存不足：商品 B1 在库房 K1 现有 3，需要 4");
    expectConsistent("fifo");
}

TEST_F(StockTest, ReversingAnOlderReceiptKeepsTheAverageOfTheRemainingStock)
{
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "3", "10"), "");
    ASSERT_EQ(post("jxc_cgrk1", "R2", "K1", "A1", "2", "20"), ""); // 5 worth 70
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "A1", "1", "30"), ""); // cost 14; 4 worth 56
    ASSERT_EQ(reverse("jxc_cgrk1", "R1", "A1", "3"), "");          // leaves at R2(3 × 56 / 4) = 42
    EXPECT_EQ(num("SELECT current_num FROM material_list_room WHERE material_id = 'A1'"), "1");
    EXPECT_EQ(num("SELECT kc_money FROM material_list_room WHERE material_id = 'A1'"), "14");
    EXPECT_EQ(num("SELECT cb_money FROM store_move WHERE src = 'A'"), "-12");
    expectConsistent("older receipt");

    // A receipt whose goods later bills used cannot go, even when re-posted larger.
    QString text;
    ASSERT_EQ(post("jxc_spls1", "S2", "K1", "A1", "1", "30"), "");
    EXPECT_EQ(reverse("jxc_cgrk1", "R2", "A1", "2", QString(), &text), "E22");
    EXPECT_EQ(text, "无法撤销：商品 A1 在库房 K1 的库存已被后续单据使用");
    EXPECT_EQ(post("jxc_cgrk1", "R2", "K1", "A1", "5", "20"), "E22");
    // Selling the rest leaves 0 stock and 0 value.
    expectConsistent("used receipt");
}

TEST_F(StockTest, TransferMovesCostAndItsReversalNeedsTheReceivingRoom)
{
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "4", "10.5"), "");
    ASSERT_EQ(post("jxc_dbd", "D1", "K1", "A1", "3", "12"), "");
    EXPECT_EQ(num("SELECT kc_money FROM material_list_room WHERE room_id = 'K2'"), "31.5");
    EXPECT_EQ(num("SELECT store_dbr FROM material_list_room WHERE room_id = 'K2'"), "3");
    EXPECT_EQ(num("SELECT store_dbc FROM material_list_room WHERE room_id = 'K1'"), "3");
    ASSERT_EQ(post("jxc_spls1", "S1", "K2", "A1", "2", "12"), "");
    QString text;
    EXPECT_EQ(reverse("jxc_dbd", "D1", "A1", "3", QString(), &text), "E22");
    EXPECT_TRUE(text.contains("K2"));
    expectConsistent("transfer");
}

TEST_F(StockTest, StocktakeAndPriceAdjustment)
{
    seed(*this);
    ASSERT_EQ(post("jxc_cgrk1", "R2", "K2", "A1", "8", "13"), ""); // A1: K1 12 at 10, K2 8 at 13
    ASSERT_EQ(count("PD1", "K1", "A1", "15", "12"), "");             // gain 3 at the room average
    EXPECT_EQ(num("SELECT fact_money FROM pd_bill_list WHERE bill_id = 'PD1'"), "30");
    ASSERT_EQ(count("PD1", "K1", "B1", "9", "12"), ""); // loss 3: P1 2 at 5, P2 1 at 6
    EXPECT_EQ(num("SELECT fact_money FROM pd_bill_list_pchz WHERE bill_id = 'PD1' AND material_id = 'B1'"), "-16");
    EXPECT_EQ(num("SELECT total_money FROM pd_bill WHERE bill_id = 'PD1'"), "14");
    ASSERT_EQ(count("PD1", "K1", "A2", "0", "0"), ""); // no difference: stored without movement
    EXPECT_EQ(num("SELECT unit_price FROM pd_bill_list WHERE material_id = 'A2'"), "4");
    EXPECT_EQ(count("PD1", "K1", "A1", "-1", "12"), "E31");
    expectConsistent("stocktake");

    const QStringList before = dump(db(), stockTables()) + goodsTotals(db());
    ASSERT_EQ(adjust("TJ1", "A1", "0", "12.5"), "");
    EXPECT_EQ(num("SELECT tjq_money FROM tj_bill_list"), "254"); // 150 + 104
    EXPECT_EQ(num("SELECT tjh_money FROM tj_bill_list"), "287.5");
    EXPECT_EQ(num("SELECT fact_money FROM tj_bill_list"), "-33.5");
    EXPECT_EQ(num("SELECT avg_price FROM material_list WHERE material_id = 'A1'"), "12.5");
    EXPECT_EQ(adjust("TJ1", "B1", "0", "7"), "E16");
    expectConsistent("adjust");
    EXPECT_EQ(adjust("TJ1", "A1", "19", "0", "1"), "E14");
    ASSERT_EQ(adjust("TJ1", "A1", "23", "0", "1"), "");
    EXPECT_EQ(dump(db(), stockTables()) + goodsTotals(db()), before);

    ASSERT_EQ(adjust("TJ2", "A1", "0", "11"), "");
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "A1", "1", "20"), "");
    EXPECT_EQ(adjust("TJ2", "A1", "23", "0", "1"), "E23");
    // The recount changes nothing on consistent goods, and a deleted stock row comes back identical.
    const QStringList now = dump(db(), stockTables()) + goodsTotals(db());
    vextest::seed(db(), "DELETE FROM material_list_room");
    ASSERT_EQ(callLine(db(), "yj_tmpkc", {}), "E24");
    db::ProcParams p;
    for (const char *g : {"A1", "A2", "B1"}) {
        p.clear();
        p.add("@kfbm", db::ParamKind::Text, db::ParamDir::In, 50, "K1")
            .add("@ycl", db::ParamKind::Text, db::ParamDir::In, 50, QString(g))
            .add("@jzsj", db::ParamKind::Text, db::ParamDir::In, 50, "")
            .add("@nd", db::ParamKind::Text, db::ParamDir::In, 50, "")
            .add("@current_num", db::ParamKind::Integer, db::ParamDir::Out, 50, -1);
        db::callProc(db(), "yj_tmpkc", p);
    }
    QStringList rebuilt = dump(db(), stockTables()) + goodsTotals(db());
    auto noIds = [](QStringList l) {
        for (QString &s : l)
            if (s.startsWith("material_list_room:"))
                s.remove(QRegularExpression("^material_list_room:id=\\d+\\|"));
        l.sort();
        return l;
    };
    EXPECT_EQ(noIds(rebuilt), noIds(now));
    expectConsistent("recount");
}

TEST_F(StockTest, ReturnsGoIntoTheChosenOrNewestBatchAndReplaceThatLine)
{
    seed(*this);
    ASSERT_EQ(post("jxc_spxsth1", "T1", "K1", "B1", "1", "9"), ""); // no batch: newest in the room (P2)
    ASSERT_EQ(post("jxc_spxsth1", "T1", "K1", "B1", "2", "9"), "");
    EXPECT_EQ(db::scalar(db(), "SELECT pcbh || ':' || amount FROM store_bill_list WHERE bill_id = 'T1'").toString().left(4),
              "P2:2");
    EXPECT_EQ(num("SELECT cb_money FROM store_bill_list WHERE bill_id = 'T1'"), "12");
    EXPECT_EQ(post("jxc_spxsth1", "T2", "K1", "B1", "1", "9", "NOPE"), "E15");
    EXPECT_EQ(post("jxc_cgth1", "C1", "K2", "B1", "1", "9", "P1"), "E09"); // batch held only in K1
    expectConsistent("returns");
}

// A batch goods' stock rows are read only where they hold stock, plus those a call reaches: receipts, a sale that
// empties a batch, a return into the emptied batch, a re-post and a receipt of the emptied batch each leave the rows
// and totals equal to their full recomputation, with one row per room and batch.
TEST_F(StockTest, BatchGoodsKeepTheirTotalsWithRowsThatHoldNoStock)
{
    const auto row = [&](const char *room, const char *batch) {
        QStringList v;
        for (const char *col : {"current_num", "kc_money", "cb_price"})
            v << num(QStringLiteral("SELECT %1 FROM material_list_room WHERE material_id = 'B1' AND room_id = ? AND "
                                    "pcbh = ?").arg(QLatin1String(col)),
                     {QString(room), QString(batch)});
        return v.join('/');
    };
    const auto rows = [&](const char *room, const char *batch) {
        return vextest::count(db(), "material_list_room", "material_id = 'B1' AND room_id = ? AND pcbh = ?",
                              {QString(room), QString(batch)});
    };
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "B1", "2", "5", "L1", day(1, 5)), "");
    ASSERT_EQ(post("jxc_cgrk1", "R2", "K1", "B1", "3", "6", "L2", day(1, 6)), "");
    ASSERT_EQ(post("jxc_cgrk1", "R3", "K2", "B1", "1", "7", "L3", day(1, 7)), "");
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "B1", "2", "9"), "");
    EXPECT_EQ(row("K1", "L1"), "0/0/5");
    expectConsistent("sale empties a batch");

    ASSERT_EQ(post("jxc_spxsth1", "T1", "K1", "B1", "1", "9", "L1"), "");
    EXPECT_EQ(row("K1", "L1"), "1/5/5");
    EXPECT_EQ(rows("K1", "L1"), 1);
    expectConsistent("return into the emptied batch");

    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "B1", "3", "9"), ""); // re-post: L1 holds 3 again, all at 5
    EXPECT_EQ(num("SELECT SUM(cb_money) FROM store_bill_list WHERE bill_id = 'S1'"), "15");
    EXPECT_EQ(row("K1", "L1"), "0/0/5");
    EXPECT_EQ(num("SELECT current_num FROM material_list WHERE material_id = 'B1'"), "4");
    EXPECT_EQ(num("SELECT avg_price FROM material_list WHERE material_id = 'B1'"), "6.25"); // (3 × 6 + 7) / 4
    expectConsistent("re-post");

    // A renamed goods: rows the call does not reach take the catalogue's name too.
    vextest::seed(db(), "UPDATE material_list SET material_name = 'lens' WHERE material_id = 'B1'");
    ASSERT_EQ(post("jxc_cgrk1", "R4", "K1", "B1", "4", "5", "L1"), ""); // the emptied batch, same cost
    EXPECT_EQ(row("K1", "L1"), "4/20/5");
    EXPECT_EQ(rows("K1", "L1"), 1);
    EXPECT_EQ(vextest::count(db(), "material_list_room", "material_id = 'B1' AND material_name <> 'lens'"), 0);
    ASSERT_EQ(reverse("jxc_cgrk1", "R3", "B1", "1"), "");
    EXPECT_EQ(rows("K2", "L3"), 0);
    expectConsistent("receipt and reversal");

    const QStringList now = dump(db(), stockTables()) + goodsTotals(db());
    ASSERT_TRUE(accountsets::repairStock(db()).complete());
    EXPECT_EQ(dump(db(), stockTables()) + goodsTotals(db()), now);
}

// Batches that all keep stock: a sale reads the room's batches a few at a time, yet takes exactly the oldest ones,
// also those a replaced line gave back; the goods' totals kept by increments equal the sums over every row.
TEST_F(StockTest, BatchGoodsSellFirstInFirstOutAcrossManyBatchesInStock)
{
    // K1: L01 … L40, batch n holds 1 at cost n; K2: L01 … L05 (the same batches, 2 each).
    for (int n = 1; n <= 40; ++n) {
        const QString batch = QStringLiteral("L%1").arg(n, 2, 10, QLatin1Char('0'));
        ASSERT_EQ(post("jxc_cgrk1", QStringLiteral("R%1").arg(n), "K1", "B1", "1", QString::number(n), batch), "");
        if (n <= 5) {
            ASSERT_EQ(post("jxc_cgrk1", QStringLiteral("Q%1").arg(n), "K2", "B1", "2", QString::number(n), batch), "");
        }
    }
    const auto soldBatches = [&](const char *bill) {
        QStringList out;
        QSqlQuery q = db::exec(db(), "SELECT pcbh, amount FROM store_bill_list WHERE bill_id = ? ORDER BY pcbh",
                               {QString(bill)});
        while (q.next())
            out << q.value(0).toString() + ':' + db::Decimal::fromVariant(q.value(1)).toString();
        return out.join(' ');
    };
    const auto totals = [&] {
        return num("SELECT current_num FROM material_list WHERE material_id = 'B1'") + '/'
               + num("SELECT kc_money FROM material_list WHERE material_id = 'B1'") + '/'
               + num("SELECT avg_price FROM material_list WHERE material_id = 'B1'");
    };
    EXPECT_EQ(totals(), "50/850/17"); // 40 + 10 at 820 + 30

    // 3 fit in the first rows read; 25 and then 31 need more of them.
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "B1", "3", "50"), "");
    EXPECT_EQ(soldBatches("S1"), "L01:1 L02:1 L03:1");
    ASSERT_EQ(post("jxc_spls1", "S2", "K1", "B1", "25", "50"), "");
    EXPECT_EQ(db::scalar(db(), "SELECT MIN(pcbh) FROM store_bill_list WHERE bill_id = 'S2'").toString(), "L04");
    EXPECT_EQ(db::scalar(db(), "SELECT MAX(pcbh) FROM store_bill_list WHERE bill_id = 'S2'").toString(), "L28");
    EXPECT_EQ(num("SELECT SUM(cb_money) FROM store_bill_list WHERE bill_id = 'S2'"), "400"); // 4 + … + 28
    expectConsistent("sales over many batches");

    // Posting S1 again gives L01 … L03 back first; the 5 go from there, before any batch after L28.
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "B1", "5", "50"), "");
    EXPECT_EQ(soldBatches("S1"), "L01:1 L02:1 L03:1 L29:1 L30:1");
    EXPECT_EQ(totals(), "20/385/19.25"); // K1 L31 … L40 (355) and K2 (2 × 15)

    // More than the room holds: refused with the room's whole stock, K2 not counted.
    QString text;
    EXPECT_EQ(post("jxc_spls1", "S3", "K1", "B1", "11", "50", QString(), QString(), &text), "E09");
    EXPECT_EQ(text, "库存不足：商品 B1 在库房 K1 现有 10，需要 11");
    ASSERT_EQ(post("jxc_spls1", "S3", "K1", "B1", "10", "50"), "");
    EXPECT_EQ(num("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = 'S3'"), "10");
    EXPECT_EQ(totals(), "10/30/3");

    // A stocktake books against the room's stock of every batch.
    ASSERT_EQ(post("jxc_cgrk1", "R41", "K1", "B1", "4", "8", "L41"), "");
    ASSERT_EQ(count("PD1", "K2", "B1", "7", "0"), "");
    EXPECT_EQ(num("SELECT amount FROM pd_bill_list_pchz WHERE bill_id = 'PD1'"), "-3");
    EXPECT_EQ(totals(), "11/58/5.2727"); // K1 L41 4 at 8; K2 7 (L01 2 at 1 and 1 of L02 at 2 lost)
    expectConsistent("stocktake");

    const QStringList now = dump(db(), stockTables()) + goodsTotals(db());
    ASSERT_TRUE(accountsets::repairStock(db()).complete());
    EXPECT_EQ(dump(db(), stockTables()) + goodsTotals(db()), now);
}

// A till sale's new bill totals its lines: the money of a line sold over several batches is rounded per batch,
// so it can differ from the quantity times the price; a second line adds to the total. The lines and ledger rows
// of one post keep the order they were written in.
TEST_F(StockTest, ANewTillBillTotalsTheLinesItWroteInTheirOrder)
{
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "B1", "1", "2", "L1"), "");
    ASSERT_EQ(post("jxc_cgrk1", "R2", "K1", "B1", "1", "3", "L2"), "");
    ASSERT_EQ(post("jxc_cgrk1", "R3", "K1", "A1", "10", "2"), "");
    const auto expectTotals = [&](const char *bill, const char *lines) {
        SCOPED_TRACE(bill);
        EXPECT_EQ(num("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {QString(bill)}), lines);
        const QString sum = num("SELECT SUM(fact_money) FROM store_bill_list WHERE bill_id = ?", {QString(bill)});
        EXPECT_EQ(num("SELECT total_money FROM store_bill WHERE bill_id = ?", {QString(bill)}), sum);
        EXPECT_EQ(num("SELECT wjzbfje FROM store_bill WHERE bill_id = ?", {QString(bill)}), sum);
    };
    // 2 × 0.125 over L1 and L2: two lines of 1 × 0.125 each, rounded to cents.
    ASSERT_EQ(post("jxc_spls_client", "T1", "K1", "B1", "2", "0.125"), "");
    expectTotals("T1", "2");
    // Written in the order sold, as the ledger is read back: the sold-out goods keeps the cost of the batch sold
    // last.
    QStringList byId;
    for (const char *table : {"store_bill_list", "store_move"}) {
        QSqlQuery q = db::exec(db(), QStringLiteral("SELECT pcbh FROM %1 WHERE bill_id = 'T1' ORDER BY id").arg(table));
        while (q.next())
            byId << q.value(0).toString();
    }
    EXPECT_EQ(byId.join(' '), "L1 L2 L1 L2");
    EXPECT_EQ(num("SELECT avg_price FROM material_list WHERE material_id = 'B1'"), "3");
    expectConsistent("a sale over two batches");
    EXPECT_NE(num("SELECT total_money FROM store_bill WHERE bill_id = 'T1'"), "0.25");
    ASSERT_EQ(post("jxc_spls_client", "T2", "K1", "A1", "3", "0.125"), "");
    expectTotals("T2", "1");
    ASSERT_EQ(post("jxc_spls_client", "T2", "K1", "A1", "2", "1.5"), ""); // the goods' line again: replaced
    expectTotals("T2", "1");
    EXPECT_EQ(num("SELECT total_money FROM store_bill WHERE bill_id = 'T2'"), "3");
    expectConsistent("till bills");
}

struct Refusal {
    const char *name;
    const char *proc;
    QVariantMap values;
    const char *code;
};

TEST_F(StockTest, RefusalsGiveTheirCodeAndChangeNothing)
{
    seed(*this);
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "A1", "1", "15"), "");
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, sh_czybh) "
                        "VALUES ('AUD', '4', 'LS', 'K1', '2020-01-01 00:00:00', 'boss')");
    auto sale = [](QVariantMap changes) {
        QVariantMap v = StockTest::base("jxc_spls1", "S1", "K1", "A1", "1", "15", "", day(3, 1), "0");
        for (auto it = changes.begin(); it != changes.end(); ++it)
            v[it.key()] = it.value();
        return v;
    };
    // A till sale, on a new bill unless told: its header read, header insert and goods lock go together.
    auto till = [](QVariantMap changes) {
        QVariantMap v = StockTest::base("jxc_spls_client", "T9", "K1", "A1", "1", "15", "", QString(), "0");
        for (auto it = changes.begin(); it != changes.end(); ++it)
            v[it.key()] = it.value();
        return v;
    };
    const Refusal cases[] = {
        {"not a number", "jxc_spls1", sale({{"@shuliang", "1,5"}}), "E01"},
        {"empty quantity", "jxc_spls1", sale({{"@shuliang", ""}}), "E02"},
        {"empty goods", "jxc_spls1", sale({{"@ycl", ""}}), "E02"},
        {"empty customer", "jxc_spls1", sale({{"@bill_id", "NEW"}, {"@dwbh", ""}}), "E02"},
        {"too long", "jxc_spls1", sale({{"@user_id", QString(31, 'u')}}), "E03"},
        {"unknown room", "jxc_spls1", sale({{"@bill_id", "NEW"}, {"@kfbm", "K9"}}), "E04"},
        {"unknown goods", "jxc_spls1", sale({{"@ycl", "ZZ"}}), "E05"},
        {"supplier as customer", "jxc_spls1", sale({{"@bill_id", "NEW"}, {"@dwbh", "S1"}}), "E06"},
        {"zero quantity", "jxc_spls1", sale({{"@shuliang", "0"}}), "E07"},
        {"negative quantity", "jxc_spls1", sale({{"@shuliang", "-2"}}), "E07"},
        {"negative price", "jxc_spls1", sale({{"@jj", "-1"}}), "E08"},
        {"short stock", "jxc_spls1", sale({{"@shuliang", "13"}}), "E09"},
        {"audited", "jxc_spls1", sale({{"@bill_id", "AUD"}}), "E10"},
        {"other kind", "jxc_pfck1", sale({}), "E11"},
        {"other room", "jxc_spls1", sale({{"@kfbm", "K2"}}), "E12"},
        {"no such line", "jxc_spls1", sale({{"@flag1", "1"}, {"@ycl", "B1"}}), "E13"},
        {"stale quantity", "jxc_spls1", sale({{"@flag1", "1"}, {"@shuliang", "2"}}), "E14"},
        {"unknown batch", "jxc_cgth1", StockTest::base("jxc_cgth1", "C9", "K1", "B1", "1", "1", "QQ", day(3, 1), "0"), "E15"},
        {"same rooms", "jxc_dbd", [] { auto v = StockTest::base("jxc_dbd", "D9", "K1", "A1", "1", "1", "", day(3, 1), "0");
                                       v["@roomout_id"] = "K1"; return v; }(), "E19"},
        {"bad date", "jxc_spls1", sale({{"@bill_id", "NEW"}, {"@input_date", "2024-13-01"}}), "E20"},
        {"flag", "jxc_spls1", sale({{"@flag1", "2"}}), "E26"},
        {"reverse without bill", "jxc_spls1", sale({{"@bill_id", "NONE"}, {"@flag1", "1"}}), "E27"},
        {"till: unknown room", "jxc_spls_client", till({{"@kfbm", "K9"}}), "E04"},
        {"till: unknown goods", "jxc_spls_client", till({{"@ycl", "ZZ"}}), "E05"},
        {"till: unknown goods on a stored bill", "jxc_spls_client", till({{"@bill_id", "S1"}, {"@ycl", "ZZ"}}), "E05"},
        {"till: short stock", "jxc_spls_client", till({{"@shuliang", "13"}}), "E09"},
        {"till: audited", "jxc_spls_client", till({{"@bill_id", "AUD"}}), "E10"},
        {"till: other kind", "jxc_spls_client", till({{"@bill_id", "R0"}}), "E11"},
    };
    const QStringList tables = stockTables() + QStringList{"store_bill", "pd_bill", "tj_bill", "material_list"};
    const QStringList before = dump(db(), tables);
    for (const Refusal &r : cases) {
        // Inside the caller's transaction, which the caller then commits: the savepoint removed the call's work.
        db::Transaction tx(db());
        QString text;
        EXPECT_EQ(callLine(db(), r.proc, r.values, &text), r.code) << r.name << ": " << text.toStdString();
        tx.commit();
        EXPECT_FALSE(text.isEmpty()) << r.name;
        EXPECT_EQ(dump(db(), tables), before) << r.name;
    }
    db::ProcParams wrong;
    wrong.add("@bill_id", db::ParamKind::Text, db::ParamDir::In, 50, "S1");
    EXPECT_THROW(db::callProc(db(), "jxc_spls1", wrong), db::Error);
}

TEST_F(StockTest, AFailureAfterTheLedgerWriteLeavesNothing)
{
    seed(*this);
    db::registerProc("test_fails_after_ledger", {}, [](db::ProcCall &call) {
        ledger::StockLedger led(call.db());
        led.lockGoods("A1");
        led.receive(ledger::MoveKey{"S", "R0", "A1", ""}, "RK", day(1, 5), "K1", "", db::Decimal::fromInt(5),
                    db::Decimal::fromInt(3));
        led.refresh("A1");
        throw std::runtime_error("injected");
    });
    const QStringList before = dump(db(), stockTables() + QStringList{"material_list"});
    db::Transaction tx(db());
    EXPECT_THROW(db::callProc(db(), "test_fails_after_ledger", *new db::ProcParams), db::Error);
    tx.commit();
    EXPECT_EQ(dump(db(), stockTables() + QStringList{"material_list"}), before);
}

// The check names a line of a type whose procedure keeps batch summaries when its summary row is missing; the
// receipts keep none, so their lines are not named.
TEST_F(StockTest, CheckNamesALineWithoutItsBatchSummary)
{
    seed(*this);
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "B1", "3", "9"), "");
    vextest::seed(db(), "DELETE FROM store_bill_list_pchz");
    const QString problems = accountsets::checkInvariants(db()).join('\n');
    EXPECT_TRUE(problems.contains("缺少批次汇总：S1/B1")) << problems.toStdString();
    EXPECT_FALSE(problems.contains("缺少批次汇总：R")) << problems.toStdString();
}

// The check names a bill whose paid or owing column disagrees with its part payments, and a payment whose bill is
// not stored; a bill whose columns follow its payments is not named.
TEST_F(StockTest, CheckNamesPaymentsOutOfStepWithTheirBills)
{
    seed(*this);
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "B1", "3", "9"), "");
    db::exec(db(), "INSERT INTO owe_money_list (bill_no, givepart_money) VALUES ('S1', 10)");
    const auto named = [&] {
        QStringList out;
        for (const QString &p : accountsets::checkInvariants(db()))
            if (p.startsWith(QStringLiteral("单据结帐金额")) || p.startsWith(QStringLiteral("付款记录")))
                out << p;
        return out;
    };
    struct Case {
        const char *change;
        QStringList named;
    };
    const Case cases[] = {
        {"UPDATE store_bill SET jzbfje = 10, wjzbfje = total_money - 10 WHERE bill_id = 'S1'", {}},
        {"UPDATE store_bill SET jzbfje = 20 WHERE bill_id = 'S1'", {"单据结帐金额与付款记录不符：S1"}},
        {"UPDATE store_bill SET jzbfje = 10, wjzbfje = total_money WHERE bill_id = 'S1'",
         {"单据结帐金额与付款记录不符：S1"}},
        {"UPDATE store_bill SET wjzbfje = total_money - 10 WHERE bill_id = 'S1'", {}},
    };
    for (const Case &c : cases) {
        db::exec(db(), QString::fromUtf8(c.change));
        EXPECT_EQ(named(), c.named) << c.change;
    }
    db::exec(db(), "INSERT INTO owe_money_list (bill_no, givepart_money) VALUES ('GONE', 5)");
    const QString id = db::scalar(db(), "SELECT id FROM owe_money_list WHERE bill_no = 'GONE'").toString();
    EXPECT_EQ(named(), QStringList{QStringLiteral("付款记录没有对应单据：%1/GONE").arg(id)});
}

TEST_F(StockTest, CheckNamesBrokenRowsAndRepairRebuildsThem)
{
    seed(*this);
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "B1", "3", "9"), "");
    vextest::seed(db(), "UPDATE material_list_room SET current_num = current_num + 1, bnxs = 7 WHERE pcbh = 'P2'");
    vextest::seed(db(), "UPDATE store_bill_list_pchz SET amount = 5");
    vextest::seed(db(), "UPDATE material_list SET kc_money = kc_money + 1 WHERE material_id = 'A1'");
    const QStringList problems = accountsets::checkInvariants(db());
    EXPECT_TRUE(problems.join('\n').contains("K1/B1/P2")) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems.join('\n').contains("S1/B1")) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems.join('\n').contains("商品库存合计与各库房库存不符：A1")) << problems.join('\n').toStdString();
    const QStringList plan = accountsets::plannedRepairs(db());
    EXPECT_TRUE(plan.join('\n').contains("bnxs")) << plan.join('\n').toStdString();
    EXPECT_TRUE(plan.join('\n').contains("商品 A1 的 kc_money")) << plan.join('\n').toStdString();
    ASSERT_TRUE(accountsets::repairStock(db()).complete());
    vextest::seed(db(), "UPDATE store_bill_list_pchz SET amount = 3");
    expectConsistent("repaired");
}

} // namespace
} // namespace stocktest

namespace stocktest {
namespace {

TEST(DemoHistory, PostsEveryKindInEveryRoomConsistently)
{
    procedures::registerAll();
    vextest::AccountSet set(true);
    accountsets::fillDemoHistory(set.db());
    const QStringList problems = accountsets::checkInvariants(set.db());
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    for (const char *kclx : {"RK", "TC", "PF", "LS", "LT", "LY", "TL", "ZB", "DB"})
        EXPECT_GT(vextest::count(set.db(), "store_bill", "kclx = ?", {QString(kclx)}), 0) << kclx;
    EXPECT_EQ(vextest::count(set.db(), "storeroom", "room_id NOT IN (SELECT room_id FROM store_move)"), 0);
    EXPECT_GT(vextest::count(set.db(), "pd_bill_list"), 0);
    EXPECT_GT(vextest::count(set.db(), "tj_bill_list"), 0);
    EXPECT_GT(vextest::count(set.db(), "store_bill", "input_date < ?",
                             {QDate::currentDate().addMonths(-4).toString("yyyy-MM-dd")}),
              0);
}

} // namespace
} // namespace stocktest

namespace stocktest {
namespace {

QString recount(const QSqlDatabase &c, const QString &goods)
{
    db::ProcParams p;
    p.add("@kfbm", db::ParamKind::Text, db::ParamDir::In, 50, "")
        .add("@ycl", db::ParamKind::Text, db::ParamDir::In, 50, goods)
        .add("@jzsj", db::ParamKind::Text, db::ParamDir::In, 50, "")
        .add("@nd", db::ParamKind::Text, db::ParamDir::In, 50, "")
        .add("@current_num", db::ParamKind::Integer, db::ParamDir::Out, 50, -1);
    try {
        db::callProc(c, "yj_tmpkc", p);
        return QString();
    } catch (const db::Error &e) {
        return e.code();
    }
}

TEST_F(StockTest, RecountPostsWhatSqlWritersSaved)
{
    seed(*this);
    const QSqlDatabase c = db();
    // A product return written by SQL: one line per goods, no batch.
    vextest::seed(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date) "
                     "VALUES ('CT1', '2', 'CT', 'K1', 'S1', ?)", {year() + "-04-01"});
    vextest::seed(c, "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, pcbh) VALUES ('CT1', 'B1', 3, 6, '')");
    ASSERT_EQ(recount(c, "B1"), "");
    EXPECT_EQ(num("SELECT cb_money FROM store_bill_list WHERE bill_id = 'CT1'"), "16"); // FIFO: 2 at 5, 1 at 6
    EXPECT_EQ(num("SELECT current_num FROM material_list WHERE material_id = 'B1'"), "9");
    expectConsistent("sql return");
    const QStringList once = dump(c, stockTables()) + goodsTotals(c);
    ASSERT_EQ(recount(c, "B1"), "");
    EXPECT_EQ(dump(c, stockTables()) + goodsTotals(c), once);

    // An internal receipt without batch gets the generated batch of its date; a changed quantity is re-applied.
    vextest::seed(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date) VALUES ('NR1', '1', 'NR', 'K2', ?)",
                  {year() + "-04-02"});
    vextest::seed(c, "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price) VALUES ('NR1', 'B1', 4, 7)");
    ASSERT_EQ(recount(c, "B1"), "");
    EXPECT_EQ(db::scalar(c, "SELECT pcbh FROM material_list_room WHERE room_id = 'K2'").toString(), year() + "0402000000");
    vextest::seed(c, "UPDATE store_bill_list SET amount = 6 WHERE bill_id = 'NR1'");
    ASSERT_EQ(recount(c, "B1"), "");
    EXPECT_EQ(num("SELECT current_num FROM material_list_room WHERE room_id = 'K2'"), "6");
    expectConsistent("sql receipt");

    // Deleting the bills and recounting restores the stock; a stored line that is not a number is refused.
    vextest::seed(c, "DELETE FROM store_bill_list WHERE bill_id IN ('CT1', 'NR1')");
    ASSERT_EQ(recount(c, "B1"), "");
    EXPECT_EQ(num("SELECT current_num FROM material_list WHERE material_id = 'B1'"), "12");
    EXPECT_EQ(vextest::count(c, "material_list_room", "room_id = 'K2'"), 0);
    expectConsistent("deleted");
    vextest::seed(c, "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price) VALUES ('NR1', 'B1', -1, 7)");
    EXPECT_EQ(recount(c, "B1"), "E25");
    EXPECT_EQ(recount(c, "ZZ"), "E05");
}

} // namespace
} // namespace stocktest

namespace stocktest {
namespace {

// The book-stock reports' rows of the operator, every column but the key, for each report and period below.
QStringList bookStockReports(const QSqlDatabase &c)
{
    struct Run {
        const char *proc, *table, *room;
        int fromMonth, fromDay, toMonth;
    };
    const Run runs[] = {
        {"jxc_rep_zmkchz", "rep_zmkchz", nullptr, 1, 1, 12},       {"jxc_rep_zmkchz", "rep_zmkchz", nullptr, 3, 1, 3},
        {"jxc_rep_zmkcslhz", "rep_zmkcslhz", "K1", 2, 1, 4},       {"jxc_rep_zmkcslhz", "rep_zmkcslhz", "", 1, 1, 12},
        {"jxc_rep_zmkcmxb", "rep_zmkcmxb", nullptr, 3, 1, 3},      {"jxc_rep_zmkcmxb", "rep_zmkcmxb", nullptr, 3, 4, 4},
        {"jxc_rep_zmkcmxb", "rep_zmkcmxb", nullptr, 4, 1, 4},      {"jxc_rep_zmkcslmxb", "rep_zmkcslmxb", "K1", 3, 1, 3},
        {"jxc_rep_zmkcslmxb", "rep_zmkcslmxb", "K2", 3, 4, 4},     {"jxc_rep_zmkcslmxb", "rep_zmkcslmxb", "", 2, 1, 4},
    };
    QStringList out;
    for (const Run &r : runs) {
        auto call = db::ProcCall::of(r.proc);
        call.set("@datetime_b", QStringLiteral("%1-%2-%3 00:00:01").arg(year()).arg(r.fromMonth, 2, 10, QChar('0')).arg(r.fromDay, 2, 10, QChar('0')))
            .set("@datetime_e", QDate(year().toInt(), r.toMonth, 1).addMonths(1).addDays(-1).toString("yyyy-MM-dd 23:59:59"))
            .set("@czybh", "admin");
        if (r.room)
            call.set("@kfbm", r.room);
        db::Transaction tx(c);
        call.run(c);
        tx.commit();
        QSqlQuery q = db::exec(c, QStringLiteral("SELECT * FROM %1 WHERE czybh = ? ORDER BY id").arg(r.table), {QString("admin")});
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) {
                if (q.record().fieldName(i) == "id")
                    continue;
                const auto d = db::Decimal::parse(q.value(i).toString());
                cells << (q.value(i).isNull() ? QStringLiteral("∅") : d ? d->toString() : q.value(i).toString());
            }
            out << QStringLiteral("%1 %2-%3:%4").arg(r.proc).arg(r.fromMonth).arg(r.toMonth).arg(cells.join('|'));
        }
    }
    return out;
}

// Posts, a bill date moved after posting and recounted, a reversal, a replaced line, a stocktake, a price adjustment
// and a transfer: after each, the check finds the month-end balances and book dates equal to the full recomputation,
// and the reports give the rows they give once the book data is rebuilt from the ledger and the bills alone.
TEST_F(StockTest, BookStockFollowsPostsDateMovesAndRecounts)
{
    seed(*this);
    const QSqlDatabase c = db();
    auto sameAsRecomputed = [&](const char *where) {
        SCOPED_TRACE(where);
        expectConsistent(where);
        const QStringList kept = bookStockReports(c);
        db::Transaction tx(c);
        ledger::rebuildBookStock(c);
        const QStringList recomputed = bookStockReports(c);
        tx.rollback();
        EXPECT_EQ(kept, recomputed);
        return kept;
    };
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "A1", "3", "15", QString(), day(2, 10)), "");
    ASSERT_EQ(post("jxc_dbd", "T1", "K1", "A1", "2", "10", QString(), day(3, 3)), "");
    ASSERT_EQ(post("jxc_spls1", "S2", "K1", "B1", "4", "9", QString(), day(3, 20)), "");
    ASSERT_EQ(count("PD1", "K1", "A1", "8", "7"), "");
    ASSERT_EQ(adjust("TJ1", "A1", "0", "12"), "");
    const QStringList posted = sameAsRecomputed("posted");
    EXPECT_TRUE(posted.join('\n').contains("|S1|")) << posted.join('\n').toStdString();

    // The February sale moves to April: the recount of its goods books it there.
    const QString april = year() + "-04-02 10:00:00";
    vextest::seed(c, "UPDATE store_bill SET input_date = ? WHERE bill_id = 'S1'", {april});
    ASSERT_EQ(recount(c, "A1"), "");
    EXPECT_EQ(db::scalar(c, "SELECT book_date FROM store_move WHERE bill_id = 'S1'").toString(), april);
    const QStringList moved = sameAsRecomputed("date moved");
    EXPECT_NE(moved, posted);
    // March opens with S1's 3 still in stock: 12 received, 2 sent to K2 on the 3rd.
    EXPECT_TRUE(moved.contains("jxc_rep_zmkcslmxb 3-3:admin|||上期结存|" + year() + "-03-01 00:00:00|K1|A1|A1|pc|0|0|12"))
        << moved.join('\n').toStdString();

    // A line reversed, then posted again with another quantity; a date-only bill on a period's first day.
    ASSERT_EQ(reverse("jxc_spls1", "S2", "B1", "4"), "");
    sameAsRecomputed("reversed");
    ASSERT_EQ(post("jxc_spls1", "S2", "K1", "B1", "5", "9", QString(), day(3, 20)), "");
    ASSERT_EQ(post("jxc_spls1", "S3", "K2", "A1", "1", "15", QString(), year() + "-03-04"), "");
    sameAsRecomputed("posted again");

    // A bill moved to May without a recount has its line posted again: in one call its old rows leave March and its
    // new ones open May for the goods, in the room and over every room.
    vextest::seed(c, "UPDATE store_bill SET input_date = ? WHERE bill_id = 'S2'", {year() + "-05-06 09:00:00"});
    ASSERT_EQ(post("jxc_spls1", "S2", "K1", "B1", "2", "9"), "");
    EXPECT_EQ(num("SELECT COUNT(*) FROM store_month_end WHERE material_id = 'B1' AND month = ?", {year() + "-05"}), "2");
    sameAsRecomputed("posted again after its date moved");

    // A bill whose date a window stored without a time takes a line: its ledger rows carry the date as stored.
    vextest::seed(c, "UPDATE store_bill SET input_date = ? WHERE bill_id = 'S2'", {year() + "-05-07"});
    ASSERT_EQ(recount(c, "B1"), "");
    ASSERT_EQ(post("jxc_spls1", "S2", "K1", "A1", "1", "15"), "");
    EXPECT_EQ(db::scalar(c, "SELECT book_date FROM store_move WHERE bill_id = 'S2' AND material_id = 'A1'").toString(),
              year() + "-05-07");
    sameAsRecomputed("a line on a bill dated without a time");

    // A room's first rows in the goods' latest month, which has rows of another room; then a post in a month before
    // that latest one, which the months after it must take as well.
    ASSERT_EQ(post("jxc_cgrk1", "R5", "K2", "B1", "4", "7", "P5", year() + "-05-08 10:00:00"), "");
    EXPECT_EQ(num("SELECT COUNT(*) FROM store_month_end WHERE material_id = 'B1' AND month = ?", {year() + "-05"}), "3");
    sameAsRecomputed("a room's first month");
    ASSERT_EQ(post("jxc_cgrk1", "R6", "K1", "B1", "3", "8", "P6", day(3, 28)), "");
    sameAsRecomputed("a month before the latest");
}

} // namespace
} // namespace stocktest
