#include "platform/ui/write_view.h"
#include "platform/db/write_wall.h"
#include "tests/support/seeding.h"
#include "tests/support/support.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const db::Error kLost(QStringLiteral("提交时与服务器的连接断开，无法确定是否已经保存，请重新查询单据后再操作"), QString(),
                      db::ErrorKind::CommitUnknown, QStringLiteral("COMMIT"), QString());
const db::Error kDropped(QStringLiteral("本次操作没有完成，也没有保存任何数据"), QString(),
                         db::ErrorKind::ConnectionLost, QStringLiteral("INSERT"), QString());

// A window with one entry box, a list that reads `reads` and can be told to fail.
struct Window {
    QWidget w;
    QLineEdit *entry = new QLineEdit(&w);
    QLineEdit *other = new QLineEdit(&w);
    int reads = 0;
    bool readFails = false;
    ui::WriteView view{&w, [this] { read(); }, [this] { entry->clear(); }};
    Window()
    {
        entry->setObjectName(QStringLiteral("Edit_entry"));
        other->setObjectName(QStringLiteral("Edit_other"));
        auto *l = new QVBoxLayout(&w);
        l->addWidget(entry);
        l->addWidget(other);
        w.show();
        entry->setText(QStringLiteral("12"));
    }
    void read()
    {
        if (readFails)
            throw kDropped;
        ++reads;
    }
};

const ui::WriteTexts kTexts{.failed = QStringLiteral("数据插入失败！"), .saved = QStringLiteral("数据插入成功！")};

} // namespace

// What each outcome says, whether the entry stays for another try, and whether the next action reads the data first.
TEST(WriteView, ShowsEachOutcomeAsWhatTheSetHolds)
{
    struct Case {
        const char *name;
        std::function<void()> write;
        bool readFails;
        QStringList said;
        bool saved;
        bool entryKept;
        bool dueAfter;
    };
    const QString notShown = QString::fromUtf8(db::kSavedNotShown);
    const std::vector<Case> cases = {
        {"saved", [] {}, false, {"数据插入成功！"}, true, true, false},
        {"saved, not shown", [] {}, true, {"数据插入成功！", notShown}, true, false, true},
        {"refused", [] { throw db::Refusal(ui::kInfo, QStringLiteral("单价不能为负"), QStringLiteral("Edit_other")); },
         false, {"单价不能为负"}, false, true, false},
        {"failed", [] { throw kDropped; }, false, {"数据插入失败！\n" + kDropped.text()}, false, true, false},
        {"unknown, read again", [] { throw kLost; }, false, {kLost.text()}, false, false, false},
        {"unknown, server away", [] { throw kLost; }, true, {kLost.text()}, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui::Script s;
        Window win;
        win.readFails = c.readFails;
        EXPECT_EQ(win.view.write(c.write, kTexts, [&] { win.read(); }), c.saved);
        EXPECT_EQ(s.texts(), c.said);
        EXPECT_EQ(win.entry->text().isEmpty(), !c.entryKept);
        EXPECT_EQ(win.view.due(), c.dueAfter);
    }
}

TEST(WriteView, ARefusalPutsTheFocusOnTheBoxItNames)
{
    ui::Script s;
    Window win;
    win.entry->setFocus();
    win.view.write([] { throw db::Refusal(QString(), QStringLiteral("单价不能为负"), QStringLiteral("Edit_other")); },
                   kTexts);
    EXPECT_EQ(s.messages().last().kind, "plain");
    EXPECT_EQ(win.w.focusWidget(), win.other);
}

// After an unknown outcome whose data could not be read, the next action reads first and does not act.
TEST(WriteView, TheNextActionReadsTheDataFirst)
{
    ui::Script s;
    Window win;
    win.readFails = true;
    win.view.write([] { throw kLost; }, kTexts);
    ASSERT_TRUE(win.view.due());
    s.clear();
    EXPECT_FALSE(win.view.readIfDue()); // still away: says why, stays due
    EXPECT_EQ(s.texts(), QStringList{kDropped.text()});
    EXPECT_TRUE(win.view.due());
    win.readFails = false;
    s.clear();
    EXPECT_FALSE(win.view.readIfDue());
    EXPECT_EQ(s.texts(), QStringList{ui::kReadAgain});
    EXPECT_EQ(win.reads, 1);
    EXPECT_TRUE(win.view.readIfDue());
}

// A view answers for the outermost write alone: used inside a Write still open, whose COMMIT decides and may yet roll
// the work back, it is refused as the write wall refuses a write around the door, runs nothing and says nothing.
TEST(WriteView, InsideAnOpenWriteItIsRefusedAndSaysNothing)
{
    vextest::EmptyDatabase d;
    vextest::seed(d.db(), QStringLiteral("CREATE TABLE t (name varchar(20))"));
    const auto put = [&] { db::Write(d.db()).run([&] { db::exec(d.db(), "INSERT INTO t (name) VALUES ('inner')"); }); };
    ui::Script s;
    Window win;
    const QList<std::pair<const char *, std::function<void()>>> uses{
        {"write", [&] { win.view.write(put, kTexts); }},
        {"writeTellingUnknown", [&] { win.view.writeTellingUnknown(put); }},
        {"show", [&] { win.view.show(db::Write::outcome(put), kTexts); }},
        {"showSaved", [&] { win.view.showSaved([&] { win.read(); }); }},
    };
    for (const auto &[name, use] : uses) {
        SCOPED_TRACE(name);
        try {
            db::Write(d.db()).run([&] {
                EXPECT_THROW(use(), db::Error);
                throw db::Refusal(ui::kInfo, QStringLiteral("外层写入不保存"));
            });
        } catch (const db::Refusal &) {
        }
        EXPECT_EQ(db::takeWallBreaches().size(), 1);
        EXPECT_TRUE(s.texts().isEmpty()) << s.texts().join('|').toStdString();
        EXPECT_EQ(vextest::count(d.db(), "t"), 0);
    }
    // Outside any Write the same view tells its own outcome.
    EXPECT_TRUE(win.view.write(put, kTexts));
    EXPECT_EQ(s.texts(), QStringList{"数据插入成功！"});
    EXPECT_EQ(vextest::count(d.db(), "t"), 1);
}
