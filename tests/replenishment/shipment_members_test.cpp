// The lens grids and goods lists of shipments, return-to-manufacturer lists, internal return requests and
// transfer-out dispatches, driven through their windows: header from the opener, cells and rows typed, check,
// submit, resubmit, refusals and prints.
#include "bills/bill_store.h"
#include "optical/optical.h"
#include "optical/window_parts.h"
#include "platform/grid/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/picker.h"
#include "replenishment/documents.h"
#include "replenishment/shipment_members.h"
#include "common/forms.h"
#include "tests/support/source_folder.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>
#include <tuple>

using namespace replenishment;

namespace {

// Drives the shipment, return-list, internal-return and transfer-out members through their lens
// grid and goods list windows, and through LensGrid and GoodsList directly, then reads back what
// was stored. Stock is seeded with stockIn or raw rows, price ranges with raw inserts, and headers
// come from docHeader with a number DocumentStore reserves for the kind. Results are checked
// through DocumentStore, whose lines helper renders each line as goods=amount@price unit, through
// raw queries on buhuo_bill, buhuo_bill_list and material_list, and through the Panel message
// lines and the scripted prompts. A confirmed prompt is queued with script().answer before each
// click that asks, and most tests finish by requiring script().unexpected() to be empty.
QString templatePath(const char *name)
{
    // Print templates come from printtable under the source folder, e.g. "jp_plrk.frf" becomes
    // <source>/printtable/jp_plrk.frf wherever the run starts.
    return vextest::sourceFolder() + QStringLiteral("/printtable/") + QLatin1String(name);
}

// Shared fixture: adds stock seeding, header building, window opening and line reading on top of
// OpticalTest; bills_ keeps stockIn's bill numbers distinct.
class ShipmentMembersTest : public optest::OpticalTest {
protected:
    // The base setup runs first so the database exists before the members are registered and F and
    // G are created.
    void SetUp() override
    {
        OpticalTest::SetUp();
        registerShipmentMembers();
        // F and G both carry class 06 and product 3 in their codes, which is what goodsWindow
        // selects, so rows typed as ab/C1 and cd/C2 resolve to them.
        goods(F, "06");
        goods(G, "06");
    }
    // Stock of a goods in a room, received on a stock bill of its own and recounted.
    void stockIn(const QString &room, const QString &goods, const char *qty)
    {
        // Each call takes the next number, RK1, RK2, ..., so several stockIn calls never share a
        // bill_id.
        const QString bill = QStringLiteral("RK%1").arg(++bills_);
        // An unsettled (jzflag '0') CR bill dated 2026-03-01, before the 2026-03-09 that docHeader
        // puts on documents.
        vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, jzflag) VALUES (?, '1', 'CR', ?, "
                            "'2026-03-01', '0')",
                      {bill, room});
        // One line at unit price 10 and zero money; the quantity text goes in as given, so "6"
        // stocks six.
        vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, fact_money, total_money) "
                            "VALUES (?, ?, ?, 10, 0, 0)",
                      {bill, goods, QString::fromLatin1(qty)});
        // The Seeding object is kept alive across the settle and the recount.
        vextest::Seeding seeding(db());
        // Settling posts the bill and recountGoods refreshes the goods' stock, so stock("K1", A)
        // reads back the seeded "6" as the first test checks.
        bills::BillWriter(db(), {QStringLiteral("1"), QStringLiteral("CR")}).settle(bill);
        bills::recountGoods(db(), {goods});
    }
    bills::BillHeader docHeader(const QString &kind) const
    {
        // Starts from the fixture header with a fresh number of the kind, so each iteration of a
        // loop writes its own document.
        bills::BillHeader h = header(DocumentStore(db(), kind).newNumber());
        // A fixed date; the first test shows a dispatch submit replacing it with today's date.
        h.date = QDate(2026, 3, 9);
        // Return-to-manufacturer lists keep no receiving room, which the loop test sees as an
        // empty otherRoomId; every other kind ships to K2.
        if (kind != kReturnList) {
            h.otherRoomName = QStringLiteral("门店");
            h.otherRoomId = QStringLiteral("K2");
        }
        return h;
    }
    std::unique_ptr<optical::LensGridWindow> lensWindow(const char *cls, const bills::BillHeader &h)
    {
        // Opens the member's window, chooses lens class 01 and calls its change handler directly,
        // then sign and variety a1; Button_create builds the grid after a confirmed prompt.
        auto w = open<optical::LensGridWindow>(cls, h);
        vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("01|镜片"));
        w->ComboBox_dlChange();
        vextest::choose(w.get(), "ComboBox_js", QString::fromUtf8("近视"));
        vextest::choose(w.get(), "ComboBox_xh", QString::fromUtf8("a1|超薄"));
        script().answer(true);
        vextest::click(w.get(), "Button_create");
        // Generation gives 40 rows here; setCell finds rows among them by the sphere text in jsds.
        EXPECT_EQ(w->ADOQ1->recordCount(), 40);
        return w;
    }
    static void setCell(optical::LensGridWindow *w, const char *sphere, const char *column, const char *text)
    {
        // Finds the row whose jsds equals the text, e.g. "1.00"; when it is missing, ASSERT_GE
        // fails and returns from this helper only, and the caller goes on.
        const int r = w->ADOQ1->find("jsds", QLatin1String(sphere));
        ASSERT_GE(r, 0);
        // Cells hold "quantity/price" as in "4/30", a quantity alone as in "2", or "" to clear;
        // the edit is posted at once.
        w->ADOQ1->setValue(r, QLatin1String(column), QString::fromLatin1(text));
        w->ADOQ1->postAll();
    }
    std::unique_ptr<optical::GoodsListWindow> goodsWindow(const char *cls, const bills::BillHeader &h)
    {
        // Class 06 and product 3 match the class and product segments of F and G.
        auto w = open<optical::GoodsListWindow>(cls, h);
        vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("06|镜架"));
        w->ComboBox_dlChange();
        vextest::choose(w.get(), "ComboBox_cp", QString::fromUtf8("3|金属架"));
        return w;
    }
    static void addRow(optical::GoodsListWindow *w, const char *model, const char *colour, const char *qty,
                       const char *price, const char *colourName = "")
    {
        // Button_add appends a row and makes it current, so the fields below go to the new row.
        vextest::click(w, "Button_add");
        const int r = w->ADOQ1->currentRow();
        // Six fields set by name; kuangjia is always 全框 and yanse stays empty unless a colour name
        // is given.
        for (const auto &[f, v] : {std::pair{"jjxh", model}, {"kuangjia", "全框"}, {"sehao", colour},
                                   {"shuliang", qty}, {"danjia", price}, {"yanse", colourName}})
            w->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
        // All fields are posted together after they are set.
        w->ADOQ1->postAll();
    }
    // The lines of the document, of the kind its number names ("BH" factory "_" kind "_" N).
    QStringList lines(const QString &billNo)
    {
        QStringList out;
        // The kind is the second '_' section of the number: "BHF1_6_x" gives "6", so each number
        // is read with the store of its own kind.
        for (const bills::BillLine &l : DocumentStore(db(), billNo.section(QLatin1Char('_'), 1, 1)).lines(billNo))
            out << l.materialId + QLatin1Char('=') + l.amount.toString() + QLatin1Char('@') + l.unitPrice.toString() +
                       QLatin1Char(' ') + l.unit;
        // Each line renders as material=amount@unitPrice unit, e.g. A + "=4@30 片", so one
        // comparison covers goods, quantity, price and unit.
        return out;
    }
    // Counts every buhuo_bill row whatever its kind, so a seeded other document counts too.
    int headers() { return vextest::count(db(), "buhuo_bill"); }

    // Lens goods of supplier 100000007, variety A1: the refusal text further down names A as
    // sphere 1.00, cylinder 0.50, so "1.00"/"s0050" addresses A and "1.50"/"s0000" addresses B.
    const QString A = QStringLiteral("01_100000007_A1-1.00-0.50");
    const QString B = QStringLiteral("01_100000007_A1-1.50-0.00");
    // Goods-list goods: model AB colour C1 and model CD colour C2, reached by rows typed as ab/C1
    // and cd/C2.
    const QString F = QStringLiteral("06_100000007_3_AB_K0_C1");
    const QString G = QStringLiteral("06_100000007_3_CD_K0_C2");
    // Counter behind the RK numbers of stockIn.
    int bills_ = 0;
};

