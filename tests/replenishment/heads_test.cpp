// The replenishment head windows and the product picker, driven as a user would: numbers, single lines, deletion,
// the imported lock, the dispatch stock check, the picker filling a return list, the internal return take-over and
// a shipment through its minimal head.
#include "bills/bill_store.h"
#include "optical/posting.h"
#include "optical/window_parts.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "replenishment/heads.h"
#include "replenishment/picker.h"
#include "replenishment/replenishment.h"
#include "replenishment/shipment_members.h"
#include "common/forms.h"
#include "tests/support/source_folder.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/printed.h"
#include "platform/ui/ui.h"
#include "tests/support/seeding.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QStandardPaths>

using namespace replenishment;
using vextest::click;

namespace {

// Three goods ids that differ only after their last underscore; all three carry 100000007 between
// underscores, which the picker tests rely on when they search by that supplier.
const QString A = QStringLiteral("01_100000007_A1-1.00-0.50");
const QString B = QStringLiteral("01_100000007_A1-1.50-0.00");
const QString C = QStringLiteral("01_100000007_A1-2.00-0.25");

// Builds on the optical fixture. It adds a third room and small helpers that fill a head window
// the way a user would, then read back row counts and the messages the UI script recorded.
class HeadsTest : public optest::OpticalTest {
protected:
    void SetUp() override
    {
        OpticalTest::SetUp();
        // K3 is the second destination in the dispatch test and the wrong source room in the
        // internal return test.
        vextest::seed(db(), "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K3', '二店', '01')");
    }
    // Finds a line edit under the window by object name and sets its text, as typing would.
    static void set(QWidget *w, const char *name, const QString &text)
    {
        vextest::find<QLineEdit>(w, QLatin1String(name))->setText(text);
    }
    // The header of a room-to-room document: own room, other room, handler.
    static void header(ReplenishmentHead *w, const QString &room, const QString &other)
    {
        set(w, "Edit_kfbh", room);
        set(w, "Edit_kfname", room == QLatin1String("K1") ? QStringLiteral("总仓") : QStringLiteral("门店"));
        // These two boxes are public members reached directly, while the others go by object name.
        // Both get the room id, so the other-room name box holds an id, not a name. Only K1 gets
        // the first room name above; any other id gets the second, and the shortage messages below
        // expect that name.
        w->Edit_ckkfbh->setText(other);
        w->Edit_ckkf->setText(other);
        set(w, "Edit_jsr", QStringLiteral("张三"));
    }
    // One attempt to add a goods line. Quantity and price strings are passed as typed, including
    // empty or non-numeric text, so a refusal shows up only as a recorded message.
    static void line(QWidget *w, const QString &goods, const QString &qty, const QString &price)
    {
        set(w, "Edit_cl_bh", goods);
        set(w, "Edit_cl_name", goods);
        set(w, "Edit_cl_amount", qty);
        set(w, "Edit_cl_dj", price);
        click(w, "BitBtn_Add");
    }
    // Writes one stock row per batch straight into the room table. The tests rely on a room's
    // stock being the sum over its batches, e.g. P1 3 + P2 2 = 5.
    void stockRow(const QString &room, const QString &goods, const QString &batch, int qty)
    {
        vextest::seed(db(), "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num) VALUES (?, ?, ?, ?)",
                      {room, goods, batch, qty});
    }
    // Counts the saved lines of a document; the tests use it to prove that a refused action wrote
    // nothing.
    int lines(const QString &billNo)
    {
        return vextest::count(db(), "buhuo_bill_list", "bill_id = ?", {billNo});
    }
    // Every message text the current UI script has recorded so far, in the order shown.
    QStringList messages() const
    {
        return ui::Script::current()->texts();
    }
    // Substring match over all recorded messages, so a message from earlier in the same test also
    // satisfies it. Checks that need the latest message read script().messages().last() instead.
    bool said(const QString &text) const
    {
        for (const QString &m : messages())
            if (m.contains(text))
                return true;
        return false;
    }
};

} // namespace

