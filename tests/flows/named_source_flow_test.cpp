// A stored bill sent from another room is taken over once, however a receipt names it: by 导入 in a head, or by its
// number typed into a head whose lines are then added by hand, or into a lens grid. Every way of naming a source is
// followed by every head's 导入 that accepts the source, and every 导入 by the naming: whichever comes second is
// refused naming the bill that took the source, writes nothing, and the goods arrive once. Two workstations naming
// and importing one source at the same moment get one taker between them, and vexdb check reports a source that two
// receipts took or named.
#include "bills/bill_store.h"
#include "bills/kind_registry.h"
#include "bills/take_over.h"
#include "database/accountsets/invariants.h"
#include "distribution/heads.h"
#include "replenishment/heads.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/seeding.h"
#include "transfers/heads.h"

#include <QThread>
#include <atomic>
#include <memory>

namespace {

// The lens the older transfer-in grid writes for sphere 1.00, cylinder 0.50 of variety a1 (its older code).
const QString OlderL1 = QStringLiteral("01_100000007_Pa1-Q1.00-Z0.50");

// A source: a bill of this kind sent from K1, one line of L1 (or of the older lens) of quantity 2.
struct Source {
    const char *flag, *kclx, *other; // its kind, and its roomout_id (the room or customer it was sent to)
};
const Source kIssue{"6", "FH", "200000009"};     // a goods issue to a customer
const Source kOlderOut{"6", "DC", "K2"};         // an older transfer-out to the shop
const Source kTransferOut{"B", "DC", "K2"};      // a transfer-out to the shop

// How a receipt names its source without 导入.
enum class Way { HandLine, LensGrid };
struct Naming {
    const char *head; // the head window (the lens grid opens from its 镜片 button)
    Way way;
    Source source;
    const char *goods; // "" the flows' L1, else the older lens
};
const Naming kNamings[] = {
    {"TForm_nbcgrk", Way::HandLine, kIssue, ""},     // 内部采购入库: 出库单号 typed, 增加明细
    {"TForm_nbcgrk", Way::LensGrid, kIssue, ""},     // its lens grid: 批发单号 typed, cells filled
    {"TForm_dbr", Way::LensGrid, kOlderOut, "older"}, // 产品调拨入库单's 镜片批量调拨入: 出库单号 required
    {"TForm_dbr", Way::LensGrid, kIssue, "older"},    // the same grid naming an issue to a customer
    {"TForm_nbdbr", Way::HandLine, kTransferOut, ""}, // 调拨入库单: 出库单号 typed, a hand line
};

// The heads whose 导入 takes a stored bill over, and the kinds of source each accepts (the source's flag|kclx).
struct Import {
    const char *head;
    QStringList accepts;
};
const Import kImports[] = {
    {"TForm_nbcgrk", {"6|FH"}},
    {"TForm_buhuo_nbcgrk", {"6|FH"}},
    {"TForm_dbr", {"6|DC", "6|FH", "6|PF"}},
    {"TForm_nbdbr", {"B|DC"}},
};

QString roomName(const QString &room)
{
    return room == QLatin1String("K1")   ? QStringLiteral("总仓")
           : room == QLatin1String("K2") ? QStringLiteral("门店")
                                         : QStringLiteral("分店");
}

class NamedSourceFlow : public flowtest::FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        goods(OlderL1, QStringLiteral("01"));
        receive(QStringLiteral("K1"), flowtest::L1, QStringLiteral("50"), QStringLiteral("20"));
        receive(QStringLiteral("K1"), OlderL1, QStringLiteral("50"), QStringLiteral("20"));
    }

    // A stored source of the kind, sent from K1, with one line of quantity 2 of each goods.
    QString source(const Source &s, const QString &goods, const QString &also = QString())
    {
        const QString no = QStringLiteral("S%1").arg(++sources_);
        QStringList lines{goods};
        if (!also.isEmpty())
            lines << also;
        db::Transaction t(db());
        vextest::seed(db(),
                      "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, jzflag, input_date, "
                      "total_money) VALUES (?, ?, ?, 'K1', ?, ?, '0', '2026-03-02', ?)",
                      {no, QLatin1String(s.flag), QLatin1String(s.kclx), QLatin1String(s.other), QLatin1String(s.other),
                       40 * lines.size()});
        for (const QString &g : lines)
            vextest::seed(db(),
                          "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                          "total_money) VALUES (?, ?, 2, 20, '副', 40, 40)",
                          {no, g});
        {
            vextest::Seeding seeding(db());
            bills::recountGoods(db(), lines);
        }
        t.commit();
        return no;
    }
    // A line typed by hand into the head on show: the goods, the quantity, at 20.
    static void handLine(distribution::StoreHeadWindow *h, const QString &goods, const QString &qty)
    {
        h->Edit_cl_bh->setText(goods);
        h->Edit_cl_name->setText(goods);
        vextest::type(h->Edit_cl_amount, qty);
        vextest::type(h->Edit_cl_dj, QStringLiteral("20"));
        vextest::click(h->BitBtn_Add);
    }
    int lines(const QString &billNo) { return vextest::count(db(), "store_bill_list", "bill_id = ?", {billNo}); }

    // A head of the room (the shop K2) receiving from the other room (K1), handled by 张三.
    static vextest::OpenWindow<QWidget> openHead(const QString &cls, const QString &room = QStringLiteral("K2"),
                                                 const QString &other = QStringLiteral("K1"))
    {
        vextest::OpenWindow<QWidget> w(forms::open(cls, nullptr, forms::ShowMode::Modeless));
        EXPECT_NE(w, nullptr) << cls.toStdString();
        if (auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get())) {
            h->Edit_kfbh->setText(room);
            h->Edit_kfname->setText(roomName(room));
            h->Edit_dwbh->setText(other);
            h->Edit_dwname->setText(roomName(other));
        } else if (auto *r = dynamic_cast<replenishment::ReplenishmentHead *>(w.get())) {
            r->Edit_kfbh->setText(room);
            r->Edit_kfname->setText(roomName(room));
            r->Edit_ckkfbh->setText(other);
            r->Edit_ckkf->setText(roomName(other));
        }
        vextest::type(vextest::find<QLineEdit>(w.get(), QStringLiteral("Edit_jsr")), QStringLiteral("张三"));
        return w;
    }

    // 导入 of the source in the head, answered yes. Returns the number the head offered.
    QString importIn(const QString &cls, const QString &src, const QString &room = QStringLiteral("K2"),
                     const QString &other = QStringLiteral("K1"))
    {
        auto w = openHead(cls, room, other);
        const QString no = vextest::find<QLineEdit>(w.get(), QStringLiteral("Edit_billno"))->text();
        vextest::type(vextest::find<QLineEdit>(w.get(), QStringLiteral("Edit_ck_billno")), src);
        script().answer(true);
        if (auto *r = dynamic_cast<replenishment::ReplenishmentHead *>(w.get()))
            r->ImportClick(); // the purchase request keeps its 导入 off the screen
        else
            vextest::click(vextest::find<QAbstractButton>(w.get(), QStringLiteral("BitBtn_import")));
        return no;
    }

    // The source named as the way names it, in a head of the room receiving from the other room (a hand line of qty
    // L1). Returns the number the head or grid offered.
    QString name(const Naming &n, const QString &src, const QString &room = QStringLiteral("K2"),
                 const QString &other = QStringLiteral("K1"), const QString &qty = QStringLiteral("2"))
    {
        auto w = openHead(QLatin1String(n.head), room, other);
        auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get());
        if (n.way == Way::HandLine) {
            const QString no = h->Edit_billno->text();
            vextest::type(h->Edit_ck_billno, src);
            h->Edit_cl_bh->setText(flowtest::L1);
            h->Edit_cl_name->setText(flowtest::L1);
            vextest::type(h->Edit_cl_amount, qty);
            vextest::type(h->Edit_cl_dj, QStringLiteral("20"));
            vextest::click(h->BitBtn_Add);
            return no;
        }
        QString no;
        act<optical::LensGridWindow>([&](optical::LensGridWindow *g) {
            vextest::type(g->Edit_ck_billno, src);
            pickSupplier(g);
            vextest::choose(g, QStringLiteral("ComboBox_js"), QStringLiteral("近视"));
            lensCells(g, {QStringLiteral("1.00|s0050|2/20")});
            // The older grid submits without a question; the stock-in's asks whether the check ran and whether to
            // start a new bill.
            if (n.head != QLatin1String("TForm_dbr"))
                script().answer(true).answer(true);
            press(g, QStringLiteral("Button_tj"));
            no = g->Edit_djbh->text();
        });
        press(h, QStringLiteral("BitBtn_pljzjp"));
        return no;
    }

    // The bills that took the source: marked, or naming it.
    QStringList takers(const QString &src)
    {
        QStringList out;
        QSqlQuery q = db::exec(db(), "SELECT bill_id FROM store_bill WHERE taken_bill_id = ? OR roomout_bill_id = ? "
                                     "ORDER BY bill_id",
                               {src, src});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    db::Decimal shopStock(const QString &goods, const QString &room = QStringLiteral("K2"))
    {
        return db::Decimal::fromVariant(db::scalar(
            db(), "SELECT SUM(current_num) FROM material_list_room WHERE room_id = ? AND material_id = ?",
            {room, goods}));
    }
    static QString takenText(const QString &head, const QString &src, const QString &by)
    {
        const bills::BillKind *k = bills::kindOfWindow(head);
        return k && k->takeOver ? QString(k->takeOver->msgTaken).arg(src, by) : QString();
    }
    // The words of the head's 导入 ("%1" the source, "%2" the bill that took it).
    static QString words(const char *head, QString bills::TakeOverRule::*msg, const QString &src,
                         const QString &by = QString())
    {
        const bills::BillKind *k = bills::kindOfWindow(QLatin1String(head));
        if (!k || !k->takeOver)
            return QString();
        const QString text = (*k->takeOver).*msg;
        return by.isEmpty() ? text.arg(src) : text.arg(src, by);
    }
    // A shop's internal batch return of qty L1 from K2 (to the warehouse K1), as the shop's window stores it.
    QString shopReturn(const QString &qty)
    {
        const QString no = QStringLiteral("R%1").arg(++sources_);
        bills::BillHeader h;
        h.billNo = no;
        h.roomId = QStringLiteral("K2");
        h.roomName = roomName(h.roomId);
        h.otherRoomId = QStringLiteral("K1");
        h.partnerId = QStringLiteral("K1");
        h.handler = QStringLiteral("张三");
        h.date = QDate(2026, 3, 3);
        bills::BillStore s(db(), distribution::internalReturn());
        s.addLine(h, bills::typedLine(s.kind(), flowtest::L1, QStringLiteral("副"), QString(), qty,
                                      QStringLiteral("20")));
        return no;
    }
    int sources_ = 0;
};

