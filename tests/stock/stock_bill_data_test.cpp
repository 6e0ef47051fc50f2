// What the warehouse bill windows do where a careless window would lose or misstate data.
#include "tests/stock/stock_windows_fixture.h"
#include "masterdata/goods_pick_list.h"
#include "masterdata/masterdata.h"
#include "platform/report/report.h"
#include "common/forms.h"
#include "database/accountsets/localfiles.h"
#include "tests/support/seeding.h"

#include <QApplication>
#include <QDialog>

using namespace stockwin;

// Each of the two internal windows is run twice over. First, a department picked on one bill must
// be cleared by the next BitBtn_new. Then a bill with only a room and one line is posted and
// reloaded in a second window of the same kind, which must show no department.
TEST_F(StockWindowsTest, InternalBillsWithoutADepartmentAreStoredLoadedAndNotCarriedOver)
{
    // make returns a new window of the case's kind, upcast to bills::BillWindow so the loop can
    // reach the edits and panels both windows share.
    struct Case {
        const char *name;
        std::function<bills::BillWindow *()> make;
    };
    const Case cases[] = {{"internal use", [] { return static_cast<bills::BillWindow *>(new TForm_nbly); }},
                          {"internal return", [] { return static_cast<bills::BillWindow *>(new TForm_nbtl); }}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The unique_ptr deletes the window at the end of each pass, so the second case starts
        // from a window with no state left by the first.
        std::unique_ptr<bills::BillWindow> w(c.make());
        w->show();
        // A department picked for one bill is not carried into the next.
        vextest::click(w.get(), "BitBtn_new");
        pick(w.get(), w->Edit_dwname, "Button7", w->PartnerPanel, "C1");
        vextest::click(w.get(), "BitBtn_new");
        EXPECT_TRUE(w->Edit_dwname->text().isEmpty());
        EXPECT_TRUE(w->Edit_dwbh->text().isEmpty());

        pick(w.get(), w->Edit_kfname, "Button3", w->RoomPanel, "K1");
        addLine(w.get(), "A1", "1");
        // addLine posts the line, and only a posted line gives the bill a number; an empty number
        // means posting was refused, and the assertion then prints every message the script saw.
        const QString no = w->Edit_billno->text();
        ASSERT_FALSE(no.isEmpty()) << script().texts().join('|').toStdString();
        // A separate window loads the bill by number, so its header and single line come from the
        // stored rows rather than from the first window's edits.
        std::unique_ptr<bills::BillWindow> other(c.make());
        other->LoadBill(no);
        EXPECT_EQ(other->Edit_billno->text(), no);
        EXPECT_EQ(other->ADOQ4->recordCount(), 1);
        EXPECT_TRUE(other->Edit_dwname->text().isEmpty());
        // COALESCE maps a NULL provide_id to '', so the check passes whether the empty department
        // is stored as NULL or as an empty string.
        EXPECT_EQ(value("SELECT COALESCE(provide_id, '') FROM store_bill WHERE bill_id = ?", {no}).toString(), "");
    }
    // Checked once, after both kinds of bill have been stored.
    EXPECT_TRUE(invariants().isEmpty()) << invariants().toStdString();
}

// After the internal use takes all 20 of A1, its stock row remains at 0/0. The internal use
// picker, filtered by "1", must list B1 but not A1. The count window's picker must still list A1,
// since a zero row can be counted.
TEST_F(StockWindowsTest, TheInternalUsePickerOffersOnlyGoodsInStockWhileTheCountOffersEveryRow)
{
    // All of A1 taken out: its stock row stays at 0.
    TForm_nbly use;
    use.show();
    newBill(&use);
    addLine(&use, "A1", "20");
    // roomStock gives two figures joined by a slash, the first being the quantity (the
    // second-count test compares section 0 with the count typed).
    ASSERT_EQ(roomStock("K1", "A1"), "0/0") << script().texts().join('|').toStdString();
    vextest::click(&use, "BitBtn_new");
    pick(&use, use.Edit_kfname, "Button3", use.RoomPanel, "K1");
    vextest::type(use.Edit_cl_name, "1");
    // Button4 runs the goods query with the filter typed into Edit_cl_name, filling ADOQ2 with the
    // rows the picker offers.
    vextest::click(&use, "Button4");
    EXPECT_FALSE(use.ADOQ2->locate("material_id", "A1"));
    EXPECT_TRUE(use.ADOQ2->locate("material_id", "B1"));

    TForm_sppd count;
    count.show();
    vextest::click(&count, "BitBtn_new");
    pick(&count, count.Edit_kfname, "Button3", count.RoomPanel, "K1");
    vextest::type(count.Edit_cl_name, "A1");
    vextest::click(&count, "Button4");
    EXPECT_TRUE(count.ADOQ2->locate("material_id", "A1"));
}

