// The writes of the store-side heads under each way their COMMIT goes wrong: what the clerk is told, what is stored,
// and that the clerk's next try stores the write exactly once.
#include "tests/distribution/heads_fixture.h"
#include "tests/support/commit_faults.h"
#include "tests/support/door_windows.h"
#include "tests/support/write_doors.h"

#include "bills/bill_store.h"
#include "bills/bill_windows.h"
#include "distribution/distribution.h"
#include "platform/ui/write_view.h"
#include "tests/support/seeding.h"

#include <QPushButton>

using namespace distribution;

namespace {

class HeadDoors : public headtest::HeadTest {
protected:
    void SetUp() override
    {
        HeadTest::SetUp();
        registerHeads();
        bills::registerForms();
        // Fifty more of G1 in K1, for the issues and returns every door's runs make.
        receiveG1(QStringLiteral("R2"), QStringLiteral("50"));
    }
    // One of G1 issued from K1 to the customer; returns the issue's number.
    QString issue()
    {
        auto w = open<TForm_pl_pf>("TForm_pl_pf");
        head(w.get(), "K1", "总仓", "200000009", "王府井店");
        line(w.get(), "G1", "1", "10");
        return w->Edit_billno->text();
    }

    // A bill of single lines stored by the head `window`: one of `goods` out of or into `room`; returns its number.
    QString storedBill(const char *window, const char *room, const char *roomName, const char *other,
                       const char *otherName, const char *goods)
    {
        auto w = open<StoreHeadWindow>(window);
        head(w.get(), room, roomName, other, otherName);
        line(w.get(), goods, "1", "10");
        EXPECT_FALSE(w->Edit_billno->isEnabled()) << window << ": " << script().lastText().toStdString();
        return w->Edit_billno->text();
    }
    // The stock-in of an issue of G1 into K2: what a return takes over.
    QString stockIn()
    {
        const QString issued = issue();
        auto w = open<StoreHeadWindow>("TForm_nbcgrk");
        takeOverSource(w.get(), "K2", "门店", "K1", "总仓", issued);
        return w->Edit_billno->text();
    }

    // 增加明细 as the clerk makes it, under a handler of its own that the count finds.
    static void addLine(StoreHeadWindow *w, const char *room, const char *roomName, const char *other,
                        const char *otherName, const char *goods, const QString &handler)
    {
        head(w, room, roomName, other, otherName);
        vextest::type(w->Edit_jsr, handler);
        line(w, goods, "1", "10");
    }

    // The stored bill shown in its head, as the clerk queries it.
    static void shown(StoreHeadWindow *w, const QString &billNo)
    {
        ASSERT_TRUE(w->LoadBill(billNo)) << billNo.toStdString();
    }

    // 删除明细 of the bill's first line, confirmed.
    static void deleteLine(StoreHeadWindow *w, const QString &)
    {
        w->DBGridEh4->setCurrentRow(0);
        vextest::answer();
        vextest::click(w->BitBtn_Del);
    }

    // 删除单据 of the bill typed into the number box, confirmed.
    static void deleteBill(StoreHeadWindow *w, const QString &billNo)
    {
        w->Edit_billno->setEnabled(true);
        vextest::type(w->Edit_billno, billNo);
        vextest::answer();
        vextest::click(w->BitBtn9);
    }

    // One write of a head: the window it is made in, what it starts from (returning the value the count query binds),
    // how the clerk makes it, the table and event its COMMIT writes, and the count that tells whether it is stored.
    struct Door {
        const char *name;
        const char *window;
        std::function<QString()> seed;
        std::function<void(StoreHeadWindow *, const QString &)> drive;
        const char *table, *event;
        const char *count; // SELECT COUNT(*) … with one value: what seed returned
        int stored, notStored;
        // Brings the window to the write once, before the first press (the stored bill shown); none when empty.
        std::function<void(StoreHeadWindow *, const QString &)> ready = {};
    };

    // Each door under each fault, the next try after it, and the ledger whole at the end.
    void runDoors(const std::vector<Door> &doors)
    {
        for (const Door &d : doors) {
            for (const vextest::CommitFault f : vextest::commitFaults()) {
                const QString seeded = d.seed();
                vextest::FaultyOffice office(*set_);
                auto w = open<StoreHeadWindow>(d.window);
                const vextest::WriteDoor row{
                    QString::fromUtf8(d.name),
                    [&] {
                        if (d.ready)
                            d.ready(w.get(), seeded);
                    },
                    QString::fromLatin1(d.table),
                    QString::fromLatin1(d.event),
                    [&] { d.drive(w.get(), seeded); },
                    [&] { return db::scalar(db(), QString::fromUtf8(d.count), {seeded}).toString(); },
                    QString::number(d.notStored),
                    QString::number(d.stored)};
                vextest::runDoor(office, row, f);
            }
        }
        EXPECT_EQ(script().unexpected(), QStringList());
        expectClean();
        vextest::expectListedWindowsDriven();
    }
};

int requests = 0;

const char *const kLinesOfHandler =
    "SELECT COUNT(*) FROM store_bill_list l JOIN store_bill b ON b.bill_id = l.bill_id WHERE b.handle_man = ?";
const char *const kLinesOfBill = "SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?";
const char *const kBill = "SELECT COUNT(*) FROM store_bill WHERE bill_id = ?";

} // namespace

