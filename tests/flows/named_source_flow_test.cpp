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
    return room == QLatin1String("K1") ? QStringLiteral("总仓") : QStringLiteral("门店");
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

    // A stored source of the kind, sent from K1, with one line of the goods.
    QString source(const Source &s, const QString &goods)
    {
        const QString no = QStringLiteral("S%1").arg(++sources_);
        db::Transaction t(db());
        vextest::seed(db(),
                      "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, jzflag, input_date, "
                      "total_money) VALUES (?, ?, ?, 'K1', ?, ?, '0', '2026-03-02', 40)",
                      {no, QLatin1String(s.flag), QLatin1String(s.kclx), QLatin1String(s.other), QLatin1String(s.other)});
        vextest::seed(db(),
                      "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                      "total_money) VALUES (?, ?, 2, 20, '副', 40, 40)",
                      {no, goods});
        bills::recountGoods(db(), {goods});
        t.commit();
        return no;
    }

    // A head of the shop K2 receiving from K1, handled by 张三.
    static vextest::OpenWindow<QWidget> openHead(const QString &cls)
    {
        vextest::OpenWindow<QWidget> w(forms::open(cls, nullptr, forms::ShowMode::Modeless));
        EXPECT_NE(w, nullptr) << cls.toStdString();
        if (auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get())) {
            h->Edit_kfbh->setText(QStringLiteral("K2"));
            h->Edit_kfname->setText(roomName(QStringLiteral("K2")));
            h->Edit_dwbh->setText(QStringLiteral("K1"));
            h->Edit_dwname->setText(roomName(QStringLiteral("K1")));
        } else if (auto *r = dynamic_cast<replenishment::ReplenishmentHead *>(w.get())) {
            r->Edit_kfbh->setText(QStringLiteral("K2"));
            r->Edit_kfname->setText(roomName(QStringLiteral("K2")));
            r->Edit_ckkfbh->setText(QStringLiteral("K1"));
            r->Edit_ckkf->setText(roomName(QStringLiteral("K1")));
        }
        vextest::type(vextest::find<QLineEdit>(w.get(), QStringLiteral("Edit_jsr")), QStringLiteral("张三"));
        return w;
    }

    // 导入 of the source in the head, answered yes. Returns the number the head offered.
    QString importIn(const QString &cls, const QString &src)
    {
        auto w = openHead(cls);
        const QString no = vextest::find<QLineEdit>(w.get(), QStringLiteral("Edit_billno"))->text();
        vextest::type(vextest::find<QLineEdit>(w.get(), QStringLiteral("Edit_ck_billno")), src);
        script().answer(true);
        if (auto *r = dynamic_cast<replenishment::ReplenishmentHead *>(w.get()))
            r->ImportClick(); // the purchase request keeps its 导入 off the screen
        else
            vextest::click(vextest::find<QAbstractButton>(w.get(), QStringLiteral("BitBtn_import")));
        return no;
    }

    // The source named as the way names it. Returns the number the head or grid offered.
    QString name(const Naming &n, const QString &src)
    {
        auto w = openHead(QLatin1String(n.head));
        auto *h = dynamic_cast<distribution::StoreHeadWindow *>(w.get());
        if (n.way == Way::HandLine) {
            const QString no = h->Edit_billno->text();
            vextest::type(h->Edit_ck_billno, src);
            h->Edit_cl_bh->setText(flowtest::L1);
            h->Edit_cl_name->setText(flowtest::L1);
            vextest::type(h->Edit_cl_amount, QStringLiteral("2"));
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
    db::Decimal shopStock(const QString &goods)
    {
        return db::Decimal::fromVariant(db::scalar(
            db(), "SELECT SUM(current_num) FROM material_list_room WHERE room_id = 'K2' AND material_id = ?", {goods}));
    }
    static QString takenText(const QString &head, const QString &src, const QString &by)
    {
        const bills::BillKind *k = bills::kindOfWindow(head);
        return k && k->takeOver ? QString(k->takeOver->msgTaken).arg(src, by) : QString();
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

} // namespace
