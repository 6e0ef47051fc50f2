// The master-record editor every master window is built on: a tree of groups and their items ("code|name"), an
// entry panel whose boxes it clears, the 增加/保存/删除 buttons with the window's states, and the messages that
// report a save or a delete.
#pragma once
#include "masterdata/goods_store.h"
#include "masterdata/record_save.h"
#include "platform/ui/write_view.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace masterdata {

// A top node of the tree (a category, a store type, or the one root of a partner list) and its items.
struct TreeGroup {
    QString code;
    QString text;
    QList<TreeItem> items;
    // Its items are read when the group is first opened (through the editor's item source), not given here; the
    // group shows that it can be opened while it has items to read.
    bool itemsWhenOpened = false;
};

class MasterEditor : public QObject {
    Q_OBJECT
public:
    MasterEditor(QWidget *window, QTreeWidget *tree, QPushButton *add, QPushButton *save, QPushButton *del);

    // The three buttons' states; a null pointer leaves that button as it is.
    enum Keep { Off = 0, On = 1, Unchanged = 2 };
    void setButtons(Keep add, Keep save, Keep del);
    // Whether 保存 adds a new record (after 增加) or changes the loaded one.
    bool isNew() const { return isNew_; }
    void setNew(bool n) { isNew_ = n; }
    // The stamp of the loaded record, read with it: its save is refused when another workstation saved it since.
    const db::RowStamp &stamp() const { return stamp_; }
    void setStamp(const db::RowStamp &s) { stamp_ = s; }

    // Rebuilds the tree: one node per group, "code|name" items under it.
    void setTree(const QList<TreeGroup> &groups, bool expandFirst = false);
    // Reads the items of a group that takes them when it is opened (by its code).
    void setItemSource(std::function<QList<TreeItem>(const QString &groupCode)> source)
    {
        itemSource_ = std::move(source);
    }
    // Boxes the entry panel clears (line edits to "", lists to no choice, or to their initial entry).
    void addBoxes(const QList<QWidget *> &boxes);
    void clearBoxes();

    // Reports a save: true when the record is stored (the success text, or the new code when the shown one was
    // taken); false when no row changed (another company's record), with its message. A refused save never gets
    // here: the store threw db::Refusal and the window showed it.
    static bool reportSave(const SaveResult &r, const QString &okCaption, const QString &okText);
    // Reports a delete the same way: deleted is the store's answer (false: no row was deleted).
    static bool reportDelete(bool deleted, const QString &okCaption, const QString &okText);

    // What the window reads again when a write's outcome is unknown or its showing failed (the tree and the record
    // on show); the entry boxes are cleared then.
    void setReload(std::function<void()> reload) { reload_ = std::move(reload); }
    // At the start of a handler that writes: false when the data had to be read again first.
    bool readIfDue() { return view_.readIfDue(); }
    ui::WriteView &view() { return view_; }
    // A save shown through the window's write view: refused, failed (texts.failed and the cause) and unknown as it
    // shows them; for a stored save `shown` (what shows it) through db::Write::afterSaved, then its report
    // (reportSave with texts.saved, or the new code) over it. The result when the record is stored. A window whose
    // report comes before what shows the save passes SavedTold::BeforeShowing.
    enum class SavedTold { AfterShowing, BeforeShowing };
    std::optional<SaveResult> save(const std::function<SaveResult()> &save, const ui::WriteTexts &texts,
                                   const std::function<void(const SaveResult &)> &shown = {},
                                   SavedTold told = SavedTold::AfterShowing);
    // A delete the same way; `failed` holds the failure text of each step of a DeleteStepError (the last one
    // standing for the steps beyond), the first for any other failure. True when the record is gone.
    bool remove(const std::function<bool()> &remove, const QStringList &failed, const ui::WriteTexts &texts,
                const std::function<void()> &shown = {});

signals:
    void itemChosen(const QString &code);
    void groupChosen(const QString &code);
    void emptyTreeClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillGroup(QTreeWidgetItem *group);

    QWidget *window_;
    QTreeWidget *tree_;
    QPushButton *add_, *save_, *del_;
    QList<QWidget *> boxes_;
    bool isNew_ = false;
    db::RowStamp stamp_;
    std::function<QList<TreeItem>(const QString &)> itemSource_;
    std::function<void()> reload_;
    ui::WriteView view_;
};

// The code before the "|" of a tree node's text.
QString codeOf(const QString &nodeText);

// Runs a guarded delete (deleteGuarded) and says what it did; a failure's text is the one `failed` holds for its
// step (DeleteStepError; the last text stands for the steps beyond it, the first for any other failure).
struct DeleteOutcome {
    db::WriteOutcome written;
    QString failed;
};
DeleteOutcome runDelete(const std::function<void()> &remove, const QStringList &failed);

// The partner windows' delete: asks first, then runs the store's remove through the editor; a refusal is shown as a
// warning, a failure as "事物执行不成功！", then `shown` and the outcome as reportDelete shows it. True when the
// record is gone.
bool askAndDeletePartner(MasterEditor &editor, const std::function<bool()> &remove,
                         const std::function<void()> &shown);

// The partner windows' save through the editor: a failure says "保存失败！"; `shown`, then the outcome as reportSave
// shows it ("保存成功！"). The result when the record is stored, nothing otherwise.
std::optional<SaveResult> savePartner(MasterEditor &editor, const std::function<SaveResult()> &save,
                                      const std::function<void(const SaveResult &)> &shown);

} // namespace masterdata
