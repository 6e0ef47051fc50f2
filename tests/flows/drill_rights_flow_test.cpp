// A detail report's double-click as a clerk meets it: a bill opens for editing only for a clerk who may open its
// window from the menu; a clerk who holds the report alone reads it in its kind's viewer, or is told the right that is
// missing where the kind has no viewer, and the bill stays as it was.
#include "bills/bill_store.h"
#include "bills/settlement.h"
#include "platform/ui/period.h"
#include "optical/bill_head.h"
#include "reports/bill_viewers.h"
#include "reports/query_window.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/seeding.h"

using flowtest::L1;

namespace {

class DrillRights : public flowtest::FlowTest {
protected:
    // The purchase detail as the clerk opens it, queried over the fixture's days, with the row of a bill chosen and
    // double-clicked.
    void doubleClickInThePurchaseDetail(const QString &billNo)
    {
        auto *q = dynamic_cast<reports::QueryWindow *>(
            vextest::chooseMenu(main_, {"业务报表", "采购报表", "商品采购明细表"}));
        ASSERT_NE(q, nullptr);
        q->PeriodBox->setPeriod({QDateTime(QDate(2026, 2, 28), QTime(0, 0, 1)),
                                 QDateTime(QDate::currentDate(), QTime(23, 59, 59))});
        vextest::choose(q, QStringLiteral("ComboBox_room"), QStringLiteral("K1|总仓"));
        vextest::click(q->QueryButton);
        const int row = q->ADOQ1->find(QStringLiteral("bill_id"), billNo);
        ASSERT_GE(row, 0) << billNo.toStdString();
        q->Grid->setCurrentRow(row);
        emit q->Grid->doubleClicked();
    }
    int lines(const QString &billNo)
    {
        return vextest::count(db(), QStringLiteral("store_bill_list"), QStringLiteral("bill_id = ?"), {billNo});
    }
};

struct DrillCase {
    const char *kind;
    const char *billNo;
    const char *window;           // the bill's window
    QStringList windowRights;     // its menu entry and the menu above it
    const char *viewer;           // the read-only viewer of the kind, nullptr when it has none
    const char *refusal;          // what a clerk without the right reads where there is no viewer
};

} // namespace

TEST_F(DrillRights, AReportRightAloneNeverOpensABillForEditing)
{
    // A purchase receipt, a product receipt and a product return, each of one lens.
    receive(QStringLiteral("K1"), L1, QStringLiteral("4"), QStringLiteral("25"));
    {
        bills::BillStore receipts(db(), bills::purchaseReceipt());
        receipts.callLine(storedHeader(QStringLiteral("F1_1_P1"), QDate(2026, 3, 1), QStringLiteral("K1")),
                          bills::typedLine(receipts.kind(), L1, QStringLiteral("副"), QString(), QStringLiteral("2"),
                                           QStringLiteral("25")),
                          bills::LineAction::Post);
        returnOneLens();
    }
    const DrillCase cases[] = {
        {"purchase receipt", "F1_1_P1", "TForm_plstore", {"N6", "N10"}, "TForm_storexs", nullptr},
        {"product receipt", "F1_1_R1", "TForm_store", {"N6", "N30"}, "TForm_storexs", nullptr},
        {"product return", "F1_2_T1", "TForm_outstore", {"N91", "N95"}, nullptr, "您没有使用“产品退货出库”的权限！"},
    };
    const QStringList reportRight{"N16", "N21", "N52"}; // 业务报表 > 采购报表 > 商品采购明细表
    for (const DrillCase &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString billNo = QString::fromLatin1(c.billNo);
        const int before = lines(billNo);
        vextest::seed(db(), "DELETE FROM sys_roleconfig WHERE roleid = 'clerk'");
        grant(QStringLiteral("clerk"), reportRight);
        main_ = logIn(QStringLiteral("clerk"));
        script().clear();
        doubleClickInThePurchaseDetail(billNo);
        EXPECT_TRUE(forms::instances(QLatin1String(c.window)).isEmpty()) << "opened for editing";
        if (c.viewer) {
            EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
            auto *viewer = dynamic_cast<reports::BillViewer *>(forms::newest(QLatin1String(c.viewer)));
            ASSERT_NE(viewer, nullptr);
            EXPECT_TRUE(viewer->isVisible());
            EXPECT_EQ(viewer->Edit_billno->text(), billNo);
        } else {
            EXPECT_EQ(script().texts(), QStringList{QString::fromUtf8(c.refusal)});
        }
        EXPECT_EQ(lines(billNo), before);

        // With the bill window's right the double-click opens the bill in it.
        grant(QStringLiteral("clerk"), c.windowRights);
        main_ = logIn(QStringLiteral("clerk"));
        script().clear();
        QString opened;
        script().modal([&](QDialog *d) {
            opened = QString::fromLatin1(d->metaObject()->className());
            auto *billNoBox = d->findChild<QLineEdit *>(QStringLiteral("Edit_billno"));
            ASSERT_NE(billNoBox, nullptr);
            EXPECT_EQ(billNoBox->text().trimmed(), billNo);
            d->reject();
        });
        doubleClickInThePurchaseDetail(billNo);
        EXPECT_EQ(opened, QLatin1String(c.window)) << script().texts().join('|').toStdString();
        EXPECT_EQ(script().unexpected(), QStringList());
    }
    main_ = logIn();
}

