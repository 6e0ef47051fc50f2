// The transfer heads driven as the two rooms' clerks do: a transfer-out from the warehouse, received once by the
// shop at the cost that left the warehouse; the older transfer-in accepting only a bill sent to its room.
#include "bills/stored_bill.h"
#include "database/accountsets/invariants.h"
#include "distribution/heads.h"
#include "optical/posting.h"
#include "tests/distribution/heads_fixture.h"
#include "transfers/heads.h"
#include "transfers/transfers.h"
#include "platform/grid/datagrid.h"
#include "tests/support/seeding.h"

#include <QPushButton>

namespace {

// The fixture builds on the distribution heads' base, with the transfer heads registered on top so
// open() can build them by class name.
class TransfersTest : public headtest::HeadTest {
protected:
    void SetUp() override
    {
        HeadTest::SetUp();
        transfers::registerHeads();
    }
};

TEST_F(TransfersTest, TransferOutReceivedOnceAtTheCostThatLeftTheSendingRoom)
{
    auto out = open<TForm_nbdbc>("TForm_nbdbc");
    // New transfer-outs are numbered with the F1_B_ prefix.
    EXPECT_TRUE(out->Edit_billno->text().startsWith(QStringLiteral("F1_B_")));
    head(out.get(), "K1", "总仓", "K2", "门店");
    line(out.get(), "G1", "12", "99");
    // Asking for 12 when K1 holds 10 is refused with the stock left, and the later count shows
    // that this line was not stored.
    EXPECT_EQ(script().lastText(), QStringLiteral("*总仓*库房现有产品库存只剩10,出库数量过大，操作中止！"));
    // Priced at 99 on the bill; the goods cost 10 in the warehouse.
    line(out.get(), "G1", "4", "99");
    const QString outNo = out->Edit_billno->text();
    // The row reads flag and kind BDC, room K1, other room K2, and K2 again as provide_id: the
    // receiving room is also the bill's partner.
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || provide_id FROM store_bill WHERE bill_id = ?", {outNo}),
              QStringLiteral("BDCK1K2K2"));
    // Stock is 10 on hand less the 4 sent.
    EXPECT_EQ(stock("K1", "G1"), QStringLiteral("6"));

    // Sent to K2: another room of the chain cannot receive it.
    auto stray = open<TForm_nbdbr>("TForm_nbdbr");
    // takeOverSource fills the header with this room, the sending room and the source bill. K3 is
    // not the room the bill was sent to.
    takeOverSource(stray.get(), "K3", "分店", "K1", "总仓", outNo);
    EXPECT_EQ(script().lastText(),
              QStringLiteral("批发出库的单据号:%1不是批发给本库房的单据,入库失败,请检查单据号码是否正确!").arg(outNo));
    // The refusal stores no transfer-in header and moves no goods into K3.
    EXPECT_EQ(vextest::count(db(), "store_bill", "kclx = 'DR'"), 0);
    EXPECT_EQ(stock("K3", "G1"), QStringLiteral("0"));

