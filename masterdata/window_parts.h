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
} // namespace masterdata::parts
