// Costs and values the ledger must never get wrong: products beyond the range of num, re-posts costed on the stock
// the replace left, returns into a batch the replace emptied, the summary's copies of the catalogue, and the check
// that names negative values.
#include "database/accountsets/check.h"
#include "tests/database/procedures/stock_fixture.h"
#include "tests/support/seeding.h"

namespace stocktest {
namespace {

struct RangeCase {
    const char *name;
    const char *proc;
    const char *qty;
    const char *price;
};

// Receipt R0 first puts 12 of A1 in K1 at 10, so the return case has a room average to cost
// against (10000000000000 units × 10). Each case must fail with E25 and a message starting with
// the expected prefix.
TEST_F(StockTest, ProductsAndQuotientsBeyondTheRangeAreRefusedAndLeaveNothing)
{
    ASSERT_EQ(post("jxc_cgrk1", "R0", "K1", "A1", "12", "10"), "");
    const RangeCase cases[] = {
        {"barcode as quantity", "jxc_cgrk1", "6901234567890", "270"},
        {"money wraps to negative", "jxc_cgrk1", "10000000", "180000000"},
        {"unit cost of a tiny quantity", "jxc_cgrk1", "0.0001", "99999999999999"},
        {"return at the room average", "jxc_spxsth1", "10000000000000", "1"},
    };
    // store_bill and material_list are added so that a refused line can leave neither a bill
    // header nor a change to the catalogue behind.
    const QStringList tables = stockTables() + QStringList{"store_bill", "material_list"};
    // Every case is compared with this one snapshot, so a row left by an earlier case also fails
    // each later case.
    const QStringList before = dump(db(), tables);
    for (const RangeCase &c : cases) {
        QString text;
        // Pcbh and date are left empty, so base dates the line day(3, 1).
        EXPECT_EQ(post(c.proc, QStringLiteral("X_%1").arg(c.proc), "K1", "A1", c.qty, c.price, QString(), QString(), &text),
                  "E25")
            << c.name;
        EXPECT_TRUE(text.startsWith("数值超出范围（")) << c.name << ": " << text.toStdString();
        EXPECT_EQ(dump(db(), tables), before) << c.name;
    }
    expectConsistent("refused products");
}

// F1 and F2 receive A1 in K1; a line posted before F2 and posted again after it is costed at the average F2 made.
struct RepostCase {
    const char *name;
    std::function<QString(StockTest &)> repost;
    const char *costSql;
    const char *cost;
    const char *avg;
};

// Lets gtest print a case by its name.
void PrintTo(const RepostCase &c, std::ostream *os) { *os << c.name; }

class RepostTest : public StockTest, public ::testing::WithParamInterface<RepostCase> {};

// Trace for the return: F1 gives 10 at 10 (100) and F2 gives 12 at 20 (240). Replacing L1 takes
// its 2 units out of K3, leaving 22 worth 340, an average of about 15.4545. So the 2 returned
// units cost 30.91, and 370.91 over 24 units gives 15.4546.
TEST_P(RepostTest, IsCostedOnTheStockTheReversalLeft)
{
    const RepostCase &c = GetParam();
    ASSERT_EQ(post("jxc_cgrk1", "F1", "K1", "A1", "10", "10"), "");
    ASSERT_EQ(c.repost(*this), "");
    ASSERT_EQ(post("jxc_cgrk1", "F2", "K1", "A1", "12", "20"), ""); // 22 in K1 worth 340 after the reversal
    ASSERT_EQ(c.repost(*this), "");                                   // the user edits the line
    EXPECT_EQ(num(c.costSql), c.cost);
    EXPECT_EQ(num("SELECT avg_price FROM material_list WHERE material_id = 'A1'"), c.avg);
    expectConsistent(c.name);
}

// The name generator turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Lines, RepostTest,
    ::testing::Values(
        RepostCase{"SalesReturnIntoAnEmptyRoom",
                   [](StockTest &t) { return t.post("jxc_spxsth1", "L1", "K3", "A1", "2", "25"); },
                   "SELECT cb_money FROM store_bill_list WHERE bill_id = 'L1'", "30.91", "15.4546"},
        RepostCase{"StocktakeGainInAnEmptyRoom", [](StockTest &t) { return t.count("P1", "K2", "A1", "2", "0"); },
                   "SELECT unit_price FROM pd_bill_list WHERE bill_id = 'P1'", "15.4545", "15.4546"}),
    [](const auto &info) { return std::string(info.param.name); });

// The parameter is the return procedure under test.
class ReturnBatchTest : public StockTest, public ::testing::WithParamInterface<const char *> {};

// F1 puts 2 of B1 at 10 into batch P1 and F2 puts 2 at 30 into P2. N1 returns 1 unit into P1, and
// reversing F1 leaves P1 with that one unit, worth 10. Posting N1 again first takes that unit back
// out, so P1 is empty and the return is refused with E15.
TEST_P(ReturnBatchTest, IntoABatchItsReplaceEmptiedIsRefused)
{
    const QString proc = GetParam();
    ASSERT_EQ(post("jxc_cgrk1", "F1", "K1", "B1", "2", "10", "P1"), "");
    ASSERT_EQ(post("jxc_cgrk1", "F2", "K1", "B1", "2", "30", "P2"), "");
    ASSERT_EQ(post(proc, "N1", "K1", "B1", "1", "12", "P1"), "");
    ASSERT_EQ(reverse("jxc_cgrk1", "F1", "B1", "2", "P1"), ""); // P1 holds only N1's unit now
    QString text;
    EXPECT_EQ(post(proc, "N1", "K1", "B1", "1", "12", "P1", QString(), &text), "E15");
    EXPECT_EQ(text, "商品 B1 的批次“P1”不存在");
    // P1 still holds 1 unit worth 10, so the refusal also undid the replace's reversal.
    EXPECT_EQ(num("SELECT current_num FROM material_list_room WHERE pcbh = 'P1'"), "1");
    EXPECT_EQ(num("SELECT kc_money FROM material_list_room WHERE pcbh = 'P1'"), "10");
    expectConsistent("refused return");
}

INSTANTIATE_TEST_SUITE_P(Returns, ReturnBatchTest, ::testing::Values("jxc_spnbtl1", "jxc_spxsth1"),
                         [](const auto &info) { return std::string(info.param); });

// SetUp seeds B1 with '-1.00' and '-0.50'; the loop sets both columns to NULL, then to '-1.00'.
// The batch summary must copy them unchanged, with NULL staying NULL.
TEST_F(StockTest, BatchSummariesCopyTheCatalogueDegreesAsTheyAre)
{
    ASSERT_EQ(post("jxc_cgrk1", "R0", "K1", "B1", "2", "5", "P1"), "");
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "B1", "10", "6", "P2"), "");
    for (const QVariant &degrees : {QVariant(), QVariant(QStringLiteral("-1.00"))}) {
        SCOPED_TRACE(degrees.isNull() ? "NULL" : "-1.00");
        vextest::seed(db(), "UPDATE material_list SET p_qjds = ?, p_zjds = ? WHERE material_id = 'B1'", {degrees, degrees});
        auto expectCopied = [&] {
            // The lambda is called at once so the EXPECT can run while the record is read.
            const QSqlRecord r = [&] {
                QSqlQuery q = db::exec(db(), "SELECT p_qjds, p_zjds FROM store_bill_list_pchz WHERE bill_id = 'S1'");
                EXPECT_TRUE(q.next());
                return q.record();
            }();
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(r.value(i).isNull(), degrees.isNull()) << i;
                EXPECT_EQ(r.value(i).toString(), degrees.toString()) << i;
            }
        };
        ASSERT_EQ(post("jxc_spls1", "S1", "K1", "B1", "3", "9"), ""); // P1 2 and P2 1: written from the post
        expectCopied();
        ASSERT_EQ(reverse("jxc_spls1", "S1", "B1", "2", "P1"), ""); // recomputed from the remaining line
        expectCopied();
        // Reversing the last line brings the stock back to P1 2 and P2 10, so the next pass's sale
        // of 3 splits the same way.
        ASSERT_EQ(reverse("jxc_spls1", "S1", "B1", "1", "P2"), "");
    }
    expectConsistent("summaries");
}

