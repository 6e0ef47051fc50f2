// The request lens grids and goods lists driven as a clerk does: opened through the form registry with the head's
// header, supplier picked, cells and rows typed, checked, submitted, changed and submitted again, printed.
#include "optical/window_parts.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/picker.h"
#include "replenishment/request_windows.h"
#include "common/forms.h"
#include "tests/support/source_folder.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/printed.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

using namespace replenishment;

namespace {

// Report templates are read from the source tree's printtable folder, so the print steps need that
// folder present.
QString templatePath(const QString &name)
{
    return vextest::sourceFolder() + QStringLiteral("/printtable/") +
           name;
}

class RequestTest : public optest::OpticalTest {
protected:
    // Each test registers the forms before anything calls forms::create, then takes a fresh
    // purchase-request number that the test reuses for every window it opens.
    void SetUp() override
    {
        OpticalTest::SetUp();
        replenishment::registerForms();
        number = DocumentStore(db(), kPurchaseRequest).newNumber();
    }
    // The head's header: the requesting shop K2 asks the head company's room K1; no supplier yet.
    bills::BillHeader head(const QString &no) const
    {
        bills::BillHeader h;
        h.billNo = no;
        h.date = QDate(2026, 3, 9);
        h.roomName = QStringLiteral("门店");
        h.roomId = QStringLiteral("K2");
        h.handler = QStringLiteral("张三");
        h.note = QStringLiteral("三月补货");
        return h;
    }
    template <typename T>
    std::unique_ptr<T> open(const char *cls, const QString &no)
    {
        // Windows are built by class name through the form registry, so the name given must match
        // one registered in SetUp.
        auto *w = dynamic_cast<T *>(forms::create(QLatin1String(cls), nullptr));
        EXPECT_NE(w, nullptr) << cls;
        w->setHeader(head(no));
        // The source room K1 is set apart from the header; the purchase-request checks expect it
        // back as Edit_rkfbh and as buhuo_bill.roomout_id.
        w->setSource(QStringLiteral("总仓"), QStringLiteral("K1"));
        w->show();
        return std::unique_ptr<T>(w);
    }
    template <typename T>
    void pickSupplier(T *w)
    {
        vextest::type(w->Edit_dwname, QStringLiteral("明光"));
        // Lens grid windows and goods lists name their supplier search button and query
        // differently; if constexpr picks the pair by the window's base class at compile time.
        if constexpr (std::is_base_of_v<optical::LensGridWindow, T>) {
            vextest::click(w, "Button_xzdw");
            ASSERT_EQ(w->ADOQuery1->recordCount(), 1);
        } else {
            vextest::click(w, "Button10");
            ASSERT_EQ(w->ADOQ5->recordCount(), 1);
        }
        ASSERT_TRUE(w->Panel6->isVisible());
        // The search must find exactly one supplier, so choosing from the popup fills supplier
        // code 100000007.
        w->Panel6->choose();
        EXPECT_EQ(w->Edit_dwbh->text(), QStringLiteral("100000007"));
    }
    // The supplier picked, class 01, variety a1 and myopia chosen, and a fresh grid generated.
    void freshGrid(RequestLensGridWindow *w)
    {
        pickSupplier(w);
        vextest::choose(w, "ComboBox_dl", QString::fromUtf8("01|镜片"));
        // ComboBox_dlChange is called by hand after the class is chosen, before the variety combo
        // is chosen.
        w->ComboBox_dlChange();
        vextest::choose(w, "ComboBox_xh", QString::fromUtf8("a1|超薄"));
        vextest::choose(w, "ComboBox_js", QString::fromUtf8("近视"));
        // The answer is queued before the click, so the confirmation raised by generating the grid
        // is answered yes.
        script().answer(true);
        vextest::click(w, "Button_create");
    }
    void setCell(RequestLensGridWindow *w, const char *sphere, const char *column, const QString &text)
    {
        // Rows are keyed by sphere in jsds and columns by cylinder, so sphere 1.00 with column
        // s0050 is the cell of A; the row must exist before it is written.
        const int r = w->ADOQ1->find("jsds", QLatin1String(sphere));
        ASSERT_GE(r, 0);
        w->ADOQ1->setValue(r, QLatin1String(column), text);
        // postAll commits the edit to the dataset, so the following submit sees it.
        w->ADOQ1->postAll();
    }
    int lines(const QString &no) { return db::scalar(db(), "SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = ?", {no}).toInt(); }
    QString amountOf(const QString &no, const QString &goods)
    {
        return value("SELECT amount FROM buhuo_bill_list WHERE bill_id = ? AND material_id = ?", {no, goods});
    }
    // A, B and C are the codes of the cells this file fills: sphere 1.00 with s0050, 1.50 with
    // s0000 and 2.00 with s0025.
    const QString A = QStringLiteral("01_100000007_A1-1.00-0.50");
    const QString B = QStringLiteral("01_100000007_A1-1.50-0.00");
    const QString C = QStringLiteral("01_100000007_A1-2.00-0.25");
    QString number;
};

TEST_F(RequestTest, PurchaseRequestLensGridSubmittedChangedAndResubmitted)
{
    auto w = open<TForm_buhuo_nbplrk_jp>("TForm_buhuo_nbplrk_jp", number);
    EXPECT_EQ(w->Edit_rkfbh->text(), QStringLiteral("K1"));
    freshGrid(w.get());
    // A freshly generated myopia grid is expected to have 40 rows.
    ASSERT_EQ(w->ADOQ1->recordCount(), 40);
    setCell(w.get(), "1.00", "s0050", "2/25");
    setCell(w.get(), "1.50", "s0000", "3/30.5");

    script().answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("合法性校验完全通过!")));
    EXPECT_TRUE(w->Panel_msg->lines().contains(QString::fromUtf8("共有2个数据保存入库!")));
    // Five header columns joined: flag "1", plbz "1", plclass_id "01", plpzflag "a1" and
    // pljsysflag "0" give "1101a10".
    EXPECT_EQ(value("SELECT flag || plbz || plclass_id || plpzflag || pljsysflag FROM buhuo_bill WHERE bill_id = ?", {number}),
              QStringLiteral("1101a10"));
    // room_id is the requesting shop K2, roomout_id the source K1 set on opening, and provide_id
    // the picked supplier, giving "K2K1100000007".
    EXPECT_EQ(value("SELECT room_id || roomout_id || provide_id FROM buhuo_bill WHERE bill_id = ?", {number}),
              QStringLiteral("K2K1100000007"));
    // The stored date is today's date, not the header's 2026-03-09.
    EXPECT_EQ(value("SELECT input_date FROM buhuo_bill"), QDate::currentDate().toString(Qt::ISODate));
    // B's cell "3/30.5" is quantity 3 at price 30.5, so its line money is 3 × 30.5 = 91.5.
    EXPECT_EQ(value("SELECT fact_money FROM buhuo_bill_list WHERE material_id = ?", {B}), QStringLiteral("91.5"));
    EXPECT_EQ(value("SELECT note || unit || qj || zj FROM buhuo_bill_list WHERE material_id = ?", {A}),
              QString::fromUtf8("进货申请%1片-1.00-0.50").arg(number));
    // The quantities stay in the grid, the prices are stripped.
    EXPECT_EQ(cellText(w->grid(), "1.00", "s0050"), QStringLiteral("2"));

    // A second submit without prices is refused as a whole: the document keeps its lines.
    script().answer(true);
    // The cells still hold only quantities, so the first cell found without a price, A's, is named
    // and nothing is written.
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(QStringLiteral("球镜1.00柱镜0.50的编码%1的位置还没有填写价格或数量信息,提交失败!").arg(A)));
    EXPECT_EQ(lines(number), 2);
    // Quantities and prices that are no numbers (or no quantity) are refused the same way, naming the cell; on
    // SQLite a price it cannot keep to its last decimal is named so.
    std::vector<std::pair<const char *, const char *>> refused = {{"x/25", "的数量“x”不是大于0的数字,提交失败!"},
                                                                  {"0/25", "的数量“0”不是大于0的数字,提交失败!"},
                                                                  {"2/2,5", "的价格“2,5”不是数字,提交失败!"}};
    // Only SQLite adds the over-long price; other engines are not expected to refuse it.
    if (engine() == db::Engine::SQLite)
        refused.push_back({"2/33333333333333.33", "的价格“33333333333333.33”位数太多：SQLite 数据库不能精确保存它的"
                                                  "最后一位小数，请减少位数后重新输入！"});
    // For each bad cell, A's stored amount staying 2 from the first submit shows that the refusal
    // changed nothing.
    for (const auto &[cell, message] : refused) {
        setCell(w.get(), "1.00", "s0050", QString::fromUtf8(cell));
        // Clearing the script means hasText only sees messages from this round.
        script().clear();
        script().answer(true);
        vextest::click(w.get(), "Button_tj");
        EXPECT_TRUE(script().hasText(QStringLiteral("球镜1.00柱镜0.50的编码%1").arg(A) + QString::fromUtf8(message)))
            << cell;
        EXPECT_EQ(amountOf(number, A), QStringLiteral("2"));
    }

    // Changed: one cell emptied, one changed, one added; the removed cell's line leaves the document.
    setCell(w.get(), "1.50", "s0000", QString());
    setCell(w.get(), "1.00", "s0050", "5/25");
    setCell(w.get(), "2.00", "s0025", "1/40");
    script().clear();
    script().answer(true);
    vextest::click(w.get(), "Button_tj");
    // Emptying B's cell drops its line and adding C's cell adds one, so the count stays at 2 and
    // B's amount reads empty.
    EXPECT_EQ(lines(number), 2);
    EXPECT_EQ(amountOf(number, A), QStringLiteral("5"));
    EXPECT_EQ(amountOf(number, C), QStringLiteral("1"));
    EXPECT_EQ(amountOf(number, B), QString());
    // Resubmitting rewrites the same document; no second header appears.
    EXPECT_EQ(db::scalar(db(), "SELECT COUNT(*) FROM buhuo_bill").toInt(), 1);

    // Printed: the document's number, its supplier and its rooms' data.
    report::Report r;
    ASSERT_TRUE(r.load(templatePath(QStringLiteral("jp_plrk.frf"))));
    // The print must take the supplier from the stored document, so this typed name must not reach
    // the PDF.
    w->Edit_dwname->setText(QStringLiteral("别的单位")); // typed but not the document's
    w->PrepareReport(r);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("request.pdf"));
    ASSERT_TRUE(r.exportPdf(pdf));
    const QString text = vextest::pdfText(pdf, true);
    for (const QString &t : {number, QString::fromUtf8("明光镜片"), QString::fromUtf8("门店"), QString::fromUtf8("张三"),
                             QString::fromUtf8("申请日期")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("测试")));
    EXPECT_FALSE(text.contains(QString::fromUtf8("别的单位")));
    EXPECT_EQ(script().unexpected(), QStringList());
}