// A count of -3 must be refused with a message and no pd_bill row. A count equal to the book
// quantity of 20 is stored as a line with amount 0, creates no store_move rows and leaves K1 at
// 20/200.
TEST_F(StockWindowsTest, AStocktakeRefusesANegativeCountAndStoresAnUnchangedCountWithoutMovement)
{
    TForm_sppd w;
    w.show();
    vextest::click(&w, "BitBtn_new");
    pick(&w, w.Edit_kfname, "Button3", w.RoomPanel, "K1");
    pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "A1");
    EXPECT_EQ(w.Edit_cl_amount->text(), "20"); // the count starts at the book quantity
    EXPECT_EQ(w.Edit_dqkc->text(), "20");
    // The negative value is set through the spin box, not typed into the edit, so the refusal must
    // come from the check at BitBtn_Add.
    w.UpDown1->setValue(-3);
    vextest::click(&w, "BitBtn_Add");
    EXPECT_EQ(script().lastText(), "实盘数量不能小于零,请重新填写！");
    EXPECT_EQ(vextest::count(db(), "pd_bill"), 0);

    vextest::type(w.Edit_cl_amount, "20");
    vextest::click(&w, "BitBtn_Add");
    const QString no = w.Edit_billno->text();
    // amount holds counted minus book quantity (the posting test below stores 19 − 18 = 1), so an
    // unchanged count of 20 gives 20 − 20 = 0.
    ASSERT_EQ(vextest::count(db(), "pd_bill_list", "bill_id = ? AND amount = 0", {no}), 1)
        << script().texts().join('|').toStdString();
    EXPECT_EQ(vextest::count(db(), "store_move", "bill_id = ?", {no}), 0);
    EXPECT_EQ(roomStock("K1", "A1"), "20/200");
}

TEST_F(StockWindowsTest, BatchInputPostsEveryListedCount)
{
    // The ProgramFolder gives the workstation database a program folder to live in, for the life
    // of this test only.
    vextest::ProgramFolder folder;
    // The batch picker uses the workstation's local database, opened under the name
    // stock_test_local and closed by name at the end.
    DM->ADOConn_access = localfiles::openWorkstation(QStringLiteral("stock_test_local"));
    masterdata::registerForms(); // the picker opens through the registry
    TForm_sppd w;
    w.show();
    vextest::click(&w, "BitBtn_new");
    pick(&w, w.Edit_kfname, "Button3", w.RoomPanel, "K1");
    // The picker lists A1 at 17 and B1 at 10; 提交到单据列表 hands the list back.
    script().modal([](QDialog *d) {
        auto *p = qobject_cast<TForm_SelMaterial *>(d);
        ASSERT_TRUE(p);
        for (const auto &[goods, qty] : {std::pair{"A1", "17"}, std::pair{"B1", "10"}}) {
            vextest::type(p->Edit_cl_name, goods);
            vextest::click(p, "BitBtn_query");
            vextest::type(p->Edit_amount, qty);
            ASSERT_TRUE(p->ADOQ1->locate("material_id", goods));
            p->PickRows({p->ADOQ1->currentRow()});
        }
        vextest::click(p, "BitBtn_commit");
    });
    vextest::click(&w, "BitBtn_plrl");
    const QString no = w.Edit_billno->text();
    // Both committed lines are stored in pd_bill_list_pchz, and each room row then holds its
    // counted quantity: A1 at 17, B1 at 10.
    EXPECT_EQ(vextest::count(db(), "pd_bill_list_pchz", "bill_id = ?", {no}), 2) << script().texts().join('|').toStdString();
    EXPECT_EQ(roomStock("K1", "A1"), "17/170");
    EXPECT_EQ(roomStock("K1", "B1"), "10/50");
    EXPECT_TRUE(invariants().isEmpty()) << invariants().toStdString();
    forms::unregisterAll();
    // The data module's handle is dropped before db::close, so it holds no copy of the connection
    // being closed.
    DM->ADOConn_access = QSqlDatabase();
    db::close(QStringLiteral("stock_test_local"));
}

