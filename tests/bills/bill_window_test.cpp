// The purchase and sales bill windows driven as a clerk drives them, kind by kind from one table.
#include "tests/support/source_folder.h"
#include "tests/bills/bills_fixture.h"
#include "bills/bill_date.h"
#include "bills/line_refusals.h"
#include "bills/settlement.h"
#include "tests/support/line_cutter.h"
#include "tests/support/other_workstation.h"
#include "tests/support/refusing_commit.h"
#include "tests/support/printed.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/report/report.h"
#include "common/forms.h"
#include "platform/ui/ui.h"
#include "tests/support/seeding.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using namespace billtest;

namespace {

struct KindCase {
    const char *name;
    std::function<bills::BillWindow *()> make;
};

void PrintTo(const KindCase &c, std::ostream *os) { *os << c.name; }

const KindCase kKinds[] = {
    {"purchase_receipt", [] { return static_cast<bills::BillWindow *>(new TForm_plstore); }},
    {"purchase_return", [] { return static_cast<bills::BillWindow *>(new TForm_pltuihuo); }},
    {"wholesale_issue", [] { return static_cast<bills::BillWindow *>(new TForm_plchuku); }},
    {"retail_sale", [] { return static_cast<bills::BillWindow *>(new TForm_store_xs1); }},
    {"sales_return", [] { return static_cast<bills::BillWindow *>(new TForm_lstuihuo1); }},
};

} // namespace

class EveryKind : public BillsTest, public ::testing::WithParamInterface<KindCase> {
protected:
    std::unique_ptr<bills::BillWindow> open()
    {
        std::unique_ptr<bills::BillWindow> w(GetParam().make());
        w->show();
        return w;
    }
};

INSTANTIATE_TEST_SUITE_P(Bills, EveryKind, ::testing::ValuesIn(kKinds),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(EveryKind, AFullBillFromNewToPrintAndReload)
{
    auto w = open();
    const bills::BillKind &k = w->kind();
    newBill(w.get());
    addLine(w.get(), "A1", "4");
    addLine(w.get(), "B1", "2");
    const QString no = w->Edit_billno->text();
    ASSERT_TRUE(no.endsWith(QStringLiteral("_") + k.code + QStringLiteral("_") +
                            value("SELECT next_no - 1 FROM bill_no_seq WHERE tbl = 'store_bill'").toString()))
        << no.toStdString() << " " << script().texts().join('|').toStdString();
    EXPECT_FALSE(w->Edit_billno->isEnabled());
    // Room, partner and handler are now the header's.
    EXPECT_TRUE(w->Edit_kfname->isReadOnly());
    EXPECT_FALSE(w->Button7->isEnabled());

    // Take the first line back, change its quantity and post it again: the line is replaced, not added.
    selectLine(w.get(), "A1");
    emit w->DBGridEh4->doubleClicked();
    EXPECT_EQ(w->Edit_cl_bh->text(), "A1");
    EXPECT_EQ(w->Edit_cl_dj->text(), k.entry.takeBackPrice == "unit_price"
                                         ? db::fmtNum(value("SELECT unit_price FROM store_bill_list WHERE "
                                                            "bill_id = ? AND material_id = 'A1'", {no}))
                                         : db::fmtNum(value("SELECT " + k.entry.takeBackPrice +
                                                            " FROM material_list WHERE material_id = 'A1'")));
    vextest::type(w->Edit_cl_amount, "3");
    vextest::click(w.get(), "BitBtn_Add");
    EXPECT_EQ(db::fmtNum(value("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ? AND material_id = 'A1'",
                               {no})),
              "3")
        << script().texts().join('|').toStdString();

    // 删除明细 answered 否 keeps the line; the wholesale issue clears the line boxes all the same.
    selectLine(w.get(), "B1");
    emit w->DBGridEh4->doubleClicked();
    ASSERT_EQ(w->Edit_cl_bh->text(), "B1");
    script().answer(false);
    vextest::click(w.get(), "BitBtn_Del");
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ? AND material_id = 'B1'", {no}) > 0, true);
    EXPECT_EQ(w->Edit_cl_bh->text().isEmpty(), std::string(GetParam().name) == "wholesale_issue");

    // Remove the second line.
    selectLine(w.get(), "B1");
    script().answer(true);
    vextest::click(w.get(), "BitBtn_Del");
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ? AND material_id = 'B1'", {no}), 0);
    EXPECT_EQ(w->ADOQ4->recordCount(), 1);

    vextest::type(w->Edit_zy, "月初业务");
    vextest::click(w.get(), "BitBtn_save");
    EXPECT_EQ(script().lastText(), "单据保存成功!");
    EXPECT_EQ(value("SELECT zhaiyao FROM store_bill WHERE bill_id = ?", {no}).toString(), "月初业务");

    vextest::click(w.get(), "BitBtn_shenhe");
    EXPECT_EQ(w->Label_shenhe->text(), "已审核");
    EXPECT_EQ(value("SELECT sh_czybh FROM store_bill WHERE bill_id = ?", {no}).toString(), "admin");
    for (QPushButton *b : {w->BitBtn_Add, w->BitBtn_Del, w->BitBtn_save, w->BitBtn_shenhe, w->BitBtn_del_all})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The lock holds on the server too, whatever the buttons show.
    try {
        bills::BillStore(db(), k).callLine(header(no, k.entry.partnerFlag == "1" ? "S1" : "C1", "E1"),
                                           line("A1", "1", "1", ""), bills::LineAction::Post);
        ADD_FAILURE() << "an audited bill took a line";
    } catch (const bills::AuditedBill &r) {
        EXPECT_TRUE(r.text().contains("已审核")) << r.text().toStdString();
    }

    // Print to a PDF through the preview's own button.
    // The shipped template, in a program folder of the test's own.
    if (const auto printed = vextest::printedText(script(), vextest::find<QAbstractButton>(w.get(), "BitBtn_print"),
                                                  vextest::sourceFolder() + QStringLiteral("/printtable/") + k.templateName)) {
        const QString &text = *printed;
        for (const QString &expected : {k.printTitle, QStringLiteral("镜布"), no, k.printDate, QStringLiteral("系统管理员")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("镜片"))) << "a removed line was printed";
    }

    // Another instance loads the bill before it is shown, audited and locked.
    std::unique_ptr<bills::BillWindow> other(GetParam().make());
    other->LoadBill(no);
    EXPECT_EQ(other->Edit_billno->text(), no);
    EXPECT_EQ(other->Edit_kfname->text(), "总仓");
    EXPECT_EQ(other->Edit_dwname->text(), k.entry.partnerFlag == "1" ? "明光供应" : "李顾客");
    EXPECT_EQ(other->Edit_jsr->text(), k.entry.employeeHandler ? "张三" : "系统管理员");
    EXPECT_EQ(other->Edit_zy->text(), "月初业务");
    EXPECT_EQ(other->Label_shenhe->text(), "已审核");
    EXPECT_FALSE(other->BitBtn_Add->isEnabled());
    EXPECT_EQ(other->ADOQ4->recordCount(), 1);
    EXPECT_TRUE(accountsets::checkInvariants(db()).isEmpty()) << accountsets::checkInvariants(db()).join('\n').toStdString();
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
}

TEST_P(EveryKind, DeletingABillPutsStockBackAsItWas)
{
    const QStringList before = stockState(db());
    auto w = open();
    newBill(w.get());
    addLine(w.get(), "A1", "5");
    addLine(w.get(), "B1", "1");
    const QString no = w->Edit_billno->text();
    ASSERT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 2) << script().texts().join('|').toStdString();
    ASSERT_NE(stockState(db()), before);

    script().answer(true);
    vextest::click(w.get(), "BitBtn_del_all");
    EXPECT_EQ(script().lastText(), "删除成功!");
    EXPECT_EQ(stockState(db()), before);
    for (const char *t : {"store_bill", "store_bill_list", "store_bill_list_pchz", "store_move"})
        EXPECT_EQ(vextest::count(db(), t, "bill_id = ?", {no}), 0) << t;
    EXPECT_TRUE(accountsets::checkInvariants(db()).isEmpty());
    EXPECT_TRUE(w->Edit_billno->text().isEmpty());
    // Only the purchase receipt opens its number box after a deletion.
    EXPECT_EQ(w->Edit_billno->isEnabled(), w->kind().entry.numberBoxAfterDelete);
}

