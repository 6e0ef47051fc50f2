// The main window's menu rights on every path (menu, navigation entry, tool button, banner link), the opening
// protocol through the form registry, the navigation window's sections, and vexdb's first administrator.
#include "database/accountsets/vexdb_tool.h"
#include "shell/admin/info.h"
#include "shell/admin/operators.h"
#include "shell_fixture.h"
#include "tests/support/seeding.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace shelltest;

namespace {

// Which of these items the logged-in user can use now.
QStringList usableOf(TForm_Main *main, const QStringList &items)
{
    // Keeps an item only when MenuItemUsable agrees and its action is also visible and enabled, so
    // the rights check and the widget state must match. The result keeps the order of items, which
    // lets a test compare it with an expected list.
    QStringList out;
    for (const QString &i : items)
        if (main->MenuItemUsable(i) && main->menuAction(i)->isVisible() && main->menuAction(i)->isEnabled())
            out << i;
    return out;
}

// The ASSERT_NE returns only from this helper. When the label is missing, the click is skipped and
// a fatal failure is recorded, but the calling test keeps running.
void clickLabel(QWidget *root, const QString &name)
{
    auto *l = vextest::find<TNavLabel>(root, name);
    ASSERT_NE(l, nullptr);
    QTest::mouseClick(l, Qt::LeftButton);
}

} // namespace

// Fixture that starts the program as "boss" on the demo account set with chosen rights. It can
// also tear everything down so one test can start again with different rights.
class Rights : public OfficeTest {
protected:
    // Logs "boss" in with exactly these rights.
    void startWith(const QStringList &items)
    {
        // Rights must be written to the demo set before start(), because start() logs in and reads
        // them.
        demoOnly();
        grantOnDemo(QStringLiteral("boss"), items);
        start(QStringLiteral("boss"), QStringLiteral("boss"));
        // If the start ended the program, every scripted message is joined with '|' to show why.
        ASSERT_FALSE(ProgramEndRequested()) << script->texts().join('|').toStdString();
        // Windows opened during start-up are forgotten, so later checks see only what the test
        // itself opened.
        openedClasses().clear();
    }
    // A fresh program folder and account set for the next start.
    void restart()
    {
        // The main window goes first, then the connection closes, then a new environment replaces
        // the old one. The program-end flag is cleared so a previous start's end request does not
        // carry over.
        main.reset();
        dm->Close();
        env.reset();
        env = std::make_unique<ShellEnv>();
        ResetProgramEnd();
    }
};

// title names the generated test, granted is what boss receives, probe is the items inspected, and
// usable is the expected subset in probe order.
struct RightsCase {
    const char *title;
    QStringList granted;
    QStringList probe;
    QStringList usable;
};

class MenuRights : public Rights, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(MenuRights, AnItemIsUsableOnlyWithEveryMenuAboveIt)
{
    const RightsCase &c = GetParam();
    startWith(c.granted);
    // The lists are compared as lists, so usable must follow the order of probe, not the order of
    // granted.
    EXPECT_EQ(usableOf(main.get(), c.probe), c.usable);
    // Whatever is not usable is hidden and disabled.
    for (const QString &i : c.probe)
        if (!c.usable.contains(i)) {
            EXPECT_FALSE(main->menuAction(i)->isVisible()) << i.toStdString();
            EXPECT_FALSE(main->menuAction(i)->isEnabled()) << i.toStdString();
        }
}

