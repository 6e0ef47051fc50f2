// The main menu as a user meets it: each entry of the product bills, distribution and transfers, replenishment,
// period reports and further master data opens its real window in its show mode, chosen by its captions; the windows
// the program makes at start-up come after it has started and are found through their globals; every entry of the
// report catalogue opens from its menu entry as a window of its own class.
#include "masterdata/categories.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/layout.h"
#include "platform/ui/window.h"
#include "reports/daily_reports.h"
#include "reports/query_window.h"
#include "reports/report_catalogue.h"
#include "shell/admin/logtab.h"
#include "tests/support/main_window.h"
#include "tests/support/seeding.h"

#include <QDialog>

namespace {

struct EntryCase {
    QStringList path;
    const char *window;
};

void PrintTo(const EntryCase &c, std::ostream *os) { *os << c.path.join(" > ").toStdString(); }

const EntryCase kEntries[] = {
    {{"业务管理", "产品进仓处理"}, "TForm_store"},
    {{"产品采购", "厂家直发订货"}, "TForm_cjzf"},
    {{"产品采购", "厂家直发入库"}, "TForm_cjzf2"},
    {{"产品采购", "产品退货出库"}, "TForm_outstore"},
    {{"产品采购", "调换货物单"}, "TForm_thh"},
    {{"产品采购", "产品损坏记录"}, "TForm_sunhuai"},
    {{"产品采购", "调换货查询"}, "TForm_thh_cx"},
    {{"产品采购", "损坏查询"}, "TForm_sunhuai_cx"},
    {{"配送调拨", "内部采购入库"}, "TForm_nbcgrk"},
    {{"配送调拨", "内部配送出库"}, "TForm_pl_pf"},
    {{"配送调拨", "内部批量退货"}, "TForm_nbplth"},
    {{"配送调拨", "调拨出库单"}, "TForm_nbdbc"},
    {{"配送调拨", "调拨入库单"}, "TForm_nbdbr"},
    {{"配送调拨", "产品调拨入库单"}, "TForm_dbr"},
    {{"补货业务", "内部进货申请单"}, "TForm_buhuo_nbcgrk"},
    {{"补货业务", "批量调拨入申请单"}, "TForm_buhuo_nbdbr"},
    {{"补货业务", "内部退货申请单"}, "TForm_buhuo_nbplth"},
    {{"补货业务", "省公司配货单"}, "TForm_buhuo_plnbfh"},
    {{"补货业务", "调拨发货单"}, "TForm_buhuo_nbdbc"},
    {{"补货业务", "向厂家退货配货单"}, "TForm_buhuo_pltuihuo"},
    {{"业务报表", "期间报表及查询", "产品日报表"}, "TForm_rbb"},
    {{"业务报表", "期间报表及查询", "产品月报表"}, "TForm_ybb"},
    {{"业务报表", "期间报表及查询", "产品年报表"}, "TForm_nbb"},
    {{"业务报表", "期间报表及查询", "原材料日报表"}, "TForm_yxrbb"},
    {{"业务报表", "期间报表及查询", "当前库存"}, "TForm_dqkc"},
    {{"业务报表", "期间报表及查询", "门店库存查询"}, "TForm_mdkc"},
    {{"业务报表", "期间报表及查询", "镜片库存统计"}, "TForm_jpkctj"},
    {{"业务报表", "期间报表及查询", "产品价格查询"}, "TForm_cpjg_cx"},
    {{"业务报表", "期间报表及查询", "产品库存流水查询"}, "TForm_kcls_cx2"},
    {{"业务报表", "期间报表及查询", "欠采购商款查询"}, "TForm_stock_moneycx"},
    {{"基本信息", "其他基本资料", "镜片范围分类"}, "TForm_jpfwfl"},
    {{"基本信息", "其他基本资料", "价格定义表"}, "TForm_jj_jgdyb"},
    {{"基本信息", "其他基本资料", "产品目录列表"}, "TForm_yxcpmxb"},
    {{"基本信息", "其他基本资料", "客户信息表"}, "TForm_yxkhxxb"},
    {{"基本信息", "其他基本资料", "下属部门列表"}, "TForm_clbmgl"},
    {{"基本信息", "其他基本资料", "内部部门领料登记"}, "TForm_clbmll"},
};

} // namespace