// Two windows opened before any save must be offered different numbers, both with the BHF1_1_
// prefix.
TEST_F(HeadsTest, PurchaseRequestLinesAreAddedChangedAndDeleted)
{
    TForm_buhuo_nbcgrk w;
    w.show();
    TForm_buhuo_nbcgrk other;
    other.show();
    const QString no = w.Edit_billno->text();
    EXPECT_TRUE(no.startsWith(QStringLiteral("BHF1_1_"))) << no.toStdString();
    EXPECT_NE(no, other.Edit_billno->text()) << "two windows offered one number";

    // The same room on both sides is refused before any write.
    header(&w, QStringLiteral("K2"), QStringLiteral("K2"));
    // Own room K2 and other room K2: the add is refused, and no header row exists afterwards
    // (checked on the next lines).
    line(&w, A, QStringLiteral("2"), QStringLiteral("30"));
    EXPECT_TRUE(said(QStringLiteral("不能从相同单位采购,请重新选择")));
    EXPECT_EQ(vextest::count(db(), "buhuo_bill"), 0);

    // Same window, same number, now with K1 as the other room, so the following lines are
    // accepted.
    header(&w, QStringLiteral("K2"), QStringLiteral("K1"));
    line(&w, A, QStringLiteral("2"), QStringLiteral("30.5"));
    line(&w, B, QString(), QString()); // empty quantity and price count as 0
    // A second line for A is refused as a duplicate, so A's line keeps 2 × 30.5.
    line(&w, A, QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_TRUE(said(QStringLiteral("本单据已经包括该产品！")));
    // The box is the refusal's: the bill store gives this one as an information box.
    EXPECT_EQ(script().messages().last().kind, QStringLiteral("info"));
    EXPECT_EQ(script().messages().last().caption, ui::kInfo);
    // 价格标准 fills the price of the chosen goods from its basis.
    vextest::seed(db(), "UPDATE material_list SET jj = 7, phjg = 9.5 WHERE material_id = ?", {C});
    set(&w, "Edit_cl_bh", C);
    // With jj = 7 and phjg = 9.5 seeded, index 3 must pick phjg, because the price box is expected
    // to show 9.5. The slot is then called by hand and reads the goods id typed just before.
    w.ComboBox_jgbz->setCurrentIndex(3);
    w.PriceBasisChanged();
    EXPECT_EQ(w.Edit_cl_dj->text(), QStringLiteral("9.5"));
    // A quantity of "x" is refused as not a number that is at least 0.
    line(&w, C, QStringLiteral("x"), QStringLiteral("1"));
    EXPECT_TRUE(said(QStringLiteral("数量必须是不小于0的数字")));
    // On SQLite a quantity, a price or their money it cannot keep to its last decimal is named so, in its box, and
    // adds no line.
    if (engine() == db::Engine::SQLite) {
        // 16 significant digits, more than a double keeps exactly. The third case never types a
        // long number: 7 × 1234567890123.45 = 8641975230864.15, and it is that money that is
        // refused.
        const QString longAmount = QStringLiteral("33333333333333.33");
        const struct {
            QString qty, price, label, shown;
            QLineEdit *box;
        } refused[] = {{longAmount, "1", "数量", longAmount, w.Edit_cl_amount},
                       {"1", longAmount, "单价", longAmount, w.Edit_cl_dj},
                       {"7", "1234567890123.45", "数量“7”乘单价“1234567890123.45”的金额", "8641975230864.15",
                        w.Edit_cl_amount}};
        for (const auto &r : refused) {
            SCOPED_TRACE(r.label.toStdString());
            line(&w, C, r.qty, r.price);
            // The message names the value's label and the value as shown. For the product case
            // that is the computed money, not either typed figure.
            EXPECT_EQ(script().lastText(),
                      QStringLiteral("%1“%2”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！")
                          .arg(r.label, r.shown));
            // Focus returns to the box holding the offending value; for the money case that is the
            // quantity box.
            EXPECT_EQ(w.focusWidget(), r.box);
        }
    }
    // Once the first line is saved, the number box is disabled, so the stored number cannot be
    // retyped.
    EXPECT_FALSE(w.Edit_billno->isEnabled());
    // Only A and B were saved; the duplicate, the "x" quantity and the over-long values added
    // nothing.
    EXPECT_EQ(lines(no), 2);
    // 61 = 2 × 30.5, from A's first line; the refused 1 × 1 attempt did not change it.
    EXPECT_EQ(value("SELECT fact_money FROM buhuo_bill_list WHERE bill_id = ? AND material_id = ?", {no, A}),
              QStringLiteral("61"));
    // "1" + "K1" + "K1" + "K2": the other room is stored both as roomout_id and as provide_id, and
    // the own room as room_id.
    EXPECT_EQ(value("SELECT flag || roomout_id || provide_id || room_id FROM buhuo_bill WHERE bill_id = ?", {no}),
              QStringLiteral("1K1K1K2"));
    // A date-only string of ten characters, matching the ISO date shown in the list entry below.
    EXPECT_EQ(value("SELECT input_date FROM buhuo_bill WHERE bill_id = ?", {no}).size(), 10);

    // 删除明细 of the current row.
    w.ADOQ4->locate(QStringLiteral("material_id"), B);
    script().answer(true);
    click(&w, "BitBtn_Del");
    EXPECT_EQ(lines(no), 1);

    // The list holds it; a double-click in a fresh window loads it.
    TForm_buhuo_nbcgrk reader;
    reader.show();
    click(&reader, "BitBtn_query");
    ASSERT_EQ(reader.ListBox1->count(), 1);
    // The other room's name comes before the own room's. Both are room names, although the
    // other-room box was given the id K1, so the list reads names from stored data rather than
    // from the boxes.
    EXPECT_EQ(reader.ListBox1->item(0)->text(),
              no + QStringLiteral("|总仓-门店/") + QDate::currentDate().toString(Qt::ISODate));
    reader.ListBox1->setCurrentRow(0);
    // The double-click slot is called directly. It loads the header and the single remaining line,
    // since B was deleted.
    reader.ListDoubleClicked();
    EXPECT_EQ(reader.Edit_ckkfbh->text(), QStringLiteral("K1"));
    EXPECT_EQ(reader.ADOQ4->recordCount(), 1);

    // Print to a PDF: the document's own figures.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        // The report template is copied into a printtable folder under the test's program folder,
        // where the print is expected to find it.
        vextest::ProgramFolder folder;
        QDir().mkpath(folder.file("printtable"));
        ASSERT_TRUE(QFile::copy(vextest::sourceFolder() + QStringLiteral("/printtable/jp_nbrk.frf"),
                                folder.file("printtable/jp_nbrk.frf")));
        const QString pdf = folder.file("request.pdf");
        // The script answers the file question with the PDF path. The preview's handler exports
        // it, then closes the preview.
        script().file(pdf).modal([](QDialog *preview) {
            click(preview, "PdfButton");
            preview->reject();
        });
        click(&reader, "BitBtn_print");
        const QString text = vextest::pdfText(pdf);
        for (const QString &expected : {QStringLiteral("内部进货申请单"), no, QStringLiteral("来源库房：总仓"), A,
                                        QStringLiteral("61.00")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();
        EXPECT_FALSE(text.contains(B)) << "a deleted line was printed";
    }

    // 删除单据 of a number that is a transfer-in request deletes nothing.
    DocumentStore s(db(), kTransferInRequest);
    bills::BillHeader h;
    h.billNo = QStringLiteral("BHF1_A_900");
    h.flag = kTransferInRequest;
    h.roomId = QStringLiteral("K2");
    h.otherRoomId = QStringLiteral("K1");
    bills::BillLine l;
    l.materialId = A;
    // One line is left under that number, checked again after the refused deletion.
    s.addLine(h, l);
    TForm_buhuo_nbcgrk deleter;
    deleter.show();
    set(&deleter, "Edit_billno", h.billNo);
    click(&deleter, "BitBtn9");
    // The refusal is reported and the foreign document's line is still there.
    EXPECT_TRUE(said(kNoSuchDocument));
    EXPECT_EQ(lines(h.billNo), 1);

    // The reader holds the real request. After confirmation, header and lines are gone, and the
    // number box is re-enabled with a new number.
    script().answer(true);
    click(&reader, "BitBtn9");
    EXPECT_TRUE(said(QStringLiteral("删除成功!")));
    EXPECT_EQ(vextest::count(db(), "buhuo_bill", "bill_id = ?", {no}), 0);
    EXPECT_EQ(lines(no), 0);
    EXPECT_TRUE(reader.Edit_billno->isEnabled());
    EXPECT_NE(reader.Edit_billno->text(), no);
}

// A request counts as imported once a store bill names it in import_bill_id. From then on adding,
// deleting a line and deleting the document are all refused.
TEST_F(HeadsTest, ImportedRequestRefusesChangeAndDeletion)
{
    TForm_buhuo_nbdbr w;
    w.show();
    const QString no = w.Edit_billno->text();
    // This head numbers its documents with the BHF1_A_ prefix.
    EXPECT_TRUE(no.startsWith(QStringLiteral("BHF1_A_")));
    header(&w, QStringLiteral("K2"), QStringLiteral("K1"));
    line(&w, A, QStringLiteral("2"), QStringLiteral("30"));
    ASSERT_EQ(lines(no), 1);
    // This stored bill's import_bill_id is the request's number, and that alone is what locks the
    // request.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, import_bill_id, jzflag) VALUES "
                        "('F1_A_1', 'A', 'DR', 'K2', '2026-03-10', ?, '0')",
                  {no});

    // Adding a new goods line to the imported request is refused.
    line(&w, B, QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_TRUE(said(QStringLiteral("已经导入,不能修改!")));
    // Both the line deletion and the document deletion are confirmed, yet the line count stays 1,
    // so the lock is checked after the user's confirmation.
    w.ADOQ4->first();
    script().answer(true);
    click(&w, "BitBtn_Del");
    script().answer(true);
    click(&w, "BitBtn9");
    EXPECT_TRUE(said(QStringLiteral("已经导入,不能删除!")));
    EXPECT_FALSE(said(QStringLiteral("删除成功!")));
    EXPECT_EQ(lines(no), 1);

    // The list marks an imported request with a suffix after "|".
    click(&w, "BitBtn_query");
    ASSERT_EQ(w.ListBox1->count(), 1);
    EXPECT_TRUE(w.ListBox1->item(0)->text().endsWith(QStringLiteral("|已导入")));
}

// Room K1 holds 5 of A in total. An open dispatch from K1 reduces what a later dispatch from K1
// may take.
TEST_F(HeadsTest, DispatchShortageCountsOtherOpenDispatchesOfTheRoom)
{
    // Stock of A in K1: two batches, 3 + 2.
    stockRow(QStringLiteral("K1"), A, QStringLiteral("P1"), 3);
    stockRow(QStringLiteral("K1"), A, QStringLiteral("P2"), 2);

    TForm_buhuo_nbdbc first;
    first.show();
    header(&first, QStringLiteral("K1"), QStringLiteral("K2"));
    // The first dispatch takes 3 and stays open.
    line(&first, A, QStringLiteral("3"), QStringLiteral("10"));
    ASSERT_EQ(lines(first.Edit_billno->text()), 1);

    TForm_buhuo_nbdbc second;
    second.show();
    header(&second, QStringLiteral("K1"), QStringLiteral("K3"));
    // 5 in stock − 3 held by the first open dispatch = 2 left, so a request for 3 is refused,
    // naming 2.
    line(&second, A, QStringLiteral("3"), QStringLiteral("10"));
    EXPECT_TRUE(said(QStringLiteral("*总仓*库房现有产品库存只剩2,出库数量过大，操作中止！")));
    // This refusal is shown as a plain box, unlike the duplicate-goods refusal's information box.
    EXPECT_EQ(script().messages().last().kind, QStringLiteral("plain"));
    // No header was written for the refused first line, and the price box is expected to be empty
    // afterwards.
    EXPECT_EQ(vextest::count(db(), "buhuo_bill", "bill_id = ?", {second.Edit_billno->text()}), 0);
    EXPECT_TRUE(second.Edit_cl_dj->text().isEmpty());
    // 2 is exactly what is left (5 − 3), so it is accepted.
    line(&second, A, QStringLiteral("2"), QStringLiteral("10"));
    EXPECT_EQ(lines(second.Edit_billno->text()), 1);

    // Goods the room does not keep count as stock 0; a dispatch taken over no longer holds its goods.
    line(&second, B, QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_TRUE(said(QStringLiteral("库存只剩0,")));
    // A store bill that imports the first dispatch takes it over. After this its 3 no longer count
    // against K1's stock.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, import_bill_id, jzflag) VALUES "
                        "('F1_B_1', 'B', 'DC', 'K3', '2026-03-10', ?, '0')",
                  {first.Edit_billno->text()});
    // 3 = 5 − 2, the 2 on the second dispatch; the taken-over first dispatch is no longer
    // subtracted.
    EXPECT_EQ(availableStock(db(), QStringLiteral("K1"), A, QStringLiteral("BHF1_B_new"), true).toString(),
              QStringLiteral("3"));
}

TEST_F(HeadsTest, PickerFillsAReturnToManufacturerList)
{
    replenishment::registerHeads(); // 选择产品 opens the picker through the registry
    goods(QStringLiteral("06x100000007x9"), QStringLiteral("06")); // the supplier code, not between "_"
    // A has 5 over two batches; B, C and the goods without underscores have 4 each.
    stockRow(QStringLiteral("K1"), A, QStringLiteral("P1"), 3);
    stockRow(QStringLiteral("K1"), A, QStringLiteral("P2"), 2);
    stockRow(QStringLiteral("K1"), B, QStringLiteral(""), 4);
    stockRow(QStringLiteral("K1"), C, QStringLiteral(""), 4);
    stockRow(QStringLiteral("K1"), QStringLiteral("06x100000007x9"), QStringLiteral(""), 4);

    TForm_buhuo_pltuihuo w;
    w.show();
    const QString no = w.Edit_billno->text();
    // This head numbers its documents with the BHF1_2_ prefix.
    EXPECT_TRUE(no.startsWith(QStringLiteral("BHF1_2_")));
    set(&w, "Edit_kfbh", QStringLiteral("K1"));
    set(&w, "Edit_kfname", QStringLiteral("总仓"));
    set(&w, "Edit_dwbh", QStringLiteral("100000007"));
    set(&w, "Edit_dwname", QStringLiteral("明光镜片"));
    set(&w, "Edit_jsr", QStringLiteral("李四"));

    // The handler is queued before the button that opens the picker (clicked further down), and it
    // runs while the picker dialog is open.
    script().modal([&](QDialog *d) {
        auto *p = dynamic_cast<TForm_thcpxz *>(d);
        ASSERT_NE(p, nullptr);
        // The picker receives the head's document number.
        EXPECT_EQ(p->Edit_billno->text(), no);
        // A class text that is not a number is refused.
        p->ComboBox_dl->setEditText(QStringLiteral("镜片"));
        click(p, "BitBtn_query");
        EXPECT_TRUE(said(QStringLiteral("不是数字编码")));
        p->ComboBox_dl->setEditText(QString());
        click(p, "BitBtn_query");
        // Once per goods, stock summed over its batches; "_" of the supplier pattern is no wildcard.
        ASSERT_EQ(p->ADOQ1->recordCount(), 3);
        EXPECT_EQ(p->ADOQ1->value(0, QStringLiteral("material_id")).toString(), A);
        EXPECT_EQ(db::Decimal::fromVariant(p->ADOQ1->value(0, QStringLiteral("current_num"))).toString(),
                  QStringLiteral("5"));
        // Marking all and inserting twice still gives 3 chosen rows, not 6.
        p->CheckBox1->setChecked(true);
        p->CheckBox1Click();
        click(p, "BitBtn_insert");
        click(p, "BitBtn_insert"); // a goods is chosen once
        ASSERT_EQ(p->ADOQ3->recordCount(), 3);
        // Quantities typed in the chosen list; C gets a price the save refuses.
        const QList<std::pair<QString, std::pair<int, int>>> typed{{A, {5, 12}}, {B, {1, 8}}, {C, {1, -1}}};
        for (const auto &[g, v] : typed) {
            ASSERT_TRUE(p->ADOQ3->locate(QStringLiteral("material_id"), g));
            p->ADOQ3->setValue(QStringLiteral("amount"), v.first);
            p->ADOQ3->setValue(QStringLiteral("danjia"), v.second);
            ASSERT_TRUE(p->ADOQ3->post());
        }
        // Because one row failed, the completion message is not shown; the failure panel names C,
        // and only C remains chosen.
        click(p, "BitBtn_commit");
        EXPECT_FALSE(said(QStringLiteral("提交完成!")));
        EXPECT_TRUE(p->Panel6->lines().join('\n').contains(C));
        ASSERT_EQ(p->ADOQ3->recordCount(), 1); // the failed row stays
        p->reject();
    });
    // After the picker closes, the head holds A's and B's lines.
    click(&w, "Button5");
    EXPECT_EQ(lines(no), 2);
    // 60 = 5 × 12.
    EXPECT_EQ(value("SELECT fact_money FROM buhuo_bill_list WHERE bill_id = ? AND material_id = ?", {no, A}),
              QStringLiteral("60"));
    // "2" + the supplier id + "K1". A return to a manufacturer stores the supplier as provide_id
    // and leaves roomout_id empty.
    EXPECT_EQ(value("SELECT flag || provide_id || room_id FROM buhuo_bill WHERE bill_id = ?", {no}),
              QStringLiteral("2100000007K1"));
    EXPECT_EQ(vextest::count(db(), "buhuo_bill", "bill_id = ? AND roomout_id IS NULL", {no}), 1);
    EXPECT_FALSE(w.Edit_billno->isEnabled());
    // The head's grid is refreshed with the two lines the picker wrote.
    EXPECT_EQ(w.ADOQ4->recordCount(), 2);

    // A second picker of the same user keeps its own rows.
    PickerStore mine(db(), {QStringLiteral("F1"), QStringLiteral("admin"), QStringLiteral("W1")});
    PickerStore theirs(db(), {QStringLiteral("F1"), QStringLiteral("admin"), QStringLiteral("W2")});
    mine.search(QStringLiteral("K1"), QString(), QString(), QString(), QString());
    theirs.clear();
    EXPECT_EQ(vextest::count(db(), "material_query", "winid = 'W1'"), 4);

    // The list entry shows the own room's name, then the supplier's name.
    click(&w, "BitBtn_query");
    ASSERT_EQ(w.ListBox1->count(), 1);
    EXPECT_TRUE(w.ListBox1->item(0)->text().startsWith(no + QStringLiteral("|总仓-明光镜片/")));
}

TEST_F(HeadsTest, InternalReturnTakesAnInternalPurchaseStockInOverByTheStockRules)
{
    // K2 received A (3) and B (1) from K1 on an internal purchase stock-in.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, input_date, jzflag, total_money) "
                        "VALUES ('F1_1_50', '1', 'NR', 'K2', 'K1', '2026-03-01', '0', 0)");
    for (const auto &[g, q] : {std::pair{A, 3}, std::pair{B, 1}})
        vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, fact_money, total_money, "
                            "unit) VALUES ('F1_1_50', ?, ?, 10, ?, ?, '片')",
                      {g, q, q * 10, q * 10});
    {
        // The seeded bill is settled and its goods recounted inside one transaction, so K2's stock
        // reflects it before the return is tried.
        db::Transaction t(db());
        vextest::Seeding seeding(db());
        bills::BillWriter(db(), {QStringLiteral("1"), QStringLiteral("NR")}).settle(QStringLiteral("F1_1_50"));
        bills::recountGoods(db(), {A, B});
        t.commit();
    }
    ASSERT_EQ(stock("K2", A), QStringLiteral("3"));

    TForm_buhuo_nbplth w;
    w.show();
    const QString no = w.Edit_billno->text();
    // The source room given here is not the stock-in's source, so the import is refused with a
    // plain box and writes no store bill.
    header(&w, QStringLiteral("K2"), QStringLiteral("K3")); // not the room the goods came from
    w.Edit_ck_billno->setText(QStringLiteral("F1_1_50"));
    script().answer(true);
    click(&w, "BitBtn_import");
    EXPECT_TRUE(said(QStringLiteral("不是本库房从源供库房入库的单据")));
    EXPECT_EQ(script().messages().last().kind, QStringLiteral("plain"));
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 0);

    // A number another bill holds: the header's refusal keeps its information box.
    {
        // The window's own number is already held by another bill. Importing fails when the header
        // is saved, shown as an information box, and no return bill (flag 3) exists.
        TForm_buhuo_nbplth held;
        held.show();
        vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, jzflag) VALUES "
                            "(?, 'A', 'DR', 'K3', '2026-03-01', '0')",
                      {held.Edit_billno->text()});
        header(&held, QStringLiteral("K2"), QStringLiteral("K1"));
        held.Edit_ck_billno->setText(QStringLiteral("F1_1_50"));
        script().answer(true);
        click(&held, "BitBtn_import");
        const ui::Script::Message &m = script().messages().last();
        EXPECT_EQ(m.text, QStringLiteral("可能有重复单号已经存在，主单保存失败,请重新操作!"));
        EXPECT_EQ(m.kind, QStringLiteral("info"));
        EXPECT_EQ(m.caption, ui::kInfo);
        EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '3'"), 0);
    }

    // With the right source room, the take-over succeeds.
    header(&w, QStringLiteral("K2"), QStringLiteral("K1"));
    script().answer(true);
    click(&w, "BitBtn_import");
    ASSERT_TRUE(said(QStringLiteral("导入成功!"))) << messages().join('\n').toStdString();
    // The return is stored as "3" + "NT" and points back to F1_1_50.
    EXPECT_EQ(value("SELECT flag || kclx || roomout_bill_id FROM store_bill WHERE bill_id = ?", {no}),
              QStringLiteral("3NTF1_1_50"));
    // 40 = 3 × 10 + 1 × 10, both lines of the stock-in at their original price.
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("40"));
    // Returning every received unit brings K2's stock of both goods back to 0.
    EXPECT_EQ(stock("K2", A), QStringLiteral("0"));
    EXPECT_EQ(stock("K2", B), QStringLiteral("0"));
    EXPECT_EQ(w.ADOQ4->recordCount(), 2);
    report::Report printed;
    // The printed total variable matches the stored 40.
    w.PrepareDocumentReport(printed);
    EXPECT_EQ(printed.variable(QStringLiteral("var_zje")).toString(), QStringLiteral("40"));
    expectClean();

    // Taken over once: a second window is told which bill took it.
    TForm_buhuo_nbplth again;
    again.show();
    header(&again, QStringLiteral("K2"), QStringLiteral("K1"));
    again.Edit_ck_billno->setText(QStringLiteral("F1_1_50"));
    script().answer(true);
    click(&again, "BitBtn_import");
    EXPECT_EQ(script().messages().last().text,
              QStringLiteral("内部采购入库单F1_1_50已经由退货单%1导入,不能重复导入!").arg(no));
    EXPECT_EQ(script().messages().last().kind, QStringLiteral("plain"));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '3'"), 1);
}