// The goods filter "1" would match both A1 and B1, but only A1 is offered.
TEST_F(StockWindowsTest, APriceAdjustmentRecomputesBothValuesFromTheQuantity)
{
    TForm_tiaojia w;
    w.show();
    vextest::click(&w, "BitBtn_new");
    pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "1");
    // Batch goods keep the cost of each batch: only A1 is offered.
    EXPECT_EQ(w.ADOQ2->recordCount(), 1);
    // The starting values give A1's old unit cost: 200 / 20 = 10.
    EXPECT_EQ(w.Edit_cl_amount->text(), "20");
    EXPECT_EQ(w.Edit_tjq_money->text(), "200");
    struct Case {
        const char *qty, *price, *before, *after, *difference;
    };
    // before = qty × old cost (20 × 10 = 200), after = qty × new price (5 × 8.5 = 42.5),
    // difference = before − after (50 − 42.5 = 7.5; 200 − 240 = −40). An empty quantity counts as
    // 0 and makes all three 0.
    for (const Case &c : {Case{"20", "12", "200", "240", "-40"}, Case{"5", "12", "50", "60", "-10"},
                          Case{"5", "8.5", "50", "42.5", "7.5"}, Case{"", "10", "0", "0", "0"}}) {
        w.Edit_cl_amount->setText(c.qty);
        vextest::type(w.Edit_cl_dj, c.price);
        // Recompute is called directly once both fields are set, so each case reads the results of
        // its own quantity and price.
        w.Recompute();
        EXPECT_EQ(w.Edit_tjq_money->text(), c.before) << c.qty << " " << c.price;
        EXPECT_EQ(w.Edit_tjh_money->text(), c.after) << c.qty << " " << c.price;
        EXPECT_EQ(w.Edit_fact_money->text(), c.difference) << c.qty << " " << c.price;
    }
    // Without an approval number no line is posted and no number is drawn.
    vextest::click(&w, "BitBtn_Add");
    // The refusal comes before a bill is opened, so Edit_billno stays empty.
    EXPECT_EQ(script().lastText(), "批文号不能为空,请重新输入！");
    EXPECT_TRUE(w.Edit_billno->text().isEmpty());
}

// The customer query behind Button_ly filters on what is in Edit_lybm. "顾客" matches both
// customers, a name or an id matches one, and a name typed over an earlier pick replaces it. Ids
// are compared in query order.
TEST_F(StockWindowsTest, TheDirectDeliveryCustomerPickerMatchesWhatIsTyped)
{
    TForm_zbd w;
    w.show();
    struct Case {
        const char *typed;
        bool pickedBefore; // a customer was picked, then the name typed anew
        std::vector<const char *> listed;
    };
    for (const Case &c : {Case{"李", false, {"C1"}}, Case{"顾客", false, {"C1", "C2"}}, Case{"王", true, {"C2"}},
                          Case{"C2", false, {"C2"}}}) {
        if (c.pickedBefore)
            pick(&w, w.Edit_lybm, "Button_ly", w.CustomerPanel, "李");
        vextest::type(w.Edit_lybm, c.typed);
        vextest::click(&w, "Button_ly");
        QStringList ids;
        for (int r = 0; r < w.ADOQuery1->recordCount(); ++r)
            ids << w.ADOQuery1->value(r, "provider_id").toString();
        QStringList expected;
        for (const char *id : c.listed)
            expected << id;
        EXPECT_EQ(ids, expected) << c.typed;
        // Closing the panel after each case means the next click on Button_ly opens a new query.
        w.CustomerPanel->cancel();
    }

    // 增加单位 starts the new customer from the customer box, not the supplier's.
    masterdata::registerForms();
    // The supplier box holds 明光 and the customer box 新部门; the window opened by BitBtn12 must take
    // the latter.
    vextest::type(w.Edit_dwname, "明光");
    vextest::type(w.Edit_lybm, "新部门");
    vextest::click(&w, "Button_ly");
    vextest::click(&w, "BitBtn12");
    QString seeded;
    // The customer window is found as the visible top-level widget owning Edit_xssmc, because it
    // is opened through the registry rather than held by the test.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *name = top->findChild<QLineEdit *>("Edit_xssmc"); name && top->isVisible())
            seeded = name->text();
    EXPECT_EQ(seeded, "新部门");
    forms::unregisterAll();
}

