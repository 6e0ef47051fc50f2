// Every window of the back office that the main menu or the kind registry opens is either run by a door table (its
// writes under every COMMIT fault, tests/support/door_windows.h) or named below with why it has no rows.
#include "apps/vexoffice/startup.h"
#include "bills/kind_registry.h"
#include "common/forms.h"
#include "common/menumodel.h"
#include "tests/support/door_windows.h"

#include <gtest/gtest.h>

namespace {

// Windows that write nothing to the account set.
const char *const kWriteNothing[] = {
    "TAboutBox",
    "TForm_yxkhxxb",       // 客户信息表: a customer's bills, read
    "TForm_material_yjkc", // 商品库存预警: stock below its warning level, read
    "TForm_thh_cx", "TForm_sunhuai_cx", // the product bills' line queries
    "TForm_dqkc", "TForm_mdkc",         // stock now, of the rooms and of a shop
    "TForm_kcls_cx2",      // 产品库存流水查询: a product's stock ledger, read
    "TForm_stock_moneycx", // 欠采购商款查询: what is owed to suppliers, read
    "TForm_yxrbb",         // 原材料日报表: the raw-material daily rows, read
    "TForm_back",          // 系统数据备份: copies the set into a file
};

// Windows that write with no row in a door table, each with why.
const char *const kWithoutRows[] = {
    // Grids that post their rows themselves: rows in the grid door table.
    "TForm_storetype", "TForm_ysgl", "TForm_pos_set",
    // 条码打印列表: writes the workstation's own label list, not the set.
    "TForm_tmprint",
    // 系统数据恢复: replaces the whole set from a file, no COMMIT of a window's write.
    "TForm_restore",
    // Store-side heads whose other kinds' rows are in tests/distribution (TForm_nbcgrk, TForm_pl_pf).
    "TForm_nbplth", "TForm_nbdbc", "TForm_nbdbr", "TForm_dbr",
    // Replenishment heads whose requests' rows are in tests/replenishment (TForm_buhuo_nbcgrk, TForm_buhuo_nbdbr).
    "TForm_buhuo_nbplth", "TForm_buhuo_plnbfh", "TForm_buhuo_nbdbc", "TForm_buhuo_pltuihuo",
};

QStringList registryWindows()
{
    QStringList out;
    for (const menus::Item &i : menus::mainMenu())
        if (i.action == menus::Action::OpenForm && !out.contains(i.formClass))
            out << i.formClass;
    for (const bills::RegisteredKind &k : bills::registeredKinds())
        if (!out.contains(k.kind->formClass))
            out << k.kind->formClass;
    return out;
}

QStringList listed(const char *const *begin, const char *const *end)
{
    QStringList out;
    for (auto n = begin; n != end; ++n)
        out << QString::fromLatin1(*n);
    return out;
}

} // namespace

TEST(DoorCoverage, EveryWindowThatWritesHasDoorRows)
{
    vexoffice::registerAllForms();
    const QStringList windows = registryWindows();
    const QStringList covered = vextest::coveredWindows();
    const QStringList nothing = listed(std::begin(kWriteNothing), std::end(kWriteNothing));
    const QStringList withoutRows = listed(std::begin(kWithoutRows), std::end(kWithoutRows));
    for (const QString &w : windows) {
        const int places = int(covered.contains(w)) + int(nothing.contains(w)) + int(withoutRows.contains(w));
        EXPECT_EQ(places, 1) << w.toStdString()
                             << (places ? " is in more than one list" : " writes in no door table and is not listed");
    }
    // Every name listed is a window of the registry (a renamed or removed window is taken off the lists).
    for (const QString &n : covered + nothing + withoutRows)
        EXPECT_TRUE(windows.contains(n)) << n.toStdString() << " is not a window of the menus or the kind registry";
    forms::unregisterAll();
}
