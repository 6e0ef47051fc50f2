/*
 * Builds the master windows' line edits, buttons and lists, each with its component name as object
 * name, and lays label and box pairs into a grid. It also reads, sets and checks the text of a box
 * of any of three kinds. boxText and setBoxText pick their branch from the widget's class through
 * qobject_cast, so filled() can check line edits, lists and memos in one list of Required boxes.
 */
#include "masterdata/window_parts.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace masterdata::parts {

QLineEdit *edit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // The button does not become the dialog's default when it takes the focus, so Enter typed in a
    // box does not press it.
    b->setAutoDefault(false);
    return b;
}

QComboBox *combo(QWidget *parent, const QString &name, const QStringList &entries, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    c->addItems(entries);
    // A new list starts with no entry chosen even when entries were given, so an unchanged list
    // reads as empty text and filled() stops at it.
    c->setCurrentIndex(-1);
    return c;
}

void entryRows(QGridLayout *grid, const QList<QPair<QString, QWidget *>> &pairs, int pairsPerRow)
{
    for (int i = 0; i < pairs.size(); ++i) {
        // Each pair takes two grid columns, the label then the box; with pairsPerRow 2, pair 3
        // goes to row 1, label in column 2 and box in column 3.
        const int row = i / pairsPerRow, col = (i % pairsPerRow) * 2;
        auto *label = new QLabel(pairs.at(i).first, grid->parentWidget());
        label->setBuddy(pairs.at(i).second);
        grid->addWidget(label, row, col);
        grid->addWidget(pairs.at(i).second, row, col + 1);
    }
}

} // namespace masterdata::parts

#include <QPlainTextEdit>

namespace masterdata::parts {

QString boxText(const QWidget *box)
{
    if (auto *e = qobject_cast<const QLineEdit *>(box))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(box))
        return c->currentText();
    if (auto *m = qobject_cast<const QPlainTextEdit *>(box))
        return m->toPlainText();
    // Any other widget reads as empty text, so filled() treats it as unfilled.
    return QString();
}

void setBoxText(QWidget *box, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(box))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(box)) {
        // findText gives -1 for text not in the list; a fixed list is then set to index -1 and
        // shows nothing, while an editable list keeps its index and shows the text as typed.
        const int i = c->findText(text);
        if (i >= 0 || !c->isEditable())
            c->setCurrentIndex(i);
        if (c->isEditable())
            c->setEditText(text);
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(box))
        m->setPlainText(text);
}

bool filled(const QString &caption, const QList<Required> &boxes)
{
    // Text of only spaces counts as empty; the loop stops at the first empty box, so only one
    // message is shown per check.
    for (const Required &r : boxes) {
        if (!boxText(r.box).trimmed().isEmpty())
            continue;
        ui::info(caption, r.text);
        if (r.focus)
            r.box->setFocus();
        return false;
    }
    return true;
}

} // namespace masterdata::parts
