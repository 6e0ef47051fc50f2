/*
 * Builds and runs the back office's MDI frame. The constructor makes the menu bar from the menus
 * table, a fixed row of tool buttons and a five-panel status bar. It also registers the window in
 * three globals. start() runs once, after the window is shown: it runs the login dialog, stops if
 * the program's end was requested, and otherwise fills the status panels, applies menu rights and
 * opens the navigation window. Menu clicks go through MenuItemClick, which checks MenuItemUsable
 * against granted_, the set that ApplyMenuRights fills; paths outside the menu ask
 * MenuItemAllowed, which also tells the user when an item is refused.
 */
#include "shell/main_window.h"
#include "platform/db/db.h"
#include "platform/sys/sys.h"
#include "common/forms.h"
#include "common/main_frame.h"
#include "common/menumodel.h"
#include "shell/login.h"
#include "shell/navigation.h"
#include "shell/pictures.h"
#include "shell/session_store.h"
#include "platform/ui/ui.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

// A QPointer, so it reads null once the window is destroyed; the destructor clears the plain
// Form_Main and MainFrame pointers by hand.
QPointer<TForm_Main> Form_MainWindow;

using namespace mainframe;

namespace {

const QString kTitle = QStringLiteral("Vexilo系列管理软件系统");
using ui::kInfo;

} // namespace

TForm_Main::TForm_Main(QWidget *parent) : ui::MdiFrame(parent)
{
    setObjectName(QStringLiteral("Form_Main"));
    setWindowTitle(kTitle);
    // These three globals reach the same object through different bases, and other windows use
    // them to read the login context and the frame services; they are set before any child window
    // is built.
    Form_Main = this;
    Form_MainWindow = this;
    MainFrame = this;
    // The menu is built first because ApplyMenuRights and menuAction read actions_, which
    // buildMenu fills.
    buildMenu();
    buildToolBar();
    buildStatusBar();
    resize(1024, 700);
}

TForm_Main::~TForm_Main()
{
    // Each global is cleared only if it still points at this object, compared through the matching
    // base, so a frame registered later is left alone.
    if (Form_Main == static_cast<TLoginContext *>(this))
        Form_Main = nullptr;
    if (MainFrame == static_cast<TMainFrame *>(this))
        MainFrame = nullptr;
}

// ---- Menu ------------------------------------------------------------------------------------------------------------

void TForm_Main::buildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Maps a menu's name to its QMenu so that later items can attach to their parent; this relies
    // on menus::mainMenu listing each parent before its children.
    QHash<QString, QMenu *> menus;
    for (const menus::Item &item : menus::mainMenu()) {
        // An item with children becomes a submenu, and its menu action stands for it in actions_;
        // an item without children becomes a QAction that clicks through MenuItemClick.
        const bool hasItems = !menus::children(item.name).isEmpty();
        QAction *action = nullptr;
        if (hasItems) {
            QMenu *m = new QMenu(item.caption, this);
            m->setObjectName(item.name);
            action = m->menuAction();
            menus.insert(item.name, m);
            if (item.parent.isEmpty())
                MainMenu1->addMenu(m);
            else
                menus.value(item.parent)->addMenu(m);
        } else {
            // A separator carries no text: styles draw a separator's text as a section title.
            action = new QAction(item.isSeparator() ? QString() : item.caption, this);
            if (item.isSeparator())
                action->setSeparator(true);
            if (item.parent.isEmpty())
                MainMenu1->addAction(action);
            else
                menus.value(item.parent)->addAction(action);
            const QString name = item.name;
            // The name is captured by value; MenuItemClick checks the right again when the click
            // happens, not when the menu was built.
            connect(action, &QAction::triggered, this, [this, name] { ui::guarded([&] { MenuItemClick(name); }); });
        }
        action->setObjectName(item.name);
        if (!item.shortcut.isEmpty())
            action->setShortcut(QKeySequence(item.shortcut));
        // Every item, submenu or leaf, is stored under its name, so the loop in ApplyMenuRights
        // finds an action for each table entry.
        actions_.insert(item.name, action);
    }
}