TEST_F(HeadsTest, PickerPostsAStoreReturnBillByTheStockRules)
{
    // K1 holds 4 of A, received on a stock bill.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, jzflag, total_money) VALUES "
                        "('F1_1_60', '1', 'CR', 'K1', '2026-03-01', '0', 0)");
    vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, fact_money, total_money) "
                        "VALUES ('F1_1_60', ?, 4, 10, 40, 40)",
                  {A});
    {
        db::Transaction t(db());
        vextest::Seeding seeding(db());
        bills::BillWriter(db(), {QStringLiteral("1"), QStringLiteral("CR")}).settle(QStringLiteral("F1_1_60"));
        bills::recountGoods(db(), {A});
        t.commit();
    }
    PickerStore p(db(), {QStringLiteral("F1"), QStringLiteral("admin"), QStringLiteral("W1")});
    // The class text begins with its number code before "|", which is accepted, unlike the bare
    // name refused in the dialog test.
    p.search(QStringLiteral("K1"), QStringLiteral("100000007"), QStringLiteral("01|镜片"), QString(), QString());
    p.markAll(true);
    // One goods (A) is moved to the chosen list for bill F1_2_70.
    ASSERT_EQ(p.addChosen(QStringLiteral("F1_2_70")), 1);
    // Quantity and price are written straight into the chosen table for window W1.
    vextest::seed(db(), "UPDATE material_selectmid SET amount = 3, danjia = 11 WHERE winid = 'W1'");
    // 3 is within K1's stock of 4, so no row lacks a quantity and none exceeds stock.
    EXPECT_TRUE(p.withoutQuantity().isEmpty());
    EXPECT_TRUE(p.aboveStock().isEmpty());
    PickerTarget t;
    t.listTable = QStringLiteral("store_bill_list");
    t.billNo = QStringLiteral("F1_2_70");
    t.roomId = QStringLiteral("K1");
    t.roomName = QStringLiteral("总仓");
    t.supplierId = QStringLiteral("100000007");
    t.handler = QStringLiteral("李四");
    t.userId = QStringLiteral("admin");
    // The commit writes A to a store return bill: "2" + "CT", total 33 = 3 × 11, K1 stock 4 − 3 =
    // 1, and the chosen table is emptied.
    const auto out = p.commit(t);
    EXPECT_EQ(out.saved, QStringList{A});
    EXPECT_TRUE(out.failed.isEmpty()) << out.failed.join('\n').toStdString();
    EXPECT_EQ(value("SELECT flag || kclx FROM store_bill WHERE bill_id = 'F1_2_70'"), QStringLiteral("2CT"));
    EXPECT_EQ(value("SELECT total_money FROM store_bill WHERE bill_id = 'F1_2_70'"), QStringLiteral("33"));
    EXPECT_EQ(stock("K1", A), QStringLiteral("1"));
    EXPECT_EQ(vextest::count(db(), "material_selectmid"), 0);
    expectClean();

    // The bill store's rules refuse a row: a number another kind's bill holds, a quantity above the room's stock.
    const struct {
        const char *billNo;
        int qty;
        QString refusal;
    } refused[] = {{"F1_1_60", 1, QStringLiteral("可能有重复单号已经存在")},
                   {"F1_2_71", 2, QStringLiteral("*总仓*库房现有产品库存只剩1,")}};
    for (const auto &r : refused) {
        ASSERT_EQ(p.addChosen(QString::fromLatin1(r.billNo)), 1);
        vextest::seed(db(), "UPDATE material_selectmid SET amount = ?, danjia = 11 WHERE winid = 'W1'", {r.qty});
        t.billNo = QString::fromLatin1(r.billNo);
        const auto no = p.commit(t);
        EXPECT_TRUE(no.saved.isEmpty()) << r.billNo;
        ASSERT_EQ(no.failed.size(), 1) << r.billNo;
        EXPECT_TRUE(no.failed.first().contains(r.refusal)) << no.failed.first().toStdString();
        EXPECT_EQ(vextest::count(db(), "material_selectmid"), 1); // the row stays chosen
        vextest::seed(db(), "DELETE FROM material_selectmid");
    }
    // The refusals changed nothing: the stock-in still has its one line, F1_2_71 has no header,
    // and K1 still holds 1.
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = 'F1_1_60'"), 1);
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = 'F1_2_71'"), 0);
    EXPECT_EQ(stock("K1", A), QStringLiteral("1"));
}

