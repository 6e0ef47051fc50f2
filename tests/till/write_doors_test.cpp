// Every write of the sale window, each under every way its COMMIT goes wrong: the cashier is told what happened (not
// saved, unknown, or saved), the database holds what the message says, and pressing again once the fault is gone
// stores the write once.
#include "common/forms.h"
#include "tests/support/door_windows.h"
#include "tests/support/write_doors.h"
#include "tests/till/till_fixture.h"
#include "till/till.h"
#include "till/info.h"
#include "till/main_window.h"
#include "till/side.h"
#include "tests/support/seeding.h"

#include <QMdiArea>

using namespace tilltest;

namespace {

class TillWriteDoors : public TillTest {
protected:
    QString text(const QString &sql, const QVariantList &params) const { return db::fmtNum(value(sql, params)); }
};

} // namespace

// The sale window as the cashier opens it from the till's menu: a line added and deleted, the sale settled and deleted.
TEST_F(TillWriteDoors, TheSaleWindowFromItsMenu)
{
    auto main = std::make_unique<till::TForm_Main>();
    main->AskOnClose = false;
    static_cast<till::TTillContext &>(*main) = ctx_;
    main->show();
    vextest::FaultyOffice office(*set_);
    vextest::chooseMenu(main.get(), {QStringLiteral("零售业务"), QStringLiteral("商品零售出库")});
    auto *w = qobject_cast<till::TForm_store_xs1 *>(main->mdiArea()->activeSubWindow()
                                                        ? main->mdiArea()->activeSubWindow()->widget()
                                                        : nullptr);
    ASSERT_NE(w, nullptr);

    QString no; // the sale of the door under way
    QMap<QString, db::Decimal> stockBefore;
    const auto saleWithLine = [&] {
        vextest::click(w->BitBtn_new);
        sell(w, QStringLiteral("A1"), QStringLiteral("1"));
        no = w->Edit_billno->text();
        ASSERT_FALSE(no.isEmpty()) << script().texts().join('|').toStdString();
        for (const QString &goods : {QStringLiteral("A1"), QStringLiteral("B1")})
            stockBefore[goods] = *db::Decimal::parse(stockOf(goods));
    };
    // What the stock of a goods moved since the door was prepared.
    const auto moved = [&](const QString &goods) {
        return (*db::Decimal::parse(stockOf(goods)) - stockBefore.value(goods)).toString();
    };
    const auto amountOf = [&](const char *goods) {
        return text("SELECT COALESCE(SUM(amount), 0) FROM store_bill_list WHERE bill_id = ? AND material_id = ?",
                    {no, QString::fromLatin1(goods)});
    };
    // The line of 2 of B1 picked and typed.
    const auto lineOfB1 = [&] {
        search(w, QStringLiteral("B1"));
        ASSERT_TRUE(w->ADOQ2->locate(QStringLiteral("material_id"), QStringLiteral("B1")));
        vextest::click(w->BitBtn3);
        vextest::type(w->Edit_cl_amount, QStringLiteral("2"));
    };
    std::vector<vextest::WriteDoor> doors = {
        {"till line",
         [&] {
             saleWithLine();
             lineOfB1();
         },
         "store_bill_list", "INSERT", [&] { vextest::press(w->BitBtn_Add); },
         [&] { return amountOf("B1") + '|' + moved(QStringLiteral("B1")); }, "0|0", "2|-2"},
        {"till line delete",
         [&] {
             saleWithLine();
             selectLine(w, QStringLiteral("A1"));
         },
         "store_bill_list", "DELETE", [&] { vextest::confirm(w->BitBtn_Del); },
         [&] { return amountOf("A1") + '|' + moved(QStringLiteral("A1")); }, "1|0", "0|1"},
        {"settle",
         [&] {
             saleWithLine();
             vextest::click(w->BitBtn_shenhe);
             vextest::type(w->Edit_sk, QStringLiteral("20"));
         },
         "store_bill", "UPDATE", [&] { vextest::press(w->BitBtn_queding); },
         [&] {
             return value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {no}).toString() + '|' +
                    text("SELECT jzbfje FROM store_bill WHERE bill_id = ?", {no});
         },
         "0|0", "1|10"},
        {"sale delete", saleWithLine, "store_bill", "DELETE", [&] { vextest::confirm(w->BitBtn_del_all); },
         [&] {
             return text("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?", {no}) + '|' +
                    moved(QStringLiteral("A1"));
         },
         "1|0", "0|1"},
    };
    // Found not stored, the line is entered again.
    doors[0].again = lineOfB1;
    vextest::runDoors(office, doors);
    vextest::expectListedWindowsDriven();
    main.reset();
    Form_Main = &ctx_;
    till::Till = &ctx_;
}

