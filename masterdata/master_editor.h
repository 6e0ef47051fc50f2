// The master-record editor every master window is built on: a tree of groups and their items ("code|name"), an
// entry panel whose boxes it clears, the 增加/保存/删除 buttons with the window's states, and the messages that
// report a save or a delete.
#pragma once
#include "masterdata/goods_store.h"
#include "masterdata/record_save.h"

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
};

// The code before the "|" of a tree node's text.
QString codeOf(const QString &nodeText);

// The partner windows' delete: asks first, then runs the store's remove; a refusal is shown as a warning, a failure
// as "事物执行不成功！", the outcome as reportDelete shows it. True when the record is gone.
bool askAndDeletePartner(QWidget *window, const std::function<bool()> &remove);

// The partner windows' save: runs the store's save; a refusal is shown, a failure logged with "保存失败！", the
// outcome as reportSave shows it ("保存成功！"). The result when the record is stored, nothing otherwise.
std::optional<SaveResult> savePartner(QWidget *window, const std::function<SaveResult()> &save);

} // namespace masterdata
