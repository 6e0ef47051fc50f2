// The grid and list windows driven as a clerk does: header from the opener, generate, type, check, submit; two
// windows of one user keep their own rows.
#include "optical/goods_list_window.h"
#include "optical/lens_grid_window.h"
#include "optical/optical.h"
#include "optical/bill_head.h"
#include "bills/bill_store.h"
#include "optical/window_parts.h"
#include "database/accountsets/lens_import.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "common/forms.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/seeding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <memory>

using namespace optical;

namespace {

class WindowTest : public optest::OpticalTest {
protected:
    void SetUp() override
    {
        OpticalTest::SetUp();
        optical::registerForms();
    }

    // A new frame list for the 06 镜架 / 3 金属架 goods, its rows typed next.
    std::unique_ptr<GoodsListWindow> openFrameList()
    {
        auto w = open<GoodsListWindow>("TForm_plrk_jj");
        vextest::click(w.get(), "Button5");
        vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("06|镜架"));
        w->ComboBox_dlChange();
        vextest::choose(w.get(), "ComboBox_cp", QString::fromUtf8("3|金属架"));
        return w;
    }
};

TEST_F(WindowTest, LensGridFromGenerationToStoredBill)
{
    auto w = open<LensGridWindow>("TForm_plrk");
    EXPECT_EQ(w->Edit_kfbh->text(), QStringLiteral("K1"));
    vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("01|镜片"));
    w->ComboBox_dlChange();
    vextest::choose(w.get(), "ComboBox_xh", QString::fromUtf8("a1|超薄"));
    vextest::choose(w.get(), "ComboBox_js", QString::fromUtf8("近视"));
    script().answer(true);
    vextest::click(w.get(), "Button_create");
    ASSERT_EQ(w->ADOQ1->recordCount(), 40);
    EXPECT_EQ(w->ADOQ1->value(0, "jsds").toString(), QStringLiteral("0.00"));
    const int r = w->ADOQ1->find("jsds", "1.00");
    ASSERT_GE(r, 0);
    w->ADOQ1->setValue(r, "s0050", "2/25");

    // A second window of the same user: a grid of its own.
    auto second = open<LensGridWindow>("TForm_plrk");
    EXPECT_EQ(second->ADOQ1->recordCount(), 0);

    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("合法性校验完全通过!")));
    const QString billNo = w->Edit_djbh->text();
    EXPECT_TRUE(billNo.startsWith(QStringLiteral("F1_1_")));
    EXPECT_TRUE(script().hasText(QStringLiteral("要创建新定单%1吗？").arg(billNo)));
    EXPECT_EQ(value("SELECT amount FROM store_bill_list WHERE bill_id = ?", {billNo}), QStringLiteral("2"));
    EXPECT_EQ(stock("K1", "01_100000007_A1-1.00-0.50"), QStringLiteral("2"));
    EXPECT_TRUE(w->Panel_msg->isVisible());
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// A refused submit is told as the grid tells its messages, in a plain box, save a refusal that keeps its information
// box (no return room chosen for an internal return); nothing is written.
TEST_F(WindowTest, ARefusedLensGridSubmitIsToldInTheGridsBox)
{
    auto w = open<LensGridWindow>("TForm_plrk");
    vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("01|镜片"));
    w->ComboBox_dlChange();
    vextest::choose(w.get(), "ComboBox_xh", QString::fromUtf8("a1|超薄"));
    vextest::choose(w.get(), "ComboBox_js", QString::fromUtf8("近视"));
    script().answer(true);
    vextest::click(w.get(), "Button_create");
    const auto typeCell = [&] {
        const int r = w->ADOQ1->find("jsds", "1.00");
        ASSERT_GE(r, 0);
        w->ADOQ1->setValue(r, "s0050", "2/25");
        w->ADOQ1->postAll();
    };
    const auto submit = [&] {
        script().clear();
        script().answer(true).answer(true);
        vextest::click(w.get(), "Button_tj");
    };
    typeCell();
    QString stored;
    struct Case {
        const char *what;
        std::function<void()> before;
        QString text; // %1: the bill the grid stored
        const char *kind; // an information box captioned "信息提示", or a plain box
    };
    const Case cases[] = {
        {"no return room", [&] { w->CheckBox1->setChecked(true); }, QStringLiteral("退货库房不能为空,请重新选择"),
         "info"},
        {"the bill deleted meanwhile",
         [&] {
             w->CheckBox1->setChecked(false);
             submit();
             stored = w->Edit_djbh->text();
             ASSERT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {stored}), 1) << script().lastText().toStdString();
             bills::BillStore s(db(), productReceipt());
             const auto h = s.header(stored);
             ASSERT_TRUE(h.has_value());
             s.deleteBill(*h);
             typeCell();
         },
         QStringLiteral("单据“%1”已被删除,不能再提交!"), "plain"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        const QString stock = this->stock("K1", "01_100000007_A1-1.00-0.50");
        submit();
        ASSERT_FALSE(script().messages().isEmpty());
        const ui::Script::Message &m = script().messages().last();
        EXPECT_EQ(m.text, c.text.contains("%1") ? c.text.arg(stored) : c.text);
        EXPECT_EQ(m.kind, QLatin1String(c.kind));
        if (m.kind == QLatin1String("info")) {
            EXPECT_EQ(m.caption, ui::kInfo);
        }
        EXPECT_EQ(this->stock("K1", "01_100000007_A1-1.00-0.50"), stock);
        EXPECT_EQ(vextest::count(db(), "store_bill_list"), 0);
    }
    expectClean();
}