// Both goods pass the check at first. Store_move is lowered to the same -20 as kc_money so the
// room row and its movements still agree, and only the negative values are reported.
TEST_F(StockTest, CheckNamesNegativeValuesAndCostsOfStockNotNegative)
{
    ASSERT_EQ(post("jxc_cgrk1", "R0", "K1", "A1", "2", "10"), "");
    ASSERT_EQ(post("jxc_cgrk1", "R0", "K1", "A2", "2", "10"), "");
    EXPECT_TRUE(accountsets::checkStock(db()).isEmpty());
    vextest::seed(db(), "UPDATE store_move SET cb_money = -20 WHERE material_id = 'A1'");
    vextest::seed(db(), "UPDATE material_list_room SET kc_money = -20, cb_price = -10 WHERE material_id = 'A1'");
    vextest::seed(db(), "UPDATE material_list SET avg_price = -10 WHERE material_id = 'A2'");
    const QString problems = accountsets::checkStock(db()).join('\n');
    EXPECT_TRUE(problems.contains("库存金额或成本单价为负：K1/A1/")) << problems.toStdString();
    EXPECT_TRUE(problems.contains("商品平均成本为负：A2")) << problems.toStdString();
    EXPECT_FALSE(problems.contains("库存行与出入库流水不符")) << problems.toStdString();
}

} // namespace
} // namespace stocktest