TEST_F(RequestTest, ReopenedGridShowsTheStoredRequestAndKeepsEachUsersRows)
{
    {
        // The inner scope destroys the first window before the same request is reopened.
        auto w = open<TForm_buhuo_nbplrk_jp>("TForm_buhuo_nbplrk_jp", number);
        freshGrid(w.get());
        setCell(w.get(), "1.00", "s0050", "2/25");
        script().answer(true);
        vextest::click(w.get(), "Button_tj");
        ASSERT_EQ(lines(number), 1);
    }
    // Another user's rows of the same request are theirs: generating and stripping never touch them.
    vextest::seed(db(), "INSERT INTO buhuo_jptypetmp (jsds, bill_id, room_id, userid, s0050) VALUES ('1.00', ?, 'F1', 'u2', '7/9')",
                  {number});
    // Reopening must restore supplier, class, variety and grid from what was stored, not from the
    // head's header.
    auto w = open<TForm_buhuo_nbplrk_jp>("TForm_buhuo_nbplrk_jp", number);
    EXPECT_EQ(w->Edit_dwbh->text(), QStringLiteral("100000007"));
    EXPECT_EQ(w->ComboBox_dl->currentText(), QString::fromUtf8("01|镜片"));
    EXPECT_EQ(w->ComboBox_xh->currentText(), QString::fromUtf8("a1|超薄"));
    // Index 0 is expected, as after the first window's pick.
    EXPECT_EQ(w->ComboBox_js->currentIndex(), 0);
    EXPECT_EQ(w->ADOQ1->recordCount(), 40);
    // A range that holds no filled cell sums to 0, not to an empty value.
    vextest::click(w.get(), "Button_addrange");
    const int g = w->ADOQ3->currentRow();
    // The range covers spheres 5.00 to 6.00 and cylinders 0 to 2, away from the only filled cell
    // at sphere 1.00.
    for (const auto &[f, v] : {std::pair{"q_begin", "5.00"}, {"q_end", "6.00"}, {"z_begin", "0"}, {"z_end", "2"},
                               {"jj", "10"}})
        w->ADOQ3->setValue(g, QLatin1String(f), QLatin1String(v));
    w->ADOQ3->postAll();
    vextest::click(w.get(), "Button2"); // 价格加载
    // With no filled cell in the range, both quantity and amount are stored as "0", not as an
    // empty value.
    EXPECT_EQ(value("SELECT sl FROM buhuo_jpjgtmp WHERE userid = 'admin'"), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT je FROM buhuo_jpjgtmp WHERE userid = 'admin'"), QStringLiteral("0"));
    vextest::click(w.get(), "Button8"); // 去除价格
    // Two answers are queued because regenerating over an existing grid is expected to ask twice.
    script().answer(true).answer(true);
    vextest::click(w.get(), "Button_create");
    // u2's row survives price stripping and regeneration, while admin's rows are rebuilt to the
    // full 40.
    EXPECT_EQ(value("SELECT s0050 FROM buhuo_jptypetmp WHERE userid = 'u2'"), QStringLiteral("7/9"));
    EXPECT_EQ(db::scalar(db(), "SELECT COUNT(*) FROM buhuo_jptypetmp WHERE userid = 'admin'").toInt(), 40);
}

TEST_F(RequestTest, PurchaseRequestGoodsListSubmittedChangedAndResubmitted)
{
    const QString F1 = QStringLiteral("06_100000007_3_AB_K0_C1"), F2 = QStringLiteral("06_100000007_3_AB_K1_C2");
    // Both frame codes are seeded as class 06 goods before the list can map rows onto them.
    goods(F1, "06");
    goods(F2, "06");
    auto w = open<TForm_buhuo_nbplrk_jj>("TForm_buhuo_nbplrk_jj", number);
    pickSupplier(w.get());
    vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("06|镜架"));
    w->ComboBox_dlChange();
    vextest::choose(w.get(), "ComboBox_cp", QString::fromUtf8("3|金属架"));
    // Each row is added, filled and posted so the list holds it before the submit; model "ab" with
    // rim and colour picks the code, with C1 giving F1 and C2 giving F2.
    auto addRow = [&](const char *rim, const char *colour, const char *qty, const char *price) {
        vextest::click(w.get(), "Button_add");
        const int r = w->ADOQ1->currentRow();
        for (const auto &[f, v] : {std::pair{"jjxh", "ab"}, {"kuangjia", rim}, {"sehao", colour}, {"shuliang", qty},
                                   {"danjia", price}})
            w->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
        w->ADOQ1->postAll();
    };
    addRow("全框", "C1", "2", "50");
    addRow("半框", "C2", "1", "80");
    script().answer(true);
    vextest::click(w.get(), "Button2");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("提交完成!")));
    EXPECT_EQ(lines(number), 2);
    EXPECT_EQ(value("SELECT unit FROM buhuo_bill_list WHERE material_id = ?", {F2}), QString::fromUtf8("只"));
    // One frame at 80 gives line money 1 × 80 = 80.
    EXPECT_EQ(value("SELECT fact_money FROM buhuo_bill_list WHERE material_id = ?", {F2}), QStringLiteral("80"));
    // plclass_id "06", plpzflag "3" from the chosen model and roomout_id K1 join to "063K1".
    EXPECT_EQ(value("SELECT plclass_id || plpzflag || roomout_id FROM buhuo_bill"), QStringLiteral("063K1"));

    // A row with a price that is no number is refused before anything changes, and "提交完成!" is not shown.
    const int r = w->ADOQ1->find("sehao", "C2");
    // "8o" is not a number; F2's money staying 80 shows the refused submit wrote nothing.
    w->ADOQ1->setValue(r, "danjia", "8o");
    w->ADOQ1->postAll();
    script().clear();
    script().answer(true);
    vextest::click(w.get(), "Button2");
    EXPECT_FALSE(script().hasText(QString::fromUtf8("提交完成!")));
    EXPECT_EQ(value("SELECT fact_money FROM buhuo_bill_list WHERE material_id = ?", {F2}), QStringLiteral("80"));

    // The row removed, the other changed: the document holds exactly the list.
    w->ADOQ1->setCurrentRow(w->ADOQ1->find("sehao", "C2"));
    // With C2 deleted and C1 changed to 4, the resubmit must leave exactly one line, F1 at 4.
    vextest::click(w.get(), "Button7"); // 删一行
    const int r1 = w->ADOQ1->find("sehao", "C1");
    w->ADOQ1->setValue(r1, "shuliang", "4");
    w->ADOQ1->postAll();
    script().clear();
    script().answer(true);
    vextest::click(w.get(), "Button2");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("提交完成!")));
    EXPECT_EQ(lines(number), 1);
    EXPECT_EQ(amountOf(number, F1), QStringLiteral("4"));

    report::Report rep;
    ASSERT_TRUE(rep.load(templatePath(QStringLiteral("jj_plrk.frf"))));
    w->PrepareReport(rep);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("list.pdf"));
    ASSERT_TRUE(rep.exportPdf(pdf));
    const QString text = vextest::pdfText(pdf, true);
    // The printed list must carry the number, the supplier's name and the purchase-date label.
    for (const QString &t : {number, QString::fromUtf8("明光镜片"), QString::fromUtf8("采购日期")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("测试")));
    EXPECT_EQ(script().unexpected(), QStringList());
}

