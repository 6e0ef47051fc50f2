// Window services: message boxes, questions, file dialogs, modal show, key handling, window bases.
// Every message and dialog goes through here, so tests can script them (ui::Script).
#pragma once
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class QLineEdit;
class QMessageBox;

namespace db {
class Refusal;
}

namespace ui {

// The caption of the information boxes and questions of every window.
inline const QString kInfo = QStringLiteral("信息提示");

// Information box with a caption (information icon, one OK button).
void info(const QString &caption, const QString &text);
// Plain box whose caption is the program title (setProgramTitle, else the application name).
void plain(const QString &text);
// The icon of a question box.
enum class Icon { None, Information };
// How a window shows a store's refusal: under the refusal's caption (an information box, a plain box when it has
// none); in a plain box where the window tells its refusals as plain messages, save a refusal that keeps its box
// (db::Refusal::keepsItsBox); or in a warning box where the window warns of what it will not do (a delete refused by
// a guard).
enum class RefusalBox { Information, Plain, Warning };
// A store's refusal shown from `window` in its box, then the focus on the child it names. Logged at info: a refusal
// is the user's correction, not a failure.
void refuse(QWidget *window, const db::Refusal &r, RefusalBox box = RefusalBox::Information);
// Yes/No question; true only for Yes. No is the default button, so Enter or Esc never confirms.
bool ask(const QString &caption, const QString &text, Icon icon = Icon::None);
// The box ask() shows (not shown yet).
std::unique_ptr<QMessageBox> questionBox(const QString &caption, const QString &text, Icon icon = Icon::None);
// Warning box (warning icon, OK).
void warn(const QString &caption, const QString &text);
// The standard error box for an error that escaped a handler (caption: program title; error icon).
void error(const QString &text);
void showException(const std::exception &e);

// Runs a handler; an exception escaping it is shown in the standard error box and the window stays open.
// Returns false when the handler failed.
bool guarded(const std::function<void()> &handler);

// Connects a signal to a member handler through guarded(): e.g.
//   ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_x::BitBtn_saveClick);
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection on(Sender *sender, Signal signal, Receiver *receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler](auto &&...) {
        guarded([&] { (receiver->*handler)(); });
    });
}

// Qt's own Chinese texts for standard buttons and dialogs (call once, after the application object exists).
// False when the translation files are not installed.
bool loadTranslations();
// The title of the program's plain message boxes and standard error box. Window captions stay as each window sets
// them (no program name is appended to them).
void setProgramTitle(const QString &title);

// File dialogs; an empty text when the user cancels.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());

// Shows a dialog modally and returns its result (QDialog::Accepted / Rejected).
int showModal(QDialog *dialog);

// Enter acts as Tab inside the window (the window sees keys before its controls). Buttons and multi-line texts still
// take Enter; a control with the property enterAsTab = false keeps Enter for itself.
void installEnterAsTab(QWidget *window);
// Digits, ".", Backspace and Enter only (editing keys such as arrows and Delete stay usable).
void installDigitOnly(QLineEdit *edit);
// Input-method selection per text box (the workstation's input-method setting). Does nothing: the desktop's input
// method follows the focused box by itself, so the windows that name a setting need no more than this call.
void applyInputMethod(QWidget *widget, const QString &imeIndex);

// The class a window is registered, opened and its layouts saved under ("TForm_cx_spxsmx"): the name given with
// nameWindow to a window of a class that one C++ class serves for many (a query window, made from its report
// catalogue entry), else its C++ class name without the namespace.
QString windowClassName(const QObject *window);
// Names a window made for `className`: its window class, and its object name, the class name without the leading
// "T" ("Form_cx_spxsmx").
void nameWindow(QWidget *window, const QString &className);

// ---- Window bases ------------------------------------------------------------------------------------------------
// Each base has the show hook shown(): it runs each time the window is shown (show() of a hidden window, not a
// restore of a minimised one), through guarded(), so an exception shows the standard error box and the window stays.
// A family of windows overrides it once in its own base; a window overrides it for its own show handling.

// A dialog window; Enter acts as Tab when enterAsTab is true.
class DialogWindow : public QDialog {
    Q_OBJECT
public:
    explicit DialogWindow(QWidget *parent = nullptr, bool enterAsTab = true);
    virtual void shown() {}

protected:
    void showEvent(QShowEvent *event) override;
};

// An MDI frame: a main window whose central widget is an MDI area.
class MdiFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit MdiFrame(QWidget *parent = nullptr);
    QMdiArea *mdiArea() const { return mdi_; }
    // Shows a child window inside the frame (not modal).
    QMdiSubWindow *showChild(QWidget *child);
    virtual void shown() {}

protected:
    void showEvent(QShowEvent *event) override;

private:
    QMdiArea *mdi_;
};

// An MDI child window: a widget shown in a frame's MDI area.
class MdiChild : public QWidget {
    Q_OBJECT
public:
    explicit MdiChild(QWidget *parent = nullptr, bool enterAsTab = true);
    virtual void shown() {}

protected:
    void showEvent(QShowEvent *event) override;
};

// ---- Scripting (tests) -------------------------------------------------------------------------------------------
// While a Script exists, no box or dialog is shown: messages are recorded, questions and file dialogs take the next
// scripted answer, and a modal window runs the next scripted action (it should click OK/Cancel; a window still open
// afterwards is rejected). Unscripted questions answer No, file dialogs Cancel, and modal windows are rejected;
// each is recorded as "unexpected".
class Script {
public:
    struct Message {
        QString kind; // "info", "plain", "ask", "warn", "error", "open", "save", "modal", "unexpected"
        QString caption;
        QString text;
    };
    Script();
    ~Script();
    static Script *current();

    Script &answer(bool yes);                                 // next question
    Script &file(const QString &path);                        // next file dialog
    Script &modal(std::function<void(QDialog *)> action);     // next modal window

    const QList<Message> &messages() const { return messages_; }
    QStringList texts() const;            // texts of the recorded boxes (info, plain, ask, warn, error)
    QString lastText() const;             // text of the last recorded box, "" when none
    bool hasText(const QString &text) const;
    QStringList unexpected() const;       // unscripted questions, dialogs and modal windows
    void clear();

    // Used by the services.
    void record(const QString &kind, const QString &caption, const QString &text);
    bool nextAnswer(const QString &caption, const QString &text);
    QString nextFile(const QString &kind, const QString &caption);
    int runModal(QDialog *dialog);

private:
    QList<Message> messages_;
    QList<bool> answers_;
    QStringList files_;
    QList<std::function<void(QDialog *)>> modals_;
    Script *previous_;
};

} // namespace ui
