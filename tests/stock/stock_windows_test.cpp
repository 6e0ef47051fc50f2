// The warehouse bill windows driven as a clerk drives them, kind by kind from one table, with the stock each bill
// leaves checked against figures worked out by hand.
#include "tests/support/source_folder.h"
#include "tests/stock/stock_windows_fixture.h"
#include "platform/report/report.h"
#include "common/forms.h"
#include "tests/support/printed.h"
#include "tests/support/seeding.h"
#include "platform/db/procs.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <functional>
#include <memory>

using namespace stockwin;
using billtest::BillsTest;

namespace {

struct Stock {
    const char *room, *goods, *figures; // "qty/value" after the bill
};

struct KindCase {
    const char *name;
    std::function<bills::BillWindow *()> make;
    std::function<void(bills::BillWindow *)> header; // after 新增
    std::vector<Line> lines;
    std::vector<Stock> after;
    const char *headerTable;
    const char *lineTable;
    const char *partnerShown; // the partner box after a reload
};

void PrintTo(const KindCase &c, std::ostream *os) { *os << c.name; }

const KindCase kKinds[] = {
    {"internal_use", [] { return static_cast<bills::BillWindow *>(new TForm_nbly); },
     roomAndDepartment,
     {{"A1", "4", ""}, {"B1", "2", ""}},
     {{"K1", "A1", "16/160"}, {"K1", "B1", "8/40"}},
     "store_bill", "store_bill_list", "李顾客"},
    {"internal_return", [] { return static_cast<bills::BillWindow *>(new TForm_nbtl); },
     roomAndDepartment,
     {{"A1", "3", ""}, {"B1", "2", ""}},
     {{"K1", "A1", "23/230"}, {"K1", "B1", "12/60"}},
     "store_bill", "store_bill_list", "李顾客"},
    // Counted 18 of 20 (a loss of 2 at 10) and 13 of 10 (a gain of 3 entering a batch of its own at the newest
    // batch's cost, 5).
    {"stocktake", [] { return static_cast<bills::BillWindow *>(new TForm_sppd); },
     room,
     {{"A1", "18", ""}, {"B1", "13", ""}},
     {{"K1", "A1", "18/180"}, {"K1", "B1", "13/65"}},
     "pd_bill", "pd_bill_list", ""},
    // The 20 of A1 revalued from 10 to 12.
    {"price_adjustment", [] { return static_cast<bills::BillWindow *>(new TForm_tiaojia); },
     approval,
     {{"A1", "", "12"}},
     {{"K1", "A1", "20/240"}, {"K1", "B1", "10/50"}},
     "tj_bill", "tj_bill_list", ""},
    // Goods passing through the warehouse leave its stock as it was.
    {"direct_delivery", [] { return static_cast<bills::BillWindow *>(new TForm_zbd); },
     supplierAndCustomer,
     {{"A1", "5", "11"}, {"B1", "2", "6"}},
     {{"K1", "A1", "20/200"}, {"K1", "B1", "10/50"}},
     "store_bill", "store_bill_list", "明光供应"},
    // A transfer moves the goods with the cost they had.
    {"warehouse_transfer", [] { return static_cast<bills::BillWindow *>(new TForm_dbd); },
     receivingRoom,
     {{"A1", "4", ""}, {"B1", "3", ""}},
     {{"K1", "A1", "16/160"}, {"K2", "A1", "4/40"}, {"K1", "B1", "7/35"}, {"K2", "B1", "3/15"}},
     "store_bill", "store_bill_list", "一号店"},
};

} // namespace

class EveryStockKind : public StockWindowsTest, public ::testing::WithParamInterface<KindCase> {
protected:
    std::unique_ptr<bills::BillWindow> open()
    {
        std::unique_ptr<bills::BillWindow> w(GetParam().make());
        w->show();
        return w;
    }
    // 新增, the header, and every line of the case.
    QString fillBill(bills::BillWindow *w)
    {
        vextest::click(w, "BitBtn_new");
        GetParam().header(w);
        for (const Line &l : GetParam().lines) {
            pick(w, w->Edit_cl_name, "Button4", w->GoodsPanel, l.goods);
            if (*l.qty)
                vextest::type(w->Edit_cl_amount, l.qty);
            if (*l.price)
                vextest::type(w->Edit_cl_dj, l.price);
            vextest::click(w, "BitBtn_Add");
        }
        return w->Edit_billno->text();
    }
};