// In thirdLevelUnderUngrantedSecondLevel, N16, N1111 and N52 are granted but N21 is not, so only
// N16 survives. In fullPath, N16, N27 and N74 are all granted while N75 is not, so exactly those
// three are usable. The last lambda turns each title into the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuRights,
    ::testing::Values(
        RightsCase{"purchaseOnly",
                   {"N6", "N10"},
                   {"N1", "N7", "N6", "N16", "N3", "N2", "N31", "N10", "N19", "N18", "N41"},
                   {"N6", "N10"}},
        RightsCase{"itemWithoutItsMenu", {"N43"}, {"N7", "N43", "N39"}, {}},
        RightsCase{"secondLevelWithoutItsItem", {"N16", "N21"}, {"N16", "N21", "N1111", "N52"}, {"N16", "N21"}},
        RightsCase{"thirdLevelUnderUngrantedSecondLevel",
                   {"N16", "N1111", "N52"},
                   {"N16", "N21", "N1111", "N52"},
                   {"N16"}},
        RightsCase{"thirdLevelWithoutTopMenu", {"N21", "N1111"}, {"N16", "N21", "N1111"}, {}},
        RightsCase{"fullPath", {"N16", "N27", "N74"}, {"N16", "N27", "N74", "N75"}, {"N16", "N27", "N74"}},
        RightsCase{"separatorsAreItemsToo", {"N1", "N17", "N61"}, {"N17", "N61", "N63", "N12"}, {"N17", "N61"}},
        RightsCase{"nothingGranted", {}, {"N1", "N7", "N6", "N16", "N3", "N2", "N31", "N14"}, {}}),
    [](const auto &info) { return std::string(info.param.title); });

TEST_F(Rights, MenuEntryOpensItsWindowOnlyWhenUsable)
{
    // Only N12's path is fully granted. Its entry opens one TForm_storetype, while the three
    // entries clicked afterwards open nothing.
    startWith({"N1", "N12", "N6"});
    main->N12Click();
    EXPECT_EQ(openedClasses(), QStringList{"TForm_storetype"});
    openedClasses().clear();
    main->N10Click(); // N10 not granted, though its menu is
    main->N17Click();
    main->MenuItemClick("N43");
    EXPECT_TRUE(openedClasses().isEmpty());
}

TEST_F(Rights, NavigationEntriesFollowTheRule)
{
    struct Case {
        QStringList granted;
        const char *section;
        const char *component;
        QStringList opened;
        QStringList messages;
    };
    // Each case gives the granted rights, the section button pressed first, the component clicked
    // inside it, the classes expected to open, and the message texts expected. An empty message
    // list means the click must stay silent.
    const Case cases[] = {
        // Restore not granted: nothing opens, even with initialisation granted, and the user is told.
        {{"N2", "N4"}, "SpeedButton4", "SpeedButton18", {}, {"您没有使用“系统数据恢复”的权限！"}},
        {{"N2", "N38"}, "SpeedButton4", "SpeedButton18", {"TForm_restore"}, {}},
        // Staff granted, departments not: every "新增员工" opens the staff window.
        {{"N1", "N35"}, "SpeedButton1", "Label5", {"TForm_gzzgxxb"}, {}},
        {{"N1", "N35"}, "SpeedButton3", "Label26", {"TForm_gzzgxxb"}, {}},
        {{"N1", "N35"}, "SpeedButton4", "Label40", {"TForm_gzzgxxb"}, {}},
        // A report item whose top menu is not granted: nothing (the item alone is not enough).
        {{"N21", "N1111"}, "SpeedButton1", "Label3", {}, {"您没有使用“商品采购汇总表”的权限！"}},
        // Items below an ungranted second-level menu are not usable either.
        {{"N16", "N1111"}, "SpeedButton1", "Label3", {}, {"您没有使用“商品采购汇总表”的权限！"}},
        {{"N16", "N21", "N1111"}, "SpeedButton1", "Label3", {"TForm_cg_cx"}, {}},
        // A label bound to its button's handler.
        {{"N1", "N68"}, "SpeedButton1", "Label1", {"TForm_ghsxx"}, {}},
        {{"N7", "N43"}, "SpeedButton2", "SpeedButton5", {"TForm_store_xs1"}, {}},
        // The links to the purchasing, replenishment and transfer heads.
        {{"N91", "N93"}, "SpeedButton1", "Label45", {"TForm_cjzf2"}, {}},
        {{"N110", "N111"}, "SpeedButton1", "Label47", {"TForm_buhuo_nbcgrk"}, {}},
        {{"N101", "N107"}, "SpeedButton3", "Label49", {"TForm_nbdbr"}, {}},
        {{"N101"}, "SpeedButton3", "Label48", {}, {"您没有使用“调拨出库单”的权限！"}},
        // Entries that do nothing.
        {{"N1", "N6", "N16", "N28", "N89"}, "SpeedButton3", "Label36", {}, {}},
    };
    // SCOPED_TRACE tags any failure with the component and rights. restart gives each case a fresh
    // program and only its own rights.
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.component, c.granted.join(',')).toStdString());
        restart();
        startWith(c.granted);
        ASSERT_TRUE(Form_daohang);
        // Messages from the start are dropped, so only those caused by the clicks are compared.
        script->clear();
        vextest::click(Form_daohang, QString::fromLatin1(c.section));
        const QString component = QString::fromLatin1(c.component);
        // Labels are TNavLabel widgets and get a real mouse click. Other components go through
        // vextest::click.
        if (component.startsWith("Label"))
            clickLabel(Form_daohang, component);
        else
            vextest::click(Form_daohang, component);
        EXPECT_EQ(openedClasses(), c.opened);
        EXPECT_EQ(script->texts(), c.messages);
    }
}

