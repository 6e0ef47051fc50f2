// The writes of the warehouse bill windows (internal use and return, stocktake, price adjustment, direct delivery,
// warehouse transfer), each window opened from its menu entry, under each way a COMMIT goes wrong: what the clerk is
// told, what is stored, and that pressing again once the fault is gone stores the write once.
#include "common/forms.h"
#include "database/accountsets/localfiles.h"
#include "masterdata/goods_pick_list.h"
#include "masterdata/masterdata.h"
#include "tests/bills/bill_doors.h"
#include "tests/stock/stock_windows_fixture.h"
#include "tests/support/door_windows.h"
#include "tests/support/seeding.h"

using namespace stockwin;

namespace {

// A kind's window: its menu entry, its header as the clerk fills it after 新增, the bill's first line and the line the
// door adds, and what the added line's rows count and hold ("count|quantity").
struct Kind {
    const char *menuItem;
    std::function<void(bills::BillWindow *)> header;
    Line first, second;
    const char *secondStored;
};

// A stocktake counts 3 more of the goods than its book quantity, whatever the doors before left in the room.
const char *const kThreeOver = "+3";

const Kind kKinds[] = {
    {"N29", roomAndDepartment, {"A1", "1", ""}, {"B1", "2", ""}, "1|2"},
    {"N90", roomAndDepartment, {"A1", "1", ""}, {"B1", "2", ""}, "1|2"},
    {"N24", room, {"A1", "18", ""}, {"B1", kThreeOver, ""}, "1|3"},
    // Batch goods take no price adjustment: the second goods is A2, of average cost, 4 in stock.
    {"N55", approval, {"A1", "", "12"}, {"A2", "", "9"}, "1|4"},
    {"N36", supplierAndCustomer, {"A1", "5", "11"}, {"B1", "2", "6"}, "1|2"},
    // A transfer takes the batch goods first in first out, a line row for each batch it takes from: B1's first batch
    // holds 10 when this kind's doors start, so the four transfers of 2 its line door stores each take one batch.
    {"N42", receivingRoom, {"A1", "1", ""}, {"B1", "2", ""}, "1|2"},
};

void enter(bills::BillWindow *w, const Line &l)
{
    stockwin::pick(w, w->Edit_cl_name, "Button4", w->GoodsPanel, QString::fromLatin1(l.goods));
    if (l.qty == kThreeOver) {
        auto *s = static_cast<TForm_sppd *>(w);
        const db::Decimal book = db::Decimal::parse(s->Edit_dqkc->text().trimmed()).value_or(db::Decimal());
        vextest::type(w->Edit_cl_amount, (book + *db::Decimal::parse(QLatin1String("3"))).toString());
    } else if (*l.qty) {
        vextest::type(w->Edit_cl_amount, QString::fromLatin1(l.qty));
    }
    if (*l.price)
        vextest::type(w->Edit_cl_dj, QString::fromLatin1(l.price));
}

class BillWindowDoors : public StockWindowsTest {
protected:
    void SetUp() override
    {
        StockWindowsTest::SetUp();
        vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, material_no, material_unit, cbhsfs, jj, "
                            "sj, bzpfj, avg_price, current_num, tmcode) VALUES ('A2', '镜盒', 'JH-3', '个', '0', 7, 9, 8, 7, "
                            "0, '690003')");
        stock("OPEN2", "A2", "4", "7", "");
        forms::unregisterAll();
        stock::registerForms();
    }
    void TearDown() override
    {
        forms::unregisterAll();
        StockWindowsTest::TearDown();
    }
    // The menu entry's window, a bill window, driven while it is shown.
    void inWindow(const char *menuItem, const std::function<void(bills::BillWindow *)> &drive)
    {
        vextest::inMenuWindow(QString::fromLatin1(menuItem), [&](QWidget *w) {
            auto *bill = dynamic_cast<bills::BillWindow *>(w);
            ASSERT_NE(bill, nullptr) << menuItem;
            drive(bill);
        });
    }
};

} // namespace

TEST_F(BillWindowDoors, EveryKindFromItsMenu)
{
    vextest::FaultyOffice office(*set_);
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.menuItem);
        inWindow(k.menuItem, [&](bills::BillWindow *w) {
            const std::vector<vextest::WriteDoor> doors = billtest::billDoors(
                db(), {.window = w,
                       .billWithLine =
                           [&] {
                               vextest::click(w, "BitBtn_new");
                               k.header(w);
                               enter(w, k.first);
                               vextest::click(w, "BitBtn_Add");
                           },
                       .firstGoods = QString::fromLatin1(k.first.goods),
                       .secondLine = [&] { enter(w, k.second); },
                       .secondGoods = QString::fromLatin1(k.second.goods),
                       .secondStored = QString::fromLatin1(k.secondStored)});
            for (const vextest::WriteDoor &door : doors)
                for (const vextest::CommitFault f : vextest::commitFaults())
                    vextest::runDoor(office, door, f);
        });
    }
    EXPECT_TRUE(invariants().isEmpty()) << invariants().toStdString();
    EXPECT_EQ(script().unexpected(), QStringList());
    vextest::expectListedWindowsDriven();
}

// 商品盘点处理's 批量录入: the counts picked in the goods picker are each posted as a line of the bill. A line whose
// COMMIT went wrong is told so; the clerk looks at the bill's lines and picks again what they do not list, so the
// count is stored once.
TEST_F(BillWindowDoors, TheStocktakesBatchEntryFromItsMenu)
{
    vextest::ProgramFolder folder;
    DM->ADOConn_access = localfiles::openWorkstation(QStringLiteral("stock_doors_local"));
    masterdata::registerForms(); // the picker opens through the registry
    vextest::FaultyOffice office(*set_);
    inWindow("N24", [&](bills::BillWindow *w) {
        QString no;
        const vextest::WriteDoor door{
            "batch entry",
            [&] {
                vextest::click(w, "BitBtn_new");
                room(w);
                enter(w, {"A1", "18", ""});
                vextest::click(w, "BitBtn_Add");
                no = w->Edit_billno->text();
                ASSERT_FALSE(no.isEmpty()) << script().texts().join('|').toStdString();
            },
            w->kind().lineTable, "INSERT",
            [&] {
                if (w->ADOQ4->locate(QStringLiteral("material_id"), QStringLiteral("B1")))
                    return; // listed: nothing left to pick
                ui::Script::current()->modal([](QDialog *d) {
                    auto *p = qobject_cast<TForm_SelMaterial *>(d);
                    ASSERT_TRUE(p);
                    vextest::type(p->Edit_cl_name, QStringLiteral("B1"));
                    vextest::click(p, "BitBtn_query");
                    vextest::type(p->Edit_amount, QStringLiteral("12"));
                    ASSERT_TRUE(p->ADOQ1->locate("material_id", "B1"));
                    p->PickRows({p->ADOQ1->currentRow()});
                    vextest::click(p, "BitBtn_commit");
                });
                vextest::press(vextest::find<QAbstractButton>(w, QStringLiteral("BitBtn_plrl")));
            },
            [&] { return billtest::linesOf(db(), w, no, QStringLiteral("B1")).section(QLatin1Char('|'), 0, 0); },
            "0", "1"};
        for (const vextest::CommitFault f : vextest::commitFaults())
            vextest::runDoor(office, door, f);
    });
    EXPECT_TRUE(invariants().isEmpty()) << invariants().toStdString();
    EXPECT_EQ(script().unexpected(), QStringList());
    DM->ADOConn_access = QSqlDatabase();
    db::close(QStringLiteral("stock_doors_local"));
}