INSTANTIATE_TEST_SUITE_P(Stock, EveryStockKind, ::testing::ValuesIn(kKinds),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(EveryStockKind, AFullBillMovesStockAsWorkedOutAndPrints)
{
    const KindCase &c = GetParam();
    auto w = open();
    const bills::BillKind &k = w->kind();
    const QString no = fillBill(w.get());
    ASSERT_TRUE(no.startsWith("F1_" + k.code + "_")) << no.toStdString() << " " << script().texts().join('|').toStdString();
    EXPECT_EQ(vextest::count(db(), c.lineTable, "bill_id = ?", {no}) > 0, true);
    EXPECT_EQ(w->ADOQ4->recordCount(), int(c.lines.size())) << script().texts().join('|').toStdString();
    for (const Stock &s : c.after)
        EXPECT_EQ(roomStock(s.room, s.goods), s.figures) << s.room << " " << s.goods;
    EXPECT_TRUE(invariants().isEmpty()) << invariants().toStdString();

    vextest::type(w->Edit_zy, "月末");
    vextest::click(w.get(), "BitBtn_save");
    EXPECT_EQ(script().lastText(), "单据保存成功!");
    vextest::click(w.get(), "BitBtn_shenhe");
    EXPECT_EQ(w->Label_shenhe->text(), "已审核");
    EXPECT_FALSE(w->BitBtn_Add->isEnabled());

    // The printed bill, through the preview's own button.
    if (const auto printed = vextest::printedText(script(), vextest::find<QAbstractButton>(w.get(), "BitBtn_print"),
                                                  vextest::sourceFolder() + QStringLiteral("/printtable/") + k.templateName)) {
        const QString &text = *printed;
        for (const QString &expected : {k.printTitle, QStringLiteral("镜布"), no})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();
    }

    // Another instance loads the bill: header, partner and lines as stored, audited.
    std::unique_ptr<bills::BillWindow> other(c.make());
    other->LoadBill(no);
    EXPECT_EQ(other->Edit_billno->text(), no) << script().texts().join('|').toStdString();
    EXPECT_EQ(other->Edit_zy->text(), "月末");
    EXPECT_EQ(other->Edit_dwname->text(), c.partnerShown);
    EXPECT_EQ(other->Label_shenhe->text(), "已审核");
    EXPECT_EQ(other->ADOQ4->recordCount(), int(c.lines.size()));
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
}

TEST_P(EveryStockKind, ALineWhoseMoneyLeavesTheRangeIsRefusedBeforeAnyPost)
{
    const KindCase &c = GetParam();
    const Line &l = c.lines.front();
    if (!*l.price)
        GTEST_SKIP() << "the line takes its value from the stock, which the procedure checks";
    auto w = open();
    const int before = vextest::count(db(), c.lineTable);
    vextest::click(w.get(), "BitBtn_new");
    c.header(w.get());
    pick(w.get(), w->Edit_cl_name, "Button4", w->GoodsPanel, l.goods);
    // A barcode scanned into the quantity box, or a price typed far too large, at the box's other figure.
    if (*l.qty)
        vextest::type(w->Edit_cl_amount, "6901234567890");
    if (*l.price)
        vextest::type(w->Edit_cl_dj, "10000000000000");
    const QString expected = db::Decimal::lineMoneyText(w->Edit_cl_amount->text().trimmed(), w->Edit_cl_dj->text().trimmed());
    vextest::click(w.get(), "BitBtn_Add");
    EXPECT_EQ(script().lastText(), expected);
    EXPECT_TRUE(w->Edit_billno->text().isEmpty());
    EXPECT_EQ(vextest::count(db(), c.lineTable), before);
    EXPECT_EQ(invariants(), "");
}

// A transfer reaches the receiving room's figures too: one that would take the receiving room's transfers-in of the
// account year past the range of a number is refused before the procedure posts it, naming the room and the figure,
// in an information box on the quantity box; nothing is written.
TEST_F(StockWindowsTest, ATransferTakingTheReceivingRoomsYearFigurePastTheRangeIsRefused)
{
    vextest::seed(db(), "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K3', '二号店', '01')");
    vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, sj, bzpfj, "
                        "avg_price, current_num) VALUES ('M1', '镜盒', '个', '0', 0, 0, 0, 0, 0)");
    const QString year = db::scalar(db(), "SELECT curryear FROM factory_info ORDER BY id").toString();
    int posted = 0;
    const auto post = [&](const char *proc, const char *room, const char *other, const QString &qty) {
        const vextest::Seeding seeding(db());
        db::ProcCall call = db::ProcCall::of(QLatin1String(proc));
        call.set("@bill_id", QStringLiteral("EARLIER%1").arg(++posted))
            .set("@kfbm", room)
            .set("@jsr", "op")
            .set("@user_id", "admin")
            .set("@input_date", year + "-01-05 00:00:00")
            .set("@ycl", "M1")
            .set("@shuliang", qty)
            .set("@jj", "0.0001")
            .set("@flag1", "0");
        if (QLatin1String(proc) == QLatin1String("jxc_dbd"))
            call.set("@roomout_id", other);
        else
            call.set("@dwbh", "S1");
        call.run(db());
    };
    // K2 took in as much as a number holds this year (most − 1 and then 1 from K3); K1 holds 1.
    const QString less = QStringLiteral("99999999999998");
    post("jxc_cgrk1", "K3", "", less);
    post("jxc_dbd", "K3", "K2", less);
    post("jxc_dbd", "K2", "K3", less);
    post("jxc_dbd", "K3", "K2", "1");
    post("jxc_cgrk1", "K1", "", "1");
    ASSERT_EQ(db::fmtNum(db::scalar(db(), "SELECT SUM(store_dbr) FROM material_list_room WHERE room_id = 'K2' AND "
                                          "material_id = 'M1'")),
              "99999999999999");
    const QStringList before = billtest::stockState(db());
    const int lines = vextest::count(db(), "store_bill_list");

    TForm_dbd w;
    w.show();
    vextest::click(&w, "BitBtn_new");
    receivingRoom(&w);
    pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "M1");
    vextest::type(w.Edit_cl_amount, "1");
    script().clear();
    vextest::click(&w, "BitBtn_Add");
    ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
    const ui::Script::Message &m = script().messages().last();
    EXPECT_EQ(m.text, "*一号店*库房现有产品本年调拨入99999999999999,入库后本年调拨入超出范围，绝对值不能超过 "
                      "99999999999999.9999，操作中止！");
    EXPECT_EQ(m.caption, ui::kInfo);
    EXPECT_EQ(w.focusWidget(), w.Edit_cl_amount);
    EXPECT_EQ(vextest::count(db(), "store_bill_list"), lines);
    EXPECT_EQ(billtest::stockState(db()), before);
    EXPECT_EQ(invariants(), "");
}

