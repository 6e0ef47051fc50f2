// A stored bill with lines moved in its window to another year or another room: the stock follows it, so the
// account set's check finds nothing, and a kind whose room is fixed once it has lines keeps it.
#include "bills/bill_kind.h"
#include "bills/bill_store.h"
#include "bills/bill_window.h"
#include "common/forms.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/seeding.h"

#include <memory>

using namespace flowtest;

namespace {

struct Move {
    const char *window;
    const char *no;
};

class BillMoveTest : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        vextest::seed(db(), "INSERT INTO gz_zgjbxxb (zgh, xm) VALUES ('E1', '李四')");
        // Stock in both rooms from the year before, so that every kind may take goods out of either room.
        for (const char *room : {"K1", "K2"}) {
            // One receipt per room through the product-receipt store, dated June 2025 with 10 and
            // 20 as quantity and price, so a bill moved back to 30 December 2025 still finds stock
            // before it in either room.
            bills::BillStore s(db(), optical::productReceipt());
            bills::BillHeader h;
            h.billNo = QStringLiteral("F1_1_S%1").arg(QLatin1String(room));
            h.date = QDate(2025, 6, 1);
            h.roomId = QLatin1String(room);
            h.partnerId = QStringLiteral("100000007");
            h.handler = QStringLiteral("张三");
            s.addLine(h, bills::typedLine(s.kind(), L1, QStringLiteral("副"), QString(), QStringLiteral("10"),
                                            QStringLiteral("20")));
        }
    }
    // One line of L1 in K1 on 5 January, through the kind's store.
    void post(const Move &c, QWidget *window)
    {
        // Bill windows post through callLine with the full header, including user and time, while
        // head windows go through addLine with a line built from text, as their forms type it.
        if (auto *w = dynamic_cast<bills::BillWindow *>(window)) {
            bills::BillHeader h;
            h.billNo = QLatin1String(c.no);
            h.roomId = QStringLiteral("K1");
            h.partnerId = QStringLiteral("200000009");
            h.handler = QStringLiteral("E1");
            h.userId = QStringLiteral("admin");
            h.date = QDate(2026, 1, 5);
            h.time = QTime(10, 0);
            bills::BillLine l;
            l.materialId = L1;
            l.amount = db::Decimal::fromInt(1);
            l.unitPrice = db::Decimal::fromInt(30);
            l.unit = QStringLiteral("副");
            bills::BillStore(db(), w->kind()).callLine(h, l, bills::LineAction::Post);
            return;
        }
        auto *w = dynamic_cast<optical::BillHeadWindow *>(window);
        bills::BillStore s(db(), w->kind());
        bills::BillHeader h;
        h.billNo = QLatin1String(c.no);
        h.date = QDate(2026, 1, 5);
        h.roomId = QStringLiteral("K1");
        h.partnerId = QStringLiteral("100000007");
        h.handler = QStringLiteral("张三");
        s.addLine(h, bills::typedLine(s.kind(), L1, QStringLiteral("副"), QString(), QStringLiteral("1"),
                                        QStringLiteral("30")));
    }
};

// Six kinds, each with its own number, so the bills of earlier iterations stay in the database
// without colliding.
const Move kMoves[] = {
    {"TForm_store", "F1_1_M1"},   {"TForm_outstore", "F1_2_M2"},  {"TForm_thh", "F1_7_M3"},
    {"TForm_sunhuai", "F1_8_M4"}, {"TForm_store_xs1", "F1_4_M5"}, {"TForm_lstuihuo1", "F1_9_M6"},
};

} // namespace

TEST_F(BillMoveTest, ABillMovedAcrossTheYearEndOrToAnotherRoomLeavesTheStockConsistent)
{
    for (const Move &c : kMoves) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> window(forms::create(QLatin1String(c.window), nullptr));
        ASSERT_TRUE(window);
        window->show();
        // The bill is posted before the window loads it, and the script is cleared so the save's
        // message is the last text checked.
        post(c, window.get());
        script().clear();
        if (auto *w = dynamic_cast<bills::BillWindow *>(window.get())) {
            w->LoadBill(QLatin1String(c.no));
            ASSERT_EQ(w->Edit_billno->text(), QLatin1String(c.no));
            // 30 December 2025 lies before the bill's 5 January 2026, so the save moves the bill
            // and its stock across the year end.
            w->DateTimePicker_billdate->setDateTime(QDateTime(QDate(2025, 12, 30), QTime(10, 0)));
            vextest::click(w, "BitBtn_save");
            EXPECT_EQ(script().lastText(), QStringLiteral("单据保存成功!"));
            // The room of a bill with lines is fixed in these kinds.
            EXPECT_TRUE(w->Edit_kfname->isReadOnly());
            // Besides the read-only room name, the room picker button is disabled, so the room
            // cannot be changed from this window either.
            EXPECT_FALSE(w->Button3->isEnabled());
        } else {
            // Head windows move both date and room: typing the shop name, pressing Button3 and
            // choosing from Panel1 must set the room code to K2.
            auto *h = dynamic_cast<optical::BillHeadWindow *>(window.get());
            ASSERT_TRUE(h->LoadBill(QLatin1String(c.no)));
            h->DateTimePicker_billdate->setDate(QDate(2025, 12, 30));
            vextest::type(h->Edit_kfname, QStringLiteral("门店"));
            vextest::click(h->Button3);
            h->Panel1->choose();
            ASSERT_EQ(h->Edit_kfbh->text(), QStringLiteral("K2"));
            vextest::click(h->BitBtn2);
            EXPECT_EQ(script().lastText(), h->kind().msgSaved);
            // Reading room_id back from store_bill shows the move was saved, not just shown in the
            // window.
            EXPECT_EQ(value("SELECT room_id FROM store_bill WHERE bill_id = ?", {QLatin1String(c.no)}),
                      QStringLiteral("K2"));
        }
        // In both branches the stored input date must now begin with the new day.
        EXPECT_TRUE(value("SELECT input_date FROM store_bill WHERE bill_id = ?", {QLatin1String(c.no)})
                        .startsWith(QStringLiteral("2025-12-30")));
        // The consistency check runs after each move, so a failure is reported under the trace of
        // the kind that caused it.
        expectClean();
        script().clear();
    }
}
