// Windows as a clerk meets them from the menu: new partner codes beside letter-coded partners, the goods catalogue's
// code box, the purchase receipt's number box after 删除单据, its list's "×" and the jump from 备注 to the goods
// name, a line the procedure refuses for its figures, and the order of the boxes a supplier's save and an
// employee's delete show against their trees.
#include "bills/bill_windows.h"
#include "masterdata/customers.h"
#include "masterdata/goods_catalogue.h"
#include "masterdata/goods_store.h"
#include "masterdata/suppliers.h"
#include "shell/admin/staff.h"
#include "platform/ui/picker.h"
#include "stock/stock_bills.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/seeding.h"

#include <QCoreApplication>
#include <QToolButton>
#include <QTreeWidget>

using flowtest::L1;

namespace {

class EntryWindowsFlow : public flowtest::FlowTest {
protected:
    // Makes the modal window the active one, so focus moves as it does under a user's hands.
    static void activate(QWidget *w)
    {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // Room, supplier and one goods line of a purchase receipt, through the pickers, posted.
    static void receiptLine(bills::BillWindow *w, const QString &qty)
    {
        fillReceiptLine(w, qty);
        press(w, QStringLiteral("BitBtn_Add"));
    }
    static void fillReceiptLine(bills::BillWindow *w, const QString &qty)
    {
        vextest::type(w->Edit_kfname, QStringLiteral("总仓"));
        press(w, QStringLiteral("Button3"));
        w->RoomPanel->choose();
        vextest::type(w->Edit_dwname, QStringLiteral("明光"));
        press(w, QStringLiteral("Button7"));
        w->PartnerPanel->choose();
        vextest::type(w->Edit_cl_name, L1);
        press(w, QStringLiteral("Button4"));
        w->GoodsPanel->choose();
        vextest::type(w->Edit_cl_amount, qty);
        vextest::type(w->Edit_cl_dj, QStringLiteral("20"));
    }
};

} // namespace

TEST_F(EntryWindowsFlow, NewPartnerCodesPassOverLetterCodedPartners)
{
    vextest::seed(db(), "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('K01', '1', '字母供方')");
    vextest::seed(db(), "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('C-01', '2', '字母客户')");
    within<TForm_ghsxx>({"基本信息", "供货商信息"}, [&](TForm_ghsxx *w) {
        press(w, QStringLiteral("BitBtn_add"));
        EXPECT_EQ(w->Edit_xssbm->text(), QStringLiteral("100000008"));
        w->reject();
    });
    within<TForm_yxprovider>({"基本信息", "顾客信息"}, [&](TForm_yxprovider *w) {
        press(w, QStringLiteral("BitBtn_add"));
        EXPECT_EQ(w->Edit_xssbm->text(), QStringLiteral("200000010"));
        vextest::type(w->Edit_xssmc, QStringLiteral("李四"));
        press(w, QStringLiteral("BitBtn_save"));
        EXPECT_EQ(script().lastText(), QStringLiteral("保存成功！"));
        w->reject();
    });
    EXPECT_EQ(value("SELECT provider_name FROM provider WHERE provider_id = '200000010'"), QStringLiteral("李四"));
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().texts().join('\n').toStdString();
}

// Each box of a save or a delete with whether the window's tree listed the record as the box showed: a saved or
// deleted text stands over the tree as stored, and the supplier's question on goods comes after "保存成功！". The
// tree's changes are noted with the number of boxes recorded by then, so each box is matched with the tree it met.
namespace {
class TreeAtEachBox {
public:
    TreeAtEachBox(ui::Script &script, QTreeWidget *tree, QString node)
        : script_(script), tree_(tree), node_(std::move(node)), from_(script.messages().size())
    {
        changes_ << Change{from_, listed()};
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(tree->model(), signal, &guard_, [this] { changes_ << Change{messageCount(), listed()}; });
        QObject::connect(tree->model(), &QAbstractItemModel::modelReset, &guard_,
                         [this] { changes_ << Change{messageCount(), listed()}; });
    }
    // The boxes recorded since, each with " | 树中有" or " | 树中无".
    QStringList seen() const
    {
        QStringList out;
        const QList<ui::Script::Message> &all = script_.messages();
        for (qsizetype i = from_; i < all.size(); ++i) {
            bool listedThen = false;
            for (const Change &c : changes_)
                if (c.boxesBefore <= i)
                    listedThen = c.listed;
            out << all.at(i).text + (listedThen ? QStringLiteral(" | 树中有") : QStringLiteral(" | 树中无"));
        }
        return out;
    }

private:
    struct Change {
        qsizetype boxesBefore;
        bool listed;
    };
    qsizetype messageCount() const { return script_.messages().size(); }
    bool listed() const { return !tree_->findItems(node_, Qt::MatchExactly | Qt::MatchRecursive).isEmpty(); }