TEST_F(ShipmentMembersTest, DispatchLensGridSubmittedChangedAndResubmitted)
{
    // Stock of 6 of A and 2 of B in K1 covers the dispatch of 4 and 2 typed below.
    stockIn("K1", A, "6");
    stockIn("K1", B, "2");
    const bills::BillHeader h = docHeader(kTransferOut);
    auto w = lensWindow("TForm_buhuo_nbdbc_jp", h);
    // The receiving room of the header is shown in Edit_rkfbh as soon as the window opens.
    EXPECT_EQ(w->Edit_rkfbh->text(), QStringLiteral("K2"));
    setCell(w.get(), "1.00", "s0050", "4/30");
    setCell(w.get(), "1.50", "s0000", "2/20");
    script().answer(true);
    // Button_tj checks and submits the grid; the confirmation is queued first.
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("合法性校验完全通过!")));
    EXPECT_EQ(lines(h.billNo), (QStringList{A + QString::fromUtf8("=4@30 片"), B + QString::fromUtf8("=2@20 片")}));
    const auto d = DocumentStore(db(), kTransferOut).header(h.billNo);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->flag, kTransferOut);
    // sourceBill is empty here, so the concatenation reads K1K2: room K1, receiving room K2, no
    // source.
    EXPECT_EQ(d->roomId + d->otherRoomId + d->sourceBill, QStringLiteral("K1K2"));
    EXPECT_TRUE(d->batch);
    // The submit stamps today's date over docHeader's 2026-03-09, in the header and in input_date
    // alike.
    EXPECT_EQ(d->date, QDate::currentDate());
    EXPECT_EQ(value("SELECT input_date FROM buhuo_bill"), QDate::currentDate().toString(Qt::ISODate));
    // Each line's note is 调拨发货 followed by the bill number.
    EXPECT_EQ(value("SELECT note FROM buhuo_bill_list WHERE material_id = ?", {A}),
              QString::fromUtf8("调拨发货") + h.billNo);
    EXPECT_TRUE(w->Panel_msg->lines().contains(QString::fromUtf8("共有2个数据保存入库!")));
    // The submit strips the prices from the user's cells; nothing moved stock.
    EXPECT_EQ(cellText(w->grid(), "1.00", "s0050"), QStringLiteral("4"));
    // Six were seeded, six remain: a dispatch writes a document only.
    EXPECT_EQ(stock("K1", A), QStringLiteral("6"));

    // Changed: one cell emptied, one quantity raised; the document holds exactly the new cells.
    setCell(w.get(), "1.50", "s0000", "");
    // Resubmitting replaces the lines instead of adding: B's line goes, A's becomes 5, and the
    // header count stays at one.
    setCell(w.get(), "1.00", "s0050", "5/30");
    script().answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_EQ(lines(h.billNo), QStringList{A + QString::fromUtf8("=5@30 片")});
    EXPECT_EQ(headers(), 1);
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();

    // The print shows the dispatch's own figures.
    report::Report r;
    ASSERT_TRUE(r.load(templatePath("jp_plrk.frf")));
    w->PrepareReport(r);
    // Figures come from the stored line after the resubmit: 5 at 30 gives 150 for var_yfk and
    // var_wfk, with 0 in var_sfk.
    EXPECT_EQ(r.variable("var_yfk").toString() + '/' + r.variable("var_sfk").toString() + '/' +
                  r.variable("var_wfk").toString(),
              QStringLiteral("150/0/150"));
    // The title variable is set by the member itself, here the transfer-out title.
    EXPECT_EQ(r.variable("var_bt").toString(), QString::fromUtf8("镜片、隐形内部调拨出库单（分店-分店）"));
    QTemporaryDir dir;
    // Exporting proves the loaded template renders with the prepared variables.
    ASSERT_TRUE(r.exportPdf(dir.filePath("dispatch.pdf")));

    // Once a stock bill has taken the dispatch over, it is no longer changed.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, import_bill_id, jzflag) VALUES "
                        "('DC9', 'B', 'DC', 'K2', '2026-03-10', ?, '0')",
                  {h.billNo});
    // The import of DC9 blocks any change: Panel_msg names the bill and the stored line stays 5 at
    // 30.
    setCell(w.get(), "1.00", "s0050", "1/30");
    script().answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_TRUE(w->Panel_msg->lines().contains(QString::fromUtf8("单据%1已经导入,不能修改!").arg(h.billNo)));
    EXPECT_EQ(lines(h.billNo), QStringList{A + QString::fromUtf8("=5@30 片")});
    // Emptied, it is refused all the same: its lines stay.
    setCell(w.get(), "1.00", "s0050", "");
    script().answer(true);
    vextest::click(w.get(), "Button_tj");
    // Even an emptied grid does not delete the imported document's line.
    EXPECT_EQ(lines(h.billNo), QStringList{A + QString::fromUtf8("=5@30 片")});
}