TEST_F(RequestTest, SubmitRefusedForDocumentsTheListMayNotWrite)
{
    const QString F1 = QStringLiteral("06_100000007_3_AB_K0_C1");
    goods(F1, "06");
    // A stored document of this number holding one line of F1 (or of a lens).
    auto stored = [&](const QString &kind, bool batch, const QString &cls, const QString &goodsCode) {
        bills::BillHeader h;
        h.billNo = number;
        h.flag = kind;
        h.roomId = QStringLiteral("K2");
        h.otherRoomId = QStringLiteral("K1");
        h.batch = batch;
        h.classCode = cls;
        bills::BillLine l;
        l.materialId = goodsCode;
        l.amount = db::Decimal::fromInt(1);
        DocumentStore s(db(), kind);
        db::Transaction t(db());
        vextest::Seeding seeding(db());
        s.ensureHeader(h);
        s.replaceLines(number, {l});
        t.commit();
    };
    const QString notGoods = QString::fromUtf8("本单据不是镜架的批量入库,无法进行格式转换,过程执行失败1!");
    struct Case {
        const char *what;
        std::function<void()> prepare;
        QString message;
        QString keptGoods;
    };
    // Each case stores a document the list may not overwrite: one already imported by a store
    // bill, one of the transfer-in kind, one not written as a batch, and one of lenses.
    const Case cases[] = {
        {"imported",
         [&] {
             stored(kPurchaseRequest, true, QStringLiteral("06"), F1);
             vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, import_bill_id, jzflag) "
                                 "VALUES ('F1_1_900', '1', 'NR', 'K2', '2026-03-10', ?, '0')",
                           {number});
         },
         QStringLiteral("单据%1已经导入,不能修改!").arg(number), F1},
        {"of another kind", [&] { stored(kTransferInRequest, true, QStringLiteral("06"), F1); },
         QStringLiteral("单据编号%1已经被另一种单据使用,不能写入本单据!").arg(number), F1},
        {"written line by line", [&] { stored(kPurchaseRequest, false, QString(), F1); }, notGoods, F1},
        {"of lenses", [&] { stored(kPurchaseRequest, true, QStringLiteral("01"), A); }, notGoods, A},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The tables are emptied before each case so no earlier case's rows decide this one.
        for (const char *t : {"store_bill", "buhuo_bill_list", "buhuo_bill", "buhuo_jjtypetmp"})
            vextest::seed(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        c.prepare();
        auto w = open<TForm_buhuo_nbplrk_jj>("TForm_buhuo_nbplrk_jj", number);
        pickSupplier(w.get());
        vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("06|镜架"));
        w->ComboBox_dlChange();
        vextest::choose(w.get(), "ComboBox_cp", QString::fromUtf8("3|金属架"));
        vextest::click(w.get(), "Button_add");
        const int r = w->ADOQ1->currentRow();
        // The list tries to write 9 of F1; the stored line keeping amount 1 shows the refusal left
        // the document as it was.
        for (const auto &[f, v] : {std::pair{"jjxh", "ab"}, {"kuangjia", "全框"}, {"sehao", "C1"}, {"shuliang", "9"},
                                   {"danjia", "50"}})
            w->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
        w->ADOQ1->postAll();
        script().clear();
        script().answer(true);
        vextest::click(w.get(), "Button2");
        EXPECT_TRUE(script().hasText(c.message)) << c.message.toStdString();
        EXPECT_FALSE(script().hasText(QString::fromUtf8("提交完成!")));
        EXPECT_EQ(lines(number), 1);
        EXPECT_EQ(amountOf(number, c.keptGoods), QStringLiteral("1"));
        // Closing the window before the next case keeps its grid rows from carrying over.
        w->close();
    }
}

