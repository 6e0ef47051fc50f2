// A new bill's header is written by one rule whichever door writes it: each door writes a bill from the same header
// value, and the stored header holds what that value gives — empty texts as empty texts, empty marks as NULL, nothing
// paid, its date — apart from the columns a door fills by its own meaning (a batch's marks, a take-over's source, a
// document's missing settlement). The replenishment tests stand on every library with such a door.
#include "bills/bill_store.h"
#include "bills/take_over.h"
#include "optical/bill_head.h"
#include "replenishment/documents.h"
#include "replenishment/picker_store.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/seeding.h"

#include <QSqlRecord>
#include <functional>

using namespace replenishment;

namespace {

const QString kNull = QStringLiteral("∅");

class NewHeaderTest : public optest::OpticalTest {
protected:
    // One line of the lens A at 30.
    static bills::BillLine line()
    {
        bills::BillLine l;
        l.materialId = optest::A;
        l.amount = db::Decimal::fromInt(1);
        l.unitPrice = db::Decimal::fromInt(30);
        l.unit = QStringLiteral("副");
        return l;
    }
    // The lens grid of config with the cell of A (sphere 1.00, cylinder 0.50) at one for 30, submitted as bill h.
    void submitLens(const optical::LensGridConfig &config, const bills::BillHeader &h)
    {
        optical::WorkKey k = key();
        k.order = h.billNo;
        optical::LensGrid g(db(), config, k);
        g.generate();
        cell(g, QStringLiteral("1.00"), QStringLiteral("s0050"), QStringLiteral("1/30"));
        EXPECT_EQ(g.submit(h, lens(), h.billNo, false).saved, 1);
    }
    // The stored header's columns but its identity (id, number, kind, movement type) and its change stamp, NULL as
    // "∅" and money as a number.
    QMap<QString, QString> stored(const QString &table, const QString &billNo)
    {
        db::Result r = db::exec(db(), QStringLiteral("SELECT * FROM %1 WHERE bill_id = ?").arg(table), {billNo});
        QMap<QString, QString> out;
        if (!r.next())
            return out;
        const QSqlRecord rec = r.record();
        const QStringList skipped{"id", "bill_id", "flag", "kclx", "row_version", "changed_by"};
        const QStringList money{"total_money", "jzbfje", "wjzbfje", "jzdj"};
        for (int i = 0; i < rec.count(); ++i) {
            const QString name = rec.fieldName(i).toLower();
            if (skipped.contains(name))
                continue;
            const QVariant v = r.value(i);
            out[name] = v.isNull()            ? kNull
                        : money.contains(name) ? db::Decimal::fromVariant(v).toString()
                                               : v.toString();
        }
        return out;
    }
};

TEST_F(NewHeaderTest, EveryDoorWritesTheHeaderValueByOneRule)
{
    const QString today = bills::dayText(QDate::currentDate());
    // The header every door writes from: room, supplier, handler, user and today's date; the note, the summary and
    // every mark left empty.
    bills::BillHeader h;
    h.roomId = QStringLiteral("K1");
    h.roomName = QStringLiteral("总仓");
    h.partnerId = QStringLiteral("100000007");
    h.partnerName = QStringLiteral("明光镜片");
    h.handler = QStringLiteral("张三");
    h.userId = QStringLiteral("admin");
    h.date = QDate::currentDate();

    // What each door's header must hold: the header value by the one rule, with one line of 30 settled from its
    // lines (nothing paid, 30 outstanding).
    const QMap<QString, QString> expected{
        {"room_id", "K1"},      {"roomout_id", kNull},  {"provide_id", "100000007"}, {"roomout_bill_id", kNull},
        {"import_bill_id", kNull}, {"taken_bill_id", kNull}, {"handle_man", "张三"},  {"zhaiyao", ""},
        {"note", ""},           {"user_id", "admin"},   {"input_date", today},       {"total_money", "30"},
        {"jzflag", "0"},        {"jzbfje", "0"},        {"wjzbfje", "30"},           {"jzdj", kNull},
        {"sh_czybh", kNull},    {"sh_czymc", kNull},    {"sh_date", kNull},          {"plbz", kNull},
        {"plclass_id", kNull},  {"plpzflag", kNull},    {"pljsysflag", kNull},       {"zxjgbz", kNull},
        {"thkfbh", kNull},      {"thrkbz", kNull},      {"pos_id", kNull},           {"pos_mac", kNull},
    };
    const QMap<QString, QString> lensBatch{{"plbz", "1"}, {"plclass_id", "01"}, {"plpzflag", "a1"}, {"pljsysflag", "0"}};
    // A document keeps no settlement: nothing written from its lines.
    const QMap<QString, QString> unsettled{{"total_money", "0"}, {"wjzbfje", "0"}};
    QMap<QString, QString> lensOrder = lensBatch;
    lensOrder.insert(unsettled);

    struct Door {
        const char *name;
        QString billNo, table;
        std::function<void(const bills::BillHeader &)> write;
        QMap<QString, QString> own; // the columns the door fills by its own meaning
    };
    const QString receipt = QStringLiteral("F1_1_H2"), request = QStringLiteral("BHF1_1_H5");
    const Door doors[] = {
        {"line procedure", "F1_1_H1", "store_bill",
         [&](const bills::BillHeader &b) {
             bills::BillStore(db(), bills::purchaseReceipt()).callLine(b, line(), bills::LineAction::Post);
         },
         // The procedure keeps the time of day of its call's date.
         {{"input_date", today + QStringLiteral(" 00:00:00")}}},
        {"written kind", receipt, "store_bill",
         [&](const bills::BillHeader &b) { bills::BillStore(db(), optical::productReceipt()).addLine(b, line()); }, {}},
        {"grid submit", "F1_1_H3", "store_bill",
         [&](const bills::BillHeader &b) { submitLens(optical::LensGridConfig::receipt(), b); }, lensBatch},
        {"order grid", "BHF1_1_H4", "buhuo_bill",
         [&](const bills::BillHeader &b) { submitLens(optical::LensGridConfig::order(), b); },
         lensOrder},
        {"document", request, "buhuo_bill",
         [&](const bills::BillHeader &b) { DocumentStore(db(), kPurchaseRequest).addLine(b, line()); }, unsettled},
        {"take-over of a bill", "F1_1_H6", "store_bill",
         [&](const bills::BillHeader &b) {
             // A kind that takes the receipt over as a return takes its stock-in: same room, the other room named.
             bills::BillKind k = bills::purchaseReceipt();
             k.takeOver = bills::transferTakeOver("1", "CR");
             k.takeOver->rooms = bills::SourceRooms::ReturnOf;
             k.takeOver->into = {QStringLiteral("1"), QStringLiteral("NR")};
             bills::BillHeader t = b;
             t.otherRoomId = QStringLiteral("K2");
             bills::takeOverBill(db(), k, t, receipt);
         },
         // The other room is the taking bill's partner too.
         {{"roomout_id", "K2"}, {"provide_id", "K2"}, {"roomout_bill_id", receipt}, {"taken_bill_id", receipt}}},
        {"take-over of a document", "F1_1_H7", "store_bill",
         [&](const bills::BillHeader &b) {
             bills::BillStore(db(), optical::productReceipt()).takeOverDocument(b, request, QString(), nullptr);
         },
         {{"import_bill_id", request}}},
        {"picker return", "F1_2_H8", "store_bill",
         [&](const bills::BillHeader &b) {
             PickerStore p(db(), {QStringLiteral("F1"), QStringLiteral("admin"), QStringLiteral("W1")});
             p.search(b.roomId, b.partnerId, QStringLiteral("01|镜片"), QString(), QString());
             p.markAll(true);
             ASSERT_EQ(p.addChosen(b.billNo), 1);
             vextest::seed(db(), "UPDATE material_selectmid SET amount = 1, danjia = 30 WHERE winid = 'W1'");
             PickerTarget t;
             t.listTable = QStringLiteral("store_bill_list");
             t.billNo = b.billNo;
             t.roomId = b.roomId;
             t.roomName = b.roomName;
             t.supplierId = b.partnerId;
             t.handler = b.handler;
             t.note = b.note;
             t.userId = b.userId;
             t.date = b.date;
             const PickerStore::Outcome out = p.commit(t);
             EXPECT_EQ(out.failed, QStringList());
         },
         {}},
    };
    for (const Door &d : doors) {
        SCOPED_TRACE(d.name);
        bills::BillHeader b = h;
        b.billNo = d.billNo;
        d.write(b);
        QMap<QString, QString> want = expected;
        want.insert(d.own);
        QStringList differ;
        const QMap<QString, QString> got = stored(d.table, d.billNo);
        ASSERT_FALSE(got.isEmpty()) << "no header written";
        for (auto it = got.cbegin(); it != got.cend(); ++it)
            if (it.value() != want.value(it.key(), QStringLiteral("(not expected)")))
                differ << it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" where ") +
                              want.value(it.key(), QStringLiteral("(not expected)"));
        EXPECT_EQ(differ, QStringList());
    }
    expectClean();
}

} // namespace
