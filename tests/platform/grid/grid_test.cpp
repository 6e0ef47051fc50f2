#include "gridtest.h"

#include "bench/statement_count.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/excel.h"
#include "platform/grid/gridparts.h"
#include "tests/support/other_workstation.h"
#include "tests/support/painted_texts.h"
#include "tests/support/printed.h"
#include "tests/support/seeding.h"
#include "tests/support/table_holder.h"
#include "tests/support/wal_recovery.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

using grid::Column;
using grid::FieldKind;
using grid::FooterAlign;
using grid::FooterKind;
using grid::SortMarker;

namespace {

QPoint titlePoint(grid::DataGrid *g, int column)
{
    QHeaderView *h = g->view()->horizontalHeader();
    return QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, 5);
}

void clickTitle(grid::DataGrid *g, int column, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(g->view()->horizontalHeader()->viewport(), button, {}, titlePoint(g, column));
}

QAbstractButton *cornerOf(grid::DataGrid *g)
{
    for (auto *b : g->view()->findChildren<QAbstractButton *>())
        if (QLatin1String(b->metaObject()->className()) == QLatin1String("QTableCornerButton"))
            return b;
    return nullptr;
}

} // namespace

// ---- Title-click sorting ---------------------------------------------------------------------------------------------

TEST_F(GridTest, TitleClicksCycleAscendingDescendingUnsortedWithMarkers)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    form->show();
    const int amount = grid->columnIndex("amount");

    clickTitle(grid, amount);
    EXPECT_EQ(column("amount"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(grid->column(amount).sortMarker, SortMarker::Up);

    clickTitle(grid, amount);
    EXPECT_EQ(column("amount"), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(grid->column(amount).sortMarker, SortMarker::Down);

    clickTitle(grid, amount);
    EXPECT_EQ(column("amount"), (QStringList{"3", "1", "2"})); // the loaded order
    EXPECT_EQ(grid->column(amount).sortMarker, SortMarker::None);

    clickTitle(grid, amount);
    EXPECT_EQ(grid->column(amount).sortMarker, SortMarker::Up);
    // Another title starts at ascending and clears the first marker; texts sort by their GBK bytes.
    const int name = grid->columnIndex("material_name");
    clickTitle(grid, name);
    EXPECT_EQ(grid->column(amount).sortMarker, SortMarker::None);
    EXPECT_EQ(grid->column(name).sortMarker, SortMarker::Up);
    EXPECT_EQ(column("material_id"), (QStringList{"001", "002", "003"}));
    EXPECT_TRUE(script.unexpected().isEmpty());
}

TEST_F(GridTest, SortKeepsTheCurrentRecordAndDoesNotTouchOtherData)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    grid->setCurrentRow(2); // 镜布, amount 2
    grid->SortOnTitleClick(grid->columnIndex("price"));
    EXPECT_EQ(column("price"), (QStringList{"0.75", "12.5", "30"}));
    EXPECT_EQ(grid->currentValue("material_id").toString(), "003");
    EXPECT_EQ(grid->currentRow(), 0);
}

TEST_F(GridTest, UnsortableAndCalculatedFieldsAndClosedDatasetsDoNotSort)
{
    ds->addCalculatedField("double_amount", FieldKind::Integer,
                           [](const grid::Dataset &d, int rec) { return d.storedValue(rec, 2).toInt() * 2; });
    fillGoods();
    ds->setFieldKind("material_name", FieldKind::FixedChar);
    grid->setColumns({{.fieldName = "material_name", .title = "名称"},
                      {.fieldName = "double_amount", .title = "两倍"},
                      {.fieldName = "amount", .title = "数量"}});
    for (int c : {0, 1}) {
        grid->SortOnTitleClick(c);
        EXPECT_EQ(column("material_id"), (QStringList{"001", "002", "003"}));
        EXPECT_EQ(grid->column(c).sortMarker, SortMarker::None);
    }
    EXPECT_EQ(column("double_amount"), (QStringList{"6", "2", "4"}));
    ds->close();
    grid->SortOnTitleClick(2);
    EXPECT_EQ(grid->column(2).sortMarker, SortMarker::None);
}

TEST_F(GridTest, SortOnColumnClickOffLeavesTitlesInert)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    form->show();
    grid->setAutoSort(false);
    EXPECT_FALSE(grid->sortOnColumnClick());
    clickTitle(grid, 2);
    EXPECT_EQ(column("amount"), (QStringList{"3", "1", "2"}));
}

// ---- Options menu --------------------------------------------------------------------------------------------------

TEST_F(GridTest, OptionsMenuHoldsTheNineItemsInOrder)
{
    QStringList captions;
    for (QAction *a : grid->optionsMenu()->actions()) {
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        EXPECT_TRUE(a->isEnabled());
    }
    EXPECT_EQ(captions, (QStringList{"打印表格", "-", "恢复表格格式", "保存表格格式", "-", "显示/隐藏列", "-",
                                     "显示/隐藏过滤行", "清除过滤条件"}));
}

TEST_F(GridTest, MenuPopsUpOnTitleRowAndCornerOnlyWithAnOpenDataset)
{
    grid->setColumns(goodsColumns());
    form->show();
    QMenu *menu = grid->optionsMenu();
    struct Case {
        const char *what;
        bool open;
        bool useMenu;
        int where; // 0 title right, 1 data right, 2 corner left, 3 title left
        bool pops;
    };
    const Case cases[] = {
        {"right click on a title", true, true, 0, true},
        {"right click on a title, dataset closed", false, true, 0, false},
        {"right click on a data row", true, true, 1, true},
        {"right click on a data row, dataset closed", false, true, 1, false},
        {"left click on the corner cell", true, true, 2, true},
        {"left click on a title", true, true, 3, false},
        {"right click on a title, UseMenu off", true, false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.open)
            fillGoods();
        else
            ds->close();
        grid->setUseMenu(c.useMenu);
        menu->hide();
        switch (c.where) {
        case 0: clickTitle(grid, 1, Qt::RightButton); break;
        case 1: {
            const QRect r = grid->view()->visualRect(grid->view()->model()->index(1, 1));
            QTest::mouseClick(grid->view()->viewport(), Qt::RightButton, {}, r.center());
            break;
        }
        case 2: QTest::mouseClick(cornerOf(grid), Qt::LeftButton, {}, QPoint(3, 3)); break;
        case 3: clickTitle(grid, 1, Qt::LeftButton); break;
        }
        EXPECT_EQ(menu->isVisible(), c.pops);
        menu->hide();
    }
    // No indicator column: the corner cell shows no menu.
    fillGoods();
    grid->setShowIndicator(false);
    QTest::mouseClick(cornerOf(grid), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(GridTest, PrintShowsThePreviewOfTheFocusedGrid)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    form->show();
    QApplication::setActiveWindow(form.get());
    clickTitle(grid, 0, Qt::RightButton); // the click gives the grid the focus
    grid->optionsMenu()->hide();
    ASSERT_TRUE(grid->view()->hasFocus());
    bool sawPreview = false;
    script.modal([&](QDialog *d) {
        sawPreview = qobject_cast<QPrintPreviewDialog *>(d) != nullptr;
        d->reject();
    });
    grid->optionsMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(sawPreview);
    EXPECT_TRUE(script.unexpected().isEmpty());

    // Focus elsewhere: nothing happens.
    auto *other = new QLineEdit(form.get());
    other->show();
    other->setFocus();
    grid->PrintGridClick();
    EXPECT_TRUE(script.unexpected().isEmpty());
}

TEST_F(GridTest, PrintsTitlesAndRowsToPdf)
{
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({QString("第%1行").arg(i), i});
    ds->setRows({{"name", FieldKind::String}, {"n", FieldKind::Integer}}, rows);
    grid->setColumns({{.fieldName = "name", .title = "名称", .width = 100},
                      {.fieldName = "n", .title = "数量", .footer = {.kind = FooterKind::Sum}}});
    grid->setFooterRowCount(1);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("grid.pdf"));
    grid->print(&printer);
    QFile f(dir.filePath("grid.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    const auto m = QRegularExpression("/Count (\\d+)").match(QString::fromLatin1(pdf));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GE(m.captured(1).toInt(), 2) << "200 rows take more than one page";
}

// On paper there is no tool tip: a figure too wide for its column prints whole in smaller type, inside its cell, and
// never clipped into another figure ("234567.89" for 1234567.89, "11051143." for the footer's 11051143.58); a name
// too wide is cut with a visible "…". What fits prints as it did, in the print's type.
TEST_F(GridTest, APrintedFigureIsWholeInItsCellAndWordsAreCutWithAMark)
{
    const QString name = QStringLiteral("超韧树脂非球面防蓝光近视镜片");
    ds->setRows({{"material_id", FieldKind::String}, {"material_name", FieldKind::String},
                 {"money", FieldKind::Currency}},
                {{"RK20240305001", name, QVariant(QStringLiteral("1234567.89"))},
                 {"RK20240305002", QStringLiteral("镜布"), QVariant(QStringLiteral("9816575.69"))}});
    for (const int width : {40, 70, 300}) {
        SCOPED_TRACE(width);
        grid->setColumns({{.fieldName = "material_id", .title = "单号", .width = 60,
                           .footer = {.kind = FooterKind::StaticText, .valueText = "合计"}},
                          {.fieldName = "material_name", .title = "商品名称", .width = 70},
                          {.fieldName = "money", .title = "金额", .width = width,
                           .footer = {.kind = FooterKind::Sum, .alignment = FooterAlign::Right}}});
        grid->setFooterRowCount(1);
        vextest::PaintedPrinter printer;
        grid->print(&printer);
        const QList<vextest::PaintedText> painted = printer.painted();
        QStringList texts;
        QFont titleFont;
        for (const vextest::PaintedText &t : painted) {
            texts << t.text;
            if (t.text == QStringLiteral("商品名称"))
                titleFont = t.font;
            EXPECT_TRUE(t.fitsAcross(1)) << t.text.toStdString() << " drawn over its cell";
        }
        for (const QString &figure : {grid->cellText(0, 0), grid->cellText(0, 2), grid->cellText(1, 2),
                                      grid->footerText(2)}) {
            EXPECT_TRUE(texts.contains(figure)) << figure.toStdString() << " in " << texts.join('|').toStdString();
        }
        ASSERT_EQ(grid->footerText(2), "11051143.58");
        for (const vextest::PaintedText &t : painted)
            if (t.text == grid->footerText(2)) {
                if (width == 300)
                    EXPECT_EQ(t.font.pixelSize(), titleFont.pixelSize()) << "a figure that fits keeps its type";
                else
                    EXPECT_LT(t.font.pixelSize(), titleFont.pixelSize());
            }
        EXPECT_FALSE(texts.contains(name));
        const QStringList cut = texts.filter(QStringLiteral("…"));
        ASSERT_EQ(cut.size(), 1) << texts.join('|').toStdString();
        EXPECT_TRUE(name.startsWith(cut.first().chopped(1))) << cut.first().toStdString();
    }
}

// ---- Filter row ------------------------------------------------------------------------------------------------------

TEST_F(GridTest, FilterRowFiltersByTextAndNumberAndClearsTheEditedCell)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    form->show();
    EXPECT_FALSE(grid->filterRowVisible());
    grid->ClearFilterClick(); // never edited: nothing happens
    EXPECT_EQ(ds->recordCount(), 3);

    grid->optionsMenu()->actions().at(7)->trigger(); // 显示/隐藏过滤行
    ASSERT_TRUE(grid->filterRowVisible());
    QLineEdit *nameCell = grid->filterEditor(grid->columnIndex("material_name"));
    ASSERT_NE(nameCell, nullptr);
    EXPECT_TRUE(nameCell->isVisible());
    EXPECT_FALSE(nameCell->toolTip().isEmpty());

    // Typing and Enter, as a user does: contains, ignoring case.
    vextest::type(nameCell, "APPLE");
    QTest::keyClick(nameCell, Qt::Key_Return);
    EXPECT_EQ(column("material_id"), (QStringList{"001"}));

    struct Case {
        const char *field;
        const char *text;
        QStringList ids;
    };
    const Case cases[] = {
        {"material_name", "镜", {"001", "002", "003"}},
        {"material_name", "Banana", {"002"}},
        {"amount", ">=2", {"001", "003"}},
        {"amount", "<2", {"002"}},
        {"amount", "= 3", {"001"}},
        {"price", ">12.4", {"001", "002"}},
        {"price", "0.7", {"003"}}, // a plain number text is "contains" on the shown text
        {"price", "<=0.75", {"003"}},
        {"input_date", "2024", {"001", "002"}},
    };
    grid->setFilterText(grid->columnIndex("material_name"), "");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        const int col = grid->columnIndex(c.field);
        grid->setFilterText(col, c.text);
        EXPECT_EQ(column("material_id"), c.ids);
        grid->setFilterText(col, "");
    }
    EXPECT_EQ(ds->recordCount(), 3);

    // Two cells: "清除过滤条件" empties the cell being edited, the other keeps its filter.
    grid->setFilterText(grid->columnIndex("amount"), ">1");
    grid->setFilterText(grid->columnIndex("material_name"), "镜片");
    EXPECT_EQ(column("material_id"), (QStringList{"001"}));
    grid->optionsMenu()->actions().at(8)->trigger();
    EXPECT_EQ(grid->filterText(grid->columnIndex("material_name")), "");
    EXPECT_EQ(grid->filterText(grid->columnIndex("amount")), ">1");
    EXPECT_EQ(column("material_id"), (QStringList{"001", "003"}));

    // Hiding the row ends the editing and keeps the filter.
    grid->ToggleFilterRowClick();
    EXPECT_FALSE(nameCell->isVisible());
    EXPECT_EQ(column("material_id"), (QStringList{"001", "003"}));
    grid->ClearFilterClick(); // no cell is being edited: the filter stays
    EXPECT_EQ(column("material_id"), (QStringList{"001", "003"}));
}

