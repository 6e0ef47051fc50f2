// The replenishment windows' writes under each way their COMMIT goes wrong: what the clerk is told, what is stored,
// and that the clerk's next try stores the write exactly once (no doubled line, no second delete).
#include "platform/grid/dataset.h"
#include "replenishment/documents.h"
#include "replenishment/heads.h"
#include "replenishment/picker.h"
#include "replenishment/request_windows.h"
#include "replenishment/shipment_members.h"
#include "bills/bill_store.h"
#include "optical/goods_list_window.h"
#include "optical/lens_grid_window.h"
#include "platform/ui/picker.h"
#include "common/forms.h"
#include "common/menumodel.h"
#include "tests/optical/optical_fixture.h"
#include "tests/support/door_windows.h"
#include "tests/support/seeding.h"
#include "tests/support/write_doors.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <memory>

using namespace replenishment;

namespace {

using optest::A;
using optest::B;
using optest::F;

void registerWindows()
{
    replenishment::registerHeads();
    replenishment::registerForms();
    replenishment::registerShipmentMembers();
}

class ReplenishmentDoors : public optest::FeatureTest<registerWindows> {
protected:
    // 提交 of a request's goods list of `kind` under a refused COMMIT: the request holds the list's row once.
    template <typename List>
    void submitUnderARefusedCommit(const QString &kind);
    // A script of its own for each run, so an answer one run left unasked never answers the next run's question.
    void freshScript()
    {
        script_.reset();
        script_ = std::make_unique<ui::Script>();
    }
    // A request of the head's kind of K2 from K1 holding the given goods, under a number of its own.
    QString request(const QList<QString> &goodsCodes)
    {
        const vextest::Seeding seeding(db());
        DocumentStore s(db(), kind_);
        bills::BillHeader h = header(s.newNumber());
        h.flag = kind_;
        h.roomId = QStringLiteral("K2");
        h.otherRoomId = h.partnerId = QStringLiteral("K1");
        h.userId = QStringLiteral("admin");
        h.date = QDate::currentDate();
        for (const QString &g : goodsCodes) {
            bills::BillLine l;
            l.materialId = g;
            l.amount = *db::Decimal::parse(QLatin1String("2"));
            l.unitPrice = *db::Decimal::parse(QLatin1String("30"));
            l.unit = QStringLiteral("片");
            s.addLine(h, l);
        }
        return h.billNo;
    }
    // The request window of the menu entry, opened from it, driven while it is shown.
    void inHead(const char *menuItem, const std::function<void(ReplenishmentHead *)> &drive)
    {
        const menus::Item *item = menus::find(QLatin1String(menuItem));
        ASSERT_NE(item, nullptr);
        script().modal([&](QDialog *dlg) {
            auto *w = dynamic_cast<ReplenishmentHead *>(dlg);
            ASSERT_NE(w, nullptr);
            drive(w);
            dlg->reject();
        });
        forms::open(item->formClass, nullptr, forms::ShowMode::Modal);
    }
    int count(const char *sql, const QString &key) { return db::scalar(db(), QString::fromUtf8(sql), {key}).toInt(); }
    // Stock of a goods in a room, received on a stock bill of its own and recounted.
    void stockIn(const QString &room, const QString &goods, const char *qty)
    {
        const vextest::Seeding seeding(db());
        const QString bill = QStringLiteral("RK%1").arg(++stockBills_);
        db::exec(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date, jzflag) VALUES (?, '1', 'CR', ?, "
                       "'2026-03-01', '0')",
                 {bill, room});
        db::exec(db(), "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, fact_money, total_money) "
                       "VALUES (?, ?, ?, 10, 0, 0)",
                 {bill, goods, QString::fromLatin1(qty)});
        bills::BillWriter(db(), {QStringLiteral("1"), QStringLiteral("CR")}).settle(bill);
        bills::recountGoods(db(), {goods});
    }
    int stockBills_ = 0;
    QString kind_ = kPurchaseRequest; // the kind of the requests the doors start from

    // One write of a head: what it starts from (the value its count binds), how the clerk makes it ready and again
    // for the retry, the answers, the button, the table and event its COMMIT writes, and the count once stored.
    struct HeadDoor {
        const char *name;
        std::function<QString()> seed;
        std::function<void(ReplenishmentHead *, const QString &)> enter;
        std::function<bool(ReplenishmentHead *, const QString &)> again;
        QList<bool> answers;
        const char *button, *table, *event;
        const char *count; // SELECT COUNT(*) … with one value: what seed returned
        int storedCount;
    };
};

void set(QWidget *w, const char *name, const QString &text) { vextest::find<QLineEdit>(w, QLatin1String(name))->setText(text); }

int handlers = 0;

} // namespace

