// The replenishment windows' writes under each way their COMMIT goes wrong: what the clerk is told, what is stored,
// and that the clerk's next try stores the write exactly once (no doubled line, no second delete).
#include "platform/grid/dataset.h"
#include "replenishment/documents.h"
#include "replenishment/heads.h"
#include "replenishment/picker.h"
#include "replenishment/request_windows.h"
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

void registerWindows()
{
    replenishment::registerHeads();
    replenishment::registerForms();
}

class ReplenishmentDoors : public optest::FeatureTest<registerWindows> {
protected:
    // A script of its own for each run, so an answer one run left unasked never answers the next run's question.
    void freshScript()
    {
        script_.reset();
        script_ = std::make_unique<ui::Script>();
    }
    // A request of the head's kind of K2 from K1 holding the given goods, under a number of its own.
    QString request(const QList<QString> &goodsCodes)
    {
        DocumentStore s(db(), kind_);
        bills::BillHeader h = header(s.newNumber(QStringLiteral("F1")));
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
    // The purchase request and the transfer-in request, both a shop's request of K1.
    for (const auto &[menuItem, kind] : {std::pair{"N111", kPurchaseRequest}, std::pair{"N112", kTransferInRequest}}) {
        kind_ = kind;
        for (const HeadDoor &door : doors) {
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

// The batch purchase request list over a new request's header, opened as its head opens it, its source chosen.
RequestList requestList(bills::BillHeader h)
{
    h.date = QDate::currentDate();
    h.roomName = QStringLiteral("门店");
    h.roomId = QStringLiteral("K2");
    h.partnerName.clear();
    h.partnerId.clear();
    return RequestList(forms::open<TForm_buhuo_nbplrk_jj>(nullptr, forms::ShowMode::Modeless,
                                                          [&](TForm_buhuo_nbplrk_jj *w) {
                                                              w->setHeader(h);
                                                              w->setSource(QStringLiteral("总仓"), QStringLiteral("K1"));
                                                          }));
}

// One new frame row of the list, its rim type code still to be set by the check.
void frameRow(TForm_buhuo_nbplrk_jj *w)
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

// 提交 of the purchase request's goods list, opened with its head's header: submitted again after the fault, the
// document holds the list's one row once. 提交 runs the list's check first, which writes its rows and COMMITs before
// the document is written, so a line fault (which strikes the next COMMIT) cannot reach the document's COMMIT: the
// refused COMMIT is run, on both engines.
TEST_F(ReplenishmentDoors, RequestSubmitUnderARefusedCommit)
{
    for (vextest::CommitFault fault : {vextest::CommitFault::Refused}) {
        SCOPED_TRACE(vextest::faultName(fault));
        const QString no = DocumentStore(db(), kPurchaseRequest).newNumber(QStringLiteral("F1"));
        vextest::FaultyOffice office(*set_);
        freshScript();
        RequestList w = requestList(header(no));
        ASSERT_NE(w, nullptr);
        vextest::runDoor(office,
                         {QStringLiteral("提交"), [&] { frameRow(w.get()); }, QStringLiteral("buhuo_bill_list"),
                          QStringLiteral("INSERT"),
                          [&] {
                              vextest::answer();
                              vextest::press(w->findChild<QAbstractButton *>(QStringLiteral("Button2")));
                          },
                          [&] { return QString::number(count("SELECT COUNT(*) FROM buhuo_bill_list WHERE bill_id = ?", no)); },
                          QStringLiteral("0"), QStringLiteral("1")},
                         fault);
    }
    expectClean();
    vextest::expectListedWindowsDriven();
}

// 提交 checks the list first, a write of its own: where that write is not known to be stored, the submit goes no
// further (never "提交完成!" over rows the check may not have set), and the next 提交 stores the request once. A check
// stored whose rows were not read again after it (the line dropped after its COMMIT) lets the submit go on.
TEST_F(ReplenishmentDoors, RequestSubmitGoesOnOnlyFromACheckKnownStored)
{
    for (vextest::CommitFault fault : vextest::commitFaults()) {
        SCOPED_TRACE(vextest::faultName(fault));
        const bool checkStored = fault == vextest::CommitFault::DroppedAfter;
        const QString no = DocumentStore(db(), kPurchaseRequest).newNumber(QStringLiteral("F1"));
        vextest::FaultyOffice office(*set_);
        freshScript();
        RequestList w = requestList(header(no));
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
