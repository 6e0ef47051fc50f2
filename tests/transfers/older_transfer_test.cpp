// The older transfer grids and lists: seventeen cylinder columns and 41 rows, the older codes, plain bills of kind
// "3" and "6" that a resubmit rewrites, text-file imports checked before the grid is touched, the issuing room's
// stock, and goods created in the same transaction as the bill.
#include "platform/grid/datagrid.h"
#include "tests/transfers/transfers_fixture.h"
#include "tests/support/seeding.h"

#include <QFile>
#include <QTemporaryDir>

using namespace optical;
using namespace trtest;

namespace {

// Goods code that the refusal text further down shows for sphere 1.00 and cylinder 3.25, which is
// the grid cell at row "1.00" and column s0325. OB is the cell at row "0.25" and column s0000.
// Both codes are added to the catalogue in class "01" by SetUp.
const QString OA = QStringLiteral("01_100000007_Pa1-Q1.00-Z3.25");
const QString OB = QStringLiteral("01_100000007_Pa1-Q0.25-Z0.00");

class OlderTransferTest : public TransferTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the two goods are added to the set it prepares.
        TransferTest::SetUp();
        goods(OA, "01");
        goods(OB, "01");
    }
    std::unique_ptr<LensGridWindow> olderIn(const QString &room = QStringLiteral("K2"),
                                            const QString &source = QStringLiteral("K1_6_1"))
    {
        // The partner room is derived from the receiving room. K2 is taken as fed by K1, and any
        // other room as fed by K2. For example, olderIn("K1", "X") opens a header for K1 with K2
        // as the other room and X as the source out-bill.
        auto w = open<LensGridWindow>("TForm_pldbrk_jp", transferHeader(room, room == "K2" ? "K1" : "K2", source));
        lensReady(w.get());
        return w;
    }
    // ASSERT_TRUE in a void helper returns only from this helper, not from the calling test. The
    // file is closed when f leaves scope, so the bytes are on disk before the import reads them.
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Row 1 is 0.25 and row 40 is 10.00, so the sphere rises by 0.25 per row from the first row,
// giving 41 rows.
TEST_F(OlderTransferTest, OlderGridHasSeventeenColumnsAnd41RowsAndItsResubmitRewritesOneBill)
{
    // Seeds out-bill K1_6_1 from K1 to K2 holding 3 of OA and 4 of OB, which the transfer-in names
    // as its source.
    sentOut(QStringLiteral("K1_6_1"), QStringLiteral("K1"), QStringLiteral("K2"), {{OA, 3}, {OB, 4}});
    auto w = olderIn();
    ASSERT_EQ(w->ADOQ1->recordCount(), 41);
    EXPECT_EQ(w->ADOQ1->value(1, "jsds").toString(), QStringLiteral("0.25"));
    EXPECT_EQ(w->ADOQ1->value(40, "jsds").toString(), QStringLiteral("10.00"));
    EXPECT_TRUE(w->Button3->isVisibleTo(w.get()));
    EXPECT_FALSE(w->Button6->isVisibleTo(w.get())); // no print
    // A cell reads "quantity/price", so here 2 lenses at 15 go into the cell of OA.
    setCell(w.get(), "1.00", "s0325", "2/15");
    setCell(w.get(), "0.25", "s0000", "4/10");
    vextest::click(w.get(), "Button_tj");
    const QString bill = w->Edit_djbh->text();
    EXPECT_TRUE(bill.startsWith(QStringLiteral("F1_3_"))) << bill.toStdString();
    // The fields are concatenated into one string: flag 3, kclx DR, room K2, issuing room K1,
    // source bill K1_6_1, and a NULL plbz shown as "-".
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || roomout_bill_id || COALESCE(plbz, '-') FROM "
                    "store_bill WHERE bill_id = ?",
                    {bill}),
              QStringLiteral("3DRK2K1K1_6_1-"));
    EXPECT_EQ(value("SELECT amount FROM store_bill_list WHERE bill_id = ? AND material_id = ?", {bill, OA}),
              QStringLiteral("2"));
    EXPECT_EQ(value("SELECT unit || note || COALESCE(qj, '-') FROM store_bill_list WHERE bill_id = ? AND "
                    "material_id = ?",
                    {bill, OA}),
              QStringLiteral("片批量入库") + bill + QStringLiteral("-"));
    // fact_money is quantity times price: 2 × 15 = 30.
    EXPECT_EQ(value("SELECT fact_money FROM store_bill_list WHERE bill_id = ? AND material_id = ?", {bill, OA}),
              QStringLiteral("30"));
    EXPECT_EQ(stock("K2", OB), QStringLiteral("4"));

    // Submitted again with other quantities: the same bill, rewritten.
    setCell(w.get(), "0.25", "s0000", QString());
    // OB is cleared and OA raised to 3. The rewrite drops OB's earlier line, so K2's stock of OB
    // falls from 4 to 0. The bill total becomes 3 × 15 = 45.
    setCell(w.get(), "1.00", "s0325", "3/15");
    vextest::click(w.get(), "Button_tj");
    EXPECT_EQ(w->Edit_djbh->text(), bill);
    // Exactly one flag-3 bill shows the resubmit reused the number instead of opening a second
    // bill.
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '3'"), 1);
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {bill}), 1);
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {bill}), QStringLiteral("45"));
    EXPECT_EQ(stock("K2", OA), QStringLiteral("3"));
    EXPECT_EQ(stock("K2", OB), QStringLiteral("0"));

    // A cell whose code the catalogue lacks refuses the submit and leaves the bill as it was.
    setCell(w.get(), "2.00", "s0400", "1/15");
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(
        QStringLiteral("球镜2.00柱镜4.00的编码01_100000007_Pa1-Q2.00-Z4.00不存在,请手工添加后再进行校验,插入失败!")));
    // OA keeps the 3 from the previous submit, so nothing of the refused submit was applied.
    EXPECT_EQ(stock("K2", OA), QStringLiteral("3"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// Every lens grid window is laid out by the one lens layout: the sphere column frozen first, the cylinders to 2.00
// with 0.25 hidden, or to 4.00 all shown in the older transfer grids.
TEST_F(OlderTransferTest, LensGridWindowsShareTheLensLayout)
{
    // lastCylinder is in hundredths and the loop steps by 25. Each value becomes a four-digit
    // zero-padded column name, so 325 gives "s0325". At 400 with 0.25 shown there are 17 cylinder
    // columns after jsds. At 200 without 0.25 there are 8.
    const struct {
        const char *cls;
        int lastCylinder;
        bool quarterShown;
    } cases[] = {{"TForm_nbdbr_jp", 200, false}, {"TForm_pldbrk_jp", 400, true}, {"TForm_pldbck_jp", 400, true}};
    for (const auto &c : cases) {
        auto w = open<LensGridWindow>(c.cls, transferHeader("K2", "K1", "K1_6_1"));
        QStringList shown;
        for (int i = 0; i < w->DBGridEh4->columnCount(); ++i)
            if (w->DBGridEh4->column(i).visible)
                shown << w->DBGridEh4->column(i).fieldName;
        QStringList expected{QStringLiteral("jsds")};
        for (int z = 0; z <= c.lastCylinder; z += 25)
            if (z != 25 || c.quarterShown)
                expected << QStringLiteral("s%1").arg(z, 4, 10, QLatin1Char('0'));
        EXPECT_EQ(shown, expected) << c.cls;
        EXPECT_EQ(w->DBGridEh4->frozenCols(), 1) << c.cls;
        EXPECT_TRUE(w->DBGridEh4->column(0).readOnly) << c.cls;
    }
    EXPECT_EQ(script().unexpected(), QStringList());
}

// An empty source bill is refused at submit, and no flag-3 bill is written.
TEST_F(OlderTransferTest, OlderTransferInNeedsTheOutBillAndKeepsUsersApart)
{
    auto w = olderIn(QStringLiteral("K2"), QString());
    setCell(w.get(), "1.00", "s0325", "2/15");
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(QStringLiteral("出库单编号不能为空!")));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '3'"), 0);
    // The grid's rows are this user's: another user's grid of the same window is empty.
    EXPECT_EQ(vextest::count(db(), "jptypetmp", "userid = ? AND room_id = ?", {QStringLiteral("admin"), QStringLiteral("F1")}),
              41);
    // A new current user changes the work key. The second window is opened without lensReady, so
    // finding none of admin's 41 rows shows they are not visible to it.
    Form_Main->CurrentUserId = QStringLiteral("other");
    auto second = open<LensGridWindow>("TForm_pldbrk_jp", transferHeader("K2", "K1", "K1_6_1"));
    EXPECT_EQ(second->ADOQ1->recordCount(), 0);
}

TEST_F(OlderTransferTest, OlderTransferOutIsBoundByTheIssuingRoomsStock)
{
    // Seeds out-bill X from K2 to K1 with 5 of OA. Receiving it is what gives K1 the stock the
    // transfer-out is measured against.
    sentOut(QStringLiteral("X"), QStringLiteral("K2"), QStringLiteral("K1"), {{OA, 5}});
    auto in = olderIn(QStringLiteral("K1"), QStringLiteral("X"));
    setCell(in.get(), "1.00", "s0325", "5/15");
    vextest::click(in.get(), "Button_tj");
    ASSERT_EQ(stock("K1", OA), QStringLiteral("5"));

    // A transfer-out needs no source bill, so the header is built with only the two rooms.
    auto out = open<LensGridWindow>("TForm_pldbck_jp", transferHeader("K1", "K2"));
    lensReady(out.get());
    // The check and the submit name the issuing room's stock, of a goods it holds and of one it has never held.
    const QString shortOfA = QStringLiteral("*K1*库房现有材料%1库存只剩5,出库数量过大，操作中止！").arg(OA);
    const QString shortOfB = QStringLiteral("*K1*库房现有材料%1库存只剩0,出库数量过大，操作中止！").arg(OB);
    // 6 of OA is one over the 5 held, and 1 of OB is one over 0, so the check must list both.
    setCell(out.get(), "1.00", "s0325", "6/20");
    setCell(out.get(), "0.25", "s0000", "1/20");
    vextest::click(out.get(), "Button4");
    EXPECT_TRUE(out->Panel_msg->lines().contains(shortOfA)) << out->Panel_msg->lines().join('\n').toStdString();
    EXPECT_TRUE(out->Panel_msg->lines().contains(shortOfB)) << out->Panel_msg->lines().join('\n').toStdString();
    // With OB cleared, only the OA shortage remains for the submit to report.
    setCell(out.get(), "0.25", "s0000", QString());
    vextest::click(out.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(shortOfA)) << script().texts().join('\n').toStdString();
    // No flag-6 bill exists apart from the excluded numbers, so the refused submit wrote no bill.
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '6' AND bill_id NOT IN ('K1_6_1', 'X')"), 0);
    // 5 equals K1's whole stock of OA, so this submit passes and leaves K1 with 0.
    setCell(out.get(), "1.00", "s0325", "5/20");
    vextest::click(out.get(), "Button_tj");
    const QString bill = out->Edit_djbh->text();
    // The grid keeps its cells with their prices.
    const int row = out->ADOQ1->find("jsds", "1.00");
    EXPECT_EQ(out->DBGridEh4->cellText(row, out->DBGridEh4->columnIndex("s0325")), QStringLiteral("5/20"));
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id FROM store_bill WHERE bill_id = ?", {bill}),
              QStringLiteral("6DCK1K2"));
    EXPECT_EQ(value("SELECT note FROM store_bill_list WHERE bill_id = ?", {bill}), QStringLiteral("批量出库") + bill);
    EXPECT_EQ(stock("K1", OA), QStringLiteral("0"));
    expectClean();
}