    auto in = open<TForm_nbdbr>("TForm_nbdbr");
    // The number is read before the take-over, so the row checks below concern the bill this
    // window wrote.
    const QString inNo = in->Edit_billno->text();
    takeOverSource(in.get(), "K2", "门店", "K1", "总仓", outNo);
    EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || roomout_bill_id FROM store_bill WHERE bill_id = ?",
                    {inNo}),
              QStringLiteral("ADRK2K1") + outNo);
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("4"));
    // Both bills carry the warehouse cost of 10, not the 99 priced on the transfer-out.
    EXPECT_EQ(cost(outNo), QStringLiteral("10"));
    EXPECT_EQ(cost(inNo), QStringLiteral("10"));
    // The total keeps the bill price: 4 × 99 = 396.
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {inNo}), QStringLiteral("396"));

    // Received twice: refused, naming the transfer-in that took it.
    auto second = open<TForm_nbdbr>("TForm_nbdbr");
    takeOverSource(second.get(), "K2", "门店", "K1", "总仓", outNo);
    // The refusal names the transfer-out and the transfer-in that already took it, and K2's stock
    // stays at 4.
    EXPECT_EQ(script().lastText(), QStringLiteral("批发出库的单据号:%1已经由单据%2导入,不能重复导入!").arg(outNo, inNo));
    EXPECT_EQ(vextest::count(db(), "store_bill", "kclx = 'DR'"), 1);
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("4"));

    // Printed on their templates.
    report::Report r;
    ASSERT_TRUE(r.load(templatePath(QStringLiteral("dbr.frf"))));
    // PrepareReport fills the loaded template. The PDF text must hold both bill numbers, the
    // title, both room names and the total with two decimals.
    in->PrepareReport(r);
    const QString text = pdfText(r);
    for (const QString &t : {inNo, outNo, QStringLiteral("调拨入库单"), QStringLiteral("门店"), QStringLiteral("总仓"),
                             QStringLiteral("396.00")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    report::Report o;
    ASSERT_TRUE(o.load(templatePath(QStringLiteral("dbc.frf"))));
    // The transfer-out prints on a template of its own and must show its bill number.
    out->PrepareReport(o);
    EXPECT_TRUE(pdfText(o).contains(outNo));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

TEST_F(TransfersTest, OlderTransferInAcceptsOnlyABillSentToItsRoomAndStampsTheUser)
{
    // An older transfer-out (kind "6", DC) of three G1 from K1 to K2.
    const QSqlDatabase c = db();
    {
        db::Transaction t(c);
        vextest::seed(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, jzflag, input_date, "
                         "total_money) VALUES ('OUT6', '6', 'DC', 'K1', 'K2', 'K2', '0', '2026-03-01', 60)");
        vextest::seed(c, "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                         "total_money) VALUES ('OUT6', 'G1', 3, 20, '只', 60, 60)");
        {
            vextest::Seeding seeding(c);
            bills::recountGoods(c, {QStringLiteral("G1")});
        }
        t.commit();
    }
    auto w = open<TForm_dbr>("TForm_dbr");
    const QString no = w->Edit_billno->text();
    // Older transfer-ins are numbered with the F1_3_ prefix.
    EXPECT_TRUE(no.startsWith(QStringLiteral("F1_3_")));
    // Each refusal names the room that does not fit: the one the bill was sent to, or the one it left.
    struct Case {
        const char *room, *roomName, *from, *fromName, *refusal;
    };
    // One window tries both misfits in turn: K3 as the receiver, then K2 receiving from K3 instead
    // of K1.
    for (const Case &k : {Case{"K3", "分店", "K1", "总仓", "调拨出库的单据号:OUT6不是调拨给本库房的单据"},
                          Case{"K2", "门店", "K3", "分店", "调拨出库的单据号:OUT6不是从出库库房调拨出库的单据"}}) {
        takeOverSource(w.get(), k.room, k.roomName, k.from, k.fromName, QStringLiteral("OUT6"));
        EXPECT_EQ(script().lastText(),
                  QString::fromUtf8(k.refusal) + QStringLiteral(",入库失败,请检查单据号码是否正确!"))
            << k.room << k.from;
    }
    // Neither refusal stored a transfer-in.
    EXPECT_EQ(vextest::count(c, "store_bill", "kclx = 'DR'"), 0);
    takeOverSource(w.get(), "K2", "门店", "K1", "总仓", QStringLiteral("OUT6"));
    EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    // The received bill stamps the logged-in user's id between the kind and the source bill.
    EXPECT_EQ(value("SELECT flag || kclx || user_id || roomout_bill_id FROM store_bill WHERE bill_id = ?", {no}),
              QStringLiteral("3DR") + optical::ctx(&TLoginContext::CurrentUserId) + QStringLiteral("OUT6"));
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("3"));
    // The cost is 10 even though OUT6 was priced at 20 a unit.
    EXPECT_EQ(cost(no), QStringLiteral("10"));

    // Any other bill of kind "6" from K1 is received too: an issue names no room of the chain as its destination.
    {
        db::Transaction t(c);
        vextest::seed(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, jzflag, input_date, "
                         "total_money) VALUES ('ISS1', '6', 'FH', 'K1', NULL, '200000009', '0', '2026-03-01', 20), "
                         "('ISS2', '6', 'FH', 'K1', '200000009', '200000009', '0', '2026-03-01', 20)");
        vextest::seed(c, "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                         "total_money) VALUES ('ISS1', 'G1', 1, 20, '只', 20, 20), ('ISS2', 'G1', 1, 20, '只', 20, 20)");
        {
            vextest::Seeding seeding(c);
            bills::recountGoods(c, {QStringLiteral("G1")});
        }
        t.commit();
    }
    // Each issue is received by a fresh window in K3, although neither names K3: ISS1 has no other
    // room, and ISS2 names a partner code.
    for (const char *issue : {"ISS1", "ISS2"}) {
        auto more = open<TForm_dbr>("TForm_dbr");
        takeOverSource(more.get(), "K3", "分店", "K1", "总仓", QLatin1String(issue));
        EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!")) << issue;
        EXPECT_EQ(value("SELECT roomout_bill_id FROM store_bill WHERE bill_id = ?", {more->Edit_billno->text()}),
                  QLatin1String(issue));
    }
    // K3 ends with one from each issue.
    EXPECT_EQ(stock("K3", "G1"), QStringLiteral("2"));

    // The viewer shows the stored bill and prints it.
    TForm_dbrmx view;
    // The bill number and date are set before show. The fields checked right after show come from
    // the stored bill.
    view.ViewBillNo = no;
    view.ViewBillDate = QStringLiteral("2026-03-02");
    view.show();
    // 60 is OUT6's total, 3 at 20.
    EXPECT_EQ(view.Edit_zje->text(), QStringLiteral("60"));
    EXPECT_EQ(view.Edit_jzzt->text(), QStringLiteral("未结清"));
    EXPECT_EQ(view.Edit_bckfname->text(), QStringLiteral("总仓"));
    report::Report r;
    ASSERT_TRUE(r.load(templatePath(QStringLiteral("cldbr.frf"))));
    view.PrepareReport(r);
    const QString text = pdfText(r);
    for (const QString &t : {no, QStringLiteral("门店"), QStringLiteral("总仓"), QStringLiteral("60.00")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// A goods issue to a customer may be received by the internal purchase stock-in of a shop and by the older transfer-in
// of any room: whichever window receives it first, the other is refused naming that bill, and the goods arrive once.
TEST_F(TransfersTest, AnIssueIsReceivedOnceWhicheverWindowReceivesIt)
{
    // The distribution heads are registered too, for the internal purchase stock-in and the issue
    // window.
    distribution::registerHeads();
    const QSqlDatabase c = db();
    struct Door {
        const char *form, *room, *roomName, *takenText;
    };
    // Each door is a receiving window in its own room, paired with the text it shows when the
    // issue has already been taken.
    const Door stockIn{"TForm_nbcgrk", "K2", "门店", "批发出库的单据号:%1已经由单据%2导入,不能重复导入!"};
    const Door olderIn{"TForm_dbr", "K3", "分店", "调拨出库的单据号:%1已经由单据%2导入,不能重复导入!"};
    // receive returns the window's bill number whether or not the take-over succeeds. This lets a
    // refused window's number be checked as unstored.
    const auto receive = [&](const Door &d, const QString &issueNo) {
        auto w = open<distribution::StoreHeadWindow>(d.form);
        const QString no = w->Edit_billno->text();
        takeOverSource(w.get(), d.room, d.roomName, "K1", "总仓", issueNo);
        return no;
    };
    // Both orders are run. Each round issues a fresh bill of 2 G1 from K1 and snapshots the stock
    // of K2 and K3 first.
    for (const auto &[first, second] : {std::pair{stockIn, olderIn}, std::pair{olderIn, stockIn}}) {
        SCOPED_TRACE(first.form);
        const QString k2 = stock("K2", "G1"), k3 = stock("K3", "G1");
        auto out = open<distribution::StoreHeadWindow>("TForm_pl_pf");
        // The issue goes to a customer code, not to a room of the chain.
        head(out.get(), "K1", "总仓", "200000009", "王府井店");
        line(out.get(), "G1", "2", "10");
        const QString issueNo = out->Edit_billno->text();

        const QString taker = receive(first, issueNo);
        ASSERT_EQ(script().lastText(), QStringLiteral("导入成功!"));
        const QString refused = receive(second, issueNo);
        // The second window's refusal names the first window's bill.
        EXPECT_EQ(script().lastText(), QString::fromUtf8(second.takenText).arg(issueNo, taker));
        // The refused window stored no header, and exactly one bill records this issue as taken.
        EXPECT_EQ(vextest::count(c, "store_bill", "bill_id = ?", {refused}), 0);
        EXPECT_EQ(vextest::count(c, "store_bill", "taken_bill_id = ?", {issueNo}), 1);
        // Whichever room received it, K2 and K3 together gain exactly the 2 issued.
        EXPECT_EQ(QString::number(stock("K2", "G1").toInt() + stock("K3", "G1").toInt()),
                  QString::number(k2.toInt() + k3.toInt() + 2));
        // No invariant of the account set is broken after either order.
        EXPECT_EQ(accountsets::checkInvariants(c), QStringList());
    }

    // A set where two bills took one issue over: vexdb check names the issue and both bills.
    const QString issueNo = db::scalar(c, "SELECT MIN(taken_bill_id) FROM store_bill").toString();
    const QString taker = db::scalar(c, "SELECT bill_id FROM store_bill WHERE taken_bill_id = ?", {issueNo}).toString();
    // Z9 names that same issue as both its source and its taken bill, so two bills now take one
    // issue.
    vextest::seed(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, roomout_bill_id, "
                     "taken_bill_id, jzflag, input_date, total_money) VALUES ('Z9', '3', 'DR', 'K3', 'K1', 'K1', ?, ?, '0', "
                     "'2026-03-02', 0)",
                  {issueNo, issueNo});
    // The check names the issue, then the first taker followed by Z9.
    EXPECT_EQ(accountsets::checkInvariants(c),
              QStringList{QStringLiteral("出库单被多张单据导入：%1：%2, Z9").arg(issueNo, taker)});
    EXPECT_EQ(script().unexpected(), QStringList());
}

TEST_F(TransfersTest, OlderTransferInOfABatchBillTakesNoSingleLinesAndKeepsTheRoomItWasSentTo)
{
    // A batch transfer-out of frames (plbz "1") received by the older window becomes a batch transfer-in.
    const QSqlDatabase c = db();
    {
        db::Transaction t(c);
        // A plbz of 1 and a plclass_id of 06 mark OUT7 as a batch bill of frames.
        vextest::seed(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, jzflag, input_date, "
                         "total_money, plbz, plclass_id) VALUES ('OUT7', '6', 'DC', 'K1', 'K2', 'K2', '0', '2026-03-01', 20, "
                         "'1', '06')");
        vextest::seed(c, "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                         "total_money) VALUES ('OUT7', 'G1', 2, 10, '只', 20, 20)");
        {
            vextest::Seeding seeding(c);
            bills::recountGoods(c, {QStringLiteral("G1")});
        }
        t.commit();
    }
    auto w = open<TForm_dbr>("TForm_dbr");
    const QString no = w->Edit_billno->text();
    takeOverSource(w.get(), "K2", "门店", "K1", "总仓", QStringLiteral("OUT7"));
    ASSERT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    // The transfer-in inherits both batch marks, "1" followed by "06".
    EXPECT_EQ(value("SELECT plbz || plclass_id FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("106"));
    // Adding a single line to a batch bill is refused on save.
    line(w.get(), "G2", "1", "5");
    EXPECT_EQ(script().lastText(), QStringLiteral("本单是批量入库单，无法保存"));
    // The line delete is confirmed and then refused, so the list keeps its one received line.
    script().answer(true);
    vextest::click(w->BitBtn_Del);
    EXPECT_EQ(script().lastText(), QStringLiteral("本单是批量订购单，请到批量订购单页面删除记录!"));
    EXPECT_EQ(vextest::count(c, "store_bill_list", QStringLiteral("bill_id = '%1'").arg(no)), 1);

    // The transfer-out was sent to K2: saving the header in another room is refused and the goods stay.
    w->Edit_kfbh->setText(QStringLiteral("K3"));
    w->Edit_kfname->setText(QStringLiteral("分店"));
    vextest::click(w->BitBtn2);
    EXPECT_EQ(script().lastText(),
              QStringLiteral("调拨出库的单据号:OUT7不是调拨给本库房的单据,入库失败,请检查单据号码是否正确!"));
    // The stored rooms stay K2 and K1, and no goods move to K3.
    EXPECT_EQ(value("SELECT room_id || roomout_id FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("K2K1"));
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("2"));
    EXPECT_EQ(stock("K3", "G1"), QStringLiteral("0"));

    // 删除单据 removes the whole bill and its stock.
    w->Edit_kfbh->setText(QStringLiteral("K2"));
    w->Edit_kfname->setText(QStringLiteral("门店"));
    script().answer(true);
    vextest::click(w->BitBtn9);
    EXPECT_EQ(script().lastText(), QStringLiteral("删除成功!"));
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("0"));
    // Deleting the transfer-in leaves the transfer-out OUT7 in place.
    EXPECT_EQ(vextest::count(c, "store_bill", "bill_id = 'OUT7'"), 1);
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

TEST_F(TransfersTest, DispatchTakenOverAsATransferOutOnlyWhenTheRoomHoldsItAndWholeOrNotAtAll)
{
    const QSqlDatabase c = db();
    // Three dispatches are seeded, each from K1 to K2 with the same handler.
    for (const char *no : {"D1", "D2", "D3"})
        vextest::seed(c, "INSERT INTO buhuo_bill (bill_id, flag, room_id, roomout_id, provide_id, handle_man, input_date) "
                         "VALUES (?, 'B', 'K1', 'K2', 'K2', '王五', '2026-03-01')",
                      {QLatin1String(no)});
    // D1 asks for 12 against 10 in stock. D2 pairs a valid G1 line with the unknown goods XX. D3
    // asks for 5.
    const std::tuple<const char *, const char *, const char *> lines[] = {
        {"D1", "G1", "12"}, {"D2", "G1", "2"}, {"D2", "XX", "1"}, {"D3", "G1", "5"}};
    // Money is 10 a unit times the quantity, for example 50 for D3's 5.
    for (const auto &[no, goods, qty] : lines)
        vextest::seed(c, "INSERT INTO buhuo_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                         "total_money) VALUES (?, ?, ?, 10, '只', ?, ?)",
                      {QLatin1String(no), QLatin1String(goods), QLatin1String(qty), QString::number(10 * atoi(qty)),
                       QString::number(10 * atoi(qty))});
    auto w = open<TForm_nbdbc>("TForm_nbdbc");
    const QString no = w->Edit_billno->text();
    // take types the dispatch number, queues a yes for the confirmation and clicks import.
    auto take = [&](const char *dispatch) {
        vextest::type(w->Edit_drddbh, QLatin1String(dispatch));
        script().answer(true);
        vextest::click(w->Button1);
    };
    take("D1");
    EXPECT_EQ(script().lastText(), QStringLiteral("*总仓*库房现有产品G1库存只剩10,出库数量过大，操作中止！"));
    // A goods the catalogue does not know: nothing of the take-over stays.
    take("D2");
    EXPECT_EQ(script().lastText(), QStringLiteral("产品编号XX不存在,导入失败!"));
    // D2's G1 line is valid, yet neither a transfer-out header nor any line of this bill is left.
    EXPECT_EQ(vextest::count(c, "store_bill", "kclx = 'DC'"), 0);
    EXPECT_EQ(vextest::count(c, "store_bill_list", QStringLiteral("bill_id = '%1'").arg(no)), 0);
    take("D3");
    EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    // The accepted bill records D3 as the dispatch it was imported from.
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || provide_id || import_bill_id FROM store_bill WHERE "
                    "bill_id = ?",
                    {no}),
              QStringLiteral("BDCK1K2K2D3"));
    EXPECT_EQ(stock("K1", "G1"), QStringLiteral("5"));
    // The window's total shows 5 × 10 = 50.
    EXPECT_EQ(w->Edit_zje->text(), QStringLiteral("50"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

} // namespace

namespace {

// The transfer heads open their lens grid and goods list on their header: the bill, the room and the other room.
TEST_F(TransfersTest, HeadsOpenTheirMembersOnTheirHeader)
{
    // The forms are registered so the heads' buttons can create their grid and list children.
    transfers::registerForms();
    auto out = open<TForm_nbdbc>("TForm_nbdbc");
    head(out.get(), "K1", "总仓", "K2", "门店");
    auto in = open<TForm_nbdbr>("TForm_nbdbr");
    head(in.get(), "K2", "门店", "K1", "总仓");
    // Both heads are walked through their shared base type, so one loop checks both buttons of
    // each.
    for (distribution::StoreHeadWindow *w : {static_cast<distribution::StoreHeadWindow *>(out.get()),
                                             static_cast<distribution::StoreHeadWindow *>(in.get())}) {
        for (QPushButton *b : {w->BitBtn_pljzjp, w->BitBtn_pljzjj}) {
            QString bill, room, other;
            bool opened = false;
            // The handler reads the child's header fields and closes it without writing.
            script().modal([&](QDialog *d) {
                opened = true;
                bill = vextest::find<QLineEdit>(d, QStringLiteral("Edit_djbh"))->text();
                room = vextest::find<QLineEdit>(d, QStringLiteral("Edit_kfbh"))->text();
                other = vextest::find<QLineEdit>(d, QStringLiteral("Edit_rkfbh"))->text();
                d->reject();
            });
            vextest::click(b);
            // If no dialog opened, the last message shown is printed with the failure.
            ASSERT_TRUE(opened) << script().lastText().toStdString();
            EXPECT_EQ(bill, w->Edit_billno->text());
            EXPECT_EQ(room, w->Edit_kfbh->text());
            // The child's other room must match the head's Edit_dwbh.
            EXPECT_EQ(other, w->Edit_dwbh->text());
        }
    }
    EXPECT_EQ(script().unexpected(), QStringList());
}

} // namespace

TEST_F(TransfersTest, ATransferOutReceivedKeepsItsLinesAndRooms)
{
    auto out = open<TForm_nbdbc>("TForm_nbdbc");
    head(out.get(), "K1", "总仓", "K2", "门店");
    // All of K1's 10 G1 go to K2, which leaves K1 empty.
    line(out.get(), "G1", "10", "10");
    const QString outNo = out->Edit_billno->text();
    auto in = open<TForm_nbdbr>("TForm_nbdbr");
    const QString inNo = in->Edit_billno->text();
    takeOverSource(in.get(), "K2", "门店", "K1", "总仓", outNo);
    ASSERT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    // The shop gives back 6 of the 10 it received: its own bill stays its own to change.
    in->DBGridEh4->setCurrentRow(0);
    script().answer(true);
    vextest::click(in->BitBtn_Del);
    ASSERT_EQ(stock("K2", "G1"), QStringLiteral("0"));
    line(in.get(), "G1", "4", "10");
    ASSERT_EQ(stock("K2", "G1"), QStringLiteral("4")) << script().texts().join('|').toStdString();

    // The same refusal text is expected from the window's delete and from a direct header save.
    const QString refused = QStringLiteral("单据%1已经由单据%2导入,不能删除或修改!").arg(outNo, inNo);
    script().answer(true);
    vextest::click(out->BitBtn9);
    EXPECT_EQ(script().lastText(), refused);
    // Sent to another room instead: refused as well.
    bills::BillHeader moved = *out->store().header(outNo);
    moved.otherRoomId = QStringLiteral("K3");
    moved.partnerId = QStringLiteral("K3");
    // saveHeader must throw db::Refusal. If it returns normally, the test fails.
    try {
        out->store().saveHeader(moved);
        ADD_FAILURE() << "a room change of a bill taken over was stored";
    } catch (const db::Refusal &r) {
        EXPECT_EQ(r.text(), refused);
    }
    // The stored bill keeps K2, and stock stays at 0 in K1 and 4 in K2.
    EXPECT_EQ(value("SELECT roomout_id FROM store_bill WHERE bill_id = ?", {outNo}), QStringLiteral("K2"));
    EXPECT_EQ(stock("K1", "G1"), QStringLiteral("0"));
    EXPECT_EQ(stock("K2", "G1"), QStringLiteral("4"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}
