// Fixture of the optical tests: a room, a supplier with a lens variety and a frame variety, lens goods for a few
// cells of the grid, and helpers to read the stock and to check the account set's invariants.
#pragma once
#include "bills/stored_bill.h"
#include "database/accountsets/invariants.h"
#include "optical/goods_list.h"
#include "optical/goods_list_window.h"
#include "optical/lens_grid.h"
#include "optical/lens_grid_window.h"
#include "platform/db/db.h"
#include "common/forms.h"
#include "common/context.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <memory>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace optest {

class OpticalTest : public vextest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Form_Main->FactoryId = QStringLiteral("F1");
        Form_Main->CurrentYear = QStringLiteral("2026");
        Form_Main->MacAddress = QStringLiteral("AA-BB-CC-DD-EE-FF");
        const QSqlDatabase c = db();
        vextest::seed(c, "UPDATE factory_info SET factory_id = 'F1' WHERE id = 1");
        vextest::seed(c, "INSERT INTO storetype (lxbh, lxmc) VALUES ('01', '仓库')");
        vextest::seed(c, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K1', '总仓', '01')");
        vextest::seed(c, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K2', '门店', '01')");
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('100000007', '1', '明光镜片')");
        for (const char *cls : {"02|定制片", "04|隐形护理", "05|太阳镜", "06|镜架", "07|护理液", "08|附件", "09|机器"}) {
            const QStringList p = QString::fromUtf8(cls).split('|');
            vextest::seed(c, "INSERT INTO material_class (class_id, class_name) VALUES (?, ?)", {p[0], p[1]});
        }
        vextest::seed(c, "INSERT INTO provider_jppz (class_id, provider_id, jppz_id, jppz_name) VALUES "
                         "('01', '100000007', 'a1', '超薄')");
        vextest::seed(c, "INSERT INTO provider_jppz (class_id, provider_id, jppz_id, jppz_name) VALUES "
                         "('06', '100000007', '3', '金属架')");
        for (const char *code : {"01_100000007_A1-1.00-0.50", "01_100000007_A1-1.50-0.00", "01_100000007_A1-2.00-0.25"})
            goods(code, "01");
    }
    void goods(const QString &code, const QString &cls)
    {
        vextest::seed(db(), "INSERT INTO material_list (material_id, material_name, class_id, cbhsfs, jj, current_num) "
                            "VALUES (?, ?, ?, '0', 0, 0)",
                      {code, code, cls});
    }
    // A stored bill of the kind and movement type in room, naming other (its roomout_id and partner; empty: none),
    // dated day, with a line of each goods of the quantity at 20, the goods recounted: the source a receipt names.
    void storedBill(const QString &no, const QString &flag, const QString &kclx, const QString &room,
                    const QString &other, const QList<std::pair<QString, int>> &lines, const char *day = "2026-03-01")
    {
        int total = 0;
        QStringList goods;
        for (const auto &[g, qty] : lines) {
            total += 20 * qty;
            goods << g;
        }
        const QVariant named = other.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(other);
        vextest::seed(db(),
                      "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, jzflag, "
                      "input_date, total_money) VALUES (?, ?, ?, ?, ?, ?, '0', ?, ?)",
                      {no, flag, kclx, room, named, named, QLatin1String(day), total});
        for (const auto &[g, qty] : lines)
            vextest::seed(db(),
                          "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, "
                          "total_money) VALUES (?, ?, ?, 20, '副', ?, ?)",
                          {no, g, qty, 20 * qty, 20 * qty});
        vextest::Seeding seeding(db());
        bills::recountGoods(db(), goods);
    }
    // A bill of the kind sent out of room to other with the goods, which the room bought the day before (a purchase
    // receipt numbered no + "R"): the source a receipt of other names.
    void sentBill(const QString &no, const QString &flag, const QString &kclx, const QString &room,
                  const QString &other, const QList<std::pair<QString, int>> &lines)
    {
        if (!lines.isEmpty())
            storedBill(no + QLatin1Char('R'), QStringLiteral("1"), QStringLiteral("RK"), room, QString(), lines,
                       "2026-02-28");
        storedBill(no, flag, kclx, room, other, lines);
    }
    optical::WorkKey key(const QString &window = QStringLiteral("W1")) const
    {
        optical::WorkKey k;
        k.factory = QStringLiteral("F1");
        k.user = QStringLiteral("admin");
        k.window = window;
        return k;
    }
    static bills::BillHeader header(const QString &billNo = QString())
    {
        bills::BillHeader h;
        h.billNo = billNo;
        h.roomName = QStringLiteral("总仓");
        h.roomId = QStringLiteral("K1");
        h.partnerName = QStringLiteral("明光镜片");
        h.partnerId = QStringLiteral("100000007");
        h.handler = QStringLiteral("张三");
        return h;
    }
    static optical::LensSelection lens() { return {QStringLiteral("01"), QStringLiteral("a1"), 0}; }
    static optical::GoodsSelection frame()
    {
        return {QStringLiteral("06"), QStringLiteral("镜架"), QStringLiteral("3"), QStringLiteral("金属架")};
    }
    // A batch window of a class from the form registry, given the opener's header and shown.
    template <typename T>
    std::unique_ptr<T> open(const char *cls, const bills::BillHeader &h = header())
    {
        auto *w = dynamic_cast<T *>(forms::create(QLatin1String(cls), nullptr));
        EXPECT_NE(w, nullptr) << cls;
        w->setHeader(h);
        w->show();
        return std::unique_ptr<T>(w);
    }
    // Sets one cell of the user's grid.
    void cell(const optical::LensGrid &g, const QString &sphere, const QString &column, const QString &text)
    {
        QVariantList p{text, sphere};
        const QString w = g.key().where(p);
        vextest::seed(db(), QStringLiteral("UPDATE %1 SET %2 = ? WHERE jsds = ? AND %3").arg(g.config().cellTable, column, w), p);
    }
    QString cellText(const optical::LensGrid &g, const QString &sphere, const QString &column)
    {
        QVariantList p{sphere};
        const QString w = g.key().where(p);
        return db::scalar(db(), QStringLiteral("SELECT %1 FROM %2 WHERE jsds = ? AND %3").arg(column, g.config().cellTable, w), p)
            .toString();
    }
    QString stock(const QString &room, const QString &goods)
    {
        return db::Decimal::fromVariant(db::scalar(db(),
                                                   "SELECT SUM(current_num) FROM material_list_room WHERE room_id = ? "
                                                   "AND material_id = ?",
                                                   {room, goods}))
            .toString();
    }
    QString value(const QString &sql, const QVariantList &p = {})
    {
        const QVariant v = db::scalar(db(), sql, p);
        const auto d = db::Decimal::tryFromVariant(v);
        return (d && !v.toString().isEmpty()) ? d->toString() : v.toString();
    }
    void expectClean() { EXPECT_EQ(accountsets::checkInvariants(db()), QStringList()); }
};