// 提交 of the picker into a store return bill: a row whose own money fits but that takes the bill's total past the
// range of a number is refused before it is written, named with the total, and stays chosen; a row that replaces the
// goods' line on the bill counts its money in place of the old line's.
TEST_F(HeadsTest, PickerRowsTakingTheBillTotalPastTheRangeAreRefused)
{
    // K1 holds 4 each of A and B from one stock-in at 10 each.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, jzflag, total_money) VALUES "
                        "('F1_1_60', '1', 'CR', 'K1', '2026-03-01', '0', 0)");
    for (const QString &g : {A, B})
        vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, fact_money, "
                            "total_money) VALUES ('F1_1_60', ?, 4, 10, 40, 40)",
                      {g});
    {
        db::Transaction t(db());
        vextest::Seeding seeding(db());
        bills::BillWriter(db(), {QStringLiteral("1"), QStringLiteral("CR")}).settle(QStringLiteral("F1_1_60"));
        bills::recountGoods(db(), {A, B});
        t.commit();
    }
    // The picker is driven directly, with its target list table set so commits go to
    // store_bill_list.
    TForm_thcpxz p;
    p.TargetListTable = QStringLiteral("store_bill_list");
    p.show();
    p.Edit_billno->setText(QStringLiteral("F1_2_70"));
    p.Edit_kfbh->setText(QStringLiteral("K1"));
    p.Edit_kfname->setText(QStringLiteral("总仓"));
    p.Edit_dwbh->setText(QStringLiteral("100000007"));
    p.Edit_jsr->setText(QStringLiteral("李四"));
    // The goods found chosen, those of rows each with a quantity of 1 and its price, the others taken off the list.
    const auto commit = [&](const QList<std::pair<QString, const char *>> &rows) {
        script().clear();
        click(&p, "BitBtn_query");
        p.CheckBox1->setChecked(true);
        p.CheckBox1Click();
        click(&p, "BitBtn_insert");
        for (const QString &g : {A, B, C}) {
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.first == g; });
            if (!p.ADOQ3->locate(QStringLiteral("material_id"), g))
                continue;
            if (row == rows.end()) {
                click(&p, "BitBtn_delcurrent");
                continue;
            }
            p.ADOQ3->setValue(QStringLiteral("amount"), 1);
            p.ADOQ3->setValue(QStringLiteral("danjia"), QString::fromLatin1(row->second));
            ASSERT_TRUE(p.ADOQ3->post());
        }
        click(&p, "BitBtn_commit");
    };
    // Fourteen nines; the limit quoted in the refusal adds .99.
    const QString most = QStringLiteral("99999999999999");
    // A is written first and sets the total to 99999999999999. Adding B's 1 would give
    // 100000000000000, which is past the limit, so B is refused and nothing of B is written.
    commit({{A, "99999999999999"}, {B, "1"}});
    EXPECT_EQ(p.Panel6->lines(),
              (QStringList{B + QStringLiteral(": 本单总金额99999999999999,增加本条明细后超出范围，总金额的绝对值不能超过 "
                                             "99999999999999.99，操作中止！"),
                           QStringLiteral("以上这些产品保存失败,仍留在已选列表中,请检查!")}));
    ASSERT_EQ(p.ADOQ3->recordCount(), 1); // the refused row stays chosen
    EXPECT_EQ(p.ADOQ3->value(0, QStringLiteral("material_id")).toString(), B);
    EXPECT_EQ(db::fmtNum(value("SELECT total_money FROM store_bill WHERE bill_id = 'F1_2_70'")), most);
    EXPECT_EQ(stock("K1", B), QStringLiteral("4"));

    // A's line again at the same money, B taken off: A's line is replaced and the total stays.
    commit({{A, "99999999999999"}});
    EXPECT_TRUE(said(QStringLiteral("提交完成!"))) << p.Panel6->lines().join('|').toStdString();
    EXPECT_EQ(p.ADOQ3->recordCount(), 0);
    EXPECT_EQ(db::fmtNum(value("SELECT total_money FROM store_bill WHERE bill_id = 'F1_2_70'")), most);
    EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = 'F1_2_70'"), 1);
    EXPECT_EQ(stock("K1", A), QStringLiteral("3"));
    expectClean();
}

