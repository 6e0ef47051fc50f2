// The master-data windows driven as a user would: controls by their component names, scripted answers, and the
// rows and messages that result.
#include "database/accountsets/invariants.h"
#include "masterdata/categories.h"
#include "masterdata/customers.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/goods_pick_list.h"
#include "masterdata/goods_store.h"
#include "masterdata/label_store.h"
#include "masterdata/partner_store.h"
#include "masterdata/room_store.h"
#include "masterdata/masterdata.h"
#include "masterdata/rooms.h"
#include "masterdata/suppliers.h"
#include "platform/grid/datagrid.h"
#include "platform/db/procs.h"
#include "platform/db/sqlite_direct.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/report/template.h"
#include "platform/sys/sys.h"
#include "common/forms.h"
#include "common/menumodel.h"
#include "tests/support/source_folder.h"
#include "tests/masterdata/masterdata_fixture.h"
#include "tests/support/commit_faults.h"
#include "tests/support/line_cutter.h"
#include "tests/support/refusal.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QItemSelectionModel>
#include <cstring>
#include <memory>
#include <sqlite3.h>

using vextest::choose;
using vextest::click;
using vextest::type;

namespace {

// Clicks the tree node whose text starts with text; a node not listed yet is looked for in the groups once the
// user has opened them (a group may read its items only then).
void clickNode(QWidget *window, const QString &text)
{
    auto *tree = vextest::find<QTreeWidget>(window, QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    auto found = tree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    if (found.isEmpty()) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->expandItem(tree->topLevelItem(i));
        found = tree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    }
    ASSERT_FALSE(found.isEmpty()) << "no node " << text.toStdString();
    emit tree->itemClicked(found.first(), 0);
}

bool enabled(QWidget *window, const char *name)
{
    auto *w = window->findChild<QWidget *>(QString::fromLatin1(name));
    return w && w->isEnabled();
}

// Fills the catalogue's entry panel with what a save needs.
void fillGoods(QWidget *w, const QString &name)
{
    type(w, QStringLiteral("Edit_yclmc"), name);
    choose(w, QStringLiteral("ComboBox_sslx"), QStringLiteral("01|镜片"));
    type(w, QStringLiteral("Edit_dw"), QStringLiteral("副"));
    type(w, QStringLiteral("Edit_jj"), QStringLiteral("12.5"));
}

} // namespace

class MasterWindows : public MasterWindowTest {};

