// Every write of the administration windows under each way its COMMIT goes wrong, each window opened from the main
// menu: what the user is told, what is stored, and that the user's next try stores the write exactly once.
#include "tests/shell/admin/admintest.h"
#include "tests/support/commit_faults.h"
#include "tests/support/door_windows.h"
#include "tests/support/main_window.h"
#include "tests/support/source_folder.h"
#include "tests/support/write_doors.h"
#include "tests/support/write_sites.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "platform/sys/sys.h"
#include "platform/ui/write_view.h"
#include "shell/admin/info.h"
#include "shell/admin/logtab.h"
#include "shell/admin/operators.h"
#include "shell/admin/pos_set.h"
#include "shell/admin/staff.h"
#include "shell/admin/storetype.h"
#include "shell/admin/ysgl.h"
#include "tests/support/seeding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

using vextest::choose;
using vextest::click;
using vextest::type;

namespace {

class AdminDoors : public vextest::MainWindowTestOn<AdminTest> {
protected:
    void SetUp() override
    {
        MainWindowTestOn::SetUp();
        grantAll(QStringLiteral("admin"));
        main_ = logIn();
    }

    // Opens the window of a menu entry ("部门设置" of 基本信息, or "系统管理>系统初始化") from the menu and runs `work`
    // on it while it is open.
    void withWindow(const char *entry, const std::function<void(QWidget *)> &work)
    {
        QStringList path = QString::fromUtf8(entry).split(QLatin1Char('>'));
        if (path.size() == 1)
            path.prepend(QStringLiteral("基本信息"));
        bool ran = false;
        script().modal([&](QDialog *d) {
            ran = true;
            work(d);
            d->reject();
        });
        QWidget *opened = vextest::chooseMenu(main_, path);
        if (!ran) {
            ASSERT_NE(opened, nullptr) << entry;
            work(opened);
            opened->close();
        }
    }

    TForm_Main *main_ = nullptr;
};

// One write of a window: the data it starts from, how the user makes it, the table and event its COMMIT writes, and
// the count (of a query's rows) that tells whether it is stored.
struct Door {
    const char *name;
    const char *entry; // the menu entry opening the window (withWindow)
    std::function<void(const QSqlDatabase &)> seed;
    std::function<void(QWidget *)> drive;
    const char *table, *event;
    QString count; // SELECT COUNT(*) …
    QVariantList params;
    int stored, notStored; // its value with the write stored, and without
};

void seedDepartment(const QSqlDatabase &c)
{
    vextest::seed(c, "DELETE FROM gz_zgjbxxb");
    vextest::seed(c, "DELETE FROM gz_bumen");
    vextest::seed(c, "INSERT INTO gz_bumen (bumenid, bumenmingcheng) VALUES ('D1', '财务')");
}

void seedEmployee(const QSqlDatabase &c)
{
    seedDepartment(c);
    vextest::seed(c, "INSERT INTO gz_zgjbxxb (zgh, zgh1, xm, bumenid, bumenmingcheng) VALUES ('E1', 'E1', '老王', 'D1', '财务')");
}

void seedOperator(const QSqlDatabase &c)
{
    vextest::seed(c, "DELETE FROM sys_user WHERE user_id <> 'admin'");
    vextest::seed(c, "DELETE FROM sys_roleconfig WHERE roleid <> 'admin'");
    vextest::seed(c, "INSERT INTO sys_user (user_id, user_name, password, factory_id) VALUES ('op1', '小王', ?, 'admin')",
                  {sys::MD5Hex(QStringLiteral("1"))});
    vextest::seed(c, "UPDATE sys_user SET password = ? WHERE user_id = 'admin'", {sys::MD5Hex(QStringLiteral("admin"))});
}

// A department row chosen in the grid; false when the grid shows none of the code.
bool chooseDepartment(QWidget *w, const char *code)
{
    auto *d = dynamic_cast<TForm_gzbmgl *>(w);
    if (!d || !d->ADOQ1->locate(QStringLiteral("bumenid"), QString::fromLatin1(code)))
        return false;
    emit d->DBGridEh1->view()->clicked(d->DBGridEh1->view()->model()->index(d->ADOQ1->currentRow(), 0));
    return true;
}

// The employee node of the number chosen in the tree; false when the tree shows none.
bool chooseEmployee(QWidget *w, const char *number)
{
    auto *s = dynamic_cast<TForm_gzzgxxb *>(w);
    for (QTreeWidgetItem *n : s->TreeView1->findItems(QString::fromLatin1(number) + QLatin1Char('|'),
                                                         Qt::MatchStartsWith | Qt::MatchRecursive))
        if (n->parent()) {
            s->TreeView1->setCurrentItem(nullptr);
            s->TreeView1->setCurrentItem(n);
            return true;
        }
    return false;
}

// The department entry of the staff window chosen; a window whose list is to be read again before the next action
// may show none yet.
void chooseStaffDepartment(QWidget *w)
{
    auto *box = vextest::find<QComboBox>(w, "ComboBox_dw");
    box->setCurrentIndex(box->findText(QStringLiteral("D1|财务")));
}

// The login of the operator chosen in the list of January 2026; false when the list shows none.
bool chooseLogin(QWidget *w, const char *user)
{
    auto *l = dynamic_cast<TForm_logtab *>(w);
    l->Period->setPeriod({QDateTime(QDate(2026, 1, 1), QTime(0, 0, 1)), QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59))});
    click(w, "BitBtn_query");
    if (!l->ADOQ1->isOpen() || !l->ADOQ1->locate(QStringLiteral("user_id"), QString::fromLatin1(user)))
        return false;
    l->DBGridEh1->setCurrentRow(l->ADOQ1->currentRow());
    return true;
}

