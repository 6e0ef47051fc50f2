// A document is taken over once. Every grid and list that takes a stored batch document over (a manufacturer order,
// a return list, a transfer dispatch or request) is tried twice: the second import and the second submit are refused
// naming the bill that took it, and the goods moved once. The claim holds under two workstations at once, the
// shipment receipt shows the receipt its grid stored, and a grid or list whose bill another workstation deleted
// never writes it again.
#include "bills/bill_store.h"
#include "bills/take_over.h"
#include "optical/product_bills.h"
#include "platform/report/report.h"
#include "common/forms.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/seeding.h"

#include <memory>

using namespace optical;
using vextest::click;

namespace {

const QString Frame = QStringLiteral("06_100000007_3_AB_K0_C1");

class TakeOverFlow : public flowtest::FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        goods(Frame, QStringLiteral("06"));
    }
    // A stored batch document of the given kind: 2 lenses of L1 at 25 (lens documents) or 2 frames at 50, from
    // `room` to `other`.
    void document(const QString &no, const QString &flag, bool lens, const QString &room, const QString &other)
    {
        vextest::seed(db(),
                      "INSERT INTO buhuo_bill (bill_id, flag, room_id, roomout_id, provide_id, plbz, plclass_id, plpzflag, "
                      "pljsysflag, input_date) VALUES (?, ?, ?, ?, '100000007', '1', ?, ?, '0', '2026-03-01')",
                      {no, flag, room, other, lens ? "01" : "06", lens ? "a1" : "3"});
        if (lens)
            vextest::seed(db(), "INSERT INTO buhuo_jptypetmp (bill_id, jsds, s0050) VALUES (?, '1.00', '2/25')", {no});
        else
            vextest::seed(db(),
                          "INSERT INTO buhuo_jjtypetmp (bill_id, jjxh, kuangjia, kuangjiabh, sehao, shuliang, danjia) "
                          "VALUES (?, 'ab', '全框', '0', 'C1', '2', '50')",
                          {no});
    }
    template <typename T>
    std::unique_ptr<T> open(const QString &cls, const bills::BillHeader &h)
    {
        auto *w = dynamic_cast<T *>(forms::create(cls, nullptr));
        EXPECT_NE(w, nullptr) << cls.toStdString();
        w->setHeader(h);
        w->show();
        return std::unique_ptr<T>(w);
    }
    static bills::BillHeader head(const QString &room, const QString &other)
    {
        bills::BillHeader h;
        h.roomId = room;
        h.roomName = room == QLatin1String("K1") ? QStringLiteral("总仓") : QStringLiteral("门店");
        h.otherRoomId = other;
        h.otherRoomName = other.isEmpty() ? QString() : QStringLiteral("总仓");
        h.partnerId = QStringLiteral("100000007");
        h.partnerName = QStringLiteral("明光镜片");
        h.handler = QStringLiteral("张三");
        return h;
    }
    // The class, variety (and myopia) of the grid or list chosen, the document typed and 导入 pressed.
    void import(BatchWindow *w, bool lens, const QString &no)
    {
        if (lens) {
            vextest::choose(w, QStringLiteral("ComboBox_js"), QStringLiteral("近视"));
            vextest::choose(w, QStringLiteral("ComboBox_dl"), QStringLiteral("01|镜片"));
            w->ComboBox_dlChange();
            vextest::choose(w, QStringLiteral("ComboBox_xh"), QStringLiteral("a1|超薄"));
        } else {
            vextest::choose(w, QStringLiteral("ComboBox_dl"), QStringLiteral("06|镜架"));
            w->ComboBox_dlChange();
            vextest::choose(w, QStringLiteral("ComboBox_cp"), QStringLiteral("3|金属架"));
        }
        vextest::type(w->Edit_drddbh, no);
        script().answer(true);
        click(w->BitBtn_dr);
    }
    // The same goods typed by hand into a new grid or list (2 at the document's price), as a clerk would after a
    // refused import.
    void typeRows(BatchWindow *w)
    {
        if (auto *g = dynamic_cast<LensGridWindow *>(w)) {
            script().answer(true);
            click(g, QStringLiteral("Button_create"));
            typeCells(g, {QStringLiteral("1.00|s0050|2/25")});
        } else if (auto *l = dynamic_cast<GoodsListWindow *>(w)) {
            click(l, QStringLiteral("Button5")); // 新生成表: the list starts empty, a new bill
            click(l, QStringLiteral("Button_add"));
            const int r = l->ADOQ1->currentRow();
            for (const auto &[f, v] : {std::pair{"jjxh", "ab"}, {"kuangjia", "全框"}, {"sehao", "C1"}, {"shuliang", "2"},
                                       {"danjia", "50"}})
                l->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
            l->ADOQ1->postAll();
        }
    }
    // 提交 with its two questions answered yes; returns the number the window wrote under.
    QString submit(BatchWindow *w, bool lens)
    {
        script().answer(true).answer(true);
        click(w, lens ? QStringLiteral("Button_tj") : QStringLiteral("Button2"));
        return w->Edit_djbh->text();
    }
    QString roomGoods(const QString &room, const QString &goods) { return stock(room, goods); }
};

