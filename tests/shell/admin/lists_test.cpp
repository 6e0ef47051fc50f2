// Room types, departments, staff, bill kinds, login log and till terminals.
#include "tests/shell/admin/admintest.h"
#include "tests/support/private_server.h"
#include "tests/support/line_cutter.h"
#include "platform/db/decimal.h"
#include "platform/db/write.h"
#include "shell/admin/admin.h"
#include "shell/admin/logtab.h"
#include "common/forms.h"
#include "shell/admin/pos_set.h"
#include "shell/admin/staff.h"
#include "shell/admin/storetype.h"
#include "shell/admin/ysgl.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "tests/support/seeding.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QTreeWidget>
#include <functional>

using vextest::choose;
using vextest::click;
using vextest::find;
using vextest::type;

// ---- Room types --------------------------------------------------------------------------------------------------

TEST(StoreTypeCodes, NextCodeFollowsTheNewest)
{
    // The digits after L are counted on: "" gives L1, L9 gives L10, blanks around the code are
    // dropped (" L5 " gives L6), and L30 has no next code, shown as the empty text.
    const std::pair<const char *, const char *> cases[] = {
        {"", "L1"}, {"L1", "L2"}, {"L9", "L10"}, {"L10", "L11"}, {"L29", "L30"}, {"L30", ""}, {" L5 ", "L6"},
    };
    for (auto [newest, next] : cases)
        EXPECT_EQ(TForm_storetype::NextTypeCode(newest), next) << newest;
}

TEST_F(AdminTest, StoreTypesAddSaveAndDelete)
{
    TForm_storetype w;
    w.show();
    click(&w, "BitBtn_add");
    // The added row is only in the grid until it is saved.
    ASSERT_EQ(w.ADOQ1->recordCount(), 1);
    EXPECT_EQ(w.ADOQ1->value("lxbh").toString(), "L1");
    w.ADOQ1->setValue(w.ADOQ1->currentRow(), "lxmc", "旗舰店");
    click(&w, "BitBtn_save");
    EXPECT_EQ(vextest::count(db(), "storetype", "lxbh = 'L1' AND lxmc = '旗舰店'"), 1);

    // Adding again writes a changed row first and numbers after the newest.
    click(&w, "BitBtn_add");
    w.ADOQ1->setValue(w.ADOQ1->currentRow(), "lxmc", "仓库");
    // Adding while the 仓库 row is unsaved writes it as L2 first, and the new row takes L3, numbered
    // after the newest stored code.
    click(&w, "BitBtn_add");
    EXPECT_EQ(vextest::count(db(), "storetype", "lxbh = 'L2' AND lxmc = '仓库'"), 1);
    EXPECT_EQ(w.ADOQ1->value("lxbh").toString(), "L3");
    click(&w, "BitBtn_save");
    // L1, L2 and the L3 row saved with no name make three rows.
    EXPECT_EQ(vextest::count(db(), "storetype"), 3);

    // A type that a room uses stays.
    vextest::seed(db(), "INSERT INTO storeroom (room_id, room_name, lxbh) VALUES ('K01', '一店', 'L1')");
    ASSERT_TRUE(w.ADOQ1->locate("lxbh", "L1"));
    // answer(true) answers the delete confirmation with yes; the first message is that question
    // and the last one the refusal.
    script().answer(true);
    click(&w, "BitBtn_del");
    EXPECT_EQ(script().messages().at(0).text, "确定要删除本行记录吗？");
    EXPECT_EQ(script().lastText(), "库房信息中已经有该库房类型的库房，删除失败！");
    EXPECT_EQ(script().messages().last().caption, "错误提示：");
    EXPECT_EQ(vextest::count(db(), "storetype", "lxbh = 'L1'"), 1);
    // One that no room uses goes.
    ASSERT_TRUE(w.ADOQ1->locate("lxbh", "L2"));
    script().answer(true);
    click(&w, "BitBtn_del");
    EXPECT_EQ(vextest::count(db(), "storetype", "lxbh = 'L2'"), 0);
}

TEST_F(AdminTest, StoreTypeCodeTakenMeanwhileIsNamed)
{
    TForm_storetype w;
    w.show();
    click(&w, "BitBtn_add");
    w.ADOQ1->setValue(w.ADOQ1->currentRow(), "lxmc", "旗舰店");
    // Another workstation stores the same code first.
    vextest::seed(db(), "INSERT INTO storetype (lxbh, lxmc) VALUES ('L1', '别人的')");
    click(&w, "BitBtn_save");
    EXPECT_EQ(script().texts(), QStringList{"类型编号“L1”已经存在（其他工作站刚刚增加），请重新增加！"});
    EXPECT_EQ(vextest::count(db(), "storetype"), 1);
    // The refused row leaves the grid, while the other workstation's row stays as the only one in
    // the table.
    EXPECT_EQ(w.ADOQ1->recordCount(), 0);
    // Adding again takes the next code.
    click(&w, "BitBtn_add");
    // The next add numbers after the L1 that is now stored.
    EXPECT_EQ(w.ADOQ1->value("lxbh").toString(), "L2");
}

TEST_F(AdminTest, StoreTypesStopAtThirty)
{
    // Thirty types L1 to L30 fill the range that NextTypeCode can number.
    for (int i = 1; i <= 30; ++i)
        vextest::seed(db(), "INSERT INTO storetype (lxbh, lxmc) VALUES (?, ?)", {QString("L%1").arg(i), "t"});
    TForm_storetype w;
    w.show();
    click(&w, "BitBtn_add");
    EXPECT_EQ(script().lastText(), "你最多增加30个仓库类型！");
    // The refusal adds no row to the grid.
    EXPECT_EQ(w.ADOQ1->recordCount(), 30);
}

