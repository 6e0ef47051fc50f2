// The writes of the lens grids and goods lists the store-side heads open (the issue's, the internal stock-in's and
// the internal return's) and of the older transfer heads' grids and lists, each under every way its COMMIT goes
// wrong: what the clerk is told, what the set holds, and that the clerk's next try leaves it stored exactly once.
// Each window is opened through the form registry on the header its head gives it.
#include "tests/distribution/distribution_fixture.h"
#include "tests/support/commit_faults.h"
#include "tests/support/door_windows.h"
#include "tests/support/write_doors.h"

#include "transfers/transfer_members.h"
#include "transfers/transfers.h"

#include <QFile>
#include <QTemporaryDir>

using namespace disttest;
using optical::GoodsListWindow;
using optical::LensGridWindow;

namespace {

// The older lens code of the cell (1.00, s0325) and the older code of the fixture's frame row.
const QString OA = QStringLiteral("01_100000007_Pa1-Q1.00-Z3.25");
const QString OF = QStringLiteral("06_100000007_P3_Jab_K0_C1");

// The older transfer-outs the seeded older goods came with: from K1 to K2, and from K2 to K1.
const QString kSentOut = QStringLiteral("K1_6_803");
const QString kSentBack = QStringLiteral("K2_6_804");

class MemberDoors : public DistributionTest {
protected:
    void SetUp() override
    {
        DistributionTest::SetUp();
        transfers::registerForms();
        goods(OA, "01");
        receiveLenses("K1", {{"1.00", "s0050", "20/20"}});
        receiveLenses("K2", {{"1.00", "s0050", "20/20"}});
        receiveFrames("K1", "20", "50");
        receiveFrames("K2", "20", "50");
        goods(OF, "06");
        sentBill(kSentOut, QStringLiteral("6"), QStringLiteral("DC"), QStringLiteral("K1"), QStringLiteral("K2"),
                 {{OF, 20}});
        sentBill(kSentBack, QStringLiteral("6"), QStringLiteral("DC"), QStringLiteral("K2"), QStringLiteral("K1"),
                 {{OA, 20}});
        // The supplier's price range of the lens variety, which choosing the variety of a stock-in or return loads.
        vextest::seed(db(), "INSERT INTO provider_jpfwb (provider_id, class_id, jppz_id, q_begin, q_end, z_begin, "
                            "z_end) VALUES ('100000007', '01', 'a1', 1, 2, 0.5, 1)");
        // The older goods in K1 (lenses) and K2 (frames), for the older transfer-outs.
        optical::LensGrid g(db(), transfers::olderTransferInLensConfig(), key(QStringLiteral("SEEDO")));
        g.generate();
        cell(g, "1.00", "s0325", "20/15");
        g.submit(distHeader("K1", "总仓", "K2", "门店", kSentBack), lens(), QStringLiteral("SEEDO_1"), false);
        optical::GoodsList l(db(), transfers::olderTransferInGoodsConfig(), key(QStringLiteral("SEEDJO")));
        vextest::seed(db(),
                      "INSERT INTO jjtypetmp (room_id, userid, winid, jjxh, kuangjia, kuangjiabh, sehao, shuliang, "
                      "danjia) VALUES (?, ?, ?, 'ab', '全框', '0', 'C1', '20', '40')",
                      {l.key().factory, l.key().user, l.key().window});
        l.submit(distHeader("K2", "门店", "K1", "总仓", kSentOut), frame(), QStringLiteral("SEEDJO_1"), false);
    }

    // The header the member's head gives it, naming a source of its own where the member needs one (a source is
    // taken over once), holding one of each goods a submit of the member writes: an issue from K1 for the stock-in, a
    // stock-in of K2 for the return, an older transfer-out to K2 for the older transfer-in.
    bills::BillHeader headerOf(const QString &cls)
    {
        const QString no = QStringLiteral("F1_9_%1").arg(++sources_);
        const QString k1 = QStringLiteral("K1"), k2 = QStringLiteral("K2");
        if (cls.startsWith(QLatin1String("TForm_plpf_")))
            return distHeader("K1", "总仓", "K2", "门店");
        if (cls.startsWith(QLatin1String("TForm_nbplrk_"))) {
            sentBill(no, QStringLiteral("6"), QStringLiteral("FH"), k1, k2, {{optest::A, 1}, {optest::F, 1}});
            return distHeader("K2", "门店", "K1", "总仓", no);
        }
        if (cls.startsWith(QLatin1String("TForm_nbplth_"))) {
            storedBill(no, QStringLiteral("1"), QStringLiteral("NR"), k2, k1, {{optest::A, 1}, {optest::F, 1}});
            return distHeader("K2", "门店", "K1", "总仓", no);
        }
        if (cls.startsWith(QLatin1String("TForm_pldbrk_"))) {
            sentBill(no, QStringLiteral("6"), QStringLiteral("DC"), k1, k2, {{OA, 1}, {OF, 1}});
            return distHeader("K2", "门店", "K1", "总仓", no);
        }
        // The older transfer-outs: lenses out of K1, frames out of K2.
        if (cls == QLatin1String("TForm_pldbck_jp"))
            return distHeader("K1", "总仓", "K2", "门店");
        return distHeader("K2", "门店", "K1", "总仓");
    }

