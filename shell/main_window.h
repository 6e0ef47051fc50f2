// TForm_Main: the back office's MDI frame with the main menu, the tool bar and the status bar, and the login
// context every window reads through Form_Main.
#pragma once
#include "platform/ui/ui.h"
#include "common/context.h"

#include <QHash>
#include <QPointer>
#include <QSet>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace session {
enum class CompanyLink;
}

// Every menu item that does something when chosen: its handler is <name>Click.
#define VEX_MAIN_MENU_ITEMS(X)                                                                                         \
    X(N17) X(N12) X(N15) X(N40) X(N69) X(N32) X(N11) X(N9) X(N68) X(N67) X(N22) X(POS1) X(N33) X(N23) X(N46) X(N35)    \
    X(N136) X(N137) X(N139) X(N140) X(N142) X(N143) X(N43) X(N39) X(N10) X(N19) X(N18) X(N26) X(N29) X(N90) X(N24)    \
    X(N55) X(N30) X(N36) X(N42) X(N20) X(N92) X(N93) X(N95) X(N96) X(N97) X(N99) X(N100) X(N102) X(N103) X(N104)      \
    X(N106) X(N107) X(N108) X(N111) X(N112) X(N113) X(N115) X(N116) X(N117) X(N1111) X(N52) X(N56) X(N64) X(N65)      \
    X(N70) X(N71) X(N72) X(N74) X(N75) X(N76) X(N77) X(N78) X(N79) X(N80) X(N81) X(N82) X(N83) X(N84) X(N85) X(N86)   \
    X(N87) X(N88) X(N89) X(N121) X(N122) X(N123) X(N124) X(N126) X(N127) X(N128) X(N130) X(N131) X(N132) X(N5) X(N8)  \
    X(N37) X(N38) X(N4) X(N14) X(N31)

class TForm_Main : public ui::MdiFrame, public TLoginContext, public TMainFrame {
    Q_OBJECT
public:
    explicit TForm_Main(QWidget *parent = nullptr);
    ~TForm_Main() override;

    // The steps of the first show: date format, login, status bar, menu rights, menu and tool bar switches,
    // navigation window. Runs once; the start-up code calls it when the message loop has shown the window.
    void start();

    // Grants of the logged-in user from sys_roleconfig, applied to every item of MainMenu1: an item is shown and
    // enabled only when it and every menu above it are granted. A failing query leaves nothing usable and shows the
    // error.
    void ApplyMenuRights();
    // Whether an item may be used now (the rule above); every path that opens an item's window asks this.
    bool MenuItemUsable(const QString &name) const override;
    // Runs the action of a menu item when it is usable; nothing otherwise.
    void MenuItemClick(const QString &name) override;
    // For the paths outside the menu (tool buttons, navigation entries and links), where a refused entry is still
    // in sight: whether the item may be used now; when not, the user is told.
    bool MenuItemAllowed(const QString &name) const override;

#define VEX_DECLARE_CLICK(n) void n##Click();
    VEX_MAIN_MENU_ITEMS(VEX_DECLARE_CLICK)

    // Tool buttons.
    void tb1Click();
    void tb2Click();
    void tb4Click();
    void tb5Click();
    void tb6Click();
    void tb7Click();
    void tb3Click();
    void tb8Click();
    void ToolButton1Click();
    void ToolButton3Click();
    void ToolButton4Click();
    void tb9Click();
    void ToolButton7Click();

    // The options window switches these while the program runs; the rights states stay as applied.
    void SetMainMenuShown(bool shown) override;
    void SetToolBarShown(bool shown) override;
    void ShowCalendarPage() override { OpenCalendarPage(); }
    void CloseFrame() override { close(); }

    // Controls.
    QMenuBar *MainMenu1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QAction *menuAction(const QString &name) const { return actions_.value(name); }
    QString StatusPanelText(int panel) const;

    // The perpetual-calendar page (tool button tb7 and the navigation window's banner link).
    static void OpenCalendarPage();

private:
    void buildMenu();
    void buildToolBar();
    void buildStatusBar();
    void setPanel(int panel, const QString &text);
    // Opens the company record's web address of a tool button; nothing when the record names none.
    void openCompanyLink(session::CompanyLink link);

    QHash<QString, QAction *> actions_; // every item of MainMenu1 by name (menus by their menu action)
    QSet<QString> granted_;
    QLabel *panels_[5] = {};
    bool shown_ = false;
};

extern QPointer<TForm_Main> Form_MainWindow; // the main window itself (Form_Main is its login context)
