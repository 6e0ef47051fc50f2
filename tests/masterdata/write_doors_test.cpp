// Every master-data window's write, opened from its menu entry, under each way a COMMIT goes wrong: what the user is
// told, what is stored, and that writing once more never stores the record twice (nor deletes it twice).
#include "masterdata/categories.h"
#include "masterdata/departments.h"
#include "masterdata/lens_ranges.h"
#include "masterdata/lens_stock.h"
#include "masterdata/price_definitions.h"
#include "masterdata/products.h"
#include "masterdata/suppliers.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "tests/masterdata/masterdata_fixture.h"
#include "tests/support/door_windows.h"
#include "tests/support/main_window.h"
#include "tests/support/write_doors.h"
#include "tests/support/seeding.h"

#include <QDate>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

using vextest::choose;
using vextest::click;
using vextest::type;

namespace {

// One write door: the menu entry that opens its window, the rows it needs (once, and the record it writes for each
// run: a delete's record), how the user makes the write ready, how a retry makes it ready again (false: the record is
// no longer there to write), the answers to the window's questions for each click, the button, the table and event
// the write stores, the query that counts the record, and that count once the write is stored.
// Puts a row into a table (MasterTest::put).
using Put = std::function<void(const QString &table, const QVariantMap &row)>;

struct Door {
    const char *name;
    const char *menuItem;
    std::function<void(const Put &)> given;
    std::function<void(const Put &)> record;
    std::function<void(QWidget *)> enter;
    std::function<bool(QWidget *)> again;
    QList<bool> answers;
    const char *button;
    const char *table;
    const char *event;
    const char *stored;
    int storedCount;
    const char *undo = nullptr; // puts the record back before each run; by default its rows are deleted
};

// A save's retry clicks the button again as the window left it: the entry the user typed stays after a refused save;
// a window that could not tell whether it saved has cleared it, so nothing is saved twice.
bool asLeft(QWidget *) { return true; }

// Clicks the tree node whose text starts with text, opening the groups that read their items then; false when the
// tree has no such node.
bool clickNode(QWidget *window, const QString &text)
{
    auto *tree = vextest::find<QTreeWidget>(window, QStringLiteral("TreeView1"));
    if (!tree)
        return false;
    auto found = tree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    if (found.isEmpty()) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->expandItem(tree->topLevelItem(i));
        found = tree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    }
    if (found.isEmpty())
        return false;
    emit tree->itemClicked(found.first(), 0);
    return true;
}

// A delete's making ready: the record chosen in the tree (its first time it must be there).
std::function<void(QWidget *)> chooseNode(const char *node)
{
    return [node](QWidget *w) { ASSERT_TRUE(clickNode(w, QString::fromUtf8(node))) << node; };
}
std::function<bool(QWidget *)> chooseNodeAgain(const char *node)
{
    return [node](QWidget *w) { return clickNode(w, QString::fromUtf8(node)); };
}

// The categories window's grid row of a category; false when the grid has none.
bool chooseCategory(QWidget *w, const char *code)
{
    auto *categories = qobject_cast<TForm_clztb *>(w);
    return categories && categories->ADOQ1->locate(QStringLiteral("class_id"), QString::fromLatin1(code));
}

// The supplier window's row of a supplied goods, chosen as the user double-clicks it; false when it is not listed.
bool chooseSuppliedGoods(QWidget *w, const char *supplier, const char *goods)
{
    auto *suppliers = qobject_cast<TForm_ghsxx *>(w);
    if (!suppliers || !clickNode(w, QString::fromLatin1(supplier) + QLatin1Char('|')))
        return false;
    if (!suppliers->ADOQ2->locate(QStringLiteral("material_id"), QString::fromLatin1(goods)))
        return false;
    suppliers->DBGridEh1DblClick();
    return true;
}

// The department register's entry of the month shown, opened as the user double-clicks it; false when it is not
// listed.
bool chooseRegisterEntry(QWidget *w, const char *number)
{
    auto *register_ = qobject_cast<TForm_clbmll *>(w);
    if (!register_ || !register_->ADOQ1->locate(QStringLiteral("pjh"), QString::fromLatin1(number)))
        return false;
    register_->DBGridEh1DblClick();
    return true;
}

