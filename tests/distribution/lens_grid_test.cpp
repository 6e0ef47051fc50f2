// The lens grids of internal distribution driven as a clerk does: an issue priced by its basis, submitted, changed
// and resubmitted; shortages refused at posting time over every batch of the issuing room; an empty grid never
// wiping a stored bill; a request taken over once; the issue printed.
#include "tests/distribution/distribution_fixture.h"
#include "tests/support/seeding.h"

using namespace disttest;
using distribution::DistLensGridWindow;

namespace {

class LensGridTest : public DistributionTest {};

TEST_F(LensGridTest, IssuePricedByBasisThenChangedGivesBackRemovedLenses)
{
    receiveLenses("K1", {{"1.00", "s0050", "10/20"}, {"1.50", "s0000", "5/20"}});
    auto w = open<DistLensGridWindow>("TForm_plpf_jp", distHeader("K1", "总仓", "K2", "门店"));
    EXPECT_EQ(w->Edit_rkfbh->text(), QStringLiteral("K2"));
    newLensGrid(w.get());
    setCell(w.get(), "1.00", "s0050", "4");
    setCell(w.get(), "1.50", "s0000", "2");
    lensRange(w.get(), "20", "30", "40");
    vextest::choose(w.get(), "ComboBox_jgbz", QString::fromUtf8("2.出库价格"));
    vextest::click(w.get(), "Button2");
    EXPECT_EQ(w->ADOQ1->value(w->ADOQ1->find("jsds", "1.00"), "s0050").toString(), QStringLiteral("4/30"));
    EXPECT_EQ(value("SELECT sl FROM jpjgtmp") + "|" + value("SELECT je FROM jpjgtmp"), QStringLiteral("6|180"));

    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    const QString no = w->Edit_djbh->text();
    ASSERT_TRUE(no.startsWith(QStringLiteral("F1_6_"))) << no.toStdString();
    EXPECT_TRUE(script().hasText(QStringLiteral("要创建新定单%1吗？").arg(no)));
    EXPECT_EQ(value("SELECT flag || kclx || zxjgbz || roomout_id || provide_id || input_date FROM store_bill WHERE "
                    "bill_id = ?",
                    {no}),
              QStringLiteral("6FH2K21000000072026-03-14"));
    EXPECT_EQ(value("SELECT unit_price FROM store_bill_list WHERE bill_id = ? AND material_id = ?", {no, A}),
              QStringLiteral("30"));
    EXPECT_EQ(value("SELECT note || unit FROM store_bill_list WHERE bill_id = ? AND material_id = ?", {no, A}),
              QStringLiteral("批发%1副").arg(no));
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("180"));
    EXPECT_EQ(value("SELECT xjjg FROM jpjgb WHERE bill_id = ?", {no}), QStringLiteral("30"));
    EXPECT_EQ(stock("K1", A) + "|" + stock("K1", B), QStringLiteral("6|3"));
    EXPECT_TRUE(w->Panel_msg->lines().contains(QStringLiteral("共有2个数据保存入库!")));
    expectClean();

