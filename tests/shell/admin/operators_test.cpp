// TForm_clzhgl (operators and their menu rights) and TForm_xgmm (password change).
#include "tests/shell/admin/admintest.h"
#include "shell/admin/operators.h"
#include "common/menumodel.h"
#include "shell/main_window.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/sys/sys.h"
#include "tests/support/main_window.h"
#include "tests/support/seeding.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using vextest::choose;
using vextest::click;
using vextest::find;
using vextest::type;

namespace {

// Fixture with two storerooms, K01 and K02, added on top of AdminTest. Its helpers fill and submit
// the add form, move the dataset cursor to a row, read stored menu rights and tick tree nodes; the
// tests below combine them.
class OperatorTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // The room combo lists these rooms as "K01|一店" and "K02|二店", and the tests pick them by
        // that text.
        vextest::seed(db(), "INSERT INTO storeroom (room_id, room_name) VALUES ('K01', '一店'), ('K02', '二店')");
    }
    void addOperator(TForm_clzhgl &w, const QString &id, const QString &name, const QString &pw,
                     const QString &pw1, const QString &room)
    {
        // Clearing first leaves messages() and lastText() holding only what this add produced.
        // AddRefusesIncompleteOrExistingOperators depends on that when it expects exactly one
        // message per case.
        script().clear();
        type(&w, "Edit_id", id);
        type(&w, "Edit_name", name);
        type(&w, "Edit_psd", pw);
        type(&w, "Edit_psd1", pw1);
        // An empty room leaves the combo with no selection (index -1), which is how the
        // missing-room refusal is reached; choose() needs an existing entry text.
        if (room.isEmpty())
            find<QComboBox>(&w, "ComboBox_kf")->setCurrentIndex(-1);
        else
            choose(&w, "ComboBox_kf", room);
        // BitBtn5 is the add button: it is disabled while a row is being edited and enabled again
        // after a save.
        click(&w, "BitBtn5");
    }
    void selectOperatorRow(TForm_clzhgl &w, const QString &id, const QString &room)
    {
        // The match needs both id and room because one user_id can have a row in each room. Only
        // the first match becomes current; delete and the double-click edit then act on that row.
        grid::Dataset *q = w.ADOQ1;
        for (int r = 0; r < q->recordCount(); ++r)
            if (q->value(r, "user_id").toString() == id && q->value(r, "factory_id").toString() == room) {
                q->setCurrentRow(r);
                return;
            }
        // A miss fails the test but does not stop it, and the dataset's current row stays where it
        // was.
        ADD_FAILURE() << "no operator row " << id.toStdString();
    }
    QSet<QString> rights(const QString &user)
    {
        QSet<QString> out;
        // Reads only rights under main menu 'jxc' whose roleid is the operator id; the set drops
        // duplicate menuids.
        QSqlQuery q = db::exec(db(), "SELECT menuid FROM sys_roleconfig WHERE mainmenuid = 'jxc' AND roleid = ?", {user});
        while (q.next())
            out.insert(q.value(0).toString());
        return out;
    }
    void tick(TForm_clzhgl &w, const QString &name, Qt::CheckState state = Qt::Checked)
    {
        // An ASSERT in a void helper returns only from the helper, so the calling test goes on
        // after a missing node is reported.
        QTreeWidgetItem *n = w.CheckTreeView1->findNode(name);
        ASSERT_NE(n, nullptr) << name.toStdString();
        n->setCheckState(0, state);
    }
    Qt::CheckState stateOf(TForm_clzhgl &w, const QString &name)
    {
        QTreeWidgetItem *n = w.CheckTreeView1->findNode(name);
        // A missing node reads as PartiallyChecked, so an expectation of Checked or Unchecked
        // fails for it.
        return n ? n->checkState(0) : Qt::PartiallyChecked;
    }
};