TEST_F(ReplenishmentDoors, HeadWritesUnderEachCommitFault)
{
    const HeadDoor doors[] = {
        {"增加明细", [] { return QStringLiteral("经手%1").arg(++handlers); },
         [](ReplenishmentHead *w, const QString &handler) {
             set(w, "Edit_kfbh", QStringLiteral("K2"));
             set(w, "Edit_kfname", QStringLiteral("门店"));
             w->Edit_ckkfbh->setText(QStringLiteral("K1"));
             w->Edit_ckkf->setText(QStringLiteral("总仓"));
             set(w, "Edit_jsr", handler);
             set(w, "Edit_cl_bh", A);
             set(w, "Edit_cl_name", A);
             set(w, "Edit_cl_amount", QStringLiteral("2"));
             set(w, "Edit_cl_dj", QStringLiteral("30"));
         },
         [](ReplenishmentHead *, const QString &) { return true; }, {}, "BitBtn_Add", "buhuo_bill_list", "INSERT",
         "SELECT COUNT(*) FROM buhuo_bill_list l JOIN buhuo_bill b ON b.bill_id = l.bill_id WHERE b.handle_man = ?", 1},
        {"删除明细", [this] { return request({A, B}); },
         [](ReplenishmentHead *w, const QString &no) {
             ASSERT_TRUE(w->LoadDocument(no));
             ASSERT_TRUE(w->ADOQ4->locate(QStringLiteral("material_id"), B));
         },
         [](ReplenishmentHead *w, const QString &no) {
             return w->LoadDocument(no) && w->ADOQ4->locate(QStringLiteral("material_id"), B);
         },
         {true}, "BitBtn_Del", "buhuo_bill_list", "DELETE",
         "SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = ? AND material_id = '01_100000007_A1-1.50-0.00'", 0},
        {"删除单据", [this] { return request({A}); },
         [](ReplenishmentHead *w, const QString &no) { ASSERT_TRUE(w->LoadDocument(no)); },
         [](ReplenishmentHead *w, const QString &no) { return w->LoadDocument(no); }, {true}, "BitBtn9", "buhuo_bill",
         "DELETE", "SELECT COUNT(*) FROM buhuo_bill WHERE bill_id = ?", 0},
    };
    // The purchase request and the transfer-in request, both a shop's request of K1, with every door; the heads that
    // take goods out of the shop K2 (a dispatch, an internal return) with the line they add, the shipment (whose lines
    // come from its grid and list alone) with its deletion.
    stockIn("K2", A, "100");
    const struct {
        const char *menuItem;
        QString kind;
        QList<int> doors; // indexes into doors
    } heads[] = {
        {"N111", kPurchaseRequest, {0, 1, 2}}, {"N112", kTransferInRequest, {0, 1, 2}},
        {"N116", kTransferOut, {0}},           {"N113", kInternalReturn, {0}},
        {"N115", kShipment, {2}},
    };
    for (const auto &[menuItem, kind, doorIndexes] : heads) {
        kind_ = kind;
        for (const int d : doorIndexes) {
            const HeadDoor &door = doors[d];
            for (vextest::CommitFault fault : vextest::commitFaults()) {
                SCOPED_TRACE(menuItem);
                const QString key = door.seed();
                vextest::FaultyOffice office(*set_);
                freshScript();
                inHead(menuItem, [&](ReplenishmentHead *w) {
                    // The first press goes on the entry made ready; a later one makes it ready again first, and is
                    // not made when there is nothing left to write.
                    int presses = 0;
                    vextest::WriteDoor row{
                        QString::fromUtf8(door.name),
                        [&] { door.enter(w, key); },
                        QString::fromLatin1(door.table),
                        QString::fromLatin1(door.event),
                        [&] {
                            if (presses++ && !door.again(w, key))
                                return;
                            for (bool a : door.answers)
                                vextest::answer(a);
                            vextest::press(vextest::find<QAbstractButton>(w, QString::fromLatin1(door.button)));
                        },
                        [&] { return QString::number(count(door.count, key)); },
                        QString::number(door.storedCount ? 0 : 1),
                        QString::number(door.storedCount)};
                    // Found not stored, the entry is made again.
                    row.again = [&] {
                        presses = 0;
                        door.enter(w, key);
                    };
                    vextest::runDoor(office, row, fault);
                });
            }
        }
    }
    expectClean();
    vextest::expectListedWindowsDriven();
}

using RequestList = vextest::OpenWindow<TForm_buhuo_nbplrk_jj>;

// A request's goods list over a new request's header, opened as its head opens it, its source chosen.
template <typename List>
vextest::OpenWindow<List> requestList(bills::BillHeader h)
{
    h.date = QDate::currentDate();
    h.roomName = QStringLiteral("门店");
    h.roomId = QStringLiteral("K2");
    h.partnerName.clear();
    h.partnerId.clear();
    return vextest::OpenWindow<List>(forms::open<List>(nullptr, forms::ShowMode::Modeless, [&](List *w) {
        w->setHeader(h);
        w->setSource(QStringLiteral("总仓"), QStringLiteral("K1"));
    }));
}

// One new frame row of a request's goods list, its rim type code still to be set by the check.
void frameRow(optical::GoodsListWindow *w)
{
    vextest::type(w->Edit_dwname, QStringLiteral("明光"));
    vextest::click(w, "Button10");
    ASSERT_EQ(w->ADOQ5->recordCount(), 1);
    w->Panel6->choose();
    vextest::choose(w, "ComboBox_dl", QStringLiteral("06|镜架"));
    w->ComboBox_dlChange();
    vextest::choose(w, "ComboBox_cp", QStringLiteral("3|金属架"));
    vextest::click(w, "Button_add");
    const int r = w->ADOQ1->currentRow();
    for (const auto &[f, v] :
         {std::pair{"jjxh", "ab"}, {"kuangjia", "全框"}, {"sehao", "C1"}, {"shuliang", "2"}, {"danjia", "50"}})
        w->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
    w->ADOQ1->postAll();
}