// The lens range window's row of the supplier G1 with the sign given; false when it is not listed.
bool chooseRange(QWidget *w, const char *sign)
{
    auto *ranges = qobject_cast<TForm_jpfwfl *>(w);
    return ranges && clickNode(w, QStringLiteral("G1|")) &&
           ranges->ADOQ2->locate(QStringLiteral("jsys"), QString::fromUtf8(sign));
}

// The lens supplier G1, its variety A1 and a lens inside the range the window adds.
void lensSupplier(const Put &put)
{
    put("provider", {{"provider_id", "G1"}, {"provider_name", "明月"}, {"flag", "1"}, {"factory_id", "A01"}});
    put("provider_jppz", {{"class_id", "01"}, {"provider_id", "G1"}, {"jppz_id", "A1"}, {"jppz_name", "单光"}});
    put("material_list", {{"material_id", "01_G1_A1-1.00-0.50"}, {"material_name", "镜片"}, {"class_id", "01"},
                          {"class_name", "镜片"}, {"material_unit", "片"}, {"tmcode", "0"}, {"spsx", "0"},
                          {"cbhsfs", "0"}});
}

void supplier(const Put &put, const char *code)
{
    put("provider", {{"provider_id", code}, {"flag", "1"}, {"factory_id", "A01"}, {"provider_name", "远大"}});
}

void goods(const Put &put, const char *code, const char *name)
{
    put("material_list", {{"material_id", code}, {"material_name", QString::fromUtf8(name)}, {"class_id", "01"},
                          {"class_name", "镜片"}, {"material_unit", "副"}, {"jj", 10}, {"sj", 20}, {"tmcode", "0"},
                          {"spsx", "0"}, {"cbhsfs", "0"}});
}

// A customer who quotes agreed prices.
void customer(const Put &put, const char *code, const char *name)
{
    put("provider", {{"provider_id", code}, {"flag", "2"}, {"factory_id", "A01"},
                     {"provider_name", QString::fromUtf8(name)}});
}

// The agreed prices of the customer 200000081 for the product P8 queried, the one of P8 chosen; false when it is not
// listed.
bool chooseAgreedPrice(QWidget *w)
{
    auto *prices = qobject_cast<TForm_cpjg_cx *>(w);
    if (!prices)
        return false;
    choose(w, QStringLiteral("ComboBox_provide"), QStringLiteral("200000081|孙女士"));
    type(w, QStringLiteral("Edit_cpid"), QStringLiteral("P8"));
    click(w, QStringLiteral("BitBtn1"));
    return prices->ADOQuery2->isOpen() && prices->ADOQuery2->locate(QStringLiteral("product_id"), QStringLiteral("P8"));
}

class MasterWriteDoors : public MasterWindowTest {
protected:
    int stored(const char *sql) { return value(QString::fromUtf8(sql)).toInt(); }
    // A script of its own for each run, so an answer one run left unasked never answers the next run's question.
    void freshScript()
    {
        script_.reset();
        script_ = std::make_unique<ui::Script>();
    }
};

