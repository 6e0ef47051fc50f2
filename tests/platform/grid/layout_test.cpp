/*
 * Tests the saving and restoring of grid layouts. Each column is stored as one text value of
 * "@"-separated, blank-padded fields, named "0000", "0001" and so on, under a key made of the
 * window class and the grid name, next to a "最后更新时间" value. Tests drive the grid through its
 * options menu or through SaveLayoutClick and RestoreLayoutClick, then read the stored text back
 * through layoutSettings or check the columns the grid holds afterwards. Every GridTest fixture
 * writes into its own temporary settings folder, so each of those tests starts with no stored
 * layout.
 */
#include "gridtest.h"

#include "platform/grid/layout.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>

using grid::Column;
using grid::FieldKind;
using grid::Footer;
using grid::FooterAlign;
using grid::FooterKind;

namespace {

// Reads one stored value whose path is GridSaveBase, the layout key and the value name, e.g.
// ".../TForm_yxproviderDBGridEh1/0000" for the first column; a missing value reads as empty text.
QString storedValue(const QString &key, const QString &name)
{
    auto s = grid::layoutSettings();
    return s->value(QString(grid::GridSaveBase) + "/" + key + "/" + name).toString();
}

// Names of the values directly under a layout key, not those of subgroups. They are sorted so that
// comparisons do not depend on the order the settings report them in.
QStringList storedNames(const QString &key)
{
    auto s = grid::layoutSettings();
    s->beginGroup(QString(grid::GridSaveBase) + "/" + key);
    QStringList names = s->childKeys();
    names.sort();
    return names;
}

// Builds the runs of spaces that pad the fixed-width fields of the expected stored text.
QString blanks(int n) { return QString(n, ' '); }

} // namespace

// Widths are counted in GBK bytes, two for each of these Chinese characters, so "商品" fills 4 of 6
// and gets two spaces. Blanks around the text are dropped first ("  abc  " becomes "abc "), and
// text at or over the width is left whole, not cut.
TEST(LayoutText, PadToWidthCountsGbkBytes)
{
    struct Case {
        QString in;
        int width;
        QString out;
    } cases[] = {
        {"abc", 6, "abc   "},
        {"  abc  ", 4, "abc "},
        {"商品", 6, "商品  "},        // two characters, four bytes
        {"商品编号", 8, "商品编号"},  // exactly the width
        {"商品编号X", 8, "商品编号X"}, // longer: written whole
        {"", 3, "   "},
    };
    for (auto c : cases) {
        QString t = c.in;
        grid::PadToWidth(t, c.width);
        EXPECT_EQ(t, c.out) << c.in.toStdString();
    }
}

// Fields are counted from zero between "@" signs and come back trimmed: field 1 of this text is
// "80" without its blanks. Field 4 is the empty text after the last "@", and an index past the
// end, or any index into empty text, gives empty text.
TEST(LayoutText, GetAtFieldSplitsAtTheSeparator)
{
    const QString text = "material_id @80  @T @商品编号  @";
    EXPECT_EQ(grid::GetAtField(text, 0), "material_id");
    EXPECT_EQ(grid::GetAtField(text, 1), "80");
    EXPECT_EQ(grid::GetAtField(text, 3), "商品编号");
    EXPECT_EQ(grid::GetAtField(text, 4), "");
    EXPECT_EQ(grid::GetAtField(text, 9), "");
    EXPECT_EQ(grid::GetAtField("", 0), "");
}

// The panel between window and grid is not part of the key. The settings file must lie under the
// fixture's temporary folder, proving that no user settings are touched.
TEST_F(GridTest, LayoutKeyIsTheWindowClassFollowedByTheGridName)
{
    EXPECT_EQ(grid::GridLayoutKeyName(grid), "TForm_yxproviderDBGridEh1");
    EXPECT_EQ(grid::GridLayoutKeyName(form.get()), "TForm_yxprovider");
    EXPECT_TRUE(grid::layoutSettings()->fileName().startsWith(settings.path()));
}

// With one column the whole stored text can be written out. The name is padded to 12 bytes, the
// width to 4, the visibility to 2 and the title to 80 ("商品编号" is 8 bytes, plus 72 blanks). Then
// come the remaining padded fields, up to the trailing 15 blanks.
TEST_F(GridTest, StoredTextOfOneColumnIsExact)
{
    fillGoods();
    grid->setColumns({{.fieldName = "material_id", .title = "商品编号", .width = 80}});
    EXPECT_FALSE(grid::GridLayoutExists(grid));
    // The options menu is reached by position; moving its actions changes which one this index
    // triggers.
    grid->optionsMenu()->actions().at(3)->trigger(); // 保存表格格式
    EXPECT_TRUE(grid::GridLayoutExists(grid));
    const QString expected = "material_id " "@" "80  " "@" "T " "@" "商品编号" + blanks(72) + "@" + blanks(12) + "@"
                             + blanks(20) + "@" "0 " "@" "0 " "@" "FALSE" "@" "-16777211   " "@" "False" "@" "0 "
                             "@" + blanks(15);
    EXPECT_EQ(storedValue("TForm_yxproviderDBGridEh1", "0000"), expected);
    EXPECT_EQ(storedNames("TForm_yxproviderDBGridEh1"), (QStringList{"0000", "最后更新时间"}));
    // The time of the save is stored as well, so a layout leaves one more value than it has
    // columns.
    EXPECT_FALSE(storedValue("TForm_yxproviderDBGridEh1", "最后更新时间").isEmpty());
}