TEST_F(NamedSourceFlow, ASourceIsTakenOnceWhetherAReceiptNamesItOrImportsIt)
{
    for (const Naming &n : kNamings) {
        const QString goods = *n.goods ? OlderL1 : flowtest::L1;
        const QString kind = QStringLiteral("%1|%2").arg(QLatin1String(n.source.flag), QLatin1String(n.source.kclx));
        for (const Import &i : kImports) {
            if (!i.accepts.contains(kind))
                continue;
            for (const bool namedFirst : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 of a %3, %4 %5")
                                 .arg(QLatin1String(n.head),
                                      n.way == Way::HandLine ? QStringLiteral("hand line")
                                                             : QStringLiteral("lens grid"),
                                      kind, namedFirst ? QStringLiteral("then 导入 in") : QStringLiteral("after 导入 in"),
                                      QLatin1String(i.head))
                                 .toStdString());
                const QString src = source(n.source, goods);
                const db::Decimal before = shopStock(goods);
                QString first, refusal;
                if (namedFirst) {
                    name(n, src);
                    const QStringList named = takers(src);
                    ASSERT_EQ(named.size(), 1) << script().texts().join('\n').toStdString();
                    first = named.first();
                    EXPECT_EQ(value("SELECT taken_bill_id FROM store_bill WHERE bill_id = ?", {first}), src);
                    const QString refused = importIn(QLatin1String(i.head), src);
                    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {refused}), 0);
                    refusal = takenText(QLatin1String(i.head), src, first);
                } else {
                    first = importIn(QLatin1String(i.head), src);
                    ASSERT_EQ(script().lastText(), QStringLiteral("导入成功!"));
                    name(n, src);
                    refusal = takenText(QLatin1String(n.head), src, first);
                }
                EXPECT_TRUE(script().hasText(refusal)) << refusal.toStdString() << "\n"
                                                       << script().texts().join('\n').toStdString();
                EXPECT_EQ(takers(src), QStringList{first});
                EXPECT_EQ(shopStock(goods), before + db::Decimal::fromInt(2));
            }
        }
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();

    // A set written before a receipt that named its source claimed it may hold two such receipts: vexdb check names
    // the source and both.
    const QString src = source(kTransferOut, flowtest::L1);
    for (const char *bill : {"OLD1", "OLD2"})
        vextest::seed(db(),
                      "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, roomout_bill_id, "
                      "jzflag, input_date, total_money) VALUES (?, 'A', 'DR', 'K2', 'K1', 'K1', ?, '0', '2026-03-02', 0)",
                      {QLatin1String(bill), src});
    EXPECT_EQ(accountsets::checkInvariants(db()),
              QStringList{QStringLiteral("出库单被多张单据导入：%1：OLD1, OLD2").arg(src)});
    // And a receipt of such a set that names the source is its taker for every later 导入.
    importIn(QStringLiteral("TForm_nbdbr"), src);
    EXPECT_EQ(script().lastText(), takenText(QStringLiteral("TForm_nbdbr"), src, QStringLiteral("OLD1")));
}