TEST_F(GridTest, SortAndFilterWorkTogetherInMemory)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    grid->SortOnTitleClick(grid->columnIndex("price"));
    grid->setFilterText(grid->columnIndex("amount"), ">=2");
    EXPECT_EQ(column("material_id"), (QStringList{"003", "001"}));
    grid->setFilterText(grid->columnIndex("amount"), "");
    EXPECT_EQ(column("material_id"), (QStringList{"003", "001", "002"}));
}

// ---- Footer, display, colours, pictures ---------------------------------------------------------------------------------

TEST_F(GridTest, FooterShowsTextCountSumAverageAndFieldValue)
{
    fillGoods();
    auto cols = goodsColumns();
    cols[0].footer = {.kind = FooterKind::StaticText, .valueText = "合计"};
    cols[1].footer = {.kind = FooterKind::Count};
    cols[2].footer = {.kind = FooterKind::Sum, .alignment = FooterAlign::Right};
    cols[3].footer = {.kind = FooterKind::Avg};
    cols[4].footer = {.kind = FooterKind::FieldValue, .fieldName = "material_name"};
    grid->setColumns(cols);
    grid->setFooterRowCount(1);
    form->show();
    EXPECT_TRUE(grid->footerBar()->isVisible());
    EXPECT_EQ(grid->footerText(0), "合计");
    EXPECT_EQ(grid->footerText(1), "3");
    EXPECT_EQ(grid->footerText(2), "6");
    EXPECT_EQ(grid->footerText(3), "14.4167"); // (12.5 + 30 + 0.75) / 3
    EXPECT_EQ(grid->footerText(4), "Apple镜片");
    grid->setCurrentRow(2);
    EXPECT_EQ(grid->footerText(4), "镜布");
    // Recomputed when rows change: filtered rows only.
    grid->setFilterText(2, ">1");
    EXPECT_EQ(grid->footerText(1), "2");
    EXPECT_EQ(grid->footerText(2), "5");
    cols[3].displayFormat = "#,##0.00";
    grid->setColumn(3, cols[3]);
    EXPECT_EQ(grid->footerText(3), "6.63"); // (12.5 + 0.75) / 2 = 6.625
}

// A footer figure wider than its cell is drawn cut with a visible mark, as a cell is, and the whole figure is the
// cell's tool tip; one that fits is drawn whole. The cut text is never another figure ("411522630" for
// 411522630041.18).
TEST_F(GridTest, AFooterFigureWiderThanItsCellIsDrawnMarkedAsCut)
{
    ds->setRows({{"material_id", FieldKind::String}, {"money", FieldKind::Currency}},
                {{"001", QVariant(QStringLiteral("411522630041.15"))}, {"002", QVariant(QStringLiteral("0.03"))}});
    const QString whole = QStringLiteral("411522630041.18");
    for (const FooterAlign align : {FooterAlign::Right, FooterAlign::Left}) {
        for (const int width : {40, 70, 200}) {
            SCOPED_TRACE(QStringLiteral("%1 px, %2").arg(width).arg(align == FooterAlign::Right ? "right" : "left")
                             .toStdString());
            grid->setColumns({{.fieldName = "material_id", .title = "商品编号", .width = 80,
                               .footer = {.kind = FooterKind::StaticText, .valueText = "合计"}},
                              {.fieldName = "money", .title = "金额", .width = width,
                               .footer = {.kind = FooterKind::Sum, .alignment = align}}});
            grid->setFooterRowCount(1);
            form->show();
            ASSERT_EQ(grid->shownFooterText(1), whole);
            QWidget *bar = grid->footerBar();
            const bool fits = bar->fontMetrics().horizontalAdvance(whole) <= width - 6;

            vextest::PaintedTexts painted(bar->size());
            bar->render(&painted);
            const QStringList texts = painted.texts();
            ASSERT_TRUE(texts.contains(QStringLiteral("合计"))) << texts.join('|').toStdString();
            const QStringList figures = texts.filter(QRegularExpression(QStringLiteral("^[0-9.…]+$")));
            ASSERT_EQ(figures.size(), 1) << texts.join('|').toStdString();
            const QString drawn = figures.first();
            if (fits) {
                EXPECT_EQ(drawn, whole);
            } else {
                ASSERT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
                EXPECT_TRUE(whole.startsWith(drawn.chopped(1))) << drawn.toStdString();
                EXPECT_LE(bar->fontMetrics().horizontalAdvance(drawn), width - 6);
            }

            // The whole figure is the cut cell's tool tip.
            const QRect cell(grid->view()->frameWidth() + grid->view()->verticalHeader()->width()
                                 + grid->view()->horizontalHeader()->sectionViewportPosition(1),
                             0, width, bar->height());
            QHelpEvent help(QEvent::ToolTip, cell.center(), bar->mapToGlobal(cell.center()));
            QApplication::sendEvent(bar, &help);
            EXPECT_EQ(help.isAccepted(), !fits) << "a figure drawn whole has no tool tip";
            if (!fits) {
                EXPECT_EQ(QToolTip::text(), whole);
            }
        }
    }
}

