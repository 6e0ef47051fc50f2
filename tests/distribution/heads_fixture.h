// Fixture of the store-side head tests: two rooms (总仓 K1, 门店 K2) and a third (分店 K3), a customer, goods G1 with
// ten in K1 at a cost of 10, goods G2 without stock, and helpers to fill a head's boxes and print to text.
#pragma once
#include "distribution/heads.h"
#include "optical/bill_head.h"
#include "platform/report/report.h"
#include "common/forms.h"
#include "optical/window_parts.h"
#include "platform/ui/picker.h"
#include "tests/support/source_folder.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/printed.h"
#include "tests/support/seeding.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

namespace headtest {

class HeadTest : public optest::OpticalTest {
protected:
    void SetUp() override
    {
        OpticalTest::SetUp();
        const QSqlDatabase c = db();
        vextest::seed(c, "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K3', '分店', '01')");
        vextest::seed(c, "INSERT INTO provider (provider_id, flag, provider_name) VALUES ('200000009', '2', '王府井店')");
        goods(QStringLiteral("G1"), QStringLiteral("06"));
        goods(QStringLiteral("G2"), QStringLiteral("06"));
        // Ten of G1 received into K1 at 10.
        receiveG1(QStringLiteral("R1"), QStringLiteral("10"));
    }
    // An amount of G1 received into K1 at 10 from the supplier, on a receipt of its own.
    void receiveG1(const QString &billNo, const QString &amount)
    {
        bills::BillStore receipt(db(), optical::productReceipt());
        bills::BillHeader h;
        h.billNo = billNo;
        h.date = QDate(2026, 3, 1);
        h.roomId = QStringLiteral("K1");
        h.roomName = QStringLiteral("总仓");
        h.partnerId = QStringLiteral("100000007");
        h.handler = QStringLiteral("张三");
        receipt.addLine(h, bills::typedLine(receipt.kind(), QStringLiteral("G1"), QStringLiteral("只"), QString(), amount,
                                              QStringLiteral("10")));
    }
    template <typename T>
    std::unique_ptr<T> open(const char *cls)
    {
        auto *w = dynamic_cast<T *>(forms::create(QLatin1String(cls), nullptr));
        EXPECT_NE(w, nullptr) << cls;
        w->show();
        return std::unique_ptr<T>(w);
    }
    // The header as the pickers and the clerk fill it.
    static void head(distribution::StoreHeadWindow *w, const char *room, const char *roomName, const char *partner,
                     const char *partnerName)
    {
        w->Edit_kfbh->setText(QLatin1String(room));
        w->Edit_kfname->setText(QString::fromUtf8(roomName));
        w->Edit_dwbh->setText(QLatin1String(partner));
        w->Edit_dwname->setText(QString::fromUtf8(partnerName));
        w->DateTimePicker_billdate->setDate(QDate(2026, 3, 2));
        vextest::type(w->Edit_jsr, QStringLiteral("李四"));
    }
    // The header filled, then 导入 of the source bill (the bill sent, or the issue taken over), answered yes.
    void takeOverSource(distribution::StoreHeadWindow *w, const char *room, const char *roomName, const char *from,
                        const char *fromName, const QString &source)
    {
        head(w, room, roomName, from, fromName);
        vextest::type(w->Edit_ck_billno, source);
        script().answer(true);
        vextest::click(w->BitBtn_import);
    }
    static void line(distribution::StoreHeadWindow *w, const char *goods, const char *qty, const char *price)
    {
        w->Edit_cl_bh->setText(QLatin1String(goods));
        w->Edit_cl_name->setText(QLatin1String(goods));
        vextest::type(w->Edit_cl_amount, QLatin1String(qty));
        vextest::type(w->Edit_cl_dj, QLatin1String(price));
        vextest::click(w->BitBtn_Add);
    }
    // Unit cost the stock ledger gave a bill's line.
    QString cost(const QString &billNo, const QString &goods = QStringLiteral("G1"))
    {
        return value("SELECT cb_price FROM store_bill_list WHERE bill_id = ? AND material_id = ?", {billNo, goods});
    }
    static QString pdfText(report::Report &r)
    {
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("bill.pdf"));
        if (!r.exportPdf(pdf))
            return QString();
        return vextest::pdfText(pdf, true);
    }
    static QString templatePath(const QString &name)
    {
        return QDir(vextest::sourceFolder()).filePath(QStringLiteral("printtable/") + name);
    }
};

} // namespace headtest