TEST_F(MasterWindows, CatalogueAddsChangesAndDeletesGoods)
{
    TForm_xlpjmxb w;
    w.show();
    EXPECT_TRUE(enabled(&w, "BitBtn_add"));
    EXPECT_FALSE(enabled(&w, "BitBtn_save"));

    // Each missing entry is refused in turn, with its own message, and nothing is written.
    click(&w, QStringLiteral("BitBtn_add"));
    EXPECT_EQ(w.Edit_yclbm->text(), "00000001");
    const struct {
        std::function<void()> fill;
        const char *message;
    } refusals[] = {
        {[] {}, "商品名称不能为空，请重新选择输入！"},
        {[&] { type(&w, "Edit_yclmc", "树脂镜片"); }, "商品所属类型不能为空，请重新选择输入！"},
        {[&] { choose(&w, "ComboBox_sslx", "01|镜片"); w.ComboBox_spsx->setCurrentIndex(-1); },
         "商品属性不能为空，请重新选择输入！"},
        {[&] { w.ComboBox_spsx->setCurrentIndex(0); }, "商品单位不能为空，请重新选择输入！"},
        {[&] { type(&w, "Edit_dw", "片"); type(&w, "Edit_jj", "12,5"); }, "进价必须是数字，请重新输入！"},
    };
    for (const auto &r : refusals) {
        r.fill();
        script().clear();
        click(&w, QStringLiteral("BitBtn_save"));
        EXPECT_EQ(script().lastText(), QString::fromUtf8(r.message));
        EXPECT_EQ(vextest::count(db(), "material_list"), 0);
    }
    type(&w, QStringLiteral("Edit_jj"), QStringLiteral("12.5"));
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(script().lastText(), "保存成功！");
    EXPECT_EQ(value("SELECT material_name || '/' || tmcode || '/' || spsx || '/' || cbhsfs FROM material_list")
                  .toString(),
              "树脂镜片/0/0/0");
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT avg_price FROM material_list")).toString(), "12.5");
    EXPECT_TRUE(w.Edit_yclmc->text().isEmpty());

    // Loaded from the tree, changed and saved again: the same row.
    clickNode(&w, QStringLiteral("00000001|"));
    EXPECT_EQ(w.Edit_yclmc->text(), "树脂镜片");
    EXPECT_FALSE(w.Edit_yclbm->isEnabled());
    EXPECT_TRUE(enabled(&w, "BitBtn_del"));
    type(&w, QStringLiteral("Edit_yclmc"), QStringLiteral("树脂镜片1.60"));
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(value("SELECT material_name FROM material_list").toString(), "树脂镜片1.60");

    // The browse list finds it by a literal part of its name.
    w.PageControl1->setCurrentIndex(1);
    type(&w, QStringLiteral("Edit_cl_name"), QStringLiteral("1.6"));
    click(&w, QStringLiteral("BitBtn_query"));
    EXPECT_EQ(w.ADOQ3->recordCount(), 1);
    // The list only shows: a goods changes through 保存 and its checks.
    const QAbstractItemModel *list = w.DBGridEh1->view()->model();
    for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_FALSE(list->flags(list->index(0, c)) & Qt::ItemIsEditable) << c;

    // A goods on a bill line is kept; without it, it goes.
    put("store_bill_list", {{"material_id", "00000001"}});
    clickNode(&w, QStringLiteral("00000001|"));
    EXPECT_FALSE(w.ComboBox_cbhsfs->isEnabled()); // it has moved: the cost method is fixed
    script().answer(true);
    click(&w, QStringLiteral("BitBtn_del"));
    EXPECT_EQ(script().lastText(), "本商品已经包含在库信息中，删除失败！");
    EXPECT_EQ(vextest::count(db(), "material_list"), 1);
    vextest::seed(db(), "DELETE FROM store_bill_list");
    clickNode(&w, QStringLiteral("00000001|"));
    script().answer(true);
    click(&w, QStringLiteral("BitBtn_del"));
    EXPECT_EQ(script().lastText(), "删除成功！");
    EXPECT_EQ(vextest::count(db(), "material_list"), 0);
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

TEST_F(MasterWindows, CatalogueTextsAreHeldToTheirColumns)
{
    using namespace masterdata;
    TForm_xlpjmxb w;
    w.show();
    click(&w, QStringLiteral("BitBtn_add"));
    const struct {
        const char *box;
        QString Goods::*field;
        int limit;
        const char *message;
    } cases[] = {
        {"Edit_yclbm", &Goods::code, 50, "商品编码最多50个字符"},
        {"Edit_tmcode", &Goods::tmcode, 50, "商品条码最多50个字符"},
        {"Edit_dw", &Goods::unit, 30, "单位最多30个字符"},
    };
    for (const auto &c : cases) {
        // Typed: cut at the column's length (the code box, which the counter fills, holds as much).
        auto *box = vextest::find<QLineEdit>(&w, QString::fromLatin1(c.box));
        if (box->isEnabled()) {
            type(box, QString(c.limit + 3, 'X'));
            EXPECT_EQ(box->text(), QString(c.limit, 'X')) << c.box;
        } else {
            EXPECT_EQ(box->maxLength(), c.limit) << c.box;
        }
        // Through the store: refused by name and limit, nothing stored.
        Goods g;
        g.code = QStringLiteral("G1");
        g.name = QStringLiteral("树脂镜片");
        g.classId = QStringLiteral("01");
        g.unit = QStringLiteral("片");
        g.spsx = g.cbhsfs = QStringLiteral("0");
        g.*c.field = QString(c.limit + 1, QChar(0x6587));
        const QString refusal = vextest::refusalOf([&] { GoodsStore::save(db(), g, true); }).text();
        EXPECT_TRUE(refusal.startsWith(QString::fromUtf8(c.message))) << refusal.toStdString();
        EXPECT_EQ(vextest::count(db(), "material_list"), 0);
    }
}

// Each box of the entry panel shows its own column of the goods chosen, and 保存 writes what is typed or chosen in it
// back to that column.
TEST_F(MasterWindows, CatalogueBoxesShowAndSaveTheirOwnColumns)
{
    put("material_class", {{"class_id", "02"}, {"class_name", "镜架"}});
    put("material_list", {{"material_id", "00000001"}, {"material_name", "树脂镜片"}, {"material_no", "X-1"},
                          {"warn_num", 3}, {"warn_num_top", 30}, {"class_id", "01"}, {"class_name", "镜片"},
                          {"material_unit", "片"}, {"date1", "2026-01-02"}, {"pp", "明月"}, {"pz", "树脂"},
                          {"gg", "1.56"}, {"ys", "白"}, {"cd", "丹阳"}, {"zzs", "明月光学"}, {"jxfs", "代销"},
                          {"jj", "12.5"}, {"sj", 30}, {"bzpfj", 20}, {"tmcode", "690123"}, {"spsx", "1"},
                          {"cbhsfs", "2"}, {"bz", "备注"}, {"avg_price", 11}});
    TForm_xlpjmxb w;
    w.show();
    clickNode(&w, QStringLiteral("00000001|"));
    const struct {
        const char *box, *column, *shown, *typed;
    } texts[] = {
        {"Edit_yclmc", "material_name", "树脂镜片", "树脂镜片1.60"},
        {"Edit_xh", "material_no", "X-1", "X-2"},
        {"Edit_yjkc", "warn_num", "3", "4"},
        {"Edit_kcsx", "warn_num_top", "30", "40"},
        {"Edit_dw", "material_unit", "片", "副"},
        {"Edit_pp", "pp", "明月", "晶华"},
        {"Edit_clpz", "pz", "树脂", "玻璃"},
        {"Edit_gg", "gg", "1.56", "1.60"},
        {"Edit_ys", "ys", "白", "灰"},
        {"Edit_cd", "cd", "丹阳", "上海"},
        {"Edit_zzs", "zzs", "明月光学", "晶华光学"},
        {"Edit_jj", "jj", "12.5", "13.25"},
        {"Edit_sj", "sj", "30", "31"},
        {"Edit_bzpfj", "bzpfj", "20", "21"},
        {"Edit_tmcode", "tmcode", "690123", "690124"},
        {"Edit_bz", "bz", "备注", "新备注"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(vextest::find<QLineEdit>(&w, QLatin1String(t.box))->text(), QString::fromUtf8(t.shown)) << t.box;
    EXPECT_EQ(w.Edit_yclbm->text(), "00000001");
    EXPECT_EQ(w.Edit_dqpjj->text(), "11");
    EXPECT_EQ(w.Edit_czrq->text(), "2026-01-02");
    EXPECT_EQ(w.ComboBox_sslx->currentText(), "01|镜片");
    EXPECT_EQ(w.ComboBox_spsx->currentIndex(), 1);
    EXPECT_EQ(w.ComboBox_cbhsfs->currentIndex(), 2);
    EXPECT_EQ(w.ComboBox_jxfs->currentText(), "代销");

    for (const auto &t : texts)
        type(&w, QLatin1String(t.box), QString::fromUtf8(t.typed));
    choose(&w, QStringLiteral("ComboBox_sslx"), QStringLiteral("02|镜架"));
    choose(&w, QStringLiteral("ComboBox_spsx"), QStringLiteral("2.其它收入"));
    choose(&w, QStringLiteral("ComboBox_cbhsfs"), QStringLiteral("0.移动平均"));
    choose(&w, QStringLiteral("ComboBox_jxfs"), QStringLiteral("普通销售"));
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(script().lastText(), "保存成功！");
    const QStringList numbers = {"warn_num", "warn_num_top", "jj", "sj", "bzpfj"};
    for (const auto &t : texts) {
        const QVariant stored = value(QStringLiteral("SELECT %1 FROM material_list").arg(QLatin1String(t.column)));
        EXPECT_EQ(numbers.contains(QLatin1String(t.column)) ? db::Decimal::fromVariant(stored).toString()
                                                            : stored.toString(),
                  QString::fromUtf8(t.typed))
            << t.column;
    }
    EXPECT_EQ(value("SELECT class_id || '|' || class_name || '|' || spsx || '|' || cbhsfs || '|' || jxfs "
                    "FROM material_list")
                  .toString(),
              "02|镜架|2|0|普通销售");
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

// A negative price or limit is refused like a box that holds no number: its message, the focus on it, nothing
// written, whether the goods is new or loaded.
TEST_F(MasterWindows, CatalogueRefusesANegativePriceOrLimit)
{
    TForm_xlpjmxb w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const struct {
        const char *box, *message;
    } cases[] = {
        {"Edit_yjkc", "库存下限不能为负数，请重新输入！"}, {"Edit_kcsx", "库存上限不能为负数，请重新输入！"},
        {"Edit_jj", "进价不能为负数，请重新输入！"},       {"Edit_sj", "售价不能为负数，请重新输入！"},
        {"Edit_bzpfj", "标准批发价不能为负数，请重新输入！"},
    };
    const auto refuseEach = [&] {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.box);
            auto *box = vextest::find<QLineEdit>(&w, QString::fromLatin1(c.box));
            const QString kept = box->text();
            type(box, QStringLiteral("-0.01"));
            w.Edit_yclmc->setFocus();
            script().clear();
            click(&w, QStringLiteral("BitBtn_save"));
            EXPECT_EQ(script().lastText(), QString::fromUtf8(c.message));
            EXPECT_TRUE(box->hasFocus());
            type(box, kept);
        }
    };
    click(&w, QStringLiteral("BitBtn_add"));
    fillGoods(&w, QStringLiteral("树脂镜片"));
    refuseEach();
    EXPECT_EQ(vextest::count(db(), "material_list"), 0);

    // Zero is a price.
    type(&w, QStringLiteral("Edit_sj"), QStringLiteral("0"));
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(script().lastText(), "保存成功！");
    clickNode(&w, QStringLiteral("00000001|"));
    refuseEach();
    EXPECT_EQ(value("SELECT COUNT(*) FROM material_list WHERE warn_num < 0 OR warn_num_top < 0 OR jj < 0 OR sj < 0 "
                    "OR bzpfj < 0 OR avg_price < 0")
                  .toInt(),
              0);
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT jj FROM material_list")).toString(), "12.5");
    EXPECT_EQ(accountsets::checkInvariants(db()), QStringList());
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

// A price is stored exactly as typed or refused before anything is written: SQLite keeps a price with decimals in
// an 8-byte REAL, which loses the last decimal of the largest ones, so there 保存 refuses them in words; PostgreSQL
// keeps every price of the range.
TEST_F(MasterWindows, CatalogueStoresAPriceExactlyOrRefusesIt)
{
    const bool lite = engine() == db::Engine::SQLite;
    TForm_xlpjmxb w;
    w.show();
    const struct {
        const char *typed;
        bool keptOnSqlite;
    } cases[] = {{"33333333333333.33", false}, {"3333333333333.33", false}, {"12345678901234.57", false},
                 {"333333333333.33", true},    {"12345678901234.25", true}, {"33333333333333", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromLatin1(c.typed);
        const int stored = vextest::count(db(), "material_list");
        click(&w, QStringLiteral("BitBtn_add"));
        fillGoods(&w, QStringLiteral("镜架") + typed);
        type(&w, QStringLiteral("Edit_sj"), typed);
        script().clear();
        click(&w, QStringLiteral("BitBtn_save"));
        if (lite && !c.keptOnSqlite) {
            EXPECT_EQ(script().lastText(),
                      QStringLiteral("售价“%1”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！")
                          .arg(typed));
            EXPECT_EQ(vextest::count(db(), "material_list"), stored);
            // Corrected, the same goods is saved.
            type(&w, QStringLiteral("Edit_sj"), QStringLiteral("3333.33"));
            click(&w, QStringLiteral("BitBtn_save"));
            EXPECT_EQ(script().lastText(), "保存成功！");
            continue;
        }
        EXPECT_EQ(script().lastText(), "保存成功！");
        EXPECT_EQ(db::Decimal::fromVariant(value("SELECT sj FROM material_list WHERE material_name = ?",
                                                 {QStringLiteral("镜架") + typed}))
                      .toString(),
                  typed);
    }
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

// The stock routine costs a goods that has never moved at its purchase price: a changed 进价 moves its 成本均价
// along. A goods that has moved keeps the cost its movements give.
TEST_F(MasterWindows, CatalogueCostOfGoodsThatNeverMovedFollowsItsPurchasePrice)
{
    put("storeroom", {{"room_id", "K1"}, {"room_name", "一号库"}});
    put("provider", {{"provider_id", "S1"}, {"flag", "1"}, {"provider_name", "供货商"}});
    TForm_xlpjmxb w;
    w.show();
    for (const QString &name : {QStringLiteral("树脂镜片"), QStringLiteral("镜架")}) {
        click(&w, QStringLiteral("BitBtn_add"));
        fillGoods(&w, name);
        click(&w, QStringLiteral("BitBtn_save"));
        ASSERT_EQ(script().lastText(), "保存成功！");
    }
    {
        const vextest::Seeding seeding(db());
        db::ProcCall::of("jxc_cgrk1")
            .set("@bill_id", "RK0001")
            .set("@kfbm", "K1")
            .set("@dwbh", "S1")
            .set("@jsr", "op")
            .set("@user_id", "admin")
            .set("@input_date", "2026-01-01 00:00:00")
            .set("@ycl", "00000002")
            .set("@shuliang", "2")
            .set("@jj", "10")
            .set("@flag1", "0")
            .run(db());
    }
    const struct {
        const char *code, *avg;
    } cases[] = {{"00000001", "15"}, {"00000002", "10"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        clickNode(&w, QString::fromLatin1(c.code) + QLatin1Char('|'));
        type(&w, QStringLiteral("Edit_jj"), QStringLiteral("15"));
        click(&w, QStringLiteral("BitBtn_save"));
        EXPECT_EQ(script().lastText(), "保存成功！");
        EXPECT_EQ(db::Decimal::fromVariant(value("SELECT jj FROM material_list WHERE material_id = ?", {c.code}))
                      .toString(),
                  "15");
        EXPECT_EQ(
            db::Decimal::fromVariant(value("SELECT avg_price FROM material_list WHERE material_id = ?", {c.code}))
                .toString(),
            QString::fromUtf8(c.avg));
        clickNode(&w, QString::fromLatin1(c.code) + QLatin1Char('|'));
        EXPECT_EQ(w.Edit_dqpjj->text(), QString::fromUtf8(c.avg));
    }
    EXPECT_EQ(accountsets::checkInvariants(db()), QStringList());
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

TEST_F(MasterWindows, AnOpenerSeesTheNewRecordInItsPicker)
{
    // Two bill-like windows with a goods picker each; only the one that opened the catalogue refreshes.
    QWidget first, second;
    grid::Dataset pickerA(&first), pickerB(&second);
    for (grid::Dataset *p : {&pickerA, &pickerB})
        p->open(db(), QStringLiteral("SELECT material_id FROM material_list"));
    script().modal([&](QDialog *dlg) {
        click(dlg, QStringLiteral("BitBtn_add"));
        fillGoods(dlg, QStringLiteral("镜布"));
        click(dlg, QStringLiteral("BitBtn_save"));
        dlg->reject();
    });
    forms::open(QStringLiteral("TForm_xlpjmxb"), &first, forms::ShowMode::Modal, [&](QWidget *w) {
        QObject::connect(qobject_cast<TForm_xlpjmxb *>(w), &TForm_xlpjmxb::recordsChanged, &pickerA,
                         [&] { pickerA.requery(); });
    });
    EXPECT_EQ(pickerA.recordCount(), 1);
    EXPECT_TRUE(pickerA.locate(QStringLiteral("material_id"), QStringLiteral("00000001")));
    EXPECT_EQ(pickerB.recordCount(), 0);

    // The supplier window's lookup follows the catalogue it opened the same way.
    TForm_ghsxx suppliers;
    suppliers.show();
    click(&suppliers, QStringLiteral("Button4"));
    EXPECT_EQ(suppliers.ADOQ3->recordCount(), 1);
    script().modal([&](QDialog *dlg) {
        click(dlg, QStringLiteral("BitBtn_add"));
        fillGoods(dlg, QStringLiteral("镜盒"));
        click(dlg, QStringLiteral("BitBtn_save"));
        dlg->reject();
    });
    click(&suppliers, QStringLiteral("BitBtn5"));
    EXPECT_EQ(suppliers.ADOQ3->recordCount(), 2);
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

TEST_F(MasterWindows, MenuEntriesOpenTheirWindows)
{
    const struct {
        const char *item, *objectName, *caption;
    } entries[] = {{"N11", "Form_xlpjmxb", "商品目录列表"},     {"N32", "Form_clztb", "产品类别设置"},
                   {"N68", "Form_ghsxx", "供货商信息"},         {"N9", "Form_yxprovider", "销售顾客信息表"},
                   {"N15", "Form_storeroom1", "仓库设置"},      {"N22", "Form_tmprint", "条码打印列表"}};
    for (const auto &e : entries) {
        const menus::Item *item = menus::find(QString::fromLatin1(e.item));
        ASSERT_NE(item, nullptr);
        QString seen;
        script().modal([&](QDialog *dlg) { seen = dlg->objectName() + '/' + dlg->windowTitle(); });
        forms::open(item->formClass, nullptr, forms::ShowMode::Modal);
        EXPECT_EQ(seen, QString::fromLatin1(e.objectName) + '/' + QString::fromUtf8(e.caption)) << e.item;
    }
    // picker, suppliers, categories, labels, lens stock, price definitions, the two department windows
    EXPECT_EQ(forms::createStartupInstances(), 8);
    forms::destroyStartupInstances();
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

TEST_F(MasterWindows, SuppliersOfTheCompanyAndWhatTheySupply)
{
    goods("00000001", "镜架A");
    put("provider", {{"provider_id", "100000009"}, {"flag", "1"}, {"factory_id", "B02"}, {"provider_name", "别家"}});
    TForm_ghsxx w;
    w.show();
    click(&w, QStringLiteral("BitBtn_add"));
    EXPECT_EQ(w.Edit_xssbm->text(), "100000010");
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(script().lastText(), "供应商名称不能为空，请重新选择输入！");
    type(&w, QStringLiteral("Edit_xssmc"), QStringLiteral("远大光学"));
    type(&w, QStringLiteral("Edit_dh"), QStringLiteral("0571-1"));
    script().answer(true); // go on with its goods
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_TRUE(script().hasText("保存成功！"));
    EXPECT_EQ(value("SELECT factory_id || tel FROM provider WHERE provider_id = '100000010'").toString(), "A010571-1");
    auto *tree = vextest::find<QTreeWidget>(&w, QStringLiteral("TreeView1"));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1); // the other company's supplier is not listed

    // Its goods: picked from the lookup, added once; a second time is refused.
    type(&w, QStringLiteral("Edit_cl_name"), QStringLiteral("镜架"));
    click(&w, QStringLiteral("Button4"));
    click(&w, QStringLiteral("BitBtn7"));
    EXPECT_EQ(w.Edit_cl_bh->text(), "00000001");
    type(&w, QStringLiteral("Edit_cl_dj"), QStringLiteral("8.8"));
    click(&w, QStringLiteral("BitBtn1"));
    EXPECT_EQ(script().lastText(), "插入成功！");
    EXPECT_EQ(w.ADOQ2->recordCount(), 1);
    click(&w, QStringLiteral("Button4"));
    click(&w, QStringLiteral("BitBtn7"));
    click(&w, QStringLiteral("BitBtn1"));
    EXPECT_EQ(script().lastText(), "该编码已经存在，请重新输入");
    // A price SQLite cannot keep to its last decimal is named so there, added or changed, and not stored; PostgreSQL
    // stores the change.
    const bool lite = engine() == db::Engine::SQLite;
    const QString longPrice = QStringLiteral("33333333333333.33");
    const struct {
        const char *button;
        bool rowChosen; // 修改 changes the row double-clicked in the list
        QString wordsOnPostgres, storedOnPostgres;
    } longPrices[] = {{"BitBtn1", false, "该编码已经存在，请重新输入", "8.8"}, {"BitBtn4", true, "", longPrice}};
    for (const auto &c : longPrices) {
        SCOPED_TRACE(c.button);
        if (c.rowChosen)
            emit w.DBGridEh1->doubleClicked();
        type(&w, QStringLiteral("Edit_cl_dj"), longPrice);
        script().clear();
        click(&w, QString::fromLatin1(c.button));
        EXPECT_EQ(script().lastText(), lite ? unkept("单价", longPrice) : c.wordsOnPostgres);
        EXPECT_EQ(db::Decimal::fromVariant(value("SELECT price FROM provide_list")).toString(),
                  lite ? QStringLiteral("8.8") : c.storedOnPostgres);
    }

    // A supplier with a receipt stays; its goods too.
    put("store_bill", {{"provide_id", "100000010"}, {"flag", "1"}});
    clickNode(&w, QStringLiteral("100000010|"));
    script().answer(true);
    click(&w, QStringLiteral("BitBtn_del"));
    EXPECT_EQ(script().lastText(), "该供货商有采购记录，删除失败！");
    EXPECT_EQ(script().messages().last().kind, "warn");
    vextest::seed(db(), "DELETE FROM store_bill");
    script().answer(true);
    click(&w, QStringLiteral("BitBtn_del"));
    EXPECT_EQ(script().lastText(), "删除成功！");
    EXPECT_EQ(vextest::count(db(), "provider", "flag = '1'"), 1);
    EXPECT_EQ(vextest::count(db(), "provide_list"), 0);
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

TEST_F(MasterWindows, CustomersSaveSearchAndDelete)
{
    writeSettings(QStringLiteral("InitPassword=pw1"));
    TForm_yxprovider w;
    w.show();
    click(&w, QStringLiteral("BitBtn_add"));
    EXPECT_EQ(w.Edit_xssbm->text(), "200000002"); // after the walk-in customer
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(script().lastText(), "客户名称不能为空，请重新选择输入！");
    type(&w, QStringLiteral("Edit_xssmc"), QStringLiteral("李_四"));
    choose(&w, QStringLiteral("ComboBox_xb"), QStringLiteral("女"));
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(script().lastText(), "保存成功！");
    EXPECT_EQ(value("SELECT xb || factory_id || factory_name FROM provider WHERE provider_id = '200000002'").toString(),
              "女A01总店");
    EXPECT_EQ(value("SELECT password FROM provider WHERE provider_id = '200000002'").toString(), sys::MD5Hex("pw1"));

    // Searched by a literal part of the name, opened from the list, changed: the password stays as it is.
    vextest::seed(db(), "UPDATE provider SET password = ? WHERE provider_id = '200000002'", {sys::MD5Hex("own")});
    w.PageControl1->setCurrentIndex(1);
    type(&w, QStringLiteral("Edit_khmc"), QStringLiteral("_"));
    click(&w, QStringLiteral("Button1"));
    ASSERT_EQ(w.ADOQuery1->recordCount(), 1);
    w.DBGridEh1DblClick();
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    type(&w, QStringLiteral("Edit_dz"), QStringLiteral("西湖路1号"));
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(value("SELECT provider_addr || password FROM provider WHERE provider_id = '200000002'").toString(),
              "西湖路1号" + sys::MD5Hex("own"));

    // Another company's customer is listed and loads, but a save or delete changes nothing and says so.
    put("provider", {{"provider_id", "200000099"}, {"flag", "2"}, {"factory_id", "B02"}, {"provider_name", "乙客"}});
    w.LoadTree();
    clickNode(&w, QStringLiteral("200000099|"));
    script().answer(true);
    click(&w, QStringLiteral("BitBtn_del"));
    EXPECT_EQ(script().lastText(), "没有删除任何记录：该记录不属于本单位或已被删除！");
    EXPECT_EQ(vextest::count(db(), "provider", "provider_id = '200000099'"), 1);

    put("owe_money_list", {{"provider_id", "200000002"}});
    clickNode(&w, QStringLiteral("200000002|"));
    script().answer(true);
    click(&w, QStringLiteral("BitBtn_del"));
    EXPECT_EQ(script().lastText(), "该客户有欠帐记录，删除失败！");
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

TEST_F(MasterWindows, RoomsUnderTheirTypes)
{
    vextest::seed(db(), "INSERT INTO storetype (lxbh, lxmc) VALUES ('L1', '仓库'), ('L2', '门店')");
    TForm_storeroom1 w;
    w.show();
    click(&w, QStringLiteral("BitBtn_add"));
    EXPECT_EQ(w.Edit_kfbm->text(), "K01");
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(script().lastText(), "库房名称不能为空,请重新输入");
    type(&w, QStringLiteral("Edit_kfmc"), QStringLiteral("总仓"));
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(script().lastText(), "库房类型不能为空,请重新输入");
    choose(&w, QStringLiteral("ComboBox_kflx"), QStringLiteral("L1|仓库"));
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(script().lastText(), "保存成功");

    // Moved to the other type: listed under it after the save.
    clickNode(&w, QStringLiteral("K01|"));
    choose(&w, QStringLiteral("ComboBox_kflx"), QStringLiteral("L2|门店"));
    click(&w, QStringLiteral("BitBtn_save"));
    auto *tree = vextest::find<QTreeWidget>(&w, QStringLiteral("TreeView1"));
    EXPECT_EQ(tree->findItems("K01|", Qt::MatchStartsWith | Qt::MatchRecursive).first()->parent()->text(0), "L2|门店");

    // A transfer that receives into the room keeps it.
    put("store_bill", {{"room_id", "K07"}, {"roomout_id", "K01"}});
    clickNode(&w, QStringLiteral("K01|"));
    script().answer(true);
    click(&w, QStringLiteral("BitBtn_del"));
    EXPECT_EQ(script().lastText(), "本库房在出入库或调拨时有记录，删除失败！");
    EXPECT_EQ(vextest::count(db(), "storeroom"), 1);

    // Past "K99" the window says so and the boxes stay.
    put("storeroom", {{"room_id", "K99"}});
    w.shown();
    click(&w, QStringLiteral("BitBtn_add"));
    EXPECT_EQ(script().lastText(), "系统最多设置99个仓库，增加失败！");
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

// Two workstations on one record: a window that loaded it before another workstation saved it is refused, told who
// saved it, and the other's change stays; after reading it again its save goes through.
TEST_F(MasterWindows, ASaveOverAnotherWorkstationsChangeIsRefused)
{
    goods("00000001");
    put("provider", {{"provider_id", "100000010"}, {"flag", "1"}, {"factory_id", "A01"}, {"provider_name", "远大"}});
    put("provider", {{"provider_id", "200000002"}, {"flag", "2"}, {"factory_id", "A01"}, {"provider_name", "李四"}});
    vextest::seed(db(), "INSERT INTO storetype (lxbh, lxmc) VALUES ('L1', '仓库')");
    put("storeroom", {{"room_id", "K01"}, {"room_name", "总仓"}, {"lxbh", "L1"}});
    QSqlDatabase other = set_->openAnother(QStringLiteral("other"));
    // The other workstation's user saves through the same stores.
    const auto asOtherUser = [](const std::function<masterdata::SaveResult()> &save) {
        const QString id = Form_Main->CurrentUserId, name = Form_Main->CurrentUserName;
        Form_Main->CurrentUserId = QStringLiteral("2001");
        Form_Main->CurrentUserName = QStringLiteral("王芳");
        EXPECT_EQ(save().outcome, masterdata::SaveOutcome::Updated);
        Form_Main->CurrentUserId = id;
        Form_Main->CurrentUserName = name;
    };
    using namespace masterdata;
    const struct {
        const char *window, *node, *box, *typed, *stored;
        std::function<void()> theirs;
        const char *theirValue;
    } cases[] = {
        {"TForm_xlpjmxb", "00000001|", "Edit_jj", "12.5", "SELECT sj FROM material_list",
         [&] { asOtherUser([&] { Goods g = *GoodsStore::load(other, "00000001"); g.sj = *db::Decimal::parse("99");
                                  return GoodsStore::save(other, g, false); }); }, "99"},
        {"TForm_ghsxx", "100000010|", "Edit_xssmc", "远大光学", "SELECT tel FROM provider WHERE flag = '1'",
         [&] { asOtherUser([&] { auto f = *PartnerStore::loadSupplier(other, "100000010"); f["tel"] = "999";
                                  return PartnerStore::saveSupplier(other, "100000010", f, false,
                                                                    PartnerStore::stampOf(f)); }); }, "999"},
        {"TForm_yxprovider", "200000002|", "Edit_dz", "西湖路1号", "SELECT tel FROM provider WHERE provider_id = '200000002'",
         [&] { asOtherUser([&] { auto f = *PartnerStore::loadCustomer(other, "200000002"); f["tel"] = "888";
                                  return PartnerStore::saveCustomer(other, "200000002", f, false, "",
                                                                    PartnerStore::stampOf(f)); }); }, "888"},
        {"TForm_storeroom1", "K01|", "Edit_kfmc", "一号仓", "SELECT manager FROM storeroom",
         [&] { asOtherUser([&] { Room r = *RoomStore::load(other, "K01"); r.manager = "王芳";
                                  return RoomStore::save(other, r, false); }); }, "王芳"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> w(forms::create(QString::fromLatin1(c.window), nullptr));
        ASSERT_NE(w, nullptr);
        w->show();
        clickNode(w.get(), QString::fromUtf8(c.node));
        c.theirs();
        type(w.get(), QString::fromLatin1(c.box), QString::fromUtf8(c.typed));
        script().clear();
        script().answer(false); // the supplier window asks about its goods after a save
        click(w.get(), QStringLiteral("BitBtn_save"));
        EXPECT_TRUE(script().hasText("保存失败：这条记录在您读取之后已被王芳（2001）修改，请重新读取后再修改！"))
            << recorded().toStdString();
        EXPECT_FALSE(script().hasText("保存成功！") || script().hasText("保存成功"));
        const QVariant stored = value(QString::fromUtf8(c.stored));
        const auto number = db::Decimal::tryFromVariant(stored);
        EXPECT_EQ(number ? number->toString() : stored.toString(), QString::fromUtf8(c.theirValue));

        // Read again, the change saves, over the other's.
        clickNode(w.get(), QString::fromUtf8(c.node));
        type(w.get(), QString::fromLatin1(c.box), QString::fromUtf8(c.typed));
        script().clear();
        script().answer(false);
        click(w.get(), QStringLiteral("BitBtn_save"));
        EXPECT_TRUE(script().hasText("保存成功！") || script().hasText("保存成功")) << recorded().toStdString();
        EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
    }
    db::close(QStringLiteral("other"));
}

// The catalogue reads a category's goods when the user opens it, by its arrow or by a click; the query still
// finds goods of a category never opened.
TEST_F(MasterWindows, CatalogueReadsACategorysGoodsWhenItIsOpened)
{
    put("material_class", {{"class_id", "02"}, {"class_name", "镜架"}});
    goods("00000002", "镜片B", "01");
    goods("00000001", "镜片A", "01");
    goods("00000003", "镜架C", "02");
    TForm_xlpjmxb w;
    w.show();
    QTreeWidget *tree = w.TreeView1;
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    const auto children = [&](int top) {
        QStringList out;
        for (int i = 0; i < tree->topLevelItem(top)->childCount(); ++i)
            out << tree->topLevelItem(top)->child(i)->text(0);
        return out;
    };
    for (int top = 0; top < 3; ++top)
        EXPECT_TRUE(children(top).isEmpty()) << top;
    // Categories with goods can be opened; the empty one shows no arrow.
    EXPECT_EQ(tree->topLevelItem(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(tree->topLevelItem(2)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    tree->expandItem(tree->topLevelItem(0));
    EXPECT_EQ(children(0), (QStringList{"00000001|镜片A", "00000002|镜片B"}));
    tree->collapseItem(tree->topLevelItem(0));
    tree->expandItem(tree->topLevelItem(0));
    EXPECT_EQ(children(0).size(), 2); // read once
    EXPECT_TRUE(children(1).isEmpty());

    type(&w, QStringLiteral("Edit_cl_name"), QStringLiteral("镜架C"));
    click(&w, QStringLiteral("BitBtn_query"));
    ASSERT_EQ(w.ADOQ3->recordCount(), 1);
    EXPECT_EQ(w.ADOQ3->value(0, QStringLiteral("material_id")).toString(), "00000003");

    emit tree->itemClicked(tree->topLevelItem(1), 0);
    EXPECT_EQ(children(1), QStringList{"00000003|镜架C"});
    emit tree->itemClicked(tree->topLevelItem(1)->child(0), 0);
    EXPECT_EQ(w.Edit_yclmc->text(), "镜架C");
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

TEST_F(MasterWindows, CategoriesInTheGridAndTheCatalogueFollows)
{
    goods("00000001", "镜片A", "01");
    TForm_xlpjmxb catalogue;
    catalogue.show();
    script().modal([&](QDialog *dlg) {
        auto *w = qobject_cast<TForm_clztb *>(dlg);
        ASSERT_NE(w, nullptr);
        click(w, QStringLiteral("BitBtn_add"));
        const int row = w->ADOQ1->currentRow();
        EXPECT_EQ(w->ADOQ1->value(row, QStringLiteral("class_id")).toString(), "04");
        w->ADOQ1->setValue(row, QStringLiteral("class_name"), QStringLiteral("太阳镜"));
        click(w, QStringLiteral("BitBtn_save"));
        // A rename reaches the goods' copies.
        ASSERT_TRUE(w->ADOQ1->locate(QStringLiteral("class_id"), QStringLiteral("01")));
        w->ADOQ1->setValue(w->ADOQ1->currentRow(), QStringLiteral("class_name"), QStringLiteral("光学镜片"));
        click(w, QStringLiteral("BitBtn_save"));
        // A category with goods stays.
        ASSERT_TRUE(w->ADOQ1->locate(QStringLiteral("class_id"), QStringLiteral("01")));
        script().answer(true);
        click(w, QStringLiteral("BitBtn_del"));
        dlg->reject();
    });
    click(&catalogue, QStringLiteral("Button1"));
    EXPECT_EQ(script().lastText(), "本产品类别已经包含原材料，删除失败！");
    EXPECT_EQ(value("SELECT class_name FROM material_class WHERE class_id = '04'").toString(), "太阳镜");
    EXPECT_EQ(value("SELECT class_name FROM material_list").toString(), "光学镜片");
    EXPECT_GE(catalogue.ComboBox_sslx->findText(QStringLiteral("04|太阳镜")), 0); // the catalogue reloaded its lists
    EXPECT_GE(catalogue.ComboBox_sslx->findText(QStringLiteral("01|光学镜片")), 0);
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

TEST_F(MasterWindows, CategoryCodesKeysAndTheLimit)
{
    TForm_clztb w;
    w.show();
    // 增加 offers the next code; a code another workstation took meanwhile is saved under the next one, said so.
    click(&w, QStringLiteral("BitBtn_add"));
    EXPECT_EQ(w.ADOQ1->value(QStringLiteral("class_id")).toString(), "04");
    put("material_class", {{"class_id", "04"}, {"class_name", "别人的"}});
    w.ADOQ1->setValue(QStringLiteral("class_name"), QStringLiteral("太阳镜"));
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(script().lastText(), "原编码已被其他用户使用，已按新编码05保存！");
    EXPECT_EQ(value("SELECT class_name FROM material_class WHERE class_id = '05'").toString(), "太阳镜");
    EXPECT_EQ(value("SELECT class_name FROM material_class WHERE class_id = '04'").toString(), "别人的");
    click(&w, QStringLiteral("BitBtn_add"));
    EXPECT_EQ(w.ADOQ1->value(QStringLiteral("class_id")).toString(), "06");

    // The code of a category is not typed over in the grid; its name and note are.
    const QAbstractItemModel *m = w.DBGridEh1->view()->model();
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);

    // Tab in the grid, and Enter, go to 保存.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        w.DBGridEh1->view()->setFocus();
        ASSERT_TRUE(w.DBGridEh1->view()->hasFocus());
        QTest::keyClick(w.DBGridEh1->view(), key);
        EXPECT_TRUE(w.BitBtn_save->hasFocus()) << key;
    }
    w.ADOQ1->setValue(QStringLiteral("class_name"), QStringLiteral("护理液"));
    click(&w, QStringLiteral("BitBtn_save"));
    EXPECT_EQ(vextest::count(db(), "material_class", "class_id = '06'"), 1);

    // With "99" in use: the limit message, and no row to fill.
    put("material_class", {{"class_id", "99"}, {"class_name", "杂项"}});
    w.shown();
    const int rows = w.ADOQ1->recordCount();
    click(&w, QStringLiteral("BitBtn_add"));
    EXPECT_EQ(script().lastText(), "你最多增加99个商品小类！");
    EXPECT_EQ(w.ADOQ1->recordCount(), rows);
    EXPECT_FALSE(w.ADOQ1->hasChanges());
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

// 增加 while a new row waits: a named one is saved first, so typing into the next row never overwrites it; one
// without a name is not saved, and the user is told to name it.
TEST_F(MasterWindows, AddingAgainSavesTheNewRowTypedSoFar)
{
    const menus::Item *item = menus::find(QStringLiteral("N32"));
    ASSERT_NE(item, nullptr);
    script().modal([&](QDialog *dlg) {
        auto *w = qobject_cast<TForm_clztb *>(dlg);
        ASSERT_NE(w, nullptr);
        const auto typeName = [&](const QString &name) {
            w->ADOQ1->setValue(w->ADOQ1->currentRow(), QStringLiteral("class_name"), name);
        };
        click(w, QStringLiteral("BitBtn_add"));
        typeName(QStringLiteral("太阳镜"));
        click(w, QStringLiteral("BitBtn_add"));
        EXPECT_EQ(w->ADOQ1->value(QStringLiteral("class_id")).toString(), "05");
        typeName(QStringLiteral("镜架"));
        click(w, QStringLiteral("BitBtn_add"));
        EXPECT_EQ(w->ADOQ1->value(QStringLiteral("class_id")).toString(), "06");
        const int rows = w->ADOQ1->recordCount();
        click(w, QStringLiteral("BitBtn_add"));
        EXPECT_EQ(script().lastText(), "新增的类别06还没有类别名称，请填写类别名称后按“保存”！");
        EXPECT_EQ(w->ADOQ1->recordCount(), rows);
        EXPECT_EQ(w->ADOQ1->value(QStringLiteral("class_id")).toString(), "06");
        typeName(QStringLiteral("护理液"));
        click(w, QStringLiteral("BitBtn_save"));
        dlg->reject();
    });
    forms::open(item->formClass, nullptr, forms::ShowMode::Modal);
    for (const auto &[code, name] : {std::pair{"04", "太阳镜"}, {"05", "镜架"}, {"06", "护理液"}})
        EXPECT_EQ(value("SELECT class_name FROM material_class WHERE class_id = ?", {code}).toString(),
                  QString::fromUtf8(name))
            << code;
    EXPECT_EQ(vextest::count(db(), "material_class", "class_id > '03'"), 3);
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

TEST_F(MasterWindows, LeavingAnEmptyCategoryListOpensTheCategoryWindow)
{
    vextest::seed(db(), "DELETE FROM material_class");
    TForm_xlpjmxb w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.ComboBox_sslx->count(), 0);
    script().modal([&](QDialog *dlg) {
        auto *c = qobject_cast<TForm_clztb *>(dlg);
        ASSERT_NE(c, nullptr);
        click(c, QStringLiteral("BitBtn_add"));
        c->ADOQ1->setValue(QStringLiteral("class_name"), QStringLiteral("镜片"));
        click(c, QStringLiteral("BitBtn_save"));
    });
    w.ComboBox_sslx->setFocus();
    w.Edit_dw->setFocus(Qt::TabFocusReason); // the user moves on
    QCoreApplication::processEvents();
    EXPECT_EQ(w.ComboBox_sslx->findText(QStringLiteral("01|镜片")), 0); // the new category is offered at once
    w.activateWindow();                                                 // back from the category window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(w.ComboBox_sslx->hasFocus()); // nothing chosen yet: back to the list

    // Chosen, the list is left like any box.
    choose(&w, QStringLiteral("ComboBox_sslx"), QStringLiteral("01|镜片"));
    w.Edit_dw->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.Edit_dw->hasFocus());
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

namespace {

// The barcodes zbarimg reads on the labels of a PDF of label sheets ("EAN-13:…", "CODE-128:…"), one line per label:
// each label of each sheet is cut out and read on its own (a reader reports a code once per picture). nullopt when
// the tools are missing.
std::optional<QStringList> decodeLabels(const QString &pdf, const QString &dir, const report::Page &page)
{
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf,
                                              QDir(dir).filePath(QStringLiteral("sheet"))});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return std::nullopt;
    const double dpm = 300 / 25.4;
    const QSizeF label = page.paper.sizeMm();
    const report::Sheet &s = page.sheet;
    QStringList codes;
    int n = 0;
    for (const QString &png : QDir(dir).entryList({QStringLiteral("sheet*.png")}, QDir::Files, QDir::Name)) {
        const QImage sheet(QDir(dir).filePath(png));
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.columns; ++c) {
                const QRectF cell((s.left + c * (label.width() + s.columnGap)) * dpm,
                                  (s.top + r * (label.height() + s.rowGap)) * dpm, label.width() * dpm,
                                  label.height() * dpm);
                const QString file = QDir(dir).filePath(QStringLiteral("label%1.png").arg(n++));
                if (!sheet.copy(cell.toRect()).save(file))
                    return std::nullopt;
                QProcess scan;
                scan.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), file});
                if (!scan.waitForFinished(60000))
                    return std::nullopt;
                codes << QString::fromUtf8(scan.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            }
    }
    codes.sort();
    return codes;
}

} // namespace

TEST_F(MasterWindows, LabelsPrintOneBarcodePerCopy)
{
    // The shipped label template, in this program folder.
    QDir().mkpath(folder_->file(QStringLiteral("printtable")));
    ASSERT_TRUE(QFile::copy(vextest::sourceFolder() + QStringLiteral("/printtable/tmprint.frf"),
                            folder_->file(QStringLiteral("printtable/tmprint.frf"))));
    goods("00000001", "太阳镜");
    goods("00000002", "镜布");
    vextest::seed(db(), "UPDATE material_list SET tmcode = '6901234567892' WHERE material_id = '00000001'");
    vextest::seed(db(), "UPDATE material_list SET tmcode = 'JB-2024/7' WHERE material_id = '00000002'");
    // Each case: the picks (goods row in the search list, amount typed) and the codes the labels carry.
    const struct {
        QList<QPair<int, const char *>> picks;
        QStringList decoded;
    } cases[] = {
        {{{0, "5"}}, QStringList(5, "EAN-13:6901234567892")},
        {{{0, "2"}, {1, "3"}}, QStringList(2, "EAN-13:6901234567892") + QStringList(3, "CODE-128:JB-2024/7")},
    };
    for (const auto &c : cases) {
        TForm_tmprint w;
        w.show();
        click(&w, QStringLiteral("BitBtn_query"));
        ASSERT_EQ(w.ADOQ1->recordCount(), 2);
        for (const auto &[row, amount] : c.picks) {
            type(&w, QStringLiteral("Edit_amount"), QString::fromLatin1(amount));
            // Chosen in the search list, then 选择.
            QTableView *view = w.DBGridEh1->view();
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            click(&w, QStringLiteral("BitBtn_insert"));
        }
        ASSERT_EQ(w.ADOQ3->recordCount(), c.picks.size());
        ASSERT_TRUE(w.PrepareLabels());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        ASSERT_TRUE(w.frReport1->exportPdf(pdf));
        const auto decoded = decodeLabels(pdf, dir.path(), w.frReport1->templ().page);
        if (!decoded)
            GTEST_SKIP() << "pdftoppm or zbarimg missing";
        QStringList expected = c.decoded;
        expected.sort();
        EXPECT_EQ(*decoded, expected);
    }

    // A count that is no number, or not above zero, is refused; the list is not touched.
    TForm_tmprint w;
    w.show();
    click(&w, QStringLiteral("BitBtn_query"));
    for (const char *amount : {"0", "-1", "x"}) {
        type(&w, QStringLiteral("Edit_amount"), QString::fromLatin1(amount));
        w.PickRows({0});
        EXPECT_EQ(script().lastText(), "默认数量必须是大于0的数字，请重新输入！") << amount;
    }
    // On SQLite a count it cannot keep to its last decimal is named so, typed in the box or in the list.
    const bool lite = engine() == db::Engine::SQLite;
    const QString longCount = QStringLiteral("33333333333333.33");
    if (lite) {
        type(&w, QStringLiteral("Edit_amount"), longCount);
        w.PickRows({0});
        EXPECT_EQ(script().lastText(), unkept("默认数量", longCount));
    }
    EXPECT_EQ(w.ADOQ3->recordCount(), 0);
    // A row the list refuses is named, the others are added.
    vextest::seed(local(), "CREATE TRIGGER refuse_second BEFORE INSERT ON material_select WHEN NEW.material_id = '00000002' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    type(&w, QStringLiteral("Edit_amount"), QStringLiteral("2"));
    w.PickRows({0, 1});
    EXPECT_EQ(script().lastText(), "以下商品没有加入列表：00000002");
    ASSERT_EQ(w.ADOQ3->recordCount(), 1);
    EXPECT_EQ(w.ADOQ3->value(0, QStringLiteral("material_id")).toString(), "00000001");
    vextest::seed(local(), "DROP TRIGGER refuse_second");
    masterdata::LabelStore::clear(local());
    w.ADOQ3->requery();
    // An amount changed in the list is checked when the row is written: zero is refused and the stored one kept.
    type(&w, QStringLiteral("Edit_amount"), QStringLiteral("4"));
    w.PickRows({1});
    const auto stored = [&] { return db::scalar(local(), "SELECT amount FROM material_select").toInt(); };
    w.ADOQ3->setValue(0, QStringLiteral("amount"), QStringLiteral("0"));
    EXPECT_FALSE(w.ADOQ3->post(0)); // what the grid does when the row is left
    EXPECT_EQ(script().lastText(), "打印数量必须是大于0的数字！");
    EXPECT_EQ(stored(), 4);
    if (lite) {
        w.ADOQ3->setValue(0, QStringLiteral("amount"), longCount);
        EXPECT_FALSE(w.ADOQ3->post(0));
        EXPECT_EQ(script().lastText(), unkept("打印数量", longCount));
        EXPECT_EQ(stored(), 4);
    }
    w.ADOQ3->setValue(0, QStringLiteral("amount"), QStringLiteral("6"));
    EXPECT_TRUE(w.ADOQ3->post(0));
    EXPECT_EQ(stored(), 6);

    // The picker shares the list: showing it starts empty.
    TForm_SelMaterial picker;
    picker.show();
    EXPECT_EQ(picker.ADOQ3->recordCount(), 0);
    EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
}

namespace {

// Refuses the first RELEASE of the savepoint `name` prepared on a SQLite connection, as the database would refuse it.
struct RefusedRelease {
    const char *name;
    bool refused = false;
};

int refuseRelease(void *state, int action, const char *operation, const char *savepoint, const char *, const char *)
{
    auto *r = static_cast<RefusedRelease *>(state);
    if (action != SQLITE_SAVEPOINT || r->refused || !operation || !savepoint || std::strcmp(operation, "RELEASE") != 0
        || std::strcmp(savepoint, r->name) != 0)
        return SQLITE_OK;
    r->refused = true;
    return SQLITE_DENY;
}

} // namespace

// A new goods is written by a write nested in the save's own. The line drops while that write's RELEASE is on its
// way (PostgreSQL; on SQLite, which has no line, the RELEASE is refused): the user is told that nothing was saved,
// nothing is, and the next 保存 (reconnecting on PostgreSQL) saves the goods once.
TEST_F(MasterWindows, CatalogueSaveWhoseNestedReleaseFailsIsToldNotSavedAndTheNextSaveWorks)
{
    const QSqlDatabase office = DM->ADOConnection;
    const QString name = QStringLiteral("catalogue_through_cutter");
    std::unique_ptr<vextest::LineCutter> cutter;
    RefusedRelease refusal{"tx_1"};
    if (engine() == db::Engine::PostgreSQL) {
        cutter = std::make_unique<vextest::LineCutter>(set_->spec().host, set_->spec().port);
        ASSERT_TRUE(cutter->listening()) << cutter->whyNot().toStdString();
        DM->ADOConnection = db::open(cutter->through(set_->spec()), name);
    }
    {
        TForm_xlpjmxb w;
        w.show();
        click(&w, QStringLiteral("BitBtn_add"));
        fillGoods(&w, QStringLiteral("树脂镜片"));
        if (cutter)
            cutter->cutAtNext("RELEASE SAVEPOINT tx_1");
        else
            sqlite3_set_authorizer(db::sqlite::handleOf(db()), refuseRelease, &refusal);
        script().clear();
        click(&w, QStringLiteral("BitBtn_save"));
        EXPECT_TRUE(cutter ? cutter->cut() : refusal.refused);
        EXPECT_EQ(vextest::toldAs(script().texts()), vextest::Told::NotSaved) << recorded().toStdString();
        EXPECT_TRUE(!cutter || script().lastText().contains(QStringLiteral("与数据库服务器的连接已断开")))
            << recorded().toStdString();
        EXPECT_FALSE(db::inTransaction(DM->ADOConnection));
        EXPECT_EQ(vextest::count(db(), "material_list"), 0);

        script().clear();
        click(&w, QStringLiteral("BitBtn_save"));
        EXPECT_EQ(script().lastText(), "保存成功！") << recorded().toStdString();
        EXPECT_FALSE(db::inTransaction(DM->ADOConnection));
        EXPECT_EQ(value("SELECT material_name FROM material_list").toString(), "树脂镜片");
        EXPECT_EQ(vextest::count(db(), "material_list"), 1);
        EXPECT_TRUE(script().unexpected().isEmpty()) << recorded().toStdString();
    }
    if (!cutter)
        sqlite3_set_authorizer(db::sqlite::handleOf(db()), nullptr, nullptr);
    DM->ADOConnection = office;
    if (cutter)
        db::close(name);
}
