// The head company orders lenses and frames from a manufacturer and receives the shipment: two batch orders written
// through the direct-shipment order's lens grid and goods list, then the shipment receipt's batch stock-in grid and
// list taking each order over by its number; the goods arrive in the head warehouse only, and the orders are listed
// as taken into stock.
#include "optical/product_bills.h"
#include "tests/flows/flow_fixture.h"

#include <QListWidget>

using namespace optical;
using vextest::click;

namespace {

const QString Frame = QStringLiteral("06_100000007_3_AB_K0_C1");

class ManufacturerOrderFlow : public flowtest::FlowTest {};

TEST_F(ManufacturerOrderFlow, OrderedLensesAndFramesArriveInTheHeadWarehouse)
{
    QString lensOrder, frameOrder;
    within<TForm_cjzf>({"产品采购", "厂家直发订货"}, [&](TForm_cjzf *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        lensOrder = w->Edit_billno->text();
        act<LensGridWindow>([&](LensGridWindow *g) {
            EXPECT_EQ(g->Edit_djbh->text(), lensOrder);
            EXPECT_EQ(g->Edit_kfbh->text(), QStringLiteral("K1"));
            lensCells(g, {QStringLiteral("1.00|s0050|2/25"), QStringLiteral("1.50|s0000|3/20")});
            script().answer(true);
            click(g, QStringLiteral("Button_tj"));
        });
        click(w, QStringLiteral("BitBtn_pljpth"));

        // The frames are an order of their own: a new number, the head filled again.
        click(w->BitBtn_clear);
        frameOrder = w->Edit_billno->text();
        EXPECT_NE(frameOrder, lensOrder);
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        act<GoodsListWindow>([&](GoodsListWindow *g) {
            EXPECT_EQ(g->Edit_djbh->text(), frameOrder);
            frameRows(g, {QStringLiteral("ab|全框|C1|4|50")});
            script().answer(true);
            click(g, QStringLiteral("Button2"));
        });
        click(w, QStringLiteral("BitBtn_pljzjj"));
    });
    EXPECT_EQ(value("SELECT COUNT(*) FROM buhuo_bill WHERE flag = '1' AND plbz = '1'"), QStringLiteral("2"));
    EXPECT_EQ(value("SELECT SUM(amount) FROM buhuo_bill_list WHERE bill_id = ?", {lensOrder}), QStringLiteral("5"));
    EXPECT_EQ(value("SELECT SUM(amount) FROM buhuo_bill_list WHERE bill_id = ?", {frameOrder}), QStringLiteral("4"));
    expectStock({}); // an order moves no stock

    // The shipment receipt takes each order over through its batch stock-in grid and list.
    QString lensReceipt, frameReceipt;
    within<TForm_cjzf2>({"产品采购", "厂家直发入库"}, [&](TForm_cjzf2 *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        act<LensGridWindow>([&](LensGridWindow *g) {
            EXPECT_EQ(g->Edit_kfbh->text(), QStringLiteral("K1"));
            lensCells(g, {}, false);
            vextest::type(g->Edit_drddbh, lensOrder);
            script().answer(true);
            click(g, QStringLiteral("BitBtn_dr"));
            const int r = g->ADOQ1->find("jsds", "1.00");
            ASSERT_GE(r, 0);
            // The order's quantities arrive; the clerk types the prices of the shipment.
            EXPECT_EQ(g->ADOQ1->value(r, "s0050").toString(), QStringLiteral("2"));
            typeCells(g, {QStringLiteral("1.00|s0050|2/25"), QStringLiteral("1.50|s0000|3/20")});
            script().answer(true).answer(true);
            click(g, QStringLiteral("Button_tj"));
            lensReceipt = g->Edit_djbh->text();
        });
        click(w, QStringLiteral("BitBtn_pljpth"));
        // The head shows the lens receipt; the frames arrive on a receipt of their own.
        EXPECT_EQ(w->Edit_billno->text(), lensReceipt);
        click(w->BitBtn_clear);
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        act<GoodsListWindow>(
            [&](GoodsListWindow *g) { frameReceipt = importFrames(g, frameOrder, QStringLiteral("50")); });
        click(w, QStringLiteral("BitBtn_pljzjj"));
    });
    EXPECT_TRUE(lensReceipt.startsWith(QStringLiteral("F1_1_"))) << lensReceipt.toStdString();
    EXPECT_NE(lensReceipt, frameReceipt);
    for (const auto &[receipt, order] : {std::pair{lensReceipt, lensOrder}, std::pair{frameReceipt, frameOrder}})
        EXPECT_EQ(value("SELECT flag || kclx || room_id || provide_id || import_bill_id FROM store_bill WHERE bill_id = ?",
                        {receipt}),
                  QStringLiteral("1CRK1100000007") + order);
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {lensReceipt}), QStringLiteral("110"));
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {frameReceipt}), QStringLiteral("200"));

    // Both orders are listed as taken into stock.
    within<TForm_cjzf>({"产品采购", "厂家直发订货"}, [&](TForm_cjzf *w) {
        click(w->BitBtn_query);
        ASSERT_EQ(w->ListBox1->count(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(w->ListBox1->item(i)->text().endsWith(QStringLiteral("|已导入"))) << w->ListBox1->item(i)->text().toStdString();
    });
    EXPECT_EQ(script().unexpected(), QStringList());
    expectStock({{QStringLiteral("K1"), {flowtest::L1 + QStringLiteral(":2"), flowtest::L2 + QStringLiteral(":3"),
                                        Frame + QStringLiteral(":4")}}});
}

// An order the shipment receipt took over stays as it was taken: its 镜片订货 grid's submit and 删除单据 of the order
// are refused, and the order keeps its two lenses while the receipt holds two.
TEST_F(ManufacturerOrderFlow, ATakenOrderIsNeitherResubmittedNorDeleted)
{
    QString order;
    within<TForm_cjzf>({"产品采购", "厂家直发订货"}, [&](TForm_cjzf *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        order = w->Edit_billno->text();
        act<LensGridWindow>([&](LensGridWindow *g) {
            lensCells(g, {QStringLiteral("1.00|s0050|2/25")});
            script().answer(true);
            click(g, QStringLiteral("Button_tj"));
        });
        click(w, QStringLiteral("BitBtn_pljpth"));
    });
    QString receipt;
    within<TForm_cjzf2>({"产品采购", "厂家直发入库"}, [&](TForm_cjzf2 *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        act<LensGridWindow>([&](LensGridWindow *g) {
            lensCells(g, {}, false);
            vextest::type(g->Edit_drddbh, order);
            script().answer(true);
            click(g, QStringLiteral("BitBtn_dr"));
            typeCells(g, {QStringLiteral("1.00|s0050|2/25")});
            script().answer(true).answer(true);
            click(g, QStringLiteral("Button_tj"));
            receipt = g->Edit_djbh->text();
        });
        click(w, QStringLiteral("BitBtn_pljpth"));
    });
    ASSERT_EQ(value("SELECT import_bill_id FROM store_bill WHERE bill_id = ?", {receipt}), order);

    const QString locked = QStringLiteral("单据%1已经导入,不能修改!").arg(order);
    within<TForm_cjzf>({"产品采购", "厂家直发订货"}, [&](TForm_cjzf *w) {
        click(w->BitBtn_query);
        ASSERT_EQ(w->ListBox1->count(), 1);
        w->ListBox1->setCurrentRow(0);
        w->ListBox1DblClick();
        ASSERT_EQ(w->Edit_billno->text(), order);
        act<LensGridWindow>([&](LensGridWindow *g) {
            EXPECT_EQ(g->Edit_djbh->text(), order);
            script().answer(true); // the grid holds the order's rows: they are made again
            lensCells(g, {QStringLiteral("1.00|s0050|9/25")});
            script().answer(true);
            click(g, QStringLiteral("Button_tj"));
            EXPECT_EQ(script().lastText(), locked);
        });
        click(w, QStringLiteral("BitBtn_pljpth"));

        script().answer(true);
        click(w->BitBtn9);
        EXPECT_EQ(script().lastText(), QStringLiteral("单据%1已经导入,不能删除!").arg(order));
    });
    EXPECT_EQ(value("SELECT SUM(amount) FROM buhuo_bill_list WHERE bill_id = ?", {order}), QStringLiteral("2"));
    EXPECT_EQ(value("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ?", {receipt}), QStringLiteral("2"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectStock({{QStringLiteral("K1"), {flowtest::L1 + QStringLiteral(":2")}}});
}

} // namespace
