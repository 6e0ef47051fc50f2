// Parts of the data grid: the table model over the grid's columns, the views, the title row with sort markers and
// filter cells, the indicator column and the footer row. The grid's files: datagrid.cpp (the grid, its columns and
// look), datagrid_cells.cpp (model, views, cells), datagrid_format.cpp (columns built in one expression, colours,
// number formats), datagrid_header.cpp (title row and indicator column), datagrid_footer.cpp, datagrid_menu.cpp (the
// options menu and the mouse on the grid), datagrid_filter.cpp (the filter row). Included by platform/grid alone.
#pragma once
#include "platform/grid/datagrid.h"
#include "platform/db/decimal.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <optional>

namespace grid {

// A number under a display format ("#,##0.00", "0.##", "¥0.00;(0.00)"): rounded half away from zero to the format's
// decimals. An exact decimal is formatted from its digits; a double beyond the decimal range from its binary value.
QString formatWith(const std::optional<db::Decimal> &exact, double value, const QString &formatText);

// The grid's columns over its dataset: a thin view that picks the columns' fields and adds titles, display
// formats, alignment and colours; the rows are the dataset's own.
class GridModel : public FieldProxy {
    Q_OBJECT
public:
    explicit GridModel(DataGrid *grid);
    int shownCount() const override;
    QString fieldOf(int column) const override;
    QString titleOf(int column) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    DataGrid *grid_;
};

// Title row: titles, sort markers, and room under the titles for the filter cells. A title is one or more levels
// separated by "|" ("期初|数量"): an upper level spans the neighbouring columns whose titles begin with the same
// levels; the lowest level fills the rest of the row. A line break in a title starts a new line; with multi-line
// titles a level also wraps within its width. The row is as high as the tallest title needs.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(DataGrid *grid, QWidget *parent);
    QSize sizeHint() const override;
    int titleHeight() const;
    int filterHeight() const;

    // One cell of a column's title: a level's text and where it is drawn (an upper level's rectangle covers its
    // whole span, in this header's viewport).
    struct TitleCell {
        QString text;
        QRect rect;
        bool lowest = false;
    };
    QList<TitleCell> titleCells(int logicalIndex) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    DataGrid *grid_;
};

// Indicator column: marks the current record.
class IndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit IndicatorHeader(DataGrid *grid, QWidget *parent);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    DataGrid *grid_;
};

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(DataGrid *grid, QWidget *parent);
    // Moves to the last record, as Ctrl+End does.
    void goToEnd();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    DataGrid *grid_;
};

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CellDelegate(DataGrid *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A cell of a text column takes no more characters than the column holds.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    QRect editButtonRect(const QRect &cell, const QModelIndex &index) const;

private:
    void drawEditButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                        ButtonStyle style) const;
    DataGrid *grid_;
};

class FooterBar : public QWidget {
    Q_OBJECT
public:
    explicit FooterBar(DataGrid *grid);
    QSize sizeHint() const override;
    // The text drawn in a column's footer cell: the footer's figure, or, when it is wider than the cell, its start
    // marked as cut ("12346…"); empty for a hidden column.
    QString drawnText(int col) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A column's footer cell: where it lies on the bar, and the part of it not under the frozen columns.
    struct Cell {
        QRect rect;
        QRect visible;
    };
    std::optional<Cell> cell(int col) const;
    static QRect textRect(const QRect &cell);

    DataGrid *grid_;
};

} // namespace grid
