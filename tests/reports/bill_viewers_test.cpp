// The five bill viewers: what each shows of a stored bill, the refusals (another kind's number, a bad date), the
// settlement dialog of the receipt viewer and printing.
#include "tests/support/source_folder.h"
#include "warehouse_fixture.h"

#include "bills/settlement.h"
#include "platform/report/report.h"
#include "reports/bill_viewers.h"
#include "tests/support/seeding.h"

#include <QLineEdit>
#include <QStandardPaths>

using namespace reporttest;

class ViewersTest : public WarehouseReportsTest {
protected:
    void SetUp() override
    {
        WarehouseReportsTest::SetUp();
        // An exchange with a supplier, one with a customer as partner, and a damage bill whose stored total
        // disagrees with its lines.
        bill("H1", "7", "HH", "S1", "0", "99");
        bill("H2", "7", "HH", "C1", "1", "0");
        bill("SH1", "8", "SH", "", "2", "999");
        for (const char *b : {"H1", "H2", "SH1"}) {
            vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id, pcbh, amount, unit_price, fact_money, unit) "
                                "VALUES (?, 'A1', '', 2, 5, 10, '块')",
                          {b});
            vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id, pcbh, amount, unit_price, fact_money, unit) "
                                "VALUES (?, 'B1', '', 1, 20, 20, '片')",
                          {b});
        }
    }
    void bill(const QString &number, const QString &flag, const QString &kclx, const QString &partner,
              const QString &jzflag, const QString &total)
    {
        vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, handle_man, note, input_date, "
                            "total_money, jzflag, jzbfje, wjzbfje) VALUES (?, ?, ?, 'K2', ?, '李四', '备注' || ?, "
                            "'2026-03-15', ?, ?, 0, ?)",
                      {number, flag, kclx, partner, number, total, jzflag, total});
    }
    template <typename W>
    std::unique_ptr<W> view(const QString &number, const QString &date)
    {
        auto w = std::make_unique<W>();
        w->ShowBillNo = number;
        w->ShowBillDate = date;
        w->show();
        return w;
    }
    static QStringList lines(reports::BillViewer *w)
    {
        QStringList out;
        if (!w->ADOQ1->isOpen())
            return out;
        for (int r = 0; r < w->ADOQ1->recordCount(); ++r)
            out << w->ADOQ1->displayText(r, w->ADOQ1->fieldIndex("material_id")) + "|" +
                       w->ADOQ1->displayText(r, w->ADOQ1->fieldIndex("material_name")) + "|" +
                       w->ADOQ1->displayText(r, w->ADOQ1->fieldIndex("amount")) + "|" +
                       w->ADOQ1->displayText(r, w->ADOQ1->fieldIndex("fact_money"));
        return out;
    }
    static QString text(QLineEdit *e) { return e ? e->text() : QStringLiteral("-"); }
};