// Passes the grants from the last ApplyMenuRights to menus::usable, so the answer changes only
// when rights are applied again.
bool TForm_Main::MenuItemUsable(const QString &name) const { return menus::usable(name, granted_); }

void TForm_Main::ApplyMenuRights()
{
    // With no logged-in user, granted_ stays empty and every item is judged against that empty
    // set.
    granted_.clear();
    try {
        if (!CurrentUserId.isEmpty()) {
            if (!DM || !DM->ADOConnection.isOpen())
                throw db::Error(QStringLiteral("没有连接帐套数据库"));
            granted_ = session::grantedMenuItems(DM->ADOConnection, menus::mainMenuId(), CurrentUserId);
        }
    } catch (...) {
        // On any failure, every action, menus included, is hidden and disabled before the error is
        // rethrown, so no earlier grants stay in force.
        granted_.clear();
        for (QAction *a : std::as_const(actions_)) {
            a->setVisible(false);
            a->setEnabled(false);
        }
        throw; // shown by the caller's standard error box
    }
    // Each item's visibility and enabled state come from the same check; a hidden submenu also
    // takes its children out of sight.
    for (const menus::Item &item : menus::mainMenu()) {
        QAction *a = actions_.value(item.name);
        const bool ok = MenuItemUsable(item.name);
        a->setVisible(ok);
        a->setEnabled(ok);
    }
}

void TForm_Main::MenuItemClick(const QString &name)
{
    const menus::Item *item = menus::find(name);
    // Unknown names and items that are not usable now are ignored without a message; refusal
    // messages belong to MenuItemAllowed.
    if (!item || !MenuItemUsable(name))
        return;
    switch (item->action) {
    case menus::Action::OpenForm:
        // A Show value of Modal maps to a modal window; any other value opens the form modeless.
        forms::open(item->formClass, this,
                    item->show == menus::Show::Modal ? forms::ShowMode::Modal : forms::ShowMode::Modeless);
        break;
    case menus::Action::AccountSetTool:
        startProgram(kAccountSetTool);
        break;
    case menus::Action::Quit:
        close();
        break;
    case menus::Action::None:
        break;
    }
}

bool TForm_Main::MenuItemAllowed(const QString &name) const
{
    if (MenuItemUsable(name))
        return true;
    const menus::Item *item = menus::find(name);
    // If the name is not in the table, the message shows the raw name instead of a caption.
    ui::info(kInfo, QStringLiteral("您没有使用“%1”的权限！").arg(item ? item->caption : name));
    return false;
}

// Defines one <name>Click for each entry of VEX_MAIN_MENU_ITEMS, each passing its own name as text
// to MenuItemClick; adding a name to that list gives the item a handler.
#define VEX_DEFINE_CLICK(n)                                                                                            \
    void TForm_Main::n##Click() { MenuItemClick(QStringLiteral(#n)); }
VEX_MAIN_MENU_ITEMS(VEX_DEFINE_CLICK)
#undef VEX_DEFINE_CLICK

// ---- Tool bar --------------------------------------------------------------------------------------------------------

