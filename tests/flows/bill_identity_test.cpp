// A bill is its number, its kind code and its movement type together: every bill window leaves alone a bill of
// another identity under the number it shows, and the report drill opens each bill in the window of its identity.
#include "bills/bill_kind.h"
#include "bills/bill_store.h"
#include "bills/bill_window.h"
#include "reports/query_window.h"
#include "common/forms.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/seeding.h"

#include <memory>

using namespace flowtest;

namespace {

struct Identity {
    const char *window; // the window of bills of this identity
    const char *flag, *kclx;
    const char *otherKclx; // a movement type of another kind under the same kind code
    const char *partner;   // provide_id (a room for the kinds between rooms, also their roomout_id)
};

const Identity kIdentities[] = {
    {"TForm_plstore", "1", "RK", "CR", "100000007"},   {"TForm_store", "1", "CR", "RK", "100000007"},
    {"TForm_nbcgrk", "1", "NR", "CR", "K2"},           {"TForm_pltuihuo", "2", "TC", "CT", "100000007"},
    {"TForm_outstore", "2", "CT", "TC", "100000007"},  {"TForm_nbtl", "3", "TL", "NT", ""},
    {"TForm_nbplth", "3", "NT", "TL", "K2"},           {"TForm_store_xs1", "4", "LS", "LT", "200000009"},
    {"TForm_plchuku", "6", "PF", "FH", "200000009"},   {"TForm_pl_pf", "6", "FH", "PF", "200000009"},
    {"TForm_thh", "7", "HH", "SH", "100000007"},       {"TForm_sunhuai", "8", "SH", "HH", "100000007"},
    {"TForm_lstuihuo1", "9", "LT", "LS", "200000009"}, {"TForm_nbly", "C", "LY", "TL", ""},
    {"TForm_zbd", "B", "ZB", "DB", "100000007"},       {"TForm_dbd", "A", "DB", "ZB", "K2"},
};

class BillIdentityTest : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        vextest::seed(db(), "INSERT INTO gz_zgjbxxb (zgh, xm) VALUES ('E1', '李四')");
    }
    // An unaudited bill of the identity in K1 with one line of L1, written as the stores write it.
    void store(const QString &no, const Identity &c)
    {
        const QString partner = QLatin1String(c.partner);
        const QString roomOut = partner.startsWith(QLatin1Char('K')) ? partner : QString();
        vextest::seed(db(),
                      "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, handle_man, note, "
                      "user_id, input_date, total_money) VALUES (?, ?, ?, 'K1', ?, ?, 'E1', '原备注', 'admin', "
                      "'2026-03-02 10:00:00', 2)",
                      {no, c.flag, c.kclx, roomOut, partner});
        for (const char *table : {"store_bill_list", "store_bill_list_pchz"})
            vextest::seed(db(),
                          QString("INSERT INTO %1 (bill_id, material_id, amount, unit_price, unit, fact_money) "
                                  "VALUES (?, ?, 1, 2, '副', 2)")
                              .arg(QLatin1String(table)),
                          {no, L1});
    }
    // What a window could change of the bill: its header and its lines.
    QStringList snapshot(const QString &no)
    {
        QStringList out;
        db::Result h = db::exec(db(),
                                "SELECT flag, kclx, room_id, COALESCE(sh_czybh, ''), COALESCE(zhaiyao, ''), "
                                "COALESCE(note, ''), input_date, total_money, row_version FROM store_bill "
                                "WHERE bill_id = ?",
                                {no});
        while (h.next()) {
            QStringList cells;
            for (int i = 0; i < 9; ++i)
                cells << h.value(i).toString().trimmed();
            out << cells.join('|');
        }
        for (const char *table : {"store_bill_list", "store_bill_list_pchz"}) {
            db::Result l = db::exec(
                db(),
                QString("SELECT material_id, amount FROM %1 WHERE bill_id = ? ORDER BY id").arg(QLatin1String(table)),
                {no});
            while (l.next())
                out << QLatin1String(table) + ':' + l.value(0).toString() + ':' + db::fmtNum(l.value(1));
        }
        return out;
    }
    static std::unique_ptr<QWidget> make(const char *window)
    {
        std::unique_ptr<QWidget> w(forms::create(QLatin1String(window), nullptr));
        EXPECT_NE(w, nullptr) << window;
        if (w)
            w->show();
        return w;
    }
};

} // namespace