// The operators window as the user meets it: opened from 基本信息 → 用户及权限 of the logged-in main window.
class OperatorWindowTest : public vextest::MainWindowTestOn<OperatorTest> {
protected:
    // admin gets every right before logging in, so 基本信息 → 用户及权限 is in the menu that
    // withOperatorsWindow() chooses.
    void SetUp() override
    {
        MainWindowTestOn::SetUp();
        grantAll(QStringLiteral("admin"));
        main_ = logIn();
    }
    // Runs `work` on the window while it is open, then closes it.
    void withOperatorsWindow(const std::function<void(TForm_clzhgl &)> &work)
    {
        // ran records whether the modal hook fired; if the menu path opens no dialog,
        // EXPECT_TRUE(ran) fails.
        bool ran = false;
        // The hook is set before chooseMenu() because the window opens as a modal dialog during
        // that call.
        script().modal([&](QDialog *d) {
            ran = true;
            // qobject_cast gives null for any other dialog class, and the assertion then reports
            // the class that did open. The ASSERT leaves only the lambda.
            auto *w = qobject_cast<TForm_clzhgl *>(d);
            ASSERT_NE(w, nullptr) << d->metaObject()->className();
            work(*w);
        });
        vextest::chooseMenu(main_, {QStringLiteral("基本信息"), QStringLiteral("用户及权限")});
        EXPECT_TRUE(ran);
    }
    // Double-clicks the grid row that shows the operator's id and room.
    static void doubleClickOperator(TForm_clzhgl &w, const QString &id, const QString &room)
    {
        grid::DataGrid *g = w.DBGridEh1;
        // Columns are found by field name, so the search does not depend on column order.
        const int idColumn = g->columnIndex(QStringLiteral("user_id"));
        const int roomColumn = g->columnIndex(QStringLiteral("factory_id"));
        for (int r = 0; r < g->dataset()->recordCount(); ++r)
            if (g->cellText(r, idColumn) == id && g->cellText(r, roomColumn) == room) {
                // The centre of the id cell, in viewport coordinates. The single click first makes
                // the row current, then the double-click acts on it.
                const QPoint at = g->view()->visualRect(g->view()->model()->index(r, idColumn)).center();
                QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(g->view()->viewport(), Qt::LeftButton, {}, at);
                return;
            }
        ADD_FAILURE() << "no row shows " << id.toStdString() << " " << room.toStdString();
    }
    QString digestOf(const QString &id, const QString &room)
    {
        // Reads the stored digest of the one row for this id in this room.
        return value("SELECT password FROM sys_user WHERE user_id = ? AND factory_id = ?", {id, room}).toString();
    }

    // Set by logIn() in SetUp.
    TForm_Main *main_ = nullptr;
};

} // namespace

// Each case breaks one rule and keeps the others valid, so its message shows which check caught
// it. The fourth case leaves both passwords empty and gets the empty-password message, not the
// mismatch one. The final count shows that no case inserted a row.
TEST_F(OperatorTest, AddRefusesIncompleteOrExistingOperators)
{
    TForm_clzhgl w;
    w.show();
    struct Case {
        const char *id, *name, *pw, *pw1, *room, *message;
    };
    const Case cases[] = {
        {"", "张三", "1", "1", "K01|一店", "操作员编号不能为空，请检查"},
        {"001", "", "1", "1", "K01|一店", "操作员名称不能为空，请检查"},
        {"001", "张三", "1", "2", "K01|一店", "两次输入密码不一致，请重新输入!"},
        {"001", "张三", "", "", "K01|一店", "密码不能为空！"},
        {"001", "张三", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "K01|一店",
         "密码中有不能使用的字符（如表情符号或生僻字），请换一个密码！"},
        {"001", "张三", "1", "1", "", "所属库房不能为空，请检查"},
        {"admin", "张三", "1", "1", "admin|超级管理员", "该操作员已经存在，请检查输入！"},
    };
    for (const Case &c : cases) {
        addOperator(w, c.id, c.name, c.pw, c.pw1, c.room);
        // ASSERT stops the loop at the first case that produced no message or several, naming that
        // case's expected message.
        ASSERT_EQ(script().messages().size(), 1) << c.message;
        EXPECT_EQ(script().messages().at(0).caption, "信息提示");
        EXPECT_EQ(script().lastText(), QString::fromUtf8(c.message));
    }
    // sys_user keeps its single starting row, the admin operator that the last case collides with.
    EXPECT_EQ(vextest::count(db(), "sys_user"), 1);
}

TEST_F(OperatorTest, AddStoresTheDigestOfTheTrimmedPasswordPerRoom)
{
    TForm_clzhgl w;
    w.show();
    // The padded password " pw1 " goes through both boxes; the digest checked below is of "pw1"
    // without the spaces.
    addOperator(w, "001", "张三", " pw1 ", " pw1 ", "K02|二店");
    EXPECT_EQ(script().lastText(), "插入信息成功！");
    // Same id in a different room is accepted: uniqueness is per id and room.
    addOperator(w, "001", "张三", "x", "x", "K01|一店"); // the same id in another room is another operator
    EXPECT_EQ(script().lastText(), "插入信息成功！");
    EXPECT_EQ(vextest::count(db(), "sys_user", "user_id = '001'"), 2);
    // The login digests the trimmed password: the stored digest is that one.
    EXPECT_EQ(value("SELECT password FROM sys_user WHERE user_id = '001' AND factory_id = 'K02'").toString(),
              sys::MD5Hex("pw1"));
    // Three rows: the starting admin row plus the two just added.
    EXPECT_EQ(w.ADOQ1->recordCount(), 3);
    // A successful insert clears the form.
    EXPECT_TRUE(find<QLineEdit>(&w, "Edit_id")->text().isEmpty());
    // The list never holds the digests.
    EXPECT_FALSE(w.ADOQ1->hasField("password"));
}

