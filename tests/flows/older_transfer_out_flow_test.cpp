// The older transfer-out grid and list reached from the transfer-out head: the head gives them its rooms, handler
// and note, each submit posts a transfer-out bill of kind "6" out of the head's room, and the older transfer-in
// takes the bill over into the room it was sent to.
#include "distribution/heads.h"
#include "tests/flows/flow_fixture.h"
#include "transfers/heads.h"

using namespace optical;

namespace {

const QString OA = QStringLiteral("01_100000007_Pa1-Q1.00-Z3.25");
const QString G = QStringLiteral("06_100000007_P3_Jab_K0_C1");

class OlderTransferOutFlow : public flowtest::FlowTest {};

} // namespace

TEST_F(OlderTransferOutFlow, GridAndListFromTheTransferOutHeadPostBillsOutOfItsRoom)
{
    goods(OA, "01");
    goods(G, "06");
    receive(QStringLiteral("K1"), OA, QStringLiteral("5"), QStringLiteral("15"));
    receive(QStringLiteral("K1"), G, QStringLiteral("3"), QStringLiteral("40"));

    QString lensBill, goodsBill;
    within<TForm_nbdbc>({"配送调拨", "调拨出库单"}, [&](TForm_nbdbc *w) {
        fillHead(w, QStringLiteral("总仓"), QStringLiteral("门店"));
        ASSERT_EQ(w->Edit_ckkfbh->text(), QStringLiteral("K2"));
        vextest::type(w->Edit_bz, QStringLiteral("月底调货"));

        act<LensGridWindow>([&](LensGridWindow *g) {
            EXPECT_EQ(g->windowTitle(), QStringLiteral("镜片批量调拨出"));
            EXPECT_EQ(g->Edit_kfbh->text(), QStringLiteral("K1"));
            EXPECT_EQ(g->Edit_rkfbh->text(), QStringLiteral("K2"));
            EXPECT_EQ(g->Edit_jsr->text(), QStringLiteral("张三"));
            pickSupplier(g);
            vextest::choose(g, QStringLiteral("ComboBox_js"), QStringLiteral("近视"));
            vextest::choose(g, QStringLiteral("ComboBox_dl"), QStringLiteral("01|镜片"));
            g->ComboBox_dlChange();
            vextest::choose(g, QStringLiteral("ComboBox_xh"), QStringLiteral("a1|超薄"));
            // Queued before Button_create so the question that press asks is answered yes.
            script().answer(true);
            press(g, QStringLiteral("Button_create"));
            // This cell carries 2 of OA, which is why the lens bill's line is checked as OA:2
            // below.
            typeCells(g, {QStringLiteral("1.00|s0325|2/20")});
            press(g, QStringLiteral("Button_tj"));
            lensBill = g->Edit_djbh->text();
            g->reject();
        });
        press(w, QStringLiteral("BitBtn_pldbckjp"));

        act<GoodsListWindow>([&](GoodsListWindow *g) {
            EXPECT_EQ(g->windowTitle(), QStringLiteral("镜架批量调拨出"));
            pickSupplier(g);
            frameRows(g, {QStringLiteral("ab|全框|C1|1|45")});
            press(g, QStringLiteral("Button2"));
            EXPECT_TRUE(script().hasText(QStringLiteral("校验完成!")));
            goodsBill = g->Edit_djbh->text();
            g->reject();
        });
        press(w, QStringLiteral("BitBtn_pldbckjj"));
        w->reject();
    });
    ASSERT_FALSE(lensBill.isEmpty());
    ASSERT_FALSE(goodsBill.isEmpty());
    EXPECT_NE(lensBill, goodsBill);
    // Both bills must read flag 6, kclx DC, room K1, roomout K2, handler 张三 and the note typed at
    // 31, concatenated in that order.
    for (const QString &bill : {lensBill, goodsBill})
        EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || handle_man || note FROM store_bill WHERE "
                        "bill_id = ?",
                        {bill}),
                  QStringLiteral("6DCK1K2张三月底调货"))
            << bill.toStdString();
    // Reads only the bill's first line; a bill with no lines gives an empty string.
    auto line = [&](const QString &bill) {
        QSqlQuery q = db::exec(db(), "SELECT material_id, amount FROM store_bill_list WHERE bill_id = ?", {bill});
        return q.next() ? q.value(0).toString() + ':' + db::Decimal::fromVariant(q.value(1)).toString() : QString();
    };
    EXPECT_EQ(line(lensBill), OA + QStringLiteral(":2"));
    EXPECT_EQ(line(goodsBill), G + QStringLiteral(":1"));
    // The out-bills alone already take stock from K1, 5−2=3 of OA and 3−1=2 of G; K2 holds nothing
    // until the transfer-in.
    expectStock({{"K1", {OA + ":3", G + ":2"}}});

    // The shop receives the lenses with the older transfer-in.
    within<TForm_dbr>({"配送调拨", "产品调拨入库单"}, [&](TForm_dbr *w) {
        // The rooms are swapped here: 门店 receives and 总仓 sends.
        fillHead(w, QStringLiteral("门店"), QStringLiteral("总仓"));
        vextest::type(w->Edit_ck_billno, lensBill);
        script().answer(true);
        press(w, QStringLiteral("BitBtn_import"));
        EXPECT_TRUE(script().hasText(QStringLiteral("导入成功!"))) << script().texts().join('\n').toStdString();
        w->reject();
    });
    // Only the lens bill is taken over, so K2 gains OA:2 and K1 is unchanged.
    expectStock({{"K1", {OA + ":3", G + ":2"}}, {"K2", {OA + ":2"}}});
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().texts().join('\n').toStdString();
}