// Cell 1.00 / s0325 is filled before the import so the test can check the failed import kept it.
TEST_F(OlderTransferTest, BadImportLineIsRefusedWithTheOldRowsIntact)
{
    auto w = olderIn();
    setCell(w.get(), "1.00", "s0325", "2/15");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.csv"));
    write(path, "jsds,0,0.5,4\n1,1,2/10,\n1.5,x/2,,\n");
    script().file(path);
    vextest::click(w.get(), "Button3");
    EXPECT_TRUE(script().hasText(QStringLiteral("事物执行失败！\n第3行：“x/2”不是“数量/价格”")))
        << script().texts().join('\n').toStdString();
    EXPECT_EQ(w->ADOQ1->recordCount(), 41);
    EXPECT_EQ(w->ADOQ1->value(w->ADOQ1->find("jsds", "1.00"), "s0325").toString(), QStringLiteral("2/15"));

    // A sound file replaces the rows; its whole-number powers become two-decimal texts, 4 the column s0400.
    write(path, "jsds,0,0.5,4\n1,1,2/10,\n1.5,,,3\n");
    script().file(path);
    vextest::click(w.get(), "Button3");
    EXPECT_TRUE(script().hasText(QStringLiteral("导入成功")));
    ASSERT_EQ(w->ADOQ1->recordCount(), 2);
    EXPECT_EQ(w->ADOQ1->value(w->ADOQ1->find("jsds", "1.50"), "s0400").toString(), QStringLiteral("3"));
    EXPECT_EQ(w->ADOQ1->value(w->ADOQ1->find("jsds", "1.00"), "s0050").toString(), QStringLiteral("2/10"));
}