// The password boxes of 用户及权限 take the whole password: a new operator's 12 characters are stored whole, and
// 初始化密码 opened from the menu says the password it gave.
TEST_F(OperatorWindowTest, ANewOperatorsWholePasswordIsStoredAndAResetSaysItsPassword)
{
    withOperatorsWindow([&](TForm_clzhgl &w) {
        addOperator(w, "op12", "小李", "op-pass-1234", "op-pass-1234", "K01|一店");
        EXPECT_EQ(script().lastText(), "插入信息成功！");
        EXPECT_EQ(digestOf("op12", "K01"), sys::MD5Hex("op-pass-1234"));
        // Confirmations differing only past the 8th character are told apart.
        addOperator(w, "op13", "小赵", "op-pass-1234", "op-pass-1235", "K01|一店");
        EXPECT_EQ(script().lastText(), "两次输入密码不一致，请重新输入!");
        EXPECT_EQ(vextest::count(db(), "sys_user", "user_id = 'op13'"), 0);

        // BitBtn6 is 初始化密码; it needs both the id and the name box filled, as
        // ResetPasswordUsesTheSetting shows.
        type(&w, "Edit_id", "op12");
        type(&w, "Edit_name", "小李");
        click(&w, "BitBtn6");
        // The given password is 90682514, the same one given under an empty setting in
        // ResetPasswordUsesTheSetting.
        EXPECT_EQ(script().lastText(), "密码初始化成功!用户编码“op12”（小李）的密码已初始化为：90682514");
        EXPECT_EQ(digestOf("op12", "K01"), sys::MD5Hex("90682514"));
    });
}

// 初始化密码 resets the password of the typed 用户编码, whatever name the name box still shows, and names the operator
// as stored for that number: each distinct name of its rows once, in room order. A slip onto a colleague's number
// is told by the colleague's name.
TEST_F(OperatorWindowTest, AResetNamesTheOperatorStoredForTheTypedNumber)
{
    // Every row starts with the same digest, so afterwards the rows holding the digest of 90682514
    // are exactly the ones reset.
    const QString old = sys::MD5Hex("old1");
    // 0002 has rows in K01 (王芳), K02 (张丽) and admin (王芳). Read in room order K01, K02, admin, the
    // names give "王芳、张丽", with 王芳 listed once.
    vextest::seed(db(), "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES "
                        "('0001', '李明', ?, 'K01'), ('0002', '王芳', ?, 'K01'), ('0002', '张丽', ?, 'K02'), "
                        "('0002', '王芳', ?, 'admin')",
                  {old, old, old, old});
    // The cases run in order on the same rows, so resets add up. The second case's list still
    // holds the three 0002 rows from the first, plus 0001/K01.
    const struct {
        const char *typed, *nameBox;
        QString told;
        QStringList reset; // the rows whose password is now the reset one, as "id/room"
    } cases[] = {
        {"0002", "李明", QStringLiteral("密码初始化成功!用户编码“0002”（王芳、张丽）的密码已初始化为：90682514"),
         {"0002/K01", "0002/K02", "0002/admin"}},
        {"0001", "王芳", QStringLiteral("密码初始化成功!用户编码“0001”（李明）的密码已初始化为：90682514"),
         {"0001/K01", "0002/K01", "0002/K02", "0002/admin"}},
    };
    withOperatorsWindow([&](TForm_clzhgl &w) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed);
            type(&w, "Edit_id", QString::fromUtf8(c.typed));
            type(&w, "Edit_name", QString::fromUtf8(c.nameBox));
            // Cleared after typing, so texts() holds only what the reset said.
            script().clear();
            click(&w, "BitBtn6");
            EXPECT_EQ(script().texts(), QStringList{c.told});
            QStringList reset;
            db::Result r = db::exec(db(), "SELECT user_id, factory_id FROM sys_user WHERE password = ?",
                                    {sys::MD5Hex("90682514")});
            while (r.next())
                reset << r.value(0).toString() + '/' + r.value(1).toString();
            // The query has no ORDER BY, so the list is sorted before the comparison; the expected
            // lists are written in sorted order.
            reset.sort();
            EXPECT_EQ(reset, c.reset);
        }
    });
}