// 导入 of an issue by the internal stock-in.
TEST_F(HeadDoors, TakeOversAreToldAsWhatIsStoredAndStoredOnce)
{
    runDoors({
        {"导入出库单", "TForm_nbcgrk", [this] { return issue(); },
         [](StoreHeadWindow *w, const QString &issueNo) {
             head(w, "K2", "门店", "K1", "总仓");
             vextest::type(w->Edit_ck_billno, issueNo);
             vextest::answer();
             vextest::click(w->BitBtn_import);
         },
         "store_bill", "INSERT", "SELECT COUNT(*) FROM store_bill WHERE kclx = 'NR' AND roomout_bill_id = ?", 1, 0},
        {"导入入库单", "TForm_nbplth", [this] { return stockIn(); },
         [](StoreHeadWindow *w, const QString &stockInNo) {
             head(w, "K2", "门店", "K1", "总仓");
             vextest::type(w->Edit_ck_billno, stockInNo);
             vextest::answer();
             vextest::click(w->BitBtn_import);
         },
         "store_bill", "INSERT", "SELECT COUNT(*) FROM store_bill WHERE kclx = 'NT' AND roomout_bill_id = ?", 1, 0},
    });
}

// 增加明细, 删除明细 and 删除单据 of each head of single lines: a saved write whose lines cannot be read again must be
// told as saved.
TEST_F(HeadDoors, LinesAndDeletionsAreToldAsWhatIsStoredAndStoredOnce)
{
    const auto handler = [] { return QStringLiteral("经手%1").arg(++requests); };
    runDoors({
        {"增加明细", "TForm_pl_pf", handler,
         [](StoreHeadWindow *w, const QString &by) { addLine(w, "K1", "总仓", "200000009", "王府井店", "G1", by); },
         "store_bill_list", "INSERT", kLinesOfHandler, 1, 0},
        {"删除单据", "TForm_pl_pf", [this] { return issue(); },
         [](StoreHeadWindow *w, const QString &issueNo) {
             w->Edit_billno->setEnabled(true);
             vextest::type(w->Edit_billno, issueNo);
             vextest::answer();
             vextest::click(w->BitBtn9);
         },
         "store_bill", "DELETE", kBill, 0, 1},
        {"删除明细", "TForm_pl_pf", [this] { return issue(); }, deleteLine, "store_bill_list", "DELETE", kLinesOfBill, 0,
         1, shown},
        {"增加明细", "TForm_nbcgrk", handler,
         [](StoreHeadWindow *w, const QString &by) { addLine(w, "K2", "门店", "K1", "总仓", "G2", by); },
         "store_bill_list", "INSERT", kLinesOfHandler, 1, 0},
        {"删除明细", "TForm_nbcgrk", [this] { return storedBill("TForm_nbcgrk", "K2", "门店", "K1", "总仓", "G2"); },
         deleteLine, "store_bill_list", "DELETE", kLinesOfBill, 0, 1, shown},
        {"删除单据", "TForm_nbcgrk", [this] { return storedBill("TForm_nbcgrk", "K2", "门店", "K1", "总仓", "G2"); },
         deleteBill, "store_bill", "DELETE", kBill, 0, 1},
        {"增加明细", "TForm_nbplth", handler,
         [](StoreHeadWindow *w, const QString &by) { addLine(w, "K1", "总仓", "K2", "门店", "G1", by); },
         "store_bill_list", "INSERT", kLinesOfHandler, 1, 0},
        {"删除明细", "TForm_nbplth", [this] { return storedBill("TForm_nbplth", "K1", "总仓", "K2", "门店", "G1"); },
         deleteLine, "store_bill_list", "DELETE", kLinesOfBill, 0, 1, shown},
        {"删除单据", "TForm_nbplth", [this] { return storedBill("TForm_nbplth", "K1", "总仓", "K2", "门店", "G1"); },
         deleteBill, "store_bill", "DELETE", kBill, 0, 1},
    });
}