const Door kDoors[] = {
    {"goods catalogue save", "N11", {}, {},
     [](QWidget *w) {
         click(w, QStringLiteral("BitBtn_add"));
         type(w, QStringLiteral("Edit_yclmc"), QStringLiteral("树脂镜片"));
         choose(w, QStringLiteral("ComboBox_sslx"), QStringLiteral("01|镜片"));
         type(w, QStringLiteral("Edit_dw"), QStringLiteral("副"));
         type(w, QStringLiteral("Edit_jj"), QStringLiteral("12.5"));
     },
     asLeft, {}, "BitBtn_save", "material_list", "INSERT",
     "SELECT COUNT(*) FROM material_list WHERE material_name = '树脂镜片'", 1},
    {"goods catalogue delete", "N11", {}, [](const Put &put) { goods(put, "00000050", "旧镜片"); },
     chooseNode("00000050|"), chooseNodeAgain("00000050|"), {true}, "BitBtn_del", "material_list", "DELETE",
     "SELECT COUNT(*) FROM material_list WHERE material_id = '00000050'", 0},
    {"rooms save", "N15", {}, {},
     [](QWidget *w) {
         click(w, QStringLiteral("BitBtn_add"));
         type(w, QStringLiteral("Edit_kfmc"), QStringLiteral("东店仓"));
         choose(w, QStringLiteral("ComboBox_kflx"), QStringLiteral("01|门店"));
     },
     asLeft, {}, "BitBtn_save", "storeroom", "INSERT", "SELECT COUNT(*) FROM storeroom WHERE room_name = '东店仓'", 1},
    {"rooms delete", "N15", {},
     [](const Put &put) { put("storeroom", {{"room_id", "K50"}, {"room_name", "旧仓"}, {"lxbh", "01"}}); },
     chooseNode("K50|"), chooseNodeAgain("K50|"), {true}, "BitBtn_del", "storeroom", "DELETE",
     "SELECT COUNT(*) FROM storeroom WHERE room_id = 'K50'", 0},
    {"customers save", "N9", {}, {},
     [](QWidget *w) {
         click(w, QStringLiteral("BitBtn_add"));
         type(w, QStringLiteral("Edit_xssmc"), QStringLiteral("王先生"));
     },
     asLeft, {}, "BitBtn_save", "provider", "INSERT", "SELECT COUNT(*) FROM provider WHERE provider_name = '王先生'", 1},
    {"customers delete", "N9", {},
     [](const Put &put) {
         put("provider", {{"provider_id", "200000050"}, {"flag", "2"}, {"factory_id", "A01"},
                            {"provider_name", "赵客"}});
     },
     chooseNode("200000050|"), chooseNodeAgain("200000050|"), {true}, "BitBtn_del", "provider", "DELETE",
     "SELECT COUNT(*) FROM provider WHERE provider_id = '200000050'", 0},
    {"suppliers save", "N68", {}, {},
     [](QWidget *w) {
         click(w, QStringLiteral("BitBtn_add"));
         type(w, QStringLiteral("Edit_xssmc"), QStringLiteral("远大光学"));
     },
     asLeft, {false}, "BitBtn_save", "provider", "INSERT",
     "SELECT COUNT(*) FROM provider WHERE provider_name = '远大光学'", 1},
    {"suppliers delete", "N68", {}, [](const Put &put) { supplier(put, "100000050"); },
     chooseNode("100000050|"), chooseNodeAgain("100000050|"), {true}, "BitBtn_del", "provider", "DELETE",
     "SELECT COUNT(*) FROM provider WHERE provider_id = '100000050'", 0},
    {"supplied goods add", "N68",
     [](const Put &put) {
         supplier(put, "100000060");
         goods(put, "00000060", "镜架F");
     },
     {},
     [](QWidget *w) {
         ASSERT_TRUE(clickNode(w, QStringLiteral("100000060|")));
         // Picked from the goods lookup.
         type(w, QStringLiteral("Edit_cl_name"), QStringLiteral("镜架F"));
         click(w, QStringLiteral("Button4"));
         click(w, QStringLiteral("BitBtn7"));
         type(w, QStringLiteral("Edit_cl_dj"), QStringLiteral("8.8"));
     },
     asLeft, {}, "BitBtn1", "provide_list", "INSERT",
     "SELECT COUNT(*) FROM provide_list WHERE provider_id = '100000060' AND material_id = '00000060'", 1},
    {"supplied goods change", "N68",
     [](const Put &put) {
         supplier(put, "100000080");
         goods(put, "00000080", "镜架H");
     },
     [](const Put &put) {
         put("provide_list",
             {{"provider_id", "100000080"}, {"material_id", "00000080"}, {"factory_id", "A01"}, {"price", "5"}});
     },
     [](QWidget *w) {
         ASSERT_TRUE(chooseSuppliedGoods(w, "100000080", "00000080"));
         type(w, QStringLiteral("Edit_cl_dj"), QStringLiteral("9.5"));
     },
     asLeft, {}, "BitBtn4", "provide_list", "UPDATE",
     "SELECT COUNT(*) FROM provide_list WHERE provider_id = '100000080' AND material_id = '00000080' AND price = 9.5",
     1, "DELETE FROM provide_list WHERE provider_id = '100000080'"},
    {"supplied goods delete", "N68",
     [](const Put &put) {
         supplier(put, "100000070");
         goods(put, "00000070", "镜架G");
     },
     [](const Put &put) {
         put("provide_list", {{"provider_id", "100000070"}, {"material_id", "00000070"}, {"factory_id", "A01"}});
     },
     [](QWidget *w) { ASSERT_TRUE(chooseSuppliedGoods(w, "100000070", "00000070")); },
     [](QWidget *w) { return chooseSuppliedGoods(w, "100000070", "00000070"); }, {true}, "BitBtn2", "provide_list",
     "DELETE", "SELECT COUNT(*) FROM provide_list WHERE provider_id = '100000070' AND material_id = '00000070'", 0},
    {"categories save", "N32", {}, {},
     [](QWidget *w) {
         auto *categories = qobject_cast<TForm_clztb *>(w);
         ASSERT_NE(categories, nullptr);
         click(w, QStringLiteral("BitBtn_add"));
         categories->ADOQ1->setValue(QStringLiteral("class_name"), QStringLiteral("太阳镜"));
     },
     asLeft, {}, "BitBtn_save", "material_class", "INSERT",
     "SELECT COUNT(*) FROM material_class WHERE class_name = '太阳镜'", 1},
    {"categories add", "N32", {}, {},
     [](QWidget *w) {
         auto *categories = qobject_cast<TForm_clztb *>(w);
         ASSERT_NE(categories, nullptr);
         click(w, QStringLiteral("BitBtn_add"));
         categories->ADOQ1->setValue(QStringLiteral("class_name"), QStringLiteral("偏光镜"));
     },
     // 增加 again: the row typed is saved before the next one is given.
     asLeft, {}, "BitBtn_add", "material_class", "INSERT",
     "SELECT COUNT(*) FROM material_class WHERE class_name = '偏光镜'", 1},
    {"categories delete", "N32", {},
     [](const Put &put) { put("material_class", {{"class_id", "50"}, {"class_name", "杂项"}}); },
     [](QWidget *w) { ASSERT_TRUE(chooseCategory(w, "50")); }, [](QWidget *w) { return chooseCategory(w, "50"); },
     {true}, "BitBtn_del", "material_class", "DELETE", "SELECT COUNT(*) FROM material_class WHERE class_id = '50'", 0},
    {"products add", "N139", [](const Put &put) { put("product_class", {{"class_id", "C1"}, {"class_name", "成镜"}}); },
     {},
     [](QWidget *w) {
         type(w, QStringLiteral("Edit_cpid"), QStringLiteral("P5"));
         type(w, QStringLiteral("Edit_cpmc"), QStringLiteral("太阳镜"));
         choose(w, QStringLiteral("ComboBox_sslx"), QStringLiteral("C1|成镜"));
     },
     asLeft, {}, "BitBtn_add", "product", "INSERT", "SELECT COUNT(*) FROM product WHERE product_id = 'P5'", 1},
    {"products delete", "N139", {},
     [](const Put &put) { put("product", {{"product_id", "P6"}, {"product_name", "老花镜"}, {"class_id", "C1"}}); },
     chooseNode("P6|"), chooseNodeAgain("P6|"), {true}, "BitBtn_del", "product", "DELETE",
     "SELECT COUNT(*) FROM product WHERE product_id = 'P6'", 0},
    {"products save", "N139", {},
     [](const Put &put) { put("product", {{"product_id", "P4"}, {"product_name", "老花镜"}, {"class_id", "C1"}}); },
     [](QWidget *w) {
         ASSERT_TRUE(clickNode(w, QStringLiteral("P4|")));
         type(w, QStringLiteral("Edit_cpmc"), QStringLiteral("远视镜"));
     },
     asLeft, {}, "BitBtn_save", "product", "UPDATE",
     "SELECT COUNT(*) FROM product WHERE product_id = 'P4' AND product_name = '远视镜'", 1,
     "DELETE FROM product WHERE product_id = 'P4'"},
    {"department register add", "N143",
     [](const Put &put) {
         put("bumen", {{"bumenid", "D1"}, {"bumenmc", "加工部"}});
         put("fymxflb", {{"fybh", "F1"}, {"fymc", "胶水"}, {"fyflbh", "002"}});
         put("ztb", {{"ztbh", "Z1"}, {"ztmc", "主帐"}});
     },
     {},
     [](QWidget *w) {
         type(w, QStringLiteral("Edit_bh"), QStringLiteral("L9"));
         choose(w, QStringLiteral("ComboBox_llbm"), QStringLiteral("D1|加工部"));
         choose(w, QStringLiteral("ComboBox_clmc"), QStringLiteral("F1|胶水"));
         choose(w, QStringLiteral("ComboBox_ztmc"), QStringLiteral("Z1|主帐"));
         type(w, QStringLiteral("Edit_je"), QStringLiteral("12.5"));
     },
     asLeft, {}, "BitBtn_Add", "bmlllsb", "INSERT", "SELECT COUNT(*) FROM bmlllsb WHERE pjh = 'L9'", 1},
    {"department register delete", "N143", {},
     [](const Put &put) {
         put("bmlllsb", {{"pjh", "L8"}, {"bumenid", "D1"}, {"bumenmc", "加工部"}, {"fybh", "F1"}, {"fymc", "胶水"},
                         {"je", 3}, {"date1", QDate::currentDate().toString(Qt::ISODate)}});
     },
     [](QWidget *w) { ASSERT_TRUE(chooseRegisterEntry(w, "L8")); },
     [](QWidget *w) { return chooseRegisterEntry(w, "L8"); }, {true}, "BitBtn_Del", "bmlllsb", "DELETE",
     "SELECT COUNT(*) FROM bmlllsb WHERE pjh = 'L8'", 0},
    {"department register save", "N143", {},
     [](const Put &put) {
         put("bmlllsb", {{"pjh", "L7"}, {"bumenid", "D1"}, {"bumenmc", "加工部"}, {"fybh", "F1"}, {"fymc", "胶水"},
                         {"ztbh", "Z1"}, {"ztmc", "主帐"}, {"je", 3},
                         {"date1", QDate::currentDate().toString(Qt::ISODate)}});
     },
     [](QWidget *w) {
         ASSERT_TRUE(chooseRegisterEntry(w, "L7"));
         type(w, QStringLiteral("Edit_je"), QStringLiteral("9"));
     },
     asLeft, {}, "BitBtn1", "bmlllsb", "UPDATE", "SELECT COUNT(*) FROM bmlllsb WHERE pjh = 'L7' AND je = 9", 1,
     "DELETE FROM bmlllsb WHERE pjh = 'L7'"},
    {"lens range add", "N136", lensSupplier, {},
     [](QWidget *w) {
         ASSERT_TRUE(clickNode(w, QStringLiteral("G1|")));
         choose(w, QStringLiteral("ComboBox_dl"), QStringLiteral("01|镜片"));
         choose(w, QStringLiteral("ComboBox_xh"), QStringLiteral("A1|单光"));
         type(w, QStringLiteral("Edit_q_begin"), QStringLiteral("0.5"));
         type(w, QStringLiteral("Edit_q_end"), QStringLiteral("2"));
         type(w, QStringLiteral("Edit_z_begin"), QStringLiteral("0"));
         type(w, QStringLiteral("Edit_z_end"), QStringLiteral("1"));
         choose(w, QStringLiteral("ComboBox_js"), QStringLiteral("近视"));
         type(w, QStringLiteral("Edit_xjjg"), QStringLiteral("30"));
     },
     // The window keeps a stored range's entry for the next range: the user adds it again only while it is not
     // listed.
     [](QWidget *w) {
         auto *ranges = qobject_cast<TForm_jpfwfl *>(w);
         return ranges && !ranges->ADOQ2->locate(QStringLiteral("jsys"), QStringLiteral("近视"));
     },
     {}, "BitBtn_add", "provider_jpfwb", "INSERT",
     "SELECT COUNT(*) FROM provider_jpfwb WHERE provider_id = 'G1' AND jsys = '近视'", 1},
    {"lens range delete", "N136", {},
     [](const Put &put) {
         put("provider_jpfwb", {{"provider_id", "G1"}, {"class_id", "01"}, {"jppz_id", "A1"}, {"jppz_name", "单光"},
                                {"q_begin", 3}, {"q_end", 4}, {"z_begin", 0}, {"z_end", 1}, {"jsys", "远视"}});
     },
     [](QWidget *w) { ASSERT_TRUE(chooseRange(w, "远视")); }, [](QWidget *w) { return chooseRange(w, "远视"); },
     {true}, "BitBtn_del", "provider_jpfwb", "DELETE",
     "SELECT COUNT(*) FROM provider_jpfwb WHERE provider_id = 'G1' AND jsys = '远视'", 0},
    // The query fills the user's price history of the product (a work table) before it shows it.
    {"price history query", "N130",
     [](const Put &put) {
         customer(put, "200000082", "周女士");
         put("product", {{"product_id", "P9"}, {"product_name", "墨镜"}, {"class_id", "C1"}});
         put("sell_bill", {{"bill_no", "SB9"}, {"flag", "1"}, {"provider_id", "200000082"}, {"date1", "2026-01-05"}});
         put("sell_bill_list", {{"bill_no", "SB9"}, {"product_id", "P9"}, {"unit_price", 55}});
     },
     {},
     [](QWidget *w) {
         choose(w, QStringLiteral("ComboBox_provide"), QStringLiteral("200000082|周女士"));
         type(w, QStringLiteral("Edit_cpid"), QStringLiteral("P9"));
     },
     asLeft, {}, "BitBtn1", "cpbj_mid", "INSERT",
     "SELECT COUNT(*) FROM cpbj_mid WHERE czybh = 'admin' AND product_id = 'P9'", 1},
    {"lens stock statistics run", "N128",
     [](const Put &put) {
         put("provider", {{"provider_id", "G5"}, {"provider_name", "晨光"}, {"flag", "1"}, {"factory_id", "A01"}});
         put("provider_jppz", {{"class_id", "01"}, {"provider_id", "G5"}, {"jppz_id", "A5"}, {"jppz_name", "双光"}});
         put("storeroom", {{"room_id", "R5"}, {"room_name", "五号库"}, {"lxbh", "01"}});
     },
     {},
     [](QWidget *w) {
         auto *stats = qobject_cast<TForm_jpkctj *>(w);
         ASSERT_NE(stats, nullptr);
         choose(w, QStringLiteral("ComboBox_dl"), QStringLiteral("01|镜片"));
         type(w, QStringLiteral("Edit_dwname"), QStringLiteral("晨光"));
         click(w, QStringLiteral("Button9"));
         stats->Panel6->choose();
         type(w, QStringLiteral("Edit_kfname"), QStringLiteral("五号"));
         click(w, QStringLiteral("Button10"));
         stats->Panel7->choose();
         choose(w, QStringLiteral("ComboBox_xh"), QStringLiteral("A5|双光"));
         choose(w, QStringLiteral("ComboBox_js"), QStringLiteral("近视"));
     },
     // A run rebuilds the user's rows of the room: the row of one sphere is there once however often it runs.
     asLeft, {}, "BitBtn_dr", "jptypetmp", "INSERT",
     "SELECT COUNT(*) FROM jptypetmp WHERE bill_id = 'tj' AND room_id = 'R5' AND jsds = '1.00'", 1},
    {"price change", "N137",
     [](const Put &put) {
         put("storeroom", {{"room_id", "R1"}, {"room_name", "一号库"}, {"lxbh", "01"}});
         put("provider", {{"provider_id", "G7"}, {"provider_name", "明光"}, {"flag", "1"}, {"factory_id", "A01"}});
         goods(put, "01_G7_A1-3.00-0.50", "镜片");
         put("material_list_room", {{"room_id", "R1"}, {"material_id", "01_G7_A1-3.00-0.50"}, {"current_num", 2}});
     },
     {},
     [](QWidget *w) {
         auto *prices = qobject_cast<TForm_jj_jgdyb *>(w);
         ASSERT_NE(prices, nullptr);
         type(w, QStringLiteral("Edit_kfname"), QStringLiteral("一号"));
         click(w, QStringLiteral("Button1"));
         prices->Panel2->choose();
         type(w, QStringLiteral("Edit_dwname"), QStringLiteral("明光"));
         click(w, QStringLiteral("Button7"));
         prices->Panel5->choose();
         click(w, QStringLiteral("BitBtn_query"));
         ASSERT_EQ(prices->ADOQ1->recordCount(), 1);
         prices->ADOQ1->setCurrentRow(0);
         emit prices->DBGridEh1->doubleClicked();
         type(w, QStringLiteral("Edit_ckjg"), QStringLiteral("50"));
     },
     asLeft, {}, "Button2", "material_list", "UPDATE",
     "SELECT COUNT(*) FROM material_list WHERE material_id = '01_G7_A1-3.00-0.50' AND xjjg = 50", 1,
     "UPDATE material_list SET xjjg = 0 WHERE material_id = '01_G7_A1-3.00-0.50'"},
    // The user's goods selection of the same window (a work table): the query empties it and fills it anew.
    {"price selection", "N137", {}, {},
     [](QWidget *w) {
         auto *prices = qobject_cast<TForm_jj_jgdyb *>(w);
         ASSERT_NE(prices, nullptr);
         type(w, QStringLiteral("Edit_kfname"), QStringLiteral("一号"));
         click(w, QStringLiteral("Button1"));
         prices->Panel2->choose();
         type(w, QStringLiteral("Edit_dwname"), QStringLiteral("明光"));
         click(w, QStringLiteral("Button7"));
         prices->Panel5->choose();
     },
     asLeft, {}, "BitBtn_query", "material_query", "INSERT",
     "SELECT COUNT(*) FROM material_query WHERE material_id = '01_G7_A1-3.00-0.50'", 1},
    {"agreed price add", "N130", [](const Put &put) { customer(put, "200000080", "钱女士"); }, {},
     [](QWidget *w) {
         choose(w, QStringLiteral("ComboBox1_clfl"), QStringLiteral("1产品"));
         type(w, QStringLiteral("Edit_mc1"), QStringLiteral("太阳镜"));
         type(w, QStringLiteral("Edit_id1"), QStringLiteral("P7"));
         choose(w, QStringLiteral("ComboBox_bjry"), QStringLiteral("200000080|钱女士"));
         type(w, QStringLiteral("Edit_dj"), QStringLiteral("88"));
     },
     asLeft, {}, "Button9", "priceforcustom", "INSERT",
     "SELECT COUNT(*) FROM priceforcustom WHERE product_id = 'P7' AND bjry = '200000080'", 1},
    {"agreed price delete", "N130", [](const Put &put) { customer(put, "200000081", "孙女士"); },
     [](const Put &put) {
         put("priceforcustom", {{"product_id", "P8"}, {"product_name", "老花镜"}, {"bjry", "200000081"},
                                {"clfl", "1"}, {"unit_price", 60}, {"date1", QDate::currentDate().toString(Qt::ISODate)}});
     },
     [](QWidget *w) { ASSERT_TRUE(chooseAgreedPrice(w)); }, chooseAgreedPrice, {true}, "Button11", "priceforcustom",
     "DELETE", "SELECT COUNT(*) FROM priceforcustom WHERE product_id = 'P8'", 0},
};

} // namespace

