// The main menu as a user meets it: each entry of the product bills, distribution and transfers, replenishment,
// period reports and further master data opens its real window in its show mode, chosen by its captions.
#include "tests/support/main_window.h"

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