// Lens goods loaded from a spreadsheet's file are the cells the lens grid shows: one lens typed into every shown
// cell is received, and every loaded goods is on the receipt.
TEST_F(WindowTest, LensGridReceivesEveryLoadedPower)
{
    const accountsets::LensLoad done = accountsets::loadLenses(
        db(), "类别,供货商编码,品种编码,品种名称,品牌,近远视,球镜从,球镜至,柱镜从,柱镜至,进价,售价\n"
              "01,100000007,b2,非球面 1.67,明光,远视,0,10,0,2,150,450\n");
    ASSERT_EQ(done.goods, 320);
    auto w = open<LensGridWindow>("TForm_plrk");
    vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("01|镜片"));
    w->ComboBox_dlChange();
    vextest::choose(w.get(), "ComboBox_xh", QString::fromUtf8("b2|非球面 1.67"));
    vextest::choose(w.get(), "ComboBox_js", QString::fromUtf8("远视"));
    script().answer(true);
    vextest::click(w.get(), "Button_create");
    int cells = 0;
    for (int r = 0; r < w->ADOQ1->recordCount(); ++r)
        for (const grid::Column &c : w->DBGridEh4->columns())
            if (c.visible && c.fieldName.startsWith(QStringLiteral("s0"))) {
                w->ADOQ1->setValue(r, c.fieldName, QStringLiteral("1/150"));
                ++cells;
            }
    EXPECT_EQ(cells, 320);

    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("合法性校验完全通过!")));
    const QString billNo = w->Edit_djbh->text();
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {billNo}), 320);
    EXPECT_EQ(vextest::count(db(), "material_list m",
                             "m.material_id LIKE '01_100000007_B2%' AND NOT EXISTS (SELECT 1 FROM store_bill_list l "
                             "WHERE l.bill_id = ? AND l.material_id = m.material_id)",
                             {billNo}),
              0);
    EXPECT_EQ(stock("K1", "01_100000007_B2+10.00+2.00"), QStringLiteral("1"));
    EXPECT_EQ(stock("K1", "01_100000007_B2+0.00+0.00"), QStringLiteral("1"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// Rows typed before the set had window keys belong to no window: the user's next grid and list take them over and
// show them; another user's rows stay where they are.
TEST_F(WindowTest, RowsWithoutAWindowKeyAreTakenOverByTheirUsersNextWindow)
{
    vextest::seed(db(), "INSERT INTO jptypetmp (jsds, bill_id, room_id, userid, s0050) VALUES ('1.00', '99', 'F1', 'admin', '2/25')");
    vextest::seed(db(), "INSERT INTO jptypetmp (jsds, bill_id, room_id, userid) VALUES ('2.00', '99', 'F1', 'other')");
    vextest::seed(db(), "INSERT INTO jjtypetmp (room_id, userid, bill_id, shuliang) VALUES ('F1', 'admin', '99', '3')");
    auto grid = open<LensGridWindow>("TForm_plrk");
    ASSERT_EQ(grid->ADOQ1->recordCount(), 1);
    EXPECT_EQ(grid->ADOQ1->value(0, "s0050").toString(), QStringLiteral("2/25"));
    EXPECT_EQ(vextest::count(db(), "jptypetmp", "winid IS NULL"), 1); // the other user's row
    auto list = open<GoodsListWindow>("TForm_plrk_jj");
    EXPECT_EQ(list->ADOQ1->recordCount(), 1);
    EXPECT_EQ(vextest::count(db(), "jjtypetmp", "winid IS NULL"), 0);
}

// The opener's header is a value: handler and note reach the bill the list writes.
TEST_F(WindowTest, GoodsListTakesItsHeaderFromTheOpener)
{
    bills::BillHeader opener = header();
    opener.handler = QString::fromUtf8("李四");
    opener.note = QString::fromUtf8("开单窗口的备注");
    const QString F = QStringLiteral("06_100000007_3_AB_K0_C1");
    goods(F, "06");
    auto w = open<GoodsListWindow>("TForm_plrk_jj", opener);
    EXPECT_EQ(w->Edit_jsr->text(), QString::fromUtf8("李四"));
    EXPECT_EQ(w->Edit_bz->text(), QString::fromUtf8("开单窗口的备注"));
    vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("06|镜架"));
    w->ComboBox_dlChange();
    vextest::choose(w.get(), "ComboBox_cp", QString::fromUtf8("3|金属架"));
    vextest::click(w.get(), "Button_add");
    const int r = w->ADOQ1->currentRow();
    for (const auto &[f, v] : {std::pair{"jjxh", "ab"}, {"kuangjia", "全框"}, {"sehao", "C1"}, {"shuliang", "2"},
                               {"danjia", "50"}})
        w->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button2");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("提交完成!")));
    EXPECT_EQ(value("SELECT handle_man || note FROM store_bill"), QString::fromUtf8("李四开单窗口的备注"));
    EXPECT_EQ(stock("K1", F), QStringLiteral("2"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// Two rows of one goods would be one line holding the later row's quantity: 提交 refuses the list, naming both rows,
// and writes nothing; the check lists the same.
TEST_F(WindowTest, GoodsListRefusesOneFrameTypedOnTwoRows)
{
    const QString F = QStringLiteral("06_100000007_3_AB_K0_C1");
    goods(F, "06");
    struct Row {
        const char *model, *colour, *qty;
    };
    struct Case {
        const char *what;
        Row first, second;
        const char *refusal;
    } cases[] = {
        {"the same text twice", {"ab", "C1", "2"}, {"ab", "C1", "3"},
         "第2行型号ab色号C1与前面的行是同一商品06_100000007_3_AB_K0_C1(第1行型号ab色号C1),请合并为一行!"},
        {"a model in other capitals", {"ab", "C1", "2"}, {"AB", "C1", "3"},
         "第2行型号AB色号C1与前面的行是同一商品06_100000007_3_AB_K0_C1(第1行型号ab色号C1),请合并为一行!"},
        {"a colour code in other capitals", {"AB", "c1", "2"}, {"ab", "C1", "3"},
         "第2行型号ab色号C1与前面的行是同一商品06_100000007_3_AB_K0_C1(第1行型号AB色号c1),请合并为一行!"},
    };
    std::unique_ptr<GoodsListWindow> last;
    for (const Case &c : cases) {
        last.reset(); // a window closed leaves its rows to the user's next one: each case begins on an empty list
        auto w = openFrameList();
        for (const Row &row : {c.first, c.second}) {
            vextest::click(w.get(), "Button_add");
            const int r = w->ADOQ1->currentRow();
            for (const auto &[f, v] : {std::pair{"jjxh", row.model}, {"kuangjia", "全框"}, {"sehao", row.colour},
                                       {"shuliang", row.qty}, {"danjia", "50"}})
                w->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
        }
        w->ADOQ1->postAll();
        script().clear();
        script().answer(true).answer(true);
        vextest::click(w.get(), "Button2");
        const QString refusal = QString::fromUtf8(c.refusal);
        EXPECT_EQ(script().lastText(), refusal) << c.what << ": " << script().texts().join('|').toStdString();
        EXPECT_FALSE(script().hasText(QString::fromUtf8("提交完成!"))) << c.what;
        EXPECT_TRUE(w->Panel4->lines().contains(refusal)) << c.what; // the check's list says it first
        EXPECT_EQ(vextest::count(db(), "store_bill"), 0) << c.what;
        EXPECT_EQ(stock("K1", F), QStringLiteral("0")) << c.what;
        last = std::move(w);
    }
    // Merged into one row of 5, the list goes in.
    last->ADOQ1->setValue(0, "shuliang", "5");
    last->ADOQ1->setCurrentRow(1);
    last->ADOQ1->remove();
    last->ADOQ1->postAll();
    script().clear();
    script().answer(true).answer(true);
    vextest::click(last.get(), "Button2");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("提交完成!"))) << script().texts().join('|').toStdString();
    EXPECT_EQ(stock("K1", F), QStringLiteral("5"));
    expectClean();
}

// 提交 of frames whose lines each fit but that take the bill's total, or the stock they put into the room, past the
// range of a number is refused before anything is written, in the words of a line's refusal; the list stays.
TEST_F(WindowTest, GoodsListTakingTheTotalOrTheStockPastTheRangeIsRefusedBeforeWriting)
{
    const QString F = optest::F, G = QStringLiteral("06_100000007_3_CD_K0_C1"), most = QStringLiteral("99999999999999");
    goods(F, "06");
    goods(G, "06");
    struct Row {
        const char *model, *qty, *price;
    };
    struct Case {
        const char *what;
        QString held; // of F in the room before the submit
        QList<Row> rows;
        QString refusal;
    };
    const Case cases[] = {
        {"the bill's total", QString(), {{"ab", "9999999", "9999999"}, {"cd", "9999999", "9999999"}},
         "本单总金额99999980000001,增加本条明细后超出范围，总金额的绝对值不能超过 99999999999999.99，操作中止！"},
        {"the room's stock", most, {{"cd", "1", "1"}, {"ab", "1", "1"}},
         "*总仓*库房现有产品库存99999999999999,入库后库存超出范围，绝对值不能超过 99999999999999.9999，操作中止！"},
    };
    std::unique_ptr<GoodsListWindow> last;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.held.isEmpty()) {
            vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, jzflag, input_date, total_money) "
                                "VALUES ('R1', '1', 'RK', 'K1', '0', '2026-03-01', 0)");
            vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, "
                                "fact_money, total_money) VALUES ('R1', ?, ?, 0, '副', 0, 0)",
                          {F, c.held});
            vextest::Seeding seeding(db());
            bills::recountGoods(db(), {F});
        }
        const int bills = vextest::count(db(), "store_bill");
        const QString held = stock("K1", F);
        last.reset(); // a window closed leaves its rows to the user's next one: each case begins on an empty list
        auto w = openFrameList();
        for (const Row &row : c.rows) {
            vextest::click(w.get(), "Button_add");
            const int r = w->ADOQ1->currentRow();
            for (const auto &[f, v] : {std::pair{"jjxh", row.model}, {"kuangjia", "全框"}, {"sehao", "C1"},
                                       {"shuliang", row.qty}, {"danjia", row.price}})
                w->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
        }
        w->ADOQ1->postAll();
        script().clear();
        script().answer(true).answer(true);
        vextest::click(w.get(), "Button2");
        EXPECT_EQ(script().lastText(), c.refusal) << script().texts().join('|').toStdString();
        EXPECT_FALSE(script().hasText(QString::fromUtf8("提交完成!")));
        EXPECT_EQ(script().texts().filter(QStringLiteral("无效")), QStringList());
        EXPECT_EQ(vextest::count(db(), "store_bill"), bills);
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id <> 'R1'"), 0);
        EXPECT_EQ(stock("K1", F), held);
        EXPECT_EQ(stock("K1", G), QStringLiteral("0"));
        EXPECT_EQ(w->ADOQ1->recordCount(), c.rows.size());
        last = std::move(w);
    }
    expectClean();
}

