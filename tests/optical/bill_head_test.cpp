// The product bill windows driven as a clerk does: a whole bill (lines, settlement, print, delete) with stock and
// ledger checked after each step; the return's stock check, the exchange state, numbers of another kind, a room
// change of a bill with lines, the shipment receipt expanding stored batch bills, the order window and the queries.
#include "optical/bill_head.h"
#include "optical/goods_list_window.h"
#include "optical/lens_grid_window.h"
#include "optical/optical.h"
#include "optical/product_bills.h"
#include "bills/bill_windows.h"
#include "bills/settlement.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/picker.h"
#include "reports/bill_viewers.h"
#include "common/forms.h"
#include "tests/support/source_folder.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/printed.h"
#include "tests/support/other_workstation.h"
#include "tests/support/refusal.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <memory>

using namespace optical;

namespace {

// Drives the optical product bill windows as a clerk would and checks the stored rows, stock,
// ledger and shown messages after each step. The BillHeadTest fixture supplies the helpers: open
// builds a registered form by class name and owns it, fillHeader and addLine type into the boxes
// and confirm the pickers, and receive and head build headers for bills written straight through
// bills::BillStore without a window. Concurrency tests run a second connection through
// OtherWorkstation while a window click or store call is under way, then require that the other
// side reported no failure. Messages, confirmation answers and modal dialogs all go through
// script(), so an answer or a modal handler must be set before the click that raises it.
const QString L1 = QStringLiteral("01_100000007_A1-1.00-0.50");
// A second goods code distinct from L1, so one bill can hold two lines; the duplicate-goods
// refusal keys on this code, so L1 added twice is refused while L1 then L2 is accepted.
const QString L2 = QStringLiteral("01_100000007_A1-1.50-0.00");

// Fixture shared by every test below; receipts_ numbers the receipts written by receive, so each
// call makes a separate bill rather than a line added to an earlier one.
class BillHeadTest : public optest::OpticalTest {
protected:
    void SetUp() override
    {
        // The base setup runs first and the two form registries are filled after it, for each
        // test, so forms::create and forms::open can build any bills or optical window by its
        // class name.
        OpticalTest::SetUp();
        bills::registerForms();
        optical::registerForms();
    }
    template <typename T>
    std::unique_ptr<T> open(const char *cls)
    {
        // The form is built with no parent and cast to the requested window type; a name that is
        // not registered, or that is registered to another type, yields null here.
        auto *w = dynamic_cast<T *>(forms::create(QLatin1String(cls), nullptr));
        // The class name goes into the failure text, so a missing registration names its form.
        EXPECT_NE(w, nullptr) << cls;
        // Shown before use, so visibility and focus checks such as isVisible and focusWidget see
        // the window as a clerk would.
        w->show();
        // The caller owns the window; it is destroyed when the returned pointer leaves scope at
        // the end of the test.
        return std::unique_ptr<T>(w);
    }
    // Room, partner and handler through the pickers, as a clerk fills them.
    void fillHeader(BillHeadWindow *w, const QString &room = QStringLiteral("K1"))
    {
        // The handler is typed first, then the room text is typed and Button3 opens the room
        // picker, whose first match is taken by choose.
        vextest::type(w->Edit_jsr, QStringLiteral("张三"));
        vextest::type(w->Edit_kfname, room);
        vextest::click(w->Button3);
        w->Panel1->choose();
        // Only kinds whose head carries a partner show the partner picker; the damage bill has
        // none, so it is skipped there and provide_id stays empty.
        if (w->kind().head.partner) {
            vextest::click(w->Button7);
            w->Panel2->choose();
        }
    }
    void addLine(BillHeadWindow *w, const QString &goods, const QString &qty, const QString &price)
    {
        // The goods code is typed and Button4 opens the goods picker, and choose takes the pick;
        // quantity and price are typed afterwards, so any price the pick filled in is overwritten.
        vextest::type(w->Edit_cl_name, goods);
        vextest::click(w->Button4);
        w->Panel3->choose();
        vextest::type(w->Edit_cl_amount, qty);
        vextest::type(w->Edit_cl_dj, price);
        // BitBtn_Add stores the line, and with the first line also the header. A refusal leaves
        // the typed values in their boxes and only adds a message to script().
        vextest::click(w->BitBtn_Add);
    }
    // A stored receipt of qty of a goods into a room (the product receipt's own store).
    QString receive(const QString &goods, const QString &qty, const QString &room = QStringLiteral("K1"))
    {
        // The receipt bypasses the window and is written through the product receipt's own store,
        // so the tests start from a known stock in the room.
        bills::BillStore s(db(), productReceipt());
        bills::BillHeader h;
        // The counter is incremented before use, so the first call makes F1_1_R1, the second
        // F1_1_R2, and two calls add their quantities to the room's stock (3 and 2 make 5 in the
        // return test).
        h.billNo = QStringLiteral("F1_1_R%1").arg(++receipts_);
        h.date = QDate(2026, 3, 1);
        h.roomId = room;
        h.partnerId = QStringLiteral("100000007");
        h.handler = QStringLiteral("张三");
        // One typed line in the unit 片 with no line note, at a price of 10; the header is stored
        // together with this first line.
        s.addLine(h, bills::typedLine(s.kind(), goods, QStringLiteral("片"), QString(), qty, QStringLiteral("10")));
        return h.billNo;
    }
    // A head of the shop K1 with the supplier 100000007.
    static bills::BillHeader head(const QString &billNo, const QDate &date)
    {
        // Bare head for bills written directly through a store: shop K1, supplier 100000007, the
        // given number and date, and no handler, which callers set when the kind needs one.
        bills::BillHeader h;
        h.billNo = billNo;
        h.date = date;
        h.roomId = QStringLiteral("K1");
        h.partnerId = QStringLiteral("100000007");
        return h;
    }
    // Read only by receive; it starts at 0 in every test because the fixture is rebuilt for each
    // one.
    int receipts_ = 0;
};

// One receipt window through its whole life: number, header, refused and accepted lines, deletion
// of a line, an overpayment, the print, and deletion of the bill.
TEST_F(BillHeadTest, ProductReceiptFromFirstLineToDeletion)
{
    auto w = open<TForm_store>("TForm_store");
    // The proposed number is read before anything is stored; it is expected to carry the receipt
    // prefix F1_1_.
    const QString no = w->Edit_billno->text();
    EXPECT_TRUE(no.startsWith(QStringLiteral("F1_1_"))) << no.toStdString();
    fillHeader(w.get());
    // The pickers, not the typed text, fill the code boxes: the room box gets K1 and the partner
    // box the supplier code.
    EXPECT_EQ(w->Edit_kfbh->text(), QStringLiteral("K1"));
    EXPECT_EQ(w->Edit_dwbh->text(), QStringLiteral("100000007"));

    // An empty quantity is refused, never stored as 0.
    vextest::type(w->Edit_cl_name, L1);
    vextest::click(w->Button4);
    w->Panel3->choose();
    vextest::type(w->Edit_cl_dj, QStringLiteral("12"));
    vextest::click(w->BitBtn_Add);
    EXPECT_EQ(script().lastText(), QStringLiteral("入库数量不能为空,请重新填写"));
    EXPECT_EQ(vextest::count(db(), "store_bill"), 0);

    // Two lines, 3 × 12 = 36 and 2 × 5.5 = 11, give the bill total of 47 checked below.
    addLine(w.get(), L1, QStringLiteral("3"), QStringLiteral("12"));
    addLine(w.get(), L2, QStringLiteral("2"), QStringLiteral("5.5"));
    // Once the first line is stored, the number box is closed, so the number can no longer be
    // edited.
    EXPECT_FALSE(w->Edit_billno->isEnabled());
    // The stored header carries kclx CR and flag 1, and today's date as input_date rather than any
    // date typed into the window.
    EXPECT_EQ(value("SELECT kclx || '/' || flag || '/' || input_date FROM store_bill WHERE bill_id = ?", {no}),
              QStringLiteral("CR/1/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("47"));
    EXPECT_EQ(stock("K1", L1), QStringLiteral("3"));
    EXPECT_EQ(stock("K1", L2), QStringLiteral("2"));
    // The window's total box shows the stored total, and the settlement state reads as not settled
    // while nothing is paid.
    EXPECT_EQ(w->Edit_zje->text(), QStringLiteral("47"));
    EXPECT_EQ(w->Edit_jzzt->text(), QStringLiteral("未结清"));
    expectClean();

    // The same goods twice: refused, nothing changes.
    addLine(w.get(), L1, QStringLiteral("1"), QStringLiteral("12"));
    EXPECT_EQ(script().lastText(), QStringLiteral("本单据已经包括该产品！"));
    EXPECT_EQ(stock("K1", L1), QStringLiteral("3"));

    // Delete the second line.
    w->ADOQ4->setCurrentRow(w->ADOQ4->find("material_id", L2));
    // Answers yes to the confirmation that the deletion asks for; without this the line would
    // stay.
    script().answer(true);
    vextest::click(w->BitBtn_Del);
    // Deleting the line takes its 2 units out of stock, and the total falls from 47 to 47 − 11 =
    // 36.
    EXPECT_EQ(stock("K1", L2), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("36"));
    expectClean();

    // A payment larger than the total: carries the partner, and the box shows the overpayment at once.
    script().modal([](QDialog *d) {
        auto *q = dynamic_cast<TForm_qkjl *>(d);
        ASSERT_NE(q, nullptr);
        vextest::type(q->Edit_bchkje, QStringLiteral("40"));
        vextest::click(q->BitBtn_add);
        d->reject();
    });
    // Button2 opens the settlement for the stored bill, and the handler above runs inside it.
    vextest::click(w.get(), "Button2");
    EXPECT_EQ(value("SELECT provider_id FROM owe_money_list WHERE bill_no = ?", {no}), QStringLiteral("100000007"));
    // Paid 40 against a total of 36 leaves a balance of 36 − 40 = −4, and the state box switches
    // to overpaid without the bill being reloaded.
    EXPECT_EQ(w->Edit_yjje->text(), QStringLiteral("40"));
    EXPECT_EQ(w->Edit_djje->text(), QStringLiteral("-4"));
    EXPECT_EQ(w->Edit_jzzt->text(), QStringLiteral("超额付款"));

    // printedText yields a value only when the print could be captured; otherwise the text checks
    // are skipped.
    if (const auto printed = vextest::printedText(script(), w->BitBtn_print,
                                                  vextest::sourceFolder() + QStringLiteral("/printtable/yxrkd.frf"))) {
        const QString &text = *printed;
        for (const QString &expected : {no, QStringLiteral("产品入库单"), L1, QStringLiteral("总仓"), QStringLiteral("明光镜片")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();
        // L2 was deleted before printing, so its code must not appear in the printed text.
        EXPECT_FALSE(text.contains(L2)) << "a deleted line was printed";
    }

    // Delete the bill: header, lines and payments go, the stock with them.
    script().answer(true);
    vextest::click(w->BitBtn9);
    EXPECT_EQ(script().lastText(), QStringLiteral("删除成功!"));
    // The header, its payment rows and the stock all go, so L1 is back at 0 in K1.
    EXPECT_EQ(vextest::count(db(), "store_bill"), 0);
    EXPECT_EQ(vextest::count(db(), "owe_money_list"), 0);
    EXPECT_EQ(stock("K1", L1), QStringLiteral("0"));
    // After the deletion the number box is open again and offers a fresh number, not the deleted
    // one.
    EXPECT_TRUE(w->Edit_billno->isEnabled());
    EXPECT_NE(w->Edit_billno->text(), no);
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// Every window's whole bill: new, a line, a header change, print, delete, with the stock and the ledger after each step.
TEST_F(BillHeadTest, EveryWindowKeepsItsWholeBill)
{
    // One row per bill window: its class, its print template, and the K1 stock of L1 expected
    // after a line of 2 is added.
    struct Case {
        const char *cls;
        const char *templ;
        const char *stockAfterLine; // K1 stock of L1 (5 before)
    };
    // From 5 units: each receipt kind adds 2 to make 7; TForm_cjzf writes an order and leaves 5;
    // the return, exchange and damage kinds each take out 2 to leave 3.
    const Case cases[] = {{"TForm_store", "yxrkd.frf", "7"},   {"TForm_cjzf2", "jp_rk1.frf", "7"},
                          {"TForm_cjzf", "jp_rk1.frf", "5"},   {"TForm_outstore", "yxckd.frf", "3"},
                          {"TForm_thh", "yxrkd.frf", "3"},     {"TForm_sunhuai", "yxrkd.frf", "3"}};
    // Five units of L1 in K1, so the outgoing kinds have stock to take from.
    receive(L1, QStringLiteral("5"));
    const bool pdf = vextest::readsPdf();
    // The print templates are copied into a program folder of their own, where the printing
    // windows look them up.
    vextest::ProgramFolder folder;
    QDir().mkpath(folder.file("printtable"));
    for (const char *t : {"yxrkd.frf", "yxckd.frf", "jp_rk1.frf"})
        ASSERT_TRUE(QFile::copy(vextest::sourceFolder() + QStringLiteral("/printtable/") + QLatin1String(t),
                                folder.file(QStringLiteral("printtable/") + QLatin1String(t))));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cls);
        // Each case starts with an empty message record, so lastText and unexpected speak only of
        // this window.
        script().clear();
        // The window is owned by owner and destroyed at the end of each iteration; w is only the
        // cast view of it.
        std::unique_ptr<QWidget> owner(forms::create(QLatin1String(c.cls), nullptr));
        auto *w = dynamic_cast<BillHeadWindow *>(owner.get());
        ASSERT_NE(w, nullptr);
        w->show();
        fillHeader(w);
        addLine(w, L1, QStringLiteral("2"), QStringLiteral("10"));
        const QString no = w->Edit_billno->text();
        // A closed number box proves that the line and the header were stored; otherwise the last
        // message explains why.
        ASSERT_FALSE(w->Edit_billno->isEnabled()) << script().lastText().toStdString();
        EXPECT_EQ(stock("K1", L1), QLatin1String(c.stockAfterLine));
        expectClean();
        // Each kind keeps its header in its own table (the order kind in a different table from
        // the receipts), so the note and deletion checks query the kind's table.
        const QString table = w->kind().headerTable;
        // Not every window has a save-header button; the note change is checked only where BitBtn2
        // exists.
        if (w->BitBtn2) {
            vextest::type(w->Edit_bz, QStringLiteral("改过的备注"));
            vextest::click(w->BitBtn2);
            EXPECT_EQ(value(QStringLiteral("SELECT note FROM %1 WHERE bill_id = ?").arg(table), {no}),
                      QStringLiteral("改过的备注"));
            // Saving only the header leaves the stock where the line put it.
            EXPECT_EQ(stock("K1", L1), QLatin1String(c.stockAfterLine));
        }
        // PDF output is checked only where the test machine can read PDF text; the preview's
        // PdfButton writes the file that script().file named.
        if (pdf) {
            const QString file = folder.file(QStringLiteral("%1.pdf").arg(QLatin1String(c.cls)));
            script().file(file).modal([](QDialog *preview) {
                vextest::click(preview, "PdfButton");
                preview->reject();
            });
            vextest::click(w->BitBtn_print);
            const QString text = vextest::pdfText(file);
            EXPECT_TRUE(text.contains(no) && text.contains(L1)) << text.toStdString();
        }
        // Deleting after the confirmation restores K1 to 5, so every case starts from the same
        // stock.
        script().answer(true);
        vextest::click(w->BitBtn9);
        EXPECT_EQ(script().lastText(), QStringLiteral("删除成功!"));
        EXPECT_EQ(vextest::count(db(), table, "bill_id = ?", {no}), 0);
        EXPECT_EQ(stock("K1", L1), QStringLiteral("5"));
        EXPECT_EQ(script().unexpected(), QStringList());
        expectClean();
    }
}

// A line's figures as the heads take them: a quantity of one ten-thousandth is stored and counted exactly; money
// beyond the range is refused before anything is written, in an information box, on the quantity.
TEST_F(BillHeadTest, ALinesFiguresAreStoredExactlyOrRefusedBeforeWriting)
{
    receive(L1, QStringLiteral("5"));
    // The receipt ends at 5 + 0.0001 = 5.0001 and the return at 5 − 0.0001 = 4.9999, so the tiny
    // quantity has to be kept exactly in both directions.
    const std::pair<const char *, const char *> cases[] = {{"TForm_store", "5.0001"}, {"TForm_outstore", "4.9999"}};
    for (const auto &[cls, stockAfter] : cases) {
        SCOPED_TRACE(cls);
        script().clear();
        // Opened modeless through forms::open; OpenWindow holds the window for the whole
        // iteration.
        const vextest::OpenWindow<QWidget> owner(
            forms::open(QLatin1String(cls), nullptr, forms::ShowMode::Modeless));
        auto *w = dynamic_cast<BillHeadWindow *>(owner.get());
        ASSERT_NE(w, nullptr);
        fillHeader(w);
        const QString no = w->Edit_billno->text();

        // A line of 10,000,000,000 × 100,000 = 10^15 is past the money range, so it must be
        // refused before any header or line is stored.
        addLine(w, L1, QStringLiteral("10000000000"), QStringLiteral("100000"));
        // Exactly one message is expected; if there are more, all their texts are printed.
        ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
        const ui::Script::Message &m = script().messages().last();
        // The expected text comes from the same formatter the store uses for a line's money, so it
        // is compared exactly.
        EXPECT_EQ(m.text, db::Decimal::lineMoneyText(QStringLiteral("10000000000"), QStringLiteral("100000")));
        EXPECT_EQ(m.kind, QStringLiteral("info"));
        EXPECT_EQ(m.caption, ui::kInfo);
        // Nothing is stored under the window's number after the refusal, and the stock is
        // untouched.
        EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 0);
        EXPECT_EQ(stock("K1", L1), QStringLiteral("5"));

        script().clear();
        // Adding the same goods after the refusal is allowed because nothing was stored; no
        // message at all is expected.
        addLine(w, L1, QStringLiteral("0.0001"), QStringLiteral("12"));
        EXPECT_EQ(script().texts(), QStringList());
        // The stored amount reads back as exactly 0.0001, with no rounding on the way in.
        EXPECT_EQ(value("SELECT amount FROM store_bill_list WHERE bill_id = ?", {no}), QStringLiteral("0.0001"));
        EXPECT_EQ(stock("K1", L1), QLatin1String(stockAfter));
        expectClean();

        // The deletion confirmation is answered, so the stock returns to 5 before the next class.
        script().answer(true);
        vextest::click(w->BitBtn9);
        EXPECT_EQ(stock("K1", L1), QStringLiteral("5"));
    }
}

// 产品进仓处理 with lines whose own money fits but that take the bill's total, or the stock they put into a room, past
// the range of a number: each is refused before anything is written, naming the total or the stock, in an
// information box on the quantity box; the bill, its lines and the stock stay as they were.
TEST_F(BillHeadTest, ALineTakingTheTotalOrTheStockPastTheRangeIsRefusedBeforeWriting)
{
    const QString L3 = QStringLiteral("01_100000007_A1-2.00-0.25");
    // big × big = 9,999,999² = 99,999,980,000,001, which fits under the money limit
    // 99,999,999,999,999.99; most is the largest whole quantity that fits under the stock limit.
    const QString big = QStringLiteral("9999999"), most = QStringLiteral("99999999999999");
    const vextest::OpenWindow<QWidget> owner(forms::open(QStringLiteral("TForm_store"), nullptr, forms::ShowMode::Modeless));
    auto *w = dynamic_cast<TForm_store *>(owner.get());
    ASSERT_NE(w, nullptr);
    // BitBtn_clear empties the window before the header is filled, so each call starts a new bill
    // and returns its number.
    const auto newBill = [&](const QString &room) {
        vextest::click(w->BitBtn_clear);
        fillHeader(w, room);
        return w->Edit_billno->text();
    };
    // A bill of 99,999,980,000,001; the room then holds as much stock as a number holds of L3, in quantity.
    const QString first = newBill(QStringLiteral("K1"));
    // The first bill is one L1 line with a total of 99,999,980,000,001, and K1's L1 stock value
    // becomes that same figure.
    addLine(w, L1, big, big);
    const QString second = newBill(QStringLiteral("K1"));
    // The second bill puts most units of L3 into K1 at 0.0001 each, so the line's money stays
    // small while the quantity is at its limit.
    addLine(w, L3, most, QStringLiteral("0.0001"));
    ASSERT_EQ(script().texts(), QStringList());
    ASSERT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {first}), QStringLiteral("99999980000001"));
    ASSERT_EQ(stock("K1", L3), most);

    struct Case {
        const char *what;
        QString bill; // empty: a new bill
        QString room, goods, qty, price, text;
    };
    // Worked limits: adding big × big to the first bill would take its total to
    // 199,999,960,000,002; most more of L3 into K1 doubles the room's stock; big × big more of L1
    // doubles K1's stock value; in K2 the room has no L3, but the stock of every room together
    // would reach 2 × most.
    const Case cases[] = {
        {"the bill's total", first, "K1", L2, big, big,
         "本单总金额99999980000001,增加本条明细后超出范围，总金额的绝对值不能超过 99999999999999.99，操作中止！"},
        {"the room's stock", "", "K1", L3, most, "0.0001",
         "*总仓*库房现有产品库存99999999999999,入库后库存超出范围，绝对值不能超过 99999999999999.9999，操作中止！"},
        {"the room's stock value", "", "K1", L1, big, big,
         "*总仓*库房现有产品库存金额99999980000001,入库后库存金额超出范围，绝对值不能超过 99999999999999.9999，"
         "操作中止！"},
        {"the stock of every room", "", "K2", L3, most, "0.0001",
         "各库房现有产品库存99999999999999,入库后库存超出范围，绝对值不能超过 99999999999999.9999，操作中止！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty bill number means a new bill is started in the case's room; otherwise the
        // stored bill is loaded into the window first.
        QString no = c.bill;
        if (no.isEmpty())
            no = newBill(c.room);
        else
            ASSERT_TRUE(w->LoadBill(no));
        // Line count, total and stock in both rooms are taken before the refused add, so every one
        // can be compared afterwards.
        const int lines = vextest::count(db(), "store_bill_list", "bill_id = ?", {no});
        const QString total = value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no});
        const QStringList stockBefore{stock("K1", c.goods), stock("K2", c.goods)};
        script().clear();
        addLine(w, c.goods, c.qty, c.price);
        ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
        const ui::Script::Message &m = script().messages().last();
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.kind, QStringLiteral("info"));
        EXPECT_EQ(m.caption, ui::kInfo);
        // Focus returns to the quantity box, and the typed quantity stays there for the clerk to
        // correct.
        EXPECT_EQ(w->focusWidget(), w->Edit_cl_amount);
        EXPECT_EQ(w->Edit_cl_amount->text(), c.qty); // the refused line stays in its boxes
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), lines);
        EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no}), total);
        // Both rooms' stock of the goods are compared, so the fourth case also proves that K2
        // received nothing.
        EXPECT_EQ((QStringList{stock("K1", c.goods), stock("K2", c.goods)}), stockBefore);
        expectClean();
    }
}