TEST_F(HeadsTest, PurchaseRequestTakesAnIssueBillOverAsAnInternalPurchaseStockIn)
{
    // K1 holds 5 of A and issues 2 to K2.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, jzflag, total_money) VALUES "
                        "('F1_1_60', '1', 'CR', 'K1', '2026-03-01', '0', 0)");
    vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, fact_money, total_money) "
                        "VALUES ('F1_1_60', ?, 5, 10, 50, 50)",
                  {A});
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, input_date, jzflag, total_money) "
                        "VALUES ('F1_6_61', '6', 'FH', 'K1', 'K2', '2026-03-02', '0', 0)");
    vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, fact_money, total_money) "
                        "VALUES ('F1_6_61', ?, 2, 12, 24, 24)",
                  {A});
    {
        db::Transaction t(db());
        vextest::Seeding seeding(db());
        bills::BillWriter(db(), {QStringLiteral("1"), QStringLiteral("CR")}).settle(QStringLiteral("F1_1_60"));
        bills::BillWriter(db(), {QStringLiteral("6"), QStringLiteral("FH")}).settle(QStringLiteral("F1_6_61"));
        bills::recountGoods(db(), {A});
        t.commit();
    }
    ASSERT_EQ(stock("K1", A), QStringLiteral("3"));

    TForm_buhuo_nbcgrk w;
    w.show();
    // The import button is hidden on this head, so the test calls the import slot directly.
    EXPECT_FALSE(w.BitBtn_import->isVisibleTo(&w));
    header(&w, QStringLiteral("K2"), QStringLiteral("K1"));
    w.Edit_ck_billno->setText(QStringLiteral("F1_6_61"));
    script().answer(true);
    // The issue bill becomes a stock-in under the head's own number: "1" + "NR" + "K2" + "K1". K2
    // then holds the 2 that were issued.
    w.ImportClick();
    ASSERT_TRUE(said(QStringLiteral("导入成功!"))) << messages().join('\n').toStdString();
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id FROM store_bill WHERE bill_id = ?",
                    {w.Edit_billno->text()}),
              QStringLiteral("1NRK2K1"));
    EXPECT_EQ(stock("K2", A), QStringLiteral("2"));
    expectClean();

    script().answer(true);
    // A second import of the same issue bill is refused, naming the stock-in that already took it.
    w.ImportClick();
    EXPECT_TRUE(said(QStringLiteral("批发出库单F1_6_61已经由入库单")));
}

