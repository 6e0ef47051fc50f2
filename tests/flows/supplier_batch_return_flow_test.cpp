// Lenses and frames going back to their supplier in a batch: the product return's head filled from the menu, the
// batch return grid and goods list opened with its buttons on the head's values, each submit a purchase return of
// the head's room and supplier that takes the goods out of that room only.
#include "optical/product_bills.h"
#include "tests/flows/flow_fixture.h"

using namespace optical;
using flowtest::L1;
using flowtest::L2;

namespace {

const QString Frame = QStringLiteral("06_100000007_3_AB_K0_C1");

class SupplierBatchReturnFlow : public flowtest::FlowTest {};

TEST_F(SupplierBatchReturnFlow, LensesAndFramesLeaveTheRoomOnBatchReturnsFromTheProductReturn)
{
    goods(Frame, QStringLiteral("06"));
    receive(QStringLiteral("K1"), L1, QStringLiteral("6"), QStringLiteral("20"));
    receive(QStringLiteral("K1"), L2, QStringLiteral("6"), QStringLiteral("20"));
    receive(QStringLiteral("K1"), Frame, QStringLiteral("5"), QStringLiteral("40"));
    receive(QStringLiteral("K2"), L1, QStringLiteral("3"), QStringLiteral("20"));

    QString lensReturn, frameReturn;
    within<TForm_outstore>({"产品采购", "产品退货出库"}, [&](TForm_outstore *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        const QString head = w->Edit_billno->text();
        act<LensGridWindow>([&](LensGridWindow *g) {
            EXPECT_EQ(g->windowTitle(), QStringLiteral("批量镜片退货"));
            EXPECT_EQ(g->Edit_djbh->text(), head);
            EXPECT_EQ(g->Edit_kfbh->text(), QStringLiteral("K1"));
            EXPECT_EQ(g->Edit_dwbh->text(), QStringLiteral("100000007"));
            lensCells(g, {QStringLiteral("1.00|s0050|2/20"), QStringLiteral("1.50|s0000|1/20")});
            script().answer(true).answer(true);
            press(g, QStringLiteral("Button_tj"));
            lensReturn = g->Edit_djbh->text();
        });
        press(w, QStringLiteral("BitBtn_pljpth"));

        act<GoodsListWindow>([&](GoodsListWindow *g) {
            EXPECT_EQ(g->windowTitle(), QStringLiteral("镜架批量退货"));
            EXPECT_EQ(g->Edit_kfbh->text(), QStringLiteral("K1"));
            EXPECT_EQ(g->Edit_dwbh->text(), QStringLiteral("100000007"));
            frameRows(g, {QStringLiteral("ab|全框|C1|3|40")});
            script().answer(true).answer(true);
            press(g, QStringLiteral("Button2"));
            frameReturn = g->Edit_djbh->text();
        });
        press(w, QStringLiteral("BitBtn_pljjth"));
    });
    EXPECT_TRUE(lensReturn.startsWith(QStringLiteral("F1_2_"))) << lensReturn.toStdString();
    EXPECT_NE(lensReturn, frameReturn);
    for (const QString &ret : {lensReturn, frameReturn})
        EXPECT_EQ(value("SELECT flag || kclx || room_id || provide_id || plbz FROM store_bill WHERE bill_id = ?", {ret}),
                  QStringLiteral("2CTK11000000071"));
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {lensReturn}), QStringLiteral("60"));
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {frameReturn}), QStringLiteral("120"));
    EXPECT_EQ(script().unexpected(), QStringList());
    // The returned goods leave K1; the shop's lenses stay.
    expectStock({{QStringLiteral("K1"), {L1 + QStringLiteral(":4"), L2 + QStringLiteral(":5"), Frame + QStringLiteral(":2")}},
                 {QStringLiteral("K2"), {L1 + QStringLiteral(":3")}}});
}

} // namespace