// 提交 of a request's goods list (the purchase request's and the transfer-in request's), opened with its head's header: submitted again after the fault, the
// document holds the list's one row once. 提交 runs the list's check first, which writes its rows and COMMITs before
// the document is written, so a line fault (which strikes the next COMMIT) cannot reach the document's COMMIT: the
// refused COMMIT is run, on both engines.
TEST_F(ReplenishmentDoors, RequestSubmitUnderARefusedCommit)
{
    submitUnderARefusedCommit<TForm_buhuo_nbplrk_jj>(kPurchaseRequest);
    submitUnderARefusedCommit<TForm_buhuo_nbdbr_jj>(kTransferInRequest);
    expectClean();
    vextest::expectListedWindowsDriven();
}

template <typename List>
void ReplenishmentDoors::submitUnderARefusedCommit(const QString &kind)
{
    SCOPED_TRACE(List::staticMetaObject.className());
    for (vextest::CommitFault fault : {vextest::CommitFault::Refused}) {
        SCOPED_TRACE(vextest::faultName(fault));
        const QString no = DocumentStore(db(), kind).newNumber();
        vextest::FaultyOffice office(*set_);
        freshScript();
        vextest::OpenWindow<List> w = requestList<List>(header(no));
        ASSERT_NE(w, nullptr);
        vextest::runDoor(office,
                         {QStringLiteral("提交"), [&] { frameRow(w.get()); }, QStringLiteral("buhuo_bill_list"),
                          QStringLiteral("INSERT"),
                          [&] {
                              vextest::answer();
                              vextest::press(w->template findChild<QAbstractButton *>(QStringLiteral("Button2")));
                          },
                          [&] { return QString::number(count("SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = ?", no)); },
                          QStringLiteral("0"), QStringLiteral("1")},
                         fault);
    }
}

// 检验 of a request's goods list writes the rim type code it sets into the rows typed: under each COMMIT fault the
// code is stored once checked again.
TEST_F(ReplenishmentDoors, RequestCheckUnderEachCommitFault)
{
    for (vextest::CommitFault fault : vextest::commitFaults()) {
        SCOPED_TRACE(vextest::faultName(fault));
        vextest::FaultyOffice office(*set_);
        freshScript();
        RequestList w = requestList<TForm_buhuo_nbplrk_jj>(header(DocumentStore(db(), kPurchaseRequest).newNumber()));
        ASSERT_NE(w, nullptr);
        const QString table = w->list().config().table;
        const auto checked = [&] {
            return db::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COALESCE(kuangjiabh, '') <> ''").arg(table))
                .toInt();
        };
        int base = 0;
        vextest::runDoor(office,
                         {QStringLiteral("检验"),
                          [&] {
                              base = checked();
                              frameRow(w.get());
                          },
                          table, QStringLiteral("UPDATE"),
                          [&] { vextest::press(w->template findChild<QAbstractButton *>(QStringLiteral("Button4"))); },
                          [&] { return QString::number(checked() - base); }, QStringLiteral("0"), QStringLiteral("1")},
                         fault);
    }
    expectClean();
}

// 提交 checks the list first, a write of its own: where that write is not known to be stored, the submit goes no
// further (never "提交完成!" over rows the check may not have set), and the next 提交 stores the request once. A check
// stored whose rows were not read again after it (the line dropped after its COMMIT) lets the submit go on.
TEST_F(ReplenishmentDoors, RequestSubmitGoesOnOnlyFromACheckKnownStored)
{
    for (vextest::CommitFault fault : vextest::commitFaults()) {
        SCOPED_TRACE(vextest::faultName(fault));
        const bool checkStored = fault == vextest::CommitFault::DroppedAfter;
        const QString no = DocumentStore(db(), kPurchaseRequest).newNumber();
        vextest::FaultyOffice office(*set_);
        freshScript();
        RequestList w = requestList<TForm_buhuo_nbplrk_jj>(header(no));
        ASSERT_NE(w, nullptr);
        frameRow(w.get());
        office.arm(fault, w->list().config().table, QStringLiteral("UPDATE"));
        script().answer(true);
        vextest::click(w.get(), "Button2");
        ASSERT_TRUE(office.struck());
        office.disarm();
        const QString said = script().texts().join('|');
        EXPECT_EQ(script().hasText(QStringLiteral("提交完成!")), checkStored) << said.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = ?", no), checkStored ? 1 : 0);
        if (checkStored)
            continue;
        EXPECT_EQ(vextest::toldAs(script()), vextest::toldFor(fault)) << said.toStdString();
        freshScript();
        script().answer(true);
        vextest::click(w.get(), "Button2");
        EXPECT_TRUE(script().hasText(QStringLiteral("提交完成!"))) << script().texts().join('|').toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = ?", no), 1);
    }
    expectClean();
}