// The workstation's own file (SQLite, whatever the server): the settings saved, a local account saved and deleted,
// each with its COMMIT refused.
TEST_F(TillWriteDoors, TheWorkstationSettingsAndAccounts)
{
    DM->ADOConn_access = localfiles::openWorkstation(TDM::accessConnectionName());
    const QSqlDatabase ws = DM->ADOConn_access;
    std::unique_ptr<till::TForm_info> info;
    std::unique_ptr<till::TForm_zhgl> accounts;
    const auto openAccounts = [&] {
        accounts = std::make_unique<till::TForm_zhgl>();
        accounts->show();
    };
    const auto account = [&](const char *id) {
        return db::scalar(ws, "SELECT opername FROM zhb WHERE operid = ?", {QString::fromLatin1(id)}).toString();
    };
    const till::Settings s = reachable();
    const std::vector<vextest::WriteDoor> doors = {
        {"settings save",
         [&] {
             info = std::make_unique<till::TForm_info>();
             info->show();
             for (const auto &[box, typed] : {std::pair{info->Edit_server_ip, s.serverIp},
                                              std::pair{info->Edit_zhangtao_db, s.zhangtaoDb},
                                              std::pair{info->Edit_room_id, s.roomId},
                                              std::pair{info->Edit_room_name, s.roomName},
                                              std::pair{info->Edit_pos_id, s.posId}})
                 vextest::type(box, typed);
         },
         "jxc_jbxx", "UPDATE", [&] { vextest::press(info->BitBtn_save); },
         [&] { return db::scalar(ws, "SELECT room_id FROM jxc_jbxx WHERE id = 1").toString(); }, "", s.roomId},
        {"display settings save",
         [&] {
             vextest::seed(ws, "UPDATE jxc_jbxx SET showbutton = '1' WHERE id = 1");
             info = std::make_unique<till::TForm_info>();
             info->show();
             info->CheckBox_showbutton->setChecked(false);
         },
         "jxc_jbxx", "UPDATE", [&] { vextest::press(info->BitBtn_sysinfosave); },
         [&] { return db::scalar(ws, "SELECT showbutton FROM jxc_jbxx WHERE id = 1").toString(); }, "1", "0"},
        {"account save",
         [&] {
             openAccounts();
             vextest::type(accounts->Edit_id, QStringLiteral("05"));
             vextest::type(accounts->Edit_name, QStringLiteral("收银五"));
             vextest::type(accounts->Edit_psd, QStringLiteral("abc"));
             vextest::type(accounts->Edit_psd1, QStringLiteral("abc"));
         },
         "zhb", "INSERT", [&] { vextest::press(accounts->BitBtn4); }, [&] { return account("05"); }, "",
         "收银五"},
        {"account delete",
         [&] {
             till::saveLocalAccount(ws, QStringLiteral("06"), QStringLiteral("收银六"), QStringLiteral("abc"));
             openAccounts();
             ASSERT_TRUE(accounts->ADOQ_access0->locate(QStringLiteral("operid"), QStringLiteral("06")));
             accounts->DBGrid1->setCurrentRow(accounts->ADOQ_access0->currentRow());
         },
         "zhb", "DELETE",
         [&] { vextest::confirm(accounts->BitBtn2); },
         [&] { return account("06"); }, "收银六", ""},
    };
    for (const vextest::WriteDoor &door : doors)
        vextest::runRefusedDoor(ws, door);
    vextest::expectListedWindowsDriven();
    info.reset();
    accounts.reset();
}