// ---- Departments -------------------------------------------------------------------------------------------------

TEST_F(AdminTest, DepartmentsAddEditDelete)
{
    TForm_gzbmgl w;
    w.show();
    // An empty number is refused before the name is looked at; each refusal uses the caption 信息提示.
    click(&w, "BitBtn5");
    EXPECT_EQ(script().lastText(), "部门编号不能为空，请重新选择输入！");
    type(&w, "Edit_bmbh", "D1");
    click(&w, "BitBtn5");
    EXPECT_EQ(script().lastText(), "部门名称不能为空，请重新选择输入！");
    EXPECT_EQ(script().messages().last().caption, "信息提示");
    type(&w, "Edit_bmmc", "O'Brien 部");
    type(&w, "Edit_bmsm", "说明");
    click(&w, "BitBtn5");
    EXPECT_EQ(script().lastText(), "插入成功！");
    EXPECT_EQ(vextest::count(db(), "gz_bumen", "bumenid = 'D1' AND bumenmingcheng = 'O''Brien 部'"), 1);
    // After a successful insert the boxes are emptied.
    EXPECT_TRUE(find<QLineEdit>(&w, "Edit_bmbh")->text().isEmpty());

    // The same code again (typed with blanks): refused with a message naming the code, the boxes kept.
    script().clear();
    // The blanks are dropped before the duplicate check, so " D1 " meets the stored D1; the
    // refusal names the trimmed code, keeps the typed name and leaves no transaction open.
    type(&w, "Edit_bmbh", " D1 ");
    type(&w, "Edit_bmmc", "x");
    click(&w, "BitBtn5");
    EXPECT_EQ(script().texts(), QStringList{"部门编号“D1”已经存在，请重新输入！"});
    EXPECT_EQ(script().messages().last().kind, "info");
    EXPECT_EQ(vextest::count(db(), "gz_bumen"), 1);
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_bmmc")->text(), "x");
    EXPECT_FALSE(db::inTransaction(db()));

    // A click on a row chooses it for editing.
    ASSERT_TRUE(w.ADOQ1->locate("bumenid", "D1"));
    // Emitting the view's clicked signal for the row's first cell stands for a click on the row.
    emit w.DBGridEh1->view()->clicked(w.DBGridEh1->view()->model()->index(w.ADOQ1->currentRow(), 0));
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_bmmc")->text(), "O'Brien 部");
    // While a department is chosen, its number cannot change and the add button is off; the edit
    // save turns the number box back on.
    EXPECT_FALSE(w.Edit_bmbh->isEnabled());
    EXPECT_FALSE(w.BitBtn5->isEnabled());
    type(&w, "Edit_bmmc", "财务");
    click(&w, "BitBtn1");
    EXPECT_EQ(script().lastText(), "修改成功！");
    EXPECT_EQ(vextest::count(db(), "gz_bumen", "bumenid = 'D1' AND bumenmingcheng = '财务'"), 1);
    EXPECT_TRUE(w.Edit_bmbh->isEnabled());

    // Delete keeps the staff of the department.
    vextest::seed(db(), "INSERT INTO gz_zgjbxxb (zgh, zgh1, xm, bumenid) VALUES ('E1', 'E1', '张三', 'D1')");
    ASSERT_TRUE(w.ADOQ1->locate("bumenid", "D1"));
    emit w.DBGridEh1->view()->clicked(w.DBGridEh1->view()->model()->index(w.ADOQ1->currentRow(), 0));
    // Answering no deletes nothing, but the boxes are emptied all the same, so the row is clicked
    // again before the next delete.
    script().answer(false);
    click(&w, "BitBtn2");
    EXPECT_EQ(vextest::count(db(), "gz_bumen"), 1);
    EXPECT_TRUE(find<QLineEdit>(&w, "Edit_bmbh")->text().isEmpty());
    ASSERT_TRUE(w.ADOQ1->locate("bumenid", "D1"));
    emit w.DBGridEh1->view()->clicked(w.DBGridEh1->view()->model()->index(w.ADOQ1->currentRow(), 0));
    script().answer(true);
    click(&w, "BitBtn2");
    EXPECT_EQ(script().lastText(), "删除记录成功!");
    EXPECT_EQ(vextest::count(db(), "gz_bumen"), 0);
    // Deleting a department leaves its staff rows, still carrying its number.
    EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb", "bumenid = 'D1'"), 1);
}

TEST_F(AdminTest, GridColumnsWidenToTheirTextsOnFirstShow)
{
    const QString longName = "华东区域连锁门店视光服务与眼镜配镜技术支持中心";
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', ?)", {longName});
    TForm_gzbmgl w;
    w.show();
    // Lets the widening of the columns on first show run before the widths are read.
    QCoreApplication::processEvents();
    QTableView *view = w.DBGridEh1->view();
    // The name column is at least as wide as the long name's text, and the grid's own column
    // record holds the same width as the view.
    EXPECT_GE(view->columnWidth(1), view->fontMetrics().horizontalAdvance(longName));
    EXPECT_EQ(w.DBGridEh1->column(1).width, view->columnWidth(1));
}

// ---- Staff -------------------------------------------------------------------------------------------------------

