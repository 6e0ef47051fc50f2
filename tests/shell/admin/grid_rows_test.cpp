// Rows typed into the administration's grids whose COMMIT goes wrong, each window opened from the main menu: the clerk
// is told what the set holds, and doing as told stores the row once. And the saved text of a write stands over the
// window as it shows the stored data.
#include "tests/shell/admin/admintest.h"
#include "tests/support/commit_faults.h"
#include "tests/support/main_window.h"
#include "tests/support/write_doors.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/dataset.h"
#include "shell/admin/staff.h"
#include "shell/admin/storetype.h"
#include "shell/admin/ysgl.h"
#include "tests/support/seeding.h"

#include <QLineEdit>

using vextest::click;
using vextest::type;

namespace {

const QString kTaken = QStringLiteral("类型编号“L1”已经存在（其他工作站刚刚增加），请重新增加！");

class GridRowsTest : public vextest::MainWindowTestOn<AdminTest> {
protected:
    void SetUp() override
    {
        MainWindowTestOn::SetUp();
        grantAll(QStringLiteral("admin"));
        main_ = logIn();
    }

    // Opens the window of a 基本信息 menu entry and runs `work` on it while it is open.
    template <typename T>
    void withWindow(const char *entry, const std::function<void(T *)> &work)
    {
        bool ran = false;
        script().modal([&](QDialog *d) {
            ran = true;
            auto *w = dynamic_cast<T *>(d);
            ASSERT_NE(w, nullptr) << entry;
            work(w);
            d->reject();
        });
        vextest::chooseMenu(main_, {QStringLiteral("基本信息"), QString::fromUtf8(entry)});
        ASSERT_TRUE(ran) << entry;
    }

    QString told() { return script().texts().join(QStringLiteral(" | ")); }

