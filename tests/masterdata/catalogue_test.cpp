// The price definitions, finished products, partner queries and department windows driven as a user would, and
// their place in the form registry.
#include "masterdata/departments.h"
#include "masterdata/masterdata.h"
#include "masterdata/partner_query.h"
#include "masterdata/price_definitions.h"
#include "masterdata/products.h"
#include "masterdata/customers.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/grid_report.h"
#include "platform/report/report.h"
#include "common/forms.h"
#include "tests/masterdata/masterdata_fixture.h"
#include "tests/support/seeding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTreeWidget>

using vextest::choose;
using vextest::click;
using vextest::type;

namespace {
// Gathers one field's display text from every record in record order, so a whole column can be
// compared with a list at once.
QStringList column(grid::Dataset *ds, const char *field)
{
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->displayText(r, ds->fieldIndex(QString::fromLatin1(field)));
    return out;
}
} // namespace

// Adds seeding helpers to MasterTest: a room, goods stocked in a room, and decimal read-back.
class CatalogueTest : public MasterTest {
protected:
    // Sets up one store type 01 and room R1, named 一号库, which the windows find when "一号" is typed.
    void rooms()
    {
        put("storetype", {{"lxbh", "01"}, {"lxmc", "仓库"}});
        put("storeroom", {{"room_id", "R1"}, {"room_name", "一号库"}, {"lxbh", "01"}});
    }
    // Adds goods named 镜片 plus its code, with a stock of 2 in the given room (R1 unless told
    // otherwise).
    void stocked(const QString &code, const QString &room = "R1")
    {
        goods(code, QStringLiteral("镜片") + code);
        put("material_list_room", {{"room_id", room}, {"material_id", code}, {"current_num", 2}});
    }
    // Reads a query's first value as a db::Decimal and returns its text, so money compares as "50"
    // or "2.5".
    QString num(const QString &sql, const QVariantList &p = {})
    {
        return db::Decimal::fromVariant(value(sql, p)).toString();
    }
};