namespace {
// Returns the first item whose text matches exactly, searched at every level of the tree, or null
// when none matches.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}
} // namespace

TEST_F(AdminTest, StaffAddRefusalsAndTheTrimmedNumber)
{
    TForm_gzzgxxb w;
    w.show();
    // No department yet: a click on the tree says so.
    QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton);
    EXPECT_EQ(script().lastText(), "请先填写部门信息");

    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务'), ('D2', '销售')");
    vextest::seed(db(), "INSERT INTO gz_zgjbxxb (zgh, zgh1, xm, bumenid, bumenmingcheng) VALUES ('E1', 'E1', '老王', 'D1', '财务')");
    // shown() reads the tree again: the two departments are its top-level items and employees sit
    // under them as "number|name".
    w.shown();
    EXPECT_EQ(w.TreeView1->topLevelItemCount(), 2);
    ASSERT_NE(node(w.TreeView1, "E1|老王"), nullptr);

    struct Case {
        const char *zgh, *xm, *dept, *message;
    };
    // Each refusal leaves one box empty; the last types "E1 " with a blank, which is trimmed
    // before it is compared and so meets the stored E1.
    const Case refusals[] = {
        {"", "张三", "D1|财务", "职工号不能为空，请重新选择输入！"},
        {"E2", "", "D1|财务", "姓名不能为空，请重新选择输入！"},
        {"E2", "张三", "", "部门名称不能为空，请重新选择输入！"},
        {"E1 ", "张三", "D1|财务", "该职工号已经存在，请重新输入"}, // compared as stored: trimmed
    };
    for (const Case &c : refusals) {
        script().clear();
        type(&w, "Edit_zgh", c.zgh);
        type(&w, "Edit_xm", c.xm);
        // An empty department is chosen by setting no current entry at all (index -1).
        if (*c.dept)
            choose(&w, "ComboBox_dw", c.dept);
        else
            find<QComboBox>(&w, "ComboBox_dw")->setCurrentIndex(-1);
        click(&w, "BitBtn_add");
        EXPECT_EQ(script().lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(script().messages().last().caption, "信息提示");
    }
    EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb"), 1);

    // A work-years text that is no number.
    script().clear();
    type(&w, "Edit_zgh", "E2");
    // Only the number and work years are typed; name and department keep the values of the last
    // refusal, so only the work years can fail.
    type(&w, "Edit_glnx", "abc");
    click(&w, "BitBtn_add");
    EXPECT_EQ(script().lastText(), "开始工作时间“abc”不是有效数字，插入失败！");
    EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb"), 1);
}

TEST_F(AdminTest, StaffAddSelectSaveDelete)
{
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务'), ('D2', '销售')");
    TForm_gzzgxxb w;
    w.show();
    // The blanks around " E7 " are dropped in both zgh and zgh1, and the untouched work-years box
    // is stored as 0.
    type(&w, "Edit_zgh", " E7 ");
    type(&w, "Edit_xm", "王'五");
    find<QComboBox>(&w, "ComboBox_xb")->setEditText("男");
    type(&w, "Edit_sfz", "330");
    w.DateTimePicker1->setDate(QDate(1990, 5, 6));
    choose(&w, "ComboBox_dw", "D1|财务");
    type(&w, "Edit_gwmc", "会计");
    type(&w, "Edit_tel", "139");
    click(&w, "BitBtn_add");
    EXPECT_EQ(script().lastText(), "插入成功！");
    EXPECT_EQ(script().messages().last().kind, "plain");
    EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb",
                             "zgh = 'E7' AND zgh1 = 'E7' AND xm = '王''五' AND xb = '男' AND chusheng = '1990-05-06' "
                             "AND bumenid = 'D1' AND bumenmingcheng = '财务' AND gangweiming = '会计' AND gongling = 0 "
                             "AND tel = '139' AND shenfenzheng = '330'"),
              1);
    ASSERT_NE(node(w.TreeView1, "E7|王'五"), nullptr);
    EXPECT_TRUE(find<QLineEdit>(&w, "Edit_zgh")->text().isEmpty());

    // Choosing the employee fills the boxes.
    w.TreeView1->setCurrentItem(node(w.TreeView1, "E7|王'五"));
    EXPECT_EQ(find<QLineEdit>(&w, "Edit_zgh")->text(), "E7");
    EXPECT_EQ(w.DateTimePicker1->date(), QDate(1990, 5, 6));
    EXPECT_EQ(w.ComboBox_dw->currentText(), "D1|财务");
    EXPECT_FALSE(w.Edit_zgh->isEnabled());
    EXPECT_TRUE(w.BitBtn_save->isEnabled());

    choose(&w, "ComboBox_dw", "D2|销售");
    type(&w, "Edit_glnx", "3.5");
    type(&w, "Edit_xm", "王五");
    click(&w, "BitBtn_save");
    EXPECT_EQ(script().lastText(), "保存成功！");
    EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb",
                             "zgh = 'E7' AND xm = '王五' AND bumenid = 'D2' AND bumenmingcheng = '销售' AND gongling = 3.5"),
              1);
    EXPECT_TRUE(w.Edit_zgh->isEnabled());

    // Delete.
    w.shown();
    w.TreeView1->setCurrentItem(node(w.TreeView1, "E7|王五"));
    script().answer(true);
    click(&w, "BitBtn_del");
    EXPECT_EQ(script().lastText(), "删除成功！");
    EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb"), 0);
    EXPECT_EQ(node(w.TreeView1, "E7|王五"), nullptr);
}