    TForm_Main *main_ = nullptr;
};

// 库房类型: the COMMIT of a new type's row goes wrong. The clerk is told what the set holds — never that another
// workstation took "L1" while the row may be this window's own — and saving again and adding the next type leaves one
// L1 and numbers the next L2.
TEST_F(GridRowsTest, ARoomTypeRowOfUnknownOutcomeIsReadAgainAndStoredOnce)
{
    for (const vextest::CommitFault f : vextest::commitFaults()) {
        SCOPED_TRACE(vextest::faultName(f));
        vextest::seed(db(), "DELETE FROM storetype");
        vextest::FaultyOffice office(*set_);
        withWindow<TForm_storetype>("库房类型", [&](TForm_storetype *w) {
            click(w, "BitBtn_add");
            ASSERT_EQ(w->ADOQ1->value("lxbh").toString(), "L1");
            w->ADOQ1->setValue(w->ADOQ1->currentRow(), "lxmc", "旗舰店");
            office.arm(f, "storetype", "INSERT");
            script().clear();
            click(w, "BitBtn_save");
            EXPECT_TRUE(office.struck());
            EXPECT_EQ(vextest::toldAs(script().texts()), vextest::toldFor(f)) << told().toStdString();
            EXPECT_FALSE(script().hasText(kTaken));
            EXPECT_EQ(vextest::count(db(), "storetype", "lxbh = 'L1'"), vextest::storedAfter(f) ? 1 : 0);
            office.disarm();
            // A COMMIT that never reached the server stored nothing: the row left the grid, for the clerk to type again.
            if (f == vextest::CommitFault::NeverReached)
                return;

            // Once stored, the grid shows the row as stored: nothing of it is left to write.
            if (vextest::storedAfter(f)) {
                const int row = w->ADOQ1->find("lxbh", "L1");
                ASSERT_GE(row, 0) << told().toStdString();
                EXPECT_FALSE(w->ADOQ1->isModified(row));
            }
            // The clerk saves again and adds the next type (once more when the first try met the dropped line).
            script().clear();
            click(w, "BitBtn_save");
            click(w, "BitBtn_add");
            if (w->ADOQ1->value("lxbh").toString() != "L2")
                click(w, "BitBtn_add");
            EXPECT_EQ(w->ADOQ1->value("lxbh").toString(), "L2") << told().toStdString();
            EXPECT_FALSE(script().hasText(kTaken));
            EXPECT_EQ(vextest::count(db(), "storetype", "lxbh = 'L1' AND lxmc = '旗舰店'"), 1);
            EXPECT_EQ(vextest::count(db(), "storetype"), 1);
        });
    }
    EXPECT_EQ(script().unexpected(), QStringList());
}

// 单据管理中心: a new bill kind is written when the clerk leaves its row. Whatever its COMMIT met, leaving the row
// again (and again) leaves one row of the kind.
TEST_F(GridRowsTest, ABillKindRowOfUnknownOutcomeIsNotWrittenAgainWhenTheClerkLeavesIt)
{
    for (const vextest::CommitFault f : vextest::commitFaults()) {
        SCOPED_TRACE(vextest::faultName(f));
        vextest::seed(db(), "DELETE FROM flag_value WHERE dj_flag = 'Z'");
        vextest::FaultyOffice office(*set_);
        withWindow<TForm_ysgl>("单据管理中心", [&](TForm_ysgl *w) {
            const auto leaveRow = [&] { vextest::key(w->DBGridEh1, Qt::Key_Up); };
            vextest::key(w->DBGridEh1, Qt::Key_Insert);
            const int row = w->ADOQ1->currentRow();
            w->ADOQ1->setValue(row, "dj_flag", "Z");
            w->ADOQ1->setValue(row, "dj_flag_value", "新单据");
            office.arm(f, "flag_value", "INSERT");
            script().clear();
            leaveRow();
            EXPECT_TRUE(office.struck());
            EXPECT_EQ(vextest::toldAs(script().texts()), vextest::toldFor(f)) << told().toStdString();
            EXPECT_EQ(vextest::count(db(), "flag_value", "dj_flag = 'Z'"), vextest::storedAfter(f) ? 1 : 0);
            office.disarm();
            // A COMMIT that never reached the server stored nothing: the row left the grid, for the clerk to type again.
            if (f == vextest::CommitFault::NeverReached)
                return;

            // The clerk leaves the row again; a row kept for correction goes now.
            script().clear();
            if (const int z = w->ADOQ1->find("dj_flag", "Z"); z >= 0) {
                w->DBGridEh1->setCurrentRow(z);
                leaveRow();
            }
            leaveRow();
            EXPECT_EQ(vextest::count(db(), "flag_value", "dj_flag = 'Z' AND dj_flag_value = '新单据'"), 1)
                << told().toStdString();
            EXPECT_EQ(vextest::count(db(), "flag_value", "dj_flag = 'Z'"), 1);
        });
    }
    EXPECT_EQ(script().unexpected(), QStringList());
}

// 部门设置 增加: when "插入成功！" is shown the list already holds the new department and the boxes are empty.
TEST_F(GridRowsTest, TheSavedTextStandsOverTheListReadAgain)
{
    withWindow<TForm_gzbmgl>("部门设置", [&](TForm_gzbmgl *w) {
        type(w, "Edit_bmbh", "D7");
        type(w, "Edit_bmmc", "新部门");
        // What the window shows at each step, with the boxes shown so far.
        QStringList seen;
        const auto saw = [&](const QString &what) {
            seen << what + QLatin1Char('@') + QString::number(script().texts().size());
        };
        QObject::connect(w->ADOQ1, &QAbstractItemModel::modelReset, w, [&] {
            saw(w->ADOQ1->find("bumenid", "D7") >= 0 ? QStringLiteral("listed") : QStringLiteral("not listed"));
        });
        QObject::connect(vextest::find<QLineEdit>(w, "Edit_bmbh"), &QLineEdit::textChanged, w,
                         [&](const QString &t) {
                             if (t.isEmpty())
                                 saw(QStringLiteral("cleared"));
                         });
        script().clear();
        click(w, "BitBtn5");
        EXPECT_EQ(script().texts(), QStringList{QStringLiteral("插入成功！")});
        EXPECT_EQ(seen, (QStringList{QStringLiteral("listed@0"), QStringLiteral("cleared@0")}));
    });
    EXPECT_EQ(vextest::count(db(), "gz_bumen", "bumenid = 'D7'"), 1);
}

} // namespace