TEST_F(OperatorTest, EditSavesNameAndRoomOfTheChosenRow)
{
    // Both rows of 001 share one digest, so the edits below can be told apart by name and room
    // only.
    vextest::seed(db(), "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES "
                        "('001', 'a', 'd41d8cd98f00b204e9800998ecf8427e', 'K01'), "
                        "('001', 'b', 'd41d8cd98f00b204e9800998ecf8427e', 'K02')");
    TForm_clzhgl w;
    w.show();
    selectOperatorRow(w, "001", "K01");
    // Emits the grid's signal directly rather than clicking; the edit loads the dataset's current
    // row, set just above.
    emit w.DBGridEh1->doubleClicked();
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_name")->text(), "a");
    EXPECT_EQ(find<QComboBox>(&w, "ComboBox_kf")->currentText(), "K01|一店");
    // In edit mode the id is locked, save (BitBtn4) is enabled, and add (BitBtn5) and delete
    // (BitBtn2) are disabled.
    EXPECT_FALSE(w.Edit_id->isEnabled());
    EXPECT_TRUE(w.BitBtn4->isEnabled());
    EXPECT_FALSE(w.BitBtn5->isEnabled());
    EXPECT_FALSE(w.BitBtn2->isEnabled());

    // Moving it into a room where the id exists is refused.
    choose(&w, "ComboBox_kf", "K02|二店");
    click(&w, "BitBtn4");
    EXPECT_EQ(script().lastText(), "该操作员已经存在，请检查输入！");

    script().clear();
    type(&w, "Edit_name", "张三");
    // No 001 row exists in room admin, so the move is accepted and the K02 row stays as it was.
    choose(&w, "ComboBox_kf", "admin|超级管理员");
    click(&w, "BitBtn4");
    EXPECT_EQ(script().lastText(), "保存信息成功！");
    EXPECT_EQ(vextest::count(db(), "sys_user", "user_id = '001' AND factory_id = 'admin' AND user_name = '张三'"), 1);
    EXPECT_EQ(vextest::count(db(), "sys_user", "user_id = '001' AND factory_id = 'K02' AND user_name = 'b'"), 1);
    // After a save the form goes back to add mode.
    EXPECT_TRUE(w.Edit_id->isEnabled());
    EXPECT_FALSE(w.BitBtn4->isEnabled());
    EXPECT_TRUE(w.BitBtn5->isEnabled());
}

TEST_F(OperatorWindowTest, AnEditedOperatorTakesNoPasswordAndKeepsHisOwn)
{
    vextest::seed(db(), "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES "
                        "('001', 'a', ?, 'K01'), ('001', 'a', ?, 'K02')",
                  {sys::MD5Hex("old1"), sys::MD5Hex("old1")});
    withOperatorsWindow([&](TForm_clzhgl &w) {
        // A password half typed for a new operator goes when an operator is chosen for editing.
        type(&w, "Edit_psd", "half");
        doubleClickOperator(w, "001", "K01");
        ASSERT_EQ(w.Edit_name->text(), "a");
        for (const char *box : {"Edit_psd", "Edit_psd1"}) {
            SCOPED_TRACE(box);
            auto *e = find<QLineEdit>(&w, box);
            // The password boxes are disabled in edit mode, so typing leaves them empty; their
            // tooltip points to 初始化密码.
            type(e, "new1");
            EXPECT_EQ(e->text(), "");
            EXPECT_FALSE(e->isEnabled());
            EXPECT_TRUE(e->toolTip().contains("初始化密码"));
        }
        // 保存 stores the other fields and leaves the password as it was, in every room of the operator.
        script().clear();
        type(&w, "Edit_name", "张三");
        click(&w, "BitBtn4");
        EXPECT_EQ(script().texts(), QStringList{"保存信息成功！"});
        EXPECT_EQ(vextest::count(db(), "sys_user", "user_id = '001' AND factory_id = 'K01' AND user_name = '张三'"), 1);
        // Both rooms keep the old digest, including K02, which was not the row being edited.
        for (const char *room : {"K01", "K02"})
            EXPECT_EQ(digestOf("001", room), sys::MD5Hex("old1")) << room;

        // A new operator gets the password typed for him.
        addOperator(w, "002", "李四", "new2", "new2", "K02|二店");
        EXPECT_EQ(script().texts(), QStringList{"插入信息成功！"});
        EXPECT_EQ(digestOf("002", "K02"), sys::MD5Hex("new2"));
        EXPECT_TRUE(find<QLineEdit>(&w, "Edit_psd")->toolTip().isEmpty());
    });
}