// Every grid and list window that takes a stored batch document over, each tried twice (the heads' take-overs are
// tried twice in their own tests).
TEST_F(TakeOverFlow, EveryGridAndListTakesADocumentOverOnce)
{
    receive(QStringLiteral("K1"), flowtest::L1, QStringLiteral("5"), QStringLiteral("20"));
    receive(QStringLiteral("K1"), Frame, QStringLiteral("5"), QStringLiteral("40"));
    struct Case {
        const char *window, *flag;
        bool lens;
        const char *room, *other; // the bill's room and other room
        const char *stockAfter;   // the room's stock of the goods after one take-over (the cases run in turn)
    } cases[] = {
        // 厂家直发入库's grid and list receive a manufacturer order.
        {"TForm_plrk", "1", true, "K1", "", "7"},
        {"TForm_plrk_jj", "1", false, "K1", "", "7"},
        // The product return's batch grid and list return a return list.
        {"TForm_pljpth", "2", true, "K1", "", "5"},
        {"TForm_pljjth", "2", false, "K1", "", "5"},
        // The transfer-out grid and list take a dispatch out of K1 for K2.
        {"TForm_nbdbc_jp", "B", true, "K1", "K2", "3"},
        {"TForm_nbdbc_jj", "B", false, "K1", "K2", "3"},
        // The transfer-in grid and list take a request into K2 from K1.
        {"TForm_nbdbr_jp", "A", true, "K2", "K1", "2"},
        {"TForm_nbdbr_jj", "A", false, "K2", "K1", "2"},
        // The internal purchase stock-in's grid and list take a purchase request into K2 from K1.
        {"TForm_nbplrk_jp", "1", true, "K2", "K1", "4"},
        {"TForm_nbplrk_jj", "1", false, "K2", "K1", "4"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString cls = QLatin1String(c.window), no = QStringLiteral("BH_%1").arg(++n);
        const QString room = QLatin1String(c.room), goodsCode = c.lens ? flowtest::L1 : Frame;
        SCOPED_TRACE(cls.toStdString());
        document(no, QLatin1String(c.flag), c.lens, room, QLatin1String(c.other));

        auto first = open<BatchWindow>(cls, head(room, QLatin1String(c.other)));
        import(first.get(), c.lens, no);
        const QString taker = submit(first.get(), c.lens);
        ASSERT_FALSE(taker.isEmpty());
        EXPECT_EQ(value("SELECT import_bill_id FROM store_bill WHERE bill_id = ?", {taker}), no);
        EXPECT_EQ(roomGoods(room, goodsCode), QLatin1String(c.stockAfter));
        first.reset();

        // A second window: the import says who took the document, and a submit naming it is refused.
        const QString refusal = QStringLiteral("定单%1已经被单据%2导入,不能重复导入!").arg(no, taker);
        auto second = open<BatchWindow>(cls, head(room, QLatin1String(c.other)));
        import(second.get(), c.lens, no);
        EXPECT_EQ(script().lastText(), refusal);
        typeRows(second.get());
        submit(second.get(), c.lens);
        EXPECT_EQ(script().lastText(), refusal);
        EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill WHERE import_bill_id = ?", {no}), QStringLiteral("1"));
        EXPECT_EQ(roomGoods(room, goodsCode), QLatin1String(c.stockAfter));
        second.reset();
    }
    expectClean();
}

// Two workstations claim one document at once: the second waits for the first and then finds its bill; a document
// taken twice in spite of it is what vexdb check reports.
TEST_F(TakeOverFlow, AClaimHoldsUnderTwoWorkstationsAndCheckReportsADoubleTakeOver)
{
    document(QStringLiteral("BH_9"), QStringLiteral("1"), true, QStringLiteral("K1"), QString());
    const auto source = bills::TakeOverSource::document(QStringLiteral("BH_9"));
    const auto headerOf = [](const QSqlDatabase &c, const QString &bill) {
        vextest::seed(c,
                      "INSERT INTO store_bill (bill_id, flag, kclx, room_id, import_bill_id, input_date) VALUES (?, '1', "
                      "'CR', 'K1', 'BH_9', '2026-03-02')",
                      {bill});
    };
    QSqlDatabase other = set_->openAnother(QStringLiteral("second"));
    {
        db::Transaction a(db());
        {
            vextest::Seeding seeding(db());
            bills::claimSource(db(), source, QStringLiteral("X1"));
        }
        headerOf(db(), QStringLiteral("X1"));
        if (engine() == db::Engine::PostgreSQL) {
            // The first claim holds the document's row: the second workstation waits for it.
            db::setLockTimeout(200);
            try {
                db::Transaction b(other);
                {
                    vextest::Seeding seeding(other);
                    bills::claimSource(other, source, QStringLiteral("X2"));
                }
                ADD_FAILURE() << "the second claim went ahead while the first was open";
            } catch (const db::Error &e) {
                EXPECT_EQ(e.code(), QStringLiteral("E21")) << e.text().toStdString();
            }
            db::setLockTimeout(10000);
        }
        a.commit();
    }
    try {
        db::Transaction b(other);
        {
            vextest::Seeding seeding(other);
            bills::claimSource(other, source, QStringLiteral("X2"));
        }
        ADD_FAILURE() << "a document taken over was claimed again";
    } catch (const db::Refusal &r) {
        EXPECT_EQ(r.text(), QStringLiteral("定单BH_9已经被单据X1导入,不能重复导入!"));
    }
    EXPECT_EQ(accountsets::checkInvariants(db()), QStringList());
    headerOf(db(), QStringLiteral("X2"));
    EXPECT_EQ(accountsets::checkInvariants(db()), QStringList{QStringLiteral("定单被多张单据导入：BH_9：X1, X2")});
}

// 厂家直发入库 from the menu: the batch grid receives a manufacturer order under a number of its own, and the head then
// shows and prints that receipt; receiving the same order again is refused and the stock arrives once.
TEST_F(TakeOverFlow, ShipmentReceiptShowsTheReceiptItsGridStored)
{
    document(QStringLiteral("BH_7"), QStringLiteral("1"), true, QStringLiteral("K1"), QString());
    QString receipt;
    within<TForm_cjzf2>({"产品采购", "厂家直发入库"}, [&](TForm_cjzf2 *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        const QString headNo = w->Edit_billno->text();
        act<LensGridWindow>([&](LensGridWindow *g) {
            import(g, true, QStringLiteral("BH_7"));
            receipt = submit(g, true);
        });
        click(w, QStringLiteral("BitBtn_pljpth"));
        ASSERT_FALSE(receipt.isEmpty());
        EXPECT_NE(receipt, headNo);
        // The head shows the stored receipt: its number, lines and money, ready to print.
        EXPECT_EQ(w->Edit_billno->text(), receipt);
        EXPECT_FALSE(w->Edit_billno->isEnabled());
        ASSERT_EQ(w->ADOQ4->recordCount(), 1);
        EXPECT_EQ(w->ADOQ4->value(0, "material_id").toString(), flowtest::L1);
        EXPECT_EQ(db::Decimal::fromVariant(w->ADOQ4->value(0, "amount")).toString(), QStringLiteral("2"));
        report::Report r;
        w->PrepareReport(r);
        EXPECT_EQ(r.variable("var_zje").toString(), QStringLiteral("50"));
        EXPECT_EQ(r.variable("var_sl1").toString(), QStringLiteral("2"));

        // The same order received again from a new receipt: refused, naming the first.
        click(w->BitBtn_clear);
        fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
        act<LensGridWindow>([&](LensGridWindow *g) {
            import(g, true, QStringLiteral("BH_7"));
            EXPECT_EQ(script().lastText(), QStringLiteral("定单BH_7已经被单据%1导入,不能重复导入!").arg(receipt));
        });
        click(w, QStringLiteral("BitBtn_pljpth"));
    });
    EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill WHERE import_bill_id = 'BH_7'"), QStringLiteral("1"));
    expectStock({{QStringLiteral("K1"), {flowtest::L1 + QStringLiteral(":2")}}});
}

// A grid or list still open on a bill that another workstation deleted refuses its submit; the bill stays deleted.
TEST_F(TakeOverFlow, AStaleGridOrListNeverWritesADeletedBillAgain)
{
    for (const bool lens : {true, false}) {
        SCOPED_TRACE(lens ? "lens grid" : "goods list");
        auto w = open<BatchWindow>(lens ? QStringLiteral("TForm_plrk") : QStringLiteral("TForm_plrk_jj"),
                                   head(QStringLiteral("K1"), QString()));
        if (lens) {
            lensCells(static_cast<LensGridWindow *>(w.get()), {QStringLiteral("1.00|s0050|2/25")});
        } else {
            frameRows(static_cast<GoodsListWindow *>(w.get()), {QStringLiteral("ab|全框|C1|2|50")});
        }
        const QString no = submit(w.get(), lens);
        ASSERT_EQ(value("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("1"));

        // Another workstation deletes the receipt.
        bills::BillStore s(set_->openAnother(lens ? QStringLiteral("lens") : QStringLiteral("list")),
                           optical::productReceipt());
        const auto h = s.header(no);
        ASSERT_TRUE(h.has_value());
        s.deleteBill(*h);

        submit(w.get(), lens);
        EXPECT_EQ(script().lastText(), QStringLiteral("单据“%1”已被删除,不能再提交!").arg(no));
        EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?", {no}), QStringLiteral("0"));
        EXPECT_EQ(value("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {no}), QStringLiteral("0"));
    }
    expectStock({});
}

} // namespace
