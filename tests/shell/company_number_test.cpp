// A company without a number, logged in to a set as `vexdb create` makes it (or as an older program left it, the
// company row holding NULL): the windows that keep records under the company's number save and show them, and when
// 系统信息设置 later gives the company its number the records stay in their windows.
#include "masterdata/customers.h"
#include "masterdata/lens_ranges.h"
#include "masterdata/price_definitions.h"
#include "masterdata/suppliers.h"
#include "platform/grid/dataset.h"
#include "platform/ui/picker.h"
#include "shell/admin/info.h"
#include "tests/shell/shell_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace shelltest;
using vextest::click;
using vextest::type;

namespace {

// The texts of the tree's nodes under its root, in order.
QStringList nodes(QWidget *window)
{
    auto *tree = vextest::find<QTreeWidget>(window, QStringLiteral("TreeView1"));
    QStringList out;
    if (tree && tree->topLevelItemCount() > 0)
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            out << tree->topLevelItem(0)->child(i)->text(0);
    return out;
}

void clickNode(QWidget *window, const QString &text)
{
    auto *tree = vextest::find<QTreeWidget>(window, QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    const auto found = tree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << "no node " << text.toStdString();
    emit tree->itemClicked(found.first(), 0);
}

// How the set's company row came to have no number.
enum class Made { ByCreate, ByOlderProgram };

} // namespace

class CompanyWithoutNumber : public OfficeTest, public ::testing::WithParamInterface<Made> {
protected:
    // A set made as `vexdb create` makes one, current in the catalogue, logged in as its administrator. A set of an
    // older program holds NULL in the company row and in the records it stored under no number.
    void startOnNewSet()
    {
        demoOnly();
        const QString set = unique(QStringLiteral("nonumber"));
        accountsets::Catalogue cat(env->server);
        cat.create(set, QStringLiteral("无编号帐套"), QStringLiteral("admin"), sys::MD5Hex(QStringLiteral("admin")), false);
        env->sets << set;
        cat.use(set);
        env->withSet(set, [](QSqlDatabase c) {
            vextest::seed(c, "INSERT INTO storetype (lxbh, lxmc) VALUES ('01', '仓库')");
            vextest::seed(c, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('R1', '一号库', '01')");
            vextest::seed(c, "INSERT INTO material_list (material_id, material_name, class_id, class_name, "
                             "material_unit, jj) VALUES ('01_G1_A1-1.00-0.50', '单光镜片', '01', '镜片', '片', 10)");
            vextest::seed(c, "INSERT INTO material_list_room (room_id, material_id, current_num) "
                             "VALUES ('R1', '01_G1_A1-1.00-0.50', 2)");
            if (GetParam() == Made::ByOlderProgram) {
                vextest::seed(c, "UPDATE factory_info SET factory_id = NULL");
                vextest::seed(c, "UPDATE provider SET factory_id = NULL");
                vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name, factory_id) "
                                 "VALUES ('100000001', '1', '旧供方', NULL)");
            }
        });
        start();
        ASSERT_FALSE(ProgramEndRequested()) << script->texts().join('|').toStdString();
        script->clear();
    }
    QVariant value(const QString &sql, const QVariantList &params = {}) const
    {
        return db::scalar(DM->ADOConnection, sql, params);
    }
};

