// The back office's main menu as data: every item with its component name (also its rights key in
// sys_roleconfig.menuid), caption, place in the tree, short cut, the window class it opens and how it shows it.
// The main window builds MainMenu1 from it; the rights editor builds its tree from it; vexdb grants the first
// administrator every item of it.
#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>

namespace menus {

// What choosing an item does.
enum class Action {
    None,      // nothing (separators, menus, entries without a function)
    OpenForm,  // opens formClass through the form registry, modal or modeless
    AccountSetTool,
    Quit,      // closes the main window
};

enum class Show { Modal, Modeless };

struct Item {
    QString name;     // component name and rights key ("N43")
    QString caption;  // "-" for a separator
    QString parent;   // name of the menu above; "" for the top-level menus of MainMenu1
    QString shortcut; // key sequence text ("Ctrl+N"), "" when none
    Action action = Action::None;
    QString formClass; // window class opened (Action::OpenForm)
    Show show = Show::Modal;

    bool isSeparator() const { return caption == QLatin1String("-"); }
};

// The root of the rights tree (sys_roleconfig.menuid of the tree's root node).
QString rootName(); // "主菜单"
// sys_roleconfig.mainmenuid of the back office.
QString mainMenuId(); // "jxc"

// Every item of MainMenu1, in menu order (depth first: a menu, then its items and their items).
const QList<Item> &mainMenu();
const Item *find(const QString &name);
// Direct children of a menu ("" for the top level), in menu order.
QList<const Item *> children(const QString &parent);
// The names of the menus above an item, nearest first.
QStringList ancestors(const QString &name);

// The rule of the menu rights: an item is usable only when it and every menu above it are granted.
bool usable(const QString &name, const QSet<QString> &granted);

// (menuid, menuname) of the rights tree's root and of every item: what the first administrator of a new account set
// is granted.
QList<std::pair<QString, QString>> allRights();

} // namespace menus
