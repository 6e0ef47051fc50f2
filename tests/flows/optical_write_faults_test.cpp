// Every write door of the product heads, their lens grids and goods lists under each way a COMMIT goes wrong: what the
// clerk is told, what the set holds, and that one retry leaves the write stored exactly once. The heads are the kinds
// registered with a window of the product bill design; each is opened from its main-menu entry, a grid or list from
// its head's batch button.
#include "bills/kind_registry.h"
#include "common/menumodel.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/commit_faults.h"
#include "tests/support/door_windows.h"
#include "tests/support/write_doors.h"

#include <QComboBox>
#include <memory>

using namespace flowtest;
using optical::BillHeadWindow;

namespace {

const QString Frame = QStringLiteral("06_100000007_3_AB_K0_C1");
const QString Frame2 = QStringLiteral("06_100000007_3_CD_K0_C1");
const QString kNote = QStringLiteral("改过的备注");

// The main-menu captions of the entry that opens a window class; empty when none does.
QStringList menuPath(const QString &cls)
{
    for (const menus::Item &i : menus::mainMenu()) {
        if (i.action != menus::Action::OpenForm || i.formClass != cls)
            continue;
        QStringList path{i.caption};
        for (const QString &above : menus::ancestors(i.name))
            path.prepend(menus::find(above)->caption);
        return path;
    }
    return {};
}

// The window classes of the registered kinds whose window is the product bill design itself.
QStringList productHeads()
{
    QStringList out;
    for (const bills::RegisteredKind &k : bills::registeredKinds()) {
        std::unique_ptr<QWidget> w(forms::create(k.kind->formClass, nullptr));
        if (w && w->metaObject()->superClass() == &BillHeadWindow::staticMetaObject && !out.contains(k.kind->formClass))
            out << k.kind->formClass;
    }
    return out;
}

int count(const QSqlDatabase &db, const QString &sql, const QVariantList &p)
{
    return db::scalar(db, sql, p).toInt();
}

// One write door: how to bring the window to it, drive it once (queueing its questions' answers when `answer`), the
// table and event its COMMIT writes, and what counts the write in the set (`change`: what one stored write adds).
struct Door {
    QString name;
    std::function<bool(QWidget *)> has = [](QWidget *) { return true; };
    std::function<void(QWidget *, QString &key)> prepare;
    std::function<void(QWidget *, bool answer)> drive;
    QString table, event;
    std::function<int(const QSqlDatabase &, const QString &key)> stored;
    int change = 1;
    // What the clerk types again before a retry, once the window shows its data as stored (a submitted grid shows
    // its cells without prices); nothing when empty.
    std::function<void(QWidget *)> reenter;
};

BillHeadWindow *head(QWidget *w) { return dynamic_cast<BillHeadWindow *>(w); }

class OpticalWriteFaults : public FlowTest {
protected:
    // A bill of the head with one line of L1, stored without a fault.
    static void storedBill(QWidget *w, QString &key)
    {
        BillHeadWindow *h = head(w);
        vextest::click(h->BitBtn_clear);
        fillHead(h, QStringLiteral("K1"), QStringLiteral("明光"));
        key = h->Edit_billno->text();
        addLine(h, L1, QStringLiteral("1"), QStringLiteral("10"));
        ASSERT_FALSE(h->Edit_billno->isEnabled()) << ui::Script::current()->lastText().toStdString();
    }

    static int linesOf(BillHeadWindow *h, const QSqlDatabase &db, const QString &bill)
    {
        return count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = ? AND material_id = ?").arg(h->kind().lineTable),
                     {bill, L1});
    }