TEST_F(HeadsTest, ReturnRequestLineIsRefusedAboveTheRoomsStock)
{
    // K2 holds 2 of A over two batches. A return request for 3 is refused, naming 2; one for 2 is
    // accepted.
    stockRow(QStringLiteral("K2"), A, QStringLiteral("P1"), 1);
    stockRow(QStringLiteral("K2"), A, QStringLiteral("P2"), 1);
    TForm_buhuo_nbplth w;
    w.show();
    header(&w, QStringLiteral("K2"), QStringLiteral("K1"));
    line(&w, A, QStringLiteral("3"), QStringLiteral("1"));
    EXPECT_TRUE(said(QStringLiteral("*门店*库房现有产品库存只剩2,")));
    line(&w, A, QStringLiteral("2"), QStringLiteral("1"));
    EXPECT_EQ(lines(w.Edit_billno->text()), 1);

    // The stored document's room counts, not a room typed into the boxes afterwards.
    stockRow(QStringLiteral("K1"), B, QStringLiteral(""), 10);
    header(&w, QStringLiteral("K1"), QStringLiteral("K3"));
    line(&w, B, QStringLiteral("5"), QStringLiteral("1"));
    EXPECT_TRUE(said(QStringLiteral("*门店*库房现有产品库存只剩0,")));
    EXPECT_EQ(lines(w.Edit_billno->text()), 1);
}

