// A stored bill looked at without opening it for editing: the detail queries list it, and 查看明细 shows the row's
// bill read-only in the viewer of its kind — a receipt from the purchase detail, a transfer-in received on the
// older transfer-in window from the book-stock detail; a bill of a kind without a viewer is left to the double-click.
#include "optical/product_bills.h"
#include "reports/bill_viewers.h"
#include "platform/ui/period.h"
#include "reports/query_window.h"
#include "tests/flows/flow_fixture.h"
#include "transfers/heads.h"

using flowtest::L1;

namespace {

class BillViewerFlow : public flowtest::FlowTest {
protected:
    // Runs a detail query over the days of the fixture's bills and selects the row of a bill.
    static void queryAndSelect(reports::QueryWindow *q, const QString &billNo)
    {
        q->PeriodBox->setPeriod({QDateTime(QDate(2026, 2, 28), QTime(0, 0, 1)),
                                 QDateTime(QDate::currentDate(), QTime(23, 59, 59))});
        if (q->ComboBox_room->isVisible())
            vextest::choose(q, QStringLiteral("ComboBox_room"), QStringLiteral("K1|总仓"));
        vextest::click(q->QueryButton);
        const int row = q->ADOQ1->find(QStringLiteral("bill_id"), billNo);
        ASSERT_GE(row, 0) << billNo.toStdString();
        q->Grid->setCurrentRow(row);
    }
};

TEST_F(BillViewerFlow, PurchaseDetailShowsAReceiptInTheReceiptViewer)
{
    receive(QStringLiteral("K1"), L1, QStringLiteral("4"), QStringLiteral("25"));
    // A product return of one lens: a row of the purchase detail too, of a kind no viewer shows.
    returnOneLens();

    auto *q = dynamic_cast<reports::QueryWindow *>(
        vextest::chooseMenu(main_, {"业务报表", "采购报表", "商品采购明细表"}));
    ASSERT_NE(q, nullptr);
    queryAndSelect(q, QStringLiteral("F1_1_R1"));
    press(q, QStringLiteral("BitBtn_view"));
    ASSERT_TRUE(Form_storexs);
    EXPECT_TRUE(Form_storexs->isVisible());
    EXPECT_EQ(Form_storexs->parent(), q);
    EXPECT_EQ(Form_storexs->Edit_billno->text(), QStringLiteral("F1_1_R1"));
    EXPECT_EQ(Form_storexs->Edit_kfbh->text(), QStringLiteral("K1"));
    EXPECT_EQ(Form_storexs->Edit_dwbh->text(), QStringLiteral("100000007"));
    EXPECT_EQ(Form_storexs->DateTimePicker_billdate->date(), QDate(2026, 3, 1));
    EXPECT_EQ(Form_storexs->ADOQ1->recordCount(), 1);
    EXPECT_EQ(Form_storexs->Edit_zje->text(), QStringLiteral("100"));
    Form_storexs->close();

    queryAndSelect(q, QStringLiteral("F1_2_T1"));
    press(q, QStringLiteral("BitBtn_view"));
    EXPECT_EQ(script().lastText(), QStringLiteral("本类单据没有明细查看窗口,请双击打开单据！"));
    q->close();
    EXPECT_EQ(script().unexpected(), QStringList());
    expectStock({{QStringLiteral("K1"), {L1 + QStringLiteral(":3")}}});
}

TEST_F(BillViewerFlow, BookStockDetailShowsATransferInInTheTransferInViewer)
{
    receive(QStringLiteral("K1"), L1, QStringLiteral("4"), QStringLiteral("25"));
    QString transferIn;
    within<TForm_dbr>({"配送调拨", "产品调拨入库单"}, [&](TForm_dbr *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("K2"));
        addLine(w, L1, QStringLiteral("2"), QStringLiteral("25"));
        transferIn = w->Edit_billno->text();
    });
    ASSERT_FALSE(transferIn.isEmpty());

    bool viewed = false;
    within<reports::QueryWindow>({"业务报表", "库存报表", "账面库存明细表"}, [&](reports::QueryWindow *q) {
        queryAndSelect(q, transferIn);
        act<TForm_dbrmx>([&](TForm_dbrmx *v) {
            viewed = true;
            EXPECT_EQ(v->Edit_billno->text(), transferIn);
            EXPECT_EQ(v->Edit_kfbh->text(), QStringLiteral("K1"));
            EXPECT_EQ(v->Edit_bckfbh->text(), QStringLiteral("K2"));
            EXPECT_EQ(v->ADOQ3->recordCount(), 1);
            EXPECT_EQ(v->Edit_zje->text(), QStringLiteral("50"));
        });
        press(q, QStringLiteral("BitBtn_view"));
    });
    EXPECT_TRUE(viewed);
    EXPECT_EQ(script().unexpected(), QStringList());
    expectStock({{QStringLiteral("K1"), {L1 + QStringLiteral(":6")}}});
}

} // namespace