    // The doors of a product head.
    static QList<Door> headDoors()
    {
        QList<Door> doors;
        Door add;
        add.name = QStringLiteral("增加明细");
        add.prepare = [](QWidget *w, QString &key) {
            vextest::click(head(w)->BitBtn_clear);
            fillHead(head(w), QStringLiteral("K1"), QStringLiteral("明光"));
            key = head(w)->Edit_billno->text();
        };
        add.drive = [](QWidget *w, bool) { addLine(head(w), L1, QStringLiteral("1"), QStringLiteral("10")); };
        add.event = QStringLiteral("INSERT");
        doors << add;

        Door delLine;
        delLine.name = QStringLiteral("删除明细");
        delLine.prepare = &OpticalWriteFaults::storedBill;
        delLine.drive = [](QWidget *w, bool answer) {
            BillHeadWindow *h = head(w);
            const int row = h->ADOQ4->isOpen() ? h->ADOQ4->find("material_id", L1) : -1;
            if (row < 0)
                return;
            h->ADOQ4->setCurrentRow(row);
            if (answer)
                ui::Script::current()->answer(true);
            vextest::click(h->BitBtn_Del);
        };
        delLine.event = QStringLiteral("DELETE");
        delLine.change = -1;
        doors << delLine;

        Door delBill;
        delBill.name = QStringLiteral("删除单据");
        delBill.prepare = &OpticalWriteFaults::storedBill;
        delBill.drive = [](QWidget *w, bool answer) {
            if (answer)
                ui::Script::current()->answer(true);
            vextest::click(head(w)->BitBtn9);
        };
        delBill.event = QStringLiteral("DELETE");
        delBill.change = -1;
        doors << delBill;

        Door save;
        save.name = QStringLiteral("保存单据");
        save.has = [](QWidget *w) { return head(w)->BitBtn2 != nullptr; };
        save.prepare = &OpticalWriteFaults::storedBill;
        save.drive = [](QWidget *w, bool) {
            vextest::type(head(w)->Edit_bz, kNote);
            vextest::click(head(w)->BitBtn2);
        };
        save.event = QStringLiteral("UPDATE");
        doors << save;

        Door state;
        state.name = QStringLiteral("状态保存");
        state.has = [](QWidget *w) { return head(w)->Button5 != nullptr; };
        state.prepare = &OpticalWriteFaults::storedBill;
        state.drive = [](QWidget *w, bool) {
            head(w)->ComboBox_tiaohuan->setCurrentIndex(1);
            vextest::click(head(w)->Button5);
        };
        state.event = QStringLiteral("UPDATE");
        doors << state;
        return doors;
    }

    // The door's table and count for a head: lines for the line doors, the header for the others.
    static void forHead(Door &d, BillHeadWindow *h)
    {
        const bills::BillKind &k = h->kind();
        if (d.name == QStringLiteral("增加明细") || d.name == QStringLiteral("删除明细")) {
            d.table = k.lineTable;
            d.stored = [h](const QSqlDatabase &db, const QString &bill) { return linesOf(h, db, bill); };
            return;
        }
        d.table = k.headerTable;
        const QString where = d.name == QStringLiteral("保存单据")   ? QStringLiteral(" AND note = '改过的备注'")
                              : d.name == QStringLiteral("状态保存") ? QStringLiteral(" AND jzflag = '1'")
                                                                     : QString();
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = ?%2").arg(k.headerTable, where);
        d.stored = [sql](const QSqlDatabase &db, const QString &bill) { return count(db, sql, {bill}); };
    }

    void SetUp() override
    {
        FlowTest::SetUp();
        goods(Frame, "06");
        goods(Frame2, "06");
        // Stock for the heads that take goods out of the room.
        receive(QStringLiteral("K1"), L1, QStringLiteral("100"), QStringLiteral("10"));
    }

    // Runs the door in `w` under `fault`: what the set holds is counted from where the door was made ready. A retry
    // types again what the door's reenter types.
    void run(QWidget *w, const Door &d, vextest::CommitFault fault)
    {
        QString key;
        int before = 0, presses = 0;
        const vextest::WriteDoor row{
            d.name,
            [&] {
                // What making ready asks and says is its own, not the door's.
                ui::Script s;
                d.prepare(w, key);
                before = d.stored(db(), key);
            },
            d.table,
            d.event,
            [&] {
                if (presses++ && d.reenter)
                    d.reenter(w);
                d.drive(w, true);
            },
            [&] { return QString::number(d.stored(db(), key) - before); },
            QStringLiteral("0"),
            QString::number(d.change)};
        vextest::FaultyOffice office(*set_);
        vextest::runDoor(office, row, fault);
    }
};

