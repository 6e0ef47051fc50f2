// The writes of the transfer heads (调拨出库单, 调拨入库单, 产品调拨入库单), each opened from its menu entry, under
// each way a COMMIT goes wrong: what the clerk is told, what is stored, and that pressing again once the fault is gone
// stores the write once.
#include "tests/distribution/heads_fixture.h"
#include "tests/support/commit_faults.h"
#include "tests/support/door_windows.h"
#include "tests/support/write_doors.h"
#include "tests/transfers/transfers_fixture.h"
#include "transfers/heads.h"
#include "transfers/transfers.h"

#include "bills/bill_store.h"
#include "bills/stored_bill.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"

#include <QPushButton>
#include <memory>

using distribution::StoreHeadWindow;

namespace {

const QString kNote = QStringLiteral("改过的备注");

// A head as its menu entry opens it, and the rooms its bills name: its own and the other.
struct Head {
    const char *menuItem;
    const char *room, *roomName, *other, *otherName;
};
const Head kOut{"N106", "K1", "总仓", "K2", "门店"};
const Head kIn{"N107", "K2", "门店", "K1", "总仓"};
const Head kOlderIn{"N108", "K2", "门店", "K1", "总仓"};

class TransferHeadDoors : public headtest::HeadTest {
protected:
    void SetUp() override
    {
        HeadTest::SetUp();
        transfers::registerHeads();
        transfers::registerForms();
        // Enough of G1 in K1 for every transfer the doors send.
        receiveG1(QStringLiteral("R2"), QStringLiteral("90"));
    }

