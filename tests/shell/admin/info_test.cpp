// TForm_info: the company record and the workstation options, with the live switch of menu and tool bar.
#include "tests/shell/admin/admintest.h"
#include "shell/admin/info.h"
#include "shell/main_window.h"
#include "tests/support/seeding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>

using vextest::click;
using vextest::find;
using vextest::type;

namespace {
// A main window for the duration of a test, carrying the test's login context.
struct MainWindowScope {
    // Saves the current Form_Main, builds a real main window holding a copy of its login context,
    // and points Form_Main at that window, so that the options save can hide and show a real menu
    // and tool bar.
    MainWindowScope()
        : saved(Form_Main)
    {
        window = std::make_unique<TForm_Main>();
        static_cast<TLoginContext &>(*window) = *saved;
        Form_Main = window.get();
    }
    ~MainWindowScope()
    {
        // The window is destroyed first and only then is Form_Main pointed back at the saved
        // context.
        window.reset();
        Form_Main = saved;
    }
    // Not owned: the context Form_Main held before the scope, restored by the destructor.
    TLoginContext *saved;
    std::unique_ptr<TForm_Main> window;
};
} // namespace

TEST_F(AdminTest, InfoShowsTheCompanyRecordAndOptions)
{
    // showmxgridflag is '0' in the table, so the detail-list box can be checked against the table
    // rather than the login context.
    vextest::seed(db(), "UPDATE factory_info SET factory_id = 'A01', factory_name = '明亮眼镜', curryear = '2024', "
                        "tel = '0571-1', showmxgridflag = '0'");
    // Menu flag "1" and an empty tool bar flag: only the menu box may be ticked.
    Form_Main->ShowMenuFlag = "1";
    Form_Main->ShowToolbarFlag = "";
    TForm_info w;
    w.show();
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_bh")->text(), "A01");
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_mc")->text(), "明亮眼镜");
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_lxdh")->text(), "0571-1");
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_year")->text(), "2024");
    // The current year is shown but cannot be edited in this window.
    EXPECT_FALSE(find<QLineEdit>(&w, "Edit_year")->isEnabled());
    // The company number box takes at most five characters.
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_bh")->maxLength(), 5);
    // The one input method entry of this platform.
    QComboBox *ime = find<QComboBox>(&w, "ComboBox_pysrf");
    // Exactly one input method entry, and it is the chosen one.
    ASSERT_EQ(ime->count(), 1);
    EXPECT_EQ(ime->itemText(0), "默认");
    EXPECT_EQ(ime->currentIndex(), 0);
    EXPECT_TRUE(find<QCheckBox>(&w, "CheckBox_menu")->isChecked());
    EXPECT_FALSE(find<QCheckBox>(&w, "CheckBox_showbutton")->isChecked()); // only "1" ticks
    EXPECT_FALSE(find<QCheckBox>(&w, "CheckBox_showmxlist")->isChecked()); // from the table, not the context
}

TEST_F(AdminTest, InfoCompanySaveStoresTheBoxesAndTheContext)
{
    vextest::seed(db(), "UPDATE factory_info SET curryear = '2024'");
    TForm_info w;
    w.show();
    // Blanks are typed around the number; the count below expects 'B07', so the save trims it. The
    // name's apostrophe is doubled only in the SQL literal of the check.
    type(&w, "Edit_bh", " B07 ");
    type(&w, "Edit_mc", "O'Neil 眼镜");
    type(&w, "Edit_dz", "湖滨路1号");
    type(&w, "Edit_lxdh", "123");
    type(&w, "Edit_dzyj", "a@b.c");
    type(&w, "Edit_lxr", "张三");
    type(&w, "Edit_yb", "330100");
    click(&w, "BitBtn_save");
    // The save must show exactly one message: the success text under the caption 信息提示.
    ASSERT_EQ(script().messages().size(), 1) << recorded().toStdString();
    EXPECT_EQ(script().messages().at(0).caption, "信息提示");
    EXPECT_EQ(script().lastText(), "修改成功！");
    EXPECT_EQ(vextest::count(db(), "factory_info",
                             "factory_id = 'B07' AND factory_name = 'O''Neil 眼镜' AND factory_addr = '湖滨路1号' "
                             "AND tel = '123' AND email = 'a@b.c' AND linkman = '张三' AND factory_post = '330100' "
                             "AND curryear = '2024'"),
              1);
    // Besides the table, the save updates the company number and name in the login context.
    EXPECT_EQ(Form_Main->FactoryId, "B07");
    EXPECT_EQ(Form_Main->FactoryName, "O'Neil 眼镜");
}

