// The form registry: every window class of the back office registers here under its class name ("TForm_plstore")
// with a factory, whether the program creates an instance of it at start-up, and its usual show mode. The main
// menu, the tool bar, the navigation window and the drill-downs open windows through it by name, so a lower folder
// never includes a higher one; an entry whose class has not registered opens nothing.
//
// Opening protocol (open): a new instance is created with the given owner, shown modal or modeless, and freed when
// it closes; the window's own global variable (a QPointer set by its constructor) then names no instance until the
// next opening. A window that fails while it is created or shown is freed and the error is shown.
#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace forms {

enum class ShowMode { Modal, Modeless };

// Creates an instance with the given owner (nullptr: owned by the application, i.e. the registry's start-up list).
using Factory = std::function<QWidget *(QWidget *owner)>;

struct FormClass {
    QString name;
    Factory factory;
    bool createAtStartup = false;
    ShowMode showMode = ShowMode::Modal;
};

// Registers (or replaces) a class. Modal windows should derive from QDialog (ui::DialogWindow).
void registerForm(const QString &className, Factory factory, bool createAtStartup, ShowMode showMode);

// The name a window class registers under: its class name without its namespace ("till::TForm_info" ->
// "TForm_info"), the name menu entries, rights and drill-downs open it by.
QString registeredName(const QMetaObject &meta);

// Registers a window class whose constructor takes the owner (QWidget *parent) under its own name:
// registerForm<TForm_plstore>(true, forms::ShowMode::Modal).
template <typename T>
void registerForm(bool createAtStartup, ShowMode showMode)
{
    registerForm(registeredName(T::staticMetaObject), [](QWidget *owner) -> QWidget * { return new T(owner); },
                 createAtStartup, showMode);
}

bool isRegistered(const QString &className);
const FormClass *find(const QString &className);
QStringList registeredClasses(); // in registration order
void unregisterAll();            // tests

// Creates the start-up instance of every class registered for start-up that has none yet, in registration order,
// owned by the application (no parent); none is shown. Returns how many were created.
int createStartupInstances();
// The same, spread over the message loop once it runs: one instance on each turn of the loop, so a window shown
// meanwhile (the login) appears at once and stays responsive. A class whose instance is still to come gets it at
// its first use: newest() and instances() create it before they answer.
void createStartupInstancesWhenIdle();
// Frees the start-up instances (end of the program); those still to come are not made.
void destroyStartupInstances();

// A new instance of a registered class, owned by owner, not shown, without the rights check of open(); nullptr when
// the class is not registered. The registry and the tests that drive a window on its own use it; every window of the
// programs is opened with open().
QWidget *create(const QString &className, QWidget *owner);

// Whether the logged-in user may open a class: a class that main-menu entries open needs one of them usable; any
// other class follows the window that opens it. Says nothing (open() tells a refusal).
bool allowed(const QString &className);

// allowed(), and when not, the user is told which right is missing (as open() tells it).
bool mayOpen(const QString &className);

// Thrown by a prepare step that gives the opening up (a bill that is not there to load): the new instance is freed
// and nothing is said.
struct Dropped {};

// The newest live instance of a class (start-up, opened or created), nullptr when there is none.
QWidget *newest(const QString &className);
template <typename T>
T *newest(const QString &className)
{
    return dynamic_cast<T *>(newest(className));
}
// Live instances of a class, oldest first.
QList<QWidget *> instances(const QString &className);

// The opening protocol. prepare runs on the new instance before it is shown (e.g. a bill window's LoadBill); an
// exception from it or from the showing frees the instance and is shown in the standard error box.
// Modal: returns when the window has closed (it is freed then) and answers nullptr. Modeless: returns the shown
// instance, which is freed when it closes. nullptr also when the class is not registered or opening failed.
QWidget *open(const QString &className, QWidget *owner, ShowMode mode,
              const std::function<void(QWidget *)> &prepare = {});
// With the class's registered show mode.
QWidget *open(const QString &className, QWidget *owner);

// The same for a window class known at compile time, opened by its registered name; prepare gets the typed instance.
template <typename T>
T *open(QWidget *owner, ShowMode mode, const std::function<void(T *)> &prepare = {})
{
    return dynamic_cast<T *>(open(registeredName(T::staticMetaObject), owner, mode, [&prepare](QWidget *w) {
        if (prepare)
            prepare(static_cast<T *>(w));
    }));
}

} // namespace forms
