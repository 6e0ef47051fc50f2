// The window base: what every window of the programs has in common, written once.
//
// ui::Window<TForm_x, Base> sits between a window class and its Qt base (ui::DialogWindow, ui::MdiChild,
// ui::MdiFrame, or any QWidget). It gives the window
//   - its object name: the class name without the leading "T" ("TForm_logtab" -> "Form_logtab");
//   - its global pointer: the constructor sets `Form_x` to the new instance, so the global always holds the newest
//     one; a QPointer, so it reads null once that instance is freed;
//   - the show hook shown() of its base (see ui.h): a family base overrides it once for all its windows, a window
//     overrides it for its own show handling;
//   - Enter acting as Tab (dialogs and MDI children; ui::Keys::Own keeps Enter for the controls);
//   - the input-method call and the message helpers (info with a focus to move to, plain, ask, warn);
//   - child<T>("Name", args…): a named child control in one line.
//
// A hand-built window:
//
//   // logtab.h
//   class TForm_logtab;
//   extern QPointer<TForm_logtab> Form_logtab;
//   class TForm_logtab : public ui::Window<TForm_logtab> {          // Base defaults to ui::DialogWindow
//       Q_OBJECT
//   public:
//       explicit TForm_logtab(QWidget *parent = nullptr);
//       void shown() override;
//       QPushButton *BitBtn_query;
//   };
//   // logtab.cpp
//   QPointer<TForm_logtab> Form_logtab;
//   TForm_logtab::TForm_logtab(QWidget *parent) : Window(Form_logtab, parent)
//   {
//       BitBtn_query = child<QPushButton>("BitBtn_query", "查询日志");
//       ui::on(BitBtn_query, &QPushButton::clicked, this, &TForm_logtab::BitBtn_queryClick);
//   }
//
// A window laid out in Qt Designer: pos_set.ui has the top-level class TForm_pos_set and names its controls with
// the component names (DBGridEh1, BitBtn_add …; custom widgets such as grid::DataGrid are promoted widgets). The
// build runs uic on it (AUTOUIC) as soon as a file of the library includes "ui_pos_set.h"; the window derives
// from the generated class as well, so uic's members are the window's named controls:
//
//   #include "ui_pos_set.h"
//   class TForm_pos_set : public ui::Window<TForm_pos_set>, public Ui::TForm_pos_set {
//       Q_OBJECT
//   ...
//   TForm_pos_set::TForm_pos_set(QWidget *parent) : Window(Form_pos_set, parent)
//   {
//       setupUi(this);                        // keeps the object name the base gave
//       ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_pos_set::BitBtn_addClick);
//   }
//
// Texts in the .ui are marked "notr": captions are the system's own, never run through a translator.
#pragma once
#include "platform/db/db.h"
#include "platform/ui/ui.h"

#include <QPointer>
#include <QPushButton>
#include <type_traits>
#include <utility>

namespace ui {

// Creates a control of type T (T(args…, parent)) named `name`: make<QPushButton>(this, "BitBtn_save", "保存").
// Push buttons are made without auto-default, so Enter in a dialog moves on rather than pressing a button.
template <typename T, typename... Args>
T *make(QWidget *parent, const QString &name, Args &&...args)
{
    T *w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(name);
    if constexpr (std::is_base_of_v<QPushButton, T>)
        w->setAutoDefault(false);
    return w;
}

enum class Keys {
    EnterAsTab, // Enter moves to the next control, as Tab does
    Own,        // the controls take Enter themselves
};

// The object name of a window class: its class name without the leading "T".
QString windowObjectName(const char *className);

template <typename Form, typename Base = DialogWindow>
class Window : public Base {
public:
    explicit Window(QPointer<Form> &global, QWidget *parent = nullptr, Keys keys = defaultKeys())
        requires std::is_constructible_v<Base, QWidget *, bool>
        : Base(parent, keys == Keys::EnterAsTab)
    {
        init(global);
    }
    explicit Window(QPointer<Form> &global, QWidget *parent = nullptr, Keys keys = defaultKeys())
        requires(!std::is_constructible_v<Base, QWidget *, bool>)
        : Base(parent)
    {
        init(global);
        if (keys == Keys::EnterAsTab)
            installEnterAsTab(this);
    }

protected:
    template <typename T, typename... Args>
    T *child(const QString &name, Args &&...args)
    {
        return make<T>(this, name, std::forward<Args>(args)...);
    }

    // Sets the input method of the typed-text boxes to entry `imeIndex` of the workstation's list.
    void applyInputMethod(std::initializer_list<QWidget *> boxes, const QString &imeIndex)
    {
        for (QWidget *b : boxes)
            ui::applyInputMethod(b, imeIndex);
    }

    // Information box; the focus then goes to `focus` (a refused check names the box to correct).
    void info(const QString &caption, const QString &text, QWidget *focus = nullptr)
    {
        ui::info(caption, text);
        if (focus)
            focus->setFocus();
    }
    void plain(const QString &text, QWidget *focus = nullptr)
    {
        ui::plain(text);
        if (focus)
            focus->setFocus();
    }
    // A store's refusal: its box, then the focus on the box it names; the log keeps it at info.
    void refuse(const db::Refusal &r, RefusalBox box = RefusalBox::Information) { ui::refuse(this, r, box); }
    void warn(const QString &caption, const QString &text) { ui::warn(caption, text); }
    bool ask(const QString &caption, const QString &text) { return ui::ask(caption, text); }

private:
    // Frames hold MDI children with their own key handling; everything else has Enter as Tab.
    static constexpr Keys defaultKeys() { return std::is_base_of_v<QMainWindow, Base> ? Keys::Own : Keys::EnterAsTab; }

    void init(QPointer<Form> &global)
    {
        this->setObjectName(windowObjectName(Form::staticMetaObject.className()));
        global = static_cast<Form *>(this);
    }
};

} // namespace ui

// Declares a window class TName of a family base (its global pointer `Name` beside it) whose show handling, layout
// and handlers all come from the base; the constructor, defined by the window's library, configures the base:
//
//   VEX_WINDOW(Form_plstore, bills::BillWindow)  // declares TForm_plstore and QPointer<TForm_plstore> Form_plstore
//   TForm_plstore::TForm_plstore(QWidget *parent) : Window(Form_plstore, parent) { setupBill(…); }
//
// Members after the base are declared as they stand, for the few windows that override a base's hook:
//
//   VEX_WINDOW(Form_thh_cx, optical::BillLineQuery, protected: optical::BillHeadWindow *newBillWindow() override;)
//
// The build runs moc on a header that uses it (VEX_WINDOW is one of the build's moc macro names).
#define VEX_WINDOW(Name, Base, ...)                                                                                    \
    class T##Name;                                                                                                     \
    extern QPointer<T##Name> Name;                                                                                     \
    class T##Name : public ui::Window<T##Name, Base> {                                                                 \
        Q_OBJECT                                                                                                       \
    public:                                                                                                            \
        explicit T##Name(QWidget *parent = nullptr);                                                                   \
        __VA_ARGS__                                                                                                    \
    };