TEST_F(BillHeadTest, HeadAndLineTextsAreHeldToTheirColumns)
{
    auto w = open<TForm_store>("TForm_store");
    // Strings of 201 and 200 copies of one CJK character; the limits count characters, not bytes.
    const QString long201 = QString(201, QChar(0x6587)), full200 = QString(200, QChar(0x6587));
    // Both note boxes cut typed text at 200 characters, so the window cannot even pass a longer
    // one to the store.
    for (QLineEdit *box : {w->Edit_bz, w->Edit_childnote}) {
        vextest::type(box, long201);
        EXPECT_EQ(box->text(), full200) << box->objectName().toStdString();
    }

    // Below this the store is called directly, to show that it enforces the same limits when the
    // boxes are bypassed.
    bills::BillStore s(db(), productReceipt());
    bills::BillHeader h = head(QStringLiteral("F1_1_T1"), QDate(2026, 3, 1));
    const struct {
        QString handler, note, lineNote, message;
    } cases[] = {
        {QStringLiteral("张三"), long201, QString(), QStringLiteral("备注最多200个字符")},
        {QString(31, 'x'), QString(), QString(), QStringLiteral("经手人最多30个字符")},
        {QStringLiteral("张三"), QString(), long201, QStringLiteral("备注最多200个字符")},
    };
    for (const auto &c : cases) {
        h.handler = c.handler;
        h.note = c.note;
        try {
            s.addLine(h, bills::typedLine(s.kind(), L1, QStringLiteral("片"), c.lineNote, QStringLiteral("1"),
                                   QStringLiteral("10")));
            // Reached only if addLine accepted the text that is too long.
            ADD_FAILURE() << c.message.toStdString();
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().startsWith(c.message)) << e.text().toStdString();
        }
        // Nothing was stored before these cases, so any row here would mean a partly written bill.
        EXPECT_EQ(vextest::count(db(), "store_bill"), 0);
        EXPECT_EQ(vextest::count(db(), "store_bill_list"), 0);
    }
    // A stored bill keeps its note when a longer one is saved.
    h.handler = QStringLiteral("张三");
    h.note = full200;
    s.addLine(h, bills::typedLine(s.kind(), L1, QStringLiteral("片"), full200, QStringLiteral("1"), QStringLiteral("10")));
    h.note = long201;
    EXPECT_THROW(s.saveHeader(h), db::Error);
    EXPECT_EQ(value("SELECT note FROM store_bill WHERE bill_id = ?", {h.billNo}), full200);
}

