// Which back-office windows the door tables run: every write of a listed window is a row of the door table named with
// it, run under each fault of commitFaults(). The registry's coverage test (tests/shell) reads the list; each door
// table keeps it true, ending with expectListedWindowsDriven(), which fails when a window the list gives the table
// was not driven by it.
//
//   TEST_F(MasterWriteDoors, EachWriteUnderEachCommitFault)
//   {
//       … every row through runUnderFault / runDoor / a runner of its own calling vextest::drove(window) …
//       vextest::expectListedWindowsDriven();
//   }
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace vextest {

struct DoorWindow {
    const char *window; // the registered class name the menus and the kind registry open
    const char *table;  // the door table's test, "Suite.Test"
};
const std::vector<DoorWindow> &doorWindows();
// The listed windows (of any table).
QStringList coveredWindows();

// Records that the running test made a write in the window holding `widget` (a window or one of its controls): the
// registered name of the nearest window that has one.
void drove(const QWidget *widget);
// Every window doorWindows() gives the running test was driven in it.
void expectListedWindowsDriven();

} // namespace vextest