// A bill another workstation audited or deleted meanwhile refuses the line added or removed with the window's
// refusal alone, in an information box, and the boxes keep the refused line; nothing moves.
TEST_P(EveryKind, ABillAuditedOrDeletedMeanwhileRefusesTheLineAlone)
{
    std::unique_ptr<bills::BillWindow> probe(GetParam().make());
    const bills::BillKind &k = probe->kind();
    const QString partner = k.entry.partnerFlag == "1" ? "S1" : "C1";
    const auto audit = [&](const QString &no) {
        vextest::seed(db(), "UPDATE store_bill SET sh_czybh = 'other', sh_czymc = '其他' WHERE bill_id = ?", {no});
    };
    const auto remove = [&](const QString &no) {
        ASSERT_NO_THROW(bills::BillStore(db(), k).deleteBill(header(no, partner, "E1")));
    };
    struct Case {
        const char *what;
        std::function<void(const QString &)> meanwhile;
        bool removesLine;
        QString text; // %1: the bill number
    };
    const Case cases[] = {
        {"audited, a line added", audit, false, "单据已审核,不能再修改！"},
        {"audited, a line removed", audit, true, k.entry.msgDeleteAudited},
        {"deleted, a line added", remove, false, "单据“%1”已被删除,不能再增加明细！"},
        {"deleted, a line removed", remove, true, k.entry.msgDeleteMissing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = open();
        newBill(w.get());
        addLine(w.get(), "A1", "1");
        const QString no = w->Edit_billno->text();
        ASSERT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 1) << script().lastText().toStdString();
        c.meanwhile(no);
        const QStringList stock = stockState(db());
        const int lines = vextest::count(db(), "store_bill_list", "bill_id = ?", {no});
        script().clear();
        if (c.removesLine) {
            selectLine(w.get(), "A1");
            script().answer(true);
            vextest::click(w.get(), "BitBtn_Del");
        } else {
            addLine(w.get(), "B1", "1");
            EXPECT_EQ(w->Edit_cl_bh->text(), "B1");
        }
        ASSERT_FALSE(script().messages().isEmpty());
        const ui::Script::Message &m = script().messages().last();
        EXPECT_EQ(m.text, c.text.contains("%1") ? c.text.arg(no) : c.text);
        EXPECT_EQ(m.kind, "info");
        EXPECT_EQ(m.caption, ui::kInfo);
        EXPECT_EQ(script().texts().filter(k.entry.msgCommitFailed).size(), 0) << script().texts().join('|').toStdString();
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), lines);
        EXPECT_EQ(stockState(db()), stock);
    }
}

TEST_P(EveryKind, AnEmptyBoxRefusesTheLineWithItsMessage)
{
    auto w = open();
    const bills::BillKind &k = w->kind();
    newBill(w.get());
    struct Case {
        QLineEdit *box;
        QString message;
    };
    QList<Case> cases = {{w->Edit_kfbh, k.msgNoRoom}, {w->Edit_dwbh, k.msgNoPartner}, {w->Edit_cl_bh, k.msgNoGoods},
                         {w->Edit_cl_dj, k.msgNoPrice}};
    // The kinds with a stock limit check the quantity first, with their quantity message.
    if (!k.msgNoAmount.isEmpty() || k.stockCheck)
        cases << Case{w->Edit_cl_amount, k.stockCheck ? k.entry.msgBadQuantity : k.msgNoAmount};
    for (const Case &c : cases) {
        pick(w.get(), w->Edit_cl_name, "Button4", w->GoodsPanel, "A1");
        const QString kept = c.box->text();
        c.box->clear();
        vextest::click(w.get(), "BitBtn_Add");
        EXPECT_EQ(script().lastText(), c.message) << c.box->objectName().toStdString();
        EXPECT_EQ(script().messages().last().caption, ui::kInfo);
        c.box->setText(kept);
    }
    EXPECT_TRUE(w->Edit_billno->text().isEmpty());
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id <> 'OPEN'"), 0);
}

TEST_P(EveryKind, ALineWhoseMoneyLeavesTheRangeIsRefusedBeforeAnyPost)
{
    auto w = open();
    newBill(w.get());
    const struct {
        const char *qty, *price;
    } cases[] = {{"6901234567890", "270"}, {"10000000", "180000000"}, {"99999999999", "99999"}};
    for (const auto &c : cases) {
        pick(w.get(), w->Edit_cl_name, "Button4", w->GoodsPanel, "A1");
        vextest::type(w->Edit_cl_amount, c.qty);
        vextest::type(w->Edit_cl_dj, c.price);
        vextest::click(w.get(), "BitBtn_Add");
        EXPECT_EQ(script().lastText(), db::Decimal::lineMoneyText(c.qty, c.price));
    }
    EXPECT_TRUE(w->Edit_billno->text().isEmpty());
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id <> 'OPEN'"), 0);
    // A line within the range posts.
    pick(w.get(), w->Edit_cl_name, "Button4", w->GoodsPanel, "A1");
    vextest::type(w->Edit_cl_amount, "1");
    vextest::type(w->Edit_cl_dj, "3");
    vextest::click(w.get(), "BitBtn_Add");
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {w->Edit_billno->text()}), 1);
}

TEST_F(BillsTest, ARefusedLineTakesNoNumber)
{
    TForm_plstore w;
    w.show();
    const QVariant counter = value("SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'");
    struct Case {
        QString qty;
        QString price; // as the goods picker fills it when empty
        QString message;
    };
    // Before 新增 there is no handler; after it, a quantity of 0 or below is refused, and so is a quantity or price
    // that is no number, full-width digits and amounts beyond the range included.
    vextest::click(&w, "BitBtn_Add");
    EXPECT_EQ(script().lastText(), "如果要新建订单请点“增加”按钮开始操作！");
    newBill(&w);
    for (const Case &c : {Case{"0", "", w.kind().entry.msgBadQuantity},
                          Case{"1..5", "", "数量“1..5”不是有效数字,请重新填写！"},
                          Case{"123456789012345", "", "数量“123456789012345”不是有效数字,请重新填写！"},
                          Case{"1", "１２", "单价“１２”不是有效数字,请重新填写！"},
                          Case{"1", "1..2", "单价“1..2”不是有效数字,请重新填写！"},
                          Case{"1", "999999999999999", "单价“999999999999999”不是有效数字,请重新填写！"}}) {
        pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "A1");
        vextest::type(w.Edit_cl_amount, c.qty);
        if (!c.price.isEmpty())
            w.Edit_cl_dj->setText(c.price);
        vextest::click(&w, "BitBtn_Add");
        EXPECT_EQ(script().lastText(), c.message);
    }
    EXPECT_TRUE(w.Edit_billno->text().isEmpty());
    EXPECT_EQ(value("SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'"), counter);
}

// A line's price and money are stored exactly as typed, or refused in words before anything is posted: SQLite keeps
// them in 8-byte REALs, which lose the last decimal of the largest ones; PostgreSQL keeps every amount of the range.
TEST_F(BillsTest, ALinesPriceAndMoneyAreStoredExactlyOrRefusedBeforePosting)
{
    const bool lite = engine() == db::Engine::SQLite;
    const struct {
        const char *qty, *price, *money;
        const char *refusedOnSqlite; // nullptr: kept on both engines
    } cases[] = {
        {"1", "33333333333333.33", "33333333333333.33",
         "单价“33333333333333.33”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！"},
        {"7", "1234567890123.45", "8641975230864.15",
         "数量“7”乘单价“1234567890123.45”的金额“8641975230864.15”位数太多：SQLite 数据库不能精确保存它的最后一位小数，"
         "请减少位数后重新输入！"},
        {"3", "33333333333.33", "99999999999.99", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.price);
        const int lines = vextest::count(db(), "store_bill_list");
        TForm_plstore w;
        w.show();
        newBill(&w);
        pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "A1");
        vextest::type(w.Edit_cl_amount, QString::fromLatin1(c.qty));
        vextest::type(w.Edit_cl_dj, QString::fromLatin1(c.price));
        script().clear();
        vextest::click(&w, "BitBtn_Add");
        if (lite && c.refusedOnSqlite) {
            EXPECT_EQ(script().lastText(), QString::fromUtf8(c.refusedOnSqlite));
            EXPECT_TRUE(w.Edit_billno->text().isEmpty());
            EXPECT_EQ(vextest::count(db(), "store_bill_list"), lines);
            continue;
        }
        db::Result line = db::exec(db(), "SELECT unit_price, fact_money FROM store_bill_list WHERE bill_id = ?",
                                   {w.Edit_billno->text()});
        ASSERT_TRUE(line.next()) << script().texts().join('|').toStdString();
        EXPECT_EQ(db::Decimal::fromVariant(line.value(0)).toString(), c.price);
        EXPECT_EQ(db::Decimal::fromVariant(line.value(1)).toString(), c.money);
    }
}