// The round trip covers the column properties a layout keeps. It also covers what is not brought
// back: the window colour, footers, title alignment and sort markers.
TEST_F(GridTest, SaveRestoreRoundTrip)
{
    fillGoods();
    form->show();
    // The form is shown at 600 wide with no margins, so the grid is 600 wide. The cap on restored
    // widths depends on this.
    ASSERT_EQ(grid->width(), 600);
    // Forty-one two-byte characters make 82 bytes. That is more than the 80-byte title field, and
    // it must come back whole.
    const QString longTitle = QString("镜").repeated(41); // 82 bytes, over the field width
    QList<Column> design = {
        {.fieldName = "material_id", .title = longTitle, .width = 80},
        {.fieldName = "material_name", .title = "名称", .width = 100, .visible = false},
        {.fieldName = "price", .title = "单价@含税", .width = 900, .readOnly = true, .displayFormat = "0.00",
         .footer = {.kind = FooterKind::StaticText, .fieldName = "price", .valueText = "小计", .alignment = FooterAlign::Center},
         .color = QColor(255, 0, 0)},
        {.fieldName = "input_date", .title = "日期", .width = 70, .titleAlignment = Qt::AlignLeft,
         .alwaysShowEditButton = true, .buttonStyle = grid::ButtonStyle::Ellipsis},
    };
    grid->setColumns(design);
    grid->setFrozenCols(1);
    grid->SaveLayoutClick();
    // A title with "@" is stored so that it reads back whole (the fields after it stay in place).
    EXPECT_EQ(grid::GetAtField(storedValue("TForm_yxproviderDBGridEh1", "0002"), 8), "TRUE");

    // A window opened again starts from its design; only "恢复表格格式" brings the layout back.
    grid->setColumns({{.fieldName = "amount", .title = "数量"}});
    grid->optionsMenu()->actions().at(2)->trigger(); // 恢复表格格式
    // The single column just set is replaced by the four stored ones.
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->frozenCols(), 1);
    const Column &a = grid->column(0), &b = grid->column(1), &c = grid->column(2), &d = grid->column(3);
    EXPECT_EQ(a.title, longTitle);
    EXPECT_EQ(a.width, 80);
    EXPECT_TRUE(a.visible);
    EXPECT_FALSE(b.visible);
    EXPECT_EQ(b.title, "名称");
    EXPECT_EQ(c.title, "单价@含税");
    EXPECT_EQ(c.width, 594); // 900 capped at the grid's width less 6
    EXPECT_TRUE(c.readOnly);
    EXPECT_EQ(c.displayFormat, "0.00");
    EXPECT_EQ(c.color, QColor(255, 0, 0));
    EXPECT_FALSE(a.color.isValid()); // the window colour is not applied
    EXPECT_EQ(c.footer.kind, FooterKind::None); // no footer row: footers are not restored
    EXPECT_TRUE(d.alwaysShowEditButton);
    EXPECT_EQ(d.buttonStyle, grid::ButtonStyle::Ellipsis);
    // Every restored title is centred and unsorted, including column d, which was designed with a
    // left-aligned title.
    for (const auto &col : grid->columns()) {
        EXPECT_EQ(col.titleAlignment, Qt::AlignHCenter) << col.fieldName.toStdString();
        EXPECT_EQ(col.sortMarker, grid::SortMarker::None);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The same window class and grid name in the other program finds the same layout.
    TForm_yxprovider other;
    EXPECT_EQ(other.DBGridEh1->columnCount(), 0);
    EXPECT_TRUE(grid::GridLayoutExists(other.DBGridEh1));
}

// A save rewrites the whole key. Five columns store 0000 to 0004 plus the time, six names in all.
// Saving three columns afterwards leaves no stale 0003 or 0004.
TEST_F(GridTest, ASaveLeavesExactlyTheCurrentColumns)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    grid->SaveLayoutClick();
    EXPECT_EQ(storedNames("TForm_yxproviderDBGridEh1").size(), 6);
    grid->setColumns(goodsColumns().mid(0, 3));
    grid->SaveLayoutClick();
    EXPECT_EQ(storedNames("TForm_yxproviderDBGridEh1"), (QStringList{"0000", "0001", "0002", "最后更新时间"}));
}