// Using K1 on both sides must be refused with no bill number drawn. After that, a line added and
// reopened by double-click keeps the price first offered, and the report takes its year, month and
// day from the bill date.
TEST_F(StockWindowsTest, ATransferRefusesOneRoomPrintsTheBillDateAndOffersOnePrice)
{
    TForm_dbd w;
    w.show();
    vextest::click(&w, "BitBtn_new");
    pick(&w, w.Edit_kfname, "Button3", w.RoomPanel, "K1");
    pick(&w, w.Edit_dfkfname, "Button7", w.RoomPanel, "K1");
    addLine(&w, "A1", "2");
    EXPECT_EQ(script().lastText(), "出库库房和入库库房不能相同，放弃操作！");
    EXPECT_TRUE(w.Edit_billno->text().isEmpty());

    pick(&w, w.Edit_dfkfname, "Button7", w.RoomPanel, "K2");
    // A fixed bill date of 5 March 2026 makes the printed parts known: 2026, 3 and 5, with no
    // leading zeros.
    w.DateTimePicker_billdate->setDateTime(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
    pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "A1");
    const QString offered = w.Edit_cl_dj->text();
    vextest::type(w.Edit_cl_amount, "2");
    vextest::click(&w, "BitBtn_Add");
    selectLine(&w, "A1");
    emit w.DBGridEh4->doubleClicked();
    EXPECT_EQ(w.Edit_cl_dj->text(), offered);

    report::Report r;
    w.PrepareReport(r);
    EXPECT_EQ(r.variable("var_year").toString(), "2026");
    EXPECT_EQ(r.variable("var_month").toString(), "3");
    EXPECT_EQ(r.variable("var_day").toString(), "5");
    // The expected room name is the one the fixture seeds.
    EXPECT_EQ(r.variable("var_brck").toString(), "一号店");
}

// Each pass counts A1 at 22, then counts it again. The second count must set the stock to its own
// figure and store dsdnsl as 20, the quantity before the first count, not 22. The three figures
// cover an equal, a higher and a lower recount.
TEST_F(StockWindowsTest, AGoodsCountedAgainIsBookedAgainstTheStockBeforeItsFirstCount)
{
    // K1 holds 20 of A1; the first count finds 22; the second count is what stays.
    for (const char *second : {"22", "25", "18"}) {
        SCOPED_TRACE(second);
        TForm_sppd w;
        w.show();
        vextest::click(&w, "BitBtn_new");
        pick(&w, w.Edit_kfname, "Button3", w.RoomPanel, "K1");
        addLine(&w, "A1", "22");
        ASSERT_EQ(roomStock("K1", "A1"), "22/220") << script().texts().join('|').toStdString();

        pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "A1");
        // The picker again offers 20, so the recount is measured against the stock as it stood
        // before this bill.
        EXPECT_EQ(w.Edit_dqkc->text(), "20");
        EXPECT_EQ(w.Edit_cl_amount->text(), "20");
        vextest::type(w.Edit_cl_amount, second);
        vextest::click(&w, "BitBtn_Add");
        EXPECT_EQ(roomStock("K1", "A1").section('/', 0, 0), second) << script().texts().join('|').toStdString();
        const QString no = w.Edit_billno->text();
        EXPECT_EQ(db::Decimal::fromVariant(value("SELECT dsdnsl FROM pd_bill_list_pchz WHERE bill_id = ?", {no})).toString(),
                  "20");
        EXPECT_TRUE(invariants().isEmpty()) << invariants().toStdString();

        // Deleting the count gives the room its 20 back for the next case.
        script().answer(true);
        vextest::click(&w, "BitBtn_del_all");
        ASSERT_EQ(roomStock("K1", "A1"), "20/200") << script().texts().join('|').toStdString();
    }
}