TEST_F(ShipmentMembersTest, EveryMemberWritesItsOwnKindOfDocument)
{
    // Stock of 9 of A and of F covers each case's 2.
    stockIn("K1", A, "9");
    stockIn("K1", F, "9");
    // roomOut and outBill are what the stored header must show as otherRoomId and sourceBill; unit
    // is the line's unit, and note the prefix of each line note, "" meaning none.
    struct Case {
        const char *cls;
        QString kind;
        bool lens;
        const char *roomOut, *outBill, *unit, *note;
    } cases[] = {
        {"TForm_buhuo_plnbfh_jp", kShipment, true, "K2", "", "副", "批量发货"},
        {"TForm_buhuo_pljpth", kReturnList, true, "", "", "副", "批量退货"},
        {"TForm_buhuo_nbplth_jp", kInternalReturn, true, "K2", "CK7", "片", "批量入库"},
        {"TForm_buhuo_nbdbc_jp", kTransferOut, true, "K2", "", "片", "调拨发货"},
        {"TForm_buhuo_plnbfh_jj", kShipment, false, "K2", "", "只", ""},
        {"TForm_buhuo_pljjth", kReturnList, false, "", "", "只", ""},
        {"TForm_buhuo_nbplth_jj", kInternalReturn, false, "K2", "CK7", "只", ""},
        {"TForm_buhuo_nbdbc_jj", kTransferOut, false, "K2", "", "只", ""},
    };
    // Eight windows share the loop, four lens and four goods list, one per kind each.
    for (const Case &c : cases) {
        bills::BillHeader h = docHeader(c.kind);
        // Every header carries CK7, but only internal returns keep it as outBill shows; the other
        // kinds store an empty sourceBill.
        h.sourceBill = QStringLiteral("CK7");
        if (c.lens) {
            auto w = lensWindow(c.cls, h);
            // Only some lens windows have ComboBox_jgbz; where it exists, the 1.进价 basis is chosen
            // before submitting.
            if (w->ComboBox_jgbz)
                vextest::choose(w.get(), "ComboBox_jgbz", QString::fromUtf8("1.进价"));
            setCell(w.get(), "1.00", "s0050", "2/30");
            script().answer(true);
            vextest::click(w.get(), "Button_tj");
        } else {
            auto w = goodsWindow(c.cls, h);
            addRow(w.get(), "ab", "C1", "2", "30");
            script().answer(true);
            // Goods lists submit with Button2, lens grids with Button_tj.
            vextest::click(w.get(), "Button2");
        }
        const auto d = DocumentStore(db(), c.kind).header(h.billNo);
        ASSERT_TRUE(d.has_value()) << c.cls;
        // For an internal return the expected text is the kind, K1, K2 and CK7 run together;
        // return lists add nothing after K1.
        EXPECT_EQ(d->flag + d->roomId + d->otherRoomId + d->sourceBill,
                  c.kind + QStringLiteral("K1") + QLatin1String(c.roomOut) + QLatin1String(c.outBill))
            << c.cls;
        // The partner comes from the fixture header for every kind.
        EXPECT_EQ(d->partnerId, QStringLiteral("100000007")) << c.cls;
        // Lens members store A and goods members F, each as 2 at 30 in the member's own unit.
        EXPECT_EQ(lines(h.billNo), QStringList{(c.lens ? A : F) + QStringLiteral("=2@30 ") + QString::fromUtf8(c.unit)})
            << c.cls;
        // Goods-list members expect an empty note; lens members expect the note prefix followed by
        // the bill number.
        EXPECT_EQ(value("SELECT note FROM buhuo_bill_list WHERE bill_id = ?", {h.billNo}),
                  *c.note ? QString::fromUtf8(c.note) + h.billNo : QString())
            << c.cls;
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

TEST_F(ShipmentMembersTest, DispatchTakesItsHeaderFromItsHead)
{
    stockIn("K1", F, "2");
    // The number is reserved by hand because the window is built without the fixture's open.
    const QString no = DocumentStore(db(), kTransferOut).newNumber();
    bills::BillHeader head;
    head.billNo = no;
    head.roomName = QString::fromUtf8("总仓");
    head.roomId = QStringLiteral("K1");
    head.otherRoomName = QString::fromUtf8("门店");
    head.otherRoomId = QStringLiteral("K2");
    head.partnerName = QString::fromUtf8("明光镜片");
    head.partnerId = QStringLiteral("100000007");
    head.handler = QString::fromUtf8("李四");
    // Built by class name through forms::create; dynamic_cast gives null if that class is no
    // GoodsListWindow, and the ASSERT stops there.
    auto *w = dynamic_cast<optical::GoodsListWindow *>(forms::create(QStringLiteral("TForm_buhuo_nbdbc_jj"), nullptr));
    ASSERT_NE(w, nullptr);
    // The header goes in through setHeader before show, and the stored document must follow it.
    w->setHeader(head);
    w->show();
    // Receiving room name and code are shown together as 门店K2.
    EXPECT_EQ(w->Edit_rkkfname->text() + w->Edit_rkfbh->text(), QString::fromUtf8("门店K2"));
    vextest::choose(w, "ComboBox_dl", QString::fromUtf8("06|镜架"));
    w->ComboBox_dlChange();
    vextest::choose(w, "ComboBox_cp", QString::fromUtf8("3|金属架"));
    addRow(w, "ab", "C1", "2", "30");
    script().answer(true);
    vextest::click(w, "Button2");
    // Flag B, room K1, receiving room K2 and handler 李四 run together, all taken from the handed
    // header.
    EXPECT_EQ(value("SELECT flag || room_id || roomout_id || handle_man FROM buhuo_bill WHERE bill_id = ?", {no}),
              QString::fromUtf8("BK1K2李四"));
    // Created with no parent, so the test deletes it itself.
    delete w;
}

TEST_F(ShipmentMembersTest, ShipmentGoodsListWarnsOfShortStockAndDefinedRangesAreTheUsersOwn)
{
    // Stock of 1 against a shipment of 3: the shipment goods list warns but still saves.
    stockIn("K1", F, "1");
    const bills::BillHeader h = docHeader(kShipment);
    {
        auto w = goodsWindow("TForm_buhuo_plnbfh_jj", h);
        addRow(w.get(), "ab", "C1", "3", "30", "金色");
        script().answer(true);
        vextest::click(w.get(), "Button2");
        const QString found = w->Panel4->lines().join('\n');
        // Once from the check, once from the submit that saves the row all the same.
        EXPECT_EQ(found.count(QString::fromUtf8("编码%1当前库存为1 要出库的数量为3 无法完成出库操作!").arg(F)), 2)
            << found.toStdString();
        EXPECT_EQ(lines(h.billNo), QStringList{F + QString::fromUtf8("=3@30 只")});
        // The colour name typed in the row is written to material_list.ys on submit.
        EXPECT_EQ(value("SELECT ys FROM material_list WHERE material_id = ?", {F}), QString::fromUtf8("金色"));
    }

    // 定义价格范围 of a lens shipment: asks before replacing the user's ranges, leaves another user's alone.
    vextest::seed(db(), "INSERT INTO provider_jpfwb (provider_id, class_id, jppz_id, q_begin, q_end, z_begin, z_end, jj, "
                        "xjjg, phjg, jylsj) VALUES ('100000007', '01', 'a1', '0', '4', '0', '2', '18', '25', '22', '60')");
    const bills::BillHeader l = docHeader(kShipment);
    // Another user's row for the same number must survive the overwrite.
    vextest::seed(db(), "INSERT INTO buhuo_jpjgtmp (bill_id, room_id, userid, jj) VALUES (?, 'F1', 'other', '5')", {l.billNo});
    auto w = lensWindow("TForm_buhuo_plnbfh_jp", l);
    // The first Button9 loads the supplier's range into ADOQ3 without asking, since no row of this
    // user exists yet.
    vextest::click(w.get(), "Button9");
    EXPECT_EQ(w->ADOQ3->recordCount(), 1);
    // Declining the overwrite prompt keeps the loaded range; accepting replaces it, still one row
    // in ADOQ3.
    script().answer(false);
    vextest::click(w.get(), "Button9");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("本单已经存在价格信息确认要覆盖当前数据吗？")));
    script().answer(true);
    vextest::click(w.get(), "Button9");
    EXPECT_EQ(w->ADOQ3->recordCount(), 1);
    // Two rows for the number: this user's replaced range and the other user's row with jj 5.
    EXPECT_EQ(vextest::count(db(), "buhuo_jpjgtmp", "bill_id = ?", {l.billNo}), 2);
    EXPECT_EQ(script().unexpected(), QStringList());
}