// A read-only grid is not saved, so no layout exists afterwards.
TEST_F(GridTest, ReadOnlyGridSavesNothing)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    grid->setReadOnly(true);
    grid->SaveLayoutClick();
    EXPECT_FALSE(grid::GridLayoutExists(grid));
}

// "gone" is not a field of the open dataset, so the restore drops it and keeps the stored order
// price, material_id. With the dataset closed there are no fields to check it against, so all
// three stored columns come back.
TEST_F(GridTest, RestoreWithOpenDatasetDropsMissingFieldsAndKeepsOrder)
{
    fillGoods();
    grid->setColumns({{.fieldName = "price"}, {.fieldName = "gone"}, {.fieldName = "material_id"}});
    grid->SaveLayoutClick();
    grid->setColumns({{.fieldName = "amount"}});
    grid->RestoreLayoutClick();
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->column(0).fieldName, "price");
    EXPECT_EQ(grid->column(1).fieldName, "material_id");
    // With the dataset closed every stored column comes back.
    ds->close();
    grid->RestoreLayoutClick();
    EXPECT_EQ(grid->columnCount(), 3);
}

// Every column is saved with a static footer "存" and a footer row. The cases then vary the footer
// row, AutoSetFooterWhenRestore, the excluded fields and whether the dataset is open, and check
// which restored footers become sums.
TEST_F(GridTest, RestoreFooterRules)
{
    using K = FieldKind;
    // Of these kinds only SmallInt, Integer and Currency become sums. The LargeInt, AutoInc and
    // String columns keep their stored footer, as the first case shows.
    ds->setRows({{"si", K::SmallInt}, {"i", K::Integer}, {"cur", K::Currency}, {"big", K::LargeInt},
                 {"inc", K::AutoInc}, {"txt", K::String}},
                {{1, 2, 3.5, 4, 5, "x"}});
    QList<Column> cols;
    for (const QString &f : ds->fieldNames())
        cols << Column{.fieldName = f, .footer = {.kind = FooterKind::StaticText, .fieldName = f,
                                                  .valueText = "存", .alignment = FooterAlign::Center}};
    grid->setColumns(cols);
    grid->setFooterRowCount(1);
    grid->SaveLayoutClick();

    struct Case {
        const char *what;
        bool footerRow;
        bool autoSet;
        QStringList excluded;
        bool open;
        QStringList summed; // the others keep the stored footer
    };
    // The exclusion "I" removes field "i", so excluded names are matched without regard to case.
    const Case cases[] = {
        {"numeric columns get a sum", true, true, {}, true, {"si", "i", "cur"}},
        {"excluded fields keep the stored footer", true, true, {"I", "cur"}, true, {"si"}},
        {"AutoSetFooterWhenRestore off", true, false, {}, true, {}},
        {"dataset closed", true, true, {}, false, {}},
        {"no footer row", false, true, {}, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.open)
            ds->close();
        // Each case sets all three switches itself, because the previous case changed them.
        grid->setFooterRowCount(c.footerRow ? 1 : 0);
        grid->setAutoSetFooterWhenRestore(c.autoSet);
        grid->setSumFieldNotInclude(c.excluded);
        // Each restore starts from a one-column design, so six columns after it can only have come
        // from storage.
        grid->setColumns({{.fieldName = "txt"}});
        grid->RestoreLayoutClick();
        ASSERT_EQ(grid->columnCount(), 6);
        for (const auto &col : grid->columns()) {
            SCOPED_TRACE(col.fieldName.toStdString());
            const Footer &f = col.footer;
            if (!c.footerRow) {
                EXPECT_EQ(f.kind, FooterKind::None);
            } else if (c.summed.contains(col.fieldName)) {
                EXPECT_EQ(f.kind, FooterKind::Sum);
                EXPECT_EQ(f.fieldName, col.fieldName);
                EXPECT_EQ(f.valueText, "");
                EXPECT_EQ(f.alignment, FooterAlign::Right);
            } else {
                EXPECT_EQ(f.kind, FooterKind::StaticText);
                EXPECT_EQ(f.valueText, "存");
                EXPECT_EQ(f.alignment, FooterAlign::Center);
            }
        }
        // The closed-dataset case is followed by one that needs an open dataset, so the rows are
        // loaded again.
        if (!c.open)
            ds->setRows({{"si", K::SmallInt}, {"i", K::Integer}, {"cur", K::Currency}, {"big", K::LargeInt},
                         {"inc", K::AutoInc}, {"txt", K::String}},
                        {{1, 2, 3.5, 4, 5, "x"}});
    }
}

