// The replenishment heads as a clerk fills them from the menu: the other room is picked from a list that shows the
// rooms' codes, names and types, and a purchase request prices each goods by the chosen price basis, whichever of
// the two the clerk chose first.
#include "platform/grid/datagrid.h"
#include "replenishment/heads.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/seeding.h"

#include <QApplication>
#include <QLabel>

using flowtest::L1;
using flowtest::L2;
using flowtest::L3;

namespace {

class ReplenishmentHeadEntry : public flowtest::FlowTest {
protected:
    // The titles of a picker grid's shown columns, and each row as its cells read "K3|分店|仓库".
    static QStringList titles(grid::DataGrid *g)
    {
        QStringList out;
        for (int c = 0; c < g->columnCount(); ++c)
            if (g->column(c).visible)
                out << g->column(c).title;
        return out;
    }
    static QStringList cells(grid::DataGrid *g)
    {
        QStringList out;
        for (int r = 0; r < g->dataset()->recordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < g->columnCount(); ++c)
                if (g->column(c).visible)
                    row << g->cellText(r, c);
            out << row.join('|');
        }
        return out;
    }
};

struct HeadCase {
    const char *entry;
};

void PrintTo(const HeadCase &c, std::ostream *os) { *os << c.entry; }

class OtherRoomPicker : public ReplenishmentHeadEntry, public ::testing::WithParamInterface<HeadCase> {};

const HeadCase kHeads[] = {{"内部进货申请单"}, {"批量调拨入申请单"}, {"调拨发货单"}, {"内部退货申请单"}, {"省公司配货单"}};

INSTANTIATE_TEST_SUITE_P(Heads, OtherRoomPicker, ::testing::ValuesIn(kHeads));

} // namespace

TEST_P(OtherRoomPicker, ListsTheRoomsByCodeNameAndTypeAndTakesTheOnePicked)
{
    vextest::seed(db(), "INSERT INTO storetype (lxbh, lxmc) VALUES ('02', '门店')");
    vextest::seed(db(), "UPDATE storeroom SET lxbh = '02' WHERE room_id IN ('K2', 'K3')");
    const QString entry = QString::fromUtf8(GetParam().entry);
    within<optical::BillHeadWindow>({QStringLiteral("补货业务"), entry}, [&](optical::BillHeadWindow *w) {
        vextest::type(w->Edit_dwname, QStringLiteral("店"));
        press(w, QStringLiteral("Button7"));
        ASSERT_TRUE(w->Panel2->isVisible());
        auto *g = w->Panel2->findChild<grid::DataGrid *>();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(titles(g), (QStringList{"库房编号", "库房名称", "库房类型"}));
        const QStringList rows = cells(g);
        EXPECT_EQ(rows, (QStringList{"K2|门店|门店", "K3|分店|门店"}));
        // The clerk picks the row that reads 分店.
        g->setCurrentRow(int(rows.indexOf(QStringLiteral("K3|分店|门店"))));
        w->Panel2->choose();
        EXPECT_EQ(w->Edit_dwname->text(), QStringLiteral("分店"));
        EXPECT_EQ(w->Edit_dwbh->text(), QStringLiteral("K3"));
        w->reject();
    });
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().texts().join('\n').toStdString();
}

TEST_F(ReplenishmentHeadEntry, PurchaseRequestPricesEveryGoodsByTheBasisChosenBeforeIt)
{
    vextest::seed(db(), "UPDATE material_list SET jj = 100, phjg = 90 WHERE material_id = ?", {L1});
    vextest::seed(db(), "UPDATE material_list SET jj = 120, phjg = 110 WHERE material_id = ?", {L2});
    vextest::seed(db(), "UPDATE material_list SET jj = 80, phjg = 90 WHERE material_id = ?", {L3});
    QString no;
    within<TForm_buhuo_nbcgrk>({"补货业务", "内部进货申请单"}, [&](TForm_buhuo_nbcgrk *w) {
        no = w->Edit_billno->text();
        fillHead(w, QStringLiteral("分店"), QStringLiteral("总仓"));
        ASSERT_EQ(w->Edit_ckkfbh->text(), QStringLiteral("K1"));
        // The basis first, then one goods after the other; the basis changes before the last.
        vextest::choose(w, QStringLiteral("ComboBox_jgbz"), QStringLiteral("1.进价"));
        auto line = [&](const QString &goods, const QString &qty) {
            vextest::type(w->Edit_cl_name, goods);
            press(w, QStringLiteral("Button4"));
            w->Panel3->choose();
            vextest::type(w->Edit_cl_amount, qty);
            press(w, QStringLiteral("BitBtn_Add"));
        };
        line(L1, QStringLiteral("2"));
        line(L2, QStringLiteral("3"));
        vextest::choose(w, QStringLiteral("ComboBox_jgbz"), QStringLiteral("3.发货价格"));
        line(L3, QStringLiteral("4"));
        // The goods chosen again after a basis change keeps the new basis' price.
        vextest::type(w->Edit_cl_name, L1);
        press(w, QStringLiteral("Button4"));
        w->Panel3->choose();
        EXPECT_EQ(w->Edit_cl_dj->text(), QStringLiteral("90"));
        w->reject();
    });
    db::Query q(db(), QStringLiteral("SELECT material_id, unit_price, fact_money FROM buhuo_bill_list WHERE bill_id = ? "
                                     "ORDER BY material_id"));
    q.add(no);
    q.exec();
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString() + ':' + db::Decimal::fromVariant(q.value(1)).toString() + ':' +
                     db::Decimal::fromVariant(q.value(2)).toString();
    EXPECT_EQ(lines, (QStringList{L1 + ":100:200", L2 + ":120:360", L3 + ":90:360"}));
    EXPECT_EQ(db::Decimal::fromVariant(
                  db::scalar(db(), "SELECT SUM(fact_money) FROM buhuo_bill_list WHERE bill_id = ?", {no}))
                  .toString(),
              QStringLiteral("920"));
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().texts().join('\n').toStdString();
}