TEST_F(Rights, ProductReceiptOpensFromItsMenuEntryAndNavigationStep)
{
    // N30 is reached two ways, the menu handler and section SpeedButton3 followed by
    // SpeedButton29. Each must open TForm_store once and raise no message.
    startWith({"N6", "N30"});
    main->N30Click();
    EXPECT_EQ(openedClasses(), QStringList{"TForm_store"});
    openedClasses().clear();
    vextest::click(Form_daohang, "SpeedButton3");
    vextest::click(Form_daohang, "SpeedButton29");
    EXPECT_EQ(openedClasses(), QStringList{"TForm_store"});
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
}

TEST_F(Rights, CompanyRecordNeedsItsMenuRightFromToolButtonAndBanner)
{
    // With only N1, the tool button and the banner label each refuse on their own, so the same
    // refusal text appears twice.
    startWith({"N1"});
    script->clear();
    vextest::click(main.get(), "ToolButton3");
    clickLabel(Form_daohang, "Label43");
    EXPECT_TRUE(openedClasses().isEmpty());
    EXPECT_EQ(script->texts(), QStringList(2, "您没有使用“系统信息设置”的权限！"));

    restart();
    // With N17 added, each path opens TForm_info. That gives two entries, tool button first, then
    // label.
    startWith({"N1", "N17"});
    vextest::click(main.get(), "ToolButton3");
    clickLabel(Form_daohang, "Label43");
    EXPECT_EQ(openedClasses(), (QStringList{"TForm_info", "TForm_info"}));
}

// The scripted login answers the dialog and then drops sys_roleconfig. The login therefore
// succeeds but the later rights query fails.
TEST_F(Rights, FailingRightsQueryLeavesNothingUsableAndSaysSo)
{
    demoOnly();
    grantOnDemo("admin", {"N1", "N17"});
    script->modal([](QDialog *d) {
        vextest::choose(d, "ComboBox_User", "admin");
        vextest::type(d, "Edit_PWD", "admin");
        vextest::click(d, "BitBtn_OK");
        // The rights table goes away between the login and the rights.
        vextest::seed(DM->ADOConnection, "DROP TABLE sys_roleconfig");
    });
    // The window is built and started directly instead of through start(), because this login is
    // scripted by hand above.
    main = std::make_unique<TForm_Main>();
    main->start();
    ASSERT_FALSE(ProgramEndRequested());
    // Exactly one message is expected, and its kind is "error".
    ASSERT_EQ(script->texts().size(), 1);
    EXPECT_EQ(script->messages().last().kind, "error");
    // Every item of the main menu must be unusable after the failed query, and the tool button
    // then opens nothing.
    for (const menus::Item &i : menus::mainMenu())
        EXPECT_FALSE(main->MenuItemUsable(i.name)) << i.name.toStdString();
    EXPECT_FALSE(main->menuAction("N1")->isVisible());
    vextest::click(main.get(), "ToolButton3");
    EXPECT_TRUE(openedClasses().isEmpty());
    // The rest of the start still happened.
    EXPECT_TRUE(Form_daohang);
    EXPECT_EQ(main->StatusPanelText(2), "帐套: 演示帐套【gzjxc】");
}

// ---- Opening protocol --------------------------------------------------------------------------------------------

class Opening : public Rights {};