// A stock past 2^31 comes into 商品调价处理's quantity whole: quoted so in the refusal of a price that takes the
// value past the range, and posted so with a price that fits.
TEST_F(StockWindowsTest, APriceChangeTakesAStockPast32BitsWhole)
{
    vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, sj, bzpfj, "
                        "avg_price, current_num) VALUES ('D1', '隐形镜片', '片', '0', 1, 1, 1, 1, 0)");
    stock("BIG", "D1", "10000000000", "1", "");
    TForm_tiaojia w;
    w.show();
    vextest::click(&w, "BitBtn_new");
    approval(&w);
    pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "D1");
    EXPECT_EQ(w.Edit_cl_amount->text(), "10000000000");
    vextest::type(w.Edit_cl_dj, "100000");
    vextest::click(&w, "BitBtn_Add");
    EXPECT_EQ(script().lastText(), db::Decimal::lineMoneyText("10000000000", "100000"));
    EXPECT_EQ(vextest::count(db(), "tj_bill_list"), 0);

    vextest::type(w.Edit_cl_dj, "2");
    vextest::click(&w, "BitBtn_Add");
    ASSERT_EQ(w.ADOQ4->recordCount(), 1) << script().texts().join('|').toStdString();
    EXPECT_EQ(db::fmtNum(db::scalar(db(), "SELECT amount FROM tj_bill_list WHERE material_id = 'D1'")), "10000000000");
    EXPECT_EQ(roomStock("K1", "D1"), "10000000000/20000000000");
    EXPECT_EQ(invariants(), "");
}

