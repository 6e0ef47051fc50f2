// Every write door of the product heads, their lens grids and goods lists under each way a COMMIT goes wrong: what the
// clerk is told, what the set holds, and that one retry leaves the write stored exactly once. The heads are the kinds
// registered with a window of the product bill design; each is opened from its main-menu entry, a grid or list from
// its head's batch button. The product picker a return list opens is driven here too, with its search.
#include "bills/kind_registry.h"
#include "common/menumodel.h"
#include "replenishment/picker.h"
#include "tests/flows/flow_fixture.h"
#include "tests/support/commit_faults.h"
#include "tests/support/door_windows.h"
#include "tests/support/write_doors.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <memory>

using namespace flowtest;
using optical::BillHeadWindow;

namespace {

const QString Frame = QStringLiteral("06_100000007_3_AB_K0_C1");
const QString Frame2 = QStringLiteral("06_100000007_3_CD_K0_C1");
const QString kNote = QStringLiteral("改过的备注");
const QString kNewNumber = QStringLiteral("清空数据");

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
    // What the clerk makes ready again once the write is found not stored (WriteDoor::again); nothing when empty.
    std::function<void(QWidget *)> again;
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

        // 清空数据 draws the number of the next bill.
        Door number;
        number.name = kNewNumber;
        number.prepare = [](QWidget *, QString &) {};
        number.drive = [](QWidget *w, bool) { vextest::click(head(w)->BitBtn_clear); };
        number.event = QStringLiteral("UPDATE");
        doors << number;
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
        if (d.name == kNewNumber) {
            d.table = QStringLiteral("bill_no_seq");
            const QString counter = k.movesStock() ? QStringLiteral("store_bill") : QStringLiteral("buhuo_bill");
            d.stored = [counter](const QSqlDatabase &db, const QString &) {
                return count(db, QStringLiteral("SELECT next_no FROM bill_no_seq WHERE tbl = ?"), {counter});
            };
            return;
        }
        d.table = k.headerTable;
        const QString where = d.name == QStringLiteral("保存单据")   ? QStringLiteral(" AND note = '改过的备注'")
                              : d.name == QStringLiteral("状态保存") ? QStringLiteral(" AND jzflag = '1'")
                                                                     : QString();
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bill_id = ?%2").arg(k.headerTable, where);
        d.stored = [sql](const QSqlDatabase &db, const QString &bill) { return count(db, sql, {bill}); };
    }

    // A lens grid or goods list a product head opens from one of its batch buttons.
    struct Child {
        QString head, button, cls;
        bool lens = false, orderSide = false, importBox = false;
        QString importFlag; // the flag of the stored lists its 导入 takes over
        QString lineTable;  // the lines its submit writes: its head's
        QString workTable;  // its cells or rows
    };

    // The number of the stored list of a flag that the 导入 doors take over.
    static QString storedListNo(const QString &flag, bool lens)
    {
        return QStringLiteral("F1_%1_%2").arg(flag, lens ? QStringLiteral("LJP") : QStringLiteral("LJJ"));
    }

    // Every visible batch button of every product head, pressed as the clerk presses it, and the window it opens.
    QList<Child> batchChildren()
    {
        QList<Child> out;
        for (const QString &cls : productHeads()) {
            within<BillHeadWindow>(menuPath(cls), [&](BillHeadWindow *w) {
                fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
                for (QPushButton *b : {w->BitBtn_batchLens, w->BitBtn_batchGoods}) {
                    if (!b || !b->isVisible())
                        continue;
                    act<optical::BatchWindow>([&](optical::BatchWindow *g) {
                        Child c;
                        c.head = cls;
                        c.button = b->objectName();
                        c.cls = forms::registeredName(*g->metaObject());
                        c.lineTable = w->kind().lineTable;
                        const optical::BatchMember *m = nullptr;
                        if (auto *l = dynamic_cast<optical::LensGridWindow *>(g)) {
                            c.lens = true;
                            c.orderSide = l->member().config.orderSide;
                            c.importFlag = l->member().config.importFlag;
                            c.workTable = l->member().config.cellTable;
                            m = &l->member();
                        } else if (auto *l = dynamic_cast<optical::GoodsListWindow *>(g)) {
                            c.orderSide = l->member().config.orderSide;
                            c.importFlag = l->member().config.importFlag;
                            c.workTable = l->member().config.table;
                            m = &l->member();
                        }
                        ASSERT_NE(m, nullptr) << c.cls.toStdString();
                        c.importBox = m->importBox;
                        out << c;
                    });
                    press(w, b->objectName());
                }
            });
        }
        return out;
    }

    // The window's own work rows (cells or rows) that meet `condition`.
    static int workRows(optical::BatchWindow *g, const QString &table, const QString &condition)
    {
        QVariantList p;
        QString key;
        if (auto *l = dynamic_cast<optical::LensGridWindow *>(g))
            key = l->grid().key().where(p);
        else
            key = static_cast<optical::GoodsListWindow *>(g)->list().key().where(p);
        return count(optical::conn(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND %3").arg(table, key, condition),
                     p);
    }

    // Chooses the frames' class and variety in a goods list.
    static void frameClass(optical::GoodsListWindow *g)
    {
        vextest::choose(g, QStringLiteral("ComboBox_dl"), QStringLiteral("06|镜架"));
        g->ComboBox_dlChange();
        vextest::choose(g, QStringLiteral("ComboBox_cp"), QStringLiteral("3|金属架"));
    }

    // Selects a row of a grid as the clerk clicks into it: leaving a changed row writes it.
    static void selectRow(grid::DataGrid *grid, int row, const QString &field)
    {
        ASSERT_GE(row, 0);
        grid->view()->setCurrentIndex(grid->view()->model()->index(row, grid->columnIndex(field)));
    }

    // The names of the doors of a child.
    static QStringList doorNames(const Child &c)
    {
        QStringList names{QStringLiteral("提交"), QStringLiteral("新生成表"), QStringLiteral("改过的行")};
        if (c.importBox)
            names << QStringLiteral("导入");
        if (!c.lens)
            names << QStringLiteral("增一行") << QStringLiteral("检验");
        return names;
    }

    // The doors of a child, in the window g it opened.
    QList<Door> childDoors(const Child &c, optical::BatchWindow *g)
    {
        QList<Door> doors;
        auto *grid = dynamic_cast<optical::LensGridWindow *>(g);
        auto *list = dynamic_cast<optical::GoodsListWindow *>(g);

        Door submit;
        submit.name = QStringLiteral("提交");
        submit.table = c.lineTable;
        submit.event = QStringLiteral("INSERT");
        // The goods the door's submit adds: the first goods on a new order, the second goods over a stored bill.
        const QString added = c.orderSide ? (c.lens ? L1 : Frame) : (c.lens ? L2 : Frame2);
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
        submit.prepare = [c, grid, list, drive = submit.drive](QWidget *w, QString &) {
            if (grid) {
                lensCells(grid, {QStringLiteral("1.00|s0050|2/25")});
                if (c.orderSide)
                    return;
                drive(w, true);
                typeCells(grid, {QStringLiteral("1.50|s0000|3/20")});
                return;
            }
            frameRows(list, {QStringLiteral("ab|全框|C1|4|50")});
            if (!c.orderSide) {
                drive(w, true);
                frameRows(list, {QStringLiteral("cd|全框|C1|2|50")});
            }
            // The check sets the new row's rim type code; the submit's own check then writes nothing.
            vextest::click(list, QStringLiteral("Button4"));
        };
        if (grid)
            submit.reenter = [c, grid](QWidget *) {
                QStringList cells{QStringLiteral("1.00|s0050|2/25")};
                if (!c.orderSide)
                    cells << QStringLiteral("1.50|s0000|3/20");
                // A grid whose rows could not be read after the write shows none until it reads them again.
                if (grid->ADOQ1->isOpen() && grid->ADOQ1->recordCount() > 0)
                    typeCells(grid, cells);
            };
        doors << submit;

        Door generate;
        generate.name = QStringLiteral("新生成表");
        generate.table = c.workTable;
        if (grid) {
            generate.event = QStringLiteral("INSERT");
            generate.prepare = [grid](QWidget *, QString &) { lensCells(grid, {}, false); };
            generate.drive = [grid](QWidget *w, bool answer) {
                const int asked = grid->member().config.orderSide && grid->grid().hasRows() ? 2 : 1;
                for (int i = 0; answer && i < asked; ++i)
                    ui::Script::current()->answer(true);
                vextest::click(w, QStringLiteral("Button_create"));
            };
            generate.stored = [g, c](const QSqlDatabase &, const QString &) {
                return workRows(g, c.workTable, QStringLiteral("jsds = '1.00'"));
            };
        } else {
            // 新生成表 of a goods list empties it.
            generate.event = QStringLiteral("DELETE");
            generate.prepare = [list](QWidget *, QString &) { frameRows(list, {QStringLiteral("ab|全框|C1|4|50")}); };
            generate.drive = [](QWidget *w, bool) { vextest::click(w, QStringLiteral("Button5")); };
            generate.stored = [g, c](const QSqlDatabase &, const QString &) {
                return workRows(g, c.workTable, QStringLiteral("1 = 1"));
            };
            generate.change = -1;
        }
        doors << generate;

        // A cell or row changed and left: the grid writes it as the clerk moves to another row.
        Door typed;
        typed.name = QStringLiteral("改过的行");
        typed.table = c.workTable;
        typed.event = QStringLiteral("UPDATE");
        if (grid) {
            typed.prepare = [grid](QWidget *, QString &) { lensCells(grid, {}); };
            typed.drive = [grid](QWidget *, bool) {
                const int r = grid->ADOQ1->find("jsds", "1.00");
                selectRow(grid->DBGridEh4, r, QStringLiteral("s0050"));
                grid->ADOQ1->setValue(r, QStringLiteral("s0050"), QStringLiteral("2/25"));
                selectRow(grid->DBGridEh4, grid->ADOQ1->find("jsds", "1.50"), QStringLiteral("s0050"));
            };
            typed.stored = [g, c](const QSqlDatabase &, const QString &) {
                return workRows(g, c.workTable, QStringLiteral("jsds = '1.00' AND s0050 = '2/25'"));
            };
        } else {
            typed.prepare = [list](QWidget *, QString &) {
                frameRows(list, {QStringLiteral("ab|全框|C1|4|50"), QStringLiteral("cd|全框|C1|2|50")});
            };
            typed.drive = [list](QWidget *, bool) {
                const int r = list->ADOQ1->find("jjxh", "ab");
                selectRow(list->DBGridEh4, r, QStringLiteral("shuliang"));
                list->ADOQ1->setValue(r, QStringLiteral("shuliang"), QStringLiteral("5"));
                selectRow(list->DBGridEh4, list->ADOQ1->find("jjxh", "cd"), QStringLiteral("shuliang"));
            };
            typed.stored = [g, c](const QSqlDatabase &, const QString &) {
                return workRows(g, c.workTable, QStringLiteral("jjxh = 'ab' AND shuliang = '5'"));
            };
        }
        doors << typed;

        if (c.importBox) {
            Door import;
            import.name = QStringLiteral("导入");
            import.table = c.workTable;
            import.event = QStringLiteral("INSERT");
            const QString no = storedListNo(c.importFlag, c.lens);
            import.prepare = [grid, list, no](QWidget *, QString &) {
                if (grid)
                    lensCells(grid, {}, false);
                else
                    frameClass(list);
                vextest::type(grid ? grid->Edit_drddbh : list->Edit_drddbh, no);
            };
            import.drive = [](QWidget *w, bool answer) {
                if (answer)
                    ui::Script::current()->answer(true);
                vextest::click(w, QStringLiteral("BitBtn_dr"));
            };
            const QString imported = c.lens ? QStringLiteral("jsds = '1.00' AND s0050 = '2'") : QStringLiteral("jjxh = 'ab'");
            import.stored = [g, c, imported](const QSqlDatabase &, const QString &) {
                return workRows(g, c.workTable, imported);
            };
            doors << import;
        }

        if (list) {
            // 增一行 writes the row typed before it adds the next.
            Door add;
            add.name = QStringLiteral("增一行");
            add.table = c.workTable;
            add.event = QStringLiteral("INSERT");
            const auto typeRow = [list] {
                const int r = list->ADOQ1->currentRow();
                const char *fields[] = {"jjxh", "kuangjia", "sehao", "shuliang", "danjia"};
                const char *values[] = {"ab", "全框", "C1", "4", "50"};
                for (int i = 0; i < 5; ++i)
                    list->ADOQ1->setValue(r, QLatin1String(fields[i]), QString::fromUtf8(values[i]));
            };
            add.prepare = [list, typeRow](QWidget *, QString &) {
                frameClass(list);
                vextest::click(list, QStringLiteral("Button_add"));
                typeRow();
            };
            add.drive = [](QWidget *w, bool) { vextest::click(w, QStringLiteral("Button_add")); };
            add.stored = [g, c](const QSqlDatabase &, const QString &) {
                return workRows(g, c.workTable, QStringLiteral("jjxh = 'ab'"));
            };
            // A row whose write never reached the server left the list with the rows read again: typed again into
            // the new row.
            add.again = [list, typeRow](QWidget *) {
                if (list->ADOQ1->currentRow() >= 0 && list->ADOQ1->value(QStringLiteral("jjxh")).toString().isEmpty())
                    typeRow();
            };
            doors << add;

            // 检验 writes the rim type codes it derives into the rows.
            Door check;
            check.name = QStringLiteral("检验");
            check.table = c.workTable;
            check.event = QStringLiteral("UPDATE");
            check.prepare = [list](QWidget *, QString &) { frameRows(list, {QStringLiteral("ab|全框|C1|4|50")}); };
            check.drive = [](QWidget *w, bool) { vextest::click(w, QStringLiteral("Button4")); };
            check.stored = [g, c](const QSqlDatabase &, const QString &) {
                return workRows(g, c.workTable, QStringLiteral("kuangjiabh IS NOT NULL AND kuangjiabh <> ''"));
            };
            doors << check;
        }
        return doors;
    }

    void SetUp() override
    {
        FlowTest::SetUp();
        goods(Frame, "06");
        goods(Frame2, "06");
        // Stock for the heads, grids and lists that take goods out of the room.
        for (const QString &g : {L1, L2, Frame, Frame2})
            receive(QStringLiteral("K1"), g, QStringLiteral("100"), QStringLiteral("10"));
    }

    // Runs the door in `w` under `fault`: what the set holds is counted from where the door was made ready. A retry
    // types again what the door's reenter types.
    void run(QWidget *w, const Door &d, vextest::CommitFault fault)
    {
        vextest::FaultyOffice office(*set_);
        run(w, d, fault, office);
    }
    // As run, through an office the window was opened in (its rows read through the office's connection).
    void run(QWidget *w, const Door &d, vextest::CommitFault fault, vextest::FaultyOffice &office)
    {
        QString key;
        int before = 0, presses = 0;
        vextest::WriteDoor row{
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
        if (d.again)
            row.again = [&] { d.again(w); };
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
            // A number is drawn in a COMMIT of its own on SQLite only: PostgreSQL draws it in one statement, which
            // no COMMIT follows.
            if (d.name == kNewNumber && db::engineOf(db()) != db::Engine::SQLite)
                continue;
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

// The doors of every lens grid and goods list a product head opens from its batch buttons, each opened from its head
// as the clerk opens it: the submit, 新生成表, the cells or row typed and left (written as the grid leaves the row), the
// 导入 of a stored list where the window has one, and a goods list's 增一行 and 检验. A store-side submit is driven
// over the bill the grid or list stored before (a new bill would draw its number first, a write of its own): a second
// goods added to it is what it stores.
TEST_F(OpticalWriteFaults, GridAndListDoorsTellWhatTheSetHolds)
{
    // The stored lists the 导入 doors take over: for each list flag a lens list of class 01 with the cell 1.00 / -0.50
    // of 2, and a frame list of class 06 with a row of 4 of model ab.
    for (const QString &flag : {QStringLiteral("1"), QStringLiteral("2")}) {
        for (const bool lens : {true, false}) {
            const QString no = storedListNo(flag, lens);
            vextest::seed(db(), "INSERT INTO buhuo_bill (bill_id, flag, plbz, plclass_id, room_id, provide_id, input_date) "
                                "VALUES (?, ?, '1', ?, 'K1', '100000007', '2026-03-01 10:00:00')",
                          {no, flag, lens ? QStringLiteral("01") : QStringLiteral("06")});
            if (lens)
                vextest::seed(db(), "INSERT INTO buhuo_jptypetmp (bill_id, room_id, jsds, s0050) VALUES (?, 'K1', '1.00', '2')",
                              {no});
            else
                vextest::seed(db(), "INSERT INTO buhuo_jjtypetmp (bill_id, room_id, jjxh, kuangjia, sehao, shuliang) "
                                    "VALUES (?, 'K1', 'ab', '全框', 'C1', '4')",
                              {no});
        }
    }
    const QList<Child> children = batchChildren();
    QStringList opened;
    for (const Child &c : children)
        opened << c.cls;
    // Each design of the three kinds of head: receipt, return and order.
    for (const char *cls : {"TForm_plrk", "TForm_plrk_jj", "TForm_pljpth", "TForm_pljjth", "TForm_cjzf_jp", "TForm_cjzf_jj"})
        EXPECT_TRUE(opened.contains(QLatin1String(cls))) << cls << " is opened by no head: " << opened.join(' ').toStdString();
    for (const Child &c : children) {
        for (const QString &name : doorNames(c)) {
            for (vextest::CommitFault f : vextest::commitFaults()) {
                SCOPED_TRACE((c.cls + QLatin1Char(' ') + name + QStringLiteral(" from ") + c.head + QLatin1Char(' ') +
                              c.button)
                                 .toStdString());
                // The windows read their rows through the office's connection, as the rows they write.
                vextest::FaultyOffice office(*set_);
                within<BillHeadWindow>(menuPath(c.head), [&](BillHeadWindow *w) {
                    fillHead(w, QStringLiteral("K1"), QStringLiteral("明光"));
                    act<optical::BatchWindow>([&](optical::BatchWindow *g) {
                        for (const Door &d : childDoors(c, g))
                            if (d.name == name)
                                run(g, d, f, office);
                    });
                    press(w, c.button);
                });
            }
        }
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    expectClean();
    vextest::expectListedWindowsDriven();
}
// The product picker that 向厂家退货配货单 opens with 选择产品: its 查询 fills its search list with the goods the room
// holds, ticking 全选 marks them all and 加入 adds the marked goods to the chosen list, each stored once however its
// COMMIT ended. Each door is driven in a picker of its own, made ready by the doors before it.
TEST_F(OpticalWriteFaults, ThePickerSearchTellsWhatTheSetHolds)
{
    struct PickerDoor {
        const char *name, *table, *event, *sql;
        std::function<void(TForm_thcpxz *)> write;
    };
    const PickerDoor doors[] = {
        {"查询", "material_query", "INSERT", "SELECT COUNT(*) FROM material_query WHERE material_id = ?",
         [](TForm_thcpxz *p) { vextest::press(p->BitBtn_query); }},
        // Ticked again by a clerk who finds it ticked and the goods not marked.
        {"全选", "material_query", "UPDATE", "SELECT COUNT(*) FROM material_query WHERE material_id = ? AND selflag = 1",
         [](TForm_thcpxz *p) {
             if (p->CheckBox1->isChecked())
                 vextest::press(p->CheckBox1);
             vextest::press(p->CheckBox1);
         }},
        {"加入", "material_selectmid", "INSERT", "SELECT COUNT(*) FROM material_selectmid WHERE material_id = ?",
         [](TForm_thcpxz *p) { vextest::press(p->BitBtn_insert); }},
    };
    for (size_t at = 0; at < std::size(doors); ++at) {
        const PickerDoor &door = doors[at];
        for (vextest::CommitFault f : vextest::commitFaults()) {
            vextest::FaultyOffice office(*set_);
            vextest::inMenuWindow(QStringLiteral("N117"), [&](QWidget *w) {
                for (const auto &[box, text] : {std::pair{"Edit_kfbh", "K1"}, {"Edit_kfname", "总仓"},
                                                {"Edit_dwbh", "100000007"}, {"Edit_dwname", "明光镜片"}, {"Edit_jsr", "李四"}}) {
                    auto *e = w->findChild<QLineEdit *>(QLatin1String(box));
                    ASSERT_NE(e, nullptr) << box;
                    e->setText(QString::fromUtf8(text));
                }
                script().modal([&](QDialog *d) {
                    auto *p = dynamic_cast<TForm_thcpxz *>(d);
                    ASSERT_NE(p, nullptr);
                    // The rows of the lens L1 that the door adds, counted from where it was made ready.
                    const auto counted = [&] { return count(db(), QLatin1String(door.sql), {L1}); };
                    int before = 0;
                    const vextest::WriteDoor row{QString::fromUtf8(door.name),
                                                 [&] {
                                                     ui::Script s;
                                                     for (size_t i = 0; i < at; ++i)
                                                         doors[i].write(p);
                                                     before = counted();
                                                 },
                                                 QLatin1String(door.table),
                                                 QLatin1String(door.event),
                                                 [&] { door.write(p); },
                                                 [&] { return QString::number(counted() - before); },
                                                 QStringLiteral("0"),
                                                 QStringLiteral("1")};
                    vextest::runDoor(office, row, f);
                    d->reject();
                });
                vextest::click(w, QStringLiteral("Button5"));
            });
        }
    }
    EXPECT_EQ(script().unexpected(), QStringList());
}

} // namespace