TEST(FormatNumber, DisplayFormats)
{
    struct Case {
        double v;
        const char *fmt;
        const char *out;
    } cases[] = {
        {1234.5, "#,##0.00", "1,234.50"}, {1234.5, "0.00", "1234.50"}, {2.0, "0.##", "2"},
        {2.345, "0.##", "2.35"},          {0.5, "#.##", ".5"},         {-1234567.891, "#,##0.0", "-1,234,567.9"},
        {7, "0", "7"},                    {12.5, "¥0.00", "¥12.50"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(grid::formatNumber(c.v, c.fmt), c.out) << c.fmt;
}

TEST_F(GridTest, CellsShowNumbersWithoutTrailingZerosAndColumnFormats)
{
    ds->setRows({{"a", FieldKind::Float}, {"b", FieldKind::BCD}, {"c", FieldKind::LargeInt}, {"d", FieldKind::Boolean}},
                {{QVariant("30.0000"), QVariant(12.5), QVariant(qlonglong(1) << 40), true},
                 {QVariant(), QVariant(0.1 + 0.2), QVariant(), false}});
    grid->setColumns({{.fieldName = "a"}, {.fieldName = "b", .displayFormat = "0.00"}, {.fieldName = "c"},
                      {.fieldName = "d"}, {.fieldName = "missing"}});
    EXPECT_EQ(grid->cellText(0, 0), "30");
    EXPECT_EQ(grid->cellText(0, 1), "12.50");
    EXPECT_EQ(grid->cellText(0, 2), "1099511627776");
    EXPECT_EQ(grid->cellText(0, 3), "True");
    EXPECT_EQ(grid->cellText(0, 4), "");
    EXPECT_EQ(grid->cellText(1, 0), "");
    EXPECT_EQ(grid->cellText(1, 1), "0.30");
    const auto align = grid->view()->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt();
    EXPECT_TRUE(align & Qt::AlignRight);
}

TEST_F(GridTest, RowColoursAlternateByRecordNumber)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    auto *m = grid->view()->model();
    EXPECT_FALSE(m->index(0, 0).data(Qt::BackgroundRole).isValid());
    grid->setRowColorFlag(true);
    EXPECT_EQ(grid->rowTwoColor(), QColor(255, 251, 240));
    EXPECT_EQ(m->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), grid->rowOneColor());
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 251, 240));
    EXPECT_EQ(m->index(2, 3).data(Qt::BackgroundRole).value<QColor>(), grid->rowOneColor());
    EXPECT_EQ(grid->rowOneColor(), grid->palette().color(QPalette::Base));
}

TEST(PictureCells, PictureIsScaledToTheCellHeightOrWidthCentredAndShrunk)
{
    struct Case {
        QRect cell;
        QSize pic;
        QRect out;
    } cases[] = {
        {QRect(0, 0, 100, 20), QSize(40, 20), QRect(31, 1, 38, 18)},  // height decides: 40 x 20 centred
        {QRect(0, 0, 30, 20), QSize(100, 20), QRect(1, 8, 28, 4)},    // too wide: width decides, height 6
        {QRect(10, 10, 50, 30), QSize(3, 2), QRect(13, 11, 43, 28)},  // 45 x 30
        {QRect(0, 0, 50, 30), QSize(0, 0), QRect()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(grid::DataGrid::pictureRect(c.cell, c.pic), c.out) << c.pic.width() << "x" << c.pic.height();
}

TEST_F(GridTest, SettingsDefaultsAndSignals)
{
    EXPECT_TRUE(grid->useMenu());
    EXPECT_TRUE(grid->sortOnColumnClick());
    EXPECT_TRUE(grid->autoSort());
    EXPECT_TRUE(grid->autoSetFooterWhenRestore());
    EXPECT_TRUE(grid->sumFieldNotInclude().isEmpty());
    EXPECT_FALSE(grid->rowColorFlag());
    EXPECT_FALSE(grid->showImage());
    EXPECT_TRUE(grid->showIndicator());

    fillGoods();
    grid->setColumns(goodsColumns());
    grid->setRowSelect(true);
    form->show();
    QList<int> rows;
    int doubles = 0;
    QObject::connect(grid, &grid::DataGrid::currentRowChanged, [&](int r) { rows << r; });
    QObject::connect(grid, &grid::DataGrid::doubleClicked, [&] { ++doubles; });
    const QRect r = grid->view()->visualRect(grid->view()->model()->index(2, 1));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->currentText("material_name"), "镜布");
    EXPECT_TRUE(rows.contains(2));
    EXPECT_TRUE(grid->view()->selectionModel()->isRowSelected(2, {}));
    QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(doubles, 1);
    // The window moves the record: the grid follows.
    ds->setCurrentRow(0);
    EXPECT_EQ(grid->view()->currentIndex().row(), 0);
}

TEST_F(GridTest, FrozenColumnsStayInTheirOwnView)
{
    fillGoods();
    grid->setColumns(goodsColumns());
    grid->setFrozenCols(2);
    form->show();
    QTableView *fv = grid->frozenView();
    EXPECT_TRUE(fv->isVisible());
    EXPECT_FALSE(fv->isColumnHidden(0));
    EXPECT_FALSE(fv->isColumnHidden(1));
    EXPECT_TRUE(fv->isColumnHidden(2));
    EXPECT_EQ(fv->width(), 80 + 120);
    grid->setFrozenCols(0);
    EXPECT_FALSE(fv->isVisible());
}

// ---- Titles over several lines --------------------------------------------------------------------------------------

namespace {

Column titled(const char *field, const char *title, int width)
{
    return Column{.fieldName = QString::fromUtf8(field), .title = QString::fromUtf8(title), .width = width};
}

grid::GridHeader *headerOf(QTableView *view) { return static_cast<grid::GridHeader *>(view->horizontalHeader()); }

// The lines of a header cell: its height over a line's.
int linesIn(QTableView *view, int height)
{
    const QFontMetrics fm = view->horizontalHeader()->fontMetrics();
    return 1 + (height - fm.height() - 6) / fm.lineSpacing();
}

} // namespace

// The title row is as high as its tallest title: a line break, a title wrapped in a narrow column (multi-line
// titles only), and each level of a grouped title take their lines; both views of a grid with frozen columns agree.
TEST_F(GridTest, TitleRowIsAsHighAsItsTallestTitle)
{
    struct Case {
        const char *name;
        QList<Column> columns;
        bool multiLine;
        int lines;
    };
    const Case cases[] = {
        {"one line", {titled("a", "批发销售", 200), titled("b", "库房", 60)}, true, 1},
        {"line break", {titled("a", "批发\n销售", 200)}, false, 2},
        {"narrow, not wrapped", {titled("a", "批发销售", 0)}, false, 1},
        {"narrow, wrapped", {titled("a", "批发销售", 0)}, true, 2},
        {"two levels", {titled("a", "期初|数量", 80), titled("b", "期初|金额", 80)}, false, 2},
        {"three levels", {titled("a", "本期|收入|数量", 80), titled("b", "备注", 80)}, false, 3},
        {"wrapped lowest level", {titled("a", "期初|批发销售", 0), titled("b", "期初|库存", 0)}, true, 3},
    };
    // A width of 0 stands for room for half the title: two of its four characters.
    const int half = grid->view()->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("批发")) + 8;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Column> columns = c.columns;
        for (Column &col : columns)
            if (col.width == 0)
                col.width = half;
        grid->setMultiLineTitles(c.multiLine);
        grid->setColumns(columns);
        grid->setFrozenCols(1);
        form->show();
        for (QTableView *v : {grid->view(), grid->frozenView()})
            EXPECT_EQ(linesIn(v, headerOf(v)->titleHeight()), c.lines);
        EXPECT_EQ(headerOf(grid->view())->sizeHint().height(), headerOf(grid->view())->titleHeight());
        grid->setFrozenCols(0);
    }
}

// An upper level spans the neighbours that share it and only them; the lowest level fills the rest of the row.
TEST_F(GridTest, GroupedTitlesShareTheirUpperLevel)
{
    grid->setColumns({titled("a", "编号", 60), titled("b", "期初|数量", 50), titled("c", "期初|金额", 70),
                      titled("d", "期末|数量", 50), titled("e", "期初|备注", 40)});
    form->show();
    auto *h = headerOf(grid->view());
    const auto cells = [&](int column) {
        QStringList out;
        for (const auto &cell : h->titleCells(column))
            out << QStringLiteral("%1@%2+%3:%4").arg(cell.text).arg(cell.rect.left() - h->sectionViewportPosition(0))
                       .arg(cell.rect.width()).arg(cell.lowest ? "low" : "up");
        return out;
    };
    EXPECT_EQ(cells(0), (QStringList{"编号@0+60:low"}));
    EXPECT_EQ(cells(1), (QStringList{"期初@60+120:up", "数量@60+50:low"}));
    EXPECT_EQ(cells(2), (QStringList{"期初@60+120:up", "金额@110+70:low"}));
    EXPECT_EQ(cells(3), (QStringList{"期末@180+50:up", "数量@180+50:low"}));
    EXPECT_EQ(cells(4), (QStringList{"期初@230+40:up", "备注@230+40:low"}));
    // The lowest cell of a one-level title is as high as the whole row.
    EXPECT_EQ(h->titleCells(0).last().rect.height(), h->titleHeight());
    EXPECT_EQ(h->titleCells(1).first().rect.height() + h->titleCells(1).last().rect.height(), h->titleHeight());
    // A hidden column leaves the span.
    grid->setColumnVisible(2, false);
    EXPECT_EQ(cells(1), (QStringList{"期初@60+50:up", "数量@60+50:low"}));
}

