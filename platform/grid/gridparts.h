// Parts of the data grid: the table model over the grid's columns, the views, the title row with sort markers and
// filter cells, the indicator column and the footer row.
#pragma once
#include "platform/grid/datagrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace grid {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(DataGrid *grid);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void cellChanged(int row, int field);

private:
    DataGrid *grid_;
};

// Title row: titles (two levels with "|"), sort markers, and room under the titles for the filter cells.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(DataGrid *grid, QWidget *parent);
    QSize sizeHint() const override;
    int titleHeight() const;
    int filterHeight() const;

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

private:
    DataGrid *grid_;
};

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CellDelegate(DataGrid *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataGrid *grid_;
};

} // namespace grid