TEST_F(Opening, ModelessEntryOpensANewInstanceEachTimeAndFreesItOnClose)
{
    // TForm_zbd is registered as a modeless FakeWindow, so each N36Click creates a separate
    // instance owned by the main window.
    forms::registerForm(
        "TForm_zbd", [](QWidget *owner) -> QWidget * { return new FakeWindow(owner, "TForm_zbd"); }, false,
        forms::ShowMode::Modeless);
    startWith({"N6", "N36"});
    main->N36Click();
    QPointer<QWidget> first = forms::newest("TForm_zbd");
    main->N36Click();
    QPointer<QWidget> second = forms::newest("TForm_zbd");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    EXPECT_EQ(second->parentWidget(), main.get());
    EXPECT_EQ(forms::instances("TForm_zbd").size(), 2);

    second->close();
    // Flushing deferred deletes lets a close that frees by deleteLater finish before the QPointer
    // is checked. After the newer window is freed, newest falls back to the first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_EQ(forms::newest("TForm_zbd"), first.data());
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(forms::newest("TForm_zbd"), nullptr);
}

TEST_F(Opening, ModalEntryIsFreedWhenItCloses)
{
    startWith({"N1", "N12"});
    // The modal callback runs while the dialog is open, so newest still returns it there. After
    // accept the dialog is freed, raising FakeWindow::destroyed by exactly one.
    const int destroyedBefore = FakeWindow::destroyed;
    QPointer<QDialog> seen;
    script->modal([&](QDialog *d) {
        seen = d;
        EXPECT_EQ(d->objectName(), "TForm_storetype");
        EXPECT_EQ(forms::newest("TForm_storetype"), d);
        d->accept();
    });
    main->N12Click();
    EXPECT_FALSE(seen);
    EXPECT_EQ(FakeWindow::destroyed, destroyedBefore + 1);
    EXPECT_EQ(forms::newest("TForm_storetype"), nullptr);
}

TEST_F(Opening, EntryOfAnUnregisteredClassOpensNothingAndSaysNothing)
{
    // Clearing the registry after start leaves N24's class without a factory. The click must open
    // nothing and show no message.
    startWith({"N6", "N24"});
    forms::unregisterAll();
    script->clear();
    main->N24Click();
    EXPECT_TRUE(script->messages().isEmpty());
}

TEST_F(Opening, WindowFailingToShowIsFreedAndTheErrorShown)
{
    startWith({"N1", "N67"});
    const int made = FakeWindow::created, freed = FakeWindow::destroyed;
    // The fourth argument throws while showing. open must still free the created window, show the
    // exception text as a message and return nullptr. In the counts, created and destroyed each
    // rise by one.
    const QWidget *w = forms::open("TForm_xgmm", main.get(), forms::ShowMode::Modeless,
                                   [](QWidget *) { throw std::runtime_error("载入失败"); });
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(FakeWindow::created, made + 1);
    EXPECT_EQ(FakeWindow::destroyed, freed + 1);
    EXPECT_EQ(script->lastText(), "载入失败");
    EXPECT_EQ(forms::newest("TForm_xgmm"), nullptr);
}

TEST(FormRegistry, AClassRegistersUnderItsNameWithoutItsNamespace)
{
    // The template form registers ui::DialogWindow as "DialogWindow", without its namespace.
    // registeredClasses lists names in registration order.
    forms::unregisterAll();
    forms::registerForm<TForm_xgmm>(false, forms::ShowMode::Modeless);
    forms::registerForm<ui::DialogWindow>(false, forms::ShowMode::Modal);
    EXPECT_EQ(forms::registeredClasses(), (QStringList{"TForm_xgmm", "DialogWindow"}));
    EXPECT_EQ(forms::find("TForm_xgmm")->showMode, forms::ShowMode::Modeless);
    QWidget owner;
    EXPECT_NE(qobject_cast<ui::DialogWindow *>(forms::create("DialogWindow", &owner)), nullptr);
    forms::unregisterAll();
}