// The save that first gives the company a number takes the records stored under none (the empty text, or NULL as
// older programs wrote it) in the same write; a save that renumbers the company or leaves it without a number moves
// nothing, and a supplied goods the new number already holds stays where it was.
TEST_F(AdminTest, InfoCompanySaveGivingTheFirstNumberTakesTheRecordsStoredUnderNone)
{
    // Runs a query and joins the first column of its rows with commas, for example
    // "100000001:A01,200000002:A01".
    const auto rows = [&](const QString &sql) {
        QStringList out;
        QSqlQuery q = db::exec(db(), sql);
        while (q.next())
            out << q.value(0).toString();
        return out.join(QLatin1Char(','));
    };
    // stored is factory_id before the save, typed is what goes into Edit_bh, partners lists
    // provider rows as id:factory_id, eyeTests the ygb factory_id, supplied provide_list as
    // material:factory_id.
    const struct {
        QVariant stored;
        const char *typed, *partners, *eyeTests, *supplied;
    } cases[] = {
        {QStringLiteral(""), "A01", "100000001:A01,200000002:A01", "A01", "M1:A01,M2:,M2:A01"},
        {QVariant(), "A01", "100000001:A01,200000002:A01", "A01", "M1:A01,M2:,M2:A01"},
        {QStringLiteral("B02"), "A01", "100000001:,200000002:NULL", "", "M1:,M2:,M2:A01"},
        {QStringLiteral(""), " ", "100000001:,200000002:NULL", "", "M1:,M2:,M2:A01"},
    };
    // Cases one and two (number '' or NULL, A01 typed): both providers, the ygb row and M1 move to
    // A01, but the unnumbered M2 stays because A01 already holds M2. Case three renumbers B02 and
    // case four trims to no number; both move nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from empty tables, then stores one provider under '' and one under
        // NULL, a ygb row under '', and M1 and M2 under '' beside an M2 already under A01.
        for (const char *table : {"provider", "ygb", "provide_list"})
            vextest::seed(db(), QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        vextest::seed(db(), "UPDATE factory_info SET factory_id = ?, curryear = '2024'", {c.stored});
        vextest::seed(db(), "INSERT INTO provider (provider_id, flag, provider_name, factory_id) VALUES "
                            "('100000001', '1', '甲', ''), ('200000002', '2', '乙', NULL)");
        vextest::seed(db(), "INSERT INTO ygb (provider_id, factory_id) VALUES ('200000002', '')");
        vextest::seed(db(), "INSERT INTO provide_list (provider_id, material_id, factory_id) VALUES "
                            "('100000001', 'M1', ''), ('100000001', 'M2', ''), ('100000001', 'M2', 'A01')");
        script().clear();
        TForm_info w;
        w.show();
        type(&w, "Edit_bh", QString::fromUtf8(c.typed));
        click(&w, "BitBtn_save");
        EXPECT_EQ(script().lastText(), "修改成功！") << recorded().toStdString();
        // The context holds the trimmed number: for a typed " " it is empty, yet never a null
        // QString.
        EXPECT_EQ(Form_Main->FactoryId, QString::fromUtf8(c.typed).trimmed());
        EXPECT_FALSE(Form_Main->FactoryId.isNull());
        EXPECT_EQ(rows("SELECT provider_id || ':' || COALESCE(factory_id, 'NULL') FROM provider ORDER BY provider_id"),
                  QString::fromUtf8(c.partners));
        EXPECT_EQ(rows("SELECT COALESCE(factory_id, 'NULL') FROM ygb"), QString::fromUtf8(c.eyeTests));
        EXPECT_EQ(rows("SELECT material_id || ':' || factory_id FROM provide_list ORDER BY material_id, factory_id"),
                  QString::fromUtf8(c.supplied));
    }
}