// Two workstations at the same moment: one adds a line to an internal purchase stock-in naming an issue, the other
// imports the issue into another stock-in. Exactly one of them takes it; the other is refused and writes nothing.
TEST_F(NamedSourceFlow, TwoWorkstationsNamingAndImportingOneSourceGetOneTaker)
{
    const bills::BillKind &receipt = *bills::kindOfWindow(QStringLiteral("TForm_nbcgrk"));
    const auto header = [](const QString &no, const QString &src) {
        bills::BillHeader h;
        h.billNo = no;
        h.roomId = QStringLiteral("K2");
        h.roomName = roomName(h.roomId);
        h.otherRoomId = QStringLiteral("K1");
        h.partnerId = QStringLiteral("K1");
        h.sourceBill = src;
        h.handler = QStringLiteral("张三");
        h.date = QDate(2026, 3, 3);
        return h;
    };
    constexpr int rounds = 6;
    QStringList sources;
    for (int r = 0; r < rounds; ++r)
        sources << source(kIssue, flowtest::L1);
    int refused[2] = {0, 0};
    vextest::onWorkstations(set_->spec(), 2, [&](const QSqlDatabase &c, int t) {
        for (int r = 0; r < rounds; ++r) {
            const QString src = sources[r], no = QStringLiteral("W%1_%2").arg(t).arg(r);
            try {
                if (t == 0)
                    bills::BillStore(c, receipt).addLine(
                        header(no, src), bills::typedLine(receipt, flowtest::L1, QStringLiteral("副"), QString(),
                                                          QStringLiteral("2"), QStringLiteral("20")));
                else
                    bills::takeOverBill(c, receipt, header(no, QString()), src);
            } catch (const db::Refusal &) {
                ++refused[t];
            }
        }
    });
    EXPECT_EQ(refused[0] + refused[1], rounds);
    for (const QString &src : sources) {
        const QStringList by = takers(src);
        ASSERT_EQ(by.size(), 1) << src.toStdString() << ": " << by.join(", ").toStdString();
        EXPECT_EQ(value("SELECT taken_bill_id FROM store_bill WHERE bill_id = ?", {by.first()}), src);
    }
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id LIKE 'W%'"), rounds);
    expectClean();
}

// A receipt that names its source takes it only where its 导入 would: a source of a kind the head takes, sent from the
// receipt's source room to its room. Anything else is refused with the 导入's own words and writes nothing, and the
// room the source was sent to still receives it, once.
TEST_F(NamedSourceFlow, ANameIsTakenOnlyWhereItsImportWouldTakeIt)
{
    const Source toShop{"6", "FH", "K2"}, toCustomer{"6", "FH", "200000009"};
    using Msg = QString bills::TakeOverRule::*;
    const Msg rooms = &bills::TakeOverRule::msgOtherRooms, missing = &bills::TakeOverRule::msgMissing,
              from = &bills::TakeOverRule::msgOtherSource;
    struct Case {
        const char *what;
        Naming naming;
        const char *room, *other;
        Msg refusal;
        const char *rightful; // the head whose 导入 at K2 from K1 then takes the source; "" for no source
    };
    const Case cases[] = {
        {"a transfer-out to K2 named at K3", {"TForm_nbdbr", Way::HandLine, kTransferOut, ""}, "K3", "K1", rooms,
         "TForm_nbdbr"},
        {"a transfer-out named from another source room", {"TForm_nbdbr", Way::HandLine, kTransferOut, ""}, "K2",
         "K3", from, "TForm_nbdbr"},
        {"an issue to K2 named at K3", {"TForm_nbcgrk", Way::HandLine, toShop, ""}, "K3", "K1", rooms,
         "TForm_nbcgrk"},
        {"an issue named from another source room", {"TForm_nbcgrk", Way::HandLine, toCustomer, ""}, "K2", "K3",
         from, "TForm_nbcgrk"},
        {"an issue to K2 in the stock-in's lens grid at K3", {"TForm_nbcgrk", Way::LensGrid, toShop, ""}, "K3", "K1",
         rooms, "TForm_nbcgrk"},
        {"an older transfer-out to K2 in the older grid at K3", {"TForm_dbr", Way::LensGrid, kOlderOut, "older"},
         "K3", "K1", rooms, "TForm_dbr"},
        {"a transfer-out named in 内部采购入库", {"TForm_nbcgrk", Way::HandLine, kTransferOut, ""}, "K2", "K1",
         missing, "TForm_nbdbr"},
        {"an issue named in 调拨入库单", {"TForm_nbdbr", Way::HandLine, toShop, ""}, "K2", "K1", missing,
         "TForm_nbcgrk"},
        {"an older transfer-out named in 调拨入库单", {"TForm_nbdbr", Way::HandLine, kOlderOut, "older"}, "K2", "K1",
         missing, "TForm_dbr"},
        {"a number no bill has", {"TForm_nbdbr", Way::HandLine, kTransferOut, ""}, "K2", "K1", missing, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString goods = *c.naming.goods ? OlderL1 : flowtest::L1;
        const QString src = *c.rightful ? source(c.naming.source, goods) : QStringLiteral("NOBILL");
        const db::Decimal shop = shopStock(goods), branch = shopStock(goods, QStringLiteral("K3"));
        script().clear();
        name(c.naming, src, QLatin1String(c.room), QLatin1String(c.other));
        EXPECT_TRUE(script().hasText(words(c.naming.head, c.refusal, src)))
            << words(c.naming.head, c.refusal, src).toStdString() << "\n"
            << script().texts().join('\n').toStdString();
        EXPECT_EQ(takers(src), QStringList());
        EXPECT_EQ(shopStock(goods, QStringLiteral("K3")), branch);
        if (!*c.rightful)
            continue;
        // The room it was sent to receives it, once.
        const QString by = importIn(QLatin1String(c.rightful), src);
        EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
        EXPECT_EQ(takers(src), QStringList{by});
        EXPECT_EQ(shopStock(goods), shop + db::Decimal::fromInt(2));
    }
    expectClean();

    // A set written before names were checked keeps its receipts that name such numbers: they load, take lines and
    // take nothing over.
    const QString issue = source(toShop, flowtest::L1);
    const std::pair<const char *, const char *> kept[] = {{"OLDA", "NOBILL"}, {"OLDB", ""}};
    for (const auto &[bill, named] : kept)
        vextest::seed(db(),
                      "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, roomout_bill_id, "
                      "jzflag, input_date, total_money) VALUES (?, 'A', 'DR', 'K2', 'K1', 'K1', ?, '0', '2026-03-02', 0)",
                      {QLatin1String(bill), *named ? QString::fromLatin1(named) : issue});
    for (const char *bill : {"OLDA", "OLDB"}) {
        auto w = openHead(QStringLiteral("TForm_nbdbr"));
        auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get());
        ASSERT_TRUE(h->LoadBill(QLatin1String(bill)));
        EXPECT_FALSE(h->Edit_ck_billno->text().isEmpty());
        vextest::type(h->Edit_jsr, QStringLiteral("张三"));
        h->Edit_cl_bh->setText(flowtest::L2);
        h->Edit_cl_name->setText(flowtest::L2);
        vextest::type(h->Edit_cl_amount, QStringLiteral("1"));
        vextest::type(h->Edit_cl_dj, QStringLiteral("20"));
        vextest::click(h->BitBtn_Add);
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {QLatin1String(bill)}), 1)
            << bill << script().texts().join('\n').toStdString();
    }
    importIn(QStringLiteral("TForm_nbcgrk"), issue);
    EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// The guide books a shop's return at the warehouse with a transfer-in that names it: the return is received once,