// The figures a line adds up are stored exactly or refused before anything is posted: a receipt's total from its
// lines, and a retail line a goods entered again adds to. SQLite keeps them in 8-byte REALs, which lose the last
// decimal of 12345678901234.26 and of 3 × 393800063565.48; PostgreSQL keeps them as they are. A total SQLite keeps
// is stored as the exact sum of its lines, not as SQLite adds REALs up (411522630041.15 + 0.03 would be
// 411522630041.1801), and paying it exactly settles the bill. The print's total is that exact sum too.
TEST_F(BillsTest, AFigureALineAddsUpIsStoredExactlyOrRefusedBeforePosting)
{
    const bool lite = engine() == db::Engine::SQLite;
    struct Posted {
        const char *goods, *qty, *price;
    };
    const auto receipt = [] { return static_cast<bills::BillWindow *>(new TForm_plstore); };
    const auto retail = [] { return static_cast<bills::BillWindow *>(new TForm_store_xs1); };
    const struct {
        const char *what;
        std::function<bills::BillWindow *()> make;
        Posted first, second;
        const char *figure; // the figure added up, read by the bill number; nullptr: the print's total (var_je1)
        const char *before, *after; // before the second line, and after it where it is kept
        const char *refusedOnSqlite; // nullptr: kept on both engines
        bool paidInFull = false;     // the figure, a bill's total, paid in 结帐记录
    } cases[] = {
        {"a receipt's total", receipt, {"A1", "1", "12345678901234.25"}, {"B1", "1", "0.01"},
         "SELECT total_money FROM store_bill WHERE bill_id = ?", "12345678901234.25", "12345678901234.26",
         "保存后本单总金额“12345678901234.26”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！"},
        {"a retail line added to", retail, {"A1", "1", "393800063565.48"}, {"A1", "2", "393800063565.48"},
         "SELECT fact_money FROM store_bill_list_pchz WHERE bill_id = ? AND material_id = 'A1'", "393800063565.48",
         "1181400190696.44",
         "本条明细加上已有数量后的总金额“1181400190696.44”位数太多：SQLite 数据库不能精确保存它的最后一位小数，"
         "请减少位数后重新输入！"},
        {"a receipt's total SQLite keeps", receipt, {"A1", "1", "411522630041.15"}, {"B1", "1", "0.03"},
         "SELECT total_money FROM store_bill WHERE bill_id = ?", "411522630041.15", "411522630041.18", nullptr, true},
        {"a receipt's total of larger lines", receipt, {"A1", "1", "148601558066.1"}, {"B1", "1", "318140734607.33"},
         "SELECT total_money FROM store_bill WHERE bill_id = ?", "148601558066.1", "466742292673.43", nullptr},
        {"a receipt's printed total", receipt, {"A1", "1", "411522630041.15"}, {"B1", "1", "0.03"}, nullptr,
         "411522630041.15", "411522630041.18", nullptr},
    };
    // 结帐记录 on the stored bill, as its head window opens it, paying `total` as typed: told inserted, the bill
    // settled with nothing outstanding.
    const auto payInFull = [&](const QString &billNo, const bills::BillKind &kind, const QString &total) {
        bills::registerForms(); // a payment checks the right of the bill's window
        const auto unregister = qScopeGuard([] { forms::unregisterAll(); });
        TForm_qkjl w;
        w.Edit_billno->setText(billNo);
        w.Edit_khbh->setText(kind.entry.partnerFlag == QLatin1String("1") ? "S1" : "C1");
        w.Edit_zje->setText(total);
        w.Edit_djje->setText(total);
        w.OweSide = kind.head.oweSide;
        w.Identity = kind.identity();
        w.show();
        vextest::type(w.Edit_bchkje, total);
        script().clear();
        vextest::click(&w, "BitBtn_add");
        EXPECT_EQ(script().texts(), QStringList{"数据插入成功！"});
        db::Result bill = db::exec(db(), "SELECT jzbfje, wjzbfje, jzflag FROM store_bill WHERE bill_id = ?", {billNo});
        ASSERT_TRUE(bill.next());
        EXPECT_EQ(db::Decimal::fromVariant(bill.value(0)).toString(), total);
        EXPECT_EQ(db::Decimal::fromVariant(bill.value(1)).toString(), "0");
        EXPECT_EQ(bill.value(2).toString(), "1");
        EXPECT_EQ(w.Edit_djje->text(), "0");
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<bills::BillWindow> w(c.make());
        w->show();
        newBill(w.get());
        const auto post = [&](const Posted &l) {
            pick(w.get(), w->Edit_cl_name, "Button4", w->GoodsPanel, QString::fromLatin1(l.goods));
            vextest::type(w->Edit_cl_amount, QString::fromLatin1(l.qty));
            vextest::type(w->Edit_cl_dj, QString::fromLatin1(l.price));
            vextest::click(w.get(), "BitBtn_Add");
        };
        const auto figure = [&] {
            if (!c.figure) {
                report::Report r;
                w->PrepareReport(r);
                return r.variable("var_je1").toString();
            }
            return db::Decimal::fromVariant(value(QString::fromLatin1(c.figure), {w->Edit_billno->text()})).toString();
        };
        post(c.first);
        ASSERT_EQ(figure(), c.before) << script().texts().join('|').toStdString();
        const QStringList stockBefore = stockState(db());
        const int lines = vextest::count(db(), "store_bill_list");
        script().clear();
        post(c.second);
        if (!lite || !c.refusedOnSqlite) {
            EXPECT_EQ(script().messages().size(), 0) << script().texts().join('|').toStdString();
            EXPECT_EQ(figure(), c.after);
            EXPECT_EQ(db::Decimal::fromVariant(value("SELECT wjzbfje FROM store_bill WHERE bill_id = ?",
                                                     {w->Edit_billno->text()}))
                          .toString(),
                      c.after);
            if (c.paidInFull)
                payInFull(w->Edit_billno->text(), w->kind(), QString::fromLatin1(c.after));
            continue;
        }
        ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
        EXPECT_EQ(script().messages().last().text, QString::fromUtf8(c.refusedOnSqlite));
        EXPECT_EQ(script().messages().last().caption, ui::kInfo);
        EXPECT_EQ(w->focusWidget(), w->Edit_cl_amount);
        EXPECT_EQ(figure(), c.before);
        EXPECT_EQ(vextest::count(db(), "store_bill_list"), lines);
        EXPECT_EQ(stockState(db()), stockBefore);
    }
}

// A retail line of 9 taken from two batches of 1 and 8 stores each batch's money: at 302182743472.53 the line's
// money 2719644691252.77 is one SQLite keeps, but the 8 of the second batch come to 2417461947780.24, which it
// cannot, so SQLite refuses the line with nothing posted; PostgreSQL stores both batch lines exactly.
TEST_F(BillsTest, ARetailLineSplitOverBatchesStoresEachBatchsMoneyExactlyOrIsRefused)
{
    vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, sj, bzpfj, "
                        "avg_price, current_num) VALUES ('C9', '镜盒', '个', '1', 0, 0, 0, 0, 0)");
    stock("OPEN1", "C9", "1", "5", "20260101000000");
    stock("OPEN2", "C9", "8", "5", "20260102000000");
    TForm_store_xs1 w;
    w.show();
    newBill(&w);
    const QStringList stockBefore = stockState(db());
    script().clear();
    pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "C9");
    vextest::type(w.Edit_cl_amount, "9");
    vextest::type(w.Edit_cl_dj, "302182743472.53");
    vextest::click(&w, "BitBtn_Add");
    const QString no = w.Edit_billno->text();
    const auto batchMoney = [&](const char *pcbh) {
        return db::Decimal::fromVariant(value("SELECT fact_money FROM store_bill_list WHERE bill_id = ? AND "
                                              "material_id = 'C9' AND pcbh = ?",
                                              {no, QString::fromLatin1(pcbh)}))
            .toString();
    };
    if (engine() != db::Engine::SQLite) {
        EXPECT_EQ(script().messages().size(), 0) << script().texts().join('|').toStdString();
        EXPECT_EQ(batchMoney("20260101000000"), "302182743472.53");
        EXPECT_EQ(batchMoney("20260102000000"), "2417461947780.24");
        return;
    }
    ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
    EXPECT_EQ(script().messages().last().text,
              "本条明细在批次“20260102000000”中的金额“2417461947780.24”位数太多：SQLite 数据库不能精确保存它的最后一位小数，"
              "请减少位数后重新输入！");
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 0);
    EXPECT_EQ(stockState(db()), stockBefore);
}