    // The head's window as its menu entry opens it, driven while it is shown.
    static void inHead(const Head &h, const std::function<void(StoreHeadWindow *)> &drive)
    {
        vextest::inMenuWindow(QString::fromLatin1(h.menuItem), [&](QWidget *w) {
            auto *s = dynamic_cast<StoreHeadWindow *>(w);
            ASSERT_NE(s, nullptr) << h.menuItem;
            drive(s);
        });
    }
    // A new bill of the head: the number its window drew as it opened, its rooms and handler filled.
    static QString newBill(StoreHeadWindow *w, const Head &h)
    {
        head(w, h.room, h.roomName, h.other, h.otherName);
        return w->Edit_billno->text();
    }
    // The line of G1 typed, to be added.
    static void lineTyped(StoreHeadWindow *w)
    {
        w->Edit_cl_bh->setText(QStringLiteral("G1"));
        w->Edit_cl_name->setText(QStringLiteral("G1"));
        vextest::type(w->Edit_cl_amount, QStringLiteral("1"));
        vextest::type(w->Edit_cl_dj, QStringLiteral("10"));
    }
    // A new bill stored with one line of G1; returns its number.
    static QString storedBill(StoreHeadWindow *w, const Head &h)
    {
        ui::Script making;
        const QString no = newBill(w, h);
        line(w, "G1", "1", "10");
        EXPECT_EQ(w->ADOQ4->recordCount(), 1) << making.lastText().toStdString();
        return no;
    }
    // A stored transfer-out of one G1 from K1 to K2, through the transfer-out's store; returns its number.
    QString transferOut(const QString &no)
    {
        bills::BillStore out(db(), transfers::transferOut());
        bills::BillHeader h;
        h.billNo = no;
        h.date = QDate(2026, 3, 1);
        h.roomId = QStringLiteral("K1");
        h.roomName = QStringLiteral("总仓");
        h.otherRoomId = h.partnerId = QStringLiteral("K2");
        h.otherRoomName = h.partnerName = QStringLiteral("门店");
        h.handler = QStringLiteral("张三");
        out.addLine(h, bills::typedLine(out.kind(), QStringLiteral("G1"), QStringLiteral("只"), QString(),
                                          QStringLiteral("1"), QStringLiteral("10")));
        return no;
    }
    // A stored older transfer-out (kind "6", DC) of one G1 from K1 to K2, as the older generation wrote it.
    QString olderTransferOut(const QString &no)
    {
        const QSqlDatabase c = db();
        const vextest::Seeding seeding(c);
        db::Transaction t(c);
        db::exec(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, jzflag, input_date, "
                    "total_money) VALUES (?, '6', 'DC', 'K1', 'K2', 'K2', '0', '2026-03-01', 10)",
                 {no});
        db::exec(c, "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                    "total_money) VALUES (?, 'G1', 1, 10, '只', 10, 10)",
                 {no});
        bills::recountGoods(c, {QStringLiteral("G1")});
        t.commit();
        return no;
    }
    // A dispatch (buhuo_bill flag "B") of one G1 from K1 to K2.
    QString dispatch(const QString &no)
    {
        vextest::seed(db(), "INSERT INTO buhuo_bill (bill_id, flag, room_id, roomout_id, provide_id, handle_man, "
                            "input_date) VALUES (?, 'B', 'K1', 'K2', 'K2', '王五', '2026-03-01')",
                      {no});
        vextest::seed(db(), "INSERT INTO buhuo_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                            "total_money) VALUES (?, 'G1', 1, 10, '只', 10, 10)",
                      {no});
        return no;
    }
    QString counted(const char *sql, const QString &value) const
    {
        return db::scalar(db(), QString::fromUtf8(sql), {value}).toString();
    }

    // The doors every transfer head has: a line added and deleted, the whole bill deleted.
    std::vector<vextest::WriteDoor> lineDoors(StoreHeadWindow *w, const Head &h, const std::shared_ptr<QString> &no)
    {
        std::vector<vextest::WriteDoor> doors = {
            {"增加明细",
             [w, h, no] {
                 *no = newBill(w, h);
                 lineTyped(w);
             },
             "store_bill_list", "INSERT", [w] { vextest::press(w->BitBtn_Add); },
             [this, no] { return counted("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", *no); }, "0", "1"},
            {"删除明细",
             [w, h, no] {
                 *no = storedBill(w, h);
                 const int row = w->ADOQ4->find("material_id", QStringLiteral("G1"));
                 ASSERT_GE(row, 0);
                 w->ADOQ4->setCurrentRow(row);
             },
             "store_bill_list", "DELETE", [w] { vextest::confirm(w->BitBtn_Del); },
             [this, no] { return counted("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", *no); }, "1", "0"},
            {"删除单据", [w, h, no] { *no = storedBill(w, h); }, "store_bill", "DELETE",
             [w] { vextest::confirm(w->BitBtn9); },
             [this, no] { return counted("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?", *no); }, "1", "0"},
        };
        // Found not stored, the line is typed again.
        doors[0].again = [w] { lineTyped(w); };
        return doors;
    }

    // 导入 of a source the head takes over: the source made anew for each run, its number typed in the box the head
    // reads it from (typed again when the take-over is found not stored), the button answered yes, and the bills that
    // name it in `column` counted.
    vextest::WriteDoor takeOverDoor(StoreHeadWindow *w, const Head &h, const std::shared_ptr<QString> &no,
                                    const std::function<QString()> &makeSource, QLineEdit *box, QAbstractButton *button,
                                    const char *column)
    {
        const auto source = std::make_shared<QString>();
        const QString count = QStringLiteral("SELECT COUNT(*) FROM store_bill WHERE %1 = ?").arg(QLatin1String(column));
        vextest::WriteDoor take{"导入",
                                [w, h, no, source, makeSource, box] {
                                    *source = makeSource();
                                    *no = newBill(w, h);
                                    vextest::type(box, *source);
                                },
                                "store_bill", "INSERT", [button] { vextest::confirm(button); },
                                [this, source, count] { return db::scalar(db(), count, {*source}).toString(); }, "0",
                                "1"};
        take.again = [box, source] { vextest::type(box, *source); };
        return take;
    }

    // Each door under each fault, in a window its menu entry opens for it: a new bill, its number drawn as it opens.
    void runDoors(const Head &h, const std::function<std::vector<vextest::WriteDoor>(StoreHeadWindow *)> &doorsOf)
    {
        vextest::FaultyOffice office(*set_);
        std::size_t doors = 0;
        inHead(h, [&](StoreHeadWindow *w) { doors = doorsOf(w).size(); });
        for (std::size_t d = 0; d < doors; ++d)
            for (const vextest::CommitFault f : vextest::commitFaults())
                inHead(h, [&](StoreHeadWindow *w) { vextest::runDoor(office, doorsOf(w).at(d), f); });
    }
};