// A line the set cannot keep, typed into the lens grid and the frame list: on SQLite 检验 lists it and 提交 refuses it
// in the words the head windows use, with nothing stored (a price filled in is never told as not filled); PostgreSQL
// stores the line's money exactly.
TEST_F(WindowTest, GridAndListRefuseALineTheSetCannotKeep)
{
    const bool sqlite = engine() == db::Engine::SQLite;
    const QString lensCell = QStringLiteral("球镜1.00柱镜0.50的编码") + optest::A;
    const QString unkept = QStringLiteral("位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！");
    goods(optest::F, "06");
    struct Case {
        const char *window, *qty, *price;
        QString refusal;   // what 检验 lists and 提交 says on SQLite
        QString goods;     // the goods of the line
        const char *money; // the line's money PostgreSQL stores
    };
    const Case cases[] = {
        {"TForm_plrk", "7", "411522630041.15",
         lensCell + QStringLiteral("：数量“7”乘单价“411522630041.15”的金额“2880658410288.05”") + unkept, optest::A,
         "2880658410288.05"},
        {"TForm_plrk_jj", "7", "411522630041.15",
         QStringLiteral("型号ab色号C1：数量“7”乘单价“411522630041.15”的金额“2880658410288.05”") + unkept, optest::F,
         "2880658410288.05"},
        {"TForm_plrk_jj", "1", "33333333333333.33", QStringLiteral("型号ab色号C1的价格“33333333333333.33”") + unkept, optest::F,
         "33333333333333.33"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.qty + " x " + c.price);
        vextest::seed(db(), "DELETE FROM jptypetmp");
        vextest::seed(db(), "DELETE FROM jjtypetmp");
        std::unique_ptr<LensGridWindow> grid;
        std::unique_ptr<GoodsListWindow> list;
        const QString line = QLatin1String(c.qty) + QLatin1Char('/') + QLatin1String(c.price);
        if (QLatin1String(c.window) == QLatin1String("TForm_plrk")) {
            grid = open<LensGridWindow>(c.window);
            vextest::choose(grid.get(), "ComboBox_dl", QString::fromUtf8("01|镜片"));
            grid->ComboBox_dlChange();
            vextest::choose(grid.get(), "ComboBox_xh", QString::fromUtf8("a1|超薄"));
            vextest::choose(grid.get(), "ComboBox_js", QString::fromUtf8("近视"));
            script().answer(true);
            vextest::click(grid.get(), "Button_create");
            grid->ADOQ1->setValue(grid->ADOQ1->find("jsds", "1.00"), "s0050", line);
            grid->ADOQ1->postAll();
        } else {
            list = openFrameList();
            vextest::click(list.get(), "Button_add");
            const int r = list->ADOQ1->currentRow();
            for (const auto &[f, v] : {std::pair{"jjxh", "ab"}, {"kuangjia", "全框"}, {"sehao", "C1"},
                                       {"shuliang", c.qty}, {"danjia", c.price}})
                list->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
            list->ADOQ1->postAll();
        }
        const optest::CheckedAndSubmitted r = optest::checkThenSubmit(grid.get(), list.get(), script(), 2);
        if (sqlite) {
            EXPECT_TRUE(r.listed.contains(c.refusal)) << r.listed.join('|').toStdString();
            EXPECT_EQ(r.listed.filter(QStringLiteral("还没有填写")), QStringList());
            EXPECT_EQ(r.said, c.refusal) << r.told.toStdString();
            EXPECT_EQ(vextest::count(db(), "store_bill"), 0);
            EXPECT_EQ(vextest::count(db(), "store_bill_list"), 0);
            EXPECT_EQ(stock("K1", c.goods), QStringLiteral("0"));
        } else {
            for (const char *column : {"fact_money", "total_money"})
                EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM store_bill_list WHERE material_id = ? ORDER BY id DESC "
                                               "LIMIT 1")
                                    .arg(QLatin1String(column)),
                                {c.goods}),
                          QLatin1String(c.money))
                    << column;
        }
    }
    expectClean();
}

} // namespace