// Only rows this user marked in the queried room and supplier change price. Each refused price
// leaves every stored price as it was.
TEST_F(CatalogueTest, PriceDefinitionsChangeExactlyTheMarkedGoodsOfThisUser)
{
    rooms();
    put("storeroom", {{"room_id", "R2"}, {"room_name", "二号库"}, {"lxbh", "01"}});
    for (const char *code : {"01_G1_A1-1.00-0.50", "01_G1_A1-2.00-0.50", "0XG1YZ", "01_G2_A1-1.00-0.50"})
        stocked(QString::fromLatin1(code));
    // This code carries the supplier G1, but the goods are stocked in R2, so a query of R1 must
    // leave them out.
    stocked("01_G1_A1-3.00-0.50", "R2");
    put("provider", {{"provider_id", "G1"}, {"provider_name", "明月"}, {"flag", "1"}});
    // This is another user's mark on one of the goods. Marks are kept per user, so this row must
    // neither count as marked nor be removed; its survival is checked at the end.
    put("material_query", {{"room_id", "A01"}, {"userid", "other"}, {"material_id", "0XG1YZ"}, {"selflag", 1}});
    TForm_jj_jgdyb w;
    w.show();

    // Both the room and supplier codes are still empty, so the query is refused on the room first.
    click(&w, "BitBtn_query");
    EXPECT_EQ(script().lastText(), "库房编号不能为空！");
    type(&w, "Edit_kfname", "一号");
    // Button1 looks rooms up by the typed part of the name, and Panel2's choice fills the room
    // fields. Button7 with Panel5 does the same for the supplier.
    click(&w, "Button1");
    w.Panel2->choose();
    type(&w, "Edit_dwname", "明月");
    click(&w, "Button7");
    w.Panel5->choose();
    EXPECT_EQ(w.Edit_dwbh->text(), "G1");
    click(&w, "BitBtn_query");
    // The supplier code between "_" separators, taken literally: "0XG1YZ" is not one of its goods.
    EXPECT_EQ(column(w.ADOQ1, "material_id"), (QStringList{"01_G1_A1-1.00-0.50", "01_G1_A1-2.00-0.50"}));

    // Nothing marked: no goods change.
    type(&w, "Edit_ckjg", "50");
    click(&w, "Button2");
    EXPECT_EQ(script().lastText(), "已修改0个商品的价格！");
    // One row marked by a double-click; the other user's mark is not ours.
    w.ADOQ1->setCurrentRow(1);
    // Row 1 is the second listed goods, 01_G1_A1-2.00-0.50. Double-clicking it puts "√" in the
    // grid's first column, and that mark is what Button2 acts on.
    emit w.DBGridEh1->doubleClicked();
    EXPECT_EQ(w.DBGridEh1->cellText(1, 0), "√");
    click(&w, "Button2");
    EXPECT_EQ(script().lastText(), "已修改1个商品的价格！");
    EXPECT_EQ(num("SELECT xjjg FROM material_list WHERE material_id = '01_G1_A1-2.00-0.50'"), "50");
    // Edit_ckjg sets only xjjg. phjg keeps its seeded value because the delivery box was left
    // empty.
    EXPECT_NE(num("SELECT phjg FROM material_list WHERE material_id = '01_G1_A1-2.00-0.50'"), "50");
    EXPECT_EQ(num("SELECT xjjg FROM material_list WHERE material_id = '01_G1_A1-1.00-0.50'"), "0");
    EXPECT_EQ(num("SELECT xjjg FROM material_list WHERE material_id = '0XG1YZ'"), "0");
    // The changed price shows in the grid row without running the query again.
    EXPECT_EQ(w.ADOQ1->displayText(1, w.ADOQ1->fieldIndex("xjjg")), "50");

    // 全选 marks every row; the delivery price alone leaves the issue price.
    w.CheckBox1->click();
    // The issue box is emptied, so only the delivery price is applied. "2" counts just the
    // supplier's two listed goods, not 0XG1YZ.
    type(&w, "Edit_ckjg", "");
    type(&w, "Edit_fhjg", "60");
    click(&w, "Button2");
    EXPECT_EQ(script().lastText(), "已修改2个商品的价格！");
    EXPECT_EQ(num("SELECT phjg FROM material_list WHERE material_id = '01_G1_A1-1.00-0.50'"), "60");
    // The row marked earlier keeps its issue price of 50, because an empty box changes nothing.
    EXPECT_EQ(num("SELECT xjjg FROM material_list WHERE material_id = '01_G1_A1-2.00-0.50'"), "50");

    // An issue price SQLite cannot keep to its last decimal is named so there; PostgreSQL stores it.
    const bool lite = engine() == db::Engine::SQLite;
    // This is sixteen significant digits; the last decimal is what SQLite cannot keep exactly.
    const QString longPrice = QStringLiteral("33333333333333.33");
    // Each row is typed into both boxes and applied in turn. Only the last row can succeed, and
    // only on PostgreSQL, where it writes the long price to both marked goods.
    const struct {
        QString issue, delivery, message;
    } refusals[] = {{"", "", "两个价格不能都为空，请添加价格!"},
                    {"abc", "", "价格必须是不小于0的数字，请重新输入！"},
                    {"", "-2", "价格必须是不小于0的数字，请重新输入！"},
                    {longPrice, "", lite ? unkept("出库价格", longPrice) : "已修改2个商品的价格！"}};
    for (const auto &r : refusals) {
        type(&w, "Edit_ckjg", r.issue);
        type(&w, "Edit_fhjg", r.delivery);
        click(&w, "Button2");
        EXPECT_EQ(script().lastText(), r.message);
    }
    // On SQLite every attempt in the table was refused, so the earlier 50 stands.
    EXPECT_EQ(num("SELECT xjjg FROM material_list WHERE material_id = '01_G1_A1-2.00-0.50'"), lite ? "50" : longPrice);
    // The delivery price of 60 outlives all four attempts: three were refused, and the long issue
    // price came with an empty delivery box.
    EXPECT_EQ(num("SELECT phjg FROM material_list WHERE material_id = '01_G1_A1-1.00-0.50'"), "60");

    // The columns follow the category; a category code of 10 or more changes none.
    put("material_class", {{"class_id", "05"}, {"class_name", "护理液"}});
    // This is called again after category 05 is stored, so ComboBox_dl can offer "05|护理液" before
    // it is chosen.
    w.shown();
    choose(&w, "ComboBox_dl", "05|护理液");
    // Tells whether the grid column bound to a field is visible.
    auto shown = [&](const char *f) { return w.DBGridEh1->column(w.DBGridEh1->columnIndex(f)).visible; };
    // Category 05 shows sehao and hides p_qjds; choosing 01 turns both the other way.
    EXPECT_TRUE(shown("sehao"));
    EXPECT_FALSE(shown("p_qjds"));
    choose(&w, "ComboBox_dl", "01|镜片");
    EXPECT_FALSE(shown("sehao"));
    EXPECT_TRUE(shown("p_qjds"));
    // The other user's mark is still there after every price change above.
    EXPECT_EQ(vextest::count(db(), "material_query", "userid = 'other'"), 1);
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

// The window adds, saves and deletes products shown in a class tree. Codes are trimmed, shares are
// checked, and a product with production or sales records cannot be deleted.
TEST_F(CatalogueTest, ProductCatalogueAddsSavesAndDeletesWithItsGuards)
{
    put("product_class", {{"class_id", "C1"}, {"class_name", "成镜"}});
    put("product", {{"product_id", "P1"}, {"product_name", "老花镜"}, {"class_id", "C1"}});
    TForm_yxcpmxb w;
    w.show();
    // There is one class node holding its products as "code|name" children.
    ASSERT_EQ(w.TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(w.TreeView1->topLevelItem(0)->child(0)->text(0), "P1|老花镜");

    // The code is stored trimmed, so " P1 " is the existing product.
    type(&w, "Edit_cpid", " P1 ");
    type(&w, "Edit_cpmc", "太阳镜");
    choose(&w, "ComboBox_sslx", "C1|成镜");
    click(&w, "BitBtn_add");
    // The trimmed " P1 " collides with the seeded P1.
    EXPECT_EQ(script().lastText(), "该产品编码已经存在，请重新输入");
    type(&w, "Edit_cpid", " P2 ");
    type(&w, "Edit_tc", "一成");
    click(&w, "BitBtn_add");
    // A share that is not a number makes the insert itself fail, with the general failure words.
    EXPECT_EQ(script().lastText(), "事务执行失败！");
    // On SQLite a share it cannot keep to its last decimal is named so.
    const bool lite = engine() == db::Engine::SQLite;
    const QString longAmount = QStringLiteral("33333333333333.33");
    // Only SQLite refuses the long share, and the refused add leaves no P2 row.
    if (lite) {
        type(&w, "Edit_tc", longAmount);
        click(&w, "BitBtn_add");
        EXPECT_EQ(script().lastText(), unkept("提成", longAmount));
        EXPECT_EQ(vextest::count(db(), "product", "product_id = 'P2'"), 0);
    }
    type(&w, "Edit_tc", "");
    // An empty share is stored as 0, as the read-back below shows.
    click(&w, "BitBtn_add");
    EXPECT_EQ(script().lastText(), "插入成功！");
    EXPECT_EQ(value("SELECT product_name FROM product WHERE product_id = 'P2'").toString(), "太阳镜");
    EXPECT_EQ(num("SELECT scale FROM product WHERE product_id = 'P2'"), "0");

    // Child 1 is the new P2. Selecting it loads it for editing and locks the code box, so a save
    // cannot change the key.
    emit w.TreeView1->itemClicked(w.TreeView1->topLevelItem(0)->child(1), 0);
    EXPECT_FALSE(w.Edit_cpid->isEnabled());
    if (lite) {
        type(&w, "Edit_tc", longAmount);
        click(&w, "BitBtn_save");
        EXPECT_EQ(script().lastText(), unkept("提成", longAmount));
        EXPECT_EQ(num("SELECT scale FROM product WHERE product_id = 'P2'"), "0");
    }
    type(&w, "Edit_tc", "2.5");
    click(&w, "BitBtn_save");
    EXPECT_EQ(script().lastText(), "保存成功！");
    EXPECT_EQ(num("SELECT scale FROM product WHERE product_id = 'P2'"), "2.5");

    // Guards, then the delete takes the product's goods with it.
    const struct {
        const char *table, *message;
    } guards[] = {{"product_finish", "该产品有生产记录，删除失败！"}, {"sell_bill_list", "该产品有销售记录，删除失败！"}};
    // For each guard, one row naming P2 is put in its table. P2 is selected again and the
    // confirmation answered yes, and the table's own words refuse the delete. The table is then
    // emptied, so the next guard is tried alone.
    for (const auto &g : guards) {
        put(g.table, {{"product_id", "P2"}});
        emit w.TreeView1->itemClicked(w.TreeView1->topLevelItem(0)->child(1), 0);
        script().answer(true);
        click(&w, "BitBtn_del");
        EXPECT_EQ(script().lastText(), QString::fromUtf8(g.message));
        vextest::seed(db(), QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(g.table)));
    }
    // A row in product_conf does not block the delete; it is removed along with the product.
    put("product_conf", {{"product_id", "P2"}, {"material_id", "M1"}});
    emit w.TreeView1->itemClicked(w.TreeView1->topLevelItem(0)->child(1), 0);
    script().answer(true);
    click(&w, "BitBtn_del");
    EXPECT_EQ(script().lastText(), "数据删除成功！");
    EXPECT_EQ(vextest::count(db(), "product", "product_id = 'P2'"), 0);
    EXPECT_EQ(vextest::count(db(), "product_conf"), 0);
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

// For one customer, each history lists only the bills where the price differs from the one before,
// taken in date order. Agreed prices can be added for the picked goods and deleted.
TEST_F(CatalogueTest, PriceHistoriesListPriceChangesInDateOrderPerUser)
{
    put("product_class", {{"class_id", "C1"}, {"class_name", "成镜"}});
    put("product", {{"product_id", "P1"}, {"product_name", "老花镜"}, {"class_id", "C1"}});
    put("provider", {{"provider_id", "K1"}, {"provider_name", "张三"}, {"flag", "2"}});
    goods("M1", "镜布");
    // Stored out of date order: the history walks them by date (10, 10, 12, 10 lists 10, 12, 10).
    const struct {
        const char *bill, *date;
        int price;
    } sales[] = {{"S3", "2024-03-01", 12}, {"S1", "2024-01-01", 10}, {"S4", "2024-04-01", 10},
                 {"S2", "2024-02-01", 10}};
    for (const auto &s : sales) {
        put("sell_bill", {{"bill_no", s.bill}, {"date1", s.date}, {"provider_id", "K1"}, {"flag", "1"}});
        put("sell_bill_list", {{"bill_no", s.bill}, {"product_id", "P1"}, {"unit_price", s.price}});
        put("store_bill", {{"bill_id", s.bill}, {"input_date", QString::fromLatin1(s.date) + " 10:00:00"},
                           {"provide_id", "K1"}, {"flag", "4"}, {"kclx", "LS"}});
        put("store_bill_list", {{"bill_id", s.bill}, {"material_id", "M1"}, {"unit_price", s.price}});
    }
    // This is another operator's row in the query's working table; it must survive this user's
    // query.
    put("cpbj_mid", {{"czybh", "other"}, {"bill_no", "X"}});
    // This is the one agreed price already stored for P1 with K1, so ADOQuery2 starts with one
    // record.
    put("priceforcustom", {{"product_id", "P1"}, {"bjry", "K1"}, {"clfl", "1"}, {"unit_price", 9}});
    TForm_cpjg_cx w;
    w.show();
    click(&w, "BitBtn1");
    EXPECT_EQ(script().lastText(), "请选择客户!");
    choose(&w, "ComboBox_provide", "K1|张三");
    click(&w, "BitBtn1");
    EXPECT_EQ(script().lastText(), "请选择产品或原材料!");
    type(&w, "Edit_cpid", "P1");
    type(&w, "Edit_yclbh", "M1");
    click(&w, "BitBtn1");
    // S2 repeats S1's price of 10 the day after it, so it is left out. S4 comes back to 10 after
    // 12, so it stays.
    EXPECT_EQ(column(w.ADOQ1, "bill_no"), (QStringList{"S1", "S3", "S4"}));
    EXPECT_EQ(column(w.ADOQ1, "unit_price"), (QStringList{"10", "12", "10"}));
    // The material's store bills walk the same dates and prices, so they list the same three.
    EXPECT_EQ(column(w.ADOQuery1, "bill_id"), (QStringList{"S1", "S3", "S4"}));
    EXPECT_EQ(w.ADOQuery2->recordCount(), 1);
    EXPECT_EQ(vextest::count(db(), "cpbj_mid", "czybh = 'other'"), 1); // another workstation's list stays

    // Agreed prices: added with the picked goods, deleted by number.
    choose(&w, "ComboBox1_clfl", "0原材料");
    // With the raw-material class chosen, Button7 is disabled.
    EXPECT_FALSE(w.Button7->isEnabled());
    type(&w, "Edit_mc1", "镜");
    // Button8 looks goods up by "镜", and Panel5's choice fills Edit_id1.
    click(&w, "Button8");
    w.Panel5->choose();
    EXPECT_EQ(w.Edit_id1->text(), "M1");
    choose(&w, "ComboBox_bjry", "K1|张三");
    // On SQLite a price it cannot keep to its last decimal is named so, and not stored.
    if (engine() == db::Engine::SQLite) {
        const QString longPrice = QStringLiteral("33333333333333.33");
        type(&w, "Edit_dj", longPrice);
        click(&w, "Button9");
        EXPECT_EQ(script().lastText(), unkept("单价", longPrice));
        EXPECT_EQ(vextest::count(db(), "priceforcustom", "product_id = 'M1'"), 0);
    }
    type(&w, "Edit_dj", "8.5");
    click(&w, "Button9");
    EXPECT_EQ(script().lastText(), "信息插入成功！");
    // The clfl '0' stored comes from the "0原材料" choice.
    EXPECT_EQ(vextest::count(db(), "priceforcustom", "product_id = 'M1' AND clfl = '0' AND unit_price = 8.5"), 1);
    // After the query is run again, the list holds the seeded agreed price and the new one.
    click(&w, "BitBtn1");
    EXPECT_EQ(w.ADOQuery2->recordCount(), 2);
    script().answer(true);
    click(&w, "Button11");
    EXPECT_EQ(script().lastText(), "删除成功！");
    EXPECT_EQ(w.ADOQuery2->recordCount(), 1);
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

// The movement list covers only bills dated inside the picked range. The stock total counts every
// movement of the chosen code up to the end date.
TEST_F(CatalogueTest, StockLedgerComparesStoredDatesAndCountsTheChosenCode)
{
    rooms();
    put("product_class", {{"class_id", "C1"}, {"class_name", "成镜"}});
    put("product", {{"product_id", "P1"}, {"product_name", "老花镜"}, {"class_id", "C1"}});
    put("product", {{"product_id", "P2"}, {"product_name", "老花镜"}, {"class_id", "C1"}});
    put("provider", {{"provider_id", "K1"}, {"provider_name", "张三"}, {"flag", "2"}});
    // The opening stock of 5 and an adjustment of −1 for P1 in R1 both enter the total checked
    // below.
    put("product_room", {{"product_id", "P1"}, {"room_id", "R1"}, {"nckc", 5}, {"bnpd", -1}});
    // Going by the list and total checked below, flag 0 counts as stock in, 1 as a sale and 2 as a
    // return. B5 is of P2 and must stay out of P1's figures.
    const struct {
        const char *bill, *date, *flag, *product;
        int amount;
    } lines[] = {{"B1", "2024-01-05", "0", "P1", 10}, {"B2", "2024-02-10", "1", "P1", 3},
                 {"B3", "2024-02-11", "2", "P1", 1},  {"B4", "2024-12-01", "1", "P1", 4},
                 {"B5", "2024-01-06", "0", "P2", 50}};
    for (const auto &l : lines) {
        put("sell_bill", {{"bill_no", l.bill}, {"date1", l.date}, {"provider_id", "K1"}, {"flag", l.flag}});
        put("sell_bill_list", {{"bill_no", l.bill}, {"product_id", l.product}, {"room_id", "R1"}, {"amount", l.amount}});
    }
    // Production on 2024-02-01 falls before the range, so it is missing from the list but still
    // adds 2 to the total.
    put("product_finish", {{"product_id", "P1"}, {"room_id", "R1"}, {"amount", 2}, {"produce_date", "2024-02-01"}});
    TForm_kcls_cx2 w;
    w.show();
    click(&w, "Button3");
    EXPECT_EQ(script().lastText(), "请选择产品!");
    type(&w, "Edit_cpname", "老花");
    // Both products are named 老花镜. The pick takes P1, and the figures must follow that code, not
    // the shared name.
    click(&w, "Button1");
    w.Panel1->choose();
    EXPECT_EQ(w.Edit_cpid->text(), "P1");
    type(&w, "Edit_kfname", "一号");
    click(&w, "Button6");
    w.Panel3->choose();
    // 2024-02-09 … 2024-10-01: compared as dates, not as text in a regional form.
    w.DateTimePicker1->setDate(QDate(2024, 2, 9));
    w.DateTimePicker2->setDate(QDate(2024, 10, 1));
    click(&w, "Button3");
    // Only B2 and B3 fall between 2024-02-09 and 2024-10-01. B1 is in January and B4 is in
    // December.
    EXPECT_EQ(column(w.ADOQ1, "flagtmp"), (QStringList{"销售", "退货"}));
    EXPECT_EQ(w.ADOQuery5->recordCount(), 0);

    click(&w, "Button2");
    // 5 + 2 produced + 10 in − 3 sold + 1 returned − 1; the sale of December is after the day, P2 is not P1.
    EXPECT_TRUE(w.Label18->text().endsWith("库存为: 14")) << w.Label18->text().toStdString();
    EXPECT_EQ(w.Label13->text(), "年初库存为:5");
    EXPECT_TRUE(w.Label1->text().endsWith("生产入库:2"));
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

// The partner search finds customers only and opens a row's partner read-only. The debt list
// filters by whether owe minus payback is above zero.
TEST_F(CatalogueTest, PartnerSearchAndDebtStatus)
{
    // Flag 2 marks customers and flag 1 suppliers, which is why the search by "张" finds K1 but not
    // G1.
    put("provider", {{"provider_id", "K1"}, {"provider_name", "张三"}, {"flag", "2"}, {"tel", "555-1"}});
    put("provider", {{"provider_id", "K2"}, {"provider_name", "李四"}, {"flag", "2"}, {"tel", "666"}});
    put("provider", {{"provider_id", "G1"}, {"provider_name", "张家供货"}, {"flag", "1"}});
    put("provider", {{"provider_id", "G2"}, {"provider_name", "王氏"}, {"flag", "1"}});
    put("provider", {{"provider_id", "G3"}, {"provider_name", "赵氏"}, {"flag", "1"}});
    masterdata::registerForms(); // the row opens its partner's window through the registry
    TForm_yxkhxxb p;
    p.show();
    // The type box is locked, so the search cannot be turned to suppliers.
    EXPECT_FALSE(p.ComboBox_sslx->isEnabled());
    type(&p, "Edit_dwname", "张");
    click(&p, "BitBtn_save");
    EXPECT_EQ(column(p.ADOQ1, "provider_id"), (QStringList{"K1"})); // customers only
    EXPECT_EQ(column(p.ADOQ1, "flagtmp"), (QStringList{"销售客户"}));
    type(&p, "Edit_dwname", "");
    // As a LIKE pattern "_" would match any one character. No phone here contains it literally.
    type(&p, "Edit_dh", "_");
    click(&p, "BitBtn_save");
    EXPECT_EQ(p.ADOQ1->recordCount(), 0); // "_" is a character, not a pattern
    type(&p, "Edit_dh", "");
    click(&p, "BitBtn_save");
    // After K2 is located, the double-click opens TForm_yxprovider as a child of this window. It
    // shows K2 with its code and add button locked.
    p.ADOQ1->locate("provider_id", "K2");
    emit p.DBGridEh1->doubleClicked();
    auto *opened = p.findChild<TForm_yxprovider *>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Edit_xssmc->text(), "李四");
    EXPECT_FALSE(opened->Edit_xssbm->isEnabled());
    EXPECT_FALSE(opened->BitBtn_add->isEnabled());
    // The registry is emptied, so later windows and tests do not inherit these registrations.
    forms::unregisterAll();

    // Debts: paid off includes a partner who paid back more than it owed.
    const struct {
        const char *id;
        int owe, back;
    } debts[] = {{"G1", 100, 40}, {"G2", 50, 50}, {"G3", 30, 45}};
    for (const auto &d : debts)
        put("stock_money_list", {{"provider_id", d.id}, {"owe_money", d.owe}, {"giveback_money", d.back}});
    TForm_stock_moneycx m;
    m.show();
    EXPECT_EQ(column(m.ADOQ1, "provider_id"), (QStringList{"G1", "G2", "G3"}));
    const struct {
        const char *status;
        QStringList ids;
    } statuses[] = {{"已还清", {"G2", "G3"}}, {"欠款", {"G1"}}, {"全部", {"G1", "G2", "G3"}}};
    for (const auto &s : statuses) {
        m.ComboBox_qkzt->setEditText(QString::fromUtf8(s.status));
        // The button named BitBtn_del runs the list again with the status typed into
        // ComboBox_qkzt.
        click(&m, "BitBtn_del");
        EXPECT_EQ(column(m.ADOQ1, "provider_id"), s.ids) << s.status;
    }
    EXPECT_EQ(column(m.ADOQ1, "leav_moneysum"), (QStringList{"60", "0", "-15"}));
    // The printed list: the company and the list's name at the head of the page.
    report::Report r;
    // The page is built from the grid with the window's print title as header, and its text is
    // searched below.
    report::setGridReport(r, m.DBGridEh1, {.header = m.printTitle()});
    const QString page = r.pageTexts(0).join(' ');
    EXPECT_TRUE(page.contains("总店到")) << page.toStdString();
    EXPECT_TRUE(page.contains("欠采购商款清单"));
    EXPECT_TRUE(page.contains("赵氏"));
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

// The register lists one month's entries by their stored date. Numbers are trimmed and must be
// unique, and an edit that moves the date moves the entry to the other month's list.
TEST_F(CatalogueTest, DepartmentRegisterKeepsMonthsByTheStoredDate)
{
    put("bumen", {{"bumenid", "D1"}, {"bumenmc", "加工部"}});
    put("fymxflb", {{"fybh", "F1"}, {"fymc", "胶水"}, {"fyflbh", "002"}});
    put("fymxflb", {{"fybh", "F2"}, {"fymc", "房租"}, {"fyflbh", "001"}});
    put("ztb", {{"ztbh", "Z1"}, {"ztmc", "主帐"}});
    // OLD is dated in April, so May's list starts empty.
    put("bmlllsb", {{"pjh", "OLD"}, {"date1", "2024-04-30"}, {"je", 1}});
    TForm_clbmll w;
    w.show();
    // Of the two cost items only one is offered; F1 is the one chosen below.
    EXPECT_EQ(w.ComboBox_clmc->count(), 1);
    w.DateTimePicker1->setDate(QDate(2024, 5, 3));
    EXPECT_EQ(w.ADOQ1->recordCount(), 0);

    click(&w, "BitBtn_Add");
    EXPECT_EQ(script().lastText(), "领料编号不能为空，请重新选择输入！");
    // The trailing blank is trimmed before storing, as the read-back shows.
    type(&w, "Edit_bh", "L1 ");
    choose(&w, "ComboBox_llbm", "D1|加工部");
    choose(&w, "ComboBox_clmc", "F1|胶水");
    // An account name typed with no code is stored with an empty ztbh, hence the "//" in the
    // read-back.
    w.ComboBox_ztmc->setEditText("无代码帐套");
    // On SQLite an amount it cannot keep to its last decimal is named so, and not stored.
    const bool lite = engine() == db::Engine::SQLite;
    const QString longAmount = QStringLiteral("33333333333333.33");
    if (lite) {
        type(&w, "Edit_je", longAmount);
        click(&w, "BitBtn_Add");
        EXPECT_EQ(script().lastText(), unkept("金额", longAmount));
        EXPECT_EQ(vextest::count(db(), "bmlllsb", "pjh = 'L1'"), 0);
    }
    type(&w, "Edit_je", "12.5");
    click(&w, "BitBtn_Add");
    EXPECT_EQ(script().lastText(), "插入成功！");
    // Success is shown as a plain message, while the duplicate below comes as an info box with the
    // kInfo caption.
    EXPECT_EQ(script().messages().last().kind, "plain");
    EXPECT_EQ(value("SELECT pjh || '/' || date1 || '/' || ztbh || '/' || ztmc || '/' || opername FROM bmlllsb "
                    "WHERE pjh = 'L1'")
                  .toString(),
              "L1/2024-05-03//无代码帐套/系统管理员");
    EXPECT_EQ(column(w.ADOQ1, "pjh"), (QStringList{"L1"}));

    // The stored number is trimmed: typing it with a blank again is a duplicate.
    type(&w, "Edit_bh", " L1");
    choose(&w, "ComboBox_llbm", "D1|加工部");
    choose(&w, "ComboBox_clmc", "F1|胶水");
    choose(&w, "ComboBox_ztmc", "Z1|主帐");
    click(&w, "BitBtn_Add");
    EXPECT_EQ(script().lastText(), "该票据号已经存在，请重新输入");
    EXPECT_EQ(script().messages().last().kind, "info");
    EXPECT_EQ(script().messages().last().caption, ui::kInfo);

    // Edited into April: it shows in April's list, newest first.
    emit w.DBGridEh1->doubleClicked();
    EXPECT_TRUE(w.BitBtn1->isEnabled());
    // The refused long amount leaves 12.5 stored, and 12.5 is typed back so the later save keeps
    // it.
    if (lite) {
        type(&w, "Edit_je", longAmount);
        click(&w, "BitBtn1");
        EXPECT_EQ(script().lastText(), unkept("金额", longAmount));
        EXPECT_EQ(num("SELECT je FROM bmlllsb WHERE pjh = 'L1'"), "12.5");
        type(&w, "Edit_je", "12.5");
    }
    w.DateTimePicker1->setDate(QDate(2024, 4, 2));
    choose(&w, "ComboBox_ztmc", "Z1|主帐");
    click(&w, "BitBtn1");
    EXPECT_EQ(script().lastText(), "保存成功！");
    EXPECT_EQ(column(w.ADOQ1, "pjh"), (QStringList{"L1", "OLD"}));
    // The header and footer follow the picked date: its year and month, and the day itself.
    EXPECT_EQ(w.printHeader(), "内部部门领料登记2024年4月流水表");
    EXPECT_EQ(w.printFooter(), "制表时间:2024-04-02");

    // The list now holds two rows, so L1 is located before it is opened, confirmed and deleted.
    w.ADOQ1->locate("pjh", "L1");
    emit w.DBGridEh1->doubleClicked();
    script().answer(true);
    click(&w, "BitBtn_Del");
    EXPECT_EQ(column(w.ADOQ1, "pjh"), (QStringList{"OLD"}));
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

// A row added in the grid is saved to sxjglb, and deleting it after the confirmation empties the
// table.
TEST_F(CatalogueTest, UnitsAreEditedInTheGrid)
{
    TForm_clbmgl w;
    w.show();
    click(&w, "BitBtn_add");
    w.ADOQ1->setValue("factory_id", "U1");
    w.ADOQ1->setValue("factory_name", "东区店");
    click(&w, "BitBtn_save");
    EXPECT_EQ(value("SELECT factory_name FROM sxjglb WHERE factory_id = 'U1'").toString(), "东区店");
    script().answer(true);
    click(&w, "BitBtn_del");
    EXPECT_EQ(vextest::count(db(), "sxjglb"), 0);
}

TEST_F(CatalogueTest, EveryWindowOpensThroughTheRegistry)
{
    // Clearing the registry first means only masterdata's own registrations can create these
    // windows.
    forms::unregisterAll();
    masterdata::registerForms();
    const struct {
        const char *cls, *caption;
    } windows[] = {{"TForm_jpfwfl", "镜片范围分类"},     {"TForm_jpkctj", "镜片库存统计"},
                   {"TForm_jj_jgdyb", "价格定义表"},     {"TForm_yxcpmxb", "产品目录列表"},
                   {"TForm_cpjg_cx", "产品价格查询"},    {"TForm_yxkhxxb", "客户信息表"},
                   {"TForm_kcls_cx2", "产品库存流水查询"}, {"TForm_stock_moneycx", "欠采购商款查询"},
                   {"TForm_clbmgl", "下属部门列表"},     {"TForm_clbmll", "内部部门领料登记"}};
    // Each class is created by name, its caption checked, then shown and closed.
    for (const auto &w : windows) {
        std::unique_ptr<QWidget> form(forms::create(QString::fromLatin1(w.cls), nullptr));
        ASSERT_NE(form, nullptr) << w.cls;
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(w.caption));
        form->show();
        form->close();
    }
    forms::unregisterAll();
    // Opening and closing every window must raise no message at all.
    EXPECT_TRUE(script().texts().isEmpty()) << recorded().toStdString();
}