// The book quantity is read when the line is posted, not when the goods are picked. Edit_dqkc
// still shows the 20 seen at picking time, while the sale of 2 has left 18 by posting.
TEST_F(StockWindowsTest, AStocktakeBooksAgainstTheStockAtPostingNotAtPicking)
{
    TForm_sppd w;
    w.show();
    vextest::click(&w, "BitBtn_new");
    pick(&w, w.Edit_kfname, "Button3", w.RoomPanel, "K1");
    pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "A1");
    ASSERT_EQ(w.Edit_dqkc->text(), "20");
    // A till sells 2 while the count is being typed; the shelf then holds 19.
    {
        vextest::Seeding seeding(db());
        // The sale goes straight through the stored procedure inside a Seeding scope, so it
        // changes K1 without the count window seeing it.
        db::ProcCall::of("jxc_spls1")
            .set("@bill_id", "SALE1")
            .set("@kfbm", "K1")
            .set("@dwbh", "C1")
            .set("@jsr", "E1")
            .set("@user_id", "admin")
            .set("@input_date", "2026-01-02 00:00:00")
            .set("@ycl", "A1")
            .set("@shuliang", "2")
            .set("@jj", "15")
            .set("@flag1", "0")
            .run(db());
    }
    vextest::type(w.Edit_cl_amount, "19");
    vextest::click(&w, "BitBtn_Add");
    const QString no = w.Edit_billno->text();
    EXPECT_EQ(roomStock("K1", "A1"), "19/190") << script().texts().join('|').toStdString();
    // dsdnsl = 20 − 2 = 18 at posting, and amount = 19 − 18 = 1.
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT dsdnsl FROM pd_bill_list WHERE bill_id = ?", {no})).toString(), "18");
    EXPECT_EQ(db::Decimal::fromVariant(value("SELECT amount FROM pd_bill_list WHERE bill_id = ?", {no})).toString(), "1");
    EXPECT_TRUE(invariants().isEmpty()) << invariants().toStdString();
}

// The purchase receipt and direct delivery windows are checked in turn. The room panel's BitBtn2
// must open the room window. After a line of 3 × 10.5 = 31.50 and a settlement of 10, the report
// must show 31.50 owed, 10.00 paid and 21.50 unpaid.
TEST_F(StockWindowsTest, PurchaseReceiptAndDirectDeliveryAddRoomsAndPrintWhatIsOwed)
{
    masterdata::registerForms();
    struct Window {
        const char *name;
        std::function<bills::BillWindow *()> make;
        // header fills in what each window needs before a line can be posted; the direct delivery
        // also needs a customer.
        std::function<void(bills::BillWindow *)> header;
    };
    const Window windows[] = {
        {"TForm_plstore", [] { return static_cast<bills::BillWindow *>(new TForm_plstore); },
         [](bills::BillWindow *w) {
             stockwin::pick(w, w->Edit_kfname, "Button3", w->RoomPanel, "K1");
             stockwin::pick(w, w->Edit_dwname, "Button7", w->PartnerPanel, "S1");
         }},
        {"TForm_zbd", [] { return static_cast<bills::BillWindow *>(new TForm_zbd); },
         [](bills::BillWindow *w) {
             stockwin::pick(w, w->Edit_kfname, "Button3", w->RoomPanel, "K1");
             stockwin::pick(w, w->Edit_dwname, "Button7", w->PartnerPanel, "S1");
             auto *z = static_cast<TForm_zbd *>(w);
             stockwin::pick(w, z->Edit_lybm, "Button_ly", z->CustomerPanel, "李");
         }},
    };
    for (const Window &c : windows) {
        std::unique_ptr<bills::BillWindow> w(c.make());
        w->show();
        // 增加仓库 beside the room list opens the room window.
        vextest::click(w.get(), "Button3");
        QString opened;
        // The modal handler is set before the click that opens the dialog, since the dialog blocks
        // until the script answers it.
        script().modal([&](QDialog *d) { opened = d->metaObject()->className(); });
        vextest::click(w->RoomPanel, "BitBtn2");
        EXPECT_TRUE(opened.contains("TForm_storeroom1")) << c.name << " " << opened.toStdString();
        w->RoomPanel->cancel();

        vextest::click(w.get(), "BitBtn_new");
        c.header(w.get());
        pick(w.get(), w->Edit_cl_name, "Button4", w->GoodsPanel, "A1");
        vextest::type(w->Edit_cl_amount, "3");
        vextest::type(w->Edit_cl_dj, "10.5");
        vextest::click(w.get(), "BitBtn_Add");
        const QString no = w->Edit_billno->text();
        ASSERT_FALSE(no.isEmpty()) << c.name << " " << script().lastText().toStdString();
        // The settlement is stored under the window's own kind, so PrepareReport finds it by the
        // bill number just drawn.
        bills::SettlementStore(db(), w->kind().identity())
            .add({no, "S1", "", db::Decimal::fromInt(10), "1", "admin"}, db::Decimal());
        report::Report r;
        w->PrepareReport(r);
        EXPECT_EQ(r.variable("var_yfk").toString(), "31.50") << c.name;
        EXPECT_EQ(r.variable("var_sfk").toString(), "10.00") << c.name;
        // 31.50 − 10.00 = 21.50, printed with two decimals.
        EXPECT_EQ(r.variable("var_wfk").toString(), "21.50") << c.name;
    }
    // This undoes the registerForms call at the start of the test.
    forms::unregisterAll();
}