// A line removed leaves the total without its money: 0.01 + 0.24 + 12345678901234 is kept on both engines, but
// without the 0.24 the total would be 12345678901234.01, which SQLite cannot keep, so the removal is refused there and
// the line stays; PostgreSQL removes it and keeps the total exactly.
TEST_F(BillsTest, RemovingALineThatLeavesATotalTheSetCannotKeepIsRefused)
{
    vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, sj, bzpfj, "
                        "avg_price, current_num) VALUES ('M1', '镜盒', '个', '0', 0, 0, 0, 0, 0)");
    TForm_plstore w;
    w.show();
    newBill(&w);
    for (const auto &[goods, price] : {std::pair{"A1", "0.01"}, {"B1", "0.24"}, {"M1", "12345678901234"}}) {
        pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, QString::fromLatin1(goods));
        vextest::type(w.Edit_cl_amount, "1");
        vextest::type(w.Edit_cl_dj, QString::fromLatin1(price));
        vextest::click(&w, "BitBtn_Add");
    }
    const QString no = w.Edit_billno->text();
    const auto total = [&] {
        return db::Decimal::fromVariant(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no})).toString();
    };
    ASSERT_EQ(total(), "12345678901234.25") << script().texts().join('|').toStdString();
    const QStringList stockBefore = stockState(db());
    script().clear();
    selectLine(&w, "B1");
    script().answer(true);
    vextest::click(&w, "BitBtn_Del");
    const bool removed = vextest::count(db(), "store_bill_list", "bill_id = ? AND material_id = 'B1'", {no}) == 0;
    if (engine() != db::Engine::SQLite) {
        EXPECT_TRUE(removed);
        EXPECT_EQ(total(), "12345678901234.01");
        return;
    }
    EXPECT_EQ(script().lastText(),
              "保存后本单总金额“12345678901234.01”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！");
    EXPECT_FALSE(removed);
    EXPECT_EQ(total(), "12345678901234.25");
    EXPECT_EQ(stockState(db()), stockBefore);
}

TEST_F(BillsTest, StockLimitsOfTheOutgoingKinds)
{
    TForm_pltuihuo ret;
    ret.show();
    newBill(&ret);
    addLine(&ret, "B1", "11");
    EXPECT_EQ(script().lastText(), "操作失败：退货数量大于库存数量,请重新填写！");
    addLine(&ret, "B1", "10");
    ASSERT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {ret.Edit_billno->text()}), 1);
    // Modify mode: the line of 10 may stay 10 with nothing left in stock, not become 11.
    selectLine(&ret, "B1");
    emit ret.DBGridEh4->doubleClicked();
    EXPECT_EQ(ret.Edit_dqsl->text(), "0");
    vextest::type(ret.Edit_cl_amount, "11");
    vextest::click(&ret, "BitBtn_Add");
    EXPECT_EQ(script().lastText(), "操作失败：退货数量大于库存数量,请重新填写！");
    // Taking back a line, then moving to another row, is refused.
    addLine(&ret, "A1", "1");
    selectLine(&ret, "A1");
    emit ret.DBGridEh4->doubleClicked();
    selectLine(&ret, "B1");
    vextest::click(&ret, "BitBtn_Add");
    EXPECT_EQ(script().lastText(),
              "你要修改的内容不是当前记录，请从明细列表中双击选择要修改的记录，然后再操作！！！");
}

// What a line procedure refuses of the figures is a refusal naming the box to correct; a short stock is a Shortage.
// Nothing of the refused line stays.
TEST_F(BillsTest, ALineProcedureRefusalNamesTheBoxToCorrect)
{
    const bills::BillStore store(db(), bills::wholesaleIssue());
    const struct {
        const char *qty, *price;
        QString focus;
        bool shortage;
    } cases[] = {
        {"0", "15", "Edit_cl_amount", false},
        {"1", "-1", "Edit_cl_dj", false},
        {"21", "15", "Edit_cl_amount", true},
    };
    for (const auto &c : cases) {
        try {
            store.callLine(header("W1", "C1", "E1"), line("A1", c.qty, c.price, "块"), bills::LineAction::Post);
            ADD_FAILURE() << c.qty << " at " << c.price << " posted";
        } catch (const db::Refusal &r) {
            EXPECT_EQ(r.caption(), ui::kInfo) << r.text().toStdString();
            EXPECT_EQ(r.focus(), c.focus) << r.text().toStdString();
            EXPECT_EQ(dynamic_cast<const bills::Shortage *>(&r) != nullptr, c.shortage) << r.text().toStdString();
        }
    }
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = 'W1'"), 0);
}

// A barcode typed into the retail sale adds to the goods' line: three of one goods and one of another give 3 and 1,
// with the totals and the stock to match.
TEST_F(BillsTest, ARetailSaleAddsAGoodsEnteredAgainToItsLine)
{
    TForm_store_xs1 w;
    w.show();
    newBill(&w);
    for (const char *barcode : {"690001", "690002", "690001", "690001"})
        addLine(&w, QString::fromLatin1(barcode), QStringLiteral("1"));
    const QString no = w.Edit_billno->text();
    ASSERT_EQ(w.ADOQ4->recordCount(), 2) << script().texts().join('|').toStdString();
    const auto summed = [&](const char *column, const char *goods) {
        return db::fmtNum(value(QStringLiteral("SELECT SUM(%1) FROM store_bill_list WHERE bill_id = ? AND material_id = ?")
                                    .arg(QLatin1String(column)),
                                {no, QString::fromLatin1(goods)}));
    };
    EXPECT_EQ(summed("amount", "A1"), "3");
    EXPECT_EQ(summed("fact_money", "A1"), "45");
    EXPECT_EQ(summed("amount", "B1"), "1");
    EXPECT_EQ(db::fmtNum(value("SELECT amount FROM store_bill_list_pchz WHERE bill_id = ? AND material_id = 'A1'", {no})),
              "3");
    EXPECT_EQ(db::fmtNum(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no})), "53");
    EXPECT_EQ(db::fmtNum(value("SELECT SUM(current_num) FROM material_list_room WHERE material_id = 'A1'")), "17");
    EXPECT_EQ(db::fmtNum(value("SELECT SUM(current_num) FROM material_list_room WHERE material_id = 'B1'")), "9");
    // Taken back from the lines, a quantity replaces the line's.
    selectLine(&w, "A1");
    emit w.DBGridEh4->doubleClicked();
    vextest::type(w.Edit_cl_amount, "2");
    vextest::click(&w, "BitBtn_Add");
    EXPECT_EQ(summed("amount", "A1"), "2");
}

// The line to the server goes after it has carried out a COMMIT and before the answer arrives (the window's
// connection runs through a relay that drops it then): the window says it cannot tell whether the bill was saved,
// reads the bill again, and a second press never posts the goods twice; while the server is still away, the next
// action reads the bill first and does nothing else.
TEST_F(BillsTest, ABillWhoseCommitAnswerIsLostIsReadAgainAndNeverPostedTwice)
{
    if (!vextest::onPostgres())
        GTEST_SKIP() << "PostgreSQL: only a server's answer can be lost";
    const QString unknown = QStringLiteral("提交时与服务器的连接断开，无法确定是否已经保存，请重新查询单据后再操作");
    vextest::LineCutter cutter(set_->spec().host, set_->spec().port);
    ASSERT_TRUE(cutter.listening()) << cutter.whyNot().toStdString();
    DM->ADOConnection = db::open(cutter.through(set_->spec()), QStringLiteral("office_through_cutter"));
    const auto stockOf = [&](const char *goods) {
        return db::fmtNum(value("SELECT SUM(current_num) FROM material_list_room WHERE material_id = ?",
                                {QString::fromLatin1(goods)}));
    };
    const auto clickCut = [&](TForm_store_xs1 &w, const char *button) {
        cutter.cutAfterNextCommit();
        script().clear();
        vextest::click(&w, QString::fromLatin1(button));
        EXPECT_TRUE(cutter.cut()) << button;
        EXPECT_EQ(script().lastText(), unknown) << button << ": " << script().texts().join('|').toStdString();
    };
    {
        TForm_store_xs1 w;
        w.show();
        newBill(&w);
        addLine(&w, "690002", "1"); // the bill and its number exist
        const QString no = w.Edit_billno->text();
        pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "690001");
        vextest::type(w.Edit_cl_amount, "2");
        clickCut(w, "BitBtn_Add");
        // Saved after all: the window shows the bill as stored, and the entry is empty.
        EXPECT_EQ(stockOf("A1"), "18");
        ASSERT_TRUE(w.ADOQ4->locate("material_id", "A1"));
        EXPECT_EQ(db::fmtNum(w.ADOQ4->value(QStringLiteral("amount"))), "2");
        EXPECT_TRUE(w.Edit_cl_bh->text().isEmpty());
        script().clear();
        vextest::click(&w, "BitBtn_Add"); // pressed again: nothing is posted
        EXPECT_EQ(stockOf("A1"), "18");

        // A header save whose answer is lost while the server stays away: 审核 first reads the bill, and audits only
        // when pressed again on the bill as stored.
        vextest::type(w.Edit_bz, "改过的备注");
        cutter.refuseNewConnections(true);
        clickCut(w, "BitBtn_save");
        EXPECT_EQ(value("SELECT note FROM store_bill WHERE bill_id = ?", {no}).toString(), "改过的备注");
        script().clear();
        vextest::click(&w, "BitBtn_shenhe");
        EXPECT_TRUE(script().lastText().contains("重新连接没有成功")) << script().lastText().toStdString();
        cutter.refuseNewConnections(false);
        script().clear();
        vextest::click(&w, "BitBtn_shenhe");
        EXPECT_EQ(script().texts(), QStringList{bills::kBillReadAgain});
        EXPECT_EQ(w.Edit_bz->text(), "改过的备注");
        EXPECT_EQ(w.Label_shenhe->text(), "未审核");
        script().clear();
        vextest::click(&w, "BitBtn_shenhe");
        EXPECT_EQ(w.Label_shenhe->text(), "已审核") << script().texts().join('|').toStdString();
        EXPECT_EQ(stockOf("A1"), "18");
        EXPECT_EQ(stockOf("B1"), "9");
    }
    DM->ADOConnection = db();
    db::close(QStringLiteral("office_through_cutter"));
}