TEST_F(MasterWriteDoors, EachWriteUnderEachCommitFault)
{
    if (!value("SELECT COUNT(*) FROM storetype WHERE lxbh = '01'").toInt())
        vextest::seed(db(), "INSERT INTO storetype (lxbh, lxmc) VALUES ('01', '门店')");
    const Put put = [this](const QString &table, const QVariantMap &row) { MasterTest::put(table, row); };
    for (const Door &door : kDoors) {
        if (door.given)
            door.given(put);
        for (vextest::CommitFault fault : vextest::commitFaults()) {
            SCOPED_TRACE(std::string(door.name) + ", " + vextest::faultName(fault));
            vextest::seed(db(), door.undo ? QString::fromUtf8(door.undo)
                                          : QString::fromUtf8(door.stored).replace(QStringLiteral("SELECT COUNT(*)"),
                                                                                   QStringLiteral("DELETE")));
            if (door.record)
                door.record(put);
            vextest::FaultyOffice office(*set_);
            freshScript();
            vextest::inMenuWindow(QString::fromLatin1(door.menuItem), [&](QWidget *w) {
                // The first press goes on the entry made ready; a later one makes it ready again first, and is not
                // made when there is nothing left to write.
                int presses = 0;
                vextest::WriteDoor row{
                    QString::fromUtf8(door.name),
                    [&] { door.enter(w); },
                    QString::fromLatin1(door.table),
                    QString::fromLatin1(door.event),
                    [&] {
                        if (presses++ && !door.again(w))
                            return;
                        for (bool a : door.answers)
                            vextest::answer(a);
                        vextest::press(vextest::find<QAbstractButton>(w, QString::fromLatin1(door.button)));
                    },
                    [&] { return QString::number(stored(door.stored)); },
                    QString::number(door.storedCount ? 0 : 1),
                    QString::number(door.storedCount)};
                // Found not stored, the entry is made again.
                row.again = [&] {
                    presses = 0;
                    door.enter(w);
                };
                vextest::runDoor(office, row, fault);
            });
        }
    }
    vextest::expectListedWindowsDriven();
}

