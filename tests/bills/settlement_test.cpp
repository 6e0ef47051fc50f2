// 结帐记录: payments against a stored bill keep its settlement columns equal to the stored figures.
#include "bills/settlement.h"
#include "common/forms.h"
#include "tests/bills/bills_fixture.h"
#include "tests/support/seeding.h"

using namespace billtest;

class SettlementTest : public BillsTest {
protected:
    void SetUp() override
    {
        BillsTest::SetUp();
        bills::registerForms(); // payments change with the right of the bill's window: its kind and window
        // A bill of 100 owed by the customer.
        vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date, total_money, "
                            "wjzbfje) VALUES ('B_4_1', '4', 'LS', 'K1', 'C1', '2026-01-05 10:00:00', 100, 100)");
        w = std::make_unique<TForm_qkjl>();
        w->Edit_billno->setText("B_4_1");
        w->Edit_khbh->setText("C1");
        w->Edit_zje->setText("90"); // a stale figure: the stored total decides
        w->Edit_djje->setText("100");
        w->OweSide = "2";
        w->Identity = bills::retailSale().identity();
        w->show();
    }
    void TearDown() override
    {
        w.reset();
        forms::unregisterAll();
        BillsTest::TearDown();
    }
    void pay(const QString &amount)
    {
        vextest::type(w->Edit_bchkje, amount);
        vextest::click(w.get(), "BitBtn_add");
    }
    void takeRow(int row)
    {
        w->DBGridEh1->setCurrentRow(row);
        emit w->DBGridEh1->doubleClicked();
    }
    QString bill(const char *column) { return db::fmtNum(value(QStringLiteral("SELECT %1 FROM store_bill WHERE bill_id = 'B_4_1'").arg(column))); }
    std::unique_ptr<TForm_qkjl> w;
};

TEST_F(SettlementTest, PaymentsSettleOnTheStoredTotal)
{
    struct Case {
        QString amount;
        QString message;
        QString paid;
        QString flag;
    };
    for (const Case &c : {Case{"0", "本次还款金额为空,无法输入！", "0", "0"},
                          Case{"abc", "本次还款金额“abc”不是有效数字,请重新输入！", "0", "0"},
                          Case{"0.00", "数据插入成功！", "0", "0"}, Case{"90", "数据插入成功！", "90", "0"},
                          Case{"10", "数据插入成功！", "100", "1"}}) {
        pay(c.amount);
        EXPECT_EQ(script().lastText(), c.message) << c.amount.toStdString();
        EXPECT_EQ(bill("jzbfje"), c.paid) << c.amount.toStdString();
        EXPECT_EQ(bill("jzflag"), c.flag) << c.amount.toStdString();
    }
    EXPECT_EQ(bill("wjzbfje"), "0");
    EXPECT_EQ(w->Edit_jzzt->text(), "已结清");
    EXPECT_EQ(value("SELECT date1 FROM owe_money_list ORDER BY id").toString(),
              QDate::currentDate().toString("yyyy-MM-dd"));
}

TEST_F(SettlementTest, ChangingAPaymentKeepsItsDateAndDeletingTakesTheChosenRow)
{
    pay("60");
    pay("40");
    ASSERT_EQ(bill("jzflag"), "1");
    vextest::seed(db(), "UPDATE owe_money_list SET date1 = '2026-01-06'");
    takeRow(0);
    vextest::type(w->Edit_bchkje, "50");
    vextest::click(w.get(), "BitBtn_save");
    EXPECT_EQ(bill("jzbfje"), "90");
    EXPECT_EQ(bill("jzflag"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM owe_money_list WHERE date1 = '2026-01-06'").toInt(), 2);

    // 删除 needs a row taken from the list that is still the current one.
    takeRow(1);
    w->DBGridEh1->setCurrentRow(0);
    vextest::click(w.get(), "BitBtn_del");
    EXPECT_EQ(script().lastText(), "请从列表中双击要删除的记录,然后再删除！");
    const QVariant second = value("SELECT MAX(id) FROM owe_money_list");
    takeRow(1);
    script().answer(true);
    vextest::click(w.get(), "BitBtn_del");
    EXPECT_EQ(script().lastText(), "数据删除成功！");
    EXPECT_EQ(vextest::count(db(), "owe_money_list", "id = ?", {second}), 0);
    EXPECT_EQ(bill("jzbfje"), "50");
    EXPECT_EQ(w->Edit_djje->text(), "50");
}

TEST_F(SettlementTest, WithoutAPartnerSideNothingIsRecorded)
{
    w->OweSide.clear();
    pay("10");
    EXPECT_EQ(script().lastText(), "客户标志为空,无法结帐,请先找到本单据的主单,然后再进行结帐！");
    EXPECT_EQ(vextest::count(db(), "owe_money_list"), 0);
}

TEST_F(SettlementTest, ANumberHeldByABillOfAnotherKindTakesNoPayment)
{
    pay("30");
    ASSERT_EQ(script().lastText(), "数据插入成功！");
    // The number has come to be held by a sales return meanwhile.
    vextest::seed(db(), "UPDATE store_bill SET flag = '9', kclx = 'LT', jzbfje = 0, wjzbfje = 100, jzflag = '0'");
    // A refusal: said alone, never as a failure of the write.
    const QString refused = bills::otherKindText("B_4_1");
    const auto payments = [&] {
        return vextest::count(db(), "owe_money_list", "givepart_money = 30 AND bill_no = 'B_4_1'") == 1
               && vextest::count(db(), "owe_money_list") == 1;
    };
    pay("10");
    EXPECT_EQ(script().lastText(), refused);
    takeRow(0);
    vextest::type(w->Edit_bchkje, "50");
    vextest::click(w.get(), "BitBtn_save");
    EXPECT_EQ(script().lastText(), refused);
    script().answer(true);
    vextest::click(w.get(), "BitBtn_del");
    EXPECT_EQ(script().lastText(), refused);
    EXPECT_TRUE(payments());
    EXPECT_EQ(bill("jzbfje") + "|" + bill("wjzbfje") + "|" + bill("jzflag"), "0|100|0");
}
