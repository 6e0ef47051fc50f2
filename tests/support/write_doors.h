// A table of a window's write doors, each run under every COMMIT fault of commit_faults.h:
//
//   const std::vector<vextest::WriteDoor> doors = {
//       {"payment add", [&] { open a fresh bill, type the entry }, "owe_money_list", "INSERT",
//        [&] { vextest::press(w->BitBtn_add); }, [&] { return paymentsOfTheBill(); }, "0|0", "1|123.45"},
//   };
//   for (const vextest::WriteDoor &door : doors)
//       for (vextest::CommitFault f : vextest::commitFaults())
//           vextest::runDoor(office, door, f);
//
// runDoor prepares the door, breaks the next COMMIT of its write, and checks what the window said (toldFor), what is
// stored (storedAfter), and that one press again once the fault is gone leaves the write stored exactly once.
#pragma once
#include "tests/support/commit_faults.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

class QAbstractButton;
class QWidget;

namespace vextest {

struct WriteDoor {
    QString name;
    std::function<void()> prepare; // brings a window up to the write on data of its own (the entry typed)
    QString table, event;          // the COMMIT to break: one that writes event into table
    std::function<void()> write;   // the press that writes, with its question answered
    std::function<QString()> stored; // what the write leaves in the database
    QString before, after;           // stored() before the write, and once it is stored
};

// A press as the user makes it: a disabled button is not pressed (a window that closed a write to the bill it read
// again is pressed in vain).
void press(QAbstractButton *button);
// A press whose question the user answers 是 (the current message script takes the answer).
void confirm(QAbstractButton *button);

void runDoor(FaultyOffice &office, const WriteDoor &door, CommitFault fault);

// Opens the window of a main-menu entry ("N24") through the form registry in the entry's show mode, as the menu does,
// runs drive on it while it is shown, then closes it.
void inMenuWindow(const QString &menuItem, const std::function<void(QWidget *)> &drive);
// A door writing a file of its own program over SQLite (a workstation's settings): its COMMIT refused, on db.
void runRefusedDoor(const QSqlDatabase &db, const WriteDoor &door);

} // namespace vextest
