// 结帐记录: payments against a stored bill keep its settlement columns equal to the stored figures.
#include "bills/settlement.h"
#include "common/forms.h"
#include "tests/bills/bills_fixture.h"
#include "tests/support/commit_faults.h"
#include "tests/support/seeding.h"

#include <QScopeGuard>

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
        open();
    }
    // The window opened on the bill, over the office's connection of the moment.
    void open()
    {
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
    // The amounts the list shows, as its cells read.
    QStringList listed() const
    {
        const QAbstractItemModel *m = w->DBGridEh1->view()->model();
        const int column = w->DBGridEh1->columnIndex("givepart_money");
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, column).data().toString();
        return out;
    }
    // A double click with the mouse on the payment of an amount, or on the list below its rows.
    void doubleClickPayment(const QString &amount)
    {
        const int row = int(listed().indexOf(amount));
        ASSERT_GE(row, 0) << "no payment of " << amount.toStdString() << " listed";
        QTableView *v = w->DBGridEh1->view();
        const QPoint at = v->visualRect(v->model()->index(row, w->DBGridEh1->columnIndex("givepart_money"))).center();
        // The first press of a double click, then the second.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
    }
    void doubleClickList()
    {
        QWidget *area = w->DBGridEh1->view()->viewport();
        const QPoint at(8, area->height() - 8);
        QTest::mouseClick(area, Qt::LeftButton, {}, at);
        QTest::mouseDClick(area, Qt::LeftButton, {}, at);
    }
    // The bill's payments as stored, in the order they were made.
    QString payments()
    {
        QStringList out;
        QSqlQuery q = db::exec(db(), "SELECT givepart_money FROM owe_money_list WHERE bill_no = 'B_4_1' ORDER BY id");
        while (q.next())
            out << db::fmtNum(q.value(0));
        return out.join('|');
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

// A payment SQLite cannot keep to its last decimal is refused in those words, not as no number, and nothing is
// stored; PostgreSQL stores it exactly.
TEST_F(SettlementTest, APaymentTheSetCannotKeepIsRefusedInItsOwnWords)
{
    const bool lite = engine() == db::Engine::SQLite;
    const struct {
        const char *amount;
        bool keptOnSqlite;
    } cases[] = {{"33333333333333.33", false}, {"33333333333333", true}};
    QStringList stored;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        const QString amount = QString::fromLatin1(c.amount);
        pay(amount);
        if (lite && !c.keptOnSqlite) {
            EXPECT_EQ(script().lastText(),
                      QStringLiteral("本次还款金额“%1”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！")
                          .arg(amount));
            EXPECT_EQ(payments(), stored.join('|'));
            EXPECT_EQ(w->focusWidget(), w->Edit_bchkje);
            continue;
        }
        EXPECT_EQ(script().lastText(), "数据插入成功！");
        stored << amount;
        EXPECT_EQ(payments(), stored.join('|'));
    }
}

