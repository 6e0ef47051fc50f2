/*
 * Drives a master-record window: the tree of groups and items, the entry boxes it clears, the
 * three buttons, and the messages after a save or delete. Each tree node stores its code and its
 * level (0 group, 1 item) in item data roles. A group marked to read its items lazily gets them
 * from the item source the first time it is expanded or clicked, and clicks emit groupChosen or
 * itemChosen. save and remove run the caller's store call through the WriteView, then run what
 * shows the result and the report in the order the caller picked. runDelete turns a failing
 * DeleteStepError step into its failure text.
 */
#include "masterdata/master_editor.h"
#include "masterdata/logging.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

// QtInfoMsg makes info, warning and critical messages of this category show by default, while
// debug messages stay off until enabled.
Q_LOGGING_CATEGORY(lcMasterdata, "vex.masterdata", QtInfoMsg)

namespace masterdata {

void logFailure(const db::Error &e)
{
    // Puts the error's text, its statement and the driver's text on one warning line, separated by
    // "|"; noquote keeps the QStrings from being printed in quotes.
    qCWarning(lcMasterdata).noquote() << e.text() << "|" << e.statement() << "|" << e.driverText();
}

namespace {
// Level tells a group from an item, so a click can choose which signal to emit.
constexpr int kLevel = Qt::UserRole + 1; // 0 group, 1 item
constexpr int kCode = Qt::UserRole;
// Set to true for lazy groups and reset to an empty QVariant once read, so toBool() is false from
// then on.
constexpr int kItemsToRead = Qt::UserRole + 2; // a group whose items are read when it is opened
} // namespace

QString codeOf(const QString &nodeText)
{
    // Only the first "|" counts: "A01|Red|x" gives "A01", and text without a bar is returned
    // whole, trimmed, so " X " gives "X".
    const int bar = nodeText.indexOf(QLatin1Char('|'));
    return (bar < 0 ? nodeText : nodeText.left(bar)).trimmed();
}

// Owned by the window through QObject. The view's first callback calls reload_ only when setReload
// has given one, so it can run before setReload; the second clears the entry boxes.
MasterEditor::MasterEditor(QWidget *window, QTreeWidget *tree, QPushButton *add, QPushButton *save, QPushButton *del)
    : QObject(window), window_(window), tree_(tree), add_(add), save_(save), del_(del),
      view_(window, [this] { if (reload_) reload_(); }, [this] { clearBoxes(); })
{
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse events reach the viewport rather than the tree widget, so the filter that sees clicks
    // on an empty tree goes there.
    tree_->viewport()->installEventFilter(this);
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        ui::guarded([&] { fillGroup(item); });
    });
    // A click reads a lazy group before expanding it, so the children exist when they are shown.
    // The expand then fires itemExpanded, whose fillGroup call does nothing because the flag is
    // already cleared.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        ui::guarded([&] {
            fillGroup(item);
            item->setExpanded(true);
            const QString code = item->data(0, kCode).toString();
            // Groups carry level 0 and items level 1, so a group emits groupChosen and an item
            // emits itemChosen, each with the node's code.
            if (item->data(0, kLevel).toInt() == 0)
                emit groupChosen(code);
            else
                emit itemChosen(code);
        });
    });
}

bool MasterEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Fires only while the tree has no top-level nodes. The event is still handed to the base
    // filter, so the release is not consumed.
    if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonRelease && tree_->topLevelItemCount() == 0)
        ui::guarded([this] { emit emptyTreeClicked(); });
    return QObject::eventFilter(watched, event);
}

// Example: setButtons(On, Off, Unchanged) enables add, disables save and leaves del as it was. A
// null button is skipped whatever its Keep value.
void MasterEditor::setButtons(Keep add, Keep save, Keep del)
{
    const auto apply = [](QPushButton *b, Keep k) {
        if (b && k != Unchanged)
            b->setEnabled(k == On);
    };
    apply(add_, add);
    apply(save_, save);
    apply(del_, del);
}

