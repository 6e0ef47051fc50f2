// Small helpers shared by the administration windows (not used outside shell/admin).
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QSize;
class QTabWidget;
class QWidget;

namespace admin {

// The installed input methods, in the system's order. There is no such list on this platform: one entry, "默认",
// stands for the system's own input method.
QStringList inputMethods();

// The workstation's settings file (jxc_jbxx): the data module's connection, opened when the login has not.
QSqlDatabase localSettings();

// A dialog border: title, system menu and close box only; no minimise or maximise box.
void dialogBorder(QWidget *window);
// Names a dialog (object name and title), gives it the dialog border and its size.
void frameDialog(QWidget *window, const QString &name, const QString &title, const QSize &size);
// The two pages of a dialog: "PageControl1" holding "TabSheet1" and "TabSheet2" under their captions.
QTabWidget *makeTwoPages(QWidget *parent, const QString &firstCaption, const QString &secondCaption,
                         QWidget **first, QWidget **second);

// Controls named as the system names them.
QLineEdit *makeEdit(QWidget *parent, const QString &name, int maxLength = 0, bool password = false);

} // namespace admin