TEST_P(CompanyWithoutNumber, RecordsAreSavedShownAndKeptWhenTheCompanyGetsItsNumber)
{
    startOnNewSet();
    EXPECT_EQ(main->FactoryId, "");
    const QString older = GetParam() == Made::ByOlderProgram ? QStringLiteral("100000001|旧供方") : QString();

    // A supplier and what it supplies.
    TForm_ghsxx suppliers;
    suppliers.show();
    click(&suppliers, "BitBtn_add");
    const QString supplier = suppliers.Edit_xssbm->text();
    type(&suppliers, "Edit_xssmc", "远大光学");
    script->answer(true); // go on with its goods
    click(&suppliers, "BitBtn_save");
    EXPECT_TRUE(script->hasText("保存成功！")) << script->texts().join('|').toStdString();
    EXPECT_TRUE(nodes(&suppliers).contains(supplier + "|远大光学")) << nodes(&suppliers).join(',').toStdString();
    type(&suppliers, "Edit_cl_name", "单光");
    click(&suppliers, "Button4");
    click(&suppliers, "BitBtn7");
    type(&suppliers, "Edit_cl_dj", "8");
    click(&suppliers, "BitBtn1");
    EXPECT_EQ(script->lastText(), "插入成功！");
    EXPECT_EQ(suppliers.ADOQ2->recordCount(), 1);

    // A customer saved, then changed and saved again.
    TForm_yxprovider customers;
    customers.show();
    click(&customers, "BitBtn_add");
    const QString customer = customers.Edit_xssbm->text();
    type(&customers, "Edit_xssmc", "张三");
    click(&customers, "BitBtn_save");
    EXPECT_EQ(script->lastText(), "保存成功！");
    clickNode(&customers, customer + "|");
    type(&customers, "Edit_dz", "西湖路1号");
    click(&customers, "BitBtn_save");
    EXPECT_EQ(script->lastText(), "保存成功！");
    EXPECT_EQ(value("SELECT provider_addr FROM provider WHERE provider_id = ?", {customer}).toString(), "西湖路1号");

    // The lens range classes list the supplier.
    TForm_jpfwfl ranges;
    ranges.show();
    EXPECT_TRUE(nodes(&ranges).contains(supplier + "|远大光学"));

    // The price definitions select the room's goods and change their issue price.
    TForm_jj_jgdyb prices;
    prices.show();
    type(&prices, "Edit_kfname", "一号");
    click(&prices, "Button1");
    prices.Panel2->choose();
    click(&prices, "BitBtn_query");
    ASSERT_EQ(prices.ADOQ1->recordCount(), 1);
    prices.CheckBox1->click();
    type(&prices, "Edit_ckjg", "50");
    click(&prices, "Button2");
    EXPECT_EQ(script->lastText(), "已修改1个商品的价格！");

    // 系统信息设置 gives the company its number; every record stays in its window.
    TForm_info info;
    info.show();
    type(&info, "Edit_bh", "01");
    click(&info, "BitBtn_save");
    EXPECT_EQ(script->lastText(), "修改成功！");
    EXPECT_EQ(main->FactoryId, "01");

    TForm_ghsxx suppliersAfter;
    suppliersAfter.show();
    QStringList expected{supplier + "|远大光学"};
    if (!older.isEmpty())
        expected.prepend(older); // stored under NULL by the older program: it takes the number too
    EXPECT_EQ(nodes(&suppliersAfter), expected);
    clickNode(&suppliersAfter, supplier + "|");
    EXPECT_EQ(suppliersAfter.ADOQ2->recordCount(), 1);

    TForm_yxprovider customersAfter;
    customersAfter.show();
    clickNode(&customersAfter, customer + "|");
    type(&customersAfter, "Edit_dz", "西湖路2号");
    click(&customersAfter, "BitBtn_save");
    EXPECT_EQ(script->lastText(), "保存成功！");
    EXPECT_EQ(value("SELECT factory_id || provider_addr FROM provider WHERE provider_id = ?", {customer}).toString(),
              "01西湖路2号");

    TForm_jpfwfl rangesAfter;
    rangesAfter.show();
    EXPECT_EQ(nodes(&rangesAfter), expected);
    EXPECT_TRUE(script->unexpected().isEmpty()) << script->texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sets, CompanyWithoutNumber, ::testing::Values(Made::ByCreate, Made::ByOlderProgram),
                         [](const auto &info) {
                             return std::string(info.param == Made::ByCreate ? "MadeByCreate" : "MadeByOlderProgram");
                         });