TEST_F(ShipmentMembersTest, DispatchShortageCountsOtherOpenDispatchesOfTheRoom)
{
    // Stock of 5 of A in K1, of which the other dispatch holds 3.
    stockIn("K1", A, "5");
    // Another open dispatch of the room already takes 3.
    DocumentStore s(db(), kTransferOut);
    bills::BillHeader other;
    other.billNo = s.newNumber();
    other.flag = kTransferOut;
    other.roomId = QStringLiteral("K1");
    other.otherRoomId = QStringLiteral("K2");
    other.date = QDate(2026, 3, 1);
    bills::BillLine l;
    l.materialId = A;
    l.amount = *db::Decimal::parse(QStringLiteral("3"));
    l.unitPrice = *db::Decimal::parse(QStringLiteral("30"));
    // Written straight through the store, so it exists as an open dispatch with no window
    // involved.
    s.addLine(other, l);

    const bills::BillHeader h = docHeader(kTransferOut);
    auto w = lensWindow("TForm_buhuo_nbdbc_jp", h);
    setCell(w.get(), "1.00", "s0050", "3/30");
    script().answer(true);
    vextest::click(w.get(), "Button_tj");
    // 5 in stock less 3 held leaves 2, so a dispatch of 3 is refused with "当前库存为2".
    EXPECT_TRUE(w->Panel_msg->lines().join('\n').contains(
        QString::fromUtf8("编码%1当前库存为2 要退货的数量为3 无法完成退货!").arg(A)));
    EXPECT_TRUE(w->Panel_msg->lines().join('\n').contains(QString::fromUtf8("库存不足")))
        << w->Panel_msg->lines().join('\n').toStdString();
    // The refused dispatch writes no header.
    EXPECT_EQ(headers(), 1); // only the other dispatch
    // A refused cell keeps its price, unlike a successful submit, which strips it to the quantity.
    EXPECT_EQ(cellText(w->grid(), "1.00", "s0050"), QStringLiteral("3/30"));

    // Once a stock bill has taken the other dispatch over, the room's stock covers this one; a dispatch from
    // another room does not count either.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, import_bill_id, jzflag) VALUES "
                        "('DC1', 'B', 'DC', 'K1', '2026-03-02', ?, '0')",
                  {other.billNo});
    script().answer(true);
    // With the other dispatch imported nothing is held, so 5 covers 3 and the line is saved.
    vextest::click(w.get(), "Button_tj");
    EXPECT_EQ(lines(h.billNo), QStringList{A + QString::fromUtf8("=3@30 片")});
    // The bill number passed is left out of the count, so this dispatch's own line does not count
    // against it; K2 has no dispatch, so it holds 0.
    EXPECT_EQ(heldByOtherDispatches(db(), "K1", A, h.billNo).toString(), QStringLiteral("0"));
    EXPECT_EQ(heldByOtherDispatches(db(), "K2", A, QString()).toString(), QStringLiteral("0"));
}