TEST_F(OpticalWriteFaults, EveryProductHeadDoorTellsWhatTheSetHolds)
{
    const QStringList heads = productHeads();
    ASSERT_FALSE(heads.isEmpty());
    for (const QString &cls : heads) {
        const QStringList menu = menuPath(cls);
        ASSERT_FALSE(menu.isEmpty()) << cls.toStdString() << " has no menu entry";
        for (Door d : headDoors()) {
            for (vextest::CommitFault f : vextest::commitFaults()) {
                SCOPED_TRACE(cls.toStdString());
                within<BillHeadWindow>(menu, [&](BillHeadWindow *w) {
                    if (!d.has(w))
                        return;
                    forHead(d, w);
                    run(w, d, f);
                });
            }
        }
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
    vextest::expectListedWindowsDriven();
}

// The submit and 新生成表 of the lens grids and the submit of the goods list, each opened from its head. A store-side
// submit is driven over the bill the grid or list stored before (a new bill would draw its number first, a write of
// its own): a second goods added to it is what it stores.
TEST_F(OpticalWriteFaults, GridAndListDoorsTellWhatTheSetHolds)
{
    struct Child {
        const char *head, *button;
        bool lens, orderSide;
        QString lineTable, cellTable;
    };
    const Child children[] = {
        {"TForm_cjzf2", "BitBtn_pljpth", true, false, QStringLiteral("store_bill_list"), QStringLiteral("jptypetmp")},
        {"TForm_cjzf", "BitBtn_pljpth", true, true, QStringLiteral("buhuo_bill_list"), QStringLiteral("buhuo_jptypetmp")},
        {"TForm_cjzf2", "BitBtn_pljzjj", false, false, QStringLiteral("store_bill_list"), QString()},
    };
    for (const Child &c : children) {
        QList<Door> doors;
        Door submit;
        submit.name = QStringLiteral("提交");
        submit.table = c.lineTable;
        submit.event = QStringLiteral("INSERT");
        // The goods the door's submit adds: L1 on a new order, the second goods over a stored bill.
        const QString added = c.orderSide ? L1 : c.lens ? L2 : Frame2;
        submit.stored = [c, added](const QSqlDatabase &db, const QString &) {
            return count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE material_id = ?").arg(c.lineTable), {added});
        };
        // Questions of a submit: the check confirmed, and (store side) the new bill or the overwrite.
        const int questions = c.orderSide ? 1 : 2;
        const QString button = c.lens ? QStringLiteral("Button_tj") : QStringLiteral("Button2");
        submit.drive = [questions, button](QWidget *w, bool answer) {
            for (int i = 0; answer && i < questions; ++i)
                ui::Script::current()->answer(true);
            vextest::click(w, button);
        };
        submit.prepare = [c, submit](QWidget *w, QString &) {
            if (c.lens) {
                auto *g = static_cast<optical::LensGridWindow *>(w);
                lensCells(g, {QStringLiteral("1.00|s0050|2/25")});
                if (c.orderSide)
                    return;
                submit.drive(w, true);
                typeCells(g, {QStringLiteral("1.50|s0000|3/20")});
                return;
            }
            auto *g = static_cast<optical::GoodsListWindow *>(w);
            frameRows(g, {QStringLiteral("ab|全框|C1|4|50")});
            submit.drive(w, true);
            frameRows(g, {QStringLiteral("cd|全框|C1|2|50")});
            // The check sets the new row's rim type code; the submit's own check then writes nothing.
            vextest::click(g, QStringLiteral("Button4"));
        };
        if (c.lens)
            submit.reenter = [c](QWidget *w) {
                QStringList cells{QStringLiteral("1.00|s0050|2/25")};
                if (!c.orderSide)
                    cells << QStringLiteral("1.50|s0000|3/20");
                auto *g = static_cast<optical::LensGridWindow *>(w);
                // A grid whose rows could not be read after the write shows none until it reads them again.
                if (g->ADOQ1->isOpen() && g->ADOQ1->recordCount() > 0)
                    typeCells(g, cells);
            };
        doors << submit;
        if (c.lens) {
            Door generate;
            generate.name = QStringLiteral("新生成表");
            generate.table = c.cellTable;
            generate.event = QStringLiteral("INSERT");
            generate.prepare = [](QWidget *w, QString &) {
                lensCells(static_cast<optical::LensGridWindow *>(w), {}, false);
            };
            generate.drive = [](QWidget *w, bool answer) {
                auto *g = static_cast<optical::LensGridWindow *>(w);
                const int asked = g->member().config.orderSide && g->grid().hasRows() ? 2 : 1;
                for (int i = 0; answer && i < asked; ++i)
                    ui::Script::current()->answer(true);
                vextest::click(w, QStringLiteral("Button_create"));
            };
            const QString table = c.cellTable;
            generate.stored = [table](const QSqlDatabase &db, const QString &) {
                return count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE jsds = '1.00'").arg(table), {});
            };
            doors << generate;
        }
        for (const Door &d : doors) {
            for (vextest::CommitFault f : vextest::commitFaults()) {
                SCOPED_TRACE(std::string(c.head) + " " + c.button);
                within<BillHeadWindow>(menuPath(QLatin1String(c.head)), [&](BillHeadWindow *w) {
                    fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
                    act<optical::BatchWindow>([&](optical::BatchWindow *g) { run(g, d, f); });
                    press(w, QLatin1String(c.button));
                });
            }
        }
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
    vextest::expectListedWindowsDriven();
}

} // namespace