// 导入 of a request by the internal stock-in: the next try after a stored take-over takes the request over again into
// the same bill, which must leave its lines' costs equal to the ledger.
TEST_F(HeadDoors, RequestTakeOverIsToldAsWhatIsStoredAndStoredOnce)
{
    runDoors({
        {"导入申请单", "TForm_nbcgrk",
         [this] {
             const QString no = QStringLiteral("BH%1").arg(++requests);
             vextest::seed(db(), "INSERT INTO buhuo_bill (bill_id, flag, room_id, roomout_id, provide_id, handle_man, "
                                   "input_date, total_money) VALUES (?, '1', 'K2', 'K1', 'K1', '王五', '2026-03-01', 30)",
                           {no});
             vextest::seed(db(), "INSERT INTO buhuo_bill_list (bill_id, material_id, amount, unit_price, unit, "
                                   "fact_money, total_money) VALUES (?, 'G2', 3, 10, '只', 30, 30)",
                           {no});
             return no;
         },
         [](StoreHeadWindow *w, const QString &request) {
             head(w, "K2", "门店", "K1", "总仓");
             vextest::type(w->Edit_drddbh, request);
             vextest::answer();
             vextest::click(w->Button1);
         },
         "store_bill", "INSERT", "SELECT COUNT(*) FROM store_bill WHERE kclx = 'NR' AND import_bill_id = ?", 1, 0},
    });
}

// The batch buttons open the head's lens grid or goods list on the head's bill: for a bill not stored yet, on the
// child's work rows emptied. Each opening is closed at once; the rows it emptied are what it wrote.
TEST_F(HeadDoors, MemberOpeningsAreToldAsWhatIsStoredAndStoredOnce)
{
    distribution::registerForms();
    // A work row left in the child's grid or list; returns its window key.
    const auto leftRow = [this](const char *child, bool lens) {
        const QString winid = QStringLiteral("AA-BB-CC-DD-EE-FF/%1/1").arg(QLatin1String(child));
        vextest::seed(db(),
                      lens ? "INSERT INTO jptypetmp (room_id, userid, winid, jsds) VALUES ('F1', 'admin', ?, '1.00')"
                           : "INSERT INTO jjtypetmp (room_id, userid, winid, jjxh) VALUES ('F1', 'admin', ?, 'ab')",
                      {winid});
        return winid;
    };
    const auto opening = [](bool lens, const char *room, const char *roomName, const char *other,
                            const char *otherName) {
        return [=](StoreHeadWindow *w, const QString &) {
            head(w, room, roomName, other, otherName);
            ui::Script::current()->modal([](QDialog *d) { d->reject(); });
            vextest::press(lens ? w->BitBtn_pljzjp : w->BitBtn_pljzjj);
        };
    };
    const char *const lensRows = "SELECT COUNT(*) FROM jptypetmp WHERE winid = ?";
    const char *const listRows = "SELECT COUNT(*) FROM jjtypetmp WHERE winid = ?";
    runDoors({
        {"镜片批量入库", "TForm_nbcgrk", [=] { return leftRow("TForm_nbplrk_jp", true); },
         opening(true, "K2", "门店", "K1", "总仓"), "jptypetmp", "DELETE", lensRows, 0, 1},
        {"镜架批量入库", "TForm_nbcgrk", [=] { return leftRow("TForm_nbplrk_jj", false); },
         opening(false, "K2", "门店", "K1", "总仓"), "jjtypetmp", "DELETE", listRows, 0, 1},
        {"镜片批量退货", "TForm_nbplth", [=] { return leftRow("TForm_nbplth_jp", true); },
         opening(true, "K2", "门店", "K1", "总仓"), "jptypetmp", "DELETE", lensRows, 0, 1},
        {"镜架批量退货", "TForm_nbplth", [=] { return leftRow("TForm_nbplth_jj", false); },
         opening(false, "K2", "门店", "K1", "总仓"), "jjtypetmp", "DELETE", listRows, 0, 1},
        {"镜片批量批发", "TForm_pl_pf", [=] { return leftRow("TForm_plpf_jp", true); },
         opening(true, "K1", "总仓", "200000009", "王府井店"), "jptypetmp", "DELETE", lensRows, 0, 1},
        {"镜架批量批发", "TForm_pl_pf", [=] { return leftRow("TForm_plpf_jj", false); },
         opening(false, "K1", "总仓", "200000009", "王府井店"), "jjtypetmp", "DELETE", listRows, 0, 1},
    });
}

// 清空数据 draws the next bill's number, counted from before the window opened (and drew its first). On SQLite the
// draw is a write of its own, its COMMIT refused like any; on PostgreSQL it is one statement committed alone, outside
// the write door, so no fault of a write's COMMIT meets it.
TEST_F(HeadDoors, NumberDrawnForTheNextBillIsToldAsWhatIsStored)
{
    if (db::engineOf(db()) == db::Engine::PostgreSQL)
        GTEST_SKIP() << "the number draw of PostgreSQL is one statement committed alone, not a write of the door";
    runDoors({
        {"清空数据", "TForm_nbcgrk",
         [this] { return db::scalar(db(), "SELECT next_no FROM bill_no_seq WHERE tbl = 'store_bill'").toString(); },
         [](StoreHeadWindow *w, const QString &) { vextest::press(w->BitBtn_clear); }, "bill_no_seq", "UPDATE",
         "SELECT next_no - ? FROM bill_no_seq WHERE tbl = 'store_bill'", 2, 1},
    });
}