TEST_F(ViewersTest, EachViewerShowsItsBillWithTheLinesSumAsTotal)
{
    struct Case {
        std::function<std::unique_ptr<reports::BillViewer>()> open;
        QStringList boxes; // number|room name|room code|partner name|partner code|handler|total|status ("-": no box)
        QStringList lines;
    };
    const Case cases[] = {
        {[&] { return view<TForm_storexs>("P1", "2026-03-01 10:00:00"); },
         {"P1", "总仓", "K1", "明光供应", "S1", "E1", "50", "未结清"}, {"A1|镜布|10|50"}},
        {[&] { return view<TForm_store_pd>("PD1", "2026-03-10"); },
         {"PD1", "总仓", "K1", "-", "-", "E1", "-10", "-"}, {"A1|镜布|-2|-10"}},
        // The exchange names only a supplier partner; its customer's code still shows.
        {[&] { return view<TForm_store_thh>("H1", "2026-03-15"); },
         {"H1", "东门店", "K2", "明光供应", "S1", "李四", "-", "-"}, {"A1|镜布|2|10", "B1|镜片|1|20"}},
        {[&] { return view<TForm_store_thh>("H2", "2026-03-15"); },
         {"H2", "东门店", "K2", "", "C1", "李四", "-", "-"}, {"A1|镜布|2|10", "B1|镜片|1|20"}},
        // The stored total (999) gives way to the lines' sum; a status flag other than 0 and 1 shows no status.
        {[&] { return view<TForm_store_sunhuaicx>("SH1", "2026-03-15"); },
         {"SH1", "东门店", "K2", "-", "-", "李四", "30", "-"}, {"A1|镜布|2|10", "B1|镜片|1|20"}},
        {[&] { return view<TForm_nboutstorexs>("N1", "2026-03-09"); },
         {"N1", "总仓", "K1", "-", "-", "E1", "5", "未结清"}, {"A1|镜布|1|5"}},
    };
    for (const Case &c : cases) {
        auto w = c.open();
        SCOPED_TRACE(w->objectName().toStdString());
        const QStringList boxes = {text(w->Edit_billno), text(w->Edit_kfname), text(w->Edit_kfbh),
                                   text(w->Edit_dwname),  text(w->Edit_dwbh),   text(w->Edit_jsr),
                                   text(w->Edit_zje),     text(w->Edit_jzzt)};
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(lines(w.get()), c.lines);
        EXPECT_EQ(script().texts(), QStringList());
    }
    auto damaged = view<TForm_store_sunhuaicx>("SH1", "2026-03-15");
    EXPECT_EQ(damaged->DateTimePicker_billdate->date(), QDate(2026, 3, 15));
}

TEST_F(ViewersTest, AnotherKindsNumberOrABadDateLeavesTheWindowEmpty)
{
    struct Case {
        std::function<std::unique_ptr<reports::BillViewer>()> open;
        QString message;
    };
    const Case cases[] = {
        {[&] { return view<TForm_storexs>("X1", "2026-03-04"); }, "单据“X1”不是入库单，不能在此查看！"},
        {[&] { return view<TForm_store_pd>("P1", "2026-03-01"); }, "单据“P1”不是盘点单，不能在此查看！"},
        {[&] { return view<TForm_store_thh>("SH1", "2026-03-15"); }, "单据“SH1”不是调换货物单，不能在此查看！"},
        {[&] { return view<TForm_store_sunhuaicx>("PD1", "2026-03-10"); }, "单据“PD1”不是产品损坏记录，不能在此查看！"},
        {[&] { return view<TForm_nboutstorexs>("L1", "2026-03-08"); }, "单据“L1”不是内部退货单，不能在此查看！"},
        {[&] { return view<TForm_storexs>("P1", "2026-02-30"); }, "单据时间“2026-02-30”不是有效的日期！"},
    };
    for (const Case &c : cases) {
        script().clear();
        auto w = c.open();
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(script().texts(), QStringList{c.message});
        EXPECT_EQ(w->Edit_billno->text(), "");
        EXPECT_EQ(w->Edit_kfname->text(), "");
        EXPECT_FALSE(w->ADOQ1->isOpen());
        // Nothing to print either.
        script().clear();
        vextest::click(w->PrintButton);
        EXPECT_EQ(script().texts(), QStringList{"请先查询主单！"});
    }
    // A number of no bill shows an empty window without a word.
    script().clear();
    auto none = view<TForm_store_thh>("NOPE", "2026-03-15");
    EXPECT_EQ(script().texts(), QStringList());
    EXPECT_EQ(lines(none.get()), QStringList());
    // Reloading with another bill leaves nothing of the first.
    auto w = view<TForm_storexs>("P1", "2026-03-01");
    w->hide();
    w->ShowBillNo = "X1";
    w->show();
    EXPECT_EQ(w->Edit_dwname->text(), "");
    EXPECT_EQ(w->Edit_jzzt->text(), "");
}

