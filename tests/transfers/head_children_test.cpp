// The transfer heads' lens grids and goods lists opened as a clerk opens them, with the head's button: the child
// takes the head's bill, rooms and source bill, the clerk picks the lenses' supplier, checks and submits, and the
// goods leave or arrive in the rooms the head names. A stored batch bill opened again shows its supplier.
#include "tests/transfers/transfers_fixture.h"
#include "transfers/heads.h"

#include <QLineEdit>
#include <QPushButton>

using namespace optical;
using namespace trtest;

namespace {

// Goods codes are used as given. SetUp registers OA with kind "01". OF is registered only in the
// test that needs it, with kind "06".
const QString OA = QStringLiteral("01_100000007_Pa1-Q1.00-Z0.50");
const QString OF = QStringLiteral("06_100000007_P3_Jab_K0_C1");

// The helpers drive a head and its modal children through the message script. Each submit helper
// registers its dialog handler before the click that opens the child, so the handler is ready when
// the child appears.
class HeadChildrenTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // The heads are registered after the base setup so that forms::create in head() can build
        // them by class name.
        transfers::registerHeads();
        goods(OA, "01");
    }
    template <typename T>
    std::unique_ptr<T> head(const char *cls, const char *room, const char *roomName, const char *other,
                            const char *otherName, const QString &sourceBill = QString())
    {
        // The head is built by its class name and cast to the type the test asks for. The caller
        // owns it through the returned pointer.
        auto *w = dynamic_cast<T *>(forms::create(QLatin1String(cls), nullptr));
        EXPECT_NE(w, nullptr) << cls;
        w->show();
        w->Edit_kfbh->setText(QLatin1String(room));
        w->Edit_kfname->setText(QString::fromUtf8(roomName));
        w->Edit_ckkfbh->setText(QLatin1String(other));
        w->Edit_ckkf->setText(QString::fromUtf8(otherName));
        // The handler is typed in like a clerk's keystrokes, while the rooms and names are set
        // directly.
        vextest::type(w->Edit_jsr, QStringLiteral("李四"));
        // Only heads that have a source bill field get one, and an empty sourceBill leaves that
        // field empty.
        if (w->Edit_ck_billno)
            w->Edit_ck_billno->setText(sourceBill);
        return std::unique_ptr<T>(w);
    }
    // The supplier as the clerk picks it: its name typed, 选择, the first row taken.
    static void pickSupplier(QWidget *child, const char *button)
    {
        auto *name = vextest::find<QLineEdit>(child, QStringLiteral("Edit_dwname"));
        auto *code = vextest::find<QLineEdit>(child, QStringLiteral("Edit_dwbh"));
        // A failing ASSERT here leaves only this helper, not the calling test.
        ASSERT_TRUE(name && code);
        // The child must open with no supplier code and an editable name, so the code seen after
        // the pick can only come from the pick.
        EXPECT_EQ(code->text(), QString());
        EXPECT_TRUE(name->isEnabled());
        vextest::type(name, QString::fromUtf8("明光"));
        // The search button differs per child: Button_xzdw on the grid and Button10 on the list.
        // BitBtn1 then takes the first row found.
        vextest::click(child, QLatin1String(button));
        vextest::click(child, QStringLiteral("BitBtn1"));
        EXPECT_EQ(code->text(), QStringLiteral("100000007"));
    }
    // The head's lens button; the grid filled with one cell, checked and submitted. Returns the bill written.
    QString submitLens(QPushButton *button, const char *sphere, const char *column, const char *cellText,
                       QString *sourceBillShown = nullptr)
    {
        // The bill number is read inside the handler, before accept closes the grid, and stays
        // empty if the handler never runs.
        QString bill;
        script().modal([&](QDialog *d) {
            auto *g = dynamic_cast<LensGridWindow *>(d);
            ASSERT_NE(g, nullptr);
            // The source bill is read before anything is picked, so it shows what the child took
            // over from the head.
            if (sourceBillShown)
                *sourceBillShown = g->Edit_ck_billno->text();
            pickSupplier(g, "Button_xzdw");
            lensReady(g);
            setCell(g, sphere, column, QString::fromUtf8(cellText));
            vextest::click(g, "Button4");
            // A child that is not a plain submit first reports the full validity check and then
            // asks twice on submit. Two yes answers are therefore queued before Button_tj.
            if (!g->member().plainSubmit) {
                EXPECT_EQ(script().lastText(), QStringLiteral("合法性校验完全通过!"));
                script().answer(true).answer(true);
            }
            vextest::click(g, "Button_tj");
            bill = g->Edit_djbh->text();
            d->accept();
        });
        // This click opens the grid and runs the handler registered above.
        vextest::click(button);
        return bill;
    }
    QString submitGoods(QPushButton *button, const char *qty, const char *price)
    {
        QString bill;
        script().modal([&](QDialog *d) {
            auto *l = dynamic_cast<GoodsListWindow *>(d);
            ASSERT_NE(l, nullptr);
            pickSupplier(l, "Button10");
            listReady(l, qty, price);
            vextest::click(l, "Button4");
            // The list asks the same two confirmations as the grid when it is not a plain submit.
            if (!l->member().plainSubmit)
                script().answer(true).answer(true);
            vextest::click(l, "Button2");
            bill = l->Edit_djbh->text();
            d->accept();
        });
        vextest::click(button);
        return bill;
    }
    QString row(const QString &billNo)
    {
        // COALESCE keeps a missing source bill from turning the whole concatenation NULL. For
        // example, "BDCK1K2/100000007" reads as flag and kind BDC, room K1, other room K2, no
        // source bill, and supplier 100000007.
        return value("SELECT flag || kclx || room_id || roomout_id || COALESCE(roomout_bill_id, '') || '/' || provide_id "
                     "FROM store_bill WHERE bill_id = ?",
                     {billNo});
    }
};