// A line whose COMMIT's answer arrived is saved, whatever happens to the line afterwards: when the bill cannot be read
// again, the window says the line is saved and reads the bill before the next action, so 增加 pressed again never
// posts the goods twice.
TEST_F(BillsTest, ALineSavedBeforeTheLineDroppedIsNeverReportedUnsaved)
{
    if (!vextest::onPostgres())
        GTEST_SKIP() << "PostgreSQL: only a server's line can drop";
    vextest::LineCutter cutter(set_->spec().host, set_->spec().port);
    ASSERT_TRUE(cutter.listening()) << cutter.whyNot().toStdString();
    DM->ADOConnection = db::open(cutter.through(set_->spec()), QStringLiteral("office_through_cutter"));
    {
        TForm_store_xs1 w;
        w.show();
        newBill(&w);
        pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, "690002");
        vextest::type(w.Edit_cl_amount, "1");
        cutter.cutAfterNextCommitAnswer();
        script().clear();
        vextest::click(&w, "BitBtn_Add");
        EXPECT_TRUE(cutter.cut());
        EXPECT_EQ(script().texts(), QStringList{QString::fromUtf8(db::kSavedNotShown)});
        const QString no = w.Edit_billno->text();
        script().clear();
        vextest::click(&w, "BitBtn_Add"); // pressed again: the bill is read, nothing is posted
        EXPECT_EQ(script().texts(), QStringList{bills::kBillReadAgain});
        EXPECT_EQ(db::fmtNum(value("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ?", {no})), "1");
        EXPECT_EQ(db::fmtNum(value("SELECT SUM(current_num) FROM material_list_room WHERE material_id = 'B1'")), "9");
        ASSERT_TRUE(w.ADOQ4->locate("material_id", "B1"));
        EXPECT_EQ(db::fmtNum(w.ADOQ4->value(QStringLiteral("amount"))), "1");
    }
    DM->ADOConnection = db();
    db::close(QStringLiteral("office_through_cutter"));
}

// A COMMIT the database refuses (a deferred check) stores nothing, and the clerk is told: a purchase receipt's line
// and a whole bill's deletion.
TEST_F(BillsTest, ACommitTheDatabaseRefusesStoresNothingAndSaysSo)
{
    TForm_plstore w;
    w.show();
    newBill(&w);
    const QStringList stockBefore = stockState(db());
    vextest::refuseAtCommit(db(), QStringLiteral("store_bill_list"), QStringLiteral("INSERT"));
    script().clear();
    addLine(&w, "A1", "2");
    EXPECT_TRUE(script().lastText().startsWith(w.kind().entry.msgCommitFailed)) << script().lastText().toStdString();
    const QString no = w.Edit_billno->text();
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?", {no}).toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {no}).toInt(), 0);
    EXPECT_EQ(stockState(db()), stockBefore);
    vextest::stopRefusing(db(), QStringLiteral("store_bill_list"), QStringLiteral("INSERT"));

    addLine(&w, "A1", "2");
    ASSERT_EQ(value("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {no}).toInt(), 1);
    const QStringList stockWithLine = stockState(db());
    vextest::refuseAtCommit(db(), QStringLiteral("store_bill"), QStringLiteral("DELETE"));
    script().clear();
    script().answer(true);
    vextest::click(&w, "BitBtn_del_all");
    EXPECT_TRUE(script().lastText().startsWith(QStringLiteral("删除失败!"))) << script().lastText().toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?", {no}).toInt(), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {no}).toInt(), 1);
    EXPECT_EQ(stockState(db()), stockWithLine);
    vextest::stopRefusing(db(), QStringLiteral("store_bill"), QStringLiteral("DELETE"));
}

// Two workstations on one bill: a header save over the other's is refused, naming who saved it; read again, it goes.
TEST_F(BillsTest, AHeaderSaveOverAnotherWorkstationsIsRefused)
{
    TForm_store_xs1 a, b;
    a.show();
    b.show();
    newBill(&a);
    addLine(&a, "A1", "1");
    const QString no = a.Edit_billno->text();
    b.LoadBill(no);
    const QString me = Form_Main->CurrentUserName;
    Form_Main->CurrentUserName = QStringLiteral("李明");
    vextest::type(a.Edit_zy, "甲的摘要");
    vextest::click(&a, "BitBtn_save");
    EXPECT_EQ(script().lastText(), "单据保存成功!");
    Form_Main->CurrentUserName = me;

    vextest::type(b.Edit_bz, "乙的备注");
    vextest::click(&b, "BitBtn_save");
    EXPECT_TRUE(script().lastText().contains(QStringLiteral("已被李明（admin）修改，请重新读取后再修改！")))
        << script().lastText().toStdString();
    EXPECT_EQ(value("SELECT zhaiyao || '/' || COALESCE(note, '') FROM store_bill WHERE bill_id = ?", {no}).toString(),
              "甲的摘要/");
    // The window that saved goes on saving; the other reads the bill again and then saves.
    vextest::click(&a, "BitBtn_save");
    EXPECT_EQ(script().lastText(), "单据保存成功!");
    b.LoadBill(no);
    vextest::type(b.Edit_bz, "乙的备注");
    vextest::click(&b, "BitBtn_save");
    EXPECT_EQ(script().lastText(), "单据保存成功!");
    EXPECT_EQ(value("SELECT zhaiyao || '/' || note FROM store_bill WHERE bill_id = ?", {no}).toString(), "甲的摘要/乙的备注");
}

TEST_F(BillsTest, AHandlerTypedByHandIsAnEmployeeOrRefused)
{
    TForm_store_xs1 w;
    w.show();
    newBill(&w);
    vextest::type(w.Edit_jsr, "王五");
    EXPECT_TRUE(w.Edit_jsrbh->text().isEmpty()); // the earlier pick is forgotten
    addLine(&w, "A1", "1");
    EXPECT_EQ(script().lastText(), "经手人“王五”不是职工,请从职工列表中选择！");
    EXPECT_TRUE(w.Edit_billno->text().isEmpty());
    vextest::type(w.Edit_jsr, "张三");
    addLine(&w, "A1", "1");
    const QString no = w.Edit_billno->text();
    ASSERT_FALSE(no.isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_EQ(value("SELECT handle_man FROM store_bill WHERE bill_id = ?", {no}).toString(), "E1");
    // Removing the line passes the employee code as well.
    selectLine(&w, "A1");
    script().answer(true);
    vextest::click(&w, "BitBtn_Del");
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 0);
}

TEST_F(BillsTest, SavingOrAuditingANumberWithoutAHeaderSaysSo)
{
    TForm_plstore w;
    w.show();
    newBill(&w);
    w.Edit_billno->setText("NOBILL_1_999");
    vextest::click(&w, "BitBtn_save");
    EXPECT_EQ(script().lastText(), "单据还没有明细,没有保存任何内容！");
    // A line grid with a row is what 审核 needs before it looks at the header.
    w.ADOQ4->setRows({{"material_id"}}, {{QVariant("A1")}});
    vextest::click(&w, "BitBtn_shenhe");
    EXPECT_EQ(script().lastText(), "单据还没有明细,没有审核任何内容！");
    EXPECT_EQ(w.Label_shenhe->text(), "未审核");
}

// Two wholesale issues on the room's last units: the second window still shows the stock it read, and the room's
// stock at posting refuses its line in the window's own words, in its information box.
TEST_F(BillsTest, TheSecondIssueOfTheLastUnitsIsRefusedInTheWindowsWords)
{
    TForm_plchuku first, second;
    for (TForm_plchuku *w : {&first, &second}) {
        w->show();
        newBill(w);
    }
    pick(&second, second.Edit_cl_name, "Button4", second.GoodsPanel, "A1");
    ASSERT_EQ(second.Edit_dqsl->text(), "20");
    addLine(&first, "A1", "20");
    ASSERT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {first.Edit_billno->text()}), 1)
        << script().lastText().toStdString();
    const QStringList stock = stockState(db());
    script().clear();
    vextest::type(second.Edit_cl_amount, "5");
    vextest::click(&second, "BitBtn_Add");
    ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
    const ui::Script::Message &m = script().messages().last();
    EXPECT_EQ(m.text, second.kind().entry.msgStockShort);
    EXPECT_EQ(m.kind, "info");
    EXPECT_EQ(m.caption, ui::kInfo);
    EXPECT_EQ(second.Edit_cl_amount->text(), "5");
    EXPECT_EQ(stockState(db()), stock);
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {second.Edit_billno->text()}), 0);
}

