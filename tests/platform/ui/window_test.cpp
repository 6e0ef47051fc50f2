// The window base: object name, newest-instance pointer, guarded show hook, Enter as Tab in dialogs and MDI children.
#include "platform/ui/window.h"
#include "tests/support/support.h"

#include <QVBoxLayout>
#include <stdexcept>

class TForm_probe;
// The Window constructor takes this pointer by reference; the tests show it follows the newest
// TForm_probe, and because it is a QPointer it becomes null once the instance it names is deleted.
QPointer<TForm_probe> Form_probe;

class TForm_probe : public ui::Window<TForm_probe> {
    Q_OBJECT
public:
    // Passing the global lets the base name the object "Form_probe" and point Form_probe at this
    // instance, as the first test checks right after construction.
    explicit TForm_probe(QWidget *parent = nullptr) : Window(Form_probe, parent)
    {
        // The named-children test finds these boxes with findChild by these names. They are added
        // to the layout in this order, so Enter in Edit_billno moves the focus to Edit_kfname.
        Edit_billno = child<QLineEdit>(QStringLiteral("Edit_billno"));
        Edit_kfname = child<QLineEdit>(QStringLiteral("Edit_kfname"));
        auto *l = new QVBoxLayout(this);
        l->addWidget(Edit_billno);
        l->addWidget(Edit_kfname);
    }
    // Counts every new showing. A throw here reaches the base's guarded show, which reports the
    // exception's text as an "error" message and leaves the window visible.
    void shown() override
    {
        ++showings;
        if (failShow)
            throw std::runtime_error("读取失败");
    }
    // The last argument is the widget to focus once the message is shown. The focus test starts on
    // Edit_billno and expects the focus to end on Edit_kfname.
    void refuse() { info(QStringLiteral("信息提示"), QStringLiteral("仓库名称不能为空"), Edit_kfname); }

    QLineEdit *Edit_billno;
    QLineEdit *Edit_kfname;
    // Read by the show-hook test: one per new showing, including a showing whose hook throws.
    int showings = 0;
    bool failShow = false;
};

class TForm_childprobe;
QPointer<TForm_childprobe> Form_childprobe;

// The ui::MdiChild argument makes this a child hosted by a frame. The Enter-as-Tab test uses it to
// show that Enter cycles only among this child's own boxes.
class TForm_childprobe : public ui::Window<TForm_childprobe, ui::MdiChild> {
    Q_OBJECT
public:
    explicit TForm_childprobe(QWidget *parent = nullptr) : Window(Form_childprobe, parent)
    {
        // The layout order a then b gives the Enter order: a goes to b, and b wraps back to a.
        a = child<QLineEdit>(QStringLiteral("Edit_a"));
        b = child<QLineEdit>(QStringLiteral("Edit_b"));
        auto *l = new QVBoxLayout(this);
        l->addWidget(a);
        l->addWidget(b);
    }
    QLineEdit *a;
    QLineEdit *b;
};

class TForm_frameprobe;
QPointer<TForm_frameprobe> Form_frameprobe;

// The frame base has no boxes of its own. It hosts children through showChild and takes part in
// the naming and global-pointer rules.
class TForm_frameprobe : public ui::Window<TForm_frameprobe, ui::MdiFrame> {
    Q_OBJECT
public:
    explicit TForm_frameprobe(QWidget *parent = nullptr) : Window(Form_frameprobe, parent) {}
};

// A family base with its own show handling, and windows of the family declared by VEX_WINDOW.
class FamilyBase : public ui::DialogWindow {
    Q_OBJECT
public:
    // enterAsTab is passed straight to the dialog base.
    FamilyBase(QWidget *parent, bool enterAsTab) : ui::DialogWindow(parent, enterAsTab) {}
    // The family's own hook. The override probe calls it before its own counter, so for two
    // showings both counters reach 2.
    void shown() override { ++familyShowings; }
    int familyShowings = 0;
};

// A window base that counts its showings.
template <typename Base>
class Counted : public Base {
public:
    using Base::Base;
    // Wraps a base so the frame and MDI child hooks can be counted without a named window.
    void shown() override { ++showings; }
    int showings = 0;
};

VEX_WINDOW(Form_familyprobe, FamilyBase)
VEX_WINDOW(Form_overrideprobe, FamilyBase, void shown() override { FamilyBase::shown(); ++ownShowings; } int ownShowings = 0;)
QPointer<TForm_familyprobe> Form_familyprobe;
QPointer<TForm_overrideprobe> Form_overrideprobe;
// These constructors are defined here and pass their globals exactly as the hand-written windows
// do.
TForm_familyprobe::TForm_familyprobe(QWidget *parent) : Window(Form_familyprobe, parent) {}
TForm_overrideprobe::TForm_overrideprobe(QWidget *parent) : Window(Form_overrideprobe, parent) {}

