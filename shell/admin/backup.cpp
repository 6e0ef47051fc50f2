#include "shell/admin/backup.h"
#include "database/accountsets/backup.h"
#include "platform/ui/window.h"
#include "shell/admin/admin.h"
#include "shell/admin/admin_store.h"
#include "shell/admin/adminutil.h"
#include "common/context.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPointer<TForm_back> Form_back;
QPointer<TForm_restore> Form_restore;
QPointer<TForm_clxtcsh> Form_clxtcsh;

namespace {
const QString kSystem = QStringLiteral("系统提示");

void stayOnTop(QWidget *w)
{
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    admin::dialogBorder(w);
}

// The backup and restore windows: on top of the others, the action button "Button1" and 关闭 ("Button2", which
// closes the window) side by side.
void buildActionWindow(QDialog *w, const QString &name, const QString &title, const QSize &size, const QString &action,
                       QPushButton **act, QPushButton **close)
{
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    admin::frameDialog(w, name, title, size);
    *act = ui::make<QPushButton>(w, QStringLiteral("Button1"), action);
    *close = ui::make<QPushButton>(w, QStringLiteral("Button2"), QStringLiteral("关闭"));
    auto *l = new QHBoxLayout(w);
    l->addWidget(*act);
    l->addWidget(*close);
    QObject::connect(*close, &QPushButton::clicked, w, &QDialog::reject);
}

QString withReason(const QString &message, const db::Error &e)
{
    return e.text().isEmpty() ? message : message + '\n' + e.text();
}
} // namespace

// ---- TForm_back --------------------------------------------------------------------------------------------------

TForm_back::TForm_back(QWidget *parent) : Window(Form_back, parent)
{
    buildActionWindow(this, QStringLiteral("Form_back"), QStringLiteral("数据备份"), {293, 70}, QStringLiteral("备份"),
                      &Button1, &Button2);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_back::Button1Click);
}

void TForm_back::Button1Click()
{
    const QString file = ui::getSaveFileName(this, QStringLiteral("数据备份"), QString(), QStringLiteral("*.*"));
    if (file.trimmed().isEmpty()) {
        ui::plain(QStringLiteral("请输入保存文件的名称！"));
        return;
    }
    try {
        accountsets::backupDatabase(DM->ADOConnection, file);
    } catch (const db::Error &e) {
        ui::info(kSystem, withReason(QStringLiteral("备份数据库失败！"), e));
        return;
    }
    ui::info(kSystem, QStringLiteral("备份数据库成功！"));
}

// ---- TForm_restore -----------------------------------------------------------------------------------------------

TForm_restore::TForm_restore(QWidget *parent) : Window(Form_restore, parent)
{
    buildActionWindow(this, QStringLiteral("Form_restore"), QStringLiteral("数据恢复"), {235, 67},
                      QStringLiteral("恢复"), &Button1, &Button2);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_restore::Button1Click);
}

void TForm_restore::Button1Click()
{
    const QString file = ui::getOpenFileName(this, QStringLiteral("数据恢复"));
    if (file.trimmed().isEmpty()) {
        ui::plain(QStringLiteral("请输入保存文件的名称！"));
        return;
    }
    // The question reminds the user to close every other workstation first; either answer goes on to the restore,
    // which is refused while another workstation is still connected to the set.
    ui::ask(ui::kInfo, QStringLiteral("在数据恢复前要关闭所有的客户端，确认吗？"));
    QSqlDatabase c = DM->ADOConnection;
    if (!c.isOpen() && !c.open()) {
        ui::plain(QStringLiteral("连接数据库服务器失败！"));
        return;
    }
    try {
        accountsets::restoreDatabase(c, file);
    } catch (const db::Error &e) {
        if (e.kind() == db::ErrorKind::CommitUnknown) {
            // The set may be restored or not (the cause is in the log): the text says so, and how to tell once
            // logged in again.
            ui::info(kSystem, e.text());
        } else {
            // Nothing was changed: the restore runs as a whole or not at all.
            ui::info(kSystem, withReason(QStringLiteral("恢复数据库失败！"), e));
        }
        admin::endProgram();
        return;
    }
    ui::info(kSystem, QStringLiteral("恢复数据库成功,请退出系统重新登录！"));
    admin::endProgram();
}

// ---- TForm_clxtcsh -----------------------------------------------------------------------------------------------

TForm_clxtcsh::TForm_clxtcsh(QWidget *parent) : Window(Form_clxtcsh, parent)
{
    setWindowTitle(QStringLiteral("系统初始化"));
    stayOnTop(this);
    resize(249, 97);
    Label2 = new QLabel(QStringLiteral("用户名"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit_year = admin::makeEdit(this, QStringLiteral("Edit_year"));
    Label1 = new QLabel(QStringLiteral("初始化密码"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit_pwd = admin::makeEdit(this, QStringLiteral("Edit_pwd"), 0, true);
    Button1 = ui::make<QPushButton>(this, QStringLiteral("Button1"), QStringLiteral("确认"));
    Button2 = ui::make<QPushButton>(this, QStringLiteral("Button2"), QStringLiteral("关闭"));
    auto *g = new QGridLayout(this);
    g->addWidget(Label2, 0, 0);
    g->addWidget(Edit_year, 0, 1);
    g->addWidget(Label1, 1, 0);
    g->addWidget(Edit_pwd, 1, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(Button1);
    b->addWidget(Button2);
    g->addLayout(b, 2, 0, 1, 2);
    ui::on(Button1, &QPushButton::clicked, this, &TForm_clxtcsh::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_clxtcsh::shown()
{
    Edit_year->clear();
    Edit_pwd->clear();
}

void TForm_clxtcsh::Button1Click()
{
    if (Edit_year->text().trimmed().isEmpty()) {
        ui::plain(QStringLiteral("用户名不能为空！"));
        Edit_year->setFocus();
        return;
    }
    const QString typed = Edit_pwd->text().trimmed();
    if (typed.isEmpty()) {
        ui::plain(QStringLiteral("请输入初始化密码！"));
        Edit_pwd->setFocus();
        return;
    }
    // The initialisation password is the InitPassword setting; compared with case.
    if (typed != sys::initPassword()) {
        ui::plain(QStringLiteral("初始化密码错误,请重新输入！"));
        Edit_pwd->setFocus();
        return;
    }
    // A failing procedure, or one that answers it emptied nothing, rolls back and is shown.
    view_.write(
        [&] {
            if (!admin::emptyBooks(DM->ADOConnection))
                throw db::Refusal(kSystem, QStringLiteral("系统初始化失败！"));
        },
        {.failed = QStringLiteral("系统初始化失败！"), .saved = QStringLiteral("系统初始化成功！"), .caption = kSystem});
}