// Two lenses of the fixture's variety and a frame of its frame variety (stored by the feature fixtures).
inline const QString A = QStringLiteral("01_100000007_A1-1.00-0.50");
inline const QString B = QStringLiteral("01_100000007_A1-1.50-0.00");
inline const QString F = QStringLiteral("06_100000007_3_AB_K0_C1");

// The fixture of a feature library's windows: the optical fixture, the frame F stored and the library's windows
// registered.
template <void (*registerForms)()>
class FeatureTest : public OpticalTest {
protected:
    void SetUp() override
    {
        OpticalTest::SetUp();
        registerForms();
        goods(F, "06");
    }
};

// The words refusing a line of `qty` at `price` whose money the set's database cannot keep, as the head windows, the
// checks and the submits say them.
inline QString unkeptLineText(const char *qty, const char *price, const char *money)
{
    return QStringLiteral("数量“%1”乘单价“%2”的金额“%3”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后"
                          "重新输入！")
        .arg(QLatin1String(qty), QLatin1String(price), QLatin1String(money));
}

// 检验 and then 提交 of a lens grid (`grid`) or else a goods list, as a clerk presses them, the submit's `questions`
// answered 是.
struct CheckedAndSubmitted {
    QStringList listed; // what the check listed in its panel
    QString said;       // what the submit said last
    QString told;       // everything the submit said, for a failure's trace
};
inline CheckedAndSubmitted checkThenSubmit(optical::LensGridWindow *grid, optical::GoodsListWindow *list,
                                           ui::Script &script, int questions)
{
    QWidget *w = grid ? static_cast<QWidget *>(grid) : list;
    CheckedAndSubmitted r;
    script.clear();
    vextest::click(w, "Button4");
    r.listed = grid ? grid->Panel_msg->lines() : list->Panel4->lines();
    script.clear();
    for (int i = 0; i < questions; ++i)
        script.answer(true);
    vextest::click(w, grid ? "Button_tj" : "Button2");
    r.said = script.lastText();
    r.told = script.texts().join(QLatin1Char('|'));
    return r;
}

} // namespace optest
