// Fixture of the flows: the head company F1 with its warehouse 总仓 (K1), a shop 门店 (K2) and a branch 分店 (K3), the
// lens supplier 明光镜片 with a lens and a frame variety, three lens goods, and the back office's main window with the
// administrator logged in; helpers that open a window from the main menu and act in it, and that count each room's
// stock as a clerk would (the stock rows and the shop-stock window).
#pragma once
#include "optical/bill_head.h"
#include "optical/bill_head_window.h"
#include "optical/goods_list_window.h"
#include "optical/lens_grid_window.h"
#include "platform/grid/dataset.h"
#include "platform/ui/picker.h"
#include "stock/stock_views.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/main_window.h"
#include "tests/support/seeding.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <type_traits>

namespace flowtest {

inline const QString L1 = QStringLiteral("01_100000007_A1-1.00-0.50");
inline const QString L2 = QStringLiteral("01_100000007_A1-1.50-0.00");
inline const QString L3 = QStringLiteral("01_100000007_A1-2.00-0.25");

class FlowTest : public vextest::MainWindowTestOn<optest::OpticalTest> {
protected:
    void SetUp() override
    {
        MainWindowTestOn::SetUp();
        vextest::seed(db(), "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K3', '分店', '01')");
        vextest::seed(db(), "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('200000009', '2', '王府井店')");
        Form_Main->CurrentUserName = QStringLiteral("管理员");
        grantAll(QStringLiteral("admin"));
        main_ = logIn();
    }

    // Chooses a main-menu entry (its captions) and runs body inside the window it opens; a window that body opens
    // with a button is acted in by an act() queued inside body before the click.
    template <typename T>
    void within(const QStringList &menu, const std::function<void(T *)> &body)
    {
        bool ran = false;
        act<T>(body, &ran, menu.join(QStringLiteral(" > ")));
        vextest::chooseMenu(main_, menu);
        EXPECT_TRUE(ran) << menu.join(QStringLiteral(" > ")).toStdString() << " opened nothing";
    }
    // Queues body for the next modal window, which must be a T (a child a button opens).
    template <typename T>
    void act(const std::function<void(T *)> &body, bool *ran = nullptr, const QString &cls = QString())
    {
        script().modal([body, ran, cls](QDialog *d) {
            auto *w = dynamic_cast<T *>(d);
            ASSERT_NE(w, nullptr) << "not the expected window: " << cls.toStdString() << " "
                                  << (d ? d->metaObject()->className() : "none");
            if (ran)
                *ran = true;
            body(w);
        });
    }

    // The stock of a room as its stock rows give it: "goods:quantity" for every goods with stock, by code.
    QStringList roomStock(const QString &room)
    {
        QStringList out;
        db::Query q(db(), QStringLiteral("SELECT material_id, SUM(current_num) FROM material_list_room WHERE room_id = ? "
                                         "GROUP BY material_id ORDER BY material_id"));
        q.add(room);
        q.exec();
        while (q.next()) {
            const db::Decimal n = db::Decimal::fromVariant(q.value(1));
            if (!n.isZero())
                out << q.value(0).toString() + ':' + n.toString();
        }
        return out;
    }
    // The same room as the shop-stock window lists it after 查询.
    QStringList shopStockWindow(const QString &roomItem)
    {
        QStringList out;
        within<TForm_mdkc>({"业务报表", "期间报表及查询", "门店库存查询"}, [&](TForm_mdkc *w) {
            w->ComboBox_kf->setEditText(roomItem);
            vextest::click(w, QStringLiteral("Button_cx"));
            QMap<QString, db::Decimal> sums;
            for (int r = 0; r < w->ADOQ1->recordCount(); ++r)
                sums[w->ADOQ1->value(r, "material_id").toString()] +=
                    db::Decimal::fromVariant(w->ADOQ1->value(r, "current_num"));
            for (auto it = sums.begin(); it != sums.end(); ++it)
                if (!it.value().isZero())
                    out << it.key() + ':' + it.value().toString();
        });
        return out;
    }
    // Every room's stock, from the rows and from the window alike, and the account set's invariants.
    void expectStock(const QMap<QString, QStringList> &rooms)
    {
        const std::pair<const char *, const char *> all[] = {{"K1", "K1|总仓"}, {"K2", "K2|门店"}, {"K3", "K3|分店"}};
        for (const auto &[room, item] : all) {
            const QStringList want = rooms.value(QLatin1String(room));
            EXPECT_EQ(roomStock(QLatin1String(room)), want) << room;
            EXPECT_EQ(shopStockWindow(QString::fromUtf8(item)), want) << item;
        }
        expectClean();
    }