TEST_F(OperatorTest, TheLoggedInOperatorAndTheLastOperatorManagerAreNotDeleted)
{
    // Managers reach "用户及权限" (N1 and N40); 003 lacks the menu, 004 is a till user of a room.
    vextest::seed(db(), "DELETE FROM sys_roleconfig");
    vextest::seed(db(), "INSERT INTO sys_user (user_id, user_name, factory_id) VALUES ('002', 'b', 'admin'), "
                        "('003', 'c', 'admin'), ('004', 'd', 'K01'), ('009', 'e', '')");
    vextest::seed(db(), "INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) VALUES "
                        "('jxc', 'admin', 'N1', '基本信息'), ('jxc', 'admin', 'N40', '用户及权限'), "
                        "('jxc', '002', 'N1', '基本信息'), ('jxc', '002', 'N40', '用户及权限'), "
                        "('jxc', '003', 'N40', '用户及权限'), "
                        "('jxc', '004', 'N1', '基本信息'), ('jxc', '004', 'N40', '用户及权限')");
    // The logged-in operator becomes 009, whose row has an empty room.
    Form_Main->CurrentUserId = "009";
    TForm_clzhgl w;
    w.show();
    struct Case {
        const char *id, *room, *refusal; // refusal: nullptr when the row goes
    };
    // The order matters. Once 002 is gone, admin is refused even though 004 also holds N1 and N40,
    // so 004's row in room K01 does not count as a manager. 003 holds only N40.
    const Case cases[] = {
        {"009", "", "不能删除当前登录的操作员！"},
        {"002", "admin", nullptr},
        {"admin", "admin", "该操作员是最后一个有“用户及权限”权限的操作员，不能删除！"},
        {"003", "admin", nullptr},
        {"004", "K01", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        script().clear();
        selectOperatorRow(w, c.id, c.room);
        // The confirmation is answered in advance; a refusal comes before any confirmation is
        // asked.
        script().answer(true);
        click(&w, "BitBtn2");
        const int left = vextest::count(db(), "sys_user", "user_id = ? AND factory_id = ?", {c.id, c.room});
        if (c.refusal) {
            EXPECT_EQ(script().lastText(), QString::fromUtf8(c.refusal));
            EXPECT_EQ(left, 1);
        } else {
            // A row that goes produces only the confirmation question.
            EXPECT_EQ(script().texts(), QStringList{"确认要删除当前数据吗？"});
            EXPECT_EQ(left, 0);
        }
    }
    // admin's two role rows survive every case.
    EXPECT_EQ(vextest::count(db(), "sys_roleconfig", "roleid = 'admin'"), 2);
}

TEST_F(OperatorTest, DeletingTheLastRowOfAnOperatorDeletesItsRights)
{
    vextest::seed(db(), "INSERT INTO sys_user (user_id, user_name, factory_id) VALUES ('001', 'a', 'K01'), "
                        "('001', 'a', 'K02'), ('002', 'b', 'admin')");
    vextest::seed(db(), "INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) VALUES "
                        "('jxc', '001', 'N1', '基本信息'), ('jxc', '002', 'N1', '基本信息')");
    TForm_clzhgl w;
    w.show();
    selectOperatorRow(w, "001", "K01");
    script().answer(true);
    click(&w, "BitBtn2");
    EXPECT_EQ(script().messages().at(0).text, "确认要删除当前数据吗？");
    EXPECT_EQ(vextest::count(db(), "sys_user", "user_id = '001'"), 1);
    // The rights of 001 stay while another 001 row remains.
    EXPECT_EQ(vextest::count(db(), "sys_roleconfig", "roleid = '001'"), 1); // another row of 001 is left

    selectOperatorRow(w, "001", "K02");
    script().answer(true);
    click(&w, "BitBtn2");
    EXPECT_EQ(vextest::count(db(), "sys_user", "user_id = '001'"), 0);
    // The last 001 row is gone, so its rights go too; 002's rights are untouched.
    EXPECT_EQ(vextest::count(db(), "sys_roleconfig", "roleid = '001'"), 0);
    EXPECT_EQ(vextest::count(db(), "sys_roleconfig", "roleid = '002'"), 1);

    // "No" deletes nothing.
    selectOperatorRow(w, "002", "admin");
    // Answering "no" to the confirmation leaves the row in place.
    script().answer(false);
    click(&w, "BitBtn2");
    EXPECT_EQ(vextest::count(db(), "sys_user", "user_id = '002'"), 1);

    // A new operator with the old id starts without rights.
    addOperator(w, "001", "新人", "p", "p", "K01|一店");
    EXPECT_EQ(script().lastText(), "插入信息成功！");
    // The new 001 starts empty because the old rights went with the last row.
    EXPECT_TRUE(rights("001").isEmpty());
}

TEST_F(OperatorTest, ResetPasswordUsesTheSetting)
{
    vextest::seed(db(), "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES "
                        "('001', 'a', 'd41d8cd98f00b204e9800998ecf8427e', 'K01'), "
                        "('001', 'a', 'd41d8cd98f00b204e9800998ecf8427e', 'K02')");
    TForm_clzhgl w;
    w.show();
    // The empty id is checked before the name.
    click(&w, "BitBtn6");
    EXPECT_EQ(script().lastText(), "用户编码不能为空！");
    type(&w, "Edit_id", "001");
    click(&w, "BitBtn6");
    EXPECT_EQ(script().lastText(), "用户名不能为空！");
    type(&w, "Edit_name", "a");
    // The administrator is told the password given, the default or the setting's, to pass it on.
    const struct {
        const char *settings, *given;
    } resets[] = {
        {"", "90682514"},
        {"ResetPassword=k9Pass-longer-than-8", "k9Pass-longer-than-8"},
    };
    // Settings are rewritten before each reset. The second value is longer than 8 characters and
    // is given whole.
    for (const auto &r : resets) {
        writeSettings(QString::fromUtf8(r.settings));
        click(&w, "BitBtn6");
        EXPECT_EQ(script().lastText(),
                  QStringLiteral("密码初始化成功!用户编码“001”（a）的密码已初始化为：") + QString::fromUtf8(r.given));
        // Two rows: every room row of 001 gets the given password.
        EXPECT_EQ(vextest::count(db(), "sys_user", "user_id = '001' AND password = ?",
                                 {sys::MD5Hex(QString::fromUtf8(r.given))}),
                  2);
    }
}

// 初始化密码 gives a password only to an operator there is, and only one the login takes: a mistyped 用户编码 or a
// ResetPassword setting that is empty or holds characters GBK cannot hold is refused in words, with nothing changed.
TEST_F(OperatorTest, AResetForNobodyOrWithASettingTheLoginRefusesChangesNothing)
{
    const QString stored = sys::MD5Hex("123");
    vextest::seed(db(), "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES ('001', 'a', ?, 'K01')",
                  {stored});
    // Lists every row's id, room and digest in a fixed order, so any change to any row shows up in
    // the comparison.
    const auto passwords = [this] {
        QStringList rows;
        db::Result r = db::exec(db(), "SELECT user_id, factory_id, password FROM sys_user ORDER BY 1, 2");
        while (r.next())
            rows << r.value(0).toString() + ' ' + r.value(1).toString() + ' ' + r.value(2).toString();
        return rows;
    };
    const QStringList before = passwords();
    TForm_clzhgl w;
    w.show();
    type(&w, "Edit_name", "a");
    // %1 takes the reason the setting was refused.
    const QString setting = QStringLiteral("初始化密码没有执行：程序目录的 DATAEXP.ini 的 [SETTINGS] 中 ResetPassword %1，"
                                           "登录不能使用这样的密码。请修改 ResetPassword 后再试。");
    const struct {
        const char *id, *settings;
        QString told;
    } cases[] = {
        {"0001", "", QStringLiteral("没有用户编码为“0001”的操作员，密码没有改动！")},
        {"002", "ResetPassword=k9Pass", QStringLiteral("没有用户编码为“002”的操作员，密码没有改动！")},
        {"001", "ResetPassword=", setting.arg(QStringLiteral("是空的"))},
        {"001", "ResetPassword=   ", setting.arg(QStringLiteral("是空的"))},
        {"001", "ResetPassword=pw😀", setting.arg(QStringLiteral("含有不能使用的字符（如表情符号或生僻字）"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        writeSettings(QString::fromUtf8(c.settings));
        type(&w, "Edit_id", QString::fromUtf8(c.id));
        script().clear();
        click(&w, "BitBtn6");
        EXPECT_EQ(script().texts(), QStringList{c.told});
        EXPECT_EQ(passwords(), before);
        // After an unknown id, focus goes back to the id box.
        if (c.told.startsWith(QStringLiteral("没有用户编码"))) {
            EXPECT_EQ(w.focusWidget(), w.findChild<QWidget *>("Edit_id"));
        }
    }
}

TEST_F(OperatorTest, RightsSavedAreWhatTheTreeShowsAndWhatTheMenuShows)
{
    vextest::seed(db(), "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES ('op1', '小王', ?, 'admin')",
                  {sys::MD5Hex("1")});
    TForm_clzhgl w;
    w.show();
    find<QTabWidget>(&w, "PageControl1")->setCurrentIndex(1);
    QComboBox *users = find<QComboBox>(&w, "ComboBox1");
    // No operator is chosen at first, and saving the tree is refused until one is.
    EXPECT_EQ(users->currentIndex(), -1);
    click(&w, "Button_savetree");
    EXPECT_EQ(script().lastText(), "请选择操作员!");

    // Combo entries read id--name--room.
    choose(&w, "ComboBox1", "op1--小王--admin");
    // The tree mirrors the menu model, separators included, under the root.
    EXPECT_EQ(w.CheckTreeView1->nodes().size(), menus::mainMenu().size() + 1);
    EXPECT_EQ(w.CheckTreeView1->topLevelItem(0)->text(0), "主菜单");
    EXPECT_NE(w.CheckTreeView1->findNode("N61"), nullptr);

    tick(w, "N43");
    tick(w, "N10");
    tick(w, "N17");
    // Ticking a node checks everything below it; an ancestor that has only some of its descendants
    // ticked shows partly checked.
    tick(w, "N2"); // a whole menu: every item under it
    EXPECT_EQ(stateOf(w, "N37"), Qt::Checked);
    EXPECT_EQ(stateOf(w, "N14"), Qt::Checked);
    EXPECT_EQ(stateOf(w, "N7"), Qt::PartiallyChecked);
    EXPECT_EQ(stateOf(w, "N6"), Qt::PartiallyChecked);
    EXPECT_EQ(stateOf(w, "主菜单"), Qt::PartiallyChecked);
    EXPECT_EQ(stateOf(w, "N16"), Qt::Unchecked);

    // What the tree shows ticked (fully or partly) is what is stored.
    QSet<QString> shown;
    for (QTreeWidgetItem *n : w.CheckTreeView1->nodes())
        if (n->checkState(0) != Qt::Unchecked)
            shown.insert(n->data(0, CheckTreeView::NameRole).toString());
    click(&w, "Button_savetree");
    EXPECT_EQ(script().lastText(), "保存用户权限成功！");
    EXPECT_EQ(script().messages().last().caption, "提示信息");
    const QSet<QString> expected = {"主菜单", "N1", "N17", "N7", "N43", "N6", "N10", "N2", "N37", "N38", "N4", "N14"};
    EXPECT_EQ(rights("op1"), expected);
    EXPECT_EQ(shown, expected);
    // The stored menuname is the node's caption.
    EXPECT_EQ(value("SELECT menuname FROM sys_roleconfig WHERE roleid = 'op1' AND menuid = 'N43'").toString(),
              "商品零售出库");

    // Reloading shows the same ticks.
    choose(&w, "ComboBox1", "admin--系统管理员--admin");
    choose(&w, "ComboBox1", "op1--小王--admin");
    EXPECT_EQ(stateOf(w, "N43"), Qt::Checked);
    EXPECT_EQ(stateOf(w, "N39"), Qt::Unchecked);
    EXPECT_EQ(stateOf(w, "N2"), Qt::Checked);
    EXPECT_EQ(stateOf(w, "N7"), Qt::PartiallyChecked);

    // That operator's main window shows exactly those entries.
    TLoginContext *saved = Form_Main;
    {
        TForm_Main main;
        // Copies only the TLoginContext part of the current login into the new window, then
        // switches its user to op1.
        static_cast<TLoginContext &>(main) = *saved;
        main.CurrentUserId = "op1";
        main.ApplyMenuRights();
        for (const menus::Item &item : menus::mainMenu()) {
            QAction *a = main.menuAction(item.name);
            ASSERT_NE(a, nullptr) << item.name.toStdString();
            // Each menu item must be visible exactly when its name is among the stored rights.
            EXPECT_EQ(a->isVisible(), expected.contains(item.name)) << item.name.toStdString();
        }
    }
    Form_Main = saved;
}

TEST_F(OperatorTest, RightsSaveIsAllOrNothing)
{
    vextest::seed(db(), "INSERT INTO sys_roleconfig (mainmenuid, roleid, menuid, menuname) VALUES "
                        "('jxc', 'admin', 'N1', '基本信息'), ('jxc', 'admin', 'N17', '系统信息设置')");
    TForm_clzhgl w;
    w.show();
    find<QTabWidget>(&w, "PageControl1")->setCurrentIndex(1);
    choose(&w, "ComboBox1", "admin--系统管理员--admin");
    // N17 shows checked because the seeded rights are loaded.
    EXPECT_EQ(stateOf(w, "N17"), Qt::Checked);
    tick(w, "N12");
    // A node whose name the table cannot hold makes an insert fail half-way.
    QTreeWidgetItem *bad = w.CheckTreeView1->addNode(w.CheckTreeView1->topLevelItem(0), QString(60, 'X'), "x");
    bad->setCheckState(0, Qt::Checked);
    click(&w, "Button_savetree");
    EXPECT_FALSE(script().hasText("保存用户权限成功！"));
    EXPECT_EQ(script().messages().last().caption, "提示信息");
    // Neither N12 nor the failed node is stored, and the old rights remain, so the partial save
    // left nothing behind.
    EXPECT_EQ(rights("admin"), (QSet<QString>{"N1", "N17"}));
}

TEST_F(OperatorTest, PasswordChangeWorksTwiceInARow)
{
    TForm_xgmm w;
    w.show();
    // The form opens on the logged-in operator.
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_id")->text(), "admin");
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_name")->text(), "系统管理员");
    struct Case {
        const char *old, *fresh, *again, *message;
    };
    // The refusals cover empty boxes, mismatch and unusable characters with the correct old
    // password; the wrong old password comes last, with valid new entries.
    const Case refusals[] = {
        {"admin", "", "", "密码为空，请检查您的输入！"},
        {"admin", "a", "", "密码为空，请检查您的输入！"},
        {"admin", "a", "b", "两次输入密码不一致，请检查您的输入！"},
        {"admin", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "密码中有不能使用的字符（如表情符号或生僻字），请换一个密码！"},
        {"wrong", "a", "a", "原始密码输入错误，请重新输入！"},
    };
    for (const Case &c : refusals) {
        script().clear();
        type(&w, "Edit_ysmm", c.old);
        type(&w, "Edit_psd", c.fresh);
        type(&w, "Edit_psd1", c.again);
        click(&w, "Button1");
        EXPECT_EQ(script().lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(script().messages().last().caption, "信息提示");
    }
    // After every refusal the digest is still the one for "admin".
    EXPECT_EQ(value("SELECT password FROM sys_user WHERE user_id = 'admin'").toString(), sys::MD5Hex("admin"));

    type(&w, "Edit_ysmm", "admin");
    // The padded " new1 " is stored as the digest of "new1".
    type(&w, "Edit_psd", " new1 ");
    type(&w, "Edit_psd1", " new1 ");
    click(&w, "Button1");
    EXPECT_EQ(script().lastText(), "密码修改成功，修改后的密码在下次登录时生效！");
    EXPECT_EQ(value("SELECT password FROM sys_user WHERE user_id = 'admin'").toString(), sys::MD5Hex("new1"));
    // The old-password box is cleared after a success.
    EXPECT_TRUE(find<QLineEdit>(&w, "Edit_ysmm")->text().isEmpty());

    // The second change in a row works like the first.
    type(&w, "Edit_ysmm", "new1");
    type(&w, "Edit_psd", "new2");
    type(&w, "Edit_psd1", "new2");
    click(&w, "Button1");
    EXPECT_EQ(script().lastText(), "密码修改成功，修改后的密码在下次登录时生效！");
    EXPECT_EQ(value("SELECT password FROM sys_user WHERE user_id = 'admin'").toString(), sys::MD5Hex("new2"));
}

TEST_F(OperatorTest, PasswordChangeOfAUserOfTheCompany)
{
    // The company's factory id becomes F1, and u1 has one row in F1 and one in admin, both with
    // the digest of "p".
    vextest::seed(db(), "UPDATE factory_info SET factory_id = 'F1'");
    vextest::seed(db(), "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES "
                        "('u1', 'a', ?, 'F1'), ('u1', 'a', ?, 'admin')",
                  {sys::MD5Hex("p"), sys::MD5Hex("p")});
    // Logs in as u1 of F1, not an administrator.
    Form_Main->CurrentUserId = "u1";
    Form_Main->IsAdmin = "";
    Form_Main->FactoryId = "F1";
    TForm_xgmm w;
    w.show();
    type(&w, "Edit_ysmm", "p");
    type(&w, "Edit_psd", "q");
    type(&w, "Edit_psd1", "q");
    click(&w, "Button1");
    EXPECT_EQ(script().lastText(), "密码修改成功，修改后的密码在下次登录时生效！");
    // Only the F1 row changes; the admin row of u1 keeps the digest of "p".
    EXPECT_EQ(value("SELECT password FROM sys_user WHERE user_id = 'u1' AND factory_id = 'F1'").toString(),
              sys::MD5Hex("q"));
    EXPECT_EQ(value("SELECT password FROM sys_user WHERE user_id = 'u1' AND factory_id = 'admin'").toString(),
              sys::MD5Hex("p"));
}