int sources = 0;

} // namespace

// 调拨出库单: lines, the whole bill, and 导入 of a dispatch.
TEST_F(TransferHeadDoors, TransferOutUnderEachCommitFault)
{
    runDoors(kOut, [this](StoreHeadWindow *w) {
        const auto no = std::make_shared<QString>();
        std::vector<vextest::WriteDoor> doors = lineDoors(w, kOut, no);
        doors.push_back(takeOverDoor(
            w, kOut, no, [this] { return dispatch(QStringLiteral("D%1").arg(++sources)); }, w->Edit_drddbh, w->Button1,
            "import_bill_id"));
        return doors;
    });
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
    vextest::expectListedWindowsDriven();
}

// 调拨入库单: lines, the whole bill, and 导入 of a transfer-out sent to its room.
TEST_F(TransferHeadDoors, TransferInUnderEachCommitFault)
{
    runDoors(kIn, [this](StoreHeadWindow *w) {
        const auto no = std::make_shared<QString>();
        std::vector<vextest::WriteDoor> doors = lineDoors(w, kIn, no);
        doors.push_back(takeOverDoor(
            w, kIn, no, [this] { return transferOut(QStringLiteral("OUT%1").arg(++sources)); }, w->Edit_ck_billno,
            w->BitBtn_import, "roomout_bill_id"));
        return doors;
    });
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
    vextest::expectListedWindowsDriven();
}

// 产品调拨入库单: lines, the whole bill, 保存单据, and 导入 of an older transfer-out sent to its room.
TEST_F(TransferHeadDoors, OlderTransferInUnderEachCommitFault)
{
    runDoors(kOlderIn, [this](StoreHeadWindow *w) {
        const auto no = std::make_shared<QString>();
        std::vector<vextest::WriteDoor> doors = lineDoors(w, kOlderIn, no);
        vextest::WriteDoor save{"保存单据", [w, no] { *no = storedBill(w, kOlderIn); }, "store_bill", "UPDATE",
                                [w] {
                                    vextest::type(w->Edit_bz, kNote);
                                    vextest::press(w->BitBtn2);
                                },
                                [this, no] {
                                    return db::scalar(db(), "SELECT COUNT(*) FROM store_bill WHERE bill_id = ? AND note = ?",
                                                      {*no, kNote})
                                        .toString();
                                },
                                "0", "1"};
        doors.push_back(save);
        doors.push_back(takeOverDoor(
            w, kOlderIn, no, [this] { return olderTransferOut(QStringLiteral("OUT6_%1").arg(++sources)); },
            w->Edit_ck_billno, w->BitBtn_import, "roomout_bill_id"));
        return doors;
    });
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
    vextest::expectListedWindowsDriven();
}