// A set whose company has no number gives a new document no number. Each head says so once as it opens (the showing
// draws, and so does the focus its number box takes), and its batch buttons wait, with the reason beside them: their
// grids would take rows they cannot store under no number. Once another workstation gives the company its number,
// the focus in the number box draws one and the shipment's lens grid stores what is typed into it.
TEST_F(ReplenishmentHeadEntry, AHeadWithoutANumberTakesNoBatchWorkUntilTheCompanyHasOne)
{
    const QString noFactory = QStringLiteral("单位基本信息表中没有填写单位编号，请先填写完整！");
    const struct {
        const char *entry;
        const char *lensButton, *goodsButton; // the captions of its batch buttons
    } heads[] = {
        {"省公司配货单", "镜片发货", "其它发货"},
        {"内部进货申请单", "镜片采购", "其它采购"},
        {"调拨发货单", "镜片调出", "其它调出"},
    };
    vextest::seed(db(), "UPDATE factory_info SET factory_id = '' WHERE id = 1");
    for (const auto &h : heads) {
        SCOPED_TRACE(h.entry);
        script().clear();
        within<optical::BillHeadWindow>({QStringLiteral("补货业务"), QString::fromUtf8(h.entry)},
                                        [&](optical::BillHeadWindow *w) {
            QApplication::setActiveWindow(w);
            w->Edit_billno->setFocus();
            QCoreApplication::processEvents();
            fillHead(w, QStringLiteral("K1"), QStringLiteral("分店"));
            EXPECT_TRUE(w->Edit_billno->text().isEmpty());
            for (QPushButton *b : {w->BitBtn_batchLens, w->BitBtn_batchGoods}) {
                EXPECT_TRUE(b->isVisible());
                EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
            }
            auto *why = vextest::find<QLabel>(w, QStringLiteral("Label_nobillno"));
            ASSERT_NE(why, nullptr);
            EXPECT_TRUE(why->isVisible());
            EXPECT_EQ(why->text(), QStringLiteral("本单还没有单据编号：单位基本信息表中没有填写单位编号（在“基本信息 → 系统信息设置”中填写）。"
                                                  "填写后点击“单据编号”框即可取得编号，%1和%2随后可用。")
                                       .arg(QString::fromUtf8(h.lensButton), QString::fromUtf8(h.goodsButton)));
            w->reject();
        });
        EXPECT_EQ(script().texts(), QStringList{noFactory});
        EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('\n').toStdString();
    }

    // Another workstation gives the company its number while the shipment head waits.
    script().clear();
    QString shipment;
    within<TForm_buhuo_plnbfh>({"补货业务", "省公司配货单"}, [&](TForm_buhuo_plnbfh *w) {
        fillHead(w, QStringLiteral("K1"), QStringLiteral("分店"));
        ASSERT_FALSE(w->BitBtn_batchLens->isEnabled());
        vextest::seed(db(), "UPDATE factory_info SET factory_id = 'F1' WHERE id = 1");
        QApplication::setActiveWindow(w);
        w->Edit_jsr->setFocus();
        w->Edit_billno->setFocus();
        QCoreApplication::processEvents();
        shipment = w->Edit_billno->text();
        EXPECT_TRUE(shipment.startsWith(QStringLiteral("BHF1_6_"))) << shipment.toStdString();
        EXPECT_TRUE(w->BitBtn_batchLens->isEnabled());
        EXPECT_FALSE(vextest::find<QLabel>(w, QStringLiteral("Label_nobillno"))->isVisible());
        act<optical::LensGridWindow>([&](optical::LensGridWindow *g) {
            EXPECT_EQ(g->Edit_djbh->text(), shipment);
            vextest::type(g->Edit_dwname, QStringLiteral("明光"));
            press(g, QStringLiteral("Button_xzdw"));
            g->Panel6->choose();
            lensCells(g, {QStringLiteral("1.00|s0050|2/25"), QStringLiteral("1.50|s0000|3/25")});
            script().answer(true);
            press(g, QStringLiteral("Button_tj"));
        });
        press(w, QStringLiteral("BitBtn_pljzjp"));
        EXPECT_EQ(w->ADOQ4->recordCount(), 2);
    });
    EXPECT_EQ(value("SELECT SUM(amount) FROM buhuo_bill_list WHERE bill_id = ?", {shipment}), QStringLiteral("5"));
    // Said as the window opened, before the number was given; not again once it had one.
    EXPECT_EQ(script().texts().count(noFactory), 1) << script().texts().join('\n').toStdString();
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().unexpected().join('\n').toStdString();
}