// Fitting lets a multi-line title take two lines before it widens its column.
TEST_F(GridTest, FittingLeavesMultiLineTitlesTwoLines)
{
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine);
        grid->setMultiLineTitles(multiLine);
        grid->setColumns({titled("a", "批发销售调拨入库", 20)});
        form->show();
        grid->fitColumnsToContents();
        auto *h = headerOf(grid->view());
        EXPECT_EQ(linesIn(grid->view(), h->titleHeight()), multiLine ? 2 : 1);
        const int full = h->fontMetrics().horizontalAdvance(QStringLiteral("批发销售调拨入库"));
        if (multiLine)
            EXPECT_LT(grid->column(0).width, full);
        else
            EXPECT_GE(grid->column(0).width, full);
    }
}

TEST_F(GridTest, WithoutColumnsEveryFieldShows)
{
    fillGoods();
    ASSERT_EQ(grid->columnCount(), 5);
    EXPECT_EQ(grid->column(1).fieldName, "material_name");
    EXPECT_EQ(grid->column(1).title, "material_name");
}

// ---- Datasets from the database ----------------------------------------------------------------------------------------

class GridDbTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        vextest::seed(database.db(), "CREATE TABLE goods (material_id VARCHAR(20) PRIMARY KEY, material_name TEXT, "
                                "amount INTEGER, price NUMERIC(18,4))");
        const QVariantList rows[] = {{"001", "镜片", 3, 12.5}, {"002", "镜架", 1, 30}, {"003", "镜布", 2, 0.75}};
        for (const auto &r : rows)
            vextest::seed(database.db(), "INSERT INTO goods VALUES (?, ?, ?, ?)", r);
    }
    void TearDown() override { form.reset(); } // the dataset lets go of the connection first
    vextest::EmptyDatabase database;
};

TEST_F(GridDbTest, BoundQueryFillsTheGridAndNumbersShowWithoutTrailingZeros)
{
    ds->open(database.db(), "SELECT material_id, material_name, amount, price FROM goods WHERE amount >= ? "
                            "ORDER BY material_id",
             {1});
    grid->setColumns({{.fieldName = "material_id"},
                      {.fieldName = "amount", .footer = {.kind = FooterKind::Sum}},
                      {.fieldName = "price", .footer = {.kind = FooterKind::Sum}}});
    ASSERT_EQ(ds->recordCount(), 3);
    EXPECT_EQ(ds->field(ds->fieldIndex("amount")).kind, FieldKind::Integer);
    EXPECT_TRUE(grid::isFloatKind(ds->field(ds->fieldIndex("price")).kind));
    EXPECT_EQ(grid->cellText(0, 2), "12.5");
    EXPECT_EQ(grid->cellText(1, 2), "30");
    EXPECT_EQ(grid->footerText(2), "43.25");
    EXPECT_EQ(grid->footerText(1), "6");
    // A typed text is a bound value, never SQL.
    ds->open(database.db(), "SELECT * FROM goods WHERE material_name = ?", {"x' OR '1'='1"});
    EXPECT_EQ(ds->recordCount(), 0);
    EXPECT_THROW(ds->open(database.db(), "SELECT nothing FROM nowhere"), db::Error);
    EXPECT_FALSE(ds->isOpen());
}

TEST_F(GridDbTest, RequeryKeepsSortFilterAndPosition)
{
    ds->open(database.db(), "SELECT material_id, amount FROM goods ORDER BY material_id");
    grid->setColumns({{.fieldName = "material_id"}, {.fieldName = "amount"}});
    grid->SortOnTitleClick(1);
    grid->setCurrentRow(1);
    vextest::seed(database.db(), "INSERT INTO goods VALUES ('004', '镜盒', 0, 5)");
    ds->requery();
    EXPECT_EQ(column("material_id"), (QStringList{"004", "002", "003", "001"}));
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->column(1).sortMarker, SortMarker::Up);
}