void TForm_Main::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    struct Button {
        const char *name;
        const char *caption;
        const char *glyph;
        QColor colour;
        void (TForm_Main::*handler)();
        bool separatorAfter;
    };
    // Table order is the order on screen; separatorAfter adds a separator after that button, here
    // after tb2 and tb6.
    const Button buttons[] = {
        {"tb1", "公司网站", "网", QColor(40, 110, 190), &TForm_Main::tb1Click, false},
        {"tb2", "办公软件", "办", QColor(60, 140, 90), &TForm_Main::tb2Click, true},
        {"tb4", "耗材配送", "耗", QColor(170, 110, 40), &TForm_Main::tb4Click, false},
        {"tb5", "POS设备", "POS", QColor(120, 80, 170), &TForm_Main::tb5Click, false},
        {"tb6", "软件升级", "升", QColor(30, 150, 160), &TForm_Main::tb6Click, true},
        {"tb7", "万年历", "历", QColor(200, 70, 60), &TForm_Main::tb7Click, false},
        {"tb3", "天气预报", "天", QColor(60, 130, 210), &TForm_Main::tb3Click, false},
        {"tb8", "QQ支持", "QQ", QColor(30, 120, 200), &TForm_Main::tb8Click, false},
        {"ToolButton1", "计算器", "算", QColor(90, 90, 110), &TForm_Main::ToolButton1Click, false},
        {"ToolButton3", "系统设置", "设", QColor(70, 120, 70), &TForm_Main::ToolButton3Click, false},
        {"ToolButton4", "短信平台", "信", QColor(150, 100, 150), &TForm_Main::ToolButton4Click, false},
        {"tb9", "帮助", "?", QColor(40, 90, 160), &TForm_Main::tb9Click, false},
        {"ToolButton7", "退出", "退", QColor(180, 50, 50), &TForm_Main::ToolButton7Click, false},
    };
    for (const Button &b : buttons) {
        auto *tb = new QToolButton(ToolBar1);
        tb->setObjectName(QString::fromLatin1(b.name));
        tb->setText(QString::fromUtf8(b.caption));
        tb->setIcon(pictures::toolIcon(QString::fromUtf8(b.glyph), b.colour));
        tb->setIconSize(QSize(32, 32));
        tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tb->setAutoRaise(true);
        ToolBar1->addWidget(tb);
        ui::on(tb, &QToolButton::clicked, this, b.handler);
        if (b.separatorAfter)
            ToolBar1->addSeparator();
    }
}

void TForm_Main::openCompanyLink(session::CompanyLink link)
{
    // Does nothing without an open connection; an empty address in the company record also leaves
    // the browser untouched.
    if (!DM || !DM->ADOConnection.isOpen())
        return;
    const QString address = session::companyLink(DM->ADOConnection, link);
    if (!address.isEmpty())
        openWebAddress(address);
}

void TForm_Main::tb1Click() { openPage(kCompanyPage); }
void TForm_Main::tb2Click() { openCompanyLink(session::CompanyLink::OfficeSoftware); }
void TForm_Main::tb4Click() { openCompanyLink(session::CompanyLink::Consumables); }
void TForm_Main::tb5Click() { openCompanyLink(session::CompanyLink::PosDevices); }
void TForm_Main::tb6Click() { startProgram(kUpdater); }
void TForm_Main::tb7Click() { OpenCalendarPage(); }
void TForm_Main::tb3Click() { openPage(kWeatherPage); }

void TForm_Main::OpenCalendarPage() { openPage(kCalendarPage); }

void TForm_Main::tb8Click() { openSupportChat(SupportQQ); }

void TForm_Main::ToolButton1Click()
{
    if (!sys::startCalculator())
        ui::info(kInfo, QStringLiteral("没有找到计算器程序：请在 DATAEXP.ini 的 [SETTINGS] 中填写 Calculator。"));
}

// The company record is protected by its menu item's right on this path too.
void TForm_Main::ToolButton3Click()
{
    // N17Click checks the right again, but asking MenuItemAllowed first lets the user be told
    // about a refusal.
    if (MenuItemAllowed(QStringLiteral("N17")))
        N17Click();
}

void TForm_Main::ToolButton4Click() {}

// The user guide is a page of its own, opened in the desktop's browser.
void TForm_Main::tb9Click() { openHelp(); }

void TForm_Main::ToolButton7Click() { close(); }

void TForm_Main::SetMainMenuShown(bool shown) { MainMenu1->setVisible(shown); }

void TForm_Main::SetToolBarShown(bool shown) { ToolBar1->setVisible(shown); }

// ---- Status bar and first show ---------------------------------------------------------------------------------------