class MenuEntry : public vextest::MainWindowTest, public ::testing::WithParamInterface<EntryCase> {};

// Modal windows are shown through the script and closed by it; modeless ones stay open beside the main window.
TEST_P(MenuEntry, OpensItsWindowInItsShowMode)
{
    const EntryCase &c = GetParam();
    grantAll(QStringLiteral("admin"));
    TForm_Main *main = logIn();
    const forms::FormClass *cls = forms::find(QLatin1String(c.window));
    ASSERT_NE(cls, nullptr);
    QString modal;
    if (cls->showMode == forms::ShowMode::Modal)
        script().modal([&modal](QDialog *d) { modal = d->metaObject()->className(); });
    QWidget *opened = vextest::chooseMenu(main, c.path);
    if (cls->showMode == forms::ShowMode::Modal) {
        EXPECT_EQ(modal, c.window);
        EXPECT_EQ(opened, nullptr);
    } else {
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->metaObject()->className(), QLatin1String(c.window));
        opened->close();
    }
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
    for (const auto &m : script().messages())
        EXPECT_NE(m.kind, "error") << m.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(MainMenu, MenuEntry, ::testing::ValuesIn(kEntries));

namespace {

// The captions of the menus down to an item, and the item's own.
QStringList captionPath(const menus::Item &item)
{
    QStringList path{item.caption};
    for (const QString &name : menus::ancestors(item.name))
        path.prepend(menus::find(name)->caption);
    return path;
}

} // namespace

class CatalogueEntry : public vextest::MainWindowTest {};

// Every entry of the report catalogue is a window of the menu: its entry opens, in the entry's show mode, the query
// window of that entry under the entry's class, which keeps its grid's layout under that class.
TEST_F(CatalogueEntry, OpensFromItsMenuEntryAsAWindowOfItsOwnClass)
{
    grantAll(QStringLiteral("admin"));
    TForm_Main *main = logIn();
    for (const reports::QueryDesc &d : reports::catalogue()) {
        SCOPED_TRACE(d.className.toStdString());
        const menus::Item *item = nullptr;
        for (const menus::Item &i : menus::mainMenu())
            if (!item && i.action == menus::Action::OpenForm && i.formClass == d.className)
                item = &i;
        ASSERT_NE(item, nullptr) << "no menu entry opens it";
        EXPECT_EQ(item->show == menus::Show::Modal, d.showMode == forms::ShowMode::Modal);
        bool checked = false;
        const auto check = [&](QWidget *w) {
            auto *q = dynamic_cast<reports::QueryWindow *>(w);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(ui::windowClassName(q), d.className);
            EXPECT_EQ(q->windowTitle(), d.caption);
            EXPECT_EQ(q->desc().procedure, d.procedure);
            EXPECT_EQ(grid::GridLayoutKeyName(q->Grid), d.className + d.gridName);
            checked = true;
        };
        script().clear();
        if (item->show == menus::Show::Modal) {
            script().modal([&](QDialog *dlg) {
                check(dlg);
                dlg->reject();
            });
            EXPECT_EQ(vextest::chooseMenu(main, captionPath(*item)), nullptr);
        } else {
            QWidget *w = vextest::chooseMenu(main, captionPath(*item));
            check(w);
            if (w)
                w->close();
        }
        EXPECT_TRUE(checked);
        EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
        for (const auto &m : script().messages())
            EXPECT_NE(m.kind, "error") << m.text.toStdString();
    }
}

class MenuReach : public vextest::MainWindowTest {};

