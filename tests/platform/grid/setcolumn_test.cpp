/*
 * Tests the column dialog TFrmSetColumn opened from the grid's options menu. The fixture shows a
 * grid with the first three goods columns. inDialog registers a handler through script.modal that
 * receives the dialog when it is shown and runs the test's steps inside it. After the menu action
 * returns, it checks that the handler ran and that the script recorded nothing unexpected. The
 * tests cover the dialog's controls, hiding with Apply, OK and Cancel, adding dataset fields with
 * AllBtn, renaming, and automatic saving.
 */
#include "gridtest.h"

#include "platform/grid/setcolumn.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using grid::TFrmSetColumn;

namespace {

// The item of a field (items show the captions).
QListWidgetItem *itemOf(TFrmSetColumn *f, const QString &text)
{
    // Items show captions, so a field is found through the name fieldOf keeps on each item. A
    // missing field is reported as a failure and gives null.
    for (int i = 0; i < f->CheckListBox1->count(); ++i)
        if (TFrmSetColumn::fieldOf(f->CheckListBox1->item(i)) == text)
            return f->CheckListBox1->item(i);
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

} // namespace

// Three columns of the five dataset fields leave two fields, price and input_date, for AllBtn to
// offer.
class ColumnDialogTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        fillGoods();
        grid->setColumns(goodsColumns().mid(0, 3)); // material_id, material_name, amount
        form->show();
    }
    // Opens the dialog from the menu and runs the action inside it.
    void inDialog(const std::function<void(TFrmSetColumn *)> &action)
    {
        bool ran = false;
        // The handler is set before the menu action, which runs the dialog.
        script.modal([&](QDialog *d) {
            auto *f = qobject_cast<TFrmSetColumn *>(d);
            ASSERT_NE(f, nullptr);
            ran = true;
            action(f);
        });
        // Action 5 of the options menu opens the dialog; moving the menu's actions changes this
        // index.
        grid->optionsMenu()->actions().at(5)->trigger(); // 显示/隐藏列
        EXPECT_TRUE(ran);
        EXPECT_TRUE(script.unexpected().isEmpty());
    }
};