TEST_F(BillHeadTest, SettlementAndEmptyGridRefusals)
{
    auto w = open<TForm_store>("TForm_store");
    // No payment for a bill that is not stored; 删除明细 on an empty grid does nothing.
    vextest::click(w.get(), "Button2");
    EXPECT_EQ(script().lastText(), QStringLiteral("单据尚未保存,不能结账,请先增加明细!"));
    script().clear();
    // Deleting a line with nothing in the grid shows no message at all.
    vextest::click(w->BitBtn_Del);
    EXPECT_EQ(script().messages().size(), 0);
    // A number held by a bill of another kind is refused, never written into.
    const QString taken = receive(L1, QStringLiteral("4"));
    bills::BillStore s(db(), productReturn());
    bills::BillHeader h;
    h.billNo = taken;
    h.date = QDate(2026, 3, 2);
    h.roomId = QStringLiteral("K1");
    h.partnerId = QStringLiteral("100000007");
    h.handler = QStringLiteral("李四");
    try {
        // The return kind finds the number held by a receipt, so the line is refused as a possible
        // duplicate number and never joins the receipt.
        s.addLine(h, bills::typedLine(s.kind(), L1, QString(), QString(), QStringLiteral("1"), QStringLiteral("1")));
        ADD_FAILURE() << "a line went into a bill of another kind";
    } catch (const db::Refusal &r) {
        EXPECT_EQ(r.text(), QStringLiteral("可能有重复单号已经存在，主单保存失败,请重新操作!"));
    }
    // 保存单据 does not write into it either.
    EXPECT_THROW(s.saveHeader(h), db::Refusal);
    EXPECT_EQ(value("SELECT kclx || handle_man FROM store_bill WHERE bill_id = ?", {taken}), QStringLiteral("CR张三"));
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {taken}), 1);
    expectClean();
}