// 提交 of the product picker that fills a return-to-manufacturer list, opened from the list's 选择产品: committed
// again after the fault, the list holds the chosen goods once.
TEST_F(ReplenishmentDoors, PickerCommitUnderEachCommitFault)
{
    vextest::seed(db(), "INSERT INTO material_list_room (room_id, material_id, pcbh, current_num) VALUES ('K1', ?, '', 4)",
                  {A});
    const menus::Item *item = menus::find(QStringLiteral("N117"));
    ASSERT_NE(item, nullptr);
    for (vextest::CommitFault fault : vextest::commitFaults()) {
        SCOPED_TRACE(vextest::faultName(fault));
        vextest::FaultyOffice office(*set_);
        freshScript();
        script().modal([&](QDialog *dlg) {
            auto *w = dynamic_cast<ReplenishmentHead *>(dlg);
            ASSERT_NE(w, nullptr);
            const QString no = w->Edit_billno->text();
            set(w, "Edit_kfbh", QStringLiteral("K1"));
            set(w, "Edit_kfname", QStringLiteral("总仓"));
            set(w, "Edit_dwbh", QStringLiteral("100000007"));
            set(w, "Edit_dwname", QStringLiteral("明光镜片"));
            set(w, "Edit_jsr", QStringLiteral("李四"));
            script().modal([&](QDialog *d) {
                auto *p = dynamic_cast<TForm_thcpxz *>(d);
                ASSERT_NE(p, nullptr);
                vextest::WriteDoor row{
                    QStringLiteral("提交"),
                    [&] {
                        vextest::click(p, "BitBtn_query");
                        ASSERT_EQ(p->ADOQ1->recordCount(), 1);
                        p->CheckBox1->setChecked(true);
                        p->CheckBox1Click();
                        vextest::click(p, "BitBtn_insert");
                        ASSERT_TRUE(p->ADOQ3->locate(QStringLiteral("material_id"), A));
                        p->ADOQ3->setValue(QStringLiteral("amount"), 2);
                        p->ADOQ3->setValue(QStringLiteral("danjia"), 12);
                        ASSERT_TRUE(p->ADOQ3->post());
                    },
                    QStringLiteral("buhuo_bill_list"),
                    QStringLiteral("INSERT"),
                    [&] { vextest::press(p->findChild<QAbstractButton *>(QStringLiteral("BitBtn_commit"))); },
                    [&] { return QString::number(count("SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = ?", no)); },
                    QStringLiteral("0"),
                    QStringLiteral("1")};
                // A goods the commit could not store is listed in the window's message panel.
                row.said = [p] { return p->Panel6->lines(); };
                vextest::runDoor(office, row, fault);
                d->reject();
            });
            vextest::click(w, "Button5");
            dlg->reject();
        });
        forms::open(item->formClass, nullptr, forms::ShowMode::Modal);
    }
    vextest::expectListedWindowsDriven();
}

namespace {

using optical::GoodsListWindow;
using optical::LensGridWindow;

// A head's rooms as its clerk fills them: the room K1 the document is of, and the other side (the shop K2, or the
// supplier of a return list).
void fillHead(ReplenishmentHead *w)
{
    set(w, "Edit_kfbh", QStringLiteral("K1"));
    set(w, "Edit_kfname", QStringLiteral("总仓"));
    if (w->kind().refill.supplierSide) {
        w->Edit_ckkfbh->setText(QStringLiteral("100000007"));
        w->Edit_ckkf->setText(QStringLiteral("明光镜片"));
    } else {
        w->Edit_ckkfbh->setText(QStringLiteral("K2"));
        w->Edit_ckkf->setText(QStringLiteral("门店"));
    }
    set(w, "Edit_jsr", QStringLiteral("李四"));
}

// The supplier picked in a grid or list that picks its own and has none from its head.
void pickSupplier(optical::BatchWindow *g, QAbstractButton *picker)
{
    if (!picker || !picker->isVisible() || !g->Edit_dwbh->text().trimmed().isEmpty())
        return;
    vextest::type(g->Edit_dwname, QStringLiteral("明光"));
    vextest::click(picker);
    ASSERT_NE(g->Panel6, nullptr);
    g->Panel6->choose();
    ASSERT_EQ(g->Edit_dwbh->text(), QStringLiteral("100000007"));
}

// The lens grid's supplier, class, direction and variety chosen, its table generated when `generate`, and the
// cells ("sphere|column|text") typed.
void lenses(LensGridWindow *g, bool generate, const QStringList &cells = {})
{
    pickSupplier(g, g->Button_xzdw);
    vextest::choose(g, "ComboBox_dl", QStringLiteral("01|镜片"));
    g->ComboBox_dlChange();
    vextest::choose(g, "ComboBox_js", QStringLiteral("近视"));
    vextest::choose(g, "ComboBox_xh", QStringLiteral("a1|超薄"));
    if (generate) {
        vextest::answer();
        vextest::answer();
        vextest::click(g, "Button_create");
    }
    for (const QString &c : cells) {
        const QStringList p = c.split(QLatin1Char('|'));
        const int r = g->ADOQ1->find("jsds", p[0]);
        ASSERT_GE(r, 0) << c.toStdString();
        g->ADOQ1->setValue(r, p[1], p[2]);
        ASSERT_TRUE(g->ADOQ1->postAll());
    }
}

// The goods list's supplier, class and variety chosen, and one frame row (model ab, colour C1) typed.
void frames(GoodsListWindow *g)
{
    pickSupplier(g, g->Button10);
    vextest::choose(g, "ComboBox_dl", QStringLiteral("06|镜架"));
    g->ComboBox_dlChange();
    vextest::choose(g, "ComboBox_cp", QStringLiteral("3|金属架"));
    vextest::click(g, "Button_add");
    const int r = g->ADOQ1->currentRow();
    for (const auto &[f, v] : {std::pair{"jjxh", "ab"}, {"kuangjia", "全框"}, {"sehao", "C1"}, {"shuliang", "2"},
                               {"danjia", "30"}})
        g->ADOQ1->setValue(r, QLatin1String(f), QString::fromUtf8(v));
    ASSERT_TRUE(g->ADOQ1->postAll());
}

} // namespace

