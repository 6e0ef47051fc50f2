// A branch asks the head company for lenses and gets them: the shop's purchase request written through its lens grid,
// the head company's shipment list through the shipment grid, the goods issue taking the shipment list over through
// its lens grid, and the shop's internal purchase stock-in taking the issue over. The lenses leave the head
// warehouse and arrive in the shop at the issue's prices.
#include "distribution/heads.h"
#include "replenishment/heads.h"
#include "tests/flows/flow_fixture.h"

using namespace optical;
using flowtest::L1;
using flowtest::L2;

namespace {

class BranchPurchaseFlow : public flowtest::FlowTest {};

TEST_F(BranchPurchaseFlow, RequestedLensesAreShippedIssuedAndReceivedByTheShop)
{
    receive(QStringLiteral("K1"), L1, QStringLiteral("10"), QStringLiteral("20"));
    receive(QStringLiteral("K1"), L2, QStringLiteral("10"), QStringLiteral("20"));
    const QStringList cells{QStringLiteral("1.00|s0050|2/25"), QStringLiteral("1.50|s0000|3/25")};

    // The shop K2 asks the head warehouse K1.
    QString request;
    within<TForm_buhuo_nbcgrk>({"补货业务", "内部进货申请单"}, [&](TForm_buhuo_nbcgrk *w) {
        request = w->Edit_billno->text();
        fillHead(w, QStringLiteral("K2"), QStringLiteral("K1"));
        EXPECT_EQ(w->Edit_ckkfbh->text(), QStringLiteral("K1"));
        headLensGrid(w, cells, [&](LensGridWindow *g) {
            EXPECT_EQ(g->Edit_djbh->text(), request);
            pickSupplier(g);
        });
        EXPECT_EQ(w->ADOQ4->recordCount(), 2);
    });
    EXPECT_EQ(value("SELECT flag || room_id || roomout_id || plbz FROM buhuo_bill WHERE bill_id = ?", {request}),
              QStringLiteral("1K2K11"));
    expectStock({{QStringLiteral("K1"), {L1 + QStringLiteral(":10"), L2 + QStringLiteral(":10")}}});

    // The head company's shipment list answers it: from K1 to K2.
    QString shipment;
    within<TForm_buhuo_plnbfh>({"补货业务", "省公司配货单"}, [&](TForm_buhuo_plnbfh *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("K2"));
        act<LensGridWindow>([&](LensGridWindow *g) {
            EXPECT_EQ(g->Edit_rkfbh->text(), QStringLiteral("K2"));
            pickSupplier(g);
            lensCells(g, cells);
            shipment = g->Edit_djbh->text();
            script().answer(true);
            press(g, QStringLiteral("Button_tj"));
        });
        press(w, QStringLiteral("BitBtn_pljzjp"));
    });
    EXPECT_TRUE(shipment.startsWith(QStringLiteral("BHF1_6_"))) << shipment.toStdString();
    EXPECT_EQ(value("SELECT flag || room_id || roomout_id || plbz FROM buhuo_bill WHERE bill_id = ?", {shipment}),
              QStringLiteral("6K1K21"));
    expectStock({{QStringLiteral("K1"), {L1 + QStringLiteral(":10"), L2 + QStringLiteral(":10")}}});

    // The goods issue takes the shipment list over through its lens grid: the lenses leave K1.
    QString issue;
    within<TForm_pl_pf>({"配送调拨", "内部配送出库"}, [&](TForm_pl_pf *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("王府井"));
        act<LensGridWindow>([&](LensGridWindow *g) {
            EXPECT_EQ(g->Edit_kfbh->text(), QStringLiteral("K1"));
            pickSupplier(g);
            lensCells(g, {}, false);
            vextest::type(g->Edit_drddbh, shipment);
            script().answer(true);
            press(g, QStringLiteral("BitBtn_dr"));
            const int r = g->ADOQ1->find("jsds", "1.50");
            ASSERT_GE(r, 0);
            EXPECT_EQ(g->ADOQ1->value(r, "s0000").toString(), QStringLiteral("3"));
            typeCells(g, cells);
            script().answer(true).answer(true);
            press(g, QStringLiteral("Button_tj"));
            issue = g->Edit_djbh->text();
        });
        press(w, QStringLiteral("BitBtn_pldbcjp"));
    });
    EXPECT_TRUE(issue.startsWith(QStringLiteral("F1_6_"))) << issue.toStdString();
    EXPECT_EQ(value("SELECT flag || kclx || room_id || plbz || import_bill_id FROM store_bill WHERE bill_id = ?", {issue}),
              QStringLiteral("6FHK11") + shipment);
    expectStock({{QStringLiteral("K1"), {L1 + QStringLiteral(":8"), L2 + QStringLiteral(":7")}}});

    // The shop takes the issue into its own room.
    QString stockIn;
    within<TForm_nbcgrk>({"配送调拨", "内部采购入库"}, [&](TForm_nbcgrk *w) {
        stockIn = w->Edit_billno->text();
        fillHead(w, QStringLiteral("K2"), QStringLiteral("K1"));
        vextest::type(w->Edit_ck_billno, issue);
        script().answer(true);
        press(w, QStringLiteral("BitBtn_import"));
        EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
        EXPECT_EQ(w->ADOQ4->recordCount(), 2);
    });
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || roomout_bill_id FROM store_bill WHERE bill_id = ?",
                    {stockIn}),
              QStringLiteral("1NRK2K1") + issue);
    // The shop buys at the issue's prices.
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {stockIn}), QStringLiteral("125"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectStock({{QStringLiteral("K1"), {L1 + QStringLiteral(":8"), L2 + QStringLiteral(":7")}},
                 {QStringLiteral("K2"), {L1 + QStringLiteral(":2"), L2 + QStringLiteral(":3")}}});
}

} // namespace
