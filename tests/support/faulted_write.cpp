/*
 * Drives one window write under an armed COMMIT fault and checks what the user is told and what is
 * stored. It then disarms the fault and retries until the write is stored exactly once. told()
 * joins the script's boxes with the window's own messages, and retry() answers the window's
 * questions again before each press.
 */
#include "tests/support/faulted_write.h"
#include "platform/ui/ui.h"
#include "platform/ui/write_view.h"
#include "tests/support/door_windows.h"
#include "tests/support/support.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace vextest {

namespace {

// The messages of the write: the script's boxes and what the window shows in itself.
QStringList told(const ui::Script &script, const FaultedWrite &write)
{
    return script.texts() + (write.said ? write.said() : QStringList());
}

QString said(const ui::Script &script, const FaultedWrite &write)
{
    return told(script, write).join(QStringLiteral(" | "));
}

// Presses the button when the retry has something to write and the window lets it.
void retry(ui::Script &script, const FaultedWrite &write)
{
    auto *b = find<QPushButton>(write.window, write.button);
    if (!write.again() || !b || !b->isEnabled())
        return;
    for (bool a : write.answers)
        script.answer(a);
    click(b);
}

} // namespace

void runUnderFault(FaultyOffice &office, CommitFault fault, ui::Script &script, const FaultedWrite &write)
{
    drove(write.window);
    const int before = write.stored();
    // A write whose stored count is 0 starts from one record and ends with none; any other write
    // starts from none.
    const int notStored = write.storedCount ? 0 : 1;
    ASSERT_EQ(before, notStored) << "the record before the write";
    script.clear();
    write.enter();
    for (bool a : write.answers)
        script.answer(a);
    // The fault is armed only after enter() and the answers, so it strikes the button's COMMIT and
    // not a write made while getting ready.
    office.arm(fault, write.table, write.event);
    click(write.window, write.button);
    EXPECT_TRUE(office.struck());
    EXPECT_EQ(toldAs(told(script, write)), toldFor(fault)) << said(script, write).toStdString();
    EXPECT_EQ(write.stored(), storedAfter(fault) ? write.storedCount : notStored);

    office.disarm();
    script.clear();
    retry(script, write);
    // A window that asks to read again after the fault gets one more retry, from a cleared script,
    // before the count is checked.
    if (script.texts().contains(ui::kReadAgain)) {
        script.clear();
        retry(script, write);
    }
    EXPECT_EQ(write.stored(), write.storedCount) << said(script, write).toStdString();
    EXPECT_TRUE(script.unexpected().isEmpty()) << said(script, write).toStdString();
}

} // namespace vextest