TEST_F(RequestTest, HeaderAndSourceComeFromTheHeadsHeader)
{
    bills::BillHeader head;
    head.billNo = number;
    head.roomName = QString::fromUtf8("门店");
    head.roomId = QStringLiteral("K2");
    head.otherRoomName = QString::fromUtf8("总仓");
    head.otherRoomId = QStringLiteral("K1");
    head.sourceBill = QStringLiteral("F1_6_3");
    head.handler = QString::fromUtf8("李四");
    head.note = QString::fromUtf8("周末补货");
    // No setSource here: the source room and source bill come only from the head's header.
    auto *w = dynamic_cast<TForm_buhuo_nbplrk_jp *>(forms::create(QStringLiteral("TForm_buhuo_nbplrk_jp"), nullptr));
    ASSERT_NE(w, nullptr);
    w->setHeader(head);
    w->show();
    EXPECT_EQ(w->Edit_djbh->text(), number);
    EXPECT_EQ(w->Edit_jsr->text(), QString::fromUtf8("李四"));
    EXPECT_EQ(w->Edit_rkkfname->text(), QString::fromUtf8("总仓"));
    EXPECT_EQ(w->Edit_rkfbh->text(), QStringLiteral("K1"));
    EXPECT_EQ(w->Edit_ck_billno->text(), QStringLiteral("F1_6_3"));
    // documentHeader hands back the same rooms and source bill, so what the window writes matches
    // what it was opened with.
    const bills::BillHeader h = w->documentHeader();
    EXPECT_EQ(h.roomId + h.otherRoomId + h.sourceBill, QStringLiteral("K2K1F1_6_3"));
    w->close();
}