namespace {

class UnitsGridDoors : public vextest::MainWindowTestOn<MasterTest> {};

} // namespace

// 下属部门列表 as the user opens it from the menu, its rows written by the grid's own post: a unit added, one changed and
// one deleted, each under every way its COMMIT goes wrong, and pressed again once the fault is gone.
TEST_F(UnitsGridDoors, EachRowWriteFromTheMenuUnderEachCommitFault)
{
    grantAll(QStringLiteral("admin"));
    TForm_Main *main = logIn();
    vextest::FaultyOffice office(*set_);
    TForm_clbmgl *w = nullptr;
    const auto seed = [&](std::initializer_list<std::pair<const char *, const char *>> units) {
        vextest::seed(db(), "DELETE FROM sxjglb");
        for (const auto &[code, name] : units)
            put("sxjglb", {{"factory_id", code}, {"factory_name", QString::fromUtf8(name)}});
    };
    // A unit's row made current, as the user clicks it in the grid.
    const auto chooseUnit = [&](const char *code) {
        ASSERT_TRUE(w->ADOQ1->locate(QStringLiteral("factory_id"), QString::fromLatin1(code))) << code;
        w->DBGridEh1->setCurrentRow(w->ADOQ1->currentRow());
    };
    const auto units = [&] {
        QStringList out;
        db::Result q = db::exec(db(), "SELECT factory_id, factory_name FROM sxjglb ORDER BY factory_id");
        while (q.next())
            out << q.value(0).toString() + ':' + q.value(1).toString();
        return out.join(QLatin1Char(' '));
    };
    struct UnitsDoor {
        std::function<void()> seed;
        vextest::WriteDoor door;
    };
    const std::vector<UnitsDoor> doors = {
        {[&] { seed({{"U1", "东区店"}}); },
         {"units row add",
          [&] {
              vextest::click(w->BitBtn_add);
              w->ADOQ1->setValue(QStringLiteral("factory_id"), QStringLiteral("U9"));
              w->ADOQ1->setValue(QStringLiteral("factory_name"), QStringLiteral("西区店"));
          },
          "sxjglb", "INSERT", [&] { vextest::press(w->BitBtn_save); }, units, "U1:东区店", "U1:东区店 U9:西区店"}},
        {[&] { seed({{"U1", "东区店"}, {"U2", "南区店"}}); },
         {"units row change",
          [&] {
              chooseUnit("U1");
              w->ADOQ1->setValue(QStringLiteral("factory_name"), QStringLiteral("东区总店"));
          },
          "sxjglb", "UPDATE", [&] { vextest::press(w->BitBtn_save); }, units, "U1:东区店 U2:南区店",
          "U1:东区总店 U2:南区店"}},
        // The unit deleted is the only one, so a press after the window read its rows again has no row to delete.
        {[&] { seed({{"U2", "南区店"}}); },
         {"units row delete", [&] { chooseUnit("U2"); }, "sxjglb", "DELETE",
          [&] { vextest::confirm(w->BitBtn_del); }, units, "U2:南区店", ""}},
    };
    for (const UnitsDoor &d : doors)
        for (const vextest::CommitFault f : vextest::commitFaults()) {
            d.seed();
            w = nullptr;
            script().modal([&](QDialog *dlg) {
                w = qobject_cast<TForm_clbmgl *>(dlg);
                ASSERT_NE(w, nullptr) << dlg->metaObject()->className();
                // Found not stored, the row is entered again.
                vextest::WriteDoor door = d.door;
                door.again = door.prepare;
                vextest::runDoor(office, door, f);
                dlg->reject();
            });
            vextest::chooseMenu(main, {QStringLiteral("基本信息"), QStringLiteral("其他基本资料"),
                                       QStringLiteral("下属部门列表")});
            EXPECT_NE(w, nullptr) << "下属部门列表 did not open";
        }
    EXPECT_EQ(script().unexpected(), QStringList());
    vextest::expectListedWindowsDriven();
}
