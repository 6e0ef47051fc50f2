/*
 * Provides the shared user-interface services: message and question boxes, the exception guard,
 * file and modal dialogs, the Enter-as-Tab and digit-only key filters, the window bases that run a
 * shown() hook, and Script. Every box, question, file dialog and modal call first checks
 * currentScript. While a Script object lives, it stands in for the real dialogs, records each
 * message and hands out its queued answers, files and modal actions in order. Scripts nest, and
 * each restores the one before it when destroyed.
 */
#include "platform/ui/ui.h"
#include "platform/db/db.h"
#include "platform/sys/logging.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QGridLayout>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTextEdit>
#include <QTranslator>

namespace ui {

namespace {
// The innermost live Script, or null when none exists; it is set and restored only by Script's
// constructor and destructor.
Script *currentScript = nullptr;

QString &programTitleText()
{
    // A function-local static, so setProgramTitle works at any time, even before the application
    // object exists.
    static QString title;
    return title;
}

QString programTitle()
{
    // A title set through setProgramTitle wins; otherwise the display name is used, then the
    // application name.
    if (!programTitleText().isEmpty())
        return programTitleText();
    const QString t = QApplication::applicationDisplayName();
    return t.isEmpty() ? QApplication::applicationName() : t;
}

QWidget *activeParent()
{
    // Without an application object, boxes get no parent.
    if (!qApp)
        return nullptr;
    // The active modal dialog is preferred, so the box stacks above an open dialog rather than
    // behind it.
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return w;
}

// A short message would give a box narrower than its caption, which the title bar then cuts ("信…"): the box is
// made as wide as the caption and the title bar's own buttons.
void fitCaption(QMessageBox *mb)
{
    auto *grid = qobject_cast<QGridLayout *>(mb->layout());
    // If the box's layout is not a grid, the box is left at its natural width.
    if (!grid)
        return;
    const int width = mb->fontMetrics().horizontalAdvance(mb->windowTitle()) + 140;
    // The spacer fills a new bottom row across every column and has zero height, so it widens the
    // box without moving the text or the buttons.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void box(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox mb(icon, caption, text, QMessageBox::Ok, activeParent());
    fitCaption(&mb);
    mb.exec();
}
} // namespace

void info(const QString &caption, const QString &text)
{
    // Under a script, the message is recorded and no box is shown.
    if (currentScript)
        return currentScript->record("info", caption, text);
    box(QMessageBox::Information, caption, text);
}

void plain(const QString &text)
{
    if (currentScript)
        return currentScript->record("plain", programTitle(), text);
    box(QMessageBox::NoIcon, programTitle(), text);
}

void refuse(QWidget *window, const db::Refusal &r, RefusalBox box)
{
    // Every refusal is logged, with an empty window name when no window is given.
    qCInfo(lcUi).noquote() << "refused:" << (window ? window->objectName() : QString()) << r.text();
    // Warning always uses the warning box. Otherwise, a refusal with no caption, or a Plain box
    // whose refusal does not keep its box, uses plain with the program title. Anything else uses
    // info with its own caption; for example, Plain with keepsItsBox true and caption "X" gives an
    // info box titled "X".
    if (box == RefusalBox::Warning)
        warn(r.caption(), r.text());
    else if (r.caption().isEmpty() || (box == RefusalBox::Plain && !r.keepsItsBox()))
        plain(r.text());
    else
        info(r.caption(), r.text());
    // The focus target is found by object name; a name with no matching child is silently ignored.
    if (window && !r.focus().isEmpty())
        if (auto *box = window->findChild<QWidget *>(r.focus()))
            box->setFocus();
}

std::unique_ptr<QMessageBox> questionBox(const QString &caption, const QString &text, Icon icon)
{
    // Returned unowned by anyone else, so the caller can adjust the box before exec and it is
    // freed with the pointer.
    auto mb = std::make_unique<QMessageBox>(icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
                                            caption, text, QMessageBox::Yes | QMessageBox::No, activeParent());
    // Both the default and Escape buttons are No, so a stray Enter or Esc never answers yes.
    mb->setDefaultButton(QMessageBox::No);
    mb->setEscapeButton(QMessageBox::No);
    fitCaption(mb.get());
    return mb;
}

bool ask(const QString &caption, const QString &text, Icon icon)
{
    // Under a script, no box is built; the next queued answer is used, or no when the queue is
    // empty.
    if (currentScript)
        return currentScript->nextAnswer(caption, text);
    return questionBox(caption, text, icon)->exec() == QMessageBox::Yes;
}

bool loadTranslations()
{
    // The translator is parented to qApp so it lives as long as the application; it is deleted
    // again when loading fails.
    auto *translator = new QTranslator(qApp);
    // This loads Qt's own qtbase texts (the standard button captions of these boxes) in Chinese
    // from Qt's translations folder.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void setProgramTitle(const QString &title) { programTitleText() = title; }

void warn(const QString &caption, const QString &text)
{
    if (currentScript)
        return currentScript->record("warn", caption, text);
    box(QMessageBox::Warning, caption, text);
}

void error(const QString &text)
{
    if (currentScript)
        return currentScript->record("error", programTitle(), text);
    box(QMessageBox::Critical, programTitle(), text);
}

// what() is read as UTF-8.
void showException(const std::exception &e) { error(QString::fromUtf8(e.what())); }

// Returns true only when the handler returns normally. A std::exception shows its what() text;
// anything else thrown shows 未知错误; both return false.
bool guarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception &e) {
        showException(e);
    } catch (...) {
        error(QStringLiteral("未知错误"));
    }
    return false;
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    // Under a script, the next queued path is used, or an empty string (as for a cancelled dialog)
    // when none is queued.
    if (currentScript)
        return currentScript->nextFile("open", caption);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (currentScript)
        return currentScript->nextFile("save", caption);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

int showModal(QDialog *dialog)
{
    // A null dialog counts as rejected and is never shown.
    if (!dialog)
        return QDialog::Rejected;
    if (currentScript)
        return currentScript->runModal(dialog);
    return dialog->exec();
}

// ---- Keys ----------------------------------------------------------------------------------------------------------

namespace {

// Moves the focus to the next control of the window's tab chain, as Tab does. The chain is the owner's: an MDI
// child shares its top-level window with the frame and the other children, and Enter stays among its own controls.
void focusNext(QWidget *owner, QWidget *from)
{
    // Walks the focus chain from `from` and stops when it wraps back to `from`.
    QWidget *next = from->nextInFocusChain();
    while (next && next != from) {
        // The candidate must lie inside the owner, take Tab focus, be visible within the owner and
        // enabled, and have no focus proxy.
        if (owner->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(owner)
            && next->isEnabled() && !next->focusProxy())
            break;
        next = next->nextInFocusChain();
    }
    // When nothing qualifies, the focus stays where it is.
    if (next && next != from)
        next->setFocus(Qt::TabFocusReason);
}

class EnterAsTab : public QObject {
public:
    using QObject::QObject;
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets every other event through untouched.
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
            return false;
        // Ctrl+Enter and Alt+Enter pass, so shortcuts bound to them still work.
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        // The window itself, buttons (which click on Enter) and multi-line text boxes (which start
        // a new line) keep Enter.
        if (!w || w == parent() || qobject_cast<QAbstractButton *>(w) || qobject_cast<QTextEdit *>(w)
            || qobject_cast<QPlainTextEdit *>(w))
            return false;
        // A combo box whose list is open takes Enter to choose.
        if (auto *cb = qobject_cast<QComboBox *>(w); cb && cb->view() && cb->view()->isVisible())
            return false;
        auto *owner = static_cast<QWidget *>(parent());
        // A widget that has been moved out of the window keeps Enter, even if the filter is still
        // installed on it.
        if (!owner->isAncestorOf(w))
            return false;
        // A control may keep Enter for itself (a barcode box that posts on Enter): property enterAsTab = false.
        const QVariant own = w->property("enterAsTab");
        if (own.isValid() && !own.toBool())
            return false;
        focusNext(owner, w);
        // Consuming the key keeps the widget and the window from also acting on Enter.
        return true;
    }
};

class DigitOnly : public QObject {
public:
    using QObject::QObject;
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString t = ke->text();
        // Keys that produce no text, such as the arrows or Delete, pass here.
        if (t.isEmpty() || ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false; // navigation and editing keys, shortcuts
        const QChar c = t.at(0);
        // Backspace, Return and Enter produce text, so they are let through by key code.
        if (c.isDigit() || c == '.' || ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Return
            || ke->key() == Qt::Key_Enter)
            return false;
        // Every other key that types a character is swallowed, letters and "-" included.
        return true;
    }
};

} // namespace