TEST_F(OlderTransferTest, OlderGoodsListsCreateGoodsWithTheBillAndRefuseShortages)
{
    // The transfer-out sent the frame under its older code, which the catalogue no longer lists (a set written before
    // goods with lines were kept): the list creates it as it receives it.
    const QString G = QStringLiteral("06_100000007_P3_Jab_K0_C1");
    // The frame is added and sent out under its code. It is then deleted from material_list, so
    // the receiving list must recreate it.
    goods(G, "06");
    sentOut(QStringLiteral("K1_6_1"), QStringLiteral("K1"), QStringLiteral("K2"), {{G, 2}});
    vextest::seed(db(), "DELETE FROM material_list WHERE material_id = ?", {G});
    auto in = open<GoodsListWindow>("TForm_pldbrk_jj", transferHeader("K2", "K1", "K1_6_1"));
    EXPECT_TRUE(in->Button3->isVisibleTo(in.get()));
    listReady(in.get(), "2", "40");
    vextest::click(in.get(), "Button2");
    EXPECT_TRUE(script().hasText(QStringLiteral("校验完成!")));
    const QString bill = in->Edit_djbh->text();
    EXPECT_TRUE(bill.startsWith(QStringLiteral("F1_3_"))) << bill.toStdString();
    // The recreated catalogue row is compared as one concatenated string of name, number, class,
    // unit and jxfs.
    EXPECT_EQ(value("SELECT material_name || material_no || class_id || material_unit || jxfs FROM material_list "
                    "WHERE material_id = ?",
                    {G}),
              QStringLiteral("金属架型号ab色名型号ab色号C106只调拨入库"));
    // The recreated goods is also linked to provider 100000007 in provide_list exactly once.
    EXPECT_EQ(vextest::count(db(), "provide_list", "material_id = ? AND provider_id = '100000007'", {G}), 1);
    EXPECT_EQ(value("SELECT flag || kclx || roomout_bill_id || COALESCE(plbz, '-') FROM store_bill WHERE bill_id = ?",
                    {bill}),
              QStringLiteral("3DRK1_6_1-"));
    EXPECT_EQ(value("SELECT unit || note FROM store_bill_list WHERE bill_id = ?", {bill}),
              QStringLiteral("只调拨入库") + bill);
    EXPECT_EQ(stock("K2", G), QStringLiteral("2"));
    // Again: the same bill, no second goods.
    vextest::click(in.get(), "Button2");
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '3'"), 1);
    EXPECT_EQ(vextest::count(db(), "material_list", "material_id = ?", {G}), 1);
    EXPECT_EQ(stock("K2", G), QStringLiteral("2"));

    // Out of K2: a row of a goods K2 has never held refuses the whole list; the goods it names is not created.
    auto out = open<GoodsListWindow>("TForm_pldbck_jj", transferHeader("K2", "K1", "K2_6_9"));
    listReady(out.get(), "1", "45");
    // The added row "cd" / C2 maps to code 06_100000007_P3_Jcd_K0_C2, which K2 has never held. The
    // shortage therefore reports 0 on hand.
    vextest::click(out.get(), "Button_add");
    const int r = out->ADOQ1->currentRow();
    for (const auto &[f, v] : {std::pair{"jjxh", "cd"}, {"kuangjia", "全框"}, {"sehao", "C2"}, {"shuliang", "1"},
                               {"danjia", "45"}})
        out->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
    out->ADOQ1->postAll();
    vextest::click(out.get(), "Button2");
    EXPECT_TRUE(script().hasText(QStringLiteral("库存不足：商品 06_100000007_P3_Jcd_K0_C2 在库房 K2 现有 0，需要 1")));
    EXPECT_EQ(vextest::count(db(), "material_list", "material_id = '06_100000007_P3_Jcd_K0_C2'"), 0);
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '6' AND bill_id NOT IN ('K1_6_1', 'X')"), 0);
    // Removing the refused row leaves the row from listReady with quantity 1. That row passes and
    // takes K2's 2 down to 1.
    out->ADOQ1->setCurrentRow(out->ADOQ1->find("jjxh", "cd"));
    out->ADOQ1->remove();
    out->ADOQ1->postAll();
    vextest::click(out.get(), "Button2");
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id FROM store_bill WHERE flag = '6' AND "
                    "bill_id NOT IN ('K1_6_1', 'X')"),
              QStringLiteral("6DCK2K1"));
    EXPECT_EQ(stock("K2", G), QStringLiteral("1"));
    // A transfer-out only takes stock from the issuing room, so K1 gains nothing from it.
    EXPECT_EQ(stock("K1", G), QStringLiteral("0"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// The older codes carry the colour codes sorted: two rows naming one frame's colours in another order are one goods,
// and the list is refused naming both rows rather than keeping the later row's quantity.
TEST_F(OlderTransferTest, OlderGoodsListRefusesOneFrameWhoseColourCodesComeInAnotherOrder)
{
    auto in = open<GoodsListWindow>("TForm_pldbrk_jj", transferHeader("K2", "K1", "K1_6_1"));
    listReady(in.get(), "2", "40");
    // The first row's colours are given as C2/C1 and the second row's as C1/C2. Both sort to
    // C1/C2, so both rows name one goods code.
    in->ADOQ1->setValue(in->ADOQ1->currentRow(), "sehao", "C2/C1");
    vextest::click(in.get(), "Button_add");
    const int r = in->ADOQ1->currentRow();
    for (const auto &[f, v] : {std::pair{"jjxh", "ab"}, {"kuangjia", "全框"}, {"sehao", "C1/C2"}, {"shuliang", "3"},
                               {"danjia", "40"}})
        in->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
    in->ADOQ1->postAll();
    vextest::click(in.get(), "Button2");
    EXPECT_EQ(script().lastText(),
              QStringLiteral("第2行型号ab色号C1/C2与前面的行是同一商品06_100000007_P3_Jab_K0_C1/C2(第1行型号ab色号C1/C2),"
                             "请合并为一行!"))
        << script().texts().join('|').toStdString();
    // The refusal comes before any write: no success message, no flag-3 bill, and no stock under
    // the merged code.
    EXPECT_FALSE(script().hasText(QStringLiteral("校验完成!")));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '3'"), 0);
    EXPECT_EQ(stock("K2", QStringLiteral("06_100000007_P3_Jab_K0_C1/C2")), QStringLiteral("0"));
}

TEST_F(OlderTransferTest, PriceLoadWritesTheRangesUnitPriceOnlyIntoFilledCells)
{
    // The grid is built directly from the older transfer-in config, without a window, and
    // generated for the fixture's work key.
    LensGrid g(db(), transfers::olderTransferInLensConfig(), key());
    g.generate();
    cell(g, "1.00", "s0325", "2");
    // A quantity "2" with no price, and a cell holding only a space, which is not filled.
    cell(g, "1.00", "s0300", " ");
    const WorkKey k = g.key();
    // The range covers spheres 0.00–2.00 and cylinders 3.00–3.50 with unit price dj 15, under the
    // grid's own factory, user and window.
    vextest::seed(db(),
                  "INSERT INTO jpjgtmp (bill_id, room_id, userid, winid, q_begin, q_end, z_begin, z_end, jj, dj) VALUES "
                  "('99', ?, ?, ?, '0.00', '2.00', '3.00', '3.50', '9', '15')",
                  {k.factory, k.user, k.window});
    g.loadRangePrices();
    EXPECT_EQ(cellText(g, "1.00", "s0325"), QStringLiteral("2/15"));
    EXPECT_EQ(cellText(g, "1.00", "s0300"), QStringLiteral(" "));
    // Row 1.25 / s0325 lies inside the range but was empty, so the price load leaves it empty
    // rather than writing a price alone.
    EXPECT_EQ(cellText(g, "1.25", "s0325"), QString());
}

TEST_F(OlderTransferTest, OlderGoodsCodeCarriesTheSortedColourCodes)
{
    const QString sorted = QStringLiteral("06_100000007_P3_Jab_K1_b2/C1/c3");
    goods(sorted, "06");
    sentOut(QStringLiteral("K1_6_1"), QStringLiteral("K1"), QStringLiteral("K2"), {{sorted, 1}});
    GoodsList l(db(), transfers::olderTransferInGoodsConfig(), key());
    const WorkKey k = l.key();
    // The colours arrive as c3/C1/b2 in a half-rim row, and are stored under the sorted code
    // seeded just above.
    vextest::seed(db(),
                  "INSERT INTO jjtypetmp (room_id, userid, winid, jjxh, kuangjia, sehao, shuliang, danjia) VALUES "
                  "(?, ?, ?, 'ab', '半框', 'c3/C1/b2', '1', '40')",
                  {k.factory, k.user, k.window});
    const bills::BillHeader h = transferHeader("K2", "K1", "K1_6_1");
    EXPECT_EQ(l.check(h, frame()), QStringList());
    // The check rewrites the row's colours into sorted order. b2/C1/c3 shows the order ignores
    // case, since a plain byte order would put C1 first.
    EXPECT_EQ(l.rows().first().sehao, QStringLiteral("b2/C1/c3"));
    l.submit(h, frame(), QStringLiteral("F1_3_5"), false);
    EXPECT_EQ(stock("K2", QStringLiteral("06_100000007_P3_Jab_K1_b2/C1/c3")), QStringLiteral("1"));
    // A row without a known rim type is refused by the check and by the submit, and nothing is written.
    vextest::seed(db(), "UPDATE jjtypetmp SET kuangjia = '圆框', kuangjiabh = NULL");
    EXPECT_EQ(l.check(h, frame()).size(), 1);
    // The submit throws db::Error, and K2 keeps the 1 from the earlier submit, so nothing of the
    // refused submit was written.
    EXPECT_THROW(l.submit(h, frame(), QStringLiteral("F1_3_5"), true), db::Error);
    EXPECT_EQ(stock("K2", QStringLiteral("06_100000007_P3_Jab_K1_b2/C1/c3")), QStringLiteral("1"));
    expectClean();
}

} // namespace
