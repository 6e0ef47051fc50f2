// A transfer between two rooms of the chain, every step opened from the main window's menu as its clerk opens it:
// the shop asks the warehouse for lenses (批量调拨入申请单), the warehouse answers with a dispatch (调拨发货单), takes
// the dispatch over into its transfer-out bill with the lens grid (调拨出库单), and the shop receives that bill
// (调拨入库单). Afterwards each room holds what its clerk counts and the account set checks clean.
#include "database/accountsets/invariants.h"
#include "optical/lens_grid.h"
#include "optical/lens_grid_window.h"
#include "platform/grid/dataset.h"
#include "tests/support/main_window.h"
#include "tests/support/seeding.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace {

const QString A = QStringLiteral("01_100000007_A1-1.00-0.50");

class TransferFlowTest : public vextest::MainWindowTest {
protected:
    void SetUp() override
    {
        vextest::MainWindowTest::SetUp();
        Form_Main->FactoryId = QStringLiteral("F1");
        Form_Main->CurrentYear = QStringLiteral("2026");
        Form_Main->MacAddress = QStringLiteral("AA-BB-CC-DD-EE-FF");
        const QSqlDatabase c = db();
        vextest::seed(c, "UPDATE factory_info SET factory_id = 'F1' WHERE id = 1");
        vextest::seed(c, "INSERT INTO storetype (lxbh, lxmc) VALUES ('01', '仓库')");
        vextest::seed(c, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K1', '总仓', '01'), ('K2', '门店', '01')");
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('100000007', '1', '明光镜片')");
        vextest::seed(c, "INSERT INTO provider_jppz (class_id, provider_id, jppz_id, jppz_name) VALUES "
                         "('01', '100000007', 'a1', '超薄')");
        vextest::seed(c, "INSERT INTO material_list (material_id, material_name, class_id, cbhsfs, jj, current_num) VALUES "
                         "(?, ?, '01', '0', 0, 0)",
                      {A, A});
        // The warehouse bought 5 of the lens at 20.
        optical::WorkKey k;
        k.factory = QStringLiteral("F1");
        k.user = QStringLiteral("admin");
        k.window = QStringLiteral("W0");
        optical::LensGrid g(c, optical::LensGridConfig::receipt(), k);
        g.generate();
        QVariantList p{QStringLiteral("5/20"), QStringLiteral("1.00")};
        const QString w = k.where(p);
        vextest::seed(c, QStringLiteral("UPDATE jptypetmp SET s0050 = ? WHERE jsds = ? AND %1").arg(w), p);
        bills::BillHeader h;
        h.roomId = QStringLiteral("K1");
        h.roomName = QStringLiteral("总仓");
        h.partnerId = QStringLiteral("100000007");
        h.partnerName = QStringLiteral("明光镜片");
        h.handler = QStringLiteral("张三");
        g.submit(h, {QStringLiteral("01"), QStringLiteral("a1"), 0}, QStringLiteral("F1_1_900"), false);
    }

    // The window of a menu entry, worked by body while it is open.
    void fromMenu(TForm_Main *main, const QStringList &path, const std::function<void(QDialog *)> &body)
    {
        bool ran = false;
        script().modal([&](QDialog *d) {
            ran = true;
            body(d);
            d->accept();
        });
        vextest::chooseMenu(main, path);
        EXPECT_TRUE(ran) << path.join('/').toStdString();
    }
    // The child a head's button opens, worked by body.
    void child(QDialog *head, const char *button, const std::function<void(optical::LensGridWindow *)> &body)
    {
        bool ran = false;
        script().modal([&](QDialog *d) {
            auto *g = dynamic_cast<optical::LensGridWindow *>(d);
            ASSERT_NE(g, nullptr) << button;
            ran = true;
            body(g);
            d->accept();
        });
        vextest::click(head, QLatin1String(button));
        EXPECT_TRUE(ran) << button;
    }
    // A head's rooms and handler as its clerk fills them.
    static void fillHead(QDialog *head, const char *room, const char *roomName, const char *other, const char *otherName)
    {
        vextest::find<QLineEdit>(head, QStringLiteral("Edit_kfbh"))->setText(QLatin1String(room));
        vextest::find<QLineEdit>(head, QStringLiteral("Edit_kfname"))->setText(QString::fromUtf8(roomName));
        vextest::find<QLineEdit>(head, QStringLiteral("Edit_ckkfbh"))->setText(QLatin1String(other));
        vextest::find<QLineEdit>(head, QStringLiteral("Edit_ckkf"))->setText(QString::fromUtf8(otherName));
        vextest::type(head, QStringLiteral("Edit_jsr"), QStringLiteral("李四"));
    }
    // Supplier, class, variety and direction chosen as the clerk chooses them.
    static void chooseLenses(optical::LensGridWindow *g)
    {
        vextest::type(g->Edit_dwname, QStringLiteral("明光"));
        vextest::click(g, "Button_xzdw");
        vextest::click(g, "BitBtn1");
        EXPECT_EQ(g->Edit_dwbh->text(), QStringLiteral("100000007"));
        vextest::choose(g, "ComboBox_dl", QStringLiteral("01|镜片"));
        g->ComboBox_dlChange();
        vextest::choose(g, "ComboBox_xh", QStringLiteral("a1|超薄"));
        vextest::choose(g, "ComboBox_js", QStringLiteral("近视"));
    }
    // A replenishment document from its menu entry: the head's rooms filled, a fresh lens grid with the 1.00 / s0050
    // cell typed ("qty/price") and submitted, both questions answered yes. Returns the document's number.
    QString lensDocument(TForm_Main *main, const QStringList &path, const char *room, const char *roomName,
                         const char *other, const char *otherName, const char *cell)
    {
        QString no;
        fromMenu(main, path, [&](QDialog *head) {
            fillHead(head, room, roomName, other, otherName);
            no = vextest::find<QLineEdit>(head, QStringLiteral("Edit_billno"))->text();
            child(head, "BitBtn_pljzjp", [&](optical::LensGridWindow *g) {
                chooseLenses(g);
                script().answer(true);
                vextest::click(g, "Button_create");
                setCell(g, "1.00", "s0050", QLatin1String(cell));
                script().answer(true);
                vextest::click(g, "Button_tj");
            });
        });
        return no;
    }
    static void setCell(optical::LensGridWindow *g, const char *sphere, const char *column, const QString &text)
    {
        const int r = g->ADOQ1->find("jsds", QLatin1String(sphere));
        ASSERT_GE(r, 0) << sphere;
        g->ADOQ1->setValue(r, QLatin1String(column), text);
        g->ADOQ1->postAll();
    }
    QString value(const QString &sql, const QVariantList &p = {})
    {
        return db::scalar(db(), sql, p).toString();
    }
    // Each room's stock as its clerk counts it: "room goods quantity value" for every stock row that holds any.
    QStringList roomStock()
    {
        QStringList out;
        db::Result r = db::exec(db(), "SELECT room_id, material_id, SUM(current_num), SUM(kc_money) FROM "
                                      "material_list_room GROUP BY room_id, material_id ORDER BY room_id, material_id");
        while (r.next()) {
            const db::Decimal n = db::Decimal::fromVariant(r.value(2));
            if (!n.isZero())
                out << QStringLiteral("%1 %2 %3 %4")
                           .arg(r.value(0).toString(), r.value(1).toString(), n.toString(),
                                db::Decimal::fromVariant(r.value(3)).toString());
        }
        return out;
    }
};

TEST_F(TransferFlowTest, ShopRequestWarehouseDispatchTransferOutAndReceiptFromTheMenus)
{
    grantAll(QStringLiteral("admin"));
    TForm_Main *main = logIn();
    ASSERT_NE(main, nullptr);

    // The shop asks for 3 of the lens.
    const QString request =
        lensDocument(main, {QStringLiteral("补货业务"), QStringLiteral("批量调拨入申请单")}, "K2", "门店", "K1", "总仓", "3/20");
    EXPECT_EQ(value("SELECT flag || room_id || roomout_id || plbz FROM buhuo_bill WHERE bill_id = ?", {request}),
              QStringLiteral("AK2K11"));

    // The warehouse answers with a dispatch of the same lenses.
    const QString dispatch =
        lensDocument(main, {QStringLiteral("补货业务"), QStringLiteral("调拨发货单")}, "K1", "总仓", "K2", "门店", "3/35");
    EXPECT_EQ(value("SELECT flag || room_id || roomout_id || plbz FROM buhuo_bill WHERE bill_id = ?", {dispatch}),
              QStringLiteral("BK1K21"));

    // The warehouse's transfer-out bill takes the dispatch over with the lens grid.
    QString out;
    fromMenu(main, {QStringLiteral("配送调拨"), QStringLiteral("调拨出库单")}, [&](QDialog *head) {
        fillHead(head, "K1", "总仓", "K2", "门店");
        child(head, "BitBtn_pljzjp", [&](optical::LensGridWindow *g) {
            chooseLenses(g);
            vextest::type(g->Edit_drddbh, dispatch);
            script().answer(true);
            vextest::click(g, "BitBtn_dr");
            const int r = g->ADOQ1->find("jsds", QStringLiteral("1.00"));
            ASSERT_GE(r, 0);
            EXPECT_EQ(g->ADOQ1->value(r, "s0050").toString().section('/', 0, 0), QStringLiteral("3"));
            setCell(g, "1.00", "s0050", QStringLiteral("3/35"));
            vextest::click(g, "Button4");
            EXPECT_EQ(script().lastText(), QStringLiteral("合法性校验完全通过!"));
            script().answer(true).answer(true);
            vextest::click(g, "Button_tj");
            out = g->Edit_djbh->text();
        });
    });
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || import_bill_id FROM store_bill WHERE bill_id = ?",
                    {out}),
              QStringLiteral("BDCK1K2") + dispatch);

    // The shop receives the transfer-out bill.
    QString in;
    fromMenu(main, {QStringLiteral("配送调拨"), QStringLiteral("调拨入库单")}, [&](QDialog *head) {
        fillHead(head, "K2", "门店", "K1", "总仓");
        in = vextest::find<QLineEdit>(head, QStringLiteral("Edit_billno"))->text();
        vextest::type(head, QStringLiteral("Edit_ck_billno"), out);
        script().answer(true);
        vextest::click(head, QStringLiteral("BitBtn_import"));
        EXPECT_EQ(script().lastText(), QStringLiteral("导入成功!"));
    });
    EXPECT_EQ(value("SELECT flag || kclx || room_id || roomout_id || roomout_bill_id FROM store_bill WHERE bill_id = ?",
                    {in}),
              QStringLiteral("ADRK2K1") + out);

    // Two lenses stay in the warehouse, three arrived in the shop at the 20 they cost there.
    EXPECT_EQ(roomStock(), QStringList({QStringLiteral("K1 %1 2 40").arg(A), QStringLiteral("K2 %1 3 60").arg(A)}));
    EXPECT_EQ(accountsets::checkInvariants(db()), QStringList());
    EXPECT_EQ(script().unexpected(), QStringList());
}

} // namespace