TEST_F(BillHeadTest, ATypedNumberAlreadyStoredIsRefusedInTheKindsOwnTable)
{
    const QString receipt = receive(L1, QStringLiteral("1"));
    // An order number stored only in the order table; orders and receipts check their numbers in
    // their own tables.
    vextest::seed(db(), "INSERT INTO buhuo_bill (bill_id, flag, input_date) VALUES ('BHF1_1_99', '1', '2026-03-01')");
    const std::pair<const char *, QString> cases[] = {{"TForm_store", receipt}, {"TForm_cjzf", QStringLiteral("BHF1_1_99")}};
    for (const auto &[cls, taken] : cases) {
        SCOPED_TRACE(cls);
        script().clear();
        const vextest::OpenWindow<QWidget> owner(
            forms::open(QLatin1String(cls), nullptr, forms::ShowMode::Modeless));
        auto *w = dynamic_cast<BillHeadWindow *>(owner.get());
        ASSERT_NE(w, nullptr);
        // Typing a taken number and leaving the box runs the same check as the window's exit
        // handler.
        vextest::type(w->Edit_billno, taken);
        w->Edit_billnoExit();
        EXPECT_EQ(script().lastText(), QStringLiteral("该编号已经存在,请重新填写"));
        // The order number of a store bill is free on the order side, and the other way round.
        script().clear();
        // Each window is given the number taken on the other side, which is free in its own table,
        // so no message is expected.
        vextest::type(w->Edit_billno, taken == receipt ? QStringLiteral("BHF1_1_99") : receipt);
        w->Edit_billnoExit();
        EXPECT_EQ(script().messages().size(), 0);
    }
}

