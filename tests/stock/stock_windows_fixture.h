// Fixture of the warehouse window tests: the bill fixture's room, partners and goods (K1 holds 20 of the average
// goods A1 at 10 and one batch of 10 of the batch goods B1 at 5), a second room K2 and a customer C2.
#pragma once
#include "stock/stock_bills.h"
#include "stock/stock_views.h"
#include "tests/bills/bills_fixture.h"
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

class StockWindowsTest : public billtest::BillsTest {
protected:
    void SetUp() override
    {
        BillsTest::SetUp();
        db::exec(db(), "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K2', '一号店', '01')");
        db::exec(db(), "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('C2', '2', '王顾客')");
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