TEST_F(RequestTest, TransferInRequestWritesKindA)
{
    const QString no = DocumentStore(db(), kTransferInRequest).newNumber();
    auto w = open<TForm_buhuo_nbdbr_jp>("TForm_buhuo_nbdbr_jp", no);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("内部镜片调拨入申请单"));
    // The bill number typed as the source is stored as roomout_bill_id, and the transfer-in kind
    // writes flag "A", giving "AF1_B_12".
    vextest::type(w->Edit_ck_billno, QStringLiteral("F1_B_12"));
    freshGrid(w.get());
    setCell(w.get(), "1.00", "s0050", "2/25");
    script().answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_EQ(value("SELECT flag || roomout_bill_id FROM buhuo_bill WHERE bill_id = ?", {no}), QStringLiteral("AF1_B_12"));
    // Transfer-in lines carry this kind's own note text followed by the number.
    EXPECT_EQ(value("SELECT note FROM buhuo_bill_list WHERE bill_id = ?", {no}), QString::fromUtf8("调入申请") + no);
    EXPECT_EQ(script().unexpected(), QStringList());
}

// A line the set cannot keep in the purchase request's lens grid and goods list: on SQLite 检验 lists it and 提交
// refuses it in the head windows' words, with no document written; PostgreSQL stores the line's money exactly.
TEST_F(RequestTest, PurchaseRequestRefusesALineTheSetCannotKeep)
{
    // Only SQLite is expected to refuse; other engines must store the money exactly.
    const bool sqlite = engine() == db::Engine::SQLite;
    goods(optest::F, "06");
    // Quantity 7 at 411522630041.15 gives line money 7 × 411522630041.15 = 2880658410288.05.
    const QString line = optest::unkeptLineText("7", "411522630041.15", "2880658410288.05");
    struct Case {
        const char *window;
        QString goods, refusal; // refusal: what 检验 lists and 提交 says on SQLite
    };
    const Case cases[] = {
        {"TForm_buhuo_nbplrk_jp", A, QStringLiteral("球镜1.00柱镜0.50的编码") + A + QStringLiteral("：") + line},
        {"TForm_buhuo_nbplrk_jj", optest::F, QStringLiteral("型号ab色号C1：") + line},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        const QString no = DocumentStore(db(), kPurchaseRequest).newNumber();
        std::unique_ptr<TForm_buhuo_nbplrk_jp> grid;
        std::unique_ptr<TForm_buhuo_nbplrk_jj> list;
        // The goods code picks the window: A goes through the lens grid, F through the goods list,
        // and the other pointer stays null.
        if (c.goods == A) {
            grid = open<TForm_buhuo_nbplrk_jp>(c.window, no);
            freshGrid(grid.get());
            setCell(grid.get(), "1.00", "s0050", QStringLiteral("7/411522630041.15"));
        } else {
            list = open<TForm_buhuo_nbplrk_jj>(c.window, no);
            pickSupplier(list.get());
            vextest::choose(list.get(), "ComboBox_dl", QString::fromUtf8("06|镜架"));
            list->ComboBox_dlChange();
            vextest::choose(list.get(), "ComboBox_cp", QString::fromUtf8("3|金属架"));
            vextest::click(list.get(), "Button_add");
            const int r = list->ADOQ1->currentRow();
            for (const auto &[f, v] : {std::pair{"jjxh", "ab"}, {"kuangjia", "全框"}, {"sehao", "C1"},
                                       {"shuliang", "7"}, {"danjia", "411522630041.15"}})
                list->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
            list->ADOQ1->postAll();
        }
        // checkThenSubmit is handed both pointers, one of them null, and runs the check and then
        // the submit.
        const optest::CheckedAndSubmitted r = optest::checkThenSubmit(grid.get(), list.get(), script(), 1);
        EXPECT_EQ(r.listed.contains(c.refusal), sqlite) << r.listed.join('|').toStdString();
        if (sqlite) {
            EXPECT_EQ(r.said, c.refusal) << r.told.toStdString();
            // On SQLite the refusal leaves neither header nor lines for the number.
            EXPECT_EQ(vextest::count(db(), "buhuo_bill", "bill_id = ?", {no}), 0);
            EXPECT_EQ(lines(no), 0);
        } else {
            // Without the SQLite refusal, the line keeps the full product to the cent.
            EXPECT_EQ(value("SELECT fact_money FROM buhuo_bill_list WHERE bill_id = ? AND material_id = ?", {no, c.goods}),
                      QStringLiteral("2880658410288.05"));
        }
    }
}

} // namespace
