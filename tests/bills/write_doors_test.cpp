// Every write of the bill window and of the payments, each under every way its COMMIT goes wrong: the clerk is told
// what happened (not saved, unknown, or saved), the database holds what the message says, and pressing again once the
// fault is gone stores the write once.
#include "bills/settlement.h"
#include "tests/bills/bill_doors.h"
#include "tests/bills/bills_fixture.h"
#include "tests/support/main_window.h"
#include "tests/support/door_windows.h"
#include "tests/support/write_doors.h"
#include "tests/support/seeding.h"

using namespace billtest;

namespace {

class WriteDoors : public vextest::MainWindowTestOn<BillsTest> {
protected:
    // The bill window of a menu entry, opened as a clerk opens it, each of its writes under each fault: a bill of one
    // line of A1, a line of 2 of B1 added, A1's line deleted, the header saved, the bill audited and deleted.
    // `more`: the kind's writes of its own, as further rows.
    void runFromMenu(vextest::FaultyOffice &office, const QStringList &entry,
                     const std::function<std::vector<vextest::WriteDoor>(bills::BillWindow *)> &more = {})
    {
        SCOPED_TRACE(entry.join('>').toStdString());
        if (!main_) {
            grantAll(QStringLiteral("admin"));
            main_ = logIn();
        }
        bool opened = false;
        script().modal([&](QDialog *d) {
            auto *w = dynamic_cast<bills::BillWindow *>(d);
            ASSERT_NE(w, nullptr) << d->metaObject()->className();
            opened = true;
            const std::vector<vextest::WriteDoor> doors = billDoors(
                db(), {.window = w,
                       .billWithLine =
                           [w] {
                               newBill(w);
                               addLine(w, QStringLiteral("A1"), QStringLiteral("1"));
                           },
                       .firstGoods = QStringLiteral("A1"),
                       .secondLine =
                           [w] {
                               pick(w, w->Edit_cl_name, "Button4", w->GoodsPanel, QStringLiteral("B1"));
                               vextest::type(w->Edit_cl_amount, QStringLiteral("2"));
                           },
                       .secondGoods = QStringLiteral("B1"),
                       .secondStored = QStringLiteral("1|2")});
            vextest::runDoors(office, doors);
            if (more)
                vextest::runDoors(office, more(w));
            d->reject();
        });
        vextest::chooseMenu(main_, entry);
        EXPECT_TRUE(opened);
    }
    TForm_Main *main_ = nullptr;
    QString text(const QString &sql, const QVariantList &params) const { return db::fmtNum(value(sql, params)); }
};

} // namespace

// The purchase receipt as a clerk opens it from the menu: a line added and deleted, the header saved, the bill audited
// and deleted.
TEST_F(WriteDoors, TheBillWindowFromItsMenu)
{
    vextest::FaultyOffice office(*set_);
    // After a deletion the number box is open: entering it draws the next number. On SQLite the draw is a write of
    // its own; on PostgreSQL it is one statement outside any transaction (a declared exception of the write door),
    // with no COMMIT to break.
    const auto numberDraw = [this](bills::BillWindow *w) {
        std::vector<vextest::WriteDoor> out;
        if (db::engineOf(db()) == db::Engine::PostgreSQL)
            return out;
        const auto drawn = std::make_shared<qint64>(0); // the counter before the door
        const auto counter = [this] {
            return value("SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'", {}).toLongLong();
        };
        out.push_back({"number drawn on entering the number box",
                       [w, drawn, counter] {
                           newBill(w);
                           addLine(w, QStringLiteral("A1"), QStringLiteral("1"));
                           vextest::confirm(w->BitBtn_del_all);
                           ASSERT_TRUE(w->Edit_billno->isEnabled());
                           w->Edit_zy->setFocus();
                           *drawn = counter();
                       },
                       "bill_no_seq", "UPDATE",
                       [w] {
                           w->Edit_zy->setFocus();
                           const vextest::Driving driving(w->Edit_billno);
                           w->Edit_billno->setFocus();
                       },
                       [drawn, counter] { return QString::number(counter() - *drawn); }, "0", "1"});
        return out;
    };
    runFromMenu(office, {QStringLiteral("业务管理"), QStringLiteral("商品采购入库")}, numberDraw);
    vextest::expectListedWindowsDriven();
}