// A user sees a new entry only with its right and the right of each menu above it, as every other entry.
TEST_F(MenuReach, NewEntriesFollowTheMenuRights)
{
    grant(QStringLiteral("admin"), {QStringLiteral("N101"), QStringLiteral("N106"), QStringLiteral("N16"),
                                    QStringLiteral("N121")});
    TForm_Main *main = logIn();
    EXPECT_TRUE(vextest::menuEntry(main, {"配送调拨", "调拨出库单"})->isVisible());
    EXPECT_FALSE(vextest::menuEntry(main, {"配送调拨", "调拨入库单"})->isVisible());
    EXPECT_FALSE(vextest::menuEntry(main, {"产品采购"})->isVisible());
    // 产品日报表 is granted, its sub-menu 期间报表及查询 (N120) is not.
    EXPECT_FALSE(vextest::menuEntry(main, {"业务报表", "期间报表及查询"})->isVisible());
    EXPECT_FALSE(main->MenuItemUsable(QStringLiteral("N121")));
}

// A window reached from another window's button needs its own menu right, as from the menu: the room picker of the
// purchase receipt offers 增加仓库, which opens 库房设置 (N15) only for a user who may use that entry.
class RightsOnEveryPath : public vextest::MainWindowTest {
protected:
    // Opens 商品采购入库 from the menu as "clerk" and presses the room picker's add button in it; the window that
    // button opens, if any, is recorded.
    QString addRoomFromTheReceipt(const QStringList &rights)
    {
        grant(QStringLiteral("clerk"), rights);
        TForm_Main *main = logIn(QStringLiteral("clerk"));
        QString opened;
        script().modal([](QDialog *receipt) {
            vextest::click(receipt, QStringLiteral("Button3"));
            vextest::click(receipt, QStringLiteral("BitBtn2"));
        });
        script().modal([&opened](QDialog *d) { opened = d->metaObject()->className(); });
        vextest::chooseMenu(main, {"业务管理", "商品采购入库"});
        return opened;
    }
};

TEST_F(RightsOnEveryPath, PickerAddButtonRefusesAWindowWithoutItsMenuRight)
{
    EXPECT_EQ(addRoomFromTheReceipt({QStringLiteral("N6"), QStringLiteral("N10")}), QString());
    EXPECT_EQ(script().texts(), QStringList{"您没有使用“库房设置”的权限！"});
}

TEST_F(RightsOnEveryPath, PickerAddButtonOpensAWindowWithItsMenuRight)
{
    EXPECT_EQ(addRoomFromTheReceipt({QStringLiteral("N6"), QStringLiteral("N10"), QStringLiteral("N1"),
                                     QStringLiteral("N15")}),
              "TForm_storeroom1");
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
}

// Every button of a window that opens another window checks that window's menu right: a clerk who holds the first
// window's right alone is refused the second, and with its right too gets it.
namespace {

struct ButtonCase {
    const char *what;
    QStringList path;          // the menu entry of the window with the button
    QStringList rights;        // the clerk's right to it, with the menus above it
    bool modal;                // how the menu opens that window
    std::function<void(QWidget *)> press;
    const char *target;        // the window the button opens
    QStringList targetRights;  // its menu entry, with the menus above it
    const char *refusal;
};

void pressButton(QWidget *w, const char *name) { vextest::click(w, QLatin1String(name)); }

const ButtonCase kButtons[] = {
    {"价格定义表: 增加单位", {"基本信息", "其他基本资料", "价格定义表"}, {"N1", "N135", "N137"}, true,
     [](QWidget *w) { pressButton(w, "BitBtn1"); }, "TForm_ghsxx", {"N68"}, "您没有使用“供货商信息”的权限！"},
    {"欠采购商款查询: 增加单位", {"业务报表", "期间报表及查询", "欠采购商款查询"}, {"N16", "N120", "N132"}, false,
     [](QWidget *w) { pressButton(w, "BitBtn4"); }, "TForm_yxprovider", {"N1", "N9"}, "您没有使用“顾客信息”的权限！"},
    {"客户信息表: 增加单位", {"基本信息", "其他基本资料", "客户信息表"}, {"N1", "N135", "N140"}, false,
     [](QWidget *w) { pressButton(w, "BitBtn1"); }, "TForm_yxprovider", {"N9"}, "您没有使用“顾客信息”的权限！"},
    {"客户信息表: a partner's row", {"基本信息", "其他基本资料", "客户信息表"}, {"N1", "N135", "N140"}, false,
     [](QWidget *w) {
         pressButton(w, "BitBtn_save"); // 查询: the customers, the walk-in customer first
         auto *grid = w->findChild<grid::DataGrid *>(QStringLiteral("DBGridEh1"));
         ASSERT_NE(grid, nullptr);
         grid->setCurrentRow(0);
         emit grid->doubleClicked();
     },
     "TForm_yxprovider", {"N9"}, "您没有使用“顾客信息”的权限！"},
    {"供货商信息: 增加产品", {"基本信息", "供货商信息"}, {"N1", "N68"}, true,
     [](QWidget *w) { pressButton(w, "BitBtn5"); }, "TForm_xlpjmxb", {"N11"}, "您没有使用“商品目录”的权限！"},
    {"员工管理: 增加部门", {"基本信息", "员工管理"}, {"N1", "N35"}, true,
     [](QWidget *w) { pressButton(w, "BitBtn1"); }, "TForm_gzbmgl", {"N46"}, "您没有使用“部门设置”的权限！"},
    {"商品目录: 商品类别", {"基本信息", "商品目录"}, {"N1", "N11"}, true,
     [](QWidget *w) { pressButton(w, "Button1"); }, "TForm_clztb", {"N32"}, "您没有使用“商品类别”的权限！"},
    {"镜片库存统计: 增加单位", {"业务报表", "期间报表及查询", "镜片库存统计"}, {"N16", "N120", "N128"}, true,
     [](QWidget *w) { pressButton(w, "BitBtn1"); }, "TForm_ghsxx", {"N1", "N68"}, "您没有使用“供货商信息”的权限！"},
};

void PrintTo(const ButtonCase &c, std::ostream *os) { *os << c.what; }

} // namespace