// Lines whose own money fits but that take a figure they move past the range of a number: the bill's total, the
// room's stock, a year column of the goods' stock rows (received, or sold wholesale, this account year) or a month's
// book stock after a line dated before it. Each is refused before the procedure posts it, naming the figure, in an
// information box on the quantity box; the bill, its lines and the stock stay as they were, on both engines alike.
TEST_F(BillsTest, ALineTakingAFigurePastTheRangeIsRefusedBeforePosting)
{
    const QString most = QStringLiteral("99999999999999"), big = QStringLiteral("9999999");
    // Each case has a goods of its own, costed by the average; its earlier movements are posted by the procedures.
    QString goods;
    int posted = 0;
    const auto post = [&](const char *proc, const QString &qty, const QString &price, const QString &date) {
        const vextest::Seeding seeding(db());
        db::ProcCall::of(QLatin1String(proc))
            .set("@bill_id", QStringLiteral("EARLIER%1").arg(++posted))
            .set("@kfbm", "K1")
            .set("@dwbh", QLatin1String(proc) == QLatin1String("jxc_cgrk1") ? "S1" : "C1")
            .set("@jsr", "E1")
            .set("@user_id", "admin")
            .set("@input_date", date + QStringLiteral(" 00:00:00"))
            .set("@ycl", goods)
            .set("@shuliang", qty)
            .set("@jj", price)
            .set("@flag1", "0")
            .run(db());
    };
    const QString year = value("SELECT curryear FROM factory_info ORDER BY id").toString();
    const QString earlier = QString::number(year.toInt() - 1);
    struct Case {
        const char *what;
        std::function<bills::BillWindow *()> make;
        std::function<void()> before; // the goods' earlier movements
        QString day;                  // the bill's day, empty: today
        QString goods, qty, price, text; // goods: empty for the case's own
    };
    const auto receipt = [] { return static_cast<bills::BillWindow *>(new TForm_plstore); };
    const auto issue = [] { return static_cast<bills::BillWindow *>(new TForm_plchuku); };
    const Case cases[] = {
        {"the bill's total", receipt, [] {}, QString(), "A1", big, big,
         "本单总金额99999980000001,增加本条明细后超出范围，总金额的绝对值不能超过 99999999999999.99，操作中止！"},
        {"the room's stock", receipt, [&] { post("jxc_cgrk1", most, "0.0001", year + "-01-05"); }, QString(), "",
         most, "0.0001",
         "*总仓*库房现有产品库存99999999999999,入库后库存超出范围，绝对值不能超过 99999999999999.9999，操作中止！"},
        {"the year's receipts", receipt,
         [&] {
             post("jxc_cgrk1", most, "0.0001", year + "-01-05");
             post("jxc_pfck1", most, "1", year + "-01-06");
         },
         QString(), "", "1", "0.0001",
         "*总仓*库房现有产品本年入库99999999999999,入库后本年入库超出范围，绝对值不能超过 99999999999999.9999，"
         "操作中止！"},
        {"the year's wholesale", issue,
         [&] {
             post("jxc_cgrk1", most, "0.0001", year + "-01-05");
             post("jxc_pfck1", most, "1", year + "-01-06");
             post("jxc_cgrk1", "1", "0.0001", earlier + "-06-01");
         },
         QString(), "", "1", "1",
         "*总仓*库房现有产品本年批发销售99999999999999,出库后本年批发销售超出范围，绝对值不能超过 "
         "99999999999999.9999，操作中止！"},
        {"a later month's book stock", receipt,
         [&] {
             post("jxc_cgrk1", most, "0.0001", earlier + "-03-01");
             post("jxc_pfck1", most, "1", earlier + "-04-01");
         },
         earlier + "-02-01", "", most, "0.0001",
         "*总仓*库房现有产品" + earlier + "-03月末库存99999999999999,入库后" + earlier +
             "-03月末库存超出范围，绝对值不能超过 99999999999999.9999，操作中止！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        goods = QStringLiteral("M%1").arg(&c - cases);
        vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, sj, bzpfj, "
                            "avg_price, current_num) VALUES (?, '镜盒', '个', '0', 0, 0, 0, 0, 0)",
                      {goods});
        c.before();
        std::unique_ptr<bills::BillWindow> w(c.make());
        w->show();
        newBill(w.get());
        if (!c.day.isEmpty())
            w->DateTimePicker_billdate->setDate(QDate::fromString(c.day, Qt::ISODate));
        if (QLatin1String(c.what) == QLatin1String("the bill's total")) {
            pick(w.get(), w->Edit_cl_name, "Button4", w->GoodsPanel, "B1");
            vextest::type(w->Edit_cl_amount, big);
            vextest::type(w->Edit_cl_dj, big);
            vextest::click(w.get(), "BitBtn_Add");
            ASSERT_EQ(db::fmtNum(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {w->Edit_billno->text()})),
                      "99999980000001")
                << script().texts().join('|').toStdString();
        }
        const QString no = w->Edit_billno->text();
        const int lines = vextest::count(db(), "store_bill_list", "bill_id = ?", {no});
        const QStringList stockBefore = stockState(db());
        const QVariant total = value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no});
        script().clear();
        pick(w.get(), w->Edit_cl_name, "Button4", w->GoodsPanel, c.goods.isEmpty() ? goods : c.goods);
        vextest::type(w->Edit_cl_amount, c.qty);
        vextest::type(w->Edit_cl_dj, c.price);
        vextest::click(w.get(), "BitBtn_Add");
        ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
        const ui::Script::Message &m = script().messages().last();
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.kind, "info");
        EXPECT_EQ(m.caption, ui::kInfo);
        EXPECT_EQ(w->focusWidget(), w->Edit_cl_amount);
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), lines);
        EXPECT_EQ(db::fmtNum(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no})), db::fmtNum(total));
        EXPECT_EQ(stockState(db()), stockBefore);
        EXPECT_TRUE(accountsets::checkInvariants(db()).isEmpty())
            << accountsets::checkInvariants(db()).join('\n').toStdString();
    }

    // A line that replaces the goods' line on the bill counts in its place: posted again with as much as a number
    // holds, it is stored.
    goods = QStringLiteral("M9");
    vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, material_unit, cbhsfs, jj, sj, bzpfj, "
                        "avg_price, current_num) VALUES (?, '镜盒', '个', '0', 0, 0, 0, 0, 0)",
                  {goods});
    TForm_plstore w;
    w.show();
    newBill(&w);
    script().clear();
    for (int i = 0; i < 2; ++i) {
        pick(&w, w.Edit_cl_name, "Button4", w.GoodsPanel, goods);
        vextest::type(w.Edit_cl_amount, most);
        vextest::type(w.Edit_cl_dj, "0.0001");
        vextest::click(&w, "BitBtn_Add");
    }
    EXPECT_EQ(script().texts().filter("超出范围"), QStringList());
    EXPECT_EQ(db::fmtNum(value("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ?", {w.Edit_billno->text()})),
              most);
    EXPECT_EQ(db::fmtNum(value("SELECT current_num FROM material_list WHERE material_id = ?", {goods})), most);
    EXPECT_TRUE(accountsets::checkInvariants(db()).isEmpty());
}

TEST_F(BillsTest, ALineForABillDeletedElsewhereIsRefused)
{
    TForm_plstore w;
    w.show();
    newBill(&w);
    addLine(&w, "A1", "2");
    const QString no = w.Edit_billno->text();
    ASSERT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 1);
    // Another workstation deletes the bill while this window still shows it.
    ASSERT_NO_THROW(bills::BillStore(db(), w.kind()).deleteBill(header(no, "S1", "张三")));
    const QStringList stock = stockState(db());
    addLine(&w, "A1", "1");
    EXPECT_TRUE(script().lastText().contains(QStringLiteral("单据“%1”已被删除").arg(no))) << script().lastText().toStdString();
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 0);
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 0);
    EXPECT_EQ(stockState(db()), stock);
}

