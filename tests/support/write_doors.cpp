#include "tests/support/write_doors.h"
#include "common/forms.h"
#include "common/menumodel.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"
#include "tests/support/door_windows.h"
#include "tests/support/refusing_commit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace vextest {

namespace {

// One press of a door's write, on a script of its own.
struct Pressed {
    Told told = Told::Saved;
    QString said;           // every text it showed, for a failure's message
    QStringList unexpected; // questions and windows it left unanswered
    bool readAgain = false; // the window read its data again first, and said so
    int writes = 0;         // the db::Writes it ran
};

// `refused`: the press meets the refused COMMIT of the row's fault.
Pressed pressOnce(const WriteDoor &door, bool refused)
{
    ui::Script script;
    const RowWrite row(refused);
    door.write();
    const QStringList panel = door.said ? door.said() : QStringList();
    Pressed p;
    p.told = toldAs(toldTexts(script) + panel);
    p.said = (script.texts() + panel).join(QStringLiteral(" | "));
    p.unexpected = script.unexpected();
    for (const QString &t : script.texts())
        p.readAgain = p.readAgain || t.contains(QStringLiteral("已重新读出"));
    p.writes = row.writes();
    return p;
}

// The door under a fault that arm sets and disarm takes away.
void run(const WriteDoor &door, CommitFault fault, const std::function<void()> &arm,
         const std::function<void()> &disarm, const std::function<bool()> &struck)
{
    SCOPED_TRACE(door.name.toStdString() + ", " + faultName(fault));
    door.prepare();
    ASSERT_EQ(door.stored(), door.before);
    arm();
    const Pressed first = pressOnce(door, fault == CommitFault::Refused);
    EXPECT_TRUE(struck()) << first.said.toStdString();
    EXPECT_GT(first.writes, 0) << "the press made no write: " << first.said.toStdString();
    EXPECT_STREQ(toldName(first.told), toldName(toldFor(fault))) << first.said.toStdString();
    EXPECT_EQ(door.stored(), storedAfter(fault) ? door.after : door.before) << first.said.toStdString();
    EXPECT_EQ(first.unexpected, QStringList());
    // Pressed again, on what the window shows now: the write is stored once.
    disarm();
    Pressed again = pressOnce(door, false);
    if (again.readAgain)
        again = pressOnce(door, false);
    if (door.again && door.stored() == door.before) {
        door.again();
        again = pressOnce(door, false);
    }
    EXPECT_EQ(door.stored(), door.after) << "pressed again: " << again.said.toStdString();
    EXPECT_EQ(again.unexpected, QStringList());
}

} // namespace

void press(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    const Driving driving(button);
    if (button->isEnabled())
        button->click();
}

void confirm(QAbstractButton *button)
{
    answer(true);
    press(button);
}

void answer(bool yes) { ui::Script::current()->answer(yes); }

void key(QWidget *control, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    ASSERT_NE(control, nullptr);
    const Driving driving(control);
    QTest::keyClick(control->focusProxy() ? control->focusProxy() : control, key, modifiers);
    QCoreApplication::processEvents();
}

void runDoor(FaultyOffice &office, const WriteDoor &door, CommitFault fault)
{
    run(door, fault, [&] { office.arm(fault, door.table, door.event); }, [&] { office.disarm(); },
        [&] { return office.struck(); });
    // A line the fault dropped and no press has met since is found lost and made anew, as the next action does, so
    // the next door starts on a working line.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db::scalar(office.connection(), QStringLiteral("SELECT 1"));
            return;
        } catch (const db::Error &) {
        }
    }
}

void runDoors(FaultyOffice &office, const std::vector<WriteDoor> &doors)
{
    for (const WriteDoor &door : doors)
        for (const CommitFault f : commitFaults())
            runDoor(office, door, f);
}

void inMenuWindow(const QString &menuItem, const std::function<void(QWidget *)> &drive)
{
    const menus::Item *item = menus::find(menuItem);
    ASSERT_NE(item, nullptr) << menuItem.toStdString();
    if (item->show == menus::Show::Modal) {
        bool shown = false;
        ui::Script::current()->modal([&](QDialog *dlg) {
            shown = true;
            drive(dlg);
            dlg->reject();
        });
        forms::open(item->formClass, nullptr, forms::ShowMode::Modal);
        EXPECT_TRUE(shown) << menuItem.toStdString();
        return;
    }
    QPointer<QWidget> w = forms::open(item->formClass, nullptr, forms::ShowMode::Modeless);
    ASSERT_NE(w, nullptr) << menuItem.toStdString();
    drive(w);
    delete w.data();
}

void runRefusedDoor(const QSqlDatabase &db, const WriteDoor &door)
{
    bool refusing = false;
    run(door, CommitFault::Refused,
        [&] {
            refuseAtCommit(db, door.table, door.event);
            refusing = true;
        },
        [&] {
            stopRefusing(db, door.table, door.event);
            refusing = false;
        },
        [] { return true; });
    if (refusing)
        stopRefusing(db, door.table, door.event);
}

} // namespace vextest
