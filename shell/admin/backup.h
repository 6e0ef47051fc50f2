// TForm_back "数据备份", TForm_restore "数据恢复", TForm_clxtcsh "系统初始化" and TAboutBox "关于", with the backup and
// restore of the current account set's database by each engine's own means.
#pragma once
#include "platform/ui/window.h"

#include <QPointer>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QPushButton;

namespace admin {

// Writes a backup of the connection's database to a file on this workstation, replacing the file when it exists
// (an existing file stays as it was when the backup fails). SQLite: a consistent copy of the database (VACUUM
// INTO); PostgreSQL: pg_dump -Fc of the database. Throws db::Error.
void backupDatabase(const QSqlDatabase &db, const QString &file);

// Restores the connection's database from a backup file. All or nothing: when the restore fails the database is
// left exactly as it was. SQLite: the file's rows replace every table's rows in one transaction (the file must be
// an account set of this schema version); PostgreSQL: pg_restore --clean in a single transaction. Throws db::Error.
void restoreDatabase(const QSqlDatabase &db, const QString &file);

} // namespace admin

class TForm_back;
extern QPointer<TForm_back> Form_back;
class TForm_back : public ui::Window<TForm_back> {
    Q_OBJECT
public:
    explicit TForm_back(QWidget *parent = nullptr);
    QPushButton *Button1; // 备份
    QPushButton *Button2; // 关闭
    void Button1Click();
};

class TForm_restore;
extern QPointer<TForm_restore> Form_restore;
class TForm_restore : public ui::Window<TForm_restore> {
    Q_OBJECT
public:
    explicit TForm_restore(QWidget *parent = nullptr);
    QPushButton *Button1; // 恢复
    QPushButton *Button2; // 关闭
    void Button1Click();
};

class TForm_clxtcsh;
extern QPointer<TForm_clxtcsh> Form_clxtcsh;
class TForm_clxtcsh : public ui::Window<TForm_clxtcsh> {
    Q_OBJECT
public:
    explicit TForm_clxtcsh(QWidget *parent = nullptr);
    QLabel *Label2;
    QLineEdit *Edit_year; // the user name box
    QLabel *Label1;
    QLineEdit *Edit_pwd;
    QPushButton *Button1; // 确认
    QPushButton *Button2; // 关闭
    void shown() override;
    void Button1Click();
};

class TAboutBox;
extern QPointer<TAboutBox> AboutBox;
class TAboutBox : public ui::Window<TAboutBox> {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Label_banben;
    QPushButton *OKButton;
    void shown() override;
    void OKButtonClick();
};