// 审核 and 保存 lock the bill before they read it: a bill another workstation deletes while they wait is refused as
// deleted, in an information box, never shown audited or saved.
TEST_P(EveryKind, AuditOrSaveOfABillDeletedMeanwhileIsRefused)
{
    struct Case {
        const char *button;
        QString refused; // %1: the bill number
    };
    for (const Case &c : {Case{"BitBtn_shenhe", "单据“%1”已被删除,不能再审核！"},
                          Case{"BitBtn_save", "单据“%1”已被删除,不能再保存！"}}) {
        SCOPED_TRACE(c.button);
        auto w = open();
        newBill(w.get());
        addLine(w.get(), "A1", "2");
        const QString no = w->Edit_billno->text();
        ASSERT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 1) << script().lastText().toStdString();
        const QStringList stock = stockState(db());
        const bills::BillKind &kind = w->kind();
        script().clear();
        {
            vextest::OtherWorkstation b(set_->spec(), [&](const QSqlDatabase &other) {
                const bills::BillStore s(other, kind);
                s.deleteBill(*s.header(no));
            });
            vextest::click(w.get(), c.button);
            EXPECT_EQ(b.failure(), QString());
        }
        ASSERT_EQ(script().messages().size(), 1) << script().texts().join('|').toStdString();
        const ui::Script::Message &m = script().messages().last();
        EXPECT_EQ(m.text, c.refused.arg(no));
        EXPECT_EQ(m.kind, "info");
        EXPECT_EQ(m.caption, ui::kInfo);
        EXPECT_EQ(w->Label_shenhe->text(), "未审核");
        EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 0);
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {no}), 0);
        EXPECT_NE(stockState(db()), stock); // the deletion took the line's stock back
        EXPECT_TRUE(accountsets::checkInvariants(db()).isEmpty());
    }
}

// A goods entered again adds to its line inside the line's write, under the bill's lock: another workstation adding to
// the same line at once is counted too.
TEST_F(BillsTest, TwoWorkstationsAddingToOneLineBothCount)
{
    TForm_store_xs1 w;
    w.show();
    newBill(&w);
    addLine(&w, "A1", "2");
    const QString no = w.Edit_billno->text();
    ASSERT_FALSE(no.isEmpty()) << script().lastText().toStdString();
    bills::BillHeader h = header(no, "C1", "E1");
    h.date = w.DateTimePicker_billdate->dateTime().date();
    {
        vextest::OtherWorkstation b(set_->spec(), [&](const QSqlDatabase &other) {
            bills::BillStore(other, bills::retailSale())
                .callLine(h, line("A1", "3", "15", "块", "0"), bills::LineAction::AddToLine);
        });
        addLine(&w, "A1", "1");
        EXPECT_EQ(b.failure(), QString());
    }
    EXPECT_EQ(db::fmtNum(value("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ? AND material_id = 'A1'", {no})),
              "6");
    EXPECT_EQ(db::fmtNum(value("SELECT SUM(current_num) FROM material_list_room WHERE material_id = 'A1'")), "14");
    ASSERT_EQ(w.ADOQ4->recordCount(), 1);
    EXPECT_EQ(db::fmtNum(w.ADOQ4->value(QStringLiteral("amount"))), "6");
    EXPECT_TRUE(accountsets::checkInvariants(db()).isEmpty());
}

TEST_F(BillsTest, AHeaderTextLongerThanItsColumnIsRefusedByName)
{
    TForm_plstore w;
    w.show();
    EXPECT_EQ(w.Edit_zy->maxLength(), 200);
    EXPECT_EQ(w.Edit_bz->maxLength(), 200);
    newBill(&w);
    addLine(&w, "A1", "2");
    const QString no = w.Edit_billno->text();
    const bills::BillStore store(db(), w.kind());
    const QString long201 = QString(201, QChar(0x6587)), full200 = QString(200, QChar(0x6587));
    const struct {
        QString zhaiyao, note, handler, message;
    } cases[] = {
        {long201, "", "张三", "摘要最多200个字符"},
        {"", long201, "张三", "备注最多200个字符"},
        {"", "", QString(31, 'x'), "经手人最多30个字符"},
        {full200, full200, QString(30, 'x'), ""},
    };
    for (const auto &c : cases) {
        bills::BillHeader head = header(no, "S1", c.handler);
        head.note = c.note;
        head.zhaiyao = c.zhaiyao;
        try {
            store.callLine(head, line("A1", "1", "10", "块", "0"), bills::LineAction::Post, {}, true);
            EXPECT_TRUE(c.message.isEmpty());
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().startsWith(c.message) && !c.message.isEmpty()) << e.text().toStdString();
        }
        if (!c.message.isEmpty()) { // refused before the procedure: the bill's line is as the window left it
            EXPECT_EQ(db::fmtNum(value("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ?", {no})), "2");
        }
        if (c.handler.size() <= 30) {
            try {
                store.saveHeader(head);
                EXPECT_TRUE(c.message.isEmpty());
            } catch (const db::Error &e) {
                EXPECT_TRUE(e.text().startsWith(c.message) && !c.message.isEmpty()) << e.text().toStdString();
            }
        }
    }
    EXPECT_EQ(value("SELECT zhaiyao FROM store_bill WHERE bill_id = ?", {no}).toString(), full200);
}

TEST_F(BillsTest, AnEmptyStaffListSaysWhatToSetUpFirst)
{
    vextest::seed(db(), "DELETE FROM gz_zgjbxxb");
    TForm_lstuihuo1 w;
    w.show();
    vextest::click(&w, "BitBtn_new");
    vextest::click(&w, "Button5");
    EXPECT_TRUE(script().lastText().contains("部门设置") && script().lastText().contains("员工管理"))
        << script().lastText().toStdString();
    EXPECT_FALSE(w.EmployeePanel->isVisible());
    // Once someone is on the staff, the picker lists them.
    vextest::seed(db(), "INSERT INTO gz_zgjbxxb (zgh, xm) VALUES ('E2', '李四')");
    pick(&w, w.Edit_jsr, "Button5", w.EmployeePanel, "李");
    EXPECT_EQ(w.Edit_jsr->text(), "李四");
}

TEST_F(BillsTest, RemovingWithoutACurrentLineDoesNothing)
{
    TForm_plstore w;
    w.show();
    newBill(&w);
    vextest::click(&w, "BitBtn_Del");
    EXPECT_TRUE(script().messages().isEmpty());
}

TEST_F(BillsTest, TwoWindowsGetTwoNumbers)
{
    TForm_plstore a;
    TForm_store_xs1 b;
    a.show();
    b.show();
    newBill(&a);
    newBill(&b);
    addLine(&a, "A1", "1");
    addLine(&b, "A1", "1");
    ASSERT_FALSE(a.Edit_billno->text().isEmpty());
    ASSERT_FALSE(b.Edit_billno->text().isEmpty());
    EXPECT_NE(a.Edit_billno->text().section('_', 2), b.Edit_billno->text().section('_', 2));
}

TEST_F(BillsTest, TheListAndLoadBillAgreeOnAudit)
{
    TForm_plstore w;
    w.show();
    QStringList numbers;
    for (int i = 0; i < 2; ++i) {
        newBill(&w);
        addLine(&w, "A1", "1");
        numbers << w.Edit_billno->text();
    }
    vextest::click(&w, "BitBtn_shenhe");
    struct Case {
        QString state;
        QString filter;
        QStringList listed;
    };
    // Without a preset the list covers today; "%" is a text like any other.
    for (const Case &c : {Case{"全部", "", numbers}, Case{"已审核", "", {numbers[1]}}, Case{"未审核", "", {numbers[0]}},
                          Case{"全部", numbers[0].section('_', 2), {numbers[0]}}, Case{"全部", "%", {}}}) {
        vextest::choose(&w, "ComboBox_zhuangtai", c.state);
        vextest::type(w.Edit_cx_bill_id, c.filter);
        vextest::click(&w, "BitBtn_query");
        QStringList listed;
        for (int r = 0; r < w.ADOQ_cx->recordCount(); ++r)
            listed << w.ADOQ_cx->value(r, "bill_id").toString();
        EXPECT_EQ(listed, c.listed) << c.state.toStdString() << " / " << c.filter.toStdString();
    }
    // Double-clicking a listed bill loads it with the same audit state.
    vextest::choose(&w, "ComboBox_zhuangtai", "已审核");
    vextest::type(w.Edit_cx_bill_id, "");
    vextest::click(&w, "BitBtn_query");
    emit w.DBGridEh5->doubleClicked();
    EXPECT_EQ(w.Edit_billno->text(), numbers[1]);
    EXPECT_EQ(w.Label_shenhe->text(), "已审核");
}

