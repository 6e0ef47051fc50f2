// Goods going back: a shop's internal return request written through its goods list and taken over by the internal
// batch return's goods list; a shop's return booked into the head warehouse on a transfer-in, and the month report
// of both rooms after it; a return-to-manufacturer list written through its lens grid and sent back on the
// product return; an exchange and a damage bill entered in their own windows, then found and reopened through their
// query windows (which open a bill of a result row but create none), the exchange finished there.
#include "distribution/heads.h"
#include "optical/product_bills.h"
#include "replenishment/heads.h"
#include "reports/daily_reports.h"
#include "tests/flows/flow_fixture.h"
#include "transfers/heads.h"

using namespace optical;
using flowtest::L1;
using flowtest::L2;

namespace {

const QString Frame = QStringLiteral("06_100000007_3_AB_K0_C1");

class ReturnsFlow : public flowtest::FlowTest {};

TEST_F(ReturnsFlow, ShopReturnRequestIsTakenOverByTheInternalBatchReturn)
{
    goods(Frame, QStringLiteral("06"));
    receive(QStringLiteral("K2"), Frame, QStringLiteral("5"), QStringLiteral("40"));

    // The shop K2 asks to send three frames back to the head warehouse K1.
    QString request;
    within<TForm_buhuo_nbplth>({"补货业务", "内部退货申请单"}, [&](TForm_buhuo_nbplth *w) {
        request = w->Edit_billno->text();
        fillHead(w, QStringLiteral("K2"), QStringLiteral("K1"));
        act<GoodsListWindow>([&](GoodsListWindow *g) {
            EXPECT_EQ(g->Edit_djbh->text(), request);
            pickSupplier(g);
            frameRows(g, {QStringLiteral("ab|全框|C1|3|40")});
            script().answer(true);
            press(g, QStringLiteral("Button2"));
        });
        press(w, QStringLiteral("BitBtn_pljzjj"));
        EXPECT_EQ(w->ADOQ4->recordCount(), 1);
    });
    EXPECT_EQ(value("SELECT flag || room_id || roomout_id || plbz FROM buhuo_bill WHERE bill_id = ?", {request}),
              QStringLiteral("3K2K11"));
    expectStock({{QStringLiteral("K2"), {Frame + QStringLiteral(":5")}}});

    // The internal batch return takes the request over through its goods list.
    QString ret;
    within<TForm_nbplth>({"配送调拨", "内部批量退货"}, [&](TForm_nbplth *w) {
        fillHead(w, QStringLiteral("K2"), QStringLiteral("K1"));
        act<GoodsListWindow>([&](GoodsListWindow *g) {
            EXPECT_EQ(g->Edit_kfbh->text(), QStringLiteral("K2"));
            pickSupplier(g);
            ret = importFrames(g, request, QStringLiteral("40"));
        });
        press(w, QStringLiteral("BitBtn_pljzjj"));
    });
    EXPECT_TRUE(ret.startsWith(QStringLiteral("F1_3_"))) << ret.toStdString();
    EXPECT_EQ(value("SELECT flag || kclx || room_id || import_bill_id FROM store_bill WHERE bill_id = ?", {ret}),
              QStringLiteral("3NTK2") + request);
    EXPECT_EQ(script().unexpected(), QStringList());
    // The return takes the frames out of the shop's stock.
    expectStock({{QStringLiteral("K2"), {Frame + QStringLiteral(":2")}}});
}

TEST_F(ReturnsFlow, ShopReturnLeavesTheShopAndTheWarehouseBooksItInOnATransferIn)
{
    goods(Frame, QStringLiteral("06"));
    receive(QStringLiteral("K2"), Frame, QStringLiteral("5"), QStringLiteral("40"));
    receive(QStringLiteral("K1"), Frame, QStringLiteral("1"), QStringLiteral("60"));

    // The shop K2 returns two frames to the head warehouse K1: they leave the shop, nothing arrives anywhere.
    QString ret;
    within<TForm_nbplth>({"配送调拨", "内部批量退货"}, [&](TForm_nbplth *w) {
        ret = w->Edit_billno->text();
        fillHead(w, QStringLiteral("K2"), QStringLiteral("K1"));
        addLine(w, Frame, QStringLiteral("2"), QStringLiteral("40"));
        EXPECT_EQ(w->ADOQ4->recordCount(), 1);
    });
    expectStock({{QStringLiteral("K1"), {Frame + QStringLiteral(":1")}},
                 {QStringLiteral("K2"), {Frame + QStringLiteral(":3")}}});

    // Neither stock-in of the warehouse takes a return over: the internal stock-in takes issues, the transfer-in
    // transfer-out bills.
    const QString missing = QStringLiteral("批发出库的单据号:%1不存在或本单据不是出库单,入库失败,请检查!").arg(ret);
    within<TForm_nbcgrk>({"配送调拨", "内部采购入库"}, [&](TForm_nbcgrk *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("K2"));
        vextest::type(w->Edit_ck_billno, ret);
        script().answer(true);
        press(w, QStringLiteral("BitBtn_import"));
        EXPECT_EQ(script().lastText(), missing);
    });