TEST_F(AdminTest, InfoCompanySaveRefusesAnEmptyYear)
{
    // A NULL current year must stop the save before anything is written.
    vextest::seed(db(), "UPDATE factory_info SET curryear = NULL, factory_name = 'old'");
    const QString before = Form_Main->FactoryName;
    TForm_info w;
    w.show();
    type(&w, "Edit_mc", "new");
    click(&w, "BitBtn_save");
    EXPECT_EQ(script().lastText(), "请将当前年度信息填写完整！");
    // Neither the stored name nor the context's name changes on the refusal.
    EXPECT_EQ(value("SELECT factory_name FROM factory_info").toString(), "old");
    EXPECT_EQ(Form_Main->FactoryName, before);
}

TEST_F(AdminTest, InfoEscSavesTheVisiblePageAndResetDiscardsTyping)
{
    vextest::seed(db(), "UPDATE factory_info SET curryear = '2024', factory_name = 'old'");
    TForm_info w;
    w.show();
    type(&w, "Edit_mc", "typed");
    // The reset button puts the stored values back into the boxes, dropping what was typed.
    click(&w, "BitBtn1"); // 重置
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_mc")->text(), "old");

    type(&w, "Edit_mc", "by esc");
    // Esc on the first page saves the company record and leaves the window open.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(script().lastText(), "修改成功！");
    EXPECT_EQ(value("SELECT factory_name FROM factory_info").toString(), "by esc");
    EXPECT_TRUE(w.isVisible());

    script().clear();
    // On the second page Esc runs the options save instead, with its own success text.
    find<QTabWidget>(&w, "PageControl1")->setCurrentIndex(1);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(script().lastText(), "系统设置成功！");
}

TEST_F(AdminTest, InfoOptionsSaveSwitchesMenuAndToolBarAtOnce)
{
    // The options save switches the real main window's menu and tool bar, so one is built for this
    // test.
    MainWindowScope main;
    Form_Main->ShowMenuFlag = "1";
    Form_Main->ShowToolbarFlag = "1";
    TForm_info w;
    w.show();
    find<QCheckBox>(&w, "CheckBox_menu")->setChecked(false);
    find<QCheckBox>(&w, "CheckBox_showbutton")->setChecked(false);
    find<QCheckBox>(&w, "CheckBox_showmxlist")->setChecked(false);
    click(&w, "BitBtn_sysinfosave");
    ASSERT_EQ(script().messages().size(), 1) << recorded().toStdString();
    EXPECT_EQ(script().messages().at(0).caption, "信息提示");
    EXPECT_EQ(script().lastText(), "系统设置成功！");

    // isVisibleTo asks whether the bar would show when its main window shows, which works even
    // though the main window itself is never shown.
    EXPECT_FALSE(main.window->MainMenu1->isVisibleTo(main.window.get()));
    EXPECT_FALSE(main.window->ToolBar1->isVisibleTo(main.window.get()));
    EXPECT_EQ(Form_Main->ShowMenuFlag, "0");
    EXPECT_EQ(Form_Main->ShowToolbarFlag, "0");
    EXPECT_EQ(Form_Main->ShowDetailGridFlag, "0");
    // ImeIndex is the index of the chosen input method entry: the only entry, index 0.
    EXPECT_EQ(Form_Main->ImeIndex, "0");
    // Menu, tool bar and input method are kept per workstation in row 1 of jxc_jbxx in the local
    // database, while the detail-list flag goes to the shared factory_info.
    EXPECT_EQ(db::scalar(local(), "SELECT showmenu FROM jxc_jbxx WHERE id = 1").toString(), "0");
    EXPECT_EQ(db::scalar(local(), "SELECT showbutton FROM jxc_jbxx WHERE id = 1").toString(), "0");
    EXPECT_EQ(db::scalar(local(), "SELECT pysrf FROM jxc_jbxx WHERE id = 1").toInt(), 0);
    EXPECT_EQ(value("SELECT showmxgridflag FROM factory_info").toString(), "0");

    // Ticking again gives the menu back.
    script().clear();
    find<QCheckBox>(&w, "CheckBox_menu")->setChecked(true);
    click(&w, "BitBtn_sysinfosave");
    EXPECT_EQ(script().lastText(), "系统设置成功！");
    EXPECT_TRUE(main.window->MainMenu1->isVisibleTo(main.window.get()));
    // The tool bar stays hidden because its box was left unticked.
    EXPECT_FALSE(main.window->ToolBar1->isVisibleTo(main.window.get()));
    EXPECT_EQ(Form_Main->ShowMenuFlag, "1");
    EXPECT_EQ(db::scalar(local(), "SELECT showmenu FROM jxc_jbxx WHERE id = 1").toString(), "1");
}