TEST_F(HeadsTest, ShipmentThroughTheMinimalHead)
{
    TForm_buhuo_plnbfh w;
    w.show();
    const QString no = w.Edit_billno->text();
    // This head numbers its documents with the BHF1_6_ prefix, and its line-name box is hidden.
    EXPECT_TRUE(no.startsWith(QStringLiteral("BHF1_6_")));
    EXPECT_FALSE(w.Edit_cl_name->isVisibleTo(&w)); // lines come from the grid and the list only
    header(&w, QStringLiteral("K1"), QStringLiteral("K2"));
    // A child that is not installed is reported, not silently skipped.
    if (!forms::isRegistered(QStringLiteral("TForm_buhuo_plnbfh_jp"))) {
        click(&w, "BitBtn_pljzjp");
        EXPECT_TRUE(said(QStringLiteral("TForm_buhuo_plnbfh_jp")));
    }

    // The shipment as its goods list writes it.
    DocumentStore s(db(), kShipment);
    bills::BillHeader h;
    h.billNo = no;
    h.flag = kShipment;
    h.roomId = QStringLiteral("K1");
    h.otherRoomId = QStringLiteral("K2");
    h.partnerId = QStringLiteral("100000007");
    h.batch = true;
    h.classCode = QStringLiteral("06");
    h.handler = QStringLiteral("王五");
    bills::BillLine l;
    l.materialId = A;
    l.amount = *db::Decimal::parse(QStringLiteral("2"));
    l.unitPrice = *db::Decimal::parse(QStringLiteral("15"));
    {
        // The header is ensured before its lines are replaced, both inside one transaction.
        db::Transaction t(db());
        vextest::Seeding seeding(db());
        s.ensureHeader(h);
        s.replaceLines(no, {l});
        t.commit();
    }
    TForm_buhuo_plnbfh reader;
    reader.show();
    // A fresh window loads it from the list. The other-room box now shows K2's name, read from
    // stored data.
    click(&reader, "BitBtn_query");
    ASSERT_EQ(reader.ListBox1->count(), 1);
    reader.ListBox1->setCurrentRow(0);
    reader.ListDoubleClicked();
    EXPECT_EQ(reader.Edit_ckkf->text(), QStringLiteral("门店"));
    EXPECT_EQ(reader.ADOQ4->recordCount(), 1);
    // A batch goods document opens no lens grid.
    click(&reader, "BitBtn_pljzjp");
    EXPECT_TRUE(said(QStringLiteral("本单据不是镜片的批量入库")));

    report::Report r;
    // 30 = 2 × 15.
    reader.PrepareDocumentReport(r);
    EXPECT_EQ(r.variable(QStringLiteral("var_zje")).toString(), QStringLiteral("30"));

    script().answer(true);
    // After confirmation, the shipment's header is deleted.
    click(&reader, "BitBtn9");
    EXPECT_EQ(vextest::count(db(), "buhuo_bill", "bill_id = ?", {no}), 0);
}