TEST_F(BillHeadTest, ProductReturnChecksTheWholeRoomStock)
{
    receive(L1, QStringLiteral("3"));
    // The second receipt adds to the first in the same room, so the return sees a stock of 3 + 2 =
    // 5.
    receive(L1, QStringLiteral("2")); // a second receipt: the stock is the sum, 5
    auto w = open<TForm_outstore>("TForm_outstore");
    // The return window proposes numbers with the prefix F1_2_.
    EXPECT_TRUE(w->Edit_billno->text().startsWith(QStringLiteral("F1_2_")));
    fillHeader(w.get());
    // A return of 6 against a stock of 5 is refused with the room's shortage message, and no
    // return header is stored.
    addLine(w.get(), L1, QStringLiteral("6"), QStringLiteral("10"));
    EXPECT_EQ(script().lastText(), QStringLiteral("*总仓*库房现有产品库存只剩5,出库数量过大，操作中止！"));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '2'"), 0);
    // A return of exactly the stock is accepted and stored as kclx CT, leaving K1 at 0.
    addLine(w.get(), L1, QStringLiteral("5"), QStringLiteral("10"));
    const QString no = w->Edit_billno->text();
    EXPECT_EQ(value("SELECT kclx FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("CT"));
    EXPECT_EQ(stock("K1", L1), QStringLiteral("0"));
    expectClean();
    // The list shows the room before the partner; opening and deleting only touches this kind's bill.
    vextest::click(w.get(), "BitBtn_select");
    ASSERT_EQ(w->ListBox1->count(), 1);
    EXPECT_TRUE(w->ListBox1->item(0)->text().startsWith(no + QStringLiteral("|总仓-明光镜片/")));
    script().answer(true);
    // Deleting the return from the list gives its 5 units back to K1, while the two receipts (2
    // rows) stay.
    vextest::click(w.get(), "BitBtn_del_bill");
    EXPECT_EQ(stock("K1", L1), QStringLiteral("5"));
    EXPECT_EQ(vextest::count(db(), "store_bill"), 2);
    expectClean();
}

// The typed quantity and price become the line's numbers at the window: a text that is no number, a quantity not
// above 0 or a price below 0 is refused with the box's message, and nothing is written.
TEST_F(BillHeadTest, ALineWithoutAValidQuantityOrPriceIsRefusedAtItsBox)
{
    auto w = open<TForm_store>("TForm_store");
    fillHeader(w.get());
    // Each case is a quantity that is not a number greater than 0, or a price that is not a number
    // of at least 0; the box's own message is shown and no header is stored.
    const struct {
        const char *qty, *price;
        QString message;
    } cases[] = {
        {"1.2.3", "10", QStringLiteral("入库数量必须是大于0的数字,请重新填写")},
        {"0", "10", QStringLiteral("入库数量必须是大于0的数字,请重新填写")},
        {".", "10", QStringLiteral("入库数量必须是大于0的数字,请重新填写")},
        {"2", "1..5", QStringLiteral("单价必须是不小于0的数字,请重新填写")},
    };
    for (const auto &c : cases) {
        // The quantity and price of the case are joined into the trace, so a failure names its
        // inputs.
        SCOPED_TRACE(c.qty + std::string("/") + c.price);
        script().clear();
        addLine(w.get(), L1, QLatin1String(c.qty), QLatin1String(c.price));
        EXPECT_EQ(script().lastText(), c.message);
        EXPECT_EQ(vextest::count(db(), "store_bill"), 0);
    }
    // A price of 0 is a line.
    addLine(w.get(), L1, QStringLiteral("2"), QStringLiteral("0"));
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ? AND amount = 2", {w->Edit_billno->text()}), 1);
    EXPECT_EQ(stock("K1", L1), QStringLiteral("2"));
    expectClean();
}

TEST_F(BillHeadTest, ExchangeGoesOutWhileUnderWayAndComesBackWhenDone)
{
    receive(L1, QStringLiteral("5"));
    auto w = open<TForm_thh>("TForm_thh");
    fillHeader(w.get());
    // The goods picker lists the room's stock.
    addLine(w.get(), L1, QStringLiteral("2"), QStringLiteral("10"));
    const QString no = w->Edit_billno->text();
    // An exchange is stored as kclx HH with jzflag 0 while under way, and its 2 units leave K1 (5
    // to 3).
    EXPECT_EQ(value("SELECT kclx || jzflag FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("HH0"));
    EXPECT_EQ(stock("K1", L1), QStringLiteral("3"));
    EXPECT_EQ(w->Edit_zje->text(), QStringLiteral("20"));

    // The combo's second entry stands for the exchange being done; Button5 saves only that state,
    // and the 2 units come back to K1.
    w->ComboBox_tiaohuan->setCurrentIndex(1);
    vextest::click(w->Button5);
    EXPECT_EQ(script().lastText(), QStringLiteral("状态保存成功!"));
    EXPECT_EQ(stock("K1", L1), QStringLiteral("5"));
    expectClean();
    // Setting it back to under way takes the 2 units out again, so the state can be flipped both
    // ways.
    w->ComboBox_tiaohuan->setCurrentIndex(0);
    vextest::click(w->Button5);
    EXPECT_EQ(stock("K1", L1), QStringLiteral("3"));
    expectClean();

    // 状态保存 for a number that is not stored says so; a new header takes the state shown.
    vextest::click(w->BitBtn_clear);
    fillHeader(w.get());
    vextest::click(w->Button5);
    EXPECT_EQ(script().lastText(), QStringLiteral("单据编号不存在,请检查！"));
    // A header saved with the combo on its second entry is stored with jzflag 1.
    w->ComboBox_tiaohuan->setCurrentIndex(1);
    vextest::click(w->BitBtn2);
    EXPECT_EQ(value("SELECT jzflag FROM store_bill WHERE bill_id = ?", {w->Edit_billno->text()}), QStringLiteral("1"));
}

TEST_F(BillHeadTest, ChangingTheRoomOfABillWithLinesMovesItsStock)
{
    const QString no = receive(L1, QStringLiteral("4"));
    auto w = open<TForm_store>("TForm_store");
    // The stored receipt of 4 units in K1 is loaded, and K2 is picked as its new room.
    ASSERT_TRUE(w->LoadBill(no));
    vextest::type(w->Edit_kfname, QStringLiteral("K2"));
    vextest::click(w->Button3);
    w->Panel1->choose();
    // Saving the header moves the bill's stock with it: K1 goes from 4 to 0 and K2 from 0 to 4.
    vextest::click(w->BitBtn2);
    EXPECT_EQ(script().lastText(), QStringLiteral("单据保存成功!"));
    EXPECT_EQ(stock("K1", L1), QStringLiteral("0"));
    EXPECT_EQ(stock("K2", L1), QStringLiteral("4"));
    expectClean();
}

TEST_F(BillHeadTest, DamageBillHasNoPartnerAndStaysWithinStock)
{
    receive(L1, QStringLiteral("2"));
    auto w = open<TForm_sunhuai>("TForm_sunhuai");
    // The damage window hides the partner box, and fillHeader skips the partner picker because the
    // kind has none.
    EXPECT_FALSE(w->Edit_dwname->isVisible());
    fillHeader(w.get());
    vextest::type(w->Edit_cl_name, L1);
    vextest::click(w->Button4);
    w->Panel3->choose();
    // Picking the goods fills its purchase price, which is 0 in this fixture.
    EXPECT_EQ(w->Edit_cl_dj->text(), QStringLiteral("0")); // the goods' purchase price
    // A damage of 3 with only 2 in stock is refused with the shortage message.
    addLine(w.get(), L1, QStringLiteral("3"), QStringLiteral("1"));
    EXPECT_TRUE(script().lastText().contains(QStringLiteral("库存只剩2")));
    addLine(w.get(), L1, QStringLiteral("1"), QStringLiteral("1"));
    // A damage bill is stored as kclx SH with an empty provide_id.
    EXPECT_EQ(value("SELECT kclx || '|' || provide_id FROM store_bill WHERE flag = '8'"), QStringLiteral("SH|"));
    EXPECT_EQ(stock("K1", L1), QStringLiteral("1"));
    expectClean();
}

using vextest::OtherWorkstation;

// A line of a written kind is checked in its own transaction, with the bill and the goods locked: an audit another
// workstation commits while the line waits refuses the line, and the room's last unit taken by another workstation
// meanwhile refuses it with the window's shortage message, never with the ledger's failure.
TEST_F(BillHeadTest, ALineWaitsForAnotherWorkstationsBillAndStockAndIsCheckedAfterIt)
{
    receive(L1, QStringLiteral("5"));
    receive(L2, QStringLiteral("1"));
    // The return store writes the first line of return F1_2_A through the test's own connection.
    const bills::BillStore returns(db(), productReturn());
    bills::BillHeader h = head(QStringLiteral("F1_2_A"), QDate(2026, 3, 2));
    h.roomName = QStringLiteral("总仓");
    h.handler = QStringLiteral("张三");
    // Builds a one-unit line at price 10 of the given goods for the given kind.
    const auto line = [&](const bills::BillKind &k, const QString &goods) {
        return bills::typedLine(k, goods, QStringLiteral("片"), QString(), QStringLiteral("1"), QStringLiteral("10"));
    };
    returns.addLine(h, line(productReturn(), L1));
    {
        // B audits the return; A adds a line to it meanwhile.
        OtherWorkstation b(set_->spec(), [&](const QSqlDatabase &c) {
            const bills::BillStore store(c, productReturn());
            bills::BillHeader stored = *store.header(h.billNo);
            store.audit(stored, QStringLiteral("admin"), QStringLiteral("管理员"));
        });
        const db::Refusal r = vextest::refusalOf([&] { returns.addLine(h, line(productReturn(), L2)); });
        EXPECT_EQ(r.text(), bills::auditedChangeText());
        // failure() is empty when B's work ran to its end without an error.
        EXPECT_EQ(b.failure(), QString());
    }
    // The refused line left the bill with its single line, and L2's one unit is still in K1.
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {h.billNo}), 1);
    EXPECT_EQ(stock("K1", L2), QStringLiteral("1"));
    {
        // B's product return takes the room's last unit of L2; A's damage bill asks for it meanwhile.
        OtherWorkstation b(set_->spec(), [&](const QSqlDatabase &c) {
            bills::BillHeader other = h;
            other.billNo = QStringLiteral("F1_2_B");
            bills::BillStore(c, productReturn()).addLine(other, line(productReturn(), L2));
        });
        bills::BillHeader damage = h;
        damage.billNo = QStringLiteral("F1_8_A");
        // The damage kind has no partner, so the copied head has its partner cleared.
        damage.partnerId.clear();
        try {
            bills::BillStore(db(), damageBill()).addLine(damage, line(damageBill(), L2));
            ADD_FAILURE() << "the last unit was taken twice";
        } catch (const bills::Shortage &r) {
            EXPECT_EQ(r.text(), QStringLiteral("*总仓*库房现有产品库存只剩0,出库数量过大，操作中止！"));
        }
        EXPECT_EQ(b.failure(), QString());
    }
    // Only B's return took the unit, and no damage header was stored under F1_8_A.
    EXPECT_EQ(stock("K1", L2), QStringLiteral("0"));
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {QStringLiteral("F1_8_A")}), 0);
    expectClean();
}