// 结账记录 of a receipt reached from the purchase detail: a clerk holding the receipt window's right adds a payment in
// the window the double-click opens; a clerk with the report alone reads the payments in the viewer and can neither
// add nor delete one, and the bill's paid amount stays.
TEST_F(DrillRights, PaymentsChangeOnlyWithTheRightOfTheBillsWindow)
{
    receive(QStringLiteral("K1"), L1, QStringLiteral("4"), QStringLiteral("25"));
    {
        bills::BillStore receipts(db(), bills::purchaseReceipt());
        receipts.callLine(storedHeader(QStringLiteral("F1_1_P1"), QDate(2026, 3, 1), QStringLiteral("K1")),
                          bills::typedLine(receipts.kind(), L1, QStringLiteral("副"), QString(), QStringLiteral("2"),
                                           QStringLiteral("25")),
                          bills::LineAction::Post);
    }
    const QStringList reportRight{"N16", "N21", "N52"};
    const auto paid = [&](const QString &billNo) {
        return value("SELECT jzbfje FROM store_bill WHERE bill_id = ?", {billNo}) + QLatin1Char('/') +
               QString::number(vextest::count(db(), "owe_money_list", "bill_no = ?", {billNo}));
    };

    // With the product receipt's right the double-click opens the receipt, whose 结账记录 takes a payment.
    vextest::seed(db(), "DELETE FROM sys_roleconfig WHERE roleid = 'clerk'");
    grant(QStringLiteral("clerk"), reportRight + QStringList{"N6", "N30"});
    main_ = logIn(QStringLiteral("clerk"));
    script().clear();
    bool paidThere = false;
    script().modal([&](QDialog *d) {
        auto *receipt = dynamic_cast<optical::BillHeadWindow *>(d);
        ASSERT_NE(receipt, nullptr) << d->metaObject()->className();
        script().modal([&](QDialog *p) {
            auto *q = dynamic_cast<TForm_qkjl *>(p);
            ASSERT_NE(q, nullptr);
            EXPECT_TRUE(q->mayChange());
            vextest::type(q->Edit_bchkje, QStringLiteral("10"));
            vextest::click(q->BitBtn_add);
            paidThere = script().lastText() == QStringLiteral("数据插入成功！");
            p->reject();
        });
        vextest::click(receipt->Button2);
        d->reject();
    });
    doubleClickInThePurchaseDetail(QStringLiteral("F1_1_R1"));
    EXPECT_TRUE(paidThere) << script().texts().join('|').toStdString();
    EXPECT_EQ(paid(QStringLiteral("F1_1_R1")), QStringLiteral("10/1"));

    // With the report alone each receipt opens in the viewer, whose 结账记录 only shows the payments.
    vextest::seed(db(), "DELETE FROM sys_roleconfig WHERE roleid = 'clerk'");
    grant(QStringLiteral("clerk"), reportRight);
    main_ = logIn(QStringLiteral("clerk"));
    for (const auto &[billNo, before] : {std::pair{QStringLiteral("F1_1_R1"), QStringLiteral("10/1")},
                                         std::pair{QStringLiteral("F1_1_P1"), QStringLiteral("0/0")}}) {
        SCOPED_TRACE(billNo.toStdString());
        script().clear();
        doubleClickInThePurchaseDetail(billNo);
        auto *viewer = dynamic_cast<reports::BillViewer *>(forms::newest(QStringLiteral("TForm_storexs")));
        ASSERT_NE(viewer, nullptr);
        ASSERT_EQ(viewer->Edit_billno->text(), billNo);
        bool shown = false;
        script().modal([&](QDialog *p) {
            auto *q = dynamic_cast<TForm_qkjl *>(p);
            ASSERT_NE(q, nullptr);
            shown = true;
            EXPECT_FALSE(q->mayChange());
            EXPECT_FALSE(q->BitBtn_add->isEnabled());
            EXPECT_TRUE(q->Edit_bchkje->isReadOnly());
            if (q->ADOQ1->recordCount() > 0) {
                q->DBGridEh1->setCurrentRow(0);
                emit q->DBGridEh1->doubleClicked();
                EXPECT_FALSE(q->BitBtn_del->isEnabled());
                EXPECT_FALSE(q->BitBtn_save->isEnabled());
            }
            // Handlers reached however refuse to write.
            vextest::type(q->Edit_bchkje, QStringLiteral("5"));
            q->BitBtn_addClick();
            q->BitBtn_delClick();
            p->reject();
        });
        vextest::click(viewer->BitBtn_jzjl);
        EXPECT_TRUE(shown);
        EXPECT_EQ(paid(billNo), before);
        viewer->close();
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    main_ = logIn();
}