// from the shop that returned it, for no more of a goods than was returned; vexdb check names a return received twice.
TEST_F(NamedSourceFlow, AShopsReturnIsReceivedOnceForNoMoreThanWasReturned)
{
    receive(QStringLiteral("K2"), flowtest::L1, QStringLiteral("10"), QStringLiteral("20"));
    for (const char *head : {"TForm_nbdbr", "TForm_dbr"}) {
        SCOPED_TRACE(head);
        const Naming hand{head, Way::HandLine, kTransferOut, ""};
        const QString ret = shopReturn(QStringLiteral("2"));
        const db::Decimal warehouse = shopStock(flowtest::L1, QStringLiteral("K1"));
        const QString K1 = QStringLiteral("K1"), K2 = QStringLiteral("K2"), K3 = QStringLiteral("K3");
        // More than was returned, and from a room that did not return it.
        name(hand, ret, K1, K2, QStringLiteral("5"));
        EXPECT_TRUE(script().hasText(bills::namedReturnShortText(ret, flowtest::L1, db::Decimal::fromInt(2))))
            << script().texts().join('\n').toStdString();
        // Refused as a return, naming the room that does not fit in the head's own words.
        const QString otherRoom = head == QLatin1String("TForm_dbr") ? QStringLiteral("出库库房")
                                                                     : QStringLiteral("来源库房");
        name(hand, ret, K1, K3);
        EXPECT_EQ(script().lastText(), QStringLiteral("退货单号:%1不是从%2退回的单据,入库失败,请检查单据号码是否正确!")
                                           .arg(ret, otherRoom));
        name(hand, ret, K3, K2);
        EXPECT_EQ(script().lastText(),
                  QStringLiteral("退货单号:%1不是退回本库房的单据,入库失败,请检查单据号码是否正确!").arg(ret));
        EXPECT_EQ(takers(ret), QStringList());
        // What was returned, once; a goods it did not return is refused on the same receipt.
        const QString first = name(hand, ret, K1, K2);
        EXPECT_EQ(takers(ret), QStringList{first}) << script().texts().join('\n').toStdString();
        {
            auto w = openHead(QLatin1String(head), K1, K2);
            auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get());
            ASSERT_TRUE(h->LoadBill(first));
            h->Edit_cl_bh->setText(flowtest::L2);
            h->Edit_cl_name->setText(flowtest::L2);
            vextest::type(h->Edit_cl_amount, QStringLiteral("1"));
            vextest::type(h->Edit_cl_dj, QStringLiteral("20"));
            vextest::click(h->BitBtn_Add);
            EXPECT_EQ(script().lastText(), bills::namedReturnShortText(ret, flowtest::L2, db::Decimal()));
        }
        // Named again, by either transfer-in.
        for (const char *again : {"TForm_nbdbr", "TForm_dbr"}) {
            name({again, Way::HandLine, kTransferOut, ""}, ret, K1, K2);
            EXPECT_EQ(script().lastText(), takenText(QLatin1String(again), ret, first)) << again;
        }
        EXPECT_EQ(takers(ret), QStringList{first});
        EXPECT_EQ(shopStock(flowtest::L1, K1), warehouse + db::Decimal::fromInt(2));
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {first}), 1);
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();

    // A set written before a return was received once may hold two receipts of it: vexdb check names the return.
    const QString ret = shopReturn(QStringLiteral("1"));
    for (const char *bill : {"OLD1", "OLD2"})
        vextest::seed(db(),
                      "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, roomout_bill_id, "
                      "jzflag, input_date, total_money) VALUES (?, 'A', 'DR', 'K1', 'K2', 'K2', ?, '0', '2026-03-04', 0)",
                      {QLatin1String(bill), ret});
    EXPECT_EQ(accountsets::checkInvariants(db()),
              QStringList{QStringLiteral("退货单被多张单据收货：%1：OLD1, OLD2").arg(ret)});
}