// The other writes of a written kind's stored bill lock it before they check it too: an audit another workstation
// commits while the write waits refuses the write, and the audited bill stays as it was.
TEST_F(BillHeadTest, ABillsWritesWaitForAnotherWorkstationsAuditAndAreRefusedAfterIt)
{
    receive(L1, QStringLiteral("5"));
    const QString request = QStringLiteral("BHF1_1_A1");
    // An order with one L2 line, used below as the document that the receipt imports.
    vextest::seed(db(), "INSERT INTO buhuo_bill (bill_id, flag, room_id, provide_id, handle_man, input_date, total_money) "
                        "VALUES (?, '1', 'K1', '100000007', '王五', '2026-03-01', 10)",
                  {request});
    vextest::seed(db(), "INSERT INTO buhuo_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                        "total_money) VALUES (?, ?, 1, 10, '片', 10, 10)",
                  {request, L2});
    const auto line = [](const bills::BillKind &k) {
        return bills::typedLine(k, L1, QStringLiteral("片"), QString(), QStringLiteral("1"), QStringLiteral("10"));
    };
    // Each write runs on a bill of its kind that another workstation audits meanwhile, and names
    // the refusal text it must end in.
    struct Write {
        const char *name;
        const bills::BillKind &kind;
        std::function<void(const bills::BillStore &, bills::BillHeader)> write;
        QString refused;
    };
    // Deletion of a line, deletion of the bill, saving the header, saving the exchange state, and
    // importing the order request.
    const Write writes[] = {
        {"删除明细", productReturn(),
         [&](const bills::BillStore &s, const bills::BillHeader &h) { s.deleteLine(h, line(s.kind())); },
         bills::auditedChangeText()},
        {"删除单据", productReturn(), [](const bills::BillStore &s, const bills::BillHeader &h) { s.deleteBill(h); },
         bills::auditedDeleteText()},
        {"保存单据", productReturn(),
         [](const bills::BillStore &s, bills::BillHeader h) {
             h.note = QStringLiteral("改过");
             s.saveHeader(h);
         },
         bills::auditedChangeText()},
        {"状态保存", exchangeBill(),
         [](const bills::BillStore &s, bills::BillHeader h) {
             h.state = QStringLiteral("1");
             s.saveState(h);
         },
         bills::auditedChangeText()},
        {"导入申请单", productReceipt(),
         [&](const bills::BillStore &s, const bills::BillHeader &h) {
             s.takeOverDocument(h, request, QString(), nullptr);
         },
         bills::auditedChangeText()},
    };
    // n numbers the bills so each write gets its own number, F1_<flag>_W1 to W5.
    int n = 0;
    for (const Write &w : writes) {
        SCOPED_TRACE(w.name);
        const bills::BillStore store(db(), w.kind);
        // A fresh bill is stored with one L1 line before B audits it.
        bills::BillHeader h = head(QStringLiteral("F1_%1_W%2").arg(w.kind.flag).arg(++n), QDate(2026, 3, 2));
        h.roomName = QStringLiteral("总仓");
        h.handler = QStringLiteral("张三");
        store.addLine(h, line(w.kind));
        // The note, jzflag and input date joined as one text, so one comparison shows that nothing
        // in the header changed.
        const auto kept = [&] {
            return value("SELECT COALESCE(note, '') || '/' || COALESCE(jzflag, '') || '/' || input_date FROM store_bill "
                         "WHERE bill_id = ?",
                         {h.billNo});
        };
        const QString before = kept();
        {
            OtherWorkstation b(set_->spec(), [&](const QSqlDatabase &c) {
                const bills::BillStore other(c, w.kind);
                bills::BillHeader stored = *other.header(h.billNo);
                other.audit(stored, QStringLiteral("admin"), QStringLiteral("管理员"));
            });
            // The write waits for B's audit and is then refused with the kind's audited text;
            // refusalOf gives back the refusal that was thrown.
            EXPECT_EQ(vextest::refusalOf([&] { w.write(store, h); }).text(), w.refused);
            EXPECT_EQ(b.failure(), QString());
        }
        EXPECT_EQ(kept(), before);
        // The line is still L1, so a refused line deletion did not take it.
        EXPECT_EQ(value("SELECT material_id FROM store_bill_list WHERE bill_id = ?", {h.billNo}), L1);
    }
    // The refused import left no receipt marked as imported from the request.
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill WHERE import_bill_id = ?", {request}), QStringLiteral("0"));
    expectClean();
}

// A payment locks its bill before it sums the payments: two payments at once are both counted in the bill's paid and
// owing columns, a payment to a bill another workstation deletes meanwhile is refused and stores nothing, and a
// deletion while a payment is added waits for it and takes it along.
TEST_F(BillHeadTest, PaymentsAndTheBillsDeletionWaitForEachOther)
{
    // Payments are stored under the product receipt's bill identity.
    const bills::BillIdentity id = productReceipt().identity();
    // A payment of 100 from the supplier; the side and user fields stay the same for every payment
    // here.
    const auto payment = [](const QString &billNo) {
        bills::Payment p;
        p.billNo = billNo;
        p.partnerId = QStringLiteral("100000007");
        p.amount = *db::Decimal::parse(QStringLiteral("100"));
        p.side = QStringLiteral("1");
        p.userId = QStringLiteral("admin");
        return p;
    };
    const auto payments = [&](const QString &billNo) {
        return vextest::count(db(), "owe_money_list", "bill_no = ?", {billNo});
    };
    // A receipt of 250, shown in the window.
    auto w = open<TForm_store>("TForm_store");
    fillHeader(w.get());
    // 25 × 10 gives a bill of 250 to pay against.
    addLine(w.get(), L1, QStringLiteral("25"), QStringLiteral("10"));
    const QString no = w->Edit_billno->text();
    ASSERT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("250"));

    // The clerk pays 100 while another workstation pays 100.
    const auto payHeldAgainst = [&](const std::function<void(const QSqlDatabase &)> &other) {
        script().modal([&](QDialog *d) {
            auto *q = dynamic_cast<TForm_qkjl *>(d);
            ASSERT_NE(q, nullptr);
            vextest::type(q->Edit_bchkje, QStringLiteral("100"));
            OtherWorkstation b(set_->spec(), other);
            vextest::click(q->BitBtn_add);
            EXPECT_EQ(b.failure(), QString());
            d->reject();
        });
        vextest::click(w.get(), "Button2");
    };
    // Both payments of 100 count: paid 200, owing 250 − 200 = 50, and the window shows 200 paid.
    payHeldAgainst([&](const QSqlDatabase &c) { bills::SettlementStore(c, id).add(payment(no), {}); });
    EXPECT_EQ(script().lastText(), QStringLiteral("数据插入成功！"));
    EXPECT_EQ(payments(no), 2);
    EXPECT_EQ(value("SELECT jzbfje FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("200"));
    EXPECT_EQ(value("SELECT wjzbfje FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("50"));
    EXPECT_EQ(w->Edit_yjje->text(), QStringLiteral("200"));
    expectClean();

    // Another workstation deletes the bill while the clerk pays: the payment is refused, nothing is stored.
    script().clear();
    // B deletes the bill while the clerk's payment is under way; the payment is refused with the
    // deleted-bill text and nothing is stored.
    payHeldAgainst([&](const QSqlDatabase &c) {
        const bills::BillStore other(c, productReceipt());
        other.deleteBill(*other.header(no));
    });
    EXPECT_EQ(script().lastText(), bills::deletedBillPaymentText(no));
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 0);
    EXPECT_EQ(payments(no), 0);
    expectClean();

    // The clerk deletes a bill while another workstation pays it: the deletion waits and takes the payment along.
    auto v = open<TForm_store>("TForm_store");
    fillHeader(v.get());
    addLine(v.get(), L1, QStringLiteral("5"), QStringLiteral("10"));
    const QString second = v->Edit_billno->text();
    script().clear();
    {
        // B pays the second bill while the clerk deletes it; the deletion waits for the payment
        // and then removes it together with the bill.
        OtherWorkstation b(set_->spec(),
                           [&](const QSqlDatabase &c) { bills::SettlementStore(c, id).add(payment(second), {}); });
        script().answer(true);
        vextest::click(v->BitBtn9);
        EXPECT_EQ(b.failure(), QString());
    }
    EXPECT_EQ(script().lastText(), QStringLiteral("删除成功!"));
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {second}), 0);
    EXPECT_EQ(payments(second), 0);
    expectClean();
}