// The operator row of the id chosen in the grid; false when the grid shows none.
bool chooseOperator(QWidget *w, const char *id)
{
    auto *o = dynamic_cast<TForm_clzhgl *>(w);
    for (int r = 0; r < o->ADOQ1->recordCount(); ++r)
        if (o->ADOQ1->value(r, "user_id").toString() == QLatin1String(id)) {
            o->ADOQ1->setCurrentRow(r);
            return true;
        }
    return false;
}

// The grid row of the value in the field chosen as the user clicks it; false when the grid shows none.
bool chooseRow(grid::Dataset *rows, grid::DataGrid *grid, const char *field, const char *value)
{
    if (!rows->isOpen() || !rows->locate(QString::fromLatin1(field), QString::fromUtf8(value)))
        return false;
    grid->setCurrentRow(rows->currentRow());
    return true;
}

// A row the user types into the grid: the one typed before when it is still shown (kept after a refusal), else a new
// one 增加 gives; false when neither is there to type into.
bool typedRow(grid::Dataset *rows, grid::DataGrid *grid, QWidget *w, const char *field, const char *value)
{
    if (chooseRow(rows, grid, field, value))
        return true;
    click(w, "BitBtn_add");
    if (!rows->isOpen() || rows->currentRow() < 0)
        return false;
    rows->setValue(rows->currentRow(), QString::fromLatin1(field), QString::fromUtf8(value));
    return true;
}

void seedRoomTypes(const QSqlDatabase &c)
{
    vextest::seed(c, "DELETE FROM storetype WHERE lxbh <> '01'");
    vextest::seed(c, "INSERT INTO storetype (lxbh, lxmc) VALUES ('L1', '旗舰店')");
}

void seedBillKinds(const QSqlDatabase &c)
{
    vextest::seed(c, "DELETE FROM flag_value WHERE dj_type = 'dd' AND dj_flag IN ('Y', 'Z')");
    vextest::seed(c, "INSERT INTO flag_value (dj_type, dj_flag, dj_flag_value) VALUES ('dd', 'Y', '旧单据')");
}

