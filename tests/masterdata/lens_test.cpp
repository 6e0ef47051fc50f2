// The lens master data: the two catalogue procedures on a small catalogue, the range window and the statistics
// window driven as a user would.
#include "masterdata/lens_ranges.h"
#include "masterdata/lens_stock.h"
#include "platform/db/procs.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "tests/support/source_folder.h"
#include "tests/masterdata/masterdata_fixture.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>

using vextest::choose;
using vextest::click;
using vextest::type;

namespace {

struct Call {
    QString q_b = "0.5", q_e = "2", z_b = "0", z_e = "1", jsbz = "近视", xjjg = "30", phjg = "25", jylsj = "40";
};

void modify(const QSqlDatabase &db, const Call &c)
{
    const vextest::Seeding seeding(db); // the procedure's own test calls it directly
    auto call = db::ProcCall::of("yj_modifyjgxx");
    call.set("@class_id", "01").set("@pz_id", "A1").set("@gysbh", "G1").set("@jsbz", c.jsbz);
    call.set("@q_b", c.q_b).set("@q_e", c.q_e).set("@z_b", c.z_b).set("@z_e", c.z_e);
    call.set("@xjjg", c.xjjg).set("@phjg", c.phjg).set("@jylsj", c.jylsj);
    call.run(db);
}

} // namespace

class LensTest : public MasterTest {
protected:
    void lens(const QString &code, const QString &room = QString(), int qty = 0)
    {
        goods(code, QStringLiteral("镜片"), code.left(2));
        if (!room.isEmpty())
            put("material_list_room", {{"room_id", room}, {"material_id", code}, {"current_num", qty}});
    }
    QString price(const QString &code)
    {
        return db::Decimal::fromVariant(value("SELECT xjjg FROM material_list WHERE material_id = ?", {code}))
            .toString();
    }
    void supplierAndVariety()
    {
        put("provider", {{"provider_id", "G1"}, {"provider_name", "明月"}, {"flag", "1"}, {"factory_id", "A01"}});
        put("provider_jppz", {{"class_id", "01"}, {"provider_id", "G1"}, {"jppz_id", "A1"}, {"jppz_name", "单光"}});
        put("storetype", {{"lxbh", "01"}, {"lxmc", "仓库"}});
        put("storeroom", {{"room_id", "R1"}, {"room_name", "一号库"}, {"lxbh", "01"}});
        put("storeroom", {{"room_id", "R2"}, {"room_name", "二号库"}, {"lxbh", "01"}});
    }
};

TEST_F(LensTest, RangePricesReachExactlyTheGoodsInsideTheRange)
{
    const struct {
        const char *code;
        const char *after; // xjjg after the myopia range 0.5–2 by 0–1
    } goodsList[] = {
        {"01_G1_A1-1.00-0.50", "30"}, // inside
        {"01_g1_a1-2.00-1.00", "30"}, // bounds included; codes compared upper-cased
        {"01_G1_A1-0.50-0.00", "30"},
        {"01_G1_A1-2.25-0.50", "0"},  // sphere outside
        {"01_G1_A1-1.00-1.25", "0"},  // cylinder outside
        {"01_G1_A1+1.00+0.50", "0"},  // hyperopia
        {"01_G1_A1+1.00-0.50", "0"},  // mixed signs: not a lens code
        {"01_G1_A12-1.00-0.50", "0"}, // another variety
        {"01_G2_A1-1.00-0.50", "0"},  // another supplier
    };
    for (const auto &g : goodsList)
        lens(QString::fromLatin1(g.code));
    vextest::seed(db(), "UPDATE material_list SET xjjg = 0");
    Call c;
    c.q_b = "2";   // a pair given high–low is the same range
    c.q_e = "-0.5"; // bounds are absolute values
    modify(db(), c);
    for (const auto &g : goodsList)
        EXPECT_EQ(price(QString::fromLatin1(g.code)), QString::fromLatin1(g.after)) << g.code;
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT phjg FROM material_list WHERE material_id = '01_G1_A1-1.00-0.50'"))
                  .toString(),
              "25");

    // An empty sign takes both myopia and hyperopia.
    c.jsbz = "";
    c.xjjg = "31";
    modify(db(), c);
    EXPECT_EQ(price("01_G1_A1+1.00+0.50"), "31");
    EXPECT_EQ(price("01_G1_A1+1.00-0.50"), "0");
}