// The writes of the heads' lens grids and goods lists, each grid or list opened from its head's batch button as the
// clerk opens it, its head filled: what the clerk is told, what is stored, and that the next try stores it once.
TEST_F(ReplenishmentDoors, GridAndListWritesFromTheirHeadsUnderEachCommitFault)
{
    stockIn("K1", A, "100");
    stockIn("K1", F, "100");
    // The supplier's price range of the variety, which 定义价格范围 and an internal return's variety load.
    vextest::seed(db(), "INSERT INTO provider_jpfwb (provider_id, class_id, jppz_id, q_begin, q_end, z_begin, z_end, jj, "
                        "xjjg, phjg, jylsj) VALUES ('100000007', '01', 'a1', '0', '4', '0', '2', '18', '25', '22', '60')");
    const auto lensPrep = [](bool generate, QStringList cells = {}) {
        return [generate, cells](QWidget *w) { lenses(static_cast<LensGridWindow *>(w), generate, cells); };
    };
    // The one price range 0–2 / 0–1 at 20 (出库价格 35) typed into a lens grid whose 1.00 / s0050 cell holds 2.
    const auto withRange = [](QWidget *w) {
        auto *g = static_cast<LensGridWindow *>(w);
        lenses(g, true, {QStringLiteral("1.00|s0050|2")});
        if (g->ComboBox_jgbz)
            vextest::choose(g, "ComboBox_jgbz", QStringLiteral("2.出库价格"));
        const int r = g->ADOQ3->appendRow();
        for (const auto &[f, v] : {std::pair{"q_begin", "0"}, {"q_end", "2"}, {"z_begin", "0"}, {"z_end", "1"},
                                   {"jj", "20"}, {"xjjg", "35"}, {"phjg", "40"}})
            g->ADOQ3->setValue(r, QLatin1String(f), QLatin1String(v));
        ASSERT_TRUE(g->ADOQ3->postAll());
    };
    const auto framePrep = [](bool checked) {
        return [checked](QWidget *w) {
            auto *g = static_cast<GoodsListWindow *>(w);
            frames(g);
            // The check sets the row's rim type code: the submit's own check then finds nothing to write.
            if (checked)
                vextest::click(g, "Button4");
        };
    };
    const auto valueOf = [this](const char *sql) {
        return [this, sql](const QString &no) { return value(QString::fromUtf8(sql), {no}); };
    };
    const auto counted = [this](const char *sql) {
        return [this, sql](const QString &no) { return QString::number(count(sql, no)); };
    };
    const char *const kCells = "SELECT COUNT(*) FROM buhuo_jptypetmp WHERE bill_id = ? AND userid = 'admin'";
    const char *const kLines = "SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = ?";
    const char *const kRanges = "SELECT COUNT(*) FROM buhuo_jpjgtmp WHERE bill_id = ? AND userid = 'admin'";
    const char *const kCell = "SELECT s0050 FROM buhuo_jptypetmp WHERE bill_id = ? AND userid = 'admin' AND jsds = '1.00'";
    const char *const kRows = "SELECT COUNT(*) FROM buhuo_jjtypetmp WHERE bill_id = ?";
    // The rim type code 校验 sets from the row's rim (全框: 0).
    const char *const kRim = "SELECT COALESCE(kuangjiabh, '') FROM buhuo_jjtypetmp WHERE bill_id = ?";
    // 价格加载 first sums the cells' quantities into each range, then loads the ranges' prices into the cells.
    const char *const kSummed = "SELECT COALESCE(sl, 0) FROM buhuo_jpjgtmp WHERE bill_id = ? AND userid = 'admin'";
    // Supplier, class and direction chosen; the variety is the write.
    const auto chooseDirection = [](QWidget *w) {
        auto *g = static_cast<LensGridWindow *>(w);
        pickSupplier(g, g->Button_xzdw);
        vextest::choose(g, "ComboBox_dl", QStringLiteral("01|镜片"));
        g->ComboBox_dlChange();
        vextest::choose(g, "ComboBox_js", QStringLiteral("近视"));
    };
    struct ChildDoor {
        const char *menuItem, *batch, *name;
        std::function<void(QWidget *)> ready; // in the grid or list, what the clerk does before the write
        const char *control;                  // the button pressed, or the variety box chosen
        const char *table, *event;
        std::function<QString(const QString &no)> stored; // of the head's document number
        QString before, after;
    };
    const QString one = QStringLiteral("1"), none = QStringLiteral("0");
    const ChildDoor doors[] = {
        // 新生成表 and 提交 of every head's lens grid.
        {"N111", "BitBtn_pljzjp", "新生成表", lensPrep(false), "Button_create", "buhuo_jptypetmp", "INSERT",
         counted(kCells), none, QStringLiteral("40")},
        {"N111", "BitBtn_pljzjp", "提交", lensPrep(true, {"1.00|s0050|2/30"}), "Button_tj", "buhuo_bill_list", "INSERT",
         counted(kLines), none, one},
        {"N112", "BitBtn_pljzjp", "新生成表", lensPrep(false), "Button_create", "buhuo_jptypetmp", "INSERT",
         counted(kCells), none, QStringLiteral("40")},
        {"N112", "BitBtn_pljzjp", "提交", lensPrep(true, {"1.00|s0050|2/30"}), "Button_tj", "buhuo_bill_list", "INSERT",
         counted(kLines), none, one},
        {"N116", "BitBtn_pljzjp", "新生成表", lensPrep(false), "Button_create", "buhuo_jptypetmp", "INSERT",
         counted(kCells), none, QStringLiteral("40")},
        {"N116", "BitBtn_pljzjp", "提交", lensPrep(true, {"1.00|s0050|2/30"}), "Button_tj", "buhuo_bill_list", "INSERT",
         counted(kLines), none, one},
        {"N113", "BitBtn_pljzjp", "新生成表", lensPrep(false), "Button_create", "buhuo_jptypetmp", "INSERT",
         counted(kCells), none, QStringLiteral("40")},
        {"N113", "BitBtn_pljzjp", "提交", lensPrep(true, {"1.00|s0050|2/30"}), "Button_tj", "buhuo_bill_list", "INSERT",
         counted(kLines), none, one},
        {"N117", "BitBtn_pljzjp", "新生成表", lensPrep(false), "Button_create", "buhuo_jptypetmp", "INSERT",
         counted(kCells), none, QStringLiteral("40")},
        {"N117", "BitBtn_pljzjp", "提交", lensPrep(true, {"1.00|s0050|2/30"}), "Button_tj", "buhuo_bill_list", "INSERT",
         counted(kLines), none, one},
        {"N115", "BitBtn_pljzjp", "新生成表", lensPrep(false), "Button_create", "buhuo_jptypetmp", "INSERT",
         counted(kCells), none, QStringLiteral("40")},
        {"N115", "BitBtn_pljzjp", "提交", lensPrep(true, {"1.00|s0050|2/30"}), "Button_tj", "buhuo_bill_list", "INSERT",
         counted(kLines), none, one},
        // The price ranges: 价格加载 of the purchase request's and the shipment's grid, 去除价格, 定义价格范围, and
        // the internal return's variety that loads the supplier's ranges.
        {"N111", "BitBtn_pljzjp", "价格加载", withRange, "Button2", "buhuo_jpjgtmp", "UPDATE", valueOf(kSummed), none,
         QStringLiteral("2")},
        {"N115", "BitBtn_pljzjp", "价格加载", withRange, "Button2", "buhuo_jpjgtmp", "UPDATE", valueOf(kSummed), none,
         QStringLiteral("2")},
        {"N111", "BitBtn_pljzjp", "去除价格", lensPrep(true, {"1.00|s0050|2/30"}), "Button8", "buhuo_jptypetmp", "UPDATE",
         valueOf(kCell), QStringLiteral("2/30"), QStringLiteral("2")},
        {"N115", "BitBtn_pljzjp", "定义价格范围", lensPrep(false), "Button9", "buhuo_jpjgtmp", "INSERT", counted(kRanges),
         none, one},
        {"N113", "BitBtn_pljzjp", "品种", chooseDirection, "ComboBox_xh", "buhuo_jpjgtmp", "INSERT", counted(kRanges), none, one},
        // The goods lists: 提交, 校验 of a typed row, and 删一行.
        {"N116", "BitBtn_pljzjj", "提交", framePrep(true), "Button2", "buhuo_bill_list", "INSERT", counted(kLines), none,
         one},
        {"N113", "BitBtn_pljzjj", "提交", framePrep(true), "Button2", "buhuo_bill_list", "INSERT", counted(kLines), none,
         one},
        {"N117", "BitBtn_pljzjj", "提交", framePrep(true), "Button2", "buhuo_bill_list", "INSERT", counted(kLines), none,
         one},
        {"N115", "BitBtn_pljzjj", "提交", framePrep(true), "Button2", "buhuo_bill_list", "INSERT", counted(kLines), none,
         one},
        {"N116", "BitBtn_pljzjj", "校验", framePrep(false), "Button4", "buhuo_jjtypetmp", "UPDATE", valueOf(kRim),
         QString(), QStringLiteral("0")},
        {"N113", "BitBtn_pljzjj", "校验", framePrep(false), "Button4", "buhuo_jjtypetmp", "UPDATE", valueOf(kRim),
         QString(), QStringLiteral("0")},
        {"N117", "BitBtn_pljzjj", "校验", framePrep(false), "Button4", "buhuo_jjtypetmp", "UPDATE", valueOf(kRim),
         QString(), QStringLiteral("0")},
        {"N115", "BitBtn_pljzjj", "校验", framePrep(false), "Button4", "buhuo_jjtypetmp", "UPDATE", valueOf(kRim),
         QString(), QStringLiteral("0")},
        {"N111", "BitBtn_pljzjj", "删一行", framePrep(false), "Button7", "buhuo_jjtypetmp", "DELETE", counted(kRows), one,
         none},
        {"N116", "BitBtn_pljzjj", "删一行", framePrep(false), "Button7", "buhuo_jjtypetmp", "DELETE", counted(kRows), one,
         none},
    };
    for (const ChildDoor &door : doors) {
        for (vextest::CommitFault fault : vextest::commitFaults()) {
            SCOPED_TRACE(std::string(door.menuItem) + " " + door.batch + " " + door.name);
            vextest::FaultyOffice office(*set_);
            freshScript();
            inHead(door.menuItem, [&](ReplenishmentHead *head) {
                fillHead(head);
                const QString no = head->Edit_billno->text();
                bool opened = false;
                script().modal([&](QDialog *child) {
                    opened = true;
                    const vextest::WriteDoor row{
                        QString::fromUtf8(door.name),
                        [&] {
                            // What making ready asks and says is its own, not the door's.
                            ui::Script s;
                            door.ready(child);
                        },
                        QString::fromLatin1(door.table),
                        QString::fromLatin1(door.event),
                        [&] {
                            // The questions of the write (新生成表's two, 提交's check, 定义价格范围's overwrite) answered
                            // yes; an answer left unasked goes with the press.
                            for (int i = 0; i < 3; ++i)
                                vextest::answer();
                            const QString control = QString::fromLatin1(door.control);
                            if (control.startsWith(QLatin1String("ComboBox")))
                                vextest::choose(child, control, QStringLiteral("a1|超薄"));
                            else
                                vextest::press(vextest::find<QAbstractButton>(child, control));
                        },
                        [&] { return door.stored(no); },
                        door.before,
                        door.after};
                    vextest::runDoor(office, row, fault);
                    child->reject();
                });
                vextest::click(head, QLatin1String(door.batch));
                EXPECT_TRUE(opened);
            });
        }
    }
    expectClean();
    vextest::expectListedWindowsDriven();
}

