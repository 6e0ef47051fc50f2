// Which rooms a stored bill may be taken over between. Every window whose 导入 takes a stored bill over (the store-side
// heads of distribution and transfers, the replenishment heads) is given the same table of source rooms and taker
// rooms: a bill sent from the other room is received only by the room it names (an issue to a customer by any
// room), a stock-in is returned only by the room that received it and to the room it came from. Doors that take one
// kind of source over answer alike; a refused take-over writes nothing and shows the door's own words for the room
// that does not fit.
#include "bills/kind_registry.h"
#include "bills/take_over.h"
#include "distribution/heads.h"
#include "replenishment/heads.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/seeding.h"

#include <memory>

namespace {

// How a door's source must stand to its rooms.
enum class Sense {
    Sent,      // sent from the other room to this one; a destination that is no room binds no room
    SentNamed, // sent from the other room to this one, which it names
    Returned,  // received by this room from the other room, and sent back
};

struct Door {
    const char *form;
    const char *flag, *kclx; // the source's kind and movement type
    Sense sense;
};

// Every door that takes a stored bill over.
const Door kDoors[] = {
    {"TForm_nbcgrk", "6", "FH", Sense::Sent},        // 内部采购入库 ← an issue
    {"TForm_buhuo_nbcgrk", "6", "FH", Sense::Sent},  // 内部进货申请单's hidden 导入 ← an issue
    {"TForm_dbr", "6", "DC", Sense::Sent},           // 产品调拨入库单 ← an older transfer-out
    {"TForm_nbdbr", "B", "DC", Sense::SentNamed},    // 调拨入库单 ← a transfer-out
    {"TForm_nbplth", "1", "NR", Sense::Returned},    // 镜片镜架内部批量退货 ← a stock-in
    {"TForm_buhuo_nbplth", "1", "NR", Sense::Returned}, // 内部退货申请单 ← a stock-in
};

// The source's rooms (room_id, roomout_id) and the taker's (room, other room), and whether each sense takes it.
struct Rooms {
    const char *sourceRoom, *sourceOther, *room, *other;
    bool sent, sentNamed, returned;
    bool accepted(Sense s) const { return s == Sense::Sent ? sent : s == Sense::SentNamed ? sentNamed : returned; }
};

const Rooms kRooms[] = {
    // source         taker        sent   named  returned
    {"K1", "K2",      "K2", "K1",  true,  true,  false}, // from K1 to K2, taken by K2 from K1
    {"K1", "K3",      "K3", "K1",  true,  true,  false},
    {"K1", "",        "K2", "K1",  true,  false, false}, // names no destination
    {"K1", "200000009", "K2", "K1", true, false, false}, // to a customer
    {"K1", "K3",      "K2", "K1",  false, false, false}, // sent to another room
    {"K3", "K2",      "K2", "K1",  false, false, false}, // sent from another room
    {"K2", "K1",      "K2", "K1",  false, false, true},  // received by K2 from K1, returned by K2 to K1
    {"K2", "",        "K2", "K1",  false, false, true},  // received without a source room
    {"K2", "K3",      "K2", "K1",  false, false, false}, // received from another room
    {"K3", "K1",      "K2", "K1",  false, false, false}, // received by another room
    {"K1", "K1",      "K2", "K1",  false, false, false},
};

QString roomName(const QString &room)
{
    return room == QLatin1String("K1") ? QStringLiteral("总仓")
           : room == QLatin1String("K2") ? QStringLiteral("门店")
                                         : QStringLiteral("分店");
}

class TakeOverRooms : public flowtest::FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        for (const char *room : {"K1", "K2", "K3"})
            receive(QLatin1String(room), flowtest::L1, QStringLiteral("50"), QStringLiteral("20"));
    }
    // A stored source of the door's kind with one line of L1.
    void source(const Door &d, const QString &no, const Rooms &r)
    {
        const QString other = QLatin1String(r.sourceOther);
        db::Transaction t(db());
        vextest::seed(db(),
                      "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, jzflag, input_date, "
                      "total_money) VALUES (?, ?, ?, ?, ?, ?, '0', '2026-03-02', 20)",
                      {no, QLatin1String(d.flag), QLatin1String(d.kclx), QLatin1String(r.sourceRoom),
                       other.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(other),
                       other.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(other)});
        vextest::seed(db(),
                      "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, total_money) "
                      "VALUES (?, ?, 1, 20, '副', 20, 20)",
                      {no, flowtest::L1});
        {
            vextest::Seeding seeding(db());
            bills::recountGoods(db(), {flowtest::L1});
        }
        t.commit();
    }
    // The door opened, its rooms and handler filled, the source typed and 导入 answered yes.
    void takeOver(const Door &d, const Rooms &r, const QString &no)
    {
        std::unique_ptr<QWidget> w(forms::create(QLatin1String(d.form), nullptr));
        ASSERT_NE(w, nullptr);
        w->show();
        const QString room = QLatin1String(r.room), other = QLatin1String(r.other);
        if (auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get())) {
            h->Edit_kfbh->setText(room);
            h->Edit_kfname->setText(roomName(room));
            h->Edit_dwbh->setText(other);
            h->Edit_dwname->setText(roomName(other));
            vextest::type(h->Edit_jsr, QStringLiteral("张三"));
            vextest::type(h->Edit_ck_billno, no);
            script().answer(true);
            vextest::click(h->BitBtn_import);
        } else {
            auto *rh = dynamic_cast<replenishment::ReplenishmentHead *>(w.get());
            ASSERT_NE(rh, nullptr) << d.form;
            rh->Edit_kfbh->setText(room);
            rh->Edit_kfname->setText(roomName(room));
            rh->Edit_ckkfbh->setText(other);
            rh->Edit_ckkf->setText(roomName(other));
            vextest::type(rh->Edit_jsr, QStringLiteral("张三"));
            vextest::type(rh->Edit_ck_billno, no);
            script().answer(true);
            // The purchase request keeps its 导入 off the screen.
            if (rh->BitBtn_import->isVisible())
                vextest::click(rh->BitBtn_import);
            else
                rh->ImportClick();
        }
    }
};