TEST_F(ShipmentMembersTest, StockOfEveryBatchInTheRoomCounts)
{
    // Seeded straight into material_list_room: K1 holds 3 in P1 and 2 in P2, K2 holds 9 in P1; the
    // check must sum K1's batches to 5 and leave K2 out.
    for (const auto &[room, batch, qty] : {std::tuple{"K1", "P1", "3"}, {"K1", "P2", "2"}, {"K2", "P1", "9"}})
        vextest::seed(db(), "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num) VALUES (?, ?, ?, ?)",
                      {QLatin1String(room), A, QLatin1String(batch), QLatin1String(qty)});
    const bills::BillHeader h = docHeader(kTransferOut);
    // LensGrid is driven without a window, from the transfer-out member's config and a work key
    // whose order is the document number.
    optical::WorkKey k = key();
    k.order = h.billNo;
    optical::LensGrid g(db(), transferOutLensMember().config, k);
    g.generate();
    cell(g, "1.00", "s0050", "6/30");
    // 6 against 5 fails the check, and submit throws db::Error without writing a header.
    EXPECT_TRUE(g.check(h, lens(), nullptr).join('\n').contains(QString::fromUtf8("当前库存为5 要退货的数量为6")));
    EXPECT_THROW(g.submit(h, lens(), h.billNo, false), db::Error);
    EXPECT_EQ(headers(), 0);
    cell(g, "1.00", "s0050", "5/30");
    EXPECT_EQ(g.check(h, lens(), nullptr), QStringList());
    // 5 fits exactly; saved counts the lines written, one here.
    EXPECT_EQ(g.submit(h, lens(), h.billNo, false).saved, 1);
    EXPECT_EQ(lines(h.billNo), QStringList{A + QString::fromUtf8("=5@30 片")});
}

TEST_F(ShipmentMembersTest, DispatchGoodsListReplacesItsLinesAndRefusesShortage)
{
    // Stock of 4 of F and 1 of G covers the first submit of 2 and 1.
    stockIn("K1", F, "4");
    stockIn("K1", G, "1");
    const bills::BillHeader h = docHeader(kTransferOut);
    auto w = goodsWindow("TForm_buhuo_nbdbc_jj", h);
    addRow(w.get(), "ab", "C1", "2", "50");
    addRow(w.get(), "cd", "C2", "1", "60");
    script().answer(true);
    vextest::click(w.get(), "Button2");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("提交完成!")));
    EXPECT_EQ(lines(h.billNo), (QStringList{F + QString::fromUtf8("=2@50 只"), G + QString::fromUtf8("=1@60 只")}));
    // BK206: flag B, receiving room K2 and the window's class 06.
    EXPECT_EQ(value("SELECT flag || roomout_id || plclass_id FROM buhuo_bill"), QStringLiteral("BK206"));

    // The second row removed and the first changed: its line goes, the other is replaced.
    w->ADOQ1->setCurrentRow(1);
    // Row 1 (cd) goes with Button7 and row 0 rises to 3, so the resubmit drops G's line and
    // replaces F's.
    vextest::click(w.get(), "Button7");
    w->ADOQ1->setValue(0, "shuliang", "3");
    w->ADOQ1->postAll();
    script().answer(true);
    vextest::click(w.get(), "Button2");
    EXPECT_EQ(lines(h.billNo), QStringList{F + QString::fromUtf8("=3@50 只")});
    addRow(w.get(), "cd", "C2", "1", "60"); // the case "goods twice" makes the first row the same goods

    // Refusals roll everything back: a shortage, a quantity "00" (check and submit alike), an unknown goods.
    struct Case {
        // checkLine is looked for among the check's lines in Panel4, message among the submit's
        // refusal; each case rewrites model, colour and quantity of row 0, and the price stays 50
        // as the unknown-goods message shows with 价格为:50.
        const char *what, *model, *colour, *qty, *checkLine, *message;
    } cases[] = {
        {"shortage", "ab", "C1", "5", "当前库存为4 要出库的数量为5 无法完成出库操作!", "库存不足"},
        {"quantity 00", "ab", "C1", "00", "的位置还没有填写数量信息!", "的位置还没有填写数量信息!"},
        {"unknown goods", "zz", "C9", "1", "不存在:", "不存在,无法完成数量为:1价格为:50"},
        {"goods twice", "cd", "C2", "1", "与前面的行是同一商品", "与前面的行是同一商品"},
    };
    for (const Case &c : cases) {
        w->ADOQ1->setValue(0, "jjxh", QLatin1String(c.model));
        w->ADOQ1->setValue(0, "sehao", QLatin1String(c.colour));
        w->ADOQ1->setValue(0, "shuliang", QLatin1String(c.qty));
        w->ADOQ1->postAll();
        script().answer(true);
        vextest::click(w.get(), "Button2");
        // Panel4 keeps the lines of earlier cases too, so each case's texts are worded to be its
        // own.
        EXPECT_TRUE(w->Panel4->lines().join('\n').contains(QString::fromUtf8(c.checkLine))) << c.what;
        EXPECT_TRUE(w->Panel4->lines().join('\n').contains(QString::fromUtf8(c.message))) << c.what;
        // After every refusal the document still holds only F=3@50 from the last good submit.
        EXPECT_EQ(lines(h.billNo), QStringList{F + QString::fromUtf8("=3@50 只")}) << c.what;
    }
    expectClean();
}

TEST_F(ShipmentMembersTest, BlankColourCodeOfClassFourIsRefusedNeverWrittenAsWS)
{
    const bills::BillHeader h = docHeader(kTransferOut);
    optical::WorkKey k = key();
    k.order = h.billNo;
    // GoodsList is driven without a window, on the transfer-out goods config.
    optical::GoodsList l(db(), transferOutGoodsMember().config, k);
    // A row whose colour code is a single blank, seeded straight into buhuo_jjtypetmp for user
    // admin in room F1.
    vextest::seed(db(), "INSERT INTO buhuo_jjtypetmp (bill_id, room_id, userid, jjxh, qiu, sehao, shuliang, danjia) VALUES "
                        "(?, 'F1', 'admin', 'x', '+1.00', ' ', '1', '20')",
                  {h.billNo});
    // Class 04, product 7 are the selection the check and the submit read the rows under.
    const optical::GoodsSelection s{QStringLiteral("04"), QString::fromUtf8("隐形护理"), QStringLiteral("7"),
                                    QString::fromUtf8("彩片")};
    const QString message = QString::fromUtf8("错误:你没有填写色号,校验失败,请检查! ");
    EXPECT_TRUE(l.check(h, s).join('\n').contains(message));
    // The submit must throw db::Error carrying the check's message; reaching ADD_FAILURE means it
    // saved.
    try {
        l.submit(h, s, h.billNo, false);
        ADD_FAILURE() << "a blank colour code was saved";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.text().contains(message)) << e.text().toStdString();
    }
    // No row got WS as colour code and no header was written.
    EXPECT_EQ(vextest::count(db(), "buhuo_jjtypetmp", "sehao = 'WS'"), 0);
    EXPECT_EQ(headers(), 0);
}