TEST_F(AdminTest, InfoOptionsWithoutInputMethodKeepPysrf)
{
    // With no input method chosen (index -1), pysrf stays NULL and ImeIndex stays empty, while the
    // menu option is still saved.
    Form_Main->ImeIndex = "";
    TForm_info w;
    w.show();
    find<QComboBox>(&w, "ComboBox_pysrf")->setCurrentIndex(-1);
    find<QCheckBox>(&w, "CheckBox_menu")->setChecked(false);
    click(&w, "BitBtn_sysinfosave");
    EXPECT_EQ(script().lastText(), "系统设置成功！");
    EXPECT_TRUE(db::scalar(local(), "SELECT pysrf FROM jxc_jbxx WHERE id = 1").isNull());
    EXPECT_EQ(Form_Main->ImeIndex, "");
    EXPECT_EQ(db::scalar(local(), "SELECT showmenu FROM jxc_jbxx WHERE id = 1").toString(), "0");
}

TEST_F(AdminTest, InfoOptionsFailureChangesNothingAndIsShown)
{
    MainWindowScope main;
    Form_Main->ShowMenuFlag = "1";
    Form_Main->ShowToolbarFlag = "1";
    Form_Main->ShowDetailGridFlag = "1";
    TForm_info w;
    w.show();
    // The shared statement fails after the local ones ran.
    vextest::seed(db(), "ALTER TABLE factory_info RENAME TO factory_info_away");
    find<QCheckBox>(&w, "CheckBox_menu")->setChecked(false);
    find<QCheckBox>(&w, "CheckBox_showbutton")->setChecked(false);
    find<QCheckBox>(&w, "CheckBox_showmxlist")->setChecked(false);
    click(&w, "BitBtn_sysinfosave");
    vextest::seed(db(), "ALTER TABLE factory_info_away RENAME TO factory_info");

    // The failure is shown as one info message, not the success text; menu, tool bar, the three
    // context flags and the local row all keep their values, so the local writes that ran first do
    // not stay.
    ASSERT_EQ(script().messages().size(), 1) << recorded().toStdString();
    EXPECT_EQ(script().messages().at(0).kind, "info");
    EXPECT_FALSE(script().hasText("系统设置成功！"));
    EXPECT_TRUE(main.window->MainMenu1->isVisibleTo(main.window.get()));
    EXPECT_TRUE(main.window->ToolBar1->isVisibleTo(main.window.get()));
    EXPECT_EQ(Form_Main->ShowMenuFlag, "1");
    EXPECT_EQ(Form_Main->ShowToolbarFlag, "1");
    EXPECT_EQ(Form_Main->ShowDetailGridFlag, "1");
    EXPECT_EQ(db::scalar(local(), "SELECT showmenu FROM jxc_jbxx WHERE id = 1").toString(), "1");
    EXPECT_EQ(db::scalar(local(), "SELECT showbutton FROM jxc_jbxx WHERE id = 1").toString(), "1");
    EXPECT_TRUE(db::scalar(local(), "SELECT pysrf FROM jxc_jbxx WHERE id = 1").isNull());
    EXPECT_EQ(value("SELECT showmxgridflag FROM factory_info").toString(), "1");
}
