// Rows and lines whose COMMIT goes wrong, each window opened from the main menu as its clerk opens it: a frame row
// typed into a goods list is written once however its COMMIT ended, and a transfer-in line of unknown outcome keeps
// the transfer-out it names, so the goods are received once.
#include "distribution/heads.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/commit_faults.h"
#include "platform/ui/write_view.h"
#include "tests/support/seeding.h"

using namespace flowtest;

namespace {

class GridRowFaults : public FlowTest {
protected:
    int count(const QString &sql, const QVariantList &p = {}) { return db::scalar(db(), sql, p).toInt(); }
    db::Decimal stockOf(const QString &room, const QString &goods)
    {
        return db::Decimal::fromVariant(db::scalar(
            db(), "SELECT COALESCE(SUM(current_num), 0) FROM material_list_room WHERE room_id = ? AND material_id = ?",
            {room, goods}));
    }
    QString told() { return script().texts().join(QStringLiteral(" | ")); }
};

// 厂家直发入库 > 镜架批量: a row of 4 frames is typed and 检验 writes it first. Whatever its COMMIT met, the next
// 检验 leaves the one row of 4: a row of unknown outcome is read again, never written again as typed.
TEST_F(GridRowFaults, AFrameRowIsWrittenOnceWhateverItsCommitMet)
{
    for (const vextest::CommitFault f : vextest::commitFaults()) {
        SCOPED_TRACE(vextest::faultName(f));
        vextest::seed(db(), "DELETE FROM jjtypetmp");
        vextest::FaultyOffice office(*set_);
        within<optical::BillHeadWindow>({"产品采购", "厂家直发入库"}, [&](optical::BillHeadWindow *w) {
            fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
            act<optical::GoodsListWindow>([&](optical::GoodsListWindow *g) {
                vextest::choose(g, QStringLiteral("ComboBox_dl"), QStringLiteral("06|镜架"));
                g->ComboBox_dlChange();
                vextest::choose(g, QStringLiteral("ComboBox_cp"), QStringLiteral("3|金属架"));
                press(g, QStringLiteral("Button_add"));
                const int r = g->ADOQ1->currentRow();
                for (const auto &[field, text] : {std::pair{"jjxh", "ab"}, {"kuangjia", "全框"}, {"sehao", "C1"},
                                                  {"shuliang", "4"}, {"danjia", "50"}})
                    g->ADOQ1->setValue(r, QLatin1String(field), QString::fromUtf8(text));
                office.arm(f, QStringLiteral("jjtypetmp"), QStringLiteral("INSERT"));
                script().clear();
                press(g, QStringLiteral("Button4"));
                EXPECT_TRUE(office.struck());
                // A line dropped after the row's COMMIT meets the check that follows it: only the row is judged.
                if (f == vextest::CommitFault::DroppedAfter)
                    EXPECT_NE(vextest::toldAs(script().texts()), vextest::Told::Unknown) << told().toStdString();
                else
                    EXPECT_EQ(vextest::toldAs(script().texts()), vextest::toldFor(f)) << told().toStdString();
                EXPECT_EQ(count("SELECT COUNT(*) FROM jjtypetmp"), vextest::storedAfter(f) ? 1 : 0);
                office.disarm();
                // A COMMIT that never reached the server stored nothing: the row left the grid, for the clerk to type again.
                if (f == vextest::CommitFault::NeverReached)
                    return;

                // 检验 again (once more where the window first read its rows again or met the dropped line).
                script().clear();
                press(g, QStringLiteral("Button4"));
                if (script().texts().contains(ui::kReadAgain) || f == vextest::CommitFault::DroppedAfter) {
                    script().clear();
                    press(g, QStringLiteral("Button4"));
                }
                EXPECT_EQ(count("SELECT COUNT(*) FROM jjtypetmp"), 1) << told().toStdString();
                EXPECT_EQ(db::Decimal::fromVariant(db::scalar(db(), "SELECT SUM(CAST(shuliang AS NUMERIC)) FROM jjtypetmp")).toString(),
                          QStringLiteral("4"));
                EXPECT_EQ(g->ADOQ1->recordCount(), 1);
            });
            press(w, QStringLiteral("BitBtn_pljzjj"));
        });
    }
    EXPECT_EQ(script().unexpected(), QStringList());
}

// 调拨入库单: the shop names the transfer-out in 出库单号 and adds its line, whose COMMIT goes wrong. 出库单号 is the
// header's and stays; a later 导入 of it receives nothing twice: the shop holds one more unit.
TEST_F(GridRowFaults, ATransferInLineOfUnknownOutcomeKeepsItsSourceAndTheGoodsArriveOnce)
{
    receive(QStringLiteral("K1"), L1, QStringLiteral("5"), QStringLiteral("20"));
    receive(QStringLiteral("K2"), L1, QStringLiteral("10"), QStringLiteral("20"));
    const auto head = [](distribution::StoreHeadWindow *w, const char *room, const char *roomName, const char *other,
                         const char *otherName) {
        w->Edit_kfbh->setText(QLatin1String(room));
        w->Edit_kfname->setText(QString::fromUtf8(roomName));
        w->Edit_dwbh->setText(QLatin1String(other));
        w->Edit_dwname->setText(QString::fromUtf8(otherName));
        vextest::type(w->Edit_jsr, QStringLiteral("李四"));
    };
    const auto line = [](distribution::StoreHeadWindow *w) {
        w->Edit_cl_bh->setText(L1);
        w->Edit_cl_name->setText(L1);
        vextest::type(w->Edit_cl_amount, QStringLiteral("1"));
        vextest::type(w->Edit_cl_dj, QStringLiteral("20"));
        press(w, QStringLiteral("BitBtn_Add"));
    };
    for (const vextest::CommitFault f : vextest::commitFaults()) {
        SCOPED_TRACE(vextest::faultName(f));
        QString outNo;
        within<distribution::StoreHeadWindow>({"配送调拨", "调拨出库单"}, [&](distribution::StoreHeadWindow *w) {
            head(w, "K1", "总仓", "K2", "门店");
            outNo = w->Edit_billno->text();
            line(w);
        });
        ASSERT_EQ(count("SELECT COUNT(*) FROM store_bill_list WHERE bill_id = ?", {outNo}), 1) << told().toStdString();
        const db::Decimal before = stockOf(QStringLiteral("K2"), L1);

        vextest::FaultyOffice office(*set_);
        within<distribution::StoreHeadWindow>({"配送调拨", "调拨入库单"}, [&](distribution::StoreHeadWindow *w) {
            head(w, "K2", "门店", "K1", "总仓");
            vextest::type(w->Edit_ck_billno, outNo);
            office.arm(f, QStringLiteral("store_bill_list"), QStringLiteral("INSERT"));
            script().clear();
            line(w);
            EXPECT_TRUE(office.struck());
            EXPECT_EQ(vextest::toldAs(script().texts()), vextest::toldFor(f)) << told().toStdString();
            EXPECT_EQ(w->Edit_ck_billno->text(), outNo);
            office.disarm();

            // 导入 of the transfer-out (once more where the window first read its bill again).
            script().clear();
            script().answer(true);
            press(w, QStringLiteral("BitBtn_import"));
            if (script().texts().contains(ui::kReadAgain))
                press(w, QStringLiteral("BitBtn_import"));
        });
        EXPECT_EQ((stockOf(QStringLiteral("K2"), L1) - before).toString(), QStringLiteral("1")) << told().toStdString();
    }
    expectClean();
}

// 删除单据 in a store head: by the time "删除成功!" is shown the window has let the bill go, its lines too.
TEST_F(GridRowFaults, TheDeletedTextStandsOverTheEmptiedHead)
{
    receive(QStringLiteral("K1"), L1, QStringLiteral("5"), QStringLiteral("20"));
    within<distribution::StoreHeadWindow>({"配送调拨", "调拨出库单"}, [&](distribution::StoreHeadWindow *w) {
        w->Edit_kfbh->setText(QStringLiteral("K1"));
        w->Edit_kfname->setText(QStringLiteral("总仓"));
        w->Edit_dwbh->setText(QStringLiteral("K2"));
        w->Edit_dwname->setText(QStringLiteral("门店"));
        vextest::type(w->Edit_jsr, QStringLiteral("李四"));
        const QString no = w->Edit_billno->text();
        w->Edit_cl_bh->setText(L1);
        w->Edit_cl_name->setText(L1);
        vextest::type(w->Edit_cl_amount, QStringLiteral("1"));
        vextest::type(w->Edit_cl_dj, QStringLiteral("20"));
        press(w, QStringLiteral("BitBtn_Add"));
        ASSERT_EQ(w->ADOQ4->recordCount(), 1) << told().toStdString();

        // What the lines show each time they are read, with whether the text was shown by then.
        QStringList seen;
        QObject::connect(w->ADOQ4, &QAbstractItemModel::modelReset, w, [&] {
            seen << QStringLiteral("%1 lines, %2").arg(w->ADOQ4->recordCount()).arg(
                        script().hasText(QStringLiteral("删除成功!")) ? QStringLiteral("told") : QStringLiteral("not told"));
        });
        script().clear();
        script().answer(true);
        press(w, QStringLiteral("BitBtn9"));
        EXPECT_EQ(script().lastText(), QStringLiteral("删除成功!"));
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.last(), QStringLiteral("0 lines, not told"));
        EXPECT_EQ(count("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?", {no}), 0);
        EXPECT_NE(w->Edit_billno->text(), no);
    });
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
}

} // namespace
