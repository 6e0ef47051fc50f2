#include "tests/support/write_doors.h"
#include "common/forms.h"
#include "common/menumodel.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"
#include "tests/support/door_windows.h"
#include "tests/support/refusing_commit.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <gtest/gtest.h>

namespace vextest {

namespace {

const char *toldName(Told t)
{
    switch (t) {
    case Told::NotSaved:
        return "not saved";
    case Told::Unknown:
        return "unknown";
    case Told::Saved:
        return "saved";
    }
    return "";
}

// The door under a fault that arm sets and disarm takes away.
void run(const WriteDoor &door, CommitFault fault, const std::function<void()> &arm,
         const std::function<void()> &disarm, const std::function<bool()> &struck)
{
    SCOPED_TRACE(door.name.toStdString() + ", " + faultName(fault));
    ui::Script &script = *ui::Script::current();
    door.prepare();
    ASSERT_EQ(door.stored(), door.before);
    arm();
    script.clear();
    door.write();
    EXPECT_TRUE(struck());
    EXPECT_STREQ(toldName(toldAs(script.texts())), toldName(toldFor(fault)))
        << script.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(door.stored(), storedAfter(fault) ? door.after : door.before);
    // Pressed again, on what the window shows now: the write is stored once.
    disarm();
    script.clear();
    door.write();
    EXPECT_EQ(door.stored(), door.after) << "pressed again: " << script.texts().join(QLatin1Char('|')).toStdString();
}

} // namespace

void press(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    drove(button);
    if (button->isEnabled())
        button->click();
}

void confirm(QAbstractButton *button)
{
    ui::Script::current()->answer(true);
    press(button);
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
