/*
 * Tests for the ui layer's messages, dialogs and key handling. While a ui::Script exists it
 * records each message shown, hands out the answers, file paths and modal actions queued on it in
 * order, and counts every request it had nothing queued for in unexpected(). The other tests show
 * real widgets and check that exceptions escaping event handlers and slots become error messages,
 * that Enter moves focus unless a widget opts out, and that a digit-only box filters keys.
 */
#include "platform/ui/ui.h"
#include "tests/support/support.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TEST(Script, RecordsMessagesAndAnswersQuestions)
{
    ui::Script s;
    // Answers are used in queue order; the third ask finds none left, returns false and is the one
    // unexpected request, while info and plain need no answer.
    s.answer(true).answer(false);
    ui::info("信息提示", "保存成功！");
    EXPECT_TRUE(ui::ask("系统提示", "确定删除吗？"));
    EXPECT_FALSE(ui::ask("系统提示", "再删一个？"));
    EXPECT_FALSE(ui::ask("系统提示", "没有准备答案"));
    ui::plain("完成");
    EXPECT_EQ(s.texts(), (QStringList{"保存成功！", "确定删除吗？", "再删一个？", "没有准备答案", "完成"}));
    EXPECT_EQ(s.messages().first().caption, "信息提示");
    EXPECT_EQ(s.unexpected().size(), 1);
}

TEST(Script, FileDialogsTakeScriptedPaths)
{
    ui::Script s;
    s.file("/tmp/a.xls");
    // The one queued path goes to the first file dialog asked, leaving the open dialog unscripted.
    EXPECT_EQ(ui::getSaveFileName(nullptr, "保存"), "/tmp/a.xls");
    EXPECT_EQ(ui::getOpenFileName(nullptr, "打开"), ""); // unscripted: cancelled
    EXPECT_EQ(s.unexpected().size(), 1);
}

TEST(Script, GuardedHandlerShowsTheErrorAndGoesOn)
{
    ui::Script s;
    // guarded returns false when the callable throws and shows the exception's text as an error;
    // it returns true when the callable finishes.
    EXPECT_FALSE(ui::guarded([] { throw std::runtime_error("出错了"); }));
    EXPECT_EQ(s.lastText(), "出错了");
    EXPECT_EQ(s.messages().last().kind, "error");
    EXPECT_TRUE(ui::guarded([] {}));
}

TEST(Script, AnExceptionEscapingAnEventHandlerIsShownAndTheWindowStays)
{
    class Failing : public QPushButton {
    public:
        using QPushButton::QPushButton;
        int presses = 0;
    protected:
        void mousePressEvent(QMouseEvent *) override
        {
            ++presses;
            // Thrown from a virtual event handler, so it escapes through Qt's event delivery
            // rather than a guarded call, yet must still end as an error message.
            throw db::Error(QStringLiteral("数值“123456789012345”无效"));
        }
    };
    ui::Script s;
    QWidget window;
    auto *button = new Failing(QStringLiteral("计算"), &window);
    auto *plain = new QPushButton(QStringLiteral("确定"), &window);
    plain->move(0, 40);
    int clicked = 0;
    QObject::connect(plain, &QPushButton::clicked, [&] {
        ++clicked;
        throw std::runtime_error("出错了");
    });
    window.show();
    // One click gives one press, and the window must still be shown afterwards.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->presses, 1);
    EXPECT_EQ(s.lastText(), QStringLiteral("数值“123456789012345”无效"));
    EXPECT_EQ(s.messages().last().kind, "error");
    // A slot that throws is shown the same way.
    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(s.lastText(), "出错了");
    EXPECT_TRUE(window.isVisible());
}

TEST(MessageBoxes, AShortMessageLeavesItsCaptionWhole)
{
    for (const QString &caption : {QStringLiteral("信息提示:"), QStringLiteral("信息提示：单据保存与审核")}) {
        // A one-character message must not shrink the box below its caption plus 120 pixels, for a
        // short and a long caption alike.
        const auto mb = ui::questionBox(caption, QStringLiteral("删?"));
        mb->show();
        QApplication::processEvents();
        EXPECT_GE(mb->width(), mb->fontMetrics().horizontalAdvance(caption) + 120) << caption.toStdString();
    }
}

TEST(Script, ActsInsideAModalWindow)
{
    ui::Script s;
    QDialog dlg;
    dlg.setWindowTitle("选择");
    auto *edit = new QLineEdit(&dlg);
    edit->setObjectName("Edit1");
    auto *ok = new QPushButton("确定", &dlg);
    ok->setObjectName("BitBtn_ok");
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    // The queued action runs on the dialog once showModal opens it: it types into Edit1 and clicks
    // BitBtn_ok, whose accept makes the result Accepted.
    s.modal([](QDialog *d) {
        vextest::type(d, "Edit1", "abc 镜架");
        vextest::click(d, "BitBtn_ok");
    });
    EXPECT_EQ(ui::showModal(&dlg), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "abc 镜架");
    EXPECT_EQ(ui::showModal(&dlg), QDialog::Rejected); // nothing scripted: rejected and noted
    EXPECT_EQ(s.unexpected().size(), 1);
}

TEST(Keys, EnterMovesToTheNextControl)
{
    ui::DialogWindow w;
    auto *a = new QLineEdit(&w);
    auto *b = new QLineEdit(&w);
    auto *keep = new QLineEdit(&w);
    // Setting enterAsTab to false opts this edit out: Return reaches returnPressed and focus stays
    // where it is.
    keep->setProperty("enterAsTab", false);
    auto *lay = new QVBoxLayout(&w);
    lay->addWidget(a);
    lay->addWidget(b);
    lay->addWidget(keep);
    bool returned = false;
    QObject::connect(keep, &QLineEdit::returnPressed, [&] { returned = true; });
    w.show();
    // The window is made active so focus changes from key presses take effect.
    QApplication::setActiveWindow(&w);
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_TRUE(b->hasFocus());
    keep->setFocus();
    QTest::keyClick(keep, Qt::Key_Return);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(keep->hasFocus());
    EXPECT_TRUE(w.isVisible()); // Enter did not close the dialog through a default button
}

TEST(Keys, DigitOnlyBox)
{
    QLineEdit e;
    ui::installDigitOnly(&e);
    // Only digits and the point get in: "12a.5-x" becomes "12.5", the minus sign included among
    // the dropped keys.
    QTest::keyClicks(&e, "12a.5-x");
    EXPECT_EQ(e.text(), "12.5");
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "12.");
}