// 增加明细 and 保存单据 on a bill another workstation deleted since the window showed it are refused as deleted: the
// bill is not made again under its number with the new line or the header alone.
TEST_F(BillHeadTest, ALineOrASaveForABillDeletedElsewhereIsRefused)
{
    receive(L1, QStringLiteral("5"));
    // Checked both for a receipt, which adds stock, and for a return, which takes it.
    for (const char *cls : {"TForm_store", "TForm_outstore"}) {
        SCOPED_TRACE(cls);
        script().clear();
        const vextest::OpenWindow<QWidget> owner(
            forms::open(QLatin1String(cls), nullptr, forms::ShowMode::Modeless));
        auto *w = dynamic_cast<BillHeadWindow *>(owner.get());
        ASSERT_NE(w, nullptr);
        fillHeader(w);
        addLine(w, L1, QStringLiteral("1"), QStringLiteral("10"));
        const QString no = w->Edit_billno->text();
        ASSERT_FALSE(w->Edit_billno->isEnabled()) << script().lastText().toStdString();
        {
            // Another connection deletes the bill the window still shows; its stock change is
            // undone, leaving K1 at 5.
            const QSqlDatabase other = set_->openAnother(QString::fromLatin1(cls));
            const bills::BillStore s(other, w->kind());
            s.deleteBill(*s.header(no));
        }
        ASSERT_EQ(stock("K1", L1), QStringLiteral("5"));
        // A line for the deleted number is refused as a deleted bill; it must not make the header
        // again under that number.
        addLine(w, L1, QStringLiteral("1"), QStringLiteral("10"));
        EXPECT_EQ(script().lastText(), bills::deletedBillLineText(no));
        EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 0);
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 0);
        EXPECT_EQ(stock("K1", L1), QStringLiteral("5"));
        script().clear();
        // Saving the header of the deleted bill is refused the same way, in one information box,
        // and no header is made.
        vextest::click(w->BitBtn2);
        ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
        EXPECT_EQ(script().lastText(), QStringLiteral("单据“%1”已被删除,不能再保存！").arg(no));
        EXPECT_EQ(script().messages().last().caption, ui::kInfo);
        EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 0);
        expectClean();
    }
}

// 状态保存 of an exchange bill the window shows as stored (its number box closed) that another workstation deleted
// meanwhile is refused as deleted, in an information box: no header is made again under its number and the stock
// stays as the deletion left it.
TEST_F(BillHeadTest, TheStateOfAnExchangeBillDeletedElsewhereIsNotSaved)
{
    receive(L1, QStringLiteral("5"));
    auto w = open<TForm_thh>("TForm_thh");
    fillHeader(w.get());
    addLine(w.get(), L1, QStringLiteral("2"), QStringLiteral("10"));
    const QString no = w->Edit_billno->text();
    // A closed number box means the window treats the bill as stored, which is the case under
    // test.
    ASSERT_FALSE(w->Edit_billno->isEnabled()) << script().lastText().toStdString();
    ASSERT_EQ(stock("K1", L1), QStringLiteral("3"));
    {
        // The exchange is deleted elsewhere; its 2 units return to K1 (3 to 5).
        const QSqlDatabase other = set_->openAnother(QStringLiteral("TForm_thh"));
        const bills::BillStore s(other, w->kind());
        s.deleteBill(*s.header(no));
    }
    script().clear();
    w->ComboBox_tiaohuan->setCurrentIndex(1);
    // Saving the state of the deleted exchange is refused in one information box, and the stock
    // stays at 5 instead of moving with the state.
    vextest::click(w->Button5);
    ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
    EXPECT_EQ(script().lastText(), QStringLiteral("单据“%1”已被删除,不能再保存！").arg(no));
    EXPECT_EQ(script().messages().last().caption, ui::kInfo);
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 0);
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 0);
    EXPECT_EQ(stock("K1", L1), QStringLiteral("5"));
    expectClean();
}

TEST_F(BillHeadTest, ShipmentReceiptExpandsStoredBatchBillsIntoTheGridAndList)
{
    const QString frame = QStringLiteral("06_100000007_3_AB_K0_C1");
    // A frame goods of class 06, for the goods-list expansion below.
    goods(frame, "06");
    // Seeds a stored batch receipt (plbz 1) with a class and variety, and one line of 2 at 25,
    // total 50.
    auto batch = [&](const QString &no, const QString &cls, const QString &variety, const QString &g) {
        vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, handle_man, input_date, plbz, "
                            "plclass_id, plpzflag) VALUES (?, '1', 'CR', 'K1', '100000007', '王五', '2026-03-01', '1', ?, ?)",
                      {no, cls, variety});
        vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, fact_money, total_money) "
                            "VALUES (?, ?, 2, 25, 50, 50)",
                      {no, g});
    };
    batch(QStringLiteral("F1_1_70"), QStringLiteral("01"), QStringLiteral("A1"), L1);
    batch(QStringLiteral("F1_1_71"), QStringLiteral("06"), QStringLiteral("3"), frame);
    // A receipt made through the store, not a batch bill, for the refusal check at the end.
    const QString plain = receive(L2, QStringLiteral("1"));

    auto w = open<TForm_cjzf2>("TForm_cjzf2");
    ASSERT_TRUE(w->LoadBill(QStringLiteral("F1_1_70")));
    QString cell;
    // The lens grid dialog shows the batch bill's number; the row of jsds 1.00 carries the line in
    // column s0050 as quantity/price.
    script().modal([&](QDialog *d) {
        auto *g = dynamic_cast<LensGridWindow *>(d);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Edit_djbh->text(), QStringLiteral("F1_1_70"));
        const int r = g->ADOQ1->find("jsds", "1.00");
        ASSERT_GE(r, 0);
        cell = g->ADOQ1->value(r, "s0050").toString();
        d->reject();
    });
    vextest::click(w.get(), "BitBtn_pljpth");
    // The seeded line of 2 at 25 appears in the grid cell as 2/25.
    EXPECT_EQ(cell, QStringLiteral("2/25"));

    // Adding to a batch receipt is refused.
    addLine(w.get(), L2, QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(script().lastText(), QStringLiteral("本单是批量入库单，无法保存"));

    ASSERT_TRUE(w->LoadBill(QStringLiteral("F1_1_71")));
    int rows = -1;
    // The class-06 batch bill opens in the goods list rather than the lens grid, with its single
    // line as one row.
    script().modal([&](QDialog *d) {
        auto *g = dynamic_cast<GoodsListWindow *>(d);
        ASSERT_NE(g, nullptr);
        rows = g->ADOQ1->recordCount();
        d->reject();
    });
    vextest::click(w.get(), "BitBtn_pljzjj");
    EXPECT_EQ(rows, 1);

    // A receipt that is not a batch lens bill: refused before any work row is touched, no window opens.
    ASSERT_TRUE(w->LoadBill(plain));
    // The count of work rows in jjtypetmp is taken first, to prove that the refused expansion
    // wrote none.
    const int before = vextest::count(db(), "jjtypetmp");
    vextest::click(w.get(), "BitBtn_pljpth");
    // The store-made receipt is not a batch lens bill, so the expansion is refused and no dialog
    // opens.
    EXPECT_EQ(script().lastText(), QStringLiteral("本单据不是镜片的批量入库,无法进行格式转换,过程执行失败1!"));
    EXPECT_EQ(vextest::count(db(), "jjtypetmp"), before);
    EXPECT_EQ(script().unexpected(), QStringList());
}