// The work years are read exactly: a text that is no number, or beyond the column's range, is refused in the window's
// words; an amount the set cannot keep to its last decimal (on SQLite) in the unkept words naming the box; anything
// else is stored as typed. The same for an add and for a save.
TEST_F(AdminTest, StaffWorkYearsAreStoredExactlyOrRefused)
{
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    vextest::seed(db(), "INSERT INTO gz_zgjbxxb (zgh, zgh1, xm, bumenid, bumenmingcheng, gongling) "
                        "VALUES ('E0', 'E0', '老王', 'D1', '财务', 2)");
    const bool sqlite = !vextest::onPostgres();
    const auto unkept = [](const QString &typed) {
        return "开始工作时间“" + typed + "”位数太多：SQLite 数据库不能精确保存它的最后一位小数，请减少位数后重新输入！";
    };
    const auto noNumber = [](const QString &typed, const char *failed) {
        return "开始工作时间“" + typed + "”不是有效数字，" + QString::fromUtf8(failed);
    };
    // number says the text is a number within the column's range; sqliteKeeps says SQLite also
    // keeps it to its last decimal.
    const struct {
        const char *typed;
        bool number;  // a number within the column's range
        bool sqliteKeeps; // PostgreSQL keeps every number of the range
    } cases[] = {
        {"1e15", false, false},
        {"12345678901234567", false, false},
        {"inf", false, false},
        {"nan", false, false},
        {"33333333333333.33", true, false},
        {"99999999999999.99", true, false},
        {"12.5", true, true},
    };
    TForm_gzzgxxb w;
    w.show();
    int n = 0;
    for (const auto &c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        SCOPED_TRACE(c.typed);
        // For example "33333333333333.33" is stored only on PostgreSQL, "12.5" on both, and "inf"
        // on neither.
        const bool stored = c.number && (c.sqliteKeeps || !sqlite);
        const QString years = "SELECT gongling FROM gz_zgjbxxb WHERE zgh = ?";

        // 增加
        const QString number = QStringLiteral("E%1").arg(++n);
        script().clear();
        type(&w, "Edit_zgh", number);
        type(&w, "Edit_xm", "张三");
        choose(&w, "ComboBox_dw", "D1|财务");
        type(&w, "Edit_glnx", typed);
        click(&w, "BitBtn_add");
        EXPECT_EQ(script().lastText(), stored ? "插入成功！" : c.number ? unkept(typed) : noNumber(typed, "插入失败！"));
        EXPECT_EQ(script().messages().last().kind, "plain");
        if (stored)
            EXPECT_EQ(db::Decimal::fromVariant(db::scalar(db(), years, {number})).toString(), typed);
        else
            EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb", "zgh = ?", {number}), 0);

        // 保存 of the stored employee
        w.shown();
        w.TreeView1->setCurrentItem(node(w.TreeView1, "E0|老王"));
        ASSERT_TRUE(w.BitBtn_save->isEnabled());
        script().clear();
        type(&w, "Edit_glnx", typed);
        click(&w, "BitBtn_save");
        EXPECT_EQ(script().lastText(), stored ? "保存成功！" : c.number ? unkept(typed) : noNumber(typed, "保存失败！"));
        // On a refusal E0 keeps its 2; after a success it is put back to 2 for the next case.
        EXPECT_EQ(db::Decimal::fromVariant(db::scalar(db(), years, {"E0"})).toString(), stored ? typed : "2");
        if (stored) // back to 2 for the next case
            vextest::seed(db(), "UPDATE gz_zgjbxxb SET gongling = 2 WHERE zgh = 'E0'");
        else
            EXPECT_EQ(w.focusWidget(), w.Edit_glnx);
        w.shown();
    }
}

// The line to the server drops at the commit of an employee's add or save: the window says what is known — the
// outcome unknown when the COMMIT's answer is lost, saved when the answer arrived and only the list could not be read
// again — and never both that it is saved and that nothing was saved.
TEST_F(AdminTest, StaffWritesWhoseLineDropsSayWhatIsKnown)
{
    if (!vextest::onPostgres())
        GTEST_SKIP() << "PostgreSQL: only a server's line can drop";
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    // The cutter sits between the program and the server; DM->ADOConnection is opened through it
    // here and pointed back at the test's connection at the end.
    vextest::LineCutter cutter(set_->spec().host, set_->spec().port);
    ASSERT_TRUE(cutter.listening()) << cutter.whyNot().toStdString();
    DM->ADOConnection = db::open(cutter.through(set_->spec()), QStringLiteral("admin_through_cutter"));
    const QString unknown = QStringLiteral("提交时与服务器的连接断开，无法确定是否已经保存，请重新查询单据后再操作");
    {
        TForm_gzzgxxb w;
        w.show();
        // answerArrives chooses whether the line drops after the COMMIT's answer came back or
        // right after the COMMIT went out; either way the row is stored on the server.
        const auto add = [&](const char *number, bool answerArrives) {
            type(&w, "Edit_zgh", number);
            type(&w, "Edit_xm", "张三");
            choose(&w, "ComboBox_dw", "D1|财务");
            if (answerArrives)
                cutter.cutAfterNextCommitAnswer();
            else
                cutter.cutAfterNextCommit();
            script().clear();
            click(&w, "BitBtn_add");
            EXPECT_TRUE(cutter.cut()) << number;
            EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb", "zgh = ?", {QString::fromLatin1(number)}), 1) << number;
        };
        add("E1", false);
        // With the answer lost, only the unknown-outcome text is shown.
        EXPECT_EQ(script().texts(), QStringList{unknown});
        add("E2", true);
        // With the answer received, the success text is followed by db::kSavedNotShown, since the
        // list could not be read again.
        EXPECT_EQ(script().texts(), (QStringList{QStringLiteral("插入成功！"), QString::fromUtf8(db::kSavedNotShown)}));

        // The next action reads the list first and stops there; then it goes.
        script().clear();
        type(&w, "Edit_zgh", "E2");
        click(&w, "BitBtn_add");
        EXPECT_EQ(script().texts(), QStringList{QStringLiteral("员工列表已重新读出，请核对后再操作")});
        EXPECT_NE(node(w.TreeView1, "E2|张三"), nullptr);
        script().clear();
        type(&w, "Edit_xm", "张三");
        choose(&w, "ComboBox_dw", "D1|财务");
        click(&w, "BitBtn_add");
        EXPECT_EQ(script().lastText(), "该职工号已经存在，请重新输入");

        // A save whose COMMIT's answer is lost: unknown, and nothing else is said.
        w.TreeView1->setCurrentItem(node(w.TreeView1, "E1|张三"));
        type(&w, "Edit_xm", "李四");
        cutter.cutAfterNextCommit();
        script().clear();
        click(&w, "BitBtn_save");
        EXPECT_TRUE(cutter.cut());
        EXPECT_EQ(script().texts(), QStringList{unknown});
        EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb", "zgh = 'E1' AND xm = '李四'"), 1);
    }
    DM->ADOConnection = db();
    db::close(QStringLiteral("admin_through_cutter"));
}