    // The warehouse books the returned frames on a transfer-in from the shop, line by line, with the return's number
    // as its out-bill number: they arrive at the 40 they cost in the shop, not at the warehouse's 60.
    QString in;
    within<TForm_nbdbr>({"配送调拨", "调拨入库单"}, [&](TForm_nbdbr *w) {
        in = w->Edit_billno->text();
        fillHead(w, QStringLiteral("K1"), QStringLiteral("K2"));
        vextest::type(w->Edit_bz, QStringLiteral("门店退货 ") + ret);
        vextest::type(w->Edit_ck_billno, ret);
        script().answer(true);
        press(w, QStringLiteral("BitBtn_import"));
        EXPECT_EQ(script().lastText(), missing);
        addLine(w, Frame, QStringLiteral("2"), QStringLiteral("40"));
        EXPECT_EQ(w->ADOQ4->recordCount(), 1);
        EXPECT_EQ(w->Edit_zje->text(), QStringLiteral("80"));
        vextest::keepShot(w, QStringLiteral("return_transfer_in"));
    });
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || roomout_bill_id FROM store_bill WHERE bill_id = ?",
                    {in}),
              QStringLiteral("ADRK1K2") + ret);
    expectStock({{QStringLiteral("K1"), {Frame + QStringLiteral(":3")}},
                 {QStringLiteral("K2"), {Frame + QStringLiteral(":3")}}});
    EXPECT_EQ(value("SELECT kc_money FROM material_list_room WHERE room_id = 'K1' AND material_id = ?", {Frame}),
              QStringLiteral("140"));

    // The month's report: the shop's return and the warehouse's transfer-in, each room's stock at the month's end.
    const QString month = QDate::currentDate().toString(QStringLiteral("MM"));
    for (const auto &[room, want] : {std::pair{"K2|门店", "门店|5|0|-2|0|3"}, std::pair{"K1|总仓", "总仓|1|0|0|2|3"}}) {
        auto *w = qobject_cast<TForm_ybb *>(vextest::chooseMenu(main_, {"业务报表", "期间报表及查询", "产品月报表"}));
        ASSERT_NE(w, nullptr);
        w->ComboBox_kf->setCurrentIndex(w->ComboBox_kf->findText(QString::fromUtf8(room)));
        vextest::choose(w, QStringLiteral("ComboBox_month"), month);
        press(w, QStringLiteral("Button_cx"));
        ASSERT_EQ(w->ADOQ1->recordCount(), 1) << room;
        QStringList row;
        for (const char *f : {"room_nametmp", "nckc", "bnrk", "bnck", "store_dbr", "nmkc"})
            row << db::fmtNum(w->ADOQ1->value(0, QLatin1String(f)));
        EXPECT_EQ(row.join('|'), QString::fromUtf8(want)) << room;
        vextest::keepShot(w, QStringLiteral("return_month_report_") + QString::fromUtf8(room).left(2));
        w->close();
    }
    EXPECT_EQ(script().unexpected(), QStringList());
}

