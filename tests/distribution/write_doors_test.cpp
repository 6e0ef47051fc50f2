// The writes of the store-side heads under each way their COMMIT goes wrong: what the clerk is told, what is stored,
// and that the clerk's next try stores the write exactly once.
#include "tests/distribution/heads_fixture.h"
#include "tests/support/commit_faults.h"
#include "tests/support/door_windows.h"
#include "tests/support/write_doors.h"

#include "bills/bill_windows.h"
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
    }
    // One of G1 issued from K1 to the customer; returns the issue's number.
    QString issue()
    {
        auto w = open<TForm_pl_pf>("TForm_pl_pf");
        head(w.get(), "K1", "总仓", "200000009", "王府井店");
        line(w.get(), "G1", "1", "10");
        return w->Edit_billno->text();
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
                    [] {},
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
    });
}

// 增加明细 and 删除单据 of the goods issue, which the product head window shows: a saved write whose lines cannot be
// read again must be told as saved.
TEST_F(HeadDoors, LinesAndDeletionsAreToldAsWhatIsStoredAndStoredOnce)
{
    runDoors({
        {"增加明细", "TForm_pl_pf", [] { return QStringLiteral("经手%1").arg(++requests); },
         [](StoreHeadWindow *w, const QString &handler) {
             head(w, "K1", "总仓", "200000009", "王府井店");
             vextest::type(w->Edit_jsr, handler);
             line(w, "G1", "1", "10");
         },
         "store_bill_list", "INSERT",
         "SELECT COUNT(*) FROM store_bill_list l JOIN store_bill b ON b.bill_id = l.bill_id WHERE b.handle_man = ?", 1,
         0},
        {"删除单据", "TForm_pl_pf", [this] { return issue(); },
         [](StoreHeadWindow *w, const QString &issueNo) {
             w->Edit_billno->setEnabled(true);
             vextest::type(w->Edit_billno, issueNo);
             vextest::answer();
             vextest::click(w->BitBtn9);
         },
         "store_bill", "DELETE", "SELECT COUNT(*) FROM store_bill WHERE bill_id = ?", 0, 1},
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
