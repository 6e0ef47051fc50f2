// The transfer-out and transfer-in grids and lists driven as clerks do: goods leave the issuing room and arrive in
// the receiving room at the cost they left with; shortages, empty grids and resubmits; the printed form.
#include "distribution/distribution.h"
#include "platform/report/report.h"
#include "tests/support/source_folder.h"
#include "tests/transfers/transfers_fixture.h"
#include "tests/support/printed.h"
#include "tests/support/seeding.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace optical;
using namespace trtest;

namespace {

TEST_F(TransferTest, TransferOutAndInMoveStockBetweenRoomsAtTheCostThatLeft)
{
    // stockK1 gives K1 5 of A and 4 of F. The values checked at the end work out to 20 a lens and
    // 50 a frame.
    stockK1();
    // Out of K1 for K2: 3 lenses at a transfer price of 35, 2 frames at 60.
    auto out = open<LensGridWindow>("TForm_nbdbc_jp", transferHeader("K1", "K2"));
    EXPECT_EQ(out->Edit_rkfbh->text(), QStringLiteral("K2"));
    lensReady(out.get());
    setCell(out.get(), "1.00", "s0050", "3/35");
    // The submit asks two questions, and both are answered yes.
    script().answer(true).answer(true);
    vextest::click(out.get(), "Button_tj");
    const QString outLens = out->Edit_djbh->text();
    EXPECT_TRUE(outLens.startsWith(QStringLiteral("F1_B_"))) << outLens.toStdString();
    // The fields concatenate as flag B, kclx DC, rooms K1 and K2, plbz 1 and plclass_id 01.
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || plbz || plclass_id FROM store_bill WHERE bill_id = ?",
                    {outLens}),
              QStringLiteral("BDCK1K2101"));
    EXPECT_EQ(value("SELECT unit || note FROM store_bill_list WHERE bill_id = ?", {outLens}),
              QString::fromUtf8("副批量入库") + outLens);
    // The total is priced at the transfer price: 3 × 35 = 105. K1 keeps 5 − 3 = 2.
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {outLens}), QStringLiteral("105"));
    EXPECT_EQ(stock("K1", A), QStringLiteral("2"));

    auto outList = open<GoodsListWindow>("TForm_nbdbc_jj", transferHeader("K1", "K2"));
    listReady(outList.get(), "2", "60");
    script().answer(true).answer(true);
    vextest::click(outList.get(), "Button2");
    const QString outFrames = outList->Edit_djbh->text();
    EXPECT_EQ(value("SELECT flag || kclx || roomout_id FROM store_bill WHERE bill_id = ?", {outFrames}),
              QStringLiteral("BDCK2"));
    EXPECT_EQ(value("SELECT unit FROM store_bill_list WHERE bill_id = ?", {outFrames}), QString::fromUtf8("只"));
    // Two frames leave K1's 4, so K1 keeps 2.
    EXPECT_EQ(stock("K1", F), QStringLiteral("2"));
    expectClean();

    // K2 receives both bills, at prices of its own.
    auto in = open<LensGridWindow>("TForm_nbdbr_jp", transferHeader("K2", "K1", outLens));
    // The source bill number given in the header is shown in the transfer-in window before
    // anything is typed.
    EXPECT_EQ(in->Edit_ck_billno->text(), outLens);
    lensReady(in.get());
    setCell(in.get(), "1.00", "s0050", "3/50");
    script().answer(true).answer(true);
    vextest::click(in.get(), "Button_tj");
    const QString inLens = in->Edit_djbh->text();
    EXPECT_TRUE(inLens.startsWith(QStringLiteral("F1_A_"))) << inLens.toStdString();
    // The transfer-in bill records K1 as issuing room and the out-bill it received as
    // roomout_bill_id.
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || roomout_bill_id FROM store_bill WHERE bill_id = ?",
                    {inLens}),
              QStringLiteral("ADRK2K1") + outLens);

    auto inList = open<GoodsListWindow>("TForm_nbdbr_jj", transferHeader("K2", "K1", outFrames));
    listReady(inList.get(), "2", "80");
    script().answer(true).answer(true);
    vextest::click(inList.get(), "Button2");

    // The stock arrived at the cost that left K1 (20 a lens, 50 a frame), not at the transfer prices.
    EXPECT_EQ(stock("K2", A), QStringLiteral("3"));
    // 60 = 3 × 20, the lens cost in K1, and not 3 × 50 from the receiving cell.
    EXPECT_EQ(stockValue("K2", A), QStringLiteral("60"));
    EXPECT_EQ(stock("K2", F), QStringLiteral("2"));
    // 100 = 2 × 50, the frame cost in K1, rather than 2 × 80. K1's remaining 2 lenses are worth 2
    // × 20 = 40.
    EXPECT_EQ(stockValue("K2", F), QStringLiteral("100"));
    EXPECT_EQ(stockValue("K1", A), QStringLiteral("40"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

TEST_F(TransferTest, ShortageAtTheIssuingRoomIsRefusedAndWritesNothing)
{
    stockK1();
    // K2 holds nothing: a transfer out of K2 is refused; so is one above K1's 5 lenses.
    struct Case {
        const char *room, *cell;
    } cases[] = {{"K2", "1/35"}, {"K1", "6/35"}};
    for (const Case &c : cases) {
        auto w = open<LensGridWindow>("TForm_nbdbc_jp", transferHeader(QLatin1String(c.room), "K9"));
        lensReady(w.get());
        setCell(w.get(), "1.00", "s0050", QLatin1String(c.cell));
        script().answer(true).answer(true);
        vextest::click(w.get(), "Button_tj");
        // The expected text is built per case: on hand is 5 for K1 and 0 otherwise, and needed is
        // the part of the cell before "/".
        EXPECT_TRUE(script().hasText(QStringLiteral("库存不足：商品 %1 在库房 %2 现有 %3，需要 %4")
                                         .arg(A, QLatin1String(c.room), c.room == QLatin1String("K1") ? "5" : "0",
                                              QString(QLatin1String(c.cell)).section('/', 0, 0))))
            << c.room;
        EXPECT_EQ(vextest::count(db(), "store_bill", "flag = 'B'"), 0) << c.room;
    }
    auto l = open<GoodsListWindow>("TForm_nbdbc_jj", transferHeader("K1", "K2"));
    listReady(l.get(), "5", "60");
    script().answer(true).answer(true);
    vextest::click(l.get(), "Button2");
    // Five frames against K1's 4 are refused the same way by the goods list.
    EXPECT_TRUE(script().hasText(QStringLiteral("库存不足：商品 %1 在库房 K1 现有 4，需要 5").arg(F)));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = 'B'"), 0);
    // After all three refusals, K1 still holds its full 5 and 4.
    EXPECT_EQ(stock("K1", A), QStringLiteral("5"));
    EXPECT_EQ(stock("K1", F), QStringLiteral("4"));
    expectClean();
}

TEST_F(TransferTest, ResubmitRewritesTheBillAndAnEmptyGridNeverWipesIt)
{
    stockK1();
    auto w = open<LensGridWindow>("TForm_nbdbc_jp", transferHeader("K1", "K2"));
    lensReady(w.get());
    setCell(w.get(), "1.00", "s0050", "3/35");
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    const QString bill = w->Edit_djbh->text();
    // The same grid again with 5: the bill is rewritten (the issuing room may use what the bill already took).
    setCell(w.get(), "1.00", "s0050", "5/35");
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    // The second submit asks to overwrite the bill's existing lines, and the scripted yes lets it
    // replace 3 with 5. That is 2 still on hand plus the 3 the bill held.
    EXPECT_TRUE(script().hasText(QStringLiteral("定单%1的明细表中已经存在数据,要覆盖原来的数据吗？").arg(bill)));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = 'B'"), 1);
    EXPECT_EQ(value("SELECT amount FROM store_bill_list WHERE bill_id = ?", {bill}), QStringLiteral("5"));
    EXPECT_EQ(stock("K1", A), QStringLiteral("0"));
    // Cleared, the grid refuses to empty the bill.
    setCell(w.get(), "1.00", "s0050", QString());
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(QStringLiteral("表格中没有可以保存的数据,单据%1没有改动!").arg(bill)));
    EXPECT_EQ(value("SELECT amount FROM store_bill_list WHERE bill_id = ?", {bill}), QStringLiteral("5"));
    EXPECT_EQ(stock("K1", A), QStringLiteral("0"));
    expectClean();
}

TEST_F(TransferTest, BadCellsAreNamedAndNothingIsHalfPosted)
{
    stockK1();
    auto w = open<LensGridWindow>("TForm_nbdbr_jp", transferHeader("K2", "K1"));
    lensReady(w.get());
    setCell(w.get(), "1.50", "s0000", "2/30");
    // One sound cell and one cell whose quantity is "x": the bad cell refuses the whole submit.
    setCell(w.get(), "1.00", "s0050", "x/30");
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(QStringLiteral("球镜1.00柱镜0.50的编码%1的数量“x”不是大于0的数字,提交失败!").arg(A)));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = 'A'"), 0);
    EXPECT_EQ(stock("K2", B), QStringLiteral("0"));
    // A cell whose code is not in the catalogue.
    setCell(w.get(), "1.00", "s0050", QString());
    // The bad cell is cleared. The new cell 3.00 / s0100 maps to a code the catalogue lacks, which
    // again refuses everything.
    setCell(w.get(), "3.00", "s0100", "1/30");
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(
        QStringLiteral("球镜3.00柱镜1.00的编码01_100000007_A1-3.00-1.00不存在,请手工添加后再进行校验,插入失败!")));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = 'A'"), 0);
    expectClean();
}