TEST_F(GridDbTest, ListsEditedInPlacePostWhenLeavingTheRow)
{
    ds->openTable(database.db(), "goods", {"material_id", "material_name", "amount"}, {"material_id"}, QString(),
                  {}, "material_id");
    grid->setColumns({{.fieldName = "material_id"}, {.fieldName = "material_name"},
                      {.fieldName = "amount", .readOnly = true}});
    form->show();
    auto *m = grid->view()->model();
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
    ASSERT_TRUE(m->setData(m->index(0, 1), "新镜片", Qt::EditRole));
    EXPECT_EQ(db::scalar(database.db(), "SELECT material_name FROM goods WHERE material_id = '001'").toString(), "镜片");
    grid->view()->setCurrentIndex(m->index(1, 1)); // leaving the changed row writes it
    EXPECT_EQ(db::scalar(database.db(), "SELECT material_name FROM goods WHERE material_id = '001'").toString(),
              "新镜片");

    const int row = ds->appendRow();
    ds->setValue(row, "material_id", "009");
    ds->setValue(row, "material_name", "新增");
    ds->postAll();
    EXPECT_EQ(vextest::count(database.db(), "goods", "material_id = ?", {"009"}), 1);
    ds->deleteRow(0);
    EXPECT_EQ(vextest::count(database.db(), "goods", "material_id = ?", {"001"}), 0);

    grid->setReadOnly(true);
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(GridDbTest, ARefusedRowKeepsTheGridOnItUntilCorrected)
{
    ds->openTable(database.db(), "goods", {"material_id", "material_name"}, {"material_id"}, QString(), {},
                  "material_id");
    ds->setBeforePost([this](int row) { return !ds->value(row, "material_name").toString().isEmpty(); });
    form->show();
    auto *m = grid->view()->model();
    ASSERT_TRUE(m->setData(m->index(0, 1), "", Qt::EditRole));
    grid->view()->setCurrentIndex(m->index(1, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(ds->currentRow(), 0);
    EXPECT_EQ(grid->view()->currentIndex().row(), 0);
    EXPECT_EQ(ds->state(), grid::Dataset::Edit);

    ASSERT_TRUE(m->setData(m->index(0, 1), "镜片二", Qt::EditRole));
    grid->view()->setCurrentIndex(m->index(1, 1));
    EXPECT_EQ(ds->currentRow(), 1);
    EXPECT_EQ(db::scalar(database.db(), "SELECT material_name FROM goods WHERE material_id = '001'").toString(),
              "镜片二");
}

TEST_F(GridDbTest, SortAndFilterNeverRunTheQueryAgain)
{
    ds->open(database.db(), "SELECT material_id, material_name, amount FROM goods ORDER BY material_id");
    grid->setColumns({{.fieldName = "material_id"}, {.fieldName = "material_name"}, {.fieldName = "amount"}});
    vextest::seed(database.db(), "DELETE FROM goods"); // a query run again would find nothing
    grid->SortOnTitleClick(2);
    EXPECT_EQ(column("material_id"), (QStringList{"002", "003", "001"}));
    grid->setFilterText(1, "镜布");
    EXPECT_EQ(column("material_id"), (QStringList{"003"}));
    grid->setFilterText(1, "");
    grid->SortOnTitleClick(2);
    grid->SortOnTitleClick(2);
    EXPECT_EQ(column("material_id"), (QStringList{"001", "002", "003"}));
}

TEST_F(GridTest, EditButtonsAreDrawnAsTheirStyleSays)
{
    ds->setRows({{"a", FieldKind::String}, {"b", FieldKind::String}, {"c", FieldKind::String},
                 {"d", FieldKind::String}, {"e", FieldKind::String}, {"f", FieldKind::String}},
                {{"", "", "", "", "", ""}, {"", "", "", "", "", ""}});
    using grid::ButtonStyle;
    const ButtonStyle styles[] = {ButtonStyle::None, ButtonStyle::Auto, ButtonStyle::Ellipsis, ButtonStyle::UpDown,
                                  ButtonStyle::DropDown, ButtonStyle::Ellipsis};
    QList<Column> cols;
    for (int i = 0; i < 6; ++i)
        cols.append({.fieldName = QString(QChar('a' + i)), .title = "t", .width = 60,
                     .alwaysShowEditButton = i < 5, .buttonStyle = styles[i]});
    grid->setColumns(cols);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    grid->setCurrentRow(0);
    grid->view()->setCurrentIndex(grid->view()->model()->index(0, 0));

    const QImage shot = grid->view()->viewport()->grab().toImage();
    auto buttonArea = [&](int row, int col) {
        const QRect cell = grid->view()->visualRect(grid->view()->model()->index(row, col));
        return shot.copy(cell.adjusted(cell.width() - 16, 1, -1, -1));
    };
    // None and automatic (no pick list) draw nothing; the three styles each draw their own button.
    EXPECT_EQ(buttonArea(1, 0), buttonArea(1, 1));
    EXPECT_NE(buttonArea(1, 2), buttonArea(1, 0));
    EXPECT_NE(buttonArea(1, 3), buttonArea(1, 0));
    EXPECT_NE(buttonArea(1, 4), buttonArea(1, 0));
    EXPECT_NE(buttonArea(1, 2), buttonArea(1, 3));
    EXPECT_NE(buttonArea(1, 3), buttonArea(1, 4));
    EXPECT_NE(buttonArea(1, 2), buttonArea(1, 4));
    // Not always shown: only in the current cell.
    EXPECT_EQ(buttonArea(1, 5), buttonArea(1, 0));
    grid->view()->setCurrentIndex(grid->view()->model()->index(1, 5));
    const QImage after = grid->view()->viewport()->grab().toImage();
    const QRect cell = grid->view()->visualRect(grid->view()->model()->index(1, 5));
    EXPECT_EQ(after.copy(cell.adjusted(cell.width() - 16, 1, -1, -1)), buttonArea(1, 2));
}

// ---- Rows read as they are needed ------------------------------------------------------------------------------------

class GridManyRowsTest : public GridTest {
protected:
    static constexpr int kRows = 3000;
    void SetUp() override
    {
        GridTest::SetUp();
        form->show();
        db::Transaction tx(database.db());
        vextest::Seeding seeding(database.db());
        vextest::seed(database.db(), "CREATE TABLE goods (material_id VARCHAR(20) PRIMARY KEY, amount INTEGER, "
                                "price NUMERIC(18,4))");
        db::Query q(database.db(), "INSERT INTO goods VALUES (?, ?, ?)");
        for (int i = 1; i <= kRows; ++i) {
            q.add(QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'))).add(i % 7).add(0.25 * i);
            q.exec();
        }
        tx.commit();
    }
    void TearDown() override { form.reset(); }
    // The grid shown over the goods, with a count footer (a sum footer reads every row to show its sum); counted:
    // the events handled until the grid has counted the records (just after painting its first rows). The list is
    // read on the test's connection, or on `on`.
    void openGoods(bool counted = true, const QSqlDatabase &on = QSqlDatabase())
    {
        grid->setColumns({{.fieldName = "material_id", .footer = {.kind = FooterKind::Count}},
                          {.fieldName = "amount"},
                          {.fieldName = "price"}});
        grid->setFooterRowCount(1);
        // SQLite keeps its statement open for the rest; PostgreSQL reads the rest by pages after the last code read.
        ds->setPageKey("material_id");
        ds->open(on.isValid() ? on : database.db(),
                 "SELECT material_id, amount, price FROM goods WHERE amount >= ? ORDER BY material_id;", {0});
        // The grid paints its first rows, then counts the records in the background.
        if (counted)
            waitUntilCounted();
    }
    // Turns the event loop until the records are counted (at most a minute, a guard, not a timing).
    void waitUntilCounted()
    {
        QElapsedTimer t;
        t.start();
        while (!ds->isCounted() && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    bool postgres() const { return database.engine() == db::Engine::PostgreSQL; }
    // The thumb pressed, dragged to a share of the groove and let go, as the mouse does it.
    void dragThumb(double share)
    {
        QScrollBar *bar = grid->view()->verticalScrollBar();
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = bar->orientation();
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = opt.sliderValue = bar->value();
        opt.pageStep = bar->pageStep();
        opt.singleStep = bar->singleStep();
        opt.subControls = QStyle::SC_All;
        const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
        const QPoint from = thumb.center();
        const QPoint to(from.x(), groove.top() + thumb.height() / 2 + int(share * (groove.height() - thumb.height())));
        const auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, at, bar->mapToGlobal(at), button, held, {});
            QApplication::sendEvent(bar, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // The rows the view shows: their first and last.
    std::pair<int, int> shownRows() const
    {
        QTableView *view = grid->view();
        const int top = view->rowAt(0);
        const int bottom = view->rowAt(view->viewport()->height() - 1);
        return {top, bottom >= 0 ? bottom : view->model()->rowCount() - 1};
    }
    vextest::EmptyDatabase database;
};

// Sum 1..kRows of i % 7 and of 0.25 i.
constexpr int kAmountSum = [] {
    int s = 0;
    for (int i = 1; i <= 3000; ++i)
        s += i % 7;
    return s;
}();

TEST_F(GridManyRowsTest, FootersCountAndFindCoverEveryRowOfAPartlyReadGrid)
{
    openGoods();
    // Counted once the first rows are painted: a row for every record, most of them not read.
    EXPECT_EQ(grid->view()->model()->rowCount(), kRows);
    EXPECT_FALSE(ds->isFetchedAll());
    EXPECT_EQ(grid->footerText(0), QString::number(kRows));
    EXPECT_EQ(ds->recordCount(), kRows);
    grid->setColumns({{.fieldName = "material_id"},
                      {.fieldName = "amount", .footer = {.kind = FooterKind::Sum}},
                      {.fieldName = "price", .footer = {.kind = FooterKind::Sum}}});
    EXPECT_EQ(grid->footerText(1), QString::number(kAmountSum));
    EXPECT_EQ(grid->footerText(2), "1125375"); // 0.25 × 3000 × 3001 / 2, exact
    EXPECT_FALSE(ds->isFetchedAll()); // summed by the database
    EXPECT_EQ(ds->find("material_id", "G02999"), 2998);

    openGoods();
    ASSERT_TRUE(ds->locate("material_id", "G03000"));
    EXPECT_EQ(grid->currentRow(), kRows - 1);
    EXPECT_EQ(ds->text("price"), "750");
    openGoods();
    ASSERT_TRUE(ds->last());
    EXPECT_EQ(ds->text("material_id"), "G03000");
    // Reading again keeps a position beyond the first rows.
    openGoods();
    ds->setCurrentRow(1000);
    ds->requery();
    EXPECT_EQ(ds->currentRow(), 1000);
    EXPECT_EQ(ds->text("material_id"), "G01001");
    // Walking record by record reaches the end.
    openGoods();
    int walked = 1;
    while (ds->next())
        ++walked;
    EXPECT_EQ(walked, kRows);
}

// Lists keyed by texts of ASCII characters and of others, and by whole numbers, counted in the background and at
// once: every record is found in its page, where the database's own order puts it, and none is taken for gone.
TEST_F(GridManyRowsTest, KeysOfAnyTextFindTheirRecordsInTheirPages)
{
    {
        db::Transaction tx(database.db());
        vextest::Seeding seeding(database.db());
        vextest::seed(database.db(), "CREATE TABLE lenses (name VARCHAR(20) PRIMARY KEY, no INTEGER UNIQUE)");
        db::Query q(database.db(), "INSERT INTO lenses VALUES (?, ?)");
        const QStringList names{"A", "镜片", "Zé", "b"};
        for (int i = 1; i <= kRows; ++i) {
            q.add(names[i % 4] + QString::number(i)).add(i * 7919 % 10007 - 5000);
            q.exec();
        }
        tx.commit();
    }
    grid->setColumns({{.fieldName = "name", .footer = {.kind = FooterKind::Count}}, {.fieldName = "no"}});
    grid->setFooterRowCount(1);
    for (const QString key : {"name", "no"}) {
        const QString sql = "SELECT name, no FROM lenses ORDER BY " + key;
        QStringList order;
        for (db::Result r = db::exec(database.db(), sql); r.next();)
            order << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString();
        for (const bool background : {true, false}) {
            SCOPED_TRACE(key.toStdString() + (background ? ", counted in the background" : ", counted at once"));
            ds->setPageKey(key);
            ds->open(database.db(), sql);
            if (background)
                waitUntilCounted();
            else
                ds->countRecords();
            ASSERT_TRUE(ds->isCounted());
            ASSERT_EQ(ds->recordCount(), order.size());
            // Pages not read yet, from the last back to the first rows.
            for (const int row : {int(order.size()) - 1, int(order.size()) / 2, 300, 0}) {
                ASSERT_TRUE(ds->hasRecord(row));
                EXPECT_EQ(ds->value(row, "name").toString() + QLatin1Char('/') + ds->value(row, "no").toString(),
                          order[row]);
            }
            EXPECT_EQ(ds->recordCount(), order.size());
        }
    }
}

// What a user reaches, read from the cells at the top and at the bottom of the rows shown and from the current cell:
// every move lands in one step and reads the rows it lands on, not every row before them.
TEST_F(GridManyRowsTest, KeysAndTheScrollbarReachTheRowsAUserExpects)
{
    const auto code = [](int record) { return QStringLiteral("G%1").arg(record, 5, 10, QLatin1Char('0')); };
    QTableView *view = grid->view();
    const auto key = [view](Qt::Key k, Qt::KeyboardModifiers m = {}) { return [=] { QTest::keyClick(view, k, m); }; };
    const auto drag = [this](double share) { return [this, share] { dragThumb(share); }; };
    const struct {
        const char *move;
        std::vector<std::function<void()>> steps;
        QString top, bottom, current; // blank: any
    } cases[] = {
        {"Ctrl+End", {key(Qt::Key_End, Qt::ControlModifier)}, {}, code(kRows), code(kRows)},
        {"Ctrl+End, Ctrl+Home", {key(Qt::Key_End, Qt::ControlModifier), key(Qt::Key_Home, Qt::ControlModifier)},
         code(1), {}, code(1)},
        {"Ctrl+End, PgDn", {key(Qt::Key_End, Qt::ControlModifier), key(Qt::Key_PageDown)}, {}, code(kRows),
         code(kRows)},
        {"the thumb to the bottom", {drag(1.0)}, {}, code(kRows), {}},
        {"the thumb to the middle", {drag(0.5)}, {}, {}, {}},
    };
    for (const auto &c : cases) {
        openGoods();
        view->setFocus();
        for (const auto &step : c.steps)
            step();
        QApplication::processEvents();
        const auto [top, bottom] = shownRows();
        if (!c.top.isEmpty()) {
            EXPECT_EQ(grid->cellText(top, 0), c.top) << c.move;
        }
        if (!c.bottom.isEmpty()) {
            EXPECT_EQ(grid->cellText(bottom, 0), c.bottom) << c.move;
        }
        if (!c.current.isEmpty()) {
            EXPECT_EQ(grid->currentText("material_id"), c.current) << c.move;
        }
        if (std::string_view(c.move) == "the thumb to the middle") {
            // The rows shown are those half-way down the list.
            EXPECT_NEAR(top, kRows / 2, bottom - top + 1) << c.move;
            EXPECT_EQ(grid->cellText(top, 0), code(top + 1)) << c.move;
            EXPECT_EQ(grid->cellText(bottom, 0), code(bottom + 1)) << c.move;
        }
        EXPECT_FALSE(ds->isFetchedAll()) << c.move;
    }
}

// A list in an order of two columns, given with named marks (as the bill lists are): read as it is scrolled, in its
// own order, its footers over every record.
TEST_F(GridManyRowsTest, ANamedStatementInAnOrderOfTwoColumnsIsReadAsItIsScrolled)
{
    grid->setColumns({{.fieldName = "material_id", .footer = {.kind = FooterKind::Count}},
                      {.fieldName = "amount", .footer = {.kind = FooterKind::Sum}},
                      {.fieldName = "price"}});
    grid->setFooterRowCount(1);
    ds->setPageKey("amount, material_id");
    ds->openNamed(database.db(),
                  "SELECT material_id, amount, price FROM goods WHERE amount >= :least AND material_id <> ':least' "
                  "ORDER BY amount, material_id",
                  {{":least", 0}});
    for (int i = 0; i < 3 && !ds->isCounted(); ++i)
        QApplication::processEvents();
    EXPECT_FALSE(ds->isFetchedAll());
    EXPECT_EQ(grid->footerText(0), QString::number(kRows));
    EXPECT_EQ(grid->footerText(1), QString::number(kAmountSum));
    // Amount 0 comes first (G00007, G00014 …), amount 6 last (… G02988, G02995).
    EXPECT_EQ(grid->cellText(0, 0), "G00007");
    QTest::keyClick(grid->view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentText("material_id"), "G02995");
    EXPECT_EQ(grid->cellText(kRows - 2, 0), "G02988");
    EXPECT_FALSE(ds->isFetchedAll());
    // Read to the end, the same rows in the same order.
    QStringList walked;
    for (int r = 0; r < ds->recordCount(); ++r)
        walked << ds->value(r, "material_id").toString();
    EXPECT_EQ(walked.size(), kRows);
    EXPECT_EQ(walked.value(428), "G00001"); // the first of amount 1 comes after the 428 of amount 0
    walked.removeDuplicates();
    EXPECT_EQ(walked.size(), kRows);
}

TEST(DatasetStatement, NamedMarksBecomePositionalWhereEveryNameHasAValue)
{
    const QVariantMap values{{":a", 1}, {"b", "x"}};
    const struct {
        QString named;
        bool taken;
        QString positional;
        QVariantList params;
    } cases[] = {
        {"SELECT * FROM t WHERE a = :a AND b = :b OR c = :a", true, "SELECT * FROM t WHERE a = ? AND b = ? OR c = ?",
         {1, "x", 1}},
        {"SELECT a::text, ':a', \":b\" FROM t WHERE a = :a", true, "SELECT a::text, ':a', \":b\" FROM t WHERE a = ?", {1}},
        {"SELECT * FROM t WHERE a = :missing", false, {}, {}},
        {"SELECT * FROM t WHERE a = ? AND b = :b", false, {}, {}},
    };
    for (const auto &c : cases) {
        QString positional;
        QVariantList params;
        EXPECT_EQ(grid::Dataset::positionalOf(c.named, values, positional, params), c.taken) << c.named.toStdString();
        if (c.taken) {
            EXPECT_EQ(positional, c.positional);
            EXPECT_EQ(params, c.params) << c.named.toStdString();
        }
    }
}

TEST_F(GridManyRowsTest, ScrollingReadsWhatItReachesAndSortingReadsTheRest)
{
    openGoods();
    grid->view()->scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(grid->view()->model()->rowCount(), kRows);
    EXPECT_EQ(grid->cellText(kRows - 1, 0), "G03000");
    EXPECT_EQ(grid->cellText(kRows / 2, 0), QStringLiteral("G%1").arg(kRows / 2 + 1, 5, 10, QLatin1Char('0')));
    EXPECT_FALSE(ds->isFetchedAll());

    // Descending by code: the last row of the table comes first.
    clickTitle(grid, 0);
    clickTitle(grid, 0);
    EXPECT_EQ(grid->view()->model()->rowCount(), kRows);
    EXPECT_EQ(grid->cellText(0, 0), "G03000");
    EXPECT_EQ(grid->cellText(kRows - 1, 0), "G00001");
}

// Writes while a list is partly read: another workstation's and this one's, in a transaction and outside one. Each
// goes through at once, and the list reads on: the rows read keep what they showed, a page read later shows its rows
// as they stand then, and the records are those counted (a record deleted since is left out).
TEST_F(GridManyRowsTest, WritesWhileAListIsPartlyReadGoThroughAndItReadsOn)
{
    openGoods();
    const int first = grid->view()->model()->rowCount();
    QSqlDatabase other = database.openAnother("other");
    vextest::seed(other, "INSERT INTO goods VALUES ('H00001', 1, 1)");
    vextest::seed(other, "DELETE FROM goods WHERE material_id = 'G00002' OR material_id = 'G02000'");
    {
        db::Transaction tx(database.db());
        vextest::seed(database.db(), "UPDATE goods SET amount = 5 WHERE material_id = 'G02999'");
        tx.commit();
    }
    vextest::seed(database.db(), "UPDATE goods SET amount = 6 WHERE material_id = 'G02998'");
    EXPECT_EQ(db::scalar(database.db(), "SELECT COUNT(*) FROM goods").toInt(), kRows - 1);
    EXPECT_FALSE(ds->isFetchedAll());
    EXPECT_EQ(grid->view()->model()->rowCount(), first);
    EXPECT_EQ(grid->cellText(1, 0), "G00002"); // read before it was deleted
    ASSERT_TRUE(ds->locate("material_id", "G02999"));
    EXPECT_EQ(ds->text("amount"), "5");
    ASSERT_TRUE(ds->locate("material_id", "G02998"));
    EXPECT_EQ(ds->text("amount"), "6");
    EXPECT_TRUE(ds->isFetchedAll());
    EXPECT_EQ(ds->recordCount(), kRows - 1); // G02000 left out, H00001 added after the count
    EXPECT_FALSE(ds->locate("material_id", "G02000"));
    ASSERT_TRUE(ds->last());
    EXPECT_EQ(ds->text("material_id"), "G03000");

    // A key that is no plain column name: the list is read without one (on SQLite the first rows, then all).
    ds->setPageKey("material_id DESC");
    ds->open(database.db(), "SELECT material_id, amount FROM goods ORDER BY material_id");
    EXPECT_EQ(ds->recordCount(), kRows - 1);
    EXPECT_TRUE(ds->isFetchedAll());
    // A key missing from the statement is an error, and the dataset stays closed.
    ds->setPageKey("material_name");
    EXPECT_THROW(ds->open(database.db(), "SELECT material_id, amount FROM goods ORDER BY material_id"), db::Error);
    EXPECT_FALSE(ds->isOpen());
}

// A list's pages against another user's deletes and inserts ahead of the rows read, at the edge of a page, inside
// and after the pages not read yet, made after the records were counted or before. Driven through the grid (Ctrl+End,
// Ctrl+Home and PgDn to the end, the thumb to the middle and the bottom): every screen shows records next to each
// other in the list's order, no record is left out or shown twice, no row is blank, and each row shows what the
// database holds for it (or held, for a record deleted after it was read).
TEST_F(GridManyRowsTest, OtherUsersChangesNeverLeaveOutNorDoubleARecordOfTheList)
{
    QTableView *view = grid->view();
    const auto rowsOf = [](QSqlDatabase db) {
        std::map<QString, QString> rows;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        EXPECT_TRUE(q.exec("SELECT material_id, amount, price FROM goods ORDER BY material_id"));
        while (q.next())
            rows[q.value(0).toString()] = q.value(0).toString() + '|' + q.value(1).toString() + '|' +
                                          db::fmtNum(q.value(2));
        return rows;
    };
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };
    const auto rowText = [this](int row) {
        return grid->cellText(row, 0) + '|' + grid->cellText(row, 1) + '|' + grid->cellText(row, 2);
    };
    vextest::seed(database.db(), "CREATE TABLE goods_kept AS SELECT * FROM goods");
    for (const bool afterCount : {true, false}) {
        SCOPED_TRACE(afterCount ? "changed after the count" : "changed before the count");
        vextest::seed(database.db(), "DELETE FROM goods");
        vextest::seed(database.db(), "INSERT INTO goods SELECT * FROM goods_kept");
        const std::map<QString, QString> before = rowsOf(database.db());
        openGoods(afterCount);
        QSqlDatabase other = database.openAnother(afterCount ? "after" : "before");
        vextest::seed(other, "DELETE FROM goods WHERE material_id IN ('G00005', 'G00257', 'G00700', 'G03000')");
        vextest::seed(other, "INSERT INTO goods VALUES ('G000055', 1, 1), ('G002565', 2, 2), ('G015005', 3, 3), "
                             "('H00001', 4, 4)");
        vextest::seed(other, "UPDATE goods SET amount = 9 WHERE material_id = 'G02000'");
        const std::map<QString, QString> now = rowsOf(database.db());
        // The records that must be shown: those before the change that are still there.
        QStringList kept;
        for (const auto &[code, text] : before)
            if (now.count(code))
                kept << code;
        // One screen: records next to each other, each showing its row as it stands (or stood).
        const auto checkScreen = [&](const char *move) {
            SCOPED_TRACE(move);
            const auto [top, bottom] = shownRows();
            ASSERT_GE(top, 0);
            QString previous;
            for (int r = top; r <= bottom; ++r) {
                const QString code = grid->cellText(r, 0);
                ASSERT_FALSE(code.isEmpty()) << "row " << r << " is blank";
                const auto isNow = now.find(code), was = before.find(code);
                EXPECT_TRUE(isNow != now.end() ? rowText(r) == isNow->second
                                               : was != before.end() && rowText(r) == was->second)
                    << rowText(r).toStdString();
                if (!previous.isEmpty()) {
                    EXPECT_LT(previous, code);
                    const auto between = std::upper_bound(kept.begin(), kept.end(), previous);
                    EXPECT_TRUE(between == kept.end() || *between >= code)
                        << (*between).toStdString() << " left out between " << previous.toStdString() << " and "
                        << code.toStdString();
                }
                previous = code;
            }
        };
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        waitUntilCounted(); // pressed before the count, the key goes to the last record once counted
        settle();
        const int last = view->model()->rowCount() - 1;
        EXPECT_EQ(grid->currentRow(), last);
        EXPECT_FALSE(grid->currentText("material_id").isEmpty());
        EXPECT_EQ(grid->currentText("material_id"), grid->cellText(last, 0));
        EXPECT_TRUE(grid->cellText(last, 0) == kept.back() || grid->cellText(last, 0) == "H00001");
        checkScreen("Ctrl+End");
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        settle();
        checkScreen("Ctrl+Home");
        for (int page = 0; shownRows().second < view->model()->rowCount() - 1 && page < kRows; ++page) {
            QTest::keyClick(view, Qt::Key_PageDown);
            settle();
            checkScreen("PgDn");
        }
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        settle();
        dragThumb(0.5);
        settle();
        checkScreen("the thumb to the middle");
        dragThumb(1.0);
        settle();
        checkScreen("the thumb to the bottom");
        // Every record once, in the list's order.
        QStringList shown;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            shown << grid->cellText(r, 0);
        settle();
        EXPECT_EQ(shown.size(), view->model()->rowCount());
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_EQ(shown.size(), QSet<QString>(shown.begin(), shown.end()).size());
        for (const QString &code : kept)
            EXPECT_TRUE(shown.contains(code)) << code.toStdString() << " left out";
        for (const QString &code : shown)
            EXPECT_TRUE(before.count(code) || now.count(code)) << code.toStdString();
    }
}

// Another workstation deletes records in pages not read yet, after the list was counted; then Ctrl+End and, in the
// same turn of the event loop, a walk over every row, an export and a print. None of them hands out a deleted record
// as a blank row, and each has as many rows as the list then counts and its footer shows.
TEST_F(GridManyRowsTest, RecordsDeletedInPagesNotReadYetAreNeverWalkedAsBlankRows)
{
    // Inside a page, a page's first and last record, a run longer than a page, and the one before the last.
    const QString deleting = "DELETE FROM goods WHERE material_id IN ('G00700', 'G01025', 'G01280', 'G02999') "
                             "OR material_id BETWEEN 'G02001' AND 'G02300'";
    const int left = kRows - 304;
    const QRegularExpression code("G\\d{5}");
    vextest::seed(database.db(), "CREATE TABLE goods_kept AS SELECT * FROM goods");
    QTemporaryDir dir;
    for (const std::string walk : {"cells", "records", "export", "print"}) {
        SCOPED_TRACE(walk);
        if (walk == "print" && !vextest::readsPdf())
            continue; // no reader of the printed text
        vextest::seed(database.db(), "DELETE FROM goods");
        vextest::seed(database.db(), "INSERT INTO goods SELECT * FROM goods_kept");
        openGoods();
        ASSERT_TRUE(ds->isCounted());
        vextest::OtherWorkstation other(database.spec(), [&](const QSqlDatabase &c) { db::exec(c, deleting); });
        ASSERT_EQ(other.failure(), "");
        grid->view()->setFocus();
        QTest::keyClick(grid->view(), Qt::Key_End, Qt::ControlModifier);
        QStringList rows;
        if (walk == "cells") {
            for (int r = 0; r < ds->recordCount(); ++r)
                rows << grid->cellText(r, 0);
        } else if (walk == "records") {
            for (bool on = ds->first(); on; on = ds->next())
                rows << ds->text("material_id");
        } else if (walk == "export") {
            const QString file = dir.filePath("list.xls");
            script.file(file);
            ASSERT_TRUE(grid::ExportGridToExcel(grid, "1"));
            const QStringList lines = readWithGnumeric(file);
            for (qsizetype i = 1; i < lines.size(); ++i)
                rows << lines[i].section(',', 0, 0);
        } else {
            const QString file = dir.filePath("list.pdf");
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            grid->print(&printer);
            const QString printed = vextest::pdfText(file);
            for (auto m = code.globalMatch(printed); m.hasNext();)
                rows << m.next().captured();
            // The footer row printed after the last row counts the rows printed.
            EXPECT_TRUE(printed.contains(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(left))));
        }
        EXPECT_EQ(rows.size(), left);
        EXPECT_EQ(rows.count(QString()), 0) << "blank rows";
        EXPECT_EQ(ds->recordCount(), left);
        EXPECT_EQ(grid->footerText(0), QString::number(left));
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
        EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size());
        for (const char *gone : {"G00700", "G01025", "G01280", "G02001", "G02300", "G02999"})
            EXPECT_FALSE(rows.contains(gone)) << gone;
        EXPECT_EQ(rows.value(left - 1), "G03000");
    }
}

// The footer row never waits for a count or a sum over records not read yet: it shows them once the database has
// read them together on a connection of its own, the count and the sums of one moment. A count that could not be read
// there is logged, and read on the list's own connection.
TEST_F(GridManyRowsTest, TheFooterRowShowsTheCountAndSumsOnceReadTogetherInTheBackground)
{
    const auto waitForSums = [this] {
        QSignalSpy summed(ds, &grid::Dataset::sumsChanged);
        return summed.wait(30000);
    };
    openGoods();
    grid->setColumns({{.fieldName = "material_id", .footer = {.kind = FooterKind::Count}},
                      {.fieldName = "amount", .footer = {.kind = FooterKind::Sum}},
                      {.fieldName = "price", .footer = {.kind = FooterKind::Avg}}});
    ASSERT_TRUE(ds->isCounted());
    EXPECT_EQ(grid->shownFooterText(1), ""); // summed with a count of their own
    EXPECT_EQ(grid->shownFooterText(2), "");
    EXPECT_EQ(grid->shownFooterText(0), ""); // which shows with them
    while (grid->shownFooterText(1).isEmpty() || grid->shownFooterText(2).isEmpty())
        ASSERT_TRUE(waitForSums());
    EXPECT_EQ(grid->shownFooterText(0), QString::number(kRows));
    EXPECT_EQ(grid->shownFooterText(1), QString::number(kAmountSum));
    EXPECT_EQ(grid->shownFooterText(2), "375.125"); // 0.25 × 3001 / 2, exact
    EXPECT_FALSE(ds->isFetchedAll());
    // Records found gone since the count: summed again without them.
    vextest::seed(database.openAnother("other"), "DELETE FROM goods WHERE material_id = 'G02000'");
    EXPECT_EQ(ds->value(1999, 0), "G02001"); // its page read, G02000 found gone
    EXPECT_EQ(ds->recordCount(), kRows - 1);
    ASSERT_FALSE(ds->isFetchedAll());
    EXPECT_EQ(grid->shownFooterText(1), "");
    EXPECT_EQ(grid->shownFooterText(0), "");
    while (grid->shownFooterText(1).isEmpty())
        ASSERT_TRUE(waitForSums());
    EXPECT_EQ(grid->shownFooterText(0), QString::number(kRows - 1));
    EXPECT_EQ(grid->shownFooterText(1), QString::number(kAmountSum - 2000 % 7));

    // A list of a table only this connection sees: the count and sums read on another connection fail, which is
    // logged. The window is left free: nothing is read on the list's connection, no message is shown, and the footer
    // says the figures were not read. Ctrl+End, which needs the count, counts then on the list's connection.
    vextest::seed(database.db(), "CREATE TEMP TABLE goods_here AS SELECT * FROM goods");
    static QStringList warnings;
    warnings.clear();
    // The grid's own warnings: the platform's (an offscreen window's hints) are not the sum's.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &m) {
            if (type == QtWarningMsg && context.category && QByteArray(context.category) == "vex.grid")
                warnings << m;
        });
    ds->setPageKey("material_id");
    ds->open(database.db(), "SELECT material_id, amount, price FROM goods_here ORDER BY material_id");
    qint64 statements = 0;
    {
        const vexbench::StatementCount sent(database.db());
        QElapsedTimer t;
        t.start();
        while (!ds->countFailed() && t.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Painted and turned again: nothing counts the records meanwhile.
        grid->view()->viewport()->repaint();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        statements = sent.count();
    }
    qInstallMessageHandler(previous);
    ASSERT_TRUE(ds->countFailed());
    EXPECT_FALSE(ds->isCounted());
    EXPECT_EQ(statements, 0) << "read on the list's connection";
    EXPECT_EQ(script.unexpected(), QStringList());
    EXPECT_EQ(grid->shownFooterText(0), "未能读出");
    EXPECT_EQ(grid->shownFooterText(1), "未能读出");
    // The failed read is logged, naming the table it read.
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.first().contains("could not be read") && warnings.first().contains("goods_here"))
        << warnings.join('\n').toStdString();
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(ds->isCounted());
    EXPECT_FALSE(ds->countFailed());
    EXPECT_EQ(grid->currentText("material_id"), "G03000");
    EXPECT_EQ(grid->shownFooterText(0), QString::number(kRows - 1));
    EXPECT_EQ(grid->shownFooterText(1), QString::number(kAmountSum - 2000 % 7));
    ds->close();
    vextest::seed(database.db(), "DROP TABLE goods_here");
}

// A footer or a print asked while the records are being counted in the background, after Ctrl+End or not: it waits
// for that count with the event loop turning (a call queued before it is delivered before it answers), gives that
// count and the sums read with it, reads no count of its own on the list's connection, and the Ctrl+End goes to the
// last record.
TEST_F(GridManyRowsTest, AFooterOrAPrintAskedWhileTheRecordsAreCountedWaitsForThatCount)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("list.pdf");
    const auto toPdf = [&](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
    };
    const QString count = QString::number(kRows), sum = QString::number(kAmountSum);
    const struct {
        const char *asked;
        bool ctrlEnd;
        std::function<QString()> ask;
        QStringList shows;
    } cases[] = {
        {"the count's footer", false, [&] { return grid->footerText(0); }, {count}},
        {"the sum's footer", true, [&] { return grid->footerText(1); }, {sum}},
        {"a print", true,
         [&] {
             QPrinter printer(QPrinter::HighResolution);
             toPdf(&printer);
             grid->print(&printer);
             return vextest::pdfText(pdf);
         },
         {count, sum}},
        {"打印表格 in the grid's menu", true,
         [&] {
             script.modal([&](QDialog *d) {
                 if (auto *preview = qobject_cast<QPrintPreviewDialog *>(d)) {
                     toPdf(preview->printer());
                     preview->findChild<QPrintPreviewWidget *>()->print();
                 }
                 d->reject();
             });
             QApplication::setActiveWindow(form.get());
             grid->view()->setFocus();
             grid->optionsMenu()->actions().at(0)->trigger();
             return QFile::exists(pdf) ? vextest::pdfText(pdf) : QString();
         },
         {count, sum}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        if (c.shows.size() > 1 && !vextest::readsPdf())
            continue; // no reader of the printed text
        openGoods(false);
        grid->setColumns({{.fieldName = "material_id", .footer = {.kind = FooterKind::Count}},
                          {.fieldName = "amount", .footer = {.kind = FooterKind::Sum}},
                          {.fieldName = "price"}});
        grid->view()->setFocus();
        if (c.ctrlEnd)
            QTest::keyClick(grid->view(), Qt::Key_End, Qt::ControlModifier);
        else
            grid->countRecords();
        ASSERT_TRUE(ds->isCounting());
        QFile::remove(pdf);
        bool delivered = false;
        QMetaObject::invokeMethod(form.get(), [&] { delivered = true; }, Qt::QueuedConnection);
        QString shown;
        qint64 statements = 0;
        {
            const vexbench::StatementCount sent(database.db());
            shown = c.ask();
            statements = sent.count();
        }
        EXPECT_TRUE(delivered) << "the event loop did not turn while it waited";
        EXPECT_TRUE(ds->isCounted());
        for (const QString &word : c.shows)
            EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(word))))
                << word.toStdString() << " not in " << shown.left(200).toStdString();
        if (!c.ctrlEnd) {
            EXPECT_EQ(statements, 0) << "read on the list's connection";
            EXPECT_FALSE(ds->isFetchedAll());
        }
        QApplication::processEvents();
        EXPECT_EQ(grid->currentText("material_id"), QString(c.ctrlEnd ? "G03000" : "G00001"));
        EXPECT_TRUE(script.unexpected().isEmpty());
    }
}