// The clerk leaves the grid's current row for the one above it (below it from the first): the row is written then.
void leaveRow(grid::Dataset *rows, grid::DataGrid *grid)
{
    vextest::key(grid, rows->currentRow() > 0 ? Qt::Key_Up : Qt::Key_Down);
}

void seedTerminals(const QSqlDatabase &c)
{
    vextest::seed(c, "DELETE FROM pos_set");
    vextest::seed(c, "INSERT INTO pos_set (pos_id, pos_name) VALUES ('001', '收银一')");
}

std::vector<Door> doors()
{
    return {
        {"部门设置 增加", "部门设置", seedDepartment,
         [](QWidget *w) {
             type(w, "Edit_bmbh", "D9");
             type(w, "Edit_bmmc", "新部门");
             click(w, "BitBtn5");
         },
         "gz_bumen", "INSERT", "SELECT COUNT(*) FROM gz_bumen WHERE bumenid = 'D9'", {}, 1, 0},
        {"部门设置 保存", "部门设置", seedDepartment,
         [](QWidget *w) {
             if (!chooseDepartment(w, "D1"))
                 return;
             type(w, "Edit_bmmc", "总务");
             click(w, "BitBtn1");
         },
         "gz_bumen", "UPDATE", "SELECT COUNT(*) FROM gz_bumen WHERE bumenid = 'D1' AND bumenmingcheng = '总务'", {}, 1, 0},
        {"部门设置 删除", "部门设置", seedDepartment,
         [](QWidget *w) {
             if (!chooseDepartment(w, "D1"))
                 return;
             vextest::answer();
             click(w, "BitBtn2");
         },
         "gz_bumen", "DELETE", "SELECT COUNT(*) FROM gz_bumen WHERE bumenid = 'D1'", {}, 0, 1},
        {"员工管理 增加", "员工管理", seedDepartment,
         [](QWidget *w) {
             type(w, "Edit_zgh", "E9");
             type(w, "Edit_xm", "张三");
             chooseStaffDepartment(w);
             click(w, "BitBtn_add");
         },
         "gz_zgjbxxb", "INSERT", "SELECT COUNT(*) FROM gz_zgjbxxb WHERE zgh = 'E9'", {}, 1, 0},
        {"员工管理 保存", "员工管理", seedEmployee,
         [](QWidget *w) {
             if (!chooseEmployee(w, "E1"))
                 return;
             type(w, "Edit_xm", "老李");
             // A choice whose read met the dropped line chose nothing: the clerk chooses again.
             if (vextest::find<QPushButton>(w, "BitBtn_save")->isEnabled())
                 click(w, "BitBtn_save");
         },
         "gz_zgjbxxb", "UPDATE", "SELECT COUNT(*) FROM gz_zgjbxxb WHERE zgh = 'E1' AND xm = '老李'", {}, 1, 0},
        {"员工管理 删除", "员工管理", seedEmployee,
         [](QWidget *w) {
             if (!chooseEmployee(w, "E1"))
                 return;
             vextest::answer();
             click(w, "BitBtn_del");
         },
         "gz_zgjbxxb", "DELETE", "SELECT COUNT(*) FROM gz_zgjbxxb WHERE zgh = 'E1'", {}, 0, 1},
        {"用户及权限 增加", "用户及权限", seedOperator,
         [](QWidget *w) {
             type(w, "Edit_id", "op9");
             type(w, "Edit_name", "小张");
             type(w, "Edit_psd", "9");
             type(w, "Edit_psd1", "9");
             choose(w, "ComboBox_kf", "admin|超级管理员");
             click(w, "BitBtn5");
         },
         "sys_user", "INSERT", "SELECT COUNT(*) FROM sys_user WHERE user_id = 'op9'", {}, 1, 0},
        {"用户及权限 保存", "用户及权限", seedOperator,
         [](QWidget *w) {
             if (!chooseOperator(w, "op1"))
                 return;
             dynamic_cast<TForm_clzhgl *>(w)->DBGridEh1DblClick();
             type(w, "Edit_name", "小李");
             click(w, "BitBtn4");
         },
         "sys_user", "UPDATE", "SELECT COUNT(*) FROM sys_user WHERE user_id = 'op1' AND user_name = '小李'", {}, 1, 0},
        {"用户及权限 删除", "用户及权限", seedOperator,
         [](QWidget *w) {
             if (!chooseOperator(w, "op1"))
                 return;
             vextest::answer();
             click(w, "BitBtn2");
         },
         "sys_user", "DELETE", "SELECT COUNT(*) FROM sys_user WHERE user_id = 'op1'", {}, 0, 1},
        {"用户及权限 初始化密码", "用户及权限", seedOperator,
         [](QWidget *w) {
             type(w, "Edit_id", "op1");
             type(w, "Edit_name", "小王");
             click(w, "BitBtn6");
         },
         "sys_user", "UPDATE", "SELECT COUNT(*) FROM sys_user WHERE user_id = 'op1' AND password = ?",
         {sys::MD5Hex(sys::resetPassword().trimmed())}, 1, 0},
        {"用户及权限 保存权限", "用户及权限", seedOperator,
         [](QWidget *w) {
             vextest::find<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
             choose(w, "ComboBox1", "op1--小王--admin");
             auto *o = dynamic_cast<TForm_clzhgl *>(w);
             if (QTreeWidgetItem *n = o->CheckTreeView1->findNode(QStringLiteral("N43")))
                 n->setCheckState(0, Qt::Checked);
             click(w, "Button_savetree");
         },
         "sys_roleconfig", "INSERT", "SELECT COUNT(*) FROM sys_roleconfig WHERE roleid = 'op1' AND menuid = 'N43'", {},
         1, 0},
        {"修改密码", "修改密码", seedOperator,
         [](QWidget *w) {
             type(w, "Edit_ysmm", "admin");
             type(w, "Edit_psd", "new2");
             type(w, "Edit_psd1", "new2");
             click(w, "Button1");
         },
         "sys_user", "UPDATE", "SELECT COUNT(*) FROM sys_user WHERE user_id = 'admin' AND password = ?",
         {sys::MD5Hex(QStringLiteral("new2"))}, 1, 0},
        {"登录日志管理 删除", "登录日志管理",
         [](const QSqlDatabase &c) {
             vextest::seed(c, "DELETE FROM logtab WHERE user_id = 'op9'");
             vextest::seed(c, "INSERT INTO logtab (user_id, login_time) VALUES ('op9', '2026-01-02 08:00:00')");
         },
         [](QWidget *w) {
             if (!chooseLogin(w, "op9"))
                 return;
             vextest::answer();
             click(w, "Button1");
         },
         "logtab", "DELETE", "SELECT COUNT(*) FROM logtab WHERE user_id = 'op9'", {}, 0, 1},
        {"系统信息设置 保存", "系统信息设置", [](const QSqlDatabase &c) {
             vextest::seed(c, "UPDATE factory_info SET curryear = '2026', factory_name = '公司'");
         },
         [](QWidget *w) {
             type(w, "Edit_mc", "新公司");
             click(w, "BitBtn_save");
         },
         "factory_info", "UPDATE", "SELECT COUNT(*) FROM factory_info WHERE factory_name = '新公司'", {}, 1, 0},
        {"系统信息设置 系统设置", "系统信息设置",
         [](const QSqlDatabase &c) { vextest::seed(c, "UPDATE factory_info SET showmxgridflag = '0'"); },
         [](QWidget *w) {
             auto *info = dynamic_cast<TForm_info *>(w);
             info->PageControl1->setCurrentWidget(info->TabSheet2);
             info->CheckBox_showmxlist->setChecked(true);
             click(w, "BitBtn_sysinfosave");
         },
         "factory_info", "UPDATE", "SELECT COUNT(*) FROM factory_info WHERE showmxgridflag = '1'", {}, 1, 0},
        // 增加 writes the row typed so far before it gives the next one.
        {"库房类型 增加", "库房类型", seedRoomTypes,
         [](QWidget *w) {
             auto *t = dynamic_cast<TForm_storetype *>(w);
             if (typedRow(t->ADOQ1, t->DBGridEh1, w, "lxmc", "配镜中心"))
                 click(w, "BitBtn_add");
         },
         "storetype", "INSERT", "SELECT COUNT(*) FROM storetype WHERE lxbh = 'L2' AND lxmc = '配镜中心'", {}, 1, 0},
        {"库房类型 保存", "库房类型", seedRoomTypes,
         [](QWidget *w) {
             auto *t = dynamic_cast<TForm_storetype *>(w);
             if (!chooseRow(t->ADOQ1, t->DBGridEh1, "lxbh", "L1"))
                 return;
             t->ADOQ1->setValue(t->ADOQ1->currentRow(), "lxmc", "总仓");
             click(w, "BitBtn_save");
         },
         "storetype", "UPDATE", "SELECT COUNT(*) FROM storetype WHERE lxbh = 'L1' AND lxmc = '总仓'", {}, 1, 0},
        {"库房类型 删除", "库房类型", seedRoomTypes,
         [](QWidget *w) {
             auto *t = dynamic_cast<TForm_storetype *>(w);
             if (!chooseRow(t->ADOQ1, t->DBGridEh1, "lxbh", "L1"))
                 return;
             vextest::answer();
             click(w, "BitBtn_del");
         },
         "storetype", "DELETE", "SELECT COUNT(*) FROM storetype WHERE lxbh = 'L1'", {}, 0, 1},
        // 单据管理中心 writes a row as the clerk leaves it; Insert gives a new row, Ctrl+Delete deletes one.
        {"单据管理中心 新行", "单据管理中心", seedBillKinds,
         [](QWidget *w) {
             auto *y = dynamic_cast<TForm_ysgl *>(w);
             // The row typed before when the grid still shows it; else the new row Insert gives (an Insert that
             // read the kinds again first gives none: the clerk looks again).
             for (int look = 0; look < 2 && !chooseRow(y->ADOQ1, y->DBGridEh1, "dj_flag", "Z"); ++look) {
                 vextest::key(y->DBGridEh1, Qt::Key_Insert);
                 const int row = y->ADOQ1->isOpen() ? y->ADOQ1->currentRow() : -1;
                 if (row >= 0 && y->ADOQ1->value(row, "id").isNull() &&
                     y->ADOQ1->value(row, "dj_flag").toString().isEmpty()) {
                     y->ADOQ1->setValue(row, "dj_flag", "Z");
                     y->ADOQ1->setValue(row, "dj_flag_value", "新单据");
                     break;
                 }
             }
             leaveRow(y->ADOQ1, y->DBGridEh1);
         },
         "flag_value", "INSERT", "SELECT COUNT(*) FROM flag_value WHERE dj_flag = 'Z' AND dj_flag_value = '新单据'", {}, 1,
         0},
        {"单据管理中心 改行", "单据管理中心", seedBillKinds,
         [](QWidget *w) {
             auto *y = dynamic_cast<TForm_ysgl *>(w);
             if (!chooseRow(y->ADOQ1, y->DBGridEh1, "dj_flag", "Y"))
                 return;
             y->ADOQ1->setValue(y->ADOQ1->currentRow(), "dj_flag_value", "调货单");
             leaveRow(y->ADOQ1, y->DBGridEh1);
         },
         "flag_value", "UPDATE", "SELECT COUNT(*) FROM flag_value WHERE dj_flag = 'Y' AND dj_flag_value = '调货单'", {}, 1,
         0},
        {"单据管理中心 删行", "单据管理中心", seedBillKinds,
         [](QWidget *w) {
             auto *y = dynamic_cast<TForm_ysgl *>(w);
             if (!chooseRow(y->ADOQ1, y->DBGridEh1, "dj_flag", "Y"))
                 return;
             vextest::answer();
             vextest::key(y->DBGridEh1, Qt::Key_Delete, Qt::ControlModifier);
         },
         "flag_value", "DELETE", "SELECT COUNT(*) FROM flag_value WHERE dj_flag = 'Y'", {}, 0, 1},
        {"POS机列表 保存", "POS机列表", seedTerminals,
         [](QWidget *w) {
             auto *p = dynamic_cast<TForm_pos_set *>(w);
             if (typedRow(p->ADOQ1, p->DBGridEh1, w, "pos_name", "收银二"))
                 click(w, "BitBtn_save");
         },
         "pos_set", "INSERT", "SELECT COUNT(*) FROM pos_set WHERE pos_id = '002' AND pos_name = '收银二'", {}, 1, 0},
        // 增加 writes the rows typed so far before it gives the next one.
        {"POS机列表 增加", "POS机列表", seedTerminals,
         [](QWidget *w) {
             auto *p = dynamic_cast<TForm_pos_set *>(w);
             if (typedRow(p->ADOQ1, p->DBGridEh1, w, "pos_name", "收银三"))
                 click(w, "BitBtn_add");
         },
         "pos_set", "INSERT", "SELECT COUNT(*) FROM pos_set WHERE pos_id = '002' AND pos_name = '收银三'", {}, 1, 0},
        {"POS机列表 删除", "POS机列表", seedTerminals,
         [](QWidget *w) {
             auto *p = dynamic_cast<TForm_pos_set *>(w);
             if (!chooseRow(p->ADOQ1, p->DBGridEh1, "pos_id", "001"))
                 return;
             vextest::answer();
             click(w, "BitBtn_del");
         },
         "pos_set", "DELETE", "SELECT COUNT(*) FROM pos_set WHERE pos_id = '001'", {}, 0, 1},
        {"系统初始化", "系统管理>系统初始化",
         [](const QSqlDatabase &c) {
             vextest::seed(c, "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date) VALUES "
                              "('INIT1', '1', 'RK', 'K1', 'S1', '2026-01-05 10:00:00')");
         },
         [](QWidget *w) {
             type(w, "Edit_year", "张三");
             type(w, "Edit_pwd", sys::initPassword());
             click(w, "Button1");
         },
         "store_bill", "DELETE", "SELECT COUNT(*) FROM store_bill WHERE bill_id = 'INIT1'", {}, 0, 1},
    };
}

} // namespace