// What the payments add up to (jzbfje), and what they leave owed (wjzbfje), are stored exactly or the payment is
// refused in words before anything is written: SQLite keeps both in 8-byte REALs. PostgreSQL keeps them exactly.
TEST_F(SettlementTest, APaymentSumTheSetCannotKeepIsRefusedBeforeItIsWritten)
{
    const bool lite = engine() == db::Engine::SQLite;
    const struct {
        QStringList payments; // the last one's sum, or what it leaves owed, SQLite cannot keep
        const char *changeTo;    // the last payment added first, then changed to this; nullptr: added
        const char *paid, *owed; // as PostgreSQL stores them
        const char *refusedOnSqlite;
    } cases[] = {
        {{"12345678901234.25", "0.01"}, nullptr, "12345678901234.26", "7654321098765.74",
         "保存后本单已还金额“12345678901234.26”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！"},
        {{"0.01"}, nullptr, "0.01", "19999999999999.99",
         "保存后本单未还金额“19999999999999.99”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！"},
        {{"12345678901234.25", "0.25"}, "0.01", "12345678901234.26", "7654321098765.74",
         "保存后本单已还金额“12345678901234.26”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.payments.join('+').toStdString() + (c.changeTo ? " changed" : ""));
        vextest::seed(db(), "DELETE FROM owe_money_list");
        vextest::seed(db(), "UPDATE store_bill SET total_money = 20000000000000, jzbfje = 0, wjzbfje = 20000000000000, "
                            "jzflag = '0' WHERE bill_id = 'B_4_1'");
        open();
        for (const QString &amount : c.payments.mid(0, c.changeTo ? c.payments.size() : c.payments.size() - 1))
            pay(amount);
        const QString before = payments(), paidBefore = bill("jzbfje"), owedBefore = bill("wjzbfje");
        script().clear();
        if (c.changeTo) {
            takeRow(int(c.payments.size()) - 1);
            vextest::type(w->Edit_bchkje, QString::fromLatin1(c.changeTo));
            vextest::click(w.get(), "BitBtn_save");
        } else {
            pay(c.payments.last());
        }
        if (!lite) {
            EXPECT_EQ(script().lastText(), "数据插入成功！");
            EXPECT_EQ(db::Decimal::fromVariant(value("SELECT jzbfje FROM store_bill WHERE bill_id = 'B_4_1'")).toString(),
                      c.paid);
            EXPECT_EQ(db::Decimal::fromVariant(value("SELECT wjzbfje FROM store_bill WHERE bill_id = 'B_4_1'")).toString(),
                      c.owed);
            EXPECT_EQ(w->Edit_djje->text(), c.owed);
            continue;
        }
        ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
        EXPECT_EQ(script().messages().last().text, QString::fromUtf8(c.refusedOnSqlite));
        EXPECT_EQ(w->focusWidget(), w->Edit_bchkje);
        EXPECT_EQ(payments(), before);
        EXPECT_EQ(bill("jzbfje"), paidBefore);
        EXPECT_EQ(bill("wjzbfje"), owedBefore);
    }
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

// The server goes away at the COMMIT of a payment's change or deletion and stays away, so the list cannot be read
// again: whatever the user presses next reads it, or says that it could not and why; with the server back, the next
// press reads it, and the payment taken from it afterwards is changed or deleted. Nothing typed is written again.
TEST_F(SettlementTest, AfterAnUnknownOutcomeTheNextPressReadsThePaymentsAgain)
{
    if (!vextest::onPostgres())
        GTEST_SKIP() << "PostgreSQL: only a server's line can be lost";
    using vextest::CommitFault;
    const QString notRead = QStringLiteral("欠款记录列表没有能重新读出，本次操作没有执行。\n"
                                           "与数据库服务器的连接已断开，重新连接没有成功；请检查服务器和网络后再试。");
    const QString readAgain = QStringLiteral("欠款记录列表已重新读出，请核对后再操作");
    struct Case {
        const char *write; // BitBtn_save: the payment of 60 changed to 50; BitBtn_del: it is deleted
        CommitFault fault;
        const char *next; // what the user does next: "list" double-clicks the list, else a button
    };
    const auto paid = [](const QString &amounts) {
        int sum = 0;
        for (const QString &a : amounts.split('|', Qt::SkipEmptyParts))
            sum += a.toInt();
        return QString::number(sum);
    };
    vextest::FaultyOffice office(*set_);
    const auto closeFirst = qScopeGuard([&] { w.reset(); });
    for (const Case &c : {Case{"BitBtn_save", CommitFault::AnswerLost, "list"},
                          Case{"BitBtn_save", CommitFault::NeverReached, "BitBtn_del"},
                          Case{"BitBtn_save", CommitFault::DroppedAfter, "BitBtn_save"},
                          Case{"BitBtn_del", CommitFault::AnswerLost, "BitBtn_save"},
                          Case{"BitBtn_del", CommitFault::NeverReached, "list"},
                          Case{"BitBtn_del", CommitFault::DroppedAfter, "BitBtn_del"}}) {
        const bool saving = QLatin1String(c.write) == QLatin1String("BitBtn_save");
        const std::string name = std::string(c.write) + ", " + vextest::faultName(c.fault) + ", then " + c.next;
        vextest::seed(db(), "DELETE FROM owe_money_list");
        for (const char *amount : {"60", "40"})
            vextest::seed(db(), "INSERT INTO owe_money_list (bill_no, provider_id, djflag, date1, givepart_money, flag, "
                                "user_id) VALUES ('B_4_1', 'C1', '0', '2026-01-05', ?, '2', 'admin')",
                          {QString::fromLatin1(amount)});
        vextest::seed(db(), "UPDATE store_bill SET jzbfje = 100, wjzbfje = 0, jzflag = '1'");
        open();
        doubleClickPayment("60");
        if (saving)
            vextest::type(w->Edit_bchkje, "50");
        office.arm(c.fault, "owe_money_list", saving ? "UPDATE" : "DELETE");
        office.line()->refuseNewConnections(true);
        script().clear();
        if (!saving)
            script().answer(true);
        vextest::click(w.get(), c.write);
        ASSERT_TRUE(office.struck()) << name;
        EXPECT_EQ(vextest::toldAs(script()), vextest::toldFor(c.fault))
            << name << ": " << script().texts().join('|').toStdString();
        const QString stored = !vextest::storedAfter(c.fault) ? "60|40" : saving ? "50|40" : "40";
        EXPECT_EQ(payments(), stored) << name;
        EXPECT_TRUE(w->Edit_bchkje->text().isEmpty()) << name;

        const auto press = [&] {
            script().clear();
            if (QLatin1String(c.next) == QLatin1String("list"))
                doubleClickList();
            else
                vextest::click(w.get(), c.next);
        };
        press(); // the server still away
        EXPECT_EQ(script().texts(), QStringList{notRead}) << name;
        office.line()->refuseNewConnections(false);
        press();
        EXPECT_EQ(script().texts(), QStringList{readAgain}) << name;
        EXPECT_EQ(payments(), stored) << name;
        EXPECT_EQ(listed().join('|'), stored) << name;
        EXPECT_EQ(bill("jzbfje"), paid(stored)) << name;
        EXPECT_EQ(w->Edit_djje->text(), bill("wjzbfje")) << name;

        // Read again, the list takes the payment of 40 and changes or deletes it.
        doubleClickPayment("40");
        script().clear();
        if (saving)
            vextest::type(w->Edit_bchkje, "30");
        else
            script().answer(true);
        vextest::click(w.get(), c.write);
        EXPECT_EQ(vextest::toldTexts(script()), QStringList{saving ? "数据插入成功！" : "数据删除成功！"}) << name;
        const QString after = saving ? QString(stored).replace("40", "30") : stored == "40" ? "" : "60";
        EXPECT_EQ(payments(), after) << name;
        EXPECT_EQ(listed().join('|'), after) << name;
        EXPECT_EQ(bill("jzbfje"), paid(after)) << name;
    }
}