TEST_F(ReturnsFlow, ReturnListLensesGoBackToTheManufacturerOnTheProductReturn)
{
    receive(QStringLiteral("K1"), L1, QStringLiteral("6"), QStringLiteral("20"));
    receive(QStringLiteral("K1"), L2, QStringLiteral("6"), QStringLiteral("20"));

    QString list;
    within<TForm_buhuo_pltuihuo>({"补货业务", "向厂家退货配货单"}, [&](TForm_buhuo_pltuihuo *w) {
        list = w->Edit_billno->text();
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        EXPECT_EQ(w->Edit_dwbh->text(), QStringLiteral("100000007"));
        headLensGrid(w, {QStringLiteral("1.00|s0050|2/20"), QStringLiteral("1.50|s0000|1/20")},
                     [](LensGridWindow *g) { EXPECT_EQ(g->Edit_dwbh->text(), QStringLiteral("100000007")); });
        EXPECT_EQ(w->ADOQ4->recordCount(), 2);
    });
    EXPECT_EQ(value("SELECT flag || room_id || provide_id FROM buhuo_bill WHERE bill_id = ?", {list}),
              QStringLiteral("2K1100000007"));
    expectStock({{QStringLiteral("K1"), {L1 + QStringLiteral(":6"), L2 + QStringLiteral(":6")}}});

    // The listed goods leave on the product return to the same supplier.
    QString ret;
    within<TForm_outstore>({"产品采购", "产品退货出库"}, [&](TForm_outstore *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        addLine(w, L1, QStringLiteral("2"), QStringLiteral("20"));
        addLine(w, L2, QStringLiteral("1"), QStringLiteral("20"));
        ret = w->Edit_billno->text();
        EXPECT_EQ(w->Edit_zje->text(), QStringLiteral("60"));
    });
    EXPECT_EQ(value("SELECT flag || room_id || provide_id FROM store_bill WHERE bill_id = ?", {ret}),
              QStringLiteral("2K1100000007"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectStock({{QStringLiteral("K1"), {L1 + QStringLiteral(":4"), L2 + QStringLiteral(":5")}}});
}

TEST_F(ReturnsFlow, ExchangeAndDamageBillsAreReopenedFromTheirQueries)
{
    receive(QStringLiteral("K1"), L1, QStringLiteral("5"), QStringLiteral("20"));
    receive(QStringLiteral("K1"), L2, QStringLiteral("5"), QStringLiteral("20"));

    // An exchange under way takes its goods out of the room; a damage bill writes its goods off.
    QString exchange, damage;
    within<TForm_thh>({"产品采购", "调换货物单"}, [&](TForm_thh *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        addLine(w, L1, QStringLiteral("2"), QStringLiteral("20"));
        exchange = w->Edit_billno->text();
    });
    within<TForm_sunhuai>({"产品采购", "产品损坏记录"}, [&](TForm_sunhuai *w) {
        fillHead(w, QStringLiteral("K1"));
        addLine(w, L2, QStringLiteral("1"), QStringLiteral("20"));
        damage = w->Edit_billno->text();
    });
    expectStock({{QStringLiteral("K1"), {L1 + QStringLiteral(":3"), L2 + QStringLiteral(":4")}}});

    // Each query finds its bill and reopens it; the exchange is finished in the reopened window.
    const auto reopen = [&](const QStringList &query, const QString &billNo, const std::function<void(BillHeadWindow *)> &then) {
        within<BillLineQuery>(query, [&](BillLineQuery *q) {
            q->DateTimePicker1->setDate(QDate::currentDate().addDays(-1));
            q->DateTimePicker2->setDate(QDate::currentDate());
            press(q, QStringLiteral("BitBtn1"));
            ASSERT_EQ(q->ADOQ1->recordCount(), 1);
            EXPECT_EQ(q->ADOQ1->value(0, "bill_id").toString(), billNo);
            act<BillHeadWindow>([&](BillHeadWindow *b) {
                EXPECT_EQ(b->Edit_billno->text(), billNo);
                EXPECT_FALSE(b->Edit_billno->isEnabled());
                EXPECT_EQ(b->ADOQ4->recordCount(), 1);
                then(b);
            });
            q->ADOQ1->setCurrentRow(0);
            q->DBGridEh1DblClick();
        });
    };
    reopen({"产品采购", "调换货查询"}, exchange, [&](BillHeadWindow *b) {
        b->ComboBox_tiaohuan->setCurrentIndex(1);
        press(b, QStringLiteral("Button5"));
        EXPECT_EQ(script().lastText(), QStringLiteral("状态保存成功!"));
    });
    reopen({"产品采购", "损坏查询"}, damage, [&](BillHeadWindow *b) {
        EXPECT_EQ(b->Edit_zje->text(), QStringLiteral("20"));
    });
    EXPECT_EQ(value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {exchange}), QStringLiteral("1"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectStock({{QStringLiteral("K1"), {L1 + QStringLiteral(":5"), L2 + QStringLiteral(":4")}}});
}

} // namespace