// The set file taken away or copied over while the window is open: the new employee is refused, never "added" into
// a file nobody reads.
TEST_F(AdminTest, StaffAddIntoASetFileMovedDeletedOrCopiedOverIsRefused)
{
    // Only a SQLite set lives in a file that can be taken away.
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "SQLite: a set file";
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
    const QString path = set_->spec().sqlitePath();
    const QString backup = path + QStringLiteral(".bak");
    // VACUUM INTO writes a copy of the set, used to put a file back at the path before a case.
    vextest::seed(db(), "VACUUM INTO ?", {backup});

    struct Case {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"moved", [&] { ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved"))); }},
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(path)); }},
        {"another copy of the set copied over it in place", [&] {
             // A copy of the set as it is (so that the window's reads still find their rows), with an identity of
             // its own as every backup has.
             vextest::seed(db(), "PRAGMA wal_checkpoint(TRUNCATE)");
             const QString copy = path + QStringLiteral(".copy");
             ASSERT_TRUE(QFile::copy(path, copy));
             // The copy gets an identity of its own before its bytes are written over the set.
             ASSERT_TRUE(db::renewFileIdentity(copy));
             QFile from(copy);
             ASSERT_TRUE(from.open(QIODevice::ReadOnly));
             const QByteArray bytes = from.readAll();
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // The set's file is truncated and rewritten in place rather than replaced, so the
             // path keeps the same file while its contents and identity change.
             ASSERT_EQ(f.write(bytes), bytes.size());
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case on a set file in place again (a copy of the backup, a file of its own), opened anew.
        if (!QFileInfo::exists(path)) {
            ASSERT_TRUE(QFile::copy(backup, path));
            ASSERT_TRUE(db::renewFileIdentity(path));
        }
        const QString name = db().connectionName();
        // The data module's handle is dropped before the connection is opened again under the same
        // name, then pointed at the new one.
        DM->ADOConnection = QSqlDatabase();
        db::open(set_->spec(), name);
        DM->ADOConnection = db();
        TForm_gzzgxxb w;
        w.show();
        c.change();
        script().clear();
        type(&w, "Edit_zgh", QStringLiteral("E%1").arg(++n));
        type(&w, "Edit_xm", "赵六");
        choose(&w, "ComboBox_dw", "D1|财务");
        click(&w, "BitBtn_add");
        // The refusal must begin with the insert failure text and say the file was moved, deleted
        // or replaced; the success text must not appear.
        EXPECT_TRUE(script().lastText().startsWith("插入失败！")) << c.what << ": " << recorded().toStdString();
        EXPECT_TRUE(script().lastText().contains("已被移动、删除或替换")) << c.what << ": " << recorded().toStdString();
        EXPECT_FALSE(script().hasText("插入成功！")) << c.what;
        // Removes the moved file, if there is one, so it does not stay behind the test.
        QFile::remove(path + QStringLiteral(".moved"));
    }
}

// ---- Bill kinds --------------------------------------------------------------------------------------------------

TEST_F(AdminTest, BillKindsListAndEditInPlace)
{
    // The window lists exactly the bill kinds of type 'dd' in the set.
    const int kinds = vextest::count(db(), "flag_value", "dj_type = 'dd'");
    TForm_ysgl w;
    w.show();
    EXPECT_EQ(w.ADOQ1->recordCount(), kinds);
    ASSERT_TRUE(w.ADOQ1->locate("dj_flag", "4"));
    w.ADOQ1->setValue(w.ADOQ1->currentRow(), "dj_note", "门店零售");
    // post writes the edited row at once.
    w.ADOQ1->post(w.ADOQ1->currentRow());
    EXPECT_EQ(vextest::count(db(), "flag_value", "dj_type = 'dd' AND dj_flag = '4' AND dj_note = '门店零售'"), 1);

    // Insert appends a bill kind; it is written into the group of bill kinds.
    QTest::keyClick(w.DBGridEh1->view(), Qt::Key_Insert);
    w.ADOQ1->setValue(w.ADOQ1->currentRow(), "dj_flag", "Z");
    w.ADOQ1->setValue(w.ADOQ1->currentRow(), "dj_flag_value", "测试单");
    // The appended row is given no dj_type by the test, yet the check expects it stored as 'dd'.
    w.ADOQ1->postAll();
    EXPECT_EQ(vextest::count(db(), "flag_value", "dj_type = 'dd' AND dj_flag = 'Z'"), 1);
}