TEST_F(ShipmentMembersTest, ReturnListGoodsWritesKindTwoCatalogueAndPrintsItsOwnFigures)
{
    stockIn("K1", F, "4");
    const bills::BillHeader h = docHeader(kReturnList);
    auto w = goodsWindow("TForm_buhuo_pljjth", h);

    // An empty list prints total 0 and zero sums.
    {
        report::Report r;
        w->PrepareReport(r);
        // Before any row the return list prints zero total and zero quantity.
        EXPECT_EQ(r.variable("var_zje").toString(), QStringLiteral("0"));
        EXPECT_EQ(r.variable("var_sl6").toString(), QStringLiteral("0"));
    }
    addRow(w.get(), "ab", "C1", "3", "50", "银色");
    // dj and jylsj of the row are written to material_list as zdsj and sj on submit, as checked
    // below.
    w->ADOQ1->setValue(0, "dj", "80");
    w->ADOQ1->setValue(0, "jylsj", "120");
    w->ADOQ1->postAll();
    script().answer(true);
    vextest::click(w.get(), "Button2");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("提交完成!")));
    const auto d = DocumentStore(db(), kReturnList).header(h.billNo);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->flag, kReturnList);
    // A return list has no receiving room.
    EXPECT_EQ(d->otherRoomId, QString());
    EXPECT_EQ(d->partnerId, QStringLiteral("100000007"));
    EXPECT_EQ(value("SELECT ys FROM material_list WHERE material_id = ?", {F}), QString::fromUtf8("银色"));
    EXPECT_EQ(value("SELECT zdsj FROM material_list WHERE material_id = ?", {F}), QStringLiteral("80"));
    EXPECT_EQ(value("SELECT sj FROM material_list WHERE material_id = ?", {F}), QStringLiteral("120"));
    EXPECT_EQ(lines(h.billNo), QStringList{F + QString::fromUtf8("=3@50 只")});

    report::Report r;
    ASSERT_TRUE(r.load(templatePath("jj_plthphd1.frf")));
    w->PrepareReport(r);
    // 3 at 50 prints 3 as var_sl6 and 150 as var_zje.
    EXPECT_EQ(r.variable("var_sl6").toString(), QStringLiteral("3"));
    EXPECT_EQ(r.variable("var_zje").toString(), QStringLiteral("150"));
    EXPECT_EQ(r.variable("var_bt").toString(), QString::fromUtf8("商品退货配货单"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("return.pdf");
    ASSERT_TRUE(r.exportPdf(pdf));
    // More than 1000 bytes shows the PDF holds rendered content.
    EXPECT_GT(QFile(pdf).size(), 1000);

    // More than the room holds is refused.
    w->ADOQ1->setValue(0, "shuliang", "5");
    w->ADOQ1->postAll();
    script().answer(true);
    vextest::click(w.get(), "Button2");
    EXPECT_TRUE(w->Panel4->lines().join('\n').contains(QString::fromUtf8("库存不足")));
    EXPECT_EQ(lines(h.billNo), QStringList{F + QString::fromUtf8("=3@50 只")});
    expectClean();
}

TEST_F(ShipmentMembersTest, ShipmentLensGridTakesThePriceBasis)
{
    const bills::BillHeader h = docHeader(kShipment);
    auto w = lensWindow("TForm_buhuo_plnbfh_jp", h);
    ASSERT_NE(w->ComboBox_jgbz, nullptr);
    // A quantity alone; the price comes from the range in ADOQ3 once a basis is chosen.
    setCell(w.get(), "1.00", "s0050", "2");
    // One range: q 0 to 2, z 0 to 1, with jj 20, xjjg 35 and phjg 40; the cell of A falls inside
    // it.
    w->ADOQ3->setValue(w->ADOQ3->appendRow(), "q_begin", "0");
    w->ADOQ3->setValue(0, "q_end", "2");
    w->ADOQ3->setValue(0, "z_begin", "0");
    w->ADOQ3->setValue(0, "z_end", "1");
    w->ADOQ3->setValue(0, "jj", "20");
    w->ADOQ3->setValue(0, "xjjg", "35");
    w->ADOQ3->setValue(0, "phjg", "40");
    w->ADOQ3->postAll();

    // Button2 with no basis shows a message and leaves the cell at 2.
    vextest::click(w.get(), "Button2");
    EXPECT_TRUE(script().hasText(QString::fromUtf8("价格标准不能为空,请选择!")));
    EXPECT_EQ(cellText(w->grid(), "1.00", "s0050"), QStringLiteral("2"));

    // Basis 2 takes xjjg: the cell becomes 2/35 and je 2 × 35 = 70.
    vextest::choose(w.get(), "ComboBox_jgbz", QString::fromUtf8("2.出库价格"));
    vextest::click(w.get(), "Button2");
    EXPECT_EQ(cellText(w->grid(), "1.00", "s0050"), QStringLiteral("2/35"));
    EXPECT_EQ(value("SELECT je FROM buhuo_jpjgtmp"), QStringLiteral("70"));
    script().answer(true);
    vextest::click(w.get(), "Button_tj");
    EXPECT_EQ(lines(h.billNo), QStringList{A + QString::fromUtf8("=2@35 副")});
    // zxjgbz stores basis 2 next to receiving room K2.
    EXPECT_EQ(value("SELECT zxjgbz || roomout_id FROM buhuo_bill"), QStringLiteral("2K2"));
    // The submit also writes the range's xjjg and phjg onto A in material_list.
    EXPECT_EQ(value("SELECT xjjg FROM material_list WHERE material_id = ?", {A}), QStringLiteral("35"));
    EXPECT_EQ(value("SELECT phjg FROM material_list WHERE material_id = ?", {A}), QStringLiteral("40"));

    // Reopened, the stored shipment shows its basis; the print names the price column.
    auto again = open<optical::LensGridWindow>("TForm_buhuo_plnbfh_jp", h);
    EXPECT_EQ(again->ComboBox_jgbz->currentIndex(), 2);
    EXPECT_EQ(again->ComboBox_dl->currentText(), QString::fromUtf8("01|镜片"));
    report::Report r;
    ASSERT_TRUE(r.load(templatePath("jp_plck.frf")));
    again->PrepareReport(r);
    EXPECT_EQ(r.variable("var_jgbz").toString(), QString::fromUtf8("出库价格"));
    EXPECT_EQ(r.variable("var_mdmc").toString(), QString::fromUtf8("门店"));
    QTemporaryDir dir;
    ASSERT_TRUE(r.exportPdf(dir.filePath("shipment.pdf")));

    // Opened without a number, a shipment takes a reserved one of its kind.
    bills::BillHeader fresh = h;
    fresh.billNo.clear();
    auto third = open<optical::LensGridWindow>("TForm_buhuo_plnbfh_jp", fresh);
    EXPECT_TRUE(third->Edit_djbh->text().startsWith(QStringLiteral("BHF1_6_")));
    EXPECT_NE(third->Edit_djbh->text(), h.billNo);
    EXPECT_EQ(third->Edit_rkfbh->text(), QStringLiteral("K2"));
    EXPECT_EQ(script().unexpected(), QStringList());
}

// A submit strips the cells' prices: the grid submitted again as it shows holds no line to save, and the stored
// shipment keeps its lines (a clerk who presses 提交 twice never empties the document).
TEST_F(ShipmentMembersTest, ShipmentGridSubmittedAgainWithItsPricesStrippedKeepsTheStoredLines)
{
    const bills::BillHeader h = docHeader(kShipment);
    auto w = lensWindow("TForm_buhuo_plnbfh_jp", h);
    setCell(w.get(), "1.00", "s0050", "2/30");
    script().answer(true);
    vextest::click(w.get(), "Button_tj");
    const QStringList stored{A + QString::fromUtf8("=2@30 副")};
    ASSERT_EQ(lines(h.billNo), stored);
    // After the first submit the cell reads 2, its price stripped.
    EXPECT_EQ(cellText(w->grid(), "1.00", "s0050"), QStringLiteral("2"));
    // Clearing the recorded prompts lets hasText see only what the second submit said.
    script().clear();
    script().answer(true);
    vextest::click(w.get(), "Button_tj");
    const QString unchanged = QString::fromUtf8("表格中没有可以保存的数据,单据%1没有改动!").arg(h.billNo);
    // The unchanged message may come as a prompt or in Panel_msg; either passes.
    EXPECT_TRUE(script().hasText(unchanged) || w->Panel_msg->lines().contains(unchanged))
        << script().texts().join('|').toStdString();
    EXPECT_EQ(lines(h.billNo), stored);
    EXPECT_EQ(script().unexpected(), QStringList());
}

TEST_F(ShipmentMembersTest, InternalReturnVarietyLoadsOnlyTheUsersRanges)
{
    vextest::seed(db(), "INSERT INTO provider_jpfwb (provider_id, class_id, jppz_id, q_begin, q_end, z_begin, z_end, jj, "
                        "xjjg, phjg, jylsj) VALUES ('100000007', '01', 'a1', '0', '4', '0', '2', '18', '25', '22', '60')");
    // Internal returns keep a source bill, here CK9.
    bills::BillHeader h = docHeader(kInternalReturn);
    h.sourceBill = QStringLiteral("CK9");
    // Another user's range of the same request stays.
    vextest::seed(db(), "INSERT INTO buhuo_jpjgtmp (bill_id, room_id, userid, q_begin, q_end, z_begin, z_end, jj) VALUES "
                        "(?, 'F1', 'other', '0', '1', '0', '1', '5')",
                  {h.billNo});
    // Opened without lensWindow, since the ranges load on the variety choice without generating a
    // grid.
    auto w = open<optical::LensGridWindow>("TForm_buhuo_nbplth_jp", h);
    vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("01|镜片"));
    w->ComboBox_dlChange();
    // Without a sign nothing is replaced.
    vextest::choose(w.get(), "ComboBox_xh", QString::fromUtf8("a1|超薄"));
    // A variety chosen before the sign asks for the sign and leaves the seeded row alone.
    EXPECT_TRUE(script().hasText(QString::fromUtf8("请选择\"近视还是远视\"")));
    EXPECT_EQ(vextest::count(db(), "buhuo_jpjgtmp"), 1);
    vextest::choose(w.get(), "ComboBox_js", QString::fromUtf8("近视"));
    vextest::choose(w.get(), "ComboBox_xh", QString::fromUtf8("a1|超薄"));
    // With the sign chosen, the variety loads the supplier's range: one row in ADOQ3 and one admin
    // row in F1 with jj 18 from provider_jpfwb.
    EXPECT_EQ(w->ADOQ3->recordCount(), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM buhuo_jpjgtmp WHERE userid = 'admin' AND room_id = 'F1' AND jj = 18"),
              QStringLiteral("1"));
    // Two rows in all: the other user's jj 5 and admin's jj 18.
    EXPECT_EQ(vextest::count(db(), "buhuo_jpjgtmp"), 2);
    EXPECT_EQ(script().unexpected(), QStringList());
}