void installEnterAsTab(QWidget *window)
{
    // The filter is parented to the window, so it is deleted with the window, and its focusChanged
    // connection ends then too.
    auto *filter = new EnterAsTab(window);
    // The window sees keys first: filter every present and future child.
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *c : children)
        c->installEventFilter(filter);
    window->installEventFilter(filter);
    // Children created later are filtered when they first take focus, which comes before their
    // first key press.
    QObject::connect(qApp, &QApplication::focusChanged, filter, [filter, window](QWidget *, QWidget *now) {
        if (now && window->isAncestorOf(now))
            now->installEventFilter(filter); // installing twice keeps one entry
    });
}

void installDigitOnly(QLineEdit *edit)
{
    if (edit)
        edit->installEventFilter(new DigitOnly(edit));
}

void applyInputMethod(QWidget *, const QString &) {}

// ---- Window bases --------------------------------------------------------------------------------------------------

DialogWindow::DialogWindow(QWidget *parent, bool enterAsTab) : QDialog(parent)
{
    if (enterAsTab)
        installEnterAsTab(this);
}

namespace {

// A showing the program made runs the hook; the window system's restore of a minimised window does not.
void runShownHook(QShowEvent *event, const std::function<void()> &hook)
{
    // A spontaneous show comes from the window system; only a show the program made runs the hook,
    // inside guarded.
    if (!event->spontaneous())
        guarded(hook);
}

} // namespace

