// A table of a window's write doors, each run under every COMMIT fault of commit_faults.h:
//
//   const std::vector<vextest::WriteDoor> doors = {
//       {"payment add", [&] { open a fresh bill, type the entry }, "owe_money_list", "INSERT",
//        [&] { vextest::press(w->BitBtn_add); }, [&] { return paymentsOfTheBill(); }, "0|0", "1|123.45"},
//   };
//   vextest::runDoors(office, doors);
//
// runDoor prepares the door, breaks the next COMMIT of its write, presses, and checks what the window said (toldAs
// against toldFor), what is stored (storedAfter), that the press made a db::Write, and that a press again once the
// fault is gone leaves the write stored exactly once (a window that read its data again first, and said so, is
// pressed once more; a write found not stored then is made ready again, `again`, and pressed). Each press runs on a script of its own: the write answers its questions through
// ui::Script::current() (vextest::answer, confirm), an answer its press left unasked is dropped with it, and a
// question or window it did not answer fails the row.
#pragma once
#include "tests/support/commit_faults.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <utility>
#include <vector>

class QAbstractButton;
class QWidget;

namespace vextest {

struct WriteDoor {
    WriteDoor(QString name, std::function<void()> prepare, QString table, QString event, std::function<void()> write,
              std::function<QString()> stored, QString before, QString after)
        : name(std::move(name)), prepare(std::move(prepare)), table(std::move(table)), event(std::move(event)),
          write(std::move(write)), stored(std::move(stored)), before(std::move(before)), after(std::move(after))
    {
    }
    QString name;
    std::function<void()> prepare; // brings a window up to the write on data of its own (the entry typed)
    QString table, event;          // the COMMIT to break: one that writes event into table
    std::function<void()> write;   // the press that writes, with its questions answered
    std::function<QString()> stored; // what the write leaves in the database
    QString before, after;           // stored() before the write, and once it is stored
    // What the window shows of the write in itself (a message panel), told with its boxes; none when empty.
    std::function<QStringList()> said;
    // The write made ready again by a user who, the fault gone, finds it not stored (the window cleared an entry whose
    // outcome it could not know); none when empty.
    std::function<void()> again;
};

// A press as the user makes it: a disabled button is not pressed (a window that closed a write to the bill it read
// again is pressed in vain).
void press(QAbstractButton *button);
// A press whose question the user answers 是 (the current message script takes the answer).
void confirm(QAbstractButton *button);
// The answer to the next question of the press under way.
void answer(bool yes = true);
// A key the user presses in a control (a control whose focus goes to another, a grid to its view, takes it there),
// with the events it leaves run.
void key(QWidget *control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

void runDoor(FaultyOffice &office, const WriteDoor &door, CommitFault fault);
// Each door under each fault of commitFaults().
void runDoors(FaultyOffice &office, const std::vector<WriteDoor> &doors);

// Opens the window of a main-menu entry ("N24") through the form registry in the entry's show mode, as the menu does,
// runs drive on it while it is shown, then closes it.
void inMenuWindow(const QString &menuItem, const std::function<void(QWidget *)> &drive);
// A door writing a file of its own program over SQLite (a workstation's settings): its COMMIT refused, on db.
void runRefusedDoor(const QSqlDatabase &db, const WriteDoor &door);

} // namespace vextest