// ---- Login log ---------------------------------------------------------------------------------------------------

namespace {
// One login in March 2024, and the login log window showing that month.
void queryMarchLogins(const QSqlDatabase &db, TForm_logtab *w)
{
    // Stores one login on 10 March and queries the whole of March, so the list holds that one row.
    vextest::seed(db, "INSERT INTO logtab (user_id, login_time) VALUES ('a', '2024-03-10 08:00:00')");
    w->show();
    w->DateTimePicker_b->setDate(QDate(2024, 3, 1));
    w->DateTimePicker_e->setDate(QDate(2024, 3, 31));
    vextest::click(w, "BitBtn_query");
}
} // namespace

TEST_F(AdminTest, ALostConnectionIsSaidOnceAndTheNextQueryWorks)
{
    TForm_logtab w;
    queryMarchLogins(db(), &w);
    ASSERT_EQ(w.ADOQ1->recordCount(), 1);
    // After the connection is lost, the next query shows exactly one text starting with the
    // lost-connection words, and the one after runs silently and finds the row again.
    vextest::loseConnection(db());
    click(&w, "BitBtn_query");
    ASSERT_EQ(script().texts().size(), 1) << script().texts().join('|').toStdString();
    EXPECT_TRUE(script().lastText().startsWith("与数据库服务器的连接已断开")) << script().lastText().toStdString();
    script().clear();
    click(&w, "BitBtn_query");
    EXPECT_TRUE(script().texts().isEmpty()) << script().texts().join('|').toStdString();
    EXPECT_EQ(w.ADOQ1->recordCount(), 1);
}

TEST_F(AdminTest, TerminalTextsAreHeldToTheirColumnsByTheGrid)
{
    TForm_pos_set w;
    w.show();
    click(&w, "BitBtn_add");
    const int row = w.ADOQ1->currentRow();
    ASSERT_GE(row, 0);
    const struct {
        const char *field;
        int limit;
        const char *message;
    } cases[] = {
        {"pos_ip", 50, "POSIP最多50个字符"},
        {"pos_mac", 50, "POS网卡最多50个字符"},
    };
    QTableView *view = w.DBGridEh1->view();
    for (const auto &c : cases) {
        // Typed into the cell: the editor takes no more than the column holds.
        const QModelIndex cell = view->model()->index(row, w.DBGridEh1->columnIndex(c.field));
        view->setCurrentIndex(cell);
        view->edit(cell);
        auto *editor = view->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr) << c.field;
        // Fifty-seven nines are typed into the cell editor; only fifty stay.
        vextest::type(editor, QString(c.limit + 7, '9'));
        EXPECT_EQ(editor->text(), QString(c.limit, '9')) << c.field;
        // Escape ends editing without storing the nines.
        QTest::keyClick(editor, Qt::Key_Escape); // left without storing what was typed
    }
    // Set through the dataset model: refused by the column's caption and limit before the database is asked.
    for (const auto &c : cases) {
        // Both fields are emptied before each case, so only the case's field is over its limit, by
        // one character.
        w.ADOQ1->setValue(row, "pos_ip", "");
        w.ADOQ1->setValue(row, "pos_mac", "");
        w.ADOQ1->setValue(row, c.field, QString(c.limit + 1, QChar(0x6587)));
        script().clear();
        click(&w, "BitBtn_save");
        // The refusal starts with the column's caption and limit, and nothing reaches pos_set.
        EXPECT_TRUE(script().lastText().startsWith(QString::fromUtf8(c.message))) << recorded().toStdString();
        EXPECT_EQ(vextest::count(db(), "pos_set"), 0);
    }
    // Fifty of the same non-Latin character pass, as do fifty nines: the limit counts characters.
    w.ADOQ1->setValue(row, "pos_ip", QString(50, QChar(0x6587)));
    w.ADOQ1->setValue(row, "pos_mac", QString(50, '9'));
    script().clear();
    click(&w, "BitBtn_save");
    EXPECT_TRUE(script().texts().isEmpty()) << recorded().toStdString();
    EXPECT_EQ(vextest::count(db(), "pos_set"), 1);
}

// The back office over a PostgreSQL server of its own, which the test stops and starts again between two actions.
using AdminRestartTest = vextest::OnOwnServer<AdminTest>;