class ButtonRights : public vextest::MainWindowTest, public ::testing::WithParamInterface<ButtonCase> {
protected:
    // Opens the case's window from the menu as "clerk" and presses its button; answers whether the target opened.
    bool pressAs(const QStringList &rights)
    {
        const ButtonCase &c = GetParam();
        vextest::seed(db(), "DELETE FROM sys_roleconfig WHERE roleid = 'clerk'");
        grant(QStringLiteral("clerk"), rights);
        TForm_Main *main = logIn(QStringLiteral("clerk"));
        script().clear();
        bool opened = false;
        const QString target = QLatin1String(c.target);
        // A target that opens modal meets no answer in the script (it is recorded and closed); one that opens
        // modeless is found among the windows.
        const auto pressIn = [&](QWidget *w) {
            c.press(w);
            opened = script().unexpected().join('|').contains(QStringLiteral("modal ") + target)
                     || !forms::instances(target).isEmpty();
        };
        if (c.modal) {
            script().modal([&](QDialog *d) {
                pressIn(d);
                d->reject();
            });
            vextest::chooseMenu(main, c.path);
        } else {
            QWidget *w = vextest::chooseMenu(main, c.path);
            EXPECT_NE(w, nullptr);
            if (w) {
                pressIn(w);
                w->close();
            }
        }
        return opened;
    }
};

TEST_P(ButtonRights, RefusedWithoutTheTargetsRightOpenedWithIt)
{
    const ButtonCase &c = GetParam();
    EXPECT_FALSE(pressAs(c.rights));
    EXPECT_TRUE(script().texts().contains(QString::fromUtf8(c.refusal))) << script().texts().join('|').toStdString();
    EXPECT_TRUE(pressAs(c.rights + c.targetRights)) << script().texts().join('|').toStdString();
    EXPECT_FALSE(script().texts().contains(QString::fromUtf8(c.refusal)));
}

INSTANTIATE_TEST_SUITE_P(OtherWindows, ButtonRights, ::testing::ValuesIn(kButtons));

// ---- Every window has a way in ---------------------------------------------------------------------------------------