// Each write under each fault: a refused COMMIT says nothing was saved and stores nothing; a lost answer says the
// outcome is unknown (never "失败") and the write is stored; a line dropped after the answer says saved; a COMMIT that
// never reached the server says unknown and stores nothing. Then the user's next try (after the window read its data
// again where it had to) leaves the write stored once.
TEST_F(AdminDoors, EveryWriteIsToldAsStoredAndStoredOnceAfterARetry)
{
    for (const Door &d : doors()) {
        for (const vextest::CommitFault f : vextest::commitFaults()) {
            d.seed(db());
            vextest::FaultyOffice office(*set_);
            withWindow(d.entry, [&](QWidget *w) {
                const vextest::WriteDoor row{QString::fromUtf8(d.name),
                                             [] {},
                                             QString::fromLatin1(d.table),
                                             QString::fromLatin1(d.event),
                                             [&] { d.drive(w); },
                                             [&] { return db::scalar(db(), d.count, d.params).toString(); },
                                             QString::number(d.notStored),
                                             QString::number(d.stored)};
                vextest::runDoor(office, row, f);
            });
        }
    }
    EXPECT_EQ(script().unexpected(), QStringList());
    vextest::expectListedWindowsDriven();
}

// The record counts a write as a door row's only when it is the row's own, the one its refused COMMIT met: 部门设置's
// 增加 pressed outside any row, and again inside a row's press before the row's own 保存, is a write no door row
// made, and the coverage check reports it; of the sites, 增加's ran and only 保存's ran under the row's fault.
TEST_F(AdminDoors, AWriteNoRowMadeAsItsOwnIsReportedUncovered)
{
    seedDepartment(db());
    vextest::FaultyOffice office(*set_);
    withWindow("部门设置", [&](QWidget *w) {
        type(w, "Edit_bmbh", "D8");
        type(w, "Edit_bmmc", "门市部");
        click(w, "BitBtn5");
        // A row's press that adds a department (saved) before its own 保存 meets the refused COMMIT.
        office.arm(vextest::CommitFault::Refused, QStringLiteral("gz_bumen"), QStringLiteral("UPDATE"));
        {
            const ui::Script press;
            const vextest::RowWrite row(true);
            type(w, "Edit_bmbh", "D9");
            type(w, "Edit_bmmc", "新部门");
            click(w, "BitBtn5");
            ASSERT_TRUE(chooseDepartment(w, "D1"));
            type(w, "Edit_bmmc", "总务");
            click(w, "BitBtn1");
            EXPECT_EQ(row.writes(), 2);
        }
        office.disarm();
        const QString window = vextest::recordedWindow(w);
        const QStringList lines = vextest::recordedLines();
        for (const char *control : {"BitBtn5", "BitBtn1"})
            EXPECT_EQ(lines.filter(QStringLiteral("\twrite\t%1\t%2").arg(window, QLatin1String(control))).size(), 1)
                << control << " made no write: " << lines.join(QLatin1Char(' ')).toStdString();
        const QMap<QString, QString> uncovered = vextest::writesWithoutDoorRows(lines);
        EXPECT_EQ(uncovered.keys(), QStringList{window + QStringLiteral("\tBitBtn5")});
        const vextest::SourceSites sources(vextest::sourceFolder());
        QSet<QString> ran, underRow;
        for (const QString &l : lines) {
            const QStringList field = l.split(QLatin1Char('\t'));
            if (field.size() == 3)
                (field[1] == QLatin1String("row site") ? underRow : ran) << sources.siteAt(field[2]);
        }
        const QString store = QStringLiteral("shell/admin/staff_store.cpp\t");
        EXPECT_EQ(underRow, QSet<QString>{store + QStringLiteral("updateDepartment")}) << lines.join(' ').toStdString();
        EXPECT_TRUE(ran.contains(store + QStringLiteral("addDepartment"))) << lines.join(' ').toStdString();
    });
    EXPECT_EQ(vextest::count(db(), "gz_bumen", "bumenid IN ('D8', 'D9')"), 2);
}

// What a press told is read as a whole: a success told beside a failure or an unknown outcome, in either order,
// leaves the user unable to tell what happened. Words of a press that did not go through are a failure, though they
// hold those of a success ("没有完成").
TEST(ToldAs, WhatAPressToldIsReadAsAWhole)
{
    using vextest::Told;
    const struct {
        QStringList told;
        Told as;
    } cases[] = {
        {{QStringLiteral("修改成功！"), QStringLiteral("修改失败！")}, Told::Unclear},
        {{QStringLiteral("修改失败！"), QStringLiteral("修改成功！")}, Told::Unclear},
        {{QStringLiteral("保存成功！"), QStringLiteral("无法确定是否已经保存")}, Told::Unclear},
        {{QStringLiteral("已重新读出"), QStringLiteral("修改失败！")}, Told::NotSaved},
        {{QStringLiteral("收银没有完成：\n数据正被其他工作站使用，请稍后重试")}, Told::NotSaved},
        {{QStringLiteral("收银完成")}, Told::Saved},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(vextest::toldName(vextest::toldAs(c.told)), vextest::toldName(c.as))
            << c.told.join(QLatin1String(" | ")).toStdString();
}
