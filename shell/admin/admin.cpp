/*
 * Registers the administration windows and holds small helpers the admin windows share. These
 * helpers build edits, set dialog borders, make a two-page tab control, reach the main frame and
 * open the local settings connection. Only registerForms is tied to start-up order; the rest may
 * be called at any time.
 */
#include "shell/admin/admin.h"
#include "shell/admin/adminutil.h"
#include "shell/admin/backup.h"
#include "shell/admin/info.h"
#include "shell/admin/logtab.h"
#include "shell/admin/operators.h"
#include "shell/admin/pos_set.h"
#include "shell/admin/staff.h"
#include "shell/admin/storetype.h"
#include "shell/admin/ysgl.h"
#include "common/context.h"
#include "common/forms.h"
#include "database/accountsets/localfiles.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSize>
#include <QTabWidget>

namespace admin {

void registerForms()
{
    using forms::ShowMode;
    // A true first argument appears only for TForm_clxtcsh, TForm_gzbmgl and TForm_logtab, the
    // windows made as start-up instances. TForm_xgmm is the only one shown modeless.
    forms::registerForm<TForm_info>(false, ShowMode::Modal);
    forms::registerForm<TForm_clzhgl>(false, ShowMode::Modal);
    forms::registerForm<TForm_xgmm>(false, ShowMode::Modeless);
    forms::registerForm<TForm_back>(false, ShowMode::Modal);
    forms::registerForm<TForm_restore>(false, ShowMode::Modal);
    forms::registerForm<TForm_clxtcsh>(true, ShowMode::Modal);
    forms::registerForm<TForm_storetype>(false, ShowMode::Modal);
    forms::registerForm<TForm_gzbmgl>(true, ShowMode::Modal);
    forms::registerForm<TForm_gzzgxxb>(false, ShowMode::Modal);
    forms::registerForm<TForm_ysgl>(false, ShowMode::Modal);
    forms::registerForm<TForm_logtab>(true, ShowMode::Modal);
    forms::registerForm<TForm_pos_set>(false, ShowMode::Modal);
}

void showMainMenu(bool shown)
{
    if (MainFrame)
        MainFrame->SetMainMenuShown(shown);
}

void showMainToolbar(bool shown)
{
    if (MainFrame)
        MainFrame->SetToolBarShown(shown);
}

void endProgram()
{
    // The end is marked before the frame is closed, and it is marked even when there is no main
    // window.
    RequestProgramEnd();
    if (MainFrame)
        MainFrame->CloseFrame();
}

QStringList inputMethods() { return {QStringLiteral("默认")}; }

// Reuses DM's workstation connection while it is valid and open. Otherwise it opens one under
// TDM::accessConnectionName() and stores it back in DM, so later calls reuse it. DM must exist.
QSqlDatabase localSettings()
{
    if (DM->ADOConn_access.isValid() && DM->ADOConn_access.isOpen())
        return DM->ADOConn_access;
    DM->ADOConn_access = localfiles::openWorkstation(TDM::accessConnectionName());
    return DM->ADOConn_access;
}

QLineEdit *makeEdit(QWidget *parent, const QString &name, int maxLength, bool password)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // Zero or a negative length keeps QLineEdit's default limit.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

void dialogBorder(QWidget *window)
{
    // Of the current flags only stay-on-top survives. All others are replaced by a dialog with a
    // title, a system menu and a close button.
    window->setWindowFlags((window->windowFlags() & Qt::WindowStaysOnTopHint) | Qt::Dialog | Qt::CustomizeWindowHint
                           | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void frameDialog(QWidget *window, const QString &name, const QString &title, const QSize &size)
{
    window->setObjectName(name);
    window->setWindowTitle(title);
    dialogBorder(window);
    window->resize(size);
}

QTabWidget *makeTwoPages(QWidget *parent, const QString &firstCaption, const QString &secondCaption,
                         QWidget **first, QWidget **second)
{
    auto *pages = new QTabWidget(parent);
    // The object names are fixed, so two calls under one parent produce duplicate names. Both
    // out-pointers must be non-null.
    pages->setObjectName(QStringLiteral("PageControl1"));
    *first = new QWidget(pages);
    (*first)->setObjectName(QStringLiteral("TabSheet1"));
    *second = new QWidget(pages);
    (*second)->setObjectName(QStringLiteral("TabSheet2"));
    pages->addTab(*first, firstCaption);
    pages->addTab(*second, secondCaption);
    return pages;
}

} // namespace admin