// The other kinds of the bill window, each as a clerk opens it from the menu: the same writes as the purchase
// receipt's.
TEST_F(WriteDoors, EveryOtherKindFromItsMenu)
{
    // Stock for the bills that take goods out, each door's bill of its own.
    stock(QStringLiteral("MORE"), QStringLiteral("A1"), QStringLiteral("60"), QStringLiteral("10"), QString());
    stock(QStringLiteral("MORE"), QStringLiteral("B1"), QStringLiteral("60"), QStringLiteral("5"),
          QStringLiteral("20260102000000"));
    vextest::FaultyOffice office(*set_);
    for (const QStringList &entry : {QStringList{QStringLiteral("业务管理"), QStringLiteral("采购商品退货")},
                                     QStringList{QStringLiteral("业务管理"), QStringLiteral("商品批发出库处理")},
                                     QStringList{QStringLiteral("零售业务"), QStringLiteral("商品零售出库")},
                                     QStringList{QStringLiteral("业务管理"), QStringLiteral("商品销售退货处理")}})
        runFromMenu(office, entry);
    EXPECT_EQ(script().unexpected(), QStringList());
    vextest::expectListedWindowsDriven();
}

// 结帐记录 of a bill of 250 (it has no menu entry: a bill window opens it): a payment added, changed and deleted. A
// payment of 123.45 whose COMMIT's answer is lost, with 增加 pressed again, is one payment of 123.45.
TEST_F(WriteDoors, ThePayments)
{
    int bills = 0;
    QString no;
    std::unique_ptr<TForm_qkjl> w;
    // A bill of 250 of its own, with a payment of 100 or none, in a window opened on it.
    const auto open = [&](bool paid) {
        no = QStringLiteral("P_4_%1").arg(++bills);
        vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date, total_money, "
                            "jzbfje, wjzbfje) VALUES (?, '4', 'LS', 'K1', 'C1', '2026-01-05 10:00:00', 250, ?, ?)",
                      {no, paid ? 100 : 0, paid ? 150 : 250});
        if (paid)
            vextest::seed(db(), "INSERT INTO owe_money_list (bill_no, provider_id, djflag, date1, givepart_money, flag, "
                                "user_id) VALUES (?, 'C1', '0', '2026-01-05', 100, '2', 'admin')",
                          {no});
        w = std::make_unique<TForm_qkjl>();
        w->Edit_billno->setText(no);
        w->Edit_khbh->setText(QStringLiteral("C1"));
        w->Edit_zje->setText(QStringLiteral("250"));
        w->Edit_djje->setText(paid ? QStringLiteral("150") : QStringLiteral("250"));
        w->OweSide = QStringLiteral("2");
        w->Identity = bills::retailSale().identity();
        w->show();
        ASSERT_TRUE(w->mayChange());
    };
    const auto take = [&] {
        w->DBGridEh1->setCurrentRow(0);
        emit w->DBGridEh1->doubleClicked();
    };
    // The payments stored, the bill's paid column, and what the window says is owed.
    const auto payments = [&] {
        return text("SELECT COUNT(*) FROM owe_money_list WHERE bill_no = ?", {no}) + '|' +
               text("SELECT COALESCE(SUM(givepart_money), 0) FROM owe_money_list WHERE bill_no = ?", {no}) + '|' +
               text("SELECT jzbfje FROM store_bill WHERE bill_id = ?", {no}) + '|' + w->Edit_djje->text();
    };
    vextest::FaultyOffice office(*set_);
    std::vector<vextest::WriteDoor> doors = {
        {"payment add",
         [&] {
             open(false);
             vextest::type(w->Edit_bchkje, QStringLiteral("123.45"));
         },
         "owe_money_list", "INSERT", [&] { vextest::press(w->BitBtn_add); }, payments, "0|0|0|250",
         "1|123.45|123.45|126.55"},
        {"payment change",
         [&] {
             open(true);
             take();
             vextest::type(w->Edit_bchkje, QStringLiteral("123.45"));
         },
         "owe_money_list", "UPDATE", [&] { vextest::press(w->BitBtn_save); }, payments, "1|100|100|150",
         "1|123.45|123.45|126.55"},
        {"payment delete",
         [&] {
             open(true);
             take();
         },
         "owe_money_list", "DELETE",
         [&] {
             vextest::confirm(w->BitBtn_del);
         },
         payments, "1|100|100|150", "0|0|0|250"},
    };
    // Found not stored, the payment is taken and typed again.
    doors[0].again = [&] { vextest::type(w->Edit_bchkje, QStringLiteral("123.45")); };
    doors[1].again = [&] {
        take();
        vextest::type(w->Edit_bchkje, QStringLiteral("123.45"));
    };
    doors[2].again = take;
    vextest::runDoors(office, doors);
    vextest::expectListedWindowsDriven();
    w.reset();
}