TEST_F(HeadChildrenTest, TransferChildrenOpenedFromTheirHeadsMoveTheGoodsBetweenTheHeadsRooms)
{
    stockK1();
    auto out = head<TForm_nbdbc>("TForm_nbdbc", "K1", "总仓", "K2", "门店");
    // One cell, at sphere 1.00 in column s0050, is submitted from the transfer-out head's lens
    // button.
    const QString outLens = submitLens(out->BitBtn_pljzjp, "1.00", "s0050", "3/35");
    EXPECT_EQ(row(outLens), QStringLiteral("BDCK1K2/100000007"));
    EXPECT_EQ(stock("K1", A), QStringLiteral("2"));

    // Opened again on the stored batch bill: its supplier, variety and cells come back.
    ASSERT_TRUE(out->LoadBill(outLens));
    QString supplier, variety, cellShown;
    // The reopened grid is read and then rejected, so nothing is written again.
    script().modal([&](QDialog *d) {
        auto *g = dynamic_cast<LensGridWindow *>(d);
        ASSERT_NE(g, nullptr);
        supplier = g->Edit_dwbh->text() + "|" + g->Edit_dwname->text();
        variety = g->ComboBox_xh->currentText();
        // find returns a negative row when 1.00 is absent. That leaves cellShown empty instead of
        // reading a missing row.
        const int r = g->ADOQ1->find("jsds", QStringLiteral("1.00"));
        cellShown = r < 0 ? QString() : g->ADOQ1->value(r, "s0050").toString();
        d->reject();
    });
    vextest::click(out->BitBtn_pljzjp);
    EXPECT_EQ(supplier, QString::fromUtf8("100000007|明光镜片"));
    EXPECT_EQ(variety, QString::fromUtf8("a1|超薄"));
    EXPECT_EQ(cellShown, QStringLiteral("3/35"));

    auto outFramesHead = head<TForm_nbdbc>("TForm_nbdbc", "K1", "总仓", "K2", "门店");
    const QString outFrames = submitGoods(outFramesHead->BitBtn_pljzjj, "2", "60");
    EXPECT_EQ(row(outFrames), QStringLiteral("BDCK1K2/100000007"));
    EXPECT_EQ(stock("K1", F), QStringLiteral("2"));

    // K2 receives them with its own grids, naming the transfer-out bills.
    auto in = head<TForm_nbdbr>("TForm_nbdbr", "K2", "门店", "K1", "总仓", outLens);
    QString shown;
    // shown captures the source bill that the lens grid took from the receiving head.
    const QString inLens = submitLens(in->BitBtn_pljzjp, "1.00", "s0050", "3/50", &shown);
    EXPECT_EQ(shown, outLens);
    // The transfer-out bill sits between the rooms and the slash, because this row's source bill
    // is not null.
    EXPECT_EQ(row(inLens), QStringLiteral("ADRK2K1") + outLens + QStringLiteral("/100000007"));
    auto inFramesHead = head<TForm_nbdbr>("TForm_nbdbr", "K2", "门店", "K1", "总仓", outFrames);
    const QString inFrames = submitGoods(inFramesHead->BitBtn_pljzjj, "2", "80");
    EXPECT_EQ(row(inFrames), QStringLiteral("ADRK2K1") + outFrames + QStringLiteral("/100000007"));
    EXPECT_EQ(stock("K2", A), QStringLiteral("3"));
    EXPECT_EQ(stockValue("K2", A), QStringLiteral("60"));
    EXPECT_EQ(stock("K2", F), QStringLiteral("2"));
    EXPECT_EQ(stockValue("K2", F), QStringLiteral("100"));
    // No message box came up that the script had not been told to expect.
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

TEST_F(HeadChildrenTest, OlderTransferInButtonsOpenGridsThatWriteTheHeadsBill)
{
    // Each grid writes a bill of its own, naming a transfer-out of its own (a source is taken once).
    sentOut(QStringLiteral("K1_6_1"), QStringLiteral("K1"), QStringLiteral("K2"), {{OA, 2}});
    goods(OF, "06");
    sentOut(QStringLiteral("K1_6_2"), QStringLiteral("K1"), QStringLiteral("K2"), {{OF, 3}});
    auto in = head<TForm_dbr>("TForm_dbr", "K2", "门店", "K1", "总仓", QStringLiteral("K1_6_1"));
    const QString lenses = submitLens(in->BitBtn_pljzjp, "1.00", "s0050", "2/15");
    // The flag and kind 3DR mark the older transfer-in, where TForm_nbdbr writes ADR.
    EXPECT_EQ(row(lenses), QStringLiteral("3DRK2K1K1_6_1/100000007"));
    EXPECT_EQ(stock("K2", OA), QStringLiteral("2"));
    // The same head then receives the frames, with the second transfer-out as its source.
    in->Edit_ck_billno->setText(QStringLiteral("K1_6_2"));
    const QString frames = submitGoods(in->BitBtn_pljzjj, "3", "40");
    EXPECT_EQ(row(frames), QStringLiteral("3DRK2K1K1_6_2/100000007"));
    EXPECT_EQ(stock("K2", OF), QStringLiteral("3"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

} // namespace