TEST_F(LensTest, RangeProcedureRefusesBadInputAndLeavesTheCallersTransactionUsable)
{
    lens("01_G1_A1-1.00-0.50");
    vextest::seed(db(), "UPDATE material_list SET xjjg = 5");
    const struct {
        std::function<void(Call &)> change;
        const char *code;
    } cases[] = {
        {[](Call &c) { c.q_b = "1,5"; }, "E01"},
        {[](Call &c) { c.z_e = ""; }, "E02"},
        {[](Call &c) { c.phjg = "-1"; }, "E08"},
        {[](Call &c) { c.xjjg = "abc"; }, "E01"},
        {[](Call &c) { c.jsbz = "老花"; }, "E32"},
    };
    for (const auto &k : cases) {
        Call c;
        k.change(c);
        db::Transaction t(db());
        try {
            modify(db(), c);
            ADD_FAILURE() << "accepted " << k.code;
        } catch (const db::Error &e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(k.code));
        }
        EXPECT_EQ(value("SELECT COUNT(*) FROM material_list").toInt(), 1); // still usable
        t.commit();
        EXPECT_EQ(price("01_G1_A1-1.00-0.50"), "5");
    }
}

TEST_F(LensTest, StatisticsCountTheChosenRoomPerSphereAndCylinder)
{
    lens("01_G1_A1-1.00-0.50", "R1", 3);
    put("material_list_room", {{"room_id", "R2"}, {"material_id", "01_G1_A1-1.00-0.50"}, {"current_num", 7}});
    lens("01_G1_A1-1.00-0.00", "R1", 2);
    lens("01_G1_A1-12.00-2.00", "R1", 1);  // a sphere beyond the standard rows gets a row of its own
    lens("01_G1_A1-1.00-2.50", "R1", 9);   // no column for that cylinder
    lens("01_G1_A1+1.00+0.50", "R1", 4);   // hyperopia
    put("storetype", {{"lxbh", "01"}, {"lxmc", "仓库"}});
    put("storeroom", {{"room_id", "R1"}, {"room_name", "一号库"}, {"lxbh", "01"}});
    put("storeroom", {{"room_id", "R2"}, {"room_name", "二号库"}, {"lxbh", "01"}});
    put("jptypetmp", {{"room_id", "R1"}, {"userid", "other"}, {"bill_id", "tj"}, {"jsds", "0.00"}});

    auto run = [&](const QString &room, const QString &sign) {
        const vextest::Seeding seeding(db()); // the procedure's own test calls it directly
        auto call = db::ProcCall::of("yj_jpkctj");
        call.set("@gys_bh", "G1").set("@dlbh", "01").set("@pz_id", "A1").set("@pljsysflag", sign);
        call.set("@room_id", room).set("@userid", "admin");
        call.run(db());
        EXPECT_EQ(call.out("@retvalue").toInt(), 0);
    };
    auto cell = [&](const QString &room, const char *sphere, const char *column) {
        return value(QStringLiteral("SELECT %1 FROM jptypetmp WHERE room_id = ? AND userid = 'admin' AND jsds = ?")
                         .arg(QString::fromLatin1(column)),
                     {room, QString::fromLatin1(sphere)})
            .toString();
    };
    run("R1", "0");
    EXPECT_EQ(vextest::count(db(), "jptypetmp", "room_id = 'R1' AND userid = 'admin' AND bill_id = 'tj'"), 41);
    EXPECT_EQ(cell("R1", "1.00", "s0050"), "3");
    EXPECT_EQ(cell("R1", "1.00", "s0000"), "2");
    EXPECT_EQ(cell("R1", "12.00", "s0200"), "1");
    EXPECT_EQ(cell("R1", "0.50", "s0050"), "");
    EXPECT_EQ(vextest::count(db(), "jptypetmp", "userid = 'other'"), 1); // another user's rows stay
    run("R1", "0");                                                       // a second run replaces the first
    EXPECT_EQ(vextest::count(db(), "jptypetmp", "room_id = 'R1' AND userid = 'admin'"), 41);

    run("R1", "1");
    EXPECT_EQ(cell("R1", "1.00", "s0050"), "4");
    // A key that is not a room counts every room.
    run("ALL", "0");
    EXPECT_EQ(cell("ALL", "1.00", "s0050"), "10");
}