// The body of the other program of the test below (started with VEX_GRID_WRITER naming the set): it adds a goods
// in a transaction of its own, then on SQLite moves the write-ahead log into the file and empties it, and prints
// the outcome.
TEST(GridListWriter, Run)
{
    const QString set = qEnvironmentVariable("VEX_GRID_WRITER");
    if (set.isEmpty())
        GTEST_SKIP() << "runs only as a child process";
    {
        const QSqlDatabase c = db::open(set, QStringLiteral("writer"));
        db::Transaction t(c);
        vextest::seed(c, "INSERT INTO goods VALUES ('H00001', 1, 1)");
        t.commit();
        std::printf("inserted\n");
        if (db::engineOf(c) == db::Engine::SQLite) {
            QSqlQuery q(c);
            if (q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next())
                std::printf("checkpoint busy %d\n", q.value(0).toInt());
        }
    }
    db::close(QStringLiteral("writer"));
}

// A list left partly read holds nothing open on the program's connection: another program's sale is seen at once by
// every other query of the program, and on SQLite the other program checkpoints the whole log. The other program is
// a real process.
TEST_F(GridManyRowsTest, APartlyReadListLeavesTheOtherQueriesOfTheProgramSeeingEveryWrite)
{
    openGoods();
    QTest::keyClick(grid->view(), Qt::Key_PageDown);
    QApplication::processEvents();
    ASSERT_FALSE(ds->isFetchedAll());
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEX_GRID_WRITER", database.spec().toString());
    writer.setProcessEnvironment(env);
    writer.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=GridListWriter.Run"});
    ASSERT_TRUE(writer.waitForFinished(120000));
    const QString out = QString::fromUtf8(writer.readAllStandardOutput());
    ASSERT_TRUE(out.contains("inserted\n")) << out.toStdString() << writer.readAllStandardError().toStdString();
    if (!postgres()) {
        EXPECT_TRUE(out.contains("checkpoint busy 0\n")) << out.toStdString();
    }
    EXPECT_EQ(db::scalar(database.db(), "SELECT COUNT(*) FROM goods").toInt(), kRows + 1);
    EXPECT_EQ(db::scalar(database.db(), "SELECT material_id FROM goods WHERE material_id > ?", {"G03000"}).toString(),
              "H00001");
    if (!postgres()) {
        QSqlQuery q(database.db());
        ASSERT_TRUE(q.exec("PRAGMA wal_checkpoint(TRUNCATE)") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0); // not blocked
        EXPECT_EQ(q.value(1).toInt(), 0); // the log emptied
    }
    // The list reads on.
    EXPECT_FALSE(ds->isFetchedAll());
    QTest::keyClick(grid->view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentText("material_id"), "G03000");
}

