// Fixture of the warehouse window tests: the bill fixture's room, partners and goods (K1 holds 20 of the average
// goods A1 at 10 and one batch of 10 of the batch goods B1 at 5), a second room K2 and a customer C2.
#pragma once
#include "stock/stock_bills.h"
#include "stock/stock_views.h"
#include "tests/bills/bills_fixture.h"
#include "tests/support/seeding.h"
#include <QTableView>

namespace stockwin {

// Picks the first row the picker lists for a search text (the bill fixture's helper, for free functions).
inline void pick(bills::BillWindow *w, QLineEdit *box, const char *button, ui::PickerPanel *panel, const QString &text)
{
    vextest::type(box, text);
    vextest::click(w, QString::fromLatin1(button));
    ASSERT_GT(panel->view()->model()->rowCount(), 0) << "nothing listed for " << text.toStdString();
    panel->choose();
}

// A bill line as the clerk types it after picking the goods.
struct Line {
    const char *goods;
    const char *qty;   // typed into the quantity box ("" keeps what the picker offered)
    const char *price; // typed into the price box ("" keeps what the picker offered)
};

// The headers of the warehouse kinds as the clerk fills them after 新增.
inline void room(bills::BillWindow *w) { pick(w, w->Edit_kfname, "Button3", w->RoomPanel, "K1"); }
inline void roomAndDepartment(bills::BillWindow *w)
{
    room(w);
    pick(w, w->Edit_dwname, "Button7", w->PartnerPanel, "C1");
}
inline void approval(bills::BillWindow *w) { vextest::type(static_cast<TForm_tiaojia *>(w)->Edit_pwh, "PW-1"); }
inline void supplierAndCustomer(bills::BillWindow *w)
{
    room(w);
    pick(w, w->Edit_dwname, "Button7", w->PartnerPanel, "S1");
    auto *z = static_cast<TForm_zbd *>(w);
    pick(w, z->Edit_lybm, "Button_ly", z->CustomerPanel, "李");
}
inline void receivingRoom(bills::BillWindow *w)
{
    room(w);
    pick(w, w->Edit_dwname, "Button7", w->RoomPanel, "K2");
}

class StockWindowsTest : public billtest::BillsTest {
protected:
    void SetUp() override
    {
        BillsTest::SetUp();
        vextest::seed(db(), "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K2', '一号店', '01')");
        vextest::seed(db(), "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('C2', '2', '王顾客')");
    }
    // Quantity and value of a goods in a room, summed over its batches: "qty/value".
    QString roomStock(const QString &room, const QString &goods) const
    {
        QSqlQuery q = db::exec(db(), "SELECT SUM(current_num), SUM(kc_money) FROM material_list_room WHERE room_id = ? "
                                     "AND material_id = ?",
                               {room, goods});
        q.next();
        return db::Decimal::fromVariant(q.value(0)).toString() + "/" + db::Decimal::fromVariant(q.value(1)).toString();
    }
    QString invariants() const { return accountsets::checkInvariants(db()).join('\n'); }
};

} // namespace stockwin