namespace {

using optical::GoodsListWindow;
using optical::LensGridWindow;

// A lens grid or goods list of a transfer head, opened with the head's button.
struct Child {
    const Head *head;
    const char *button;
    bool lens;
    bool loadsPrices = false; // the lens grid loads its supplier's price ranges with the variety, and shows 价格加载
};
const Child kChildren[] = {
    {&kOut, "BitBtn_pljzjp", true, true},
    {&kOut, "BitBtn_pljzjj", false},
    {&kIn, "BitBtn_pljzjp", true},
    {&kIn, "BitBtn_pljzjj", false},
};

// A head's button that opens a store-side lens grid or goods list, and the first write of its press: the grid's work
// rows emptied for the head's bill (a head without a stored batch bill on show), or, for a member writing bills of its
// own, the work rows an older set left without a window key taken over as the member opens.
struct Opener {
    const Head *head;
    const char *button;
    const char *member; // the member's class
    bool lens;
    bool ownBills;
};

int marked = 0;

class TransferChildDoors : public trtest::TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        transfers::registerHeads();
        stockK1();
    }
    // The supplier as the clerk picks it: its name typed, 选择, the first row taken.
    static void pickSupplier(QWidget *child, const char *button)
    {
        vextest::type(vextest::find<QLineEdit>(child, QStringLiteral("Edit_dwname")), QString::fromUtf8("明光"));
        vextest::click(child, QLatin1String(button));
        vextest::click(child, QStringLiteral("BitBtn1"));
    }
    // The lens grid's class, variety and myopia chosen, its grid not made yet.
    static void lensChosen(LensGridWindow *g)
    {
        pickSupplier(g, "Button_xzdw");
        vextest::choose(g, "ComboBox_js", QString::fromUtf8("近视"));
        vextest::choose(g, "ComboBox_dl", QString::fromUtf8("01|镜片"));
        g->ComboBox_dlChange();
        vextest::choose(g, "ComboBox_xh", QString::fromUtf8("a1|超薄"));
    }
    int count(const QString &sql, const QVariantList &params = {}) const { return db::scalar(db(), sql, params).toInt(); }

    // The child's doors, each counting what it stores from where it was made ready. A submit writes the head's bill,
    // or a bill of a number drawn anew when a refused submit drew the first.
    std::vector<vextest::WriteDoor> doorsOf(const Child &c, QWidget *w)
    {
        const auto base = std::make_shared<int>(0);
        const auto marker = std::make_shared<QString>();
        const QString lines = QStringLiteral("SELECT COUNT(*) FROM store_bill_list WHERE material_id = ?");
        if (c.lens) {
            auto *g = static_cast<LensGridWindow *>(w);
            const QString cells = g->member().config.cellTable;
            const QString generated = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE jsds = '1.00'").arg(cells);
            return {
                {"新生成表",
                 [this, g, base, generated] {
                     lensChosen(g);
                     *base = count(generated);
                 },
                 cells, "INSERT",
                 [g] {
                     vextest::answer();
                     vextest::press(vextest::find<QPushButton>(g, QStringLiteral("Button_create")));
                 },
                 [this, base, generated] { return QString::number(count(generated) - *base); }, "0", "1"},
                {"提交",
                 [this, g, base, lines] {
                     pickSupplier(g, "Button_xzdw");
                     lensReady(g);
                     setCell(g, "1.00", "s0050", QStringLiteral("1/35"));
                     *base = count(lines, {trtest::A});
                 },
                 "store_bill_list", "INSERT",
                 [g] {
                     vextest::answer();
                     vextest::answer();
                     vextest::press(vextest::find<QPushButton>(g, QStringLiteral("Button_tj")));
                 },
                 [this, base, lines] { return QString::number(count(lines, {trtest::A}) - *base); }, "0", "1"},
                {"导入",
                 [this, g, base, marker, cells] {
                     lensChosen(g);
                     *marker = storedList(g->member().config.importFlag, "01", "buhuo_jptypetmp", "jsds, s0050",
                                          "'1.50', ?");
                     vextest::type(g, QStringLiteral("Edit_drddbh"), *marker);
                     *base = count(importedLens(cells), {*marker});
                 },
                 cells, "INSERT",
                 [g] {
                     vextest::answer();
                     vextest::press(vextest::find<QPushButton>(g, QStringLiteral("BitBtn_dr")));
                 },
                 [this, base, marker, cells] { return QString::number(count(importedLens(cells), {*marker}) - *base); },
                 "0", "1"},
                {"品种",
                 [this, g, marker] {
                     pickSupplier(g, "Button_xzdw");
                     vextest::choose(g, "ComboBox_js", QString::fromUtf8("近视"));
                     vextest::choose(g, "ComboBox_dl", QString::fromUtf8("01|镜片"));
                     g->ComboBox_dlChange();
                     // A price range of the supplier's variety, marked by its price.
                     *marker = QString::number(60 + ++lists);
                     vextest::seed(db(), "INSERT INTO provider_jpfwb (provider_id, jppz_id, class_id, q_begin, q_end, "
                                         "z_begin, z_end, jj) VALUES ('100000007', 'a1', '01', 0, 2, 0, 1, ?)",
                                   {*marker});
                 },
                 g->member().config.rangeTable, "INSERT",
                 [g] { vextest::choose(g, "ComboBox_xh", QString::fromUtf8("a1|超薄")); },
                 [this, g, marker] {
                     return QString::number(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CAST(jj AS NUMERIC) = "
                                                                 "CAST(? AS NUMERIC)")
                                                      .arg(g->member().config.rangeTable),
                                                  {*marker}));
                 },
                 "0", "1"},
                {"价格加载",
                 [this, g, marker] {
                     pickSupplier(g, "Button_xzdw");
                     lensReady(g);
                     setCell(g, "1.00", "s0050", QStringLiteral("1"));
                     // A price range over the cell, typed after the variety loaded the supplier's: its price marks it.
                     *marker = QString::number(30 + ++lists);
                     vextest::seed(db(),
                                   QStringLiteral("INSERT INTO %1 (room_id, userid, winid, q_begin, q_end, z_begin, z_end, "
                                                  "jj) VALUES (?, ?, ?, 0, 2, 0, 1, ?)")
                                       .arg(g->member().config.rangeTable),
                                   {key().factory, key().user, memberWindow(g->member().className), *marker});
                 },
                 cells, "UPDATE", [g] { vextest::press(vextest::find<QPushButton>(g, QStringLiteral("Button2"))); },
                 [this, marker, cells] {
                     return QString::number(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE jsds = '1.00' AND s0050 = ?")
                                                      .arg(cells),
                                                  {QStringLiteral("1/") + *marker}));
                 },
                 "0", "1"},
            };
        }
        auto *l = static_cast<GoodsListWindow *>(w);
        const QString rows = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE sehao = 'C1'").arg(l->member().config.table);
        // Rows whose rim type code the check set from their rim text.
        const QString coded = rows + QStringLiteral(" AND COALESCE(kuangjiabh, '') <> ''");
        return {
            {"新生成表",
             [this, l, base, rows] {
                 pickSupplier(l, "Button10");
                 listReady(l, "1", "60");
                 *base = count(rows);
             },
             l->member().config.table, "DELETE",
             [l] { vextest::press(vextest::find<QPushButton>(l, QStringLiteral("Button5"))); },
             [this, base, rows] { return QString::number(count(rows) - *base); }, "0", "-1"},
            {"校验",
             [this, l, base, coded] {
                 pickSupplier(l, "Button10");
                 listReady(l, "1", "60");
                 *base = count(coded);
             },
             l->member().config.table, "UPDATE",
             [l] { vextest::press(vextest::find<QPushButton>(l, QStringLiteral("Button4"))); },
             [this, base, coded] { return QString::number(count(coded) - *base); }, "0", "1"},
            {"提交",
             [this, l, base, lines] {
                 pickSupplier(l, "Button10");
                 listReady(l, "1", "60");
                 // The check sets the row's rim type code; the submit's own check then writes nothing.
                 vextest::click(l, QStringLiteral("Button4"));
                 *base = count(lines, {trtest::F});
             },
             "store_bill_list", "INSERT",
             [l] {
                 vextest::answer();
                 vextest::answer();
                 vextest::press(vextest::find<QPushButton>(l, QStringLiteral("Button2")));
             },
             [this, base, lines] { return QString::number(count(lines, {trtest::F}) - *base); }, "0", "1"},
            {"导入",
             [this, l, base, marker] {
                 pickSupplier(l, "Button10");
                 vextest::choose(l, "ComboBox_dl", QString::fromUtf8("06|镜架"));
                 l->ComboBox_dlChange();
                 *marker = storedList(l->member().config.importFlag, "06", "buhuo_jjtypetmp",
                                      "jjxh, kuangjia, sehao, shuliang, danjia", "'ab', '全框', ?, '2', '50'");
                 vextest::type(l, QStringLiteral("Edit_drddbh"), *marker);
                 *base = count(importedGoods(l), {*marker});
             },
             l->member().config.table, "INSERT",
             [l] {
                 vextest::answer();
                 vextest::press(vextest::find<QPushButton>(l, QStringLiteral("BitBtn_dr")));
             },
             [this, base, marker, l] { return QString::number(count(importedGoods(l), {*marker}) - *base); }, "0",
             "1"},
        };
    }
    // A stored batch list of a class (buhuo_bill flagged `flag`) with one row of `columns` in `rows`, the row marked
    // by the list's number where `values` binds it; returns the number.
    QString storedList(const QString &flag, const char *cls, const char *rows, const char *columns, const char *values)
    {
        const QString no = QStringLiteral("L%1").arg(++lists);
        vextest::seed(db(), "INSERT INTO buhuo_bill (bill_id, flag, plbz, plclass_id, input_date) VALUES (?, ?, '1', ?, "
                            "'2026-12-01')",
                      {no, flag, QLatin1String(cls)});
        vextest::seed(db(), QStringLiteral("INSERT INTO %1 (bill_id, %2) VALUES (?, %3)")
                                .arg(QLatin1String(rows), QLatin1String(columns), QLatin1String(values)),
                      {no, no});
        return no;
    }
    // The work rows holding the list's marked row, once imported.
    static QString importedLens(const QString &cells)
    {
        return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE jsds = '1.50' AND s0050 = ?").arg(cells);
    }
    static QString importedGoods(const GoodsListWindow *l)
    {
        return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE sehao = ?").arg(l->member().config.table);
    }
    int lists = 0;
    // The work-row key of the first window of a member's class on this workstation.
    static QString memberWindow(const char *member)
    {
        return Form_Main->MacAddress + QLatin1Char('/') + QLatin1String(member) + QStringLiteral("/1");
    }
};

} // namespace