TEST_F(ViewersTest, SettlementRecordOpensForABillWithATotal)
{
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date, total_money) VALUES "
                        "('P0Z', '1', 'CR', 'K1', 'S1', '2026-03-15', 0)");
    auto empty = view<TForm_storexs>("P0Z", "2026-03-15");
    vextest::click(empty->BitBtn_jzjl);
    EXPECT_EQ(script().texts(), QStringList{"本单总金额不能为空,请检查！"});
    EXPECT_FALSE(Form_qkjl);

    auto w = view<TForm_storexs>("P1", "2026-03-01");
    QStringList given;
    script().modal([&](QDialog *d) {
        auto *q = dynamic_cast<TForm_qkjl *>(d);
        ASSERT_TRUE(q);
        given = {q->Edit_billno->text(), q->Edit_khbh->text(), q->Edit_khname->text(), q->Edit_billdate->text(),
                 q->Edit_zje->text(), q->Edit_jzzt->text(), q->OweSide};
        d->reject();
    });
    vextest::click(w->BitBtn_jzjl);
    EXPECT_EQ(given, (QStringList{"P1", "S1", "明光供应", "2026-03-01", "50", "未结清", "1"}));
    EXPECT_TRUE(script().unexpected().isEmpty());
}

TEST_F(ViewersTest, PrintingReportsAMissingTemplateAndPrintsTheBill)
{
    vextest::ProgramFolder folder;
    QDir().mkpath(folder.file("printtable"));
    auto w = view<TForm_store_sunhuaicx>("SH1", "2026-03-15");
    report::Report missing;
    EXPECT_FALSE(w->PrepareReport(missing));
    EXPECT_EQ(script().messages().size(), 1);
    EXPECT_TRUE(script().lastText().contains("yj_shmxd.frf")) << script().lastText().toStdString();

    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    vextest::seed(db(), "UPDATE factory_info SET factory_name = '明视眼镜公司'");
    struct Case {
        std::function<std::unique_ptr<reports::BillViewer>()> open;
        const char *templateFile;
        QStringList expected;
    };
    const Case cases[] = {
        {[&] { return view<TForm_storexs>("P1", "2026-03-01"); }, "yxrkd.frf",
         {"明视眼镜公司", "产品入库单", "P1", "明光供应", "2026年3月1日", "50.00"}},
        {[&] { return view<TForm_store_pd>("PD1", "2026-03-10"); }, "clpd.frf", {"材料盘点单", "PD1", "107", "-10.00"}},
        {[&] { return view<TForm_store_thh>("H1", "2026-03-15"); }, "clthh.frf", {"产品调换货单", "明光供应", "30.00"}},
        {[&] { return view<TForm_store_sunhuaicx>("SH1", "2026-03-15"); }, "yj_shmxd.frf",
         {"明视眼镜公司", "产品损坏明细单", "SH1", "30.00"}},
        {[&] { return view<TForm_nboutstorexs>("N1", "2026-03-09"); }, "yj_plth.frf",
         {"明视眼镜公司", "产品内部退货单", "N1", "5.00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateFile);
        ASSERT_TRUE(QFile::copy(vextest::sourceFolder() + "/printtable/" + c.templateFile,
                                folder.file(QString("printtable/") + c.templateFile)));
        auto v = c.open();
        report::Report r;
        ASSERT_TRUE(v->PrepareReport(r));
        const QString pdf = folder.file("bill.pdf");
        ASSERT_TRUE(r.exportPdf(pdf));
        const QString text = toolOutput(QStandardPaths::findExecutable("pdftotext"), {"-enc", "UTF-8", pdf, "-"});
        for (const QString &e : c.expected)
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << " not in:\n" << text.toStdString();
    }
}

TEST_F(ViewersTest, ViewersAreRegisteredAndFourAreCreatedAtStartUp)
{
    for (const auto &[name, startup] : {std::pair{"TForm_storexs", false}, std::pair{"TForm_store_pd", true},
                                        std::pair{"TForm_store_thh", true}, std::pair{"TForm_store_sunhuaicx", true},
                                        std::pair{"TForm_nboutstorexs", true}, std::pair{"TForm_rbb", true},
                                        std::pair{"TForm_ybb", true}, std::pair{"TForm_nbb", true},
                                        std::pair{"TForm_yxrbb", true}}) {
        SCOPED_TRACE(name);
        const forms::FormClass *f = forms::find(name);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->createAtStartup, startup);
        std::unique_ptr<QWidget> w(forms::create(name, nullptr));
        ASSERT_TRUE(w);
        // Shown without a bill, a viewer stays empty.
        w->show();
        EXPECT_EQ(script().texts(), QStringList());
    }
}