// Another workstation holding the set while a list reads on: on SQLite a program recovering the set's WAL in a
// process of its own (as the first reader after a writer died in a commit does), on PostgreSQL a session holding the
// list's table whole (a restore, an upgrade). A page not read yet, and the count Ctrl+End needs (once the count in the
// background has met the hold too), are told busy in the system's words once the list's wait for the lock runs out,
// whatever language the engine speaks; the rows shown stay, and once the other lets go the list reads on.
TEST_F(GridManyRowsTest, AListReadThatMeetsTheSetHeldByAnotherWorkstationIsToldBusy)
{
    // The other workstation's hold, while it lives.
    class Hold {
    public:
        explicit Hold(const vextest::EmptyDatabase &set)
        {
            if (set.engine() == db::Engine::PostgreSQL)
                table_.emplace(set.spec(), QStringLiteral("vexoffice"), "goods");
            else
                recovery_.emplace(set.spec().sqlitePath());
        }
        bool held() const { return table_ ? table_->held() : recovery_->held(); }
        QString whyNot() const { return table_ ? table_->whyNot() : recovery_->whyNot(); }
    private:
        std::optional<vextest::TableHolder> table_;
        std::optional<vextest::WalRecovery> recovery_;
    };
    const QString busy = QStringLiteral("数据正被其他工作站使用，请稍后重试");
    // Short waits for a lock: the list's connection's, and on PostgreSQL those of the connections the counts open.
    const int timeout = db::lockTimeout();
    db::setLockTimeout(300);
    const auto restore = qScopeGuard([timeout] { db::setLockTimeout(timeout); });
    const QSqlDatabase list = database.openAnother("list");
    if (!postgres())
        db::exec(list, "PRAGMA busy_timeout = 300");
    QTableView *view = grid->view();
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };
    const struct {
        const char *read;
        bool counted; // the records counted before the other holds the set
    } cases[] = {{"a page not read yet", true}, {"the count", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read);
        openGoods(c.counted, list);
        ASSERT_EQ(ds->isCounted(), c.counted);
        script.clear();
        {
            const Hold other(database);
            ASSERT_TRUE(other.held()) << other.whyNot().toStdString();
            view->setFocus();
            if (!c.counted) {
                // Counted in the background, which meets the hold: the footer says so, and the window stays free.
                QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
                QElapsedTimer t;
                t.start();
                while (ds->isCounting() && t.elapsed() < 60000)
                    QApplication::processEvents(QEventLoop::AllEvents, 20);
                ASSERT_TRUE(ds->countFailed());
                EXPECT_EQ(grid->shownFooterText(0), "未能读出");
                EXPECT_EQ(script.texts(), QStringList());
            }
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            settle();
            ASSERT_FALSE(script.texts().isEmpty()) << "the list read through the hold";
            for (const ui::Script::Message &m : script.messages())
                EXPECT_TRUE(m.kind == "error" && m.text == busy) << m.kind.toStdString() << " " << m.text.toStdString();
            EXPECT_EQ(grid->cellText(0, 0), "G00001");
        }
        script.clear();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        waitUntilCounted();
        settle();
        EXPECT_EQ(script.texts(), QStringList());
        EXPECT_EQ(ds->recordCount(), kRows);
        EXPECT_EQ(grid->currentText("material_id"), "G03000");
    }
}
