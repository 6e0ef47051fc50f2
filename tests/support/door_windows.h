// Which back-office windows the door tables run, and the record of the writes windows make.
//
// Every write of a listed window is a row of the door table named with it, run under each fault of commitFaults().
// The registry's coverage test (tests/shell) reads the list; each door table keeps it true, ending with
// expectListedWindowsDriven(), which fails when a window the list gives the table made none of its rows' own writes.
//
//   TEST_F(MasterWriteDoors, EachWriteUnderEachCommitFault)
//   {
//       … every row through vextest::runDoor …
//       vextest::expectListedWindowsDriven();
//   }
//
// The record: every db::Write a test program runs while the test drives a control (click, press, type, choose, a
// key) is the write of that control's window, "window<TAB>control". A door row's own write is the one its press under
// a refused COMMIT met (runDoor, runRefusedDoor): only that write counts as made by a door row; the others a row's
// press or making ready runs are writes like any test's. The record keeps too where each write was made (its site,
// write_sites.h, as "file:line"), in any thread: "site<TAB>file:line", and "row site<TAB>file:line" for a row's own
// write and the writes nested in it. With VEX_WRITE_RECORD naming a folder, each program keeps what its tests
// recorded in <folder>/<program>.<engine>.txt, the engine its account sets were on (recordEngine: SQLite, or
// PostgreSQL when VEX_TEST_PG is set), each line "test<TAB>row|write<TAB>window<TAB>control" or
// "test<TAB>site|row site<TAB>file:line"; a run of some of its tests replaces only their lines of that engine. The
// coverage test reads the folder: every write a window made must be some door row's own write too, and every write
// site of the product must run as one.
#pragma once
#include "platform/db/db.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace vextest {

// The name of an engine in the record's file names: "sqlite", "postgresql".
QString recordEngine(db::Engine engine);

struct DoorWindow {
    const char *window; // the registered class name the menus and the kind registry open
    const char *table;  // the door table's test, "Suite.Test"
};
const std::vector<DoorWindow> &doorWindows();
// The listed windows (of any table).
QStringList coveredWindows();

// Every window doorWindows() gives the running test made the own write of one of its rows.
void expectListedWindowsDriven();

// The name the record gives the window holding `widget`: the registered name of the nearest window that has one (its
// class's, or the object name's of a class registered under several names), qualified by the class's namespace.
QString recordedWindow(const QWidget *widget);

// While it lives, writes made are those of `control`'s window, pressed through `control` (the innermost one counts).
class Driving {
public:
    explicit Driving(const QWidget *control);
    ~Driving();
    Driving(const Driving &) = delete;
    Driving &operator=(const Driving &) = delete;
};

// While it lives, the writes made are a door row's press; writes() counts those made so far. With `commitRefused`
// the press meets the refused COMMIT of refuseAtCommit (refusing_commit.h), and the write it refuses is the row's own.
class RowWrite {
public:
    explicit RowWrite(bool commitRefused);
    ~RowWrite();
    RowWrite(const RowWrite &) = delete;
    RowWrite &operator=(const RowWrite &) = delete;
    int writes() const;
private:
    int before_;
    bool refusing_;
};

// What the running test recorded so far, as the lines of the program's record.
QStringList recordedLines();
// Of record lines, the writes no door row made as its own: for each "window<TAB>control", a test that made it
// ("program test" where a line starts with its program's name).
QMap<QString, QString> writesWithoutDoorRows(const QStringList &lines);

// Starts the record (main() calls it before the tests run).
void recordWrites();
// Observes the writes for the record again, after a test that put an observer of its own in its place.
void observeWrites();

} // namespace vextest