TEST_F(AdminRestartTest, AfterAServerRestartTheNextQueryAndSaveWorkWithoutRestartingTheProgram)
{
    TForm_logtab w;
    queryMarchLogins(db(), &w);
    ASSERT_EQ(w.ADOQ1->recordCount(), 1);

    // The first query after the restart may show one lost-connection text and nothing else; the
    // second must run with no message.
    ASSERT_TRUE(server_->restart()) << server_->whyNot().toStdString();
    click(&w, "BitBtn_query");
    // The first action after the restart may say once that the connection was lost, nothing else.
    EXPECT_LE(script().texts().size(), 1) << recorded().toStdString();
    for (const QString &t : script().texts())
        EXPECT_TRUE(t.startsWith("与数据库服务器的连接已断开")) << t.toStdString();
    script().clear();
    click(&w, "BitBtn_query");
    EXPECT_TRUE(script().texts().isEmpty()) << recorded().toStdString();
    EXPECT_EQ(w.ADOQ1->recordCount(), 1);

    // A row written through the dataset model after another restart is written once.
    TForm_storetype types;
    types.show();
    click(&types, "BitBtn_add");
    types.ADOQ1->setValue(types.ADOQ1->currentRow(), "lxmc", "旗舰店");
    ASSERT_TRUE(server_->restart()) << server_->whyNot().toStdString();
    click(&types, "BitBtn_save");
    // The save after a restart may be refused once with the lost-connection text; then it is saved
    // again. Either way the row must be stored once.
    if (!script().texts().isEmpty()) {
        EXPECT_EQ(script().texts().size(), 1) << recorded().toStdString();
        EXPECT_TRUE(script().lastText().startsWith("与数据库服务器的连接已断开")) << recorded().toStdString();
        script().clear();
        click(&types, "BitBtn_save");
    }
    EXPECT_TRUE(script().texts().isEmpty()) << recorded().toStdString();
    EXPECT_EQ(vextest::count(db(), "storetype", "lxbh = 'L1' AND lxmc = '旗舰店'"), 1);
}

TEST_F(AdminTest, LoginLogQueryAndDeleteTheChosenRecord)
{
    // Logins a to e lie around the bounds: e is one second before 8 March 00:00:01, d one second
    // after 15 March 10:00:00.
    vextest::seed(db(), "INSERT INTO logtab (user_id, user_name, pos_id, login_time) VALUES "
                        "('a', 'A', 'admin', '2024-03-08 00:00:01'), ('b', 'B', 'admin', '2024-03-10 12:00:00'), "
                        "('c', 'C', 'admin', '2024-03-15 10:00:00'), ('d', 'D', 'admin', '2024-03-15 10:00:01'), "
                        "('e', 'E', 'admin', '2024-03-08 00:00:00')");
    TForm_logtab w;
    w.show();
    // Deleting before any query is refused.
    click(&w, "Button1");
    EXPECT_EQ(script().lastText(), "请首先执行查询！");
    EXPECT_EQ(script().messages().last().caption, "信息提示");

    // Choosing a preset sets the pickers and does not query.
    choose(&w, "ComboBox_sjd", "一周");
    EXPECT_EQ(w.DateTimePicker_b->date(), QDate::currentDate().addDays(-7));
    EXPECT_EQ(w.DateTimePicker1->time(), QTime(0, 0, 1));
    EXPECT_FALSE(w.ADOQ1->isOpen());

    // Both bounds are included.
    w.DateTimePicker_b->setDate(QDate(2024, 3, 8));
    w.DateTimePicker1->setTime(QTime(0, 0, 1));
    w.DateTimePicker_e->setDate(QDate(2024, 3, 15));
    w.DateTimePicker2->setTime(QTime(10, 0, 0));
    // Both bounds count: a at 00:00:01, b and c at 10:00:00 make three rows, shown in the footer
    // of column 1.
    click(&w, "BitBtn_query");
    ASSERT_EQ(w.ADOQ1->recordCount(), 3);
    EXPECT_EQ(w.DBGridEh1->footerText(1), "3");

    // The pickers change after the query: the delete still takes the chosen record only.
    ASSERT_TRUE(w.ADOQ1->locate("user_id", "b"));
    // The pickers are widened after the query; the delete still takes only b, leaving four logins
    // in the table and two in the list.
    w.DateTimePicker_b->setDate(QDate(2000, 1, 1));
    w.DateTimePicker_e->setDate(QDate(2099, 1, 1));
    script().clear();
    script().answer(true);
    click(&w, "Button1");
    EXPECT_EQ(script().messages().at(0).text, "确定要删除本条记录吗?");
    EXPECT_EQ(script().messages().at(0).caption, "信息提示");
    EXPECT_EQ(vextest::count(db(), "logtab"), 4);
    EXPECT_EQ(vextest::count(db(), "logtab", "user_id = 'b'"), 0);
    EXPECT_EQ(w.ADOQ1->recordCount(), 2); // what is left of the query

    // "No" deletes nothing.
    script().answer(false);
    click(&w, "Button1");
    EXPECT_EQ(vextest::count(db(), "logtab"), 4);
}

// ---- Till terminals ----------------------------------------------------------------------------------------------

TEST(PosIds, NextNumberAfterTheLargest)
{
    // The largest numeric id plus one, padded to three digits: {"009", "001"} gives "010", "999"
    // gives "1000", and the non-numeric "x" is passed over.
    EXPECT_EQ(TForm_pos_set::NextPosId({}), "001");
    EXPECT_EQ(TForm_pos_set::NextPosId({"001", "002"}), "003");
    EXPECT_EQ(TForm_pos_set::NextPosId({"009", "001"}), "010");
    EXPECT_EQ(TForm_pos_set::NextPosId({"999"}), "1000");
    EXPECT_EQ(TForm_pos_set::NextPosId({"010", "002", "x"}), "011");
}