TEST_F(BillsTest, LoadBillReadsTheStoredDateAndKeepsABillWhosePartnerIsGone)
{
    TForm_plstore w;
    w.show();
    newBill(&w);
    addLine(&w, "A1", "1");
    const QString no = w.Edit_billno->text();
    vextest::seed(db(), "UPDATE store_bill SET input_date = '2026-03-04 05:06:07' WHERE bill_id = ?", {no});
    vextest::seed(db(), "DELETE FROM provider WHERE provider_id = 'S1'");
    vextest::seed(db(), "UPDATE material_list SET class_id = 'ZZ' WHERE material_id = 'A1'");
    TForm_plstore other;
    other.LoadBill(no);
    EXPECT_EQ(other.Edit_billno->text(), no);
    EXPECT_EQ(other.DateTimePicker_billdate->dateTime(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(other.Edit_dwbh->text(), "S1");
    EXPECT_EQ(other.ADOQ4->recordCount(), 1);
}

TEST_F(BillsTest, TheCatalogueRefreshesThePickerOfItsOpener)
{
    // A stand-in for the catalogue dialog: it adds a goods when it opens.
    forms::registerForm(
        "TForm_xlpjmxb",
        [this](QWidget *owner) -> QWidget * {
            vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, cbhsfs, jj, avg_price, "
                                "current_num) VALUES ('N1', '新镜布', '0', 3, 3, 0)");
            return new QDialog(owner);
        },
        false, forms::ShowMode::Modal);
    TForm_pltuihuo older;
    TForm_plstore w;
    w.show();
    newBill(&w);
    vextest::type(w.Edit_cl_name, "镜布");
    vextest::click(&w, "Button4");
    ASSERT_EQ(w.ADOQ2->recordCount(), 1);
    script().modal([](QDialog *d) { d->reject(); });
    vextest::click(&w, "BitBtn_addsp");
    EXPECT_EQ(w.ADOQ2->recordCount(), 2);
    forms::unregisterAll();
}

TEST_F(BillsTest, EveryWindowOpensByItsClassName)
{
    bills::registerForms();
    struct Case {
        QString form;
        QString caption;
    };
    for (const Case &c : {Case{"TForm_plstore", "商品采购入库单"}, Case{"TForm_pltuihuo", "采购商品退货"},
                          Case{"TForm_plchuku", "商品批发出库处理"}, Case{"TForm_store_xs1", "商品零售出库"},
                          Case{"TForm_lstuihuo1", "商品销售退货"}, Case{"TForm_qkjl", "结帐记录"}}) {
        QString seen;
        script().modal([&](QDialog *d) { seen = d->objectName() + '|' + d->windowTitle(); });
        forms::open(c.form, nullptr, forms::ShowMode::Modal);
        EXPECT_EQ(seen, c.form.mid(1) + '|' + c.caption);
    }
    forms::unregisterAll();
}

TEST_F(BillsTest, ASaleMovedIntoAnotherYearMovesItsYearFigures)
{
    struct Case {
        const char *name;
        std::function<bills::BillWindow *()> make;
        const char *column; // the year column the line counts in
    };
    const Case cases[] = {
        {"wholesale_issue", [] { return static_cast<bills::BillWindow *>(new TForm_plchuku); }, "pifa"},
        {"retail_sale", [] { return static_cast<bills::BillWindow *>(new TForm_store_xs1); }, "bnxs"},
        {"sales_return", [] { return static_cast<bills::BillWindow *>(new TForm_lstuihuo1); }, "lstuihuo"},
    };
    const int year = value("SELECT curryear FROM factory_info").toInt();
    auto column = [&](const char *name) {
        return db::Decimal::fromVariant(
                   value(QStringLiteral("SELECT SUM(%1) FROM material_list_room WHERE room_id = 'K1' AND material_id = 'A1'")
                             .arg(QLatin1String(name))))
            .toString();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<bills::BillWindow> w(c.make());
        w->show();
        newBill(w.get());
        w->DateTimePicker_billdate->setDateTime(QDateTime(QDate(year, 1, 10), QTime(10, 0)));
        addLine(w.get(), "A1", "2");
        ASSERT_FALSE(w->Edit_billno->text().isEmpty()) << script().texts().join('|').toStdString();
        ASSERT_EQ(column(c.column), "2");
        const QString nmkc = column("nmkc");

        w->DateTimePicker_billdate->setDateTime(QDateTime(QDate(year - 1, 12, 31), QTime(10, 0)));
        vextest::click(w.get(), "BitBtn_save");
        EXPECT_EQ(script().lastText(), "单据保存成功!");
        EXPECT_EQ(column(c.column), "0");
        EXPECT_EQ(column("nmkc"), nmkc);
        const QString problems = accountsets::checkInvariants(db()).join('\n');
        EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();

        // Back into this year: the line counts there again.
        w->DateTimePicker_billdate->setDateTime(QDateTime(QDate(year, 2, 1), QTime(10, 0)));
        vextest::click(w.get(), "BitBtn_save");
        EXPECT_EQ(column(c.column), "2");
        EXPECT_TRUE(accountsets::checkInvariants(db()).isEmpty());
        vextest::click(w.get(), "BitBtn_new");
    }
}

// A bill's date lies in the years 1900 to 2099: a line of a bill dated outside them is refused, and so is saving a
// stored bill moved outside them; the first and last day of the range are taken.
TEST_F(BillsTest, ABillDateOutsideTheYears1900To2099IsRefused)
{
    struct Case {
        QDate date;
        bool taken;
    };
    const Case cases[] = {
        {QDate(1752, 9, 14), false}, {QDate(1899, 12, 31), false}, {QDate(2100, 1, 1), false},
        {QDate(9999, 12, 31), false}, {QDate(1900, 1, 1), true},     {QDate(2099, 12, 31), true},
    };
    const QString refused = QString::fromUtf8(bills::kBillDateRange);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        TForm_store_xs1 w;
        w.show();
        newBill(&w);
        // A new bill of that date.
        w.DateTimePicker_billdate->setDateTime(QDateTime(c.date, QTime(10, 0)));
        script().clear();
        addLine(&w, "A1", "1");
        EXPECT_EQ(script().texts().contains(refused), !c.taken) << script().texts().join('|').toStdString();
        EXPECT_EQ(vextest::count(db(), "store_bill", "SUBSTR(input_date, 1, 10) = ?", {c.date.toString(Qt::ISODate)}),
                  c.taken ? 1 : 0);
        // A stored bill of today moved to that date.
        vextest::click(&w, "BitBtn_new");
        newBill(&w);
        addLine(&w, "A1", "1");
        const QString no = w.Edit_billno->text();
        ASSERT_FALSE(no.isEmpty()) << script().texts().join('|').toStdString();
        w.DateTimePicker_billdate->setDateTime(QDateTime(c.date, QTime(10, 0)));
        script().clear();
        vextest::click(&w, "BitBtn_save");
        EXPECT_EQ(script().lastText(), c.taken ? QStringLiteral("单据保存成功!") : refused);
        EXPECT_EQ(value("SELECT SUBSTR(input_date, 1, 10) FROM store_bill WHERE bill_id = ?", {no}).toString()
                      == c.date.toString(Qt::ISODate),
                  c.taken);
    }
}

TEST_F(BillsTest, ASaleWhoseHandlerLeftTheStaffIsFinishedWithAnotherHandler)
{
    const std::function<bills::BillWindow *()> kinds[] = {
        [] { return static_cast<bills::BillWindow *>(new TForm_plchuku); },
        [] { return static_cast<bills::BillWindow *>(new TForm_store_xs1); },
        [] { return static_cast<bills::BillWindow *>(new TForm_lstuihuo1); },
    };
    vextest::seed(db(), "INSERT INTO gz_zgjbxxb (zgh, xm) VALUES ('E2', '李四')");
    for (const auto &make : kinds) {
        vextest::seed(db(), "INSERT INTO gz_zgjbxxb (zgh, xm) SELECT 'E1', '张三' WHERE NOT EXISTS "
                            "(SELECT 1 FROM gz_zgjbxxb WHERE zgh = 'E1')");
        std::unique_ptr<bills::BillWindow> w(make());
        w->show();
        SCOPED_TRACE(w->windowTitle().toStdString());
        newBill(w.get());
        addLine(w.get(), "A1", "1");
        const QString no = w->Edit_billno->text();
        ASSERT_FALSE(no.isEmpty()) << script().texts().join('|').toStdString();
        // While the handler is on the staff list the stored bill keeps them.
        EXPECT_TRUE(w->Edit_jsr->isReadOnly());
        EXPECT_FALSE(w->findChild<QPushButton *>("Button5")->isEnabled());

        vextest::seed(db(), "DELETE FROM gz_zgjbxxb WHERE zgh = 'E1'");
        std::unique_ptr<bills::BillWindow> other(make());
        other->show();
        other->LoadBill(no);
        EXPECT_TRUE(other->Edit_jsr->text().isEmpty());
        EXPECT_FALSE(other->Edit_jsr->isReadOnly());
        pick(other.get(), other->Edit_jsr, "Button5", other->EmployeePanel, "E2");
        EXPECT_EQ(other->Edit_jsr->text(), "李四");
        vextest::click(other.get(), "BitBtn_save");
        EXPECT_EQ(script().lastText(), "单据保存成功!");
        EXPECT_EQ(value("SELECT handle_man FROM store_bill WHERE bill_id = ?", {no}).toString(), "E2");
        vextest::click(other.get(), "BitBtn_shenhe");
        EXPECT_EQ(other->Label_shenhe->text(), "已审核") << script().texts().join('|').toStdString();
    }
    EXPECT_TRUE(accountsets::checkInvariants(db()).isEmpty());
}
