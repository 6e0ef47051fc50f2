// The store-side heads of internal distribution driven as a clerk does: a goods issue from the warehouse, taken over
// by the shop's internal stock-in, part of it returned; the refusals of each step leave the database as it was.
#include "tests/distribution/heads_fixture.h"

#include "bills/bill_store.h"
#include "bills/bill_windows.h"
#include "bills/settlement.h"
#include "distribution/distribution.h"
#include "optical/goods_list_window.h"
#include "optical/lens_grid_window.h"
#include "platform/grid/dataset.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <functional>

using namespace distribution;

namespace {

class HeadsTest : public headtest::HeadTest {
protected:
    void SetUp() override
    {
        HeadTest::SetUp();
        registerHeads();
        bills::registerForms(); // 结账记录 opens the payment window through the registry
    }
    // Four of G1 issued from K1 to the customer at 10; returns the issue's number.
    QString issue()
    {
        auto w = open<TForm_pl_pf>("TForm_pl_pf");
        head(w.get(), "K1", "总仓", "200000009", "王府井店");
        line(w.get(), "G1", "4", "10");
        EXPECT_FALSE(w->Edit_billno->isEnabled());
        return w->Edit_billno->text();
    }
    // What the member window a batch button opens shows (it is closed then): bill, room, other room, rows.
    struct Opened {
        QString bill, room, other;
        int rows = -1;
    };
    template <typename W>
    Opened openedBy(QAbstractButton *button)
    {
        Opened o;
        script().modal([&o](QDialog *d) {
            auto *w = dynamic_cast<W *>(d);
            ASSERT_NE(w, nullptr);
            o = {w->Edit_djbh->text(), w->Edit_kfbh->text(), w->Edit_rkfbh->text(), w->ADOQ1->recordCount()};
            d->reject();
        });
        vextest::click(button);
        return o;
    }
    void takeOver(TForm_nbcgrk *w, const QString &source) { takeOverSource(w, "K2", "门店", "K1", "总仓", source); }
};

TEST_F(HeadsTest, IssueNeedsNoCustomerButItsPaymentsDoAndAShortageIsRefused)
{
    auto w = open<TForm_pl_pf>("TForm_pl_pf");
    EXPECT_TRUE(w->Edit_billno->text().startsWith(QStringLiteral("F1_6_")));
    head(w.get(), "K1", "总仓", "", "");
    // Stock is every batch row of the room at posting time: 10 of G1, none of G2.
    line(w.get(), "G1", "11", "10");
    EXPECT_EQ(script().lastText(), QStringLiteral("*总仓*库房现有产品库存只剩10,出库数量过大，操作中止！"));
    line(w.get(), "G2", "1", "10");
    EXPECT_EQ(script().lastText(), QStringLiteral("*总仓*库房现有产品库存只剩0,出库数量过大，操作中止！"));
    EXPECT_EQ(vextest::count(db(), "store_bill", "kclx = 'FH'"), 0);
    line(w.get(), "G1", "10", "10");
    const QString no = w->Edit_billno->text();
    EXPECT_EQ(value("SELECT flag || kclx || '/' || COALESCE(provide_id, '') FROM store_bill WHERE bill_id = ?", {no}),
              QStringLiteral("6FH/"));
    EXPECT_EQ(stock("K1", "G1"), QStringLiteral("0"));
    EXPECT_EQ(w->Edit_zje->text(), QStringLiteral("100"));
    // A payment is the customer's: refused without one.
    vextest::click(w->Button2);
    EXPECT_EQ(script().lastText(), QStringLiteral("供货单位不能为空,请重新输入"));
    EXPECT_EQ(vextest::count(db(), "owe_money_list"), 0);
    w->Edit_dwbh->setText(QStringLiteral("200000009"));
    QString side, partner;
    script().modal([&](QDialog *d) {
        if (auto *q = dynamic_cast<TForm_qkjl *>(d)) {
            side = q->OweSide;
            partner = q->Edit_khbh->text();
        }
    });
    vextest::click(w->Button2);
    EXPECT_EQ(side, QStringLiteral("2"));
    EXPECT_EQ(partner, QStringLiteral("200000009"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// 增加明细 on an issue another workstation deleted since the window showed it is refused: the issue is not made again
// under its number with the new line alone, and the goods stay in the room.
TEST_F(HeadsTest, ALineForAnIssueDeletedElsewhereIsRefused)
{
    auto w = open<TForm_pl_pf>("TForm_pl_pf");
    head(w.get(), "K1", "总仓", "200000009", "王府井店");
    line(w.get(), "G1", "4", "10");
    const QString no = w->Edit_billno->text();
    ASSERT_FALSE(w->Edit_billno->isEnabled());
    {
        const bills::BillStore other(set_->openAnother(QStringLiteral("other")), w->kind());
        other.deleteBill(*other.header(no));
    }
    ASSERT_EQ(stock("K1", "G1"), QStringLiteral("10"));
    line(w.get(), "G1", "1", "10");
    EXPECT_EQ(script().lastText(), bills::deletedBillLineText(no));
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 0);
    EXPECT_EQ(stock("K1", "G1"), QStringLiteral("10"));
    expectClean();
}

TEST_F(HeadsTest, IssueTakenOverOnceIntoAStockInOfAnotherRoomAtTheSameCost)
{
    const QString issueNo = issue();
    EXPECT_EQ(stock("K1", "G1"), QStringLiteral("6"));
    auto w = open<TForm_nbcgrk>("TForm_nbcgrk");
    const QString no = w->Edit_billno->text();
    EXPECT_EQ(vextest::find<QLineEdit>(w.get(), QStringLiteral("Edit_ckkfbh")), w->Edit_dwbh);
    bool captioned = false;
    for (const QLabel *l : w->findChildren<QLabel *>())
        captioned = captioned || l->text() == QStringLiteral("来源库编号");
    EXPECT_TRUE(captioned);

    // The issue must come from the chosen source room.
    head(w.get(), "K2", "门店", "K3", "分店");
    vextest::type(w->Edit_ck_billno, issueNo);
    script().answer(true);
    vextest::click(w->BitBtn_import);
    EXPECT_EQ(script().lastText(),
              QStringLiteral("批发出库的单据号:%1不是从来源库房批发出库的单据,入库失败,请检查单据号码是否正确!")
                  .arg(issueNo));
    EXPECT_EQ(vextest::count(db(), "store_bill", "kclx = 'NR'"), 0);

    takeOver(w.get(), issueNo);
    EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    EXPECT_FALSE(w->Edit_billno->isEnabled());
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || provide_id || roomout_bill_id FROM store_bill "
                    "WHERE bill_id = ?",
                    {no}),
              QStringLiteral("1NRK2K1K1") + issueNo);
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("40"));
    EXPECT_EQ(w->Edit_zje->text(), QStringLiteral("40"));
    EXPECT_EQ(w->Edit_ck_billno->text(), issueNo);
    // Stock left one room and arrived in the other at the cost it left with.
    EXPECT_EQ(stock("K1", "G1"), QStringLiteral("6"));
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("4"));
    EXPECT_EQ(cost(issueNo), QStringLiteral("10"));
    EXPECT_EQ(cost(no), QStringLiteral("10"));

    // A second take-over of the same issue is refused, naming the bill that took it.
    vextest::click(w->BitBtn_clear);
    takeOver(w.get(), issueNo);
    EXPECT_EQ(script().lastText(), QStringLiteral("批发出库的单据号:%1已经由单据%2导入,不能重复导入!").arg(issueNo, no));
    EXPECT_EQ(vextest::count(db(), "store_bill", "kclx = 'NR'"), 1);
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("4"));

    // 清空数据 empties the source bill too: the next bill of single lines names no bill it never took over.
    vextest::click(w->BitBtn_clear);
    EXPECT_EQ(w->Edit_ck_billno->text(), QString());
    head(w.get(), "K2", "门店", "K1", "总仓");
    line(w.get(), "G2", "1", "5");
    EXPECT_EQ(value("SELECT COALESCE(roomout_bill_id, '') || '/' || roomout_id FROM store_bill WHERE bill_id = ?",
                    {w->Edit_billno->text()}),
              QStringLiteral("/K1"));

    // The issue's number is no bill of this window: 删除单据 finds nothing and leaves it.
    w->Edit_billno->setText(issueNo);
    vextest::click(w->BitBtn9);
    EXPECT_EQ(script().lastText(), QStringLiteral("单据编号不存在,请检查！"));
    EXPECT_EQ(vextest::count(db(), "store_bill_list", QStringLiteral("bill_id = '%1'").arg(issueNo)), 1);
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// 导入 of an issue, or of a request, whose goods would take the receiving room's stock past the range of a number is
// refused before anything is written, in the words of a line's refusal: no stock-in, the stock of both rooms as it
// was, the issue free to be taken over once the room holds less.
TEST_F(HeadsTest, ATakeOverTakingTheStockPastTheRangeIsRefusedBeforeWriting)
{
    // The warehouse issues its ten of G1 and the shop asks for ten more; the shop holds all but two of what a number
    // holds.
    auto issuing = open<TForm_pl_pf>("TForm_pl_pf");
    head(issuing.get(), "K1", "总仓", "200000009", "王府井店");
    line(issuing.get(), "G1", "10", "10");
    const QString issueNo = issuing->Edit_billno->text();
    vextest::seed(db(), "INSERT INTO buhuo_bill (bill_id, flag, room_id, roomout_id, provide_id, handle_man, input_date, "
                        "total_money) VALUES ('BH1', '1', 'K2', 'K1', 'K1', '王五', '2026-03-01', 100)");
    vextest::seed(db(), "INSERT INTO buhuo_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                        "total_money) VALUES ('BH1', 'G1', 10, 10, '只', 100, 100)");
    bills::BillStore receipt(db(), optical::productReceipt());
    bills::BillHeader h;
    h.billNo = QStringLiteral("R2");
    h.date = QDate(2026, 3, 1);
    h.roomId = QStringLiteral("K2");
    h.partnerId = QStringLiteral("100000007");
    h.handler = QStringLiteral("张三");
    receipt.addLine(h, bills::typedLine(receipt.kind(), QStringLiteral("G1"), QStringLiteral("只"), QString(),
                                        QStringLiteral("99999999999997"), QStringLiteral("0.01")));
    ASSERT_EQ(stock("K1", "G1"), QStringLiteral("0"));
    ASSERT_EQ(stock("K2", "G1"), QStringLiteral("99999999999997"));

    struct Case {
        const char *what;
        std::function<void(TForm_nbcgrk *)> take;
    };
    const Case cases[] = {
        {"导入出库单", [&](TForm_nbcgrk *w) { takeOver(w, issueNo); }},
        {"导入申请单",
         [&](TForm_nbcgrk *w) {
             vextest::type(w->Edit_drddbh, QStringLiteral("BH1"));
             script().answer(true);
             vextest::click(w->Button1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = open<TForm_nbcgrk>("TForm_nbcgrk");
        script().clear();
        c.take(w.get());
        ASSERT_FALSE(script().messages().isEmpty());
        const ui::Script::Message &m = script().messages().last();
        EXPECT_EQ(m.text, QStringLiteral("*门店*库房现有产品库存99999999999997,入库后库存超出范围，绝对值不能超过 "
                                         "99999999999999.9999，操作中止！"));
        EXPECT_EQ(m.kind, QStringLiteral("info"));
        EXPECT_EQ(m.caption, ui::kInfo);
        EXPECT_EQ(script().texts().filter(QStringLiteral("失败")), QStringList());
        EXPECT_TRUE(w->Edit_billno->isEnabled());
        EXPECT_EQ(vextest::count(db(), "store_bill", "kclx = 'NR'"), 0);
        EXPECT_EQ(stock("K1", "G1"), QStringLiteral("0"));
        EXPECT_EQ(stock("K2", "G1"), QStringLiteral("99999999999997"));
    }

    // With the shop's receipt gone the same issue goes in.
    receipt.deleteBill(*receipt.header(QStringLiteral("R2")));
    auto w = open<TForm_nbcgrk>("TForm_nbcgrk");
    takeOver(w.get(), issueNo);
    EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("10"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

TEST_F(HeadsTest, PartOfAStockInReturnedAndAWholeReturnThenShort)
{
    const QString issueNo = issue();
    auto in = open<TForm_nbcgrk>("TForm_nbcgrk");
    takeOver(in.get(), issueNo);
    const QString stockIn = in->Edit_billno->text();

    auto w = open<TForm_nbplth>("TForm_nbplth");
    EXPECT_TRUE(w->Edit_billno->text().startsWith(QStringLiteral("F1_3_")));
    head(w.get(), "K2", "门店", "K2", "门店");
    line(w.get(), "G1", "3", "10");
    EXPECT_EQ(script().lastText(), QStringLiteral("不能从相同单位调拨,请重新选择"));
    w->Edit_dwbh->setText(QStringLiteral("K1"));
    line(w.get(), "G1", "5", "10");
    EXPECT_EQ(script().lastText(), QStringLiteral("*门店*库房现有产品库存只剩4,出库数量过大，操作中止！"));
    line(w.get(), "G1", "3", "10");
    const QString ret = w->Edit_billno->text();
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id FROM store_bill WHERE bill_id = ?", {ret}),
              QStringLiteral("3NTK2K1"));
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("1"));

    // Taking the whole stock-in over as a further return would send back more than the room holds.
    auto again = open<TForm_nbplth>("TForm_nbplth");
    head(again.get(), "K2", "门店", "K1", "总仓");
    vextest::type(again->Edit_ck_billno, stockIn);
    script().answer(true);
    vextest::click(again->BitBtn_import);
    EXPECT_EQ(script().lastText(), QStringLiteral("*门店*库房现有产品G1库存只剩1,出库数量过大，操作中止！"));
    EXPECT_EQ(vextest::count(db(), "store_bill", "kclx = 'NT'"), 1);
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("1"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

TEST_F(HeadsTest, RequestTakeOverReplacesOnlyThisKindsBillAndRecountsOldAndNewGoods)
{
    const QSqlDatabase c = db();
    vextest::seed(c, "INSERT INTO buhuo_bill (bill_id, flag, room_id, roomout_id, provide_id, handle_man, input_date, "
                     "total_money) VALUES ('BH1', '1', 'K2', 'K1', 'K1', '王五', '2026-03-01', 30)");
    vextest::seed(c, "INSERT INTO buhuo_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, total_money) "
                     "VALUES ('BH1', 'G2', 3, 10, '只', 30, 30)");
    const QString issueNo = issue();
    auto w = open<TForm_nbcgrk>("TForm_nbcgrk");
    takeOver(w.get(), issueNo);
    const QString no = w->Edit_billno->text();
    ASSERT_EQ(stock("K2", "G1"), QStringLiteral("4"));

    vextest::type(w->Edit_drddbh, QStringLiteral("BH1"));
    script().answer(true);
    vextest::click(w->Button1);
    EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    // The old lines' goods went back, the request's arrived; the header is this window's kind with the request's mark.
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("0"));
    EXPECT_EQ(stock("K2", "G2"), QStringLiteral("3"));
    EXPECT_EQ(value("SELECT flag || kclx || import_bill_id || room_id || roomout_id || input_date FROM store_bill WHERE "
                    "bill_id = ?",
                    {no}),
              QStringLiteral("1NRBH1K2K12026-03-02"));
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("30"));

    // Taken over once.
    auto other = open<TForm_nbcgrk>("TForm_nbcgrk");
    vextest::type(other->Edit_drddbh, QStringLiteral("BH1"));
    script().answer(true);
    vextest::click(other->Button1);
    EXPECT_EQ(script().lastText(), QStringLiteral("定单:BH1已经由单据%1导入,不能重复导入!").arg(no));

    // A number held by another kind (the issue) is never replaced.
    vextest::seed(c, "INSERT INTO buhuo_bill (bill_id, flag, room_id, roomout_id, input_date) VALUES ('BH2', '1', 'K2', 'K1', "
                     "'2026-03-01')");
    other->Edit_billno->setText(issueNo);
    vextest::type(other->Edit_drddbh, QStringLiteral("BH2"));
    script().answer(true);
    vextest::click(other->Button1);
    EXPECT_EQ(script().lastText(), QStringLiteral("可能有重复单号已经存在，主单保存失败,请重新操作!"));
    EXPECT_EQ(value("SELECT kclx FROM store_bill WHERE bill_id = ?", {issueNo}), QStringLiteral("FH"));
    EXPECT_EQ(vextest::count(db(), "store_bill_list", QStringLiteral("bill_id = '%1'").arg(issueNo)), 1);
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

TEST_F(HeadsTest, PriceStandardFillsFromThePickedGoodsTheCustomPriceFromThePurchasePrice)
{
    vextest::seed(db(), "UPDATE material_list SET jj = 8, xjjg = 12, phjg = 15 WHERE material_id = 'G1'");
    auto w = open<TForm_nbcgrk>("TForm_nbcgrk");
    w->Edit_cl_name->setText(QStringLiteral("G1"));
    vextest::click(w.get(), "Button4");
    w->Panel3->choose();
    EXPECT_EQ(w->Edit_cl_bh->text(), QStringLiteral("G1"));
    // "0.自定义价格" starts from the purchase price, as "1.进价" does.
    const std::pair<int, const char *> cases[] = {{3, "15"}, {0, "8"}, {2, "12"}, {1, "8"}};
    for (const auto &[item, price] : cases) {
        w->ComboBox_jgbz->setCurrentIndex(item);
        w->ComboBox_jgbzChange();
        EXPECT_EQ(w->Edit_cl_dj->text(), QLatin1String(price)) << item;
    }

    // The issue's picker offers only what its room holds, with the stock; the chosen standard prices the pick.
    auto out = open<TForm_pl_pf>("TForm_pl_pf");
    vextest::click(out.get(), "Button4");
    EXPECT_EQ(script().lastText(), QStringLiteral("库房编号不能为空，请选择"));
    out->Edit_kfbh->setText(QStringLiteral("K1"));
    out->ComboBox_jgbz->setCurrentIndex(0);
    out->Edit_cl_name->setText(QStringLiteral("G"));
    vextest::click(out.get(), "Button4");
    ASSERT_EQ(out->ADOQ3->recordCount(), 1);
    EXPECT_EQ(db::fmtNum(out->ADOQ3->value(0, QStringLiteral("current_num"))), QStringLiteral("10"));
    out->Panel3->choose();
    EXPECT_EQ(out->Edit_cl_bh->text(), QStringLiteral("G1"));
    EXPECT_EQ(out->Edit_cl_dj->text(), QStringLiteral("8"));
}

TEST_F(HeadsTest, StockInPrintsOnItsTemplate)
{
    const QString issueNo = issue();
    auto w = open<TForm_nbcgrk>("TForm_nbcgrk");
    takeOver(w.get(), issueNo);
    report::Report r;
    ASSERT_TRUE(r.load(templatePath(QStringLiteral("jp_nbrk.frf"))));
    w->PrepareReport(r);
    const QString text = pdfText(r);
    for (const QString &t : {w->Edit_billno->text(), QStringLiteral("内部采购入库单"), QStringLiteral("门店"),
                             QStringLiteral("总仓"), issueNo, QStringLiteral("李四"), QStringLiteral("40.00")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();

    auto out = open<TForm_pl_pf>("TForm_pl_pf");
    out->LoadBill(issueNo);
    report::Report p;
    ASSERT_TRUE(p.load(templatePath(QStringLiteral("jp_phd1.frf"))));
    out->PrepareReport(p);
    const QString issueText = pdfText(p);
    for (const QString &t : {issueNo, QStringLiteral("出库单"), QStringLiteral("王府井店"), QStringLiteral("40.00")})
        EXPECT_TRUE(issueText.contains(t)) << t.toStdString() << "\n" << issueText.toStdString();
}

TEST_F(HeadsTest, BatchButtonsOpenOnlyABatchBillOfTheirClass)
{
    auto w = open<TForm_nbcgrk>("TForm_nbcgrk");
    head(w.get(), "K2", "门店", "K2", "门店");
    vextest::click(w->BitBtn_pljzjp);
    EXPECT_EQ(script().lastText(), QStringLiteral("\"库房编号\"和产品\"来源库房编号\"不能相同,请重新选择!"));
    w->Edit_dwbh->setText(QStringLiteral("K1"));
    // A new bill opens the child on empty work rows; this branch has no such child registered.
    vextest::click(w->BitBtn_pljzjp);
    EXPECT_EQ(script().lastText(), QStringLiteral("窗口TForm_nbplrk_jp不存在,无法打开!"));
    // A bill of single lines is no batch bill.
    line(w.get(), "G2", "1", "5");
    vextest::click(w->BitBtn_pljzjj);
    EXPECT_EQ(script().lastText(), QStringLiteral("本单据不是镜架的批量入库,无法进行格式转换,过程执行失败1!"));
    EXPECT_EQ(script().unexpected(), QStringList());
}

} // namespace

namespace {

// A head opens its lens grid and goods list on its own header: the bill, the room and the other room.
TEST_F(HeadsTest, BatchButtonsOpenTheMembersOnTheHeadsHeader)
{
    distribution::registerForms();
    auto w = open<TForm_nbcgrk>("TForm_nbcgrk");
    head(w.get(), "K2", "门店", "K1", "总仓");
    const Opened grid = openedBy<optical::LensGridWindow>(w->BitBtn_pljzjp);
    EXPECT_EQ(grid.bill, w->Edit_billno->text());
    EXPECT_EQ(grid.room, QStringLiteral("K2"));
    EXPECT_EQ(grid.other, QStringLiteral("K1"));

    auto out = open<TForm_pl_pf>("TForm_pl_pf");
    head(out.get(), "K1", "总仓", "200000009", "王府井店");
    const Opened list = openedBy<optical::GoodsListWindow>(out->BitBtn_pljzjj);
    EXPECT_EQ(list.bill, out->Edit_billno->text());
    EXPECT_EQ(list.room, QStringLiteral("K1"));
    EXPECT_EQ(list.rows, 0);
    EXPECT_EQ(script().unexpected(), QStringList());
}

} // namespace

TEST_F(HeadsTest, AnIssueTakenOverKeepsItsLinesAndRooms)
{
    const QString issueNo = issue();
    auto in = open<TForm_nbcgrk>("TForm_nbcgrk");
    const QString inNo = in->Edit_billno->text();
    takeOver(in.get(), issueNo);
    ASSERT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    const QString refused = QStringLiteral("单据%1已经由单据%2导入,不能删除或修改!").arg(issueNo, inNo);

    auto w = open<TForm_pl_pf>("TForm_pl_pf");
    ASSERT_TRUE(w->LoadBill(issueNo));
    // 删除单据, 删除明细 and another line are refused, naming the stock-in.
    script().answer(true);
    vextest::click(w->BitBtn9);
    EXPECT_EQ(script().lastText(), refused);
    w->DBGridEh4->setCurrentRow(0);
    script().answer(true);
    vextest::click(w->BitBtn_Del);
    EXPECT_EQ(script().lastText(), refused);
    line(w.get(), "G1", "1", "10");
    EXPECT_EQ(script().lastText(), refused);
    // Nor may the issue move to another room.
    bills::BillHeader moved = *w->store().header(issueNo);
    moved.roomId = QStringLiteral("K3");
    try {
        w->store().saveHeader(moved);
        ADD_FAILURE() << "a room change of a bill taken over was stored";
    } catch (const db::Refusal &r) {
        EXPECT_EQ(r.text(), refused);
    }
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {issueNo}), 1);
    EXPECT_EQ(value("SELECT room_id FROM store_bill WHERE bill_id = ?", {issueNo}), QStringLiteral("K1"));
    EXPECT_EQ(stock("K1", "G1"), QStringLiteral("6"));
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("4"));

    // Once the stock-in is gone the issue is free again.
    script().answer(true);
    vextest::click(in->BitBtn9);
    ASSERT_EQ(script().lastText(), QStringLiteral("删除成功!"));
    script().answer(true);
    vextest::click(w->BitBtn9);
    EXPECT_EQ(script().lastText(), QStringLiteral("删除成功!"));
    EXPECT_EQ(stock("K1", "G1"), QStringLiteral("10"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}