// 产品调拨入库单's 保存单据 of a new header names no source: the header takes it with its own 导入 (or its first line),
// and until then another receipt may take it.
TEST_F(NamedSourceFlow, AHeaderSavedWithoutLinesTakesItsSourceWithItsImport)
{
    for (const bool ownImport : {true, false}) {
        SCOPED_TRACE(ownImport ? "its own 导入" : "another receipt's 导入");
        const QString src = source(kOlderOut, flowtest::L1);
        const db::Decimal before = shopStock(flowtest::L1);
        auto w = openHead(QStringLiteral("TForm_dbr"));
        auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get());
        const QString no = h->Edit_billno->text();
        vextest::type(h->Edit_ck_billno, src);
        press(h, QStringLiteral("BitBtn2"));
        EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ? AND roomout_bill_id IS NULL", {no}), 1);
        EXPECT_EQ(takers(src), QStringList());
        QString by = no;
        if (ownImport) {
            script().answer(true);
            vextest::click(h->BitBtn_import);
        } else {
            by = importIn(QStringLiteral("TForm_dbr"), src);
        }
        EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
        EXPECT_EQ(takers(src), QStringList{by});
        EXPECT_EQ(value("SELECT taken_bill_id FROM store_bill WHERE bill_id = ?", {by}), src);
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = ?", {by}), 1);
        EXPECT_EQ(shopStock(flowtest::L1), before + db::Decimal::fromInt(2));
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// A receipt that took a source keeps rooms the source fits: 保存单据 moving it to another room or another source room
// is refused with its 导入's words; an issue to a customer binds no receiving room, so its receipt may move.
TEST_F(NamedSourceFlow, AReceiptThatTookASourceKeepsItsRooms)
{
    const Source toCustomer{"6", "FH", "200000009"};
    struct Case {
        Source source;
        const char *room, *other;
        bool fits;
        QString bills::TakeOverRule::*refusal = &bills::TakeOverRule::msgOtherSource;
    };
    const Case cases[] = {
        {kOlderOut, "K3", "K1", false, &bills::TakeOverRule::msgOtherRooms},
        {kOlderOut, "K2", "K3", false},
        {toCustomer, "K2", "K3", false},
        {toCustomer, "K3", "K1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 moved to %2 from %3").arg(QLatin1String(c.source.kclx), QLatin1String(c.room),
                                                                   QLatin1String(c.other))
                         .toStdString());
        const QString src = source(c.source, flowtest::L1);
        const QStringList before{roomStock(QStringLiteral("K2")).join(','), roomStock(QStringLiteral("K3")).join(',')};
        auto w = openHead(QStringLiteral("TForm_dbr"));
        auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get());
        const QString no = h->Edit_billno->text();
        vextest::type(h->Edit_ck_billno, src);
        script().answer(true);
        vextest::click(h->BitBtn_import);
        ASSERT_EQ(script().lastText(), QStringLiteral("导入成功!"));
        const db::Decimal shop = shopStock(flowtest::L1), branch = shopStock(flowtest::L1, QStringLiteral("K3"));
        h->Edit_kfbh->setText(QLatin1String(c.room));
        h->Edit_kfname->setText(roomName(QLatin1String(c.room)));
        h->Edit_dwbh->setText(QLatin1String(c.other));
        h->Edit_dwname->setText(roomName(QLatin1String(c.other)));
        press(h, QStringLiteral("BitBtn2"));
        const QString rooms = value("SELECT room_id || '/' || roomout_id FROM store_bill WHERE bill_id = ?", {no});
        if (c.fits) {
            EXPECT_EQ(rooms, QStringLiteral("%1/%2").arg(QLatin1String(c.room), QLatin1String(c.other)));
            EXPECT_EQ(shopStock(flowtest::L1), shop - db::Decimal::fromInt(2));
            EXPECT_EQ(shopStock(flowtest::L1, QStringLiteral("K3")), branch + db::Decimal::fromInt(2));
        } else {
            EXPECT_EQ(script().lastText(), words("TForm_dbr", c.refusal, src));
            EXPECT_EQ(rooms, QStringLiteral("K2/K1"));
            EXPECT_EQ(shopStock(flowtest::L1), shop);
            EXPECT_EQ(shopStock(flowtest::L1, QStringLiteral("K3")), branch);
        }
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// PostgreSQL and SQLite alike: a take-over, or a line naming its source, while another workstation deletes the source
// waits for the deletion and is refused as a missing source, writing nothing; a receipt never names a deleted source.
TEST_F(NamedSourceFlow, ATakerWaitingOnADeletedSourceIsRefused)
{
    const bills::BillKind &in = transfers::transferIn(), &out = transfers::transferOut();
    const auto header = [](const QString &no, const QString &src) {
        bills::BillHeader h;
        h.billNo = no;
        h.roomId = QStringLiteral("K2");
        h.roomName = roomName(h.roomId);
        h.otherRoomId = QStringLiteral("K1");
        h.partnerId = QStringLiteral("K1");
        h.sourceBill = src;
        h.handler = QStringLiteral("张三");
        h.date = QDate(2026, 3, 3);
        return h;
    };
    const QString missingText = words("TForm_nbdbr", &bills::TakeOverRule::msgMissing, QStringLiteral("%1"));
    for (const bool byImport : {true, false}) {
        SCOPED_TRACE(byImport ? "导入" : "a named line");
        const QString src = source(kTransferOut, flowtest::L1), no = QStringLiteral("W%1").arg(byImport);
        std::atomic<bool> deleted{false};
        QString refusal;
        vextest::onWorkstations(set_->spec(), 2, [&](const QSqlDatabase &c, int t) {
            if (t == 0) {
                // The deletion holds its transaction open while the other workstation reaches for the source.
                db::Write(c).run([&] {
                    bills::BillHeader gone;
                    gone.billNo = src;
                    bills::BillStore(c, out).deleteBill(gone);
                    deleted = true;
                    QThread::msleep(400);
                });
                return;
            }
            while (!deleted)
                QThread::msleep(5);
            try {
                if (byImport)
                    bills::takeOverBill(c, in, header(no, QString()), src);
                else
                    bills::BillStore(c, in).addLine(header(no, src),
                                                    bills::typedLine(in, flowtest::L1, QStringLiteral("副"), QString(),
                                                                     QStringLiteral("2"), QStringLiteral("20")));
            } catch (const db::Refusal &r) {
                refusal = r.text();
            }
        });
        EXPECT_EQ(refusal, QString(missingText).arg(src));
        EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ? OR bill_id = ?", {no, src}), 0);
        EXPECT_EQ(takers(src), QStringList());
    }
    expectClean();
}

// 产品调拨入库单's 保存单据 stores a new header without a source; the hand line added after it in the same window claims
// the number its 出库单号 names, as a new bill's first line would, or is refused in 导入's words and stores nothing.
TEST_F(NamedSourceFlow, AHeaderSavedFirstClaimsItsSourceWithItsFirstLine)
{
    using Msg = QString bills::TakeOverRule::*;
    const Source toBranch{"6", "DC", "K3"};
    struct Case {
        const char *what;
        const Source *source; // nullptr: a number no bill has
        bool taken;           // another receipt's 导入 took it first
        Msg refusal;          // nullptr: the line claims it
    };
    const Case cases[] = {
        {"an older transfer-out to the shop", &kOlderOut, false, nullptr},
        {"an older transfer-out to another room", &toBranch, false, &bills::TakeOverRule::msgOtherRooms},
        {"a transfer-out, which the head does not take", &kTransferOut, false, &bills::TakeOverRule::msgMissing},
        {"a number no bill has", nullptr, false, &bills::TakeOverRule::msgMissing},
        {"an older transfer-out another receipt took", &kOlderOut, true, &bills::TakeOverRule::msgTaken},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString src = c.source ? source(*c.source, flowtest::L1) : QStringLiteral("NOBILL");
        const QString by = c.taken ? importIn(QStringLiteral("TForm_dbr"), src) : QString();
        const db::Decimal shop = shopStock(flowtest::L1);
        auto w = openHead(QStringLiteral("TForm_dbr"));
        auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get());
        const QString no = h->Edit_billno->text();
        vextest::type(h->Edit_ck_billno, src);
        press(h, QStringLiteral("BitBtn2"));
        EXPECT_EQ(script().lastText(), QStringLiteral("单据保存成功!"));
        handLine(h, flowtest::L1, QStringLiteral("2"));
        if (!c.refusal) {
            EXPECT_EQ(takers(src), QStringList{no}) << script().texts().join('\n').toStdString();
            EXPECT_EQ(value("SELECT taken_bill_id FROM store_bill WHERE bill_id = ?", {no}), src);
            EXPECT_EQ(lines(no), 1);
            // Another receipt's 导入 of it is refused: the goods arrive once.
            const QString refused = importIn(QStringLiteral("TForm_dbr"), src);
            EXPECT_EQ(script().lastText(), takenText(QStringLiteral("TForm_dbr"), src, no));
            EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {refused}), 0);
            EXPECT_EQ(shopStock(flowtest::L1), shop + db::Decimal::fromInt(2));
            continue;
        }
        EXPECT_EQ(script().lastText(), words("TForm_dbr", c.refusal, src, by));
        EXPECT_EQ(lines(no), 0);
        EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ? AND COALESCE(roomout_bill_id, '') = ''", {no}), 1);
        EXPECT_EQ(takers(src), by.isEmpty() ? QStringList() : QStringList{by});
        EXPECT_EQ(shopStock(flowtest::L1), shop);
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// A number typed into 出库单号 after the bill's first line is claimed by the next write that stores it (a line, or
// 产品调拨入库单's 保存单据), with the lines already on the bill received of it; a bill keeps the number it holds:
// another one typed over it is refused by both, and the box shows what the bill holds after every save.
TEST_F(NamedSourceFlow, ANumberTypedAfterTheFirstLineIsClaimedAndKept)
{
    receive(QStringLiteral("K1"), flowtest::L2, QStringLiteral("50"), QStringLiteral("20"));
    struct Case {
        const char *head;
        Source source;
        bool save; // the number stored by 保存单据, else by the next line
    };
    const Case cases[] = {
        {"TForm_nbcgrk", kIssue, false},
        {"TForm_nbdbr", kTransferOut, false},
        {"TForm_dbr", kOlderOut, false},
        {"TForm_dbr", kOlderOut, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.head), c.save ? "保存单据" : "增加明细").toStdString());
        const QString src = source(c.source, flowtest::L1, flowtest::L2), other = source(c.source, flowtest::L1);
        const db::Decimal one = shopStock(flowtest::L1), two = shopStock(flowtest::L2);
        auto w = openHead(QLatin1String(c.head));
        auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get());
        const QString no = h->Edit_billno->text();
        handLine(h, flowtest::L1, QStringLiteral("2"));
        ASSERT_EQ(lines(no), 1) << script().texts().join('\n').toStdString();
        EXPECT_EQ(takers(src), QStringList());
        vextest::type(h->Edit_ck_billno, src);
        if (c.save) {
            press(h, QStringLiteral("BitBtn2"));
            EXPECT_EQ(script().lastText(), QStringLiteral("单据保存成功!"));
            EXPECT_EQ(value("SELECT roomout_bill_id FROM store_bill WHERE bill_id = ?", {no}), h->Edit_ck_billno->text());
        }
        handLine(h, flowtest::L2, QStringLiteral("2"));
        EXPECT_EQ(lines(no), 2) << script().texts().join('\n').toStdString();
        EXPECT_EQ(takers(src), QStringList{no});
        EXPECT_EQ(value("SELECT roomout_bill_id || '/' || taken_bill_id FROM store_bill WHERE bill_id = ?", {no}),
                  src + QLatin1Char('/') + src);
        // The head's own 导入 of it elsewhere is refused: the goods arrive once.
        importIn(QLatin1String(c.head), src);
        EXPECT_EQ(script().lastText(), takenText(QLatin1String(c.head), src, no));
        EXPECT_EQ(shopStock(flowtest::L1), one + db::Decimal::fromInt(2));
        EXPECT_EQ(shopStock(flowtest::L2), two + db::Decimal::fromInt(2));

        // Another number over the one it took: refused, by a line and by 保存单据 alike.
        vextest::type(h->Edit_ck_billno, other);
        handLine(h, flowtest::L3, QStringLiteral("1"));
        EXPECT_EQ(script().lastText(), bills::sourceChangeText(no, src));
        if (c.save) {
            press(h, QStringLiteral("BitBtn2"));
            EXPECT_EQ(script().lastText(), bills::sourceChangeText(no, src));
        }
        EXPECT_EQ(lines(no), 2);
        EXPECT_EQ(value("SELECT roomout_bill_id FROM store_bill WHERE bill_id = ?", {no}), src);
        EXPECT_EQ(takers(other), QStringList());
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// A receipt that names its source by hand lines takes in no more of a goods than the source sent and no goods it did
// not send, in every head that names one; vexdb check names a source received for more of a goods than it sent.
TEST_F(NamedSourceFlow, AReceiptNamingItsSourceTakesInNoMoreThanWasSent)
{
    const std::pair<const char *, Source> heads[] = {
        {"TForm_nbcgrk", kIssue}, {"TForm_nbdbr", kTransferOut}, {"TForm_dbr", kOlderOut}};
    const bills::Taking sent;
    for (const auto &[head, kind] : heads) {
        SCOPED_TRACE(head);
        const QString src = source(kind, flowtest::L1);
        const db::Decimal shop = shopStock(flowtest::L1);
        auto w = openHead(QLatin1String(head));
        auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get());
        const QString no = h->Edit_billno->text();
        vextest::type(h->Edit_ck_billno, src);
        handLine(h, flowtest::L1, QStringLiteral("3"));
        EXPECT_EQ(script().lastText(), bills::namedSourceShortText(sent, src, flowtest::L1, db::Decimal::fromInt(2)));
        EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 0);
        EXPECT_EQ(takers(src), QStringList());
        handLine(h, flowtest::L1, QStringLiteral("2"));
        EXPECT_EQ(takers(src), QStringList{no}) << script().texts().join('\n').toStdString();
        handLine(h, flowtest::L2, QStringLiteral("1"));
        EXPECT_EQ(script().lastText(), bills::namedSourceShortText(sent, src, flowtest::L2, db::Decimal()));
        EXPECT_EQ(lines(no), 1);
        EXPECT_EQ(shopStock(flowtest::L1), shop + db::Decimal::fromInt(2));
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();

    // A set written before receipts were held to their sources may hold one that took in more: vexdb check names the
    // source and the goods, of a named source as of one taken by 导入, and a goods the source never held.
    const QString named = source(kTransferOut, flowtest::L1), copied = source(kOlderOut, flowtest::L1),
                  issued = source(kIssue, flowtest::L1);
    {
        db::Transaction t(db());
        const std::tuple<const char *, const char *, const char *, QString, QString, QString> over[] = {
            {"OLD1", "A", "DR", named, QString(), flowtest::L1},
            {"OLD2", "3", "DR", QStringLiteral("OTHER"), copied, flowtest::L1},
            {"OLD3", "1", "NR", issued, QString(), flowtest::L2}};
        for (const auto &[bill, flag, kclx, name, taken, goods] : over) {
            vextest::seed(db(),
                          "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, roomout_bill_id, "
                          "taken_bill_id, jzflag, input_date, total_money) VALUES (?, ?, ?, 'K2', 'K1', 'K1', ?, ?, '0', "
                          "'2026-03-04', 60)",
                          {QLatin1String(bill), QLatin1String(flag), QLatin1String(kclx), name,
                           taken.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(taken)});
            vextest::seed(db(),
                          "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                          "total_money) VALUES (?, ?, 3, 20, '副', 60, 60)",
                          {QLatin1String(bill), goods});
        }
        vextest::Seeding seeding(db());
        bills::recountGoods(db(), {flowtest::L1, flowtest::L2});
        t.commit();
    }
    EXPECT_EQ(accountsets::checkInvariants(db()),
              (QStringList{QStringLiteral("收货数量超过来源单据：%1/%2").arg(named, flowtest::L1),
                           QStringLiteral("收货数量超过来源单据：%1/%2").arg(copied, flowtest::L1),
                           QStringLiteral("收货数量超过来源单据：%1/%2").arg(issued, flowtest::L2)}));
}

