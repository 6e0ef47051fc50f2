// One write made in an open window under one way its COMMIT goes wrong, for the tables that run every write door
// under each of commitFaults(): what the user is told, what is stored, and that one retry (after disarm, and after
// the window's read-again where it asks for one) stores the write exactly once.
#pragma once
#include "tests/support/commit_faults.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ui {
class Script;
}

namespace vextest {

struct FaultedWrite {
    QWidget *window = nullptr;
    QString button;                    // the control that makes the write
    std::function<void()> enter;       // makes the write ready, the first time
    std::function<bool()> again;       // makes it ready for the retry; false when there is nothing left to write
    QList<bool> answers;               // the window's questions, answered for each press of the button
    QString table, event;              // what the write's COMMIT stores
    std::function<int()> stored;       // counts the write's record
    std::function<QStringList()> said; // what the window shows of the write in itself (a message panel), if any
    int storedCount = 1;               // the count once the write is stored
};

// Runs the write under the fault (the office armed just before the button is pressed) and checks it; the messages
// are the script's (cleared first).
void runUnderFault(FaultyOffice &office, CommitFault fault, ui::Script &script, const FaultedWrite &write);

} // namespace vextest