void DialogWindow::showEvent(QShowEvent *event)
{
    // The base runs first, so the window is already shown when shown() runs.
    QDialog::showEvent(event);
    runShownHook(event, [this] { shown(); });
}

MdiFrame::MdiFrame(QWidget *parent) : QMainWindow(parent), mdi_(new QMdiArea(this))
{
    mdi_->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(mdi_);
}

QMdiSubWindow *MdiFrame::showChild(QWidget *child)
{
    // addSubWindow wraps the child in a QMdiSubWindow; an explicit show is needed for a child
    // added after the frame is visible.
    QMdiSubWindow *sub = mdi_->addSubWindow(child);
    child->show();
    return sub;
}

void MdiFrame::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    runShownHook(event, [this] { shown(); });
}

MdiChild::MdiChild(QWidget *parent, bool enterAsTab) : QWidget(parent)
{
    // Closing the child does not delete the child widget itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (enterAsTab)
        installEnterAsTab(this);
}

void MdiChild::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    runShownHook(event, [this] { shown(); });
}

// ---- Script --------------------------------------------------------------------------------------------------------

Script::Script() : previous_(currentScript) { currentScript = this; }

// Scripts must be destroyed in the reverse order of their creation, or currentScript is left
// pointing at one already gone.
Script::~Script() { currentScript = previous_; }

Script *Script::current() { return currentScript; }

// Each builder returns the script itself, so queues can be chained in the order the code will ask
// for them.
Script &Script::answer(bool yes)
{
    answers_ << yes;
    return *this;
}

Script &Script::file(const QString &path)
{
    files_ << path;
    return *this;
}

Script &Script::modal(std::function<void(QDialog *)> action)
{
    modals_ << std::move(action);
    return *this;
}

// ask messages count as texts because nextAnswer records each question; modal, open, save and
// unexpected records are left out.
QStringList Script::texts() const
{
    QStringList out;
    for (const Message &m : messages_)
        if (m.kind == "info" || m.kind == "plain" || m.kind == "ask" || m.kind == "warn" || m.kind == "error")
            out << m.text;
    return out;
}

QString Script::lastText() const
{
    const QStringList t = texts();
    return t.isEmpty() ? QString() : t.last();
}

// The whole text must match exactly.
bool Script::hasText(const QString &text) const { return texts().contains(text); }

QStringList Script::unexpected() const
{
    QStringList out;
    for (const Message &m : messages_)
        if (m.kind == "unexpected")
            out << m.caption + ": " + m.text;
    return out;
}

// Only the recorded messages are cleared; queued answers, files and modal actions stay.
void Script::clear() { messages_.clear(); }

void Script::record(const QString &kind, const QString &caption, const QString &text)
{
    messages_ << Message{kind, caption, text};
}

// Every question is recorded, even when answered; an empty queue also records it as unexpected and
// answers no.
bool Script::nextAnswer(const QString &caption, const QString &text)
{
    record("ask", caption, text);
    if (answers_.isEmpty()) {
        record("unexpected", caption, text);
        return false;
    }
    return answers_.takeFirst();
}

QString Script::nextFile(const QString &kind, const QString &caption)
{
    // An empty queue records the dialog's kind as unexpected and returns an empty path, as a
    // cancelled dialog would.
    if (files_.isEmpty()) {
        record("unexpected", caption, kind);
        return QString();
    }
    const QString f = files_.takeFirst();
    record(kind, caption, f);
    return f;
}

int Script::runModal(QDialog *dialog)
{
    record("modal", dialog->windowTitle(), dialog->objectName());
    if (modals_.isEmpty()) {
        // With no action queued, the dialog is recorded as unexpected and rejected without ever
        // being shown.
        record("unexpected", dialog->windowTitle(), QStringLiteral("modal ") + windowClassName(dialog));
        dialog->reject();
        return QDialog::Rejected;
    }
    auto action = modals_.takeFirst();
    QPointer<QDialog> guard(dialog);
    // The result is set to Rejected first, so a dialog the action hides without accepting reports
    // Rejected.
    dialog->setResult(QDialog::Rejected);
    dialog->setModal(true);
    dialog->show();
    // The dialog is shown without a local event loop, and pending events are processed so its
    // showing and layout are done before the action runs.
    QApplication::processEvents();
    action(dialog);
    // The action may delete the dialog; the QPointer becomes null in that case and the result
    // counts as rejected.
    if (!guard)
        return QDialog::Rejected;
    // A dialog the action left open is rejected, so runModal never returns with it still showing.
    if (dialog->isVisible()) {
        dialog->reject();
        return QDialog::Rejected;
    }
    return dialog->result();
}

} // namespace ui