    // Clicks a button the clerk sees: it must be on the screen and enabled.
    static void press(QWidget *w, const QString &name)
    {
        auto *b = vextest::find<QAbstractButton>(w, name);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible()) << name.toStdString() << " is not on the screen";
        vextest::click(b);
    }
    // Heads: handler, room and partner (a room, a supplier or a customer) through the pickers, as a clerk fills
    // them; partner is the text searched for, empty for the picker's first row.
    static void fillHead(optical::BillHeadWindow *w, const QString &room, const QString &partner = QString())
    {
        vextest::type(w->Edit_jsr, QStringLiteral("张三"));
        vextest::type(w->Edit_kfname, room);
        vextest::click(w->Button3);
        w->Panel1->choose();
        if (w->Button7 && w->Button7->isVisible()) {
            vextest::type(w->Edit_dwname, partner);
            vextest::click(w->Button7);
            w->Panel2->choose();
        }
    }
    // The lens supplier through a grid's or list's supplier picker.
    template <typename T>
    static void pickSupplier(T *g)
    {
        vextest::type(g->Edit_dwname, QStringLiteral("明光"));
        if constexpr (std::is_base_of_v<optical::LensGridWindow, T>)
            press(g, QStringLiteral("Button_xzdw"));
        else
            press(g, QStringLiteral("Button10"));
        ASSERT_TRUE(g->Panel6 && g->Panel6->isVisible());
        g->Panel6->choose();
        EXPECT_EQ(g->Edit_dwbh->text(), QStringLiteral("100000007"));
    }
    // The header of a bill the store writes for the flows: the room, the supplier, handled by 张三.
    static bills::BillHeader storedHeader(const QString &billNo, const QDate &date, const QString &room)
    {
        bills::BillHeader h;
        h.billNo = billNo;
        h.date = date;
        h.roomId = room;
        h.partnerId = QStringLiteral("100000007");
        h.handler = QStringLiteral("张三");
        return h;
    }
    // Stock received into a room on a receipt of its own (the flows start from it).
    void receive(const QString &room, const QString &goods, const QString &qty, const QString &price)
    {
        bills::BillStore s(db(), optical::productReceipt());
        s.addLine(storedHeader(QStringLiteral("F1_1_R%1").arg(++receipts_), QDate(2026, 3, 1), room),
                  bills::typedLine(s.kind(), goods, QStringLiteral("副"), QString(), qty, price));
    }
    // A product return F1_2_T1 of one L1 at 25 from K1 to the supplier on 2 March.
    void returnOneLens()
    {
        bills::BillStore s(db(), optical::productReturn());
        s.addLine(storedHeader(QStringLiteral("F1_2_T1"), QDate(2026, 3, 2), QStringLiteral("K1")),
                  bills::typedLine(s.kind(), L1, QStringLiteral("副"), QString(), QStringLiteral("1"),
                                   QStringLiteral("25")));
    }
    int receipts_ = 0;
    TForm_Main *main_ = nullptr;
    static void addLine(optical::BillHeadWindow *w, const QString &goods, const QString &qty, const QString &price)
    {
        vextest::type(w->Edit_cl_name, goods);
        vextest::click(w->Button4);
        w->Panel3->choose();
        vextest::type(w->Edit_cl_amount, qty);
        vextest::type(w->Edit_cl_dj, price);
        vextest::click(w->BitBtn_Add);
    }
    // A lens grid: class 01, variety a1, the given cells ("sphere|column|text").
    static void lensCells(optical::LensGridWindow *g, const QStringList &cells, bool generate = true)
    {
        vextest::choose(g, QStringLiteral("ComboBox_dl"), QStringLiteral("01|镜片"));
        g->ComboBox_dlChange();
        vextest::choose(g, QStringLiteral("ComboBox_xh"), QStringLiteral("a1|超薄"));
        vextest::choose(g, QStringLiteral("ComboBox_js"), QStringLiteral("近视"));
        if (generate) {
            ui::Script::current()->answer(true);
            vextest::click(g, QStringLiteral("Button_create"));
        }
        typeCells(g, cells);
    }
    // Types cells ("sphere|column|text") into a lens grid.
    static void typeCells(optical::LensGridWindow *g, const QStringList &cells)
    {
        for (const QString &c : cells) {
            const QStringList p = c.split('|');
            const int r = g->ADOQ1->find("jsds", p[0]);
            ASSERT_GE(r, 0) << p[0].toStdString();
            g->ADOQ1->setValue(r, p[1], p[2]);
        }
        g->ADOQ1->postAll();
    }
    // A goods list: class 06, variety 3 (金属架), one row per "model|rim|colour|quantity|price".
    static void frameRows(optical::GoodsListWindow *g, const QStringList &rows)
    {
        vextest::choose(g, QStringLiteral("ComboBox_dl"), QStringLiteral("06|镜架"));
        g->ComboBox_dlChange();
        vextest::choose(g, QStringLiteral("ComboBox_cp"), QStringLiteral("3|金属架"));
        for (const QString &row : rows) {
            const QStringList p = row.split('|');
            vextest::click(g, QStringLiteral("Button_add"));
            const int r = g->ADOQ1->currentRow();
            const char *fields[] = {"jjxh", "kuangjia", "sehao", "shuliang", "danjia"};
            for (int i = 0; i < 5; ++i)
                g->ADOQ1->setValue(r, QLatin1String(fields[i]), p[i]);
        }
        g->ADOQ1->postAll();
    }
    // 导入 of a stored frame list into a goods list (class 06, 金属架): the one row arrives, is priced and submitted
    // with both questions answered yes. Returns the bill the list wrote.
    QString importFrames(optical::GoodsListWindow *g, const QString &stored, const QString &price)
    {
        vextest::choose(g, QStringLiteral("ComboBox_dl"), QStringLiteral("06|镜架"));
        g->ComboBox_dlChange();
        vextest::choose(g, QStringLiteral("ComboBox_cp"), QStringLiteral("3|金属架"));
        vextest::type(g->Edit_drddbh, stored);
        script().answer(true);
        press(g, QStringLiteral("BitBtn_dr"));
        EXPECT_EQ(g->ADOQ1->recordCount(), 1);
        typePrices(g, price);
        script().answer(true).answer(true);
        press(g, QStringLiteral("Button2"));
        return g->Edit_djbh->text();
    }
    // The lens grid of a head (its 批量镜片 button): `prepare` on the opened grid, the cells typed and 提交 answered
    // yes.
    void headLensGrid(QWidget *head, const QStringList &cells,
                      const std::function<void(optical::LensGridWindow *)> &prepare)
    {
        act<optical::LensGridWindow>([&, prepare, cells](optical::LensGridWindow *g) {
            prepare(g);
            lensCells(g, cells);
            script().answer(true);
            press(g, QStringLiteral("Button_tj"));
        });
        press(head, QStringLiteral("BitBtn_pljzjp"));
    }
    // Types the price of every row of a goods list (a taken-over list carries quantities only).
    static void typePrices(optical::GoodsListWindow *g, const QString &price)
    {
        for (int r = 0; r < g->ADOQ1->recordCount(); ++r)
            g->ADOQ1->setValue(r, QStringLiteral("danjia"), price);
        g->ADOQ1->postAll();
    }
};

} // namespace flowtest