TEST_F(AdminTest, TerminalsAddDeleteAndOnePresenceTimer)
{
    // An interval of 1 is expected to give a timer of 60000 ms.
    vextest::seed(db(), "UPDATE factory_info SET pos_refresh_time = 1");
    vextest::seed(db(), "INSERT INTO pos_set (pos_id, pos_name, pos_mac) VALUES ('009', '九号', 'AA-BB')");
    // The workstation's lower-case address is expected to match the stored 'AA-BB' of terminal
    // 009.
    Form_Main->MacAddress = "aa-bb";
    Form_Main->LocalIp = "10.1.1.1";
    admin::PresenceTimer *timer = admin::PresenceTimer::instance();
    // The timer is stopped so that showing the window must start it.
    timer->stop();
    {
        TForm_pos_set w;
        w.show();
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 60000);
        click(&w, "BitBtn_add");
        EXPECT_EQ(w.ADOQ1->value("pos_id").toString(), "010");
        w.ADOQ1->setValue(w.ADOQ1->currentRow(), "pos_name", "十号");
        click(&w, "BitBtn_save");
        EXPECT_EQ(vextest::count(db(), "pos_set", "pos_id = '010' AND pos_name = '十号'"), 1);

        // A report marks this workstation's terminal and the list shows it.
        timer->Timer1Timer();
        EXPECT_EQ(vextest::count(db(), "pos_set", "pos_id = '009' AND pos_connflag = '在线' AND czybh = 'admin'"), 1);
        ASSERT_TRUE(w.ADOQ1->locate("pos_id", "009"));
        EXPECT_EQ(w.ADOQ1->value("pos_connflag").toString(), "在线");
        EXPECT_EQ(w.ADOQ1->value("czyname").toString(), "系统管理员");

        ASSERT_TRUE(w.ADOQ1->locate("pos_id", "010"));
        script().answer(true);
        click(&w, "BitBtn_del");
        EXPECT_EQ(script().messages().last().text, "确定要删除本行记录吗？");
        EXPECT_EQ(vextest::count(db(), "pos_set", "pos_id = '010'"), 0);
    }
    // Opening the list again and again keeps one timer for the program.
    for (int i = 0; i < 3; ++i) {
        TForm_pos_set w;
        w.show();
    }
    EXPECT_EQ(qApp->findChildren<admin::PresenceTimer *>().size(), 1);
    EXPECT_EQ(qApp->findChildren<QTimer *>("Timer1").size(), 1);
    EXPECT_TRUE(timer->isActive());
}

TEST_F(AdminTest, TerminalsWithoutIntervalStartNoTimer)
{
    // With the interval the fixture seeds, and then with 0, showing the list starts no timer.
    admin::PresenceTimer::instance()->stop();
    TForm_pos_set w;
    w.show();
    EXPECT_FALSE(admin::PresenceTimer::instance()->isActive());
    vextest::seed(db(), "UPDATE factory_info SET pos_refresh_time = 0");
    w.shown();
    EXPECT_FALSE(admin::PresenceTimer::instance()->isActive());
}

TEST_F(AdminTest, StaffAddsADepartmentThroughTheDepartmentWindow)
{
    // The registry is unregistered again at the end of the test.
    admin::registerForms(); // 增加部门 opens the department window through the registry
    TForm_gzzgxxb w;
    w.show();
    // The handler fills the department dialog, inserts with BitBtn5 and closes it with BitBtn3;
    // afterwards the staff tree and department box hold the new department.
    script().modal([](QDialog *d) {
        type(d, "Edit_bmbh", "D9");
        type(d, "Edit_bmmc", "新部门");
        click(d, "BitBtn5");
        click(d, "BitBtn3");
    });
    click(&w, "BitBtn1");
    EXPECT_TRUE(script().hasText("插入成功！")) << recorded().toStdString();
    EXPECT_EQ(w.TreeView1->topLevelItemCount(), 1);
    EXPECT_GE(find<QComboBox>(&w, "ComboBox_dw")->findText("D9|新部门"), 0);
    forms::unregisterAll();
}

TEST_F(AdminTest, StaffRefusesToDeleteTheHandlerOfAnUnauditedSale)
{
    vextest::seed(db(), "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '销售')");
    vextest::seed(db(), "INSERT INTO gz_zgjbxxb (zgh, zgh1, xm, bumenid, bumenmingcheng) VALUES ('E1', 'E1', '老王', 'D1', '销售')");
    // The sale carries no sh_czybh, so it counts as unaudited; the refusal names its bill id and
    // keeps the employee. Once sh_czybh is set, the same delete goes through.
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, handle_man, input_date) "
                        "VALUES ('F1_4_1', '4', 'LS', 'K1', 'E1', '2026-01-02 10:00:00')");
    TForm_gzzgxxb w;
    w.show();
    w.TreeView1->setCurrentItem(node(w.TreeView1, "E1|老王"));
    script().answer(true);
    click(&w, "BitBtn_del");
    EXPECT_EQ(script().lastText(), "该员工是未审核单据F1_4_1的经手人,不能删除！");
    EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb", "zgh = 'E1'"), 1);

    // Once the sale is audited its handler stays on record as it is, and the employee may go.
    vextest::seed(db(), "UPDATE store_bill SET sh_czybh = 'admin' WHERE bill_id = 'F1_4_1'");
    script().answer(true);
    click(&w, "BitBtn_del");
    EXPECT_EQ(script().lastText(), "删除成功！");
    EXPECT_EQ(vextest::count(db(), "gz_zgjbxxb", "zgh = 'E1'"), 0);
}