namespace {

// The windows that no main-menu entry opens: each is opened by a button of another window.
struct Child {
    const char *window;
    const char *parent;
    const char *button;
};

const Child kChildren[] = {
    {"TForm_qkjl", "TForm_store", "Button2"},
    {"TForm_plrk", "TForm_cjzf2", "BitBtn_pljpth"},
    {"TForm_plrk_jj", "TForm_cjzf2", "BitBtn_pljzjj"},
    {"TForm_cjzf_jp", "TForm_cjzf", "BitBtn_pljpth"},
    {"TForm_cjzf_jj", "TForm_cjzf", "BitBtn_pljzjj"},
    {"TForm_store_thh", "TForm_thh_cx", "BitBtn_view"},
    {"TForm_store_sunhuaicx", "TForm_sunhuai_cx", "BitBtn_view"},
    {"TForm_nbplrk_jp", "TForm_nbcgrk", "BitBtn_pljzjp"},
    {"TForm_nbplrk_jj", "TForm_nbcgrk", "BitBtn_pljzjj"},
    {"TForm_nbplth_jp", "TForm_nbplth", "BitBtn_pljzjp"},
    {"TForm_nbplth_jj", "TForm_nbplth", "BitBtn_pljzjj"},
    {"TForm_nbdbc_jp", "TForm_nbdbc", "BitBtn_pljzjp"},
    {"TForm_nbdbc_jj", "TForm_nbdbc", "BitBtn_pljzjj"},
    {"TForm_pldbck_jp", "TForm_nbdbc", "BitBtn_pldbckjp"},
    {"TForm_pldbck_jj", "TForm_nbdbc", "BitBtn_pldbckjj"},
    {"TForm_nbdbr_jp", "TForm_nbdbr", "BitBtn_pljzjp"},
    {"TForm_nbdbr_jj", "TForm_nbdbr", "BitBtn_pljzjj"},
    {"TForm_pldbrk_jp", "TForm_dbr", "BitBtn_pljzjp"},
    {"TForm_pldbrk_jj", "TForm_dbr", "BitBtn_pljzjj"},
    {"TForm_buhuo_nbplrk_jp", "TForm_buhuo_nbcgrk", "BitBtn_pljzjp"},
    {"TForm_buhuo_nbplrk_jj", "TForm_buhuo_nbcgrk", "BitBtn_pljzjj"},
    {"TForm_buhuo_nbdbr_jp", "TForm_buhuo_nbdbr", "BitBtn_pljzjp"},
    {"TForm_buhuo_nbdbr_jj", "TForm_buhuo_nbdbr", "BitBtn_pljzjj"},
    {"TForm_buhuo_nbdbc_jp", "TForm_buhuo_nbdbc", "BitBtn_pljzjp"},
    {"TForm_buhuo_nbdbc_jj", "TForm_buhuo_nbdbc", "BitBtn_pljzjj"},
    {"TForm_buhuo_nbplth_jp", "TForm_buhuo_nbplth", "BitBtn_pljzjp"},
    {"TForm_buhuo_nbplth_jj", "TForm_buhuo_nbplth", "BitBtn_pljzjj"},
    {"TForm_buhuo_pljpth", "TForm_buhuo_pltuihuo", "BitBtn_pljzjp"},
    {"TForm_buhuo_pljjth", "TForm_buhuo_pltuihuo", "BitBtn_pljzjj"},
    {"TForm_thcpxz", "TForm_buhuo_pltuihuo", "Button5"},
    {"TForm_buhuo_plnbfh_jp", "TForm_buhuo_plnbfh", "BitBtn_pljzjp"},
    {"TForm_buhuo_plnbfh_jj", "TForm_buhuo_plnbfh", "BitBtn_pljzjj"},
    {"TForm_plpf_jp", "TForm_pl_pf", "BitBtn_pldbcjp"},
    {"TForm_plpf_jj", "TForm_pl_pf", "BitBtn_pldbcjj"},
    {"TForm_pljpth", "TForm_outstore", "BitBtn_pljpth"},
    {"TForm_pljjth", "TForm_outstore", "BitBtn_pljjth"},
    // The stocktake's 批量录入: the goods picked are posted as counted lines.
    {"TForm_SelMaterial", "TForm_sppd", "BitBtn_plrl"},
    // 查看明细 of the detail queries whose rows are the viewers' bills.
    {"TForm_storexs", "TForm_cx_spcgmx", "BitBtn_view"},
    {"TForm_store_pd", "TForm_cx_ckkdmx", "BitBtn_view"},
    {"TForm_nboutstorexs", "TForm_cx_zmkcmx", "BitBtn_view"},
    {"TForm_dbrmx", "TForm_cx_zmkcmx", "BitBtn_view"},
};

// Registered windows that still have no way in, each for its reason (none at present).
const QStringList kWithoutWayIn;

QSet<QString> menuWindows()
{
    QSet<QString> out;
    for (const menus::Item &i : menus::mainMenu())
        if (i.action == menus::Action::OpenForm)
            out << i.formClass;
    return out;
}

} // namespace