TEST(FormRegistry, StartupInstancesOnlyForClassesRegisteredForStartup)
{
    forms::unregisterAll();
    forms::registerForm(
        "TForm_a", [](QWidget *o) -> QWidget * { return new FakeWindow(o, "a"); }, true, forms::ShowMode::Modal);
    forms::registerForm(
        "TForm_b", [](QWidget *o) -> QWidget * { return new FakeWindow(o, "b"); }, false, forms::ShowMode::Modal);
    // Only TForm_a is flagged for start-up, so one instance is made. It has no parent and is not
    // shown.
    EXPECT_EQ(forms::createStartupInstances(), 1);
    QWidget *a = forms::newest("TForm_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(forms::newest("TForm_b"), nullptr);
    EXPECT_EQ(forms::registeredClasses(), (QStringList{"TForm_a", "TForm_b"}));
    // A later creation becomes the newest; the start-up one lives on.
    QWidget owner;
    // An instance created later becomes newest. Deleting it makes the start-up instance newest
    // again, and destroyStartupInstances removes that too.
    QPointer<QWidget> b = forms::create("TForm_a", &owner);
    EXPECT_EQ(forms::newest("TForm_a"), b.data());
    EXPECT_TRUE(b->isWindow());
    delete b.data();
    EXPECT_EQ(forms::newest("TForm_a"), a);
    forms::destroyStartupInstances();
    EXPECT_EQ(forms::newest("TForm_a"), nullptr);
    forms::unregisterAll();
}

TEST(FormRegistry, StartupInstancesWhenIdleComeOnePerTurnAndAtFirstUse)
{
    forms::unregisterAll();
    QStringList made;
    for (const char *name : {"TForm_a", "TForm_b", "TForm_c"})
        forms::registerForm(
            name,
            [&made, name](QWidget *o) -> QWidget * {
                made << QLatin1String(name);
                return new FakeWindow(o, QLatin1String(name));
            },
            true, forms::ShowMode::Modal);
    // Scheduling only queues work. No class is built until the event loop runs or a reader asks
    // for one.
    forms::createStartupInstancesWhenIdle();
    EXPECT_TRUE(made.isEmpty()); // nothing before the message loop turns

    // A reader of the last class gets its start-up instance at once.
    QWidget *c = forms::newest("TForm_c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(made, QStringList{"TForm_c"});

    // One pass of the loop builds one instance, in registration order. TForm_c already exists, so
    // after TForm_a the next turn builds TForm_b and the queue ends with three, each made once.
    // createStartupInstances then finds nothing left and returns 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(made, (QStringList{"TForm_c", "TForm_a"})); // one per turn, in registration order
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(made, (QStringList{"TForm_c", "TForm_a", "TForm_b"})); // each class once
    EXPECT_EQ(forms::instances("TForm_c"), QList<QWidget *>{c});
    EXPECT_EQ(forms::createStartupInstances(), 0);

    // Freed before its turn, a start-up instance is not made afterwards.
    forms::destroyStartupInstances();
    made.clear();
    forms::createStartupInstancesWhenIdle();
    forms::destroyStartupInstances();
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(forms::newest("TForm_a"), nullptr);
    forms::unregisterAll();
}

TEST(FormRegistry, ModalOpeningOfAPlainWindowWaitsUntilItCloses)
{
    forms::unregisterAll();
    QPointer<QWidget> shown;
    // A plain QWidget factory checks that modal opening also handles widgets that are not dialogs.
    forms::registerForm(
        "TForm_plain", [&](QWidget *o) -> QWidget * { return shown = new QWidget(o); }, false,
        forms::ShowMode::Modal);
    QWidget owner;
    bool wasOpenWhileWaiting = false;
    // The 50 ms timer fires inside open's wait. It records whether the widget was shown as an
    // application-modal top-level window, then closes it so open can return.
    QTimer::singleShot(50, [&] {
        wasOpenWhileWaiting = shown && shown->isVisible() && shown->isWindow()
                              && shown->windowModality() == Qt::ApplicationModal;
        if (shown)
            shown->close();
    });
    EXPECT_EQ(forms::open("TForm_plain", &owner), nullptr);
    EXPECT_TRUE(wasOpenWhileWaiting);
    EXPECT_FALSE(shown); // freed when it closed
    forms::unregisterAll();
}

// ---- Navigation window -------------------------------------------------------------------------------------------

TEST_F(Rights, SectionsShowOnePictureAndMarkTheChosenButton)
{
    // With no rights the window still opens on its first section. SpeedButton1 starts in red text
    // but not bold.
    startWith({});
    TForm_daohang *nav = Form_daohang;
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->windowTitle(), "业务导航");
    EXPECT_TRUE(nav->Panel_cggl->isVisible());
    EXPECT_FALSE(nav->Panel_xsgl->isVisible());
    // A button counts as chosen when its ButtonText palette colour is red.
    auto red = [](QToolButton *b) { return b->palette().color(QPalette::ButtonText) == QColor(Qt::red); };
    EXPECT_TRUE(red(nav->SpeedButton1));
    EXPECT_FALSE(nav->SpeedButton1->font().bold());

    // SpeedButton4 is chosen first, so the checks after SpeedButton3 also show that the previous
    // choice loses its bold and red.
    vextest::click(nav, "SpeedButton4");
    vextest::click(nav, "SpeedButton3");
    EXPECT_TRUE(nav->Panel_ckgl->isVisible());
    EXPECT_FALSE(nav->Panel_xtgl->isVisible());
    EXPECT_FALSE(nav->Panel_cggl->isVisible());
    EXPECT_TRUE(nav->SpeedButton3->font().bold());
    EXPECT_TRUE(red(nav->SpeedButton3));
    EXPECT_FALSE(nav->SpeedButton4->font().bold());
    EXPECT_FALSE(red(nav->SpeedButton4));
    EXPECT_FALSE(red(nav->SpeedButton1));
    // Each section's picture fills its panel.
    EXPECT_EQ(nav->Image_ckgl->size(), nav->Panel_ckgl->size());
}

TEST_F(Rights, ClosingTheNavigationWindowMinimisesIt)
{
    // Closing the MDI subwindow of the navigation window must leave the window alive and
    // minimised. The subwindow offers minimise but not maximise.
    startWith({});
    QPointer<TForm_daohang> nav = Form_daohang.data();
    auto *sub = qobject_cast<QMdiSubWindow *>(nav->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
    sub->close();
    // Deferred deletes are flushed so that a close which deleted the window would show as a null
    // QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(nav);
    EXPECT_TRUE(sub->isMinimized());
}

TEST_F(Rights, QuitClosesTheMainWindow)
{
    // N14's handler must hide the main window.
    startWith({"N2", "N14"});
    EXPECT_TRUE(main->isVisible());
    main->N14Click();
    EXPECT_FALSE(main->isVisible());
}

TEST_F(Rights, OutsidePagesWithoutSettingSaySo)
{
    startWith({});
    // With no addresses set, tb1, tb7 and Label41 each show one message starting with the
    // no-setting prefix. The first message names CompanyPage and the second names CalendarPage.
    vextest::click(main.get(), "tb1");
    vextest::click(main.get(), "tb7");
    clickLabel(Form_daohang, "Label41");
    ASSERT_EQ(script->texts().size(), 3);
    for (const QString &t : script->texts())
        EXPECT_TRUE(t.startsWith("没有设置")) << t.toStdString();
    EXPECT_TRUE(script->texts().at(0).contains("CompanyPage"));
    EXPECT_TRUE(script->texts().at(1).contains("CalendarPage"));
    // tb4 with its address blank does nothing, whatever the other addresses hold.
    script->clear();
    // bgrj is filled and hcps emptied to check that tb4 looks only at its own blank address and
    // stays silent.
    vextest::seed(DM->ADOConnection, "UPDATE factory_info SET bgrj = 'http://example.invalid/', hcps = ''");
    vextest::click(main.get(), "tb4");
    EXPECT_TRUE(script->messages().isEmpty());
}

TEST_F(Rights, StatusPanelsKeepTheirTexts)
{
    // A long user name is seeded, so the status panels must widen to fit it.
    demoOnly();
    env->withSet("gzjxc", [](QSqlDatabase c) {
        vextest::seed(c, "UPDATE sys_user SET user_name = '华东区域系统管理员' WHERE user_id = 'admin'");
    });
    start();
    ASSERT_FALSE(ProgramEndRequested());
    main->resize(800, 600);
    // Events are processed so the layout follows the resize before panel widths are read.
    QCoreApplication::processEvents();
    for (int i = 0; i < 5; ++i) {
        auto *panel = vextest::find<QLabel>(main.get(), QStringLiteral("StatusBar1_Panel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        // Each of the five panels must be at least as wide as its text's horizontal advance in its
        // own font.
        EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text())) << panel->text().toStdString();
    }
}

TEST_F(Rights, AFreshWorkstationShowsMenuAndToolBarAndSavingItsOptionsKeepsThem)
{
    // On a fresh workstation, the menu and tool bar are shown and the options window starts with
    // both boxes ticked.
    startWith({"N1", "N17"});
    EXPECT_FALSE(main->MainMenu1->isHidden());
    EXPECT_FALSE(main->ToolBar1->isHidden());
    TForm_info w(main.get());
    w.show();
    EXPECT_TRUE(vextest::find<QCheckBox>(&w, "CheckBox_menu")->isChecked());
    EXPECT_TRUE(vextest::find<QCheckBox>(&w, "CheckBox_showbutton")->isChecked());
    // Saving those options unchanged must report success and leave the menu and tool bar visible.
    vextest::click(&w, "BitBtn_sysinfosave");
    EXPECT_EQ(script->lastText(), "系统设置成功！");
    EXPECT_FALSE(main->MainMenu1->isHidden());
    EXPECT_FALSE(main->ToolBar1->isHidden());
}

// ---- Questions -----------------------------------------------------------------------------------------------------

TEST(QuestionBox, EnterOrEscapeAnswersNoAndTheButtonsAreChinese)
{
    // Translations must load first, or the Yes and No buttons would not carry the Chinese texts
    // checked below.
    ASSERT_TRUE(ui::loadTranslations());
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        auto box = ui::questionBox("信息提示", "确认要删除当前数据吗？", ui::Icon::Information);
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        // remove('&') strips the mnemonic marker before comparing the button texts.
        EXPECT_EQ(box->button(QMessageBox::Yes)->text().remove('&'), "是(Y)");
        EXPECT_EQ(box->button(QMessageBox::No)->text().remove('&'), "否(N)");
        box->show();
        // Both Return and Escape must answer No, so the default and the escape button are both No.
        QTest::keyClick(box.get(), Qt::Key(key));
        EXPECT_EQ(box->clickedButton(), box->button(QMessageBox::No)) << key;
    }
    // Without an icon argument, questionBox shows no icon.
    EXPECT_EQ(ui::questionBox("信息提示：", "确定要删除本行记录吗？")->icon(), QMessageBox::NoIcon);
}

// ---- The first administrator of vexdb ------------------------------------------------------------------------------

TEST(VexdbCreate, FirstAdministratorMayUseEveryMenuItem)
{
    ShellEnv env;
    const QString set = unique("setv");
    // Admin rights are set before create so the new set's admin gets them. They are reset to empty
    // afterwards so later runs do not inherit them.
    vexdb::setAdminRights(menus::allRights());
    // run returns 0 when create succeeds. The set is then added to env.sets.
    ASSERT_EQ(vexdb::run({"create", set, "--name", "新帐套", "--password", "pw", "--connection", env.linkSource()}), 0);
    env.sets << set;
    vexdb::setAdminRights({});
    env.withSet(set, [](QSqlDatabase c) {
        // Admin gets one 'jxc' row per entry of allRights, and the rows include the menu root.
        // menus::usable must therefore accept every main menu item, and each row stores its menu's
        // caption, checked here for N43.
        EXPECT_EQ(vextest::count(c, "sys_roleconfig", "mainmenuid = 'jxc' AND roleid = 'admin'"),
                  menus::allRights().size());
        QSet<QString> granted;
        QSqlQuery q = db::exec(c, "SELECT menuid FROM sys_roleconfig WHERE roleid = 'admin'");
        while (q.next())
            granted << q.value(0).toString();
        EXPECT_TRUE(granted.contains("主菜单"));
        for (const menus::Item &i : menus::mainMenu())
            EXPECT_TRUE(menus::usable(i.name, granted)) << i.name.toStdString();
        EXPECT_EQ(db::scalar(c, "SELECT menuname FROM sys_roleconfig WHERE menuid = 'N43'").toString(), "商品零售出库");
    });
}