void TForm_Main::buildStatusBar()
{
    // Five panels with these widths; panels_ receives their labels, and setPanel indexes panels_
    // directly, so callers pass 0 to 4.
    StatusBar1 = mainframe::buildStatusBar(this, {80, 100, 400, 500, 200}, panels_);
    setPanel(0, QStringLiteral("当前用户"));
    setPanel(1, QStringLiteral("SYS"));
}

void TForm_Main::setPanel(int panel, const QString &text) { panels_[panel]->setText(text); }

QString TForm_Main::StatusPanelText(int panel) const
{
    // Panels outside 0 to 4 give an empty string instead of reading panels_.
    return panel >= 0 && panel < 5 ? panels_[panel]->text() : QString();
}

void TForm_Main::start()
{
    // shown_ turns any second call into a no-op, so the login never runs twice.
    if (shown_)
        return;
    shown_ = true;
    // 1. The date format record.
    DateFormatSettings = TFormatSettings::standard();

    // 2. The login, in a fresh window owned by this one; freed when it returns.
    {
        // The dialog is parented to this window and deleted right after the modal run; Form_Login
        // is a QPointer, so it reads null again afterwards.
        auto *login = new TForm_Login(this);
        Form_Login = login;
        // A dialog border, centred on the screen.
        login->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowCloseButtonHint);
        login->adjustSize();
        if (const QScreen *screen = this->screen())
            login->move(screen->availableGeometry().center() - login->rect().center());
        ui::guarded([&] { ui::showModal(login); });
        delete login;
    }
    // The login ends the program on every exit without a correct password; disabling the frame
    // keeps its menu and tool bar out of use until the message loop ends.
    if (ProgramEndRequested()) {
        // No user: the program ends as soon as the message loop takes over; nothing here may be used till then.
        setEnabled(false);
        return;
    }

    ui::guarded([this] {
        // 3. Who is logged in.
        setPanel(1, QStringLiteral("【") + CurrentUserId + '|' + CurrentUserName + QStringLiteral("】"));
        // 4. Menu rights; a failing rights query leaves nothing usable and is shown, the start goes on.
        ui::guarded([this] { ApplyMenuRights(); });
        // 5. Menu and tool bar switches of the workstation. A workstation that has never saved its options shows
        // both, and its options page says so.
        if (ShowMenuFlag.isEmpty())
            ShowMenuFlag = QStringLiteral("1");
        if (ShowToolbarFlag.isEmpty())
            ShowToolbarFlag = QStringLiteral("1");
        // Only an explicit "0" hides a bar; any other stored value, including the "1" filled in
        // just above, keeps it shown.
        if (ShowMenuFlag == QLatin1String("0"))
            SetMainMenuShown(false);
        if (ShowToolbarFlag == QLatin1String("0"))
            SetToolBarShown(false);
        // 6.-8. Account set, business date, opening year.
        setPanel(2, QStringLiteral("帐套: ") + AccountSetName + QStringLiteral("【") + AccountSetDb + QStringLiteral("】"));
        // Today's date at the moment of login, in yyyy-MM-dd form; nothing here refreshes it
        // later.
        setPanel(3, QStringLiteral("业务时间: ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + ' ');
        setPanel(4, QStringLiteral("开账时间: ") + CurrentYear + ' ');
        // 9. The navigation window inside this one, not modal; freed when it cannot be shown.
        QPointer<TForm_daohang> nav;
        try {
            nav = new TForm_daohang(this);
            Form_daohang = nav;
            // showChild wraps the window in a QMdiSubWindow, and the flags set next replace that
            // window's default frame buttons.
            QMdiSubWindow *sub = showChild(nav);
            // Single border, system menu and minimise box; no maximise box.
            sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
            sub->setWindowIcon(nav->windowIcon());
            sub->show();
        } catch (...) {
            // If building or showing the window throws, the QPointer still holds it unless Qt has
            // already destroyed it; it is freed and the error is not passed on, so the start
            // finishes.
            delete nav.data();
        }
    });
}
