// Every write of the cheque program, each made from its window as the register opens it, under a COMMIT the program's
// own file refuses (a workstation's file has no server line to lose): the user is told it was not stored, nothing is
// stored, and pressing again stores it once. And every window of the program that writes has rows here.
#include "fixture.h"
#include "common/forms.h"
#include "tests/support/door_windows.h"
#include "tests/support/write_doors.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTableView>

using namespace cheque;
using chequetest::ChequeTest;

namespace {

class ChequeWriteDoors : public ChequeTest {
protected:
    void SetUp() override
    {
        ChequeTest::SetUp();
        standardLists();
        w = showMain();
    }
    QString stored(const QString &sql, const QVariantList &params = {}) const
    {
        return db::fmtNum(db::scalar(db(), sql, params));
    }
    // Runs the rows on the window that `open` shows modally from the register, as the user opens it.
    void onOpened(const std::function<void()> &open, const std::vector<vextest::WriteDoor> &doors)
    {
        bool shown = false;
        script().modal([&](QDialog *dlg) {
            shown = true;
            for (const vextest::WriteDoor &door : doors)
                vextest::runRefusedDoor(db(), door);
            dlg->accept();
        });
        open();
        EXPECT_TRUE(shown);
    }
    QAbstractButton *button(QWidget *window, const char *name) const
    {
        return vextest::find<QAbstractButton>(window, QString::fromLatin1(name));
    }
    TForm_main *w = nullptr;
};

// The register window: a new cheque saved, saved by 打印 before it prints, and a stored cheque's edit stored by 增加.
TEST_F(ChequeWriteDoors, TheRegisterWindow)
{
    int printed = 0;
    w->previewHandler = [&](report::Report &) { ++printed; };
    const auto newCheque = [&](const QString &number) {
        vextest::press(w->BitBtn1);
        vextest::type(w->czplx->lineEdit(), QStringLiteral("转帐"));
        vextest::type(w->rxdbj, QStringLiteral("120.5"));
        vextest::type(w->cdw, QStringLiteral("明光眼镜厂"));
        vextest::type(w->czphm, number);
        vextest::type(w->cyh->lineEdit(), QStringLiteral("工行中山路支行"));
        vextest::type(w->cyt->lineEdit(), QStringLiteral("货款"));
    };
    const auto cheque = [&](const char *number) {
        return stored(QStringLiteral("SELECT COALESCE(SUM(ZPJE), 0) FROM ZPJE WHERE zphm = ?"),
                      {QString::fromLatin1(number)});
    };
    const std::vector<vextest::WriteDoor> doors = {
        {"cheque save", [&] { newCheque(QStringLiteral("S-1")); }, "ZPJE", "INSERT",
         [&] { vextest::press(w->BitBtn2); }, [&] { return cheque("S-1"); }, "0", "120.5"},
        {"cheque save and print", [&] { newCheque(QStringLiteral("P-1")); }, "ZPJE", "INSERT",
         [&] { vextest::press(w->BitBtn3); }, [&] { return cheque("P-1"); }, "0", "120.5"},
        {"stored cheque's edit stored by the next new cheque",
         [&] {
             vextest::seed(db(), QStringLiteral("INSERT INTO ZPJE (lb, yt_h, yh_h, dw_h, ZPJE, date, zphm) "
                                                "VALUES (2, 1, 1, 1, 100, '2026-01-05 10:00:00', 'E-1')"));
             Data->ZPJE->requery();
             ASSERT_TRUE(Data->ZPJE->locate(QStringLiteral("zphm"), QStringLiteral("E-1")));
             w->displayRow();
             vextest::type(w->rxdbj, QStringLiteral("250"));
         },
         "ZPJE", "UPDATE", [&] { vextest::press(w->BitBtn1); }, [&] { return cheque("E-1"); }, "100", "250"},
    };
    for (const vextest::WriteDoor &door : doors)
        vextest::runRefusedDoor(db(), door);
    EXPECT_EQ(printed, 1); // the cheque refused is not printed; stored, it is
    vextest::expectListedWindowsDriven();
}

// The master lists the register's tool bar opens: each one's new row and deletion, the users' deletion and the own
// company's save.
TEST_F(ChequeWriteDoors, TheMasterLists)
{
    const auto rows = [&](const char *table, const char *where, const QVariantList &params = {}) {
        return [=, this] {
            return stored(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                              .arg(QString::fromLatin1(table), QString::fromUtf8(where)),
                          params);
        };
    };
    onOpened([&] { w->ToolButton4->trigger(); },
             {{"bank add",
               [&] {
                   vextest::press(button(Form3, "DBNavigator1_insert"));
                   vextest::type(Form3->DBEdit1, QStringLiteral("中行"));
                   vextest::type(Form3->DBEdit2, QStringLiteral("8888"));
               },
               "bank", "INSERT", [&] { vextest::press(button(Form3, "DBNavigator1_post")); },
               rows("bank", "bank_name = '中行' AND bank_zh = '8888'"), "0", "1"},
              {"bank delete",
               [&] {
                   vextest::seed(db(), QStringLiteral("INSERT INTO bank (bank_name, bank_zh, bank_dh, bank_mb) "
                                                      "VALUES ('旧行', '9', 9, '其他')"));
                   Form3->AD_bank->requery();
                   ASSERT_TRUE(Form3->AD_bank->locate(QStringLiteral("bank_dh"), 9));
               },
               "bank", "DELETE", [&] { vextest::confirm(button(Form3, "DBNavigator1_delete")); },
               rows("bank", "bank_dh = 9"), "1", "0"}});
    onOpened([&] { w->ToolButton2->trigger(); },
             {{"purpose add",
               [&] {
                   vextest::press(button(Form5, "DBNavigator1_insert"));
                   Form5->ad_yt->setValue(QStringLiteral("ytmc"), QStringLiteral("办公用品"));
               },
               "yt", "INSERT", [&] { vextest::press(button(Form5, "DBNavigator1_post")); },
               rows("yt", "ytmc = '办公用品'"), "0", "1"}});
    onOpened([&] { w->ToolButton1->trigger(); },
             {{"payee add",
               [&] {
                   vextest::press(button(Form_dwadd, "DBNavigator1_insert"));
                   Form_dwadd->adskdw->setValue(QStringLiteral("skdw"), QStringLiteral("新华书店"));
               },
               "skdw", "INSERT", [&] { vextest::press(button(Form_dwadd, "DBNavigator1_post")); },
               rows("skdw", "skdw = '新华书店' AND dwjm = 'XHSD'"), "0", "1"}});
    onOpened([&] { w->ToolButton3->trigger(); },
             {{"user delete",
               [&] {
                   vextest::seed(db(), QStringLiteral("INSERT INTO admin (user_name, password) VALUES ('李四', 'x')"));
                   Data->users->requery();
                   ASSERT_TRUE(Data->users->locate(QStringLiteral("user_name"), QStringLiteral("李四")));
               },
               "admin", "DELETE", [&] { vextest::press(Form6->Button2); }, rows("admin", "user_name = '李四'"),
               "1", "0"}});
    onOpened([&] { w->ToolButton5->trigger(); },
             {{"own company save", [&] { vextest::type(Form_dwxx->DBEdit1, QStringLiteral("明光眼镜连锁")); },
               "USE_DW", "INSERT", [&] { vextest::press(Form_dwxx->BitBtn1); },
               rows("USE_DW", "uses_dwmc = '明光眼镜连锁'"), "0", "1"}});
    vextest::expectListedWindowsDriven();
}

// Every window the cheque program creates is run by a door table (tests/support/door_windows.h) or named below with
// why it writes nothing.
TEST_F(ChequeWriteDoors, EveryWindowThatWritesHasDoorRows)
{
    const QStringList nothing = {
        QStringLiteral("Tadmin"),       // 登录: reads the users
        QStringLiteral("TForm_dwshow"), // 选择单位: picks a payee into the register's box
    };
    QList<QWidget *> windows{Form_main, admin};
    for (QDialog *d : Form_main->findChildren<QDialog *>())
        windows << d;
    const QStringList covered = vextest::coveredWindows();
    for (const QWidget *window : windows) {
        const QString name = forms::registeredName(*window->metaObject());
        EXPECT_NE(covered.contains(name), nothing.contains(name)) << name.toStdString();
    }
}

} // namespace
