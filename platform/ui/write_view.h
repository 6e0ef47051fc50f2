// How a window shows what one of its writes did: the one helper every window that writes uses.
//
// A store's write (a db::Write inside it) answers saved, refused, failed or unknown (db::WriteOutcome); the window
// shows that answer and never works it out:
//   - refused: the refusal in its box, the focus on the box it names (nothing was saved);
//   - failed: the window's own failure text and the cause (nothing was saved);
//   - unknown: the COMMIT's answer was lost, so the write may be stored: the text says so, the entry the user typed
//     is cleared (taken again it could be written twice), and the data is read again before the next action;
//   - saved: what shows the write (a list read again) through db::Write::afterSaved, then the window's saved text
//     over it; a failure of the showing says db::kSavedNotShown after the saved text, never that the write failed.
//
//   ui::WriteView view_{this, [this] { readList(); }, [this] { clearBoxes(); }};
//   void TForm_x::BitBtn_addClick()
//   {
//       if (!view_.readIfDue())
//           return;
//       view_.write([&] { store.add(record); }, {.failed = "数据插入失败！", .saved = "数据插入成功！"},
//                   [&] { readList(); });
//   }
#pragma once
#include "platform/db/write.h"
#include "platform/ui/ui.h"

#include <QPointer>
#include <functional>

namespace ui {

// What a window says of one write; the caption is that of its boxes (empty: a plain box).
struct WriteTexts {
    QString failed{};        // said before the cause when nothing was saved ("数据插入失败！"); empty: the cause alone
    QString saved{};         // said once the write is saved, after what shows it (empty: nothing)
    QString caption = kInfo; // the boxes' caption; empty: a plain box with the program title
    RefusalBox refusalBox = RefusalBox::Information;
};

// The text said before the next action of a window whose data was read again after an unknown or unshown write.
inline const QString kReadAgain = QStringLiteral("数据已重新读出，请核对后再操作");

class WriteView {
public:
    // `reload` reads the window's data as stored (throws db::Error when it cannot); `clearEntry` empties what the
    // user typed for the write; `readAgain` is said when the data was read again before an action; `notRead`, when
    // given, is said before the cause when it could not be read (empty: the cause alone).
    WriteView(QWidget *window, std::function<void()> reload, std::function<void()> clearEntry = {},
              QString readAgain = kReadAgain, QString notRead = {});

    // Runs a store's write (which throws as db::Write::run does) and shows what it did. True when saved.
    bool write(const std::function<void()> &write, const WriteTexts &texts, const std::function<void()> &shown = {});
    // Runs a write whose refusal or failure the window shows as it shows its other errors (thrown on); an unknown
    // outcome is shown as write() shows it. True when saved.
    bool writeTellingUnknown(const std::function<void()> &write);
    // Shows an outcome the window already has (it looked at it first for a case of its own).
    bool show(const db::WriteOutcome &written, const WriteTexts &texts, const std::function<void()> &shown = {});

    // Before an action: true when the data on show is as stored. Otherwise reads it again and says so (or why it
    // could not be read) and returns false: the action was chosen on what the window showed before.
    bool readIfDue();
    bool due() const { return due_; }
    // The data is to be read again before the next action (a window whose own read failed after a write); false: the
    // window has just read it, or shows none (a new bill).
    void setDue(bool due = true) { due_ = due; }

    // The unknown outcome's handling alone: `e` is the CommitUnknown error.
    void unknown(const db::Error &e, const QString &caption = kInfo);
    // A saved write's showing alone: runs `shown`; when it fails, says so and reads again before the next action.
    bool showSaved(const std::function<void()> &shown, const QString &caption = kInfo);

private:
    void say(const QString &caption, const QString &text) const;
    void clearEntry() const;
    // A saved write whose showing failed: says so and reads again before the next action.
    void notShownSaved(const QString &caption);

    QPointer<QWidget> window_;
    std::function<void()> reload_;
    std::function<void()> clearEntry_;
    QString readAgain_;
    QString notRead_;
    bool due_ = false;
};

} // namespace ui