    ui::Script &script_;
    QTreeWidget *tree_;
    QString node_;
    qsizetype from_;
    QList<Change> changes_;
    QObject guard_;
};
} // namespace

TEST_F(EntryWindowsFlow, SavedAndDeletedTextsStandOverTheirTreesBeforeTheNextQuestion)
{
    within<TForm_ghsxx>({"基本信息", "供货商信息"}, [&](TForm_ghsxx *w) {
        press(w, QStringLiteral("BitBtn_add"));
        vextest::type(w->Edit_xssmc, QStringLiteral("清风眼镜"));
        const TreeAtEachBox boxes(script(), w->TreeView1, w->Edit_xssbm->text() + QStringLiteral("|清风眼镜"));
        script().answer(false);
        press(w, QStringLiteral("BitBtn_save"));
        EXPECT_EQ(boxes.seen(), (QStringList{QStringLiteral("保存成功！ | 树中无"),
                                             QStringLiteral("要继续添加明细数据吗？ | 树中有")}));
        EXPECT_TRUE(w->Edit_xssmc->text().isEmpty()) << "No leaves the supplier's boxes filled";
        w->reject();
    });

    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    vextest::seed(db(), "INSERT INTO gz_zgjbxxb (zgh, zgh1, xm, bumenid, bumenmingcheng) "
                        "VALUES ('E1', 'E1', '老王', 'D1', '财务')");
    within<TForm_gzzgxxb>({"基本信息", "员工管理"}, [&](TForm_gzzgxxb *w) {
        const QList<QTreeWidgetItem *> found = w->TreeView1->findItems(QStringLiteral("E1|老王"),
                                                                        Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        w->TreeView1->setCurrentItem(found.first());
        EXPECT_EQ(w->Edit_zgh->text(), QStringLiteral("E1"));
        const TreeAtEachBox boxes(script(), w->TreeView1, QStringLiteral("E1|老王"));
        script().answer(true);
        press(w, QStringLiteral("BitBtn_del"));
        EXPECT_EQ(boxes.seen(), (QStringList{QStringLiteral("确认要删除当前数据吗？ | 树中有"),
                                             QStringLiteral("删除成功！ | 树中无")}));
        EXPECT_TRUE(w->Edit_zgh->text().isEmpty());
        w->reject();
    });
    EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb"), 0);
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().texts().join('\n').toStdString();
}

TEST_F(EntryWindowsFlow, GoodsCatalogueTakesTheCodeOfTheCounterNeverATypedOne)
{
    within<TForm_xlpjmxb>({"基本信息", "商品目录"}, [&](TForm_xlpjmxb *w) {
        EXPECT_FALSE(w->Edit_yclbm->isEnabled());
        const QString next = masterdata::GoodsStore::nextCode(db());
        press(w, QStringLiteral("BitBtn_add"));
        EXPECT_EQ(w->Edit_yclbm->text(), next);
        EXPECT_FALSE(w->Edit_yclbm->isEnabled()) << "the code box can be typed in after 增加";
        vextest::type(w->Edit_yclmc, QStringLiteral("镜布"));
        vextest::choose(w, QStringLiteral("ComboBox_sslx"), w->ComboBox_sslx->itemText(0));
        vextest::type(w->Edit_dw, QStringLiteral("块"));
        press(w, QStringLiteral("BitBtn_save"));
        EXPECT_EQ(script().lastText(), QStringLiteral("保存成功！"));
        EXPECT_EQ(value("SELECT material_name FROM material_list WHERE material_id = ?", {next}), QStringLiteral("镜布"));
        w->reject();
    });
    EXPECT_TRUE(script().unexpected().isEmpty()) << script().texts().join('\n').toStdString();
}

TEST_F(EntryWindowsFlow, PurchaseReceiptNumbersItsOwnBoxAfterDeletion)
{
    receive(QStringLiteral("K1"), L1, QStringLiteral("1"), QStringLiteral("20")); // F1_1_R1 exists
    within<TForm_plstore>({"业务管理", "商品采购入库"}, [&](TForm_plstore *w) {
        activate(w);
        press(w, QStringLiteral("BitBtn_new"));
        receiptLine(w, QStringLiteral("2"));
        const QString first = w->Edit_billno->text();
        ASSERT_FALSE(first.isEmpty());
        EXPECT_FALSE(w->Edit_billno->isEnabled());
        script().answer(true);
        press(w, QStringLiteral("BitBtn_del_all"));
        EXPECT_EQ(script().lastText(), QStringLiteral("删除成功!"));
        EXPECT_TRUE(w->Edit_billno->isEnabled());
        EXPECT_TRUE(w->Edit_billno->text().isEmpty());
        press(w, QStringLiteral("BitBtn_print"));
        EXPECT_EQ(script().lastText(), QStringLiteral("请先查询主单！"));
        EXPECT_EQ(script().messages().last().caption, QStringLiteral("信息提示"));

        // Entering the box draws a fresh number; leaving it with a stored bill's number is refused and the box
        // takes another fresh one.
        vextest::type(w->Edit_billno, QStringLiteral("F1_1_R1"));
        vextest::type(w->Edit_zy, QStringLiteral("补货"));
        QCoreApplication::processEvents();
        EXPECT_EQ(script().lastText(), QStringLiteral("该编号已经存在,请重新填写"));
        EXPECT_TRUE(w->Edit_billno->hasFocus());
        const QString fresh = w->Edit_billno->text();
        EXPECT_TRUE(fresh.startsWith(QStringLiteral("F1_1_"))) << fresh.toStdString();
        EXPECT_NE(fresh, QStringLiteral("F1_1_R1"));
        EXPECT_NE(fresh, first);

        // 新增 keeps the box open; the next line is posted under the number it holds.
        press(w, QStringLiteral("BitBtn_new"));
        EXPECT_TRUE(w->Edit_billno->isEnabled());
        // A stored bill's number typed in and posted at once joins no line to that bill.
        fillReceiptLine(w, QStringLiteral("3"));
        vextest::type(w->Edit_billno, QStringLiteral("F1_1_R1"));
        press(w, QStringLiteral("BitBtn_Add"));
        EXPECT_EQ(script().lastText(), QStringLiteral("该编号已经存在,请重新填写"));
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = 'F1_1_R1'"), 1);
        // Leaving the box takes a fresh number into it.
        vextest::type(w->Edit_zy, QStringLiteral("补货"));
        QCoreApplication::processEvents();
        const QString mine = w->Edit_billno->text();
        ASSERT_FALSE(mine.isEmpty());
        receiptLine(w, QStringLiteral("3"));
        EXPECT_EQ(value("SELECT flag || room_id || provide_id FROM store_bill WHERE bill_id = ?", {mine}),
                  QStringLiteral("1K1100000007"));
        // A bill loaded from the list closes the box again.
        w->LoadBill(mine);
        EXPECT_FALSE(w->Edit_billno->isEnabled());
        w->reject();
    });
    expectStock({{"K1", {L1 + ":4"}}});
}

TEST_F(EntryWindowsFlow, PurchaseReceiptListCriteriaCloseWithTheirCross)
{
    within<TForm_plstore>({"业务管理", "商品采购入库"}, [&](TForm_plstore *w) {
        auto *criteria = w->findChild<QWidget *>(QStringLiteral("Panel4"));
        ASSERT_NE(criteria, nullptr);
        EXPECT_TRUE(criteria->isVisible());
        press(w, QStringLiteral("SpeedButton2"));
        EXPECT_FALSE(criteria->isVisible());
        EXPECT_TRUE(w->DBGridEh5->isVisible());
        EXPECT_TRUE(w->Panel8->isVisible());
        w->reject();
    });
    // The purchase return's list has no such button.
    within<TForm_pltuihuo>({"业务管理", "采购商品退货"}, [&](TForm_pltuihuo *w) {
        EXPECT_FALSE(w->findChild<QToolButton *>(QStringLiteral("SpeedButton2"))->isVisible());
        w->reject();
    });
}

TEST_F(EntryWindowsFlow, LeavingTheNoteGoesOnToTheGoodsNameWhereTheBillSaysSo)
{
    struct Case {
        QStringList menu;
        bool jumps;
    } cases[] = {{{"业务管理", "商品采购入库"}, true},
                 {{"零售业务", "商品零售出库"}, true},
                 {{"业务管理", "商品批发出库处理"}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menu.join('>').toStdString());
        within<bills::BillWindow>(c.menu, [&](bills::BillWindow *w) {
            activate(w);
            for (int key : {Qt::Key_Tab, Qt::Key_Return}) {
                w->Edit_bz->setFocus(Qt::MouseFocusReason);
                ASSERT_TRUE(w->Edit_bz->hasFocus());
                QTest::keyClick(w->Edit_bz, Qt::Key(key));
                QCoreApplication::processEvents();
                EXPECT_EQ(w->Edit_cl_name->hasFocus(), c.jumps) << key;
            }
            w->reject();
        });
    }
}

TEST_F(EntryWindowsFlow, AReturnOfNoQuantityIsRefusedWithItsOwnWords)
{
    receive(QStringLiteral("K1"), L1, QStringLiteral("5"), QStringLiteral("20"));
    auto *w = dynamic_cast<TForm_nbtl *>(vextest::chooseMenu(main_, {"业务管理", "内部退料处理"}));
    ASSERT_NE(w, nullptr);
    press(w, QStringLiteral("BitBtn_new"));
    vextest::type(w->Edit_kfname, QStringLiteral("总仓"));
    press(w, QStringLiteral("Button3"));
    w->RoomPanel->choose();
    vextest::type(w->Edit_cl_name, L1);
    press(w, QStringLiteral("Button4"));
    w->GoodsPanel->choose();
    vextest::type(w->Edit_cl_amount, QStringLiteral("0"));
    vextest::type(w->Edit_cl_dj, QStringLiteral("20"));
    press(w, QStringLiteral("BitBtn_Add"));
    EXPECT_EQ(script().lastText(), QStringLiteral("数量必须大于零"));
    EXPECT_EQ(vextest::count(db(), "store_bill", "flag = '3'"), 0);
    w->close();
    expectStock({{"K1", {L1 + ":5"}}});
}