// 商品调价处理 stores the figures a price gives the line and the bill exactly, or refuses the price before anything is
// revalued: a stock of 1 worth 0.43 revalued at 549755813889 differs by -549755813888.57, which SQLite cannot keep
// (it would read back as -549755813888.5699); PostgreSQL stores it and the bill's total exactly. A price change's and
// a stocktake's total is the exact sum of its lines' money: 411522630041.15 and 0.03 come to 411522630041.18, which
// SQLite keeps, where its SUM of REALs would give 411522630041.1801.
TEST_F(StockWindowsTest, APriceChangeStoresItsDifferenceExactlyOrIsRefused)
{
    struct Counted {
        const char *goods, *cost; // a stock of 1 of the goods at that cost before the bill
        const char *qty, *price;  // typed: the counted quantity (stocktake), the new price (price change)
        const char *money;        // the line's money
        const char *stock;        // the goods' stock after the bill, "qty/value"
    };
    const auto priceChange = [] { return static_cast<bills::BillWindow *>(new TForm_tiaojia); };
    const auto stocktake = [] { return static_cast<bills::BillWindow *>(new TForm_sppd); };
    const struct {
        const char *what;
        std::function<bills::BillWindow *()> make;
        std::function<void(bills::BillWindow *)> header;
        std::vector<Counted> lines;
        const char *headerTable, *lineTable;
        const char *total;
        const char *refusedOnSqlite; // nullptr: kept on both engines
    } cases[] = {
        {"a difference SQLite cannot keep", priceChange, approval,
         {{"D1", "0.43", "", "549755813889", "-549755813888.57", "1/549755813889"}}, "tj_bill", "tj_bill_list",
         "-549755813888.57",
         "差价金额“-549755813888.57”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！"},
        {"a price change's total SQLite keeps", priceChange, approval,
         {{"D2", "411522630042.15", "", "1", "411522630041.15", "1/1"}, {"D3", "1.03", "", "1", "0.03", "1/1"}},
         "tj_bill", "tj_bill_list", "411522630041.18", nullptr},
        {"a stocktake's total SQLite keeps", stocktake, room,
         {{"D4", "411522630041.15", "2", "", "411522630041.15", "2/823045260082.3"},
          {"D5", "0.03", "2", "", "0.03", "2/0.06"}},
         "pd_bill", "pd_bill_list", "411522630041.18", nullptr},
    };
    const auto figure = [&](const QString &sql, const QVariantList &params) {
        return db::Decimal::fromVariant(db::scalar(db(), sql, params)).toString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const Counted &l : c.lines) {
            vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, sj, "
                                "bzpfj, avg_price, current_num) VALUES (?, '隐形镜片', '片', '0', 1, 1, 1, 1, 0)",
                          {QString::fromLatin1(l.goods)});
            stock(QStringLiteral("OPEN-") + l.goods, l.goods, "1", l.cost, "");
        }
        const QStringList before = billtest::stockState(db());
        const int lines = vextest::count(db(), c.lineTable);
        std::unique_ptr<bills::BillWindow> w(c.make());
        w->show();
        vextest::click(w.get(), "BitBtn_new");
        c.header(w.get());
        script().clear();
        for (const Counted &l : c.lines) {
            pick(w.get(), w->Edit_cl_name, "Button4", w->GoodsPanel, l.goods);
            if (*l.qty)
                vextest::type(w->Edit_cl_amount, l.qty);
            if (*l.price)
                vextest::type(w->Edit_cl_dj, l.price);
            vextest::click(w.get(), "BitBtn_Add");
        }
        const QString no = w->Edit_billno->text();
        if (engine() == db::Engine::SQLite && c.refusedOnSqlite) {
            EXPECT_EQ(script().texts(), QStringList{QString::fromUtf8(c.refusedOnSqlite)});
            EXPECT_EQ(vextest::count(db(), c.lineTable), lines);
            EXPECT_EQ(billtest::stockState(db()), before);
        } else {
            EXPECT_EQ(script().texts(), QStringList());
            for (const Counted &l : c.lines) {
                EXPECT_EQ(figure(QStringLiteral("SELECT fact_money FROM %1 WHERE bill_id = ? AND material_id = ?")
                                     .arg(QLatin1String(c.lineTable)),
                                 {no, QString::fromLatin1(l.goods)}),
                          QString::fromLatin1(l.money))
                    << l.goods;
                EXPECT_EQ(roomStock("K1", l.goods), QString::fromLatin1(l.stock)) << l.goods;
            }
            EXPECT_EQ(figure(QStringLiteral("SELECT total_money FROM %1 WHERE bill_id = ?").arg(QLatin1String(c.headerTable)),
                             {no}),
                      QString::fromLatin1(c.total));
        }
        EXPECT_EQ(invariants(), "");
    }
}

TEST_P(EveryStockKind, DeletingTheBillPutsStockBackAndAnEmptyNumberDeletesNothing)
{
    const KindCase &c = GetParam();
    const QStringList before = billtest::stockState(db());
    auto w = open();
    // Without a number there is nothing to delete: refused, never "删除成功!".
    vextest::click(w.get(), "BitBtn_new");
    vextest::click(w.get(), "BitBtn_del_all");
    EXPECT_EQ(script().lastText(), "单据编号不能为空,请先执行查询操作！");

    const QString no = fillBill(w.get());
    ASSERT_EQ(vextest::count(db(), c.headerTable, "bill_id = ?", {no}), 1) << script().texts().join('|').toStdString();
    ASSERT_NE(billtest::stockState(db()), before);
    // Remove the first line, then the whole bill.
    w->DBGridEh4->setCurrentRow(0);
    script().answer(true);
    vextest::click(w.get(), "BitBtn_Del");
    EXPECT_EQ(w->ADOQ4->recordCount(), int(c.lines.size()) - 1) << script().texts().join('|').toStdString();
    script().answer(true);
    vextest::click(w.get(), "BitBtn_del_all");
    EXPECT_EQ(script().lastText(), "删除成功!");
    EXPECT_EQ(billtest::stockState(db()), before);
    EXPECT_EQ(vextest::count(db(), c.headerTable, "bill_id = ?", {no}), 0);
    EXPECT_EQ(vextest::count(db(), c.lineTable, "bill_id = ?", {no}), 0);
    EXPECT_TRUE(invariants().isEmpty()) << invariants().toStdString();
}
