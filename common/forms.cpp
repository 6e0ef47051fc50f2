#include "common/forms.h"
#include "platform/ui/ui.h"
#include "common/context.h"
#include "common/menumodel.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>

namespace forms {

namespace {

struct Registry {
    QList<FormClass> classes;
    QHash<QString, QList<QPointer<QWidget>>> live; // every instance made through the registry, oldest first
    QList<QPointer<QWidget>> startup;
    QSet<QString> startupMade;   // classes whose start-up instance has been made
    QStringList startupPending;  // classes whose start-up instance is still to come, in registration order
    quint64 startupRound = 0;    // a new round after the start-up instances are freed; older queued steps stop
};

Registry &registry()
{
    static Registry r;
    return r;
}

int indexOf(const QString &name)
{
    const auto &cls = registry().classes;
    for (int i = 0; i < cls.size(); ++i)
        if (cls.at(i).name == name)
            return i;
    return -1;
}

void track(const QString &className, QWidget *w)
{
    auto &list = registry().live[className];
    list.removeAll(QPointer<QWidget>());
    list << QPointer<QWidget>(w);
}

// A window opened with an owner stays a window of its own (not a child control of its owner).
void makeWindow(QWidget *w)
{
    if (!w->isWindow())
        w->setWindowFlag(Qt::Window, true);
}

// The first main-menu entry that opens a class, empty when none does.
QString firstEntryOf(const QString &className)
{
    for (const menus::Item &item : menus::mainMenu())
        if (item.action == menus::Action::OpenForm && item.formClass == className)
            return item.name;
    return {};
}

} // namespace

// Windows without an entry (pickers, a head's grids and lists, dialogs) follow the window that opens them. Without
// the back office's main window (the till, a window on its own) there are no menu rights to ask.
bool allowed(const QString &className)
{
    if (!MainFrame)
        return true;
    bool hasEntry = false;
    for (const menus::Item &item : menus::mainMenu()) {
        if (item.action != menus::Action::OpenForm || item.formClass != className)
            continue;
        if (MainFrame->MenuItemUsable(item.name))
            return true;
        hasEntry = true;
    }
    return !hasEntry;
}

// A window that main-menu entries open is opened, on every path, only for a user who may use one of those entries;
// otherwise the user is told which right is missing.
bool mayOpen(const QString &className)
{
    if (allowed(className))
        return true;
    MainFrame->MenuItemAllowed(firstEntryOf(className)); // tells the refusal
    return false;
}

void registerForm(const QString &className, Factory factory, bool createAtStartup, ShowMode showMode)
{
    FormClass c{className, std::move(factory), createAtStartup, showMode};
    const int i = indexOf(className);
    if (i >= 0)
        registry().classes[i] = std::move(c);
    else
        registry().classes << std::move(c);
}

QString registeredName(const QMetaObject &meta)
{
    const QString name = QString::fromLatin1(meta.className());
    const int at = name.lastIndexOf(QLatin1String("::"));
    return at < 0 ? name : name.mid(at + 2);
}

bool isRegistered(const QString &className) { return indexOf(className) >= 0; }

const FormClass *find(const QString &className)
{
    const int i = indexOf(className);
    return i < 0 ? nullptr : &registry().classes.at(i);
}

QStringList registeredClasses()
{
    QStringList out;
    for (const FormClass &c : registry().classes)
        out << c.name;
    return out;
}

void unregisterAll()
{
    destroyStartupInstances();
    registry().classes.clear();
    registry().live.clear();
}

namespace {

bool createStartupInstance(const QString &className)
{
    Registry &r = registry();
    r.startupPending.removeAll(className);
    const FormClass *c = find(className);
    if (!c || !c->createAtStartup || r.startupMade.contains(className))
        return false;
    r.startupMade.insert(className);
    QWidget *w = c->factory(nullptr);
    if (!w)
        return false;
    track(className, w);
    r.startup << QPointer<QWidget>(w);
    return true;
}

// A reader of a class's instances finds the start-up one even when its turn has not come yet.
void createIfPending(const QString &className)
{
    if (registry().startupPending.contains(className))
        createStartupInstance(className);
}

void createNextPendingLater(quint64 round)
{
    QTimer::singleShot(0, qApp, [round] {
        Registry &r = registry();
        if (round != r.startupRound || r.startupPending.isEmpty())
            return;
        const QString next = r.startupPending.first();
        ui::guarded([&] { createStartupInstance(next); });
        createNextPendingLater(round);
    });
}

} // namespace

int createStartupInstances()
{
    int n = 0;
    for (const QString &name : registeredClasses())
        if (createStartupInstance(name))
            ++n;
    return n;
}

void createStartupInstancesWhenIdle()
{
    Registry &r = registry();
    for (const FormClass &c : r.classes)
        if (c.createAtStartup && !r.startupMade.contains(c.name) && !r.startupPending.contains(c.name))
            r.startupPending << c.name;
    createNextPendingLater(r.startupRound);
}

void destroyStartupInstances()
{
    Registry &r = registry();
    ++r.startupRound;
    r.startupPending.clear();
    r.startupMade.clear();
    const auto list = r.startup;
    r.startup.clear();
    for (const QPointer<QWidget> &w : list)
        delete w.data();
}

QWidget *create(const QString &className, QWidget *owner)
{
    const FormClass *c = find(className);
    if (!c)
        return nullptr;
    QWidget *w = c->factory(owner);
    if (!w)
        return nullptr;
    makeWindow(w);
    track(className, w);
    return w;
}

QWidget *newest(const QString &className)
{
    createIfPending(className);
    const auto list = registry().live.value(className);
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (*it)
            return it->data();
    return nullptr;
}

QList<QWidget *> instances(const QString &className)
{
    createIfPending(className);
    QList<QWidget *> out;
    for (const QPointer<QWidget> &w : registry().live.value(className))
        if (w)
            out << w.data();
    return out;
}

QWidget *open(const QString &className, QWidget *owner, ShowMode mode, const std::function<void(QWidget *)> &prepare)
{
    if (!isRegistered(className) || !mayOpen(className))
        return nullptr;
    QPointer<QWidget> w;
    try {
        w = create(className, owner);
        if (!w)
            return nullptr;
        if (prepare) {
            try {
                prepare(w);
            } catch (const Dropped &) {
                delete w.data();
                return nullptr;
            }
        }
        if (mode == ShowMode::Modal) {
            if (auto *dlg = qobject_cast<QDialog *>(w.data())) {
                ui::showModal(dlg);
                delete w.data(); // freed when it has closed
                return nullptr;
            }
            // A modal window that is not a dialog blocks the other windows, and this call, while it is open.
            w->setWindowModality(Qt::ApplicationModal);
            w->setAttribute(Qt::WA_DeleteOnClose, true);
            QEventLoop loop;
            QObject::connect(w.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
            w->show();
            if (w)
                loop.exec(QEventLoop::DialogExec);
            return nullptr;
        }
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        if (auto *dlg = qobject_cast<QDialog *>(w.data()))
            QObject::connect(dlg, &QDialog::finished, dlg, &QObject::deleteLater);
        w->show();
        return w.data();
    } catch (const std::exception &e) {
        delete w.data();
        ui::showException(e);
    } catch (...) {
        delete w.data();
        ui::error(QStringLiteral("未知错误"));
    }
    return nullptr;
}

QWidget *open(const QString &className, QWidget *owner)
{
    const FormClass *c = find(className);
    return c ? open(className, owner, c->showMode) : nullptr;
}

} // namespace forms