void MasterEditor::setTree(const QList<TreeGroup> &groups, bool expandFirst)
{
    // clear() deletes the old nodes, so pointers to them held elsewhere dangle after a rebuild.
    tree_->clear();
    for (const TreeGroup &g : groups) {
        auto *top = new QTreeWidgetItem(tree_, QStringList{g.text});
        top->setData(0, kCode, g.code);
        top->setData(0, kLevel, 0);
        // A lazy group shows the expand indicator even though it has no children yet; items given
        // in g.items are still added under it.
        if (g.itemsWhenOpened) {
            top->setData(0, kItemsToRead, true);
            top->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        for (const TreeItem &i : g.items) {
            auto *child = new QTreeWidgetItem(top, QStringList{i.code + QLatin1Char('|') + i.name});
            child->setData(0, kCode, i.code);
            child->setData(0, kLevel, 1);
        }
    }
    // Expanding the first group fires itemExpanded as well, so a lazy first group reads its items
    // here too.
    if (expandFirst && tree_->topLevelItemCount() > 0)
        tree_->topLevelItem(0)->setExpanded(true);
}

void MasterEditor::fillGroup(QTreeWidgetItem *group)
{
    // Without an item source the flag stays set, so the group is still read once a source is set
    // and the group is opened again.
    if (!group->data(0, kItemsToRead).toBool() || !itemSource_)
        return;
    // Cleared before the source is called, so the click-then-expand sequence reads the group only
    // once.
    group->setData(0, kItemsToRead, QVariant());
    QList<QTreeWidgetItem *> children;
    for (const TreeItem &i : itemSource_(group->data(0, kCode).toString())) {
        auto *child = new QTreeWidgetItem(QStringList{i.code + QLatin1Char('|') + i.name});
        child->setData(0, kCode, i.code);
        child->setData(0, kLevel, 1);
        children << child;
    }
    // The children are built unparented and added in one call.
    group->addChildren(children);
    // After reading, a group whose source returned nothing loses its expand indicator.
    group->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Appends without checking for duplicates; a box added twice is simply cleared twice.
void MasterEditor::addBoxes(const QList<QWidget *> &boxes) { boxes_ << boxes; }

void MasterEditor::clearBoxes()
{
    for (QWidget *w : boxes_) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
        else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // A list with an initial entry returns to it; the others to no choice.
            const QString initial = c->property("initialEntry").toString();
            // findText gives -1 when the initial entry is not in the list, so such a combo also
            // ends with no choice.
            c->setCurrentIndex(initial.isEmpty() ? -1 : c->findText(initial));
            // An editable combo keeps its typed text after setCurrentIndex(-1), so that text is
            // emptied separately; widgets of any other type are left untouched.
            if (c->isEditable() && initial.isEmpty())
                c->setEditText(QString());
        } else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
            t->clear();
        else if (auto *t = qobject_cast<QTextEdit *>(w))
            t->clear();
    }
}

// Returns whether the record counts as stored: true for the three stored outcomes and false for
// NoRow. The NoRow message always uses ui::kInfo as its caption, not okCaption.
bool MasterEditor::reportSave(const SaveResult &r, const QString &okCaption, const QString &okText)
{
    switch (r.outcome) {
    case SaveOutcome::Inserted:
    case SaveOutcome::Updated:
        ui::info(okCaption, okText);
        return true;
    case SaveOutcome::InsertedUnderNext:
        // The record was stored under a different code; r.code is shown in place of the success
        // text so the user sees the new code.
        ui::info(okCaption, QStringLiteral("原编码已被其他用户使用，已按新编码%1保存！").arg(r.code));
        return true;
    case SaveOutcome::NoRow:
        ui::info(ui::kInfo, QStringLiteral("没有保存任何记录：该记录不属于本单位或已被删除！"));
        return false;
    }
    // Reached only for an outcome value outside the enumerators.
    return false;
}

bool MasterEditor::reportDelete(bool deleted, const QString &okCaption, const QString &okText)
{
    if (!deleted) {
        ui::info(ui::kInfo, QStringLiteral("没有删除任何记录：该记录不属于本单位或已被删除！"));
        return false;
    }
    ui::info(okCaption, okText);
    return true;
}