// A cell of a lens grid or a row of a goods list typed and posted in the grid or list the head's batch button opens
// (opened once before, its table generated or its row typed): the typed value is stored once.
TEST_F(ReplenishmentDoors, RowsTypedInTheGridOrListAHeadOpensUnderEachCommitFault)
{
    stockIn("K1", A, "100");
    stockIn("K1", F, "100");
    const struct {
        const char *menuItem, *batch;
        bool lens;
    } heads[] = {
        {"N111", "BitBtn_pljzjp", true}, {"N112", "BitBtn_pljzjp", true}, {"N116", "BitBtn_pljzjp", true},
        {"N115", "BitBtn_pljzjp", true}, {"N117", "BitBtn_pljzjp", true}, {"N113", "BitBtn_pljzjp", true},
        {"N111", "BitBtn_pljzjj", false}, {"N116", "BitBtn_pljzjj", false}, {"N113", "BitBtn_pljzjj", false},
        {"N115", "BitBtn_pljzjj", false}, {"N117", "BitBtn_pljzjj", false},
    };
    for (const auto &[menuItem, batch, lens] : heads) {
        for (vextest::CommitFault fault : vextest::commitFaults()) {
            SCOPED_TRACE(std::string(menuItem) + " " + batch);
            vextest::FaultyOffice office(*set_);
            freshScript();
            inHead(menuItem, [&](ReplenishmentHead *head) {
                fillHead(head);
                const QString no = head->Edit_billno->text();
                // The grid or list opened from the head, worked by body, closed.
                const auto inChild = [&](const std::function<void(QWidget *)> &body) {
                    ui::Script::current()->modal([&](QDialog *child) {
                        body(child);
                        child->reject();
                    });
                    vextest::press(vextest::find<QAbstractButton>(head, QLatin1String(batch)));
                };
                const vextest::WriteDoor row{
                    QString::fromUtf8(lens ? "镜片表格" : "商品清单"),
                    [&] {
                        ui::Script s;
                        inChild([&](QWidget *c) {
                            if (lens)
                                lenses(static_cast<LensGridWindow *>(c), true);
                            else
                                frames(static_cast<GoodsListWindow *>(c));
                        });
                    },
                    QString::fromLatin1(lens ? "buhuo_jptypetmp" : "buhuo_jjtypetmp"),
                    QStringLiteral("UPDATE"),
                    [&] {
                        inChild([&](QWidget *c) {
                            if (lens) {
                                auto *g = static_cast<LensGridWindow *>(c);
                                const int r = g->ADOQ1->find("jsds", QStringLiteral("1.00"));
                                ASSERT_GE(r, 0);
                                g->ADOQ1->setValue(r, QStringLiteral("s0050"), QStringLiteral("2/30"));
                                g->ADOQ1->postAll();
                                return;
                            }
                            auto *g = static_cast<GoodsListWindow *>(c);
                            ASSERT_GE(g->ADOQ1->find("sehao", QStringLiteral("C1")), 0);
                            g->ADOQ1->setValue(g->ADOQ1->find("sehao", QStringLiteral("C1")), QStringLiteral("shuliang"),
                                               QStringLiteral("3"));
                            g->ADOQ1->postAll();
                        });
                    },
                    [&] {
                        return value(lens ? QStringLiteral("SELECT s0050 FROM buhuo_jptypetmp WHERE bill_id = ? AND "
                                                           "userid = 'admin' AND jsds = '1.00'")
                                          : QStringLiteral("SELECT shuliang FROM buhuo_jjtypetmp WHERE bill_id = ?"),
                                     {no});
                    },
                    lens ? QString() : QStringLiteral("2"),
                    lens ? QStringLiteral("2/30") : QStringLiteral("3")};
                vextest::runDoor(office, row, fault);
            });
        }
    }
    expectClean();
}