TEST_F(TakeOverRooms, EveryDoorTakesASourceOverOnlyBetweenItsRooms)
{
    // The table covers every kind whose window takes a stored bill over.
    QStringList doors, taking;
    for (const Door &d : kDoors)
        doors << QLatin1String(d.form);
    for (const bills::RegisteredKind &k : bills::registeredKinds())
        if (k.kind->takeOver)
            taking << k.kind->formClass;
    doors.sort();
    taking.sort();
    ASSERT_EQ(taking, doors);

    int n = 0;
    for (const Door &d : kDoors) {
        const bills::BillKind *kind = bills::kindOfWindow(QLatin1String(d.form));
        ASSERT_TRUE(kind && kind->takeOver) << d.form;
        for (const Rooms &r : kRooms) {
            const QString no = QStringLiteral("S%1").arg(++n);
            SCOPED_TRACE(QStringLiteral("%1: source %2→%3, taker %4 from %5")
                             .arg(QLatin1String(d.form), QLatin1String(r.sourceRoom), QLatin1String(r.sourceOther),
                                  QLatin1String(r.room), QLatin1String(r.other))
                             .toStdString());
            source(d, no, r);
            takeOver(d, r, no);
            if (r.accepted(d.sense)) {
                EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
                EXPECT_EQ(value("SELECT room_id || '/' || roomout_id || '/' || roomout_bill_id FROM store_bill WHERE "
                                "taken_bill_id = ?",
                                {no}),
                          QStringLiteral("%1/%2/%3").arg(QLatin1String(r.room), QLatin1String(r.other), no));
            } else {
                // The words name the room that does not fit: the one the source left (or came into), else the
                // one it names.
                const char *from = d.sense == Sense::Returned ? r.room : r.other;
                const bills::RoomsFit fit = qstrcmp(r.sourceRoom, from) == 0 ? bills::RoomsFit::OtherRoom
                                                                             : bills::RoomsFit::OtherSource;
                EXPECT_EQ(script().lastText(), bills::roomsRefusalText(*kind->takeOver, fit).arg(no));
                EXPECT_EQ(vextest::count(db(), "store_bill", "taken_bill_id = ? OR roomout_bill_id = ?", {no, no}), 0);
            }
        }
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// A take-over that copies a source a line per goods (内部进货申请单's hidden 导入) stores each goods' money as it works it
// out, or refuses the copy: two batch lines of 3 and 5 at 302182743472.01 are each kept by SQLite, and so is the
// source's total with a line of 0.13 beside them, but the goods' 8 come to 2417461947776.08, which SQLite cannot keep.
// PostgreSQL stores the copy exactly.
TEST_F(TakeOverRooms, ACopysLinePerGoodsIsStoredExactlyOrTheCopyIsRefused)
{
    const Door &d = kDoors[1];
    ASSERT_STREQ(d.form, "TForm_buhuo_nbcgrk");
    const Rooms &r = kRooms[0];
    const QString price = QStringLiteral("302182743472.01");
    receive(QStringLiteral("K1"), flowtest::L2, QStringLiteral("5"), QStringLiteral("0.13"));
    {
        db::Transaction t(db());
        vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, jzflag, "
                            "input_date, total_money) VALUES ('S1', '6', 'FH', 'K1', 'K2', 'K2', '0', '2026-03-02', "
                            "2417461947776.21)");
        const struct {
            const QString &goods;
            const char *pcbh, *qty;
            QString unitPrice, money;
        } lines[] = {
            {flowtest::L1, "P1", "3", price, QStringLiteral("906548230416.03")},
            {flowtest::L1, "P2", "5", price, QStringLiteral("1510913717360.05")},
            {flowtest::L2, "", "1", QStringLiteral("0.13"), QStringLiteral("0.13")},
        };
        for (const auto &l : lines)
            vextest::seed(db(),
                          "INSERT INTO store_bill_list (bill_id, material_id, pcbh, amount, unit_price, unit, fact_money, "
                          "total_money) VALUES ('S1', ?, ?, ?, ?, '副', ?, ?)",
                          {l.goods, QLatin1String(l.pcbh), QLatin1String(l.qty), l.unitPrice, l.money, l.money});
        t.commit();
    }
    takeOver(d, r, QStringLiteral("S1"));
    if (db::engineOf(db()) == db::Engine::SQLite) {
        EXPECT_EQ(script().lastText(),
                  QStringLiteral("商品“%1”的数量“8”乘单价“302182743472.01”的金额“2417461947776.08”位数太多：SQLite 数据库"
                                 "不能精确保存它的最后一位小数，请减少位数后重新输入！")
                      .arg(flowtest::L1));
        EXPECT_EQ(vextest::count(db(), "store_bill", "taken_bill_id = 'S1'"), 0);
        return;
    }
    EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    const QVariant copy = value("SELECT bill_id FROM store_bill WHERE taken_bill_id = 'S1'");
    const auto figure = [&](const QString &sql, const QVariantList &params) {
        return db::Decimal::fromVariant(value(sql, params)).toString();
    };
    EXPECT_EQ(figure("SELECT fact_money FROM store_bill_list WHERE bill_id = ? AND material_id = ?", {copy, flowtest::L1}),
              "2417461947776.08");
    EXPECT_EQ(figure("SELECT total_money FROM store_bill WHERE bill_id = ?", {copy}), "2417461947776.21");
}

} // namespace