// The grids and lists whose source box names the stored bill they take, each opened from its head: what the source
// moved (2 of one goods) and what it takes, by lens cells or frame rows. A receipt takes what was sent to its room; a
// return sends back what a stock-in of its room received (the internal purchase stock-in of an issue).
struct Receiving {
    const char *what;
    const char *head, *button; // the head and its button that opens the grid (BitBtn_pljzjp) or list (BitBtn_pljzjj)
    Source source;
    QString sent, never; // the goods the source moved, and one it never held
    bool returns = false;
};

// A grid or list whose source box names a stored bill takes in no more of a goods than the bill sent and no goods it
// never held, in the bill store's words, and a refused submit writes nothing (nor the goods an older list would make
// for it); exactly what was sent is taken. The receipt then stays held to it: submitted again for more it keeps what it
// had, and a second receipt of the source is refused.
TEST_F(NamedSourceFlow, AGridOrListNamingItsSourceTakesInNoMoreThanWasSent)
{
    // The frames of the rows "ab" and "cd" by the code of the stock-in's and transfer-in's lists and by the older
    // code, which the older list creates for a goods the catalogue lacks; and the older lens of sphere 1.50.
    const QString frame = QStringLiteral("06_100000007_3_AB_K0_C1");
    const QString otherFrame = QStringLiteral("06_100000007_3_CD_K0_C1");
    const QString olderFrame = QStringLiteral("06_100000007_P3_Jab_K0_C1");
    const QString olderOtherFrame = QStringLiteral("06_100000007_P3_Jcd_K0_C1");
    const QString olderL2 = QStringLiteral("01_100000007_Pa1-Q1.50-Z0.00");
    for (const QString &g : {frame, otherFrame, olderFrame})
        goods(g, QStringLiteral("06"));
    goods(olderL2, QStringLiteral("01"));
    for (const QString &g : {frame, olderFrame})
        receive(QStringLiteral("K1"), g, QStringLiteral("50"), QStringLiteral("20"));
    const Receiving cases[] = {
        {"内部镜片批量入库", "TForm_nbcgrk", "BitBtn_pljzjp", kIssue, flowtest::L1, flowtest::L2},
        {"内部镜架批量入库", "TForm_nbcgrk", "BitBtn_pljzjj", kIssue, frame, otherFrame},
        {"镜片批量调拨入", "TForm_dbr", "BitBtn_pljzjp", kOlderOut, OlderL1, olderL2},
        {"镜架批量掉拨入", "TForm_dbr", "BitBtn_pljzjj", kOlderOut, olderFrame, olderOtherFrame},
        {"内部镜架调拨入库", "TForm_nbdbr", "BitBtn_pljzjj", kTransferOut, frame, otherFrame},
        {"内部镜片批量退货", "TForm_nbplth", "BitBtn_pljzjp", kIssue, flowtest::L1, flowtest::L2, true},
    };
    for (const Receiving &c : cases) {
        SCOPED_TRACE(c.what);
        const bool lenses = QLatin1String(c.button) == QLatin1String("BitBtn_pljzjp");
        const QString src = c.returns ? importIn(QStringLiteral("TForm_nbcgrk"), source(c.source, c.sent))
                                      : source(c.source, c.sent);
        bills::Taking sent;
        sent.returnOf = c.returns;
        // The shop holds more than a return sends back, of the goods the stock-in never received too.
        if (c.returns)
            for (const QString &g : {c.sent, c.never})
                receive(QStringLiteral("K2"), g, QStringLiteral("10"), QStringLiteral("20"));
        const db::Decimal shop = shopStock(c.sent), moved = db::Decimal::fromInt(c.returns ? -2 : 2);
        // The entry of a submit: a cell or row of the sent goods of the quantity, or of the goods never sent.
        const auto entry = [&](int qty, bool never = false) {
            if (lenses)
                return (never ? QStringLiteral("1.50|s0000|%1/20") : QStringLiteral("1.00|s0050|%1/20")).arg(qty);
            return (never ? QStringLiteral("cd|全框|C1|%1|20") : QStringLiteral("ab|全框|C1|%1|20")).arg(qty);
        };
        // One submit of the entry, every question answered yes: a grid on fresh cells (or, `kept`, on the cells the
        // last submit wrote), a list on its one row. Returns the number the window shows and its messages.
        const auto submit = [&](optical::BatchWindow *w, const QString &e, bool kept = false) {
            script().clear();
            QStringList shown;
            if (auto *g = dynamic_cast<optical::LensGridWindow *>(w)) {
                lensCells(g, {e}, !kept);
                if (!g->member().plainSubmit)
                    script().answer(true).answer(true);
                press(g, QStringLiteral("Button_tj"));
                shown = g->Panel_msg->lines();
            } else if (auto *l = dynamic_cast<optical::GoodsListWindow *>(w)) {
                vextest::choose(l, QStringLiteral("ComboBox_dl"), QStringLiteral("06|镜架"));
                l->ComboBox_dlChange();
                vextest::choose(l, QStringLiteral("ComboBox_cp"), QStringLiteral("3|金属架"));
                if (l->ADOQ1->recordCount() == 0)
                    vextest::click(l, QStringLiteral("Button_add"));
                const QStringList p = e.split(QLatin1Char('|'));
                const char *fields[] = {"jjxh", "kuangjia", "sehao", "shuliang", "danjia"};
                for (int i = 0; i < 5; ++i)
                    l->ADOQ1->setValue(0, QLatin1String(fields[i]), p[i]);
                l->ADOQ1->postAll();
                if (!l->member().plainSubmit)
                    script().answer(true).answer(true);
                press(l, QStringLiteral("Button2"));
                shown = l->Panel4->lines();
            }
            return std::pair{w->Edit_djbh->text(), shown};
        };
        // The head receiving at K2 from K1 that names src, its window acted in by body.
        const auto receiving = [&](const std::function<void(optical::BatchWindow *)> &body) {
            auto w = openHead(QLatin1String(c.head));
            vextest::type(vextest::find<QLineEdit>(w.get(), QStringLiteral("Edit_ck_billno")), src);
            act<optical::BatchWindow>([&](optical::BatchWindow *b) {
                EXPECT_EQ(b->Edit_ck_billno->text(), src);
                if (auto *g = dynamic_cast<optical::LensGridWindow *>(b))
                    pickSupplier(g);
                else if (auto *l = dynamic_cast<optical::GoodsListWindow *>(b))
                    pickSupplier(l);
                body(b);
            });
            press(w.get(), QLatin1String(c.button));
        };
        const auto refusedIn = [&](const std::pair<QString, QStringList> &done, const QString &refusal) {
            EXPECT_EQ(script().lastText(), refusal) << script().texts().join('\n').toStdString();
            EXPECT_TRUE(done.second.contains(refusal)) << done.second.join('\n').toStdString();
            EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {done.first}), 0);
            EXPECT_EQ(takers(src), QStringList());
            EXPECT_EQ(shopStock(c.sent), shop);
        };

        QString receipt;
        receiving([&](optical::BatchWindow *w) {
            const QString overSent = bills::namedSourceShortText(sent, src, c.sent, db::Decimal::fromInt(2));
            refusedIn(submit(w, entry(3)), overSent);
            refusedIn(submit(w, entry(1, true)), bills::namedSourceShortText(sent, src, c.never, db::Decimal()));
            EXPECT_EQ(vextest::count(db(), "material_list", "material_id = ?", {olderOtherFrame}), 0);
            receipt = submit(w, entry(2)).first;
            EXPECT_EQ(takers(src), QStringList{receipt}) << script().texts().join('\n').toStdString();
            EXPECT_EQ(shopStock(c.sent), shop + moved);
            // Submitted again for more, the receipt keeps what it took.
            const auto again = submit(w, entry(3), true);
            EXPECT_EQ(again.first, receipt);
            EXPECT_EQ(script().lastText(), overSent);
            EXPECT_EQ(value("SELECT SUM(amount) FROM store_bill_list WHERE bill_id = ?", {receipt}),
                      QStringLiteral("2"));
        });
        // A second receipt of the source, for one more: refused, naming the first.
        receiving([&](optical::BatchWindow *w) {
            const auto second = submit(w, entry(1));
            EXPECT_EQ(script().lastText(), takenText(QLatin1String(c.head), src, receipt))
                << script().texts().join('\n').toStdString();
            EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {second.first}), 0);
        });
        EXPECT_EQ(takers(src), QStringList{receipt});
        EXPECT_EQ(shopStock(c.sent), shop + moved);
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