std::optional<SaveResult> MasterEditor::save(const std::function<SaveResult()> &save, const ui::WriteTexts &texts,
                                             const std::function<void(const SaveResult &)> &shown, SavedTold told)
{
    SaveResult r;
    // The view gets the texts with saved cleared, so it shows only failures; the success message
    // comes from reportSave here instead.
    ui::WriteTexts failures = texts;
    failures.saved.clear();
    bool stored = false;
    // r is filled inside the write callback and read by the third callback, which shows the result
    // and reports it.
    view_.write([&] { r = save(); }, failures, [&] {
        // BeforeShowing reports first and runs shown only for a stored save, so shown never runs
        // after NoRow.
        if (told == SavedTold::BeforeShowing) {
            stored = reportSave(r, texts.caption, texts.saved);
            if (stored && shown)
                shown(r);
            return;
        }
        // A save that changed no row is told as such and shows nothing; a stored one is told over what shows it
        // (and still told when that fails).
        if (r.outcome != SaveOutcome::NoRow && shown) {
            // If shown throws, the save is still reported before the exception goes on to the
            // view. stored then stays false, so the call returns nullopt.
            try {
                shown(r);
            } catch (...) {
                reportSave(r, texts.caption, texts.saved);
                throw;
            }
        }
        stored = reportSave(r, texts.caption, texts.saved);
    });
    // The result is returned only when reportSave counted the record as stored.
    return stored ? std::optional<SaveResult>(r) : std::nullopt;
}

bool MasterEditor::remove(const std::function<bool()> &remove, const QStringList &failed, const ui::WriteTexts &texts,
                          const std::function<void()> &shown)
{
    bool deleted = false;
    // runDelete already picks the failure text for the step that failed; deleted stays false
    // unless remove returns.
    const DeleteOutcome outcome = runDelete([&] { deleted = remove(); }, failed);
    ui::WriteTexts failures = texts;
    failures.saved.clear();
    // With an empty failed list the caller's texts.failed is kept as it is.
    if (!failed.isEmpty())
        failures.failed = outcome.failed;
    bool gone = false;
    view_.show(outcome.written, failures, [&] {
        // A deleted record is told over what shows it gone (and still told when that fails).
        if (deleted && shown) {
            try {
                shown();
            } catch (...) {
                // The delete is reported even when what shows it fails, then the exception is
                // passed on to the view.
                reportDelete(deleted, texts.caption, texts.saved);
                throw;
            }
        }
        gone = reportDelete(deleted, texts.caption, texts.saved);
    });
    return gone;
}

DeleteOutcome runDelete(const std::function<void()> &remove, const QStringList &failed)
{
    // Stays 0 for any failure other than DeleteStepError, so such failures get the first text.
    int step = 0;
    DeleteOutcome out;
    out.written = db::Write::outcome([&] {
        try {
            remove();
        } catch (const DeleteStepError &e) {
            step = e.step();
            // Rethrown so db::Write::outcome still sees the write fail; only the step number is
            // recorded here.
            throw;
        }
    });
    if (!failed.isEmpty())
        out.failed = failed.at(qBound(0, step, int(failed.size()) - 1));
    return out;
}

bool askAndDeletePartner(MasterEditor &editor, const std::function<bool()> &remove, const std::function<void()> &shown)
{
    // Stops before asking when the data had to be read again first.
    if (!editor.readIfDue())
        return false;
    if (!ui::ask(ui::kInfo, QStringLiteral("确认要删除当前数据吗？")))
        return false;
    // A single failure text, so every failing step shows the same message.
    return editor.remove(remove, {QStringLiteral("事物执行不成功！")},
                         {.failed = QString(), .saved = QStringLiteral("删除成功！"), .caption = ui::kInfo,
                          .refusalBox = ui::RefusalBox::Warning},
                         shown);
}

std::optional<SaveResult> savePartner(MasterEditor &editor, const std::function<SaveResult()> &save,
                                      const std::function<void(const SaveResult &)> &shown)
{
    // Leaves told at its AfterShowing default, so shown runs before the success message.
    return editor.save(save, {.failed = QStringLiteral("保存失败！"), .saved = QStringLiteral("保存成功！")}, shown);
}

} // namespace masterdata