    // The cells hold quantities again; one lens leaves the bill, the other changes.
    setCell(w.get(), "1.00", "s0050", "3/30");
    setCell(w.get(), "1.50", "s0000", "");
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(QStringLiteral("定单%1的明细表中已经存在数据,要覆盖原来的数据吗？").arg(no)));
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 1);
    EXPECT_EQ(fields("SELECT total_money, wjzbfje, jzflag FROM store_bill WHERE bill_id = ?", {no}),
              QStringLiteral("90|90|0"));
    EXPECT_EQ(stock("K1", A) + "|" + stock("K1", B), QStringLiteral("7|5"));
    EXPECT_EQ(vextest::count(db(), "store_bill"), 2); // the receipt and the issue
    expectClean();

    // The issue printed with its basis prices and its receiving branch.
    const qint64 size = printPdf("jp_plck.frf", [&](report::Report &r) { w->PrepareReport(r); });
    EXPECT_GT(size, 1000);
    // The print states the stored bill's settlement: payable, paid, outstanding.
    report::Report settled;
    w->PrepareReport(settled);
    EXPECT_EQ(settled.variable(QStringLiteral("var_yfk")).toString() + "|" +
                  settled.variable(QStringLiteral("var_sfk")).toString() + "|" +
                  settled.variable(QStringLiteral("var_wfk")).toString(),
              QStringLiteral("90|0|90"));
    vextest::keepShot(w.get(), "TForm_plpf_jp");

    // An emptied grid is refused and the stored bill keeps its line.
    script().answer(true);
    vextest::click(w.get(), "Button_create");
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(QStringLiteral("表格中没有数据,单据%1的明细没有被覆盖!").arg(no)));
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 1);
    EXPECT_EQ(stock("K1", A), QStringLiteral("7"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

TEST_F(LensGridTest, OwnPricesStayWhenTheBasisLeavesThePriceToTheUser)
{
    receiveLenses("K1", {{"1.00", "s0050", "10/20"}});
    auto w = open<DistLensGridWindow>("TForm_plpf_jp", distHeader("K1", "总仓", "K2", "门店"));
    newLensGrid(w.get());
    setCell(w.get(), "1.00", "s0050", "4/12.5");
    setCell(w.get(), "1.50", "s0000", "2"); // no price: listed, not saved, not counted
    lensRange(w.get(), "20", "30", "40");
    vextest::choose(w.get(), "ComboBox_jgbz", QString::fromUtf8("0.自定义价格"));
    vextest::click(w.get(), "Button2");
    EXPECT_EQ(w->ADOQ1->value(w->ADOQ1->find("jsds", "1.00"), "s0050").toString(), QStringLiteral("4/12.5"));
    EXPECT_EQ(value("SELECT sl FROM jpjgtmp") + "|" + value("SELECT je FROM jpjgtmp"), QStringLiteral("6|50"));
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_EQ(fields("SELECT unit_price, zxjgbz FROM store_bill_list l JOIN store_bill b ON b.bill_id = "
                     "l.bill_id WHERE b.flag = '6'"),
              QStringLiteral("12.5|0"));
    EXPECT_TRUE(w->Panel_msg->lines().contains(QStringLiteral("共有1个数据保存入库!")));
    EXPECT_TRUE(w->Panel_msg->lines().contains(B + QStringLiteral("的位置还没有填写价格或数量信息,入库失败!")));
    expectClean();
}

// The issuing room holds the goods in two batches: the posting compares the quantity with both together, and a
// quantity beyond them is refused with nothing written.
TEST_F(LensGridTest, ShortageRefusedAtPostingOverEveryBatchOfTheIssuingRoom)
{
    vextest::seed(db(), "UPDATE material_list SET cbhsfs = '1' WHERE material_id = ?", {A});
    receiveLenses("K1", {{"1.00", "s0050", "2/20"}});
    receiveLenses("K1", {{"1.00", "s0050", "2/22"}});
    receiveLenses("K2", {{"1.00", "s0050", "9/20"}});
    ASSERT_EQ(vextest::count(db(), "material_list_room", "room_id = 'K1' AND material_id = ?", {A}), 2);
    struct Case {
        const char *cell;
        bool posted;
        const char *left;
    } cases[] = {{"5/30", false, "4"}, {"3/30", true, "1"}};
    for (const Case &c : cases) {
        auto w = open<DistLensGridWindow>("TForm_plpf_jp", distHeader("K1", "总仓", "K2", "门店"));
        newLensGrid(w.get());
        setCell(w.get(), "1.00", "s0050", QLatin1String(c.cell));
        script().answer(true).answer(true);
        vextest::click(w.get(), "Button_tj");
        EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '6'"), c.posted ? 1 : 0) << c.cell;
        EXPECT_EQ(stock("K1", A), QLatin1String(c.left)) << c.cell;
        if (!c.posted) {
            EXPECT_TRUE(w->Panel_msg->lines().contains(
                QStringLiteral("编码%1当前库存为4 要出库的数量为5 无法完成出库!").arg(A)));
            EXPECT_TRUE(script().lastText().contains(QStringLiteral("库存不足")));
            EXPECT_EQ(vextest::count(db(), "store_bill_list", "note LIKE '批发%'"), 0);
        }
        w.reset();
    }
    EXPECT_EQ(stock("K2", A), QStringLiteral("9"));
    expectClean();
}

// A purchase request taken over into the stock-in grid becomes the bill's content; a second grid cannot take it
// over again and is told which bill took it.
TEST_F(LensGridTest, RequestTakenOverOnceIntoTheStockIn)
{
    vextest::seed(db(), "INSERT INTO buhuo_bill (bill_id, flag, plbz, plclass_id, room_id, roomout_id, input_date) VALUES "
                        "('R1', '1', '1', '01', 'K2', 'K1', '2026-03-01')");
    vextest::seed(db(), "INSERT INTO buhuo_jptypetmp (bill_id, room_id, jsds, s0050) VALUES ('R1', 'F1', '1.00', '2/20')");
    // The issue the goods came with, sent from K1 to K2.
    sentBill(QStringLiteral("F1_6_7"), QStringLiteral("6"), QStringLiteral("FH"), QStringLiteral("K1"),
             QStringLiteral("K2"), {{A, 2}});
    const auto dh = distHeader("K2", "门店", "K1", "总仓", "F1_6_7");
    auto w = open<DistLensGridWindow>("TForm_nbplrk_jp", dh);
    newLensGrid(w.get());
    vextest::type(w.get(), "Edit_drddbh", "R1");
    script().answer(true);
    vextest::click(w.get(), "BitBtn_dr");
    EXPECT_EQ(w->ADOQ1->value(w->ADOQ1->find("jsds", "1.00"), "s0050").toString(), QStringLiteral("2/20"));
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    const QString no = w->Edit_djbh->text();
    ASSERT_TRUE(no.startsWith(QStringLiteral("F1_1_")));
    EXPECT_EQ(value("SELECT flag || kclx || import_bill_id || roomout_id || roomout_bill_id FROM store_bill WHERE "
                    "bill_id = ?",
                    {no}),
              QStringLiteral("1NRR1K1F1_6_7"));
    EXPECT_EQ(stock("K2", A), QStringLiteral("2"));

    auto second = open<DistLensGridWindow>("TForm_nbplrk_jp", distHeader("K2", "门店", "K1", "总仓"));
    newLensGrid(second.get());
    vextest::type(second.get(), "Edit_drddbh", "R1");
    vextest::click(second.get(), "BitBtn_dr");
    EXPECT_EQ(script().lastText(), QStringLiteral("定单R1已经被单据%1导入,不能重复导入!").arg(no));
    // Typed but not taken over, the number still cannot reach a second bill.
    setCell(second.get(), "1.00", "s0050", "1/20");
    script().answer(true).answer(true);
    vextest::click(second.get(), "Button_tj");
    EXPECT_EQ(script().lastText(), QStringLiteral("定单R1已经被单据%1导入,不能重复导入!").arg(no));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '1' AND kclx = 'NR'"), 1);
    EXPECT_EQ(stock("K2", A), QStringLiteral("2"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// Choosing a variety in the stock-in grid brings the supplier's price ranges of it, priced from each range's corner
// lens; without a direction it only says so.
TEST_F(LensGridTest, StockInVarietyLoadsTheSuppliersRanges)
{
    vextest::seed(db(), "INSERT INTO provider_jpfwb (provider_id, class_id, jppz_id, q_begin, q_end, z_begin, z_end) VALUES "
                        "('100000007', '01', 'a1', 1, 2, 0.5, 1)");
    vextest::seed(db(), "UPDATE material_list SET jj = 18, xjjg = 25 WHERE material_id = ?", {A});
    auto w = open<DistLensGridWindow>("TForm_nbplrk_jp", distHeader("K2", "门店", "K1", "总仓"));
    vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("01|镜片"));
    w->ComboBox_dlChange();
    vextest::choose(w.get(), "ComboBox_xh", QString::fromUtf8("a1|超薄"));
    EXPECT_EQ(script().lastText(), QString::fromUtf8("请选择\"近视还是远视\""));
    EXPECT_EQ(w->ADOQ3->recordCount(), 0);
    vextest::choose(w.get(), "ComboBox_js", QString::fromUtf8("近视"));
    vextest::choose(w.get(), "ComboBox_xh", QString::fromUtf8("a1|超薄"));
    ASSERT_EQ(w->ADOQ3->recordCount(), 1);
    EXPECT_EQ(fields("SELECT q_begin, z_end, jj, xjjg FROM jpjgtmp WHERE winid = ?", {w->grid().key().window}),
              QStringLiteral("1|1|18|25"));
}

// A head-company shipment list taken over into the issue grid brings its price basis along.
TEST_F(LensGridTest, ShipmentListTakenOverWithItsBasis)
{
    vextest::seed(db(), "INSERT INTO buhuo_bill (bill_id, flag, plbz, plclass_id, room_id, zxjgbz, input_date) VALUES "
                        "('S1', '6', '1', '01', 'K1', '3', '2026-03-01')");
    vextest::seed(db(), "INSERT INTO buhuo_jptypetmp (bill_id, room_id, jsds, s0050) VALUES ('S1', 'F1', '1.00', '1')");
    auto w = open<DistLensGridWindow>("TForm_plpf_jp", distHeader("K1", "总仓", "K2", "门店"));
    newLensGrid(w.get());
    vextest::type(w.get(), "Edit_drddbh", "S1");
    script().answer(true);
    vextest::click(w.get(), "BitBtn_dr");
    EXPECT_EQ(w->ComboBox_jgbz->currentIndex(), 3);
    EXPECT_EQ(w->ADOQ1->value(w->ADOQ1->find("jsds", "1.00"), "s0050").toString(), QStringLiteral("1"));
    // A purchase request is no shipment list.
    vextest::seed(db(), "UPDATE buhuo_bill SET flag = '1' WHERE bill_id = 'S1'");
    vextest::click(w.get(), "BitBtn_dr");
    EXPECT_EQ(script().lastText(), QString::fromUtf8("你提供的定单:S1不符合镜片批量入库的条件,无法完成导入操作!"));
    EXPECT_EQ(script().unexpected(), QStringList());
}

// The internal return checks and posts against the returning branch's own room and names the bill the lenses
// came with.
TEST_F(LensGridTest, ReturnLeavesTheBranchRoomWithinItsStock)
{
    receiveLenses("K1", {{"1.00", "s0050", "9/20"}});
    // The stock-in the lenses came with, received by K2 from K1: all K2 holds of them.
    storedBill(QStringLiteral("F1_6_3"), QStringLiteral("1"), QStringLiteral("NR"), QStringLiteral("K2"),
               QStringLiteral("K1"), {{A, 4}});
    auto w = open<DistLensGridWindow>("TForm_nbplth_jp", distHeader("K2", "门店", "K1", "总仓", "F1_6_3"));
    newLensGrid(w.get());
    setCell(w.get(), "1.00", "s0050", "5/20");
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(
        w->Panel_msg->lines().contains(QStringLiteral("编码%1当前库存为4 要退货的数量为5 无法完成退货!").arg(A)));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '3'"), 0);
    setCell(w.get(), "1.00", "s0050", "2/20");
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    const QString no = w->Edit_djbh->text();
    EXPECT_EQ(fields("SELECT flag, kclx, room_id, roomout_id, roomout_bill_id FROM store_bill WHERE bill_id = ?", {no}),
              QStringLiteral("3|NT|K2|K1|F1_6_3"));
    EXPECT_EQ(stock("K2", A) + "|" + stock("K1", A), QStringLiteral("2|9"));
    expectClean();
}

// Each named control of a member is one control: the other side's boxes and the supplier picker are the design's,
// never built a second time under the same name.
TEST_F(LensGridTest, EveryMemberBuildsEachNamedControlOnce)
{
    for (const char *cls : {"TForm_plpf_jp", "TForm_nbplrk_jp", "TForm_nbplth_jp", "TForm_plpf_jj", "TForm_nbplrk_jj",
                            "TForm_nbplth_jj"}) {
        std::unique_ptr<QWidget> w(forms::create(QLatin1String(cls), nullptr));
        ASSERT_NE(w, nullptr) << cls;
        for (const char *name : {"Edit_rkkfname", "Edit_rkfbh", "Edit_ck_billno", "ComboBox_jgbz", "Panel6",
                                 "DBGridEh5", "Button_xzdw", "Button10"})
            EXPECT_LE(w->findChildren<QWidget *>(QLatin1String(name)).size(), 1) << cls << ' ' << name;
        EXPECT_NE(w->findChild<QWidget *>(QStringLiteral("Panel6")), nullptr) << cls;
    }
}

// A line the set cannot keep in the goods issue's lens grid and goods list: on SQLite 检验 lists it and 提交 refuses
// it in the head windows' words, with nothing issued; PostgreSQL stores the line's money exactly.
TEST_F(LensGridTest, IssueGridAndListRefuseALineTheSetCannotKeep)
{
    const bool sqlite = engine() == db::Engine::SQLite;
    receiveLenses("K1", {{"1.00", "s0050", "10/20"}});
    receiveFrames("K1", "10", "20");
    const QString line = optest::unkeptLineText("7", "411522630041.15", "2880658410288.05");
    struct Case {
        const char *window;
        QString goods, refusal; // refusal: what 检验 lists and 提交 says on SQLite
    };
    const Case cases[] = {
        {"TForm_plpf_jp", A, QStringLiteral("球镜1.00柱镜0.50的编码") + A + QStringLiteral("：") + line},
        {"TForm_plpf_jj", F, QStringLiteral("型号ab色号C1：") + line},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        const bool lenses = c.goods == A;
        std::unique_ptr<DistLensGridWindow> grid;
        std::unique_ptr<distribution::DistGoodsListWindow> list;
        if (lenses) {
            grid = open<DistLensGridWindow>(c.window, distHeader("K1", "总仓", "K2", "门店"));
            newLensGrid(grid.get());
            setCell(grid.get(), "1.00", "s0050", QStringLiteral("7/411522630041.15"));
        } else {
            list = open<distribution::DistGoodsListWindow>(c.window, distHeader("K1", "总仓", "K2", "门店"));
            frameRow(list.get(), QStringLiteral("7"), QStringLiteral("411522630041.15"));
        }
        const optest::CheckedAndSubmitted r = optest::checkThenSubmit(grid.get(), list.get(), script(), 2);
        EXPECT_EQ(r.listed.contains(c.refusal), sqlite) << r.listed.join('|').toStdString();
        if (sqlite) {
            EXPECT_EQ(r.said, c.refusal) << r.told.toStdString();
            EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '6'"), 0);
            EXPECT_EQ(stock("K1", c.goods), QStringLiteral("10"));
        } else {
            EXPECT_EQ(fields("SELECT l.fact_money, l.total_money, b.total_money FROM store_bill_list l JOIN store_bill b "
                             "ON b.bill_id = l.bill_id WHERE b.flag = '6' AND l.material_id = ?",
                             {c.goods}),
                      QStringLiteral("2880658410288.05|2880658410288.05|2880658410288.05"));
            EXPECT_EQ(stock("K1", c.goods), QStringLiteral("3"));
        }
    }
    expectClean();
}

// 价格加载 of the goods issue by its price basis: a range whose money the set cannot keep is refused in words on
// SQLite with no sum and no price stored; PostgreSQL stores the range's money exactly.
TEST_F(LensGridTest, IssuePriceLoadRefusesARangeMoneyTheSetCannotKeep)
{
    const bool sqlite = engine() == db::Engine::SQLite;
    auto w = open<DistLensGridWindow>("TForm_plpf_jp", distHeader("K1", "总仓", "K2", "门店"));
    newLensGrid(w.get());
    setCell(w.get(), "1.00", "s0050", QStringLiteral("7"));
    lensRange(w.get(), "20", "411522630041.15", "40");
    vextest::choose(w.get(), "ComboBox_jgbz", QString::fromUtf8("2.出库价格"));
    script().clear();
    vextest::click(w.get(), "Button2");
    const QString cell = w->ADOQ1->value(w->ADOQ1->find("jsds", "1.00"), "s0050").toString();
    if (sqlite) {
        EXPECT_EQ(script().lastText(), QStringLiteral("价格范围的金额“2880658410288.05”位数太多：SQLite 数据库不能精确保存"
                                                      "它的最后一位小数，请减少位数后重新输入！"))
            << script().texts().join('|').toStdString();
        EXPECT_EQ(value("SELECT COALESCE(CAST(sl AS TEXT), '') || COALESCE(CAST(je AS TEXT), '') FROM jpjgtmp"), QString());
        EXPECT_EQ(cell, QStringLiteral("7"));
    } else {
        EXPECT_EQ(value("SELECT sl FROM jpjgtmp") + "|" + value("SELECT je FROM jpjgtmp"),
                  QStringLiteral("7|2880658410288.05"));
        EXPECT_EQ(cell, QStringLiteral("7/411522630041.15"));
    }
}

} // namespace