// The return heads' own writes besides their lines: the internal return's 导入 of the internal purchase stock-in K1
// received from K2, the return list's 添加产品, whose picker opens on an empty choice, and the picker's 加入已选.
TEST_F(ReplenishmentDoors, ReturnHeadsTakeOverAndPickerUnderEachCommitFault)
{
    stockIn("K1", A, "100");
    int sources = 0;
    for (vextest::CommitFault fault : vextest::commitFaults()) {
        SCOPED_TRACE(vextest::faultName(fault));
        // K1 received 3 of A from K2 on an internal purchase stock-in.
        const QString source = QStringLiteral("F1_1_5%1").arg(++sources);
        {
            const vextest::Seeding seeding(db());
            db::exec(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, input_date, jzflag, "
                           "total_money) VALUES (?, '1', 'NR', 'K1', 'K2', '2026-03-01', '0', 0)",
                     {source});
            db::exec(db(), "INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, fact_money, "
                           "total_money, unit) VALUES (?, ?, 3, 10, 30, 30, '片')",
                     {source, A});
            bills::BillWriter(db(), {QStringLiteral("1"), QStringLiteral("NR")}).settle(source);
            bills::recountGoods(db(), {A});
        }
        vextest::FaultyOffice office(*set_);
        freshScript();
        inHead("N113", [&](ReplenishmentHead *w) {
            fillHead(w);
            const QString no = w->Edit_billno->text();
            vextest::runDoor(office,
                             {QStringLiteral("导入"), [&] { w->Edit_ck_billno->setText(source); },
                              QStringLiteral("store_bill"), QStringLiteral("INSERT"),
                              [&] {
                                  vextest::answer();
                                  vextest::press(w->BitBtn_import);
                              },
                              [&] { return QString::number(count("SELECT COUNT(*) FROM store_bill WHERE bill_id = ?", no)); },
                              QStringLiteral("0"), QStringLiteral("1")},
                             fault);
        });
        freshScript();
        inHead("N117", [&](ReplenishmentHead *w) {
            fillHead(w);
            // The picker opened from 添加产品, worked by body, closed.
            const auto inPicker = [&](const std::function<void(TForm_thcpxz *)> &body) {
                ui::Script::current()->modal([&](QDialog *d) {
                    auto *p = dynamic_cast<TForm_thcpxz *>(d);
                    ASSERT_NE(p, nullptr);
                    body(p);
                    d->reject();
                });
                vextest::press(w->Button5);
            };
            vextest::runDoor(office,
                             {QStringLiteral("添加产品"),
                              [&] {
                                  // An earlier pick left its goods chosen.
                                  ui::Script s;
                                  inPicker([](TForm_thcpxz *p) {
                                      vextest::click(p, "BitBtn_query");
                                      ASSERT_EQ(p->ADOQ1->recordCount(), 1);
                                      p->CheckBox1->setChecked(true);
                                      p->CheckBox1Click();
                                      vextest::click(p, "BitBtn_insert");
                                      ASSERT_EQ(p->ADOQ3->recordCount(), 1);
                                  });
                              },
                              QStringLiteral("material_selectmid"), QStringLiteral("DELETE"),
                              [&] { inPicker([](TForm_thcpxz *) {}); },
                              [&] {
                                  return QString::number(
                                      count("SELECT COUNT(*) FROM material_selectmid WHERE userid = ?", QStringLiteral("admin")));
                              },
                              QStringLiteral("1"), QStringLiteral("0")},
                             fault);
        });
        freshScript();
        inHead("N117", [&](ReplenishmentHead *w) {
            fillHead(w);
            script().modal([&](QDialog *d) {
                auto *p = dynamic_cast<TForm_thcpxz *>(d);
                ASSERT_NE(p, nullptr);
                const auto chosen = [this] {
                    return QString::number(
                        count("SELECT COUNT(*) FROM material_selectmid WHERE userid = ?", QStringLiteral("admin")));
                };
                vextest::runDoor(office,
                                 {QStringLiteral("加入已选"),
                                  [&] {
                                      ui::Script s;
                                      vextest::click(p, "BitBtn_query");
                                      ASSERT_EQ(p->ADOQ1->recordCount(), 1);
                                      p->CheckBox1->setChecked(true);
                                      p->CheckBox1Click();
                                  },
                                  QStringLiteral("material_selectmid"), QStringLiteral("INSERT"),
                                  [&] { vextest::press(p->BitBtn_insert); }, chosen, QStringLiteral("0"),
                                  QStringLiteral("1")},
                                 fault);
                vextest::runDoor(office,
                                 {QStringLiteral("删除当前"),
                                  [&] {
                                      ui::Script s;
                                      vextest::click(p, "BitBtn_query");
                                      p->CheckBox1->setChecked(true);
                                      p->CheckBox1Click();
                                      vextest::click(p, "BitBtn_insert");
                                      ASSERT_EQ(p->ADOQ3->recordCount(), 1);
                                  },
                                  QStringLiteral("material_selectmid"), QStringLiteral("DELETE"),
                                  [&] { vextest::press(p->BitBtn_delcurrent); }, chosen, QStringLiteral("1"),
                                  QStringLiteral("0")},
                                 fault);
                d->reject();
            });
            vextest::press(w->Button5);
        });
    }
    expectClean();
    vextest::expectListedWindowsDriven();
}
