// Small builders for the master windows' controls: each control carries its component name as object name.
#pragma once
#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace masterdata::parts {

QLineEdit *edit(QWidget *parent, const QString &name);
QPushButton *button(QWidget *parent, const QString &name, const QString &caption);
// A list; editable lists also take typed text.
QComboBox *combo(QWidget *parent, const QString &name, const QStringList &entries = {}, bool editable = false);
// Label and box pairs in rows of `pairsPerRow`.
void entryRows(QGridLayout *grid, const QList<QPair<QString, QWidget *>> &pairs, int pairsPerRow);

} // namespace masterdata::parts

namespace masterdata::parts {
// The text of a line edit, a list (its text) or a memo, and setting it.
QString boxText(const QWidget *box);
void setBoxText(QWidget *box, const QString &text);

// A box a save needs filled: the text said when it is empty, and whether the box then takes the focus.
struct Required {
    QWidget *box;
    QString text;
    bool focus = true;
};
// Says the text of the first required box that is empty (blank text) in an information box captioned `caption`,
// the box then focused; false then, true when every box is filled.
bool filled(const QString &caption, const QList<Required> &boxes);
} // namespace masterdata::parts
