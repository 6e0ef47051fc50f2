// Small helpers shared by the administration windows (not used outside shell/admin).
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QWidget;

namespace admin {

// The installed input methods, in the system's order. There is no such list on this platform: one entry, "默认",
// stands for the system's own input method.
QStringList inputMethods();

// The workstation's settings file (jxc_jbxx): the data module's connection, opened when the login has not.
QSqlDatabase localSettings();

// A line edit or button with its component name as object name.
QLineEdit *makeEdit(QWidget *parent, const QString &name, int maxLength = 0, bool password = false);
QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption);

} // namespace admin