TEST_F(BillIdentityTest, ABillOfAnotherKindUnderTheNumberIsLeftAlone)
{
    for (const Identity &c : kIdentities) {
        SCOPED_TRACE(c.window);
        const QString no = QStringLiteral("F1_%1_%2").arg(QLatin1String(c.flag), QLatin1String(c.kclx));
        store(no, c);
        script().clear();
        const std::unique_ptr<QWidget> window = make(c.window);
        ASSERT_TRUE(window);
        // Two families of windows are covered: a bills::BillWindow is driven through its named
        // buttons and must answer with the exact refusal text, while an optical::BillHeadWindow,
        // in the else branch, only has to answer with some message and leave the bill unchanged.
        if (auto *w = dynamic_cast<bills::BillWindow *>(window.get())) {
            w->LoadBill(no);
            // The load has to succeed before the movement type is rewritten, because the test is
            // about a window already holding the number; on failure the messages shown while
            // loading are printed, which is why the script was cleared just before.
            ASSERT_EQ(w->Edit_billno->text(), no) << script().texts().join('|').toStdString();
            // Meanwhile the number has come to be held by a bill of another movement type.
            vextest::seed(db(), "UPDATE store_bill SET kclx = ? WHERE bill_id = ?", {c.otherKclx, no});
            // The baseline is taken after the rewrite, so it already holds the other movement
            // type, and every refused action that follows must leave exactly this header and these
            // lines.
            const QStringList before = snapshot(no);
            const QString refusal = bills::otherKindText(no);

            // A changed summary gives the save something to write, so a refused save shows up as
            // an unchanged snapshot rather than as a save with nothing to do.
            vextest::type(w->Edit_zy, QStringLiteral("改过的摘要"));
            vextest::click(w, "BitBtn_save");
            EXPECT_EQ(script().lastText(), refusal);
            script().clear();
            vextest::click(w, "BitBtn_shenhe");
            EXPECT_EQ(script().lastText(), refusal);
            script().clear();
            // A line is selected and the confirmation is answered yes, so the delete gets past the
            // user's prompt and can only be stopped by the bill's identity.
            w->ADOQ4->first();
            script().answer(true);
            vextest::click(w, "BitBtn_Del");
            // The delete is only required to contain the refusal, not to equal it, unlike save,
            // audit and delete-all.
            EXPECT_TRUE(script().lastText().contains(refusal)) << script().lastText().toStdString();
            script().clear();
            script().answer(true);
            vextest::click(w, "BitBtn_del_all");
            EXPECT_EQ(script().lastText(), refusal);
            EXPECT_EQ(snapshot(no), before);

            // A window that opens the number does not show that bill.
            script().clear();
            // A second window of the same kind, opened after the rewrite, must show an empty
            // number and the same refusal instead of loading the bill.
            const std::unique_ptr<QWidget> fresh = make(c.window);
            auto *other = dynamic_cast<bills::BillWindow *>(fresh.get());
            other->LoadBill(no);
            EXPECT_EQ(other->Edit_billno->text(), QString());
            EXPECT_EQ(script().lastText(), refusal);
        } else {
            auto *h = dynamic_cast<optical::BillHeadWindow *>(window.get());
            ASSERT_TRUE(h);
            ASSERT_TRUE(h->LoadBill(no));
            vextest::seed(db(), "UPDATE store_bill SET kclx = ? WHERE bill_id = ?", {c.otherKclx, no});
            const QStringList before = snapshot(no);

            // BitBtn2 is null for the kinds that have no header save, so the header step is
            // skipped for them.
            if (h->BitBtn2) { // the kinds that save a header
                vextest::type(h->Edit_bz, QStringLiteral("改过的备注"));
                vextest::click(h->BitBtn2);
                EXPECT_FALSE(script().lastText().isEmpty());
                // Any message but the kind's saved message counts as the refusal here.
                EXPECT_NE(script().lastText(), h->kind().msgSaved);
                script().clear();
            }
            // Adding a line of L2 must also be refused; the snapshot check below proves no line
            // was written.
            vextest::type(h->Edit_cl_bh, L2);
            vextest::type(h->Edit_cl_amount, QStringLiteral("1"));
            vextest::type(h->Edit_cl_dj, QStringLiteral("2"));
            vextest::click(h->BitBtn_Add);
            EXPECT_FALSE(script().lastText().isEmpty());
            script().clear();
            h->ADOQ4->first();
            script().answer(true);
            vextest::click(h->BitBtn_Del);
            EXPECT_FALSE(script().lastText().isEmpty());
            script().clear();
            script().answer(true);
            // BitBtn9 deletes the whole bill, as the audited test below shows by its answer being
            // the delete text.
            vextest::click(h->BitBtn9);
            EXPECT_FALSE(script().lastText().isEmpty());
            EXPECT_EQ(snapshot(no), before);

            const std::unique_ptr<QWidget> fresh = make(c.window);
            // A head window's LoadBill returns false for a number now held by a bill of another
            // identity.
            EXPECT_FALSE(dynamic_cast<optical::BillHeadWindow *>(fresh.get())->LoadBill(no));
        }
        // Clearing here keeps one identity's messages from reaching the checks of the next.
        script().clear();
    }
}