// A line the set cannot keep in the shipment's lens grid and goods list: on SQLite 检验 lists it and 提交 refuses it
// in the head windows' words, with no document written; PostgreSQL stores the line's money exactly.
TEST_F(ShipmentMembersTest, ShipmentRefusesALineTheSetCannotKeep)
{
    // The engine decides the expectation: SQLite refuses the line, PostgreSQL stores it.
    const bool sqlite = engine() == db::Engine::SQLite;
    stockIn("K1", A, "9");
    stockIn("K1", F, "9");
    // The line text is built from quantity 7, price 411522630041.15 and money 2880658410288.05,
    // which is 7 × 411522630041.15.
    const QString line = optest::unkeptLineText("7", "411522630041.15", "2880658410288.05");
    struct Case {
        const char *window;
        QString goods, refusal; // refusal: what 检验 lists and 提交 says on SQLite
    };
    // The grid refusal names the cell by sphere, cylinder and goods code, the list refusal the row
    // by model and colour, each followed by the line text.
    const Case cases[] = {
        {"TForm_buhuo_plnbfh_jp", A, QStringLiteral("球镜1.00柱镜0.50的编码") + A + QStringLiteral("：") + line},
        {"TForm_buhuo_plnbfh_jj", F, QStringLiteral("型号ab色号C1：") + line},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        const bills::BillHeader h = docHeader(kShipment);
        // Only one of grid and list is set per case; checkThenSubmit is given both, with the other
        // null.
        std::unique_ptr<optical::LensGridWindow> grid;
        std::unique_ptr<optical::GoodsListWindow> list;
        if (c.goods == A) {
            grid = lensWindow(c.window, h);
            setCell(grid.get(), "1.00", "s0050", "7/411522630041.15");
        } else {
            list = goodsWindow(c.window, h);
            addRow(list.get(), "ab", "C1", "7", "411522630041.15");
        }
        const optest::CheckedAndSubmitted r = optest::checkThenSubmit(grid.get(), list.get(), script(), 1);
        // listed holds what the check shows; it contains the refusal only on SQLite.
        EXPECT_EQ(r.listed.contains(c.refusal), sqlite) << r.listed.join('|').toStdString();
        if (sqlite) {
            // On SQLite the submit says exactly the refusal, and no header or line is written.
            EXPECT_EQ(r.said, c.refusal) << r.told.toStdString();
            EXPECT_EQ(headers(), 0);
            EXPECT_EQ(lines(h.billNo), QStringList());
        } else {
            EXPECT_EQ(lines(h.billNo), QStringList{c.goods + QString::fromUtf8(c.goods == A ? "=7@411522630041.15 副"
                                                                                            : "=7@411522630041.15 只")});
            // PostgreSQL keeps the money exactly as 7 × price.
            EXPECT_EQ(value("SELECT fact_money FROM buhuo_bill_list WHERE bill_id = ?", {h.billNo}),
                      QStringLiteral("2880658410288.05"));
        }
    }
    // Neither engine moved stock: both goods remain at 9.
    EXPECT_EQ(stock("K1", A) + "|" + stock("K1", F), QStringLiteral("9|9"));
    expectClean();
}

} // namespace