TEST_F(HeadsTest, EmptyDocumentPrintsTotalZero)
{
    TForm_buhuo_nbdbc w;
    w.show();
    report::Report r;
    // With no lines, the total variable is "0", not empty.
    w.PrepareDocumentReport(r);
    EXPECT_EQ(r.variable(QStringLiteral("var_zje")).toString(), QStringLiteral("0"));
}

namespace {

// Each head opens its own lens grid and goods list on its header: the document's number, room and other room.
TEST_F(HeadsTest, HeadsOpenTheirMembersOnTheirHeader)
{
    // Both registries are filled so each head's button can open its child form.
    replenishment::registerForms();
    replenishment::registerShipmentMembers();
    struct Case {
        std::function<std::unique_ptr<ReplenishmentHead>()> make;
        const char *button;
    };
    const Case cases[] = {
        {[] { return std::make_unique<TForm_buhuo_nbcgrk>(); }, "BitBtn_pljzjp"},
        {[] { return std::make_unique<TForm_buhuo_nbdbr>(); }, "BitBtn_pljzjj"},
        {[] { return std::make_unique<TForm_buhuo_nbdbc>(); }, "BitBtn_pljzjp"},
        {[] { return std::make_unique<TForm_buhuo_plnbfh>(); }, "BitBtn_pljzjj"},
    };
    for (const Case &c : cases) {
        // Each head gets a fresh window and the K1/K2 header. The queued handler reads the child's
        // number, room and other-room boxes, then closes it.
        auto w = c.make();
        SCOPED_TRACE(w->metaObject()->className());
        w->show();
        header(w.get(), QStringLiteral("K1"), QStringLiteral("K2"));
        QString bill, room, other;
        bool opened = false;
        script().modal([&](QDialog *d) {
            opened = true;
            bill = vextest::find<QLineEdit>(d, QStringLiteral("Edit_djbh"))->text();
            room = vextest::find<QLineEdit>(d, QStringLiteral("Edit_kfbh"))->text();
            other = vextest::find<QLineEdit>(d, QStringLiteral("Edit_rkfbh"))->text();
            d->reject();
        });
        click(w.get(), c.button);
        // If no child opened, the recorded messages are printed to show why.
        ASSERT_TRUE(opened) << messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(bill, w->Edit_billno->text());
        EXPECT_EQ(room, QStringLiteral("K1"));
        EXPECT_EQ(other, QStringLiteral("K2"));
    }
    // The loop must leave nothing in the script's unexpected list.
    EXPECT_EQ(script().unexpected(), QStringList());
}

} // namespace