class WayIn : public vextest::MainWindowTest {};

// Every registered window is opened by a menu entry or by a shown button of a window that has a way in itself.
TEST_F(WayIn, EveryRegisteredWindowIsReachedFromTheMenu)
{
    QSet<QString> reached = menuWindows();
    QHash<QString, const Child *> children;
    for (const Child &c : kChildren)
        children.insert(QLatin1String(c.window), &c);
    // A child is reached once its parent is; the list may name a child's child.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Child &c : kChildren)
            if (!reached.contains(QLatin1String(c.window)) && reached.contains(QLatin1String(c.parent))) {
                reached << QLatin1String(c.window);
                grew = true;
            }
    }
    const QSet<QString> without(kWithoutWayIn.begin(), kWithoutWayIn.end());
    for (const QString &cls : forms::registeredClasses()) {
        if (without.contains(cls)) {
            EXPECT_FALSE(reached.contains(cls)) << cls.toStdString() << " has a way in now: take it off the list";
            continue;
        }
        EXPECT_TRUE(reached.contains(cls)) << cls.toStdString() << " has no way in";
    }
    for (const QString &cls : reached)
        EXPECT_TRUE(forms::isRegistered(cls)) << cls.toStdString() << " is opened but not registered";
}

// The opening button of each child is on its parent and shown with it.
TEST_F(WayIn, EachChildsButtonIsShownOnItsParent)
{
    for (const Child &c : kChildren) {
        QWidget *parent = forms::create(QLatin1String(c.parent), nullptr);
        ASSERT_NE(parent, nullptr) << c.parent;
        auto *button = parent->findChild<QAbstractButton *>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr) << c.parent << " has no " << c.button << " for " << c.window;
        EXPECT_TRUE(button->isVisibleTo(parent)) << c.parent << "." << c.button << " is hidden";
        delete parent;
    }
}

class StartupWindows : public vextest::MainWindowTest {
protected:
    void TearDown() override
    {
        forms::destroyStartupInstances();
        vextest::MainWindowTest::TearDown();
    }
};

namespace {

// A window of the application of a class, looked for without the registry (which would make a pending one).
QWidget *topLevelOf(const QString &className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (ui::windowClassName(w) == className)
            return w;
    return nullptr;
}

} // namespace

// The start makes none of them; a window reading one through the registry finds it at once, and the turns of the
// message loop make the others, each named by its global (a query window, which has none, by its class), owned by
// the application and hidden.
TEST_F(StartupWindows, ComeAfterTheStartAndTheirGlobalsNameThem)
{
    forms::createStartupInstancesWhenIdle();
    QWidget *logtab = forms::newest(QStringLiteral("TForm_logtab"));
    ASSERT_NE(logtab, nullptr);
    EXPECT_EQ(Form_logtab.data(), logtab);
    const auto query = [] { return topLevelOf(QStringLiteral("TForm_cx_khxsmx")); };
    const auto allMade = [&] { return query() && Form_clztb && Form_rbb; };
    for (int turn = 0; turn < 200 && !allMade(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(allMade());
    for (QWidget *w : QList<QWidget *>{query(), Form_clztb, Form_rbb, Form_logtab}) {
        EXPECT_EQ(forms::newest(ui::windowClassName(w)), w);
        EXPECT_EQ(w->parent(), nullptr);
        EXPECT_FALSE(w->isVisible());
    }
    EXPECT_EQ(Form_logtab.data(), logtab); // made once
    forms::destroyStartupInstances();
    EXPECT_FALSE(query() || Form_clztb || Form_rbb || Form_logtab);
}