TEST_F(LensTest, RangeWindowAddsAppliesEditsAndDeletesOneRow)
{
    supplierAndVariety();
    lens("01_G1_A1-1.00-0.50");
    lens("01_G1_A1-3.00-0.50");
    vextest::seed(db(), "UPDATE material_list SET xjjg = 0");
    TForm_jpfwfl w;
    w.show();
    auto *tree = w.TreeView1;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    emit tree->itemClicked(tree->topLevelItem(0)->child(0), 0);
    EXPECT_EQ(w.Edit_xssmc->text(), "明月");
    EXPECT_EQ(w.ComboBox_xh->count(), 0); // empty until a category is chosen
    EXPECT_EQ(w.ComboBox_xh->lineEdit()->placeholderText(), "");
    // A category without varieties: the empty list says where varieties come from.
    choose(&w, "ComboBox_dl", "03|隐型");
    EXPECT_EQ(w.ComboBox_xh->count(), 0);
    EXPECT_EQ(w.ComboBox_xh->lineEdit()->placeholderText(), "无品种，见帮助");
    EXPECT_TRUE(w.ComboBox_xh->toolTip().contains("vexdb lenses")) << w.ComboBox_xh->toolTip().toStdString();
    EXPECT_TRUE(w.ComboBox_xh->toolTip().contains("“镜片品种”")) << w.ComboBox_xh->toolTip().toStdString();
    choose(&w, "ComboBox_dl", "01|镜片");
    EXPECT_EQ(w.ComboBox_xh->lineEdit()->placeholderText(), "");
    EXPECT_EQ(w.ComboBox_xh->toolTip(), "");
    choose(&w, "ComboBox_xh", "A1|单光");

    // Refusals: missing or non-numeric bounds, a price SQLite cannot keep to its last decimal (PostgreSQL keeps it),
    // no sign chosen; nothing is stored.
    const bool lite = engine() == db::Engine::SQLite;
    const QString longPrice = QStringLiteral("33333333333333.33");
    const QString noSign = QStringLiteral("请选择\"近视还是远视\"");
    const struct {
        std::function<void()> fill;
        QString message;
    } refusals[] = {
        {[] {}, "球镜从不能为空，请重新输入！"},
        {[&] { type(&w, "Edit_q_begin", "0.5"); type(&w, "Edit_q_end", "2"); type(&w, "Edit_z_begin", "0"); },
         "柱镜至不能为空，请重新输入！"},
        {[&] { type(&w, "Edit_z_end", "一"); }, "柱镜至必须是数字，请重新输入！"},
        {[&] { type(&w, "Edit_z_end", "1"); type(&w, "Edit_jylsj", longPrice); },
         lite ? unkept("建议零售价", longPrice) : noSign},
        {[&] { type(&w, "Edit_jylsj", ""); }, noSign},
    };
    for (const auto &r : refusals) {
        r.fill();
        click(&w, "BitBtn_add");
        EXPECT_EQ(script().lastText(), r.message);
        EXPECT_EQ(vextest::count(db(), "provider_jpfwb"), 0);
    }

    // A price the procedure refuses: neither the range nor any goods price is stored.
    choose(&w, "ComboBox_js", "近视");
    type(&w, "Edit_xjjg", "-3");
    click(&w, "BitBtn_add");
    EXPECT_TRUE(script().lastText().startsWith("修改失败！")) << script().lastText().toStdString();
    EXPECT_EQ(vextest::count(db(), "provider_jpfwb"), 0);
    EXPECT_EQ(price("01_G1_A1-1.00-0.50"), "0");

    type(&w, "Edit_xjjg", "30");
    click(&w, "BitBtn_add");
    EXPECT_EQ(vextest::count(db(), "provider_jpfwb", "jsys = '近视' AND xjjg = 30 AND phjg = 0"), 1);
    EXPECT_EQ(price("01_G1_A1-1.00-0.50"), "30");
    EXPECT_EQ(price("01_G1_A1-3.00-0.50"), "0");
    ASSERT_EQ(w.ADOQ2->recordCount(), 1);

    // A grid edit re-applies the range; a refused edit is not stored and the window says so.
    w.ADOQ2->setValue("xjjg", "35");
    w.ADOQ2->post();
    QCoreApplication::processEvents();
    EXPECT_EQ(price("01_G1_A1-1.00-0.50"), "35");
    EXPECT_EQ(vextest::count(db(), "provider_jpfwb", "xjjg = 35"), 1);
    w.ADOQ2->setValue("q_end", "5");
    w.ADOQ2->setValue("xjjg", "-1");
    w.ADOQ2->post();
    QCoreApplication::processEvents();
    EXPECT_TRUE(script().lastText().startsWith("修改失败！"));
    EXPECT_EQ(vextest::count(db(), "provider_jpfwb", "xjjg = 35 AND q_end = 2"), 1);
    EXPECT_EQ(price("01_G1_A1-3.00-0.50"), "0");
    EXPECT_EQ(w.ADOQ2->text("xjjg"), "35"); // the grid shows what is stored
    // A grid price SQLite cannot keep to its last decimal is named so there and not stored.
    if (lite) {
        w.ADOQ2->setValue("phjg", longPrice);
        EXPECT_FALSE(w.ADOQ2->post());
        EXPECT_EQ(script().lastText(), "修改失败！\n" + unkept("铺货价", longPrice));
        EXPECT_EQ(vextest::count(db(), "provider_jpfwb", "xjjg = 35 AND phjg = 0"), 1);
        w.ADOQ2->cancel();
    }

    // A hyperopia row with the same ranges; 删除 deletes only the row chosen.
    choose(&w, "ComboBox_js", "远视");
    click(&w, "BitBtn_add");
    ASSERT_EQ(w.ADOQ2->recordCount(), 2);
    w.ADOQ2->locate("jsys", "远视");
    script().answer(true);
    click(&w, "BitBtn_del");
    EXPECT_EQ(vextest::count(db(), "provider_jpfwb"), 1);
    EXPECT_EQ(value("SELECT jsys FROM provider_jpfwb").toString(), "近视");
    EXPECT_EQ(price("01_G1_A1-1.00-0.50"), "35"); // deleting a range keeps the prices
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

TEST_F(LensTest, StatisticsWindowReadsTheChosenRoomAndPrintsItsTotals)
{
    supplierAndVariety();
    put("provider", {{"provider_id", "G2"}, {"provider_name", "星光"}, {"flag", "1"}, {"factory_id", "A01"}});
    put("provider_jppz", {{"class_id", "01"}, {"provider_id", "G2"}, {"jppz_id", "B7"}, {"jppz_name", "非球"}});
    lens("01_G1_A1-1.00-0.50", "R2", 3);
    lens("01_G1_A1-9.50-0.50", "R2", 2);
    lens("01_G1_A1-10.00-0.50", "R2", 1);
    lens("01_G1_A1-10.00-2.00", "R1", 6);
    TForm_jpkctj w;
    w.show();

    // Refusals in order.
    click(&w, "BitBtn_dr");
    EXPECT_EQ(script().lastText(), "供货单位不能为空,请重新输入");

    // The supplier chosen after the category refreshes the variety list.
    choose(&w, "ComboBox_dl", "01|镜片");
    EXPECT_EQ(w.ComboBox_xh->count(), 0);
    type(&w, "Edit_dwname", "明月");
    click(&w, "Button9");
    w.Panel6->choose();
    EXPECT_EQ(w.Edit_dwbh->text(), "G1");
    ASSERT_EQ(w.ComboBox_xh->count(), 1);
    EXPECT_EQ(w.ComboBox_xh->itemText(0), "A1|单光");
    click(&w, "BitBtn_dr");
    EXPECT_EQ(script().lastText(), "库房名称不能为空,请重新输入");

    type(&w, "Edit_kfname", "二号");
    click(&w, "Button10");
    w.Panel7->choose();
    EXPECT_EQ(w.Edit_kfbh->text(), "R2");
    choose(&w, "ComboBox_xh", "A1|单光");
    click(&w, "BitBtn_dr");
    EXPECT_EQ(script().lastText(), "近(远)视不能为空,请重新输入");
    choose(&w, "ComboBox_js", "近视");
    click(&w, "BitBtn_dr");

    // Rows of the chosen room in numeric order of the sphere; the quarter column hidden.
    ASSERT_EQ(w.ADOQ1->recordCount(), 40);
    const int last = w.ADOQ1->recordCount() - 1;
    EXPECT_EQ(w.ADOQ1->displayText(last - 1, w.ADOQ1->fieldIndex("jsds")), "9.75");
    EXPECT_EQ(w.ADOQ1->displayText(last, w.ADOQ1->fieldIndex("jsds")), "10.00");
    EXPECT_EQ(w.ADOQ1->displayText(last, w.ADOQ1->fieldIndex("s0050")), "1");
    EXPECT_EQ(w.ADOQ1->displayText(last, w.ADOQ1->fieldIndex("s0200")), ""); // that stock is in R1
    EXPECT_FALSE(w.DBGridEh4->column(w.DBGridEh4->columnIndex("s0025")).visible);
    EXPECT_EQ(w.DBGridEh4->frozenCols(), 1);

    // The print: totals per column, empty cells counting as nothing.
    QDir().mkpath(folder_->file("printtable"));
    ASSERT_TRUE(QFile::copy(vextest::sourceFolder() + "/printtable/jp_kctj.frf",
                            folder_->file("printtable/jp_kctj.frf")));
    ASSERT_TRUE(w.PrepareReport());
    EXPECT_EQ(w.frReport1->variable("var_s0050").toString(), "6");
    EXPECT_EQ(w.frReport1->variable("var_s0000").toString(), "0");
    EXPECT_EQ(w.frReport1->variable("var_pz").toString(), "单光");
    EXPECT_EQ(w.frReport1->variable("var_bt").toString(), "库存统计");
    EXPECT_TRUE(w.frReport1->pageTexts(0).join(' ').contains("单光"));
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}
