// Form fields bound to the current record of a dataset (see dataset.h).
#include "platform/grid/dataset.h"

#include "platform/ui/ui.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

namespace grid {

namespace {

// A fixed-list combo box shows no item when the field holds none of its texts (instead of keeping the last one).
class FieldDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *c = qobject_cast<QComboBox *>(editor);
        if (c && !c->isEditable())
            c->setCurrentIndex(c->findText(index.data(Qt::EditRole).toString()));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
};

} // namespace

FieldMapper::FieldMapper(Dataset *dataset, QObject *parent) : QDataWidgetMapper(parent), dataset_(dataset)
{
    setModel(dataset);
    setItemDelegate(new FieldDelegate(this));
    setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    connect(dataset, &Dataset::currentRowChanged, this, [this] { refresh(); });
    connect(dataset, &QAbstractItemModel::modelReset, this, [this] { remap(); });
}

void FieldMapper::bind(QWidget *widget, const QString &field, const QByteArray &property)
{
    bindings_.append({widget, field, property});
    remap();
    // What the user types is stored; values set by code to show a record are not.
    if (auto *e = qobject_cast<QLineEdit *>(widget))
        connect(e, &QLineEdit::textEdited, this, [this, widget] { store(widget); });
    else if (auto *c = qobject_cast<QComboBox *>(widget)) {
        // A pick by the window's code counts as well; showing a record does not (it is guarded while filling,
        // and a box that shows the record's value stores nothing).
        connect(c, &QComboBox::currentIndexChanged, this, [this, widget] { store(widget); });
        if (c->isEditable())
            connect(c->lineEdit(), &QLineEdit::textEdited, this, [this, widget] { store(widget); });
    } else if (auto *b = qobject_cast<QAbstractButton *>(widget))
        connect(b, &QAbstractButton::clicked, this, [this, widget] { store(widget); });
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(widget))
        connect(s, &QAbstractSpinBox::editingFinished, this, [this, widget] { store(widget); });
    else if (auto *t = qobject_cast<QPlainTextEdit *>(widget))
        connect(t, &QPlainTextEdit::textChanged, this, [this, widget] { store(widget); });
    else if (const QMetaProperty user = widget->metaObject()->userProperty(); user.hasNotifySignal()) {
        const int slot = staticMetaObject.indexOfSlot("widgetEdited()");
        connect(widget, user.notifySignal(), this, staticMetaObject.method(slot));
    }
}

void FieldMapper::widgetEdited()
{
    if (auto *w = qobject_cast<QWidget *>(sender()))
        store(w);
}

void FieldMapper::remap()
{
    clearMapping();
    if (!dataset_)
        return;
    for (const auto &[w, field, property] : bindings_) {
        const int f = dataset_->fieldIndex(field);
        if (!w || f < 0)
            continue;
        // A box takes no more characters than its column holds.
        if (auto *e = qobject_cast<QLineEdit *>(w.data()); e && dataset_->textLimit(field) > 0)
            e->setMaxLength(dataset_->textLimit(field));
        if (property.isEmpty())
            addMapping(w, f);
        else
            addMapping(w, f, property);
    }
    refresh();
}

void FieldMapper::refresh()
{
    if (!dataset_)
        return;
    filling_ = true;
    setCurrentIndex(dataset_->currentRow());
    if (dataset_->currentRow() < 0) {
        // No record: the boxes are emptied rather than left showing the last one.
        for (const auto &[w, field, property] : bindings_) {
            if (!w)
                continue;
            const QByteArray name = property.isEmpty() ? QByteArray(w->metaObject()->userProperty().name()) : property;
            if (!name.isEmpty())
                w->setProperty(name, QVariant(w->property(name).metaType(), nullptr));
        }
    }
    filling_ = false;
}

void FieldMapper::store(QWidget *widget)
{
    if (filling_ || !dataset_ || !dataset_->isOpen())
        return;
    const int section = mappedSection(widget);
    if (section < 0)
        return;
    QByteArray property;
    for (const auto &[w, field, p] : bindings_)
        if (w == widget)
            property = p;
    if (property.isEmpty())
        property = widget->metaObject()->userProperty().name();
    // Read before a new record is started: starting one shows it, emptying the boxes.
    const QVariant typed = widget->property(property);
    auto *line = qobject_cast<QLineEdit *>(widget);
    const int cursor = line ? line->cursorPosition() : 0;
    ui::guarded([&] {
        if (dataset_->currentRow() >= 0
            && dataset_->value(dataset_->currentRow(), section).toString() == typed.toString())
            return; // the box shows what the record holds: nothing was changed
        if (dataset_->currentRow() < 0)
            dataset_->edit();
        dataset_->setData(dataset_->index(dataset_->currentRow(), section), typed);
    });
    // A text the field cannot hold as typed ("12," on the way to "12,5" in a number field) stays in the box as the
    // user typed it, with the cursor where it was: the record's refresh would otherwise empty the box under the
    // typing, and the window's own check refuses the text when it is saved.
    if (dataset_->currentRow() >= 0 && widget->property(property).toString() != typed.toString()) {
        filling_ = true;
        widget->setProperty(property, typed);
        filling_ = false;
        if (line)
            line->setCursorPosition(cursor);
    }
}

} // namespace grid