// The grid's colour is set equal to column 0's. After the restore, column 0 has no colour, while
// the blue of column 1 is kept.
TEST_F(GridTest, StoredColourOfTheGridOrWindowIsNotApplied)
{
    fillGoods();
    grid->setColor(0xF0F0F0);
    grid->setColumns({{.fieldName = "material_id", .color = QColor(0xF0, 0xF0, 0xF0)},
                      {.fieldName = "amount", .color = QColor(0, 0, 255)},
                      {.fieldName = "price"}});
    grid->SaveLayoutClick();
    // The stored colour has blue in its high byte, so QColor(0, 0, 255) is written as 16711680.
    EXPECT_EQ(grid::GetAtField(storedValue("TForm_yxproviderDBGridEh1", "0001"), 9), "16711680");
    grid->RestoreLayoutClick();
    EXPECT_FALSE(grid->column(0).color.isValid());
    EXPECT_EQ(grid->column(1).color, QColor(0, 0, 255));
    EXPECT_FALSE(grid->column(2).color.isValid());
}

// Bad stored text must not break a restore. It either leaves the grid alone or falls back to a
// default for each field.
TEST_F(GridTest, BadOrMissingStoredValuesFallBack)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    // A key without column values leaves the grid as it is.
    {
        auto s = grid::layoutSettings();
        // Only the time is stored, with no column values. The restore then keeps the five design
        // columns and leaves no override cursor behind.
        s->setValue(QString(grid::GridSaveBase) + "/TForm_yxproviderDBGridEh1/最后更新时间", "x");
    }
    grid->RestoreLayoutClick();
    EXPECT_EQ(grid->columnCount(), 5);
    EXPECT_EQ(grid->column(0).title, "商品编号");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Fields that are missing or not numbers.
    {
        auto s = grid::layoutSettings();
        // Among these values, "wide" is not a number and comes back as width 60, and lower-case
        // "t" still counts as visible. The empty title falls back to the field name. The entry
        // with a blank name is dropped, and "price", with no further fields, comes back hidden and
        // titled by its name.
        s->setValue(QString(grid::GridSaveBase) + "/TForm_yxproviderDBGridEh1/0000", "amount@wide@t@@");
        s->setValue(QString(grid::GridSaveBase) + "/TForm_yxproviderDBGridEh1/0001", "  @80");
        s->setValue(QString(grid::GridSaveBase) + "/TForm_yxproviderDBGridEh1/0002", "price");
    }
    grid->RestoreLayoutClick();
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->column(0).width, 60);
    EXPECT_TRUE(grid->column(0).visible);
    EXPECT_EQ(grid->column(0).title, "amount");
    EXPECT_FALSE(grid->column(1).visible);
    EXPECT_EQ(grid->column(1).title, "price");
}

// A header drag by the user must reorder the grid's column list itself, and the filter cells with
// it, not only move header sections. That order must then survive a save and restore.
TEST_F(GridTest, DraggedColumnOrderSurvivesSaveAndRestore)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    grid->setFilterRowVisible(true);
    // Filter cell 3 belongs to the price column. After the drag it has to be found at 0.
    grid->setFilterText(3, "12");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    // Drag the title of 单价 to the front, as a user does with the mouse.
    QHeaderView *header = grid->view()->horizontalHeader();
    const int y = header->height() / 4;
    const QPoint from(header->sectionViewportPosition(3) + 20, y);
    const QPoint to(header->sectionViewportPosition(0) + 5, y);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    // Ten small moves take the pointer from 单价 to the front of the header, so the press turns into
    // a section drag.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(header->viewport(), from + (to - from) * step / 10);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);

    auto order = [&] {
        QStringList fields;
        for (const Column &c : grid->columns())
            fields << c.fieldName;
        return fields;
    };
    const QStringList dragged = {"price", "material_id", "material_name", "amount", "input_date"};
    ASSERT_EQ(order(), dragged);
    EXPECT_EQ(grid->column(0).title, "单价");
    EXPECT_EQ(grid->cellText(0, 0), "12.5");
    EXPECT_EQ(grid->filterText(0), "12"); // the filter cell went with its column
    EXPECT_EQ(grid->filterText(3), "");
    // Logical index 0 at visual place 0 shows the header was set back to the list's order instead
    // of keeping a moved section.
    EXPECT_EQ(header->logicalIndex(0), 0); // what is shown is the columns' own order

    grid->SaveLayoutClick();
    EXPECT_EQ(grid::GetAtField(storedValue("TForm_yxproviderDBGridEh1", "0000"), 0), "price");
    grid->setColumns(goodsColumns());
    grid->RestoreLayoutClick();
    EXPECT_EQ(order(), dragged);
    // Row 0's price 12.5 now shows in cell 0, so the data follows the restored order.
    EXPECT_EQ(grid->cellText(0, 0), "12.5");
}