TEST_F(BillIdentityTest, AnAuditedBillIsRefusedByEveryHeadThatOpensIt)
{
    for (const Identity &c : kIdentities) {
        const QString no = QStringLiteral("F1_%1_%2").arg(QLatin1String(c.flag), QLatin1String(c.kclx));
        store(no, c);
        const std::unique_ptr<QWidget> window = make(c.window);
        auto *h = dynamic_cast<optical::BillHeadWindow *>(window.get());
        // This test checks only the head windows, so every BillWindow row is skipped.
        if (!h)
            continue; // the bill windows lock an audited bill themselves
        SCOPED_TRACE(c.window);
        ASSERT_TRUE(h->LoadBill(no));
        // Meanwhile another workstation has audited the bill.
        vextest::seed(db(), "UPDATE store_bill SET sh_czybh = 'admin', sh_czymc = '管理员' WHERE bill_id = ?", {no});
        // The baseline includes the audit columns just written, so the refused actions must leave
        // even those.
        const QStringList before = snapshot(no);
        script().clear();

        if (h->BitBtn2) { // the kinds that save a header
            vextest::type(h->Edit_bz, QStringLiteral("改过的备注"));
            vextest::click(h->BitBtn2);
            EXPECT_EQ(script().lastText(), bills::auditedChangeText());
            script().clear();
        }
        // The goods as the picker fills it.
        h->Edit_cl_name->setText(L1);
        h->Edit_cl_bh->setText(L1);
        vextest::type(h->Edit_cl_amount, QStringLiteral("1"));
        vextest::type(h->Edit_cl_dj, QStringLiteral("2"));
        vextest::click(h->BitBtn_Add);
        // Adding, deleting a line and deleting the bill are each answered with the audited-bill
        // text of their own kind: change for the line actions, delete for the whole bill.
        EXPECT_EQ(script().lastText(), bills::auditedChangeText());
        script().clear();
        h->ADOQ4->first();
        script().answer(true);
        vextest::click(h->BitBtn_Del);
        EXPECT_EQ(script().lastText(), bills::auditedChangeText());
        script().clear();
        script().answer(true);
        vextest::click(h->BitBtn9);
        EXPECT_EQ(script().lastText(), bills::auditedDeleteText());
        EXPECT_EQ(snapshot(no), before);
        script().clear();
    }
}

TEST_F(BillIdentityTest, TheReportDrillOpensEachBillInTheWindowOfItsIdentity)
{
    // The detail rows of the stock summary name each bill by number and kind code only.
    for (const Identity &c : kIdentities) {
        const QString no = QStringLiteral("F1_%1_%2").arg(QLatin1String(c.flag), QLatin1String(c.kclx));
        // All sixteen bills are stored before the summary opens, and each gets a detail row with
        // an empty material_id and only its number and kind code.
        store(no, c);
        vextest::seed(db(), "INSERT INTO rep_zmkcmxb (czybh, material_id, bill_id, flag) VALUES ('admin', '', ?, ?)",
                      {no, c.flag});
    }
    const std::unique_ptr<QWidget> window = make("TForm_cx_zmkchz");
    auto *w = dynamic_cast<reports::QueryWindow *>(window.get());
    ASSERT_TRUE(w);
    // A goods name that matches nothing leaves the summary empty, as the assertion below checks;
    // the double-click on the empty grid still opens the detail dialog handled by the modal
    // callback.
    vextest::type(w->Edit_cl_name, QStringLiteral("无此商品"));
    vextest::click(w->QueryButton);
    ASSERT_TRUE(w->ADOQ1->isOpen() && w->ADOQ1->isEmpty());
    QStringList opened, expected;
    // The callback runs when the detail dialog opens: for each identity it registers a handler for
    // the bill dialog, moves the grid to that bill's row and double-clicks, then closes the
    // detail.
    script().modal([&](QDialog *d) {
        auto *detail = dynamic_cast<reports::QueryWindow *>(d);
        ASSERT_TRUE(detail);
        for (const Identity &c : kIdentities) {
            const QString no = QStringLiteral("F1_%1_%2").arg(QLatin1String(c.flag), QLatin1String(c.kclx));
            // The expected object name is the window's class name without its leading T, e.g.
            // "TForm_plstore" with bill "F1_1_RK" gives "Form_plstore F1_1_RK".
            expected << QString(c.window).mid(1) + ' ' + no;
            script().modal([&opened, no](QDialog *bill) {
                auto *number = bill->findChild<QLineEdit *>(QStringLiteral("Edit_billno"));
                opened << bill->objectName() + ' ' + (number ? number->text() : QString());
                // Rejecting the bill dialog returns control to the detail loop, so the next bill
                // can be opened.
                bill->reject();
            });
            ASSERT_TRUE(detail->ADOQ1->locate("bill_id", no)) << no.toStdString();
            // locate moves the query's current record; the grid's current row is set to match so
            // that GridDblClick opens that row's bill.
            detail->Grid->setCurrentRow(detail->ADOQ1->currentRow());
            detail->GridDblClick();
        }
        d->reject();
    });
    w->GridDblClick();
    // Flag "1" alone belongs to three rows (RK, CR and NR), so the drill can only match this list
    // if it tells those bills apart by more than the detail row's kind code.
    EXPECT_EQ(opened, expected);
    // Any dialog that no handler claimed is listed as unexpected, so an extra or wrong window
    // fails here.
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('|').toStdString();
}