TEST(WindowBase, GlobalPointsAtTheNewestInstanceUntilItIsFreed)
{
    // The new instance is named and made current at once; a second instance then takes the global
    // over.
    auto *first = new TForm_probe;
    EXPECT_EQ(first->objectName(), "Form_probe");
    EXPECT_EQ(Form_probe, first);
    auto *second = new TForm_probe;
    EXPECT_EQ(Form_probe, second);
    delete first; // an older instance going leaves the newest in place
    EXPECT_EQ(Form_probe, second);
    delete second;
    EXPECT_TRUE(Form_probe.isNull());

    // This frame lives on the stack, so when the test ends its destruction nulls Form_frameprobe.
    TForm_frameprobe frame;
    EXPECT_EQ(frame.objectName(), "Form_frameprobe");
    EXPECT_EQ(Form_frameprobe, &frame);
}

TEST(WindowBase, ShowHookRunsOnEachShowingAndAFailureKeepsTheWindow)
{
    // s collects the messages the window shows, so the test can read each message's kind, caption
    // and text.
    ui::Script s;
    TForm_probe w;
    w.show();
    // show() on a window that is already visible is not a new showing, so the count stays at 1.
    w.show(); // already shown: not a new showing
    EXPECT_EQ(w.showings, 1);
    w.hide();
    w.show();
    EXPECT_EQ(w.showings, 2);

    w.hide();
    w.failShow = true;
    // This third showing still counts even though the hook throws; the failure becomes an error
    // message and the window stays shown.
    w.show();
    EXPECT_EQ(w.showings, 3);
    EXPECT_EQ(s.messages().last().kind, "error");
    EXPECT_EQ(s.lastText(), "读取失败");
    EXPECT_TRUE(w.isVisible());
}

TEST(WindowBase, DeclaredWindowsRunTheirFamilyShowHookAndTheirOwn)
{
    TForm_familyprobe family;
    EXPECT_EQ(family.objectName(), "Form_familyprobe");
    EXPECT_EQ(Form_familyprobe, &family);
    family.show();
    EXPECT_EQ(family.familyShowings, 1);

    TForm_overrideprobe own;
    own.show();
    own.hide();
    own.show();
    EXPECT_EQ(own.familyShowings, 2);
    EXPECT_EQ(own.ownShowings, 2);

    // The frame and MDI child bases run the hook as the dialog base does, and only for a new showing.
    Counted<ui::MdiFrame> frame;
    auto *child = new Counted<ui::MdiChild>;
    // The child is shown before the frame itself, yet its hook runs once, exactly as the frame's
    // does.
    frame.showChild(child);
    frame.show();
    frame.show();
    EXPECT_EQ(frame.showings, 1);
    EXPECT_EQ(child->showings, 1);
    child->hide();
    child->show();
    EXPECT_EQ(child->showings, 2);
}

TEST(WindowBase, NamedChildrenAndTheMessageHelperMovesTheFocus)
{
    ui::Script s;
    TForm_probe w;
    w.show();
    // Qt reports hasFocus only for widgets in the active window, so the window is activated before
    // any focus is checked.
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(w.findChild<QLineEdit *>("Edit_billno"), w.Edit_billno);
    w.Edit_billno->setFocus();
    w.refuse();
    EXPECT_EQ(s.lastText(), "仓库名称不能为空");
    EXPECT_EQ(s.messages().last().caption, "信息提示");
    EXPECT_TRUE(w.Edit_kfname->hasFocus());
}

TEST(WindowBase, EnterActsAsTabInADialogAndInAnMdiChild)
{
    TForm_probe dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.Edit_billno->setFocus();
    QTest::keyClick(dialog.Edit_billno, Qt::Key_Return);
    EXPECT_TRUE(dialog.Edit_kfname->hasFocus());

    // Inside a frame the child's controls share the frame's top-level window; Enter stays among the child's own.
    TForm_frameprobe frame;
    // Two children in one frame put four boxes under one top-level window. The wrap from b must
    // still return to first->a rather than reach second's boxes.
    auto *first = new TForm_childprobe;
    auto *second = new TForm_childprobe;
    frame.showChild(first);
    frame.showChild(second);
    frame.show();
    QApplication::setActiveWindow(&frame);
    first->a->setFocus();
    QTest::keyClick(first->a, Qt::Key_Return);
    EXPECT_TRUE(first->b->hasFocus());
    QTest::keyClick(first->b, Qt::Key_Return);
    EXPECT_TRUE(first->a->hasFocus()); // round to the child's first control, not into the other child
}

#include "window_test.moc"