// The internal batch return's 导入 reads an internal purchase stock-in, and says so: a number of another kind, and a
// stock-in of another room, are refused in the words of a return of a stock-in, naming the room that does not fit.
TEST_F(NamedSourceFlow, AReturnsImportIsRefusedInItsOwnWords)
{
    const QString stockIn = importIn(QStringLiteral("TForm_nbcgrk"), source(kIssue, flowtest::L1));
    ASSERT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    const QString transferOut = source(kTransferOut, flowtest::L1);
    struct Case {
        QString number;
        const char *room, *other;
        QString refusal;
    };
    {
        auto w = openHead(QStringLiteral("TForm_nbplth"));
        vextest::click(vextest::find<QAbstractButton>(w.get(), QStringLiteral("BitBtn_import")));
        EXPECT_EQ(script().lastText(), QStringLiteral("内部采购入库的单据号不存在,请检查!"));
    }
    const Case cases[] = {
        {transferOut, "K2", "K1",
         QStringLiteral("内部采购入库单号:%1不存在或本单据不是内部采购入库单,退货失败,请检查!").arg(transferOut)},
        {stockIn, "K3", "K1",
         QStringLiteral("内部采购入库单号:%1不是本库房入库的单据,退货失败,请检查单据号码是否正确!").arg(stockIn)},
        {stockIn, "K2", "K3",
         QStringLiteral("内部采购入库单号:%1不是本库房从源供库房入库的单据,退货失败,请检查单据号码是否正确!").arg(stockIn)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        const QString no = importIn(QStringLiteral("TForm_nbplth"), c.number, QLatin1String(c.room),
                                    QLatin1String(c.other));
        EXPECT_EQ(script().lastText(), c.refusal);
        EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {no}), 0);
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

} // namespace