TEST_F(TransferTest, TransferOutPrintsToPdf)
{
    stockK1();
    auto w = open<LensGridWindow>("TForm_nbdbc_jp", transferHeader("K1", "K2"));
    lensReady(w.get());
    setCell(w.get(), "1.00", "s0050", "3/35");
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_tj");
    QTemporaryDir dir;
    report::Report r;
    // The report layout is loaded from the source tree's printtable folder. PrepareReport then
    // fills it from the submitted window.
    ASSERT_TRUE(r.load(vextest::sourceFolder() + QStringLiteral("/printtable/jp_plrk.frf")));
    w->PrepareReport(r);
    const QString pdf = dir.filePath(QStringLiteral("dbc.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    const QString text = vextest::pdfText(pdf, true);
    for (const QString &t : {w->Edit_djbh->text(), QStringLiteral("镜片、隐形内部调拨出库单（分店-分店）"),
                             QStringLiteral("总仓")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    // Setting VEX_KEEP_PDF copies the lens PDF to the path it names, so it can be inspected after
    // the test.
    if (!qEnvironmentVariableIsEmpty("VEX_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("VEX_KEEP_PDF"));

    // The goods list prints without being submitted; only the title of its form is checked.
    auto l = open<GoodsListWindow>("TForm_nbdbc_jj", transferHeader("K1", "K2"));
    listReady(l.get(), "1", "60");
    report::Report g;
    ASSERT_TRUE(g.load(vextest::sourceFolder() + QStringLiteral("/printtable/jj_plrk.frf")));
    l->PrepareReport(g);
    ASSERT_TRUE(g.exportPdf(dir.filePath(QStringLiteral("dbc_jj.pdf"))));
    EXPECT_TRUE(vextest::pdfText(dir.filePath(QStringLiteral("dbc_jj.pdf")), true)
                    .contains(QStringLiteral("镜架、太阳镜、护理液、老花成镜内部调拨出库单（分店-分店）")));
}

TEST_F(TransferTest, AnEmptyListNeverWipesATransferBill)
{
    stockK1();
    // The list is built directly on the transfer-out config. frameRow puts 2 frames at 60 in its
    // work table.
    GoodsList l(db(), transfers::transferOutGoodsConfig(), key());
    frameRow(l.key(), "2", "60");
    const bills::BillHeader h = transferHeader("K1", "K2");
    l.submit(h, frame(), QStringLiteral("F1_B_7"), false);
    ASSERT_EQ(stock("K1", F), QStringLiteral("2"));
    // Clearing the list and submitting again under the same bill number must throw with the
    // refusal text. The bill's one line and K1's 2 frames must stay.
    l.clear();
    try {
        l.submit(h, frame(), QStringLiteral("F1_B_7"), true);
        ADD_FAILURE() << "an empty list emptied the bill";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("列表中没有可以保存的数据,单据F1_B_7没有改动!"));
    }
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = 'F1_B_7'"), 1);
    EXPECT_EQ(stock("K1", F), QStringLiteral("2"));
    expectClean();
}

TEST_F(TransferTest, TransferOutVarietyLoadsTheSuppliersRangesAndThePriceLoadKeepsThem)
{
    // Supplier range for variety a1: spheres 0–3, cylinders 0–1, jj 28. Cell 1.00 / s0050 falls
    // inside it.
    vextest::seed(db(), "INSERT INTO provider_jpfwb (provider_id, class_id, jppz_id, q_begin, q_end, z_begin, z_end, jj, "
                        "xjjg, phjg, jylsj) VALUES ('100000007', '01', 'a1', 0, 3, 0, 1, 28, 30, 32, 60)");
    auto w = open<LensGridWindow>("TForm_nbdbc_jp", transferHeader("K1", "K2"));
    lensReady(w.get());
    vextest::choose(w.get(), "ComboBox_xh", QString::fromUtf8("a1|超薄")); // choosing the variety loads the ranges
    ASSERT_EQ(w->ADOQ3->recordCount(), 1);
    EXPECT_EQ(db::Decimal::fromVariant(w->ADOQ3->value(0, "jj")).toString(), QStringLiteral("28"));
    setCell(w.get(), "1.00", "s0050", "3");
    // Button2 loads range prices. The quantity-only cell "3" becomes "3/28", taking the range's jj
    // as price.
    vextest::click(w.get(), "Button2");
    EXPECT_EQ(w->ADOQ1->value(w->ADOQ1->find("jsds", "1.00"), "s0050").toString(), QStringLiteral("3/28"));
    EXPECT_TRUE(w->ADOQ3->value(0, "sl").toString().isEmpty()); // no range sums on a transfer-out
    // Another window's ranges are its own.
    auto other = open<LensGridWindow>("TForm_nbdbc_jp", transferHeader("K1", "K2"));
    EXPECT_EQ(other->ADOQ3->recordCount(), 0);
}

// A lens grid without a supplier cannot build a single lens code: 校验 says so first, as 提交 does.
TEST_F(TransferTest, LensGridsCheckAndSubmitRefuseAMissingSupplierFirst)
{
    // The form classes are registered here so that each of the five lens windows can be opened.
    distribution::registerForms();
    for (const char *cls : {"TForm_nbdbc_jp", "TForm_nbdbr_jp", "TForm_plpf_jp", "TForm_nbplrk_jp", "TForm_nbplth_jp"}) {
        bills::BillHeader h = transferHeader("K1", "K2");
        h.partnerId.clear();
        h.partnerName.clear();
        auto w = open<LensGridWindow>(cls, h);
        for (const char *button : {"Button4", "Button_tj"}) {
            // The script is cleared before each click, so lastText is the message of that button
            // alone.
            script().clear();
            vextest::click(w.get(), QLatin1String(button));
            EXPECT_EQ(script().lastText(), QStringLiteral("单位编码不能为空!")) << cls << " " << button;
            EXPECT_FALSE(w->Panel_msg->isVisible()) << cls << " " << button;
        }
    }
    // No window wrote a bill, so every refusal came before any write.
    EXPECT_EQ(vextest::count(db(), "store_bill"), 0);
    EXPECT_EQ(script().unexpected(), QStringList());
}

TEST_F(TransferTest, DispatchImportIsCheckedBeforeTheGridIsReplaced)
{
    // D1 has kind B in class 03, D2 kind A in class 01, and D3 kind B in class 01. The replace
    // inserts an input_date value before each row's closing parenthesis.
    for (const char *row : {"('D1', 'B', '1', '03')", "('D2', 'A', '1', '01')", "('D3', 'B', '1', '01')"})
        vextest::seed(db(), QStringLiteral("INSERT INTO buhuo_bill (bill_id, flag, plbz, plclass_id, input_date) VALUES %1")
                                .arg(QLatin1String(row))
                                .replace(QStringLiteral("')"), QStringLiteral("', '2026-12-01')")));
    vextest::seed(db(), "INSERT INTO buhuo_jptypetmp (bill_id, jsds, s0050) VALUES ('D3', '1.50', '4')");
    auto w = open<LensGridWindow>("TForm_nbdbc_jp", transferHeader("K1", "K2"));
    lensReady(w.get());
    setCell(w.get(), "1.00", "s0050", "3");
    // Another class, another kind: refused, the grid as it was.
    for (const char *n : {"D1", "D2"}) {
        vextest::type(w.get(), "Edit_drddbh", QLatin1String(n));
        vextest::click(w.get(), "BitBtn_dr");
        EXPECT_TRUE(script().hasText(QStringLiteral("你提供的定单:%1不符合镜片批量入库的条件,无法完成导入操作!").arg(n)));
        // A refused import leaves the grid's 40 rows, with their typed cell, untouched.
        EXPECT_EQ(w->ADOQ1->recordCount(), 40) << n;
    }
    vextest::type(w.get(), "Edit_drddbh", QStringLiteral("D3"));
    script().answer(true);
    vextest::click(w.get(), "BitBtn_dr");
    // Once D3's import is confirmed, its single row replaces the whole grid and keeps its "4" in
    // s0050.
    ASSERT_EQ(w->ADOQ1->recordCount(), 1);
    EXPECT_EQ(w->ADOQ1->value(0, "s0050").toString(), QStringLiteral("4"));
    EXPECT_EQ(script().unexpected(), QStringList());
}

// A line the set cannot keep in the transfer-out grid and list: on SQLite 检验 lists it and 提交 refuses it in the
// head windows' words, with nothing sent; PostgreSQL stores the line's money exactly.
TEST_F(TransferTest, TransferOutRefusesALineTheSetCannotKeep)
{
    const bool sqlite = engine() == db::Engine::SQLite;
    stockK1();
    // 3 × 393800063565.48 = 1181400190696.44, the line money checked exactly on PostgreSQL below.
    const QString line = optest::unkeptLineText("3", "393800063565.48", "1181400190696.44");
    struct Case {
        const char *window;
        QString goods, refusal, held; // refusal: what 检验 lists and 提交 says on SQLite; held: K1's stock before
    };
    const Case cases[] = {
        {"TForm_nbdbc_jp", A, QStringLiteral("球镜1.00柱镜0.50的编码") + A + QStringLiteral("：") + line, "5"},
        {"TForm_nbdbc_jj", F, QStringLiteral("型号ab色号C1：") + line, "4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<LensGridWindow> grid;
        std::unique_ptr<GoodsListWindow> list;
        // Only one of grid and list is opened per case. The other stays null when both are passed
        // to checkThenSubmit.
        if (c.goods == A) {
            grid = open<LensGridWindow>(c.window, transferHeader("K1", "K2"));
            lensReady(grid.get());
            setCell(grid.get(), "1.00", "s0050", QStringLiteral("3/393800063565.48"));
        } else {
            list = open<GoodsListWindow>(c.window, transferHeader("K1", "K2"));
            listReady(list.get(), "3", "393800063565.48");
        }
        const optest::CheckedAndSubmitted r = optest::checkThenSubmit(grid.get(), list.get(), script(), 2);
        // The check's list holds the refusal only on SQLite. PostgreSQL accepts the line.
        EXPECT_EQ(r.listed.contains(c.refusal), sqlite) << r.listed.join('|').toStdString();
        if (sqlite) {
            EXPECT_EQ(r.said, c.refusal) << r.told.toStdString();
            EXPECT_EQ(vextest::count(db(), "store_bill", "flag = 'B'"), 0);
            // On SQLite, K1 keeps its earlier stock: 5 lenses or 4 frames.
            EXPECT_EQ(stock("K1", c.goods), c.held);
        } else {
            const QString bill = grid ? grid->Edit_djbh->text() : list->Edit_djbh->text();
            // On PostgreSQL, each money column of the line and of the bill holds the exact
            // product.
            for (const char *column : {"l.fact_money", "l.total_money", "b.total_money"})
                EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM store_bill_list l JOIN store_bill b ON b.bill_id = "
                                               "l.bill_id WHERE b.bill_id = ? AND b.flag = 'B'")
                                    .arg(QLatin1String(column)),
                                {bill}),
                          QStringLiteral("1181400190696.44"))
                    << column;
        }
    }
    expectClean();
}

} // namespace