// 修改密码 from the till's menu, under every way its COMMIT goes wrong: a refused COMMIT is told as not changed, a
// lost answer as unknown (the password may be changed), and the cashier is never told it failed while it changed.
TEST_F(TillWriteDoors, TheCashiersPasswordChangeFromItsMenu)
{
    auto main = std::make_unique<till::TForm_Main>();
    main->AskOnClose = false;
    static_cast<till::TTillContext &>(*main) = ctx_;
    main->show();
    vextest::FaultyOffice office(*set_);
    const auto stored = [&] {
        const QString digest = value("SELECT password FROM sys_user WHERE user_id = ?", {kCashier}).toString();
        return digest == sys::MD5Hex(QStringLiteral("123"))   ? QStringLiteral("old")
               : digest == sys::MD5Hex(QStringLiteral("456")) ? QStringLiteral("new")
                                                              : digest;
    };
    const auto typePasswords = [] {
        vextest::type(till::Form_xgmm->Edit_ysmm, QStringLiteral("123"));
        vextest::type(till::Form_xgmm->Edit_psd, QStringLiteral("456"));
        vextest::type(till::Form_xgmm->Edit_psd1, QStringLiteral("456"));
    };
    vextest::WriteDoor door{
        "password change",
        [&] {
            vextest::seed(db(), "UPDATE sys_user SET password = ? WHERE user_id = ?",
                          {sys::MD5Hex(QStringLiteral("123")), kCashier});
            delete till::Form_xgmm.data();
            vextest::chooseMenu(main.get(), {QStringLiteral("基本信息"), QStringLiteral("修改密码")});
            ASSERT_NE(till::Form_xgmm.data(), nullptr);
            EXPECT_EQ(till::Form_xgmm->Edit_id->text(), kCashier);
            typePasswords();
        },
        "sys_user", "UPDATE", [&] { vextest::press(till::Form_xgmm->Button1); }, stored, "old", "new"};
    // An outcome the window could not know empties the password boxes: the cashier, finding the old password
    // still in force, types the change again.
    door.again = typePasswords;
    for (const vextest::CommitFault f : vextest::commitFaults())
        vextest::runDoor(office, door, f);

    // A wrong old password is the window's refusal, its box to correct; nothing changes.
    door.prepare();
    vextest::type(till::Form_xgmm->Edit_ysmm, QStringLiteral("999"));
    script().clear();
    vextest::press(till::Form_xgmm->Button1);
    EXPECT_EQ(script().texts(), QStringList{QStringLiteral("原始密码输入错误，请重新输入！")});
    EXPECT_EQ(stored(), "old");
    delete till::Form_xgmm.data();
    vextest::expectListedWindowsDriven();
    main.reset();
    Form_Main = &ctx_;
    till::Till = &ctx_;
}

// Every window the till registers is run by a door table (tests/support/door_windows.h) or named below with why it has
// no rows.
TEST(TillDoorCoverage, EveryWindowThatWritesHasDoorRows)
{
    // Windows of the till that write nothing, each with why.
    const QStringList nothing = {QStringLiteral("TAboutBox")};
    forms::unregisterAll();
    till::registerForms();
    const QStringList covered = vextest::coveredWindows();
    for (const QString &w : forms::registeredClasses()) {
        // The list names the till's own windows, which share their names with back-office windows listed there.
        if (nothing.contains(w))
            continue;
        EXPECT_TRUE(covered.contains(w)) << w.toStdString() << " writes in no door table and is not listed";
    }
    forms::unregisterAll();
}
