// The goods lists of internal distribution: an issue out of the head company's room, its stock-in in the branch,
// a return of part of it, each moving stock in its own room; shortages and missing goods refused with nothing
// written; the list's bill is the one in its number box; the issue printed by goods class.
#include "tests/distribution/distribution_fixture.h"
#include "tests/support/seeding.h"

using namespace disttest;
using distribution::DistGoodsListWindow;

namespace {

class GoodsListTest : public DistributionTest {
protected:
    QString submit(DistGoodsListWindow *w)
    {
        script().answer(true).answer(true);
        vextest::click(w, "Button2");
        return w->Edit_djbh->text();
    }
};

TEST_F(GoodsListTest, IssueStockInAndReturnMoveStockInTheirRooms)
{
    receiveFrames("K1", "10", "50");

    auto issue = open<DistGoodsListWindow>("TForm_plpf_jj", distHeader("K1", "总仓", "K2", "门店"));
    frameRow(issue.get(), "4", "60");
    issue->ADOQ1->setValue(0, "yanse", QString::fromUtf8("玳瑁"));
    const QString fh = submit(issue.get());
    EXPECT_EQ(value("SELECT ys FROM material_list WHERE material_id = ?", {F}), QString::fromUtf8("玳瑁"));
    EXPECT_TRUE(script().hasText(QStringLiteral("提交完成!")));
    EXPECT_EQ(fields("SELECT flag, kclx, room_id, roomout_id, total_money FROM store_bill WHERE bill_id = ?", {fh}),
              QStringLiteral("6|FH|K1|K2|240"));
    EXPECT_EQ(stock("K1", F), QStringLiteral("6"));
    const qint64 size = printPdf("jj_plphd1.frf", [&](report::Report &r) { issue->PrepareReport(r); });
    EXPECT_GT(size, 1000);
    vextest::keepShot(issue.get(), "TForm_plpf_jj");

    auto in = open<DistGoodsListWindow>("TForm_nbplrk_jj", distHeader("K2", "门店", "K1", "总仓", fh));
    frameRow(in.get(), "4", "60");
    const QString nr = submit(in.get());
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || roomout_bill_id FROM store_bill WHERE bill_id = ?",
                    {nr}),
              QStringLiteral("1NRK2K1") + fh);
    EXPECT_EQ(stock("K2", F) + "|" + stock("K1", F), QStringLiteral("4|6"));
    EXPECT_EQ(value("SELECT unit FROM store_bill_list WHERE bill_id = ?", {nr}), QStringLiteral("只"));

    // A return beyond what the branch holds is refused with nothing written; part of it goes back, naming the
    // stock-in it returns.
    auto back = open<DistGoodsListWindow>("TForm_nbplth_jj", distHeader("K2", "门店", "K1", "总仓", nr));
    frameRow(back.get(), "5", "60");
    submit(back.get());
    EXPECT_TRUE(script().lastText().contains(QStringLiteral("库存不足")));
    EXPECT_TRUE(
        back->Panel4->lines().contains(QStringLiteral("编码%1当前库存为4 要出库的数量为5 无法完成出库操作!").arg(F)));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '3'"), 0);
    back->Edit_djbh->clear();
    frameRow(back.get(), "1", "60");
    const QString nt = submit(back.get());
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || roomout_bill_id FROM store_bill WHERE bill_id = ?",
                    {nt}),
              QStringLiteral("3NTK2K1") + nr);
    EXPECT_EQ(stock("K2", F) + "|" + stock("K1", F), QStringLiteral("3|6"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

TEST_F(GoodsListTest, ResubmitReplacesTheBillInTheNumberBoxAndNeverWipesIt)
{
    receiveFrames("K1", "10", "50");
    const QString G = QStringLiteral("06_100000007_3_AB_K0_C2");
    goods(G, "06");
    auto w = open<DistGoodsListWindow>("TForm_plpf_jj", distHeader("K1", "总仓", "K2", "门店"));
    frameRow(w.get(), "4", "60");
    const QString no = submit(w.get());
    ASSERT_EQ(stock("K1", F), QStringLiteral("6"));

    // The row now names a goods without stock: refused, the stored bill unchanged.
    w->ADOQ1->setValue(0, "sehao", "C2");
    submit(w.get());
    EXPECT_TRUE(script().hasText(QStringLiteral("定单%1的明细表中已经存在数据,要覆盖原来的数据吗？").arg(no)));
    EXPECT_TRUE(script().lastText().contains(QStringLiteral("库存不足")));
    EXPECT_EQ(value("SELECT material_id FROM store_bill_list WHERE bill_id = ?", {no}), F);

    // A goods missing from the catalogue is refused, not skipped.
    w->ADOQ1->setValue(0, "sehao", "C9");
    submit(w.get());
    EXPECT_TRUE(script().lastText().contains(QStringLiteral("不存在")));
    EXPECT_EQ(value("SELECT amount FROM store_bill_list WHERE bill_id = ?", {no}), QStringLiteral("4"));

    // An emptied list never wipes the bill.
    vextest::click(w.get(), "Button5");
    ASSERT_EQ(w->ADOQ1->recordCount(), 0);
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button2");
    EXPECT_EQ(script().lastText(), QStringLiteral("列表中没有数据,单据%1的明细没有被覆盖!").arg(no));
    EXPECT_EQ(value("SELECT amount FROM store_bill_list WHERE bill_id = ?", {no}), QStringLiteral("4"));

    // Changed quantity: the same bill, the stock follows.
    frameRow(w.get(), "2", "60");
    EXPECT_EQ(submit(w.get()), no);
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '6'"), 1);
    EXPECT_EQ(stock("K1", F), QStringLiteral("8"));
    EXPECT_EQ(stock("K1", G), QStringLiteral("0"));
    expectClean();
}

// A bill of another kind under the number in the box is never changed from a list.
TEST_F(GoodsListTest, BillOfAnotherKindIsNotTouched)
{
    receiveFrames("K1", "10", "50");
    auto w = open<DistGoodsListWindow>("TForm_plpf_jj", distHeader("K1", "总仓", "K2", "门店"));
    w->Edit_djbh->setText(QStringLiteral("SEEDJ_K1_1"));
    frameRow(w.get(), "4", "60");
    submit(w.get());
    EXPECT_EQ(script().lastText(), QStringLiteral("单据SEEDJ_K1_1不是本类单据,不能在这里修改!"));
    // Nor is an issue of another room.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date) VALUES ('X6', '6', 'FH', 'K2', "
                        "'2026-03-01')");
    w->Edit_djbh->setText(QStringLiteral("X6"));
    submit(w.get());
    EXPECT_EQ(script().lastText(), QStringLiteral("单据X6的库房是K2,与当前库房K1不同,不能提交!"));
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = 'X6'"), 0);
    EXPECT_EQ(value("SELECT amount FROM store_bill_list WHERE bill_id = 'SEEDJ_K1_1'"), QStringLiteral("10"));
    EXPECT_EQ(stock("K1", F), QStringLiteral("10"));
    expectClean();
}

// Opened on the header its head gives: the head's partner is the receiving branch, the supplier is picked.
TEST_F(GoodsListTest, OpenedFromItsHeadTakesTheBranchAndPicksTheSupplier)
{
    receiveFrames("K1", "10", "50");
    bills::BillHeader head;
    head.roomName = QString::fromUtf8("总仓");
    head.roomId = QStringLiteral("K1");
    head.otherRoomName = QString::fromUtf8("门店");
    head.otherRoomId = QStringLiteral("K2");
    head.handler = QString::fromUtf8("李四");
    head.note = QString::fromUtf8("配货");
    std::unique_ptr<DistGoodsListWindow> w(
        dynamic_cast<DistGoodsListWindow *>(forms::create(QStringLiteral("TForm_plpf_jj"), nullptr)));
    ASSERT_NE(w, nullptr);
    w->setHeader(head);
    w->show();
    EXPECT_EQ(w->Edit_rkfbh->text() + "|" + w->Edit_rkkfname->text(), QString::fromUtf8("K2|门店"));
    EXPECT_EQ(w->Edit_dwbh->text(), QString());
    vextest::type(w.get(), "Edit_dwname", QString::fromUtf8("明光"));
    vextest::click(w.get(), "Button10");
    ASSERT_TRUE(w->Panel6->isVisible());
    vextest::click(w.get(), "BitBtn1");
    EXPECT_EQ(w->Edit_dwbh->text(), QStringLiteral("100000007"));
    frameRow(w.get(), "3", "60");
    const QString no = submit(w.get());
    EXPECT_EQ(fields("SELECT room_id, roomout_id, provide_id, handle_man FROM store_bill WHERE bill_id = ?", {no}),
              QString::fromUtf8("K1|K2|100000007|李四"));
    EXPECT_EQ(stock("K1", F), QStringLiteral("7"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

} // namespace