// The shipment's supplier is picked with the one text typed into the name box (name or code, % and _ taken as they
// stand); the pick reloads the class's varieties and the submitted cell's goods code carries the picked supplier.
TEST_F(ShipmentMembersTest, ShipmentLensGridPicksItsSupplier)
{
    // Three providers: two of flag 1 whose names differ only where one has _, and one of flag 0
    // whose name also starts 华_光.
    for (const auto &[id, flag, name] : {std::tuple{"300000001", "1", "华_光"}, {"300000002", "1", "华x光"},
                                         {"300000003", "0", "华_光客户"}})
        vextest::seed(db(), "INSERT INTO provider (provider_id, flag, provider_name) VALUES (?, ?, ?)",
                      {QString::fromLatin1(id), QString::fromLatin1(flag), QString::fromUtf8(name)});
    // Variety b2 belongs to 300000001 only, so picking that supplier gives ComboBox_xh one entry.
    vextest::seed(db(), "INSERT INTO provider_jppz (class_id, provider_id, jppz_id, jppz_name) VALUES "
                        "('01', '300000001', 'b2', '防蓝光')");
    const QString P = QStringLiteral("01_300000001_B2-1.00-0.50");
    goods(P, "01");
    bills::BillHeader h = docHeader(kShipment);
    // Without a partner in the header, choosing class 01 loads no varieties.
    h.partnerName.clear();
    h.partnerId.clear();
    auto w = open<optical::LensGridWindow>("TForm_buhuo_plnbfh_jp", h);
    vextest::choose(w.get(), "ComboBox_dl", QString::fromUtf8("01|镜片"));
    w->ComboBox_dlChange();
    EXPECT_EQ(w->ComboBox_xh->count(), 0);

    // 华_ matches only 300000001 since _ counts as itself; 300000002 matches by code; 华 matches
    // both flag-1 providers and not the flag-0 one; % matches nothing.
    const std::pair<const char *, QStringList> searches[] = {
        {"华_", {"300000001"}}, {"300000002", {"300000002"}}, {"华", {"300000001", "300000002"}}, {"%", {}}};
    for (const auto &[text, ids] : searches) {
        vextest::type(w->Edit_dwname, QString::fromUtf8(text));
        vextest::click(w.get(), "Button_xzdw");
        QStringList found;
        // Matches are read from ADOQuery1 and compared in order.
        for (int r = 0; r < w->ADOQuery1->recordCount(); ++r)
            found << w->ADOQuery1->value(r, "provider_id").toString();
        EXPECT_EQ(found, ids) << text;
    }
    vextest::type(w->Edit_dwname, QString::fromUtf8("华_"));
    vextest::click(w.get(), "Button_xzdw");
    // A search with a match shows Panel6; BitBtn1 picks the single match and hides it.
    ASSERT_TRUE(w->Panel6->isVisible());
    vextest::click(w.get(), "BitBtn1");
    EXPECT_FALSE(w->Panel6->isVisible());
    EXPECT_EQ(w->Edit_dwbh->text() + '|' + w->Edit_dwname->text(), QString::fromUtf8("300000001|华_光"));
    // The pick reloads the varieties of class 01, now the one b2 of the picked supplier.
    EXPECT_EQ(w->ComboBox_xh->count(), 1);

    vextest::choose(w.get(), "ComboBox_js", QString::fromUtf8("近视"));
    vextest::choose(w.get(), "ComboBox_xh", QString::fromUtf8("b2|防蓝光"));
    script().answer(true);
    vextest::click(w.get(), "Button_create");
    setCell(w.get(), "1.00", "s0050", "3/25");
    script().answer(true);
    vextest::click(w.get(), "Button_tj");
    // P carries 300000001 in its supplier segment, and the header's provide_id holds the picked
    // supplier.
    EXPECT_EQ(lines(h.billNo), QStringList{P + QString::fromUtf8("=3@25 副")});
    EXPECT_EQ(value("SELECT provide_id FROM buhuo_bill WHERE bill_id = ?", {h.billNo}), QStringLiteral("300000001"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}