TEST_F(BillHeadTest, ShipmentReceiptPrintsPerClassSums)
{
    const QString frame = QStringLiteral("06_100000007_3_AB_K0_C1"), machine = QStringLiteral("10_X1");
    goods(frame, "06");
    goods(machine, "10");
    auto w = open<TForm_cjzf2>("TForm_cjzf2");
    fillHeader(w.get());
    // Quantity and price are required here.
    vextest::type(w->Edit_cl_name, L1);
    vextest::click(w->Button4);
    w->Panel3->choose();
    vextest::click(w->BitBtn_Add);
    EXPECT_EQ(script().lastText(), QStringLiteral("订货数量不能为空,请重新填写"));
    // Lines of class 01 (2 × 30 = 60), class 06 (80) and class 10 (5).
    addLine(w.get(), L1, QStringLiteral("2"), QStringLiteral("30"));
    addLine(w.get(), frame, QStringLiteral("1"), QStringLiteral("80"));
    addLine(w.get(), machine, QStringLiteral("1"), QStringLiteral("5"));
    report::Report r;
    // PrepareReport fills the report variables without printing, so the sums can be read directly.
    w->PrepareReport(r);
    EXPECT_EQ(r.variable("var_sl1").toString(), QStringLiteral("2"));
    EXPECT_EQ(r.variable("var_je1").toString(), QStringLiteral("60"));
    EXPECT_EQ(r.variable("var_je6").toString(), QStringLiteral("80"));
    EXPECT_EQ(r.variable("var_sl2").toString(), QStringLiteral("0"));
    // 60 + 80 + 5 = 145: the class-10 line has no class variable of its own but is part of the
    // total, and with nothing paid the unpaid amount equals it.
    EXPECT_EQ(r.variable("var_zje").toString(), QStringLiteral("145")); // class 10 counts in the total only
    EXPECT_EQ(r.variable("var_wfk").toString(), QStringLiteral("145"));
    EXPECT_EQ(r.variable("var_bt").toString(), QStringLiteral("省公司入库单"));
    if (const auto printed = vextest::printedText(script(), w->BitBtn_print,
                                                  vextest::sourceFolder() + QStringLiteral("/printtable/jp_rk1.frf"))) {
        const QString &text = *printed;
        for (const QString &expected : {QStringLiteral("省公司入库单"), w->Edit_billno->text(), frame, QStringLiteral("145")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

TEST_F(BillHeadTest, DirectOrderMovesNoStockAndListsImportedOrders)
{
    auto w = open<TForm_cjzf>("TForm_cjzf");
    // Order numbers carry the BHF1_1_ prefix.
    const QString no = w->Edit_billno->text();
    EXPECT_TRUE(no.startsWith(QStringLiteral("BHF1_1_"))) << no.toStdString();
    fillHeader(w.get());
    // The order line goes into buhuo_bill_list; no receipt is stored and K1's stock stays 0.
    addLine(w.get(), L1, QStringLiteral("4"), QStringLiteral("20"));
    EXPECT_EQ(vextest::count(db(), "buhuo_bill_list", "bill_id = ?", {no}), 1);
    EXPECT_EQ(vextest::count(db(), "store_bill"), 0);
    EXPECT_EQ(stock("K1", L1), QStringLiteral("0"));
    // Taken into stock by a receipt: listed first, marked.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date, import_bill_id) "
                        "VALUES ('F1_1_80', '1', 'CR', 'K1', '100000007', '2026-03-01', ?)",
                  {no});
    vextest::click(w->BitBtn_query);
    ASSERT_EQ(w->ListBox1->count(), 1);
    EXPECT_TRUE(w->ListBox1->item(0)->text().endsWith(QStringLiteral("|已导入")));
    // 清空数据 empties the line grid too.
    vextest::click(w->BitBtn_clear);
    EXPECT_EQ(w->ADOQ4->recordCount(), 0);
    w->ListBox1->setCurrentRow(0);
    w->ListBox1DblClick();
    EXPECT_EQ(w->Edit_billno->text(), no);
    // A taken order stays; once its receipt is gone it may be deleted.
    script().answer(true);
    // An imported order refuses deletion and keeps its line; once the receipt is gone the deletion
    // takes its header and lines.
    vextest::click(w->BitBtn9);
    EXPECT_EQ(script().lastText(), QStringLiteral("单据%1已经导入,不能删除!").arg(no));
    EXPECT_EQ(vextest::count(db(), "buhuo_bill_list", "bill_id = ?", {no}), 1);
    vextest::seed(db(), "DELETE FROM store_bill WHERE bill_id = 'F1_1_80'");
    script().answer(true);
    vextest::click(w->BitBtn9);
    EXPECT_EQ(vextest::count(db(), "buhuo_bill"), 0);
    EXPECT_EQ(vextest::count(db(), "buhuo_bill_list"), 0);
}

TEST_F(BillHeadTest, ExchangeQueryComparesDatesAndOpensTheBill)
{
    receive(L1, QStringLiteral("5"));
    bills::BillStore s(db(), exchangeBill());
    bills::BillHeader h = head(QStringLiteral("F1_7_1"), QDate(2026, 3, 10));
    h.handler = QStringLiteral("张三");
    // One exchange of 1 × 3 dated 10 March, so the date ranges below either include or miss it.
    s.addLine(h, bills::typedLine(s.kind(), L1, QString(), QString(), QStringLiteral("1"), QStringLiteral("3")));

    auto q = open<TForm_thh_cx>("TForm_thh_cx");
    // 9 to 10 March includes the bill; 11 to 12 March finds none.
    q->DateTimePicker1->setDate(QDate(2026, 3, 9));
    q->DateTimePicker2->setDate(QDate(2026, 3, 10));
    vextest::click(q->BitBtn1);
    ASSERT_EQ(q->ADOQ1->recordCount(), 1);
    q->DateTimePicker1->setDate(QDate(2026, 3, 11));
    q->DateTimePicker2->setDate(QDate(2026, 3, 12));
    vextest::click(q->BitBtn1);
    EXPECT_EQ(q->ADOQ1->recordCount(), 0);
    // A typed room without "|" is refused.
    q->ComboBox_room->setEditText(QStringLiteral("总仓"));
    vextest::click(q->BitBtn1);
    EXPECT_EQ(script().lastText(), QStringLiteral("库房请从列表中选择(库房编号|库房名称)!"));
    q->ComboBox_room->setEditText(QStringLiteral("K1|总仓"));
    q->DateTimePicker1->setDate(QDate(2026, 3, 1));
    vextest::click(q->BitBtn1);
    ASSERT_EQ(q->ADOQ1->recordCount(), 1);
    QString opened;
    // The double-clicked row opens its bill in a dialog; the handler records the number,
    // LoadedFlag and total, then closes it.
    script().modal([&](QDialog *d) {
        if (auto *b = dynamic_cast<BillHeadWindow *>(d))
            opened = b->Edit_billno->text() + '|' + b->LoadedFlag + '|' + b->Edit_zje->text();
        d->reject();
    });
    q->ADOQ1->setCurrentRow(0);
    q->DBGridEh1DblClick();
    // The opened window shows F1_7_1, LoadedFlag 1 and the total 1 × 3 = 3.
    EXPECT_EQ(opened, QStringLiteral("F1_7_1|1|3"));
    expectClean();
}

// 查看明细 opens the chosen row's bill in the kind's viewer, filled from the stored bill.
TEST_F(BillHeadTest, LineQueriesShowTheRowsBillInItsViewer)
{
    // The viewers are registered for this test only, so the query windows can find them by class
    // name.
    reports::registerBillViewers();
    receive(L1, QStringLiteral("5"));
    struct Case {
        const bills::BillKind &kind;
        const char *query;
        const char *viewer;
        const char *billNo;
    };
    // Each line query and the viewer class it is expected to open, with the number of the stored
    // bill.
    const Case cases[] = {
        {exchangeBill(), "TForm_thh_cx", "TForm_store_thh", "F1_7_1"},
        {damageBill(), "TForm_sunhuai_cx", "TForm_store_sunhuaicx", "F1_8_1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        bills::BillStore s(db(), c.kind);
        bills::BillHeader h;
        h.billNo = QLatin1String(c.billNo);
        h.date = QDate(2026, 3, 10);
        h.roomId = QStringLiteral("K1");
        // Only kinds with a partner get one; the damage bill is stored without it.
        if (c.kind.head.partner)
            h.partnerId = QStringLiteral("100000007");
        h.handler = QStringLiteral("张三");
        s.addLine(h, bills::typedLine(s.kind(), L1, QString(), QString(), QStringLiteral("1"), QStringLiteral("3")));

        auto q = open<BillLineQuery>(c.query);
        q->DateTimePicker1->setDate(QDate(2026, 3, 1));
        q->DateTimePicker2->setDate(QDate(2026, 3, 31));
        vextest::click(q->BitBtn1);
        ASSERT_EQ(q->ADOQ1->recordCount(), 1);
        q->ADOQ1->setCurrentRow(0);
        vextest::click(q.get(), QStringLiteral("BitBtn_view"));
        // The newest viewer of the expected class must be visible and filled from the stored bill:
        // its number, room K1 and its one line.
        auto *v = forms::newest<reports::BillViewer>(QLatin1String(c.viewer));
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(v->Edit_billno->text(), QLatin1String(c.billNo));
        EXPECT_EQ(v->Edit_kfbh->text(), QStringLiteral("K1"));
        EXPECT_EQ(v->DBGridEh4->dataset()->recordCount(), 1);
        // Deleted here because the viewer is not owned by the query window's pointer in this test.
        delete v;
    }
    expectClean();
}

} // namespace