    // A fresh window of the member on empty work rows.
    void openFresh(const char *window)
    {
        window_.reset();
        for (const char *t : {"jptypetmp", "jpjgtmp", "jjtypetmp"})
            vextest::seed(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        window_ = open<optical::BatchWindow>(window, headerOf(QLatin1String(window)));
    }
    LensGridWindow *grid() const { return dynamic_cast<LensGridWindow *>(window_.get()); }
    GoodsListWindow *list() const { return dynamic_cast<GoodsListWindow *>(window_.get()); }

    // The lens boxes chosen (myopia first: choosing the variety of a stock-in loads its ranges), and, when `generate`,
    // the grid made.
    void lensBoxes(bool generate)
    {
        vextest::choose(grid(), "ComboBox_js", QString::fromUtf8("近视"));
        vextest::choose(grid(), "ComboBox_dl", QString::fromUtf8("01|镜片"));
        grid()->ComboBox_dlChange();
        vextest::choose(grid(), "ComboBox_xh", QString::fromUtf8("a1|超薄"));
        if (!generate)
            return;
        script().answer(true);
        vextest::click(grid(), "Button_create");
        ASSERT_GT(grid()->ADOQ1->recordCount(), 0) << script().lastText().toStdString();
    }
    // A cell typed and posted (the press then makes the write of its door first).
    void typeCell(const char *sphere, const char *column, const QString &text)
    {
        typeUnposted(sphere, column, text);
        grid()->ADOQ1->postAll();
    }
    // A cell typed and left to the press to post.
    void typeUnposted(const char *sphere, const char *column, const QString &text)
    {
        const int r = grid()->ADOQ1->find("jsds", QLatin1String(sphere));
        ASSERT_GE(r, 0) << sphere;
        grid()->ADOQ1->setValue(r, QLatin1String(column), text);
    }
    // The frame boxes chosen and, when `rows`, one typed row of the frame posted.
    void frameBoxes(bool rows)
    {
        vextest::choose(list(), "ComboBox_dl", QString::fromUtf8("06|镜架"));
        list()->ComboBox_dlChange();
        vextest::choose(list(), "ComboBox_cp", QString::fromUtf8("3|金属架"));
        if (!rows)
            return;
        typeFrameRow();
        list()->ADOQ1->postAll();
    }
    void typeFrameRow()
    {
        if (list()->ADOQ1->recordCount() == 0)
            vextest::click(list(), "Button_add");
        const int r = list()->ADOQ1->currentRow();
        for (const auto &[f, v] : {std::pair{"jjxh", "ab"}, {"kuangjia", "全框"}, {"sehao", "C1"}, {"shuliang", "1"},
                                   {"danjia", "60"}})
            list()->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
    }

    // One write of a member: how it is made ready on a fresh window, the press (with its questions' answers), the
    // table and event of its COMMIT, and what counts it (a count taken against the one made when ready).
    struct Door {
        const char *name;
        std::function<void()> ready;
        std::function<void()> write;
        const char *table, *event;
        std::function<QString()> stored;
        const char *before, *after;
        bool delta = false; // stored() counts bills' lines: the count less the one found when made ready
        // The entry typed again by a clerk who finds it not stored (the window let go of a row of unknown outcome).
        std::function<void()> again = {};
    };

    void run(const char *window, const Door &d)
    {
        for (const vextest::CommitFault f : vextest::commitFaults()) {
            SCOPED_TRACE(std::string(window) + " " + d.name);
            vextest::FaultyOffice office(*set_);
            int base = 0;
            const auto stored = [&] {
                const QString s = d.stored();
                return d.delta ? QString::number(s.toInt() - base) : s;
            };
            vextest::WriteDoor row{
                QString::fromUtf8(d.name),
                [&] {
                    openFresh(window);
                    d.ready();
                    base = d.delta ? d.stored().toInt() : 0;
                },
                QString::fromLatin1(d.table),
                QString::fromLatin1(d.event),
                d.write,
                stored,
                QString::fromLatin1(d.before),
                QString::fromLatin1(d.after)};
            row.again = d.again;
            vextest::runDoor(office, row, f);
        }
        window_.reset();
    }

    std::unique_ptr<optical::BatchWindow> window_;
    int requests_ = 0, sources_ = 0;
    QTemporaryDir files_;
};

// The lines of a goods in every store bill.
QString linesOf(const QSqlDatabase &db, const QString &goods)
{
    return db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM store_bill_list WHERE material_id = ?"), {goods})
        .toString();
}

TEST_F(MemberDoors, LensGridWritesUnderEachCommitFault)
{
    const Door generate{"新生成表", [this] { lensBoxes(false); },
                        [this] {
                            vextest::answer();
                            vextest::press(grid()->Button_create);
                        },
                        "jptypetmp", "INSERT",
                        [this] { return value("SELECT COUNT(*) FROM jptypetmp WHERE jsds = '1.00'"); }, "0", "1"};
    const auto submit = [this](const char *column, const QString &goods) {
        return Door{"提交",
                    [this, column] {
                        lensBoxes(true);
                        typeCell("1.00", column, QStringLiteral("1/20"));
                    },
                    [this] {
                        vextest::answer();
                        vextest::answer();
                        vextest::press(grid()->Button_tj);
                    },
                    "store_bill_list", "INSERT", [this, goods] { return linesOf(db(), goods); }, "0", "1", true};
    };
    // 检验 posts the cell typed and not yet posted before it checks the grid.
    const Door check{"检验",
                     [this] {
                         lensBoxes(true);
                         typeUnposted("1.00", "s0050", QStringLiteral("1/20"));
                     },
                     [this] { vextest::press(grid()->Button4); },
                     "jptypetmp", "UPDATE",
                     [this] { return value("SELECT COALESCE(s0050, '') FROM jptypetmp WHERE jsds = '1.00'"); }, "",
                     "1/20", false, [this] { typeUnposted("1.00", "s0050", QStringLiteral("1/20")); }};
    const Door variety{"品种",
                       [this] {
                           vextest::choose(grid(), "ComboBox_js", QString::fromUtf8("近视"));
                           vextest::choose(grid(), "ComboBox_dl", QString::fromUtf8("01|镜片"));
                           grid()->ComboBox_dlChange();
                       },
                       [this] { vextest::choose(grid(), "ComboBox_xh", QString::fromUtf8("a1|超薄")); },
                       "jpjgtmp", "INSERT", [this] { return value("SELECT COUNT(*) FROM jpjgtmp"); }, "0", "1"};
    const Door basis{"价格加载",
                     [this] {
                         lensBoxes(true);
                         typeCell("1.00", "s0050", QStringLiteral("4"));
                         lensRange(static_cast<distribution::DistLensGridWindow *>(grid()), "20", "30", "40");
                         vextest::choose(grid(), "ComboBox_jgbz", QString::fromUtf8("2.出库价格"));
                     },
                     [this] { vextest::press(grid()->Button2); },
                     "jpjgtmp", "UPDATE", [this] { return value("SELECT COUNT(*) FROM jpjgtmp WHERE je = 120"); }, "0",
                     "1"};
    const auto request = [this](const char *flag, const char *room, const char *other) {
        return Door{"导入申请单",
                    [this, flag, room, other] {
                        lensBoxes(true);
                        const QString no = QStringLiteral("S%1").arg(++requests_);
                        vextest::seed(db(),
                                      "INSERT INTO buhuo_bill (bill_id, flag, plbz, plclass_id, room_id, roomout_id, "
                                      "input_date) VALUES (?, ?, '1', '01', ?, ?, '2026-03-01')",
                                      {no, QLatin1String(flag), QLatin1String(room), QLatin1String(other)});
                        vextest::seed(db(),
                                      "INSERT INTO buhuo_jptypetmp (bill_id, room_id, jsds, s0050) VALUES (?, 'F1', "
                                      "'1.00', '2/20')",
                                      {no});
                        vextest::type(grid(), "Edit_drddbh", no);
                    },
                    [this] {
                        vextest::answer();
                        vextest::press(grid()->BitBtn_dr);
                    },
                    "jptypetmp", "INSERT",
                    [this] { return value("SELECT COUNT(*) FROM jptypetmp WHERE s0050 = '2/20'"); }, "0", "1"};
    };
    const Door file{"导入文件",
                    [this] {
                        lensBoxes(true);
                        QFile f(files_.filePath(QStringLiteral("grid.csv")));
                        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                        f.write("jsds,0,0.5\n1,,2/10\n");
                    },
                    [this] {
                        ui::Script::current()->file(files_.filePath(QStringLiteral("grid.csv")));
                        vextest::press(grid()->Button3);
                    },
                    "jptypetmp", "INSERT",
                    [this] { return value("SELECT COUNT(*) FROM jptypetmp WHERE s0050 = '2/10'"); }, "0", "1"};

    const std::vector<std::pair<const char *, Door>> doors = {
        {"TForm_plpf_jp", generate},
        {"TForm_plpf_jp", submit("s0050", optest::A)},
        {"TForm_plpf_jp", basis},
        {"TForm_plpf_jp", check},
        {"TForm_plpf_jp", request("6", "K1", "K2")},
        {"TForm_nbplrk_jp", generate},
        {"TForm_nbplrk_jp", submit("s0050", optest::A)},
        {"TForm_nbplrk_jp", variety},
        {"TForm_nbplrk_jp", request("1", "K2", "K1")},
        {"TForm_nbplth_jp", generate},
        {"TForm_nbplth_jp", submit("s0050", optest::A)},
        {"TForm_nbplth_jp", variety},
        {"TForm_pldbrk_jp", generate},
        {"TForm_pldbrk_jp", submit("s0325", OA)},
        {"TForm_pldbrk_jp", file},
        {"TForm_pldbck_jp", generate},
        {"TForm_pldbck_jp", submit("s0325", OA)},
    };
    for (const auto &[window, door] : doors)
        run(window, door);
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
    vextest::expectListedWindowsDriven();
}

TEST_F(MemberDoors, GoodsListWritesUnderEachCommitFault)
{
    const auto submit = [this](const QString &goods) {
        // The check run first: it sets the row's rim code, so the submit's own check writes nothing.
        return Door{"提交",
                    [this] {
                        frameBoxes(true);
                        vextest::click(list(), "Button4");
                    },
                    [this] {
                        vextest::answer();
                        vextest::answer();
                        vextest::press(list()->Button2);
                    },
                    "store_bill_list", "INSERT", [this, goods] { return linesOf(db(), goods); }, "0", "1", true};
    };
    const Door clear{"清空", [this] { frameBoxes(true); }, [this] { vextest::press(list()->Button5); },
                     "jjtypetmp", "DELETE", [this] { return value("SELECT COUNT(*) FROM jjtypetmp"); }, "1", "0"};
    const Door check{"检验", [this] { frameBoxes(true); }, [this] { vextest::press(list()->Button4); },
                     "jjtypetmp", "UPDATE",
                     [this] { return value("SELECT COALESCE(kuangjiabh, '') FROM jjtypetmp"); }, "", "0"};
    const Door addRow{"增加行",
                      [this] {
                          frameBoxes(false);
                          typeFrameRow();
                      },
                      [this] { vextest::press(list()->Button_add); },
                      "jjtypetmp", "INSERT", [this] { return value("SELECT COUNT(*) FROM jjtypetmp"); }, "0", "1",
                      false, [this] { typeFrameRow(); }};
    const auto request = [this](const char *flag, const char *room, const char *other) {
        return Door{"导入申请单",
                    [this, flag, room, other] {
                        frameBoxes(false);
                        const QString no = QStringLiteral("S%1").arg(++requests_);
                        vextest::seed(db(),
                                      "INSERT INTO buhuo_bill (bill_id, flag, room_id, roomout_id, provide_id, plbz, "
                                      "plclass_id, plpzflag, pljsysflag, input_date) VALUES (?, ?, ?, ?, '100000007', "
                                      "'1', '06', '3', '0', '2026-03-01')",
                                      {no, QLatin1String(flag), QLatin1String(room), QLatin1String(other)});
                        vextest::seed(db(),
                                      "INSERT INTO buhuo_jjtypetmp (bill_id, jjxh, kuangjia, kuangjiabh, sehao, "
                                      "shuliang, danjia) VALUES (?, 'ab', '全框', '0', 'C1', '2', '50')",
                                      {no});
                        vextest::type(list(), "Edit_drddbh", no);
                    },
                    [this] {
                        vextest::answer();
                        vextest::press(list()->BitBtn_dr);
                    },
                    "jjtypetmp", "INSERT", [this] { return value("SELECT COUNT(*) FROM jjtypetmp"); }, "0", "1"};
    };

    const std::vector<std::pair<const char *, Door>> doors = {
        {"TForm_plpf_jj", submit(optest::F)},
        {"TForm_plpf_jj", check},
        {"TForm_plpf_jj", clear},
        {"TForm_nbplrk_jj", submit(optest::F)},
        {"TForm_nbplrk_jj", check},
        {"TForm_nbplrk_jj", clear},
        {"TForm_nbplrk_jj", request("1", "K2", "K1")},
        {"TForm_nbplth_jj", submit(optest::F)},
        {"TForm_nbplth_jj", check},
        {"TForm_nbplth_jj", request("3", "K2", "K1")},
        {"TForm_pldbrk_jj", submit(OF)},
        {"TForm_pldbrk_jj", check},
        {"TForm_pldbrk_jj", addRow},
        {"TForm_pldbck_jj", submit(OF)},
        {"TForm_pldbck_jj", check},
    };
    for (const auto &[window, door] : doors)
        run(window, door);
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
    vextest::expectListedWindowsDriven();
}

} // namespace