// The lens grids' 新生成表, 提交, 导入, the variety's price ranges and 价格加载, the goods lists' 新生成表, 校验, 提交 and
// 导入, each opened with its head's button from the head its menu entry opens, over a bill of its own.
TEST_F(TransferChildDoors, GridAndListWritesUnderEachCommitFault)
{
    for (const Child &c : kChildren) {
        const std::size_t doors = !c.lens ? 4u : c.loadsPrices ? 5u : 3u;
        for (std::size_t d = 0; d < doors; ++d) {
            for (const vextest::CommitFault f : vextest::commitFaults()) {
                SCOPED_TRACE(std::string(c.head->menuItem) + " " + c.button);
                vextest::FaultyOffice office(*set_);
                vextest::inMenuWindow(QString::fromLatin1(c.head->menuItem), [&](QWidget *hw) {
                    auto *h = dynamic_cast<StoreHeadWindow *>(hw);
                    ASSERT_NE(h, nullptr);
                    h->Edit_kfbh->setText(QLatin1String(c.head->room));
                    h->Edit_kfname->setText(QString::fromUtf8(c.head->roomName));
                    h->Edit_dwbh->setText(QLatin1String(c.head->other));
                    h->Edit_dwname->setText(QString::fromUtf8(c.head->otherName));
                    vextest::type(h->Edit_jsr, QStringLiteral("李四"));
                    bool opened = false;
                    script().modal([&](QDialog *child) {
                        opened = true;
                        vextest::runDoor(office, doorsOf(c, child).at(d), f);
                        child->accept();
                    });
                    vextest::click(h, QLatin1String(c.button));
                    EXPECT_TRUE(opened) << script().lastText().toStdString();
                });
            }
        }
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
    vextest::expectListedWindowsDriven();
}

// Each head's member buttons under each fault: the press's first write, the member's work rows emptied or taken over,
// told as what the set holds, and stored once when pressed again.
TEST_F(TransferChildDoors, OpeningAMemberUnderEachCommitFault)
{
    const Opener openers[] = {
        {&kOut, "BitBtn_pljzjp", "TForm_nbdbc_jp", true, false},
        {&kOut, "BitBtn_pljzjj", "TForm_nbdbc_jj", false, false},
        {&kOut, "BitBtn_pldbckjp", "TForm_pldbck_jp", true, true},
        {&kOut, "BitBtn_pldbckjj", "TForm_pldbck_jj", false, true},
        {&kIn, "BitBtn_pljzjp", "TForm_nbdbr_jp", true, false},
        {&kIn, "BitBtn_pljzjj", "TForm_nbdbr_jj", false, false},
        {&kOlderIn, "BitBtn_pljzjp", "TForm_pldbrk_jp", true, false},
        {&kOlderIn, "BitBtn_pljzjj", "TForm_pldbrk_jj", false, false},
    };
    vextest::FaultyOffice office(*set_);
    for (const Opener &o : openers) {
        SCOPED_TRACE(std::string(o.head->menuItem) + " " + o.button);
        vextest::inMenuWindow(QString::fromLatin1(o.head->menuItem), [&](QWidget *hw) {
            auto *h = dynamic_cast<StoreHeadWindow *>(hw);
            ASSERT_NE(h, nullptr);
            // A work row marked by a value of its own: the member's own (its window key), or one an older set left.
            const auto marker = std::make_shared<QString>();
            const QString table = o.lens ? QStringLiteral("jptypetmp") : QStringLiteral("jjtypetmp");
            const QString column = o.lens ? QStringLiteral("jsds") : QStringLiteral("jjxh");
            // The member's window key: the workstation, its class, the first of its windows open.
            const QString window = memberWindow(o.member);
            // Emptied: the marked rows of the member's key; taken over: the marked rows given a key.
            const QString counted =
                o.ownBills ? QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND winid IS NOT NULL").arg(table, column)
                           : QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column);
            const vextest::WriteDoor door{
                o.ownBills ? "打开（接管无窗口键的行）" : "打开（清空工作行）",
                [this, h, o, marker, table, column, window] {
                    h->Edit_kfbh->setText(QLatin1String(o.head->room));
                    h->Edit_kfname->setText(QString::fromUtf8(o.head->roomName));
                    h->Edit_dwbh->setText(QLatin1String(o.head->other));
                    h->Edit_dwname->setText(QString::fromUtf8(o.head->otherName));
                    vextest::type(h->Edit_jsr, QStringLiteral("李四"));
                    *marker = QStringLiteral("%1.00").arg(20 + ++marked);
                    vextest::seed(db(),
                                  QStringLiteral("INSERT INTO %1 (room_id, userid, winid, %2) VALUES (?, ?, ?, ?)")
                                      .arg(table, column),
                                  {key().factory, key().user, o.ownBills ? QVariant() : QVariant(window), *marker});
                },
                table, o.ownBills ? "UPDATE" : "DELETE",
                [h, o] {
                    ui::Script::current()->modal([](QDialog *child) { child->reject(); });
                    vextest::press(vextest::find<QPushButton>(h, QLatin1String(o.button)));
                },
                [this, marker, counted] { return QString::number(count(counted, {*marker})); },
                o.ownBills ? "0" : "1", o.ownBills ? "1" : "0"};
            for (const vextest::CommitFault f : vextest::commitFaults())
                vextest::runDoor(office, door, f);
        });
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}