TEST_F(ColumnDialogTest, ShowsTheColumnsWithItsControls)
{
    // Column 1 is hidden before the dialog opens, so its item must start unchecked.
    grid->setColumnVisible(1, false);
    inDialog([&](TFrmSetColumn *f) {
        EXPECT_EQ(f->objectName(), "FrmSetColumn");
        EXPECT_EQ(f->windowTitle(), "设置表格列属性");
        EXPECT_EQ(f->size(), QSize(276, 228));
        EXPECT_EQ(vextest::find<QLabel>(f, "Label1")->text(), "表格列列表:");
        EXPECT_EQ(vextest::find<QLabel>(f, "Label2")->text(), "列标题:");
        EXPECT_EQ(vextest::find<QToolButton>(f, "AllBtn")->text(), "显示全部字段");
        EXPECT_EQ(vextest::find<QCheckBox>(f, "CheckBox1")->text(), "自动存盘");
        EXPECT_EQ(f->CheckBox1->toolTip(), "自动保存格式至注册表中");
        // The box follows whether a layout is stored, and none is yet.
        EXPECT_FALSE(f->CheckBox1->isChecked()); // nothing stored yet
        EXPECT_EQ(vextest::find<QPushButton>(f, "OkBtn")->text(), "确认");
        EXPECT_EQ(vextest::find<QPushButton>(f, "CancelBtn")->text(), "取消");
        EXPECT_EQ(vextest::find<QPushButton>(f, "ApplyBtn")->text(), "应用");
        EXPECT_FALSE(f->OkBtn->isEnabled());
        EXPECT_FALSE(f->ApplyBtn->isEnabled());
        ASSERT_EQ(f->CheckListBox1->count(), 3);
        // The list names the columns by their captions, as the grid shows them.
        EXPECT_EQ(f->CheckListBox1->item(0)->text(), "商品编号");
        EXPECT_EQ(f->CheckListBox1->item(2)->text(), "数量");
        EXPECT_EQ(f->CheckListBox1->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(f->CheckListBox1->item(1)->checkState(), Qt::Unchecked);
        EXPECT_EQ(f->titleList(), (QStringList{"商品编号", "商品名称", "数量"}));
        // Ticking "自动存盘" alone enables nothing.
        f->CheckBox1->click();
        EXPECT_FALSE(f->OkBtn->isEnabled());
        // Selecting shows the title.
        f->CheckListBox1->setCurrentRow(2);
        EXPECT_EQ(f->Edit1->text(), "数量");
        // Selecting a row fills the title edit from code, so the edit does not count as modified.
        EXPECT_FALSE(f->Edit1->isModified());
        vextest::click(f, "CancelBtn");
    });
}

// Apply hides the column in the grid and the view at once, then disables itself while OK stays on.
// The later Cancel undoes nothing, and with automatic saving off no layout is stored.
TEST_F(ColumnDialogTest, ApplyHidesAtOnceAndCancelKeepsIt)
{
    inDialog([&](TFrmSetColumn *f) {
        itemOf(f, "material_name")->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(f->OkBtn->isEnabled());
        vextest::click(f, "ApplyBtn");
        EXPECT_FALSE(grid->column(1).visible);
        EXPECT_TRUE(grid->view()->isColumnHidden(1));
        EXPECT_FALSE(f->ApplyBtn->isEnabled());
        EXPECT_TRUE(f->OkBtn->isEnabled());
        vextest::click(f, "CancelBtn");
    });
    EXPECT_FALSE(grid->column(1).visible);
    EXPECT_FALSE(grid::GridLayoutExists(grid));
}

// AllBtn is a toggle: checked, the list holds all five dataset fields, and fieldList names those
// without a column. Released, it holds the three columns again. A field ticked while it is checked
// becomes a new last column, titled by its field name and centred.
TEST_F(ColumnDialogTest, ShowAllFieldsAddsATickedFieldAsACentredColumn)
{
    inDialog([&](TFrmSetColumn *f) {
        vextest::click(f, "AllBtn");
        ASSERT_TRUE(f->AllBtn->isChecked());
        ASSERT_EQ(f->CheckListBox1->count(), 5);
        EXPECT_EQ(f->fieldList(), (QStringList{"price", "input_date"}));
        EXPECT_EQ(itemOf(f, "price")->checkState(), Qt::Unchecked);
        // Released: the list shows the grid's columns again.
        vextest::click(f, "AllBtn");
        EXPECT_EQ(f->CheckListBox1->count(), 3);
        vextest::click(f, "AllBtn");
        itemOf(f, "price")->setCheckState(Qt::Checked);
        vextest::click(f, "OkBtn");
    });
    ASSERT_EQ(grid->columnCount(), 4);
    const grid::Column &c = grid->column(3);
    EXPECT_EQ(c.fieldName, "price");
    EXPECT_EQ(c.title, "price");
    EXPECT_EQ(c.titleAlignment, Qt::AlignHCenter);
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(grid->column(0).title, "商品编号");
}

// Typed text enables OK even with no row selected, but renames nothing. With row 1 selected, only
// column 1 takes the typed title.
TEST_F(ColumnDialogTest, TitleEditRenamesOnlyWithASelectedItem)
{
    // No item selected: the typed title goes nowhere.
    inDialog([&](TFrmSetColumn *f) {
        vextest::type(f->Edit1, "New title");
        EXPECT_TRUE(f->OkBtn->isEnabled());
        vextest::click(f, "OkBtn");
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(grid->column(i).title, "New title");

    inDialog([&](TFrmSetColumn *f) {
        f->CheckListBox1->setCurrentRow(1);
        vextest::type(f->Edit1, "Name");
        vextest::click(f, "OkBtn");
    });
    EXPECT_EQ(grid->column(1).title, "Name");
    EXPECT_EQ(grid->column(0).title, "商品编号");
    EXPECT_EQ(grid->column(2).title, "数量");
}

// With automatic saving ticked, OK stores the layout. Field 2 of the third column, amount, reads
// "F" because it was just hidden. Opening the dialog again finds the box ticked, since a layout
// now exists.
TEST_F(ColumnDialogTest, AutoSaveStoresTheLayoutExceptForReadOnlyGrids)
{
    inDialog([&](TFrmSetColumn *f) {
        f->CheckBox1->setChecked(true);
        itemOf(f, "amount")->setCheckState(Qt::Unchecked);
        vextest::click(f, "OkBtn");
    });
    ASSERT_TRUE(grid::GridLayoutExists(grid));
    {
        auto s = grid::layoutSettings();
        EXPECT_EQ(grid::GetAtField(s->value(QString(grid::GridSaveBase) + "/TForm_yxproviderDBGridEh1/0002").toString(), 2),
                  "F");
    }
    // Shown again: "自动存盘" is ticked because a layout exists.
    inDialog([&](TFrmSetColumn *f) {
        EXPECT_TRUE(f->CheckBox1->isChecked());
        vextest::click(f, "CancelBtn");
    });

    // A read-only grid stores nothing.
    TForm_yxprovider other;
    other.setObjectName("other");
    other.DBGridEh1->setObjectName("DBGridEh9");
    other.ADOQuery1->setRows({{"a", grid::FieldKind::String}}, {{"x"}});
    other.DBGridEh1->setReadOnly(true);
    script.modal([&](QDialog *d) {
        auto *f = qobject_cast<TFrmSetColumn *>(d);
        f->CheckBox1->setChecked(true);
        f->CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        vextest::click(f, "OkBtn");
    });
    // Called directly, not from the menu. The hiding is still applied, but the read-only grid
    // stores no layout.
    grid::ShowColumnDialog(other.DBGridEh1);
    EXPECT_FALSE(other.DBGridEh1->column(0).visible);
    EXPECT_FALSE(grid::GridLayoutExists(other.DBGridEh1));
}
